#pragma once
// The toast's states without the display: idle, a plain toast that hides itself after VISIBLE_MS,
// or an offer (a message with action buttons and a close link) that stays until it is hidden.
// The Tk toast (ui/widgets/toast) draws what this model asks for and runs its timer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::widgets {

inline constexpr int VISIBLE_MS = 3200;

// Where the toast sits: its bottom-right corner this far (design pixels) from the window's.
inline constexpr int TOAST_RIGHT = 18;
inline constexpr int TOAST_BOTTOM = 44;

// The accent of a plain toast's level: the success colour for "OK", warning for "WARN", danger for
// "ERROR", primary for anything else (exact comparison).
std::string toast_accent(std::string_view level);

// An offer's parts: each source is read anew at every drawing, so a redraw shows the new language.
struct OfferAction {
  std::function<std::string()> label;
  std::function<void()> command;
};
struct Offer {
  std::function<std::string()> text;
  std::vector<OfferAction> actions;
  std::function<std::string()> close;
};

// What an offer looks like once its sources are read.
struct OfferPage {
  std::string text;
  std::vector<std::string> labels;  // one per action, in order
  std::string close;
  std::string accent;
};

// What the model needs of the screen and the clock.
class ToastSurface {
 public:
  virtual ~ToastSurface() = default;
  virtual void draw_toast(const std::string& text, const std::string& accent) = 0;
  virtual void draw_offer(const OfferPage& page) = 0;
  // Removes what is drawn (nothing drawn: nothing happens).
  virtual void remove() = 0;
  virtual std::uint64_t after(int ms, std::function<void()> fn) = 0;
  virtual void cancel(std::uint64_t job) = 0;
};

class ToastModel {
 public:
  explicit ToastModel(ToastSurface& surface) : surface_(surface) {}
  ToastModel(const ToastModel&) = delete;
  ToastModel& operator=(const ToastModel&) = delete;

  // Replaces whatever is shown by a plain toast, hidden VISIBLE_MS later.
  void show(const std::string& text, std::string_view level = "OK");
  // Replaces whatever is shown by an offer, which never hides by itself.
  void offer(Offer offer);
  // Removes whatever is shown and forgets the offer; safe when nothing is shown.
  void hide();
  // Redraws a shown offer with its texts read anew; nothing otherwise.
  void retranslate();
  // A click on the offer's action `index`: the offer is hidden first, then the action's command runs.
  void click(std::size_t index);

  const std::string& text() const { return text_; }
  bool showing_offer() const { return offer_.has_value(); }
  bool timer_pending() const { return job_.has_value(); }
  // The offer's action labels as last drawn, in order; empty when no offer is shown.
  const std::vector<std::string>& action_labels() const { return labels_; }

 private:
  void draw_offer();

  ToastSurface& surface_;
  std::string text_;
  std::optional<Offer> offer_;
  std::optional<std::uint64_t> job_;
  std::vector<std::string> labels_;
};

}  // namespace ui::widgets
