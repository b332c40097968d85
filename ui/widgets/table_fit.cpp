#include "ui/widgets/table_fit.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets::table_fit {

namespace {

struct Row {
  std::vector<std::string> values;
  std::vector<std::string> covered;  // columns shown empty
  std::vector<std::vector<std::string>> shorter;  // each cell's shorter forms, longest first
  std::vector<bool> cut{};           // by column: shown cut at the last fit
  int lines = 1;                     // the most lines a cell of the row shows
};

// What a cell shows in `room` pixels: its whole text where it fits, else the first of its shorter
// forms that fits, else the last of them (or the whole text) cut.
std::string fitted(const std::string& whole, const std::vector<std::string>* shorter, const tk::Font& font, int room,
                   const std::string& ellipsis) {
  if (!shorter || shorter->empty() || font.measure(whole) <= room) return elide_right(whole, font, room, ellipsis);
  for (const std::string& form : *shorter)
    if (font.measure(form) <= room) return form;
  return elide_right(shorter->back(), font, room, ellipsis);
}

struct State {
  tk::Treeview tree;
  std::string font;
  std::map<std::string, Row> rows;
  // The columns whose texts wrap, with the most lines they take, and who is told the most lines
  // any row shows.
  std::map<std::string, std::size_t> wrapped{};
  std::function<void(int)> on_lines{};
  int lines = 1;
  // The room of each column at the last fit of every row; empty when a row was fitted since at
  // other widths.
  std::vector<int> rooms{};
  tk::Timer settled{};
};

// By widget path; the table's bindings hold the state, so it goes with the table.
std::unordered_map<std::string, std::weak_ptr<State>>& registry() {
  static std::unordered_map<std::string, std::weak_ptr<State>> states;
  return states;
}

std::shared_ptr<State> state_of(const tk::Treeview& tree) {
  auto& states = registry();
  const auto it = states.find(tree.path());
  if (it == states.end()) return nullptr;
  auto state = it->second.lock();
  if (!state) states.erase(it);
  return state;
}

std::vector<std::string> columns_of(const tk::Treeview& tree) { return tree.cget("-columns").to_strings(); }

bool fit_row(const State& s, const std::vector<std::string>& columns, const std::vector<int>& rooms,
             const tk::Font& font, const std::string& item, Row& row) {
  if (!s.tree.exists_item(item)) return false;
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  bool changed = false;
  row.cut.assign(row.values.size(), false);
  row.lines = 1;
  for (std::size_t c = 0; c < row.values.size() && c < columns.size(); ++c) {
    const bool hidden = std::find(row.covered.begin(), row.covered.end(), columns[c]) != row.covered.end();
    const std::string& whole = row.values[c];
    const auto wrapped = s.wrapped.find(columns[c]);
    const std::vector<std::string>* shorter = c < row.shorter.size() ? &row.shorter[c] : nullptr;
    // A column not laid out yet lays out no text longer than any column shows.
    std::string shown;
    if (hidden) {
    } else if (rooms[c] <= 0) {
      shown = at_most(whole, FIRST_PROBE, ellipsis);
      row.cut[c] = shown != whole;
    } else if (wrapped != s.wrapped.end()) {
      const std::vector<std::string> lines = wrap_lines(
          whole, [&font](std::string_view part) { return font.measure(part); }, rooms[c], wrapped->second, ellipsis);
      for (std::size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
      row.cut[c] = !lines.empty() && lines.back().ends_with(ellipsis) && !whole.ends_with(ellipsis);
      row.lines = std::max(row.lines, static_cast<int>(lines.size()));
    } else {
      shown = fitted(whole, shorter, font, rooms[c], ellipsis);
      row.cut[c] = shown != whole;
    }
    if (s.tree.call("set", {item, columns[c]}).str() != shown) {
      s.tree.call("set", {item, columns[c], shown});
      changed = true;
    }
  }
  return changed;
}

std::vector<int> rooms_of(const tk::Treeview& tree, const std::vector<std::string>& columns) {
  const int inset = cell_inset(tree);
  std::vector<int> rooms;
  for (const std::string& c : columns)
    rooms.push_back(static_cast<int>(tree.call("column", {c, "-width"}).to_int()) - inset);
  return rooms;
}

void fit_rows(State& s);

void fit(State& s) {
  if (!s.tree.exists()) return;
  try {
    fit_rows(s);
  } catch (const tk::Error&) {
    // The table is being rebuilt (its columns changed): the next change of size fits it again.
  }
}

// Tells the owner of wrapped columns the most lines a row shows, when that changed.
void tell_lines(State& s) {
  if (s.wrapped.empty()) return;
  int most = 1;
  for (const auto& [item, row] : s.rows) most = std::max(most, row.lines);
  if (most == s.lines) return;
  s.lines = most;
  if (s.on_lines) s.on_lines(most);
}

void fit_rows(State& s) {
  const std::vector<std::string> columns = columns_of(s.tree);
  const std::vector<int> rooms = rooms_of(s.tree, columns);
  const tk::Font font = tk::Font::named(s.tree.interp(), s.font);
  for (auto& [item, row] : s.rows) fit_row(s, columns, rooms, font, item, row);
  s.rooms = rooms;
  tell_lines(s);
}

// Fits the rows again when the columns have other widths than at the last fit.
void fit_if_moved(State& s) {
  if (!s.tree.exists()) return;
  try {
    if (rooms_of(s.tree, columns_of(s.tree)) != s.rooms) fit_rows(s);
  } catch (const tk::Error&) {
    // As in fit.
  }
}

// A row fitted at widths other than the last fit's leaves the other rows to be fitted again.
void fitted_one(State& s, const std::vector<int>& rooms) {
  if (rooms != s.rooms) s.rooms.clear();
}

// The table gives its columns their widths for a new size only when it next draws itself, at idle
// after the change of size (or, while it is not on screen, after it is mapped and exposed): a fit
// made at the change itself would leave a table shown for the first time with the cells cut to
// the widths it had before it had its size. Bound to the events after which the table draws, the
// idle call comes after that drawing.
void fit_when_drawn(const std::shared_ptr<State>& state) {
  if (state->settled.pending()) return;
  state->settled = state->tree.after_idle([weak = std::weak_ptr<State>(state)] {
    if (const auto later = weak.lock()) fit_if_moved(*later);
  });
}

}  // namespace

int cell_inset(const tk::Treeview& tree) {
  // Tk draws a cell through its own style, "<table's style>.Cell", whose padding is "left [top
  // [right [bottom]]]": a right side not given is the left's.
  std::string style = tree.cget_str("-style");
  if (style.empty()) style = "Treeview";
  const std::vector<std::string> padding =
      tk::Obj(tk::Style(tree.interp()).lookup(style + ".Cell", "-padding")).to_strings();
  const int left = padding.empty() ? 0 : tree.pixels(padding[0]);
  const int right = padding.size() < 3 ? left : tree.pixels(padding[2]);
  return theme::px(CELL_INSET) + left + right;
}

void watch(const tk::Treeview& tree, const std::string& font_name) {
  if (state_of(tree)) return;
  auto state = std::make_shared<State>(State{tree, font_name, {}, {}, {}});
  registry()[tree.path()] = state;
  tree.bind("<Configure>", [state](const tk::Event&) {
        fit(*state);
        fit_when_drawn(state);
      },
      tk::Bind::Add);
  tree.bind("<Expose>", [state](const tk::Event&) { fit_when_drawn(state); }, tk::Bind::Add);
  // A column dragged to another width.
  tree.bind("<ButtonRelease-1>", [state](const tk::Event&) { fit(*state); }, tk::Bind::Add);
}

void set_row(const tk::Treeview& tree, const std::string& item, std::vector<std::string> values,
             std::vector<std::string> covered, std::vector<std::vector<std::string>> shorter) {
  const auto state = state_of(tree);
  if (!state) return;
  Row& row = state->rows[item] = Row{std::move(values), std::move(covered), std::move(shorter)};
  const std::vector<std::string> columns = columns_of(tree);
  const std::vector<int> rooms = rooms_of(tree, columns);
  fit_row(*state, columns, rooms, tk::Font::named(tree.interp(), state->font), item, row);
  fitted_one(*state, rooms);
  tell_lines(*state);
}

void wrap_column(const tk::Treeview& tree, const std::string& column, std::size_t most,
                 std::function<void(int)> on_lines) {
  const auto state = state_of(tree);
  if (!state) return;
  state->wrapped[column] = std::max<std::size_t>(most, 1);
  state->on_lines = std::move(on_lines);
  fit(*state);
}

bool shown_cut(const tk::Treeview& tree, const std::string& item, const std::string& column) {
  const auto state = state_of(tree);
  if (!state) return false;
  const auto row = state->rows.find(item);
  if (row == state->rows.end()) return false;
  const std::vector<std::string> columns = columns_of(tree);
  const auto at = std::find(columns.begin(), columns.end(), column);
  const auto index = static_cast<std::size_t>(at - columns.begin());
  return at != columns.end() && index < row->second.cut.size() && row->second.cut[index];
}

bool cover(const tk::Treeview& tree, const std::string& item, std::vector<std::string> covered) {
  const auto state = state_of(tree);
  if (!state) return false;
  const auto found = state->rows.find(item);
  if (found == state->rows.end()) return false;
  found->second.covered = std::move(covered);
  const std::vector<std::string> columns = columns_of(tree);
  const std::vector<int> rooms = rooms_of(tree, columns);
  const bool changed =
      fit_row(*state, columns, rooms, tk::Font::named(tree.interp(), state->font), item, found->second);
  fitted_one(*state, rooms);
  tell_lines(*state);
  return changed;
}

void clear(const tk::Treeview& tree) {
  if (const auto state = state_of(tree)) {
    state->rows.clear();
    tell_lines(*state);
  }
}

std::string full_text(const tk::Treeview& tree, const std::string& item, const std::string& column) {
  const auto state = state_of(tree);
  if (!state) return {};
  const auto row = state->rows.find(item);
  if (row == state->rows.end()) return {};
  const std::vector<std::string> columns = columns_of(tree);
  const auto at = std::find(columns.begin(), columns.end(), column);
  const auto index = static_cast<std::size_t>(at - columns.begin());
  return at == columns.end() || index >= row->second.values.size() ? std::string() : row->second.values[index];
}

void refit(const tk::Treeview& tree) {
  if (const auto state = state_of(tree)) fit(*state);
}

std::shared_ptr<Tooltip> tip_cut_cells(const tk::Treeview& tree) {
  auto tip = std::make_shared<Tooltip>(tree);
  tree.bind("<Motion>", [tree, tip](const tk::Event& e) {
        const std::string item = tree.identify_row(e.y);
        std::string whole;
        try {
          // "#1" and on are the data columns as displayed, "#0" the tree's own, "" none.
          const std::string column = tree.call("identify", {"column", e.x, e.y}).str();
          if (!item.empty() && !column.empty() && column != "#0") {
            const std::string id = tree.call("column", {column, "-id"}).str();
            whole = shown_cut(tree, item, id) ? full_text(tree, item, id) : std::string();
          }
        } catch (const tk::Error&) {
          whole.clear();  // past the last column
        }
        if (whole.empty())
          tip->hide();
        else
          tip->schedule(whole, e.x_root, e.y_root);
      },
      tk::Bind::Add);
  // A click (a row chosen) or leaving the table ends the tip until the pointer moves again.
  for (const char* sequence : {"<Leave>", "<ButtonPress>"})
    tree.bind(sequence, [tip](const tk::Event&) { tip->hide(); }, tk::Bind::Add);
  return tip;
}

void fit_headings(const tk::Treeview& tree, const std::string& heading_font) {
  const tk::Font font = tk::Font::named(tree.interp(), heading_font);
  for (const std::string& c : columns_of(tree)) {
    const std::string text = tree.call("heading", {c, "-text"}).str();
    if (text.empty()) continue;
    const int need = font.measure(text) + theme::px(HEADING_PAD);
    const int width = static_cast<int>(tree.call("column", {c, "-width"}).to_int());
    const int minimum = static_cast<int>(tree.call("column", {c, "-minwidth"}).to_int());
    if (minimum < need) tree.call("column", {c, "-minwidth", need});
    if (width < need) tree.call("column", {c, "-width", need});
  }
}

}  // namespace ui::widgets::table_fit
