#pragma once
// The recess groups editor shown in place of the school day's table while each level group keeps
// recesses of its own: one box per group, stacked in a scroll frame. A box has the group's levels as
// its title, buttons that add or remove a teaching period, and a table of the group's day with the
// name, start, end and length as text fields and, for each teaching period, a box that makes it one
// of the group's recesses. Every change goes back through the Actions; `show` rebuilds every box.
// Made with tk::make<PeriodGroups>(...).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/school_day/period_groups_logic.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace ui::views {

using core::school_day::Levels;

// What the boxes hand back. The row index is the row's position in the whole day; the text of
// `set_value` is stripped. The results are the owner's answer; the editor does not read them.
struct Actions {
  std::function<bool(std::size_t index, std::string_view column, const std::string& text)> set_value;
  std::function<bool(const Levels& group, const std::string& period_id)> toggle_break;
  std::function<bool(const Levels& group)> add;
  std::function<bool(const Levels& group)> remove;
};

// One level group's box. Made only by PeriodGroups::show.
class GroupEditor : public tk::Object {
 public:
  struct Field {
    tk::Entry entry;
    std::string original;  // the text last shown or committed
  };

  // What the box asks of the boxes together: whether the focus is on an add or remove button of
  // any box, and to commit the field still being typed in any box (which may rebuild every box).
  struct Owner {
    std::function<bool()> button_focused;
    std::function<void()> commit_typed;
  };

  GroupEditor(const tk::Widget& parent, Levels group, const std::vector<core::school_day::Draft>& rows,
              const core::school_day::RecessMap& recess, const std::set<int>& problems, bool editable,
              Actions actions, Owner owner = {});

  const tk::Widget& widget() const { return frame_; }
  const Levels& group() const { return group_; }

  // Commits the field of (row index, column): a stripped text that differs from the field's
  // original becomes the original and goes to set_value, and the event stops there; otherwise
  // nothing is called and the event goes on.
  tk::Flow commit(std::size_t index, const std::string& column);
  // Escape in the field of (row index, column): its original text shown again, selected.
  void revert(std::size_t index, const std::string& column);

  tk::Widget title, add_button, remove_button;
  std::map<std::pair<std::size_t, std::string>, Field> entries;
  // Period id -> its recess box and the box's variable ("1" ticked); the variables go with the box.
  std::map<std::string, std::pair<tk::Widget, tk::Variable>> breaks;
  std::vector<std::string> names;

 private:
  // The add or remove button's command: the field being typed is committed first, then `act`.
  void press(std::function<bool(const Levels&)> Actions::*act);

  tk::Widget frame_;
  Levels group_;
  Actions actions_;
  Owner owner_;
};

class PeriodGroups : public widgets::ScrollFrame {
 public:
  PeriodGroups(const tk::Widget& parent, Actions actions);

  // Destroys every box and builds one per group, in order, then lays the scroll area out again.
  void show(const std::vector<core::school_day::Draft>& rows, const core::school_day::RecessMap& recess,
            const std::vector<Levels>& groups, const std::set<int>& problems, bool editable);

  const std::vector<std::shared_ptr<GroupEditor>>& editors() const { return editors_; }
  // Commits the field whose text differs from what it last showed, as leaving it does (each field
  // left commits, so at most one differs; a field left for an add or remove button is committed by
  // the button's command, before its own action).
  void commit_typed();
  // Whether the focus is on the add or remove button of a box.
  bool button_focused() const;

 private:
  Actions actions_;
  std::vector<std::shared_ptr<GroupEditor>> editors_;
};

}  // namespace ui::views
