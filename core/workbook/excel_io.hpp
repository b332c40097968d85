#pragma once
// Project workbook input and output: the model values of cells and records, the input hash, the
// workbook's language and opening a workbook file, and reading a project workbook into the school
// data with the provenance of every sheet, row and cell.
#include <array>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/column_map.hpp"
#include "core/base/errors.hpp"
#include "core/base/ordered_map.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/input_hash.hpp"
#include "core/school/models.hpp"
#include "core/workbook/cell_map.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/workbook_fixes.hpp"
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

// The record lists of the table sheets are reached by their key through core::with_table (models).
using core::with_table;

// ---- input hash --------------------------------------------------------------------------------

// The input hash has its own module; its names stay reachable here.
using input_hash::HASH_PREFIX;
using input_hash::compute_input_hash;
using input_hash::input_hash_text;
using input_hash::legacy_input_hash;
using input_hash::legacy_input_hash_text;

// ---- opening a workbook and its language -------------------------------------------------------

// A workbook file that cannot be read: "error.unsupported_format" (file, suffix),
// "error.file_not_found" (file), "error.workbook_locked" (file), "error.unreadable_workbook"
// (file, detail) or "error.workbook_too_large" (file, sheet, cells, limit: a sheet holds more cells
// than reading may take into memory). Its text is the key, a blank and the parameters.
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

// ---- provenance of a loaded workbook -----------------------------------------------------------
// Where every sheet, header, row, cell and configuration key of a loaded workbook was found, and
// what could not be used. The readers fill these records during one load; nothing changes them
// afterwards, and a new load makes new ones.

// Problem codes of the reader, besides the codes of interpreting a value (excel_values::TYPE,
// ENUM, RANGE).
inline constexpr std::string_view REQUIRED = "required";  // a required cell or key is empty or missing
inline constexpr std::string_view FORMULA = "formula";    // a formula without a stored result

// The record built from a row of a table sheet: the very object the school data holds, or none.
using RowEntity = std::variant<std::monostate, Ref<Period>, Ref<Teacher>, Ref<Subject>, Ref<Room>, Ref<Section>,
                               Ref<Lesson>, Ref<Availability>>;
// The address of the record (its identity), or null.
const void* entity_address(const RowEntity& entity);

// One row of a table sheet as found.
struct RowSource {
  std::int64_t number = 0;                         // 1-based workbook row (data rows start at 2)
  CellMap<xlsx::Value> raw{};                      // recognised column -> the cell's stored value
  CellMap<FieldValue> values{};                    // every schema column -> its value as read
  ColumnMap<std::string> problems{};               // column -> problem code, for unusable cells
  bool is_example = false;                           // a template example row: never a record
  RowEntity entity{};                                // the record built from the row, if any

  // Records are compared by value, not by identity.
  bool operator==(const RowSource& other) const;
};

// One recognised data sheet as found (the configuration sheet included).
struct SheetSource {
  std::string key;                                  // the sheet key
  std::string title;                                // the title as written
  std::set<std::string> languages{};                // languages in which the title names this sheet
  OrderedMap<std::string, std::int64_t> columns{};  // column key -> 1-based column of its header
  OrderedMap<std::string, std::string> headers{};   // column key -> the header text, trimmed
  std::vector<std::string> unknown_headers{};       // unrecognised or repeated headers, in column order
  std::vector<RowSource> rows{};                    // every row read, example rows included
  std::int64_t last_row = 1;                        // the last row with content, as the readers set it
  std::int64_t last_column = 0;                     // the sheet's last used column

  // The rows that are not example rows, in order.
  std::vector<const RowSource*> data_rows() const;
  // The row whose record is this very object (by identity), or null.
  const RowSource* row_of(const void* record) const;
  bool operator==(const SheetSource&) const = default;
};

// The configuration sheet as found; every map is keyed by configuration key.
struct ConfigSource {
  OrderedMap<std::string, std::int64_t> rows{};      // the row that gives the key (first one wins)
  OrderedMap<std::string, xlsx::Value> raw{};        // the value cell of that row, as stored
  OrderedMap<std::string, FieldValue> values{};      // every key of CONFIG_KEYS -> its value as read
  OrderedMap<std::string, std::string> problems{};   // required keys without a usable value
  OrderedMap<std::string, std::string> ignored{};    // optional keys whose value was set aside
  bool operator==(const ConfigSource&) const = default;
};

