#include "core/base/text.hpp"
#include "core/base/characters.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace core::text {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Reads one code point at `i`, advancing `i`; malformed input gives U+FFFD and skips one byte
// (or the whole maximal prefix of a truncated sequence).
char32_t read_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return REPLACEMENT;
  }
  // The second byte's range also excludes overlong forms, surrogates and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  std::size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    const bool ok = k < s.size() && (n == 0 ? byte(k) >= lo && byte(k) <= hi : (byte(k) & 0xC0) == 0x80);
    if (!ok) {
      i = k;
      return REPLACEMENT;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  i = k;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT;
  return cp;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

utf8proc_category_t category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

// Upper-case mappings that produce more than one code point (the unconditional entries of the
// Unicode special-casing data). Every other character maps to its simple upper case.
struct SpecialUpper {
  char32_t from;
  std::array<char32_t, 3> to;  // unused tail entries are 0
};
constexpr SpecialUpper SPECIAL_UPPER[] = {
    {0x00DF, {0x0053, 0x0053, 0}},
    {0x0149, {0x02BC, 0x004E, 0}},
    {0x01F0, {0x004A, 0x030C, 0}},
    {0x0390, {0x0399, 0x0308, 0x0301}},
    {0x03B0, {0x03A5, 0x0308, 0x0301}},
    {0x0587, {0x0535, 0x0552, 0}},
    {0x1E96, {0x0048, 0x0331, 0}},
    {0x1E97, {0x0054, 0x0308, 0}},
    {0x1E98, {0x0057, 0x030A, 0}},
    {0x1E99, {0x0059, 0x030A, 0}},
    {0x1E9A, {0x0041, 0x02BE, 0}},
    {0x1F50, {0x03A5, 0x0313, 0}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}},
    {0x1F54, {0x03A5, 0x0313, 0x0301}},
    {0x1F56, {0x03A5, 0x0313, 0x0342}},
    {0x1F80, {0x1F08, 0x0399, 0}},
    {0x1F81, {0x1F09, 0x0399, 0}},
    {0x1F82, {0x1F0A, 0x0399, 0}},
    {0x1F83, {0x1F0B, 0x0399, 0}},
    {0x1F84, {0x1F0C, 0x0399, 0}},
    {0x1F85, {0x1F0D, 0x0399, 0}},
    {0x1F86, {0x1F0E, 0x0399, 0}},
    {0x1F87, {0x1F0F, 0x0399, 0}},
    {0x1F88, {0x1F08, 0x0399, 0}},
    {0x1F89, {0x1F09, 0x0399, 0}},
    {0x1F8A, {0x1F0A, 0x0399, 0}},
    {0x1F8B, {0x1F0B, 0x0399, 0}},
    {0x1F8C, {0x1F0C, 0x0399, 0}},
    {0x1F8D, {0x1F0D, 0x0399, 0}},
    {0x1F8E, {0x1F0E, 0x0399, 0}},
    {0x1F8F, {0x1F0F, 0x0399, 0}},
    {0x1F90, {0x1F28, 0x0399, 0}},
    {0x1F91, {0x1F29, 0x0399, 0}},
    {0x1F92, {0x1F2A, 0x0399, 0}},
    {0x1F93, {0x1F2B, 0x0399, 0}},
    {0x1F94, {0x1F2C, 0x0399, 0}},
    {0x1F95, {0x1F2D, 0x0399, 0}},
    {0x1F96, {0x1F2E, 0x0399, 0}},
    {0x1F97, {0x1F2F, 0x0399, 0}},
    {0x1F98, {0x1F28, 0x0399, 0}},
    {0x1F99, {0x1F29, 0x0399, 0}},
    {0x1F9A, {0x1F2A, 0x0399, 0}},
    {0x1F9B, {0x1F2B, 0x0399, 0}},
    {0x1F9C, {0x1F2C, 0x0399, 0}},
    {0x1F9D, {0x1F2D, 0x0399, 0}},
    {0x1F9E, {0x1F2E, 0x0399, 0}},
    {0x1F9F, {0x1F2F, 0x0399, 0}},
    {0x1FA0, {0x1F68, 0x0399, 0}},
    {0x1FA1, {0x1F69, 0x0399, 0}},
    {0x1FA2, {0x1F6A, 0x0399, 0}},
    {0x1FA3, {0x1F6B, 0x0399, 0}},
    {0x1FA4, {0x1F6C, 0x0399, 0}},
    {0x1FA5, {0x1F6D, 0x0399, 0}},
    {0x1FA6, {0x1F6E, 0x0399, 0}},
    {0x1FA7, {0x1F6F, 0x0399, 0}},
    {0x1FA8, {0x1F68, 0x0399, 0}},
    {0x1FA9, {0x1F69, 0x0399, 0}},
    {0x1FAA, {0x1F6A, 0x0399, 0}},
    {0x1FAB, {0x1F6B, 0x0399, 0}},
    {0x1FAC, {0x1F6C, 0x0399, 0}},
    {0x1FAD, {0x1F6D, 0x0399, 0}},
    {0x1FAE, {0x1F6E, 0x0399, 0}},
    {0x1FAF, {0x1F6F, 0x0399, 0}},
    {0x1FB2, {0x1FBA, 0x0399, 0}},
    {0x1FB3, {0x0391, 0x0399, 0}},
    {0x1FB4, {0x0386, 0x0399, 0}},
    {0x1FB6, {0x0391, 0x0342, 0}},
    {0x1FB7, {0x0391, 0x0342, 0x0399}},
    {0x1FBC, {0x0391, 0x0399, 0}},
    {0x1FC2, {0x1FCA, 0x0399, 0}},
    {0x1FC3, {0x0397, 0x0399, 0}},
    {0x1FC4, {0x0389, 0x0399, 0}},
    {0x1FC6, {0x0397, 0x0342, 0}},
    {0x1FC7, {0x0397, 0x0342, 0x0399}},
    {0x1FCC, {0x0397, 0x0399, 0}},
    {0x1FD2, {0x0399, 0x0308, 0x0300}},
    {0x1FD3, {0x0399, 0x0308, 0x0301}},
    {0x1FD6, {0x0399, 0x0342, 0}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}},
    {0x1FE2, {0x03A5, 0x0308, 0x0300}},
    {0x1FE3, {0x03A5, 0x0308, 0x0301}},
    {0x1FE4, {0x03A1, 0x0313, 0}},
    {0x1FE6, {0x03A5, 0x0342, 0}},
    {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0399, 0}},
    {0x1FF3, {0x03A9, 0x0399, 0}},
    {0x1FF4, {0x038F, 0x0399, 0}},
    {0x1FF6, {0x03A9, 0x0342, 0}},
    {0x1FF7, {0x03A9, 0x0342, 0x0399}},
    {0x1FFC, {0x03A9, 0x0399, 0}},
    {0xFB00, {0x0046, 0x0046, 0}},
    {0xFB01, {0x0046, 0x0049, 0}},
    {0xFB02, {0x0046, 0x004C, 0}},
    {0xFB03, {0x0046, 0x0046, 0x0049}},
    {0xFB04, {0x0046, 0x0046, 0x004C}},
    {0xFB05, {0x0053, 0x0054, 0}},
    {0xFB06, {0x0053, 0x0054, 0}},
    {0xFB13, {0x0544, 0x0546, 0}},
    {0xFB14, {0x0544, 0x0535, 0}},
    {0xFB15, {0x0544, 0x053B, 0}},
    {0xFB16, {0x054E, 0x0546, 0}},
    {0xFB17, {0x0544, 0x053D, 0}},
};

