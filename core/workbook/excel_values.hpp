#pragma once
// One cell of a project workbook read into a model value, and a model value turned back into what
// is written into a cell. Reading never fails: a value that does not fit its column becomes a
// problem code in the result. Enumeration values, truth values and days are read in any language
// of the vocabulary and written in the workbook's language.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/xlsx/value.hpp"

namespace core::excel_values {

// A cell as the spreadsheet reader delivers it: empty, text, integer, floating-point number, truth
// value, date and time, time of day, duration or error value. A date alone reads as a date and
// time at midnight.
using Raw = xlsx::Value;

// Problem codes.
inline constexpr std::string_view TYPE = "type";    // not the form the type needs
inline constexpr std::string_view ENUM = "enum";    // a word the vocabulary does not know, or an empty list
inline constexpr std::string_view RANGE = "range";  // an integer outside the inclusive bounds

// What reading a cell gave: the value (absent when refused, except after "range" from parse_cell,
// which keeps the number) and the problem, if any.
struct Parsed {
  FieldValue value{};
  std::optional<std::string> problem{};
  bool operator==(const Parsed&) const = default;
};

// What a format operation writes into a cell: nothing (the cell is cleared), a text or a number.
using CellValue = std::variant<std::monostate, std::string, std::int64_t>;

using excel_aliases::ExcelAliases;

// The text form of a raw value: texts unchanged, integers in decimal, floating-point numbers in
// their shortest round-trip form with a point or exponent ("2.0", "1e+16"), truth values "True" and
// "False", dates and times ISO-like ("2025-03-01 08:00:00", "08:00:00"), durations as "8:30:59" or
// "1 day, 0:00:00", error values by their code.
std::string text_form(const Raw& raw);

// Absent, or a text of nothing but white space. 0, false and "0" are not empty.
bool is_empty(const Raw& raw);

std::string parse_text(const Raw& raw);
Parsed parse_integer(const Raw& raw);
Parsed parse_time(const Raw& raw);
Parsed parse_boolean(const Raw& raw, const ExcelAliases& aliases);
Parsed parse_enum(const Raw& raw, std::string_view enumeration, const ExcelAliases& aliases);
Parsed parse_date(const Raw& raw);
Parsed parse_hex(const Raw& raw);
// The text form cut at every "," and ";", each piece trimmed, empty pieces dropped.
std::vector<std::string> split_list(const Raw& raw);
Parsed parse_level_list(const Raw& raw, const ExcelAliases& aliases);
Parsed parse_day(const Raw& raw, const ExcelAliases& aliases, bool wildcard = true);
Parsed parse_day_list(const Raw& raw, const ExcelAliases& aliases);

// A table cell by its column's type.
Parsed parse_cell(const excel_schema::ColumnSpec& column, const Raw& raw, const ExcelAliases& aliases);
// A configuration value by its key's kind.
Parsed parse_config(const excel_schema::ConfigKeySpec& spec, const Raw& raw, const ExcelAliases& aliases);

std::string format_boolean(bool value, const ExcelAliases& aliases, std::string_view language);
std::string format_enum(const FieldValue& value, std::string_view enumeration, const ExcelAliases& aliases,
                        std::string_view language);
std::string format_level_list(const std::vector<std::string>& levels, const ExcelAliases& aliases,
                              std::string_view language);
std::string format_day(std::string_view day, const ExcelAliases& aliases, std::string_view language);
std::string format_day_list(const std::vector<std::string>& days, const ExcelAliases& aliases,
                            std::string_view language);

// The cell value of a model value for a table column; absent and "" clear the cell.
CellValue format_cell(const excel_schema::ColumnSpec& column, const FieldValue& value, const ExcelAliases& aliases,
                      std::string_view language);
// The cell value of a configuration value; absent, "" and an empty list clear the cell.
CellValue format_config(const excel_schema::ConfigKeySpec& spec, const FieldValue& value,
                        const ExcelAliases& aliases, std::string_view language);

}  // namespace core::excel_values
