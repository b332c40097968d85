// The school-day screen in the main window at 1366×768: blocked without a project, its header's
// order, the table against what pelantro-dev prints, problems and their tips, the stretching
// column, the level choice, the start panel, per-level recesses, the undo key reached through the
// setup area, a change of language, its colours (build/test-artifacts/school_day.png) and a
// destroyed screen that hears nothing more.
#include "ui/views/school_day/school_day.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/changed_on_disk.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/school/school.hpp"
#include "ui/views/school_day/day_preview.hpp"
#include "ui/views/school_day/generate_periods.hpp"
#include "ui/views/school_day/level_groups.hpp"
#include "ui/views/school_day/period_groups.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"

namespace school_day_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace sd = core::school_day;
using core::Level;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;
using ui::theme::TOKENS;
using ui::views::SchoolDayView;
using ui::views::SchoolSetupView;

core::Ref<core::Period> period(std::string id, std::int64_t order, std::string start, std::string end,
                               bool is_break = false, std::vector<Level> levels = {}) {
  return core::make_ref(core::Period{.id = std::move(id), .order = order, .label = "", .start_time = std::move(start),
                                     .end_time = std::move(end), .is_break = is_break, .applies_to = std::move(levels)});
}

core::Ref<core::Section> section(std::string id, Level level) {
  return core::make_ref(
      core::Section{.id = std::move(id), .level = level, .grade_name = "Grade", .section = "A", .homeroom_id = "R1"});
}

// Primary and lower secondary; P3 is for primary alone, P4 for lower secondary alone.
core::SchoolData two_levels() {
  core::SchoolData data;
  data.config.school_name = "Escuela";
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  data.periods = {period("P1", 1, "08:00", "08:45"), period("P2", 2, "08:45", "09:30"),
                  period("REC_1", 3, "09:30", "09:50", true), period("P3", 4, "09:50", "10:35", false, {Level::PRIMARY}),
                  period("P4", 5, "09:50", "10:35", false, {Level::LOWER_SECONDARY})};
  data.rooms = {core::make_ref(core::Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"})};
  data.sections = {section("S1", Level::PRIMARY), section("S2", Level::LOWER_SECONDARY)};
  return data;
}

class SchoolDayTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::widgets::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> {
      return "cancel";
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1366x768+0+0");
    app = std::make_unique<App>(window, &project);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    setup = dynamic_cast<SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    day = dynamic_cast<SchoolDayView*>(setup->subview("school_day"));
    ASSERT_NE(day, nullptr);
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    GuiTest::TearDown();
  }

  void open(const core::SchoolData& data) {
    std::filesystem::remove(path);
    core::excel_io::create_workbook(data, path, "en");
    ASSERT_TRUE(app->files->open_path(path, false));
    show();
  }
  void open_demo(std::string_view id) {
    {
      pj::Project demo;
      demo.open_demo(id, "en");
      demo.save_copy_as(path);
    }
    ASSERT_TRUE(app->files->open_path(path, false));
    show();
  }
  void show() {
    app->show_periods();
    in().update();
  }
  bool disabled(const tk::Widget& w) { return w.instate("disabled"); }
  std::vector<std::string> items() { return day->tree.children(); }
  std::vector<int> column_widths() {
    std::vector<int> out{static_cast<int>(day->tree.column_cget("#0", "-width").to_int())};
    for (const char* key : {"start", "end", "minutes", "break", "levels"})
      out.push_back(static_cast<int>(day->tree.column_cget(key, "-width").to_int()));
    return out;
  }
  // What a cell shows: the field label laid over it, or else the table's own text.
  std::string shown(const std::string& item, const std::string& column) {
    const auto label = day->fields.find({item, column});
    if (label != day->fields.end() && label->second.managed()) return label->second.cget_str("-text");
    return column == "name" ? day->tree.item_cget(item, "-text").str() : day->tree.call("set", {item, column}).str();
  }
  // The centre of a cell in tree coordinates.
  std::pair<int, int> cell_centre(const std::string& item, const std::string& column) {
    const auto box = day->tree.call("bbox", {item, column}).to_strings();
    return {std::stoi(box.at(0)) + std::stoi(box.at(2)) / 2, std::stoi(box.at(1)) + std::stoi(box.at(3)) / 2};
  }

  TempDir dir;
  ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  std::filesystem::path path = dir / "day.xlsx";
  pj::Project project;
  tk::Toplevel window;
  std::unique_ptr<App> app;
  SchoolSetupView* setup = nullptr;
  SchoolDayView* day = nullptr;
};

TEST_F(SchoolDayTest, WithoutAProjectEverythingIsBlockedAndTheHeaderKeepsItsOrder) {
  app->select_tab("school_setup");
  day->frame().raise();
  in().update();
  EXPECT_EQ(day->blocked.cget_str("-text"), t("app.needs_file"));
  const auto packed = in().call({"pack", "slaves", day->split.parent().path()}).to_strings();
  const auto at = [&](const tk::Widget& w) { return std::find(packed.begin(), packed.end(), w.path()) - packed.begin(); };
  ASSERT_NE(at(day->blocked), static_cast<long>(packed.size()));
  EXPECT_LT(at(day->blocked), at(day->split));
  for (const auto& [name, box] : day->day_buttons) EXPECT_TRUE(disabled(box)) << name;
  for (const tk::Widget* b : {&day->add_button, &day->remove_button, &day->generate_button, &day->template_button,
                              &day->copy_button})
    EXPECT_TRUE(disabled(*b)) << b->path();
  EXPECT_FALSE(day->start_panel.managed());

  const std::vector<const tk::Widget*> order{&day->shared_check,  &day->generate_button, &day->copy_button,
                                             &day->template_button, &day->add_button,      &day->remove_button,
                                             &day->undo_button,    &day->redo_button};
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1]->rootx(), order[i]->rootx()) << i;

  // The undo buttons follow the history, whatever blocks the day: here a workbook without a
  // periods sheet, after an edit of the school's own data.
  const auto sheetless = dir / "sheetless.xlsx";
  {
    pj::Project demo;
    demo.open_demo("basic", "en");
    demo.save_copy_as(path);
  }
  const auto dropped = test_support::run({PELANTRO_PYTHON3, "-c",
                                          "import openpyxl, sys\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "del wb['Periods']\n"
                                          "wb.save(sys.argv[2])\n",
                                          path.string(), sheetless.string()});
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  ASSERT_TRUE(app->files->open_path(sheetless, false));
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_config(*project.result(), "motto", core::FieldValue(std::string("Now")), project.aliases())));
  in().update();
  EXPECT_EQ(day->blocked.cget_str("-text"), t("catalog.blocked_no_sheet"));
  EXPECT_TRUE(project.can_undo_data());
  EXPECT_FALSE(disabled(day->undo_button));
  EXPECT_TRUE(disabled(day->redo_button));
  EXPECT_TRUE(disabled(day->add_button));
}