// Why a row of the hidden timetable sheet is no placement of the timetable.
inline constexpr std::string_view GRID_INCOMPLETE = "incomplete";  // no block id, or no day
inline constexpr std::string_view GRID_DAY = "day";                // a day that is none of the school's
inline constexpr std::string_view GRID_PERIOD = "period";          // a period the school does not have
inline constexpr std::string_view GRID_BLOCK = "block";            // a block of no class of the school

// A row of the hidden timetable sheet that holds more than a placement the timetable uses: cells in
// columns that are not the timetable's, or a row the timetable could not use. Both are written back
// at every save.
struct GridRow {
  std::int64_t number = 0;                                    // 1-based row as read
  std::vector<xlsx::Value> cells{};                           // GRID_COLUMNS, in their order, as stored
  std::vector<std::pair<std::int64_t, xlsx::Value>> extra{};  // other column as read -> its cell as stored
  std::string unused{};  // GRID_INCOMPLETE, GRID_DAY, GRID_PERIOD, GRID_BLOCK; "" for a placement, or no timetable cell
  // A placement read all the same, which the timetable sets aside (its day, period or block is not
  // the school's): written back as read only when the save writes no placement like it. Its day key.
  bool placed = false;
  std::string day{};
  bool operator==(const GridRow&) const = default;
};

// The hidden timetable sheet as found, beyond its placements.
struct GridSource {
  std::int64_t header_row = 1;                                        // the row of its header
  std::vector<std::pair<std::int64_t, xlsx::Value>> extra_headers{};  // headers of other columns, by column
  std::vector<GridRow> rows{};                                        // in sheet order
  // The rows the timetable could not use.
  std::vector<const GridRow*> unused() const;
  bool operator==(const GridSource&) const = default;
};

// The provenance of one loaded workbook.
struct WorkbookSource {
  std::filesystem::path path;
  std::string language;                             // the workbook's language, decided on load
  std::string stored_language{};                    // the meta sheet's language, "" when none
  OrderedMap<std::string, SheetSource> sheets{};    // recognised data sheets, in DATA_SHEETS order
  std::vector<std::string> missing_sheets{};        // DATA_SHEETS keys not found, in that order
  ConfigSource config{};
  bool mixed_languages = false;                     // no language names every recognised data sheet
  bool has_meta = false;                            // the hidden meta sheet exists
  bool has_grid = false;                            // the hidden solved-grid sheet exists
  OrderedMap<std::string, xlsx::Value> meta_raw{};  // the meta sheet's rows as found
  std::string current_hash{};                       // the input hash of the data as read
  bool legacy_hash_accepted = false;                // the stored hash was of the older form and matched
  bool logo_damaged = false;                        // a stored logo could not be read back
  std::vector<std::string> meta_cut{};              // meta keys whose text was cut to fit a cell
  bool text_replaced = false;                       // malformed UTF-8 was read as U+FFFD
  GridSource grid{};                                // what the hidden timetable sheet holds besides placements
  bool operator==(const WorkbookSource&) const = default;
};

// A loaded project workbook: the school, where it came from and the open workbook it was read
// from. The one open workbook serves as both the values copy (each formula's stored result) and
// the formulas copy (each formula's text), with every edit of the read applied once.
struct LoadResult {
  SchoolData data;
  WorkbookSource source;
  std::unique_ptr<xlsx::Workbook> book{};  // none once reinterpret has taken it over
  // The file as it was read (or, after a save, as written): none for a reading from memory.
  std::optional<FileFingerprint> file{};

  // Data and provenance; the workbook held and the file's fingerprint play no part.
  bool operator==(const LoadResult& other) const { return data == other.data && source == other.source; }
};

// Every lookup of a row by its record (SheetSource::row_of, the audit's rows, the writers'
// matching of records to rows, a deletion's school) relies on this: in each table sheet, the rows
// that built a record name, in sheet order, the very records (by identity) of `data`'s list of that
// sheet, and nothing else. A reading holds it; what a document keeps of two readings of the same
// school must hold it too. Gives what breaks it first ("teachers row 5: ..."), or none.
std::optional<std::string> misplaced_row(const WorkbookSource& source, const SchoolData& data);

// Points the rows of `source` that built a record at the records in the same places of `data`'s
// lists: a reading's rows taken over by a document that keeps its own records of the same school,
// equal by value. Throws std::logic_error, changing nothing, when the rows and the lists differ in
// number or in kind.
void point_rows_at(WorkbookSource& source, const SchoolData& data);

