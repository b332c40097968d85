/*
 * Keeps the two groups of the split dialog in step with its window. Each pick, preset or swap
 * works out new groups, stores them and redraws everything through fill, while a typed name
 * touches only the groups and the headers. fill asks the model's callbacks for the options, writes
 * them to the view and then previews. Two members tie the steps together: loading_ silences the
 * view's change reports during a refill, and blocked_ carries the last warning to finish, which
 * refuses to split or save while it is set.
 */
#include "ui/views/class_editing/split_class_logic.hpp"

#include <map>

#include "core/base/scoped_flag.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::split_class_logic {

using core::i18n::t;
using pick_list::PickOption;

namespace {

std::string label_of(const Options& options, const Value& value) {
  for (const PickOption& o : options)
    if (o.value == value) return o.label;
  return {};
}

}  // namespace

Preview preview_of(const std::string& note, const std::string& warning) {
  Preview p;
  p.message = warning;
  // The line break goes in only between two texts, so a note without a warning does not start with
  // an empty line.
  if (!note.empty()) p.message += (p.message.empty() ? "" : "\n") + note;
  p.colour = warning.empty() ? "text" : "warning";
  p.mark = !warning.empty();
  p.ok_enabled = warning.empty();
  return p;
}

std::string header_text(const std::string& typed, int group) {
  return typed.empty() ? t("split.group_" + std::to_string(group)) : core::text::one_line(typed);
}

SplitPresenter::SplitPresenter(SplitModel model, View& view)
    : model_(std::move(model)), view_(view), groups_(model_.groups) {}

void SplitPresenter::fill() {
  try {
    {
      // Writing the names makes the view call changed at once. Without the flag, the first write
      // would read the second entry's old text back into groups_ while its labels are still being
      // passed. The inner block drops the flag before the preview, and so does a throw.
      const core::ScopedFlag guard(loading_);
      view_.set_names(groups_.label_1, groups_.label_2);
      Options subjects;
      std::map<std::string, std::string> names;
      for (const auto& [id, name] : model_.subjects) {
        subjects.push_back({id, name});
        names[id] = name;
      }
      // Each list depends on the other group's teacher, so a pick in one group can alter the
      // choices of both.
      const Options teachers_1 = model_.teachers(groups_.subject_1, groups_.teacher_2);
      const Options teachers_2 = model_.teachers(groups_.subject_2, groups_.teacher_1);
      const Options rooms_1 = model_.rooms(1, groups_);
      const Options rooms_2 = model_.rooms(2, groups_);
      struct Field {
        std::string_view key;
        int group;
        const Options& options;
        Value value;
      };
      const Field fields[] = {
          {SUBJECT, 1, subjects, groups_.subject_1},   {SUBJECT, 2, subjects, groups_.subject_2},
          {TEACHER, 1, teachers_1, groups_.teacher_1}, {TEACHER, 2, teachers_2, groups_.teacher_2},
          {ROOM, 1, rooms_1, groups_.room_1},          {ROOM, 2, rooms_2, groups_.room_2},
      };
      for (const Field& f : fields) {
        if (is_pick_list(f.group)) {
          view_.set_options(f.key, f.group, f.options, f.value, f.key == TEACHER ? &model_.legend : nullptr);
        } else if (f.key == SUBJECT) {
          // Only group 1 gets labels, so its subject is the one to look up; an unknown id is shown
          // as it is.
          const auto it = names.find(groups_.subject_1);
          view_.set_label(f.key, f.group, it == names.end() ? groups_.subject_1 : it->second);
        } else {
          view_.set_label(f.key, f.group, label_of(f.options, f.value));
        }
      }
      retitle();
    }
    preview();
  } catch (...) {
    // OK must not confirm groups that were never previewed; the next refill that succeeds lifts it.
    blocked_ = t("split.refill_failed");
    view_.show_preview({blocked_, "warning", true, false});
    throw;
  }
}

void SplitPresenter::preview() {
  const auto [note, warning] = model_.preview(groups_);
  view_.show_preview(preview_of(note, warning));
  blocked_ = warning;
}

void SplitPresenter::retitle() {
  const auto [first, second] = view_.names();
  view_.set_header(1, header_text(first, 1));
  view_.set_header(2, header_text(second, 2));
}

void SplitPresenter::changed() {
  if (loading_) return;
  const auto [first, second] = view_.names();
  // Edited as a copy and moved in at the end, so a throw on the way leaves groups_ whole.
  Groups next = groups_;
  // One-line names: pasted tabs and line breaks are blanks.
  next.label_1 = core::text::strip(core::text::one_line(first));
  next.label_2 = core::text::strip(core::text::one_line(second));
  groups_ = std::move(next);
  retitle();
}

void SplitPresenter::picked(std::string_view key, int group) {
  if (loading_) return;
  choose(key, group, view_.picked(key, group));
}

void SplitPresenter::choose(std::string_view key, int group, const Value& value) {
  // An empty pick is stored as "" for a subject or teacher, but stays no value for a room.
  Groups next = groups_;
  const bool first = group == 1;
  if (key == SUBJECT) {
    (first ? next.subject_1 : next.subject_2) = value.value_or("");
    (first ? next.room_1 : next.room_2) = std::nullopt;
  } else if (key == TEACHER) {
    (first ? next.teacher_1 : next.teacher_2) = value.value_or("");
  } else if (key == ROOM) {
    (first ? next.room_1 : next.room_2) = value;
  }
  groups_ = std::move(next);
  fill();
}

void SplitPresenter::use_names(const std::string& first, const std::string& second) {
  Groups next = groups_;
  next.label_1 = first;
  next.label_2 = second;
  groups_ = std::move(next);
  fill();
}

void SplitPresenter::swap_groups() {
  if (!model_.swap) return;
  groups_ = model_.swap(groups_);
  fill();
}

bool SplitPresenter::finish(const std::optional<std::string>& action) {
  // Joining and cancelling pass even while a warning stands.
  if (action && (*action == SPLIT || *action == SAVE) && !blocked_.empty()) return false;
  // Reads the entries once more, so that the answer carries the names as they stand at closing.
  changed();
  result_ = action ? Answer{action, groups_} : Answer{};
  view_.close();
  return true;
}

}  // namespace ui::views::split_class_logic
