#pragma once
// Raster images in memory (8-bit RGBA, straight alpha) and their PNG form.
#include <array>
#include <cstdint>
#include <filesystem>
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

// PNG bytes of the image (8-bit RGBA, highest zlib compression).
std::string encode_png(const Rgba& image);

// Writes the image as a PNG file, atomically (a temporary file beside it, synced, then renamed).
void write_png(const std::filesystem::path& path, const Rgba& image);

// Decodes a PNG picture to RGBA. Throws ImageError when it is damaged, not a PNG, or has more than
// `max_pixels` pixels (checked before decoding).
Rgba decode(std::string_view bytes, std::int64_t max_pixels = MAX_PIXELS);

// Reads and decodes a picture file; an unreadable file throws ImageError too.
Rgba read(const std::filesystem::path& path, std::int64_t max_pixels = MAX_PIXELS);

}  // namespace core::image
