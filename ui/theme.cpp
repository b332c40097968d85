/*
 * Holds the colours, the UI scale and the font table, and builds widgets styled from them. init()
 * reads the scale from Tk and fills the font table, so it has to run after Tk's scaling is set and
 * before font(), make_label() or make_compact(). register_theme() passes the colours to the style
 * engine and needs neither scale nor fonts. Scale and fonts are shared by the whole process: a
 * second init() replaces them for later callers.
 */
#include "ui/theme.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "core/ordered_map.hpp"
#include "ui/colors.hpp"
#include "ui/theme_layer.hpp"

namespace ui::theme {

const Tokens TOKENS{};

std::string Tokens::on_primary() const { return colors::text_color_for(primary); }
std::string Tokens::on_accent() const { return colors::text_color_for(accent); }
// This and the other mixes are computed from the base fields at each call, so a changed base
// colour carries through to them.
std::string Tokens::hover() const { return colors::blend(surface_alt, primary, 0.22); }
std::string Tokens::assigned() const { return colors::blend(surface, primary, 0.2); }
std::string Tokens::chosen_row() const { return colors::blend(surface, success, 0.22); }
std::string Tokens::selection() const { return colors::blend(surface, primary, 0.34); }
std::string Tokens::guide() const { return colors::blend(surface, teal, 0.16); }
std::string Tokens::neutral() const { return colors::blend(border, text_muted, 0.25); }

std::string Tokens::get(std::string_view name) const {
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"bg", &bg},           {"surface", &surface},       {"surface_alt", &surface_alt}, {"border", &border},
      {"primary", &primary}, {"success", &success},       {"warning", &warning},         {"danger", &danger},
      {"text", &text},       {"text_muted", &text_muted}, {"brand_sun", &brand_sun},     {"accent", &accent},
      {"caution", &caution}, {"teal", &teal},             {"rose", &rose},               {"day_band_a", &day_band_a},
      {"day_band_b", &day_band_b}, {"glow", &glow},
  };
  // The stored fields are searched first, through pointers so that just the match is copied; the
  // derived colours follow by name. Names must match exactly, and an unknown one throws.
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

// Stays at 1.0 until init() runs, so px() called earlier gives unscaled design pixels.
double g_scale = 1.0;

// The transparent comparator lets font() search by string_view without building a string.
std::map<std::string, tk::Font, std::less<>>& fonts() {
  static std::map<std::string, tk::Font, std::less<>> table;
  return table;
}

}  // namespace

int px_at(double value, double scale) {
  // Under the default rounding mode exact halves go to the even number: at scale 1.5, 3 gives 4.5
  // and then 4, while 5 gives 7.5 and then 8. The floor of 1 keeps thin lines visible, but it also
  // turns 0 into 1.
  double scaled = std::nearbyint(value * scale);
  return scaled < 1 ? 1 : static_cast<int>(scaled);
}

int px(double value) { return px_at(value, g_scale); }

double scale() { return g_scale; }

int font_pixels(int points, double scale) {
  // Points become whole pixels at 96 DPI before scaling: 10 points give 13, and at scale 1.5 the
  // 19.5 is cut to 19. The small addend keeps a product that lands just under a whole number from
  // losing a pixel. The result is negative because Tk reads negative font sizes as pixels, which
  // its own scaling leaves alone.
  double whole = std::nearbyint(points * 96.0 / 72.0);
  return -static_cast<int>(whole * scale + 1e-09);
}

std::string first_available(const tk::Widget& root, std::span<const std::string_view> families) {
  auto installed = tk::Font::families(root.interp());
  for (std::string_view family : families)
    if (std::find(installed.begin(), installed.end(), family) != installed.end()) return std::string(family);
  // With none installed the last family is returned anyway, so the list should end with the most
  // general name; it must not be empty.
  return std::string(families.back());
}

