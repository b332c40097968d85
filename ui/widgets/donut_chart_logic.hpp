#pragma once
// The donut chart's ring as a picture, without the display: coloured arcs in proportion to their
// weights, clockwise from twelve o'clock, transparent outside the ring and in its hole.
#include <string>
#include <utility>
#include <vector>

#include "core/base/image.hpp"

namespace ui::widgets {

// (weight, "#rrggbb"): only weights above 0 are drawn.
using Segment = std::pair<double, std::string>;

// A size × size picture of a ring `thickness` pixels wide: each positive weight takes its share of
// the circle, in order, from twelve o'clock clockwise; a ring without positive weights is all
// `empty`. Throws colors::ColorError for a colour it cannot read.
core::image::Rgba render_ring(int size, int thickness, const std::vector<Segment>& segments, const std::string& empty);

}  // namespace ui::widgets
