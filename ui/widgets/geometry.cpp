/*
 * Turns view fractions and pointer positions into pixels, actions and scroll steps, and limits how
 * often a bar may flip. Only the flip guard keeps state between calls.
 */
#include "ui/widgets/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace ui::widgets {

bool scroll_needed(double first, double last) { return first > 0.0 || last < 1.0; }

ThumbSpan thumb_span(double first, double last, int length, int min_thumb) {
  const double track = length;
  double a = first * track;
  double b = last * track;
  // With fractions 0.5 to 0.6, length 200 and minimum 28, the raw span 100..120 is widened around
  // 110 to 96..124.
  const double m = std::min<double>(min_thumb, track);
  if (b - a < m) {
    const double c = (a + b) / 2;
    a = std::max(0.0, std::min(track - m, c - m / 2));
    b = a + m;
  }
  return {a, b};
}

PressAction press_action(const ThumbSpan& thumb, double position) {
  if (thumb.start <= position && position <= thumb.end) return PressAction::Drag;
  return position < thumb.start ? PressAction::PageBack : PressAction::PageForward;
}

double drag_fraction(double position, double offset, int length) { return std::max(0.0, (position - offset) / length); }

// Widened before the negation, because negating the lowest int would overflow.
int wheel_units(int delta) { return static_cast<int>(-static_cast<long long>(delta) / 120); }

BarFlipGuard::Decision BarFlipGuard::decide(bool need, bool shown, std::pair<int, int> frame_size) {
  if (frame_size != flips_for_) {
    flips_for_ = frame_size;
    flips_ = 0;
  }
  if (need != shown && flips_ >= MAX_FLIPS) {
    Decision d;
    // Four changes pass; the fifth request warns and lifts the count to five, so later ones are
    // refused silently.
    if (flips_ == MAX_FLIPS) {
      ++flips_;
      d.warn = true;
    }
    return d;
  }
  if (need == shown) return {};
  ++flips_;
  return {.change = true};
}

double clamp_fraction(double fraction) {
  // std::min(1.0, NaN) is 1.0: the comparison NaN < 1.0 fails.
  return std::max(0.0, std::min(1.0, fraction));
}

int fill_width(int width, double fraction) { return static_cast<int>(std::nearbyint(width * clamp_fraction(fraction))); }

}  // namespace ui::widgets
