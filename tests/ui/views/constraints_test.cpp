// The rules tab in the main window on a display: the controls without a project and with one, a
// spinbox step and a scale release each one undoable batch, the defaults button, a held arrow key on
// a scale, the layout and colours (screenshot in build/test-artifacts), the values saved into a real
// workbook, and a change of language.
#include "ui/views/constraints.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/dialogs/message.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/constraints_screen.hpp"
#include "ui/widgets/section_panel.hpp"

namespace {

namespace fs = std::filesystem;
namespace tk = ui::tk;
namespace cp = ui::views::constraints_presenter;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;

class RulesTab : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    ui::dialogs::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1280x800+0+0");
    app = std::make_unique<ui::app::App>(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    view = ui::views::constraints_view_of(app->view("constraints"));
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::dialogs::message::responder = nullptr;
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

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::ConstraintsView* view = nullptr;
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

  // A spinbox step stores the next value as one batch.
  view->limit_boxes.at("global_max_periods_day").event_generate("<<Increment>>");
  in().update();
  EXPECT_EQ(app->project.rule_setting("global_max_periods_day"), 7);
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

TEST_F(RulesTab, ALanguageChangeRewordsTheTabAndKeepsTheValues) {
  app->project.open(school());
  type_limit("global_max_consecutive_gaps", "3");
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

}  // namespace