const SpecialUpper* special_upper(char32_t c) {
  const auto* end = std::end(SPECIAL_UPPER);
  const auto* it = std::lower_bound(std::begin(SPECIAL_UPPER), end, c,
                                    [](const SpecialUpper& e, char32_t v) { return e.from < v; });
  return it != end && it->from == c ? it : nullptr;
}

// Runs one utf8proc mapping over every code point of the text.
std::string map_each(std::string_view utf8, int options) {
  std::string out;
  out.reserve(utf8.size());
  utf8proc_int32_t buf[32];
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = read_code_point(utf8, i);
    int boundclass = 0;
    const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), buf, 32,
                                                       static_cast<utf8proc_option_t>(options), &boundclass);
    if (n < 0 || n > 32) {
      append_utf8(out, c);
      continue;
    }
    for (utf8proc_ssize_t k = 0; k < n; ++k) append_utf8(out, static_cast<char32_t>(buf[k]));
  }
  return out;
}

}  // namespace

std::u32string decode(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out.push_back(read_code_point(utf8, i));
  return out;
}

std::string encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

std::string encode(char32_t code_point) {
  std::string out;
  append_utf8(out, code_point);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, most of a workbook's text, eight bytes at a time.
    std::uint64_t word = 0;
    while (i + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & HIGH_BITS) != 0) break;
      i += sizeof word;
    }
    if (i == bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = read_code_point(bytes, i);
    // A genuine U+FFFD in the input is three bytes EF BF BD; a replacement for bad input is not.
    if (c == REPLACEMENT && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

std::size_t length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++n) read_code_point(utf8, i);
  return n;
}

