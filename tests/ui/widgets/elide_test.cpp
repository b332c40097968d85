// Eliding texts to a pixel width (display-free, with a measurement of 10 pixels per code point).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/characters.hpp"
#include "core/base/text.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/header_logic.hpp"

namespace elide_test {

using namespace ui::widgets;

int measured = 0;
int ten_per_char(std::string_view s) {
  ++measured;
  return static_cast<int>(core::text::length(s)) * 10;
}

TEST(Elide, CutsOneCodePointAtATimeBehindOrBeforeTheEllipsis) {
  struct Case {
    const char* text;
    int width;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"Report", 60, "Report", "Report"},             // fits: unchanged
      {"", 0, "", ""},                                // an empty text fits anything
      {"Ñandú vuela", 70, "… vuela", "Ñandú…"},       // code points, not bytes; the space at the right cut trimmed
      {"abc def", 50, "… def", "abc…"},               // elide_left keeps the space after the cut
      {"a  \u00a0 bcdef", 60, "…bcdef", "a…"},        // trailing Unicode white space (no-break space) trimmed
      {"abcdef", 5, "…", "…"},                        // not even the ellipsis fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elide_left(c.text, ten_per_char, c.width, "…"), c.left) << c.text;
    EXPECT_EQ(elide_right(c.text, ten_per_char, c.width, "…"), c.right) << c.text;
  }
  EXPECT_EQ(elide_left("", ten_per_char, -5, "..."), "...");
  EXPECT_EQ(elide_right("", ten_per_char, -5, "..."), "...");
}

// A name cut so that the names beginning as it does stay apart: its last word kept whole.
TEST(Elide, KeepingTheEndKeepsTheLastWordOrTheEnd) {
  const struct {
    const char* text;
    int width;
    const char* shown;
  } cases[] = {
      {"8th Grade A", 110, "8th Grade A"},  // fits
      {"8th Grade A", 80, "8th G… A"},
      {"8th Grade A", 40, "8… A"},
      {"8th Grade A", 30, "… A"},      // no room for a letter before the last word: the end
      {"PC4.A", 40, "…4.A"},           // one word: its end
      {"Bach. Ciencias", 70, "…encias"},  // a last word too wide for a letter before it
  };
  for (const auto& c : cases) EXPECT_EQ(elide_keeping_end(c.text, ten_per_char, c.width, "…"), c.shown) << c.text << " " << c.width;
}

TEST(Elide, FindsTheCutInAFewMeasuresOfALongText) {
  // A cell of a narrow column holds a few characters of a long text: the cut is searched, not
  // walked back one code point at a time (which measured the text about 500 times here).
  const std::string text(500, 'x');
  struct Case {
    int width;
    std::size_t kept;  // the x's before the ellipsis
  };
  for (const Case c : {Case{50, 4}, Case{59, 4}, Case{60, 5}, Case{4989, 497}, Case{4999, 498}, Case{9, 0}}) {
    measured = 0;
    EXPECT_EQ(elide_right(text, ten_per_char, c.width, "…"), std::string(c.kept, 'x') + "…") << c.width;
    EXPECT_LE(measured, 11) << c.width;
    measured = 0;
    EXPECT_EQ(elide_left(text, ten_per_char, c.width, "…"), "…" + std::string(c.kept, 'x')) << c.width;
    EXPECT_LE(measured, 11) << c.width;
  }
}

TEST(Elide, KeepsAWholeTextThatFitsWhenItsEndAfterTheEllipsisWouldNot) {
  // Its first code point is narrower than the ellipsis: "…" and the last 256 are wider than the
  // whole 257, which still fits.
  const auto narrow_i = [](std::string_view text) {
    int width = 0;
    for (char32_t c : core::text::decode(text)) width += c == U'i' ? 1 : 10;
    return width;
  };
  const std::string text = "i" + std::string(256, 'x');
  EXPECT_EQ(elide_left(text, narrow_i, 2561, "…"), text);
  EXPECT_EQ(elide_left(text, narrow_i, 2560, "…"), "…" + std::string(255, 'x'));
}

