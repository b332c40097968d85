#pragma once
// Reading and in-place editing of .xlsx workbooks.
//
// A Workbook keeps the file's zip package and changes only what it is asked to change: a cell,
// a row, a sheet, a style, a width. Every part that no edit touches is written back with its
// original bytes, so the user's formatting, merged cells, validations, tables, images, comments
// and anything else this layer does not know survive a save.
//
// Reading gives each cell two views: `value` (the stored value; for a formula its cached result,
// Empty when the file stores none) and `formula` (the formula text, for shared formulas
// translated to the cell's own position). Numbers formatted as dates, times or durations read as
// DateTime, Time or Duration.
//
// Editing policy:
// - Writing a cell keeps its style; a new cell has the default style. Text is always written as
//   text (an inline string), never as a formula, whatever its first character.
// - Deleting a row does what a spreadsheet program does: the rows below move up with their cells,
//   formulas, styles and row attributes; merged cells, hyperlinks, data-validation and
//   conditional-format ranges, the auto-filter, tables (their range, filter, sort and column
//   formulas) and the sheet dimension shift; comments, threaded comments and their notes' shapes
//   move with their rows, those of the deleted row go with it. The formulas of every sheet, of its
//   conditional formats and validations (those of its extensions too), the sources of every chart
//   and the defined names are rewritten (formula_after_row_deletion): references to the rows below
//   move up, a reference to the deleted row becomes "#REF!" and a range across it shrinks; a
//   reference to a range of sheets holding the sheet changes only at the deleted row. A
//   conditional format's or validation's formula is read at the first cell of its ranges; when
//   that cell's row is deleted, the formula is written for the cell that comes first after, the
//   cells left reading what they read (rule_formula_after_row_deletion).
//   A table whose header row is deleted goes (its cells stay); one keeps at least one row of data.
//   The cached results of formulas whose result may change are dropped (a chart's cached points
//   are left for the spreadsheet application to read again). Manual page breaks below the row
//   move up, the one above it goes; pictures, charts and shapes anchored below it move up, those
//   across it that size with their cells get shorter, those placed absolutely stay. Pivot
//   sources are left as they are.
// - A shared formula whose first cell is overwritten, cleared or deleted, or whose range a deleted
//   row crosses, is first turned into one formula per cell, so no cell loses its formula; so is
//   one whose cells' formulas a deleted row would no longer let share one form.
// - After any edit, saving drops the calculation chain and asks spreadsheet applications to
//   recalculate on opening; cached results of untouched formulas are kept.
//
// A Workbook is used by one thread at a time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/file_fingerprint.hpp"
#include "core/xlsx/package.hpp"
#include "core/xlsx/reference.hpp"
#include "core/xlsx/value.hpp"

namespace core::xlsx {

enum class SheetState { Visible, Hidden, VeryHidden };
// "visible", "hidden", "veryHidden" as in the file.
std::string_view sheet_state_name(SheetState state);

// The most characters a sheet title may have.
inline constexpr std::size_t MAX_TITLE_LENGTH = 31;
// The most UTF-16 code units a cell text may have.
inline constexpr std::size_t MAX_CELL_TEXT = 32767;

// One cell as read.
struct Cell {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  Value value;                         // the values view
  std::optional<std::string> formula;  // the formulas view: formula text without the leading "="
  std::uint32_t style = 0;             // index of the cell's format (cellXfs)
};

// The used area of a sheet: the highest row and column holding any cell element (a styled empty
// cell counts), at least 1 each.
struct Extent {
  std::uint32_t last_row = 1;
  std::uint32_t last_column = 1;
};

// A font. Only the attributes set are written.
struct Font {
  bool bold = false;
  bool italic = false;
  std::optional<double> size;
  std::optional<std::string> color;  // "RRGGBB"
  std::optional<std::string> name;
  bool operator==(const Font&) const = default;
};

struct Alignment {
  bool wrap = false;
  std::optional<std::string> horizontal;  // "left", "center", ...
  std::optional<std::string> vertical;    // "top", "center", "bottom"
  bool operator==(const Alignment&) const = default;
};

// A cell format as read: font, solid fill colour, alignment and number format.
struct CellStyle {
  Font font;
  std::optional<std::string> fill;  // "RRGGBB" of a solid fill
  Alignment alignment;
  std::string number_format = "General";
};

// A change of a cell's format: each part given replaces that part; the others stay.
struct StyleChange {
  std::optional<Font> font;
  std::optional<std::string> fill;  // "RRGGBB": a solid fill of that colour
  std::optional<Alignment> alignment;
  std::optional<std::string> number_format;
  bool operator==(const StyleChange&) const = default;
};

// The most UTF-16 code units of a literal drop-down list: its items joined by ",", with every
// double quote written twice.
inline constexpr std::size_t MAX_LIST_TEXT = 255;

// A drop-down list validation over a range of cells.
struct ListValidation {
  std::string range;               // "C2:C1000" (several ranges separated by blanks)
  std::vector<std::string> items;  // a literal list...
  std::string source;              // ...or a formula giving the list, e.g. "pn_rooms_ids"
  bool allow_blank = true;
  bool show_error = true;
};

struct DefinedName {
  std::string name;
  std::string value;                       // the formula, without "="
  std::optional<std::size_t> local_sheet;  // tab index of the sheet it belongs to; none: workbook
  bool hidden = false;
};

class Workbook;

// One worksheet. Obtained from its Workbook and valid while the workbook lives and the sheet is
// not removed. Row and column numbers are 1-based; a number outside the sheet throws
// std::out_of_range.
class Sheet {
 public:
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  const std::string& title() const { return title_; }
  SheetState state() const { return state_; }
  const std::string& part_name() const { return part_; }

