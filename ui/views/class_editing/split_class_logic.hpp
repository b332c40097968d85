#pragma once
// The split-class dialog without its window: the caller's description of the class (SplitModel),
// the groups the dialog holds, how a refill asks the caller for the options and the preview and
// writes them into the view, the group headers, the reactions to a pick, a preset, a swap and a
// typed name, and when an answer may end the dialog. Display-free: the window is a `View`;
// ui/views/class_editing/split_class is the Tk dialog.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/class_plan.hpp"
#include "ui/views/class_editing/pick_list_logic.hpp"

namespace ui::views::split_class_logic {

using core::class_plan::Groups;
using pick_list::Legend;
using pick_list::Options;
using pick_list::Value;

// What the user chose.
inline constexpr std::string_view SPLIT = "split";
inline constexpr std::string_view SAVE = "save";
inline constexpr std::string_view JOIN = "join";

// The fields of each group, in the order the dialog fills them.
inline constexpr std::string_view SUBJECT = "subject";
inline constexpr std::string_view TEACHER = "teacher";
inline constexpr std::string_view ROOM = "room";

// (action or none, groups or none); cancelling gives (none, none).
using Answer = std::pair<std::optional<std::string>, std::optional<Groups>>;

// The caller's description of the class.
struct SplitModel {
  std::string title;
  std::string intro;
  bool editing = false;  // an existing split: group 1 can be changed, OK saves, swap and join offered
  Groups groups{};
  std::vector<std::pair<std::string, std::string>> subjects{};  // (id, name) in display order
  // The teacher options of a group, given its subject and the other group's teacher.
  std::function<Options(const std::string& subject, const std::string& other_teacher)> teachers{};
  // The room options of group 1 or 2 for the groups as they stand.
  std::function<Options(int group, const Groups& groups)> rooms{};
  // (note, warning) for the groups as they stand; a warning blocks OK.
  std::function<std::pair<std::string, std::string>(const Groups& groups)> preview{};
  std::vector<std::pair<std::string, std::string>> presets{};  // pairs of group names
  std::function<Groups(const Groups& groups)> swap{};          // empty: swapping does nothing
  Legend legend{};                                             // for the teacher lists' popups
};

// How the preview line looks: the warning and the note, each only when not empty, one per line;
// in the warning colour with the warning mark while there is a warning (OK disabled then).
struct Preview {
  std::string message;
  std::string colour;  // palette role: "warning" or "text"
  bool mark = false;
  bool ok_enabled = true;
  bool operator==(const Preview&) const = default;
};
Preview preview_of(const std::string& note, const std::string& warning);

// The header of a group (1 or 2): the name as typed, untrimmed but on one line (tabs and line
// breaks as blanks), or "split.group_N" when empty.
std::string header_text(const std::string& typed, int group);

// The dialog's controls as the presenter drives them.
class View {
 public:
  virtual ~View() = default;
  // Writes both name entries (each write reaches `changed` at once, as a typed name does).
  virtual void set_names(const std::string& first, const std::string& second) = 0;
  // The two names as they stand in the entries.
  virtual std::pair<std::string, std::string> names() const = 0;
  // Fills the pick list of a field; `legend` is null for lists without a legend.
  virtual void set_options(std::string_view key, int group, const Options& options, const Value& value,
                           const Legend* legend) = 0;
  // The text of a read-only field (group 1 of a fresh split).
  virtual void set_label(std::string_view key, int group, const std::string& text) = 0;
  // The value of a field's pick list.
  virtual Value picked(std::string_view key, int group) const = 0;
  virtual void set_header(int group, const std::string& text) = 0;
  virtual void show_preview(const Preview& preview) = 0;
  // Ends the dialog.
  virtual void close() = 0;
};

class SplitPresenter {
 public:
  // Holds the model's groups; the view fills nothing until `fill`.
  SplitPresenter(SplitModel model, View& view);

  const SplitModel& model() const { return model_; }
  const Groups& groups() const { return groups_; }
  const Answer& result() const { return result_; }
  // The warning of the last preview (or the failure of the last refill); OK is refused while set.
  const std::string& blocked() const { return blocked_; }
  bool loading() const { return loading_; }
  // Whether a field is a pick list (every field but group 1's in a fresh split).
  bool is_pick_list(int group) const { return model_.editing || group == 2; }

  // Redraws the names, the six fields, the headers and the preview from the groups. The caller's
  // callbacks run in this order: teachers(subject_1, teacher_2), teachers(subject_2, teacher_1),
  // rooms(1), rooms(2), preview. When one of them throws, the refill stops, the dialog refuses OK
  // until a refill succeeds, and the exception goes on to the caller.
  void fill();
  // A name typed: both trimmed names into the groups, the headers retitled; nothing while filling.
  void changed();
  // A pick list's change: its value into the groups and a refill; nothing while filling.
  void picked(std::string_view key, int group);
  // Puts `value` into a field and refills; a subject also clears that group's room.
  void choose(std::string_view key, int group, const Value& value);
  // A preset: both names as given (untrimmed) and a refill.
  void use_names(const std::string& first, const std::string& second);
  // The swap button: the caller's swap and a refill; nothing without one.
  void swap_groups();
  // Ends with an action (none: cancel). Split and save are refused while blocked; false then.
  bool finish(const std::optional<std::string>& action);

 private:
  void retitle();
  void preview();

  SplitModel model_;
  View& view_;
  Groups groups_;
  Answer result_;
  bool loading_ = false;
  std::string blocked_;
};

}  // namespace ui::views::split_class_logic
