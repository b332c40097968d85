#include "core/school/subject_colors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/base/text.hpp"

namespace core::subject_colors {

namespace {

// The golden angle in degrees, to three decimals: consecutive colours lie about 137.5° apart.
constexpr double GOLDEN = 137.508;
// Colours closer than this (Euclidean distance of the 0..255 channels) count as near.
constexpr double CLOSE = 18.0;

struct Tone {
  std::string_view palette;
  double saturation;
  double lightness;
};
constexpr std::array<Tone, 3> TONES{{{VIVID, 0.85, 0.5}, {NORMAL, 0.62, 0.48}, {SOFT, 0.55, 0.72}}};

// The grey levels, darker and lighter ones alternating.
constexpr std::array<double, 10> GRAYS{0.28, 0.72, 0.42, 0.86, 0.35, 0.6, 0.22, 0.78, 0.5, 0.66};

std::string hex(double red, double green, double blue) {
  const auto channel = [](double fraction) {
    return static_cast<int>(numbers::round_half_even(fraction * 255));
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", channel(red), channel(green), channel(blue));
  return buf;
}

// One channel of the double-hexcone HLS conversion. The operations and their order are those of
// the common reference formula, so the results agree to the last bit.
double hls_channel(double m1, double m2, double hue) {
  constexpr double ONE_SIXTH = 1.0 / 6.0;
  constexpr double TWO_THIRD = 2.0 / 3.0;
  hue = numbers::floor_mod(hue, 1.0);
  if (hue < ONE_SIXTH) return m1 + (m2 - m1) * hue * 6.0;
  if (hue < 0.5) return m2;
  if (hue < TWO_THIRD) return m1 + (m2 - m1) * (TWO_THIRD - hue) * 6.0;
  return m1;
}

std::string hls_hex(double hue, double lightness, double saturation) {
  if (saturation == 0.0) return hex(lightness, lightness, lightness);
  const double m2 = lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - (lightness * saturation);
  const double m1 = 2.0 * lightness - m2;
  constexpr double ONE_THIRD = 1.0 / 3.0;
  return hex(hls_channel(m1, m2, hue + ONE_THIRD), hls_channel(m1, m2, hue), hls_channel(m1, m2, hue - ONE_THIRD));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string color(std::string_view palette, std::int64_t index, std::int64_t variant) {
  // Positions come from callers as 64-bit integers; their sums are formed without overflow.
  const __int128 step = static_cast<__int128>(index) + 3 * static_cast<__int128>(variant);
  if (palette == GRAY) {
    __int128 pos = (static_cast<__int128>(index) + variant) % 10;
    if (pos < 0) pos += 10;
    const double level = GRAYS[static_cast<std::size_t>(pos)];
    return hex(level, level, level);
  }
  double saturation = 0.62, lightness = 0.48;  // the normal tones, also for unknown palettes
  for (const auto& tone : TONES) {
    if (tone.palette == palette) {
      saturation = tone.saturation;
      lightness = tone.lightness;
    }
  }
  const double degrees = numbers::floor_mod(static_cast<double>(step) * GOLDEN + 47.0 * static_cast<double>(variant), 360.0);
  return hls_hex(degrees / 360.0, lightness, saturation);
}

std::vector<std::string> swatch(std::string_view palette, std::int64_t count, std::int64_t variant) {
  std::vector<std::string> out;
  for (std::int64_t i = 0; i < count; ++i) out.push_back(color(palette, i, variant));
  return out;
}

std::optional<std::array<int, 3>> rgb(std::string_view text) {
  const auto start = text.find_first_not_of('#');
  if (start == std::string_view::npos || text.size() - start < 6) return std::nullopt;
  std::array<int, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int hi = hex_digit(text[start + 2 * i]);
    const int lo = hex_digit(text[start + 2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = hi * 16 + lo;
  }
  return out;
}

bool near(const std::array<int, 3>& one, const std::array<int, 3>& other) {
  int sum = 0;
  for (std::size_t i = 0; i < 3; ++i) sum += (one[i] - other[i]) * (one[i] - other[i]);
  return std::sqrt(static_cast<double>(sum)) < CLOSE;
}

OrderedMap<std::string, std::string> assign(const std::vector<SubjectRef>& subjects,
                                            const std::vector<std::optional<std::string>>& taken,
                                            std::string_view palette, std::int64_t variant) {
  // Taken colours come from workbooks, pasted rows and imported lists: one that is no colour must
  // not cost the user the whole operation, so it is left out with a warning.
  std::vector<std::array<int, 3>> used;
  for (const auto& entry : taken) {
    if (!entry || entry->empty()) continue;
    if (auto channels = rgb(*entry))
      used.push_back(*channels);
    else
      logging::get("core.subject_colors")->warn("Ignored a taken colour that is not a colour: {}", *entry);
  }

  const std::int64_t limit = static_cast<std::int64_t>(subjects.size() + used.size()) * 4 + 40;
  std::int64_t index = 0;

  std::vector<std::string> folded;
  folded.reserve(subjects.size());
  for (const auto& [id, name] : subjects) folded.push_back(text::casefold(name));
  std::vector<std::size_t> order(subjects.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (folded[a] != folded[b]) return folded[a] < folded[b];
    return subjects[a].first < subjects[b].first;
  });

  OrderedMap<std::string, std::string> out;
  for (std::size_t k : order) {
    std::optional<std::string> chosen;
    while (index < limit) {
      std::string candidate = color(palette, index, variant);
      ++index;
      const auto channels = *rgb(candidate);
      if (std::none_of(used.begin(), used.end(), [&](const auto& u) { return near(channels, u); })) {
        chosen = std::move(candidate);
        break;
      }
    }
    if (!chosen) chosen = color(palette, index++, variant);
    used.push_back(*rgb(*chosen));
    out.insert_or_assign(subjects[k].first, std::move(*chosen));
  }
  return out;
}

}  // namespace core::subject_colors
