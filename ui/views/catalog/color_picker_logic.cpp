/*
 * Turns typed text, owner-set colours and pointer positions into plain values that a widget can
 * replay on its canvases. Colours from the owner or the user pass through the stored form before
 * PickerState keeps them, and drawing reads them back through drawable(), which swaps an unusable
 * text for the neutral colour. Hit testing and swatch layout compute the same grid step
 * separately, so a change to the gap or swatch size has to reach both, and palette_size() too.
 */
#include "ui/views/catalog/color_picker_logic.hpp"

#include <cmath>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::color_picker {

using palette::TOKENS;

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

bool is_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i)
    if (!is_hex_digit(text[i])) return false;
  return true;
}

HexInput read_hex(std::string_view text) {
  const std::string trimmed = core::text::strip(text);
  if (trimmed.empty()) return {true, std::nullopt, {}};
  // The view points into `trimmed`, which has to outlive it. One "#" at most is removed: "##12345"
  // leaves "#12345", six characters long, and is refused because "#" is no digit.
  const std::string_view digits = trimmed.front() == '#' ? std::string_view(trimmed).substr(1) : std::string_view(trimmed);
  bool ok = digits.size() == 6;
  for (char c : digits) ok = ok && is_hex_digit(c);
  if (!ok) return {false, std::nullopt, core::i18n::t("catalog.rule.hex")};
  return {true, "#" + ascii_upper(digits), {}};
}

// Does not test the format: a text that is no colour is kept upper-cased, and drawable() replaces
// it when it is drawn.
std::optional<std::string> stored(const std::optional<std::string>& color) {
  if (!color || color->empty()) return std::nullopt;
  return core::text::upper(*color);
}

// A cell is a swatch plus its 3-pixel gap, so a point in the gap still hits the swatch before it.
// With 18-pixel swatches the step is 21, and (45, 25) falls in column 2, row 1: preset 14.
std::optional<int> palette_index(double x, double y, double scale) {
  const int step = palette::px_at(SWATCH, scale) + 3;
  // Tested before truncation, which would turn -0.5 into column 0.
  if (x < 0 || y < 0) return std::nullopt;
  const double column = std::trunc(x / step), row = std::trunc(y / step);
  // A point right of the twelfth column (a canvas wider than asked for) is no swatch.
  if (column >= COLUMNS) return std::nullopt;
  const double index = row * COLUMNS + column;
  if (index >= static_cast<double>(PRESETS.size())) return std::nullopt;
  return static_cast<int>(index);
}

std::string drawable(const std::optional<std::string>& color) {
  return color && is_color(*color) ? *color : TOKENS.neutral();
}

void PickerState::set(const std::optional<std::string>& new_color, std::string new_text, std::string new_secondary) {
  color = stored(new_color);
  text = std::move(new_text);
  secondary = std::move(new_secondary);
  // Taken from the stored colour, so the entry shows the upper-case form, or nothing for no
  // colour.
  entry = color.value_or("");
  hint.clear();
}

bool PickerState::choose(const std::optional<std::string>& new_color) {
  if (new_color == color) return false;
  set(new_color, text, secondary);
  return true;
}

std::string shown_color(const std::optional<std::string>& color, const std::optional<std::string>& fallback) {
  if (color && !color->empty()) return *color;
  if (fallback && !fallback->empty()) return *fallback;
  return TOKENS.neutral();
}

std::pair<int, int> palette_size(double scale) {
  const int step = palette::px_at(SWATCH, scale) + 3;
  return {COLUMNS * step, 2 * step};
}

std::vector<Rect> swatches(const std::optional<std::string>& current, double scale) {
  const int s = palette::px_at(SWATCH, scale);
  std::vector<Rect> out;
  for (std::size_t i = 0; i < PRESETS.size(); ++i) {
    const double x = static_cast<double>(i % COLUMNS) * (s + 3), y = static_cast<double>(i / COLUMNS) * (s + 3);
    // An exact comparison with upper-case presets, so `current` has to be in the stored form to be
    // marked.
    const bool selected = current && *current == PRESETS[i];
    out.push_back({x + 1, y + 1, x + s, y + s, std::string(PRESETS[i]), selected ? TOKENS.text : TOKENS.border,
                   selected ? 2 : 1});
  }
  return out;
}

Rect preview_fill(const std::optional<std::string>& color, int w, int h) {
  return {1, 1, static_cast<double>(w - 1), static_cast<double>(h - 1), drawable(color), {}, 0};
}

std::vector<Text> preview_texts(const std::optional<std::string>& color, const std::string& text,
                                const std::string& secondary, int w, int h) {
  const std::string ink = colors::text_color_for(drawable(color));
  return {{w / 2.0, h * 0.34, text, "badge", ink}, {w / 2.0, h * 0.7, secondary, "badge_small", ink}};
}

// Reaches two pixels past the canvas on the right and below, so that no edge stays unfilled: 40 ×
// 20 is filled to (42, 22).
Rect button_fill(const std::string& shown, int w, int h) {
  return {0, 0, static_cast<double>(w + 2), static_cast<double>(h + 2), drawable(shown), {}, 0};
}

Text button_text(const std::string& shown, const std::string& text, int w, int h) {
  return {w / 2.0 + 1, h / 2.0 + 1, text, "badge", colors::text_color_for(drawable(shown))};
}

}  // namespace ui::views::color_picker
