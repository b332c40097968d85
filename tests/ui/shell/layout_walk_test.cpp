// The walk over the whole main window: every tab, every school setup sub-tab, the dialogs they open
// (each through the button, menu entry or command that opens it), their menus and a hover tip of
// each kind, on the large demo with its timetable and on a new empty timetable (the screens also
// with no project open), at the window's smallest size, a common laptop size and a full-HD screen,
// in English and Spanish; then the guide strip open and folded over every screen, the export log
// open, the status bar with a stale timetable on every school setup sub-tab, the import check as it
// first shows, and the window as a window manager frames it. Each place fails with the layout
// problems it shows
// (tests/ui/layout_walk.hpp); the screenshots of the places that show one go to
// build/test-artifacts/walk/ (of every place with PELANTRO_WALK_SCREENSHOTS=1).
// First the checks themselves, on small windows made wrong on purpose.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/base/logging.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/guide/guide.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/recent_files.hpp"
#include "core/samples/demos.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/layout_walk.hpp"
#include "tests/ui/layout_walk_tab.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/look/relayout.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/view_logic.hpp"
#include "ui/shell/app.hpp"
#include "ui/shell/window_guide.hpp"
#include "ui/shell/window_setup.hpp"
#include "ui/shell/window_setup_logic.hpp"
#include "ui/shell/window_state.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/classrooms/classrooms.hpp"
#include "ui/views/dashboard/dashboard.hpp"
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/views/export/export.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"
#include "ui/views/guide/guide_strip.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/import_audit/import_audit.hpp"
#include "ui/views/rules/rules.hpp"
#include "ui/views/school/school.hpp"
#include "ui/views/school_day/school_day.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/views/subjects/subjects.hpp"
#include "ui/views/teachers/teachers.hpp"
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_view_of.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/tab_stop.hpp"
#include "ui/widgets/tooltip.hpp"

namespace layout_walk_test {

namespace tk = ui::tk;
using gui_test::layout_problems;

bool any_names(const std::vector<std::string>& problems, const std::string& kind, const std::string& path) {
  for (const auto& p : problems)
    if (p.starts_with(kind) && p.find(path) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const auto& p : problems) out += p + "\n";
  return out;
}

// The walk's options with the keyboard's way through the window walked.
gui_test::WalkOptions with_keys() {
  gui_test::WalkOptions options;
  options.keys = true;
  return options;
}

// The problems of a menu of these entries posted at `top`'s corner; the menu is gone afterwards.
std::vector<std::string> posted_menu_problems(const tk::Toplevel& top, const std::vector<std::string>& labels) {
  tk::Menu menu = tk::Menu::create(top);
  for (const std::string& label : labels) menu.add_command(label, [] {});
  menu.popup(top.rootx(), top.rooty());
  EXPECT_TRUE(gui_test::pump_until([&] { return menu.ismapped(); }));
  const auto problems = gui_test::menu_problems(menu);
  menu.unpost();
  top.interp().call({"grab", "release", menu.path()});
  menu.destroy();
  return problems;
}

// A Tcl procedure for the settle checks: every mapped widget's geometry and text.
void define_layout_signature(tk::Interp& in) {
  in.call({"proc", "::layout_walk_signature", "w",
           "set s [winfo geometry $w]; catch {append s [$w cget -text]}; "
           "foreach c [winfo children $w] { if {[winfo ismapped $c]} { append s \" \" $c [::layout_walk_signature $c] } }; "
           "return $s"});
}

class LayoutChecks : public gui_test::KitTest {
 protected:
  // The cases read the catalogue's English texts, whatever a test before left the language at.
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
  }
  // A frame of 300 × 200 pixels in `top`, the widgets `make` builds in it.
  tk::Widget make_box() {
    top.set_geometry("300x200+40+40");
    tk::Widget box = tk::Widget::create(top, "frame", {{"-width", 300}, {"-height", 200}});
    box.pack({.fill = tk::Fill::Both, .expand = true});
    box.pack_propagate(false);
    return box;
  }
  // Runs events until the layout holds still: the geometry and texts in `top` stay the same over
  // a round trip to the display.
  void settle() {
    define_layout_signature(in());
    std::string last;
    ASSERT_TRUE(gui_test::pump_until([&] {
      in().update();
      std::string now = in().call({"::layout_walk_signature", top.path()}).str();
      const bool same = now == last;
      last = std::move(now);
      return same;
    })) << "the layout never settled";
  }
};

// Each case builds one fault and names the kind of problem the walk must report on the widget.
TEST_F(LayoutChecks, EachFaultIsNamedWithItsWidget) {
  struct Case {
    const char* what;
    const char* kind;
    std::function<tk::Widget(const tk::Widget& box)> make;
  };
  const std::vector<Case> cases{
      {"a label too narrow for its text", "cut text",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(box, "label", {{"-text", "A rather long caption for its room"}});
         l.place({.x = 0, .y = 0, .width = 60});
         return l;
       }},
      {"a button given less height than it asks for", "squeezed",
       [](const tk::Widget& box) {
         tk::Widget b = tk::Widget::create(box, "ttk::button", {{"-text", "Go"}});
         b.place({.x = 0, .y = 0, .width = 120, .height = 8});
         return b;
       }},
      {"a button given less width than it asks for", "squeezed",
       [](const tk::Widget& box) {
         tk::Widget b = tk::Widget::create(box, "ttk::button", {{"-text", "Generate again"}});
         b.place({.x = 0, .y = 0, .width = 30});
         return b;
       }},
      {"a check box below the bottom of its frame", "out of sight",
       [](const tk::Widget& box) {
         tk::Widget c = tk::Widget::create(box, "ttk::checkbutton", {{"-text", "x"}});
         c.place({.x = 0, .y = 190});
         return c;
       }},
      {"an entry too narrow for its text", "cut entry",
       [](const tk::Widget& box) {
         tk::Widget e = tk::Widget::create(box, "ttk::entry", {{"-width", 4}});
         e.call("insert", {0, "Lower secondary"});
         e.place({.x = 0, .y = 0});
         return e;
       }},
      {"a drop-down whose shown text runs under its arrow", "cut text",
       [](const tk::Widget& box) {
         tk::Widget c = tk::Widget::create(box, "ttk::combobox", {{"-values", tk::Obj::list({"All subjects"})}});
         c.call("set", {"All subjects"});
         c.place({.x = 0, .y = 0, .width = 70});
         return c;
       }},
      {"a spin box whose shown number runs under its arrows", "cut text",
       [](const tk::Widget& box) {
         tk::Widget c = tk::Widget::create(box, "ttk::spinbox", {{"-from", 0}, {"-to", 99999999}});
         c.call("set", {"12345678"});
         c.place({.x = 0, .y = 0, .width = 50});
         return c;
       }},
      {"a text cut with an ellipsis and no tip to read it whole", "elided without its whole text",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(box, "label", {{"-text", "The timetab\u2026"}});
         l.place({.x = 0, .y = 0});
         return l;
       }},
      {"a text cut with an ellipsis whose tip is not its whole text", "elided without its whole text",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(box, "label", {{"-text", "The timetab\u2026"}});
         l.place({.x = 0, .y = 0});
         ui::widgets::attach(l, [] { return std::string("Press F5 to generate"); });
         return l;
       }},
      {"a label of the program's own cut with an ellipsis, its whole text as its tip", "elided label",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(box, "label", {{"-text", "Shel\u2026"}});
         l.place({.x = 0, .y = 0});
         ui::widgets::attach(l, [] { return core::i18n::t("matrix.shelf.title", {{"count", 0}}); });
         return l;
       }},
      {"a button a pixel short of its height (its bottom border lost)", "squeezed",
       [](const tk::Widget& box) {
         tk::Widget b = tk::Widget::create(box, "ttk::button", {{"-text", "Guide"}});
         b.place({.x = 0, .y = 0, .height = b.reqheight() - 1});
         return b;
       }},
      {"a text box squeezed under its lines", "squeezed text box",
       [](const tk::Widget& box) {
         tk::Widget t = tk::Widget::create(box, "text", {{"-height", 6}, {"-width", 20}});
         t.place({.x = 0, .y = 0, .height = 8});
         return t;
       }},
      {"a text box squeezed to nothing", "squeezed to nothing",
       [](const tk::Widget& box) {
         tk::Widget t = tk::Widget::create(box, "text", {{"-height", 6}, {"-width", 20}});
         t.place({.x = 0, .y = 0, .height = 1});
         return t;
       }},
      {"a wrapped text that breaks a file name inside it", "broken word",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(
             box, "label", {{"-text", "Workbook Escuela_Nueva_del_segundo_trimestre.pelantro.xlsx"}, {"-wraplength", 120}});
         l.place({.x = 0, .y = 0});
         return l;
       }},
      {"a text box that breaks a file name inside it", "broken word",
       [](const tk::Widget& box) {
         tk::Widget t = tk::Widget::create(box, "text", {{"-height", 4}, {"-width", 20}, {"-wrap", "word"}});
         t.call("insert", {"end", "Saved as Escuela_Nueva_del_segundo_trimestre.pelantro.xlsx today"});
         t.place({.x = 0, .y = 0});
         return t;
       }},
      {"a tip that breaks a file name inside it", "broken word",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(box, "label", {{"-text", "Saved as Escuela_Nu\u2026"}});
         l.place({.x = 0, .y = 0});
         // A tip of its own, wrapped as Tk wraps it: inside the name.
         box.interp().bind(l.path(), "<Motion>", [l](const tk::Event&) {
           if (!l.children().empty()) return;
           tk::Toplevel tip = tk::Toplevel::create(l);
           tip.set_overrideredirect(true);
           tk::Widget::create(tip, "label", {{"-text", "Saved as Escuela_Nueva_del_segundo_trimestre.pelantro.xlsx"},
                                             {"-wraplength", 120}})
               .pack();
           tip.set_geometry("+" + std::to_string(l.rootx()) + "+" + std::to_string(l.rooty() + 30));
         });
         return l;
       }},
      {"a label of the program's own drawn on a canvas, cut with an ellipsis", "elided canvas label",
       [](const tk::Widget& box) {
         tk::Canvas c = tk::Canvas::create(box, {{"-width", 200}, {"-height", 60}});
         const std::string whole = core::i18n::t("matrix.shelf.title", {{"count", 12}});
         c.call("create", {"text", 4, 4, "-anchor", "nw", "-text", whole.substr(0, 11) + "\u2026"});
         c.place({.x = 0, .y = 0});
         return tk::Widget(c);
       }},
      {"a text on a scrolled canvas past the end of its scroll region", "canvas text out of its room",
       [](const tk::Widget& box) {
         tk::Canvas c = tk::Canvas::create(box, {{"-width", 200}, {"-height", 60}, {"-yscrollcommand", "list"},
                                                {"-scrollregion", tk::Obj::list({0, 0, 200, 60})}});
         c.call("create", {"text", 4, 80, "-anchor", "nw", "-text", "Friday"});
         c.place({.x = 0, .y = 0});
         return tk::Widget(c);
       }},
      {"a themed label of a fixed width too narrow for its text", "cut text",
       [](const tk::Widget& box) {
         tk::Widget l = tk::Widget::create(box, "ttk::label", {{"-text", "Asignaturas"}, {"-width", 4}});
         l.place({.x = 0, .y = 0});
         return l;
       }},
      {"a check box in a scrolled canvas past the end of its scroll region", "out of sight",
       [](const tk::Widget& box) {
         tk::Canvas canvas =
             tk::Canvas::create(box, {{"-width", 200}, {"-height", 60}, {"-yscrollcommand", "list"},
                                      {"-scrollregion", tk::Obj::list({0, 0, 200, 60})}});
         canvas.place({.x = 0, .y = 0});
         tk::Widget inner = tk::Widget::create(canvas, "frame");
         tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "first"}}).pack({.pady = 40});
         tk::Widget last = tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "past the region"}});
         last.pack({.pady = 40});
         canvas.create_window(0, 0, inner, {{"-anchor", "nw"}});
         return last;
       }},
      {"a check box below the view of a canvas taller than its view with no bar shown", "out of sight",
       [](const tk::Widget& box) {
         tk::Canvas canvas =
             tk::Canvas::create(box, {{"-width", 200}, {"-height", 60}, {"-yscrollcommand", "list"},
                                      {"-scrollregion", tk::Obj::list({0, 0, 200, 400})}});
         canvas.place({.x = 0, .y = 0});
         tk::Widget inner = tk::Widget::create(canvas, "frame");
         tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "first"}}).pack({.pady = 40});
         tk::Widget last = tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "below the view"}});
         last.pack({.pady = 40});
         canvas.create_window(0, 0, inner, {{"-anchor", "nw"}});
         return last;
       }},
      {"two texts of different frames over one another", "overlapping texts",
       [](const tk::Widget& box) {
         tk::Widget left = tk::Widget::create(box, "frame");
         tk::Widget right = tk::Widget::create(box, "frame");
         left.grid({.row = 0, .column = 0, .sticky = "nw"});
         right.grid({.row = 0, .column = 0, .sticky = "nw", .padx = {20, 0}});
         tk::Widget::create(left, "label", {{"-text", "Saved 19/12"}}).pack();
         tk::Widget b = tk::Widget::create(right, "label", {{"-text", "No timetable yet"}});
         b.pack();
         return b;
       }},
      {"a placed overlay over a table's headings", "covered headings",
       [](const tk::Widget& box) {
         tk::Treeview tree = tk::Treeview::create(box, {{"-columns", tk::Obj::list({"a"})}, {"-show", "headings"}});
         tree.heading("a", {{"-text", "Period"}});
         tree.pack({.fill = tk::Fill::Both, .expand = true});
         tk::Widget card = tk::Widget::create(box, "frame");
         tk::Widget l = tk::Widget::create(card, "label", {{"-text", "Set up my own day"}});
         l.pack();
         box.interp().call({"place", card.path(), "-in", tree.path(), "-x", 10, "-y", 2});
         return l;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::Widget box = make_box();
    const tk::Widget w = c.make(box);
    settle();
    const auto problems = layout_problems(top);
    EXPECT_TRUE(any_names(problems, c.kind, w.path())) << joined(problems);
    box.destroy();
  }
  // The same widgets with room enough, a long text cut with an ellipsis whose tip shows it whole, a
  // whole text of the catalogue that ends with one, a control in a scrolled canvas below its view
  // (its scroll region covers it, its bar shows), a text box given its lines, a placed card over
  // another frame's text: nothing to report.
  const tk::Widget box = make_box();
  tk::Widget::create(box, "label", {{"-text", "Fits"}}).pack({.side = tk::Side::Top});
  tk::Widget cut = tk::Widget::create(box, "label", {{"-text", "A rather long capt\u2026"}});
  cut.place({.x = 0, .y = 30});
  ui::widgets::attach(cut, [] { return std::string("A rather long caption for its room"); });
  tk::Widget::create(box, "ttk::button", {{"-text", core::i18n::t("file.save_as")}}).pack({.side = tk::Side::Top});
  tk::Widget pane = tk::Widget::create(box, "frame");
  pane.pack({.side = tk::Side::Top});
  tk::Canvas canvas = tk::Canvas::create(pane, {{"-width", 200}, {"-height", 60}});
  tk::Widget bar = tk::Widget::create(pane, "ttk::scrollbar", {{"-orient", "vertical"}, {"-command", canvas.path() + " yview"}});
  canvas.configure("-yscrollcommand", bar.path() + " set");
  bar.pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  canvas.pack({.side = tk::Side::Left});
  tk::Widget inner = tk::Widget::create(canvas, "frame");
  tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "first"}}).pack({.pady = 40});
  tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "below the view"}}).pack({.pady = 40});
  canvas.create_window(0, 0, inner, {{"-anchor", "nw"}});
  tk::Widget::create(box, "text", {{"-height", 2}, {"-width", 10}}).pack({.side = tk::Side::Top});
  // A text cut with an ellipsis whose tip (the kit's) holds a file name wider than a tip's line.
  tk::Widget named = tk::Widget::create(box, "label", {{"-text", "Saved as Escuela_Nu\u2026"}});
  named.place({.x = 0, .y = 60});
  ui::widgets::attach(named, [] {
    return std::string("Saved as Escuela_Nueva_del_segundo_trimestre_con_todos_los_grados_y_secciones.pelantro.xlsx");
  });
  tk::Widget under = tk::Widget::create(box, "frame");
  under.place({.x = 150, .y = 150});
  tk::Widget::create(under, "label", {{"-text", "Behind"}}).pack();
  tk::Widget toast = tk::Widget::create(box, "frame");
  tk::Widget::create(toast, "label", {{"-text", "Saved"}}).pack();
  toast.place({.x = 160, .y = 152});
  settle();
  canvas.configure("-scrollregion", tk::Obj::list({0, 0, 200, inner.reqheight()}));
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// A status word cut with an ellipsis is a problem even with its whole text as a tip: the state
// must be read at a glance.
TEST_F(LayoutChecks, AStatusWordCutWithAnEllipsis) {
  const tk::Widget box = make_box();
  tk::Widget bar = tk::Widget::create(box, "frame");
  bar.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  tk::Widget state = tk::Widget::create(bar, "label", {{"-text", "\u26a0 \u2026"}});
  state.pack({.side = tk::Side::Right});
  ui::widgets::attach(state, [] { return std::string("\u26a0 The timetable is out of date"); });
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
  const auto problems = layout_problems(top, {.status_places = {bar}});
  EXPECT_TRUE(any_names(problems, "elided status", state.path())) << joined(problems);
}

