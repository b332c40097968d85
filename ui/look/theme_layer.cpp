#include "ui/look/theme_layer.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ui/look/colors.hpp"
#include "ui/look/icons.hpp"

namespace ui::theme_layer {

namespace {

std::unique_ptr<StyleEngine>& engine_slot() {
  static std::unique_ptr<StyleEngine> engine;
  return engine;
}

core::OrderedMap<std::string, std::function<void()>>& deferred() {
  static core::OrderedMap<std::string, std::function<void()>> actions;
  return actions;
}

std::size_t role_index(std::string_view role) {
  auto it = std::find(ROLES.begin(), ROLES.end(), role);
  if (it == ROLES.end()) throw ThemeError("unknown colour role \"" + std::string(role) + "\"");
  return static_cast<std::size_t>(it - ROLES.begin());
}

// The variants of a role and the ttk name part each one gets.
struct Variant {
  std::string_view keyword;
  std::string_view part;
};
constexpr Variant VARIANTS[] = {{"outline", "Outline"}, {"link", "Link"}, {"toolbutton", "Toolbutton"},
                                {"inverse", "Inverse"}};

struct Keyword {
  std::string role;
  std::string variant;  // ttk part, "" when none
};

Keyword parse_keyword(std::string_view keyword) {
  Keyword k;
  auto dash = keyword.find('-');
  std::string_view role = keyword.substr(0, dash);
  role_index(role);
  k.role = role;
  if (dash != std::string_view::npos) {
    std::string_view variant = keyword.substr(dash + 1);
    auto it = std::find_if(std::begin(VARIANTS), std::end(VARIANTS), [&](const Variant& v) { return v.keyword == variant; });
    if (it == std::end(VARIANTS)) throw ThemeError("unknown style variant \"" + std::string(keyword) + "\"");
    k.variant = it->part;
  }
  return k;
}

using tk::Obj;
using SV = tk::Style::StateValue;

}  // namespace

// ---- ColorSet ---------------------------------------------------------------------------------

ColorSet::ColorSet(const core::OrderedMap<std::string, std::string>& colors) {
  std::array<bool, ROLES.size()> seen{};
  for (const auto& [role, color] : colors) {
    std::size_t i = role_index(role);
    colors_[i] = color;
    seen[i] = true;
  }
  for (std::size_t i = 0; i < ROLES.size(); ++i)
    if (!seen[i]) throw ThemeError("colour set without the role \"" + std::string(ROLES[i]) + "\"");
}

const std::string& ColorSet::get(std::string_view role) const { return colors_[role_index(role)]; }

// ---- names ------------------------------------------------------------------------------------

std::string style_name(std::string_view keyword, std::string_view widget_class) {
  if (keyword.empty()) return std::string(widget_class);
  Keyword k = parse_keyword(keyword);
  if (k.variant == "Toolbutton") return k.role + ".Toolbutton";
  if (k.variant.empty()) return k.role + "." + std::string(widget_class);
  return k.role + "." + k.variant + "." + std::string(widget_class);
}

// ---- deferred configuration -------------------------------------------------------------------

void defer(const std::string& key, std::function<void()> action) {
  if (engine_slot()) {
    action();
    return;
  }
  deferred().insert_or_assign(key, std::move(action));
}

// ---- the engine -------------------------------------------------------------------------------

StyleEngine& StyleEngine::create(tk::Interp& interp, std::string_view theme) {
  engine_slot().reset(new StyleEngine(interp));
  fit_drop_down_lists(interp);
  press_buttons_by_return(interp);
  auto actions = std::move(deferred());
  deferred() = {};
  for (auto& [key, action] : actions) action();
  engine_slot()->theme_use(theme);
  return *engine_slot();
}

StyleEngine* StyleEngine::instance() { return engine_slot().get(); }

void StyleEngine::discard() { engine_slot().reset(); }

void StyleEngine::register_definition(ThemeDefinition definition) {
  std::string name = definition.name;
  built_themes_.erase(name);
  definitions_.insert_or_assign(name, std::move(definition));
  ++registrations_;
}

bool StyleEngine::has_theme(std::string_view name) const { return definitions_.contains(std::string(name)); }

const ThemeDefinition& StyleEngine::current() const {
  if (current_.empty()) throw ThemeError("no theme in use");
  return definitions_.at(current_);
}

void StyleEngine::theme_use(std::string_view name) {
  const ThemeDefinition* def = definitions_.find(std::string(name));
  if (!def) throw ThemeError("theme \"" + std::string(name) + "\" is not registered");
  tk::Style style(*interp_);
  std::string ttk_name(name);
  if (!built_themes_.count(ttk_name)) {
    auto names = style.theme_names();
    if (std::find(names.begin(), names.end(), ttk_name) == names.end()) style.theme_create(ttk_name, "clam");
    style.theme_use(ttk_name);
    current_ = ttk_name;
    built_styles_.clear();
    build_theme(*def);
    built_themes_.insert(ttk_name);
  } else {
    style.theme_use(ttk_name);
    current_ = ttk_name;
  }
}

void StyleEngine::build_theme(const ThemeDefinition& def) {
  const ColorSet& c = def.colors;
  tk::Style s(*interp_);
  const std::string disabled_fg = colors::blend(c.get("fg"), c.get("bg"), 0.55);
  s.configure(".", {{"-background", c.get("bg")},
                    {"-foreground", c.get("fg")},
                    {"-bordercolor", c.get("border")},
                    {"-darkcolor", c.get("bg")},
                    {"-lightcolor", c.get("bg")},
                    {"-troughcolor", c.get("dark")},
                    {"-selectbackground", c.get("selectbg")},
                    {"-selectforeground", c.get("selectfg")},
                    {"-fieldbackground", c.get("inputbg")},
                    {"-insertcolor", c.get("fg")},
                    {"-focuscolor", c.get("primary")},
                    {"-arrowcolor", c.get("fg")},
                    {"-font", "TkDefaultFont"}});
  s.map(".", "-foreground", {{"disabled", Obj(disabled_fg)}});
  s.configure("TFrame", {{"-background", c.get("bg")}});
  s.configure("TLabel", {{"-background", c.get("bg")}, {"-foreground", c.get("fg")}});
  s.configure("TSeparator", {{"-background", c.get("border")}});
  s.configure("TPanedwindow", {{"-background", c.get("bg")}});

  // Fields: entries, comboboxes, spinboxes.
  for (const char* field : {"TEntry", "TCombobox", "TSpinbox"}) {
    s.configure(field, {{"-fieldbackground", c.get("inputbg")},
                        {"-foreground", c.get("inputfg")},
                        {"-background", c.get("inputbg")},
                        {"-bordercolor", c.get("border")},
                        {"-lightcolor", c.get("inputbg")},
                        {"-darkcolor", c.get("inputbg")},
                        {"-insertcolor", c.get("inputfg")},
                        {"-arrowcolor", c.get("fg")},
                        {"-selectbackground", c.get("selectbg")},
                        {"-selectforeground", c.get("selectfg")},
                        {"-padding", Obj::list({5, 3})}});
    s.map(field, "-bordercolor", {{"focus", Obj(c.get("primary"))}});
    s.map(field, "-lightcolor", {{"focus", Obj(c.get("primary"))}});
    s.map(field, "-fieldbackground", {{"readonly", Obj(c.get("inputbg"))}, {"disabled", Obj(c.get("bg"))}});
    s.map(field, "-foreground", {{"disabled", Obj(disabled_fg)}});
  }

  s.configure("Treeview", {{"-background", c.get("dark")},
                           {"-fieldbackground", c.get("dark")},
                           {"-foreground", c.get("fg")},
                           {"-bordercolor", c.get("border")}});
  fonts_changed();
  s.map("Treeview", "-background", {{"selected", Obj(c.get("selectbg"))}});
  s.map("Treeview", "-foreground", {{"selected", Obj(c.get("selectfg"))}});
  // A table holding the keyboard's focus shows it by its border in the text colour.
  s.map("Treeview", "-bordercolor", {{"focus", Obj(c.get("fg"))}});
  s.configure("Treeview.Heading", {{"-background", c.get("inputbg")},
                                   {"-foreground", c.get("fg")},
                                   {"-bordercolor", c.get("border")},
                                   {"-lightcolor", c.get("inputbg")},
                                   {"-darkcolor", c.get("inputbg")},
                                   {"-relief", "flat"},
                                   {"-font", "TkHeadingFont"},
                                   // Room on each side of a heading's text, so that a heading set
                                   // flush right never runs into a neighbour set flush left.
                                   {"-padding", Obj::list({4, 0})}});
  s.map("Treeview.Heading", "-background", {{"active", Obj(c.get("active"))}});

  for (const char* check : {"TCheckbutton", "TRadiobutton"}) {
    s.configure(check, {{"-background", c.get("bg")},
                        {"-foreground", c.get("fg")},
                        {"-indicatorbackground", c.get("inputbg")},
                        {"-indicatorforeground", colors::text_color_for(c.get("primary"))},
                        {"-upperbordercolor", c.get("border")},
                        {"-lowerbordercolor", c.get("border")}});
    s.map(check, "-indicatorbackground", {{"selected", Obj(c.get("primary"))}, {"pressed", Obj(c.get("active"))}});
    s.map(check, "-background", {{"active", Obj(c.get("bg"))}});
  }
  build_check_box(c);
  s.configure("TScrollbar", {{"-background", c.get("dark")},
                             {"-troughcolor", c.get("bg")},
                             {"-bordercolor", c.get("bg")},
                             {"-lightcolor", c.get("dark")},
                             {"-darkcolor", c.get("dark")},
                             {"-arrowcolor", c.get("fg")}});
  s.map("TScrollbar", "-background", {{"active", Obj(c.get("active"))}});
  s.configure("TNotebook", {{"-background", c.get("bg")}, {"-bordercolor", c.get("border")}});
  s.configure("TNotebook.Tab", {{"-background", c.get("dark")}, {"-foreground", c.get("fg")}});
  s.map("TNotebook.Tab", "-background", {{"selected", Obj(c.get("primary"))}});
  s.map("TNotebook.Tab", "-foreground", {{"selected", Obj(colors::text_color_for(c.get("primary")))}});
  s.configure("TProgressbar", {{"-background", c.get("primary")}, {"-troughcolor", c.get("dark")},
                               {"-bordercolor", c.get("border")}});
  // A slider holding the keyboard's focus shows it by its trough's and its handle's border in the
  // text colour.
  s.map("TScale", "-bordercolor", {{"focus", Obj(c.get("fg"))}});
  // Buttons show the keyboard focus by their border (see build_style), so their layouts leave out
  // the focus element, whose ring Tk always draws dotted. Every button style inherits these.
  s.layout("TButton", Obj::list({"Button.border", "-sticky", "nswe", "-border", 1, "-children",
                                 Obj::list({"Button.padding", "-sticky", "nswe", "-children",
                                            Obj::list({"Button.label", "-sticky", "nswe"})})}));
  s.layout("TMenubutton",
           Obj::list({"Menubutton.border", "-sticky", "nswe", "-children",
                      Obj::list({"Menubutton.indicator", "-side", "right", "-sticky", "", "Menubutton.padding",
                                 "-sticky", "we", "-children",
                                 Obj::list({"Menubutton.label", "-side", "left", "-sticky", ""})})}));
  // A plain TButton looks like a primary one.
  build_style("TButton", "primary", "", "TButton");

  // Classic widgets and the combobox drop-down take their colours from the option database.
  struct Entry {
    const char* pattern;
    std::string value;
  };
  const Entry options[] = {
      {"*TCombobox*Listbox.background", c.get("inputbg")},
      {"*TCombobox*Listbox.foreground", c.get("inputfg")},
      {"*TCombobox*Listbox.selectBackground", c.get("selectbg")},
      {"*TCombobox*Listbox.selectForeground", c.get("selectfg")},
      {"*TCombobox*Listbox.font", "TkTextFont"},
      {"*Toplevel.background", c.get("bg")},
      {"*Frame.background", c.get("bg")},
      {"*Label.background", c.get("bg")},
      {"*Label.foreground", c.get("fg")},
      {"*Menu.background", c.get("dark")},
      {"*Menu.foreground", c.get("fg")},
      {"*Menu.activeBackground", c.get("active")},
      {"*Menu.activeForeground", c.get("fg")},
      {"*Menu.disabledForeground", disabled_fg},
      {"*Menu.selectColor", c.get("primary")},
      {"*Menu.relief", "flat"},
      {"*Menu.borderWidth", "0"},
      {"*Text.background", c.get("inputbg")},
      {"*Text.foreground", c.get("inputfg")},
      {"*Text.insertBackground", c.get("inputfg")},
      {"*Text.selectBackground", c.get("selectbg")},
      {"*Text.selectForeground", c.get("selectfg")},
      {"*Listbox.background", c.get("inputbg")},
      {"*Listbox.foreground", c.get("inputfg")},
      {"*Listbox.selectBackground", c.get("selectbg")},
      {"*Listbox.selectForeground", c.get("selectfg")},
      {"*Canvas.background", c.get("bg")},
      {"*Canvas.highlightThickness", "0"},
      // The focus ring of classic widgets (Tk's own dialogs among them) in the theme's focus colour.
      {"*highlightColor", c.get("primary")},
      {"*highlightBackground", c.get("bg")},
  };
  for (const Entry& e : options) interp_->option_add(e.pattern, Obj(e.value), "startupFile");
  theme_file_dialogs(c.get("inputbg"), c.get("inputfg"), c.get("selectfg"));
  for (const std::string_view look : SWITCHED_BUTTON_LOOKS) style(look, "TButton");
}

void StyleEngine::theme_file_dialogs(const std::string& background, const std::string& text,
                                     const std::string& selected_text) {
  // Tk's file and folder dialogs draw their list on a canvas made white on purpose, and colour its
  // names from the option database, back to black whenever a name is no longer selected. Once a
  // dialog is on screen its list takes the theme's field colours, and keeps them after each change
  // of the selection (Tk redraws the selection right after telling of it).
  tk::Interp* interp = interp_;
  for (const char* dialog : {"TkFDialog", "TkChooseDir"}) {
    interp->option_add(std::string("*") + dialog + "*Canvas.foreground", Obj(text), "startupFile");
    interp->bind(dialog, "<Map>", [interp, background, text, selected_text](const tk::Event& e) {
      const tk::Widget window(*interp, e.widget);
      if (!window.exists()) return;
      std::vector<tk::Widget> pending{window};
      while (!pending.empty()) {
        const tk::Widget w = pending.back();
        pending.pop_back();
        for (const tk::Widget& child : w.children()) pending.push_back(child);
        if (w.winfo_class() != "Canvas") continue;
        w.configure("-background", background);
        const auto recolour = [interp, path = w.path(), text, selected_text] {
          const tk::Widget canvas(*interp, path);
          if (!canvas.exists()) return;
          canvas.call("itemconfigure", {"text", "-fill", text});
          canvas.call("itemconfigure", {"selectionText", "-fill", selected_text});
        };
        recolour();
        // The list's own widget tells of a new selection: the canvas's parent's parent.
        const tk::Widget list(*interp, w.parent().parent().path());
        list.bind("<<ListboxSelect>>", [interp, recolour](const tk::Event&) { interp->after_idle(recolour); },
                  tk::Bind::Add);
      }
    });
  }
}

void press_buttons_by_return(tk::Interp& interp) {
  // Tk binds only Space on its buttons. Return runs what Space runs there, and stops, so that the
  // window's own Return (a dialog's default) is not pressed as well.
  for (const char* cls : {"TButton", "TMenubutton", "Button", "Menubutton"}) {
    const std::string space = interp.call({"bind", cls, "<Key-space>"}).str();
    if (space.empty()) continue;
    for (const char* key : {"<Key-Return>", "<Key-KP_Enter>"}) interp.call({"bind", cls, key, space + "\nbreak"});
  }
}

void fit_drop_down_lists(tk::Interp& interp_ref) {
  // Tk opens a drop-down's list exactly as wide as its field, so a label longer than the field
  // would show cut in the very list that is to show it whole. As it maps, the list widens to its
  // widest label (its borders and its bar included) and moves left where it would leave the
  // screen. Bound once for the interpreter, after Tk's own binding (which takes the grab).
  tk::Interp* interp = &interp_ref;
  if (interp->call({"info", "exists", "::pelantro_lists_fitted"}).to_bool()) return;
  interp->call({"set", "::pelantro_lists_fitted", 1});
  interp->bind("ComboboxPopdown", "<Map>", [interp](const tk::Event& e) {
    const tk::Toplevel popdown(*interp, e.widget);
    const tk::Widget list(*interp, e.widget + ".f.l");
    const tk::Widget bar(*interp, e.widget + ".f.sb");
    if (!popdown.exists() || !list.exists()) return;
    const tk::Widget field = popdown.parent();
    const tk::Font font = tk::Font::named(*interp, list.cget_str("-font"));
    int widest = 0;
    for (const tk::Obj& value : field.cget("-values").to_list()) widest = std::max(widest, font.measure(value.str()));
    const auto option = [&](std::string_view name) { return static_cast<int>(list.pixels(list.cget(name))); };
    // The list's text starts inside its border, its focus ring and its selection's border (as
    // much again at its end), with two spaces to spare; the list sits a pixel in from its frame.
    const int inset = option("-borderwidth") + option("-highlightthickness") + option("-selectborderwidth");
    int need = widest + 2 * inset + font.measure("  ") + 2;
    if (bar.exists() && !interp->call({"winfo", "manager", bar.path()}).str().empty()) need += bar.reqwidth();
    // Where Tk has just placed the list: "WxH+X+Y".
    int width = 0, height = 0, x = 0, y = 0;
    if (std::sscanf(popdown.geometry().c_str(), "%dx%d%d%d", &width, &height, &x, &y) != 4 || need <= width) return;
    const int screen = popdown.screenwidth();
    width = std::min(need, screen);
    x = std::clamp(x, 0, std::max(0, screen - width));
    popdown.set_geometry(std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                         std::to_string(y));
  }, tk::Bind::Add);
}

void StyleEngine::fonts_changed() {
  // Tk does not derive a tree's row height from its font: rows fit the text font's line plus a margin.
  int linespace = tk::Font::named(*interp_, "TkDefaultFont").metrics().linespace;
  tk::Style(*interp_).configure("Treeview", {{"-rowheight", linespace + linespace / 2}});
  draw_check_boxes();
}

int StyleEngine::check_box_size() const {
  return std::max(12, tk::Font::named(*interp_, "TkDefaultFont").metrics().linespace * 3 / 4);
}

namespace {

// The check box picture with clear columns at its right: the gap between the box and its label
// (an image element's padding adds no room of its own).
core::image::Rgba with_label_gap(const core::image::Rgba& box) {
  const int gap = std::max(4, box.width * 2 / 5);
  core::image::Rgba out(box.width + gap, box.height);
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) out.set(x, y, box.at(x, y));
  return out;
}

}  // namespace

