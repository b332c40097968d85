/*
 * Keeps the fraction apart from the drawing, so that one `draw` serves both a new value and a new
 * canvas size. The fill is a single canvas item, created empty and then only given new
 * coordinates.
 */
#include "ui/widgets/progress_bar.hpp"

#include <algorithm>

#include "ui/look/theme.hpp"
#include "ui/widgets/geometry.hpp"

namespace ui::widgets {

using theme::TOKENS;

ProgressBar::ProgressBar(const tk::Widget& parent, int width, int height, std::string_view color, std::string_view bg) {
  canvas_ = tk::Canvas::create(parent, {{"-width", theme::px(width)},
                                        {"-height", theme::px(height)},
                                        {"-bg", bg.empty() ? std::string_view(TOKENS.surface_alt) : bg},
                                        {"-bd", 0},
                                        {"-highlightthickness", 0}});
  fill_ = canvas_.create_rectangle(0, 0, 0, 0,
                                   {{"-width", 0}, {"-fill", color.empty() ? std::string_view(TOKENS.success) : color}});
  // Redraws on each size change, since the fill's width in pixels depends on the canvas as well as
  // on the fraction.
  canvas_.bind("<Configure>", [this](const tk::Event&) { draw(); });
}

void ProgressBar::set_fraction(double fraction) {
  fraction_ = clamp_fraction(fraction);
  draw();
}

void ProgressBar::draw() {
  // Before the bar is mapped Tk reports a size of 1: the configured size applies then.
  const int width = std::max<int>(canvas_.width(), static_cast<int>(canvas_.cget("-width").to_int()));
  const int height = std::max<int>(canvas_.height(), static_cast<int>(canvas_.cget("-height").to_int()));
  canvas_.coords(fill_, {0, 0, static_cast<double>(fill_width(width, fraction_)), static_cast<double>(height)});
}

}  // namespace ui::widgets
