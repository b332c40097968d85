// The grades and classes screen in the main window's school setup area, on small projects written
// here and on the advanced demo: the window's ways in (showing a section, a class, the status
// checks, the edit keys, the language), adding a section, the week grid's locked periods, a tick on
// for two sections as one edit, a split class's removal question and the other teachers unfolded.
#include "ui/views/grades_classes/grades_classes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/class_editing/pick_list.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"

// A named namespace: the test programs join translation units in batches.
namespace grades_classes_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace cp = core::class_plan;
namespace gc = ui::views::grades_classes;
namespace ag = ui::widgets::availability_grid;
using core::i18n::t;
using workbook_fixture::I;
using workbook_fixture::S;

// Grade "5" of primary in sections 5.A to 5.D (homerooms R1 to R4) and 7.A of lower secondary (R1),
// in rooms R1 to R5; with `rooms` false, neither rooms nor sections nor lessons. Maths (Ana) in 5.A
// for 3 periods, Language (Luis) in 5.B; 5.C split in two groups, Maths with Ana and Language with
// Luis. Monday and Tuesday: P1 to P3 for every level, then a break
// and a P4 of lower secondary only.
fs::path write_grades(const fs::path& path, bool rooms = true) {
  workbook_fixture::Book b;
  b.setting("school_name", S("Escuela")).setting("school_year", I(2026)).setting("school_days", S("mon, tue"));
  const char* periods[][6] = {{"P1", "08:00", "08:45", "No", "All levels", "P1"},
                              {"P2", "08:45", "09:30", "No", "All levels", "P2"},
                              {"P3", "09:30", "10:15", "No", "All levels", "P3"},
                              {"B1", "10:15", "10:30", "Yes", "Lower secondary", "Break"},
                              {"P4", "10:30", "11:15", "No", "Lower secondary", "P4"}};
  for (int i = 0; i < 5; ++i)
    b.row("periods", 2 + i,
          {{"period_id", S(periods[i][0])}, {"order", I(i + 1)}, {"label", S(periods[i][5])},
           {"start_time", S(periods[i][1])}, {"end_time", S(periods[i][2])}, {"is_break", S(periods[i][3])},
           {"applies_to", S(periods[i][4])}});
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}});
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Eva")}, {"abbreviation", S("EV")}});
  b.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
  b.row("subjects", 3, {{"subject_id", S("LEN")}, {"name", S("Language")}, {"abbreviation", S("LE")}});
  if (rooms)
    for (int i = 1; i <= 5; ++i) {
      const std::string id = "R" + std::to_string(i);
      b.row("rooms", 1 + i, {{"room_id", S(id.c_str())}, {"name", S(("Room " + std::to_string(i)).c_str())},
                             {"abbreviation", S(id.c_str())}, {"type", S("Standard")}});
    }
  const char* sections[][5] = {{"5.A", "Primary", "5", "A", "R1"},
                               {"5.B", "Primary", "5", "B", "R2"},
                               {"5.C", "Primary", "5", "C", "R3"},
                               {"5.D", "Primary", "5", "D", "R4"},
                               {"7.A", "Lower secondary", "7", "A", "R1"}};
  for (int i = 0; i < (rooms ? 5 : 0); ++i)
    b.row("sections", 2 + i, {{"section_id", S(sections[i][0])}, {"level", S(sections[i][1])},
                              {"grade_name", S(sections[i][2])}, {"section", S(sections[i][3])},
                              {"homeroom_id", S(sections[i][4])}});
  if (!rooms) {
    fs::create_directories(path.parent_path());
    b.workbook().save(path);
    return path;
  }
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("5.A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T1")}, {"weekly_periods", I(3)}, {"block_length", I(1)}, {"is_split", S("No")}});
  b.row("lessons", 3, {{"lesson_id", S("L2")}, {"section_id", S("5.B")}, {"subject_id", S("LEN")},
                       {"teacher_id", S("T2")}, {"weekly_periods", I(1)}, {"block_length", I(1)}, {"is_split", S("No")}});
  b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("5.C")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T1")}, {"weekly_periods", I(2)}, {"block_length", I(1)}, {"is_split", S("Yes")},
                       {"group_1_label", S("G1")}, {"group_2_label", S("G2")}, {"aux_subject_id", S("LEN")},
                       {"aux_teacher_id", S("T2")}});
  fs::create_directories(path.parent_path());
  b.workbook().save(path);
  return path;
}