void StyleEngine::draw_check_boxes() {
  const int size = check_box_size();
  for (std::size_t i = 0; i < check_boxes_.size() && i < check_looks_.size(); ++i) {
    const auto& [fill, border, mark] = check_looks_[i];
    const core::image::Rgba box = with_label_gap(icons::check_box(size, fill, border, mark));
    check_boxes_[i].put(box);
    for (auto& [background, boxes] : opaque_checks_)
      if (i < boxes.size()) boxes[i].put(icons::laid_over(box, background));
  }
}

void StyleEngine::opaque_check_layout(const std::string& style, const std::string& background) {
  auto found = std::find_if(opaque_checks_.begin(), opaque_checks_.end(),
                            [&](const auto& entry) { return entry.first == background; });
  if (found == opaque_checks_.end()) {
    std::vector<tk::Photo> boxes;
    for (const tk::Photo& box : check_boxes_)
      boxes.push_back(tk::Photo::from_rgba(*interp_, icons::laid_over(box.read(), background)));
    found = opaque_checks_.emplace(opaque_checks_.end(), background, std::move(boxes));
  }
  const std::vector<tk::Photo>& boxes = found->second;
  if (boxes.size() < 4) return;
  // Elements live as long as the interpreter: each layout made gets an element of its own.
  static int made = 0;
  const std::string element = std::string(CHECK_ELEMENT) + ".opaque" + std::to_string(++made);
  tk::Style s(*interp_);
  s.element_create(element, "image",
                   {Obj::list({boxes[0].name(), "disabled selected", boxes[2].name(), "selected", boxes[1].name(),
                               "disabled", boxes[3].name()}),
                    "-sticky", "w"});
  const Obj label = Obj::list({"Checkbutton.label", "-sticky", "nswe"});
  const Obj inside = Obj::list({element, "-side", "left", "-sticky", "", "Checkbutton.focus", "-side", "left",
                                "-sticky", "w", "-children", label});
  s.layout(style, Obj::list({"Checkbutton.padding", "-sticky", "nswe", "-children", inside}));
}

