// The walk over the whole main window: every tab, every school setup sub-tab and the dialogs they
// open, on the large demo with its timetable and on a new empty timetable, at the window's smallest
// size, a common laptop size and a full-HD screen, in English and Spanish. Each place fails with the
// layout problems it shows (tests/ui/layout_walk.hpp); the screenshots go to build/test-artifacts/walk/.
// First the checks themselves, on small windows made wrong on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/base/logging.hpp"
#include "core/project/app_config.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/layout_walk.hpp"
#include "ui/look/relayout.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/shell/navigation.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/dashboard.hpp"
#include "ui/views/dashboard_screen.hpp"
#include "ui/views/school_setup.hpp"
#include "ui/dialogs/base_file.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/dialogs/export_summary.hpp"
#include "ui/dialogs/guide.hpp"
#include "ui/dialogs/letterhead.hpp"
#include "ui/dialogs/new_project.hpp"
#include "ui/dialogs/rename_id.hpp"
#include "ui/widgets/message.hpp"

namespace {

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

class LayoutChecks : public gui_test::KitTest {
 protected:
  // A frame of 300 × 200 pixels in `top`, the widgets `make` builds in it.
  tk::Widget make_box() {
    top.set_geometry("300x200+40+40");
    tk::Widget box = tk::Widget::create(top, "frame", {{"-width", 300}, {"-height", 200}});
    box.pack({.fill = tk::Fill::Both, .expand = true});
    box.pack_propagate(false);
    return box;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) in().update();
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
  // The same widgets with room enough, a long text cut with an ellipsis, a control in a scrolled
  // canvas below its view: nothing to report.
  const tk::Widget box = make_box();
  tk::Widget::create(box, "label", {{"-text", "Fits"}}).pack({.side = tk::Side::Top});
  tk::Widget cut = tk::Widget::create(box, "label", {{"-text", "A rather long capt\u2026"}});
  cut.place({.x = 0, .y = 30, .width = 60});
  tk::Widget::create(box, "ttk::button", {{"-text", "Go"}}).pack({.side = tk::Side::Top});
  tk::Canvas canvas = tk::Canvas::create(box, {{"-width", 200}, {"-height", 60}, {"-yscrollcommand", "list"}});
  canvas.pack({.side = tk::Side::Top});
  tk::Widget inner = tk::Widget::create(canvas, "frame");
  tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "first"}}).pack({.pady = 40});
  tk::Widget::create(inner, "ttk::checkbutton", {{"-text", "below the view"}}).pack({.pady = 40});
  canvas.create_window(0, 0, inner, {{"-anchor", "nw"}});
  settle();
  EXPECT_EQ(joined(layout_problems(top)), "");
}

TEST_F(LayoutChecks, OverlappingTextsAndWindowsOffTheScreen) {
  const tk::Widget box = make_box();
  tk::Widget a = tk::Widget::create(box, "label", {{"-text", "Saved 19/12"}});
  tk::Widget b = tk::Widget::create(box, "label", {{"-text", "No timetable yet"}});
  a.place({.x = 0, .y = 0});
  b.place({.x = 20, .y = 2});
  tk::Toplevel tip = tk::Toplevel::create(top);
  tip.set_overrideredirect(true);
  tk::Widget::create(tip, "label", {{"-text", "tip"}}).pack();
  tip.set_geometry("+" + std::to_string(top.screenwidth() - 10) + "+10");
  ASSERT_TRUE(tip.wait_viewable(std::chrono::seconds(5)));
  settle();
  const auto problems = layout_problems(top);
  EXPECT_TRUE(any_names(problems, "overlapping texts", a.path() + " ")) << joined(problems);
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
  settle();
  const auto spilled = gui_test::spilled_canvas_texts(chips);
  EXPECT_EQ(spilled.size(), 2u) << joined(spilled);
  EXPECT_TRUE(any_names(spilled, chips.path() + ": Mathematics", ""));
  EXPECT_TRUE(any_names(spilled, chips.path() + ": Past the edge", ""));
}

// ---- the walk over the program ------------------------------------------------------------------