// ---- saving and creating -----------------------------------------------------------------------

// The most text a save writes: the bytes of the texts of the data sheets' cells as read (with the
// edits). A save holds the texts of the reading, the workbook written and the reading back at
// once, about nine times their size in all; beyond this it would take more than half a gigabyte
// and seconds, so it is refused first (see save_workbook). A recovery copy obeys it too.
inline constexpr std::size_t MAX_SAVED_TEXT_BYTES = std::size_t{48} << 20;

// The bytes of the texts of the data sheets' cells as the reading holds them (with its edits), the
// settings sheet's values included: what MAX_SAVED_TEXT_BYTES bounds.
std::size_t held_text_bytes(const WorkbookSource& source);
// The figures of a refusal of texts of `bytes` over a bound of `limit` bytes: "size", the texts in
// megabytes to one decimal rounded down (never more than they are), "count", the bytes over the
// bound, and "limit", the bound in whole megabytes.
Params over_limit_params(std::size_t bytes, std::size_t limit);

struct SaveWorkbookOptions {
  std::optional<std::filesystem::path> backups_dir{};        // default: the atomic save's folder
  std::optional<excel_safe_write::LocalTime> now{};          // stamp of the backup; default: now
  bool make_backup = true;                                   // copy the file being replaced first
  const excel_aliases::ExcelAliases* aliases = nullptr;      // default: the shared vocabulary
  std::vector<workbook_fixes::RawEdit> edits{};              // the pending raw edits, in order
  // The target as it must still be for the save to replace it (see excel_safe_write::SaveOptions).
  // Without it, a save back into the file read expects that file as `result.file` describes it.
  std::optional<FileFingerprint> expected{};
  // Writes the workbook the reading holds without opening the file read again: a copy of work
  // whose file another program changed, moved or deleted meanwhile. A reading that holds no
  // workbook is refused (std::invalid_argument).
  bool held_only = false;
  // The most text the save writes (see MAX_SAVED_TEXT_BYTES).
  std::size_t max_text_bytes = MAX_SAVED_TEXT_BYTES;
};

// Writes an open project back into its workbook, or into another file (`path`), and returns the
// saved file read again. `result` must be the reading of the file at its source path with exactly
// `options.edits` applied in that order; it is not changed, also when the save fails, so a failed
// save can be retried with the same arguments.
//
// The file read is opened again (one that no longer opens is refused); a copy of the workbook the
// reading holds (that file, formulas kept, with the edits applied) is written, or for a reading
// that holds none, the file opened with the edits applied again. Then
// the settings sheet (with the school-wide limits taken from the meta), the seven table sheets
// (only the cells whose value changed since reading; rows of removed records deleted, new records
// appended), the hidden meta and solved-grid sheets and the logo are brought in line with
// `result.data`. The workbook is then written through the atomic save (lock test, backup of the
// file replaced when asked, temporary file beside the target); the temporary file must read back
// as a project workbook before it replaces the target. Nothing reaches the disk before that, and
// the user's formats, formulas, extra columns, extra sheets and pictures are carried over. Into
// another file (without `options.expected`), only the file found there when the save begins is
// replaced, and a target found absent only while it stays so (excel_safe_write::SaveOptions::
// replace_as_found): a change there refuses the save with excel_safe_write::TargetChangedError.
//
// The result's `file` is the fingerprint of the file written.
//
// Throws WorkbookError (the file read cannot be opened any more or is damaged; a target whose
// suffix is not supported; a written file that does not read back; "error.save_too_large" with
// the parameters file, size and limit (megabytes) for a reading whose texts are over
// `options.max_text_bytes`, before anything is opened or copied), excel_safe_write::
// WorkbookChangedError (the target is not the file expected), excel_safe_write::
// WorkbookLockedError (the target is held by another program), assets::AssetError (the logo is
// not a picture), xlsx::XlsxError (a value the file format cannot hold) and file-system errors.
LoadResult save_workbook(const LoadResult& result, const std::optional<std::filesystem::path>& path = std::nullopt,
                         const SaveWorkbookOptions& options = {});

