#pragma once
// A ring chart on a canvas: the ring (drawn by render_ring) as one image item, a value text and a
// caption in its hole. The owner hands over segments and texts at each change. Made with
// tk::make<DonutChart>(...).
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/donut_chart_logic.hpp"

namespace ui::widgets {

class DonutChart : public tk::Object {
 public:
  // Size and thickness in design pixels; bg empty: TOKENS.surface. Compact: the caption never shows.
  DonutChart(const tk::Widget& parent, int size = 170, int thickness = 22, std::string_view bg = {},
             bool compact = false);

  const tk::Canvas& widget() const { return canvas_; }

  // Draws the ring anew (empty colour surface_alt); the same segments as the ring shown keep it. A
  // colour it cannot read throws and leaves the ring shown before.
  void set_segments(const std::vector<Segment>& segments);
  // The value in `color` (empty: text) and the caption's text.
  void set_center(std::string_view value, std::string_view caption, std::string_view color = {});

  int size() const { return size_; }
  int thickness() const { return thickness_; }
  double center() const { return size_ / 2.0; }
  const tk::Photo& image() const { return image_; }
  long long ring_item() const { return ring_; }
  long long value_item() const { return value_; }
  long long caption_item() const { return caption_; }

 private:
  int size_, thickness_;
  tk::Canvas canvas_;
  tk::Photo image_;
  long long ring_ = 0, value_ = 0, caption_ = 0;
  // What the shown ring was drawn from: segments and empty colour.
  std::optional<std::pair<std::vector<Segment>, std::string>> drawn_;
};

}  // namespace ui::widgets
