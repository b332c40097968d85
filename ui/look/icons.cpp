/*
 * Draws icons, swatches, bars and avatars in memory and hands them out as Tk photos. Each of these
 * requests scales its size with theme::px, builds a key from what affects the picture, and draws
 * only when the shared cache lacks that key. Drawing a new photo needs a live Tk interpreter,
 * while a cached one is returned without asking for it. Shapes and letters are drawn SUPERSAMPLE
 * times too large and reduced, which smooths their edges. The cache has no lock, so calls must not
 * overlap between threads.
 */
#include "ui/look/icons.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "core/base/image_draw.hpp"
#include "core/i18n/app_paths.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"

namespace ui::icons {

namespace {

std::unordered_map<std::string, tk::Photo>& cache() {
  static std::unordered_map<std::string, tk::Photo> photos;
  return photos;
}

// Cache keys: the kind and every element joined by a separator that no colour or name holds.
std::string key(std::initializer_list<std::string> parts) {
  // The separator also follows the last part, so "a", "bc" and "ab", "c" give different keys.
  std::string k;
  for (const std::string& p : parts) {
    k += p;
    k += '\x1f';
  }
  return k;
}

tk::Interp& interp() {
  tk::Interp* in = tk::Interp::instance();
  if (!in) throw tk::Error("no Tk interpreter for the image");
  return *in;
}

core::image::Pixel ink(std::string_view color) {
  auto rgb = colors::hex_to_rgb(color);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

bool regular_file(const std::filesystem::path& p) {
  // With the error code overload, a path that can't be examined counts as no file instead of
  // throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

std::size_t code_points(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 sequence: "Éa" has three bytes but counts as 2.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A bold font by bare file name in the system's font folders.
std::optional<std::filesystem::path> search_font_file(std::string_view file_name) {
  std::vector<std::filesystem::path> roots{"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const char* home = std::getenv("HOME")) {
    roots.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    roots.emplace_back(std::filesystem::path(home) / ".fonts");
  }
  for (const auto& root : roots) {
    std::error_code ec;
    // A folder that is absent or can't be opened sets `ec` and the loop is skipped; an error while
    // advancing ends only this root's search.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().filename() == file_name && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

// search_font_file, once per name for the life of the process (a search walks the font folders).
std::optional<std::filesystem::path> find_font_file(std::string_view file_name) {
  static std::map<std::string, std::optional<std::filesystem::path>, std::less<>> found;
  auto it = found.find(file_name);
  // A failed search is stored too, so a font installed later is not noticed until the process
  // restarts.
  if (it == found.end()) it = found.emplace(std::string(file_name), search_font_file(file_name)).first;
  return it->second;
}

}  // namespace

core::image::Rgba placeholder(int size, std::string_view color) {
  const int big = size * SUPERSAMPLE;
  core::image::Drawing d(big, big);
  d.set_color(ink(color));
  const double pad = big * 0.14;
  const int stroke = std::max(1, round_even(big * 0.09));
  // Cairo centres a stroke on its path, so half its width falls outside this rectangle; the
  // padding leaves room for it.
  d.rounded_rectangle(pad, pad, big - pad, big - pad, big * 0.2);
  cairo_set_line_width(d.cr(), stroke);
  cairo_stroke(d.cr());
  const double r = big * 0.1;
  d.ellipse(big / 2.0 - r, big / 2.0 - r, big / 2.0 + r, big / 2.0 + r);
  cairo_fill(d.cr());
  return core::image::resize_lanczos(d.to_rgba(), size, size);
}

core::image::Rgba check_box(int size, std::string_view fill, std::string_view border, std::string_view mark) {
  const int big = size * SUPERSAMPLE;
  core::image::Drawing d(big, big);
  const double radius = big * 0.22;
  d.set_color(ink(border));
  d.rounded_rectangle(0, 0, big, big, radius);
  cairo_fill(d.cr());
  d.set_color(ink(fill));
  // The border is a full shape with the fill painted over it. An inset of SUPERSAMPLE becomes one
  // pixel after the reduction, and shrinking the radius by as much keeps the border even around
  // the corners.
  d.rounded_rectangle(SUPERSAMPLE, SUPERSAMPLE, big - SUPERSAMPLE, big - SUPERSAMPLE, radius - SUPERSAMPLE);
  cairo_fill(d.cr());
  if (!mark.empty()) {
    d.set_color(ink(mark));
    // The tick goes from the left down to its low point, then up to the right; y grows downwards.
    // It is one path, so the round join applies at the bend.
    cairo_move_to(d.cr(), big * 0.24, big * 0.52);
    cairo_line_to(d.cr(), big * 0.43, big * 0.71);
    cairo_line_to(d.cr(), big * 0.77, big * 0.31);
    cairo_set_line_width(d.cr(), big * 0.13);
    cairo_set_line_cap(d.cr(), CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(d.cr(), CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(d.cr());
  }
  return core::image::resize_lanczos(d.to_rgba(), size, size);
}

core::image::Rgba laid_over(const core::image::Rgba& picture, std::string_view background) {
  const core::image::Pixel under = ink(background);
  core::image::Rgba out(picture.width, picture.height);
  // Tk's own blend: (window × (255 − alpha) + picture × alpha) / 255, cut to a whole number.
  const auto mix = [](int window, int colour, int alpha) {
    // Alpha 0 keeps the window colour and 255 gives the picture's; window 200 under colour 0 at
    // alpha 128 gives 25400 / 255, cut to 99.
    return static_cast<std::uint8_t>((window * (255 - alpha) + colour * alpha) / 255);
  };
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const core::image::Pixel p = picture.at(x, y);
      out.set(x, y, {mix(under[0], p[0], p[3]), mix(under[1], p[1], p[3]), mix(under[2], p[2], p[3]), 255});
    }
  return out;
}

core::image::Rgba render(std::string_view name, int size, std::string_view color) {
  const core::image::Pixel fill = ink(color);
  const std::filesystem::path base = core::app_paths::resource_path("assets/icons");
  std::filesystem::path path = base / (std::string(name) + "@" + std::to_string(size) + ".png");
  if (!regular_file(path)) path = base / (std::string(name) + ".png");
  if (!regular_file(path)) return placeholder(size, color);
  core::image::Rgba mask;
  try {
    mask = core::image::read(path);
  } catch (const core::image::ImageError&) {
    return placeholder(size, color);
  }
  // Only the alpha counts: white under the mask, so resampling works on the alpha alone.
  for (std::size_t i = 0; i < mask.pixels.size(); i += 4) mask.pixels[i] = mask.pixels[i + 1] = mask.pixels[i + 2] = 255;
  // A mask already of the right size is left unresampled. After this line both images have the
  // same dimensions, which the shared index below relies on.
  if (mask.width != size || mask.height != size) mask = core::image::resize_lanczos(mask, size, size);
  core::image::Rgba out(size, size);
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    out.pixels[i] = fill[0];
    out.pixels[i + 1] = fill[1];
    out.pixels[i + 2] = fill[2];
    out.pixels[i + 3] = mask.pixels[i + 3];
  }
  return out;
}

tk::Photo icon(std::string_view name, int size, std::string_view color) {
  // The default is resolved before the key is built, so a changed text token leads to a new
  // picture, not the old one.
  const std::string c = color.empty() ? theme::TOKENS.text : std::string(color);
  const int s = theme::px(size);
  const std::string k = key({"icon", std::string(name), std::to_string(s), c});
  auto it = cache().find(k);
  if (it != cache().end()) return it->second;
  tk::Photo photo = tk::Photo::from_rgba(interp(), render(name, s, c));
  cache().emplace(k, photo);
  return photo;
}

tk::Photo swatch(std::string_view color, int size) {
  const int s = theme::px(size);
  const std::string k = key({"swatch", std::to_string(s), std::string(color)});
  auto it = cache().find(k);
  if (it != cache().end()) return it->second;
  tk::Photo photo = tk::Photo::from_rgba(interp(), core::image::Rgba(s, s, ink(color)));
  cache().emplace(k, photo);
  return photo;
}

tk::Photo bar(double fraction, std::string_view color, std::string_view background, int width, int height,
              std::optional<std::string> outline) {
  const int w = theme::px(width), h = theme::px(height);
  // The key holds the filled pixels rather than the fraction: at a width of 100, 0.501 and 0.504
  // both fill 50 and share one photo.
  const int fill = round_even(w * std::max(0.0, std::min(1.0, fraction)));
  // The "S" and "N" prefixes keep an outline text apart from no outline.
  const std::string k = key({"bar", std::to_string(w), std::to_string(h), std::to_string(fill), std::string(color),
                             std::string(background), outline ? "S" + *outline : std::string("N")});
  auto it = cache().find(k);
  if (it != cache().end()) return it->second;
  core::image::Rgba img(w, h, ink(background));
  if (fill != 0) {
    const auto c = ink(color);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < fill && x < w; ++x) img.set(x, y, c);
  }
  // Drawn last, so the outline stays visible over the filled part.
  if (outline && !outline->empty()) {
    const auto o = ink(*outline);
    for (int x = 0; x < w; ++x) {
      img.set(x, 0, o);
      img.set(x, h - 1, o);
    }
    for (int y = 0; y < h; ++y) {
      img.set(0, y, o);
      img.set(w - 1, y, o);
    }
  }
  tk::Photo photo = tk::Photo::from_rgba(interp(), img);
  cache().emplace(k, photo);
  return photo;
}

int avatar_font_size(int big, std::string_view text) {
  // Longer texts get smaller letters: with `big` at 128, two characters give 56 and three give 44.
  const double factor = code_points(text) <= 2 ? 0.44 : 0.34;
  return std::max(8, round_even(big * factor));
}

namespace {

// Used by both avatar functions, so that avatar_if_drawn finds exactly what avatar stored.
std::string avatar_key(std::string_view color, std::string_view text, int side) {
  return key({"avatar", std::to_string(side), std::string(color), std::string(text)});
}

}  // namespace

std::optional<tk::Photo> avatar_if_drawn(std::string_view color, std::string_view text, int size) {
  auto it = cache().find(avatar_key(color, text, theme::px(size)));
  if (it == cache().end()) return std::nullopt;
  return it->second;
}

tk::Photo avatar(std::string_view color, std::string_view text, int size) {
  const int s = theme::px(size);
  const std::string k = avatar_key(color, text, s);
  auto it = cache().find(k);
  if (it != cache().end()) return it->second;
  const int big = s * SUPERSAMPLE;
  core::image::Drawing d(big, big);
  d.set_color(ink(color));
  d.ellipse(0, 0, big, big);
  cairo_fill(d.cr());
  if (!text.empty()) {
    const auto text_ink = ink(colors::text_color_for(color));
    const double font_size = avatar_font_size(big, text);
    bool drawn = false;
    for (std::string_view file : {"segoeuib.ttf", "arialbd.ttf", "DejaVuSans-Bold.ttf"}) {
      // A font that is found but fails to draw the text is passed over for the next name.
      if (auto path = find_font_file(file); path && d.text(*path, font_size, text, big / 2.0, big / 2.0, text_ink)) {
        drawn = true;
        break;
      }
    }
    if (!drawn) {
      // No bold font file: cairo's own default face at its default size.
      cairo_t* cr = d.cr();
      d.set_color(text_ink);
      // Cairo needs a terminated string, which a string_view does not promise.
      std::string t(text);
      cairo_text_extents_t te;
      cairo_text_extents(cr, t.c_str(), &te);
      // The y given to cairo is the baseline, so half the text's height is added to bring the
      // letters to the middle.
      cairo_move_to(cr, big / 2.0 - te.x_advance / 2, big / 2.0 + te.height / 2);
      cairo_show_text(cr, t.c_str());
    }
  }
  tk::Photo photo = tk::Photo::from_rgba(interp(), core::image::resize_lanczos(d.to_rgba(), s, s));
  cache().emplace(k, photo);
  return photo;
}

// Clears the pictures only; the font paths remembered by find_font_file stay.
void reset_cache() { cache().clear(); }

}  // namespace ui::icons