// save_workbook in two halves: `prepare_save` makes the workbook to write from `result` (which it
// needs only until it returns), and `write_prepared` writes it through the atomic save and reads
// it back. The second half touches nothing of `result` and may run on another thread; the two
// give what save_workbook gives and throw what it throws.
struct PreparedSave {
  std::unique_ptr<xlsx::Workbook> book;
  std::filesystem::path target;
  std::filesystem::path origin;
  excel_safe_write::SaveOptions save;
  const excel_aliases::ExcelAliases* aliases = nullptr;
};
PreparedSave prepare_save(const LoadResult& result, const std::optional<std::filesystem::path>& path = std::nullopt,
                          const SaveWorkbookOptions& options = {});
LoadResult write_prepared(PreparedSave prepared);

struct CreateWorkbookOptions {
  std::optional<std::int64_t> year{};                    // school year of the template; default: this year
  const excel_aliases::ExcelAliases* aliases = nullptr;  // default: the shared vocabulary
  std::string school_name{};                             // the school's name in the template
  bool make_backup = false;                              // copy a file being replaced to the backups first
  std::optional<std::filesystem::path> backups_dir{};    // default: the atomic save's folder
  std::optional<excel_safe_write::LocalTime> now{};      // stamp of the backup; default: now
};

// Makes a new project workbook at `path` holding `data` and returns its reading. The whole file
// is made in memory first: a template in `language` without example rows, read, given `data` and
// `language`. It is then written through the atomic save in one replacement (the folder is
// created with its parents; the file at the path is copied to the backups first when asked): it
// replaces only the file found at the path when the save begins, and only while no other program
// has made one there when none was found (excel_safe_write::TargetChangedError otherwise). On any
// failure the path keeps what it held, byte for byte. Throws what save_workbook throws and
// file-system errors.
LoadResult create_workbook(const SchoolData& data, const std::filesystem::path& path, std::string_view language,
                           const CreateWorkbookOptions& options = {});

// The complete file create_workbook would write at `path` (whose name only the messages use), made
// in memory and checked to read back as a project workbook; nothing is written.
std::string new_workbook_bytes(const SchoolData& data, const std::filesystem::path& path, std::string_view language,
                               const CreateWorkbookOptions& options = {});

// create_workbook's first half, as prepare_save is save_workbook's: the new workbook made in memory
// and the atomic save that puts it at `path`, for write_prepared. Nothing is written.
PreparedSave prepare_new(const SchoolData& data, const std::filesystem::path& path, std::string_view language,
                         const CreateWorkbookOptions& options = {});

// The open work as a copy of it is written: a copy of the workbook a reading holds, the provenance
// of that reading, and the school to bring it in line with, as a save would write it. The records
// are shared with the document (nobody changes them), the workbook is a copy of its own: the whole
// may go to another thread. Without a workbook, the copy is made from the school alone.
struct WorkCopy {
  std::unique_ptr<xlsx::Workbook> book{};
  WorkbookSource source{};
  SchoolData data{};
  std::string language = "en";
  // No workbook: a copy made of this holds the school, and none of the workbook's own content.
  bool rebuilt() const { return book == nullptr; }
};

// The complete file of a copy at `path` (whose name only the messages use), checked to read back as
// a project workbook: the workbook held brought in line with the school exactly as save_workbook
// brings it (the user's sheets, formulas, formats, comments and names carried over), or without
// one what new_workbook_bytes makes of the school. The workbook held is used up. A copy whose
// texts are over MAX_SAVED_TEXT_BYTES is refused as a save is ("error.save_too_large"), before
// anything is copied.
std::string copy_bytes(WorkCopy& copy, const std::filesystem::path& path,
                       const excel_aliases::ExcelAliases* aliases = nullptr);

// ---- loading -----------------------------------------------------------------------------------

// Reads a project workbook file into the school data with its provenance. `edits` are applied to
// the workbook in memory first, in order (the file is never written); without `aliases` the
// shared vocabulary is used. Throws WorkbookError when the file cannot be opened; a workbook's
// content never makes it fail (problems are recorded in the provenance instead).
LoadResult load_workbook(const std::filesystem::path& path, const excel_aliases::ExcelAliases* aliases = nullptr,
                         const std::vector<workbook_fixes::RawEdit>& edits = {});

// Reads the workbook that `result` holds again after applying further `edits` to it, without
// opening the file. The workbook moves into the new result; `result` keeps its data and
// provenance but no longer holds it, also when reading fails. Throws std::invalid_argument
// ("this result does not hold its workbooks") when `result` holds none. Without `read_timetable`,
// the hidden timetable sheet is not read again, for a caller that keeps the placements and rows
// `result` read from it (edits of the school's sheets leave that sheet as it was): the new result
// holds none of them, and finds that sheet present as `result` did.
LoadResult reinterpret(LoadResult& result, const excel_aliases::ExcelAliases& aliases,
                       const std::vector<workbook_fixes::RawEdit>& edits = {}, bool read_timetable = true);

