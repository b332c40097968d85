#include "core/base/text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/support.hpp"

namespace text_test {

using namespace core::text;

// Expected values are what Python's str methods give for the same input.
TEST(Text, CaseFoldingIsFull) {
  struct Case { const char* in; const char* expected; };
  const Case cases[] = {
      {"Straße", "strasse"},
      {"ẞ", "ss"},
      {"ﬁ", "fi"},
      {"ﬀ", "ff"},
      {"İ", "i\u0307"},
      {"ΣΑΣ", "σασ"},
      {"ǅ", "ǆ"},
      {"ŉ", "\u02bcn"},
      {"\u2126", "ω"},   // ohm sign
      {"\u212a", "k"},   // kelvin sign
      {"Ａ", "ａ"},      // full width: folded, not normalised
      {"ᾼ", "αι"},
      {"Primero BÁSICO", "primero básico"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(casefold(c.in), c.expected) << c.in;
  // A text of nothing but ASCII is folded without the character tables; it folds as it does
  // beside a character that sends the text through them.
  for (int c = 0; c < 128; ++c) {
    const std::string word = std::string(1, static_cast<char>(c)) + "Ab-Z" + static_cast<char>(c);
    EXPECT_EQ(casefold(word) + "\u00e9", casefold(word + "\u00c9")) << c;
  }
}

TEST(Text, UpperCasingIsFull) {
  struct Case { const char* in; const char* expected; };
  const Case cases[] = {
      {"straße", "STRASSE"},
      {"ß x ß", "SS X SS"},
      {"ﬁ", "FI"},
      {"ﬃ", "FFI"},
      {"ŉ", "\u02bcN"},
      {"ǰ", "J\u030c"},
      {"ΐ", "\u0399\u0308\u0301"},
      {"ᾳ", "ΑΙ"},
      {"ﬓ", "ՄՆ"},
      {"é", "É"},
      {"ǆ", "Ǆ"},
      {"ı", "I"},
      {"µ", "Μ"},  // micro sign
      {"ÿ", "Ÿ"},
      {"Términos y condiciones", "TÉRMINOS Y CONDICIONES"},
  };
  for (const auto& c : cases) EXPECT_EQ(upper(c.in), c.expected) << c.in;
}

TEST(Text, StripUsesTheFullWhiteSpaceSet) {
  struct Case { std::string in; std::string expected; };
  const Case cases[] = {
      {" \u00a0x\u3000", "x"},
      {"\t\n\v\f\r x y \x1c\x1d\x1e\x1f\u0085", "x y"},
      {"\u1680\u2000\u200a\u2028\u2029\u202f\u205f a", "a"},
      // Invisible format characters go with the blanks at both ends, and stay inside.
      {"O'Neil\u200b", "O'Neil"},
      {"\ufeff\u200e x \u2060\u00ad\u200d", "x"},
      {"\u200ba\u200bb\u200c", "a\u200bb"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip(c.in), c.expected) << c.in;
    EXPECT_EQ(strip_view(c.in), c.expected) << c.in;
  }
  // Malformed bytes are no white space, and the view keeps them as they are.
  EXPECT_EQ(strip_view(" \xff\xc3 "), "\xff\xc3");
  EXPECT_EQ(strip_view("\u3000\xe3\x80"), "\xe3\x80");
  EXPECT_EQ(lstrip("\u00a0 a \u00a0"), "a \u00a0");
  EXPECT_EQ(rstrip("\u00a0 a \u00a0"), "\u00a0 a");
  EXPECT_TRUE(is_blank("\u3000\u00a0\n"));
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \u200b\ufeff "));
  EXPECT_FALSE(is_blank(" \u200bx "));
  EXPECT_EQ(split_whitespace("\u00a0Primero\u3000 Básico\tA  "), (std::vector<std::string>{"Primero", "Básico", "A"}));
  EXPECT_TRUE(split_whitespace(" \u2003 ").empty());
}

// The flag of Wales: a black flag, the tags "gbwls" and the cancel tag.
const std::string WALES = "\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F";
const std::string SCOTLAND = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
const std::string FAMILY = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // three emoji joined into one
const std::string KEYCAP = "1\uFE0F\u20E3";
const std::string RAINBOW_FLAG = "\U0001F3F3\uFE0F\u200D\U0001F308";
const std::string WAVING_DARK = "\U0001F44B\U0001F3FF";  // with a skin-tone modifier

TEST(Text, TrimsTakeWhatDrawsNothingOffTheEndsAndKeepEveryEmojiWhole) {
  struct Case { std::string in; std::string expected; };
  const Case cases[] = {
      {"Wales " + WALES, "Wales " + WALES},
      {"Wales " + WALES + "\u200b \u200e", "Wales " + WALES},
      {"\u200b" + WALES + " team", WALES + " team"},
      {"Family " + FAMILY + "\u200d", "Family " + FAMILY},
      {"Room " + KEYCAP, "Room " + KEYCAP},
      {"Heart \u2764\uFE0F", "Heart \u2764\uFE0F"},
      {"Pride " + RAINBOW_FLAG + "\u2060", "Pride " + RAINBOW_FLAG},
      {"Hi " + WAVING_DARK + "\u00ad", "Hi " + WAVING_DARK},
      {"\u8FBB\U000E0100", "\u8FBB\U000E0100"},  // an ideographic variation selector is part of its character
      // What nothing holds goes: tags after a letter, a variation selector after a blank or at the start.
      {"Celia Oakhurst\u200b", "Celia Oakhurst"},
      {"Oakhurst\U000E0067\U000E007F", "Oakhurst"},
      {"\uFE0Fname \uFE0F", "name"},
      {"x\u0007\uFE0F", "x\u0007"},  // after a control character, a character of its own
      {"\u034F\u180E\u2064x\u2066\U0001D173", "x"},
      // A character of category Cf that prints stays: the Arabic number sign.
      {"\u0600\u0661", "\u0600\u0661"},
      {WALES.substr(4), ""},  // the tags alone draw nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip(c.in), c.expected) << c.in;
    EXPECT_EQ(is_blank(c.in), c.expected.empty()) << c.in;
  }
  EXPECT_EQ(rstrip(" a" + WALES + "\u200b"), " a" + WALES);
  EXPECT_EQ(lstrip("\u200d\uFE0F" + FAMILY), FAMILY);
}

TEST(Text, AsReadDropsWhatDrawsNothingButWhatHoldsAnEmojiTogether) {
  struct Case { std::string in; std::string expected; };
  const Case cases[] = {
      {"D\u200bB", "DB"},
      {"Oak\u00adhurst", "Oakhurst"},
      {"DOC_B0\u200b5", "DOC_B05"},
      {"\u200eAB\u200f\u202aC\u202c\u2066D\u2069\ufeff", "ABCD"},
      {"x\u200cy\u200dz\u2060w\u034f", "xyzw"},  // joiners between letters join nothing that reads
      {"Wales " + WALES, "Wales " + WALES},
      {FAMILY, FAMILY},
      {RAINBOW_FLAG, "\U0001F3F3\u200D\U0001F308"},  // variation selectors choose a look, not a character
      {"Heart \u2764\uFE0F", "Heart \u2764"},
      {KEYCAP, "1\u20E3"},
      {WAVING_DARK + "\u200d", WAVING_DARK},
      {"\U0001F468\U000E0067\U000E007F", "\U0001F468\U000E0067\U000E007F"},
      {"A\U000E0067\U000E007F", "A"},
      {"\u0600\u0661", "\u0600\u0661"},
      {"Straße ẞ", "Straße ẞ"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(as_read(c.in), c.expected) << c.in;
  EXPECT_NE(as_read(WALES), as_read(SCOTLAND));
  // Every default-ignorable code point draws nothing; letters, marks and visible format characters do.
  for (const char32_t c : {U'\u00ad', U'\u034f', U'\u061c', U'\u180e', U'\u200b', U'\u200d', U'\u200e', U'\u202e',
                           U'\u2060', U'\u2064', U'\u2069', U'\ufe0f', U'\ufeff', U'\U000E0001', U'\U000E007F', U'\U000E01EF'})
    EXPECT_TRUE(is_invisible(c)) << static_cast<std::uint32_t>(c);
  for (const char32_t c : {U'a', U' ', U'\u00a0', U'\u0301', U'\u0600', U'\u20e3', U'\U0001F3F4', U'\U0001F3FF'})
    EXPECT_FALSE(is_invisible(c)) << static_cast<std::uint32_t>(c);
}

TEST(Text, OneLineTurnsTabsAndLineBreaksIntoBlanks) {
  struct Case { std::string in; std::string expected; };
  const Case cases[] = {
      {"Tab\there\nNew line\nend", "Tab here New line end"},
      {"a\r\nb", "a b"},        // the pair of both is one break
      {"a\n\rb", "a  b"},       // two breaks the other way round
      {"a\r\r\nb", "a  b"},
      {"\v\fx\u0085\u2028\u2029", "  x   "},
      {"\u00a0a\u3000b\u200b", "\u00a0a\u3000b\u200b"},  // other blanks stay as they are
      {"\xff\tb", "\xff b"},     // malformed bytes kept as they are
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(one_line(c.in), c.expected) << c.in;
  EXPECT_EQ(utf16_length("a😀é"), 4u);
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("\xff"), 1u);
}

TEST(Text, AccentFoldingDropsCombiningMarksAfterCompatibilityDecomposition) {
  struct Case { const char* in; const char* expected; };
  const Case cases[] = {
      {"Évora", "Evora"}, {"ñandú", "nandu"}, {"Ångström", "Angstrom"}, {"ḯ", "i"},
      {"ﬁ", "fi"},        {"²", "2"},         {"Ǆ", "DZ"},              {"Ａ", "A"},
      {"ß", "ß"},  // no decomposition: stays
      {"한", "\u1112\u1161\u11ab"},  // Hangul decomposes into jamo, which are not marks
  };
  for (const auto& c : cases) EXPECT_EQ(fold_accents(c.in), c.expected) << c.in;
  EXPECT_EQ(nfkd("é"), "e\u0301");
}

TEST(Text, LengthAndSlicingCountCodePoints) {
  EXPECT_EQ(length("1.º Bás. Única"), 14u);
  EXPECT_EQ(std::string("1.º Bás. Única").size(), 17u);
  EXPECT_EQ(length("😀a"), 2u);
  EXPECT_EQ(length(""), 0u);

  struct Case { const char* in; std::int64_t start, stop; const char* expected; };
  const Case cases[] = {
      {"héllo", 1, 3, "él"},   {"héllo", -2, 100, "lo"}, {"héllo", 0, -1, "héll"},
      {"héllo", 3, 1, ""},     {"héllo", -100, 2, "hé"}, {"😀ab", 0, 1, "😀"},
      {"Décimo Grado Jornada B", 0, 14, "Décimo Grado J"},
  };
  for (const auto& c : cases) EXPECT_EQ(slice(c.in, c.start, c.stop), c.expected) << c.in;
  EXPECT_EQ(left("Única", 2), "Ún");
  EXPECT_EQ(left("ab", 5), "ab");
}

TEST(Text, MalformedUtf8ReadsAsReplacementCharacters) {
  struct Case { std::string bytes; bool valid; std::u32string decoded; };
  const Case cases[] = {
      {"a\xc3\xa9", true, U"aé"},
      {"\xef\xbf\xbd", true, U"\uFFFD"},     // a genuine replacement character
      {"\xc3", false, U"\uFFFD"},            // truncated
      {"\xc0\xaf", false, U"\uFFFD\uFFFD"},  // overlong
      {"\xed\xa0\x80", false, U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90\x80\x80", false, U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x82x", false, U"\uFFFDx"},      // maximal prefix replaced once
      {std::string("a\0b", 3), true, std::u32string(U"a\0b", 3)},
      // Long runs of ASCII around the bytes that matter: at a run's end, inside one, at the tail.
      {"abcdefghijklmnop\xc3", false, U"abcdefghijklmnop\uFFFD"},
      {"abcdefghij\xc0\xafklmnopqr", false, U"abcdefghij\uFFFD\uFFFDklmnopqr"},
      {"abcdefgh\xc3\xa9ijklmnop\xe2\x82\xac", true, U"abcdefghéijklmnop€"},
      {"abcdefg\xf0\x9f\x98\x80hijklmno", true, U"abcdefg\U0001F600hijklmno"},
      {"abcdefghabcdefgh\xed\xa0\x80", false, U"abcdefghabcdefgh\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decode(c.bytes), c.decoded) << testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(encode(U"\U0001F600"), "\xf0\x9f\x98\x80");
}

TEST(Text, DigitsOfAnyScript) {
  struct Case { char32_t c; int value; };
  const Case cases[] = {
      {U'7', 7}, {U'\u0663', 3}, {U'\u096D', 7}, {U'\uFF19', 9}, {U'\U0001D7D7', 9}, {U'\U0001D7F6', 0},
      {U'²', -1}, {U'Ⅻ', -1}, {U'a', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(digit_value(c.c), c.value) << static_cast<unsigned>(c.c);
  EXPECT_TRUE(is_alnum(U'ñ'));
  EXPECT_TRUE(is_alnum(U'²'));
  EXPECT_FALSE(is_alnum(U'-'));
  EXPECT_TRUE(is_alnum(U'º'));  // the ordinal indicator is a letter
}

TEST(Text, ParsesIntegersWrittenInAnyScript) {
  struct Case { const char* in; std::optional<std::int64_t> expected; };
  const Case cases[] = {
      {"42", 42},
      {"  \u0664\u0662\u00a0", 42},
      {"-7", -7},
      {"+0", 0},
      {"007", 7},
      {"1_000", 1000},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"1__0", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"4.5", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"²", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int(c.in), c.expected) << c.in;
}

// Every assigned code point against the interpreter's own Unicode tables: case folding, upper
// case, white space, decimal digits and accent folding.
TEST(TextSlow, MatchesPythonForEveryCodePoint) {
  const char* script = R"(
import sys, unicodedata
out = []
for c in range(0x110000):
    ch = chr(c)
    if unicodedata.category(ch) in ('Cn', 'Cs'):
        continue
    f = ch.casefold(); u = ch.upper()
    a = ''.join(x for x in unicodedata.normalize('NFKD', ch) if unicodedata.combining(x) == 0)
    d = unicodedata.decimal(ch, -1)
    if f != ch or u != ch or a != ch or ch.isspace() or d >= 0 or not ch.isalnum() and unicodedata.category(ch)[0] in 'LN':
        out.append('%x %s %s %s %d %d %d' % (c, f.encode('utf-8').hex() or '-', u.encode('utf-8').hex() or '-',
                   a.encode('utf-8').hex() or '-', ch.isspace(), d, ch.isalnum()))
sys.stdout.write('\n'.join(out))
)";
  const auto result = test_support::run_python(script);
  ASSERT_EQ(result.status, 0) << result.err;
  const auto hex = [](const std::string& s) {
    if (s.empty()) return std::string("-");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : s) out += {digits[b >> 4], digits[b & 15]};
    return out;
  };
  std::istringstream lines(result.out);
  std::string line;
  int checked = 0, mismatches = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string cp_hex, fold, up, accents;
    int space = 0, digit = 0, alnum = 0;
    fields >> cp_hex >> fold >> up >> accents >> space >> digit >> alnum;
    const auto c = static_cast<char32_t>(std::stoul(cp_hex, nullptr, 16));
    const std::string ch = encode(c);
    const bool ok = hex(casefold(ch)) == fold && hex(upper(ch)) == up && hex(fold_accents(ch)) == accents &&
                    is_space(c) == (space != 0) && digit_value(c) == digit && is_alnum(c) == (alnum != 0);
    if (!ok && ++mismatches <= 20) ADD_FAILURE() << "U+" << cp_hex << ": " << line;
    ++checked;
  }
  EXPECT_GT(checked, 3000);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace text_test

namespace text_test {

TEST(Text, SearchFoldingIsCaseFoldingCanonicalDecompositionAndNoMarks) {
  struct Case { const char* in; const char* expected; };
  const Case cases[] = {
      {"ÉCOLE", "ecole"},       {"Straße", "strasse"},   {"Ñandú", "nandu"},
      {"İstanbul", "istanbul"}, {"ﬁle", "file"},         {"Œuvre", "œuvre"},
      {"ø", "ø"},               {"ＡＢＣ", "ａｂｃ"},     {"\u0301\u0308\u0327", ""},
      {"²", "²"},               {"ǅ", "ǆ"},              {"\u0903", "\u0903"},  // a spacing mark of class 0 stays
      {"a \t b", "a \t b"},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(search_fold(c.in), c.expected) << c.in;
}

std::string hex_of(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : s) out += {digits[b >> 4], digits[b & 15]};
  return out.empty() ? "-" : out;
}

// The interpreter's casefold, NFD and combining-class filter over every text of the shipped
// catalogues and over chosen code points: ligatures, marks of every class, letters whose folding
// or decomposition has several parts, scripts with their own case rules.
TEST(Text, SearchFoldingMatchesPythonOverTheCataloguesAndChosenCodePoints) {
  std::vector<char32_t> points;
  const auto range = [&](char32_t from, char32_t to) {
    for (char32_t c = from; c <= to; ++c) points.push_back(c);
  };
  range(U'A', U'Z');
  range(0xC0, 0xFF);
  range(0x0300, 0x0308);
  range(0x0400, 0x040F);
  range(0x01C4, 0x01CC);
  range(0xFB00, 0xFB06);
  range(0xFB13, 0xFB17);
  range(0xFF21, 0xFF3A);
  range(0x1F88, 0x1F8F);
  for (char32_t c : {0x0130, 0x0131, 0x0149, 0x0152, 0x0153, 0x017F, 0x01F0, 0x0327, 0x0340, 0x0341, 0x0344,
                     0x0345, 0x0390, 0x03A3, 0x03B0, 0x03C2, 0x1FBC, 0x1E9B, 0x1E9E, 0x00B5, 0x0419, 0x0439,
                     0x0587, 0x093C, 0x093E, 0x0903, 0x0958, 0x0E48, 0x0F73, 0x0F75, 0x13A0, 0x13F8, 0xAB70,
                     0x10A0, 0x10D0, 0x1C90, 0x10400, 0x10428, 0x1D15E, 0x2126, 0x212A, 0x212B, 0x2ADC, 0xAC00,
                     0xD55C, 0x3000, 0x00A0, 0x1E0A, 0x1E9A, 0x2160, 0x24B6, 0x1F1E6})
    points.push_back(c);
  std::vector<std::string> args;
  for (const char* language : {"en", "es"})
    args.push_back((std::filesystem::path(PELANTRO_SOURCE_DIR) / "i18n" / (std::string(language) + ".json")).string());
  std::string joined;
  for (char32_t c : points) joined += std::to_string(static_cast<unsigned long>(c)) + ",";
  args.push_back(joined);
  const char* script = R"(
import json, sys, unicodedata as u
fold = lambda s: ''.join(c for c in u.normalize('NFD', s.casefold()) if u.combining(c) == 0)
texts = []
def walk(node):
    if isinstance(node, dict):
        for v in node.values(): walk(v)
    elif isinstance(node, list):
        for v in node: walk(v)
    elif isinstance(node, str):
        texts.append(node)
for path in sys.argv[1:-1]:
    walk(json.load(open(path, encoding='utf-8')))
for n in sys.argv[-1].split(',')[:-1]:
    if u.category(chr(int(n))) not in ('Cn', 'Cs'):
        texts.append(chr(int(n)))
h = lambda s: s.encode('utf-8').hex() or '-'
sys.stdout.write('\n'.join('%s %s' % (h(t), h(fold(t))) for t in texts))
)";
  const auto result = test_support::run_python(script, args);
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  int checked = 0, mismatches = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string text_hex, folded_hex;
    fields >> text_hex >> folded_hex;
    std::string text;
    for (std::size_t i = 0; text_hex != "-" && i + 1 < text_hex.size(); i += 2)
      text += static_cast<char>(std::stoi(text_hex.substr(i, 2), nullptr, 16));
    if (hex_of(search_fold(text)) != folded_hex && ++mismatches <= 20)
      ADD_FAILURE() << text << ": python " << folded_hex << ", ours " << hex_of(search_fold(text));
    ++checked;
  }
  EXPECT_GT(checked, 1000) << "the catalogues' texts and the chosen code points were all compared";
  EXPECT_EQ(mismatches, 0);
}

}  // namespace text_test