TEST(Elide, NeverMeasuresAVeryLongTextWholeToCutItShort) {
  // A name of 30 000 characters in a row 300 pixels wide: a few short candidates are measured,
  // never the text itself (once measured a code point less at a time, the cut took a minute).
  const std::string text = "A" + std::string(29'999, 'x');
  std::size_t longest = 0;
  int asked = 0;
  const Measure watched = [&](std::string_view s) {
    ++asked;
    longest = std::max(longest, core::text::length(s));
    return static_cast<int>(core::text::length(s)) * 10;
  };
  struct Case {
    const char* what;
    std::function<std::string()> cut;
    std::string expected;
  };
  const Case cases[] = {
      {"elide_right", [&] { return elide_right(text, watched, 300, "…"); }, "A" + std::string(28, 'x') + "…"},
      {"elide_left", [&] { return elide_left(text, watched, 300, "…"); }, "…" + std::string(29, 'x')},
      {"cut_right", [&] { return cut_right(text, watched, 300, "…").head; }, "A" + std::string(28, 'x')},
      {"fits_whole", [&] { return std::string(fits_whole(text, watched, 300) ? "yes" : "no"); }, "no"},
      {"header::fit", [&] { return header::fit(text, watched, 300); }, "A" + std::string(13, 'x') + "…" + std::string(15, 'x')},
  };
  for (const Case& c : cases) {
    longest = 0;
    asked = 0;
    EXPECT_EQ(c.cut(), c.expected) << c.what;
    EXPECT_LE(longest, FIRST_PROBE + 1) << c.what;
    EXPECT_LE(asked, 12) << c.what;
  }
  // A long text that fits is measured by beginnings, the last of them the text itself.
  asked = 0;
  EXPECT_EQ(elide_right(text, watched, 300'000, "…"), text);
  EXPECT_TRUE(fits_whole(text, watched, 300'000));
  EXPECT_LE(asked, 2 * 9);

  // The search itself: the largest count that fits, asked about rising counts, then halved.
  for (const std::size_t answer : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                                   std::size_t{29'999}, std::size_t{30'000}}) {
    std::size_t largest_asked = 0;
    EXPECT_EQ(longest_fitting(30'000, [&](std::size_t k) {
                largest_asked = std::max(largest_asked, k);
                return k <= answer;
              }),
              answer);
    EXPECT_LE(largest_asked, std::max(2 * answer + 1, FIRST_PROBE)) << answer;
  }
  EXPECT_EQ(longest_fitting(0, [](std::size_t) { return false; }), 0u);
}

TEST(Elide, CutsWhereTheWidthsPointInAFewMeasuresAndWhereAPlainWalkWouldWhateverTheWidths) {
  // A name of 30 000 characters in a roster cell 2000 pixels wide: the widths measured point to the
  // cut, so that a few beginnings of about the cut's length are measured (the halving alone measured
  // ten or more, each hundreds of characters long, for every row of the roster).
  const std::string even(30'000, 'x');
  struct Case {
    int width;
    int most;  // measures: FIRST_PROBE, then two about the cut once doubling no longer gets there
  };
  for (const Case c : {Case{300, 3}, Case{1999, 3}, Case{2000, 3}, Case{2001, 3}, Case{2345, 3}, Case{20'000, 6}}) {
    measured = 0;
    const std::string cut = elide_right(even, ten_per_char, c.width, "…");
    EXPECT_EQ(cut, std::string(static_cast<std::size_t>(c.width / 10 - 1), 'x') + "…") << c.width;
    EXPECT_LE(measured, c.most) << c.width;
  }
  // Letters of widths from 2 to 30 pixels in no even pattern: the cut is the one a walk back a code
  // point at a time finds.
  const auto uneven = [](std::string_view s) {
    int width = 0;
    for (const char c : s) width += c == ' ' ? 4 : 2 + (c * 7) % 29;
    return width;
  };
  std::string text;
  std::mt19937 random(7);
  for (int i = 0; i < 3'000; ++i) text += static_cast<char>(random() % 5 == 0 ? ' ' : 'a' + random() % 26);
  const auto walked = [&](int width) {
    if (uneven(text) <= width) return text;
    std::size_t kept = text.size();
    while (kept > 0 && uneven(text.substr(0, kept) + "...") > width) --kept;
    return core::text::rstrip(text.substr(0, kept)) + "...";
  };
  for (const int width : {0, 5, 12, 13, 40, 333, 1000, 2000, 2001, 7777, 40'000, 100'000})
    EXPECT_EQ(elide_right(text, uneven, width, "..."), walked(width)) << width;
}

TEST(PathLines, BreaksOnlyAfterSeparatorsAndShortensAPartTooWideInItsMiddle) {
  // Every character 6 pixels wide ("…" too).
  const Measure six = [](std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; })) * 6;
  };
  struct Case {
    const char* what;
    std::string path;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"fits", "/home/ana/school", 120, {"/home/ana/school"}},
      {"two lines", "/home/ana/Documents/Pelantro/Large_school", 126,
       {"/home/ana/Documents/", "Pelantro/Large_school"}},
      {"a part per line", "/home/ana/Documents/Pelantro/Large_school", 72, {"/home/ana/", "Documents/", "Pelantro/",
                                                                           "Large_school"}},
      {"backslashes", "C:\\Users\\ana\\Timetables", 60, {"C:\\Users\\", "ana\\", "Timetables"}},
      {"a part too wide", "/srv/timetables_of_the_school_year/out", 90, {"/srv/", "timetab…l_year/", "out"}},
      {"empty", "", 60, {""}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = path_lines(c.path, six, c.width);
    EXPECT_EQ(lines, c.lines) << c.what;
    for (const std::string& line : lines) EXPECT_LE(six(line), c.width) << c.what << ": " << line;
  }
}

// A word wider than a line goes on lines of its own, broken after the marks that part a name; the
// other words stay as they are.
TEST(BreakLongWords, OnlyAWordWiderThanALineBreaksAndOnlyAfterItsMarks) {
  const Measure six = [](std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; })) * 6;
  };
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::string out;
  };
  const Case cases[] = {
      {"every word fits", "Saved as \"school.xlsx\".", 90, "Saved as \"school.xlsx\"."},
      {"a file name", "New timetable \"Escuela_Nueva_2027.pelantro.xlsx\" created.", 90,
       "New timetable \"Escuela_Nueva_\n2027.pelantro.\nxlsx\" created."},
      {"a path", "Written to /home/ana/Documents/Pelantro now", 72,
       "Written to /home/ana/\nDocuments/\nPelantro now"},
      {"a part too wide", "See abcdefghijklmnopqrstu-x", 60, "See abcdefghij\nklmnopqrst\nu-x"},
      {"a name without marks", "Save \"HorarioColegioInternacionalDeLaSede\"?", 90,
       "Save \"HorarioColegio\nInternacionalDe\nLaSede\"?"},
      {"letters of two bytes", "Año ñññññññññññ", 30, "Año ñññññ\nñññññ\nñ"},
      {"lines and blanks kept", "One\nTwo  three", 30, "One\nTwo  three"},
      {"no width", "Escuela_Nueva_2027.pelantro.xlsx", 0, "Escuela_Nueva_2027.pelantro.xlsx"},
  };
  for (const Case& c : cases) {
    const std::string out = break_long_words(c.text, six, c.width);
    EXPECT_EQ(out, c.out) << c.what;
    // Nothing of the text is left out: only line breaks are added.
    std::string joined = out;
    std::erase(joined, '\n');
    std::string plain = c.text;
    std::erase(plain, '\n');
    EXPECT_EQ(joined, plain) << c.what;
    if (c.width <= 0) continue;
    std::stringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::stringstream words(line);
      for (std::string word; words >> word;) EXPECT_LE(six(word), c.width) << c.what << ": " << word;
    }
  }
}

