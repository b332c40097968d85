#pragma once
// The look of the whole GUI on Tk: the fonts by role, the display's scale, the ttk theme's
// registration and the small widget factories, over the palette of ui/look/palette.
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/look/palette.hpp"
#include "ui/tk/tk.hpp"

namespace ui::theme {

// The palette and the scaling live in ui/look/palette (no display needed); they are reachable here.
using palette::FONT_SPECS;
using palette::font_pixels;
using palette::FontRole;
using palette::MONO_FONT_FAMILIES;
using palette::px;
using palette::px_at;
using palette::scale;
using palette::TOKENS;
using palette::Tokens;
using palette::UI_FONT_FAMILIES;

inline constexpr std::string_view THEME_NAME = "pelantro_dark";

// Sets the scale (`scale` when given, else the root's pixels per inch / 96), picks the families,
// builds the role fonts and re-points Tk's named fonts. Call once per root window, before any
// screen is built.
void init(const tk::Widget& root, std::optional<double> scale = std::nullopt);

// The font of a role ("body" by default, "mono"); throws std::out_of_range for a role not built.
tk::Font font(std::string_view role = "body");

// The first of `families` that Tk reports as installed, else the last of them.
std::string first_available(const tk::Widget& root, std::span<const std::string_view> families);

// Hands the theme layer the dark theme (sixteen roles from TOKENS) under the deferred key
// "register_theme:pelantro_dark": registered at once when the style engine exists, else when the
// root window's engine is created.
void register_theme();

// A flat classic label in a role font: fg `color` (else TOKENS.text), bg `bg` (else TOKENS.bg),
// no border or highlight, then the further options. A further option that repeats one it sets
// (-font, -fg, -foreground, -bg, -background, -bd, -borderwidth, -highlightthickness) is an Error.
struct LabelOptions {
  std::string role = "body";
  std::string color = {};
  std::string bg = {};
};
tk::Widget make_label(const tk::Widget& parent, const LabelOptions& look = {}, tk::Options options = {});
// Makes a wrapping label wrap at the width of the cell it sits in (at most `most` pixels), its own
// padding and borders counted, at every change of the cell's size: its text is never cut at the
// cell's edge.
void wrap_in(const tk::Widget& cell, const tk::Widget& label, int most = std::numeric_limits<int>::max());
// Sets the label's -wraplength for a cell `width` pixels wide (at most `most`), its own padding and
// borders counted.
void wrap_to(const tk::Widget& label, int width, int most = std::numeric_limits<int>::max());

// Restyles a ttk widget as "Compact{h}x{v}." + its style (or class), with padding px(h), px(v) and
// the "small" font.
void make_compact(const tk::Widget& widget, std::pair<int, int> padding = {8, 1});
// The compact style made from `base` (a style or a widget class), set up in the current theme when
// it is not yet: a widget may take it later without re-styling the window then.
std::string compact_style(tk::Interp& interp, const std::string& base, std::pair<int, int> padding = {8, 1});

// A surface panel with a one-pixel outline in the border colour (the outline off when !border).
tk::Widget make_panel(const tk::Widget& parent, std::string_view bg = {}, bool border = true);

// A one-pixel separator line (horizontal, or vertical).
tk::Widget make_line(const tk::Widget& parent, bool vertical = false);

// A pop-up menu in the theme's colours, without a tear-off entry.
tk::Menu make_menu(const tk::Widget& parent);

}  // namespace ui::theme