TEST_F(SchoolDayTest, TheTableShowsWhatTheToolPrintsAndMarksProblems) {
  open_demo("intermediate");
  const auto printed = test_support::run_dev({"day-screen", path.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const auto rows = nlohmann::json::parse(printed.out)["rows"];
  ASSERT_EQ(items().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string item = rows[i]["item"];
    EXPECT_EQ(items()[i], item);
    ASSERT_TRUE(day->tree.call("bbox", {item}).to_strings().size() == 4) << item << " out of view";
    std::vector<std::string> values;
    for (const char* column : {"start", "end", "minutes", "break", "levels"}) values.push_back(shown(item, column));
    EXPECT_EQ(shown(item, "name"), rows[i]["name"]);
    EXPECT_EQ(values, (std::vector<std::string>{rows[i]["start"], rows[i]["end"], rows[i]["minutes"], "",
                                                rows[i]["levels"]}));
    std::vector<std::string> tags;
    for (const auto& tag : rows[i]["tags"]) tags.push_back(tag);
    EXPECT_EQ(day->tree.item_cget(item, "-tags").to_strings(), tags) << item;
  }
  const auto shown_rows = day->presenter.rows();
  EXPECT_EQ(day->problem_label.cget_str("-text"), day->presenter.foot(shown_rows, {}).problem);
  EXPECT_EQ(day->problem_label.cget_str("-image"), "");

  // Row 1 moved onto row 0: both overlap.
  const std::vector<sd::Draft> before = day->presenter.rows();
  EXPECT_FALSE(day->presenter.set_value(1, "start", before[0].start));
  in().update();
  const auto problems = day->presenter.problems();
  ASSERT_FALSE(problems.empty());
  for (const auto& [index, problem] : problems) {
    if (index < 0) continue;
    const std::string item = "r" + std::to_string(index);
    EXPECT_EQ(day->tree.item_cget(item, "-tags").to_strings(), std::vector<std::string>{"error"}) << item;
    EXPECT_EQ(day->tree.item_cget(item, "-image").str(), day->error_image.name()) << item;
  }
  const auto rgb = in().call({"winfo", "rgb", day->problem_label.path(), day->problem_label.cget_str("-fg")}).to_strings();
  EXPECT_EQ(rgb, (std::vector<std::string>{std::to_string(239 * 257), std::to_string(68 * 257), std::to_string(68 * 257)}));
  EXPECT_EQ(day->problem_label.cget_str("-image"), day->error_image.name());

  const int bad = problems.begin()->first;
  const auto [x, y] = cell_centre("r" + std::to_string(bad), "levels");
  day->tree.event_generate("<Motion>", {.x = x, .y = y, .x_root = day->tree.rootx() + x, .y_root = day->tree.rooty() + y});
  const auto shown = day->presenter.rows();
  EXPECT_EQ(day->tip->text(), day->presenter.problem_text(shown, bad, problems.at(bad)));
  EXPECT_TRUE(day->tip->pending() || day->tip->shown());

  const std::vector<int> narrow = column_widths();
  window.set_geometry("1566x768+0+0");
  in().update();
  const std::vector<int> wide = column_widths();
  for (std::size_t c = 0; c + 1 < narrow.size(); ++c) EXPECT_EQ(wide[c], narrow[c]) << c;
  EXPECT_GT(wide.back(), narrow.back());
}

TEST_F(SchoolDayTest, TheLevelChoiceListsOneLevelsRowsAndThePreviewPicksThem) {
  open(two_levels());
  std::vector<std::string> values;
  for (const auto& option : day->level_choice->model().options()) values.push_back(option.value);
  EXPECT_EQ(values, (std::vector<std::string>{"all", "primary", "lower_secondary"}));
  EXPECT_TRUE(day->level_choice->widget().managed());
  EXPECT_EQ(items(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
  EXPECT_FALSE(disabled(day->generate_button));

  day->level_choice->invoke("primary");
  in().update();
  EXPECT_EQ(day->presenter.level, Level::PRIMARY);
  EXPECT_EQ(items(), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
  EXPECT_TRUE(disabled(day->generate_button));
  EXPECT_TRUE(disabled(day->template_button));
  EXPECT_FALSE(disabled(day->copy_button));

  day->level_choice->invoke("all");
  in().update();
  const auto box = day->preview->box_of(4);
  ASSERT_TRUE(box);
  const int bx = ((*box)[0] + (*box)[2]) / 2, by = ((*box)[1] + (*box)[3]) / 2;
  day->preview->canvas.event_generate("<Button-1>", {.x = bx, .y = by});
  in().update();
  EXPECT_EQ(day->tree.selection(), std::vector<std::string>{"r4"});
  EXPECT_EQ(day->preview->state().selected, 4);

  core::SchoolData one = two_levels();
  one.sections.pop_back();
  one.periods.pop_back();
  open(one);
  EXPECT_FALSE(day->level_choice->widget().managed());
  EXPECT_FALSE(day->level_label.managed());
}

TEST_F(SchoolDayTest, TheStartPanelStandsBelowTheHeadingsFromTheFirstShowing) {
  // The smallest window a 1280×680 screen leaves, the day shown for the first time.
  window.set_geometry("1264x641+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return window.geometry().rfind("1264x641", 0) == 0; }));
  core::SchoolData empty = two_levels();
  empty.periods.clear();
  open(empty);
  const tk::Widget& panel = day->start_panel;
  const auto below_headings = [&] {
    if (!panel.viewable()) return false;
    const int top = panel.rooty() - day->tree.rooty();
    const int x = panel.rootx() - day->tree.rootx() + 2;
    // The first line of the panel and the line above it are off the headings.
    return top > 0 && day->tree.call("identify", {"region", x, top}).str() != "heading" &&
           day->tree.call("identify", {"region", x, top - 1}).str() != "heading" &&
           top + panel.height() <= day->tree.height();
  };
  EXPECT_TRUE(gui_test::pump_until(below_headings));
}

TEST_F(SchoolDayTest, TheStartPanelStandsOverAnEmptyDayAndGroupsReplaceTheTableForLevelRecesses) {
  core::SchoolData empty = two_levels();
  empty.periods.clear();
  open(empty);
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(in().call({"place", "info", day->start_panel.path()}).to_strings().at(1), day->tree.path());
  std::vector<std::string> keys;
  for (const auto& [key, button] : day->start_buttons) {
    keys.push_back(key);
    EXPECT_EQ(button.cget_str("-text"), t("school_day.template." + key));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"morning", "afternoon", "extended", "weekend"}));
  EXPECT_TRUE(day->start_panel.viewable());
  // Whole inside the table's body at every height the window leaves it (down to what the smallest
  // window keeps below an open guide strip): never over the headings or the hint above them, the
  // buttons in reading order, one under the other where that fits.
  for (const char* size : {"1366x768+0+0", "1280x680+0+0", "1280x615+0+0"}) {
    window.set_geometry(size);
    ASSERT_TRUE(gui_test::pump_until([&] { return window.geometry().rfind(size, 0) == 0; })) << size;
    in().update();
    const tk::Widget& panel = day->start_panel;
    const int top = panel.rooty() - day->tree.rooty();
    EXPECT_NE(day->tree.call("identify", {"region", panel.rootx() - day->tree.rootx() + 2, top}).str(), "heading") << size;
    EXPECT_GE(top, 0) << size;
    EXPECT_LE(top + panel.height(), day->tree.height()) << size;
    for (std::size_t i = 1; i < day->start_buttons.size(); ++i) {
      const tk::Widget& before = day->start_buttons[i - 1].second;
      const tk::Widget& button = day->start_buttons[i].second;
      EXPECT_TRUE(button.rooty() > before.rooty() || (button.rooty() == before.rooty() && button.rootx() > before.rootx()))
          << size << " " << i;
      EXPECT_GE(button.width(), button.reqwidth()) << size << " " << i;
    }
    if (std::string_view(size).starts_with("1366")) {
      EXPECT_EQ(day->start_columns, 1);
    }
  }

  // Rows in the day, none of them for the level shown: no panel.
  core::SchoolData primary_only = two_levels();
  primary_only.periods = {period("P1", 1, "08:00", "08:45", false, {Level::PRIMARY})};
  open(primary_only);
  day->level_choice->invoke("lower_secondary");
  in().update();
  EXPECT_TRUE(items().empty());
  EXPECT_FALSE(day->start_panel.managed());

  core::SchoolData recesses = two_levels();
  recesses.periods.erase(recesses.periods.begin() + 2);
  for (const auto& d : recesses.config.school_days)
    recesses.availability.push_back(core::make_ref(core::Availability{core::EntityType::LEVEL, "primary", d, "P2", "Recess"}));
  open(recesses);
  EXPECT_FALSE(day->table.managed());
  EXPECT_TRUE(day->groups_box.managed());
  EXPECT_EQ(day->group_editors->editors().size(), 2u);
  EXPECT_EQ(day->shared_var.get(), "0");
  EXPECT_TRUE(disabled(day->add_button));
}

TEST_F(SchoolDayTest, TheMainWindowReachesTheScreenItsChecksAndItsUndoKey) {
  open_demo("basic");
  app->select_tab("dashboard");
  app->show_periods();
  in().update();
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup->current_subtab(), "school_day");
  std::vector<std::string> texts;
  for (const tk::Widget& label : gui_test::descendants(app->status_bar->checks_frame(), "Label"))
    texts.push_back(label.cget_str("-text"));
  const auto checks = day->presenter.status_checks();
  ASSERT_EQ(checks.size(), 2u);
  for (const auto& check : checks)
    EXPECT_NE(std::find(texts.begin(), texts.end(), check().text), texts.end()) << check().text;

  // As a new user would: a change on the school form, back to the school day, Ctrl+Z on the table.
  app->show_school();
  auto* form = dynamic_cast<ui::views::SchoolView*>(setup->subview("school"));
  ASSERT_NE(form, nullptr);
  const std::string motto = project.data()->config.motto;
  form->field("motto").var.set("Learning together");
  ASSERT_TRUE(form->commit("motto"));
  app->show_periods();
  in().update();
  day->tree.focus_force();
  in().update();
  const int reloads = day->reloads;
  day->tree.event_generate("<Control-z>");
  in().update();
  EXPECT_EQ(project.data()->config.motto, motto);
  EXPECT_GT(day->reloads, reloads);

  app->set_language("es");
  in().update();
  EXPECT_EQ(day->tree.heading_cget("#0", "-text").str(), t("school_day.column.name"));
  EXPECT_EQ(day->tree.heading_cget("levels", "-text").str(), t("school_day.column.levels"));
  EXPECT_EQ(day->day_buttons.at("wed").cget_str("-text"), t("day_header.wed"));
  EXPECT_NE(t("day_header.wed"), std::string("Wednesday"));
  EXPECT_EQ(gui_test::overflowing_texts(day->frame()), std::vector<std::string>{});
  app->set_language("en");
  in().update();
  EXPECT_EQ(gui_test::overflowing_texts(day->frame()), std::vector<std::string>{});
}

TEST_F(SchoolDayTest, ColoursOnScreenAndNothingReachesADestroyedScreen) {
  open_demo("intermediate");
  day->tree.selection_set({"r1"});
  in().update();
  std::filesystem::create_directories(PELANTRO_BINARY_DIR "/test-artifacts");
  tk::capture_png(window, PELANTRO_BINARY_DIR "/test-artifacts/school_day.png");
  const core::image::Rgba shot = tk::capture(window);
  const auto at = [&](const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - window.rootx() + x, w.rooty() - window.rooty() + y);
  };
  const auto rgb = [](core::image::Pixel p) { return std::vector<int>{p[0], p[1], p[2]}; };
  const auto last = items().back();
  const auto box = day->tree.call("bbox", {last, "levels"}).to_strings();
  const int below = std::stoi(box[1]) + std::stoi(box[3]) + 6;
  ASSERT_LT(below, day->tree.height());
  EXPECT_EQ(rgb(at(day->tree, 4, below)), (std::vector<int>{21, 23, 28}));
  EXPECT_EQ(rgb(at(day->tree, day->tree.width() - 4, 3)), (std::vector<int>{28, 31, 38}));
  const auto row = day->tree.call("bbox", {"r1", "levels"}).to_strings();
  EXPECT_EQ(rgb(at(day->tree, std::stoi(row[0]) + std::stoi(row[2]) - 4, std::stoi(row[1]) + 2)),
            (std::vector<int>{28, 54, 80}));

  app.reset();
  window.destroy();
  const std::size_t before = SchoolDayView::reloads_everywhere;
  project.open(path);
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_config(*project.result(), "motto", core::FieldValue(std::string("Again")), project.aliases())));
  EXPECT_EQ(SchoolDayView::reloads_everywhere, before);
}

