/*
 * Orders a tree's top-level rows by a stored column and direction. A heading click changes the
 * state, saves it, then updates the arrows and the rows before the owner's callback runs. Both
 * updates read the tree's columns anew, so they follow a changed column set.
 */
#include "ui/widgets/tree_sort.hpp"

#include <algorithm>

namespace ui::widgets::tree_sort {

TreeSort::TreeSort(const tk::Treeview& tree, std::string name, KeyOf key_of, SortStore store,
                   std::function<void()> on_sorted)
    : tree_(tree),
      name_(std::move(name)),
      key_of_(std::move(key_of)),
      store_(std::move(store)),
      on_sorted_(std::move(on_sorted)) {
  state_ = store_.load(name_);
}

std::shared_ptr<TreeSort> TreeSort::create(const tk::Treeview& tree, std::string name, KeyOf key_of, SortStore store,
                                           std::function<void()> on_sorted) {
  std::shared_ptr<TreeSort> sort(
      new TreeSort(tree, std::move(name), std::move(key_of), std::move(store), std::move(on_sorted)));
  for (const std::string& column : sort->sortable_columns())
    tree.heading_command(column, [sort, column] { sort->toggle(column); });
  return sort;
}

std::vector<std::string> TreeSort::sortable_columns() const {
  std::vector<std::string> columns{"#0"};
  for (const std::string& c : tree_.cget("-columns").to_strings()) columns.push_back(c);
  return columns;
}

void TreeSort::toggle(const std::string& column) {
  state_.toggle(column);
  store_.save(name_, state_);
  decorate();
  apply();
  if (on_sorted_) on_sorted_();
}

void TreeSort::apply() {
  if (!state_.column) return;
  const std::vector<std::string> columns = sortable_columns();
  // The stored column may not be among this tree's columns; the rows then keep their order.
  if (std::find(columns.begin(), columns.end(), *state_.column) == columns.end()) return;
  const std::vector<std::string> rows = tree_.children("");
  std::vector<TextKey> keys;
  keys.reserve(rows.size());
  for (const std::string& row : rows) keys.push_back(key_of_(row, *state_.column));
  const std::vector<std::string> order = sorted_rows(rows, keys, state_.reverse);
  if (order == rows) return;
  // Filling positions from 0 upward leaves rows already placed undisturbed: to turn a, b, c into
  // c, b, a, moving c to 0 gives c, a, b, and moving b to 1 gives c, b, a.
  for (std::size_t i = 0; i < order.size(); ++i) tree_.move(order[i], "", static_cast<int>(i));
}

void TreeSort::decorate() {
  for (const std::string& column : sortable_columns()) {
    const std::string text = tree_.heading_cget(column, "-text").str();
    // With no column chosen the comparison is false for every heading, so none counts as sorted.
    const std::string wanted = decorated(text, state_.column == column, state_.reverse);
    if (wanted != text) tree_.heading(column, {{"-text", wanted}});
  }
}

}  // namespace ui::widgets::tree_sort