char32_t next_code_point(std::string_view utf8, std::size_t& at) { return read_code_point(utf8, at); }

std::size_t next_offset(std::string_view utf8, std::size_t at) {
  read_code_point(utf8, at);
  return at;
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) n += read_code_point(utf8, i) > 0xFFFF ? 2 : 1;
  return n;
}

std::string slice(std::string_view utf8, std::int64_t start, std::int64_t stop) {
  const std::u32string cps = decode(utf8);
  const auto size = static_cast<std::int64_t>(cps.size());
  const auto clamp = [size](std::int64_t p) {
    if (p < 0) p += size;
    return std::clamp<std::int64_t>(p, 0, size);
  };
  const std::int64_t a = clamp(start), b = clamp(stop);
  if (b <= a) return {};
  return encode(std::u32string_view(cps).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
}

std::string left(std::string_view utf8, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < utf8.size(); ++n) read_code_point(utf8, i);
  if (is_valid_utf8(utf8.substr(0, i))) return std::string(utf8.substr(0, i));
  return encode(decode(utf8.substr(0, i)));
}

bool is_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_invisible(char32_t c) {
  return c >= 0x80 && c <= 0x10FFFF && utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable;
}

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return category(c) == UTF8PROC_CATEGORY_ND;
}

int digit_value(char32_t c) {
  if (!is_decimal_digit(c)) return -1;
  // Decimal digits come in contiguous runs of whole sets of ten, each set starting with zero.
  char32_t first = c;
  while (first > 0 && is_decimal_digit(first - 1)) --first;
  return static_cast<int>((c - first) % 10);
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

int combining_class(char32_t c) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class;
}

namespace {

bool is_tag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
bool is_variation_selector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }
constexpr char32_t ZERO_WIDTH_JOINER = 0x200D;

int bound_class(char32_t c) { return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass; }

bool is_pictographic(char32_t c) {
  return c >= 0x80 && c <= 0x10FFFF && bound_class(c) == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

// Where one character ends: Unicode's extended grapheme clusters, as utf8proc's stateful breaks
// tell them. Fed the code points of a text in order from the start of a character.
class CharacterBreaks {
 public:
  // Whether a character ends between `before` and `after`, the next code point read.
  bool between(char32_t before, char32_t after) {
    // Two ASCII code points other than CR LF always stand apart, and what follows an ASCII code
    // point depends on it alone: the breaks start afresh after it.
    if (before < 0x80 && after < 0x80) {
      state_ = 0;
      return !(before == '\r' && after == '\n');
    }
    return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(before),
                                            static_cast<utf8proc_int32_t>(after), &state_);
  }

 private:
  utf8proc_int32_t state_ = 0;
};

// Walks a text the way the trims and as_read see it: each code point with whether it is one that
// draws nothing and that no visible character holds. An invisible code point that starts a
// character of its own goes; inside a character, a variation selector belongs to the code point
// before it, the tags of a flag to the emoji before them, a zero-width joiner to the two emoji it
// joins; any other goes.
class Reading {
 public:
  // Reads from `from`: the start of the text, or of a code point that starts_afresh.
  explicit Reading(std::string_view utf8, std::size_t from = 0) : utf8_(utf8), start_(from), at_(from) {}
  bool more() const { return at_ < utf8_.size(); }
  // Reads the next code point; true when it is one that goes (white space is the caller's).
  bool next_goes() {
    start_ = at_;
    const char32_t c = read_code_point(utf8_, at_);
    const bool inside = read_one_ && !breaks_.between(last_, c);  // it continues the character before it
    read_one_ = true;
    last_ = c;
    if (c < 0x80) {
      pictographic_ = false;
      after_kept_ = !is_space(c);  // a blank holds no variation selector
      return false;
    }
    bool goes = is_invisible(c);
    if (goes && inside) {
      if (is_variation_selector(c)) goes = !after_kept_;
      else if (is_tag(c)) goes = !(after_kept_ && pictographic_);
      else if (c == ZERO_WIDTH_JOINER) goes = !(pictographic_ && at_ < utf8_.size() && is_pictographic(peek()));
    }
    if (goes) {
      after_kept_ = false;
      pictographic_ = false;
      return true;
    }
    // An emoji keeps its modifiers, variation selectors and tags after it; a joined emoji starts anew.
    if (bound_class(c) != UTF8PROC_BOUNDCLASS_EXTEND) pictographic_ = is_pictographic(c);
    after_kept_ = !is_space(c);  // a blank holds no variation selector
    return false;
  }
  char32_t last() const { return last_; }
  std::string_view last_bytes() const { return utf8_.substr(start_, at_ - start_); }
  std::size_t end() const { return at_; }

