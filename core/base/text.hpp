#pragma once
// Unicode text helpers: every length, cut, trim and case comparison of the program goes through here.
// Text is UTF-8; lengths and positions count code points. Malformed bytes read as U+FFFD.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::text {

// ---- code points --------------------------------------------------------------------------------

// Decodes UTF-8; every malformed or truncated sequence becomes one U+FFFD.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view code_points);
std::string encode(char32_t code_point);
// The code point that starts at byte `at` (< utf8.size()), `at` moved just past it: the one reading
// of UTF-8 that decode and every length and cut share. A malformed sequence (its maximal valid
// prefix, else one byte) reads as one U+FFFD.
char32_t next_code_point(std::string_view utf8, std::size_t& at);
// The byte offset just after the code point that starts at byte `at` (< utf8.size()), read as
// decode reads it: a malformed sequence is one code point of its own.
std::size_t next_offset(std::string_view utf8, std::size_t at);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Number of code points.
std::size_t length(std::string_view utf8);
// Code points [start, stop) with the usual slice rules: negative positions count from the end,
// positions beyond either end are clamped, and an empty range gives "".
std::string slice(std::string_view utf8, std::int64_t start, std::int64_t stop);
// The first `count` code points (the whole text when it is shorter).
std::string left(std::string_view utf8, std::size_t count);
// Number of UTF-16 code units (a code point above U+FFFF counts two): the unit in which a
// spreadsheet cell's limit of 32767 characters is counted.
std::size_t utf16_length(std::string_view utf8);

// ---- character classes --------------------------------------------------------------------------

// White space in the full Unicode sense: tab, line feed, vertical tab, form feed, carriage return,
// U+001C..U+001F, blank, U+0085, no-break space, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000. Not the zero-width space nor the byte-order mark.
bool is_space(char32_t c);
// A character that draws nothing of its own (Unicode's default-ignorable code points): the
// zero-width space, joiners and non-joiners, the soft hyphen, direction marks and embeddings, the
// byte-order mark, variation selectors, the tag characters that end a subdivision flag and the like.
bool is_invisible(char32_t c);
// A decimal digit of any script (general category Nd).
bool is_decimal_digit(char32_t c);
// The value 0..9 of a decimal digit of any script, or -1.
int digit_value(char32_t c);
// A letter (L*) or a number of any kind (Nd, Nl, No).
bool is_alnum(char32_t c);
// Canonical combining class (0 for starters).
int combining_class(char32_t c);

// ---- trimming and splitting ---------------------------------------------------------------------

// The trims take white space and invisible characters (is_space, is_invisible) off the ends: a
// pasted name that ends in a zero-width space reads as the name. An emoji stays whole: the variation
// selector after a character and the tags of a flag (England, Scotland, Wales) stay with it.
std::string strip(std::string_view utf8);
// The part of a text that strip() keeps, as a view of it.
std::string_view strip_view(std::string_view utf8);
std::string lstrip(std::string_view utf8);
std::string rstrip(std::string_view utf8);
// True when the text holds nothing but white space and invisible characters (or nothing at all):
// when strip leaves nothing.
bool is_blank(std::string_view utf8);
// The text as it reads: every invisible character dropped but those that hold an emoji together
// (the tags of a flag, a zero-width joiner between two emoji); variation selectors go too. What
// checks for a clash, searches and sorts compare: "D\u200bB" reads as "DB", "Oak\u00adhurst" as
// "Oakhurst", while the flags of Wales and Scotland stay two texts.
std::string as_read(std::string_view utf8);
// Splits at every run of white space; no empty pieces.
std::vector<std::string> split_whitespace(std::string_view utf8);
// The text of a one-line field: every tab, vertical tab, form feed and line break (line feed,
// carriage return, the pair of both, U+0085, U+2028, U+2029) becomes one blank; the rest stays.
std::string one_line(std::string_view utf8);

// ---- case and accents ---------------------------------------------------------------------------

// Full case folding for caseless comparison: "Straße" and "STRASSE" fold alike, "ﬁ" becomes "fi",
// "İ" becomes "i" followed by U+0307. No normalisation is applied.
std::string casefold(std::string_view utf8);
// Full upper-case mapping: "ß" becomes "SS", "ﬁ" becomes "FI", accented letters their capitals.
std::string upper(std::string_view utf8);
// Compatibility decomposition (NFKD).
std::string nfkd(std::string_view utf8);
// NFKD with every combining mark (canonical combining class not 0) dropped: "Évora" -> "Evora",
// "ﬁ" -> "fi", "²" -> "2".
std::string fold_accents(std::string_view utf8);
// The comparison form of the help search: full case folding, then canonical decomposition (NFD, no
// compatibility mapping), then every code point whose canonical combining class is not 0 dropped.
// "Straße" -> "strasse", "İ" -> "i", "ﬁ" -> "fi"; full-width letters stay full-width and "œ" stays.
std::string search_fold(std::string_view utf8);

// ---- numbers in text ----------------------------------------------------------------------------

// Reads an integer written with decimal digits of any script: surrounding white space allowed,
// an optional "+" or "-", single underscores between digits. Absent for anything else or when the
// value does not fit in 64 bits.
std::optional<std::int64_t> parse_int(std::string_view utf8);

}  // namespace core::text