// A sentence on at most a few lines, broken between words; one that needs more has its last line
// cut at the end with the ellipsis, and a word wider than a line is broken after its marks.
TEST(WrapLines, BreaksBetweenWordsAndCutsOnlyTheLastLineOfATextThatNeedsMore) {
  const Measure ten = [](std::string_view s) { return static_cast<int>(core::text::length(s)) * 10; };
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::size_t most;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"fits on one line", "so the 10 periods", 170, 3, {"so the 10 periods"}},
      {"two lines", "so the 10 periods may be another's", 170, 3, {"so the 10 periods", "may be another's"}},
      {"the last of three cut", "one two three four five six seven", 90, 3, {"one two", "three", "four fiv\u2026"}},
      {"one line at most", "one two three", 90, 1, {"one two\u2026"}},
      {"a name broken after its marks", "in Escuela_Nueva_2027.xlsx now", 140, 3,
       {"in", "Escuela_Nueva_", "2027.xlsx now"}},
      {"a line break kept", "first\nsecond", 200, 3, {"first", "second"}},
      {"blanks at the breaks dropped", "  aa   bb  ", 30, 3, {"aa", "bb"}},
      {"empty", "", 100, 3, {""}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = wrap_lines(c.text, ten, c.width, c.most, "\u2026");
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_LE(lines.size(), c.most) << c.what;
    for (const std::string& line : lines) EXPECT_LE(ten(line), c.width) << c.what << ": " << line;
  }
  // A name of thousands of letters is broken at its letters from a line of its own; the rest of it and
  // the words after it go on the last line, cut.
  std::string words;
  for (int i = 0; i < 2000; ++i) words += " word";
  const std::vector<std::string> lines = wrap_lines("A name: " + std::string(20000, 'x') + words, ten, 200, 3, "\u2026");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "A name:");
  EXPECT_EQ(lines[1], std::string(20, 'x'));
  EXPECT_EQ(lines[2], std::string(19, 'x') + "\u2026");
  for (const std::string& line : lines) EXPECT_LE(ten(line), 200) << line;
}

}  // namespace elide_test