// Whether a loaded workbook is a timetable project: it has the hidden meta sheet, or a recognised
// data sheet carries its identifying columns (its id column; the availability sheet every required
// column; the configuration sheet both its key and its value column).
bool is_timetable(const LoadResult& result);

// The language of a workbook in its present state, decided as on loading.
std::string workbook_language(xlsx::Workbook& workbook, const excel_aliases::ExcelAliases& aliases);

// ---- the sheet readers (used by load_workbook; separately for tests and tools) --------------------

// The header row (row 1) of a data sheet: each recognised header's column, the leftmost of a
// repeated one winning; the others in unknown_headers. Sets last_row and last_column to the
// sheet's extent.
SheetSource read_headers(xlsx::Sheet& sheet, std::string_view key, std::string_view title,
                         std::set<std::string> languages, const excel_aliases::ExcelAliases& aliases);

// The rows of a table sheet below the header into `source.rows` (blank rows skipped), each cell
// read by its column's type with its problem; sets `source.last_row` to the last row kept (1 when
// none). A formula cell without a stored result reads as absent with the problem "formula".
void read_table(xlsx::Sheet& sheet, const excel_schema::SheetSpec& spec, SheetSource& source,
                const excel_aliases::ExcelAliases& aliases);

// The record of one row (not an example row), or none when a required column (other than a
// period's label) has a problem or no value. Settles the row's values first: an out-of-range value
// of an optional column is dropped, an absent value takes the column's default.
RowEntity build_entity(const excel_schema::SheetSpec& spec, RowSource& row);

// The configuration sheet: the first row of each recognised key, its value read by the key's kind;
// required keys without a usable value in `problems`, optional keys whose value was unusable in
// `ignored`. Sets `source.last_row` to the last row with any key (1 when none); without a key
// column nothing is read and nothing is reported.
std::pair<SchoolConfig, ConfigSource> read_config(xlsx::Sheet& sheet, SheetSource& source,
                                                  const excel_aliases::ExcelAliases& aliases);

// A configuration value in the form of ConfigSource::values (absent allowed) as the SchoolConfig
// field of its key holds it, and back: the field's value in that form (the empty text and an empty
// list as absent; an integer key keeps 0 apart from absent).
FieldValue config_to_model(const excel_schema::ConfigKeySpec& spec, const FieldValue& value);
FieldValue config_value(const SchoolConfig& config, const excel_schema::ConfigKeySpec& spec);

// The hidden meta sheet: the meta (defaults for what is missing or unusable), the key/value rows
// as found (a repeated key takes the later value and keeps its first place), and whether the sheet
// exists. A text longer than a cell may hold (xlsx::MAX_CELL_TEXT), which would make every save
// fail, is cut to that length; its key is listed in `cut`.
struct MetaRead {
  ProjectMeta meta;
  OrderedMap<std::string, xlsx::Value> raw;
  bool exists = false;
  std::vector<std::string> cut{};
};
MetaRead read_meta(xlsx::Workbook& workbook);

// The name of a header cell of the hidden solved-grid sheet as the reader compares names: trimmed,
// in any capitals (a capital dotted I is an i); no other change of a name is the same name.
std::string grid_header_name(const xlsx::Value& cell);

// The hidden solved-grid sheet: the stored placements in row order, and whether the sheet exists.
// Its header is the one row that names block_id, day and start_period_id (grid_header_name), where
// ever it stands: a title row above it, or the sheet sorted with the header among the rows, reads
// the same; every other row with content is a row of the timetable. A day is read by its day key
// ("mon" to "sun") as stored, or by a day name of any language. A row without block id or day, or
// with a day that is no day, is no placement: it is kept in `grid` as read (GRID_INCOMPLETE,
// GRID_DAY), and so is every cell of the sheet outside the timetable's columns.
struct GridRead {
  std::vector<Ref<Placement>> placements;
  std::vector<std::int64_t> rows{};  // the row of each placement
  std::vector<GridRow> placed{};     // each placement's row as stored
  bool exists = false;
  GridSource grid{};
  // A column of GRID_COLUMNS named twice in the header row: which one holds the timetable cannot be
  // told, so nothing is read (and the loading refuses the workbook with "error.grid_column_repeated",
  // naming the column and both places).
  struct Repeated {
    std::string name;
    std::int64_t first = 0, second = 0;
  };
  std::optional<Repeated> repeated{};
  // No header can be told: two rows name the three columns ("error.grid_header_repeated", both rows
  // named), or none does while the sheet holds anything ("error.grid_header_missing", naming the
  // columns not found in the row that names the most of them). So too when the header lacks a column
  // of GRID_COLUMNS while it holds a column of another name, which may be that one renamed: the
  // columns of GRID_COLUMNS it lacks are named. Nothing is read.
  std::vector<std::int64_t> header_rows{};
  std::vector<std::string> missing{};
};
GridRead read_grid(xlsx::Workbook& workbook, const excel_aliases::ExcelAliases& aliases);