// A drop-down's list opened as Tk opens it, as wide as its field, cuts its longer entries; the
// program's lists widen to their widest entry.
TEST_F(LayoutChecks, ADropDownListNarrowerThanItsEntries) {
  const tk::Widget box = make_box();
  tk::Widget field = tk::Widget::create(
      box, "ttk::combobox",
      {{"-values", tk::Obj::list({"Lab", "Laboratorio de Computaci\u00f3n y Rob\u00f3tica"})}, {"-state", "readonly"}});
  field.call("current", {0});
  field.place({.x = 0, .y = 0, .width = 90});
  settle();
  // Tk's own placing of the list alone.
  const std::string tk_only = "ttk::combobox::MapPopdown %W";
  in().call({"bind", "ComboboxPopdown", "<Map>", tk_only});
  in().call({"unset", "::pelantro_lists_fitted"});
  const auto cut = gui_test::cut_list_entries(field);
  EXPECT_TRUE(any_names(cut, field.path() + ": Laboratorio de Computaci\u00f3n y Rob\u00f3tica (needs", "")) << joined(cut);
  EXPECT_TRUE(any_names(layout_problems(top), "cut list entry", field.path()));
  ui::theme_layer::fit_drop_down_lists(in());
  EXPECT_EQ(joined(gui_test::cut_list_entries(field)), "");
  // The list is closed again, with no grab left behind.
  EXPECT_FALSE(tk::Widget(in(), field.path() + ".popdown").ismapped());
  EXPECT_FALSE(in().grab_current().has_value());
}

TEST_F(LayoutChecks, OverlappingTextsAndWindowsOffTheScreen) {
  const tk::Widget box = make_box();
  tk::Widget a = tk::Widget::create(box, "label", {{"-text", "Saved 19/12"}});
  tk::Widget b = tk::Widget::create(box, "label", {{"-text", "No timetable yet"}});
  a.grid({.row = 0, .column = 0, .sticky = "nw"});
  b.grid({.row = 0, .column = 0, .sticky = "nw", .padx = {20, 0}, .pady = {2, 0}});
  tk::Toplevel tip = tk::Toplevel::create(top);
  tip.set_overrideredirect(true);
  tk::Widget::create(tip, "label", {{"-text", "tip"}}).pack();
  tip.set_geometry("+" + std::to_string(top.screenwidth() - 10) + "+10");
  ASSERT_TRUE(tip.wait_viewable(std::chrono::seconds(5)));
  settle();
  const auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "overlapping texts", a.path() + ":")) << joined(problems);
  EXPECT_TRUE(any_names(problems, "off the work area", tip.path())) << joined(problems);
  tip.destroy();
}

TEST_F(LayoutChecks, ACanvasTextOutsideItsChipOrItsCanvas) {
  const tk::Widget box = make_box();
  tk::Canvas chips = tk::Canvas::create(box, {{"-width", 200}, {"-height", 100}});
  chips.pack();
  chips.call("create", {"rectangle", 10, 10, 60, 40, "-tags", tk::Obj::list({"badge", "c1"})});
  chips.call("create", {"text", 12, 12, "-anchor", "nw", "-text", "Mathematics", "-tags",
                        tk::Obj::list({"badge_text", "c1"})});
  chips.call("create", {"rectangle", 10, 50, 190, 90, "-tags", tk::Obj::list({"badge", "c2"})});
  chips.call("create", {"text", 12, 52, "-anchor", "nw", "-text", "Art", "-tags", tk::Obj::list({"badge_text", "c2"})});
  chips.call("create", {"text", 195, 5, "-anchor", "nw", "-text", "Past the edge"});
  // A pinned chip whose code is cut to its first letter beside the lock.
  chips.call("create", {"rectangle", 100, 10, 190, 40, "-tags", tk::Obj::list({"badge", "c3"})});
  chips.call("create", {"text", 102, 12, "-anchor", "nw", "-text", "L\u2026", "-tags", tk::Obj::list({"badge_text", "c3"})});
  // The ellipsis alone is the mark that sends the reader to the chip's tip: no cut.
  chips.call("create", {"rectangle", 62, 10, 98, 40, "-tags", tk::Obj::list({"badge", "c4"})});
  chips.call("create", {"text", 64, 12, "-anchor", "nw", "-text", "\u2026", "-tags", tk::Obj::list({"badge_text", "c4"})});
  settle();
  const auto spilled = gui_test::spilled_canvas_texts(chips);
  EXPECT_EQ(spilled.size(), 3u) << joined(spilled);
  EXPECT_TRUE(any_names(spilled, chips.path() + ": Mathematics", ""));
  EXPECT_TRUE(any_names(spilled, chips.path() + ": Past the edge", ""));
  EXPECT_TRUE(any_names(spilled, chips.path() + ": L\u2026 (1 chips cut to one letter)", ""));
}

// A heading set flush right beside one set flush left: their texts run into each other ("Periods
// State"); set apart, the same headings pass.
TEST_F(LayoutChecks, NeighbouringTableHeadingsThatTouch) {
  const tk::Widget box = make_box();
  // Headings without padding of their own, whatever the theme gives the others.
  in().call({"ttk::style", "configure", "Flush.Treeview.Heading", "-padding", 0});
  tk::Treeview tree = tk::Treeview::create(
      box, {{"-columns", tk::Obj::list({"figures", "state"})}, {"-show", "headings"}, {"-style", "Flush.Treeview"}});
  tree.column("figures", {{"-width", 90}, {"-anchor", "e"}});
  tree.column("state", {{"-width", 90}, {"-anchor", "w"}});
  tree.heading("figures", {{"-text", "Periods"}, {"-anchor", "e"}});
  tree.heading("state", {{"-text", "State"}, {"-anchor", "w"}});
  tree.pack({.fill = tk::Fill::Both, .expand = true});
  settle();
  const auto touching = gui_test::cut_table_texts(tree);
  EXPECT_TRUE(any_names(touching, tree.path() + ": headings figures and state touch", "")) << joined(touching);
  tree.heading("state", {{"-anchor", "center"}});
  EXPECT_EQ(joined(gui_test::cut_table_texts(tree)), "");
  // A cell cut with an ellipsis for a narrower column than it has.
  tree.column("state", {{"-width", 200}});
  tree.call("insert", {"", "end", "-id", "r1", "-values", tk::Obj::list({"4", "Max per\u2026"})});
  settle();
  const auto short_cut = gui_test::cut_table_texts(tree);
  EXPECT_TRUE(any_names(short_cut, tree.path() + ": cell state of r1: Max per\u2026 (cut short", "")) << joined(short_cut);
}

