/*
 * Keeps one image item and two text items on a canvas for the chart's whole life and changes only
 * their options. The constructor makes them blank, set_segments swaps the picture, and set_center
 * rewrites the texts; neither setter needs the other called first.
 */
#include "ui/widgets/donut_chart.hpp"

#include "ui/look/theme.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

DonutChart::DonutChart(const tk::Widget& parent, int size, int thickness, std::string_view bg, bool compact)
    : size_(px(size)), thickness_(px(thickness)) {
  canvas_ = tk::Canvas::create(parent, {{"-width", size_},
                                        {"-height", size_},
                                        {"-bg", bg.empty() ? std::string_view(TOKENS.surface) : bg},
                                        {"-bd", 0},
                                        {"-highlightthickness", 0}});
  image_ = tk::Photo::create(canvas_.interp(), 1, 1);
  // Created before the texts because a canvas stacks later items on top.
  ring_ = canvas_.create_image(0, 0, image_, {{"-anchor", "nw"}});
  const double c = center();
  if (compact) {
    value_ = canvas_.create_text(c, c, "", {{"-font", theme::font("h2").name()}, {"-fill", TOKENS.text}});
    // Hidden rather than left out, so set_center can configure caption_ in both layouts.
    caption_ = canvas_.create_text(c, c, "", {{"-state", "hidden"}});
  } else {
    value_ = canvas_.create_text(c, c - px(8), "", {{"-font", theme::font("kpi").name()}, {"-fill", TOKENS.text}});
    caption_ = canvas_.create_text(c, c + px(18), "",
                                   {{"-font", theme::font("small").name()}, {"-fill", TOKENS.text_muted}});
  }
}

// The empty colour is compared too, so a changed TOKENS.surface_alt redraws equal segments.
void DonutChart::set_segments(const std::vector<Segment>& segments) {
  // Drawing a ring takes a while, and every redraw of the owner hands over its segments.
  if (drawn_ && drawn_->first == segments && drawn_->second == TOKENS.surface_alt) return;
  // The ring is drawn whole before anything shown changes.
  const core::image::Rgba ring = render_ring(size_, thickness_, segments, TOKENS.surface_alt);
  tk::Photo next = tk::Photo::from_rgba(canvas_.interp(), ring);
  // The item names the new picture before image_ gives up the old one.
  canvas_.itemconfigure(ring_, {{"-image", next.name()}});
  image_ = std::move(next);
  // Recorded last: after a throw above, the same segments are tried again.
  drawn_.emplace(segments, TOKENS.surface_alt);
}

void DonutChart::set_center(std::string_view value, std::string_view caption, std::string_view color) {
  // An empty colour restores TOKENS.text, so an earlier call's colour does not linger.
  canvas_.itemconfigure(value_, {{"-text", value}, {"-fill", color.empty() ? std::string_view(TOKENS.text) : color}});
  canvas_.itemconfigure(caption_, {{"-text", caption}});
}

}  // namespace ui::widgets
