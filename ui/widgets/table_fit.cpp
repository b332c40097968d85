#include "ui/widgets/table_fit.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets::table_fit {

namespace {

struct Row {
  std::vector<std::string> values;
  std::vector<std::string> covered;  // columns shown empty
};

struct State {
  tk::Treeview tree;
  std::string font;
  std::map<std::string, Row> rows;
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
             const tk::Font& font, const std::string& item, const Row& row) {
  if (!s.tree.exists_item(item)) return false;
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  bool changed = false;
  for (std::size_t c = 0; c < row.values.size() && c < columns.size(); ++c) {
    const bool hidden = std::find(row.covered.begin(), row.covered.end(), columns[c]) != row.covered.end();
    const std::string& whole = row.values[c];
    const std::string shown = hidden ? std::string() : rooms[c] > 0 ? elide_right(whole, font, rooms[c], ellipsis) : whole;
    if (s.tree.call("set", {item, columns[c]}).str() != shown) {
      s.tree.call("set", {item, columns[c], shown});
      changed = true;
    }
  }
  return changed;
}

std::vector<int> rooms_of(const tk::Treeview& tree, const std::vector<std::string>& columns) {
  std::vector<int> rooms;
  for (const std::string& c : columns)
    rooms.push_back(static_cast<int>(tree.call("column", {c, "-width"}).to_int()) - theme::px(CELL_INSET));
  return rooms;
}

void fit_rows(const State& s);

void fit(const State& s) {
  if (!s.tree.exists()) return;
  try {
    fit_rows(s);
  } catch (const tk::Error&) {
    // The table is being rebuilt (its columns changed): the next change of size fits it again.
  }
}

void fit_rows(const State& s) {
  const std::vector<std::string> columns = columns_of(s.tree);
  const std::vector<int> rooms = rooms_of(s.tree, columns);
  const tk::Font font = tk::Font::named(s.tree.interp(), s.font);
  for (const auto& [item, row] : s.rows) fit_row(s, columns, rooms, font, item, row);
}

}  // namespace

void watch(const tk::Treeview& tree, const std::string& font_name) {
  if (state_of(tree)) return;
  auto state = std::make_shared<State>(State{tree, font_name, {}});
  registry()[tree.path()] = state;
  tree.bind("<Configure>", [state](const tk::Event&) { fit(*state); }, tk::Bind::Add);
  // A column dragged to another width.
  tree.bind("<ButtonRelease-1>", [state](const tk::Event&) { fit(*state); }, tk::Bind::Add);
}

void set_row(const tk::Treeview& tree, const std::string& item, std::vector<std::string> values,
             std::vector<std::string> covered) {
  const auto state = state_of(tree);
  if (!state) return;
  const Row& row = state->rows[item] = Row{std::move(values), std::move(covered)};
  const std::vector<std::string> columns = columns_of(tree);
  fit_row(*state, columns, rooms_of(tree, columns), tk::Font::named(tree.interp(), state->font), item, row);
}

bool cover(const tk::Treeview& tree, const std::string& item, std::vector<std::string> covered) {
  const auto state = state_of(tree);
  if (!state) return false;
  const auto found = state->rows.find(item);
  if (found == state->rows.end()) return false;
  found->second.covered = std::move(covered);
  const std::vector<std::string> columns = columns_of(tree);
  return fit_row(*state, columns, rooms_of(tree, columns), tk::Font::named(tree.interp(), state->font), item,
                 found->second);
}

void clear(const tk::Treeview& tree) {
  if (const auto state = state_of(tree)) state->rows.clear();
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