namespace elide_apart_test {

using namespace ui::widgets;

// Ten pixels a character as a reader counts them (an accent with its letter, an emoji whole).
int ten_per_grapheme(std::string_view s) { return static_cast<int>(graphemes(s).size()) * 10; }

// Texts shown together are cut so that those that differ still read apart, keeping their
// beginning (the level's or grade's part) first and as few of their last characters as tell them
// apart; the same name shown again does not count; nothing where no cut that fits tells them apart
// or not even a character fits.
TEST(ElideApart, TextsShownTogetherReadApartAfterTheCut) {
  const struct {
    std::vector<std::string> texts;
    int width;
    std::vector<std::string> shown;
  } cases[] = {
      // Whole where they fit.
      {{"CL4.A", "PC4.A"}, 50, {"CL4.A", "PC4.A"}},
      // Alike at the end: the beginnings tell them apart.
      {{"CL4.A", "PC4.A"}, 40, {"CL4\u2026", "PC4\u2026"}},
      {{"CL4.A", "PC4.A"}, 30, {"CL\u2026", "PC\u2026"}},
      {{"5.\u00ba Bach. A", "5.\u00ba Per. A"}, 60, {"5.\u00ba B\u2026", "5.\u00ba P\u2026"}},
      {{"10.\u00ba A", "11.\u00ba A"}, 40, {"10.\u2026", "11.\u2026"}},
      {{"11th Sci. A", "11th Acc. A"}, 70, {"11th S\u2026", "11th A\u2026"}},
      // Alike at the start: the last characters that differ come after the ellipsis.
      {{"CL4.A", "CL4.B"}, 40, {"CL\u2026A", "CL\u2026B"}},
      {{"4.\u00ba Bach. A", "4.\u00ba Bach. B", "4.\u00ba Per. A"}, 70,
       {"4.\u00ba B\u2026A", "4.\u00ba\u2026 B", "4.\u00ba Pe\u2026"}},
      // The same name twice, and one text alone: cut at the end.
      {{"CL4.A", "CL4.A", "PC4.A"}, 30, {"CL\u2026", "CL\u2026", "PC\u2026"}},
      {{"Kinder A"}, 50, {"Kind\u2026"}},
      // A last word kept whole with its blank where it fits; nothing that fits tells them apart:
      // nothing, rather than one name that reads as the other.
      {{"8th Grade A", "8th Grade B"}, 80, {"8th G\u2026 A", "8th G\u2026 B"}},
      {{"11th Sci. A", "11th Acc. A"}, 40, {"", ""}},
      {{"CL4.A", "CL4.B", "CL5.A", "PC4.A"}, 40, {"", "CL\u2026B", "CL5\u2026", "PC4\u2026"}},
      {{"11th Sci. A", "11th Acc. A"}, 60, {"1\u2026i. A", "1\u2026c. A"}},
      // Where no beginning fits beside the end that tells them apart: the end alone.
      {{"11th Sci. A", "11th Acc. A"}, 50, {"\u2026i. A", "\u2026c. A"}},
      {{"PC4.A", "PC4.B", "PC5.A"}, 40, {"\u20264.A", "PC\u2026B", "PC5\u2026"}},
      // No room for a character and the ellipsis, or for nothing at all.
      {{"CL4.A", "PC4.A"}, 10, {"", ""}},
      {{"CL4.A"}, 0, {""}},
      // Accents and emoji count as one character each and are never cut inside.
      {{"Se\u0301ptimo A", "Se\u0301ptimo B"}, 50, {"Se\u0301\u2026 A", "Se\u0301\u2026 B"}},
      {{"\U0001F469\u200D\U0001F3EB Ana", "\U0001F469\u200D\U0001F3EB Luz"}, 30,
       {"\U0001F469\u200D\U0001F3EB\u2026a", "\U0001F469\u200D\U0001F3EB\u2026z"}},
      {{"\U0001F1EC\U0001F1F9\U0001F1EC\U0001F1F9\U0001F1EC\U0001F1F9"}, 20, {"\U0001F1EC\U0001F1F9\u2026"}},
  };
  for (const auto& c : cases) {
    const std::vector<int> widths(c.texts.size(), c.width);
    const std::vector<std::string> shown = cut_apart(c.texts, widths, ten_per_grapheme, "\u2026");
    EXPECT_EQ(shown, c.shown) << c.texts.front() << " at " << c.width;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_LE(ten_per_grapheme(shown[i]), c.width) << shown[i];
    }
  }
}