// A menu taller than the screen has entries out of the work area; a tip wider than its wrap width
// with its padding was not wrapped. The same with few entries and a wrapped text: nothing to report.
TEST_F(LayoutChecks, AMenuOffTheWorkAreaAndAnUnwrappedTip) {
  const auto posted = [&](int entries) {
    std::vector<std::string> labels;
    for (int i = 0; i < entries; ++i) labels.push_back("Entry " + std::to_string(i));
    return posted_menu_problems(top, labels);
  };
  const auto tall = posted(150);
  EXPECT_TRUE(any_names(tall, "menu entry off the work area", ".")) << joined(tall);
  EXPECT_EQ(joined(posted(3)), "");

  tk::Toplevel tip = tk::Toplevel::create(top);
  tip.set_overrideredirect(true);
  tk::Widget label = tk::Widget::create(
      tip, "label", {{"-padx", 8}, {"-text", "A limit that holds for every teacher on every day of the week, unless the "
                                             "teacher's own limit says otherwise; 0 leaves it open."}});
  label.pack({.padx = 1, .pady = 1});
  tip.set_geometry("+20+20");
  ASSERT_TRUE(tip.wait_viewable(std::chrono::seconds(5)));
  settle();
  EXPECT_TRUE(any_names(gui_test::tip_problems(tip, 360, 8), "unwrapped tip", tip.path()));
  label.configure("-wraplength", 360);
  settle();
  EXPECT_EQ(joined(gui_test::tip_problems(tip, 360, 8)), "");
  tip.destroy();
}

// Texts drawn over one another on a canvas (two occupants of one cell); on a canvas without a tip,
// names cut alike ("PC…" twice); on one whose tip names what is under the pointer, names of one row
// cut alike though they stand for different classes ("…4.A" of "CL4.A" and "PC4.A"). Drawn apart,
// cut keeping what tells them apart, or one class cut alike twice, the same texts pass.
TEST_F(LayoutChecks, CanvasTextsOverOneAnotherOrCutAlike) {
  const tk::Widget box = make_box();
  tk::Canvas canvas = tk::Canvas::create(box, {{"-width", 280}, {"-height", 180}});
  canvas.pack();
  const auto text = [&](int x, int y, const std::string& shown) {
    canvas.call("create", {"text", x, y, "-anchor", "nw", "-text", shown});
  };
  text(10, 10, "8th Grade A");
  text(14, 12, "9th Grade B");
  text(10, 60, "PC\u2026");
  text(60, 60, "PC\u2026");
  settle();
  auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "canvas texts over one another", canvas.path() + ": \"8th Grade A\" and \"9th Grade B\""))
      << joined(problems);
  EXPECT_TRUE(any_names(problems, "canvas texts cut alike", canvas.path() + ": PC\u2026 (2 texts")) << joined(problems);
  canvas.delete_all();
  // The tip names the class of the left half or of the right half of the canvas.
  ui::widgets::Tooltip tip(canvas);
  canvas.bind("<Motion>", [&tip](const tk::Event& e) {
    tip.schedule(e.x < 100 ? "Lit \u2014 4.\u00ba Bach. A (CL4.A)" : "Lit \u2014 4.\u00ba Per. A (PC4.A)", e.x_root,
                 e.y_root);
  });
  text(10, 10, "8th Grade A");
  text(10, 30, "9th Grade B");
  text(10, 60, "\u20264.A");
  text(150, 60, "\u20264.A");
  // Alike in two rows: not shown together.
  text(10, 120, "4.\u00ba B\u2026");
  text(150, 150, "4.\u00ba P\u2026");
  settle();
  problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "canvas texts cut alike",
                        canvas.path() + ": \"\u20264.A\" stands for \"CL4.A\" and \"PC4.A\""))
      << joined(problems);
  EXPECT_EQ(problems.size(), 1u) << joined(problems);
  canvas.delete_all();
  text(10, 60, "CL\u2026");
  text(50, 60, "CL\u2026");
  text(150, 60, "PC\u2026");
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// A problem cut with an ellipsis is one even with its whole text as its tip: the user reads it
// where it shows. The same cut text in a plain colour, its tip holding it, passes.
TEST_F(LayoutChecks, AProblemCutWithAnEllipsisWhateverItsTip) {
  const tk::Widget box = make_box();
  const std::string whole = "Enter a whole number of hours, in digits only.";
  tk::Widget problem = tk::Widget::create(box, "label", {{"-text", "Enter a whole\u2026"}, {"-fg", ui::theme::TOKENS.danger}});
  problem.pack();
  ui::widgets::attach(problem, [whole] { return whole; });
  settle();
  const auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "elided problem", problem.path())) << joined(problems);
  problem.configure("-fg", ui::theme::TOKENS.text_muted);
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// A menu entry the program cut itself while the screen leaves room for more of it (a recent
// workbook cut to a count of characters); the whole label passes.
TEST_F(LayoutChecks, AMenuEntryCutWhereTheScreenHasRoom) {
  const auto posted = [&](const std::string& label) { return posted_menu_problems(top, {label}); };
  const std::string path = "/home/ana/Horarios/HorarioColegioInternacional2027.pelantro.xlsx";
  const auto cut = posted("\u2026" + path.substr(path.size() - 30));
  EXPECT_TRUE(any_names(cut, "menu entry cut short", ".")) << joined(cut);
  EXPECT_EQ(joined(posted(path)), "");
}

// A file name cut in its middle with no tip, and two names cut alike though their tips tell two
// names ("…4.A" for "Lit CL4.A" and "Lit PC4.A"): each is named. With its whole name as its tip, and
// cut keeping what tells the two apart, they pass.
TEST_F(LayoutChecks, ACutInTheMiddleAndCutsThatReadAlike) {
  const tk::Widget box = make_box();
  const std::string file = "HorarioColegioInternacionalSegundoSemestreFinal.xlsx";
  tk::Widget name = tk::Widget::create(box, "label", {{"-text", "HorarioColegio\u2026SemestreFinal.xlsx"}});
  name.pack();
  std::vector<tk::Widget> sections;
  for (const char* whole : {"Lit CL4.A", "Lit PC4.A"}) {
    sections.push_back(tk::Widget::create(box, "label", {{"-text", "Lit \u20264.A"}}));
    sections.back().pack();
    ui::widgets::attach(sections.back(), [whole] { return std::string(whole); });
  }
  settle();
  auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "elided without its whole text", name.path())) << joined(problems);
  EXPECT_TRUE(any_names(problems, "texts cut alike", "\"Lit \u20264.A\" stands for \"Lit CL4.A\" and \"Lit PC4.A\""))
      << joined(problems);
  ui::widgets::attach(name, [file] { return file; });
  sections[0].configure("-text", "Lit CL\u2026");
  sections[1].configure("-text", "Lit PC\u2026");
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// The keyboard's way through a window: a link a click follows that Tab never reaches, a Tab stop
// that looks the same with the focus as without, and two buttons of a row that Tab takes right
// before left; each is named. The link made a stop with a ring while it holds the focus, and the
// buttons stacked in reading order, pass.
TEST_F(LayoutChecks, ControlsTabMissesStopsThatShowNothingAndARowTakenRightToLeft) {
  const tk::Widget box = make_box();
  tk::Widget link = tk::Widget::create(box, "label", {{"-text", "Resolve"}, {"-cursor", "hand2"}});
  link.bind("<Button-1>", [](const tk::Event&) {});
  link.pack({.pady = 6});
  tk::Widget row = tk::Widget::create(box, "frame");
  row.pack({.pady = 6});
  tk::Widget second = tk::Widget::create(row, "ttk::button", {{"-text", "Edit"}});
  tk::Widget first = tk::Widget::create(row, "ttk::button", {{"-text", "View"}});
  first.pack({.side = tk::Side::Left});
  second.pack({.side = tk::Side::Left, .padx = {6, 0}});
  tk::Widget blank = tk::Widget::create(box, "frame", {{"-width", 60}, {"-height", 20}, {"-takefocus", 1}});
  blank.pack({.pady = 6});
  settle();
  auto problems = layout_problems(top, with_keys());
  EXPECT_TRUE(any_names(problems, "out of Tab's reach", link.path())) << joined(problems);
  EXPECT_TRUE(any_names(problems, "focus shows nothing", blank.path())) << joined(problems);
  EXPECT_TRUE(any_names(problems, "Tab out of reading order", first.path() + " ")) << joined(problems);
  link.configure({{"-takefocus", 1}, {"-highlightthickness", 1}, {"-highlightcolor", ui::theme::TOKENS.text}});
  first.lower();
  blank.configure({{"-highlightthickness", 1}, {"-highlightcolor", ui::theme::TOKENS.text}});
  settle();
  EXPECT_EQ(joined(layout_problems(top, with_keys())), "");
  // Without the keyboard's way walked, none of it counts.
  link.configure("-takefocus", 0);
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// A canvas under headers of its own shows the focus by the ring of the frame that holds it: with the
// ring in one colour whether it holds the focus or not, it is named; with the ring following it, it
// passes.
TEST_F(LayoutChecks, AStopMayShowTheFocusByTheRingOfTheFrameHoldingIt) {
  const tk::Widget box = make_box();
  tk::Widget frame = tk::Widget::create(box, "frame", {{"-highlightthickness", 1}, {"-highlightbackground", "#404040"},
                                                       {"-highlightcolor", "#404040"}});
  frame.pack({.padx = 10, .pady = 10});
  tk::Widget header = tk::Widget::create(frame, "canvas", {{"-width", 120}, {"-height", 16}, {"-highlightthickness", 0}});
  header.pack();
  tk::Widget body = tk::Widget::create(frame, "canvas", {{"-width", 120}, {"-height", 60}, {"-highlightthickness", 0},
                                                         {"-takefocus", 1}});
  body.pack({.padx = 16, .pady = {0, 16}});
  settle();
  auto problems = layout_problems(top, with_keys());
  EXPECT_TRUE(any_names(problems, "focus shows nothing", body.path())) << joined(problems);
  ui::widgets::ring_while_focused(frame, body, "#404040");
  settle();
  EXPECT_EQ(joined(layout_problems(top, with_keys())), "");
}

// Tab stops in a scrolling area out of its view, Tab pressed through the event queue: a frame shown
// in a canvas shorter than its content (its last button squeezed out, unmapped) and a canvas that
// gives the focus out of sight are named; a scroll frame, whose content keeps its height whatever
// changes inside it and which brings the stop Tab reaches into sight, passes.
TEST_F(LayoutChecks, TabStopsOutOfAScrollingAreasViewThatTabMissesOrLeavesOutOfSight) {
  const tk::Widget box = make_box();
  tk::Canvas canvas = tk::Canvas::create(box, {{"-width", 200}, {"-height", 60}, {"-highlightthickness", 0}});
  canvas.pack();
  tk::Widget rows = tk::Widget::create(canvas, "frame");
  std::vector<tk::Widget> buttons;
  for (int i = 0; i < 5; ++i) {
    buttons.push_back(tk::Widget::create(rows, "ttk::button", {{"-text", "Row " + std::to_string(i)}}));
    buttons.back().pack();
  }
  in().update();
  // Shown shorter than its content asks for: the packer has no room for the last button.
  const int tall = rows.reqheight() - buttons.back().reqheight() / 2 - buttons[3].reqheight();
  canvas.call("create", {"window", 0, 0, "-window", rows.path(), "-anchor", "nw", "-width", 200, "-height", tall});
  settle();
  ASSERT_FALSE(buttons.back().viewable());
  auto problems = gui_test::tab_out_of_view_problems(top);
  EXPECT_TRUE(any_names(problems, "out of Tab's reach out of view", buttons.back().path())) << joined(problems);
  EXPECT_TRUE(any_names(problems, "Tab reaches a stop out of sight", buttons[2].path())) << joined(problems);
  canvas.destroy();

  auto frame = tk::make<ui::widgets::ScrollFrame>(box);
  frame->widget().pack({.fill = tk::Fill::Both, .expand = true});
  tk::Widget inside = tk::Widget::create(frame->body(), "frame");
  inside.pack({.fill = tk::Fill::X});
  for (int i = 0; i < 12; ++i) tk::Widget::create(inside, "ttk::button", {{"-text", "Row " + std::to_string(i)}}).pack();
  settle();
  ASSERT_TRUE(frame->bar_shown());
  // The content grows after its layout, as a row of buttons that stacks: it keeps its height.
  tk::Widget late = tk::Widget::create(inside, "ttk::button", {{"-text", "Send back"}});
  late.pack();
  settle();
  EXPECT_TRUE(late.viewable());
  EXPECT_EQ(joined(gui_test::tab_out_of_view_problems(top)), "");
}

// A widget that moves between the states of one screen: the dots after a mascot whose picture is
// wider in one pose. With the picture's room kept, the dots hold still.
TEST_F(LayoutChecks, APlaceThatMovesBetweenTheStatesOfAScreen) {
  const tk::Widget box = make_box();
  tk::Widget mascot = tk::Widget::create(box, "frame", {{"-width", 40}, {"-height", 30}, {"-bg", "#206060"}});
  tk::Canvas dots = tk::Canvas::create(box, {{"-width", 80}, {"-height", 16}});
  mascot.pack({.side = tk::Side::Left});
  dots.pack({.side = tk::Side::Left, .anchor = "n"});
  const auto states = [&](int second_width) {
    std::vector<gui_test::HeldPlaces> out;
    for (const auto& [state, width] : {std::pair{"waving", 40}, std::pair{"thinking", second_width}}) {
      mascot.configure("-width", width);
      settle();
      out.push_back({state, {{"dots", gui_test::ScreenBox::of(dots)}}});
    }
    return out;
  };
  const auto moved = gui_test::moved_between_states(states(58));
  ASSERT_EQ(moved.size(), 1u) << joined(moved);
  EXPECT_TRUE(moved[0].starts_with("dots: thinking: ")) << moved[0];
  EXPECT_EQ(joined(gui_test::moved_between_states(states(40))), "");
}

// Two chips of one row whose second lines are left empty though their tips name different classes
// read alike; the same blanks under one tip, blanks in two rows, or the names shown, pass.
TEST_F(LayoutChecks, CanvasTextsLeftEmptyThatStandForDifferentNames) {
  const tk::Widget box = make_box();
  tk::Canvas canvas = tk::Canvas::create(box, {{"-width", 280}, {"-height", 180}});
  canvas.pack();
  ui::widgets::Tooltip tip(canvas);
  canvas.bind("<Motion>", [&tip](const tk::Event& e) {
    tip.schedule(e.x < 100 ? "Lit \u2014 4.\u00ba Bach. A (CL4.A)" : "Lit \u2014 4.\u00ba Bach. B (CL4.B)", e.x_root,
                 e.y_root);
  });
  const auto chip = [&](int x, int y, const std::string& second) {
    canvas.call("create", {"text", x, y, "-anchor", "n", "-text", "Lit"});
    canvas.call("create", {"text", x, y + 16, "-anchor", "n", "-text", second});
  };
  chip(40, 10, "");
  chip(160, 10, "");
  settle();
  auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "canvas texts left empty",
                        canvas.path() + ": blanks at x=40 and x=160 stand for \"Lit \u2014 4.\u00ba Bach. A (CL4.A)\" and"))
      << joined(problems);
  EXPECT_EQ(problems.size(), 1u) << joined(problems);
  canvas.delete_all();
  chip(20, 10, "");
  chip(70, 10, "");     // one tip for both
  chip(160, 80, "");    // another row
  chip(220, 10, "…B");  // shown
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// Every control of a screen counts between its states, not only the places the walk is told: a
// filter pushed aside when a wider one takes its room is named, one that stays is not.
TEST_F(LayoutChecks, AnyControlThatMovesBetweenStates) {
  const tk::Widget box = make_box();
  tk::Widget bar = tk::Widget::create(box, "frame");
  bar.pack({.fill = tk::Fill::X});
  tk::Widget still = tk::Widget::create(bar, "ttk::button", {{"-text", "Search"}});
  still.pack({.side = tk::Side::Left});
  tk::Widget filter = tk::Widget::create(bar, "ttk::combobox", {{"-width", 8}});
  filter.pack({.side = tk::Side::Right});
  tk::Widget other = tk::Widget::create(bar, "ttk::combobox", {{"-width", 8}});
  other.pack({.side = tk::Side::Right});
  settle();
  std::vector<gui_test::HeldPlaces> states{gui_test::held_controls(box, "empty")};
  filter.configure("-width", 14);
  settle();
  states.push_back(gui_test::held_controls(box, "one block"));
  const auto moved = gui_test::moved_between_states(states);
  // The filter itself grew, the one beside it moved; the button stayed.
  EXPECT_TRUE(any_names(moved, filter.path() + " [TCombobox]: one block: ", "")) << joined(moved);
  EXPECT_TRUE(any_names(moved, other.path() + " [TCombobox]: one block: ", "")) << joined(moved);
  EXPECT_EQ(moved.size(), 2u) << joined(moved);
  filter.configure("-width", 8);
  settle();
  states.back() = gui_test::held_controls(box, "back");
  EXPECT_EQ(joined(gui_test::moved_between_states(states)), "");
}

