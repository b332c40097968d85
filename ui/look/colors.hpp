#pragma once
// Colour arithmetic on "#rrggbb" texts: parsing, mixing, WCAG luminance and contrast, and the
// readable text colour for a background.
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ui::colors {

inline constexpr std::string_view WHITE = "#FFFFFF";
inline constexpr std::string_view BLACK = "#000000";

// A colour text that does not hold three two-digit hexadecimal channels.
class ColorError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// (red, green, blue) of a colour: leading "#" characters are skipped and the first six digits read;
// "#FFF" fails, five digits give a blue channel from the fifth digit alone.
std::array<int, 3> hex_to_rgb(std::string_view color);

// base × (1 − amount) + accent × amount per channel, exact halves to even, as lower-case "#rrggbb".
std::string blend(std::string_view base, std::string_view accent, double amount);

// WCAG 2.0 relative luminance, 0.0 (black) to 1.0 (white).
double relative_luminance(std::string_view color);

// WCAG contrast ratio of two colours, 1.0 to 21.0, symmetric.
double contrast_ratio(std::string_view color_a, std::string_view color_b);

// `light` when it contrasts with `background` at least as well as `dark`, else `dark`; the text
// returned is the argument itself.
std::string text_color_for(std::string_view background, std::string_view light = WHITE,
                           std::string_view dark = BLACK);

}  // namespace ui::colors