// The rows of a sheet of a saved workbook, read by openpyxl, as heading -> value text.
std::vector<std::map<std::string, std::string>> rows_of(const fs::path& path, const std::string& sheet) {
  const auto run = test_support::run_python(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
rows = list(ws.iter_rows(values_only=True))
head = ["" if v is None else str(v) for v in rows[0]]
out = []
for row in rows[1:]:
    if any(v is not None for v in row):
        out.append({h: ("" if v is None else str(v)) for h, v in zip(head, row) if h})
print(json.dumps(out))
)",
                                            {path.string(), sheet});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::map<std::string, std::string>> out;
  if (run.status != 0) return out;
  for (const auto& row : nlohmann::json::parse(run.out)) out.push_back(row.get<std::map<std::string, std::string>>());
  return out;
}

std::string input_hash(const fs::path& path) {
  const auto run = test_support::run_dev({"hash", path.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? nlohmann::json::parse(run.out).value("input_hash", "") : "";
}

class GradesClassesTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::widgets::message::responder = [this](const std::string& title, const std::string& message,
                                             const std::vector<std::string>& answers) -> std::optional<std::string> {
      questions.push_back(title + " | " + message);
      return answers.empty() ? std::nullopt : std::optional<std::string>(answer == "ok" ? answers.back() : answer);
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1600x900+0+0");
    app = std::make_unique<ui::app::App>(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("grades_classes"));
    ASSERT_NE(subview, nullptr);
    screen = std::dynamic_pointer_cast<ui::views::GradesClassesView>(subview->screen());
    ASSERT_NE(screen, nullptr);
  }
  void TearDown() override {
    screen.reset();
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    core::i18n::reset_for_tests();
    GuiTest::TearDown();
  }

  void open(const fs::path& path) {
    ASSERT_TRUE(app->files->open_path(path, false));
    ASSERT_TRUE(app->project.is_open());
    in().update();
  }
  // Shows the screen with the sections selected in the roster, as the user would pick them.
  void pick(const std::vector<std::string>& ids) {
    ASSERT_TRUE(app->show_section(ids.front()));
    screen->tree().selection_set(ids);
    in().update();
    ASSERT_EQ(screen->selected_ids(), ids);
  }
  ui::views::AssignList& list() { return screen->panel()->list(); }
  std::size_t batches() { return app->project.batches().size(); }
  std::string column(const char* sheet, const char* key) {
    return t(std::string("excel.columns.") + sheet + "." + key);
  }

  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::SchoolSetupView* setup = nullptr;
  std::shared_ptr<ui::views::GradesClassesView> screen;
  std::vector<std::string> questions;
  std::string answer = "cancel";
  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
};

TEST_F(GradesClassesTest, TheWindowReachesTheScreenThroughTheSetupArea) {
  const fs::path path = write_grades(files.path() / "grades.pelantro.xlsx");
  open(path);

  // A section shown from elsewhere: the grades sub-tab, the row selected and inspected.
  ASSERT_TRUE(app->show_section("5.C"));
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup->current_subtab(), "grades_classes");
  EXPECT_EQ(screen->selected_ids(), std::vector<std::string>{"5.C"});
  EXPECT_EQ(screen->selected_id, "5.C");
  EXPECT_FALSE(app->show_entity("grades_classes", "9.Z"));
  // A search that hides the row gives way.
  screen->search_var().set("7.");
  in().update();
  ASSERT_TRUE(app->show_entity("grades_classes", "5.B"));
  EXPECT_EQ(screen->selected_ids(), std::vector<std::string>{"5.B"});

  // A class shown from another screen: its section, then its row focused in the centre.
  const cp::SchoolClass maths = cp::of_grade(*app->project.data(), "5.A").front();
  ASSERT_TRUE(app->show_class("5.A", maths.key()));
  EXPECT_EQ(screen->focus_key(), maths.key());
  EXPECT_EQ(screen->panel()->detail().shown().periods, 3);

  // The status bar's checks are the screen's, with the figures of the data.
  std::vector<std::string> texts;
  for (const auto& check : setup->status_checks()) texts.push_back(check().text);
  std::vector<std::string> expected;
  for (const auto& check : gc::status_checks(*app->project.data())) expected.push_back(check().text);
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(texts.size(), 3u);

  // The edit keys reach the screen's history: a tick taken back with the window's undo key.
  pick({"5.B"});
  ASSERT_TRUE(list().model().toggle(std::string(gc::SUBJECT) + "MAT"));
  in().update();
  ASSERT_EQ(batches(), 1u);
  ASSERT_EQ(cp::of_grade(*app->project.data(), "5.B").size(), 2u);
  window.focus_force();
  in().update();
  EXPECT_TRUE(setup->handle_key("undo"));
  EXPECT_EQ(cp::of_grade(*app->project.data(), "5.B").size(), 1u);
  EXPECT_TRUE(setup->handle_key("redo"));
  EXPECT_EQ(cp::of_grade(*app->project.data(), "5.B").size(), 2u);

  // The language: the assign button and the centre follow it.
  EXPECT_EQ(screen->assign_button().cget_str("-text"), t("assign_teachers.button"));
  app->set_language("es");
  in().update();
  EXPECT_EQ(screen->assign_button().cget_str("-text"), core::i18n::translate("es", "assign_teachers.button"));
  EXPECT_FALSE(screen->assign_teachers());
}

