/*
 * Turns cell values into the form the model takes and back into a neutral form, opens workbook
 * files, and settles which language a workbook is in. Values that break the schema raise
 * std::invalid_argument, while a file that cannot be opened raises WorkbookError, which carries a
 * message key with its parameters and, where there was one, the underlying exception. The
 * functions keep no state between calls, so they can be used independently of each other.
 */
#include "core/workbook/excel_io.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/workbook/excel_aliases.hpp"
#include "core/xlsx/format_limit.hpp"
#include "core/xlsx/errors.hpp"

namespace core::excel_io {

namespace {

using excel_schema::ColumnSpec;
using excel_schema::ColumnType;

// An ENUM column whose enumeration is not in ENUM_CLASSES gives false, so to_model passes its
// value through without a membership check. The test of enum_ must come before it is dereferenced.
bool is_enum_class(const ColumnSpec& column) {
  return column.type == ColumnType::ENUM && column.enum_ &&
         std::find(ENUM_CLASSES.begin(), ENUM_CLASSES.end(), *column.enum_) != ENUM_CLASSES.end();
}

[[noreturn]] void bad_member(std::string_view enumeration, std::string_view text) {
  throw std::invalid_argument("\"" + std::string(text) + "\" is no value of the enumeration " +
                              std::string(enumeration));
}

void check_member(std::string_view enumeration, const std::string& text) {
  const auto values = excel_schema::enum_values(enumeration);
  if (std::find(values.begin(), values.end(), text) == values.end()) bad_member(enumeration, text);
}

}  // namespace

// Absent input depends on the column: list columns give an empty list, TEXT gives "", BOOLEAN
// gives false, and the remaining types, enumerations included, stay absent.
FieldValue to_model(const ColumnSpec& column, const FieldValue& value) {
  const bool absent = std::holds_alternative<std::monostate>(value);
  if (is_enum_class(column)) {
    if (absent) return value;
    const auto* text = std::get_if<std::string>(&value);
    if (!text) bad_member(*column.enum_, "(not a text)");
    check_member(*column.enum_, *text);
    return value;
  }
  switch (column.type) {
    case ColumnType::LEVEL_LIST:
    case ColumnType::ID_LIST: {
      if (absent) return std::vector<std::string>{};
      const auto* list = std::get_if<std::vector<std::string>>(&value);
      if (!list) throw std::invalid_argument("a list column was given a single value");
      // Only levels have a fixed set of values to check against; the entries of an ID_LIST are
      // passed on as they are.
      if (column.type == ColumnType::LEVEL_LIST)
        for (const auto& level : *list) check_member("level", level);
      return value;
    }
    case ColumnType::TEXT: return absent ? FieldValue{std::string()} : value;
    case ColumnType::BOOLEAN: {
      // Anything but a stored true becomes false, including an absent value.
      const auto* flag = std::get_if<bool>(&value);
      return flag && *flag;
    }
    default: return value;
  }
}

// Empty text and an empty ID_LIST become absent, undoing what to_model filled in. An empty
// LEVEL_LIST stays an empty list, so it remains distinct from an absent value.
FieldValue neutral_value(FieldValue value, ColumnType type) {
  if (const auto* list = std::get_if<std::vector<std::string>>(&value))
    return list->empty() && type == ColumnType::ID_LIST ? FieldValue{} : value;
  if (const auto* text = std::get_if<std::string>(&value))
    if (text->empty()) return FieldValue{};
  return value;
}

namespace {

// Parameters as a message shows them: {'file': 'Plan.xlsx', 'detail': '...'}.
std::string params_text(const Params& params) {
  std::string out = "{";
  for (const auto& [name, value] : params) {
    // A length above 1 means an entry already follows the opening brace, so the first one gets no
    // comma.
    if (out.size() > 1) out += ", ";
    out += "'" + name + "': ";
    if (value.is_text()) out += "'" + value.as_text() + "'";
    else if (value.is_int()) out += std::to_string(value.as_int());
    else if (value.is_bool()) out += value.as_bool() ? "True" : "False";
    else if (value.is_double()) out += std::to_string(value.as_double());
    else out += "None";
  }
  return out + "}";
}

}  // namespace

WorkbookError::WorkbookError(std::string message_key_, Params params_, std::exception_ptr cause_)
    : UserError(std::move(message_key_), std::move(params_)), cause(std::move(cause_)) {
  // Built from the members, because the constructor's parameters have already been moved from.
  message_ = message_key + " " + params_text(params);
}

std::string file_suffix(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // No suffix is reported for a name without a dot, with its only dot in front, or ending in one:
  // "Plan.xlsx" gives ".xlsx", but ".xlsx" and "Plan." give "".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
  return name.substr(dot);
}

std::unique_ptr<xlsx::Workbook> open_workbook(const std::filesystem::path& path) {
  const std::string file = path.filename().string();
  const std::string suffix = file_suffix(path);
  // Lowered for the comparison only; the error shows the suffix as the file name has it.
  std::string lower = suffix;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (std::find(SUPPORTED_SUFFIXES.begin(), SUPPORTED_SUFFIXES.end(), lower) == SUPPORTED_SUFFIXES.end())
    throw WorkbookError("error.unsupported_format", {{"file", file}, {"suffix", suffix.empty() ? "?" : suffix}});
  try {
    return xlsx::Workbook::open(path);
  } catch (const xlsx::XlsxError& e) {
    using Kind = xlsx::XlsxError::Kind;
    if (e.kind() == Kind::NotFound)
      throw WorkbookError("error.file_not_found", {{"file", file}}, std::current_exception());
    if (e.kind() == Kind::AccessDenied)
      throw WorkbookError("error.workbook_locked", {{"file", file}}, std::current_exception());
    // FormatLimitError is recognised by its dynamic type, so this test has to precede the general
    // error below, which would otherwise hide it.
    if (const auto* formats = dynamic_cast<const xlsx::FormatLimitError*>(&e))
      throw WorkbookError("error.too_many_formats", formats->too_many_params(file), std::current_exception());
    throw WorkbookError("error.unreadable_workbook", {{"file", file}, {"detail", e.detail()}},
                        std::current_exception());
  }
}

// A supported stored language wins, but the mixed flag is still worked out from the sheets. With
// sheets {en, fr} and {fr}, the counts are en 1 and fr 2; fr covers both sheets, so the result is
// fr, not mixed. With {en} and {fr}, no language covers both: the tie goes to en and mixed is
// true.
std::pair<std::string, bool> detect_language(const std::map<std::string, std::set<std::string>>& languages_by_sheet,
                                             std::string_view stored, const std::vector<std::string>& supported) {
  std::map<std::string, int> counts;  // ascending codes
  for (const auto& [sheet, languages] : languages_by_sheet)
    for (const auto& language : languages) ++counts[language];
  bool common = false;
  for (const auto& [language, count] : counts)
    common = common || count == static_cast<int>(languages_by_sheet.size());
  const bool mixed = !languages_by_sheet.empty() && !common;

  if (std::find(supported.begin(), supported.end(), stored) != supported.end()) return {std::string(stored), mixed};
  const std::string fallback(excel_aliases::FALLBACK_LANGUAGE);
  // Without this return, top would be empty and top.front() below invalid.
  if (counts.empty()) return {fallback, mixed};
  int best = 0;
  for (const auto& [language, count] : counts) best = std::max(best, count);
  std::vector<std::string> top;
  for (const auto& [language, count] : counts)
    if (count == best) top.push_back(language);
  if (top.size() > 1 && std::find(top.begin(), top.end(), fallback) != top.end()) return {fallback, mixed};
  // In a tie without the fallback language, the lowest code wins, as counts is walked in ascending
  // order.
  return {top.front(), mixed};
}

}  // namespace core::excel_io