// One rule for where a character ends, the cuts' and the trims': a cut never parts what a trim
// keeps together, nor joins what the text's own characters keep apart.
TEST(ElideApart, CharactersEndWhereTheTrimsEndThem) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> characters;
  } cases[] = {
      {"an emoji with its variation selector", "Heart \u2764\uFE0F", {"H", "e", "a", "r", "t", " ", "\u2764\uFE0F"}},
      {"a selector after a blank", "a \uFE0F", {"a", " \uFE0F"}},
      {"an ideographic variation selector", "\u8FBB\U000E0100\u8FBB", {"\u8FBB\U000E0100", "\u8FBB"}},
      {"two flags and a lone letter", "\U0001F1EA\U0001F1F8\U0001F1EB\U0001F1F7\U0001F1EB",
       {"\U0001F1EA\U0001F1F8", "\U0001F1EB\U0001F1F7", "\U0001F1EB"}},
      {"a flag after a joiner", "\U0001F44D\u200D\U0001F1EA\U0001F1F8", {"\U0001F44D\u200D", "\U0001F1EA\U0001F1F8"}},
      {"the flag of Wales", "\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F!",
       {"\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F", "!"}},
      {"emoji joined", "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F3F3\uFE0F\u200D\U0001F308",
       {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F3F3\uFE0F\u200D\U0001F308"}},
      {"a joiner between letters joins nothing", "a\u200Db", {"a\u200D", "b"}},
      {"a skin tone", "\U0001F44B\U0001F3FFx", {"\U0001F44B\U0001F3FF", "x"}},
      {"combining marks", "e\u0301\u0323o\u0308", {"e\u0301\u0323", "o\u0308"}},
      {"a vowel sign that takes room", "\u0915\u093E\u0916", {"\u0915\u093E", "\u0916"}},
      {"a syllable written in jamo", "\u1100\u1161\u11A8\u1100", {"\u1100\u1161\u11A8", "\u1100"}},
      {"keycaps", "1\uFE0F\u20E3#\u20E3", {"1\uFE0F\u20E3", "#\u20E3"}},
      {"a line break of two code points", "a\r\nb", {"a", "\r\n", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphemes(c.text), c.characters) << c.what;
    std::vector<std::string> own;
    for (std::string_view character : core::text::characters(c.text)) own.emplace_back(character);
    EXPECT_EQ(own, c.characters) << c.what;
    // The trims keep the last character whole, whatever draws nothing after it.
    const std::string& last = c.characters.back();
    if (!core::text::is_space(core::text::decode(last).front())) {
      EXPECT_EQ(core::text::rstrip(c.text + "\u200B \u2060"), c.text) << c.what;
    }
  }
}

// Over random names made of a few alike parts, at random widths: every cut fits its width, two
// different names never show alike, and a name shows nothing only where no cut that fits tells it
// apart (checked by trying every beginning and end of it).
TEST(ElideApart, DifferentNamesNeverReadAlikeWhereACutCanTellThemApart) {
  std::mt19937 rng(20261229);
  const std::vector<std::string> pieces{"4", "5", "\u00ba", ".", " ", "A", "B", "Bach", "Per", "CL", "PC", "\u00e9"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts;
    const int count = 2 + static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i) {
      std::string text;
      const int length = 2 + static_cast<int>(rng() % 5);
      for (int k = 0; k < length; ++k) text += pieces[rng() % pieces.size()];
      texts.push_back(text);
    }
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) widths.push_back(static_cast<int>(rng() % 90));
    const std::vector<std::string> shown = cut_apart(texts, widths, ten_per_grapheme, "\u2026");
    for (int i = 0; i < count; ++i) {
      EXPECT_LE(ten_per_grapheme(shown[i]), std::max(widths[i], 0)) << shown[i];
      for (int j = 0; j < count; ++j) {
        if (texts[i] != texts[j] && !shown[i].empty()) {
          EXPECT_NE(shown[i], shown[j]) << texts[i] << " and " << texts[j];
        }
      }
      if (!shown[i].empty() || ten_per_grapheme(texts[i]) <= widths[i]) continue;
      {
        // Nothing shown only where no beginning and end of the name that fit its width tell it apart.
        const std::vector<std::string> g = graphemes(texts[i]);
        bool could = false;
        for (std::size_t tail = 0; tail < g.size() && !could; ++tail)
          for (std::size_t head = 0; head + tail < g.size() && !could; ++head) {
            if (head + tail == 0) continue;
            std::string begins, ends;
            for (std::size_t k = 0; k < head; ++k) begins += g[k];
            for (std::size_t k = g.size() - tail; k < g.size(); ++k) ends += g[k];
            begins = core::text::rstrip(begins);
            if (ten_per_grapheme(begins + "\u2026" + ends) > widths[i]) continue;
            could = std::none_of(texts.begin(), texts.end(), [&](const std::string& o) {
              return o != texts[i] && o.size() >= begins.size() + ends.size() && o.starts_with(begins) &&
                     o.ends_with(ends);
            });
          }
        EXPECT_FALSE(could) << texts[i] << " shows nothing at " << widths[i];
      }
    }
  }
}