TEST_F(GradesClassesTest, AddingASectionTakesTheNextLetterAndAFreeRoomElseSharesTheLeastUsedOne) {
  // Without rooms: the need-room message, nothing written.
  const fs::path bare = write_grades(files.path() / "bare.pelantro.xlsx", false);
  open(bare);
  const std::string before = input_hash(bare);
  app->select_tab("school_setup");
  setup->select_subtab("grades_classes");
  ASSERT_TRUE(setup->showing("grades_classes"));
  screen->add_button().call("invoke");
  in().update();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], t("catalog.grades_classes.add") + " | " + t("catalog.grades_classes.need_room"));
  EXPECT_EQ(batches(), 0u);
  app->project.save();
  EXPECT_EQ(input_hash(bare), before);

  // Grade "5" holds 5.A to 5.D: the new one is 5.E in the first room no section has as homeroom.
  const fs::path path = write_grades(files.path() / "grades.pelantro.xlsx");
  open(path);
  ASSERT_TRUE(app->show_section("5.D"));
  screen->add_button().call("invoke");
  in().update();
  EXPECT_EQ(batches(), 1u);
  EXPECT_EQ(screen->selected_id, "5.E");
  app->project.save();
  const auto rows = rows_of(path, t("excel.sheets.sections"));
  ASSERT_EQ(rows.size(), 6u);
  const auto& added = rows.back();
  EXPECT_EQ(added.at(column("sections", "section_id")), "5.E");
  EXPECT_EQ(added.at(column("sections", "section")), "E");
  EXPECT_EQ(added.at(column("sections", "grade_name")), "5");
  EXPECT_EQ(added.at(column("sections", "homeroom_id")), "R5");
  EXPECT_EQ(added.at(column("sections", "short_name")), core::short_names::suggest("5", "E"));

  // Every room is a section's homeroom now: the next add still adds, 5.F in the room homing the
  // fewest sections (R1 homes two, R2 one), and says so.
  questions.clear();
  const std::size_t written = batches();
  screen->add_button().call("invoke");
  in().update();
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(batches(), written + 1);
  EXPECT_EQ(screen->selected_id, "5.F");
  EXPECT_EQ(app->toast->text(), core::i18n::tn("catalog.grades_classes.shared_standard_homeroom", 1, {{"room", "Room 2"}}));
  app->project.save();
  const auto again = rows_of(path, t("excel.sheets.sections"));
  ASSERT_EQ(again.size(), 7u);
  EXPECT_EQ(again.back().at(column("sections", "section_id")), "5.F");
  EXPECT_EQ(again.back().at(column("sections", "homeroom_id")), "R2");
}

