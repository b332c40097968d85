#pragma once
// Display-free side of the triage table: the texts of a finding's row, what a press in its fix cell
// does, whether an editor's text may be committed, and the table's measures.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"
#include "core/workbook/audit_types.hpp"

namespace ui::views::triage_table {

// The columns, in display order; also the last part of their heading keys.
inline constexpr std::array<std::string_view, 6> COLUMNS{"severity", "code", "location", "description", "current", "fix"};
// Initial widths of the columns, in design pixels.
inline constexpr std::array<int, 6> WIDTHS{90, 80, 190, 430, 150, 170};
inline constexpr int MIN_COLUMN_WIDTH = 60;
// The Treeview's display-column id of "fix", as it reports a press position.
inline constexpr std::string_view FIX_COLUMN = "#6";
inline constexpr std::string_view STYLE = "Triage.Treeview";
// Row height in design pixels of a row of one line; the page's layout sizes the table by the
// table's row height, this one and a line more for each line a description takes beyond its first.
inline constexpr int ROW_HEIGHT = 24;
// The most lines a description wraps onto; one longer is cut at the end of its last line, whole in
// the table's tip.
inline constexpr std::size_t DESCRIPTION_LINES = 3;
// The narrowest fix editor, in design pixels.
inline constexpr int EDITOR_MIN_WIDTH = 150;

// The id of the row at a position of the shown findings: "issue" and the position from 0.
std::string row_id(std::size_t index);

// A cell or fix value as the table shows it: "" for none, texts as they are, numbers as message
// parameters print them (0 gives "0", 3.0 gives "3.0"), lists and objects as JSON text.
std::string value_text(const core::audit_types::Value& value);

// Where a finding lies: the workbook as a whole when it names no sheet (even with a row), else the
// sheet's name (its "sheet_name" parameter before its key), with the row when it has one.
std::string location_text(const core::audit_types::AuditIssue& issue);

// The fix a finding proposes, as the fix column shows it.
std::string fix_text(const core::audit_types::AuditIssue& issue);

// The six texts of a finding's row, in the order of COLUMNS.
std::array<std::string, 6> row_texts(const core::audit_types::AuditIssue& issue);

// What a press in a finding's fix cell does.
enum class FixAction {
  None,      // fixing is off, or the finding has no fix the program can carry out
  ApplyNow,  // a fix that needs no value: applied at once, with none
  Choose,    // a read-only list of the fix's options
  Edit,      // an entry holding the current value's text
};
FixAction fix_action(const core::audit_types::AuditIssue& issue, bool enabled);

// The texts a "choose" fix's list shows, one per option: an option that is the id of a room, a
// teacher, a subject or a section of `data` (the list the options are most often ids of) shows that
// one's name, with the id after it when two options would read the same; any other option, and
// every option without `data`, shows as it stands.
std::vector<std::string> choice_labels(const core::audit_types::AuditIssue& issue, const core::SchoolData* data);

// Whether an editor's text is committed: anything but white space (the text then passes on as typed).
bool commit_accepts(std::string_view text);

// The width of an editor over a fix cell `cell_width` pixels wide.
int editor_width(int cell_width);

// The height in pixels of a row whose cells take `lines` lines of `linespace` pixels (at least one).
int row_height(int lines, int linespace);

// Whole rows `row` pixels high (0: a row of one line) that fit into a tree `height` pixels high whose
// first row starts at `first_row_top` (none: no row shown, the heading taken as one row of one line
// high); never below 0.
int visible_rows(int height, std::optional<int> first_row_top, int row = 0);

}  // namespace ui::views::triage_table