TEST_F(SchoolDayTest, AHiddenScreenLeavesItsReloadToItsShowingOrToAnIdleTurnAfterAnOpening) {
  open(two_levels());
  const std::vector<std::string> before = items();
  app->select_tab("dashboard");
  in().update();
  const int reloads = day->reloads;
  // An edit made elsewhere is not drawn on the hidden screen; its showing draws it.
  ASSERT_TRUE(project.apply_data_edit(
      core::catalog_edits::set_config(*project.result(), "motto", core::FieldValue(std::string("Now")), project.aliases())));
  in().update();
  EXPECT_EQ(day->reloads, reloads);

  // Another workbook, one period shorter, opened while the dashboard is in front: the opening
  // itself leaves the table as it was, an idle turn after it readies the screen.
  core::SchoolData shorter = two_levels();
  shorter.periods.pop_back();
  const std::filesystem::path other = dir / "other.xlsx";
  core::excel_io::create_workbook(shorter, other, "en");
  ASSERT_TRUE(app->files->open_path(other, false));
  EXPECT_EQ(day->reloads, reloads);
  EXPECT_EQ(items(), before);
  ASSERT_TRUE(gui_test::pump_until([&] { return items().size() == before.size() - 1; }));
  EXPECT_EQ(day->reloads, reloads + 1);

  app->show_periods();
  in().update();
  EXPECT_EQ(items().size(), before.size() - 1);
  EXPECT_FALSE(day->blocked.managed());
}

