#pragma once
// Display-free arithmetic of the widget kit: the flat scrollbar's thumb and pointer actions, the
// scroll frame's wheel steps and its guard against a bar that keeps appearing and disappearing,
// and the progress bar's fill.
#include <optional>
#include <utility>

namespace ui::widgets {

// ---- flat scrollbar ---------------------------------------------------------------------------

// The thumb's start and end along the track, in pixels from the track's start.
struct ThumbSpan {
  double start = 0.0;
  double end = 0.0;
  bool operator==(const ThumbSpan&) const = default;
};

// Whether part of the content lies outside the view (first > 0 or last < 1).
bool scroll_needed(double first, double last);

// The span of the visible part (first × length to last × length), widened to `min_thumb` (never
// more than the track) around its middle when it is shorter, and pushed back inside the track.
ThumbSpan thumb_span(double first, double last, int length, int min_thumb);

// What a press at `position` does: on the thumb (both ends included) it starts a drag; before it
// it scrolls one page back, after it one page forward.
enum class PressAction { Drag, PageBack, PageForward };
PressAction press_action(const ThumbSpan& thumb, double position);

// The view's new start while the thumb is dragged: (position − offset) / length, cut at 0 (not at
// the end). `length` must be positive.
double drag_fraction(double position, double offset, int length);

// ---- scroll frame -----------------------------------------------------------------------------

// Wheel notches are 120 units of delta; the view moves by −delta / 120 "units", truncated toward
// zero (a positive delta, the wheel turned away from the user, scrolls toward the start).
int wheel_units(int delta);

// Counts the changes of the bar's visibility per frame size and per content, and refuses further
// changes once `MAX_FLIPS` were made: showing the bar narrows the content, which may shorten it and
// hide the bar again, without end.
class BarFlipGuard {
 public:
  static constexpr int MAX_FLIPS = 4;
  struct Decision {
    bool change = false;  // show or hide the bar now
    bool warn = false;    // the first refusal of this allowance: report the loop once
  };
  // Whether the bar, `shown` now, is to change to `need` at the frame's size.
  Decision decide(bool need, bool shown, std::pair<int, int> frame_size);
  // New content at the same size gets a new allowance.
  void new_content() { flips_ = 0; }
  int flips() const { return flips_; }

 private:
  std::optional<std::pair<int, int>> flips_for_;
  int flips_ = 0;
};

// ---- progress bar -----------------------------------------------------------------------------

// The fraction kept within 0..1; NaN counts as 1 (it fails both comparisons of the clamp).
double clamp_fraction(double fraction);
// The fill's width: width × fraction to the nearest pixel, halves to the even neighbour.
int fill_width(int width, double fraction);

}  // namespace ui::widgets
