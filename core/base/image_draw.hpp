#pragma once
// Drawing on an RGBA image with cairo: anti-aliased shapes and text in a TrueType font file.
#include <filesystem>
#include <string_view>

#include <cairo.h>

#include "core/base/image.hpp"

namespace core::image {

class Drawing {
 public:
  // A fully transparent surface.
  Drawing(int width, int height);
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // The cairo context, for drawing beyond the helpers below.
  cairo_t* cr() { return cr_; }
  void set_color(Pixel color);
  // Adds a rounded rectangle to the path.
  void rounded_rectangle(double x0, double y0, double x1, double y1, double radius);
  // Adds the ellipse inscribed in the box to the path.
  void ellipse(double x0, double y0, double x1, double y1);
  // Draws `text` at `pixel_size` in the font of `font_file`, centred on (cx, cy): horizontally on
  // its advance, vertically halfway between the font's ascender and descender. False (nothing
  // drawn) when the font file cannot be loaded.
  bool text(const std::filesystem::path& font_file, double pixel_size, std::string_view text, double cx, double cy,
            Pixel color);
  // The picture as straight RGBA.
  Rgba to_rgba();

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_, height_;
};

}  // namespace core::image