// Where no cut that fits tells a name apart from every name of its place, it reads apart from
// the names right beside it; where not even that fits, or no character does, the mark alone: a
// blank line never stands for a name.
TEST(ElideApart, ANameNoCutKeepsApartFromAllReadsApartFromItsNeighboursElseShowsTheMark) {
  const std::vector<std::string> row{"CL4.A", "CL4.B", "CL5.A", "PC4.A"};
  const struct {
    std::string text;
    std::vector<std::string> near;
    int width;
    std::string shown;
  } cases[] = {
      // Apart from the whole row where a cut does it.
      {"CL4.B", {"CL4.A", "CL4.B"}, 40, "CL\u2026B"},
      {"PC4.A", {"CL4.A", "PC4.A"}, 20, "P\u2026"},
      // The row's names are too alike for the room; those beside it are not.
      {"CL4.A", {"CL4.A", "CL4.B"}, 30, "C\u2026A"},
      {"CL4.A", {"CL4.A", "CL4.B"}, 20, "\u2026A"},
      {"CL4.A", {"CL4.A", "PC4.A"}, 30, "CL\u2026"},
      // Not even the neighbours read apart in the room, or not a character fits: the mark.
      {"CL4.A", {"CL4.A", "CL4.B", "CL5.A"}, 30, "\u2026"},
      // Nothing beside it: its beginning.
      {"CL4.A", {}, 30, "CL\u2026"},
      {"CL4.A", {"CL4.A", "PC4.A"}, 10, "\u2026"},
      // No room even for the mark.
      {"CL4.A", {"CL4.A", "PC4.A"}, 9, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_apart_or_mark(c.text, row, c.near, ten_per_grapheme, c.width, "\u2026", "\u2026"), c.shown)
        << c.text << " at " << c.width;
  }
}

