#pragma once
// The level-groups dialog: one row per level with a choice of group number; levels given the same
// number share one day and one set of recesses. It returns the grouping (groups in ascending order
// of their numbers, levels in the order offered), or none when cancelled or closed.
//
// `responder`, unset by default, answers in place of the dialog when set (tests): it gets the
// levels offered and the current grouping, and no window is built.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/school_day/level_groups_logic.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class Choice;
}

namespace ui::views::level_groups {

using Responder = std::function<std::optional<Grouping>(const Levels& levels, const Grouping& current)>;
inline Responder responder;

class LevelGroupsDialog : public widgets::Modal {
 public:
  LevelGroupsDialog(const tk::Widget& parent, const Levels& levels, const Grouping& current);

  // The grouping chosen with OK; none until then.
  const std::optional<Grouping>& result() const { return result_; }
  // Takes the grouping the choices make and closes.
  void accept();

  // Each offered level's group-number choice, in the order offered.
  std::vector<std::pair<core::Level, std::shared_ptr<widgets::Choice>>> choices;
  tk::Widget ok, cancel;

 private:
  std::optional<Grouping> result_;
};

// Asks how the levels group; none when cancelled or closed.
std::optional<Grouping> ask(const tk::Widget& parent, const Levels& levels, const Grouping& current);

}  // namespace ui::views::level_groups
