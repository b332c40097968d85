#include "ui/widgets/tree_sort.hpp"

#include <algorithm>

#include "core/project/app_config.hpp"

namespace ui::widgets::tree_sort {

namespace {

core::app_config::Value saved_sorts() {
  core::app_config::Value all = core::app_config::get("list_sort");
  if (!all.is_object()) all = core::app_config::Value::object();
  return all;
}

}  // namespace

TreeSort::TreeSort(const tk::Treeview& tree, std::string name, KeyOf key_of, std::function<void()> on_sorted)
    : tree_(tree), name_(std::move(name)), key_of_(std::move(key_of)), on_sorted_(std::move(on_sorted)) {
  const core::app_config::Value all = saved_sorts();
  auto entry = all.find(name_);
  state_ = parse_saved(entry == all.end() ? nullptr : &*entry);
}

std::shared_ptr<TreeSort> TreeSort::create(const tk::Treeview& tree, std::string name, KeyOf key_of,
                                           std::function<void()> on_sorted) {
  std::shared_ptr<TreeSort> sort(new TreeSort(tree, std::move(name), std::move(key_of), std::move(on_sorted)));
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
  // Read anew, so that the entries other lists wrote meanwhile stay.
  core::app_config::Value all = saved_sorts();
  all[name_] = saved_form(state_);
  core::app_config::update(core::app_config::Value{{"list_sort", all}});
  decorate();
  apply();
  if (on_sorted_) on_sorted_();
}

void TreeSort::apply() {
  if (!state_.column) return;
  const std::vector<std::string> columns = sortable_columns();
  if (std::find(columns.begin(), columns.end(), *state_.column) == columns.end()) return;
  const std::vector<std::string> rows = tree_.children("");
  std::vector<TextKey> keys;
  keys.reserve(rows.size());
  for (const std::string& row : rows) keys.push_back(key_of_(row, *state_.column));
  const std::vector<std::string> order = sorted_rows(rows, keys, state_.reverse);
  if (order == rows) return;
  for (std::size_t i = 0; i < order.size(); ++i) tree_.move(order[i], "", static_cast<int>(i));
}

void TreeSort::decorate() {
  for (const std::string& column : sortable_columns()) {
    const std::string text = tree_.heading_cget(column, "-text").str();
    const std::string wanted = decorated(text, state_.column == column, state_.reverse);
    if (wanted != text) tree_.heading(column, {{"-text", wanted}});
  }
}

}  // namespace ui::widgets::tree_sort
