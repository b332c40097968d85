#pragma once
// The parts of a project workbook that come from the schema and the vocabulary rather than from a
// school: the data sheets (title, styled header row, widths, frozen header, drop-down lists), the
// defined names over the id columns, the hidden reserved sheets, and a whole new workbook with its
// readme, default settings and example rows. The same sheet builders add a missing sheet to a
// user's workbook later, so such a sheet looks like one of a new workbook.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::workbook_template {

using excel_aliases::ExcelAliases;

// Last row covered by every validation and defined name (both start at row 2).
inline constexpr std::uint32_t MAX_ROWS = 1000;
inline constexpr std::string_view HEADER_FILL = "DDE3EA";
inline constexpr std::string_view EXAMPLE_COLOR = "808080";
inline constexpr std::array<std::string_view, 5> DEFAULT_SCHOOL_DAYS{"mon", "tue", "wed", "thu", "fri"};
inline constexpr int README_STEPS = 5;
// Widths of the settings sheet's key and value columns and of the readme's text column.
inline constexpr double CONFIG_KEY_WIDTH = 24;
inline constexpr double CONFIG_VALUE_WIDTH = 44;
inline constexpr double README_WIDTH = 110;
// The hidden sheet that holds drop-down lists too long, or with items that cannot be written, as
// a literal list; validations then refer to a range of it.
inline constexpr std::string_view LISTS_SHEET = "_PELANTRO_LISTS";

// Header cells: bold (and nothing else) on the header fill.
xlsx::Font header_font();
// Example cells: italic grey.
xlsx::Font example_font();

// "pn_" + sheet key + "_ids": the defined name over a table sheet's id column.
std::string named_range(std::string_view sheet_key);
// The width of a header's column: the larger of 12 and its length in characters plus 4.
double header_width(std::string_view header);

// Appends a data sheet titled in `language` (else English, else the key): the header row in that
// language, bold on the header fill, column widths from the headers, the first row frozen and, on
// table sheets, the drop-down lists. Does not check for an existing title and creates no defined
// name. Throws std::out_of_range for a key that DATA_SHEETS lacks.
xlsx::Sheet& add_data_sheet(xlsx::Workbook& workbook, std::string_view sheet_key, std::string_view language,
                            const ExcelAliases& aliases);

// The drop-down lists of a table sheet just built: booleans, enumerations and days as lists of
// their texts in the language ("*" closing the days), references to other sheets through their
// defined names, the period column through the periods' name without an error message. Every
// list covers rows 2 to MAX_ROWS and allows blanks. A list of texts that cannot be written
// literally (too long, or an item holding a comma) goes into LISTS_SHEET.
void add_validations(xlsx::Workbook& workbook, xlsx::Sheet& sheet, std::string_view sheet_key,
                     std::string_view language, const ExcelAliases& aliases);

// Gives every table sheet with an id column a workbook-level defined name over that column, rows
// 2 to MAX_ROWS of the sheet titled in `language`, replacing a name of the same name.
void add_named_ranges(xlsx::Workbook& workbook, std::string_view language, const ExcelAliases& aliases);

struct ReservedSheets {
  xlsx::Sheet& meta;
  xlsx::Sheet& grid;
};
// The hidden meta and solved-grid sheets, each created with its header row when missing (an
// existing one is taken as it is) and hidden again in any case.
ReservedSheets ensure_reserved_sheets(xlsx::Workbook& workbook);
// The same for the hidden assets sheet.
xlsx::Sheet& ensure_assets_sheet(xlsx::Workbook& workbook);

struct BuildOptions {
  bool examples = true;                 // write two example rows into every table sheet
  std::optional<std::int64_t> year;     // default: the calendar year of today's local date
  const ExcelAliases* aliases = nullptr;  // default: load_aliases()
  std::string school_name;
};

// A complete new project workbook in memory, in one language: the readme (first and active), the
// settings sheet with its default rows, the seven table sheets (with example rows when asked),
// the defined names, and the hidden meta and solved-grid sheets with the first meta rows.
std::unique_ptr<xlsx::Workbook> build_workbook(std::string_view language, const BuildOptions& options = {});

// A user's template could be aimed at the project that is open; that file is never replaced.
// Key "template.error.open_project" with the parameter "file" (the file's name).
class TemplateOverProjectError : public UserError {
 public:
  explicit TemplateOverProjectError(const std::filesystem::path& path);
};

struct TemplateOptions {
  std::optional<std::int64_t> year;
  // The workbook of the open project, if any: writing the template over it is refused.
  std::optional<std::filesystem::path> open_project;
  excel_safe_write::SaveOptions save;
};

// Writes the template (a new workbook with example rows) at `path`, creating missing folders,
// through the atomic save: the file at the path is at every moment the old one or the complete
// template, and a file it replaces is kept among the backups. Returns the path written. Throws
// TemplateOverProjectError, excel_safe_write::WorkbookLockedError and file-system errors.
std::filesystem::path write_template(const std::filesystem::path& path, std::string_view language,
                                     const TemplateOptions& options = {});

// One example row: column key -> model value.
using ExampleRow = OrderedMap<std::string, FieldValue>;
// The example rows of each table sheet, in sheet order: one small school whose ids begin with the
// language's example prefix.
OrderedMap<std::string, std::vector<ExampleRow>> example_rows(std::string_view language, const ExcelAliases& aliases);

// Fills the settings sheet: one row per configuration key that a new workbook shows, its label in
// column A and its default (or nothing) in column B; widens both columns.
void fill_config(xlsx::Sheet& sheet, std::string_view language, const ExcelAliases& aliases, std::int64_t year,
                 std::string_view school_name = {});
// Writes the example rows into the table sheets (rows 2 and 3), italic grey across every column.
void fill_examples(xlsx::Workbook& workbook, std::string_view language, const ExcelAliases& aliases);
// Inserts the readme sheet at the first position.
void add_readme(xlsx::Workbook& workbook, std::string_view language, const ExcelAliases& aliases);

}  // namespace core::workbook_template
