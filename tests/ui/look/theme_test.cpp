// Fonts, the registered theme, the factories and the widget gallery.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/gui_test.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/tk/variable.hpp"

namespace theme_test {

using gui_test::GuiTest;
using namespace ui;
using theme::TOKENS;

// The part before the dash is the colour role, kept as written, and the part after it the variant,
// capitalised. An outline or link goes between role and class, while a toolbutton takes the place
// of the class.
TEST(ThemeLayer, StyleKeywordsMapToTtkNames) {
  struct Case {
    const char* keyword;
    const char* widget_class;
    const char* expected;
  };
  const Case cases[] = {
      {"", "TButton", "TButton"},
      {"primary", "TButton", "primary.TButton"},
      {"danger-outline", "TButton", "danger.Outline.TButton"},
      {"info-link", "TButton", "info.Link.TButton"},
      {"secondary-outline", "TButton", "secondary.Outline.TButton"},
      {"primary-toolbutton", "TRadiobutton", "primary.Toolbutton"},
      {"secondary", "TLabel", "secondary.TLabel"},
      {"success", "Horizontal.TProgressbar", "success.Horizontal.TProgressbar"},
  };
  for (const auto& c : cases) EXPECT_EQ(theme_layer::style_name(c.keyword, c.widget_class), c.expected) << c.keyword;
  // An unknown role, an unknown variant, a variant without a role and a dash with nothing after
  // it: each is refused, none falls back to the plain style.
  for (const char* bad : {"purple", "primary-dotted", "-outline", "primary-"})
    EXPECT_THROW(theme_layer::style_name(bad, "TButton"), theme_layer::ThemeError) << bad;
  // A set must name all its colours: one with only the primary is refused when it is built, not
  // when a missing colour is first looked up.
  EXPECT_THROW(theme_layer::ColorSet({{"primary", "#000000"}}), theme_layer::ThemeError);
}

// The program's start-up order of the look, once per test program.
void start_look(ui::tk::Interp& in) {
  // The flag lasts for the whole test program, so the first ThemeTest to run sets up the look and
  // later ones find it in place.
  static bool started = false;
  if (started) return;
  started = true;
  // An engine left by earlier code would make the next call register at once. Without one the
  // registration waits until the engine is created, as at the program's start.
  theme_layer::StyleEngine::discard();
  theme::register_theme();
  theme_layer::StyleEngine::create(in, theme::THEME_NAME);
  theme::init(in.root());
}

class ThemeTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure or a skip in the base only returns from the base's SetUp, so it is checked
    // here before the interpreter is used.
    if (HasFatalFailure() || IsSkipped()) return;
    start_look(in());
  }
};

TEST_F(ThemeTest, RegistrationBeforeTheEngineHappensOnceWhenItIsCreated) {
  theme_layer::StyleEngine::discard();
  theme::register_theme();
  // Repeated on purpose: both calls come before the engine exists, and together they must count as
  // one registration.
  theme::register_theme();
  auto& engine = theme_layer::StyleEngine::create(in(), theme::THEME_NAME);
  EXPECT_EQ(engine.registrations(), 1u);
  EXPECT_EQ(engine.current().name, "pelantro_dark");
  EXPECT_EQ(engine.current().mode, "dark");
  // These two are the palette's derived colours, neutral and hover, so the theme follows the
  // tokens and keeps no copy of its own.
  EXPECT_EQ(engine.current().colors.get("selectbg"), "#424752");
  EXPECT_EQ(engine.current().colors.get("active"), "#1c3650");
  EXPECT_EQ(tk::Style(in()).theme_in_use(), "pelantro_dark");
  theme::register_theme();  // with an engine: at once
  EXPECT_EQ(engine.registrations(), 2u);
  EXPECT_THROW(engine.theme_use("unregistered"), theme_layer::ThemeError);
}

