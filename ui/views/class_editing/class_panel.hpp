#pragma once
// The class panel of the class screens: the tick list of classes above a foldable class detail.
// The detail edits the focused classes of one row (weekly periods, stepped or typed, lesson form
// and doubles, teacher or grade, room, split into groups) and knows nothing of the school: it shows
// the Detail record its screen hands it and reports each user action through one Callbacks member,
// never a value it sets itself. What each control shows comes from class_panel::present. Both are
// made with tk::make<...>(...).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel_logic.hpp"
#include "ui/views/class_editing/pick_list.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

class ClassDetail : public tk::Object {
 public:
  ClassDetail(const tk::Widget& parent, class_panel::Callbacks callbacks, std::string other_icon,
              std::function<std::string()> other_tip, std::string other_label = "classes.label_teacher",
              std::string info_label = {});

  const tk::Widget& widget() const { return frame_; }

  // Fills every control from the record; the changes this causes reach no handler.
  void show(const class_panel::Detail& detail);
  // Re-reads the fixed texts and shows the current record again.
  void retranslate();
  // Unfolds (true) or folds the body and stores the choice in the settings, only when it changes.
  void set_open(bool open);
  bool is_open() const { return is_open_; }
  const class_panel::Detail& shown() const { return shown_; }
  // Whether the record shown has something to edit (no message).
  bool enabled() const { return shown_.message.empty(); }

  // The typeable number: opens the entry over it (false when it cannot be typed or is open), and
  // closes it, handing a confirmed value to periods_to (or telling why not in a notice). Closing
  // answers false when it refused the typed value (no number, or a number the classes cannot take);
  // with `keep_refused` the entry then stays open with that text, focused, for the user to correct
  // it or to put the stored number back with Escape.
  // A number the user kept the classes from taking when asked is refused from then on, without
  // asking again, until it is typed anew or dropped. The entry left while out of sight keeps a text
  // that is no number (see leave_periods).
  bool edit_periods(bool focus = true);
  bool close_periods(bool commit, bool keep_refused = false);
  // Drops the entry, its text and its notice, handing nothing on: for the detail of other classes.
  void drop_typed();
  void notice(const std::string& text);
  const std::string& notice_text() const { return notice_text_; }
  const std::optional<tk::Entry>& periods_editor() const { return periods_editor_; }

  // The parts, for the screens' links and for tests.
  const tk::Widget& fold_button() const { return fold_button_; }
  const tk::Widget& title() const { return title_; }
  const tk::Widget& body() const { return body_; }
  const tk::Widget& periods_value() const { return periods_value_; }
  const tk::Widget& periods_minus() const { return periods_minus_; }
  const tk::Widget& periods_plus() const { return periods_plus_; }
  const tk::Widget& summary() const { return summary_; }
  widgets::Segmented& form() const { return *form_; }
  const tk::Widget& mixed() const { return mixed_; }
  const tk::Widget& doubles_value() const { return doubles_value_; }
  PickList& other() const { return *other_; }
  PickList& room() const { return *room_; }
  const tk::Widget& links() const { return links_; }
  const tk::Widget& split_link() const { return split_link_; }
  const std::optional<tk::Widget>& info_link() const { return info_link_; }
  const std::optional<tk::Widget>& info_value() const { return info_value_; }
  const widgets::Tooltip& notice_tip() const { return *notice_; }

 private:
  class_panel::Context context() const;
  bool typeable() const;
  void paint_periods();
  void hover_periods(bool inside);
  void hide_notice();
  tk::Widget selector_frame(int row);
  tk::Widget step_button(const tk::Widget& parent, const std::string& image, std::function<void()> command);
  const tk::Photo& icon_named(const std::string& name);
  void form_changed();
  // Takes the entry away without handing its text on.
  void drop_periods_editor();
  // The entry's focus loss: commits the number, but keeps a text that is no number open, with its
  // notice, when the field went out of sight.
  void leave_periods();
  // Opens the entry again with `text`, all of it selected.
  void reopen_periods(const std::string& text, bool focus = true);
  void picked();
  void room_picked();
  std::string fit_title(const std::string& text) const;
  // Shows the title cut to its line, or the message wrapped whole.
  void show_title();
  int title_room() const;
  bool title_cut() const;
  void fit_form_rows();

  class_panel::Callbacks callbacks_;
  std::string other_label_;
  class_panel::Detail shown_;
  bool loading_ = false;
  std::function<std::string()> other_tip_;
  std::map<std::string, tk::Photo> images_;
  std::string other_icon_;
  std::map<std::string, tk::Photo> icons_;
  std::string info_label_;

  tk::Widget frame_, fold_button_, title_, body_;
  std::shared_ptr<widgets::Tooltip> title_tip_;
  tk::Widget periods_label_, periods_minus_, periods_value_, periods_plus_, summary_, stepper_;
  std::string summary_full_;
  std::optional<tk::Entry> periods_editor_;
  std::optional<std::string> declined_;
  std::unique_ptr<widgets::Tooltip> notice_;
  tk::Timer notice_job_;
  std::string notice_text_;
  tk::Widget form_label_;
  std::shared_ptr<widgets::Segmented> form_;
  tk::Widget choice_, mixed_, doubles_label_, doubles_minus_, doubles_value_, doubles_plus_;
  bool mixed_shown_ = false, doubles_below_ = false;
  std::optional<tk::Widget> info_caption_, info_value_, info_link_;
  tk::Widget other_icon_label_, other_caption_;
  std::shared_ptr<PickList> other_;
  tk::Widget room_icon_, room_caption_;
  std::shared_ptr<PickList> room_;
  tk::Widget links_, split_link_;
  std::unique_ptr<relayout::Relayout> title_fit_;
  bool is_open_ = true;
};

class ClassPanel : public tk::Object {
 public:
  // The list's settings a screen may choose; the rest are fixed for class rows.
  struct Options {
    std::function<void(const std::string& key)> on_open{};
    std::function<void(const std::vector<std::string>& keys)> on_remove_all{};
    AssignList::RemoveAll remove_all = AssignList::RemoveAll::Hidden;
    bool foot = true;
    std::string other_label = "classes.label_teacher";
    std::string info_label{};
    // The info link's command, when the screen's callbacks leave it unset.
    std::function<void()> info{};
  };

  ClassPanel(const tk::Widget& parent, std::function<void(const std::map<std::string, bool>&)> on_change,
             std::function<void(const std::optional<std::string>&)> on_focus, class_panel::Callbacks callbacks,
             std::string other_icon, std::function<std::string()> other_tip, Options options);
  ClassPanel(const tk::Widget& parent, std::function<void(const std::map<std::string, bool>&)> on_change,
             std::function<void(const std::optional<std::string>&)> on_focus, class_panel::Callbacks callbacks,
             std::string other_icon, std::function<std::string()> other_tip)
      : ClassPanel(parent, std::move(on_change), std::move(on_focus), std::move(callbacks), std::move(other_icon),
                   std::move(other_tip), Options{}) {}

  const tk::Widget& widget() const { return frame_; }
  AssignList& list() const { return *list_; }
  ClassDetail& detail() const { return *detail_; }
  const class_panel::Callbacks& callbacks() const { return callbacks_; }
  // The list's texts, then the detail's.
  void retranslate();

 private:
  tk::Widget frame_;
  class_panel::Callbacks callbacks_;
  std::shared_ptr<ClassDetail> detail_;
  std::shared_ptr<AssignList> list_;
};

}  // namespace ui::views
