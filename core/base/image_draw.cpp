/*
 * Draws shapes and text through cairo on an ARGB surface and converts the result to straight RGBA.
 * The shape methods only add to the current path and neither fill nor stroke it, while text paints
 * at once in its own colour. Font faces come from a cache that outlives the single Drawing and is
 * shared by all drawings of a thread. Each cairo face owns its FreeType face, so destroying the
 * first releases the second.
 */
#include "core/base/image_draw.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace core::image {

namespace {

constexpr double PI = 3.14159265358979323846;

// Initialised on the first call. A failure is kept as null, so later calls do not try again.
FT_Library freetype() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
    return lib;
  }();
  return library;
}

// cairo tells user data apart by the key's address; its content is not used.
const cairo_user_data_key_t FACE_KEY{};

void done_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// The cairo faces of the font files this thread has drawn with, opened once each (opening a face
// reads and parses its file, and a fresh face starts without the glyphs drawn before). Per thread:
// a FreeType face is not to be used by two threads at once.
class FaceCache {
 public:
  ~FaceCache() {
    for (auto& [path, font] : faces_) cairo_font_face_destroy(font);
  }
  // The face of the file, or null when FreeType cannot open it (not remembered: a file may appear).
  cairo_font_face_t* get(const std::filesystem::path& font_file) {
    if (const auto it = faces_.find(font_file.native()); it != faces_.end()) return it->second;
    FT_Library lib = freetype();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, font_file.c_str(), 0, &face) != 0) return nullptr;
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Ties the FreeType face to the cairo face: done_face runs when cairo drops its last
    // reference, which may be later than the cache's own release. If attaching fails, no callback
    // is registered and the face must be freed by hand, after the cairo face that uses it.
    if (cairo_font_face_set_user_data(font, &FACE_KEY, face, &done_face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(font);
      FT_Done_Face(face);
      return nullptr;
    }
    faces_.emplace(font_file.native(), font);
    return font;
  }

 private:
  std::map<std::string, cairo_font_face_t*> faces_;
};

}  // namespace

Drawing::Drawing(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw ImageError("drawing of an empty size");
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cr_ = cairo_create(surface_);
  // cairo_create does not return null; a failure, including one of the surface, shows up in the
  // context's status. The destructor does not run when a constructor throws, so both are released
  // here.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    throw ImageError("cannot create a drawing surface");
  }
}

Drawing::~Drawing() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Drawing::set_color(Pixel c) { cairo_set_source_rgba(cr_, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0); }

void Drawing::rounded_rectangle(double x0, double y0, double x1, double y1, double r) {
  // Limits the radius to half the shorter side: a 10 x 4 box with r = 5 gets 2. A negative radius
  // becomes 0, which gives square corners.
  r = std::max(0.0, std::min({r, (x1 - x0) / 2, (y1 - y0) / 2}));
  cairo_new_sub_path(cr_);
  // With y pointing down, the arcs run clockwise from the top right corner; cairo joins each to
  // the one before with a straight edge.
  cairo_arc(cr_, x1 - r, y0 + r, r, -PI / 2, 0);
  cairo_arc(cr_, x1 - r, y1 - r, r, 0, PI / 2);
  cairo_arc(cr_, x0 + r, y1 - r, r, PI / 2, PI);
  cairo_arc(cr_, x0 + r, y0 + r, r, PI, 3 * PI / 2);
  cairo_close_path(cr_);
}

void Drawing::ellipse(double x0, double y0, double x1, double y1) {
  cairo_save(cr_);
  cairo_translate(cr_, (x0 + x1) / 2, (y0 + y1) / 2);
  cairo_scale(cr_, (x1 - x0) / 2, (y1 - y0) / 2);
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * PI);
  // The path survives the restore, but the scaling does not, so a later stroke keeps an even line
  // width.
  cairo_restore(cr_);
}

bool Drawing::text(const std::filesystem::path& font_file, double pixel_size, std::string_view text, double cx,
                   double cy, Pixel color) {
  thread_local FaceCache faces;
  cairo_font_face_t* font = faces.get(font_file);
  if (!font) return false;
  cairo_save(cr_);
  cairo_set_font_face(cr_, font);
  cairo_set_font_size(cr_, pixel_size);
  // cairo needs a terminating zero, which a string_view does not promise.
  std::string s(text);
  cairo_text_extents_t te;
  cairo_font_extents_t fe;
  cairo_text_extents(cr_, s.c_str(), &te);
  cairo_font_extents(cr_, &fe);
  set_color(color);
  // Centres by advance and font height, not by the ink, so different words share a baseline. With
  // ascent 12 and descent 4 the baseline is cy + 4, and the line spans cy - 8 to cy + 8.
  cairo_move_to(cr_, cx - te.x_advance / 2, cy + (fe.ascent - fe.descent) / 2);
  cairo_show_text(cr_, s.c_str());
  cairo_restore(cr_);
  return true;
}

Rgba Drawing::to_rgba() {
  // Pending drawing must reach the surface's memory before it is read directly.
  cairo_surface_flush(surface_);
  Rgba out(width_, height_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    // Rows are found by stride, as cairo may pad them beyond width * 4 bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* p = &out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4];
    for (int x = 0; x < width_; ++x, p += 4) {
      // Premultiplied native-endian ARGB to straight RGBA; opaque and clear pixels need no division.
      std::uint32_t v = row[x];
      unsigned a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      if (a == 255) {
        p[0] = static_cast<std::uint8_t>(r), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(b);
      } else if (a == 0) {
        p[0] = p[1] = p[2] = 0;
      } else {
        // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. The
        // cap keeps a colour above its alpha from wrapping round.
        const auto un = [a](unsigned c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
        p[0] = un(r), p[1] = un(g), p[2] = un(b);
      }
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

}  // namespace core::image