  // --- reading (the sheet's XML is parsed on first use; throws XlsxError when damaged)
  Extent extent();
  // Numbers of the rows that hold at least one cell element, ascending.
  std::vector<std::uint32_t> used_rows();
  // The cells of one row, by column.
  std::vector<Cell> row_cells(std::uint32_t row);
  // The same into `out` (what it held is replaced), whose room is used again: reading many rows
  // into one vector takes no memory per row.
  void row_cells(std::uint32_t row, std::vector<Cell>& out);
  // Every cell, row by row.
  void for_each_cell(const std::function<void(const Cell&)>& fn);
  // The cell at a position; nullopt when the sheet has no cell element there.
  std::optional<Cell> cell(std::uint32_t row, std::uint32_t column);
  Value value(std::uint32_t row, std::uint32_t column);
  // Ranges of merged cells.
  std::vector<Range> merged_ranges();
  std::vector<ListValidation> list_validations();
  std::optional<double> column_width(std::uint32_t column);
  // The top-left cell of the scrolling area when panes are frozen.
  std::optional<CellPos> frozen_at();

  // --- editing
  // Writes a value, keeping the cell's style (date, time and duration values get a matching number
  // format when the cell's format is not one). Empty clears the cell. Throws XlsxError for a text
  // over MAX_CELL_TEXT or a number that is not finite.
  void set_value(std::uint32_t row, std::uint32_t column, const Value& value);
  // Removes the value and formula of a cell; a cell with a style keeps it, others disappear.
  void clear(std::uint32_t row, std::uint32_t column);
  // Writes values into row `last_row + 1` (row 1 of an empty sheet) from column 1 on; returns that row.
  std::uint32_t append_row(std::span<const Value> values);
  // Deletes a row; the rows below move up, and what points at rows of the sheet follows them (see
  // the editing policy above). A row below the last used row changes nothing.
  void delete_row(std::uint32_t row);
  // Changes the format of a cell (created when missing).
  void set_style(std::uint32_t row, std::uint32_t column, const StyleChange& change);
  void set_style_index(std::uint32_t row, std::uint32_t column, std::uint32_t style);
  void set_column_width(std::uint32_t column, double width);
  // Freezes the rows above and the columns left of a cell ("A2": the first row stays in view).
  void freeze_panes(CellPos top_left);
  // Throws XlsxError for a literal list with an item holding "," (it would read as two items) or
  // longer than MAX_LIST_TEXT.
  void add_list_validation(const ListValidation& validation);

  // Lets go of the cells as read when nothing was written into them: the next reading scans the
  // part again. The cells go back to the workbook's allowance of cells read. A reader that has
  // taken what it needs of a large sheet calls this, so that the sheet costs no memory until it is
  // read or written again.
  void release_read();
  // Lets go of the sheet's text when nothing was written into its cells, keeping the cells as read
  // with only their values' texts: reading goes on as before, at a fraction of the memory. Writing
  // a cell, or reading anything but cells, reads the part again. A reader that reads every cell of
  // a large sheet calls this first, so that the text is not held while it builds what it reads.
  void release_text();
  // Whether the sheet holds its cells as read (scanned, nothing written into them). For tests.
  bool holds_read_cells() const;

  // Whether this sheet holds its cells as read in the same memory as `other` (of a copy of its
  // workbook): a copy shares them until it changes more than the values of cells. For tests.
  bool shares_storage_with(const Sheet& other) const;

 private:
  friend class Workbook;
  struct Impl;
  Sheet(Workbook& book, std::string title, std::string part, SheetState state);

  Workbook& book_;
  std::string title_;
  std::string part_;
  SheetState state_;
  std::unique_ptr<Impl> impl_;
};

class Workbook {
 public:
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Opens a workbook file. Throws XlsxError: NotFound, AccessDenied, NotAWorkbook, Damaged,
  // TooLarge, Unsupported.
  static std::unique_ptr<Workbook> open(const std::filesystem::path& path, const Limits& limits = {});
  // Opens the bytes of a workbook file; `file_name` names it in errors.
  static std::unique_ptr<Workbook> open_bytes(std::string bytes, std::string file_name = "workbook.xlsx",
                                              const Limits& limits = {});
  // A new workbook with one empty sheet titled "Sheet1".
  static std::unique_ptr<Workbook> create();
  // An independent workbook equal to this one, with every edit made so far and the cells read so
  // far (so they are not read again): it can be edited and saved without touching this one.
  // References to this workbook's sheets stay with this workbook.
  std::unique_ptr<Workbook> copy();

