#pragma once
// The log console panel: one coloured line per entry, newest at the bottom, under a header with a
// title, a level filter and a few buttons. The entries live in LogModel; the panel draws the ones
// that pass the filter, follows new lines while the view is at its end, and folds its body away.
// Made with tk::make<LogConsole>(...).
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/params.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/log_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {

class Choice;
class FlatScrollbar;
class Tooltip;

// Design pixels left free below the body.
inline constexpr int BODY_GAP = 8;

class LogConsole : public tk::Object, public Translatable {
 public:
  struct Options {
    int height = 7;  // visible text lines
    std::string icon_name = "terminal";
    std::set<std::string> controls{"copy", "clear", "save", "toggle"};
    bool highlight = false;  // names, numbers and days or periods in their own colours
    bool narrow = false;     // smaller title, no icon, no level label, narrower filter and text
    bool level_label = true;
    bool stacked = false;  // buttons and filter on a second row
  };

  LogConsole(const tk::Widget& parent, std::string title_key, Options options);
  LogConsole(const tk::Widget& parent, std::string title_key) : LogConsole(parent, std::move(title_key), Options{}) {}
  ~LogConsole() override;

  const tk::Widget& widget() const { return frame_; }

  // Stores an entry and shows its line when it passes the filter (see LogModel::log).
  void log(std::string key, std::string_view level = "INFO", core::Params params = {},
           std::optional<core::date_format::DateTime> when = std::nullopt, std::any target = {});
  void clear();
  // The whole log on the clipboard (hidden entries included).
  void copy();
  // The whole log to a text file the user picks (UTF-8, line feeds); nothing without entries.
  void save();
  // Hands the target to on_target, when it is set.
  void follow(const std::any& target);
  std::function<void(const std::any&)> on_target;

  const LogModel& model() const { return model_; }
  std::size_t entry_count() const { return model_.entry_count(); }
  std::vector<std::any> targets() const { return model_.targets(); }
  std::string as_text() const { return model_.as_text(); }

  int visible_lines() const { return lines_; }
  void set_visible_lines(int lines);
  bool collapsed() const { return collapsed_; }
  bool user_toggled() const { return user_toggled_; }
  void set_collapsed(bool collapsed);
  // Requested size of the header alone (the second row of a stacked panel not included).
  int header_width() const;
  int header_height() const;
  // Pixel height of the body for that many text lines, the gap below it included.
  int body_height(int lines) const;

  void retranslate() override;

  // The widgets, for hosts and tests.
  const tk::Widget& text_widget() const { return text_; }
  const tk::Widget& toggle_button() const { return toggle_; }
  Choice& filter() const { return *filter_; }
  bool scroll_pending() const { return scroll_pending_; }
  // How many link tags were made so far (names stay unique for the panel's lifetime).
  std::uint64_t links_made() const { return links_; }

 private:
  // What one shown entry occupies in the text.
  struct Shown {
    int lines = 1;
    std::optional<std::string> link;  // its link tag
    std::vector<tk::Obj> scripts;     // the link's bound callbacks
  };

  void append(const LogEntry& entry);
  // The width of a line of the text box, in pixels; a piece of an entry with its words wider than
  // a line broken after the marks that part them.
  int line_width() const;
  std::string broken(const std::string& piece);
  void width_changed();
  void render_all();
  void drop_first_shown();
  void forget_link(Shown& shown);
  void scroll_to_end();
  // Brings the newest line into view; whether it is in view (`bottom`: the view's lower fraction).
  void show_end();
  bool shows_end(double bottom) const;
  void pack_body();
  void user_toggle();
  void set_toggle_text();
  void filter_changed();

  Options options_;
  LogModel model_;
  tk::Widget frame_, header_, bar_, body_, text_, toggle_;
  tk::Photo icon_;
  std::shared_ptr<Choice> filter_;
  std::shared_ptr<FlatScrollbar> scrollbar_;
  std::deque<Shown> shown_;
  // The line width the shown entries were broken for, and the widest word among them: a change of
  // the width draws them again only where a word is wider than the line, before or after.
  int broken_width_ = 0;
  int widest_word_ = 0;
  std::uint64_t links_ = 0;
  bool scroll_pending_ = false;
  tk::Timer scroll_timer_;
  int lines_ = 7;
  bool collapsed_ = false;
  bool user_toggled_ = false;
};

}  // namespace ui::widgets
