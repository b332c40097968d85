#pragma once
// Display-free side of the capacity summary: which sections, teachers and classrooms its lists show
// and in which order, the texts of their rows and of the digest line, the keys its headings sort
// by, and the shape arithmetic that its hosts share (how many rows fit into a height).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/audit/audit_feasibility.hpp"
#include "core/base/ordered_map.hpp"
#include "ui/widgets/sort_key.hpp"

namespace ui::views::capacity_summary {

using core::audit_feasibility::Capacity;
// The figures by kind, as the audit's capacity arithmetic gives them.
using Figures = core::OrderedMap<std::string, std::vector<Capacity>>;
// Display names of sections by id.
using Names = core::OrderedMap<std::string, std::string>;

// The kinds in display order: lists, tabs, keys and sorter names follow it.
inline constexpr std::array<std::string_view, 3> KINDS{core::audit_feasibility::SECTIONS,
                                                       core::audit_feasibility::TEACHERS,
                                                       core::audit_feasibility::ROOMS};
inline constexpr std::string_view STYLE = "Capacity.Treeview";
inline constexpr int ROW_HEIGHT = 22;  // design pixels
inline constexpr int BAR = 10;         // design pixels allowed for a list's horizontal bar
inline constexpr int MIN_ROWS = 2;
inline constexpr int LIST_WIDTH = 330;  // design pixels of one list, for the hosts' choice of shape
inline constexpr int ICON_SIZE = 16;

// Each state's row icon and the colour role that tints it.
struct StateIcon {
  std::string_view state;
  std::string_view icon;
  std::string_view color;
};
inline constexpr std::array<StateIcon, 6> ICONS{{
    {core::audit_feasibility::OVER, "x-circle", "danger"},
    {core::audit_feasibility::TIGHT, "alert-triangle", "warning"},
    {core::audit_feasibility::SHORT, "alert-triangle", "warning"},
    {core::audit_feasibility::NO_CONTRACT, "info", "text_muted"},
    {core::audit_feasibility::COMPLETE, "check-circle", "success"},
    {core::audit_feasibility::FREE, "check-circle", "success"},
}};

// The position of a state in STATES (a text that is no state comes after them).
int state_index(std::string_view state);

// The records a kind's list shows: classrooms only when special, teachers with demand or a
// contract, every section; ordered by state (most urgent first), then by falling pressure
// (infinite first), equal ones in the order of the figures. None or a missing kind: no records.
std::vector<Capacity> shown(const Figures* figures, std::string_view kind);

// A record's display name: a section's name from `names` when it has one, else the record's own.
std::string name_of(const Capacity& item, const Names& names);

// "demand of limit" (or the demand alone for a teacher without contract), in the interface language.
std::string figures_text(const Capacity& item);
// The state's text; free sections and short teachers tell their margin.
std::string state_text(const Capacity& item);

// The one line over all three lists: fine, or how many are over and how many need a look.
std::string digest(const Figures* figures);

// The key a heading sorts a row by; `item` null for a row without a record, which sorts after every
// row with one. "#0": the display name case-folded; "figures": demand, then limit; any other
// column: the state's position, then falling pressure.
widgets::tree_sort::TextKey sort_key(const Capacity* item, const Names& names, std::string_view column);

// ---- shapes ------------------------------------------------------------------------------------

struct Shape {
  bool compact = false;
  bool tabbed = false;
  int rows = MIN_ROWS;
};
// What a set_shape call changed.
struct ShapeChange {
  bool rows = false;   // the lists' height changed
  bool flags = false;  // compact or tabbed changed: place the lists and render again
};
// Applies a host's choice to `shape`, rows raised to MIN_ROWS.
ShapeChange set_shape(Shape& shape, bool compact, bool tabbed, int rows);

// Where the lists stand: each shown kind's grid column and left padding (in pixels), and for each
// of the three columns whether it holds a list (weight 1 in the uniform group) or not.
struct Placement {
  std::string_view kind;
  int column = 0;
  int padx_before = 0;
};
struct ListPlacement {
  std::vector<Placement> boxes;
  std::array<bool, 3> used{};
};
ListPlacement place_lists(bool tabbed, std::string_view kind);

// What the summary needs besides its rows: the head's requested height, the lists' heading row,
// a margin and the horizontal bar with its gap, each term scaled on its own.
int chrome_height(int head_reqheight);
int row_height();
// Whole rows that fit into `height` pixels (negative when not even the chrome fits).
int rows_fitting(int height, int chrome, int row);

}  // namespace ui::views::capacity_summary
