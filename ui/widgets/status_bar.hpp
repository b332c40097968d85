#pragma once
// The bar along the bottom of the main window: quick checks on the left (a tick, a warning triangle
// or, with nothing to check yet, a muted sign, and a short text each, thin lines between them), and on the right the time of the last
// save, a dot in the colour of the state and the state word. It shows what it is told.
// Made with tk::make<StatusBar>(...).
#include <optional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/status_bar_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {

class StatusBar : public tk::Object, public Translatable {
 public:
  using Check = status_bar::Check;
  explicit StatusBar(const tk::Widget& parent);
  const tk::Widget& widget() const { return frame_; }

  // Keeps its own copy of the checks and renders them at once, calling each. A check's exception
  // reaches the caller, with the checks before it rendered.
  void set_checks(std::vector<Check> checks);
  void set_last_saved(const std::optional<core::date_format::DateTime>& when, bool has_file = true);
  // READY, SOLVING or UNSAVED.
  void set_state(std::string_view state);
  std::string state_text() const { return state_label_.cget_str("-text"); }
  // The whole saving time, also while the bar shows it cut.
  std::string saved_text() const { return saved_full_; }
  void retranslate() override;

  const tk::Widget& checks_frame() const { return checks_frame_; }
  const tk::Canvas& dot() const { return dot_; }
  // The dot's fill colour.
  std::string dot_color() const;

 private:
  void render_checks();
  void render_saved();
  void render_state();
  // Cuts the texts to the room the bar leaves them: the screen's own checks first, from the last of
  // them back, then the saving time, and the last check (the timetable's state) only when nothing
  // else is left to cut.
  void fit_checks();
  int label_pad() const;

  tk::Widget frame_;
  std::vector<Check> checks_;
  std::optional<core::date_format::DateTime> last_saved_;
  bool has_file_ = false;
  std::string state_ = std::string(status_bar::READY);
  tk::Widget checks_frame_;
  tk::Widget state_label_;
  tk::Canvas dot_;
  long long dot_item_ = 0;
  tk::Widget saved_label_;
  std::string saved_full_;
  tk::Widget inner_;
  std::vector<tk::Widget> check_labels_;
  // Each check's picture and the line before it (none before the first): kept from one set of
  // checks to the next, which only changes their pictures and texts.
  std::vector<tk::Widget> check_icons_, check_lines_;
  // Takes down the widgets of the checks from `count` on and the lines from `lines` on.
  void keep_checks(std::size_t count, std::size_t lines);
  std::vector<std::string> check_texts_;
};

}  // namespace ui::widgets
