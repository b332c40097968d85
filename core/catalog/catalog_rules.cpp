#include "core/catalog/catalog_rules.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/base/text.hpp"
#include "core/school/excel_schema.hpp"

namespace core::catalog_rules {

namespace {

namespace schema = excel_schema;

Problem problem(std::string_view severity, std::string_view name, Params params = {}) {
  return Problem{std::string(severity), "catalog.rule." + std::string(name), std::move(params)};
}

// The value of an optional sign and decimal digits of any script; none for any other text or a
// value beyond 64 bits.
std::optional<std::int64_t> integer(std::string_view text) {
  const std::u32string points = text::decode(text);
  std::size_t i = 0;
  const bool negative = !points.empty() && points[0] == U'-';
  if (!points.empty() && (points[0] == U'+' || points[0] == U'-')) ++i;
  if (i == points.size()) return std::nullopt;
  // Accumulated as a negative number, whose range holds the smallest 64-bit value too.
  std::int64_t value = 0;
  for (; i < points.size(); ++i) {
    const int digit = text::digit_value(points[i]);
    if (digit < 0) return std::nullopt;
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

bool is_hex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace

std::optional<Problem> check(std::string_view sheet_key, std::string_view column_key, std::string_view typed,
                             const std::vector<std::string>& others) {
  const schema::SheetSpec& sheet = schema::sheet(sheet_key);
  const schema::ColumnSpec& column = sheet.column(column_key);
  const std::string value = text::strip(typed);
  if (value.empty()) return column.required ? std::optional(problem(ERROR, "required")) : std::nullopt;

  if (column.type == schema::ColumnType::INTEGER) {
    const auto number = integer(value);
    if (!number) return problem(ERROR, "integer");
    if (column.minimum && *number < *column.minimum) return problem(ERROR, "minimum", {{"minimum", *column.minimum}});
    if (column.maximum && *number > *column.maximum) return problem(ERROR, "maximum", {{"maximum", *column.maximum}});
  }
  if (column.type == schema::ColumnType::HEX && !is_hex(value)) return problem(ERROR, "hex");
  if (sheet.pk && column_key == *sheet.pk) {
    // "*" stands for any teacher and every period, and id lists are cut at "," and ";".
    if (value == WILDCARD || value.find_first_of(",;") != std::string::npos)
      return problem(ERROR, "reserved_id", {{"value", value}});
    if (std::find(others.begin(), others.end(), value) != others.end())
      return problem(ERROR, "duplicate_id", {{"value", value}});
    const std::string folded = text::casefold(value);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
      if (text::casefold(*it) == folded) return problem(ERROR, "case_id", {{"other", *it}});
  }
  if (column.max_length && text::length(value) > static_cast<std::size_t>(*column.max_length))
    return problem(WARNING, "too_long",
                   {{"maximum", *column.max_length}, {"shown", text::left(value, static_cast<std::size_t>(*column.max_length))}});
  if (column_key == "abbreviation") {
    const std::string folded = text::casefold(value);
    for (const auto& other : others)
      if (text::casefold(other) == folded) return problem(WARNING, "duplicate_abbreviation", {{"value", value}});
  }
  return std::nullopt;
}

FieldValue parse(std::string_view sheet_key, std::string_view column_key, std::string_view typed) {
  const schema::ColumnSpec& column = schema::sheet(sheet_key).column(column_key);
  const std::string value = text::strip(typed);
  if (value.empty()) return std::monostate{};
  if (column.type == schema::ColumnType::INTEGER) {
    const auto number = integer(value);
    if (!number) throw std::invalid_argument("not a whole number: " + value);
    return *number;
  }
  if (column.type == schema::ColumnType::HEX) {
    std::string digits = value.substr(value.find_first_not_of('#') == std::string::npos ? value.size()
                                                                                          : value.find_first_not_of('#'));
    for (char& c : digits)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return "#" + digits;
  }
  return value;
}

}  // namespace core::catalog_rules
