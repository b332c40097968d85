/*
 * Sets up the display scale and role fonts, then builds widgets in the palette's colours. init()
 * has to come first for labels and compact styles, because both take their font from the table it
 * fills; compact styles also use the scale it sets. Registering the ttk theme needs only the
 * palette and may come before there is a root window. Panels, lines and menus read the palette
 * directly.
 */
#include "ui/look/theme.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/base/ordered_map.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme_layer.hpp"

namespace ui::theme {

namespace {

// The transparent comparison lets font() search by string_view without building a string.
std::map<std::string, tk::Font, std::less<>>& fonts() {
  static std::map<std::string, tk::Font, std::less<>> table;
  return table;
}

}  // namespace

std::string first_available(const tk::Widget& root, std::span<const std::string_view> families) {
  auto installed = tk::Font::families(root.interp());
  // The order of `families` is the order of preference, and names must match exactly, case
  // included. The list must not be empty, since its last entry is the fallback.
  for (std::string_view family : families)
    if (std::find(installed.begin(), installed.end(), family) != installed.end()) return std::string(family);
  return std::string(families.back());
}

void init(const tk::Widget& root, std::optional<double> given) {
  // Tk measures the inch on a screen size rounded to whole millimetres, so the scale read back
  // can miss the one the window was set up with by a hair; a given scale is used as it is.
  palette::set_scale(given ? *given : root.fpixels("1i") / 96.0);
  // The scale must be in place before any font is sized: 120 pixels per inch give 1.25, and a
  // "body" font of 16 pixels.
  const double display_scale = scale();
  tk::Interp& interp = root.interp();
  const std::string ui_family = first_available(root, UI_FONT_FAMILIES);
  const std::string mono_family = first_available(root, MONO_FONT_FAMILIES);
  // Fonts of an earlier call are dropped, so that the table holds only those of this root's
  // interpreter.
  fonts().clear();
  for (const FontRole& spec : FONT_SPECS)
    fonts()[std::string(spec.role)] =
        tk::Font::create(interp, {.family = ui_family, .size = font_pixels(spec.points, display_scale), .bold = spec.bold});
  fonts()["mono"] = tk::Font::create(interp, {.family = mono_family, .size = font_pixels(9, display_scale)});
  // Widgets that name no font of their own use these named fonts; reconfiguring them in place
  // gives such widgets the interface family at the size of "body".
  for (const char* name : {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont"})
    interp.call({"font", "configure", name, "-family", ui_family, "-size", font_pixels(10, display_scale)});
  interp.call({"font", "configure", "TkFixedFont", "-family", mono_family, "-size", font_pixels(9, display_scale)});
  // Comes last, so that the engine is told only when the role fonts and the named fonts are all in
  // place. Without an engine there is nothing to tell.
  if (auto* engine = theme_layer::StyleEngine::instance()) engine->fonts_changed();
}

tk::Font font(std::string_view role) {
  auto it = fonts().find(role);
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
  // The definition is captured by value because the action may run long after this function has
  // returned. It runs only when an engine exists, so the pointer is used directly.
  theme_layer::defer("register_theme:" + std::string(THEME_NAME), [definition] {
    theme_layer::StyleEngine* engine = theme_layer::StyleEngine::instance();
    engine->register_definition(definition);
  });
}

tk::Widget make_label(const tk::Widget& parent, const LabelOptions& look, tk::Options options) {
  // Both spellings of an option are checked, since Tk takes -fg and -foreground as the same one
  // and the later would override the label's look. The check precedes any Tk call, so a refused
  // label leaves no widget behind.
  for (const tk::Option& o : options)
    for (std::string_view own : {"-font", "-fg", "-foreground", "-bg", "-background", "-bd", "-borderwidth",
                                 "-highlightthickness"})
      if (o.name == own) throw tk::Error("make_label: the option " + std::string(own) + " is set by the label itself");
  tk::Font f = font(look.role);
  // The second word is the new widget's path; it is read again at the end to wrap the label just
  // created.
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

void wrap_to(const tk::Widget& label, int width, int most) {
  // Tk reports a width of 1 for a widget not yet laid out; wrapping to that would put nearly every
  // character on its own line.
  if (!label.exists() || width <= 1) return;
  // The label's own edges come on top of its wrapped lines.
  const int edges = 2 * static_cast<int>(label.cget("-padx").to_int() + label.cget("-borderwidth").to_int() +
                                         label.cget("-highlightthickness").to_int());
  // With -padx 1 and no borders the edges take 2 pixels, so a cell of 200 wraps at 198, or at 150
  // when `most` is 150. The floor of 1 matters because Tk reads a -wraplength of 0 as no wrapping.
  const int target = std::max(1, std::min(most, width - edges));
  // A new wrap length can change the label's height and so resize the cell, which brings another
  // <Configure>. Leaving an equal value alone lets that exchange settle.
  if (label.cget("-wraplength").to_int() != target) label.configure("-wraplength", target);
}

// The handler belongs to the cell and may outlive the label, which is why wrap_to() first asks
// whether the label exists. It is added beside the cell's other <Configure> handlers.
void wrap_in(const tk::Widget& cell, const tk::Widget& label, int most) {
  cell.bind("<Configure>", [label, most](const tk::Event& e) { wrap_to(label, e.width, most); }, tk::Bind::Add);
}

void make_compact(const tk::Widget& widget, std::pair<int, int> padding) {
  // A ttk widget without a style of its own reports an empty one and is drawn by its class, such
  // as TButton, so the class name serves as the base.
  std::string base = widget.cget_str("-style");
  if (base.empty()) base = widget.winfo_class();
  widget.configure("-style", compact_style(widget.interp(), base, padding));
}

std::string compact_style(tk::Interp& interp, const std::string& base, std::pair<int, int> padding) {
  const std::string prefix = "Compact" + std::to_string(padding.first) + "x" + std::to_string(padding.second) + ".";
  // A base that already has this prefix is kept, so repeating the call does not stack prefixes. In
  // "Compact8x1.TButton" the part after the dot is the parent from which ttk takes every option
  // not set here.
  const std::string style = base.starts_with(prefix) ? base : prefix + base;
  const tk::Style styles(interp);
  // At scale 1.25 the padding (8, 1) becomes 10 and 1. As px() never gives less than 1, a padding
  // of 0 still comes out as one pixel.
  const tk::Obj pad = tk::Obj::list({px(padding.first), px(padding.second)});
  const std::string small = font("small").name();
  // Setting a style makes ttk re-style every widget of the window: only when it is not set so yet.
  if (styles.lookup(style, "-padding") != pad.str() || styles.lookup(style, "-font") != small)
    styles.configure(style, {{"-padding", pad}, {"-font", small}});
  return style;
}

// The outline is Tk's focus ring, with the same colour for the focused and unfocused states so
// that it never changes with the focus.
tk::Widget make_panel(const tk::Widget& parent, std::string_view bg, bool border) {
  return tk::Widget::create(parent, "frame",
                            {{"-bg", bg.empty() ? std::string_view(TOKENS.surface) : bg},
                             {"-bd", 0},
                             {"-highlightthickness", border ? 1 : 0},
                             {"-highlightbackground", TOKENS.border},
                             {"-highlightcolor", TOKENS.border}});
}

// Only the thickness is set, in screen pixels whatever the scale; the length has to come from the
// layout stretching the frame.
tk::Widget make_line(const tk::Widget& parent, bool vertical) {
  if (vertical)
    return tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.border}, {"-width", 1}, {"-bd", 0}, {"-highlightthickness", 0}});
  return tk::Widget::create(parent, "frame",
                            {{"-bg", TOKENS.border}, {"-height", 1}, {"-bd", 0}, {"-highlightthickness", 0}});
}

// Classic Tk menus do not follow ttk styles, so their colours are given here one by one.
tk::Menu make_menu(const tk::Widget& parent) {
  return tk::Menu::create(parent, {{"-tearoff", 0},
                                   {"-bg", TOKENS.surface_alt},
                                   {"-fg", TOKENS.text},
                                   {"-activebackground", TOKENS.primary},
                                   {"-activeforeground", TOKENS.on_primary()},
                                   {"-disabledforeground", TOKENS.text_muted},
                                   {"-bd", 0}});
}

}  // namespace ui::theme