// Over random names and widths where the mark fits: each name shows something, and two different
// names shown right beside each other never read alike unless both show the mark.
TEST(ElideApart, NeighboursNeverReadAlikeNorShowNothing) {
  std::mt19937 rng(20261230);
  const std::vector<std::string> pieces{"4", "5", "\u00ba", ".", " ", "A", "B", "Bach", "Per", "CL", "PC"};
  const auto name = [&] {
    std::string text;
    for (int k = 0, n = 2 + static_cast<int>(rng() % 5); k < n; ++k) text += pieces[rng() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> row(3 + rng() % 6);
    for (std::string& text : row) text = name();
    // The neighbours: a few of the row's names, drawn at one width.
    const std::vector<std::string> near(row.begin(), row.begin() + 2 + static_cast<long>(rng() % 2));
    const int width = 10 + static_cast<int>(rng() % 60);
    std::vector<std::string> shown;
    for (const std::string& text : near)
      shown.push_back(cut_apart_or_mark(text, row, near, ten_per_grapheme, width, "\u2026", "\u2026"));
    for (std::size_t i = 0; i < near.size(); ++i) {
      EXPECT_FALSE(shown[i].empty()) << near[i] << " at " << width;
      EXPECT_LE(ten_per_grapheme(shown[i]), width) << shown[i];
      for (std::size_t j = 0; j < near.size(); ++j) {
        if (near[i] != near[j] && shown[i] != "\u2026") {
          EXPECT_NE(shown[i], shown[j]) << near[i] << " and " << near[j];
        }
      }
    }
  }
}

}  // namespace elide_apart_test
