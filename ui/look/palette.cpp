/*
 * Derives colours from the palette's stored fields and turns design lengths and point sizes into
 * screen sizes. A lookup by name tries the stored fields first and then the derived roles, which
 * are blended afresh on each call. The only changeable state is the display scale, which px() and
 * scale() read; px_at() and font_pixels() take theirs as an argument and do not depend on it.
 */
#include "ui/look/palette.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "ui/look/colors.hpp"

namespace ui::palette {

const Tokens TOKENS{};

std::string Tokens::on_primary() const { return colors::text_color_for(primary); }
std::string Tokens::on_accent() const { return colors::text_color_for(accent); }
std::string Tokens::hover() const { return colors::blend(surface_alt, primary, 0.22); }
std::string Tokens::assigned() const { return colors::blend(surface, primary, 0.2); }
std::string Tokens::chosen_row() const { return colors::blend(surface, success, 0.22); }
std::string Tokens::selection() const { return colors::blend(surface, primary, 0.34); }
std::string Tokens::guide() const { return colors::blend(surface, teal, 0.16); }
std::string Tokens::neutral() const { return colors::blend(border, text_muted, 0.25); }

std::string Tokens::get(std::string_view name) const {
  // The table points at the fields of this very object, so a Tokens with changed colours answers
  // with its own values.
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"bg", &bg},           {"surface", &surface},       {"surface_alt", &surface_alt}, {"border", &border},
      {"primary", &primary}, {"success", &success},       {"warning", &warning},         {"danger", &danger},
      {"text", &text},       {"text_muted", &text_muted}, {"brand_sun", &brand_sun},     {"accent", &accent},
      {"caution", &caution}, {"teal", &teal},             {"rose", &rose},               {"day_band_a", &day_band_a},
      {"day_band_b", &day_band_b}, {"glow", &glow},
  };
  for (const auto& [field, value] : fields)
    if (field == name) return *value;
  if (name == "on_primary") return on_primary();
  if (name == "on_accent") return on_accent();
  if (name == "hover") return hover();
  if (name == "assigned") return assigned();
  if (name == "chosen_row") return chosen_row();
  if (name == "selection") return selection();
  if (name == "guide") return guide();
  if (name == "neutral") return neutral();
  throw std::out_of_range("no colour token \"" + std::string(name) + "\"");
}

namespace {

double g_scale = 1.0;

}  // namespace

// Halves go to the even neighbour in the default rounding mode: 5 at 1.5 is 7.5 and gives 8, while
// 3 at 1.5 is 4.5 and gives 4. Zero and negative lengths give 1.
int px_at(double value, double scale) {
  double scaled = std::nearbyint(value * scale);
  return scaled < 1 ? 1 : static_cast<int>(scaled);
}

int px(double value) { return px_at(value, g_scale); }

double scale() { return g_scale; }

void set_scale(double scale) { g_scale = scale; }

// Rounding comes before scaling: 10 points are 13.33, so 13, and at 1.25 they make 16.25, cut to
// -16. The tiny addend keeps a product that falls a hair under a whole number from losing a pixel.
int font_pixels(int points, double scale) {
  double whole = std::nearbyint(points * 96.0 / 72.0);
  return -static_cast<int>(whole * scale + 1e-09);
}

}  // namespace ui::palette