void StyleEngine::build_check_box(const ColorSet& c) {
  // The kit's check box in place of the parent theme's crossed one: a rounded box in the field
  // colour, filled in the accent with a mark when ticked, dimmed when disabled, as tall as three
  // quarters of the text's line.
  const std::string& field = c.get("inputbg");
  const std::string& accent = c.get("primary");
  const std::string mark = colors::text_color_for(accent);
  const std::string dim_field = colors::blend(field, c.get("bg"), 0.5);
  const std::string dim_accent = colors::blend(accent, c.get("bg"), 0.55);
  check_looks_ = {{field, c.get("border"), ""},
                  {accent, accent, mark},
                  {dim_accent, dim_accent, colors::blend(mark, c.get("bg"), 0.4)},
                  {dim_field, c.get("border"), ""}};
  const int size = check_box_size();
  check_boxes_.clear();
  for (const auto& [fill, border, tick] : check_looks_)
    check_boxes_.push_back(tk::Photo::from_rgba(*interp_, with_label_gap(icons::check_box(size, fill, border, tick))));
  // Boxes laid over a background follow the new look too.
  for (auto& [background, boxes] : opaque_checks_)
    for (std::size_t i = 0; i < boxes.size() && i < check_boxes_.size(); ++i)
      boxes[i].put(icons::laid_over(check_boxes_[i].read(), background));
  tk::Style s(*interp_);
  // Tk keeps a theme's elements for the interpreter's life: a later engine over the same theme (a
  // new look after a reset) makes its own element for its own pictures.
  static int builds = 0;
  check_element_ = std::string(CHECK_ELEMENT) + (builds++ ? std::to_string(builds) : std::string());
  s.element_create(check_element_, "image",
                   {Obj::list({check_boxes_[0].name(), "disabled selected", check_boxes_[2].name(), "selected",
                               check_boxes_[1].name(), "disabled", check_boxes_[3].name()}),
                    "-sticky", "w"});
  const Obj label = Obj::list({"Checkbutton.label", "-sticky", "nswe"});
  const Obj inside = Obj::list({check_element_, "-side", "left", "-sticky", "", "Checkbutton.focus", "-side", "left",
                                "-sticky", "w", "-children", label});
  s.layout("TCheckbutton", Obj::list({"Checkbutton.padding", "-sticky", "nswe", "-children", inside}));
}