// Fields gridded in one row whose tops differ: a hint of two lines under one centres the shorter
// cell beside it lower. Cells kept at the top of their row pass.
TEST_F(LayoutChecks, FieldsOfOneRowWhoseTopsDiffer) {
  const tk::Widget box = make_box();
  tk::Widget form = tk::Widget::create(box, "frame");
  form.pack({.fill = tk::Fill::Both, .expand = true});
  const auto field = [&](int column, const std::string& hint, const std::string& sticky) {
    tk::Widget cell = tk::Widget::create(form, "frame");
    cell.grid({.row = 0, .column = column, .sticky = sticky});
    tk::Widget::create(cell, "label", {{"-text", "Name"}}).pack({.anchor = "w"});
    tk::Widget entry = tk::Widget::create(cell, "ttk::entry", {{"-width", 10}});
    entry.pack({.fill = tk::Fill::X});
    if (!hint.empty()) tk::Widget::create(cell, "label", {{"-text", hint}}).pack({.anchor = "w"});
    return std::pair{cell, entry};
  };
  const auto [name_cell, name] = field(0, "", "ew");
  const auto [periods_cell, periods] = field(1, "Leave empty for\nthe school's limit", "ew");
  settle();
  auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "fields of one row apart", name.path() + ": top ")) << joined(problems);
  EXPECT_EQ(problems.size(), 1u) << joined(problems);
  name_cell.grid({.row = 0, .column = 0, .sticky = "new"});
  periods_cell.grid({.row = 0, .column = 1, .sticky = "new"});
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

// ---- the walk over the program ------------------------------------------------------------------

struct Place {
  std::string project;  // "large" (the large demo, generated), "empty" (a new empty timetable) or "none" (no project)
  std::string language;
  int width;
  int height;
  std::string group = "dialogs";  // "tabs" (the level-1 tabs), "setup" (its sub-tabs) or "dialogs"
};

std::string place_name(const ::testing::TestParamInfo<Place>& info) {
  return info.param.project + "_" + info.param.language + "_" + std::to_string(info.param.width) + "x" +
         std::to_string(info.param.height) + "_" + info.param.group;
}

class LayoutWalk : public gui_test::GuiTest, public ::testing::WithParamInterface<Place> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::logging::set_stderr_enabled(false);
    ui::widgets::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1280x680+0+0");
    app = std::make_unique<ui::app::App>(window);
    in().update();
    define_layout_signature(in());
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
    GuiTest::TearDown();
  }

  // Runs events until the window's layout holds still: no layout pass or other short deferred
  // work (a debounce, an idle call) is left to run, and the geometry and texts stay the same over
  // a round trip to the display.
  void settle() { settle(window); }
  void settle(const tk::Widget& shown) {
    std::string last;
    ASSERT_TRUE(gui_test::pump_until(
        [&] {
          in().update_without_timers();
          in().update();
          std::string now = in().call({"::layout_walk_signature", shown.path()}).str();
          const bool same = now == last;
          last = std::move(now);
          return same && !in().short_timer_pending(std::chrono::milliseconds(SHORT_WORK_MS));
        },
        std::chrono::seconds(20)))
        << "the layout never settled";
  }
  // The longest delay of the work a screen defers to lay itself out or to redraw (a layout pass
  // waits one layout delay, the export preview a little more).
  static constexpr int SHORT_WORK_MS = 3 * ui::relayout::DELAY_MS;
  // The file of a new empty timetable.
  static constexpr std::string_view NEW_NAME = "Horario_Escuela_Nueva_del_segundo_trimestre_2027.pelantro.xlsx";

  // The places whose keyboard way through the window is walked too: Tab reaches every control a
  // click reaches, in reading order, and every stop shows the focus.
  bool keys_walked(const std::string& where) const {
    static const std::set<std::string> PLACES{"dashboard",          "dashboard_new_timetable_toast",
                                              "setup_import_audit", "first_setup_import_audit",
                                              "matrix",             "timetable_by_teacher",
                                              "timetable_by_classroom", "export",
                                              "export_log_open",    "help"};
    return PLACES.contains(where);
  }
  void check(const std::string& where) { check_window(window, where, keys_walked(where)); }

  // `size_window` false: the window keeps the size it has.
  void open_place(bool solved, bool size_window = true);
  void walk_screens(bool tabs, bool setup, const std::string& prefix);

  ui::views::SchoolSetupView& setup_area() {
    auto* area = dynamic_cast<ui::views::SchoolSetupView*>(app->view(ui::views::navigation::SCHOOL_SETUP));
    if (!area) throw std::logic_error("no school setup screen");
    return *area;
  }
  // The sub-view of a school setup sub-tab, shown.
  template <class V>
  V* setup_subview(const std::string& subtab) {
    app->select_tab(std::string(ui::views::navigation::SCHOOL_SETUP));
    setup_area().select_subtab(subtab);
    settle();
    return dynamic_cast<V*>(setup_area().subview(subtab));
  }
  // The catalog screen of a school setup sub-tab, shown.
  template <class V>
  std::shared_ptr<V> catalog_screen(const std::string& subtab) {
    auto* sub = setup_subview<ui::views::CatalogSubview>(subtab);
    return sub ? std::dynamic_pointer_cast<V>(sub->screen()) : nullptr;
  }

  // Checks a menu its screen has just posted, keeps its screenshot and takes it down again.
  void check_menu(const tk::Menu& menu, const std::string& where) {
    ASSERT_TRUE(gui_test::pump_until([&] { return menu.ismapped(); })) << where << ": the menu never came up";
    check_window(menu, where);
    for (const std::string& problem : gui_test::menu_problems(menu)) ADD_FAILURE() << where << ": " << problem;
    menu.unpost();
    in().call({"grab", "release", menu.path()});
    in().update();
  }

  // Moves the pointer onto (x, y) of `over` as a user would, checks the hover tip that comes up
  // (it belongs to `over`) and moves the pointer off again.
  void check_tip(const tk::Widget& over, int x, int y, const std::string& where) {
    gui_test::warp_to(window, 1, 1);
    gui_test::warp_to(over, x, y);
    tk::Widget tip;
    ASSERT_TRUE(gui_test::pump_until([&] {
      for (const tk::Widget& t : gui_test::descendants(over, "Toplevel"))
        if (t.viewable()) tip = t;
      return !tip.is_null();
    })) << where << ": no tip came up";
    check_window(tip, where);
    for (const std::string& problem : gui_test::tip_problems(tip, ui::theme::px(ui::widgets::TOOLTIP_WRAP),
                                                             ui::theme::px(8)))
      ADD_FAILURE() << where << ": " << problem;
    gui_test::warp_to(window, 1, 1);
    in().update();
  }

  // Settles `shown` and fails with each layout problem it shows. The screenshot of a place that
  // shows a problem is kept, and of every place when PELANTRO_WALK_SCREENSHOTS is set.
  void check_window(const tk::Widget& shown, const std::string& where, bool keys = false) {
    settle(shown);
    // The status bar's texts are the window's status words.
    gui_test::WalkOptions options;
    options.status_places = {app->status_bar->widget()};
    options.keys = keys;
    auto problems = layout_problems(shown, options);
    // Where the keyboard's way is walked, Tab pressed as the user does reaches the stops out of a
    // scrolling area's view too, and brings each into sight.
    if (keys)
      for (std::string& problem : gui_test::tab_out_of_view_problems(shown)) problems.push_back(std::move(problem));
    for (const std::string& problem : problems) ADD_FAILURE() << where << ": " << problem;
    if (problems.empty() && !std::getenv("PELANTRO_WALK_SCREENSHOTS")) return;
    const auto folder = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts" / "walk";
    std::filesystem::create_directories(folder);
    tk::capture_png(shown, folder / (place_name({GetParam(), 0}) + "_" + where + ".png"));
  }

  // Opens a dialog with `open` (which returns once it is closed), checks it once it is shown and
  // closes it. A dialog that never comes up fails; the watch for it ends with `open`, so that it
  // cannot take a later dialog for its own.
  void check_dialog(const std::string& name, const std::function<void()>& open) {
    bool seen = false;
    const auto armed = std::make_shared<bool>(true);
    const auto watch = std::make_shared<std::function<void()>>();
    *watch = [this, armed, &seen, name, again = std::weak_ptr<std::function<void()>>(watch)] {
      if (!*armed) return;
      const auto grab = in().grab_current();
      if (grab && grab->viewable()) {
        *armed = false;
        seen = true;
        const tk::Toplevel dialog(*grab);
        check_window(dialog, "dialog_" + name);
        if (dialog.exists()) dialog.destroy();
      } else if (const auto next = again.lock()) {
        in().after(10, *next);
      }
    };
    in().after(10, *watch);
    open();
    *armed = false;
    in().update();
    EXPECT_TRUE(seen) << name << " never came up";
  }

  test_support::TempDir dir;
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  test_support::ScopedEnv home{"HOME", (dir.path() / "home").string()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
};

