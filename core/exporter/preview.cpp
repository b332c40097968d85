/*
 * Draws one timetable page with cairo into memory and hands it back as RGBA bytes. The paper's
 * size in points times the scale gives the pixel size; pdf::Page then draws in points on a context
 * scaled to match, and the finished rows are copied out channel by channel. The letterhead picture
 * is cut from such a page by copying its top and bottom rows, so both pictures share one drawing
 * path.
 */
#include "core/exporter/preview.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace core::exporter::preview {

namespace {

namespace pdf = core::exporter::pdf_export;

// A size in points as the PDF writes it: six decimals, so 215.9 mm is 612 points, not a hair more.
double stated(double points) { return std::nearbyint(points * 1e6) / 1e6; }

int pixels(double points, double scale) { return static_cast<int>(std::ceil(stated(points) * scale - 1e-6)); }

struct Surface {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Also runs when check throws halfway: after a failed surface creation cr is still null and only
  // the surface is released.
  ~Surface() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

void check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("preview: ") + cairo_status_to_string(status));
}

}  // namespace

std::pair<double, double> page_size(const pdf::PdfOptions& options) {
  const auto& p = pdf::paper(options.paper);
  return {p.width * pdf::MM, p.height * pdf::MM};
}

double scale_to_fit(const pdf::PdfOptions& options, int width) {
  // The floor wins for narrow widths: 50 pixels for a page 841.89 points wide would be 0.059, so
  // 0.1 is returned and the page comes out 85 pixels wide. A width of zero or less ends at 0.1
  // too, which render_page accepts.
  return std::max(0.1, static_cast<double>(width) / page_size(options).first);
}

image::Rgba render_page(const sheets::TimetableSheet& sheet, const pdf::PdfOptions& options, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) throw std::invalid_argument("a preview needs a positive scale");
  pdf::register_fonts();
  const auto [w, h] = page_size(options);
  const int width = pixels(w, scale);
  const int height = pixels(h, scale);
  Surface s;
  s.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  check(cairo_surface_status(s.surface));
  s.cr = cairo_create(s.surface);
  check(cairo_status(s.cr));
  cairo_set_source_rgb(s.cr, 1, 1, 1);
  cairo_paint(s.cr);
  cairo_scale(s.cr, scale, scale);
  {
    // The inner block ends the page's life before the status is read and the surface flushed, so
    // anything its destructor does to the context is included.
    pdf::Page page(s.cr, sheet, options, 1, 1);
    page.draw();
  }
  // Cairo keeps the first error in the context, so this one test covers all calls made on s.cr
  // since its creation.
  check(cairo_status(s.cr));
  cairo_surface_flush(s.surface);

  image::Rgba out(width, height, {255, 255, 255, 255});
  const unsigned char* data = cairo_image_surface_get_data(s.surface);
  const int stride = cairo_image_surface_get_stride(s.surface);
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by cairo's stride in bytes, which may be larger than width * 4. A pixel is
    // a 32-bit word in the machine's byte order, so it is read whole and taken apart by shifts.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x) {
      // Opaque (painted on white), so the premultiplied channels are the colour itself.
      const std::uint32_t p = row[x];
      dst[4 * x] = static_cast<std::uint8_t>(p >> 16);
      dst[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      dst[4 * x + 2] = static_cast<std::uint8_t>(p);
      dst[4 * x + 3] = 255;
    }
  }
  return out;
}

image::Rgba render_letterhead(const sheets::TimetableSheet& sheet, const pdf::PdfOptions& options, double scale) {
  const auto& paper = pdf::paper(options.paper);
  const image::Rgba page = render_page(sheet, options, scale);
  // Taken from the rendered height, so the rounding up to whole pixels is included. A4 landscape
  // at scale 1 has 596 rows for 210 mm, 2.838 per mm: 94 rows on top, 6 for the gap and 99 below.
  const double per_mm = static_cast<double>(page.height) / paper.height;
  const int top = static_cast<int>(std::nearbyint((pdf::MARGIN + pdf::LETTERHEAD + pdf::GAP) * per_mm));
  const int bottom =
      static_cast<int>(std::nearbyint((pdf::MARGIN + pdf::FOOTER + pdf::SIGNATURES + pdf::GAP) * per_mm));
  const int gap = std::max(2, static_cast<int>(std::nearbyint(2 * per_mm)));
  // The picture's height uses the full bands, but no more rows are copied than the page has; rows
  // left over keep the grey fill.
  const int top_rows = std::min(top, page.height);
  const int bottom_rows = std::min(bottom, page.height);
  image::Rgba out(page.width, top + gap + bottom, {0xB0, 0xB0, 0xB0, 255});
  const std::size_t row_bytes = static_cast<std::size_t>(page.width) * 4;
  if (top_rows > 0) std::memcpy(out.pixels.data(), page.pixels.data(), row_bytes * static_cast<std::size_t>(top_rows));
  if (bottom_rows > 0)
    std::memcpy(out.pixels.data() + row_bytes * static_cast<std::size_t>(top + gap),
                page.pixels.data() + row_bytes * static_cast<std::size_t>(page.height - bottom_rows),
                row_bytes * static_cast<std::size_t>(bottom_rows));
  return out;
}

}  // namespace core::exporter::preview