TEST_F(GradesClassesTest, APrimarySectionsWeekLocksThePeriodsOfOtherLevels) {
  const fs::path path = write_grades(files.path() / "grades.pelantro.xlsx");
  open(path);
  ASSERT_TRUE(app->show_section("5.A"));
  ag::GridModel& grid = screen->availability_grid()->model();
  const ag::SlotSet expected{{"mon", "B1"}, {"mon", "P4"}, {"tue", "B1"}, {"tue", "P4"}};
  EXPECT_EQ(grid.locked(), expected);
  screen->mode_switch()->invoke(std::string(ag::EDIT));
  in().update();
  const auto blocked = grid.blocked();
  const ag::Box box = grid.cell_box("mon", "P4");
  grid.press((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
  grid.release();
  in().update();
  EXPECT_EQ(grid.blocked(), blocked);
  EXPECT_EQ(batches(), 0u);
  // A period for every level is not locked: the same click there blocks it.
  const ag::Box free = grid.cell_box("mon", "P2");
  grid.press((free.x0 + free.x1) / 2, (free.y0 + free.y1) / 2);
  grid.release();
  in().update();
  EXPECT_EQ(batches(), 1u);
  // Lower secondary's own periods stay open for it.
  ASSERT_TRUE(app->show_section("7.A"));
  EXPECT_TRUE(screen->availability_grid()->model().locked().empty());
}

TEST_F(GradesClassesTest, TickingAMixedSubjectAddsItWhereItLacksInOneEdit) {
  const fs::path path = write_grades(files.path() / "grades.pelantro.xlsx");
  open(path);
  pick({"5.A", "5.B"});
  const std::string maths = std::string(gc::SUBJECT) + "MAT";
  EXPECT_EQ(list().model().state(maths), std::string(ui::views::assign_list::MIXED));
  const cp::Suggestion suggested = cp::suggestion(*app->project.data(), "5.B", "MAT");
  const std::size_t lessons = rows_of(path, t("excel.sheets.lessons")).size();

  ASSERT_TRUE(list().model().toggle(maths));
  in().update();
  EXPECT_EQ(batches(), 1u);
  EXPECT_EQ(list().model().state(maths), std::string(ui::views::assign_list::ON));
  EXPECT_EQ(screen->focus_key(), maths);
  app->project.save();
  const auto rows = rows_of(path, t("excel.sheets.lessons"));
  ASSERT_EQ(rows.size(), lessons + 1);
  const auto& added = rows.back();
  EXPECT_EQ(added.at(column("lessons", "section_id")), "5.B");
  EXPECT_EQ(added.at(column("lessons", "subject_id")), "MAT");
  EXPECT_EQ(added.at(column("lessons", "weekly_periods")), std::to_string(suggested.periods));
  EXPECT_EQ(added.at(column("lessons", "teacher_id")), suggested.teacher_id);
  // Ana is the one teacher of Maths, and 5.A, of the same grade, has it in three periods.
  EXPECT_EQ(suggested.periods, 3);
  EXPECT_EQ(suggested.teacher_id, "T1");

  // One section and a subject row: the new class's row takes the focus.
  pick({"5.D"});
  EXPECT_EQ(list().model().state(std::string(gc::SUBJECT) + "LEN"), std::string(ui::views::assign_list::OFF));
  ASSERT_TRUE(list().model().toggle(std::string(gc::SUBJECT) + "LEN"));
  in().update();
  EXPECT_EQ(batches(), 1u);  // saving began a new history
  const auto language = cp::of_grade(*app->project.data(), "5.D");
  ASSERT_EQ(language.size(), 1u);
  EXPECT_EQ(screen->focus_key(), language.front().key());
  EXPECT_EQ(list().model().focused(), language.front().key());
}

TEST_F(GradesClassesTest, OthersUnfoldTheTeacherListAndOpenItAgain) {
  const fs::path path = write_grades(files.path() / "grades.pelantro.xlsx");
  open(path);
  pick({"5.A"});
  const std::string key = cp::of_grade(*app->project.data(), "5.A").front().key();
  ASSERT_TRUE(screen->focus_class_row(key));
  ui::views::PickList& teachers = screen->panel()->detail().other();
  const auto values = [&teachers] {
    std::vector<std::string> out;
    for (const auto& option : teachers.options()) out.push_back(option.value.value_or("(none)"));
    return out;
  };
  EXPECT_EQ(values(), (std::vector<std::string>{"T1", "*", "", std::string(gc::OTHERS)}));

  ASSERT_TRUE(teachers.choose(std::string(gc::OTHERS)));
  EXPECT_TRUE(screen->showing_others());
  in().call({"update", "idletasks"});
  ASSERT_TRUE(teachers.is_open());
  EXPECT_TRUE(teachers.popup()->ismapped());
  // Eva and Luis, by name, behind the separator; nothing was written.
  EXPECT_EQ(values(), (std::vector<std::string>{"T1", "*", "", std::string(gc::OTHERS_SEPARATOR), "T3", "T2"}));
  EXPECT_EQ(batches(), 0u);
  teachers.close();

  // Another row focused folds them again.
  ASSERT_TRUE(screen->focus_class_row(std::string(gc::SUBJECT) + "LEN"));
  EXPECT_FALSE(screen->showing_others());
  ASSERT_TRUE(screen->focus_class_row(key));
  EXPECT_EQ(values().back(), std::string(gc::OTHERS));

  // A teacher who cannot teach Maths is asked about; "*" is set without a question.
  ASSERT_TRUE(teachers.choose(std::string("*")));
  in().update();
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(batches(), 1u);
  EXPECT_EQ(cp::of_grade(*app->project.data(), "5.A").front().teacher_id, "*");

  // Ana for 5.C's Language group, beside her own Maths group: asked about the subject, then refused
  // with the reason, nothing written.
  pick({"5.C"});
  ASSERT_TRUE(screen->focus_class_row("L3/2"));
  ASSERT_TRUE(teachers.choose(std::string(gc::OTHERS)));
  in().update();
  answer = "ok";
  ASSERT_TRUE(teachers.choose(std::string("T1")));
  in().update();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].find(t("classes.capability_title")), 0u) << questions[0];
  EXPECT_EQ(questions[1].find(t("classes.not_changed_title")), 0u) << questions[1];
  EXPECT_EQ(batches(), 1u);
  EXPECT_EQ(cp::of_grade(*app->project.data(), "5.C").back().teacher_id, "T2");
  EXPECT_EQ(teachers.value(), std::optional<std::string>("T2"));
}

