#pragma once
// The assign-teachers dialog: one row per section and subject whose classes have no teacher, each
// with its label, a choice of the able teachers (or none) starting on the proposed one, and the
// reason when nobody was proposed; a summary line, OK and Cancel. It knows nothing of the school:
// it is given finished rows and answers the teacher chosen for each row.
//
// The `responder` hook, unset by default, answers in place of the dialog when set (tests): it gets
// the rows and its answer is returned unchanged; no window is made.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/grades_classes/assign_teachers_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class Choice;
class FlatScrollbar;
}  // namespace ui::widgets

namespace ui::views::assign_teachers {

using Responder = std::function<std::optional<Answer>(const std::vector<AssignRow>& rows)>;
inline Responder responder;

class AssignTeachersDialog : public widgets::Modal {
 public:
  AssignTeachersDialog(const tk::Widget& parent, std::vector<AssignRow> rows);
  ~AssignTeachersDialog() override;

  // None until OK is pressed.
  const std::optional<Answer>& result() const { return result_; }
  const std::vector<AssignRow>& rows() const { return rows_; }
  // The choice of each row, by the row's key.
  const std::map<Key, std::shared_ptr<widgets::Choice>>& choices() const { return choices_; }
  const tk::Canvas& canvas() const { return canvas_; }
  const widgets::FlatScrollbar& bar() const { return *bar_; }
  const tk::Widget& inner() const { return inner_; }
  const tk::Widget& summary_label() const { return summary_; }
  // The problem label of each row that has a problem, by the row's key.
  const std::map<Key, tk::Widget>& problems() const { return problems_; }
  const tk::Widget& ok() const { return ok_; }
  const tk::Widget& cancel() const { return cancel_; }

  // The OK button's command: keeps the answer of every choice and closes the window.
  void _accept();

 private:
  std::vector<AssignRow> rows_;
  std::optional<Answer> result_;
  std::map<Key, std::shared_ptr<widgets::Choice>> choices_;
  std::map<Key, tk::Widget> problems_;
  tk::Canvas canvas_;
  std::shared_ptr<widgets::FlatScrollbar> bar_;
  tk::Widget inner_;
  tk::Widget summary_;
  tk::Widget ok_;
  tk::Widget cancel_;
};

// The teacher chosen for each row ("" for none), or none after Cancel, Escape or closing the window.
std::optional<Answer> ask(const tk::Widget& parent, const std::vector<AssignRow>& rows);

}  // namespace ui::views::assign_teachers
