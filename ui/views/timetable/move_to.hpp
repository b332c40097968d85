#pragma once
// The move-to dialog: moves the selected block to a day and a teaching period picked from two
// lists, as an alternative to dragging its chip. The caller passes the drop target of every slot
// and the function that describes a target; the dialog shows that text for the slot picked, lets
// the user confirm only a slot that accepts a drop, and returns the slot, or none when cancelled.
// It changes nothing itself. The `responder` hook, unset by default, answers in place of the
// dialog when set (tests): it gets the targets and its answer is returned unchanged.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/timetable/move_to_logic.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::views::move_to {

using SlotKey = move_to_logic::SlotKey;
using Targets = move_to_logic::Targets;
using Describe = move_to_logic::Describe;
using Periods = move_to_logic::Periods;
using Responder = std::function<std::optional<SlotKey>(const Targets& targets)>;
inline Responder responder;

class MoveToDialog : public widgets::Modal {
 public:
  MoveToDialog(const tk::Widget& parent, std::string_view title, const std::vector<std::string>& days,
               const Periods& periods, Targets targets, Describe describe, const std::optional<SlotKey>& current);

  // The slot confirmed; none until then and after a cancel.
  const std::optional<SlotKey>& result() const { return result_; }
  // The (day key, period id) picked in the two lists (none where a list has no option).
  std::pair<std::optional<std::string>, std::optional<std::string>> chosen() const;

  widgets::Choice& day() const { return *day_; }
  widgets::Choice& period() const { return *period_; }
  const tk::Widget& status() const { return status_; }
  const tk::Widget& ok() const { return ok_; }

 private:
  void refresh();
  void accept();

  std::optional<SlotKey> result_;
  Targets targets_;
  Describe describe_;
  std::shared_ptr<widgets::Choice> day_;
  std::shared_ptr<widgets::Choice> period_;
  tk::Widget status_;
  tk::Widget ok_;
};

// The slot picked, or none for Cancel, Escape or the window's close control.
std::optional<SlotKey> ask(const tk::Widget& parent, std::string_view title, const std::vector<std::string>& days,
                           const Periods& periods, const Targets& targets, const Describe& describe,
                           const std::optional<SlotKey>& current);

}  // namespace ui::views::move_to