struct Place {
  std::string project;  // "large" (the large demo, generated) or "empty" (a new empty timetable)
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
    ui::dialogs::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1280x680+0+0");
    app = std::make_unique<ui::app::App>(window);
    in().update();
    // A Tcl procedure for the settle check: every mapped widget's geometry and text.
    in().call({"proc", "::layout_walk_signature", "w",
               "set s [winfo geometry $w]; catch {append s [$w cget -text]}; "
               "foreach c [winfo children $w] { if {[winfo ismapped $c]} { append s \" \" $c [::layout_walk_signature $c] } }; "
               "return $s"});
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::dialogs::message::responder = nullptr;
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(true);
    GuiTest::TearDown();
  }

  // Runs events until the window's layout holds still: the same geometry and texts over two
  // layout delays (the deferred layout passes run one delay after their last request).
  void settle() { settle(window); }
  void settle(const tk::Widget& shown) {
    std::string last;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(gui_test::pump_until(
        [&] {
          std::string now = in().call({"::layout_walk_signature", shown.path()}).str();
          const auto t = std::chrono::steady_clock::now();
          if (now != last) {
            last = std::move(now);
            since = t;
            return false;
          }
          return t - since > std::chrono::milliseconds(3 * ui::relayout::DELAY_MS);
        },
        std::chrono::seconds(20)))
        << "the layout never settled";
  }

  void check(const std::string& where) { check_window(window, where); }

  // Settles `shown`, keeps its screenshot and fails with each layout problem it shows.
  void check_window(const tk::Widget& shown, const std::string& where) {
    settle(shown);
    const auto folder = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts" / "walk";
    std::filesystem::create_directories(folder);
    tk::capture_png(shown, folder / (place_name({GetParam(), 0}) + "_" + where + ".png"));
    for (const std::string& problem : layout_problems(shown)) ADD_FAILURE() << where << ": " << problem;
  }

  // Opens a dialog with `open` (which returns once it is closed), checks it once it is shown and
  // closes it.
  void check_dialog(const std::string& name, const std::function<void()>& open) {
    bool seen = false;
    gui_test::when_shown([&](const tk::Toplevel& dialog) {
      seen = true;
      check_window(dialog, "dialog_" + name);
      dialog.destroy();
    });
    open();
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

// The level-1 tabs, or the school setup sub-tabs, of the place.
TEST_P(ScreenWalk, EveryScreenFits) {
  const Place& place = GetParam();
  app->set_language(place.language);
  if (place.project == "large") {
    core::app_config::update({{"solver_mode", "fast"}});
    app->files->open_demo("large");
    ASSERT_TRUE(app->project.is_open());
    ASSERT_TRUE(app->run_solver());
    ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                     std::chrono::seconds(120)));
    ASSERT_TRUE(app->project.has_timetable());
  } else {
    app->project.new_timetable(dir / "new.pelantro.xlsx", place.language, "Escuela Nueva");
    ASSERT_TRUE(app->project.is_open());
  }
  window.set_geometry(std::to_string(place.width) + "x" + std::to_string(place.height) + "+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return window.width() == place.width && window.height() == place.height; }));

  for (const auto& [tab, icon] : ui::navigation::LEVEL1_TABS) {
    if ((tab == ui::navigation::SCHOOL_SETUP) != (place.group == "setup")) continue;
    app->select_tab(std::string(tab));
    if (tab != ui::navigation::SCHOOL_SETUP) {
      check(std::string(tab));
      continue;
    }
    auto* setup = dynamic_cast<ui::app::SetupTarget*>(app->view(tab));
    ASSERT_NE(setup, nullptr);
    for (const auto& [subtab, sub_icon] : ui::navigation::SETUP_SUBTABS) {
      setup->select_subtab(std::string(subtab));
      ASSERT_EQ(setup->current_subtab(), std::string(subtab));
      check("setup_" + std::string(subtab));
    }
  }
}

// The dialogs the window and its screens open, each with what the screen would pass.
TEST_P(DialogWalk, EveryDialogFits) {
  const Place& place = GetParam();
  app->set_language(place.language);
  if (place.project == "large")
    app->files->open_demo("large");
  else
    app->project.new_timetable(dir / "new.pelantro.xlsx", place.language, "Escuela Nueva");
  ASSERT_TRUE(app->project.is_open());
  window.set_geometry(std::to_string(place.width) + "x" + std::to_string(place.height) + "+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return window.width() == place.width && window.height() == place.height; }));
  settle();
  namespace dl = ui::dialogs;
  check_dialog("settings", [&] { app->open_settings(); });
  check_dialog("new_language", [&] { dl::new_project::ask_language(window, core::i18n::t("header.new_timetable")); });
  check_dialog("guide_start", [&] { dl::guide::ask_start(window); });
  // The longest of the end texts.
  std::string end_text;
  for (const char* key : {"guide.end.text", "guide.end.text_unsaved_exported", "guide.end.text_not_exported",
                          "guide.end.text_unsaved"})
    if (core::i18n::t(key).size() > end_text.size()) end_text = core::i18n::t(key);
  check_dialog("guide_end", [&] { dl::guide::show_end(window, end_text); });
  // A new timetable has no school details to preview on a letterhead yet.
  if (place.project == "large") check_dialog("letterhead", [&] { dl::letterhead::show(window, app->project); });
  check_dialog("delete_reason", [&] { dl::delete_entity::ask_reason(window, "", 3); });
  check_dialog("rename_id", [&] { dl::rename_id::ask(window, "MAT", [](const std::string&) { return std::string(); }); });
  check_dialog("base_download", [&] { dl::base_file::ask_download(window, true); });
  check_dialog("export_summary", [&] {
    dl::export_summary::Summary summary;
    summary.packages = {{core::i18n::t("export_view.packages.grade"), "12 PDF"},
                        {core::i18n::t("export_view.packages.teacher"), "40 PDF"}};
    summary.total = 52;
    summary.formats = "PDF";
    summary.paper = "A4";
    summary.folder = (dir / "a rather long folder name for the timetables of the whole school").string();
    summary.warnings = {core::i18n::t("export_view.options.grayscale_tip")};
    dl::export_summary::ask(window, summary);
  });
}

// Each place a test of its own, so that the GUI runner deals them to its displays.
std::vector<Place> places(const std::vector<std::string>& groups) {
  std::vector<Place> out;
  for (const char* project : {"large", "empty"})
    for (const char* language : {"en", "es"})
      for (const auto& [w, h] : {std::pair{1280, 680}, std::pair{1366, 768}, std::pair{1920, 1080}})
        for (const std::string& group : groups) out.push_back({project, language, w, h, group});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Program, ScreenWalk, ::testing::ValuesIn(places({"tabs", "setup"})), place_name);
INSTANTIATE_TEST_SUITE_P(Program, DialogWalk, ::testing::ValuesIn(places({"dialogs"})), place_name);

}  // namespace