class ScreenWalk : public LayoutWalk {};
class DialogWalk : public LayoutWalk {};
class SetupDialogWalk : public LayoutWalk {};
class CatalogDialogWalk : public LayoutWalk {};
class TimetableWalk : public LayoutWalk {};
class GuideWalk : public LayoutWalk {};
// Run only by ManagedDisplay.EveryScreenFitsUnderAWindowManager, on a display of its own with a
// window manager.
class ManagedWalk : public LayoutWalk {
 protected:
  void SetUp() override {
    if (!std::getenv("PELANTRO_WALK_MANAGED"))
      GTEST_SKIP() << "needs a display with a window manager: ManagedDisplay.EveryScreenFitsUnderAWindowManager runs it";
    LayoutWalk::SetUp();
  }
};
class FirstShowingWalk : public LayoutWalk {};

// The object that stands behind `w` or behind one of the widgets below it.
template <class T>
std::shared_ptr<T> owner_under(const tk::Widget& w) {
  if (auto found = gui_test::interp().owner<T>(w.path())) return found;
  for (const tk::Widget& child : w.children())
    if (auto found = owner_under<T>(child)) return found;
  return nullptr;
}

// The screens whose keyboard's way is walked too, wherever the walk shows them (a level-1 tab's
// id, or "setup_" and a school setup sub-tab's id): one line each.
const std::set<std::string, std::less<>> KEYS_WALKED{
    "constraints",
    "setup_school",
    "setup_school_day",
    "setup_subjects",
    "setup_classrooms",
    "setup_teachers",
    "setup_grades_classes",
};

// Checks every level-1 tab that can be chosen (`tabs`) and every school setup sub-tab (`setup`),
// each under the name of the place with `prefix` before it.
void LayoutWalk::walk_screens(bool tabs, bool setup, const std::string& prefix) {
  const auto check = [&](const std::string& screen) {
    check_window(window, prefix + screen, KEYS_WALKED.contains(screen) || keys_walked(prefix + screen));
  };
  for (const auto& [tab, icon] : ui::views::navigation::LEVEL1_TABS) {
    if (!(tab == ui::views::navigation::SCHOOL_SETUP ? setup : tabs)) continue;
    // Without a project only the tabs that need none can be chosen.
    if (!app->nav->is_enabled(std::string(tab))) continue;
    app->select_tab(std::string(tab));
    if (tab != ui::views::navigation::SCHOOL_SETUP) {
      check(std::string(tab));
      continue;
    }
    auto* area = dynamic_cast<ui::views::SetupTarget*>(app->view(tab));
    ASSERT_NE(area, nullptr);
    for (const auto& [subtab, sub_icon] : ui::views::navigation::SETUP_SUBTABS) {
      area->select_subtab(std::string(subtab));
      ASSERT_EQ(area->current_subtab(), std::string(subtab));
      check("setup_" + std::string(subtab));
    }
  }
}

// The level-1 tabs, or the school setup sub-tabs, of the place.
TEST_P(ScreenWalk, EveryScreenFits) {
  const Place& place = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_place(place.project == "large"));
  if (place.project == "empty" && place.group == "tabs") {
    // The toast of the new timetable, as the file command shows it, names its file.
    app->toast->show(core::i18n::t("file.new_created", {{"file", std::string(NEW_NAME)}}), "OK");
    check("dashboard_new_timetable_toast");
    app->toast->hide();
  }
  // The toast of the solver's run, which goes by itself, over the dashboard; the keyboard's way is
  // walked without it over the controls under it.
  if (!app->toast->text().empty()) {
    check("dashboard_under_toast");
    app->toast->hide();
  }
  walk_screens(place.group == "tabs", place.group == "setup", "");
  // The level-1 tabs hold still as the timetable's tab gets its dot, the school setup sub-tabs as
  // every step gets its done mark.
  std::vector<gui_test::HeldPlaces> states;
  for (const bool marked : {false, true}) {
    gui_test::HeldPlaces state{marked ? "marked" : "plain", {}};
    if (place.group == "tabs") {
      app->nav->set_dot(std::string(ui::views::navigation::MATRIX), marked);
      settle();
      for (const auto& [tab, icon] : ui::views::navigation::LEVEL1_TABS)
        state.places.emplace_back(std::string(tab), gui_test::ScreenBox::of(app->nav->tab_widget(std::string(tab))));
    } else {
      std::vector<std::string> all;
      for (const auto& [subtab, icon] : ui::views::navigation::SETUP_SUBTABS) all.emplace_back(subtab);
      setup_area().set_marks(marked ? all : std::vector<std::string>{});
      settle();
      for (const std::string& subtab : all)
        state.places.emplace_back(subtab, gui_test::ScreenBox::of(setup_area().pills().tab_widget(subtab)));
    }
    states.push_back(std::move(state));
  }
  for (const std::string& moved : gui_test::moved_between_states(states)) ADD_FAILURE() << "moved: " << moved;
}

// Puts a demo where the program keeps the demos it has built, in this test's data folder, so that
// opening it copies it as usual without building it again. The demo is built once for this build
// of the test program (its folder is named after the program's file time: the demos' builder is
// linked into it), in a folder of the system's temporary folder that the walk's cases share (named
// after the program's path), never in the build tree, and copied from there.
void provide_built_demo(std::string_view demo_id, std::string_view language) {
  namespace fs = std::filesystem;
  const fs::path target = core::demos::built_path(demo_id, language);
  if (fs::is_regular_file(target) || fs::is_regular_file(core::demos::packaged(demo_id, language))) return;
  const fs::path program = fs::read_symlink("/proc/self/exe");
  const auto stamp = static_cast<unsigned long long>(fs::last_write_time(program).time_since_epoch().count());
  const fs::path root = fs::temp_directory_path() /
                        ("pelantro-walk-demos-" + std::to_string(std::hash<std::string>{}(program.string())));
  const fs::path own = root / std::to_string(stamp);
  const fs::path shared = own / std::string(language) / core::demos::file_name(demo_id);
  if (!fs::is_regular_file(shared)) {
    // The demos of earlier builds go; the demo is made beside its place and renamed into it, so
    // that the other displays' cases never read half of it.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec))
      if (entry.path() != own) fs::remove_all(entry.path(), ec);
    core::demos::write(demo_id, language, shared);
  }
  fs::create_directories(target.parent_path());
  fs::copy_file(shared, target, fs::copy_options::overwrite_existing);
}

// Opens the place's project (the large demo, solved when `solved`, a new empty timetable, or none)
// and sizes the window.
void LayoutWalk::open_place(bool solved, bool size_window) {
  const Place& place = GetParam();
  app->set_language(place.language);
  if (place.project == "large") {
    core::app_config::update({{"solver_mode", "fast"}});
    ASSERT_NO_THROW(provide_built_demo("large", place.language));
    app->files->open_demo("large");
    ASSERT_TRUE(app->project.is_open());
    if (solved) {
      ASSERT_TRUE(app->run_solver());
      ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                       std::chrono::seconds(120)));
      ASSERT_TRUE(app->project.has_timetable());
    }
  } else if (place.project == "empty") {
    // A test may have made its new timetable already.
    // Named as a school may name it: longer than a line of the dashboard's log.
    if (!app->project.is_open()) app->project.new_timetable(dir.path() / NEW_NAME, place.language, "Escuela Nueva");
    ASSERT_TRUE(app->project.is_open());
  }
  if (!size_window) return;
  window.set_geometry(std::to_string(place.width) + "x" + std::to_string(place.height) + "+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return window.width() == place.width && window.height() == place.height; }));
  settle();
}

// The window's own dialogs, each opened by the command its button, menu entry or controller runs.
TEST_P(DialogWalk, EveryDialogFits) {
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  const bool large = GetParam().project == "large";
  // Before its first run the status bar tells of the missing timetable beside its longest checks.
  if (large) {
    ASSERT_NE(setup_subview<ui::views::CatalogSubview>("grades_classes"), nullptr);
    check("setup_grades_classes_unsolved");
  }
  check_dialog("settings", [&] { app->open_settings(); });
  // A new workbook from the template first asks for its language.
  check_dialog("new_language", [&] { app->files->download_template(); });
  check_dialog("guide_start", [&] { app->guide->offer(); });
  // The longest of the end texts under the longer heading, as the guide's last step hands them to the window.
  const std::string done = core::i18n::t("guide.end.done"), none = core::i18n::t("guide.end.done_no_timetable");
  const std::string title = core::i18n::t("guide.end.title"), bare = core::i18n::t("guide.end.title_no_timetable");
  ui::views::guide::EndNote end{title.size() > bare.size() ? title : bare, done.size() > none.size() ? done : none, "",
                                false};
  for (const char* key : {"guide.end.text", "guide.end.text_unsaved_exported", "guide.end.text_not_exported",
                          "guide.end.text_unsaved", "guide.end.text_no_timetable", "guide.end.text_no_timetable_unsaved"})
    if (core::i18n::t(key).size() > end.text.size()) end.text = core::i18n::t(key);
  check_dialog("guide_end", [&] { app->guide->show_end(end); });
  check_dialog("base_download", [&] { app->files->download_base(); });
  auto* school = setup_subview<ui::views::SchoolView>("school");
  ASSERT_NE(school, nullptr);
  // A new timetable has no school details to preview on a letterhead yet.
  if (large) check_dialog("letterhead", [&] { school->letterhead_button().call("invoke"); });
  check_dialog("address_labels", [&] { school->custom_link().call("invoke"); });
  if (!large) return;
  // The reason of a blocked slot, as a right click on a blocked cell of the rules screen's week grid
  // asks for it (a click blocks the cell first, or twice when it was blocked already); a new
  // timetable has no periods to block yet.
  app->select_tab(std::string(ui::views::navigation::CONSTRAINTS));
  settle();
  auto rules = owner_under<ui::views::RulesView>(app->view(ui::views::navigation::CONSTRAINTS)->frame());
  ASSERT_NE(rules, nullptr);
  ASSERT_NE(rules->grid_widget, nullptr);
  const tk::Canvas grid = rules->grid_widget->widget();
  const auto blocked = [&] { return rules->grid_widget->model().blocked().size(); };
  const auto click = [&](int x, int y) {
    grid.event_generate("<ButtonPress-1>", {.x = x, .y = y});
    grid.event_generate("<ButtonRelease-1>", {.x = x, .y = y});
    in().update();
  };
  // The first of a few points over the grid that lies on a cell a click blocks.
  int x = -1, y = -1;
  for (const int fy : {2, 3, 4})
    for (const int fx : {3, 4, 5, 6}) {
      if (x >= 0) break;
      const int px = grid.width() * fx / 8, py = grid.height() * fy / 6;
      const std::size_t before = blocked();
      click(px, py);
      const std::size_t after = blocked();
      // A cell blocked already is blocked again.
      if (after < before) click(px, py);
      if (after != before) x = px, y = py;
    }
  ASSERT_GE(x, 0) << "no cell of the rules grid takes a click";
  settle();
  check_dialog("delete_reason", [&] { grid.event_generate("<Button-3>", {.x = x, .y = y}); });

  auto subjects = catalog_screen<ui::views::SubjectsView>("subjects");
  ASSERT_NE(subjects, nullptr);
  ASSERT_TRUE(setup_area().select_entity("subjects", app->project.data()->subjects.front()->id));
  settle();
  check_dialog("rename_id", [&] { subjects->id_link().call("invoke"); });
}