TEST_F(ThemeTest, StylesAreCreatedOnFirstUseWithTheRoleColours) {
  auto& engine = *theme_layer::StyleEngine::instance();
  tk::Style style(in());
  // This call builds the style and gives back its name. The lookups below depend on it having run.
  EXPECT_EQ(engine.style("danger-outline", "TButton"), "danger.Outline.TButton");
  EXPECT_EQ(style.lookup("danger.Outline.TButton", "-bordercolor"), "#EF4444");
  EXPECT_EQ(style.lookup("danger.Outline.TButton", "-foreground"), "#EF4444");
  // Under the pointer an outline button is filled with its role's colour, so its text turns to the
  // one that reads on it, black on this red.
  EXPECT_EQ(style.lookup("danger.Outline.TButton", "-foreground", "active"), "#000000");
  EXPECT_EQ(style.lookup("TButton", "-background"), "#1E88E5");
  tk::Widget label = theme_layer::themed(top, "ttk::label", "secondary", {{"-text", "muted"}});
  EXPECT_EQ(label.cget_str("-style"), "secondary.TLabel");
  EXPECT_EQ(style.lookup("secondary.TLabel", "-foreground"), "#8A93A3");
  EXPECT_EQ(style.lookup("TEntry", "-fieldbackground"), "#1C1F26");
  // Classic Tk widgets take no ttk style. Their colours come from Tk's option database, which the
  // theme fills as well.
  EXPECT_EQ(in().call_str({"option", "get", top.path(), "background", "Toplevel"}), "#0D0D0D");
  // Counted just before the refused call, since `top` already holds the label made above.
  const std::size_t children = top.children().size();
  EXPECT_THROW(theme_layer::themed(top, "ttk::label", "danger-toolbox"), theme_layer::ThemeError);
  EXPECT_EQ(top.children().size(), children);  // the refused widget is gone again
}

// Tk draws a layout's focus element as a dotted ring whatever its options say; buttons show the
// focus by a solid border of their own.
TEST_F(ThemeTest, ButtonsShowTheFocusByTheirBorderWithoutADottedRing) {
  auto& engine = *theme_layer::StyleEngine::instance();
  tk::Style style(in());
  // The focus border has the theme's text colour whatever the button's role, so one value serves
  // for all the bordered styles.
  const std::string fg = engine.current().colors.get("fg");
  for (const char* keyword : {"", "primary", "secondary", "danger-outline", "info-outline", "info-link"}) {
    const std::string name = engine.style(keyword, "TButton");
    SCOPED_TRACE(name);
    EXPECT_EQ(style.layout(name).str().find(".focus"), std::string::npos) << style.layout(name).str();
    // A link button has no border to show the focus with, so its text must change colour instead.
    if (name.find(".Link.") == std::string::npos)
      EXPECT_EQ(style.lookup(name, "-bordercolor", "focus"), fg);
    else
      EXPECT_NE(style.lookup(name, "-foreground", "focus"), style.lookup(name, "-foreground"));
  }
  EXPECT_EQ(style.layout("TMenubutton").str().find(".focus"), std::string::npos);
  // Taking out the focus ring must not take the rest with it: the menu button still needs its
  // arrow.
  EXPECT_NE(style.layout("TMenubutton").str().find("Menubutton.indicator"), std::string::npos);
}

