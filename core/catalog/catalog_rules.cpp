/*
 * Judges the text typed into one field of a sheet and turns an accepted text into the value to
 * store. check and parse tidy the text in the same way and read whole numbers through the same
 * helper, so the value that was judged is the value that gets stored. check stops at the first
 * problem it meets, so the order of its tests decides what the user is told; its warnings come
 * after its errors, so a hint cannot hide an error. Nothing is kept between calls.
 */
#include "core/catalog/catalog_rules.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/base/text.hpp"
#include "core/school/excel_schema.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::catalog_rules {

// The limit is declared twice, here and for the workbook; the build stops if the two drift apart,
// since check would then quote a limit the workbook does not share.
static_assert(CELL_LIMIT == xlsx::MAX_CELL_TEXT);

namespace {

namespace schema = excel_schema;

Problem problem(std::string_view severity, std::string_view name, Params params = {}) {
  return Problem{std::string(severity), "catalog.rule." + std::string(name), std::move(params)};
}

// The value of an optional sign and decimal digits of any script. `beyond` tells a number of
// digits too large for 64 bits (-1 below, +1 above) from a text that is no number (0).
struct Integer {
  std::optional<std::int64_t> value;
  int beyond = 0;
};
Integer integer(std::string_view text) {
  const std::u32string points = text::decode(text);
  std::size_t i = 0;
  const bool negative = !points.empty() && points[0] == U'-';
  if (!points.empty() && (points[0] == U'+' || points[0] == U'-')) ++i;
  if (i == points.size()) return {};
  // Accumulated as a negative number, whose range holds the smallest 64-bit value too.
  std::int64_t value = 0;
  bool over = false;
  for (; i < points.size(); ++i) {
    const int digit = text::digit_value(points[i]);
    if (digit < 0) return {};
    // Asks, before multiplying, whether value * 10 - digit would fall below the smallest 64-bit
    // value. With value at -922337203685477580, the digit 8 passes and lands exactly on that
    // smallest value, while 9 moves the bound to -922337203685477579 and sets `over`.
    if (over || value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
      // The scan goes on after an overflow, so that a later character that is no digit still makes
      // the text no number instead of a number too large.
      over = true;
      continue;
    }
    value = value * 10 - digit;
  }
  // Without a minus sign, 9223372036854775808 is one above the largest 64-bit value, and negating
  // the accumulated value would overflow.
  if (!negative && value == std::numeric_limits<std::int64_t>::min()) over = true;
  if (over) return {std::nullopt, negative ? -1 : 1};
  return {negative ? value : -value, 0};
}

bool is_hex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

std::string id_form(std::string_view id) {
  std::u32string out;
  bool blank = false;
  for (const char32_t c : text::decode(text::casefold(text::as_read(text::strip(id))))) {
    if (text::is_space(c)) {
      blank = true;
      continue;
    }
    // A run of blanks is held back until another character follows it, so "A   B" becomes "a b"
    // and a trailing run leaves nothing.
    if (blank && !out.empty()) out += U' ';
    blank = false;
    out += c;
  }
  return text::encode(out);
}

std::optional<Problem> check(std::string_view sheet_key, std::string_view column_key, std::string_view typed,
                             const std::vector<std::string>& others) {
  const schema::SheetSpec& sheet = schema::sheet(sheet_key);
  const schema::ColumnSpec& column = sheet.column(column_key);
  const std::string value = text::strip(text::one_line(typed));
  if (value.empty()) return column.required ? std::optional(problem(ERROR, "required")) : std::nullopt;
  if (const std::size_t units = text::utf16_length(value); units > CELL_LIMIT)
    return problem(ERROR, "cell_limit",
                   {{"maximum", static_cast<std::int64_t>(CELL_LIMIT)}, {"count", static_cast<std::int64_t>(units)}});

  if (column.type == schema::ColumnType::INTEGER) {
    const Integer read = integer(value);
    const auto& number = read.value;
    // A number beyond 64 bits lies past any limit on its side, so it is reported with that limit
    // where the column has one.
    if (read.beyond < 0 && column.minimum) return problem(ERROR, "minimum", {{"minimum", *column.minimum}});
    if (read.beyond > 0 && column.maximum) return problem(ERROR, "maximum", {{"maximum", *column.maximum}});
    if (read.beyond != 0) return problem(ERROR, "out_of_range");
    if (!number) return problem(ERROR, "integer");
    if (column.minimum && *number < *column.minimum) return problem(ERROR, "minimum", {{"minimum", *column.minimum}});
    if (column.maximum && *number > *column.maximum) return problem(ERROR, "maximum", {{"maximum", *column.maximum}});
  }
  if (column.type == schema::ColumnType::HEX && !is_hex(value)) return problem(ERROR, "hex");
  if (sheet.pk && column_key == *sheet.pk) {
    // "*" stands for any teacher and every period, and id lists are cut at "," and ";".
    if (value == WILDCARD || value.find_first_of(",;") != std::string::npos)
      return problem(ERROR, "reserved_id", {{"value", value}});
    // One that draws nothing would make an identifier that reads as another one.
    if (text::as_read(value) != value) return problem(ERROR, "invisible_id");
    if (std::find(others.begin(), others.end(), value) != others.end())
      return problem(ERROR, "duplicate_id", {{"value", value}});
    // The comparisons widen step by step, from equal text to equal case-folded text to equal
    // id_form, so the message names the closest kind of clash: "t1" against "T1" is a case_id and
    // does not get as far as alike_id.
    const std::string folded = text::casefold(value);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
      if (text::casefold(*it) == folded) return problem(ERROR, "case_id", {{"other", *it}});
    // A no-break or other wide blank reads as a plain one: "DOC_X Y" and "DOC_X\u00a0Y" are one id.
    const std::string read = id_form(value);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
      if (id_form(*it) == read) return problem(ERROR, "alike_id", {{"other", *it}});
  }
  if (column.max_length && text::length(value) > static_cast<std::size_t>(*column.max_length))
    return problem(WARNING, "too_long",
                   {{"maximum", *column.max_length}, {"shown", text::left(value, static_cast<std::size_t>(*column.max_length))}});
  if (column_key == "abbreviation") {
    const std::string folded = text::casefold(text::as_read(value));
    for (const auto& other : others)
      if (text::casefold(text::as_read(other)) == folded)
        return problem(WARNING, "duplicate_abbreviation", {{"value", value}});
  }
  return std::nullopt;
}

FieldValue parse(std::string_view sheet_key, std::string_view column_key, std::string_view typed) {
  const schema::ColumnSpec& column = schema::sheet(sheet_key).column(column_key);
  const std::string value = text::strip(text::one_line(typed));
  if (value.empty()) return std::monostate{};
  if (column.type == schema::ColumnType::INTEGER) {
    const auto number = integer(value).value;
    if (!number) throw std::invalid_argument("not a whole number: " + value);
    return *number;
  }
  if (column.type == schema::ColumnType::HEX) {
    // check lets a colour come with or without its "#", so the sign is taken off and put back:
    // "1a2b3c" and "#1a2b3c" both give "#1A2B3C".
    std::string digits = value.substr(value.find_first_not_of('#') == std::string::npos ? value.size()
                                                                                          : value.find_first_not_of('#'));
    for (char& c : digits)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return "#" + digits;
  }
  return value;
}

}  // namespace core::catalog_rules