// ---- editing in place, overlays, clicks ---------------------------------------------------------

// One level, `count` periods of 20 minutes from 07:00: more rows than the table shows at once.
core::SchoolData long_day(int count) {
  core::SchoolData data = two_levels();
  data.sections.pop_back();
  data.periods.clear();
  for (int i = 0; i < count; ++i)
    data.periods.push_back(period("P" + std::to_string(i + 1), i + 1, sd::clock(7 * 60 + 20 * i), sd::clock(7 * 60 + 20 * (i + 1))));
  return data;
}

class SchoolDayEditing : public SchoolDayTest {
 protected:
  std::size_t depth() const { return project.batches().size(); }
  tk::Entry entry() { return *day->editor(); }
  void type(const std::string& text) {
    entry().call("delete", {0, "end"});
    entry().call("insert", {0, text});
  }
  // A key typed into the focused editor.
  void key(const std::string& name) {
    entry().focus_force();
    in().update();
    entry().event_generate("<KeyPress-" + name + ">");
    in().update();
  }
  std::map<std::string, std::string> place_info(const tk::Widget& w) {
    const auto words = in().call({"place", "info", w.path()}).to_strings();
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) out[words[i]] = words[i + 1];
    return out;
  }
  // Where a field label lies in the table: its place on its row's strip, and the strip's in the table.
  ui::views::school_day::Rect placed(const tk::Widget& label) {
    const auto on_strip = place_info(label);
    const auto strip = place_info(label.parent());
    return {std::stoi(strip.at("-x")) + std::stoi(on_strip.at("-x")), std::stoi(strip.at("-y")) + std::stoi(on_strip.at("-y")),
            std::stoi(on_strip.at("-width")), std::stoi(on_strip.at("-height"))};
  }
  std::optional<ui::views::school_day::Rect> box(const std::string& item, const std::string& column) {
    const auto b = day->tree.call("bbox", {item, column == "name" ? std::string("#0") : column}).to_strings();
    if (b.size() != 4) return std::nullopt;
    return ui::views::school_day::Rect{std::stoi(b[0]), std::stoi(b[1]), std::stoi(b[2]), std::stoi(b[3])};
  }
};

// A row's problem mark shows whole beside its name: the name's label begins right of the mark's
// last pixel, on the rows with a problem as on the others.
TEST_F(SchoolDayEditing, TheNameLabelLeavesTheProblemMarkWhole) {
  open_demo("intermediate");
  const std::vector<sd::Draft> before = day->presenter.rows();
  EXPECT_FALSE(day->presenter.set_value(1, "start", before[0].start));
  in().update();
  const auto problems = day->presenter.problems();
  ASSERT_FALSE(problems.empty());
  int marked = 0;
  for (const std::string& item : items()) {
    const auto cell = box(item, "name");
    const auto field = day->fields.find({item, "name"});
    ASSERT_TRUE(cell && field != day->fields.end() && field->second.managed()) << item;
    const int y = cell->y + cell->height / 2;
    int last = -1;
    for (int x = cell->x; x < cell->x + cell->width; ++x)
      if (day->tree.call("identify", {"element", x, y}).str().ends_with("image")) last = x;
    ASSERT_GE(last, 0) << item << ": no mark found";
    const auto at = placed(field->second);
    EXPECT_GT(at.x, last) << item << ": the name's label lies over the mark";
    EXPECT_LE(at.x + at.width, cell->x + cell->width) << item;
    marked += day->tree.item_cget(item, "-image").str() == day->error_image.name() ? 1 : 0;
  }
  EXPECT_GT(marked, 0);
}

TEST_F(SchoolDayEditing, TheCellEditorWritesMovesOnAndCommitsOnce) {
  open_demo("intermediate");
  std::size_t data_edits = 0;
  const auto unsubscribe = project.subscribe([&](const pj::Changes& c) { data_edits += c.count(pj::DATA); });

  ASSERT_TRUE(day->edit(3, "minutes"));
  const auto cell = box("r3", "minutes");
  ASSERT_TRUE(cell);
  const auto info = place_info(entry());
  EXPECT_EQ(entry().winfo_class(), "TEntry");
  EXPECT_EQ(info.at("-x"), std::to_string(cell->x));
  EXPECT_EQ(info.at("-y"), std::to_string(cell->y));
  EXPECT_EQ(info.at("-width"), std::to_string(cell->width));
  EXPECT_EQ(entry().get(), "45");
  EXPECT_EQ(entry().call("index", {"sel.first"}).str(), "0");
  EXPECT_EQ(entry().call("index", {"sel.last"}).str(), "2");

  const std::size_t before = depth();
  type("40");
  key("Tab");
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(data_edits, 1u);
  const auto rows = day->presenter.rows();
  EXPECT_EQ(sd::minutes(rows[3].end) - sd::minutes(rows[3].start), 40);
  ASSERT_TRUE(day->editing());
  EXPECT_EQ(*day->editing(), (ui::views::school_day::Cell{4, "name"}));

  // Return on the last row: back to the table, no editor left.
  ASSERT_TRUE(day->edit(8, "start"));
  key("Return");
  EXPECT_FALSE(day->editor());
  EXPECT_TRUE(gui_test::descendants(day->tree, "TEntry").empty());
  EXPECT_EQ(in().focus()->path(), day->tree.path());

  // Escape drops the text.
  ASSERT_TRUE(day->edit(2, "name"));
  type("Dropped");
  key("Escape");
  EXPECT_FALSE(day->editor());
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(day->presenter.rows()[2].label, "Period 3");

  // The focus going elsewhere commits, once.
  ASSERT_TRUE(day->edit(2, "name"));
  type("Opening");
  entry().focus_force();
  in().update();
  day->add_button.focus_force();
  in().update();
  EXPECT_FALSE(day->editor());
  EXPECT_EQ(data_edits, 2u);
  EXPECT_EQ(day->presenter.rows()[2].label, "Opening");

  // A start after row 5's: held as a draft in day order, the next editor opens below its new place.
  const std::optional<std::string> id = day->presenter.rows()[1].id;
  ASSERT_TRUE(day->edit(1, "start"));
  type("11:20");
  key("Return");
  const auto moved = day->presenter.rows();
  const auto at = std::find_if(moved.begin(), moved.end(), [&](const sd::Draft& r) { return r.id == id; }) - moved.begin();
  EXPECT_GT(at, 5);
  ASSERT_TRUE(day->editing());
  EXPECT_EQ(*day->editing(), (ui::views::school_day::Cell{static_cast<int>(at) + 1, "start"}));
  EXPECT_EQ(data_edits, 2u);
  unsubscribe();
}

