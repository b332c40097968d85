#pragma once
// The base lists file: a friendly workbook in the school's language with one sheet each for
// subjects, classrooms, teachers, grades with their sections and the class plan. Its vocabulary
// (sheet titles, headers, the names a column may go by in any language, form and enumeration
// texts, grade labels) and the project's current lists in its terms.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/base/errors.hpp"
#include "core/base/ordered_map.hpp"
#include "core/catalog/bulk.hpp"
#include "core/school/models.hpp"
#include "core/school/subject_colors.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/xlsx/value.hpp"

namespace core::xlsx {
class Workbook;
}

namespace core::base_file {

using excel_aliases::ExcelAliases;
using excel_io::LoadResult;
using workbook_fixes::RawEdit;

inline constexpr std::string_view SUBJECTS = bulk::SUBJECTS;
inline constexpr std::string_view ROOMS = bulk::ROOMS;
inline constexpr std::string_view TEACHERS = bulk::TEACHERS;
inline constexpr std::string_view SECTIONS = bulk::SECTIONS;
inline constexpr std::string_view PLAN = bulk::PLAN;
// The data sheets in the order they are written, read and shown.
inline constexpr std::array<std::string_view, 5> ORDER{SUBJECTS, ROOMS, TEACHERS, SECTIONS, PLAN};
// The same sheets in the order an import checks them: each after the sheets its cells name (a
// subject's required room, a teacher's subjects, a section's homeroom and homeroom teacher, and
// every list for the class plan).
inline constexpr std::array<std::string_view, 5> CHECK_ORDER{ROOMS, SUBJECTS, TEACHERS, SECTIONS, PLAN};

// The mark that identifies a base lists workbook, and its format version (a reader compares the
// part before the first ".").
inline constexpr std::string_view KIND = "pelantro-base";
inline constexpr std::string_view FORMAT_VERSION = "1.0";
inline constexpr std::string_view MARK_SHEET = "_PELANTRO_BASE";
inline constexpr std::string_view LISTS_SHEET = "_PELANTRO_LISTS";
// The hidden sheet of a project workbook: a workbook holding it is never a base lists workbook.
inline constexpr std::string_view TIMETABLE_MARK = "_PELANTRO_META";
inline constexpr std::uint32_t NOTE_ROW = 1;
inline constexpr std::uint32_t HEADER_ROW = 3;  // data from the row below
// Data rows the drop-down lists cover.
inline constexpr std::uint32_t MAX_ROWS = static_cast<std::uint32_t>(bulk::MAX_ROWS);
// Leading rows in which a reader looks for a sheet's header row.
inline constexpr std::uint32_t HEADER_SCAN = 10;

// ---- vocabulary ------------------------------------------------------------------------------------

// The header of a column in a language ("catalog.field." + column).
std::string header(std::string_view language, std::string_view column);
// The headers of a sheet's columns in order. Throws std::out_of_range for another sheet key.
std::vector<std::string> headers(std::string_view sheet, std::string_view language);
// The title of a data sheet in a language ("base_file.sheet." + sheet).
std::string sheet_title(std::string_view sheet, std::string_view language);
// Per column of the sheet, in order: its field and column captions in every available language,
// two per language, neither folded nor de-duplicated. Throws std::out_of_range for another sheet key.
bulk::ShownNames shown_names(std::string_view sheet);
// The headings a column had in earlier versions, in any language, still recognised in base lists
// files and pasted header rows.
std::vector<std::string_view> earlier_headings(std::string_view column);
// The text of an enumeration value in a language (enumeration + "." + value).
std::string shown(std::string_view language, std::string_view enumeration, std::string_view value);
// The text of a lesson form in a language ("classes.form_" + form).
std::string form_name(std::string_view language, std::string_view form);
// "grade section" with every run of white space one blank and none at the ends.
std::string grade_label(std::string_view grade_name, std::string_view section);

// ---- the project's rows ----------------------------------------------------------------------------

using Table = std::vector<std::vector<std::string>>;
// Sheet key -> rows of texts, every key of ORDER present.
using SheetRows = OrderedMap<std::string, Table>;

// The project's lists as the base lists file holds them in `language`: references by name,
// enumeration values, levels and forms by their texts, the class plan by grade label. Split classes
// and classes of unknown sections are left out. A teacher's subject whose name holds "," or ";" is
// written by its abbreviation, or by its id when the abbreviation holds one too or is empty.
SheetRows current_rows(const SchoolData& data, std::string_view language);

// ---- writing -----------------------------------------------------------------------------------

// The Excel table of a data sheet ("PN_Subjects", ..., "PN_Grades" for the sections).
std::string_view table_name(std::string_view sheet);
// The width of a column: its base width, or its header's length plus 4 when larger.
double column_width(std::string_view column, std::string_view header);

// What a data cell holds: nothing, a whole number or a text.
using CellValue = std::variant<std::monostate, std::int64_t, std::string>;
// The cell a text of a column becomes: "" nothing; in a numeric column (capacity, simultaneous
// groups, contract hours, student count, periods) a number of 1 to 9 digits in its canonical form
// ("7", not "0042") a number; anything else the text as given, so leading zeros survive.
CellValue cell_value(std::string_view column, std::string_view text);

// A reference to a column of a table: the table's name and the header between brackets, with
// "'", "#", "[" and "]" in the header escaped by an apostrophe ("PN_Rooms[Room '[main']]").
std::string structured(std::string_view table, std::string_view header);
// The reference to a column of a data sheet's table in a workbook of that language.
std::string structured(std::string_view sheet, std::string_view language, std::string_view column);

// A time of writing: the local time, and the offset from UTC in minutes when known.
struct Moment {
  xlsx::DateTime time;
  std::optional<int> offset_minutes{};
};
// The current local time, without an offset.
Moment now_local();
// "2025-03-01T08:30:15", with "+HH:MM" or "-HH:MM" when the offset is known; fractions dropped.
std::string moment_text(const Moment& moment);

// Writes a base lists workbook in `language` to `path` (folders made, an existing file replaced
// only once the new one is complete): the five data sheets with their notes, headers, tables and
// rows, the hidden lists sheet with its defined names and drop-down validations (levels: those
// listed, all four when none), the hidden mark sheet; the subjects sheet active. Temporary files
// that killed writes left in the folder go first (see AtomicFile). Throws write_errors::WriteError (a full disk or
// quota, a read-only or refused folder, an input/output error, a file too large) naming the file or
// its folder, std::filesystem::filesystem_error for other failures of the file, and
// xlsx_writer::InvalidContent
// when the catalogue texts make an invalid workbook (a bad or repeated title or header, a list
// formula too long). Returns `path`.
std::filesystem::path write(const std::filesystem::path& path, std::string_view language,
                            const std::vector<Level>& levels, const SheetRows* rows = nullptr,
                            const std::optional<Moment>& now = std::nullopt);

// ---- reading -----------------------------------------------------------------------------------

// A failure to read a base lists file that the user can act on; `params` name the file ("file").
class BaseFileError : public UserError {
 public:
  using UserError::UserError;
};

// A base lists file as read: the mark's language ("" without one) and version ("1.0" without one),
// and per recognised sheet, in the workbook's order, its title as spelled and its table: the
// header row first, then every row below it that holds some text.
struct BaseFile {
  std::filesystem::path path;
  std::string language;
  std::string version;
  OrderedMap<std::string, Table> tables;
  OrderedMap<std::string, std::string> titles;
};

// A cell value as the base lists file's text: "" for none, whole numbers without a point ("3",
// "0" for -0.0), other numbers in their shortest form ("2.5", "1e-05"), date-times to the minute
// ("2025-03-01 08:30"), times "08:30:00", "True"/"False", texts trimmed.
std::string cell_text(const xlsx::Value& value);
// The mark sheet as key -> value, or none without a sheet titled exactly MARK_SHEET whose "kind"
// is KIND.
std::optional<OrderedMap<std::string, std::string>> mark(xlsx::Workbook& book);
// The folded title of every data sheet in every available language -> sheet key (a later
// language's equal fold wins).
std::unordered_map<std::string, std::string> titles();
// The index of a sheet's header row among the first HEADER_SCAN rows: the first whose guess names
// at least two columns; none otherwise.
std::optional<std::size_t> heading(std::string_view sheet, const Table& rows, const ExcelAliases& aliases);

// A data sheet recognised by title and header row.
struct Recognised {
  std::string title;
  Table rows;  // every row read, as texts
  std::size_t header = 0;
};
// The visible sheets whose folded title names a data sheet in some language and whose header row
// is found, the first of each key, in workbook order; `rows_read` limits the rows read per sheet.
OrderedMap<std::string, Recognised> sheets(xlsx::Workbook& book, const ExcelAliases& aliases,
                                           std::optional<std::uint32_t> rows_read = std::nullopt);
// Whether an open workbook is a base lists file: never one holding TIMETABLE_MARK; else a valid
// mark, or at least three recognised sheets in their first HEADER_SCAN rows.
bool is_base(xlsx::Workbook& book, const ExcelAliases& aliases);
// KIND when the file is a base lists file, none otherwise. Never fails: a file that cannot be
// opened or examined answers none, so opening it reports its own error.
std::optional<std::string_view> kind_of(const std::filesystem::path& path, const ExcelAliases& aliases);
// Reads a base lists file. Throws BaseFileError: "error.file_not_found", "error.workbook_locked",
// "error.unreadable_workbook" (with "detail"; also for a file beyond the reading limits),
// "base_file.error.version" (a mark of another major version), "base_file.error.not_base" (no
// mark and fewer than three recognised sheets).
BaseFile read(const std::filesystem::path& path, const ExcelAliases& aliases);
// The rows with the enumeration texts of any language (in the cognitive load, room type and level
// columns) turned into what `shown` gives for their values; the header row and other cells as
// they are.
Table in_app_terms(const Table& rows, const std::vector<std::optional<std::string>>& columns, bool header,
                   const bulk::Shown& shown);

// ---- the import plan ------------------------------------------------------------------------------

// A subject the imported classes add to a teacher the project already has: the names as the
// school reads them after the import (the subject may be one the same file adds).
struct Granted {
  std::string teacher;
  std::string subject;
  bool operator==(const Granted&) const = default;
};

struct SheetImport {
  std::string sheet;
  bulk::Check found;
  std::vector<std::string> added{};  // new ids; for the class plan the sections given classes
  bool included = true;
  std::vector<Granted> granted{};    // the class plan's changes to teachers already there, in order
  std::int64_t rooms_made = 0;       // the grades and sections list: its homerooms made as new classrooms
  std::int64_t made_elsewhere = 0;   // the classrooms list: those the included grades and sections make
};

struct ImportPlan {
  std::vector<SheetImport> sheets;  // one per key of ORDER, in that order
  std::vector<RawEdit> edits;       // of the included sheets, in CHECK_ORDER
  // Rows of that status over the included sheets.
  std::int64_t count(std::string_view status) const;
};

// Checks the file's sheets in CHECK_ORDER against the project, each included sheet's new rows
// applied to the scratch before the next sheet is checked, so that a reference to a room, subject or
// teacher the same file adds resolves as one to the project's own. `only`
// (none: every sheet) names the sheets whose edits are wanted; a sheet missing from the file gives
// an empty, included import. The scratch (which must hold its workbook) is used up.
ImportPlan plan(LoadResult scratch, const BaseFile& base, const ExcelAliases& aliases, const bulk::Shown& shown,
                std::string_view palette = subject_colors::DEFAULT_PALETTE,
                const std::optional<std::set<std::string>>& only = std::nullopt);

}  // namespace core::base_file