// The dialogs of the school day, the import check and the catalogs' add menu, each opened by its
// screen's button or menu entry.
TEST_P(SetupDialogWalk, EverySetupDialogFits) {
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  const bool large = GetParam().project == "large";
  namespace views = ui::views;

  // The school day: the template menu's first entry generates periods.
  auto* day = setup_subview<views::SchoolDayView>("school_day");
  ASSERT_NE(day, nullptr);
  day->template_button.call("invoke");
  ASSERT_FALSE(day->last_popup.is_null());
  check_menu(day->last_popup, "menu_day_template");
  check_dialog("generate_periods", [&] { day->last_popup.invoke(0); });

  // The import check: the base lists file's preview and the capacity lists.
  setup_area().select_subtab(std::string(ui::views::navigation::IMPORT_AUDIT));
  settle();
  auto audit = in().owner<views::ImportAuditView>(setup_area().subview(ui::views::navigation::IMPORT_AUDIT)->frame().path());
  ASSERT_NE(audit, nullptr);
  if (large) {
    // The school's own lists with a new subject of a long name and another subject renamed.
    auto rows = core::base_file::current_rows(*app->project.data(), GetParam().language);
    auto& subjects = rows.at(core::base_file::SUBJECTS);
    ASSERT_GE(subjects.size(), 3u);
    subjects.push_back(subjects[1]);
    subjects.back()[0] = "Introduction to the natural sciences and their laboratory methods";
    subjects[2][0] += " II";
    const auto base = dir / "lists.pelantro-base.xlsx";
    core::base_file::write(base, GetParam().language, {}, &rows);
    ui::file_actions::pick_base = [base] { return std::optional<std::filesystem::path>(base); };
    check_dialog("base_import", [&] { audit->button("base_import").call("invoke"); });
    ui::file_actions::pick_base = nullptr;
    // The compact page shows the lists as a link that opens them.
    if (audit->capacity().digest_link().viewable())
      check_dialog("capacity", [&] { audit->capacity().digest_link().call("invoke"); });
    else
      check_dialog("capacity", [&] { audit->show_capacity(); });
  }

  // Subjects: the add menu's paste entry, with rows on the clipboard.
  auto subjects = catalog_screen<views::SubjectsView>("subjects");
  ASSERT_NE(subjects, nullptr);
  in().call({"clipboard", "clear"});
  in().call({"clipboard", "append",
             "Name\tAbbreviation\nIntroduction to the natural sciences and their laboratory methods\tINS\n"
             "Mathematics\tMAT\n\tXX\nHistory of art and of the music of the twentieth century\tHAM\n"});
  subjects->add_menu_button().call("invoke");
  ASSERT_FALSE(subjects->add_menu().is_null());
  check_menu(subjects->add_menu(), "menu_subjects_add");
  check_dialog("paste_rows", [&] { subjects->add_menu().invoke(1); });

  // The level groups: a school of four levels whose break is as long as a period, so that the
  // levels may keep breaks of their own once the shared scheme is unticked (a question, answered yes).
  core::SchoolData school;
  school.config.school_name = "Escuela";
  school.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  const auto period = [](std::string id, std::int64_t order, std::string start, std::string end, bool is_break) {
    return core::make_ref(core::Period{.id = std::move(id), .order = order, .label = "", .start_time = std::move(start),
                                       .end_time = std::move(end), .is_break = is_break});
  };
  school.periods = {period("P1", 1, "08:00", "08:45", false), period("P2", 2, "08:45", "09:30", false),
                    period("REC_1", 3, "09:30", "10:15", true), period("P3", 4, "10:15", "11:00", false)};
  school.rooms = {core::make_ref(core::Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"})};
  int number = 0;
  for (const core::Level level : {core::Level::PREPRIMARY, core::Level::PRIMARY, core::Level::LOWER_SECONDARY,
                                  core::Level::UPPER_SECONDARY}) {
    ++number;
    school.sections.push_back(core::make_ref(core::Section{.id = "S" + std::to_string(number), .level = level,
                                                           .grade_name = "Grade " + std::to_string(number),
                                                           .section = "A", .homeroom_id = "R1"}));
  }
  const auto levels_path = dir / "levels.pelantro.xlsx";
  core::excel_io::create_workbook(school, levels_path, GetParam().language);
  ASSERT_TRUE(app->files->open_path(levels_path, false));
  day = setup_subview<views::SchoolDayView>("school_day");
  ASSERT_NE(day, nullptr);
  ui::widgets::message::responder = [](const std::string&, const std::string&,
                                       const std::vector<std::string>& answers) -> std::optional<std::string> {
    for (const std::string& a : answers)
      if (a != "cancel") return a;
    return "cancel";
  };
  day->shared_check.call("invoke");
  ui::widgets::message::responder = [](const std::string&, const std::string&,
                                       const std::vector<std::string>&) -> std::optional<std::string> {
    return "cancel";
  };
  settle();
  ASSERT_FALSE(day->presenter.is_shared()) << day->presenter.scheme_blocker();
  check("setup_school_day_by_level");
  check_dialog("level_groups", [&] { day->groups_button.call("invoke"); });
}

// The dialogs of the catalog screens, each opened by its screen's button or link, on the large
// demo's lists.
TEST_P(CatalogDialogWalk, EveryCatalogDialogFits) {
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  namespace views = ui::views;
  auto subjects = catalog_screen<views::SubjectsView>("subjects");
  ASSERT_NE(subjects, nullptr);
  check_dialog("subject_colors", [&] { subjects->colors_button().call("invoke"); });
  // Deleting a teacher who has lessons offers to hand them to another teacher.
  auto teachers = catalog_screen<views::CatalogView>("teachers");
  ASSERT_NE(teachers, nullptr);
  const core::SchoolData* data = app->project.data();
  ASSERT_TRUE(setup_area().select_entity("teachers", data->lessons.back()->teacher_id));
  settle();
  check_dialog("delete_entity", [&] { teachers->delete_button().call("invoke"); });

  // Classrooms: bringing a class into the first room.
  auto rooms = catalog_screen<views::ClassroomsView>("classrooms");
  ASSERT_NE(rooms, nullptr);
  ASSERT_TRUE(setup_area().select_entity("classrooms", data->rooms.front()->id));
  settle();
  check_dialog("bring_class", [&] { rooms->bring_button().call("invoke"); });
  // A problem typed into a narrow field (the room's capacity): its caption and the problem both read whole.
  {
    const tk::Widget entry = rooms->field_input("capacity").widget;
    entry.focus_force();
    rooms->field_var("capacity").set("abc");
    entry.event_generate("<KeyRelease>", {.keysym = "c"});
    check("setup_classrooms_field_problem");
    entry.event_generate("<Escape>");
    settle();
  }

  // Grades and classes: assigning teachers, and splitting the first class of the first section.
  // The teachers of the first 25 single classes left to the program, for the dialog to propose.
  core::OrderedMap<std::string, core::FieldValue> open_teachers;
  for (const auto& lesson : data->lessons)
    if (!lesson->is_split && open_teachers.size() < 25)
      open_teachers.insert_or_assign(lesson->id, std::string(core::ANY_TEACHER));
  ASSERT_TRUE(app->project.apply_data_edit(core::catalog_edits::set_field_many(
      *app->project.result(), "lessons", "teacher_id", open_teachers, app->project.aliases())));
  data = app->project.data();
  auto grades = catalog_screen<views::GradesClassesView>("grades_classes");
  ASSERT_NE(grades, nullptr);
  check_dialog("assign_teachers", [&] { grades->assign_button().call("invoke"); });
  ASSERT_TRUE(setup_area().select_entity("grades_classes", data->lessons.back()->section_id));
  settle();
  const auto row = std::find_if(grades->rows().begin(), grades->rows().end(),
                                [](const auto& r) { return !r.plan_classes.empty(); });
  ASSERT_NE(row, grades->rows().end());
  ASSERT_TRUE(grades->focus_class_row(row->key));
  settle();
  ASSERT_NE(grades->panel(), nullptr);
  check_dialog("split_class", [&] { grades->panel()->detail().split_link().call("invoke"); });

  // The teachers screen's menu of other sections, under its link, for the first class of the
  // teacher that the link offers more sections for.
  auto teacher_view = catalog_screen<views::TeachersView>("teachers");
  ASSERT_NE(teacher_view, nullptr);
  ASSERT_TRUE(setup_area().select_entity("teachers", data->lessons.back()->teacher_id));
  settle();
  bool offered = false;
  for (const auto& r : teacher_view->rows()) {
    if (r.plan_classes.empty() || !teacher_view->focus_class_row(r.key)) continue;
    in().update();
    if ((offered = !teacher_view->another_grade_link().instate("disabled"))) break;
  }
  ASSERT_TRUE(offered) << "no class of the teacher can go to another section";
  settle();
  teacher_view->another_grade_link().call("invoke");
  tk::Widget grade_menu;
  ASSERT_TRUE(gui_test::pump_until([&] {
    for (const tk::Widget& m : gui_test::descendants(teacher_view->widget(), "Menu"))
      if (m.ismapped()) grade_menu = m;
    return !grade_menu.is_null();
  })) << "the menu of other sections never came up";
  check_menu(tk::Menu(grade_menu), "menu_another_section");
}

// The subjects' form holds still from a subject of a short name to one of a long name, and back:
// its header keeps its lines whatever the title says.
TEST_P(CatalogDialogWalk, TheSubjectFormHoldsStillFromNameToName) {
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  auto subjects = catalog_screen<ui::views::SubjectsView>("subjects");
  ASSERT_NE(subjects, nullptr);
  const auto& all = app->project.data()->subjects;
  ASSERT_GE(all.size(), 2u);
  const auto by_length = [](const auto& a, const auto& b) { return a->name.size() < b->name.size(); };
  const std::string shortest = (*std::min_element(all.begin(), all.end(), by_length))->id;
  const std::string longest = (*std::max_element(all.begin(), all.end(), by_length))->id;
  std::vector<gui_test::HeldPlaces> states;
  for (const std::string& id : {shortest, longest, shortest}) {
    ASSERT_TRUE(setup_area().select_entity("subjects", id));
    settle();
    states.push_back({id, {{"the name field", gui_test::ScreenBox::of(subjects->field_input("name").widget)},
                           {"the week", gui_test::ScreenBox::of(subjects->availability_grid()->widget())}}});
  }
  for (const std::string& moved : gui_test::moved_between_states(states)) ADD_FAILURE() << "moved: " << moved;
}

// The class panel of the two screens that show it with a class given the mixed form (its summary
// and its doubles stepper beside the form's buttons), and the teacher list of Grades and classes
// open with its legend.
TEST_P(CatalogDialogWalk, TheClassPanelFitsWithTheMixedFormAndItsTeacherList) {
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  namespace views = ui::views;
  ui::views::ClassPanel* panel = nullptr;
  for (const char* subtab : {"subjects", "grades_classes"}) {
    SCOPED_TRACE(subtab);
    auto screen = catalog_screen<views::ClassEditing>(subtab);
    ASSERT_NE(screen, nullptr);
    // The school read again: an edit replaces it.
    const auto& lesson = *app->project.data()->lessons.front();
    const std::string entity = std::string(subtab) == "subjects" ? lesson.subject_id : lesson.section_id;
    ASSERT_TRUE(setup_area().select_entity(subtab, entity));
    settle();
    bool mixed = false;
    for (std::size_t i = 0; i < screen->rows().size() && !mixed; ++i) {
      const std::string key = screen->rows()[i].key;
      if (screen->rows()[i].plan_classes.empty() || !screen->focus_class_row(key)) continue;
      settle();
      ASSERT_NE(screen->panel(), nullptr);
      ui::views::ClassDetail& detail = screen->panel()->detail();
      detail.form().invoke("mixed");
      settle();
      mixed = screen->panel() && screen->panel()->detail().mixed().ismapped();
    }
    ASSERT_TRUE(mixed) << "no class took the mixed form";
    check(std::string("class_panel_mixed_") + subtab);
    panel = screen->panel();
  }
  // The teacher list of the last class (Grades and classes), with its legend.
  ui::views::PickList& teachers = panel->detail().other();
  teachers.open();
  ASSERT_TRUE(teachers.is_open());
  check_window(*teachers.popup(), "class_panel_teacher_list");
  teachers.close();
}

// On the solved large demo: the timetable's filter, moving a lesson, the export summary, the file
// and chip menus, and a hover tip of each kind (a control's, a grid chip's, a row heading's).
TEST_P(TimetableWalk, TheTimetableDialogsMenusAndTipsFit) {
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  namespace views = ui::views;
  app->select_tab(std::string(ui::views::navigation::MATRIX));
  settle();
  views::TimetableView* shown = views::timetable_view_of(app->view(ui::views::navigation::MATRIX));
  ASSERT_NE(shown, nullptr);
  views::TimetableView& matrix = *shown;
  // The shelf holds still from its empty state, before the first run, to its blocks, and so do
  // every control of its header (its filters and search) and of the window's header, whose Save
  // changes shows with the run's timetable (but for the seed chip, last on its line, which grows
  // with the seed it shows).
  const auto shelf = [&](std::string state) {
    gui_test::HeldPlaces held{state, {{"the shelf", gui_test::ScreenBox::of(matrix.shelf().widget())}}};
    const tk::Widget shelf_header = matrix.shelf().grade_filter().widget().parent().parent();
    const std::string seed = app->header->seed_chip->widget().path();
    for (const tk::Widget& root : {shelf_header, app->header->widget()})
      for (auto& place : gui_test::held_controls(root, state).places)
        if (!place.first.starts_with(seed + " ") && !place.first.starts_with(seed + "."))
          held.places.push_back(std::move(place));
    return held;
  };
  std::vector<gui_test::HeldPlaces> shelf_states{shelf("empty before the first run")};
  ASSERT_TRUE(app->run_solver());
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(120)));
  ASSERT_TRUE(app->project.has_timetable());
  settle();
  shelf_states.push_back(shelf("with " + std::to_string(matrix.shelf().total()) + " blocks after the run"));
  check_dialog("entity_filter", [&] { matrix.filter_button().call("invoke"); });

  // The first lesson the timetable placed, has not pinned and shows as a chip.
  std::optional<std::string> block;
  for (const auto& lesson : app->project.data()->lessons) {
    const std::string id = lesson->id + "#1";
    const auto at = app->project.snapshot(id);
    if (!at || at->pinned) continue;
    matrix.select_block(id);
    if (matrix.presenter().selected_badge()) {
      block = id;
      break;
    }
  }
  ASSERT_TRUE(block) << "no placed lesson in sight";
  settle();
  // One block more on the shelf, and back.
  ASSERT_TRUE(matrix.unassign(*block));
  settle();
  shelf_states.push_back(shelf("with " + std::to_string(matrix.shelf().total()) + " blocks, one sent there"));
  for (const std::string& moved : gui_test::moved_between_states(shelf_states)) ADD_FAILURE() << "moved: " << moved;
  ASSERT_TRUE(matrix.undo());
  settle();
  ASSERT_TRUE(app->project.snapshot(*block).has_value());
  matrix.select_block(block);
  settle();
  check_dialog("move_to", [&] { matrix.move_selected(); });
  // The inspector open beside the grid with the block selected: Tab reaches the stops of its panel
  // below its view too, and brings each into sight.
  if (!matrix.inspector_shown()) matrix.toggle_inspector();
  matrix.select_block(block);
  settle();
  for (const std::string& problem : gui_test::tab_out_of_view_problems(window))
    ADD_FAILURE() << "timetable_inspector: " << problem;
  matrix.toggle_inspector();
  settle();
  // The grid by teacher and by classroom: their chips' second lines name classes.
  // Undo and what follows it hold still from view to view.
  const auto toolbar = [&](std::string_view view) {
    return gui_test::HeldPlaces{std::string(view), {{"undo", gui_test::ScreenBox::of(matrix.history_button(false))},
                                                    {"redo", gui_test::ScreenBox::of(matrix.history_button(true))}}};
  };
  std::vector<gui_test::HeldPlaces> held{toolbar(ui::matrix::view_logic::BY_GRADE)};
  // The teachers and the rooms whose rows hold two classes with codes that end alike ("CL4.A" and
  // "PC4.A"), shown alone so that their rows are in sight.
  std::map<std::string, std::set<std::string>> classes_of;
  const core::SchoolData& school = *app->project.data();
  std::map<std::string, std::string> lesson_section;
  for (const auto& lesson : school.lessons) {
    classes_of[lesson->teacher_id].insert(lesson->section_id);
    lesson_section[lesson->id] = lesson->section_id;
  }
  // A block's id is its lesson's with its number after "#".
  for (const auto& p : app->project.placements())
    if (const auto lesson = lesson_section.find(p->block_id.substr(0, p->block_id.rfind('#'))); lesson != lesson_section.end())
      classes_of["room:" + p->room_id].insert(lesson->second);
  const auto alike_ends = [](const std::set<std::string>& classes) {
    std::map<std::string, int> ends;
    for (const std::string& id : classes)
      if (id.size() > 3) ++ends[id.substr(id.size() - 3)];
    return std::any_of(ends.begin(), ends.end(), [](const auto& e) { return e.second > 1; });
  };
  for (const std::string_view view : {ui::matrix::view_logic::BY_TEACHER, ui::matrix::view_logic::BY_CLASSROOM}) {
    matrix.set_view(view);
    check("timetable_" + std::string(view));
    held.push_back(toolbar(view));
    std::set<std::string> keys;
    const std::string prefix = view == ui::matrix::view_logic::BY_CLASSROOM ? "room:" : "";
    for (const auto& [key, classes] : classes_of)
      if (key.starts_with(prefix) && (prefix.empty() ? !key.starts_with("room:") : true) && alike_ends(classes))
        keys.insert(key.substr(prefix.size()));
    ASSERT_FALSE(keys.empty()) << "no row of " << view << " holds classes whose codes end alike";
    matrix.presenter().set_visible_keys(keys);
    check("timetable_" + std::string(view) + "_alike_ends");
    matrix.presenter().set_visible_keys(std::nullopt);
  }
  for (const std::string& moved : gui_test::moved_between_states(held)) ADD_FAILURE() << "moved between views: " << moved;
  matrix.set_view(ui::matrix::view_logic::BY_GRADE);
  settle();

  // The chip menu at a chip near the window's bottom right corner, as a right click opens it.
  matrix.select_block(block);
  matrix.open_menu(window.rootx() + window.width() - 20, window.rooty() + window.height() - 20);
  check_menu(matrix.menu(), "menu_chip");
  // The file menu with its recent workbooks, long paths among them, and that submenu posted.
  const auto folder = dir / "Timetables of the school year" / "Second term, after the changes of the staff";
  std::filesystem::create_directories(folder);
  for (const char* name : {"Escuela Nueva.pelantro.xlsx", "Timetable of the upper secondary classes, draft.pelantro.xlsx",
                           "Horario definitivo del segundo trimestre con los cambios.pelantro.xlsx"}) {
    test_support::write_file(folder / name, "");
    core::recent_files::add(folder / name);
  }
  app->show_file_menu();
  const tk::Menu& file_menu = app->file_menu();
  ASSERT_TRUE(gui_test::pump_until([&] { return file_menu.ismapped(); }));
  check_window(file_menu, "menu_file");
  for (const std::string& problem : gui_test::menu_problems(file_menu)) ADD_FAILURE() << "menu_file: " << problem;
  int cascade = -1;
  for (int i = 0; i < file_menu.entry_count(); ++i)
    if (file_menu.call("type", {i}).str() == "cascade") cascade = i;
  ASSERT_GE(cascade, 0) << "no recent workbooks in the file menu";
  file_menu.call("postcascade", {cascade});
  check_menu(app->recent_menu(), "menu_recent");
  file_menu.unpost();
  in().call({"grab", "release", file_menu.path()});
  in().update();

  // Tips: a rules limit, a chip of the grid and a class's row heading.
  app->select_tab(std::string(ui::views::navigation::CONSTRAINTS));
  settle();
  auto rules = owner_under<views::RulesView>(app->view(ui::views::navigation::CONSTRAINTS)->frame());
  ASSERT_NE(rules, nullptr);
  ASSERT_FALSE(rules->limit_labels.empty());
  const tk::Widget& limit = rules->limit_labels.begin()->second;
  check_tip(limit, limit.width() / 2, limit.height() / 2, "tip_limit");
  app->select_tab(std::string(ui::views::navigation::MATRIX));
  settle();
  std::vector<tk::Canvas> canvases;
  for (const tk::Widget& c : gui_test::descendants(matrix.widget(), "Canvas"))
    if (c.viewable()) canvases.emplace_back(c);
  bool chip_tip = false;
  // The grid's own canvas (it follows the pointer) and a chip of it in sight.
  for (const tk::Canvas& canvas : canvases) {
    if (in().call({"bind", canvas.path(), "<Motion>"}).str().empty()) continue;
    const int x = static_cast<int>(canvas.call("canvasx", {0}).to_double());
    const int y = static_cast<int>(canvas.call("canvasy", {0}).to_double());
    for (const tk::Obj& chip : canvas.call("find", {"withtag", "badge"}).to_list()) {
      const auto box = canvas.call("bbox", {chip}).to_list();
      if (box.size() != 4) continue;
      const int cx = static_cast<int>((box[0].to_int() + box[2].to_int()) / 2) - x;
      const int cy = static_cast<int>((box[1].to_int() + box[3].to_int()) / 2) - y;
      if (cx < 4 || cy < 4 || cx > canvas.width() - 4 || cy > canvas.height() - 4) continue;
      check_tip(canvas, cx, cy, "tip_chip");
      chip_tip = true;
      break;
    }
    if (chip_tip) break;
  }
  EXPECT_TRUE(chip_tip) << "no chip in sight";

  // The week of each room that holds several classes at once (the gym, the sports field, a
  // computer lab): the names of its classes, and the detail of its period with the most of them.
  auto rooms = catalog_screen<views::ClassroomsView>("classrooms");
  ASSERT_NE(rooms, nullptr);
  for (const char* room : {"GIMNASIO", "CANCHA", "LAB_COMP_3"}) {
    ASSERT_TRUE(setup_area().select_entity("classrooms", room)) << room;
    settle();
    ui::widgets::AvailabilityGrid* week = rooms->availability_grid();
    ASSERT_NE(week, nullptr);
    std::optional<ui::widgets::availability_grid::Slot> fullest;
    std::size_t most = 0;
    for (const auto& [slot, cell] : week->model().cells())
      if (cell.parts.size() > most) {
        most = cell.parts.size();
        fullest = slot;
      }
    ASSERT_TRUE(fullest) << room << " holds no lesson";
    week->select(*fullest);
    check(std::string("setup_classrooms_week_") + room);
  }

  // The export summary, as the Export tab's button asks before it writes.
  app->select_tab(std::string(ui::views::navigation::EXPORT));
  settle();
  auto* exporting = owner_under<views::ExportView>(app->view(ui::views::navigation::EXPORT)->frame()).get();
  ASSERT_NE(exporting, nullptr);
  check_dialog("export_summary", [&] { exporting->generate(); });
  // The export log open, as its button opens it.
  ASSERT_TRUE(exporting->log().collapsed());
  exporting->log().toggle_button().call("invoke");
  ASSERT_FALSE(exporting->log().collapsed());
  check("export_log_open");

  // An edit leaves the timetable stale: the status bar tells it on every school setup sub-tab.
  const core::SchoolData* data = app->project.data();
  const auto& first = *data->lessons.front();
  const auto other = std::find_if(data->teachers.begin(), data->teachers.end(),
                                  [&](const auto& teacher) { return teacher->id != first.teacher_id; });
  ASSERT_NE(other, data->teachers.end());
  core::OrderedMap<std::string, core::FieldValue> teacher;
  teacher.insert_or_assign(first.id, (*other)->id);
  ASSERT_TRUE(app->project.apply_data_edit(core::catalog_edits::set_field_many(
      *app->project.result(), "lessons", "teacher_id", teacher, app->project.aliases())));
  ASSERT_EQ(app->project.timetable_status(), core::project::TIMETABLE_STALE);
  app->select_tab(std::string(ui::views::navigation::SCHOOL_SETUP));
  for (const auto& [subtab, sub_icon] : ui::views::navigation::SETUP_SUBTABS) {
    setup_area().select_subtab(std::string(subtab));
    settle();
    check_window(app->status_bar->widget(), "status_stale_setup_" + std::string(subtab));
  }
}