  const std::string& file_name() const { return package_->file_name(); }
  // The file this workbook was opened from as it was read (none for one opened from bytes or
  // created); copies keep it.
  const std::optional<FileFingerprint>& read_from() const { return read_from_; }
  // Whether a part read so far held malformed UTF-8, read (and saved) as U+FFFD.
  bool text_replaced() const { return package_->text_replaced(); }

  // --- sheets, in tab order
  std::size_t sheet_count() const { return sheets_.size(); }
  Sheet& sheet_at(std::size_t index);
  std::vector<std::string> sheet_titles() const;
  // The sheet of exactly this title, or nullptr.
  Sheet* find_sheet(std::string_view title);
  // The sheet whose title equals this one ignoring case, or nullptr.
  Sheet* find_sheet_ignoring_case(std::string_view title);
  std::optional<std::size_t> index_of(const Sheet& sheet) const;

  // Adds an empty sheet at `index` (default: after the last). Throws XlsxError: InvalidTitle for an
  // empty title, one over MAX_TITLE_LENGTH characters, one holding []:*?/\ or starting or ending
  // with "'"; DuplicateTitle when another sheet has the title ignoring case.
  Sheet& add_sheet(std::string_view title, std::optional<std::size_t> index = std::nullopt);
  // Removes a sheet and the parts only it used. Throws XlsxError when it is the last visible sheet.
  void remove_sheet(Sheet& sheet);
  // Sets a sheet's state. Hiding the active sheet makes the first visible sheet active; hiding the
  // last visible sheet throws XlsxError.
  void set_sheet_state(Sheet& sheet, SheetState state);
  std::size_t active_sheet_index() const;
  // Makes a visible sheet the active (and only selected) sheet; a hidden one throws XlsxError.
  void set_active_sheet(std::size_t index);

  // --- workbook properties
  bool date1904() const { return date1904_; }
  std::vector<DefinedName> defined_names();
  // Sets a defined name, replacing one of the same name (ignoring case) and scope.
  void set_defined_name(const DefinedName& name);

  // --- formats
  // The format at an index of cellXfs (index 0 when the index is unknown).
  CellStyle style(std::uint32_t index);
  // The index of a format equal to `base` changed by `change`, added when the workbook has none.
  std::uint32_t derive_style(std::uint32_t base, const StyleChange& change);

  // --- going back to an earlier state
  // The workbook as it is now, to return to with restore().
  struct Checkpoint {
    std::string bytes;
    bool modified = false;
  };
  Checkpoint checkpoint();
  // Returns the workbook to a checkpoint of its own: sheets, formats, names and cells are read
  // again from it. References to its sheets taken before become invalid.
  void restore(Checkpoint checkpoint);

  // --- saving. Saving does not change the workbook in memory; it may be saved again.
  bool modified() const { return modified_; }
  std::string save_to_bytes();
  // Writes the workbook to a path (through a temporary file beside it, renamed over the path).
  void save(const std::filesystem::path& path);
  // Writes the workbook's bytes to an open file descriptor, from its current position.
  void save_to_fd(int fd);

 private:
  friend class Sheet;
  friend struct Sheet::Impl;
  struct Styles;
  Workbook();
  void load();
  void touch();  // records that an edit happened
  void mark_workbook_dirty();
  pugi::xml_node workbook_root();
  pugi::xml_node sheet_element(std::size_t index);
  NumberKind number_kind(std::uint32_t style);
  std::string_view shared_string(std::size_t index);
  std::size_t shared_string_count();
  void validate_new_title(std::string_view title, const Sheet* except) const;
  void select_only(std::size_t index);
  void set_active_sheet_unchecked(std::size_t index);
  std::string unique_part_name(std::string_view stem);
  void finish_for_save();

  std::unique_ptr<Package> package_;
  std::string workbook_part_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  bool date1904_ = false;
  bool modified_ = false;
  bool strings_loaded_ = false;
  // The shared strings, one after the other: string i is text[ends[i], ends[i + 1]). Never changed
  // once read, so copies of the workbook share them.
  struct SharedStrings {
    std::string text;
    std::vector<std::size_t> ends;
  };
  std::shared_ptr<const SharedStrings> strings_;
  std::uint64_t cells_read_ = 0;  // cells of the sheets read so far, against Limits::max_cells
  std::unique_ptr<Styles> styles_;
  std::optional<FileFingerprint> read_from_;
};

}  // namespace core::xlsx
