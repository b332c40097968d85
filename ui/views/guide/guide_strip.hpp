#pragma once
// The guide strip: the band under the header that shows the running guide's step. Open, it holds
// the mascot, a head row (step counter, step name, one dot per step), the step's text, a row with
// what is still missing (or a note), the step's own actions and the buttons Back, Next, Exit and
// fold; folded, a small mascot, one line and Next and fold. It decides nothing: every press becomes
// a call of one of its Callbacks, and the guide answers with a new `show`. The owner packs and
// unpacks it. Made with tk::make<GuideStrip>(...).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/views/guide/guide_strip_logic.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

class GuideStrip : public tk::Object {
 public:
  using Action = guide_strip::Action;
  using Callbacks = guide_strip::Callbacks;
  using StripView = guide_strip::StripView;

  // Throws std::invalid_argument when a callback is missing.
  GuideStrip(const tk::Widget& parent, Callbacks callbacks);
  ~GuideStrip() override { release_job_.cancel(); }

  const tk::Widget& widget() const { return frame_; }

  // Shows the step in the open look or the folded one; each call replaces what the last one showed.
  // May be called from a command of one of the strip's own action widgets, which it destroys.
  void show(const StripView& view, bool folded);
  // The view last shown; none before the first `show`.
  const std::optional<StripView>& view() const { return view_; }
  bool folded() const { return folded_; }
  // The widget of each action shown, by action id (empty while folded).
  const std::map<std::string, tk::Widget>& action_widgets() const { return action_widgets_; }

  // While folded, asks for the open look; otherwise nothing.
  void open_from_line();
  // Fits the long texts' wrap lengths to the text column's width.
  void wrap();
  // Keeps the open text column as high as its tallest step asks, so that nothing under it moves.
  void keep_height();

  const widgets::Tooltip& dot_tip() const { return *dot_tip_; }
  const widgets::Tooltip& next_tip() const { return *next_tip_; }

  tk::Widget tavi_label, text_column, buttons, head;
  tk::Widget counter_label, name_label;
  tk::Canvas dots;
  tk::Widget dots_ring;  // the frame round the dots, its ring shown while they hold the focus
  tk::Widget text_label, missing_row, missing_icon, missing_label;
  tk::Widget line_label, line_missing;
  tk::Widget step_buttons, back_button, next_button, exit_button, fold_button;

 private:
  void draw_dots(const std::vector<guide_strip::Dot>& list);
  void on_dot_click(const tk::Event& e);
  void on_dot_motion(const tk::Event& e);
  void leave_dots();
  // Jumps to the step `by` dots from the current one, when there is one.
  void step_dots(int by);
  tk::Widget make_action(const Action& action);
  // Runs `action` on the button's command, once per click however fast the clicks.
  void once_per_gesture(const tk::Widget& button, std::function<void()> action);
  const tk::Widget& button(std::string_view name) const;
  const tk::Widget& row(std::string_view name) const;

  tk::Widget frame_;
  Callbacks callbacks_;
  std::optional<StripView> view_;
  bool folded_ = false;
  // Where the pointer pressed one of the step buttons, until the release's turn is over.
  std::optional<std::pair<int, int>> pressed_at_;
  tk::Timer release_job_;
  std::map<std::string, tk::Widget> action_widgets_;
  std::unique_ptr<widgets::Tooltip> dot_tip_;
  std::shared_ptr<widgets::Tooltip> next_tip_;
  std::vector<guide_strip::DotSpan> dot_spans_;
  std::vector<guide_strip::Dot> dot_list_;  // keys and tips of the dots drawn
  guide_strip::DotHover hover_;
  std::optional<tk::Photo> tavi_photo_;
  tk::Photo missing_photo_, fold_photo_;
};

}  // namespace ui::views
