#pragma once
// What the paste rows dialog shows, without a display: the model a screen hands it, the options
// and width of its column drop-downs, the column choice as the checks take it, the wording of a
// checked row's state (the base lists import preview words its rows the same way) and everything
// one refresh puts on screen.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/bulk.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::dialogs::paste_rows {

// The choice value of a pasted column that is to be ignored.
inline constexpr std::string_view UNUSED = "__unused__";
// Rows visible in the preview table.
inline constexpr int ROWS = 12;
// Style of the preview table; its heading style is this name followed by ".Heading".
inline constexpr std::string_view STYLE = "Paste.Treeview";
// Widest column drop-down, in characters.
inline constexpr int MAX_CHOICE_WIDTH = 26;
// Missing homerooms named in the create-rooms option.
inline constexpr std::size_t ROOMS_NAMED = 4;

// One entry per pasted column: a column key, or none for a column to ignore.
using Columns = std::vector<std::optional<std::string>>;

// A new paste: the rows, the guessed columns and whether the first row is a header.
struct Paste {
  core::bulk::Rows rows;
  Columns columns;
  bool header = false;
};

// What a screen hands the dialog. It is shared with the caller: pasting again replaces `rows`,
// `columns` and `header` in place, and the caller checks the last paste once the dialog answers.
struct PasteModel {
  std::string sheet;  // a catalog sheet key, or core::bulk::PLAN
  core::bulk::Rows rows;
  Columns columns;
  bool header = false;
  // Checks the model's rows (read at every call) with a column choice and the create-rooms flag.
  std::function<core::bulk::Check(const Columns& columns, bool create_rooms)> check;
  // Reads the clipboard again and guesses its columns; none when it holds no rows (the user has
  // been told so).
  std::function<std::optional<Paste>()> reread;
};

// The dialog's answer: the column choice and the create-rooms flag at the moment of accepting.
using Answer = std::pair<Columns, bool>;

// The options of every column drop-down: the ignored one, then each column of the sheet.
widgets::ChoiceOptions column_options(std::string_view sheet);
// The drop-downs' width in characters: the longest option text plus 2, at most MAX_CHOICE_WIDTH.
int choice_width(const widgets::ChoiceOptions& options);
// The option a drop-down starts on for a guessed entry (the ignored one for none or "").
std::string start_value(const std::optional<std::string>& guessed);
// The column choice as the checks take it, from the drop-downs' values left to right: the ignored
// option, none and a key already taken further left count as none.
Columns chosen_columns(const std::vector<std::optional<std::string>>& values);

// The wording of a checked row's state: "new" with a note for each value filled in, homeroom
// created and warning; otherwise "repeated" or "error" with the reason.
std::string state_text(const core::bulk::Row& row);
// The mark a row's icon stands for: its status, or WARNED for a new row that leaves something out
// (a subject, a room or a teacher it names that the project lacks).
inline constexpr std::string_view WARNED = "warned";
std::string row_mark(const core::bulk::Row& row);

// The counts line: new, repeated and error rows, all three, and the cut when the check stopped.
std::string counts_text(const core::bulk::Check& found);

struct TableColumn {
  std::string key;      // the column key, or "state"
  std::string heading;
  int width = 0;        // design pixels
  bool stretch = true;
  bool operator==(const TableColumn&) const = default;
};

struct TableRow {
  std::string text;    // " " and the row's number
  std::string status;  // picks the row's icon: row_mark
  std::vector<std::string> values;  // one per shown column, then the state text
  std::string state;
  bool operator==(const TableRow&) const = default;
};

// Design widths of the table's columns.
inline constexpr int NUMBER_WIDTH = 64;
inline constexpr int CELL_WIDTH = 130;
inline constexpr int STATE_WIDTH = 240;
// A row's state is read whole: it wraps onto up to STATE_LINES lines of its column (the rows of a
// table are all one height, one line of ROW_HEIGHT design pixels and a line's space for each more).
inline constexpr int STATE_LINES = 4;
inline constexpr int ROW_HEIGHT = 24;
// The height in pixels a row needs when the longest state takes `lines` lines of `linespace`
// pixels.
int row_height(int lines, int linespace);
// The rows the table shows and their height for rows that need `needed` pixels: the most rows, at
// least MIN_ROWS, of at least that height that fill exactly the height of ROWS rows of one line, so
// that the dialog keeps its size as its rows grow.
inline constexpr int MIN_ROWS = 4;
struct TableRows {
  int rows = ROWS;
  int height = 0;
  bool operator==(const TableRows&) const = default;
};
TableRows table_rows(int needed);

// Everything one refresh shows.
struct View {
  core::bulk::Check found;
  std::vector<TableColumn> columns;  // the shown column keys, then "state" (the tree column apart)
  std::vector<TableRow> rows;
  std::string summary;
  std::optional<std::string> create_rooms;  // the option's text, none when it does not apply
  std::string ok_text;
  bool ok_enabled = false;
};

// Checks the model's rows with the choice and the flag and words the outcome.
View refresh(const PasteModel& model, const Columns& chosen, bool create_rooms);

// The answer to give on accepting: none while the last check found no new row.
std::optional<Answer> accept(const core::bulk::Check& found, const Columns& chosen, bool create_rooms);

}  // namespace ui::dialogs::paste_rows
