#pragma once
// What the two dialogs of the base lists workbook show, without a display: the counts line of a
// sheet, the columns and widths of the import preview's table, its rows and hover tips, the line
// about the sheet shown, the tab the preview opens on, the overall summary and OK button, and what
// the preview's hook answer stands for.
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/bulk.hpp"

namespace ui::dialogs::base_file {

using core::base_file::ImportPlan;
using core::base_file::SheetImport;

// Rows the table shows at once.
inline constexpr int ROWS = 12;
// Design widths: the table area (without its scrollbar), the largest wanted widths of a data
// column and of the state column, the number column, the margin added to a measured text, and the
// narrowest data and state columns.
inline constexpr int TABLE_WIDTH = 1180;
inline constexpr int CELL_MAX = 240;
inline constexpr int STATE_MAX = 360;
inline constexpr int NUMBER_WIDTH = 60;
inline constexpr int MARGIN = 18;
inline constexpr int CELL_MIN = 48;
inline constexpr int STATE_MIN = 80;

// The plan of the same workbook against the project's current data with only these sheets' edits.
// A replan that cannot read the project any more throws ReplanFailed (the caller has kept the
// reason to show); the preview then closes without an answer.
class ReplanFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
using Replan = std::function<ImportPlan(const std::set<std::string>& only)>;
// The preview hook's answer: true (the plan offered), false (none) or the sheets to take.
using PreviewAnswer = std::variant<bool, std::set<std::string>>;

// One sheet's counts: the new rows always, the repeated and error rows when there are any.
std::string counts_text(const core::bulk::Check& found, std::string_view sheet);
// What importing one list writes: counts_text, the classrooms list counting the classrooms made
// for the homerooms of new grades and sections among its new ones (and saying so), and the class
// plan saying each subject it adds to a teacher already there (naming them when `named`).
std::string records_text(const SheetImport& item, bool named = true);

// The columns a sheet's table shows: those with some non-empty cell, in the sheet's column order;
// the sheet's first two columns when none has.
std::vector<std::string> shown_columns(std::string_view sheet, const core::bulk::Check& found);

// The width of a text in the table's font, in screen pixels.
using Measure = std::function<int(const std::string& text)>;
// The screen pixels the data and state columns share: the table's width less the number column.
int table_room();
// Screen widths of the shown columns and of "state" (the last entry): each column as wide as its
// heading and cells want, up to its cap; when they do not fit in `room`, the data columns shrink
// in proportion (down to their floor), and the state column takes the rest (at least its floor).
core::OrderedMap<std::string, int> widths(const std::vector<std::string>& shown, const std::vector<core::bulk::Row>& rows,
                                          const std::vector<std::string>& states, const Measure& measure,
                                          int room = table_room());

// The hover text of a row: its non-empty shown cells and its state.
std::string row_tip(const core::bulk::Row& row, const std::vector<std::string>& shown, const std::string& state);

// The line about the sheet shown: none, its records_text, or its counts as left out.
std::string sheet_summary(const SheetImport& item);

// What the table shows for one sheet.
struct SheetView {
  std::vector<std::string> columns;  // the shown keys, then "state"
  std::vector<std::string> headings; // one per column
  std::vector<int> widths;           // screen pixels, one per column
  struct Row {
    std::string text;    // " " and the row's number
    std::string status;
    std::vector<std::string> values;  // the shown cells, then the state text
    std::string tip;
  };
  std::vector<Row> rows;
  std::string summary;
};
SheetView sheet_view(const SheetImport& item, const Measure& measure);

// The tab the preview opens on: `first` when its sheet has rows, else the first sheet with rows,
// else the plan's first sheet.
std::string first_tab(const ImportPlan& plan, const std::optional<std::string>& first);

// The label of a sheet's tab: its title and number of rows.
std::string tab_label(const SheetImport& item);

// The overall summary (the records_text of each included list with rows, and of the classrooms
// list where new homerooms make classrooms) and the OK button, which counts every row written.
struct Overall {
  std::string summary;
  std::string ok_text;
  bool ok_enabled = false;
};
Overall overall(const ImportPlan& plan);

// The sheets ticked for a re-plan, from each sheet's tick.
std::set<std::string> ticked(const std::vector<std::pair<std::string, bool>>& ticks);

// What `ask_import` gives for the hook's answer: the offered plan for true, a re-plan for a
// non-empty set of sheets, none otherwise.
std::optional<ImportPlan> answer_plan(const PreviewAnswer& answer, ImportPlan offered, const Replan& replan);

}  // namespace ui::dialogs::base_file
