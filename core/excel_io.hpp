#pragma once
// Project workbook input and output: the model values of cells and records, the input hash, the
// workbook's language and opening a workbook file.
#include <array>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/excel_schema.hpp"
#include "core/models.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::excel_io {

// ---- model values ------------------------------------------------------------------------------

// The enumeration columns whose values are model enumerations (by the column's enumeration name).
inline constexpr std::array<std::string_view, 4> ENUM_CLASSES{"level", "room_type", "cognitive_load",
                                                              "entity_type"};

// The value a record holds for a column, from what reading the cell produced (absent for an empty
// or refused cell): an enumeration value stays its value text but must be one (else
// std::invalid_argument); a level list or identifier list becomes a list (absent: the empty list);
// a text column gives "" for absent; a boolean column gives true only for true; anything else is
// returned unchanged.
FieldValue to_model(const excel_schema::ColumnSpec& column, const FieldValue& value);

// The neutral form of a field's value for a column: the empty text becomes absent, and so does an
// empty identifier list (an empty level list stays an empty list, "every level").
FieldValue neutral_value(FieldValue value, excel_schema::ColumnType type);

// A record's value for one schema column of its sheet, in neutral form: texts, whole numbers,
// truth values, absent, or lists of texts (enumeration members as their value texts). A column
// whose attribute names no field of the record is an error of the schema (std::logic_error).
template <Record R>
FieldValue entity_value(const R& entity, const excel_schema::ColumnSpec& column) {
  auto field = get_field(entity, column.attribute());
  if (!field)
    throw std::logic_error(std::string(RecordInfo<R>::name) + " has no field " + std::string(column.attribute()));
  return neutral_value(std::move(*field), column.type);
}

// Calls `f` with the record list of a table sheet ("periods" ... "availability"); throws
// std::out_of_range for any other key.
template <class F>
decltype(auto) with_table(const SchoolData& data, std::string_view sheet, F&& f) {
  if (sheet == "periods") return f(data.periods);
  if (sheet == "teachers") return f(data.teachers);
  if (sheet == "subjects") return f(data.subjects);
  if (sheet == "rooms") return f(data.rooms);
  if (sheet == "sections") return f(data.sections);
  if (sheet == "lessons") return f(data.lessons);
  if (sheet == "availability") return f(data.availability);
  throw std::out_of_range("not a table sheet: " + std::string(sheet));
}

// ---- input hash --------------------------------------------------------------------------------

inline constexpr std::string_view HASH_PREFIX = "sha256:";

// The fingerprint of what a timetable depends on: the school days and the HASH_COLUMNS of every
// table, rows in any order. "sha256:" and 64 lower-case hexadecimal digits.
std::string compute_input_hash(const SchoolData& data);
// The earlier fingerprint, over a few identity texts, the school days and nearly every column.
std::string legacy_input_hash(const SchoolData& data);

// The texts the two fingerprints digest (their UTF-8 bytes).
std::string input_hash_text(const SchoolData& data);
std::string legacy_input_hash_text(const SchoolData& data);

// ---- opening a workbook and its language -------------------------------------------------------

// A workbook file that cannot be read: "error.unsupported_format" (file, suffix),
// "error.file_not_found" (file), "error.workbook_locked" (file) or "error.unreadable_workbook"
// (file, detail). Its text is the key, a blank and the parameters.
class WorkbookError : public UserError {
 public:
  WorkbookError(std::string message_key, Params params, std::exception_ptr cause = nullptr);
  const char* what() const noexcept override { return message_.c_str(); }

  std::exception_ptr cause;  // the failure behind it, when there was one

 private:
  std::string message_;
};

// The only file suffix a project workbook may have (letter case ignored).
inline constexpr std::array<std::string_view, 1> SUPPORTED_SUFFIXES{".xlsx"};

// The file name's last extension with its dot ("" when it has none; a dot that begins the name, or
// one that ends it, does not make an extension).
std::string file_suffix(const std::filesystem::path& path);

// Opens a workbook file. The one workbook it returns gives both views the reader needs: each
// cell's stored value (a formula's cached result) and its formula. A name whose suffix is not
// supported is refused before the file is touched. Throws WorkbookError.
std::unique_ptr<xlsx::Workbook> open_workbook(const std::filesystem::path& path);

// The workbook's language from the languages in which each recognised data sheet's title is a
// sheet name, the language stored in its meta sheet ("" when none) and the vocabulary's
// languages; and whether the titles are mixed (no language names them all). A supported stored
// language wins; otherwise the language that names the most sheets, "en" winning every tie it is
// part of and other ties going to the smallest code; "en" when nothing decides.
std::pair<std::string, bool> detect_language(const std::map<std::string, std::set<std::string>>& languages_by_sheet,
                                             std::string_view stored, const std::vector<std::string>& supported);

}  // namespace core::excel_io