// Tk binds only Space on its buttons. Return presses a focused button of every kind as Space
// does (its own command, once) and goes no further: the window's own Return, a dialog's default,
// runs only where the focus is on no button, as in a field.
TEST_F(ThemeTest, ReturnPressesAFocusedButtonOfEveryKindAndGoesNoFurther) {
  // A toplevel's bindings also run for keys pressed in the widgets inside it, so this counter
  // grows whenever a button lets Return through.
  int window_returns = 0;
  top.bind("<Return>", [&](const tk::Event&) { ++window_returns; });
  top.bind("<KP_Enter>", [&](const tk::Event&) { ++window_returns; });
  tk::Widget field = tk::Widget::create(top, "ttk::entry");
  field.pack();
  struct Kind {
    const char* name;
    tk::Widget button;
  };
  // Three ttk styles and one of Tk's own classic buttons: the two families have separate class
  // bindings, so each needs its Return handled.
  const std::vector<Kind> kinds{
      {"themed", theme_layer::themed(top, "ttk::button", "primary", {{"-text", "Open"}})},
      {"outline", theme_layer::themed(top, "ttk::button", "info-outline", {{"-text", "Save as"}})},
      {"link", theme_layer::themed(top, "ttk::button", "info-link", {{"-text", "Resolve"}})},
      {"classic", tk::Widget::create(top, "button", {{"-text", "Close"}})},
  };
  std::map<std::string, int> pressed;
  for (const Kind& kind : kinds) {
    // The name is copied into the command, while `pressed` is held by reference and has to outlive
    // the buttons.
    kind.button.set_command([&pressed, name = std::string(kind.name)] { ++pressed[name]; });
    kind.button.pack();
  }
  in().update();
  for (const Kind& kind : kinds)
    for (const char* key : {"<Key-Return>", "<Key-KP_Enter>"}) {
      SCOPED_TRACE(std::string(kind.name) + " " + key);
      const int before = pressed[kind.name];
      // Tk delivers key events to the widget that has the focus, so without this the generated key
      // would go elsewhere.
      ASSERT_TRUE(gui_test::focus_for_keys(kind.button));
      kind.button.event_generate(key);
      // A classic button runs its command a moment later, once it has shown itself pressed.
      EXPECT_TRUE(gui_test::pump_until([&] { return pressed[kind.name] == before + 1; }));
      // The wait above ends at the first press. Another round of events gives a second, unwanted
      // one the chance to show before the exact count is checked.
      in().update();
      EXPECT_EQ(pressed[kind.name], before + 1);
      EXPECT_EQ(window_returns, 0);
    }
  // A disabled button takes no press; a field leaves Return to the window.
  kinds[0].button.set_state("disabled");
  ASSERT_TRUE(gui_test::focus_for_keys(kinds[0].button));
  kinds[0].button.event_generate("<Key-Return>");
  in().update();
  // The two presses are those of Return and the keypad's Enter in the loop. The disabled button
  // has added none.
  EXPECT_EQ(pressed["themed"], 2);
  ASSERT_TRUE(gui_test::focus_for_keys(field));
  field.event_generate("<Key-Return>");
  in().update();
  // One in total, from the field: the disabled button did not run its command, and it did not pass
  // Return on to the window either.
  EXPECT_EQ(window_returns, 1);
  // The commands refer to a local map, so the buttons are destroyed before it goes.
  for (const Kind& kind : kinds) kind.button.destroy();
  field.destroy();
}

TEST_F(ThemeTest, InitScalesAndRepointsTheFontsAt96Dpi) {
  EXPECT_DOUBLE_EQ(theme::scale(), 1.0);
  EXPECT_EQ(theme::px(10), 10);
  // Negative sizes are pixels: 10 points at 96 dpi are 13.33, rounded to 13.
  EXPECT_EQ(theme::font().spec().size, -13);
  EXPECT_EQ(theme::font("h1").spec().size, -24);
  EXPECT_TRUE(theme::font("h1").spec().bold);
  EXPECT_FALSE(theme::font("small").spec().bold);
  EXPECT_EQ(theme::font("mono").spec().family, "Consolas");
  EXPECT_EQ(theme::font().spec().family, theme::first_available(in().root(), theme::UI_FONT_FAMILIES));
  EXPECT_EQ(theme::font("body"), theme::font());
  EXPECT_THROW(theme::font("huge"), std::out_of_range);
  // Tk's own named fonts are changed in place, so widgets that were given no font follow the theme
  // too.
  auto tk_default = tk::Font::named(in(), "TkDefaultFont").spec();
  EXPECT_EQ(tk_default.size, -13);
  EXPECT_EQ(tk_default.family, theme::font().spec().family);
  EXPECT_EQ(tk::Font::named(in(), "TkFixedFont").spec().size, -12);

  // The first family that is installed wins, so this needs DejaVu Sans on the machine that runs
  // the test.
  const std::string_view wanted[] = {"No Such Family", "DejaVu Sans", "Also Missing"};
  EXPECT_EQ(theme::first_available(top, wanted), "DejaVu Sans");
  // With none installed the last name comes back, so a caller always has a family to use and the
  // order of the list matters at both ends.
  const std::string_view missing[] = {"No Such Family", "Last Resort"};
  EXPECT_EQ(theme::first_available(top, missing), "Last Resort");
}

