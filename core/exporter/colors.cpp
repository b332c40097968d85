/*
 * Colour arithmetic on three integer channels. to_rgb turns a colour text into channels, the sums
 * run in double, and channel and hex bring the result back to "#RRGGBB". contrast, grey_of and
 * text_on all rest on relative_luminance, so a change in linear shifts them too. gray_tones stands
 * apart: it hands out palette greys by the order of the subjects and computes nothing from a
 * colour's channels.
 */
#include "core/exporter/colors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/ordered_map.hpp"
#include "core/base/text.hpp"
#include "core/school/subject_colors.hpp"

namespace core::exporter::colors {

namespace {

int hex_digit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// Half to even on the exact value; channels outside 0..255 (only for amounts outside 0..1) are
// clamped so that the result stays a colour text.
int channel(double value) {
  const double r = std::nearbyint(value);
  return static_cast<int>(std::clamp(r, 0.0, 255.0));
}

// The buffer holds exactly "#", six digits and the closing zero, so the arguments must already lie
// in 0..255, which channel sees to.
std::string hex(int r, int g, int b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
  return buf;
}

// Undoes the sRGB curve as WCAG 2 defines it: a straight line near black, a power above it.
double linear(int c) {
  const double v = c / 255.0;
  if (v <= 0.03928) return v / 12.92;
  return std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

ColorError::ColorError(std::string_view text)
    : core::UserError("error.bad_color", {{"color", std::string(text)}}), color(text) {}

std::array<int, 3> to_rgb(std::string_view color) {
  std::u32string cps = core::text::decode(color);
  std::size_t start = 0;
  while (start < cps.size() && cps[start] == U'#') ++start;
  std::array<int, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // "#12345" gives 0x12, 0x34 and 0x05 from the short last slice; "#FFF" fills only two slices,
    // so the third starts past the end and throws.
    const std::size_t from = start + 2 * i;
    if (from >= cps.size()) throw ColorError(color);
    const std::size_t to = std::min(from + 2, cps.size());
    int value = 0;
    for (std::size_t k = from; k < to; ++k) {
      const int d = hex_digit(cps[k]);
      if (d < 0) throw ColorError(color);
      value = value * 16 + d;
    }
    out[i] = value;
  }
  return out;
}

std::string tint(std::optional<std::string_view> color, double amount) {
  const std::string_view c = (color && !color->empty()) ? *color : NEUTRAL;
  const auto rgb = to_rgb(c);
  int out[3];
  // Black at amount 0.3 gives 255 - 76.5 = 178.5, rounded to the even 178: "#B2B2B2".
  for (int i = 0; i < 3; ++i) out[i] = channel(255 - (255 - rgb[static_cast<std::size_t>(i)]) * amount);
  return hex(out[0], out[1], out[2]);
}

double relative_luminance(std::string_view color) {
  const auto rgb = to_rgb(color);
  const double r = linear(rgb[0]);
  const double g = linear(rgb[1]);
  const double b = linear(rgb[2]);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double contrast(std::string_view first, std::string_view second) {
  const double a = relative_luminance(first);
  const double b = relative_luminance(second);
  const double light = std::max(a, b);
  const double dark = std::min(a, b);
  return (light + 0.05) / (dark + 0.05);
}

std::string grey_of(std::string_view color) {
  const double l = relative_luminance(color);
  // The exponent is 1/2.2, a plain gamma near the inverse of linear. Pure red has luminance
  // 0.2126, which gives 126: "#7E7E7E".
  const int v = channel(255 * std::pow(l, 0.45454545454545453));
  return hex(v, v, v);
}

std::vector<std::pair<std::string, std::string>> gray_tones(const std::vector<SubjectColor>& subjects) {
  struct Keyed {
    std::string folded;
    const SubjectColor* subject;
  };
  std::vector<Keyed> order;
  order.reserve(subjects.size());
  for (const auto& s : subjects) order.push_back({core::text::casefold(s.name), &s});
  // Byte order of UTF-8 equals code point order.
  std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
    if (a.folded != b.folded) return a.folded < b.folded;
    return a.subject->id < b.subject->id;
  });
  core::OrderedMap<std::string, std::string> greys;
  for (const auto& k : order) {
    const std::optional<std::string>& c = k.subject->color;
    const std::string key = core::text::upper((c && !c->empty()) ? std::string_view(*c) : NEUTRAL);
    if (greys.contains(key)) continue;
    // Counted before the insertion, so the first distinct colour takes number 0 and a repeated
    // colour uses up no number.
    const auto n = static_cast<std::int64_t>(greys.size());
    greys.insert(key, core::subject_colors::color(core::subject_colors::GRAY, n, 0));
  }
  return {greys.begin(), greys.end()};
}

std::string text_on(std::string_view fill) {
  // "#808080" has luminance of about 0.216: black reaches 5.3 and white 3.9, so the text is INK.
  return contrast(fill, INK) >= contrast(fill, WHITE) ? std::string(INK) : std::string(WHITE);
}

std::string mix(std::string_view first, std::string_view second, double amount) {
  const auto a = to_rgb(first);
  const auto b = to_rgb(second);
  int out[3];
  // Amount 0 gives the first colour and 1 the second; black to white at 0.5 is 127.5, rounded to
  // the even 128.
  for (std::size_t i = 0; i < 3; ++i) out[i] = channel(a[i] + (b[i] - a[i]) * amount);
  return hex(out[0], out[1], out[2]);
}

}  // namespace core::exporter::colors