 private:
  char32_t peek() const {
    std::size_t i = at_;
    return read_code_point(utf8_, i);
  }
  std::string_view utf8_;
  std::size_t start_ = 0, at_ = 0;
  CharacterBreaks breaks_;
  char32_t last_ = 0;
  bool read_one_ = false, after_kept_ = false, pictographic_ = false;
};

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The start of the code point that ends at byte `end` (> 0, itself a code point's start or the
// text's end), as decode reads the text: every byte that is no continuation byte starts a code
// point, and a continuation byte that no such start takes in is one of its own.
std::size_t previous_start(std::string_view utf8, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(utf8[start])) --start;
  if (is_continuation(utf8[start])) return end - 1;
  std::size_t i = start;
  read_code_point(utf8, i);
  return i == end ? start : end - 1;
}

// Whether a Reading may start at this code point: what it makes of it and of what follows depends
// on nothing before it. So for every code point that draws something and neither extends the
// character before it nor pairs with it (as a combining mark, an emoji's modifier, a flag's letter).
bool starts_afresh(char32_t c) {
  if (c < 0x80) return true;
  if (is_invisible(c)) return false;
  const int bound = bound_class(c);
  return bound != UTF8PROC_BOUNDCLASS_EXTEND && bound != UTF8PROC_BOUNDCLASS_ZWJ &&
         bound != UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
}

std::string_view without_leading_space(std::string_view utf8) {
  Reading reading(utf8);
  std::size_t i = 0;
  while (reading.more()) {
    const bool goes = reading.next_goes();
    if (!goes && !is_space(reading.last())) break;
    i = reading.end();
  }
  return utf8.substr(i);
}

// Looks at the end only: back from it to the last code point that draws something and is no blank
// (after it nothing stays but what it holds), back further to where a reading can start, and
// forward from there.
std::string_view without_trailing_space(std::string_view utf8) {
  std::size_t from = utf8.size();
  for (;;) {
    if (from == 0) return utf8.substr(0, 0);
    from = previous_start(utf8, from);
    std::size_t i = from;
    const char32_t c = read_code_point(utf8, i);
    if (!is_space(c) && !is_invisible(c)) break;
  }
  for (std::size_t i = from; from > 0 && !starts_afresh(read_code_point(utf8, i)); i = from)
    from = previous_start(utf8, from);
  Reading reading(utf8, from);
  std::size_t keep = from;  // end of the last code point that is not trimmed
  while (reading.more()) {
    const bool goes = reading.next_goes();
    if (!goes && !is_space(reading.last())) keep = reading.end();
  }
  return utf8.substr(0, keep);
}

}  // namespace

std::size_t next_character(std::string_view utf8, std::size_t at) {
  CharacterBreaks breaks;
  char32_t before = read_code_point(utf8, at);
  while (at < utf8.size()) {
    std::size_t next = at;
    const char32_t c = read_code_point(utf8, next);
    if (breaks.between(before, c)) break;
    before = c;
    at = next;
  }
  return at;
}

std::vector<std::string_view> characters(std::string_view utf8) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t end = next_character(utf8, at);
    out.push_back(utf8.substr(at, end - at));
    at = end;
  }
  return out;
}

std::string strip(std::string_view utf8) { return std::string(strip_view(utf8)); }

std::string_view strip_view(std::string_view utf8) { return without_trailing_space(without_leading_space(utf8)); }

std::string lstrip(std::string_view utf8) { return std::string(without_leading_space(utf8)); }

std::string rstrip(std::string_view utf8) { return std::string(without_trailing_space(utf8)); }

