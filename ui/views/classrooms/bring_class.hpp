#pragma once
// The bring-class picker: a search box over a table of the classes a room may take (subject,
// grade, where the class is now), OK and Cancel. It returns the key of the class chosen, or none;
// it changes nothing itself. What it offers and how the search matches come from
// bring_class_logic. The `responder` hook, unset by default, answers in place of the dialog when
// set (tests): it gets the offers and its answer is returned unchanged.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/classrooms/bring_class_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::bring_class {

using Responder = std::function<std::optional<std::string>(const std::vector<Option>& options)>;
inline Responder responder;

class BringClassDialog : public widgets::Modal {
 public:
  BringClassDialog(const tk::Widget& parent, std::string_view title, std::vector<Option> options);

  // The key accepted; none until then, and after Cancel, Escape or the close control.
  const std::optional<std::string>& result() const { return result_; }
  // The offer of the first selected row; none without a selection.
  std::optional<Option> chosen() const;

  const tk::Variable& search_var() const { return search_var_; }
  const tk::Entry& search() const { return search_; }
  const tk::Treeview& table() const { return table_; }
  const tk::Widget& empty() const { return empty_; }
  const tk::Widget& ok() const { return ok_; }

 private:
  void _fill();
  void _to_table();
  void _refresh();
  void _accept();

  std::optional<std::string> result_;
  std::vector<Option> _options;
  // Tk's own row ids -> the offer's position; class keys never name a row.
  std::map<std::string, std::size_t> _by_row;
  tk::Photo _search_image;
  tk::Variable search_var_;
  tk::Entry search_;
  tk::Treeview table_;
  tk::Widget empty_;
  tk::Widget ok_;
  tk::Timer focus_idle_;
  // The idle focus call holds this weakly: the dialog may be gone by then.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The key of the class chosen, or none.
std::optional<std::string> ask(const tk::Widget& parent, std::string_view title, const std::vector<Option>& options);

}  // namespace ui::views::bring_class
