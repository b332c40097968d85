#pragma once
// Sortable columns for a ttk Treeview: a click on a heading sorts the top-level rows by that
// column, a second click reverses the order, and the sorted heading carries an arrow. The column
// and direction are kept in the owner's store under the list's name (the program's store keeps them
// in the settings), so a list comes back sorted the same way. How rows compare is the owner's key function;
// `text_key` (sort_key.hpp) orders cell texts number-aware ("Room 2" before "Room 10").
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/sort_key.hpp"

namespace ui::widgets::tree_sort {

class TreeSort : public std::enable_shared_from_this<TreeSort> {
 public:
  // The key of a row (its item id) for a column ("#0" or a column id).
  using KeyOf = std::function<TextKey(const std::string& row, const std::string& column)>;

  // Reads the state of `name` from the store and sets the commands of every heading ("#0" and the
  // columns); the headings keep the object alive. Neither sorts nor marks a heading: the owner
  // calls `decorate` once it has set the heading texts and `apply` once it has filled the rows.
  static std::shared_ptr<TreeSort> create(const tk::Treeview& tree, std::string name, KeyOf key_of, SortStore store,
                                          std::function<void()> on_sorted = {});

  // A click on the heading of `column`: new state, kept in the store at once; then decorate, apply,
  // on_sorted.
  void toggle(const std::string& column);
  // Puts the top-level rows in the sorted order (moves nothing when they already are).
  void apply();
  // Brings every heading's arrow in line with the state (call after setting heading texts anew).
  void decorate();

  const std::optional<std::string>& column() const { return state_.column; }
  bool reverse() const { return state_.reverse; }
  const std::string& name() const { return name_; }
  // "#0" followed by the tree's columns, read anew.
  std::vector<std::string> sortable_columns() const;

 private:
  TreeSort(const tk::Treeview& tree, std::string name, KeyOf key_of, SortStore store, std::function<void()> on_sorted);

  tk::Treeview tree_;
  std::string name_;
  KeyOf key_of_;
  SortStore store_;
  std::function<void()> on_sorted_;
  SortState state_;
};

}  // namespace ui::widgets::tree_sort