TEST_F(ThemeTest, Factories) {
  tk::Widget button = theme_layer::themed(top, "ttk::button", "");
  theme::make_compact(button);
  // The style's name carries the padding and is put in front of the button's current style, so
  // each padding and base style has a style of its own.
  EXPECT_EQ(button.cget_str("-style"), "Compact8x1.TButton");
  EXPECT_EQ(tk::Style(in()).lookup("Compact8x1.TButton", "-padding"), "8 1");
  // The same padding a second time must not add the prefix again.
  theme::make_compact(button);
  EXPECT_EQ(button.cget_str("-style"), "Compact8x1.TButton");
  theme::make_compact(button, {4, 2});
  EXPECT_EQ(button.cget_str("-style"), "Compact4x2.Compact8x1.TButton");
  // ttk looks up an option that a style lacks under the name after its first dot, so both prefixes
  // fall through to TButton and keep its colour.
  EXPECT_EQ(tk::Style(in()).lookup("Compact4x2.Compact8x1.TButton", "-background"), "#1E88E5");
  tk::Widget danger = theme_layer::themed(top, "ttk::button", "danger");
  theme::make_compact(danger);
  EXPECT_EQ(danger.cget_str("-style"), "Compact8x1.danger.TButton");
  // A classic label has no -style option to read or set, so the call fails with Tk's own error.
  EXPECT_THROW(theme::make_compact(tk::Widget::create(top, "label")), tk::Error);

  // An empty colour or background stands for the theme's text and window colours.
  tk::Widget label = theme::make_label(top, {.role = "h2", .color = "", .bg = ""}, {{"-text", "Title"}});
  EXPECT_EQ(label.cget_str("-fg"), TOKENS.text);
  EXPECT_EQ(label.cget_str("-bg"), TOKENS.bg);
  EXPECT_EQ(label.cget_str("-font"), theme::font("h2").name());
  EXPECT_EQ(label.cget_str("-text"), "Title");
  tk::Widget colored = theme::make_label(top, {.role = "small", .color = "#FACC15", .bg = "#15171C"});
  EXPECT_EQ(colored.cget_str("-fg"), "#FACC15");
  const std::size_t children = top.children().size();
  // The font and the border belong to the factory, so passing them is an error and not an
  // override. The count below shows that no half-made label stays behind.
  EXPECT_THROW(theme::make_label(top, {}, {{"-font", "TkFixedFont"}}), tk::Error);
  EXPECT_THROW(theme::make_label(top, {}, {{"-bd", 2}}), tk::Error);
  EXPECT_EQ(top.children().size(), children);

  tk::Widget panel = theme::make_panel(top, "", false);
  EXPECT_EQ(panel.cget_str("-bg"), TOKENS.surface);
  // The border is switched off by its thickness alone. Its colours are still set, so raising the
  // thickness later shows the right border.
  EXPECT_EQ(panel.cget(std::string("-highlightthickness")).to_int(), 0);
  EXPECT_EQ(panel.cget_str("-highlightbackground"), TOKENS.border);
  EXPECT_EQ(panel.cget_str("-highlightcolor"), TOKENS.border);
  EXPECT_EQ(theme::make_panel(top).cget("-highlightthickness").to_int(), 1);
  // A line is a frame one pixel thick: its height for a horizontal one, its width for a vertical
  // one.
  EXPECT_EQ(theme::make_line(top).cget("-height").to_int(), 1);
  EXPECT_EQ(theme::make_line(top, true).cget("-width").to_int(), 1);
}

