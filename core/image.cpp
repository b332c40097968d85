/*
 * Builds and edits RGBA pictures in memory, encodes them to PNG with libpng and decodes PNG bytes
 * with stb_image. Saving goes from write_png through encode_png to encode_into, which gathers the
 * bytes in a string before the target path is touched. Loading goes from read to decode, which
 * checks the size in the header before it unpacks pixels. Failures reported by either library
 * surface as ImageError, while a pixel position outside the picture gives std::out_of_range.
 */
#include "core/image.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/atomic_file.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace core::image {

Rgba::Rgba(int w, int h, Pixel fill) : width(w), height(h) {
  if (w < 0 || h < 0) throw ImageError("negative image size");
  // The factors are widened before multiplying because int would overflow on large pictures: 30000
  // x 30000 x 4 is 3,600,000,000. A zero side gives an empty buffer, and the fill loop then does
  // not run.
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], fill.data(), 4);
}

Pixel Rgba::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("pixel outside the image");
  // Rows have no padding: in a picture 10 wide, x=3, y=2 starts at byte (2 * 10 + 3) * 4 = 92.
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Rgba::set(int x, int y, Pixel v) {
  if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("pixel outside the image");
  std::memcpy(&pixels[(static_cast<std::size_t>(y) * width + x) * 4], v.data(), 4);
}

namespace {

void png_write_to_string(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Given in place of null, for which libpng would use its own flush and treat the io pointer as a
// FILE*; here that pointer is a std::string.
void png_flush_nothing(png_structp) {}

// libpng requires that an error handler does not return. The message is copied to the caller's
// string first, then the jump lands at the setjmp in encode_into, which returns false.
void png_error_to_flag(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the jump.
bool encode_into(const Rgba& image, std::string* out, std::string* error, std::vector<png_bytep>* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, &png_error_to_flag, &png_warning_ignored);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // setjmp gives 0 on the first pass and nonzero after a jump. Both png and info are set before it
  // and left alone until cleanup, so they still hold the right pointers when freed here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, &png_write_to_string, &png_flush_nothing);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encode_png(const Rgba& image) {
  if (image.empty()) throw ImageError("cannot encode an empty image");
  // The fields are public, so buffer and size can get out of step, and the row pointers below
  // would then run past the end. A 3 x 2 picture needs 24 bytes.
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw ImageError("image buffer does not match its size");
  // These point into image.pixels rather than copy it. The const_cast only satisfies libpng's
  // signature, as writing just reads the rows.
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4);
  std::string out;
  std::string error;
  if (!encode_into(image, &out, &error, &rows)) throw ImageError("PNG encoding failed: " + error);
  return out;
}

void write_png(const std::filesystem::path& path, const Rgba& image) {
  const std::string bytes = encode_png(image);
  try {
    core::write_file_atomic(path, bytes);
  } catch (const std::filesystem::filesystem_error& e) {
    throw ImageError(std::string("cannot write ") + path.string() + ": " + e.code().message());
  }
}

Rgba decode(std::string_view bytes, std::int64_t max_pixels) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw ImageError("picture file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &comp))
    throw ImageError(std::string("unreadable picture: ") + stbi_failure_reason());
  // The product is taken in 64 bits, since 65536 x 65536 does not fit in an int. Exactly
  // max_pixels still passes: 8192 x 8192 equals the default limit.
  if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > max_pixels)
    throw ImageError("picture too large: " + std::to_string(w) + "x" + std::to_string(h));
  // The last argument asks for four channels whatever the file holds, so a grey or RGB picture
  // also arrives as RGBA; comp only reports the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &comp, 4);
  if (!pixels) throw ImageError(std::string("unreadable picture: ") + stbi_failure_reason());
  Rgba out;
  out.width = w;
  out.height = h;
  out.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return out;
}

Rgba read(const std::filesystem::path& path, std::int64_t max_pixels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImageError("cannot open " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!in && !in.eof()) throw ImageError("cannot read " + path.string());
  return decode(ss.str(), max_pixels);
}

}  // namespace core::image