// A click on another cell's field, as the pointer gives it: the open editor's text is committed as
// Tab commits it, and the clicked cell's editor opens on the row clicked, wherever the commit put it.
TEST_F(SchoolDayEditing, AClickIntoAnotherCellCommitsTheEditAsTabDoes) {
  open_demo("intermediate");
  const auto click = [this](const std::string& item, const std::string& column) {
    const auto label = day->fields.find({item, column});
    ASSERT_NE(label, day->fields.end());
    ASSERT_TRUE(label->second.ismapped());
    label->second.event_generate("<ButtonPress-1>", {.x = 3, .y = 3, .button = 1});
    label->second.event_generate("<ButtonRelease-1>", {.x = 3, .y = 3, .button = 1});
    in().update();
  };
  const std::vector<sd::Draft> rows = day->presenter.rows();
  ASSERT_GE(rows.size(), 8u);
  const std::size_t before = depth();
  const std::string start = sd::clock(sd::minutes(rows[3].start) + 5);

  ASSERT_TRUE(day->edit(3, "start"));
  type(start);
  click("r5", "end");
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(day->presenter.rows()[3].start, start);
  EXPECT_EQ(project.data()->ordered_periods()[3]->start_time, start);
  EXPECT_EQ(shown("r3", "start"), start);
  ASSERT_TRUE(day->editing());
  EXPECT_EQ(*day->editing(), (ui::views::school_day::Cell{5, "end"}));
  EXPECT_EQ(entry().get(), rows[5].end);

  // A time that does not read: held as a draft as typed, its problem told under the table, nothing
  // written; the clicked cell's editor opens all the same.
  const std::string foot = day->problem_label.cget_str("-text");
  type("9:7x");
  click("r2", "name");
  EXPECT_EQ(depth(), before + 1);
  ASSERT_TRUE(day->presenter.draft());
  EXPECT_EQ(day->presenter.rows()[5].end, "9:7x");
  EXPECT_EQ(shown("r5", "end"), "9:7x");
  EXPECT_NE(day->problem_label.cget_str("-text"), foot);
  EXPECT_NE(day->problem_label.cget_str("-text"), "");
  ASSERT_TRUE(day->editing());
  EXPECT_EQ(*day->editing(), (ui::views::school_day::Cell{2, "name"}));
  key("Escape");
  EXPECT_FALSE(day->presenter.draft());

  // A start after a later row's: the day takes its new order, and the editor opens on the row that
  // was clicked, where it stands now.
  const std::optional<std::string> clicked = day->presenter.rows()[6].id;
  ASSERT_TRUE(clicked);
  ASSERT_TRUE(day->edit(1, "start"));
  type(sd::clock(sd::minutes(rows[6].start) + 1));
  click("r6", "name");
  const auto now = day->presenter.rows();
  const auto at = std::find_if(now.begin(), now.end(), [&](const sd::Draft& r) { return r.id == clicked; }) - now.begin();
  EXPECT_LT(at, 6);
  ASSERT_TRUE(day->editing());
  EXPECT_EQ(*day->editing(), (ui::views::school_day::Cell{static_cast<int>(at), "name"}));
}

// One action per gesture: a double click on Add period adds one period, and a click after it
// another.
TEST_F(SchoolDayEditing, ADoubleClickOnAddPeriodAddsOnePeriod) {
  open_demo("intermediate");
  const std::size_t count = day->presenter.rows().size();
  const auto click = [this] {
    const int x = day->add_button.width() / 2, y = day->add_button.height() / 2;
    day->add_button.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
    day->add_button.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
  };
  ASSERT_TRUE(gui_test::focus_for_keys(day->add_button));
  click();
  click();
  in().update();
  EXPECT_EQ(day->presenter.rows().size(), count + 1);
  day->tree.event_generate("<ButtonPress-1>", {.x = 1, .y = 1, .button = 1});
  day->tree.event_generate("<ButtonRelease-1>", {.x = 1, .y = 1, .button = 1});
  click();
  in().update();
  EXPECT_EQ(day->presenter.rows().size(), count + 2);
}

TEST_F(SchoolDayEditing, AStartRefusedForAFileChangedOnDiskGoesIntoTheCopyOrGoesBackToTheWorkbooks) {
  open_demo("intermediate");
  gui_test::expect_refused_edit_goes_to_copy_or_back({
      .project = project,
      .file = path,
      .copy = dir / "rescue.pelantro.xlsx",
      .value = "07:10",
      .edit =
          [this] {
            ASSERT_TRUE(day->edit(0, "start"));
            type("7:10");
            key("Return");
          },
      // The presenter's row and the table's cell.
      .shown = [this] { return std::vector<std::string>{day->presenter.rows()[0].start, shown("r0", "start")}; },
      .held = [](const core::SchoolData& data) { return data.ordered_periods().front()->start_time; },
  });
}

TEST_F(SchoolDayEditing, OverlaysFitTheirCellsFollowTheScrollAndGiveWayWhileSolving) {
  open(long_day(30));
  in().update();
  const int height = day->tree.height();
  int shown = 0;
  for (const auto& [key, label] : day->fields) {
    const auto want = ui::views::school_day::field_rect(box(key.first, key.second), height, key.second == "name", true,
                                                        day->mark_room());
    EXPECT_EQ(label.managed(), want.has_value()) << key.first << " " << key.second;
    if (!want || !label.managed()) continue;
    ++shown;
    EXPECT_EQ(placed(label), *want) << key.first << " " << key.second;
  }
  EXPECT_GT(shown, 20);
  for (const auto& [item, check] : day->break_checks) {
    const auto cell = box(item, "break");
    const bool whole = cell && cell->y + cell->height <= height;
    EXPECT_EQ(check.first.managed(), whole) << item;
    if (!whole) continue;
    const auto info = place_info(check.first);
    EXPECT_EQ(info.at("-x"), std::to_string(cell->x + cell->width / 2));
    EXPECT_EQ(info.at("-anchor"), "center");
  }
  // The last row the table cuts: a shorter label and no box.
  std::string cut;
  for (const std::string& item : items())
    if (const auto cell = box(item, "start"); cell && cell->y + cell->height > height) cut = item;
  if (!cut.empty()) {
    EXPECT_FALSE(day->break_checks.at(cut).first.managed());
    const auto label = day->fields.find({cut, "start"});
    if (label != day->fields.end() && label->second.managed()) {
      EXPECT_LT(placed(label->second).height, box(cut, "start")->height - 4);
    }
  }

  // A row's labels stand on a strip in the row's colour; a press in the gap between two labels
  // selects the row, as it does on the table.
  const tk::Widget strip = day->field_strips.at("r3");
  EXPECT_EQ(strip.cget_str("-bg"), TOKENS.surface);
  const int gap = std::stoi(place_info(day->fields.at({"r3", "start"})).at("-x")) - 2;
  strip.event_generate("<ButtonPress-1>", {.x = gap, .y = 4, .button = 1});
  strip.event_generate("<ButtonRelease-1>", {.x = gap, .y = 4, .button = 1});
  in().update();
  EXPECT_EQ(day->tree.selection(), std::vector<std::string>{"r3"});
  EXPECT_EQ(strip.cget_str("-bg"), TOKENS.hover());

  const std::string first_path = day->fields.at({"r0", "name"}).path();
  day->tree.call("yview", {"scroll", 1, "units"});
  in().update_idletasks();
  EXPECT_FALSE(day->fields.at({"r0", "name"}).managed());
  day->tree.call("yview", {"scroll", -1, "units"});
  in().update_idletasks();
  EXPECT_TRUE(day->fields.at({"r0", "name"}).managed());
  EXPECT_EQ(day->fields.at({"r0", "name"}).path(), first_path);

  project.begin_solve();
  in().update();
  for (const auto& [key, label] : day->fields) EXPECT_FALSE(label.managed()) << key.first;
  for (const auto& [item, check] : day->break_checks) EXPECT_TRUE(check.first.instate("disabled")) << item;
  EXPECT_FALSE(day->toggle_break("r0"));
  project.end_solve();
}

