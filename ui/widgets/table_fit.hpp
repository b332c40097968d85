#pragma once
// Tables (ttk treeviews) whose cells never show a text cut bare: a text longer than its column is
// cut at the end with the catalogue's ellipsis, from the whole text kept here, again whenever the
// table or a column changes width; and a column is never narrower than its heading.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"

namespace ui::widgets {
class Tooltip;
}

namespace ui::widgets::table_fit {

// A cell's text keeps this much clear of its column's edges (design pixels), a heading this much.
inline constexpr int CELL_INSET = 12;
inline constexpr int HEADING_PAD = 16;

// The pixels a column of the table gives up around its cells' texts together: CELL_INSET and the
// padding the table's style gives its cells on the left and the right. A column is that much wider
// than the widest text it shows whole.
int cell_inset(const tk::Treeview& tree);

// Makes the table fit its cells from now on, measured in the named font; once per table.
void watch(const tk::Treeview& tree, const std::string& font_name);
// Records the whole texts of a row's data columns, in the order of the table's columns, and shows
// them fitted; the columns named in `covered` show empty (widgets laid over them show the texts,
// and the table then neither measures nor draws them). `shorter`, in the same order, holds each
// cell's shorter forms, longest first: a cell whose whole text does not fit shows the first of them
// that does, and only the last cut. A table not watched is left as it is.
void set_row(const tk::Treeview& tree, const std::string& item, std::vector<std::string> values,
             std::vector<std::string> covered = {}, std::vector<std::vector<std::string>> shorter = {});
// Shows the named data columns of a known row empty and its other columns fitted, the whole texts
// kept; true when the row's cells changed.
bool cover(const tk::Treeview& tree, const std::string& item, std::vector<std::string> covered);
// Shows the named column's texts on up to `most` lines of its width, broken between words (the
// last line cut with the ellipsis where more would be needed), and tells `on_lines` the most lines
// a row shows whenever that changes, at once and as rows come, go or are fitted again: a table's
// rows are all one height, which its owner sets from it (the table's style's row height).
void wrap_column(const tk::Treeview& tree, const std::string& column, std::size_t most,
                 std::function<void(int)> on_lines);
// Whether a known cell shows its text cut (with the ellipsis), as the last fit showed it.
bool shown_cut(const tk::Treeview& tree, const std::string& item, const std::string& column);
// Forgets the rows (after the table was emptied).
void clear(const tk::Treeview& tree);
// The whole text of a cell, "" for a row or column it does not know.
std::string full_text(const tk::Treeview& tree, const std::string& item, const std::string& column);
// Fits every known row now.
void refit(const tk::Treeview& tree);
// Gives the table a tip over its cut cells: the pointer over a data cell shown cut shows its whole
// text after the tip's delay, and over a cell shown whole, off the rows or out of the table, none.
// A click hides it. Adds to the table's bindings; the tip lives as long as they do.
std::shared_ptr<Tooltip> tip_cut_cells(const tk::Treeview& tree);
// Widens each data column whose heading, in the heading font, needs more than its width, and
// makes that its minimum.
void fit_headings(const tk::Treeview& tree, const std::string& heading_font);

}  // namespace ui::widgets::table_fit
