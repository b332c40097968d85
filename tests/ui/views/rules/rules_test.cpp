// The rules tab in the main window on a display: the controls without a project and with one, a
// spinbox step and a scale release each one undoable batch, the defaults button, a held arrow key on
// a scale, the layout and colours (screenshots in build/test-artifacts), the values saved into a real
// workbook, a change of language, the blocked slots painted on the grid (the question before placed
// blocks lose their slot, reasons, level scopes, the rows saved) and test runs on a demo school.
#include "ui/views/rules/rules.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/base/numbers.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/school_blocks.hpp"
#include "core/solver/solver.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/solver_controller.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/canvas_grid.hpp"
#include "ui/matrix/canvas_grid_logic.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/rules/rules_view_of.hpp"
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_view_of.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/toast.hpp"

namespace rules_test {

namespace fs = std::filesystem;
namespace tk = ui::tk;
namespace cp = ui::views::rules_logic;
namespace ag = ui::widgets::availability_grid;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;

// A solver that works only once it is told to stop: a run that must still be going when the test
// stops it, however quickly it would have ended.
class UntilStopped final : public core::solver::SolverBackend {
 public:
  core::solver::Solution solve(const core::problem::ProblemRef& problem, const core::solver::SolverConfig& config,
                               const core::solver::Emit& emit, const core::solver::CancelFlag& cancel) override {
    while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return core::solver::LocalSearchBackend().solve(problem, config, emit, cancel);
  }
};

class RulesTab : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    ui::widgets::message::responder = [this](const std::string& title, const std::string& message,
                                             const std::vector<std::string>& answers) -> std::optional<std::string> {
      questions.push_back({title, message, answers});
      return answer;
    };
    ui::dialogs::delete_entity::reason_responder = [this](const std::string& current) -> std::optional<std::string> {
      reasons_asked.push_back(current);
      return reason;
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1280x800+0+0");
    app = std::make_unique<ui::app::App>(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    view = ui::views::rules_view_of(app->view("constraints"));
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    ui::dialogs::delete_entity::reason_responder = nullptr;
    core::i18n::reset_for_tests();
    GuiTest::TearDown();
  }

  fs::path school() { return project_fixture::write_school(dir.path() / "school.pelantro.xlsx"); }
  std::string var(const std::string& key) { return view->limit_vars.at(key).get(); }
  double scale_at(const std::string& rule) { return std::stod(view->weight_scales.at(rule).call("get").str()); }
  bool disabled(const tk::Widget& w) { return w.instate("disabled"); }
  std::size_t batches() { return app->project.batches().size(); }
  // Types a text into a limit's box and presses Return there.
  void type_limit(const std::string& key, const std::string& text) {
    const tk::Widget& box = view->limit_boxes.at(key);
    box.focus_force();
    in().update();
    view->limit_vars.at(key).set(text);
    box.event_generate("<Key-Return>");
    in().update();
  }
  fs::path artifact(const std::string& name) {
    const auto folder = fs::path(PELANTRO_BINARY_DIR) / "test-artifacts";
    fs::create_directories(folder);
    return folder / name;
  }

  // The small school with a second class, of lower secondary, and a fourth period for primary only;
  // the whole school is closed on Tuesday P3 ("Assembly"); L1#1 stands on Monday P1.
  fs::path two_levels() {
    return project_fixture::write_school(
        dir.path() / "levels.pelantro.xlsx",
        project_fixture::Variant{.grid = {{"L1#1", "mon", "P1", "R1"}}, .tweak = [](workbook_fixture::Book& b) {
          using workbook_fixture::I;
          using workbook_fixture::S;
          b.row("periods", 5, {{"period_id", S("P4")}, {"order", I(4)}, {"label", S("Period 4")},
                               {"start_time", S("10:15")}, {"end_time", S("11:00")}, {"is_break", S("No")},
                               {"applies_to", S("Primary")}});
          b.row("sections", 3, {{"section_id", S("B")}, {"level", S("Lower secondary")}, {"grade_name", S("Seventh")},
                                {"section", S("B")}, {"homeroom_id", S("R1")}});
          b.row("availability", 2, {{"entity_type", S("Whole school")}, {"entity_id", S("*")}, {"day", S("tue")},
                                    {"period_id", S("P3")}, {"reason", S("Assembly")}});
        }});
  }
  ui::widgets::AvailabilityGrid& grid() { return *view->grid_widget; }
  // A press and release of the first button on a cell of the grid (one stroke).
  // Each click a gesture of its own: a second apart, never the second press of a double click.
  void click_cell(const char* day, const char* period, int button = 1) {
    const ag::Box b = grid().model().cell_box(day, period);
    const int x = static_cast<int>((b.x0 + b.x1) / 2), y = static_cast<int>((b.y0 + b.y1) / 2);
    if (button == 1) {
      click_time += 1000;
      grid().widget().event_generate("<ButtonPress-1>", {.x = x, .y = y, .time = click_time});
      grid().widget().event_generate("<ButtonRelease-1>", {.x = x, .y = y, .state = 256, .time = click_time + 50});
    } else {
      grid().widget().event_generate("<ButtonPress-3>", {.x = x, .y = y, .button = 3});
    }
    in().update();
  }
  std::int64_t click_time = 0;
  cp::Blocked own(std::optional<core::Level> level) {
    return core::school_blocks::own(*app->project.data(), level);
  }

  struct Asked {
    std::string title, message;
    std::vector<std::string> answers;
  };
  std::vector<Asked> questions;
  std::optional<std::string> answer = "cancel";
  std::vector<std::string> reasons_asked;
  std::optional<std::string> reason;

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::RulesView* view = nullptr;
};

TEST_F(RulesTab, ControlsFollowTheProjectAndEachEditIsOneBatch) {
  // No project: empty, disabled boxes; the scales at the default weights and disabled.
  for (const auto& row : cp::LIMITS) {
    const std::string key(row.key);
    EXPECT_EQ(var(key), "") << key;
    EXPECT_TRUE(disabled(view->limit_boxes.at(key))) << key;
    EXPECT_EQ(view->limit_notes.at(key).cget_str("-text"), "") << key;
  }
  const std::pair<const char*, double> defaults[] = {{"soft_01", 85}, {"soft_02", 90}, {"soft_03", 60}, {"soft_04", 75}};
  for (const auto& [rule, weight] : defaults) {
    EXPECT_EQ(scale_at(rule), weight) << rule;
    EXPECT_TRUE(disabled(view->weight_scales.at(rule))) << rule;
  }
  EXPECT_TRUE(disabled(view->defaults_button));

  // A new timetable has no periods yet: the tab stays closed, showing the stored values.
  app->project.new_timetable(dir.path() / "new.pelantro.xlsx", "en");
  EXPECT_EQ(var("global_max_periods_day"), "6");
  EXPECT_TRUE(disabled(view->limit_boxes.at("global_max_periods_day")));
  EXPECT_TRUE(disabled(view->weight_scales.at("soft_01")));

  // A school with periods: everything enabled but the defaults button.
  app->project.open(school());
  app->select_tab("constraints");
  in().update();
  for (const auto& [key, box] : view->limit_boxes) EXPECT_FALSE(disabled(box)) << key;
  for (const auto& [rule, scale] : view->weight_scales) EXPECT_FALSE(disabled(scale)) << rule;
  EXPECT_TRUE(disabled(view->defaults_button));
  EXPECT_EQ(view->left_column.width(), ui::theme::px(cp::LEFT_WIDTH));

  // A spinbox step, stored by Return, is one batch.
  const tk::Widget& stepped = view->limit_boxes.at("global_max_periods_day");
  ASSERT_TRUE(gui_test::focus_for_keys(stepped));
  stepped.event_generate("<<Increment>>");
  in().update();
  EXPECT_EQ(app->project.rule_setting("global_max_periods_day"), 6);
  stepped.event_generate("<Key-Return>");
  in().update();
  EXPECT_EQ(app->project.rule_setting("global_max_periods_day"), 7);
  window.focus_force();  // the window's keys, not the box's, from here on
  in().update();
  EXPECT_EQ(var("global_max_periods_day"), "7");
  EXPECT_EQ(batches(), 1u);

  // A scale released half-way between two numbers snaps to the even one.
  view->weight_vars.at("soft_02").set("42.5");
  view->weight_scales.at("soft_02").event_generate("<ButtonRelease-1>", {.button = 1});
  in().update();
  EXPECT_EQ(app->project.rule_setting("weight_soft_02"), 42);
  EXPECT_EQ(view->weight_scales.at("soft_02").call("get").str(), "42.0");
  EXPECT_EQ(batches(), 2u);
  EXPECT_EQ(view->weight_values.at("soft_02").cget_str("-text"), cp::weight_text(42));

  // The defaults button is now enabled; one press puts everything back in one batch.
  EXPECT_FALSE(disabled(view->defaults_button));
  view->defaults_button.call("invoke");
  in().update();
  EXPECT_EQ(batches(), 3u);
  EXPECT_EQ(app->project.batches().back().settings.size(), 2u);
  EXPECT_EQ(app->project.rule_setting("weight_soft_02"), 90);
  EXPECT_EQ(app->project.rule_setting("global_max_periods_day"), 6);
  EXPECT_TRUE(disabled(view->defaults_button));

  // The undo key of the window takes the whole restore back.
  EXPECT_TRUE(app->matrix_key("undo"));
  EXPECT_EQ(app->project.rule_setting("weight_soft_02"), 42);
  EXPECT_EQ(scale_at("soft_02"), 42.0);

  // A refused text gives the stored value back.
  type_limit("global_max_gaps_day", "-1");
  EXPECT_EQ(var("global_max_gaps_day"), "1");

  // Layout and colours.
  in().update();
  const auto shot = tk::capture(window);
  tk::capture_png(window, artifact("rules_screen.png"));
  const tk::Widget& body = view->quality_panel->body();
  const auto pixel = shot.at(body.rootx() - window.rootx() + 4, body.rooty() - window.rooty() + body.height() - 4);
  EXPECT_EQ(pixel, (core::image::Pixel{21, 23, 28, 255}));
  const auto overflow = gui_test::overflowing_texts(view->widget());
  EXPECT_TRUE(overflow.empty()) << overflow.front();
}

TEST_F(RulesTab, AHeldArrowKeyCommitsOnceOnItsFinalRelease) {
  app->project.open(school());
  app->select_tab("constraints");
  const tk::Widget& scale = view->weight_scales.at("soft_01");
  scale.focus_force();
  in().update();
  // Two auto-repeats (each a release and a press at one time stamp, which the server sends
  // together), then the real release; the program goes idle between them.
  scale.event_generate("<KeyPress-Left>", {.keysym = "Left", .time = 1000});
  in().update();
  for (const int time : {1500, 1533}) {
    scale.event_generate("<KeyRelease-Left>", {.keysym = "Left", .time = time});
    scale.event_generate("<KeyPress-Left>", {.keysym = "Left", .time = time});
    in().update();
    EXPECT_EQ(batches(), 0u) << time;
  }
  scale.event_generate("<KeyRelease-Left>", {.keysym = "Left", .time = 1600});
  in().update();
  EXPECT_EQ(batches(), 1u);
  EXPECT_EQ(app->project.rule_setting("weight_soft_01"), 82);
}

// In a limit's box, Escape puts the stored value back: after a click on an arrow of the box, an
// arrow key's step, a typed text or a refused one (its hint goes too); leaving the box then stores
// nothing. A step, by the keys or by the box's arrows, that the user leaves the box with is
// stored, as typing is.
TEST_F(RulesTab, EscapeInALimitPutsTheStoredValueBack) {
  app->project.open(school());
  app->select_tab("constraints");
  in().update();
  const std::string key = "global_max_periods_day";
  const tk::Widget& box = view->limit_boxes.at(key);
  const tk::Widget& other = view->limit_boxes.at("global_max_gaps_day");
  const auto leave = [&] {
    ASSERT_TRUE(gui_test::focus_for_keys(other));
    in().update();
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // A press and release on the box's up arrow, where the pointer would make them.
  const auto click_up = [&] {
    for (int y = 1; y < box.height() - 1; ++y)
      for (int x = box.width() - 2; x > box.width() / 2; --x)
        if (box.call("identify", {x, y}).str().ends_with("uparrow")) {
          box.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
          box.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
          return;
        }
    ADD_FAILURE() << "no up arrow in the box";
  };
  const std::vector<Case> cases{
      {"arrow click", click_up},
      {"arrow key", [&] { box.event_generate("<Key-Up>", {.keysym = "Up"}); }},
      {"typed", [&] { view->limit_vars.at(key).set("9"); }},
      {"refused", [&] {
         view->limit_vars.at(key).set("-5");
         box.event_generate("<Key-Return>");
         view->limit_vars.at(key).set("-5");
       }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(gui_test::focus_for_keys(box));
    c.change();
    in().update();
    EXPECT_EQ(app->project.rule_setting(key), 6) << c.name;
    box.event_generate("<Key-Escape>", {.keysym = "Escape"});
    EXPECT_EQ(var(key), "6") << c.name;
    EXPECT_EQ(view->limit_hints.at(key).cget_str("-text"), "") << c.name;
    leave();
    EXPECT_EQ(app->project.rule_setting(key), 6) << c.name;
  }
  EXPECT_EQ(batches(), 0u);

  ASSERT_TRUE(gui_test::focus_for_keys(box));
  box.event_generate("<Key-Up>", {.keysym = "Up"});
  box.event_generate("<Key-Up>", {.keysym = "Up"});
  EXPECT_EQ(var(key), "8");
  leave();
  EXPECT_EQ(app->project.rule_setting(key), 8);
  EXPECT_EQ(batches(), 1u);

  // Clicks on the arrow take the focus into the box and wait there as the keys' steps do.
  click_up();
  click_up();
  in().update();
  EXPECT_EQ(var(key), "10");
  EXPECT_EQ(app->project.rule_setting(key), 8);
  leave();
  EXPECT_EQ(app->project.rule_setting(key), 10);
  EXPECT_EQ(batches(), 2u);
}

// In the smallest window a 1280×680 screen leaves, a refusal's hint makes the left column taller:
// its scroll region grows with it, and the last quality scale can still be scrolled into view.
TEST_F(RulesTab, ARefusalsHintKeepsTheLastControlsWithinReach) {
  window.set_geometry("1264x641+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return window.geometry().rfind("1264x641", 0) == 0; }));
  app->project.open(school());
  app->select_tab("constraints");
  in().update();
  const tk::Canvas& canvas = view->left_scroll->canvas();
  const auto region_height = [&] { return static_cast<int>(canvas.cget("-scrollregion").to_list().at(3).to_double()); };
  const int before = region_height();
  type_limit("global_max_consecutive_gaps", "-5");
  ASSERT_FALSE(view->limit_hints.at("global_max_consecutive_gaps").cget_str("-text").empty());
  in().update();
  EXPECT_GE(region_height(), view->left_scroll->body().reqheight());
  EXPECT_GT(region_height(), before);
  canvas.call("yview", {"moveto", 1.0});
  in().update();
  const tk::Widget& last = view->weight_scales.at(std::string(core::excel_schema::SOFT_RULES.back()));
  EXPECT_LE(last.rooty() + last.height(), canvas.rooty() + canvas.height());
  EXPECT_GE(last.rooty(), canvas.rooty());
}

TEST_F(RulesTab, SavedValuesReachTheWorkbook) {
  const fs::path path = school();
  app->project.open(path);
  app->select_tab("constraints");
  type_limit("global_max_periods_day", "7");
  EXPECT_EQ(app->project.rule_setting("global_max_periods_day"), 7);
  ASSERT_TRUE(view->set_weight("soft_02", 40));
  app->project.save();
  const auto read = test_support::run_python(R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
def value(ws, keys):
    for row in ws.iter_rows():
        if row[0].value in keys:
            return row[1].value
print(value(book[sys.argv[2]], ("max_periods_day", sys.argv[3])))
meta = book["_PELANTRO_META"]
print(meta.sheet_state, value(meta, ("weight_soft_02",)))
)", {path.string(), t("excel.sheets.config"), t("excel.config_keys.max_periods_day")});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "7\nhidden 40\n");
  const auto rules = test_support::run_dev({"rules", path.string()});
  ASSERT_EQ(rules.status, 0) << rules.err;
  const auto json = nlohmann::json::parse(rules.out);
  EXPECT_EQ(json["limits"][0]["key"], "global_max_periods_day");
  EXPECT_EQ(json["limits"][0]["value"], 7);
  EXPECT_EQ(json["weights"][1]["weight"], 40);
  EXPECT_EQ(json["at_defaults"], false);
}

// A limit typed and never left is saved with the workbook; one refused stops the save with its
// reason under it and stays typed until it is corrected or put back with Escape.
TEST_F(RulesTab, ASaveTakesTheLimitBeingTyped) {
  app->files->open_path(school(), false);
  app->select_tab("constraints");
  in().update();
  view->limit_vars.at("global_max_periods_day").set("5");
  ASSERT_TRUE(app->files->save());
  EXPECT_FALSE(app->project.dirty());
  EXPECT_EQ(app->project.rule_setting("global_max_periods_day"), 5);
  const std::size_t before = batches();
  view->limit_vars.at("global_max_periods_day").set("many");
  EXPECT_FALSE(app->files->save());
  const std::string shown = view->limit_hints.at("global_max_periods_day").cget_str("-text");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(app->toast->text(), t("file.typed_refused", {{"reason", shown}}));
  EXPECT_EQ(var("global_max_periods_day"), "many");
  EXPECT_EQ(batches(), before);
  view->limit_boxes.at("global_max_periods_day").event_generate("<Key-Escape>", {.keysym = "Escape"});
  EXPECT_EQ(var("global_max_periods_day"), "5");
  EXPECT_TRUE(app->files->save());
}

// A text no limit takes, typed and not left, stops a press that would change the document or what
// the tab shows (the closed slots' level switch, a slot, a weight's scale): the scope, the week and
// the scales stay as stored, the text stays typed in its box with the reason under it and the
// focus, as the toast's advice says; Escape puts the stored value back. Left for another control
// instead, the box shows the stored value again and says so.
TEST_F(RulesTab, ARefusedLimitTypedStopsAPressAndStaysTypedWithItsReason) {
  const std::string key = "global_max_periods_day";
  const core::Params range{{"lowest", 1}, {"highest", 12}};
  const struct {
    const char* name;
    std::function<void()> press;
  } presses[] = {
      {"the level switch", [&] { view->scope_switch->invoke("lower_secondary"); }},
      {"a slot", [&] { click_cell("mon", "P2"); }},
      {"a weight's scale", [&] {
         const std::string rule(core::excel_schema::SOFT_RULES.front());
         view->weight_scales.at(rule).call("set", {scale_at(rule) > 50 ? 10 : 90});
         view->commit_weight(rule);
       }},
  };
  for (const char* language : {"en", "es"}) {
    app->set_language(language);
    for (const auto& press : presses) {
      const std::string where = std::string(language) + ", " + press.name;
      app->project.open(two_levels());
      app->select_tab("constraints");
      in().update();
      const tk::Widget& box = view->limit_boxes.at(key);
      ASSERT_TRUE(gui_test::focus_for_keys(box));
      const std::size_t before = batches();
      const ag::SlotTexts week = grid().model().blocked();
      std::map<std::string, double> scales;
      for (const auto& [rule, scale] : view->weight_scales) scales[rule] = scale_at(rule);
      view->limit_vars.at(key).set("abc");
      press.press();
      in().update();
      EXPECT_EQ(view->model().scope, "school") << where;
      EXPECT_EQ(view->scope_switch->value(), "school") << where;
      EXPECT_EQ(grid().model().blocked(), week) << where;
      for (const auto& [rule, at] : scales) EXPECT_EQ(scale_at(rule), at) << where << ", " << rule;
      EXPECT_EQ(batches(), before) << where;
      EXPECT_EQ(var(key), "abc") << where;
      const std::string reason = t("constraints.limits.not_number", range);
      EXPECT_EQ(view->limit_hints.at(key).cget_str("-text"), reason) << where;
      EXPECT_TRUE(view->limit_hints.at(key).viewable()) << where;
      EXPECT_EQ(app->toast->text(), t("file.typed_refused", {{"reason", reason}})) << where;
      const auto focused = in().focus();
      EXPECT_TRUE(focused && focused->path() == box.path()) << where;
      box.event_generate("<Key-Escape>", {.keysym = "Escape"});
      EXPECT_EQ(var(key), "6") << where;
      EXPECT_EQ(view->limit_hints.at(key).cget_str("-text"), "") << where;
    }
    // Left for the week's grid without a press, the box shows the stored value again and says so.
    const tk::Widget& box = view->limit_boxes.at(key);
    ASSERT_TRUE(gui_test::focus_for_keys(box));
    view->limit_vars.at(key).set("abc");
    grid().widget().focus_force();
    ASSERT_TRUE(gui_test::pump_until([&] { return var(key) == "6"; })) << language;
    EXPECT_EQ(view->limit_hints.at(key).cget_str("-text"),
              t("constraints.limits.not_number", range) + " " + t("constraints.limits.shown_again"))
        << language;
  }
}

// Behind another tab, a change that is neither an opening nor an edit (here the seed's lock, as a
// run's start and end) is written into the controls when the tab shows next, once; in front, at once.
TEST_F(RulesTab, BehindAnotherTabAChangeIsWrittenAtTheShowing) {
  app->project.open(school());
  const int reloads = view->reload_count;
  app->toggle_seed_lock();
  app->toggle_seed_lock();
  in().update();
  EXPECT_EQ(view->reload_count, reloads) << "written behind the dashboard";

  app->select_tab("constraints");
  EXPECT_EQ(view->reload_count, reloads + 1) << "written at the showing";
  in().update();
  EXPECT_EQ(view->reload_count, reloads + 1);
  EXPECT_EQ(var("global_max_periods_day"), "6");

  // In front, a change is written at once.
  app->toggle_seed_lock();
  EXPECT_EQ(view->reload_count, reloads + 2);
}

TEST_F(RulesTab, ALanguageChangeRewordsTheTabAndKeepsTheValues) {
  app->project.open(school());
  // Typed with the tab in front (a screen that does not show takes no focus); the language changes
  // behind the dashboard.
  app->select_tab("constraints");
  type_limit("global_max_consecutive_gaps", "3");
  app->select_tab("dashboard");
  const int reloads = view->reload_count;
  app->set_language("es");
  EXPECT_EQ(view->fixed_labels.at("double").cget_str("-text"), core::i18n::translate("es", "constraints.fixed.double"));
  EXPECT_EQ(view->limit_notes.at("global_max_section_gaps").cget_str("-text"),
            core::i18n::translate("es", "constraints.limits.empty_hint"));
  EXPECT_EQ(view->weight_values.at("soft_01").cget_str("-text"),
            t("constraints.quality.value", {{"weight", 85}, {"importance", core::i18n::translate("es", "constraints.quality.high")}}));
  EXPECT_NE(view->weight_values.at("soft_01").cget_str("-text"),
            core::i18n::translate("en", "constraints.quality.high"));
  EXPECT_EQ(var("global_max_consecutive_gaps"), "3");
  EXPECT_EQ(var("global_max_periods_day"), "6");
  EXPECT_GT(view->reload_count, reloads);
  app->select_tab("constraints");
  in().update();
  const auto overflow = gui_test::overflowing_texts(view->widget());
  EXPECT_TRUE(overflow.empty()) << overflow.front();
  app->set_language("en");
}

TEST_F(RulesTab, ABlockedSlotUnderAPlacedBlockAsksFirstAndEachEditIsOneBatch) {
  app->project.open(two_levels());
  app->select_tab("constraints");
  in().update();
  ASSERT_EQ(app->project.placements().size(), 1u);
  EXPECT_EQ(grid().model().blocked(), cp::to_slot_texts(own(std::nullopt)));
  EXPECT_TRUE(grid().model().enabled);

  // A stroke over the placed block: asked with one block; cancelled, nothing is written and the
  // grid shows the stored slots again.
  click_cell("mon", "P1");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, t("constraints.blocks.confirm_title"));
  EXPECT_EQ(questions[0].message, core::i18n::tn("constraints.blocks.confirm", 1));
  EXPECT_EQ(questions[0].answers, (std::vector<std::string>{"cancel", "block"}));
  EXPECT_EQ(batches(), 0u);
  EXPECT_FALSE(app->project.dirty());
  EXPECT_EQ(grid().model().blocked(), cp::to_slot_texts(own(std::nullopt)));
  EXPECT_FALSE(view->set_blocks(cp::to_slot_texts(own(std::nullopt))));  // the stored set: nothing to write

  // "block": one batch, the block displaced and the warning toast.
  answer = "block";
  click_cell("mon", "P1");
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(batches(), 1u);
  EXPECT_TRUE(own(std::nullopt).contains({"mon", "P1"}));
  EXPECT_EQ(app->project.displaced().size(), 1u);
  EXPECT_EQ(app->toast->text(), core::i18n::tn("catalog.displaced", 1));
  EXPECT_TRUE(grid().model().blocked().contains({"mon", "P1"}));

  // Reasons through the grid's right-click: each new reason one batch, the same reason none.
  reason = "Exam";
  click_cell("mon", "P1", 3);
  EXPECT_EQ(reasons_asked, (std::vector<std::string>{""}));
  EXPECT_EQ(batches(), 2u);
  EXPECT_EQ(*own(std::nullopt).find({"mon", "P1"}), "Exam");
  reason = "Trip";
  click_cell("mon", "P1", 3);
  EXPECT_EQ(reasons_asked.back(), "Exam");
  EXPECT_EQ(batches(), 3u);
  click_cell("mon", "P1", 3);
  EXPECT_EQ(batches(), 3u);
  EXPECT_EQ(questions.size(), 2u);  // reasons never ask
  EXPECT_EQ(*grid().model().blocked().find({"mon", "P1"}), "Trip");

  // The undo key of the window takes a reason back and the grid follows.
  EXPECT_TRUE(app->matrix_key("undo"));
  EXPECT_EQ(*grid().model().blocked().find({"mon", "P1"}), "Exam");

  // The workbook changed on disk: the window asks what to do; cancelled, nothing is written and
  // the grid shows the stored slots, not the refused stroke.
  project_fixture::write_school(dir.path() / "levels.pelantro.xlsx", project_fixture::Variant{});
  answer = "cancel";
  const std::size_t before = batches();
  click_cell("mon", "P2");
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions.back().title, t("file.changed_title"));
  EXPECT_EQ(batches(), before);
  EXPECT_FALSE(grid().model().blocked().contains({"mon", "P2"}));
  EXPECT_EQ(grid().model().blocked(), cp::to_slot_texts(own(std::nullopt)));
}

TEST_F(RulesTab, LevelScopesShowTheSchoolsSlotsClosedAndFallBackWhenTheLevelGoes) {
  app->project.open(two_levels());
  app->select_tab("constraints");
  in().update();
  std::vector<std::string> values;
  for (const auto& option : view->scope_switch->model().options()) values.push_back(option.value);
  EXPECT_EQ(values, (std::vector<std::string>{"school", "primary", "lower_secondary"}));

  view->scope_switch->invoke("lower_secondary");
  in().update();
  EXPECT_EQ(view->model().scope, "lower_secondary");
  const ag::SlotTexts closed{{{"tue", "P3"}, ui::matrix::canvas_grid_logic::closed_text("school", "Assembly")}};
  EXPECT_EQ(grid().model().closed(), closed);
  EXPECT_TRUE(grid().model().blocked().empty());
  EXPECT_FALSE(grid().model().is_editable({"tue", "P3"}));
  EXPECT_FALSE(grid().model().is_editable({"mon", "P4"}));  // P4 is for primary only
  EXPECT_TRUE(grid().model().is_editable({"mon", "P3"}));

  // A stroke in this scope writes the level's own rows; the placed block is of primary.
  click_cell("mon", "P1");
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(batches(), 1u);
  EXPECT_TRUE(own(core::Level::LOWER_SECONDARY).contains({"mon", "P1"}));
  EXPECT_FALSE(own(std::nullopt).contains({"mon", "P1"}));

  // Screenshot: a blocked cell in the editing colour, the panel's body in the surface colour.
  in().update();
  const auto shot = tk::capture(window);
  tk::capture_png(window, artifact("rules_blocks.png"));
  const tk::Widget& canvas = grid().widget();
  const ag::Box cell = grid().model().cell_box("mon", "P1");
  const auto blocked = shot.at(canvas.rootx() - window.rootx() + static_cast<int>(cell.x0) + 5,
                               canvas.rooty() - window.rooty() + static_cast<int>(cell.y0) + 5);
  const auto rgb = ui::colors::hex_to_rgb(ui::colors::blend(ui::theme::TOKENS.bg, ui::theme::TOKENS.danger, 0.3));
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(blocked[i] - rgb[i]), 1) << i;
  const tk::Widget& body = view->blocks_panel->body();
  EXPECT_EQ(shot.at(body.rootx() - window.rootx() + 2, body.rooty() - window.rooty() + body.height() - 2),
            (core::image::Pixel{21, 23, 28, 255}));
  const auto overflow = gui_test::overflowing_texts(view->widget());
  EXPECT_TRUE(overflow.empty()) << overflow.front();

  // The level's last class deleted: the next fill falls back to the school.
  const auto* result = app->project.result();
  ASSERT_TRUE(app->project.apply_data_edit(
      core::catalog_edits::delete_entity(*result, "sections", "B", app->project.aliases())));
  in().update();
  EXPECT_EQ(view->model().scope, "school");
  EXPECT_EQ(view->scope_switch->value(), "school");
  EXPECT_EQ(view->scope_switch->model().options().size(), 2u);
  EXPECT_TRUE(grid().model().closed().empty());

  // Another file forgets the scope and the last test run.
  view->scope_switch->invoke("primary");
  core::project::Solution run;
  run.total_blocks = 3;
  view->model().trial = run;
  view->reload();
  const std::string shown = view->trial_text.cget_str("-text");
  EXPECT_EQ(shown.substr(0, shown.find('\n')),
            t("constraints.trial.result", {{"placed", 0}, {"total", 3}, {"quality", "100.0"}, {"conflicts", 0}}));
  app->project.open(school());
  in().update();
  EXPECT_EQ(view->model().scope, "school");
  EXPECT_FALSE(view->model().trial);
  EXPECT_EQ(view->trial_text.cget_str("-text"), t("constraints.trial.idle"));
}

TEST_F(RulesTab, AScopeChangeDropsTheRangePaintedInTheLastScope) {
  app->project.open(two_levels());
  app->select_tab("constraints");
  in().update();
  view->scope_switch->invoke("lower_secondary");
  in().update();
  reason = "U8";
  click_cell("tue", "P1");
  click_cell("tue", "P1", 3);
  ASSERT_EQ(grid().model().blocked().size(), 1u);

  // A stroke over two slots in another scope, from Tuesday P2 up to P1.
  view->scope_switch->invoke("primary");
  in().update();
  const ag::Box from = grid().model().cell_box("tue", "P2"), to = grid().model().cell_box("tue", "P1");
  const int x = static_cast<int>((from.x0 + from.x1) / 2);
  grid().widget().event_generate("<ButtonPress-1>", {.x = x, .y = static_cast<int>((from.y0 + from.y1) / 2)});
  grid().widget().event_generate("<Motion>", {.x = x, .y = static_cast<int>((to.y0 + to.y1) / 2), .state = 256});
  grid().widget().event_generate("<ButtonRelease-1>", {.x = x, .y = static_cast<int>((to.y0 + to.y1) / 2), .state = 256});
  in().update();
  ASSERT_EQ(grid().model().last_range().size(), 2u);

  // Back in the first scope, the reason asked is the one of the slot clicked, for it alone.
  view->scope_switch->invoke("lower_secondary");
  in().update();
  EXPECT_TRUE(grid().model().last_range().empty());
  reasons_asked.clear();
  reason = "Other";
  click_cell("tue", "P1", 3);
  EXPECT_EQ(reasons_asked, std::vector<std::string>{"U8"});
  EXPECT_EQ(grid().model().blocked(), (ag::SlotTexts{{{"tue", "P1"}, "Other"}}));
}

TEST_F(RulesTab, BlockedSlotsAndTheirReasonsReachTheWorkbook) {
  const fs::path path = two_levels();
  app->project.open(path);
  app->select_tab("constraints");
  in().update();
  reason = "Exam";
  view->scope_switch->invoke("primary");
  in().update();
  click_cell("tue", "P4");
  click_cell("tue", "P4", 3);
  view->scope_switch->invoke("school");
  in().update();
  reason = "Staff day";
  click_cell("mon", "P2");
  click_cell("mon", "P2", 3);
  EXPECT_EQ(batches(), 4u);
  app->project.save();
  const auto read = test_support::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
for row in ws.iter_rows(min_row=2, values_only=True):
    if any(v is not None for v in row):
        print("|".join("" if v is None else str(v) for v in row[:5]))
)", {path.string(), t("excel.sheets.availability")});
  ASSERT_EQ(read.status, 0) << read.err;
  // The school's rows keep their place; the level's row is written with the level's name.
  const std::string school = t("excel.enums.entity_type.school"), mon = t("excel.enums.day.mon"),
                    tue = t("excel.enums.day.tue");
  EXPECT_EQ(read.out, school + "|*|" + tue + "|P3|Assembly\n" + t("excel.enums.entity_type.level") + "|" +
                          t("excel.enums.level.primary") + "|" + tue + "|P4|Exam\n" + school + "|*|" + mon +
                          "|P2|Staff day\n");