TEST_F(SchoolDayEditing, TheTableDrawsNoTextUnderTheLabelsAndEveryTextWhereNoneLie) {
  open(long_day(30));
  in().update();
  const std::vector<sd::Draft> rows = day->presenter.rows();
  // Every editable cell of a row in view shows its text once: in its label, or in the table where
  // no label lies; the table's own text is gone under a label.
  const auto each_cell_once = [&](const std::string& when) {
    int in_view = 0;
    for (const std::string& item : items()) {
      if (!box(item, "start")) continue;
      ++in_view;
      const int index = *ui::views::school_day::index_of(item);
      for (const char* column : {"name", "start", "end", "minutes"}) {
        const auto label = day->fields.find({item, column});
        const bool labelled = label != day->fields.end() && label->second.managed();
        const std::string own =
            std::string_view(column) == "name" ? day->tree.item_cget(item, "-text").str() : day->tree.call("set", {item, column}).str();
        const std::string text = day->presenter.field_text(rows[static_cast<std::size_t>(index)], index, column);
        EXPECT_EQ(own, labelled ? std::string() : text) << when << ": " << item << " " << column;
        if (labelled) {
          EXPECT_EQ(label->second.cget_str("-text"), text) << when << ": " << item << " " << column;
        }
      }
    }
    EXPECT_GT(in_view, 10) << when;
  };
  each_cell_once("opened");

  // A height that leaves the last row in view too short for its labels: the table shows its texts.
  std::string cut;
  for (int height = 768; height > 700 && cut.empty(); --height) {
    window.set_geometry("1366x" + std::to_string(height) + "+0+0");
    in().update();
    for (const std::string& item : items())
      if (const auto b = box(item, "start"); b && b->y + b->height > day->tree.height() &&
                                             day->tree.height() - b->y - 2 < ui::theme::px(14))
        cut = item;
  }
  ASSERT_FALSE(cut.empty());
  EXPECT_FALSE(day->fields.at({cut, "start"}).managed());
  EXPECT_EQ(day->tree.call("set", {cut, "start"}).str(), rows[static_cast<std::size_t>(*ui::views::school_day::index_of(cut))].start);
  each_cell_once("a row cut short");
  for (const auto& [units, when] : {std::pair{1, "one step down"}, std::pair{5, "five steps down"}, std::pair{-6, "six up"}}) {
    day->tree.call("yview", {"scroll", units, "units"});
    in().update_idletasks();
    each_cell_once(when);
  }

  // While the day may not be edited no labels show, and every row holds its texts, in view or not.
  project.begin_solve();
  in().update();
  for (const std::string& item : items()) {
    const int index = *ui::views::school_day::index_of(item);
    EXPECT_EQ(day->tree.item_cget(item, "-text").str(), day->presenter.field_text(rows[static_cast<std::size_t>(index)], index, "name"));
    EXPECT_EQ(day->tree.call("set", {item, "end"}).str(), rows[static_cast<std::size_t>(index)].end) << item;
  }
  project.end_solve();
  in().update();
  each_cell_once("after the solve");
}

TEST_F(SchoolDayEditing, ClicksToggleBreaksPostTheLevelsMenuAndTheWheelPassesOverlays) {
  open_demo("intermediate");
  // A press and release in the recess's break cell, away from its box.
  const auto cell = box("r4", "break");
  ASSERT_TRUE(cell);
  const std::size_t before = depth();
  const int x = cell->x + cell->width / 2 - 22, y = cell->y + cell->height / 2;
  day->tree.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
  day->tree.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
  in().update();
  EXPECT_EQ(day->tree.selection(), std::vector<std::string>{"r4"});
  EXPECT_EQ(depth(), before + 1);
  EXPECT_FALSE(day->presenter.rows()[4].is_break);

  open(two_levels());
  const auto levels = box("r0", "levels");
  ASSERT_TRUE(levels);
  day->tree.event_generate("<ButtonPress-1>", {.x = levels->x + 10, .y = levels->y + 5, .x_root = 200, .y_root = 200, .button = 1});
  day->tree.event_generate("<ButtonRelease-1>", {.x = levels->x + 10, .y = levels->y + 5, .button = 1});
  in().update();
  ASSERT_FALSE(day->last_menu.is_null());
  ASSERT_EQ(day->last_menu.entry_count(), 2);
  EXPECT_EQ(day->last_menu.entrycget(0, "-label").str(), t("level.primary"));
  EXPECT_EQ(day->last_menu.entrycget(1, "-label").str(), t("level.lower_secondary"));
  day->last_menu.invoke(0);
  day->last_menu.unpost();
  // The menu's pointer grab goes with it, as when the user picks an entry.
  if (const auto grab = in().grab_current()) grab->grab_release();
  in().update();
  EXPECT_EQ(day->presenter.rows()[0].applies_to, std::vector<Level>{Level::LOWER_SECONDARY});

  // The wheel over a label scrolls the table and the labels follow at once.
  open(long_day(30));
  in().update();
  const tk::Widget label = day->fields.at({"r2", "start"});
  const double top = day->tree.call("yview").to_list().at(0).to_double();
  label.event_generate("<Button-5>", {.x = 3, .y = 3});
  in().update_idletasks();
  EXPECT_GT(day->tree.call("yview").to_list().at(0).to_double(), top);
  const auto want = ui::views::school_day::field_rect(box("r2", "start"), day->tree.height(), false, true);
  EXPECT_EQ(label.managed(), want.has_value());
  if (want) {
    EXPECT_EQ(placed(label).y, want->y);
  }
  label.event_generate("<Button-4>", {.x = 3, .y = 3});
  in().update();

  // The pointer over a label of a row with a problem schedules that problem's text.
  EXPECT_FALSE(day->presenter.set_value(3, "end", "06:00"));
  in().update();
  const auto problems = day->presenter.problems();
  ASSERT_TRUE(problems.contains(3));
  const tk::Widget over = day->fields.at({"r3", "start"});
  ASSERT_TRUE(over.managed());
  over.event_generate("<Motion>", {.x = 4, .y = 4, .x_root = over.rootx() + 4, .y_root = over.rooty() + 4});
  EXPECT_EQ(day->tip->text(), day->presenter.problem_text(day->presenter.rows(), 3, problems.at(3)));
}

