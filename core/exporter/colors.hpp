#pragma once
// The colours of printed timetables and the small colour arithmetic they need: reading a colour
// text, lightening a subject colour into a cell fill, WCAG 2 luminance and contrast, greys for
// greyscale printing, the text colour on a fill and mixing two colours. Pure functions, no state:
// any thread may call them. Every colour text produced is "#" and six upper-case hex digits.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/errors.hpp"

namespace core::exporter::colors {

inline constexpr double TINT = 0.3;
inline constexpr std::string_view INK = "#000000";
inline constexpr std::string_view HEADER_TINT = "#E6EBF2";
inline constexpr std::string_view BREAK_TINT = "#F1F2F4";
inline constexpr std::string_view LINE = "#8C8C8C";
inline constexpr std::string_view NEUTRAL = "#9AA3B2";
inline constexpr std::string_view WHITE = "#FFFFFF";
inline constexpr std::string_view HEADER_GREY = "#E6E6E6";
inline constexpr std::string_view BREAK_GREY = "#F1F1F1";

// A colour text that cannot be read. It is never caught here: it ends the drawing that asked for
// the colour and reaches whoever started it.
class ColorError : public core::UserError {
 public:
  explicit ColorError(std::string_view color);
  std::string color;
};

// The channels (red, green, blue) of a colour text: every leading "#" removed, then three slices
// of two characters (a slice may be short where the text ends; characters after the sixth are
// ignored), each read as ASCII hexadecimal of either case. An empty or non-hex slice throws.
std::array<int, 3> to_rgb(std::string_view color);

// The colour lightened towards white, keeping the share `amount` of its distance from white;
// an absent or empty colour is NEUTRAL.
std::string tint(std::optional<std::string_view> color, double amount = TINT);

// WCAG 2 relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21, symmetric).
double relative_luminance(std::string_view color);
double contrast(std::string_view first, std::string_view second);

// A grey of about the same lightness.
std::string grey_of(std::string_view color);

// One subject as greyscale printing sees it.
struct SubjectColor {
  std::string id;
  std::string name;
  std::optional<std::string> color;
};
// (colour key, grey) pairs, one per distinct colour in upper case (NEUTRAL for none or empty),
// met in the order of (case-folded name, id); the greys are the grey palette's in turn.
std::vector<std::pair<std::string, std::string>> gray_tones(const std::vector<SubjectColor>& subjects);

// INK or WHITE, whichever contrasts more with the fill (a tie gives INK).
std::string text_on(std::string_view fill);

// The colour `amount` of the way from `first` to `second`.
std::string mix(std::string_view first, std::string_view second, double amount);

}  // namespace core::exporter::colors
