#pragma once
// Our theme layer over ttk: a colour set with sixteen named roles, theme definitions, one style
// engine per root window that builds the ttk theme and the styles that widgets ask for by keyword
// ("primary", "danger-outline", "info-link", "primary-toolbutton"), and the deferred configuration
// through which a theme can be registered before the root window exists.
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "ui/tk/tk.hpp"

namespace ui::theme_layer {

// The colour roles, in the order a colour set lists them.
// The kit's check box element, which the check buttons' layout shows in place of the parent theme's
// (a number follows the name from the second engine of a run on).
inline constexpr std::string_view CHECK_ELEMENT = "Kit.Checkbutton.indicator";

inline constexpr std::array<std::string_view, 16> ROLES = {
    "primary", "secondary", "success", "info",     "warning",  "danger",  "light",   "dark",
    "bg",      "fg",        "selectbg", "selectfg", "border",  "inputfg", "inputbg", "active"};

// The button looks screens switch to while the program runs (at a solver run's start and end). They
// are made with the theme, while the window has few widgets: a style made later makes ttk re-style
// every widget of the window.
inline constexpr std::array<std::string_view, 4> SWITCHED_BUTTON_LOOKS = {"success", "success-outline", "danger",
                                                                         "info-outline"};

// A style keyword or colour role the layer does not know.
class ThemeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One colour text per role.
class ColorSet {
 public:
  ColorSet() = default;
  // Every role must be given exactly once; throws ThemeError otherwise.
  explicit ColorSet(const core::OrderedMap<std::string, std::string>& colors);
  const std::string& get(std::string_view role) const;
  bool operator==(const ColorSet&) const = default;

 private:
  std::array<std::string, ROLES.size()> colors_;
};

struct ThemeDefinition {
  std::string name;
  ColorSet colors;
  std::string mode = "dark";
};

// The ttk style name for a keyword on a widget class: "" -> the class itself; "danger" on TButton ->
// "danger.TButton"; "danger-outline" -> "danger.Outline.TButton"; "info-link" -> "info.Link.TButton";
// "primary-toolbutton" -> "primary.Toolbutton" (whatever the class). Throws ThemeError for an
// unknown role or variant.
std::string style_name(std::string_view keyword, std::string_view widget_class);

// Has every drop-down's list open as wide as its widest entry (Tk opens it as wide as its field),
// kept on the screen; once for the interpreter. The style engine does it as it is made.
void fit_drop_down_lists(tk::Interp& interp);

// Has Return (and the keypad's Enter) press a focused button of every kind, links drawn as buttons
// and menu buttons among them, as Space does, and go no further: a dialog's default answers Return
// only where the focus is on no button. Once for the interpreter. The style engine does it as it is
// made.
void press_buttons_by_return(tk::Interp& interp);

class StyleEngine {
 public:
  // Creates the engine for the interpreter's root window and makes it the one instance: runs the
  // kept deferred actions in the order of their keys, then applies `theme` (which must be
  // registered by then). A previous engine is replaced.
  static StyleEngine& create(tk::Interp& interp, std::string_view theme);
  // The engine, or nullptr before `create` (or after `discard`).
  static StyleEngine* instance();
  // Drops the engine (its root window is gone); later `defer` calls are kept again.
  static void discard();

  void register_definition(ThemeDefinition definition);
  std::size_t registrations() const { return registrations_; }
  bool has_theme(std::string_view name) const;
  // Builds the ttk theme of a registered definition (once) and applies it.
  void theme_use(std::string_view name);
  const ThemeDefinition& current() const;

  // The ttk style for a keyword on a widget class, created in the current theme on first use.
  std::string style(std::string_view keyword, std::string_view widget_class);

  tk::Interp& interp() const { return *interp_; }

  // Gives `style` (a check button style such as "Break.TCheckbutton") the kit's check box laid over
  // `background`, in the current theme. Its pictures have no partly transparent pixel, so Tk draws
  // them without reading the window back: for boxes that always stand on that colour and move
  // often. The pictures follow the kit's when the fonts change.
  void opaque_check_layout(const std::string& style, const std::string& background);

  // Re-measures what the styles take from Tk's named fonts (the tree's row height); the theme
  // calls it after it has re-pointed the fonts.
  void fonts_changed();

 private:
  explicit StyleEngine(tk::Interp& interp) : interp_(&interp) {}
  void build_theme(const ThemeDefinition& def);
  void theme_file_dialogs(const std::string& background, const std::string& text, const std::string& selected_text);
  void build_check_box(const ColorSet& c);
  void draw_check_boxes();
  int check_box_size() const;
  void build_style(const std::string& name, std::string_view role, std::string_view variant,
                   std::string_view widget_class);

  tk::Interp* interp_;
  core::OrderedMap<std::string, ThemeDefinition> definitions_;
  std::set<std::string> built_themes_;
  std::set<std::string> built_styles_;
  std::string current_;
  std::size_t registrations_ = 0;
  // The check box pictures (unticked, ticked, ticked and disabled, disabled) and their colours
  // (fill, border, mark), drawn again when the fonts change.
  std::vector<std::tuple<std::string, std::string, std::string>> check_looks_;
  std::vector<tk::Photo> check_boxes_;
  std::string check_element_;
  // The check box pictures laid over one background each (opaque_check_layout), in the order of
  // check_boxes_.
  std::vector<std::pair<std::string, std::vector<tk::Photo>>> opaque_checks_;
};

// Runs `action` now when the engine exists; otherwise keeps it under `key` (a later action with the
// same key replaces it, keeping the key's first position) until the engine is created.
void defer(const std::string& key, std::function<void()> action);

// A ttk widget ("ttk::button", "ttk::label", ...) in the style of a keyword ("" for the base style).
tk::Widget themed(const tk::Widget& parent, std::string_view command, std::string_view keyword,
                  tk::Options options = {});

// The ttk button style of a keyword; the plain "TButton" while there is no engine.
std::string button_style(std::string_view keyword);

// A classic toplevel in the theme's background colour (the base of dialogs).
tk::Toplevel themed_toplevel(const tk::Widget& parent);

// Gives a check box, a radio button or a link on a classic frame of another colour than the
// theme's background (a surface panel) a style of that frame's colour, so that it shows no band of
// its own; any other widget is left as it is. `themed` does this for the widgets it makes.
void match_parent_colour(const tk::Widget& w);

}  // namespace ui::theme_layer