// Before the school has a level, a click in a Levels cell posts no menu, and the next click acts.
// A command stopped by a day held with a problem opens the field at fault, where Escape puts the
// stored day back at once.
TEST_F(SchoolDayEditing, ALevelsClickWithoutLevelsPostsNothingAndEscapeDropsAStoppedDraft) {
  core::SchoolData none = two_levels();
  none.sections.clear();
  none.periods.resize(3);  // P1, P2 and the break: P3 and P4 would overlap without their levels
  open(none);
  const auto levels = box("r0", "levels");
  ASSERT_TRUE(levels);
  day->tree.event_generate("<ButtonPress-1>", {.x = levels->x + 10, .y = levels->y + 5, .x_root = 200, .y_root = 200, .button = 1});
  day->tree.event_generate("<ButtonRelease-1>", {.x = levels->x + 10, .y = levels->y + 5, .button = 1});
  in().update();
  EXPECT_TRUE(day->last_menu.is_null() || !day->last_menu.exists() || !day->last_menu.ismapped());
  EXPECT_FALSE(in().grab_current());
  const auto cell = box("r1", "break");
  ASSERT_TRUE(cell);
  const std::size_t before = depth();
  const int x = cell->x + cell->width / 2 - 22, y = cell->y + cell->height / 2;
  day->tree.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
  day->tree.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
  in().update();
  EXPECT_EQ(depth(), before + 1);
  EXPECT_TRUE(day->presenter.rows()[1].is_break);

  open(two_levels());
  const std::vector<sd::Draft> stored = day->presenter.rows();
  for (const char* column : {"start", "end"}) {
    SCOPED_TRACE(column);
    ASSERT_TRUE(day->edit(1, column));
    type(std::string(column) == "start" ? "08:00" : "08:40");  // over P1, or before its own start
    const std::size_t depth_before = depth();
    EXPECT_FALSE(day->commit_pending().empty());
    EXPECT_EQ(depth(), depth_before);
    ASSERT_TRUE(day->presenter.draft());
    ASSERT_TRUE(day->editor());
    in().update();
    EXPECT_EQ(in().focus()->path(), entry().path());
    const ui::views::school_day::Cell at = *day->editing();
    EXPECT_EQ(entry().get(), day->presenter.editor_text(day->presenter.rows()[static_cast<std::size_t>(at.index)], at.index, at.column));
    key("Escape");
    EXPECT_FALSE(day->editor());
    EXPECT_FALSE(day->presenter.draft());
    EXPECT_EQ(day->presenter.rows(), stored);
    EXPECT_EQ(depth(), depth_before);
  }
}

// A click elsewhere commits the open editor first and acts on the row clicked, wherever the commit
// put it: a break box (which takes no focus), the level switch, and a levels cell after a start
// that puts the day in another order. A double click on a break box turns its row once.
TEST_F(SchoolDayEditing, AClickElsewhereCommitsTheOpenEditorFirstAndActsOnTheRowClicked) {
  // The two levels' own periods one after the other: a day without problems.
  core::SchoolData data = two_levels();
  data.periods.back() = period("P4", 5, "10:35", "11:20", false, {Level::LOWER_SECONDARY});
  open(data);
  const auto stored = [&](const std::string& id) {
    for (const auto& p : project.data()->periods)
      if (p->id == id) return *p;
    ADD_FAILURE() << "no period " << id;
    return core::Period{};
  };
  const auto row = [&](const std::string& id) {
    for (const sd::Draft& r : day->presenter.rows())
      if (r.id == id) return r;
    ADD_FAILURE() << "no row " << id;
    return sd::Draft{};
  };

  // The break box of P2 while P1's end is being typed.
  std::size_t before = depth();
  ASSERT_TRUE(day->edit(0, "end"));
  type("08:40");
  day->break_checks.at("r1").first.call("invoke");
  in().update();
  EXPECT_FALSE(day->editor());
  EXPECT_EQ(stored("P1").end_time, "08:40");
  EXPECT_TRUE(stored("P2").is_break);
  EXPECT_EQ(depth(), before + 2);

  // The level switch while P1's name is being typed.
  ASSERT_TRUE(day->edit(0, "name"));
  type("Opening");
  day->level_choice->invoke("primary");
  in().update();
  EXPECT_EQ(day->presenter.level, Level::PRIMARY);
  EXPECT_EQ(stored("P1").label, "Opening");
  day->level_choice->invoke("all");
  in().update();

  // P4 typed to start first (a draft, as it overlaps P1), then a click on P3's levels cell: the
  // menu is P3's, which is now one row lower.
  ASSERT_EQ(day->presenter.rows()[3].id, "P3");
  ASSERT_TRUE(day->edit(4, "start"));
  ASSERT_TRUE(gui_test::focus_for_keys(entry()));
  type("07:00");
  const auto levels = box("r3", "levels");
  ASSERT_TRUE(levels);
  day->tree.event_generate("<ButtonPress-1>", {.x = levels->x + 10, .y = levels->y + 5, .x_root = 200, .y_root = 200, .button = 1});
  day->tree.event_generate("<ButtonRelease-1>", {.x = levels->x + 10, .y = levels->y + 5, .button = 1});
  in().update();
  ASSERT_TRUE(day->presenter.draft());
  EXPECT_EQ(day->presenter.rows()[0].id, "P4");
  EXPECT_EQ(day->presenter.rows()[0].start, "07:00");
  EXPECT_EQ(day->tree.selection(), std::vector<std::string>{"r4"});
  ASSERT_FALSE(day->last_menu.is_null());
  ASSERT_EQ(day->last_menu.entry_count(), 2);
  day->last_menu.invoke(1);  // lower secondary ticked for P3: now every level's
  day->last_menu.unpost();
  if (const auto grab = in().grab_current()) grab->grab_release();
  in().update();
  EXPECT_EQ(row("P3").applies_to, std::vector<Level>{});
  EXPECT_EQ(row("REC_1").applies_to, std::vector<Level>{});

  // The selection follows its row when a commit puts the day in another order: Remove, whose
  // press takes the focus from the editor, removes the row being edited.
  open(data);
  ASSERT_TRUE(day->edit(4, "start"));
  ASSERT_TRUE(gui_test::focus_for_keys(entry()));
  type("07:00");
  ASSERT_TRUE(gui_test::focus_for_keys(day->remove_button));
  in().update();
  ASSERT_FALSE(day->editor());
  EXPECT_EQ(day->tree.selection(), std::vector<std::string>{"r0"});
  day->remove_button.call("invoke");
  in().update();
  std::vector<std::string> left;
  for (const sd::Draft& r : day->presenter.rows()) left.push_back(r.id.value_or(""));
  EXPECT_EQ(left, (std::vector<std::string>{"P1", "P2", "REC_1", "P3"}));

  // Two quick clicks on a break box turn its row once.
  open(data);
  before = depth();
  const tk::Widget check = day->break_checks.at("r1").first;
  ASSERT_TRUE(check.managed());
  const int x = check.width() / 2, y = check.height() / 2;
  const int x_root = check.rootx() + x, y_root = check.rooty() + y;
  // The table redraws between the two clicks, as it has time to between a user's two.
  for (int click = 0; click < 2; ++click) {
    const tk::Widget now = day->break_checks.at("r1").first;
    for (const char* sequence : {"<ButtonPress-1>", "<ButtonRelease-1>"})
      now.event_generate(sequence, {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1});
    in().update();
  }
  EXPECT_TRUE(stored("P2").is_break);
  EXPECT_EQ(depth(), before + 1);
}