TEST_F(ThemeTest, At125PercentLengthsAndFontsGrow) {
  // Tk keeps the screen's size in whole millimetres, so 120 pixels per inch comes out a hair above
  // 1.25 (1.2512 on this 1920-pixel screen): lengths whose exact product ends in .5 may round up.
  in().set_scaling(1.25 * 96 / 72);
  // A change of Tk's scaling reaches lengths and fonts only through init, which reads it again.
  theme::init(in().root());
  EXPECT_NEAR(theme::scale(), 1.25, 0.005);
  EXPECT_EQ(theme::px(8), 10);
  EXPECT_EQ(theme::px(1), 1);
  // 13 pixels × 1.25 = 16.25, cut to 16.
  EXPECT_EQ(theme::font().spec().size, -16);
  EXPECT_EQ(theme::font("kpi").spec().size, -36);
  tk::Widget button = theme_layer::themed(top, "ttk::button", "info");
  theme::make_compact(button);
  // The name keeps the unscaled 8 and 1, and only the padding itself is scaled: 8 becomes 10,
  // while 1 × 1.25 goes back to 1.
  EXPECT_EQ(tk::Style(in()).lookup("Compact8x1.info.TButton", "-padding"), "10 1");
  // The interpreter and the look are shared with the other tests, and start_look runs only once,
  // so the scale is put back here. The checks above do not end the test when they fail, so this
  // part is still reached.
  in().set_scaling(96.0 / 72);
  theme::init(in().root());
  EXPECT_DOUBLE_EQ(theme::scale(), 1.0);
}

// Every style keyword on the widgets that take one, in a window of the theme's background.
tk::Toplevel build_gallery(tk::Interp& in, std::map<std::string, tk::Widget>& named) {
  tk::Toplevel win = theme_layer::themed_toplevel(in.root());
  // Placed at the screen's corner, so that as much of the window as possible is on the screen when
  // it is captured.
  win.set_geometry("+0+0");
  tk::Widget titles = tk::Widget::create(win, "frame", {{"-bg", TOKENS.bg}});
  titles.pack({.fill = tk::Fill::X, .padx = 12, .pady = 8});
  for (const char* role : {"h1", "h2", "body", "small", "mono"})
    theme::make_label(titles, {.role = role}, {{"-text", std::string(role) + " Ñandú 123"}}).pack({.side = tk::Side::Left, .padx = 6});
  tk::Widget panel = tk::Widget::create(win, "frame", {{"-bg", TOKENS.bg}});
  panel.pack({.fill = tk::Fill::Both, .padx = 12, .pady = 8});
  int row = 0;
  for (std::string_view role : {"primary", "secondary", "success", "info", "warning", "danger", "light", "dark"}) {
    // The column counter runs on through the three buttons, the label, the tool button, the check
    // box and the bar, so a widget added in between moves the later ones along.
    int column = 0;
    for (std::string variant : {"", "-outline", "-link"}) {
      std::string keyword = std::string(role) + variant;
      tk::Widget b = theme_layer::themed(panel, "ttk::button", keyword, {{"-text", keyword}});
      b.grid({.row = row, .column = column++, .sticky = "ew", .padx = 6, .pady = 4});
      // Only the buttons are kept by keyword. The test finds its sample points through them.
      named[keyword] = b;
    }
    theme_layer::themed(panel, "ttk::label", role, {{"-text", std::string(role) + " label"}})
        .grid({.row = row, .column = column++, .padx = 6});
    theme_layer::themed(panel, "ttk::radiobutton", std::string(role) + "-toolbutton", {{"-text", "tool"}, {"-value", row}})
        .grid({.row = row, .column = column++, .padx = 6});
    theme_layer::themed(panel, "ttk::checkbutton", role, {{"-text", "check"}}).grid({.row = row, .column = column++});
    // The bars differ by row, from 30 in the first to 86 in the eighth, so they can be told apart
    // in the picture.
    theme_layer::themed(panel, "ttk::progressbar", role, {{"-value", 30 + 8 * row}, {"-length", 120}})
        .grid({.row = row, .column = column++, .padx = 6});
    ++row;
  }
  theme::make_line(win).pack({.fill = tk::Fill::X, .padx = 12});
  tk::Widget fields = theme::make_panel(win);
  fields.pack({.fill = tk::Fill::X, .padx = 12, .pady = 8});
  tk::Entry entry(theme_layer::themed(fields, "ttk::entry", ""));
  entry.set("entry");
  entry.pack({.side = tk::Side::Left, .padx = 6});
  tk::Combobox combo(theme_layer::themed(fields, "ttk::combobox", "", {{"-state", "readonly"}}));
  combo.set_values({"one", "two"});
  combo.set_current(0);
  combo.pack({.side = tk::Side::Left, .padx = 6});
  tk::Treeview tree(theme_layer::themed(fields, "ttk::treeview", "", {{"-columns", tk::Obj::list({"a"})}, {"-height", 3}}));
  tree.heading("a", {{"-text", "Heading"}});
  for (const char* text : {"first", "second", "third"}) tree.insert("", -1, text, {"value"});
  tree.pack({.side = tk::Side::Left, .padx = 6});
  tk::Widget compact = theme_layer::themed(fields, "ttk::button", "secondary-outline", {{"-text", "compact"}});
  theme::make_compact(compact);
  compact.pack({.side = tk::Side::Left, .padx = 6});
  return win;
}