  // The developer tool reads the same scopes back.
  const auto primary = test_support::run_dev({"rules", path.string(), "--scope", "primary", "--blocked", "mon/P1"});
  ASSERT_EQ(primary.status, 0) << primary.err;
  const auto p = nlohmann::json::parse(primary.out);
  EXPECT_EQ(p["own"], nlohmann::json::parse(R"([{"day": "tue", "period": "P4", "text": "Exam"}])"));
  EXPECT_EQ(p["closed"][0]["text"], ui::matrix::canvas_grid_logic::closed_text("school", "Assembly"));
  EXPECT_EQ(p["locked"], nlohmann::json::array());
  EXPECT_EQ(p["displaced"], 1);
  const auto lower =
      test_support::run_dev({"rules", path.string(), "--scope", "lower_secondary", "--blocked", "mon/P1=Exam"});
  ASSERT_EQ(lower.status, 0) << lower.err;
  const auto l = nlohmann::json::parse(lower.out);
  EXPECT_EQ(l["locked"], nlohmann::json::parse(R"([{"day": "mon", "period": "P4"}, {"day": "tue", "period": "P4"}])"));
  EXPECT_EQ(l["displaced"], 0);
}

TEST_F(RulesTab, ATestRunOnADemoChangesNothingAndCanBeStopped) {
  core::app_config::update({{"solver_mode", "fast"}});
  app->files->open_demo("intermediate");
  ASSERT_TRUE(app->project.is_open());
  app->select_tab("constraints");
  in().update();
  const tk::Widget& button = view->trial_button;
  const auto text = [](const tk::Widget& w) { return w.cget_str("-text"); };
  const auto idle = [&] { return !app->project.solving() && !app->solver->running(); };
  EXPECT_EQ(text(button), t("constraints.trial.button"));
  EXPECT_EQ(text(view->trial_text), t("constraints.trial.idle"));

  // An ordinary run: the button keeps its text and is disabled; the summary is not the running text.
  // Checked before the event loop runs: a fast run can end within one update.
  ASSERT_TRUE(app->run_solver());
  EXPECT_EQ(text(button), t("constraints.trial.button"));
  EXPECT_TRUE(disabled(button));
  EXPECT_NE(text(view->trial_text), t("constraints.trial.running"));
  in().update();
  ASSERT_TRUE(gui_test::pump_until(idle, std::chrono::seconds(120)));
  ASSERT_TRUE(app->project.has_timetable());
  app->project.save_as(dir.path() / "demo.pelantro.xlsx");
  in().update();
  const bool dirty = app->project.dirty();
  const std::size_t undo = batches();
  const auto placements = app->project.placements();
  auto* matrix = ui::views::timetable_view_of(app->view("matrix"));
  ASSERT_NE(matrix, nullptr);
  ASSERT_NE(matrix->grid_widget(), nullptr);
  const auto timetable = matrix->grid_widget()->model();

  // A test run: the button stops it and stays enabled while the rest of the tab is disabled.
  button.call("invoke");
  EXPECT_TRUE(app->project.solving());
  EXPECT_EQ(text(button), t("constraints.trial.stop"));
  EXPECT_FALSE(disabled(button));
  EXPECT_TRUE(disabled(view->limit_boxes.at("global_max_periods_day")));
  EXPECT_FALSE(grid().model().enabled);
  EXPECT_EQ(text(view->trial_text), t("constraints.trial.running"));
  ASSERT_TRUE(gui_test::pump_until(idle, std::chrono::seconds(120)));
  in().update();
  EXPECT_EQ(text(button), t("constraints.trial.button"));
  EXPECT_FALSE(disabled(button));
  ASSERT_TRUE(view->model().trial);
  const auto& run = *view->model().trial;
  const std::string line = t("constraints.trial.result", {{"placed", run.placed()},
                                                          {"total", run.total_blocks},
                                                          {"quality", core::numbers::one_decimal(run.quality)},
                                                          {"conflicts", static_cast<std::int64_t>(run.conflicts.size())}});
  const std::string current = t("constraints.trial.current", {{"placed", app->project.placed_blocks()},
                                                             {"total", app->project.total_blocks()},
                                                             {"quality", core::numbers::one_decimal(*app->project.quality())}});
  EXPECT_EQ(text(view->trial_text), line + "\n" + current);
  // Nothing applied.
  EXPECT_EQ(app->project.dirty(), dirty);
  EXPECT_FALSE(app->project.dirty());
  EXPECT_EQ(batches(), undo);
  EXPECT_EQ(app->project.placements(), placements);
  EXPECT_TRUE(matrix->grid_widget()->model() == timetable);

  // Pressed again during the run: it stops, and the stopped run's result shows.
  app->solver->worker_factory = [](const core::SchoolData& data, const core::solver::SolverConfig& config) {
    return ui::solver_controller::thread_worker(data, config, std::make_shared<UntilStopped>());
  };
  view->model().trial.reset();
  button.call("invoke");
  ASSERT_TRUE(view->model().trial_running);
  button.call("invoke");
  ASSERT_TRUE(gui_test::pump_until(idle, std::chrono::seconds(60)));
  in().update();
  EXPECT_FALSE(view->model().trial_running);
  EXPECT_FALSE(view->model().trial_failed);
  ASSERT_TRUE(view->model().trial);
  EXPECT_TRUE(view->model().trial->cancelled);
  EXPECT_EQ(text(view->trial_text).substr(0, text(view->trial_text).find('\n')),
            t("constraints.trial.result",
              {{"placed", view->model().trial->placed()},
               {"total", view->model().trial->total_blocks},
               {"quality", core::numbers::one_decimal(view->model().trial->quality)},
               {"conflicts", static_cast<std::int64_t>(view->model().trial->conflicts.size())}}));
  EXPECT_FALSE(app->project.dirty());
}

}  // namespace rules_test