// ---- whole days, the recess scheme and level groups ------------------------------------------------

class SchoolDayDays : public SchoolDayEditing {
 protected:
  void TearDown() override {
    ui::views::generate_periods::responder = nullptr;
    ui::views::level_groups::responder = nullptr;
    SchoolDayEditing::TearDown();
  }
  // Posts a button's menu and checks that it stands under the button's bottom-left corner.
  void post(const tk::Widget& button) {
    button.call("invoke");
    in().update();
    ASSERT_FALSE(day->last_popup.is_null());
    EXPECT_EQ(day->last_popup.rootx(), button.rootx());
    EXPECT_EQ(day->last_popup.rooty(), button.rooty() + button.height());
  }
  // Takes the menu down again, so that its grab ends.
  void unpost() {
    day->last_popup.unpost();
    in().call({"grab", "release", day->last_popup.path()});
    in().update();
  }
};

TEST_F(SchoolDayDays, MenusPostUnderTheirButtonsAndGenerateThroughTheDialog) {
  core::SchoolData data = two_levels();
  data.periods = {period("P1", 1, "08:00", "08:40", false, {Level::PRIMARY}), period("P2", 2, "08:00", "08:40", false, {Level::LOWER_SECONDARY}),
                  period("P3", 3, "08:40", "09:20")};
  open(data);
  std::vector<ui::views::generate_periods::Setting> prefills;
  ui::views::generate_periods::responder = [&](const ui::views::generate_periods::Setting& s) {
    prefills.push_back(s);
    return std::optional(s);
  };
  post(day->template_button);
  ASSERT_EQ(day->last_popup.entry_count(), 4);
  EXPECT_EQ(day->last_popup.entrycget(2, "-label").str(), t("school_day.template.extended"));
  const std::size_t before = depth();
  day->last_popup.invoke(0);
  unpost();
  ASSERT_EQ(prefills.size(), 1u);
  EXPECT_EQ(prefills[0].start, "07:00");
  EXPECT_EQ(depth(), before + 1);
  EXPECT_EQ(items().size(), 9u);

  // The copy menu lists the other level while one is shown.
  day->show_level(Level::PRIMARY);
  in().update();
  EXPECT_TRUE(disabled(day->generate_button));
  post(day->copy_button);
  ASSERT_EQ(day->last_popup.entry_count(), 1);
  EXPECT_EQ(day->last_popup.entrycget(0, "-label").str(), t("level.lower_secondary"));
  unpost();

  // Another workbook, with the same levels and no day, while one level is still shown: the start
  // panel's buttons generate the empty day of every level.
  ASSERT_TRUE(day->presenter.level);
  core::SchoolData empty = two_levels();
  empty.periods.clear();
  open(empty);
  const auto weekend = std::find_if(day->start_buttons.begin(), day->start_buttons.end(),
                                    [](const auto& b) { return b.first == "weekend"; });
  ASSERT_NE(weekend, day->start_buttons.end());
  weekend->second.call("invoke");
  in().update();
  EXPECT_EQ(project.data()->config.school_days, std::vector<std::string>{"sat"});
  EXPECT_EQ(items().size(), 13u);
  EXPECT_FALSE(day->start_panel.managed());
}

TEST_F(SchoolDayDays, TheSchemeBoxAndTheGroupBoxesWriteAndRebuildCleanly) {
  core::SchoolData data = two_levels();
  // A 20-minute break cannot become a period: the box stays ticked and cannot be clicked.
  open(data);
  EXPECT_EQ(day->shared_var.get(), "1");
  EXPECT_TRUE(disabled(day->shared_check));
  day->shared_check.call("invoke");
  EXPECT_EQ(day->shared_var.get(), "1");
  EXPECT_EQ(depth(), 0u);

  // A 45-minute break: unticking splits it, the group boxes replace the table.
  data.periods = {period("P1", 1, "08:00", "08:45"), period("P2", 2, "08:45", "09:30"),
                  period("REC_1", 3, "09:30", "10:15", true), period("P3", 4, "10:15", "11:00")};
  open(data);
  ASSERT_FALSE(disabled(day->shared_check));
  day->shared_check.call("invoke");
  in().update();
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(day->shared_var.get(), "0");
  EXPECT_TRUE(day->groups_box.managed());
  ASSERT_EQ(day->group_editors->editors().size(), 1u);

  // Splitting the one group through the groups button.
  ui::views::level_groups::responder = [](const sd::Levels& levels, const ui::views::level_groups::Grouping&) {
    ui::views::level_groups::Grouping apart;
    for (Level l : levels) apart.push_back({l});
    return std::optional(apart);
  };
  day->groups_button.call("invoke");
  in().update();
  ASSERT_EQ(day->group_editors->editors().size(), 2u);

  // A box's own button writes, and the write rebuilds every box, its own included.
  const std::size_t grouped = depth();
  const tk::Widget add = day->group_editors->editors()[1]->add_button;
  add.call("invoke");
  in().update();
  EXPECT_FALSE(add.exists());
  EXPECT_EQ(depth(), grouped + 1);
  ASSERT_EQ(day->group_editors->editors().size(), 2u);
  day->group_editors->editors()[1]->remove_button.call("invoke");
  in().update();
  EXPECT_EQ(depth(), grouped + 2);
  // The recess box of a group's only recess stays ticked.
  ASSERT_TRUE(day->group_editors->editors()[0]->breaks.contains("REC_1"));
  day->group_editors->editors()[0]->breaks.at("REC_1").first.call("invoke");
  in().update();
  EXPECT_EQ(day->group_editors->editors()[0]->breaks.at("REC_1").second.get(), "1");
  EXPECT_EQ(depth(), grouped + 2);
}

}  // namespace school_day_test