TEST_F(ThemeTest, GalleryScreenshot) {
  std::map<std::string, tk::Widget> named;
  tk::Toplevel gallery = build_gallery(in(), named);
  // A capture reads what is on the screen, so the window must be mapped, and the update after it
  // lets the widgets draw themselves first.
  ASSERT_TRUE(gallery.wait_viewable(std::chrono::seconds(5)));
  in().update();
  core::image::Rgba shot = tk::capture(gallery);
  std::filesystem::path artifacts = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  // Saved before the checks, so a failed run still leaves its picture to look at.
  core::image::write_png(artifacts / "gallery.png", shot);

  // This point lies in the window's margin, where no widget covers the background #0D0D0D.
  EXPECT_EQ(shot.at(2, 2), (core::image::Pixel{13, 13, 13, 255}));
  auto centre = [&](const tk::Widget& w) {
    // Screen positions are made relative to the window, whose corner is the picture's origin. The
    // point is in the middle across and five sixths of the way down: row 25 of a button 30 high.
    return shot.at(w.rootx() - gallery.rootx() + w.width() / 2, w.rooty() - gallery.rooty() + w.height() / 2 + w.height() / 3);
  };
  // Below the text, inside the button: the role's colour (or the background for outline and link).
  EXPECT_EQ(centre(named.at("primary")), (core::image::Pixel{30, 136, 229, 255}));
  EXPECT_EQ(centre(named.at("danger")), (core::image::Pixel{239, 68, 68, 255}));
  EXPECT_EQ(centre(named.at("danger-outline")), (core::image::Pixel{13, 13, 13, 255}));
  const tk::Widget& outline = named.at("danger-outline");
  // The leftmost column at half the height is the border itself, the one part of an outline button
  // at rest, apart from its text, that has the role's colour.
  EXPECT_EQ(shot.at(outline.rootx() - gallery.rootx(), outline.rooty() - gallery.rooty() + outline.height() / 2),
            (core::image::Pixel{239, 68, 68, 255}));
  gallery.destroy();
}