// ---- the sheet writers (used by save_workbook; separately for tests and tools) --------------------
// Each works on an open workbook and on the provenance `source` of the reading it is brought in
// line with (the workbook in its state after the pending edits). They record in `source` the
// sheets and columns they add, so later writers of the same save see them; save_workbook hands
// them a copy, never the caller's.

// The 1-based column of `column` in the sheet, after adding it right of the last used column (its
// header in `language`, no special format) when the sheet lacks it.
std::int64_t ensure_column(xlsx::Sheet& sheet, SheetSource& source, const excel_schema::ColumnSpec& column,
                           const excel_aliases::ExcelAliases& aliases, std::string_view language);

// Brings one table sheet in line with the records of `data`: rows are paired with records by
// identity, then (for a sheet with a key column) a replaced record takes the row of a removed one
// with the same key; only cells whose model value differs from what was read are written; records
// without a row go below the last row read; rows of records no longer held are deleted, bottom up,
// after all writes. Rows without a record (example rows, rows that gave none) are never touched.
// A missing sheet is created for a table with records.
void save_table(xlsx::Workbook& workbook, const SchoolData& data, WorkbookSource& source,
                const excel_schema::SheetSpec& spec, const excel_aliases::ExcelAliases& aliases);

// Brings the settings sheet in line with `config`: a changed value is written into its key's value
// cell, a key without a row gets one below the last key (named in the workbook's language); no row
// is deleted. The sheet is created when missing.
void save_config(xlsx::Workbook& workbook, WorkbookSource& source, const SchoolConfig& config,
                 const excel_aliases::ExcelAliases& aliases);

// The entries of the meta sheet, in order: the program's own keys from the meta, the print options,
// the guide keys that hold a text, then every other key read (the older school-wide limits left
// out). An empty value is an empty cell.
std::vector<std::pair<std::string, xlsx::Value>> meta_entries(const SchoolData& data, const WorkbookSource& source);
// The rows of the solved-grid sheet: one per placement, ordered by block id, day key and start
// period as plain text.
std::vector<std::vector<xlsx::Value>> grid_rows(const SchoolData& data);
// The solved-grid sheet as a save writes it, from row 1: the header (GRID_COLUMNS, then the headers
// of the other columns read); one row per placement in grid_rows' order, with the cells of other
// columns of the row that held a placement of its block (of the same start period first); the rows
// the timetable could not use, as read, sorted among them by their texts (one read as a placement
// the timetable set aside only when no placement written is like it); last, the cells of
// other columns whose placement is gone and the rows that held nothing else, in the order read.
// The other columns keep their places right of the timetable's, one read at a place the timetable
// writes moving right of them.
std::vector<std::vector<xlsx::Value>> grid_sheet_rows(const SchoolData& data, const GridSource& grid);
// Rewrites the hidden meta and solved-grid sheets (created when missing, hidden in any case) with
// meta_entries and grid_sheet_rows; a sheet that already holds exactly them is left untouched.
void save_reserved(xlsx::Workbook& workbook, const SchoolData& data, const WorkbookSource& source);

// Brings the logo's rows of the hidden assets sheet in line with `data.logo`: nothing happens when
// no logo is held and the stored one was damaged or there is no assets sheet; an unchanged logo
// only hides the sheet again; otherwise the logo's rows are replaced (removed for no logo). Throws
// assets::AssetError when the held logo is not a picture.
void save_assets(xlsx::Workbook& workbook, const SchoolData& data, const WorkbookSource& source,
                 const excel_aliases::ExcelAliases& aliases);

}  // namespace core::excel_io