std::string StyleEngine::style(std::string_view keyword, std::string_view widget_class) {
  std::string name = style_name(keyword, widget_class);
  if (keyword.empty() || built_styles_.count(name)) return name;
  if (current_.empty()) throw ThemeError("no theme in use");
  Keyword k = parse_keyword(keyword);
  build_style(name, k.role, k.variant, widget_class);
  return name;
}

void StyleEngine::build_style(const std::string& name, std::string_view role, std::string_view variant,
                              std::string_view widget_class) {
  const ColorSet& c = current().colors;
  const std::string& color = c.get(role);
  const std::string on = colors::text_color_for(color);
  const std::string& bg = c.get("bg");
  tk::Style s(*interp_);
  const std::string disabled_bg = colors::blend(bg, color, 0.35);
  const std::string disabled_fg = colors::blend(c.get("fg"), bg, 0.55);
  if (variant == "Toolbutton") {
    s.configure(name, {{"-background", c.get("dark")}, {"-foreground", c.get("fg")}, {"-bordercolor", c.get("border")},
                       {"-lightcolor", c.get("dark")}, {"-darkcolor", c.get("dark")}, {"-padding", Obj::list({10, 5})},
                       {"-anchor", "center"}});
    s.map(name, "-background", {{"selected", Obj(color)}, {"active", Obj(c.get("active"))}});
    s.map(name, "-foreground", {{"selected", Obj(on)}, {"disabled", Obj(disabled_fg)}});
  } else if (widget_class == "TButton" || widget_class == "TMenubutton") {
    if (variant.empty()) {
      const std::string pressed = colors::blend(color, "#000000", 0.2);
      const std::string hover = colors::blend(color, "#FFFFFF", 0.12);
      s.configure(name, {{"-background", color}, {"-foreground", on}, {"-bordercolor", color},
                         {"-lightcolor", color}, {"-darkcolor", color}, {"-focuscolor", on}, {"-focusthickness", 0},
                         {"-padding", Obj::list({10, 5})}, {"-relief", "raised"}, {"-anchor", "center"}});
      for (const char* option : {"-background", "-lightcolor", "-darkcolor"})
        s.map(name, option, {{"disabled", Obj(disabled_bg)}, {"pressed", Obj(pressed)}, {"active", Obj(hover)}});
      // The keyboard focus shows as a solid border in the text colour, not a dotted ring.
      s.map(name, "-bordercolor", {{"disabled", Obj(disabled_bg)}, {"focus", Obj(c.get("fg"))},
                                   {"pressed", Obj(pressed)}, {"active", Obj(hover)}});
      s.map(name, "-relief", {{"pressed", Obj("raised")}});
      s.map(name, "-foreground", {{"disabled", Obj(disabled_fg)}});
    } else if (variant == "Outline") {
      s.configure(name, {{"-background", bg}, {"-foreground", color}, {"-bordercolor", color},
                         {"-lightcolor", bg}, {"-darkcolor", bg}, {"-focuscolor", color}, {"-focusthickness", 0},
                         {"-padding", Obj::list({10, 5})}, {"-relief", "raised"}, {"-anchor", "center"}});
      s.map(name, "-relief", {{"pressed", Obj("raised")}});
      for (const char* option : {"-background", "-lightcolor", "-darkcolor"})
        s.map(name, option, {{"disabled", Obj(bg)}, {"pressed", Obj(color)}, {"active", Obj(color)}});
      s.map(name, "-foreground", {{"disabled", Obj(disabled_fg)}, {"pressed", Obj(on)}, {"active", Obj(on)}});
      s.map(name, "-bordercolor", {{"disabled", Obj(disabled_bg)}, {"focus", Obj(c.get("fg"))}});
    } else if (variant == "Link") {
      const std::string hover = colors::blend(color, "#FFFFFF", 0.25);
      s.configure(name, {{"-background", bg}, {"-foreground", color}, {"-bordercolor", bg}, {"-lightcolor", bg},
                         {"-darkcolor", bg}, {"-focuscolor", color}, {"-focusthickness", 0},
                         {"-padding", Obj::list({2, 2})}, {"-relief", "flat"}});
      for (const char* option : {"-background", "-bordercolor", "-lightcolor", "-darkcolor"})
        s.map(name, option, {{"active", Obj(bg)}, {"pressed", Obj(bg)}});
      // A focused link shows in its hover colour, without a dotted ring.
      s.map(name, "-foreground", {{"disabled", Obj(disabled_fg)}, {"active", Obj(hover)}, {"focus", Obj(hover)}});
    } else {
      throw ThemeError("style variant " + std::string(variant) + " does not apply to " + std::string(widget_class));
    }
  } else if (widget_class == "TLabel") {
    if (variant == "Inverse")
      s.configure(name, {{"-background", color}, {"-foreground", on}});
    else
      s.configure(name, {{"-foreground", color}});
  } else if (widget_class == "TFrame") {
    s.configure(name, {{"-background", color}});
  } else if (widget_class == "TCheckbutton" || widget_class == "TRadiobutton") {
    s.map(name, "-indicatorbackground", {{"selected", Obj(color)}, {"pressed", Obj(c.get("active"))}});
    s.configure(name, {{"-indicatorforeground", on}});
  } else if (widget_class == "TEntry" || widget_class == "TCombobox" || widget_class == "TSpinbox") {
    s.map(name, "-bordercolor", {{"focus", Obj(color)}});
    s.map(name, "-lightcolor", {{"focus", Obj(color)}});
  } else if (widget_class.ends_with("TProgressbar") || widget_class.ends_with("TScale")) {
    s.configure(name, {{"-background", color}});
  } else if (widget_class == "Treeview") {
    s.map(name, "-background", {{"selected", Obj(color)}});
    s.map(name, "-foreground", {{"selected", Obj(on)}});
  } else {
    throw ThemeError("no role styles for widget class " + std::string(widget_class));
  }
  built_styles_.insert(name);
}