// Boxes whose pictures are laid over their background look, state by state, as the kit's boxes on
// that background: only how Tk draws them changes.
TEST_F(ThemeTest, CheckBoxesLaidOverTheirBackgroundLookAsTheKitsOnIt) {
  const std::string surface = TOKENS.surface;
  auto* engine = theme_layer::StyleEngine::instance();
  ASSERT_NE(engine, nullptr);
  engine->opaque_check_layout("Laid.TCheckbutton", surface);
  tk::Style style(in());
  // Both styles need the same background: the pictures of one are blended with it beforehand,
  // those of the other only when Tk draws them.
  for (const char* name : {"Laid.TCheckbutton", "Kit.TCheckbutton"}) style.configure(name, {{"-background", surface}});
  // Makes sure the new layout is in use. Were both the same, the comparison below would match
  // without proving anything.
  ASSERT_NE(in().call({"ttk::style", "layout", "Laid.TCheckbutton"}).str(),
            in().call({"ttk::style", "layout", "TCheckbutton"}).str());

  tk::Toplevel win = theme_layer::themed_toplevel(in().root());
  win.set_geometry("+0+0");
  win.configure({{"-bg", surface}});
  struct Look {
    const char* ticked;
    const char* state;
  };
  const Look looks[] = {{"0", "!disabled"}, {"1", "!disabled"}, {"0", "disabled"}, {"1", "disabled"}};
  std::vector<std::pair<tk::Widget, tk::Widget>> pairs;
  std::vector<tk::Variable> vars;
  int row = 0;
  for (const Look& look : looks) {
    std::pair<tk::Widget, tk::Widget> pair;
    int column = 0;
    for (const char* name : {"Kit.TCheckbutton", "Laid.TCheckbutton"}) {
      // With no focus to take, neither box can show a focus mark that the other lacks.
      tk::Widget box = tk::Widget::create(win, "ttk::checkbutton", {{"-style", name}, {"-takefocus", 0}});
      // The variable gets its value before the box is tied to it, as a ttk check box whose
      // variable is unset shows a third state, neither ticked nor clear.
      const tk::Variable var = tk::Variable::create(box, look.ticked);
      box.configure("-variable", var.name());
      box.set_state(look.state);
      box.grid({.row = row, .column = column, .padx = 8, .pady = 4});
      (column++ == 0 ? pair.first : pair.second) = box;
      vars.push_back(var);
    }
    pairs.push_back(pair);
    ++row;
  }
  ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
  in().update();
  const core::image::Rgba shot = tk::capture(win);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [kit, laid] = pairs[i];
    // The loops below run over the first box's size and read both boxes, so unequal sizes end the
    // test here.
    ASSERT_EQ(kit.width(), laid.width()) << i;
    ASSERT_EQ(kit.height(), laid.height()) << i;
    int differing = 0;
    int marked = 0;  // pixels of the box itself, not of its background
    for (int y = 0; y < kit.height(); ++y)
      for (int x = 0; x < kit.width(); ++x) {
        const auto a = shot.at(kit.rootx() - win.rootx() + x, kit.rooty() - win.rooty() + y);
        const auto b = shot.at(laid.rootx() - win.rootx() + x, laid.rooty() - win.rooty() + y);
        // Each colour channel may be off by one, which leaves room for rounding in the two ways of
        // blending. The alpha is not compared.
        for (int c = 0; c < 3; ++c) differing += std::abs(a[c] - b[c]) > 1;
        // The window's corner is bare background, because the grid's padding keeps the boxes away
        // from it.
        marked += a != shot.at(0, 0);
      }
    EXPECT_EQ(differing, 0) << "look " << i;
    // Two empty boxes would match as well, so some pixels must differ from the background.
    EXPECT_GT(marked, 20) << "look " << i;
  }
  win.destroy();
}

TEST(CheckBoxPictures, LaidOverABackgroundEveryPixelIsOpaqueAndBlendedAsTkDoes) {
  // One pixel for each kind of alpha: none, full, half and the smallest above none.
  core::image::Rgba picture(4, 1);
  picture.set(0, 0, {200, 100, 50, 0});     // clear: the background
  picture.set(1, 0, {200, 100, 50, 255});   // opaque: the picture
  picture.set(2, 0, {200, 100, 50, 128});   // half: (under × 127 + colour × 128) / 255
  picture.set(3, 0, {0, 255, 255, 1});
  const core::image::Rgba laid = icons::laid_over(picture, "#102030");
  EXPECT_EQ(laid.at(0, 0), (core::image::Pixel{16, 32, 48, 255}));
  EXPECT_EQ(laid.at(1, 0), (core::image::Pixel{200, 100, 50, 255}));
  // The division drops the remainder: for red, 16 × 127 + 200 × 128 = 27632, and 27632 / 255 =
  // 108.4 gives 108.
  EXPECT_EQ(laid.at(2, 0), (core::image::Pixel{(16 * 127 + 200 * 128) / 255, (32 * 127 + 100 * 128) / 255,
                                               (48 * 127 + 50 * 128) / 255, 255}));
  // Cutting instead of rounding shows at an alpha of 1: red is 16 × 254 / 255 = 15.9 and comes out
  // as 15, one below the background.
  EXPECT_EQ(laid.at(3, 0), (core::image::Pixel{(16 * 254) / 255, (32 * 254 + 255) / 255, (48 * 254 + 255) / 255, 255}));
}

}  // namespace theme_test
