#pragma once
// The numbered card of one dashboard step: a flat frame with a one-pixel ring, a head row (number,
// title, a link at the right end on demand) and a status row (state icon and subtitle; while the
// step runs a progress bar in the icon's place and a stop button in the top-right corner). The
// whole card is one click target; its colours follow its state, enabled flag, hover and run (see
// step_card_logic). Made with tk::make<StepCard>(...).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/step_card_logic.hpp"

namespace ui::widgets {

class StepCard : public tk::Object {
 public:
  // The main window's file gate passes over the card and its stop button.
  static constexpr bool needs_file = false;

  StepCard(const tk::Widget& parent, int number, std::function<void()> command);

  const tk::Widget& widget() const { return card_; }

  // Runs the step's command while enabled and not running.
  void invoke();
  // Runs the link's command while enabled, set and shown.
  void invoke_link();
  // `tip` while enabled, else the reason.
  std::string tooltip_text() const;

  // Keeps the reason in every case; repaints only when the flag changes.
  void set_enabled(bool enabled, std::string reason = {});
  void set_state(std::string_view state, std::string_view text);
  // Shows the link with a text (hides it with none); "success-outline" when it generates.
  void set_link(std::string_view text = {}, std::function<void()> command = {}, bool generate = false);
  // Enters, updates or leaves the running display.
  void set_running(bool running, double fraction = 0.0, std::string_view text = {},
                   std::function<void()> on_stop = {}, bool stop_enabled = true);

  bool link_shown() const;
  bool filled() const { return step_card::filled(state_); }
  bool enabled() const { return enabled_; }
  bool running() const { return running_; }
  bool hover() const { return hover_; }
  const std::string& state() const { return state_; }
  const std::string& link_style() const { return link_style_; }
  step_card::Look look() const { return step_card::look(state_, enabled_, hover_, running_); }

  std::string tip;  // the tooltip while enabled
  tk::Widget title_label;
  tk::Widget stop_button;
  tk::Widget number_label, subtitle_label, icon_label, link;
  std::shared_ptr<ProgressBar> progress;

 private:
  void set_hover(bool hover);
  void on_leave();
  void paint();

  tk::Widget card_, texts_, head_, status_;
  std::function<void()> command_, link_command_, stop_command_;
  bool enabled_ = true;
  std::string state_ = std::string(step_card::PENDING);
  std::string reason_;
  bool hover_ = false;
  bool running_ = false;
  std::string link_style_ = "info-outline";
  tk::Photo icon_;
  std::vector<tk::Widget> parts_;
};

}  // namespace ui::widgets
