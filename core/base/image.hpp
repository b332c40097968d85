#pragma once
// Raster images in memory (8-bit RGBA, straight alpha) and their PNG form.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stdexcept>

namespace core::image {

// Largest picture that `decode` accepts, in pixels (a guard against decompression bombs).
inline constexpr std::int64_t MAX_PIXELS = 64LL * 1024 * 1024;

using Pixel = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, 4 bytes per pixel

  Rgba() = default;
  Rgba(int width, int height, Pixel fill = {0, 0, 0, 0});
  bool empty() const { return width <= 0 || height <= 0; }
  Pixel at(int x, int y) const;
  void set(int x, int y, Pixel p);
  bool operator==(const Rgba&) const = default;
};

// A picture that cannot be read: damaged, not a supported format, or above the pixel guard.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// zlib levels for PNG bytes: the smallest file, or a quick one (screenshots of the window).
inline constexpr int PNG_SMALLEST = 9;
inline constexpr int PNG_QUICK = 1;

// PNG bytes of the image at the zlib compression `level` (the highest by default): 8-bit RGBA, or
// with `alpha` false 8-bit RGB (the alpha channel dropped, for pictures that are opaque anyway).
std::string encode_png(const Rgba& image, bool alpha = true, int level = PNG_SMALLEST);

// Writes the image as a PNG file, atomically (a temporary file beside it, synced, then renamed).
void write_png(const std::filesystem::path& path, const Rgba& image, int level = PNG_SMALLEST);

// A decoded picture and what its file declares about transparency.
struct Picture {
  Rgba image;
  // The file has an alpha channel, a palette or a declared transparent colour (which comes out
  // transparent in `image`); otherwise every pixel of `image` is opaque.
  bool alpha = false;
};

// Decodes a PNG, JPEG, GIF (first frame) or BMP picture to RGBA. Throws ImageError when it is
// damaged, of another format, or has more than `max_pixels` pixels (checked from the header,
// before decoding).
Picture decode_picture(std::string_view bytes, std::int64_t max_pixels = MAX_PIXELS);
// decode_picture's image.
Rgba decode(std::string_view bytes, std::int64_t max_pixels = MAX_PIXELS);

// Reads and decodes a picture file; an unreadable file throws ImageError too.
Rgba read(const std::filesystem::path& path, std::int64_t max_pixels = MAX_PIXELS);

// A rectangle of pixels: columns left..right-1, rows top..bottom-1.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Box&) const = default;
};

// The smallest box holding every pixel whose alpha is not 0; nothing for a fully transparent image.
std::optional<Box> alpha_bbox(const Rgba& image);

// The pixels of `box` (which must lie inside the image).
Rgba crop(const Rgba& image, const Box& box);

// Resamples to width × height with a Lanczos-3 filter on premultiplied alpha (no fringes of the
// colour under transparent pixels); the aspect ratio is not kept.
Rgba resize_lanczos(const Rgba& image, int width, int height);

// An ICO file holding the images (each at most 256 × 256) as PNG entries, in the given order.
std::string encode_ico(const std::vector<Rgba>& images);

}  // namespace core::image
