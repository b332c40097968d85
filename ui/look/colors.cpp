/*
 * Parses colour texts into channels and does the mixing and contrast sums on them. blend and
 * relative_luminance both parse through hex_to_rgb, so a malformed colour reaches their callers as
 * ColorError. contrast_ratio builds on the luminance, and text_color_for on the ratio.
 */
#include "ui/look/colors.hpp"

#include <cmath>

#include <fmt/format.h>

namespace ui::colors {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int channel(std::string_view digits, std::size_t at, std::string_view color) {
  // substr would throw std::out_of_range past the end; the empty slice leads to ColorError
  // instead.
  std::string_view slice = at < digits.size() ? digits.substr(at, 2) : std::string_view();
  if (slice.empty()) throw ColorError("invalid colour: \"" + std::string(color) + "\"");
  int value = 0;
  for (char c : slice) {
    int d = hex_digit(c);
    if (d < 0) throw ColorError("invalid colour: \"" + std::string(color) + "\"");
    value = value * 16 + d;
  }
  return value;
}

double linearize(int value) {
  double s = value / 255.0;
  // Undoes the sRGB curve: 10 / 255 = 0.0392 still takes the straight part, 11 / 255 = 0.0431 the
  // power.
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

}  // namespace

std::array<int, 3> hex_to_rgb(std::string_view color) {
  std::string_view digits = color;
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  return {channel(digits, 0, color), channel(digits, 2, color), channel(digits, 4, color)};
}

std::string blend(std::string_view base, std::string_view accent, double amount) {
  auto b = hex_to_rgb(base);
  auto a = hex_to_rgb(accent);
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    double base_term = b[static_cast<std::size_t>(i)] * (1 - amount);
    double accent_term = a[static_cast<std::size_t>(i)] * amount;
    // Under the default rounding mode 2.5 becomes 2, so black and "#050505" mixed at 0.5 give
    // "#020202". `amount` must lie in 0 to 1, as nothing clamps it.
    long long v = std::llrint(std::nearbyint(base_term + accent_term));
    out += fmt::format("{:02x}", v);
  }
  return out;
}

double relative_luminance(std::string_view color) {
  auto rgb = hex_to_rgb(color);
  double r = 0.2126 * linearize(rgb[0]);
  double g = 0.7152 * linearize(rgb[1]);
  double b = 0.0722 * linearize(rgb[2]);
  return r + g + b;
}

double contrast_ratio(std::string_view color_a, std::string_view color_b) {
  double la = relative_luminance(color_a);
  double lb = relative_luminance(color_b);
  // Sorting the two makes the argument order irrelevant. White on black gives 1.05 / 0.05 = 21.
  double lighter = la > lb ? la : lb;
  double darker = la > lb ? lb : la;
  return (lighter + 0.05) / (darker + 0.05);
}

std::string text_color_for(std::string_view background, std::string_view light, std::string_view dark) {
  return std::string(contrast_ratio(light, background) >= contrast_ratio(dark, background) ? light : dark);
}

}  // namespace ui::colors
