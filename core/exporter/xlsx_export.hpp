#pragma once
// The timetable workbook: one worksheet per printable timetable laid out like the printed page,
// and, unless the workbook is a single one, an index sheet linking every other sheet and a master
// sheet with every grade section's week in one grid.
//
// Every sheet is first filled into a plain in-memory model (cells with their value and style,
// merges, heights, widths, panes, print area, page set-up, links) by the layout's steps in order,
// later steps overwriting earlier values and fills; only the finished model is written out, with
// one cell format per distinct style. Texts are always written as texts, never as formulas.
//
// Merged ranges never overlap and never cover a single cell (spreadsheet programs "repair" files
// that break this): a break row keeps its whole band, so a lesson fills only the teaching rows of
// its span, each run of two or more of them merged, just as the printed page draws the break band
// over the lesson; on the master sheet a lesson merges only over its own day's teaching columns.
// A lesson on a day that the sheet does not show is left out.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exporter/sheets.hpp"
#include "core/i18n/date_format.hpp"

namespace core::exporter::xlsx_export {

// Settings of one timetable workbook.
struct XlsxOptions {
  std::string paper = "letter";  // "letter", "oficio", "legal" or "a4"
  bool color = true;             // false: no cell of the workbook gets a fill
  std::string language = "en";   // language of every text written into the workbook
  std::optional<date_format::DateTime> generated{};  // the moment of the export (index sheet only)
};

inline constexpr std::string_view FORBIDDEN = "[]:*?/\\";
inline constexpr std::size_t MAX_NAME = 31;
inline constexpr std::string_view THIN_COLOR = "8C8C8C";
inline constexpr std::string_view LINK_COLOR = "0563C1";

// ---- the sheet model (1-based rows and columns, as the spreadsheet counts them) ------------------

struct Style {
  bool bold = false;
  std::optional<double> size{};
  bool underline = false;
  std::optional<std::string> font_color{};
  bool center = false;  // centred both ways, wrapped
  bool border = false;  // thin lines in THIN_COLOR on all four sides
  std::optional<std::string> fill{};  // six upper-case hex digits of a solid fill

  bool empty() const { return *this == Style{}; }
  bool operator==(const Style&) const = default;
  auto operator<=>(const Style&) const = default;
};

struct CellModel {
  std::optional<std::string> text{};  // an empty text is written as a blank cell
  std::optional<std::int64_t> number{};
  Style style{};
  std::optional<std::string> link{};  // location inside the workbook, such as "'Sheet'!A1"
};

struct Range {
  int first_row;
  int first_col;
  int last_row;
  int last_col;

  bool intersects(const Range& other) const;
  bool operator==(const Range&) const = default;
};

struct PageSetup {
  int paper_code;
  bool landscape = true;
  bool fit_to_page = true;  // one page wide, one page tall
  bool center_horizontally = true;
  double margin = 0.4;  // inches, every side
  bool operator==(const PageSetup&) const = default;
};

struct SheetModel {
  std::string title;
  std::map<std::pair<int, int>, CellModel> cells;  // (row, column)
  std::vector<Range> merges;
  std::map<int, double> heights;  // row -> points
  std::map<int, double> widths;   // column -> characters
  std::optional<std::pair<int, int>> freeze{};  // the first cell that scrolls (row, column)
  std::optional<Range> print_area{};
  std::optional<PageSetup> page{};

  CellModel& at(int row, int col) { return cells[{row, col}]; }
  // Adds the merge unless it covers a single cell or meets a merge already there; says whether
  // it was added.
  bool merge(const Range& range);
};

struct WorkbookModel {
  std::vector<SheetModel> sheets;
  std::string creator;
  std::optional<std::string> title{};
};

// ---- building blocks -----------------------------------------------------------------------------

// The spreadsheet letters of a 1-based column: 1 "A", 27 "AA".
std::string column_letters(int col);

// The solid fill of a subject colour: its tint (NEUTRAL for none) as six upper-case hex digits.
// Throws colors::ColorError for a colour that cannot be read.
std::string _fill(std::optional<std::string_view> color);

// A sheet title for `wanted` that the workbook does not use yet (`taken` holds the case-folded
// titles already given and is updated), and that spreadsheet programs accept.
std::string sheet_name(std::string_view wanted, std::set<std::string>& taken);

// The text of a lesson cell, full or in the master sheet's compact form.
std::string _text(const sheets::Cell& cell, bool master);

// Landscape, the paper's size code, one page, centred, 0.4-inch margins. Throws std::out_of_range
// for an unknown paper.
void _print_setup(SheetModel& sheet, const XlsxOptions& options);

// Fills an empty sheet with one timetable.
void _entity_sheet(SheetModel& sheet, const sheets::TimetableSheet& timetable, const XlsxOptions& options);

// Fills an empty sheet with every grade section's week; left empty without grades.
void _master_sheet(SheetModel& sheet, const std::vector<sheets::SheetRef>& grades, const XlsxOptions& options);

// ---- the workbook --------------------------------------------------------------------------------

// The workbook in memory: index, master and one sheet per timetable, or with `single` only the
// timetable sheets.
WorkbookModel build(const std::vector<sheets::SheetRef>& grades, const std::vector<sheets::SheetRef>& teachers,
                    const std::vector<sheets::SheetRef>& rooms, const XlsxOptions& options = {}, bool single = false);

// Writes a built workbook to `target` (not atomically: the caller passes a temporary path and
// moves the file into place); the writer's own short-lived temporary files ("tmp." and random
// letters, removed as soon as they are open) are made in the target's folder. A full disk or
// quota, a file too large, an input/output error or a refused write throws
// std::filesystem::filesystem_error with the system's error; any other failure of the writer
// std::runtime_error with the writer's text, which does not name `target`.
void save(const WorkbookModel& workbook, const std::filesystem::path& target);

// Builds and saves the workbook; returns its number of sheets.
int write(const std::vector<sheets::SheetRef>& grades, const std::vector<sheets::SheetRef>& teachers,
          const std::vector<sheets::SheetRef>& rooms, const std::filesystem::path& target,
          const XlsxOptions& options = {}, bool single = false);

}  // namespace core::exporter::xlsx_export
