// The step-by-step guide in the main window on a display: offered from the dashboard, its strip above
// the screens, a step held back by what is missing, the setup pills it marks, progress saved in the
// workbook and offered again on reopening, and the language switched while it runs.
#include "ui/shell/window_guide.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/dashboard/dashboard.hpp"
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/views/guide/guide.hpp"
#include "ui/views/guide/guide_strip.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

namespace window_guide_test {

namespace fs = std::filesystem;
namespace tk = ui::tk;
using core::i18n::t;
using gui_test::descendants;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;

class WindowGuideTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::views::guide::start_responder = [this] {
      ++start_dialogs;
      return std::optional<std::string>("here");
    };
    ui::widgets::file_dialog::picker = [this](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
      return workbook.string();
    };
    ui::widgets::message::responder = [this](const std::string& title, const std::string&,
                                             const std::vector<std::string>&) -> std::optional<std::string> {
      questions.push_back(title);
      return std::string("continue");
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1200x960+20+20");
    app = std::make_unique<App>(window);
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::views::guide::start_responder = nullptr;
    ui::widgets::file_dialog::picker = nullptr;
    ui::widgets::message::responder = nullptr;
    core::i18n::set_language("en");
    GuiTest::TearDown();
  }

  std::vector<std::string> pack_slaves() {
    std::vector<std::string> out;
    for (const auto& item : in().call({"pack", "slaves", window.path()}).to_list()) out.push_back(item.str());
    return out;
  }
  ui::guide_controller::GuideController& guide() { return app->guide->controller(); }
  ui::views::GuideStrip& strip() { return *app->guide->strip(); }
  ui::views::SchoolSetupView& setup() { return dynamic_cast<ui::views::SchoolSetupView&>(*app->view("school_setup")); }
  // The school's name as a data edit (the form itself refuses an empty name).
  void set_school_name(const std::string& name) {
    core::FieldValue value;
    if (!name.empty()) value = name;
    auto& project = app->project;
    ASSERT_TRUE(project.apply_data_edit(
        core::catalog_edits::set_config(*project.result(), "school_name", value, project.aliases())));
    in().update();
  }
  bool disabled(const tk::Widget& w) { return w.call("instate", {"disabled"}).to_bool(); }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  fs::path workbook = dir.path() / "x.pelantro.xlsx";
  tk::Toplevel window;
  std::unique_ptr<App> app;
  int start_dialogs = 0;
  std::vector<std::string> questions;
};

TEST_F(WindowGuideTest, RunsFromTheDashboardThroughASavedAndReopenedWorkbook) {
  // The dashboard's empty state offers the guide: a new timetable, then the mode.
  auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
  ASSERT_NE(dashboard, nullptr);
  tk::Widget link;
  for (const auto& b : descendants(dashboard->activity_frame(), "TButton"))
    if (b.cget_str("-text") == t("dashboard.empty.guide")) link = b;
  ASSERT_FALSE(link.is_null());
  link.call("invoke");
  in().update();
  ASSERT_TRUE(app->project.is_open());
  EXPECT_EQ(*app->project.path(), workbook);
  EXPECT_EQ(start_dialogs, 1);
  ASSERT_TRUE(guide().active());
  EXPECT_EQ(guide().record()->step, "school");
  EXPECT_EQ(setup().current_subtab(), "school");

  // The strip lies directly above the stacked screens, and stays there over later renders.
  const std::string content = in().call({"winfo", "parent", app->view("dashboard")->frame().path()}).str();
  auto slaves = pack_slaves();
  const auto at = std::find(slaves.begin(), slaves.end(), strip().widget().path());
  ASSERT_NE(at, slaves.end());
  ASSERT_NE(at + 1, slaves.end());
  EXPECT_EQ(*(at + 1), content);
  for (int i = 0; i < 5; ++i) guide().render();
  in().update();
  EXPECT_EQ(pack_slaves(), slaves);
  // Tab, which follows the stacking order, takes the strip's controls before the screen's under it.
  const auto stacked = in().call({"winfo", "children", app->root.path()}).to_strings();
  const auto strip_at = std::find(stacked.begin(), stacked.end(), strip().widget().path());
  ASSERT_NE(strip_at, stacked.end());
  ASSERT_NE(strip_at + 1, stacked.end());
  EXPECT_EQ(*(strip_at + 1), content);

  // A school without a name holds Next back, saying why.
  set_school_name("");
  EXPECT_TRUE(disabled(strip().next_button));
  EXPECT_EQ(strip().view()->next_tip, t("guide.missing.school_name"));
  set_school_name("Escuela Norte");
  EXPECT_FALSE(disabled(strip().next_button));

  // Next: the school day's pill, the school's pill marked done.
  strip().next_button.call("invoke");
  in().update();
  EXPECT_EQ(guide().record()->step, "school_day");
  EXPECT_EQ(setup().current_subtab(), "school_day");
  EXPECT_EQ(setup().pills().label("school"), t("guide.tab_done", {{"name", t("setup.school")}}));

  // Saved with Ctrl+S, then opened again: the question, answered Continue, brings the strip back.
  in().call({"focus", "-force", window.path()});
  in().update();
  in().call({"event", "generate", window.path(), "<Control-s>", "-when", "now"});
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->files->saving(); }));
  ASSERT_FALSE(app->project.dirty());
  ASSERT_TRUE(app->files->open_path(workbook));
  EXPECT_FALSE(guide().active());
  EXPECT_TRUE(gui_test::pump_until([&] { return guide().active(); }));
  EXPECT_EQ(questions, std::vector<std::string>{t("guide.resume.title")});
  EXPECT_EQ(guide().record()->step, "school_day");
  EXPECT_EQ(strip().view()->name, t("guide.step.school_day.name"));
  EXPECT_TRUE(strip().widget().managed());

  const auto read = test_support::run_python(R"(
import sys, openpyxl
meta = openpyxl.load_workbook(sys.argv[1])["_PELANTRO_META"]
rows = {row[0].value: row[1].value for row in meta.iter_rows() if row[0].value}
for key in ("guide_mode", "guide_step", "guide_passed"):
    print(key, rows.get(key))
print("guide_flags" in rows)
)",
                                             {workbook.string()});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "guide_mode here\nguide_step school_day\nguide_passed school\nFalse\n");

  // Another language while the guide runs: the strip speaks it.
  app->set_language("es");
  in().update();
  EXPECT_EQ(strip().counter_label.cget_str("-text"),
            core::i18n::translate("es", "guide.counter", {{"step", 2}, {"total", 10}}));
  EXPECT_EQ(strip().next_button.cget_str("-text"), core::i18n::translate("es", "guide.next"));
}

}  // namespace window_guide_test