TEST_F(GradesClassesTest, UntickingASplitClassAsksFirstAndRemovesBothGroupsInOneEdit) {
  app->files->open_demo("advanced");
  ASSERT_TRUE(app->project.is_open());
  const fs::path path = files.path() / "advanced.pelantro.xlsx";
  app->project.save_as(path);
  in().update();
  // The first section with a split class, and the row of its first group.
  std::string section;
  cp::SchoolClass split;
  for (const auto& item : cp::classes(*app->project.data()))
    if (item.group == cp::GROUP_1) {
      section = item.section_id;
      split = item;
      break;
    }
  ASSERT_FALSE(section.empty()) << "the advanced demo has split classes";
  const std::string label = gc::grade_label(*app->project.data(), section);
  pick({section});
  ASSERT_NE(std::find(list().model().visible().begin(), list().model().visible().end(), split.key()),
            list().model().visible().end());
  const std::string before = input_hash(path);

  answer = "cancel";
  ASSERT_TRUE(list().model().toggle(split.key()));
  in().update();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(label), std::string::npos) << questions[0];
  EXPECT_EQ(questions[0].find(t("classes.remove_title")), 0u);
  EXPECT_EQ(batches(), 0u);
  app->project.save();
  EXPECT_EQ(input_hash(path), before);

  answer = "ok";
  ASSERT_TRUE(list().model().toggle(split.key()));
  in().update();
  EXPECT_EQ(batches(), 1u);
  for (const auto& item : cp::of_grade(*app->project.data(), section))
    EXPECT_NE(item.first_row, split.first_row) << "group " << item.group << " of the split lesson is still there";
  app->project.save();
  for (const auto& row : rows_of(path, t("excel.sheets.lessons")))
    EXPECT_NE(row.at(column("lessons", "lesson_id")), split.first_row);
}

}  // namespace grades_classes_test