// The guide strip, open and then folded, over every tab and school setup sub-tab of a new
// timetable; then the open strip at each step over the screen the step opens, its dots and its
// height the same at every one.
TEST_P(GuideWalk, EveryScreenFitsUnderTheGuideStrip) {
  // A workbook of a long name (one word) with unsaved changes: the header's file chip and its save
  // button at their widest, the name where a card shows it.
  app->project.new_timetable(dir / "Horario_definitivo_del_segundo_trimestre_con_los_cambios.pelantro.xlsx",
                             GetParam().language, "Escuela Nueva");
  ASSERT_NO_FATAL_FAILURE(open_place(false));
  ASSERT_TRUE(app->project.apply_data_edit(core::catalog_edits::set_config(
      *app->project.result(), "motto", std::string("Learning together"), app->project.aliases())));
  ASSERT_TRUE(app->project.dirty());
  auto& guide = app->guide->controller();
  guide.start(core::guide::EXCEL);
  settle();
  ASSERT_TRUE(guide.active());
  for (const bool folded : {false, true}) {
    guide.fold(folded);
    settle();
    ASSERT_EQ(guide.folded(), folded);
    walk_screens(true, true, folded ? "guide_folded_" : "guide_open_");
  }
  guide.fold(false);
  // Every step of the open strip: its dots and the screen under it hold still from step to step.
  {
    ui::views::GuideStrip* strip = app->guide->strip();
    ASSERT_NE(strip, nullptr);
    const auto steps = core::guide::steps_of(core::guide::EXCEL);
    ASSERT_TRUE(steps.has_value());
    std::vector<gui_test::HeldPlaces> states;
    for (const std::string_view step : *steps) {
      SCOPED_TRACE(step);
      guide.go(step);
      // The strip itself holding still is what counts here (the screens under it are walked above).
      std::string last;
      ASSERT_TRUE(gui_test::pump_until([&] {
        in().update();
        std::string now = in().call({"::layout_walk_signature", strip->widget().path()}).str();
        const bool same = now == last;
        last = std::move(now);
        return same;
      })) << "the strip never settled";
      // And the screen the step opens, under the strip at that step.
      check("guide_step_" + std::string(step));
      states.push_back({std::string(step),
                        {{"the guide's dots", gui_test::ScreenBox::of(strip->dots)},
                         {"the guide strip", gui_test::ScreenBox::of(strip->widget())}}});
      // Its buttons, wherever a step shows what it lacks.
      for (const auto& [what, button] : {std::pair{"Back", &strip->back_button}, std::pair{"Next", &strip->next_button},
                                         std::pair{"Exit", &strip->exit_button}})
        if (button->ismapped()) states.back().places.emplace_back(std::string("the guide's ") + what, gui_test::ScreenBox::of(*button));
    }
    for (const std::string& moved : gui_test::moved_between_states(states)) ADD_FAILURE() << "moved between steps: " << moved;
  }
}

