#pragma once
// A thin, flat progress bar on a canvas: a surface-coloured background and one fill rectangle as
// wide as the fraction shown. No text, border or animation. Made with tk::make<ProgressBar>(...).
#include <string_view>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

class ProgressBar : public tk::Object {
 public:
  // Width and height in design pixels; `color` empty: TOKENS.success, `bg` empty: TOKENS.surface_alt.
  explicit ProgressBar(const tk::Widget& parent, int width = 160, int height = 8, std::string_view color = {},
                       std::string_view bg = {});

  const tk::Canvas& widget() const { return canvas_; }
  double fraction() const { return fraction_; }
  // Shows `fraction`, clamped to 0..1 (NaN shows a full bar), at once.
  void set_fraction(double fraction);
  // The fill rectangle's canvas item.
  long long fill_item() const { return fill_; }

 private:
  void draw();

  double fraction_ = 0.0;
  tk::Canvas canvas_;
  long long fill_ = 0;
};

}  // namespace ui::widgets