// ---- widgets ----------------------------------------------------------------------------------

std::string button_style(std::string_view keyword) {
  StyleEngine* engine = StyleEngine::instance();
  return engine ? engine->style(keyword, "TButton") : std::string("TButton");
}

void match_parent_colour(const tk::Widget& w) {
  const tk::Widget parent = w.parent();
  StyleEngine* engine = StyleEngine::instance();
  if (!engine) return;
  const std::string cls = w.winfo_class();
  std::string style = w.cget_str("-style");
  if (style.empty()) style = cls;
  const bool link = cls == "TButton" && style.find(".Link.") != std::string::npos;
  if (!link && cls != "TCheckbutton" && cls != "TRadiobutton") return;
  std::string bg;
  try {
    bg = parent.cget_str("-background");
  } catch (const tk::Error&) {
    return;  // a themed frame: the theme's own colour
  }
  if (bg.empty() || bg == engine->current().colors.get("bg")) return;
  std::string tag = bg;
  std::erase(tag, '#');
  const std::string derived = "On" + tag + "." + style;
  tk::Style s(w.interp());
  s.configure(derived, {{"-background", bg}});
  s.map(derived, "-background", {{"active", Obj(bg)}, {"pressed", Obj(bg)}});
  if (link)
    for (const char* option : {"-bordercolor", "-lightcolor", "-darkcolor"}) {
      s.configure(derived, {{option, bg}});
      s.map(derived, option, {{"active", Obj(bg)}, {"pressed", Obj(bg)}});
    }
  w.configure("-style", derived);
}

tk::Widget themed(const tk::Widget& parent, std::string_view command, std::string_view keyword, tk::Options options) {
  tk::Widget w = tk::Widget::create(parent, command, options);
  if (!keyword.empty()) {
    StyleEngine* engine = StyleEngine::instance();
    if (!engine) {
      w.destroy();
      throw ThemeError("the theme layer has no style engine yet");
    }
    std::string widget_class = w.winfo_class();
    if (widget_class == "TProgressbar" || widget_class == "TScale" || widget_class == "TScrollbar") {
      std::string orient = w.cget_str("-orient");
      orient[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(orient[0])));
      widget_class = orient + "." + widget_class;
    }
    try {
      w.configure("-style", engine->style(keyword, widget_class));
    } catch (...) {
      w.destroy();
      throw;
    }
  }
  match_parent_colour(w);
  return w;
}

tk::Toplevel themed_toplevel(const tk::Widget& parent) {
  StyleEngine* engine = StyleEngine::instance();
  std::string bg = engine ? engine->current().colors.get("bg") : std::string("#000000");
  return tk::Toplevel::create(parent, {{"-background", bg}});
}

}  // namespace ui::theme_layer