// The import check of the errors demo as it first shows, before any edit, the window at the place's
// size before the demo opens.
TEST_P(FirstShowingWalk, TheImportCheckFitsOnItsFirstShowing) {
  const Place& place = GetParam();
  app->set_language(place.language);
  window.set_geometry(std::to_string(place.width) + "x" + std::to_string(place.height) + "+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return window.width() == place.width && window.height() == place.height; }));
  ASSERT_NO_THROW(provide_built_demo(core::demos::ERRORS, place.language));
  ASSERT_TRUE(app->files->open_demo(core::demos::ERRORS));
  ASSERT_TRUE(app->project.is_open());
  app->show_import_audit();
  check("first_setup_import_audit");
}

// The large demo, solved, in the window shown as the program shows its window at start, framed by
// the window manager of the display (the screen of 1280 × 680 the test below gives it).
TEST_P(ManagedWalk, EveryScreenFitsInTheManagedWindow) {
  ASSERT_NO_FATAL_FAILURE(open_place(true, false));
  window.withdraw();
  const auto state = ui::window_setup::show_maximized(window);
  const auto framed = [&] {
    return window.ismapped() &&
           in().call({"wm", "frame", window.path()}).str() != in().call({"winfo", "id", window.path()}).str();
  };
  ASSERT_TRUE(gui_test::pump_until(framed, std::chrono::seconds(20))) << "no window manager framed the window";
  settle();
  walk_screens(true, true, "managed_");
}

namespace {

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts `argv` with `env` added, its output to `output` (else nowhere), keeping the descriptor
// `keep` open.
pid_t start_process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                    const std::filesystem::path& output = {}, int keep = -1) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  const int null = ::open("/dev/null", O_RDWR);
  const int out = output.empty() ? null : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(null, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(out, STDERR_FILENO);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep) ::close(fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Ends a process this test started and collects it.
void end_process(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

// The walk of ManagedWalk in a process of its own, on a display of 1280 × 680 of its own (Xvfb)
// with a window manager on it (openbox): the window as a user gets it, framed, placed and sized by
// the window manager, not a bare Tk window.
TEST(ManagedDisplay, EveryScreenFitsUnderAWindowManager) {
  if (!on_path("Xvfb") || !on_path("openbox"))
    GTEST_SKIP() << "Xvfb or openbox is not installed (scripts/setup.sh installs both)";
  test_support::TempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The server picks a free display number and writes it once it takes clients.
  const pid_t server = start_process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x680x24",
                                      "-dpi", "96", "-nolisten", "tcp"},
                                     {}, {}, fds[1]);
  ::close(fds[1]);
  std::string number;
  pollfd ready{.fd = fds[0], .events = POLLIN, .revents = 0};
  for (char c = 0; ::poll(&ready, 1, 20000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
  ::close(fds[0]);
  if (number.empty()) {
    end_process(server);
    FAIL() << "Xvfb gave no display";
  }
  const std::string display = ":" + number;
  const auto home = dir.path() / "home";
  std::filesystem::create_directories(home);
  // The window manager marks that it has started by a file of its own: the walk's windows come
  // after it, framed from the first.
  const auto started = dir.path() / "manager-started";
  const pid_t manager =
      start_process({"openbox", "--sm-disable", "--startup", "touch " + started.string()},
                    {{"DISPLAY", display},
                     {"HOME", home.string()},
                     {"XDG_CONFIG_HOME", (home / "config").string()},
                     {"XDG_CACHE_HOME", (home / "cache").string()}});
  const auto manager_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < manager_deadline) {
    pollfd none{};
    ::poll(&none, 0, 20);
  }
  if (!std::filesystem::exists(started)) {
    end_process(manager);
    end_process(server);
    FAIL() << "openbox did not start on " << display;
  }
  const auto output = dir.path() / "walk.log";
  const pid_t walk = start_process({"/proc/self/exe", "--gtest_filter=Managed/ManagedWalk.*", "--gtest_brief=1"},
                                   {{"DISPLAY", display}, {"PELANTRO_WALK_MANAGED", "1"}}, output);
  ASSERT_GT(walk, 0);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(8);
  while (::waitpid(walk, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      end_process(walk);
      ADD_FAILURE() << "the walk under the window manager did not end in time";
      break;
    }
    pollfd none{};
    ::poll(&none, 0, 50);
  }
  end_process(manager);
  end_process(server);
  std::ifstream in(output);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  EXPECT_NE(log.find("PASSED"), std::string::npos) << log;
}

// The program's smallest window: its minimum on a screen of 1280 × 680, less the frame of the
// window manager.
std::pair<int, int> smallest_window() {
  return ui::window_state::minimum_size(platform::Monitor{.left = 0, .top = 0, .right = 1280, .bottom = 680},
                                        ui::window_setup::MIN_SIZE);
}

// Each place a test of its own, so that the GUI runner deals them to its displays. `large_only`:
// the places on the large demo.
std::vector<Place> places(const std::vector<std::string>& groups, bool large_only = false,
                          std::vector<std::string> projects = {"large", "empty"}) {
  std::vector<Place> out;
  for (const std::string& project : projects) {
    if (large_only && project != "large") continue;
    for (const char* language : {"en", "es"})
      for (const auto& [w, h] : {smallest_window(), std::pair{1366, 768}, std::pair{1920, 1080}})
        for (const std::string& group : groups) out.push_back({project, language, w, h, group});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Program, ScreenWalk, ::testing::ValuesIn(places({"tabs", "setup"})), place_name);
// The screens as the program starts, before any project is open.
INSTANTIATE_TEST_SUITE_P(Start, ScreenWalk, ::testing::ValuesIn(places({"tabs"}, false, {"none"})), place_name);
INSTANTIATE_TEST_SUITE_P(Program, DialogWalk, ::testing::ValuesIn(places({"dialogs"})), place_name);
INSTANTIATE_TEST_SUITE_P(Program, SetupDialogWalk, ::testing::ValuesIn(places({"setup_dialogs"})), place_name);
INSTANTIATE_TEST_SUITE_P(Program, CatalogDialogWalk, ::testing::ValuesIn(places({"catalog_dialogs"}, true)),
                         place_name);
INSTANTIATE_TEST_SUITE_P(Program, TimetableWalk, ::testing::ValuesIn(places({"timetable"}, true)), place_name);
INSTANTIATE_TEST_SUITE_P(Managed, ManagedWalk,
                         ::testing::Values(Place{"large", "en", 1280, 680, "managed"},
                                           Place{"large", "es", 1280, 680, "managed"}),
                         place_name);
INSTANTIATE_TEST_SUITE_P(Program, GuideWalk, ::testing::ValuesIn(places({"guide"}, false, {"empty"})), place_name);
INSTANTIATE_TEST_SUITE_P(Program, FirstShowingWalk, ::testing::ValuesIn(places({"first"}, false, {"errors"})),
                         place_name);

}  // namespace layout_walk_test
