#pragma once
// The colour picker and the colour button without a display: the palette of preset colours, the
// rule of the hexadecimal entry, which swatch a point of the palette falls in, the picker's set and
// choose rules, the colour a button shows, and where both widgets draw what. The widgets
// (ui/views/catalog/color_picker) replay it on Tk.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::views::color_picker {

inline constexpr std::array<std::string_view, 24> PRESETS{
    "#2563EB", "#1E88E5", "#0EA5E9", "#06B6D4", "#14B8A6", "#10B981", "#22C55E", "#84CC16",
    "#EAB308", "#F59E0B", "#F97316", "#EF4444", "#F43F5E", "#EC4899", "#D946EF", "#A855F7",
    "#8B5CF6", "#6366F1", "#64748B", "#78716C", "#B45309", "#15803D", "#0F766E", "#9F1239"};
inline constexpr int COLUMNS = 12;
inline constexpr int SWATCH = 18;       // design pixels
inline constexpr int AVATAR_SIZE = 34;  // design pixels

// A typed colour: "" is no colour; six hexadecimal digits with at most one leading "#" (blanks
// around are ignored) are "#RRGGBB"; anything else is refused with the "catalog.rule.hex" hint.
struct HexInput {
  bool valid = false;
  std::optional<std::string> color{};  // none for "" (when valid)
  std::string hint{};                  // the translated hint when refused
};
HexInput read_hex(std::string_view text);

// Whether a text is "#" and six hexadecimal digits.
bool is_color(std::string_view text);

// The stored form of a colour: upper-cased; none for none or "".
std::optional<std::string> stored(const std::optional<std::string>& color);

// The preset under a point of the palette canvas at a display scale; none outside the swatches.
std::optional<int> palette_index(double x, double y, double scale);

// A colour to draw: the colour when it is "#" and six hexadecimal digits, else the theme's neutral.
std::string drawable(const std::optional<std::string>& color);

// What the picker holds and how it changes: `set` from the owner (silent), `choose` by the user
// (true when the colour changed and the owner must be told).
struct PickerState {
  std::optional<std::string> color{};
  std::string text{}, secondary{};
  std::string entry{};  // the hex entry's text
  std::string hint{};
  bool enabled = true;

  void set(const std::optional<std::string>& color, std::string text = {}, std::string secondary = {});
  bool choose(const std::optional<std::string>& color);
};

// The colour a button shows: its own colour, else the default, else the theme's neutral; "" is absent.
std::string shown_color(const std::optional<std::string>& color, const std::optional<std::string>& fallback);

// ---- drawing ------------------------------------------------------------------------------------

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string fill{}, outline{};
  int width = 0;  // outline width; 0 none
  bool operator==(const Rect&) const = default;
};
struct Text {
  double x = 0, y = 0;
  std::string text, font, fill;
  bool operator==(const Text&) const = default;
};

// The palette canvas's size and its 24 swatches, the current colour's outlined in `text`.
std::pair<int, int> palette_size(double scale);
std::vector<Rect> swatches(const std::optional<std::string>& current, double scale);
// The preview: its fill inside a 1-pixel margin of a w × h canvas, and the two texts.
Rect preview_fill(const std::optional<std::string>& color, int w, int h);
std::vector<Text> preview_texts(const std::optional<std::string>& color, const std::string& text,
                                const std::string& secondary, int w, int h);
// The button (not in avatar mode): the fill over its w × h canvas and the text at its centre.
Rect button_fill(const std::string& shown, int w, int h);
Text button_text(const std::string& shown, const std::string& text, int w, int h);

}  // namespace ui::views::color_picker