void init(const tk::Widget& root) {
  // Tk's pixels per inch over 96 gives back the UI scale: a Tk scaling of 2.0 makes 144 pixels per
  // inch, hence 1.5.
  g_scale = root.fpixels("1i") / 96.0;
  tk::Interp& interp = root.interp();
  const std::string ui_family = first_available(root, UI_FONT_FAMILIES);
  const std::string mono_family = first_available(root, MONO_FONT_FAMILIES);
  fonts().clear();
  for (const FontRole& spec : FONT_SPECS)
    fonts()[std::string(spec.role)] =
        tk::Font::create(interp, {.family = ui_family, .size = font_pixels(spec.points, g_scale), .bold = spec.bold});
  fonts()["mono"] = tk::Font::create(interp, {.family = mono_family, .size = font_pixels(9, g_scale)});
  // Tk's named fonts are reconfigured in place, so widgets that already use them follow the new
  // family and size.
  for (const char* name : {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont"})
    interp.call({"font", "configure", name, "-family", ui_family, "-size", font_pixels(10, g_scale)});
  interp.call({"font", "configure", "TkFixedFont", "-family", mono_family, "-size", font_pixels(9, g_scale)});
  // Told last, once the table and the named fonts are both new. Without an engine there is nothing
  // to tell.
  if (auto* engine = theme_layer::StyleEngine::instance()) engine->fonts_changed();
}

tk::Font font(std::string_view role) {
  auto it = fonts().find(role);
  // Also thrown for a valid role when init() has not run yet, since the table is still empty.
  if (it == fonts().end()) throw std::out_of_range("no font of role \"" + std::string(role) + "\"");
  return it->second;
}

void register_theme() {
  const Tokens& t = TOKENS;
  core::OrderedMap<std::string, std::string> roles{
      {"primary", t.primary},      {"secondary", t.text_muted}, {"success", t.success},
      {"info", t.teal},            {"warning", t.warning},      {"danger", t.danger},
      {"light", t.text},           {"dark", t.surface},         {"bg", t.bg},
      {"fg", t.text},              {"selectbg", t.neutral()},   {"selectfg", std::string(colors::WHITE)},
      {"border", t.border},        {"inputfg", t.text},         {"inputbg", t.surface_alt},
      {"active", t.hover()},
  };
  theme_layer::ThemeDefinition definition{std::string(THEME_NAME), theme_layer::ColorSet(roles), "dark"};
  // The definition is captured by value because the lambda can outlive this call. The engine is
  // looked up inside it, so it must exist by the time the lambda runs, not before.
  theme_layer::defer("register_theme:" + std::string(THEME_NAME), [definition] {
    theme_layer::StyleEngine* engine = theme_layer::StyleEngine::instance();
    engine->register_definition(definition);
  });
}

tk::Widget make_label(const tk::Widget& parent, const LabelOptions& look, tk::Options options) {
  // Both the short and the long spellings are refused, because a caller's option appended later
  // would override the label's own.
  for (const tk::Option& o : options)
    for (std::string_view own : {"-font", "-fg", "-foreground", "-bg", "-background", "-bd", "-borderwidth",
                                 "-highlightthickness"})
      if (o.name == own) throw tk::Error("make_label: the option " + std::string(own) + " is set by the label itself");
  tk::Font f = font(look.role);
  // An empty background means the window's colour, not the parent's, so a label on a panel needs
  // look.bg set to the panel's colour. The new path is kept in words[1] for the return.
  std::vector<tk::Obj> words{"label", parent.interp().new_path(parent.path()), "-font", f.name(),
                             "-fg", look.color.empty() ? TOKENS.text : look.color,
                             "-bg", look.bg.empty() ? TOKENS.bg : look.bg, "-bd", 0, "-highlightthickness", 0};
  if (!parent.exists()) throw tk::Error("widget \"" + parent.path() + "\" has been destroyed");
  for (const tk::Option& o : options) {
    words.emplace_back(o.name);
    words.push_back(o.value);
  }
  parent.interp().call(std::span<const tk::Obj>(words));
  return tk::Widget(parent.interp(), words[1].str());
}

void make_compact(const tk::Widget& widget, std::pair<int, int> padding) {
  std::string base = widget.cget_str("-style");
  // A ttk widget without an explicit style uses its class name as its style, for example
  // "TButton".
  if (base.empty()) base = widget.winfo_class();
  const std::string prefix = "Compact" + std::to_string(padding.first) + "x" + std::to_string(padding.second) + ".";
  // Padding {6, 2} on "TButton" gives "Compact6x2.TButton", which inherits from "TButton" whatever
  // is not set here. A repeated call with the same padding finds the prefix and does not stack
  // another.
  const std::string style = base.starts_with(prefix) ? base : prefix + base;
  tk::Style(widget.interp()).configure(style, {{"-padding", tk::Obj::list({px(padding.first), px(padding.second)})},
                                               {"-font", font("small").name()}});
  widget.configure("-style", style);
}

tk::Widget make_panel(const tk::Widget& parent, std::string_view bg, bool border) {
  // The border is the highlight ring, one pixel wide. Its focused and unfocused colours are the
  // same, so it does not change when the focus moves.
  return tk::Widget::create(parent, "frame",
                            {{"-bg", bg.empty() ? std::string_view(TOKENS.surface) : bg},
                             {"-bd", 0},
                             {"-highlightthickness", border ? 1 : 0},
                             {"-highlightbackground", TOKENS.border},
                             {"-highlightcolor", TOKENS.border}});
}

tk::Widget make_line(const tk::Widget& parent, bool vertical) {
  // Just the thickness is set, at one unscaled pixel; the length comes from how the caller lays
  // the line out, such as by filling the row or column.
  if (vertical)
    return tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.border}, {"-width", 1}, {"-bd", 0}, {"-highlightthickness", 0}});
  return tk::Widget::create(parent, "frame",
                            {{"-bg", TOKENS.border}, {"-height", 1}, {"-bd", 0}, {"-highlightthickness", 0}});
}

}  // namespace ui::theme
