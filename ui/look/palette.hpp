#pragma once
// The palette of the GUI without the display: the colour tokens and their derived roles, the font
// roles' sizes, and the scaling of design pixels to the display. ui/look/theme applies them to Tk.
#include <array>
#include <string>
#include <string_view>

namespace ui::palette {

// The palette. Derived colours are computed from the fields on every read.
struct Tokens {
  std::string bg = "#0D0D0D";
  std::string surface = "#15171C";
  std::string surface_alt = "#1C1F26";
  std::string border = "#2A2E37";
  std::string primary = "#1E88E5";
  std::string success = "#22C55E";
  std::string warning = "#FACC15";
  std::string danger = "#EF4444";
  std::string text = "#E6E8EB";
  std::string text_muted = "#8A93A3";
  std::string brand_sun = "#FACC15";
  std::string accent = "#8B5CF6";
  std::string caution = "#F97316";
  std::string teal = "#14B8A6";
  std::string rose = "#F472B6";
  std::string day_band_a = "#1C1F26";
  std::string day_band_b = "#1E2A3A";
  std::string glow = "#FFFFFF";

  std::string on_primary() const;
  std::string on_accent() const;
  std::string hover() const;
  std::string assigned() const;
  std::string chosen_row() const;
  std::string selection() const;
  std::string guide() const;
  std::string neutral() const;

  // A field or derived colour by its name ("primary", "hover"); throws std::out_of_range.
  std::string get(std::string_view name) const;
  bool operator==(const Tokens&) const = default;
};

// The one palette of the program.
extern const Tokens TOKENS;

inline constexpr std::array<std::string_view, 3> UI_FONT_FAMILIES = {"Segoe UI", "Inter", "Arial"};
inline constexpr std::array<std::string_view, 2> MONO_FONT_FAMILIES = {"Cascadia Mono", "Consolas"};

// Font roles: (role, points, bold), in the order they are built; "mono" comes after them.
struct FontRole {
  std::string_view role;
  int points;
  bool bold;
};
inline constexpr std::array<FontRole, 12> FONT_SPECS = {{
    {"body", 10, false},      {"body_bold", 10, true}, {"small", 9, false},      {"small_bold", 9, true},
    {"nav", 11, true},        {"badge", 9, true},      {"badge_small", 8, false}, {"grid_title", 12, true},
    {"h2", 13, true},         {"kpi", 22, true},       {"h1", 18, true},          {"brand", 20, true},
}};

// A length in design pixels (96 per inch) as screen pixels: max(1, round-half-even(value × scale)).
int px(double value);
// The display scale in use (1.0 until the theme sets it from the root window).
double scale();
void set_scale(double scale);

// The same computations at a given scale.
int px_at(double value, double scale);
// Tk font size (negative: pixels) for a point size: −trunc(round(points × 96 / 72) × scale + 1e-9).
int font_pixels(int points, double scale);

}  // namespace ui::palette
