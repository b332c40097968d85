#include "core/base/image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "core/base/atomic_file.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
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
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], fill.data(), 4);
}

Pixel Rgba::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("pixel outside the image");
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

void png_flush_nothing(png_structp) {}

void png_error_to_flag(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the jump.
bool encode_into(const Rgba& image, bool alpha, int level, std::string* out, std::string* error,
                 std::vector<png_bytep>* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, &png_error_to_flag, &png_warning_ignored);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, &png_write_to_string, &png_flush_nothing);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the rows hold RGBA; the A is skipped
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encode_png(const Rgba& image, bool alpha, int level) {
  if (image.empty()) throw ImageError("cannot encode an empty image");
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw ImageError("image buffer does not match its size");
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4);
  std::string out;
  std::string error;
  if (!encode_into(image, alpha, level, &out, &error, &rows)) throw ImageError("PNG encoding failed: " + error);
  return out;
}

void write_png(const std::filesystem::path& path, const Rgba& image, int level) {
  const std::string bytes = encode_png(image, true, level);
  try {
    core::write_file_atomic(path, bytes);
  } catch (const std::filesystem::filesystem_error& e) {
    throw ImageError(std::string("cannot write ") + path.string() + ": " + e.code().message());
  }
}

namespace {

std::uint32_t big_endian(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Whether a picture file declares transparency of any kind: an alpha channel (`channels` 2 or 4,
// as the header reports), a palette, or a transparent colour (a PNG "tRNS" chunk).
bool declares_alpha(std::string_view b, int channels) {
  if (channels == 2 || channels == 4) return true;
  if (b.rfind("\x89PNG\r\n\x1a\n", 0) == 0) {
    // Chunks: length, type, data, CRC. IHDR comes first; tRNS, when present, before IDAT.
    for (std::size_t at = 8; at + 8 <= b.size();) {
      const std::uint32_t length = big_endian(b, at);
      const std::string_view type = b.substr(at + 4, 4);
      if (type == "IHDR" && length >= 10 && at + 8 + 10 <= b.size() && b[at + 8 + 9] == 3) return true;  // palette
      if (type == "tRNS") return true;
      if (type == "IDAT" || type == "IEND") break;
      if (length > b.size()) break;
      at += 12 + static_cast<std::size_t>(length);
    }
    return false;
  }
  if (b.rfind("GIF8", 0) == 0) return true;  // always a palette
  // A BMP of 8 bits or fewer per pixel is a palette picture.
  if (b.rfind("BM", 0) == 0 && b.size() >= 30)
    return (static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8) <= 8;
  return false;
}

}  // namespace

Rgba decode(std::string_view bytes, std::int64_t max_pixels) { return decode_picture(bytes, max_pixels).image; }

Picture decode_picture(std::string_view bytes, std::int64_t max_pixels) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw ImageError("picture file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &comp))
    throw ImageError(std::string("unreadable picture: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > max_pixels)
    throw ImageError("picture too large: " + std::to_string(w) + "x" + std::to_string(h));
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &comp, 4);
  if (!pixels) throw ImageError(std::string("unreadable picture: ") + stbi_failure_reason());
  Picture out;
  out.image.width = w;
  out.image.height = h;
  out.image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  out.alpha = declares_alpha(bytes, comp);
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

std::optional<Box> alpha_bbox(const Rgba& image) {
  Box box{image.width, image.height, 0, 0};
  bool any = false;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] != 0) {
        any = true;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  if (!any) return std::nullopt;
  return box;
}

Rgba crop(const Rgba& image, const Box& box) {
  if (box.left < 0 || box.top < 0 || box.right > image.width || box.bottom > image.height || box.width() < 0 ||
      box.height() < 0)
    throw ImageError("crop box outside the image");
  Rgba out(box.width(), box.height());
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[static_cast<std::size_t>(y) * out.width * 4],
                &image.pixels[(static_cast<std::size_t>(y + box.top) * image.width + box.left) * 4],
                static_cast<std::size_t>(out.width) * 4);
  return out;
}

namespace {

constexpr double PI = 3.14159265358979323846;

double lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (x <= -3.0 || x >= 3.0) return 0.0;
  double px = PI * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// One pass along one axis. `src` holds `lines` lines of `src_len` samples with 4 channels each;
// `stride_sample` and `stride_line` say how they lie in memory (in doubles).
struct Axis {
  std::vector<int> first;
  std::vector<std::vector<double>> weights;
};

Axis make_axis(int src_len, int dst_len) {
  Axis a;
  const double scale = static_cast<double>(src_len) / dst_len;
  const double filter_scale = std::max(scale, 1.0);
  const double support = 3.0 * filter_scale;
  a.first.resize(static_cast<std::size_t>(dst_len));
  a.weights.resize(static_cast<std::size_t>(dst_len));
  for (int i = 0; i < dst_len; ++i) {
    const double centre = (i + 0.5) * scale;
    int lo = static_cast<int>(std::floor(centre - support));
    int hi = static_cast<int>(std::ceil(centre + support));
    lo = std::max(lo, 0);
    hi = std::min(hi, src_len);
    std::vector<double> w;
    double total = 0;
    for (int j = lo; j < hi; ++j) {
      double v = lanczos3((j + 0.5 - centre) / filter_scale);
      w.push_back(v);
      total += v;
    }
    if (total != 0)
      for (double& v : w) v /= total;
    a.first[static_cast<std::size_t>(i)] = lo;
    a.weights[static_cast<std::size_t>(i)] = std::move(w);
  }
  return a;
}

// The axis of a resize from `src_len` to `dst_len`, the same as make_axis gives: the sizes met last
// on this thread are kept, as the same ones come again and again (a list's avatars, chips of one
// size), and their weights cost many sines each.
std::shared_ptr<const Axis> axis_for(int src_len, int dst_len) {
  constexpr std::size_t KEPT = 16;
  thread_local std::vector<std::pair<std::pair<int, int>, std::shared_ptr<const Axis>>> kept;
  const std::pair<int, int> key{src_len, dst_len};
  const auto found = std::find_if(kept.begin(), kept.end(), [&key](const auto& entry) { return entry.first == key; });
  if (found != kept.end()) {
    // The one just used goes to the end, so that the oldest is the first to go.
    std::rotate(found, found + 1, kept.end());
    return kept.back().second;
  }
  if (kept.size() == KEPT) kept.erase(kept.begin());
  kept.emplace_back(key, std::make_shared<const Axis>(make_axis(src_len, dst_len)));
  return kept.back().second;
}

}  // namespace

Rgba resize_lanczos(const Rgba& image, int width, int height) {
  if (width <= 0 || height <= 0) throw ImageError("resize to an empty size");
  if (image.empty()) throw ImageError("resize of an empty image");
  if (width == image.width && height == image.height) return image;
  const std::size_t sw = static_cast<std::size_t>(image.width), sh = static_cast<std::size_t>(image.height);
  // Premultiplied samples, so transparent pixels add nothing of their colour. They are made one
  // source row at a time: a large picture is never held as doubles whole.
  std::vector<double> src(sw * 4);
  // Horizontal pass: sh rows of width samples.
  const std::shared_ptr<const Axis> x_axis = axis_for(image.width, width);
  const Axis& ax = *x_axis;
  const std::size_t dw = static_cast<std::size_t>(width), dh = static_cast<std::size_t>(height);
  std::vector<double> mid(dw * sh * 4, 0.0);
  // A source row equal to the one above gives the same samples: they are copied, not summed again.
  // `same_as` names, for each source row, the first row of its run of equal rows.
  std::vector<std::size_t> same_as(sh);
  for (std::size_t y = 0; y < sh; ++y) {
    const std::uint8_t* row = &image.pixels[y * sw * 4];
    if (y > 0 && std::memcmp(row, row - sw * 4, sw * 4) == 0) {
      same_as[y] = same_as[y - 1];
      std::memcpy(&mid[y * dw * 4], &mid[(y - 1) * dw * 4], dw * 4 * sizeof(double));
      continue;
    }
    same_as[y] = y;
    for (std::size_t i = 0; i < sw; ++i) {
      const double a = row[i * 4 + 3];
      for (int c = 0; c < 3; ++c) src[i * 4 + c] = row[i * 4 + c] * a / 255.0;
      src[i * 4 + 3] = a;
    }
    for (std::size_t x = 0; x < dw; ++x) {
      const auto& w = ax.weights[x];
      const double* in = &src[static_cast<std::size_t>(ax.first[x]) * 4];
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < w.size(); ++k)
        for (std::size_t c = 0; c < 4; ++c) sum[c] += w[k] * in[k * 4 + c];
      for (std::size_t c = 0; c < 4; ++c) mid[(y * dw + x) * 4 + c] = sum[c];
    }
  }
  // Vertical pass, a whole row at a time (each sample still sums its taps in order).
  const std::shared_ptr<const Axis> y_axis = axis_for(image.height, height);
  const Axis& ay = *y_axis;
  Rgba out(width, height);
  std::vector<double> row(dw * 4);
  // An output row whose taps have the weights of the row above and read rows equal to the ones it
  // read, in order, comes out equal to it: it is copied.
  const auto repeats = [&](std::size_t y) {
    if (y == 0 || ay.weights[y] != ay.weights[y - 1]) return false;
    const std::size_t first = static_cast<std::size_t>(ay.first[y]), before = static_cast<std::size_t>(ay.first[y - 1]);
    for (std::size_t k = 0; k < ay.weights[y].size(); ++k)
      if (same_as[first + k] != same_as[before + k]) return false;
    return true;
  };
  for (std::size_t y = 0; y < dh; ++y) {
    const auto& w = ay.weights[y];
    const std::size_t first = static_cast<std::size_t>(ay.first[y]);
    if (repeats(y)) {
      std::memcpy(&out.pixels[y * dw * 4], &out.pixels[(y - 1) * dw * 4], dw * 4);
      continue;
    }
    std::fill(row.begin(), row.end(), 0.0);
    for (std::size_t k = 0; k < w.size(); ++k) {
      const double* in = &mid[(first + k) * dw * 4];
      for (std::size_t i = 0; i < dw * 4; ++i) row[i] += w[k] * in[i];
    }
    for (std::size_t x = 0; x < dw; ++x) {
      const double* v = &row[x * 4];
      // The negative lobes can overshoot: clamp alpha, then keep each colour within its alpha.
      const double a = std::clamp(v[3], 0.0, 255.0);
      std::uint8_t* p = &out.pixels[(y * dw + x) * 4];
      p[3] = static_cast<std::uint8_t>(std::nearbyint(a));
      for (int c = 0; c < 3; ++c) {
        const double premultiplied = std::clamp(v[c], 0.0, a);
        p[c] = p[3] == 0 ? 0 : static_cast<std::uint8_t>(std::clamp(std::nearbyint(premultiplied * 255.0 / a), 0.0, 255.0));
      }
    }
  }
  return out;
}

std::string encode_ico(const std::vector<Rgba>& images) {
  if (images.empty() || images.size() > 0xFFFF) throw ImageError("an icon file needs 1 to 65535 images");
  std::vector<std::string> pngs;
  for (const Rgba& image : images) {
    if (image.width > 256 || image.height > 256) throw ImageError("icon images are at most 256 x 256");
    pngs.push_back(encode_png(image));
  }
  std::string out;
  auto u16 = [&](unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::size_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  u16(0);
  u16(1);  // icon
  u16(static_cast<unsigned>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    out += static_cast<char>(images[i].width == 256 ? 0 : images[i].width);
    out += static_cast<char>(images[i].height == 256 ? 0 : images[i].height);
    out += '\0';  // no palette
    out += '\0';
    u16(1);   // colour planes
    u16(32);  // bits per pixel
    u32(pngs[i].size());
    u32(offset);
    offset += pngs[i].size();
  }
  for (const std::string& png : pngs) out += png;
  return out;
}

}  // namespace core::image