// A text that is not blank begins, after what the leading trim takes, with a code point that draws
// something: the test stops there.
bool is_blank(std::string_view utf8) { return without_leading_space(utf8).empty(); }

std::string as_read(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Reading reading(utf8);
  while (reading.more()) {
    if (reading.next_goes() || is_variation_selector(reading.last())) continue;
    out.append(reading.last_bytes());
  }
  return out;
}

std::string one_line(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t c = read_code_point(utf8, i);
    switch (c) {
      case U'\r':
        if (i < utf8.size() && utf8[i] == '\n') ++i;
        [[fallthrough]];
      case U'\t':
      case U'\n':
      case U'\v':
      case U'\f':
      case 0x85:
      case 0x2028:
      case 0x2029:
        out += ' ';
        break;
      default:
        out.append(utf8.substr(start, i - start));
    }
  }
  return out;
}

std::vector<std::string> split_whitespace(std::string_view utf8) {
  std::vector<std::string> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t here = i;
    const bool space = is_space(read_code_point(utf8, i));
    if (space && start != std::string_view::npos) {
      out.emplace_back(utf8.substr(start, here - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = here;
    }
  }
  if (start != std::string_view::npos) out.emplace_back(utf8.substr(start));
  return out;
}

std::string casefold(std::string_view utf8) {
  // Folding ASCII is lowering it: most texts are folded without looking a character up.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    return out;
  }
  return map_each(utf8, UTF8PROC_CASEFOLD);
}

std::string upper(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = read_code_point(utf8, i);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    } else if (const SpecialUpper* s = special_upper(c)) {
      for (char32_t u : s->to)
        if (u) append_utf8(out, u);
    } else {
      append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

std::string nfkd(std::string_view utf8) {
  const std::string clean = is_valid_utf8(utf8) ? std::string(utf8) : encode(decode(utf8));
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(clean.data()), static_cast<utf8proc_ssize_t>(clean.size()),
                   &result, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
  if (n < 0) return clean;  // only on memory exhaustion: the input is valid by construction
  std::string out(reinterpret_cast<const char*>(result), static_cast<std::size_t>(n));
  std::free(result);
  return out;
}

std::string search_fold(std::string_view utf8) {
  // Folding first and decomposing the whole folded text after it, as two steps: decomposing with the
  // folding in one pass would also fold the parts of a decomposition, which the text's own folding
  // leaves alone.
  const std::string folded = casefold(utf8);
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(folded.data()), static_cast<utf8proc_ssize_t>(folded.size()),
                   &result, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
  std::string decomposed = folded;  // only on memory exhaustion: casefold's output is valid UTF-8
  if (n >= 0) {
    decomposed.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(n));
    std::free(result);
  }
  std::string out;
  out.reserve(decomposed.size());
  for (std::size_t i = 0; i < decomposed.size();) {
    const char32_t c = read_code_point(decomposed, i);
    if (combining_class(c) == 0) append_utf8(out, c);
  }
  return out;
}

std::string fold_accents(std::string_view utf8) {
  const std::string decomposed = nfkd(utf8);
  std::string out;
  out.reserve(decomposed.size());
  for (std::size_t i = 0; i < decomposed.size();) {
    const char32_t c = read_code_point(decomposed, i);
    if (combining_class(c) == 0) append_utf8(out, c);
  }
  return out;
}

std::optional<std::int64_t> parse_int(std::string_view utf8) {
  const std::u32string cps = decode(strip(utf8));
  std::size_t i = 0;
  bool negative = false;
  if (i < cps.size() && (cps[i] == '+' || cps[i] == '-')) negative = cps[i++] == '-';
  if (i >= cps.size()) return std::nullopt;
  // Accumulate as a negative number so that the most negative value fits.
  std::int64_t value = 0;
  bool last_was_digit = false;
  for (; i < cps.size(); ++i) {
    if (cps[i] == '_') {
      if (!last_was_digit) return std::nullopt;
      last_was_digit = false;
      continue;
    }
    const int d = digit_value(cps[i]);
    if (d < 0) return std::nullopt;
    if (value < (std::numeric_limits<std::int64_t>::min() + d) / 10) return std::nullopt;
    value = value * 10 - d;
    last_was_digit = true;
  }
  if (!last_was_digit) return std::nullopt;
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
  }
  return value;
}

}  // namespace core::text
