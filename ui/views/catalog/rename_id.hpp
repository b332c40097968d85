#pragma once
// The rename-identifier dialog: the user types a new identifier for a catalog entity. The entry
// starts with the current id, all of it selected; every change is judged through the caller's
// problem callback, whose message shows under the entry in the danger colour, and only a new,
// non-empty id without problem can be confirmed. The answer is the id without blanks around it,
// or none when the dialog is cancelled or closed.
//
// `responder`, unset by default, answers in place of the dialog when set (tests): it gets the
// current id, and its answer is returned unchanged, without a window and without the check.
#include <functional>
#include <optional>
#include <string>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/catalog/rename_id_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::rename_id {

using Responder = std::function<std::optional<std::string>(const std::string& current)>;
inline Responder responder;

class RenameDialog : public widgets::Modal {
 public:
  RenameDialog(const tk::Widget& parent, const std::string& current, Problem problem);

  const std::optional<std::string>& answer() const { return answer_; }
  const tk::Entry& entry() const { return entry_; }
  const tk::Variable& value() const { return var_; }
  const tk::Widget& hint() const { return hint_; }
  const tk::Widget& confirm() const { return accept_; }
  const tk::Widget& cancel() const { return cancel_; }

  // Judges the entry, updates the hint and the confirm button; true when the id may be confirmed.
  bool check();
  // Takes the entry's id when it may be confirmed, and closes the dialog.
  void choose();

 private:
  std::optional<std::string> answer_;
  std::string current_;
  Problem problem_;
  tk::Variable var_;
  tk::Entry entry_;
  tk::Widget hint_;
  tk::Widget accept_;
  tk::Widget cancel_;
};

// Asks for a new id of an entity whose id is `current`; none when cancelled or closed.
std::optional<std::string> ask(const tk::Widget& parent, const std::string& current, Problem problem);

}  // namespace ui::views::rename_id
