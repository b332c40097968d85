// The class editor on screen, through the test host screen over a small project written here: a
// number typed for one row stays with that row when another is pressed, the partner outline and
// the week glow follow the focus, the detail's commands write one edit a command into the real
// file, and the lost-lessons question names the block the edit shelves.
#include "ui/views/class_editing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/dialogs/message.hpp"
#include "ui/widgets/assign_list.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/class_panel.hpp"

// A named namespace: the test programs join translation units in batches.
namespace class_editing_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace fs = std::filesystem;
namespace ce = ui::views::class_editing;
using workbook_fixture::I;
using workbook_fixture::S;

// Three sections S1..S3 over Monday to Wednesday, four periods. Art is taught as one double in
// each section by Ana; S1 also has Maths in four singles (Luis), Language in two (Eva) and a split
// Physics / Chemistry lesson (Luis and Eva). Every block is placed.
fs::path write_classes(const fs::path& path) {
  workbook_fixture::Book b;
  b.setting("school_name", S("Escuela")).setting("school_year", I(2026)).setting("school_days", S("mon, tue, wed"));
  for (int i = 0; i < 4; ++i) {
    const std::string id = "P" + std::to_string(i + 1);
    const std::string hour = (8 + i < 10 ? "0" : "") + std::to_string(8 + i);
    const std::string start = hour + ":00", end = hour + ":45";
    b.row("periods", 2 + i,
          {{"period_id", S(id.c_str())}, {"order", I(i + 1)}, {"label", S(id.c_str())}, {"start_time", S(start.c_str())},
           {"end_time", S(end.c_str())}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  }
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}, {"contract_hours", I(20)}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}});
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Eva")}, {"abbreviation", S("EV")}});
  const char* subjects[][2] = {{"ART", "Art"}, {"MAT", "Maths"}, {"LEN", "Language"}, {"PHY", "Physics"}, {"CHE", "Chemistry"}};
  for (int i = 0; i < 5; ++i)
    b.row("subjects", 2 + i, {{"subject_id", S(subjects[i][0])}, {"name", S(subjects[i][1])}, {"abbreviation", S(subjects[i][0])}});
  for (int i = 1; i <= 3; ++i) {
    const std::string id = "R" + std::to_string(i);
    b.row("rooms", 1 + i, {{"room_id", S(id.c_str())}, {"name", S(("Room " + std::to_string(i)).c_str())},
                           {"abbreviation", S(id.c_str())}, {"type", S("Standard")}});
    const std::string section = "S" + std::to_string(i);
    b.row("sections", 1 + i, {{"section_id", S(section.c_str())}, {"level", S("Primary")}, {"grade_name", S("First")},
                              {"section", S(section.c_str())}, {"homeroom_id", S(id.c_str())}});
  }
  const auto lesson = [&b](std::uint32_t row, const char* id, const char* section, const char* subject, const char* teacher,
                           std::int64_t weekly, std::int64_t length) {
    b.row("lessons", row, {{"lesson_id", S(id)}, {"section_id", S(section)}, {"subject_id", S(subject)},
                           {"teacher_id", S(teacher)}, {"weekly_periods", I(weekly)}, {"block_length", I(length)},
                           {"is_split", S("No")}});
  };
  lesson(2, "A1", "S1", "ART", "T1", 2, 2);
  lesson(3, "A2", "S2", "ART", "T1", 2, 2);
  lesson(4, "A3", "S3", "ART", "T1", 2, 2);
  lesson(5, "M1", "S1", "MAT", "T2", 4, 1);
  lesson(6, "L1", "S1", "LEN", "T3", 2, 1);
  lesson(7, "SP", "S1", "PHY", "T2", 1, 1);
  b.row("lessons", 7, {{"is_split", S("Yes")}, {"group_1_label", S("Group A")}, {"group_2_label", S("Group B")},
                       {"aux_teacher_id", S("T3")}, {"aux_subject_id", S("CHE")}, {"room_id", S("R2")},
                       {"aux_room_id", S("R3")}});
  core::xlsx::Sheet& grid = *b.workbook().find_sheet(core::excel_schema::GRID_SHEET);
  const char* placed[][5] = {{"A1#1", "mon", "P1", "R1", ""}, {"A2#1", "mon", "P3", "R2", ""},
                             {"A3#1", "tue", "P3", "R3", ""}, {"M1#1", "tue", "P1", "R1", ""},
                             {"M1#2", "wed", "P3", "R1", ""}, {"M1#3", "mon", "P3", "R1", ""},
                             {"M1#4", "mon", "P4", "R1", ""}, {"L1#1", "tue", "P2", "R1", ""},
                             {"L1#2", "wed", "P1", "R1", ""}, {"SP#1", "wed", "P2", "R2", "R3"}};
  std::uint32_t row = 2;
  for (const auto& p : placed) {
    for (std::uint32_t c = 0; c < 4; ++c) grid.set_value(row, c + 1, S(p[c]));
    if (*p[4]) grid.set_value(row, 5, S(p[4]));
    ++row;
  }
  fs::create_directories(path.parent_path());
  b.workbook().save(path);
  // Stored for exactly this data, so that the timetable is the project's.
  const std::string hash = core::excel_io::load_workbook(path).source.current_hash;
  core::xlsx::Sheet& meta = *b.workbook().find_sheet(core::excel_schema::META_SHEET);
  std::uint32_t key_row = 1;
  for (; key_row <= meta.extent().last_row; ++key_row) {
    const core::xlsx::Value key = meta.value(key_row, 1);
    if (const auto* text = std::get_if<std::string>(&key); text && *text == "input_hash") break;
  }
  meta.set_value(key_row, 1, S("input_hash"));
  meta.set_value(key_row, 2, core::xlsx::Value{hash});
  b.workbook().save(path);
  return path;
}

// Every cell value of every sheet but the program's hidden ones, as "sheet!A1=value" lines.
std::set<std::string> cells_of(const fs::path& path) {
  const auto run = test_support::run_python(R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    if sheet.title.startswith('_PELANTRO'):
        continue
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(f'{sheet.title}!{cell.coordinate}={cell.value!r}')
)",
                                            {path.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<std::string> out;
  std::size_t start = 0;
  for (std::size_t end = run.out.find('\n'); end != std::string::npos; start = end + 1, end = run.out.find('\n', start))
    out.insert(run.out.substr(start, end - start));
  return out;
}

std::vector<std::string> only_in(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

class ClassEditingTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    in().root().focus_force();
    top.focus_force();
    path = write_classes(files.path() / "classes.pelantro.xlsx");
    project.open(path);
    ASSERT_TRUE(project.displaced().empty());
    ASSERT_EQ(project.placements().size(), 10u);
  }
  void TearDown() override {
    ui::dialogs::message::responder = nullptr;
    KitTest::TearDown();
  }

  std::shared_ptr<class_host::Screen> make() {
    top.set_geometry("1400x800+0+0");
    auto screen = ui::views::make_screen<class_host::Screen>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    EXPECT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == 1400; }));
    in().update();
    return screen;
  }

  // Selects the sections in the roster as the user would.
  void select(class_host::Screen& screen, const std::vector<std::string>& ids) {
    screen.tree().selection_set(ids);
    in().update();
  }

  // Presses the row of `key` in the centre's list, past its tick box.
  void press_row(class_host::Screen& screen, const std::string& key) {
    ui::widgets::AssignList& list = screen.panel()->list();
    const std::vector<std::string> shown = list.model().visible();
    const auto at = std::find(shown.begin(), shown.end(), key);
    ASSERT_NE(at, shown.end()) << key;
    const int row = list.model().row_px();
    list.canvas().event_generate("<Button-1>",
                                 {.x = 120, .y = static_cast<int>(at - shown.begin()) * row + row / 2, .button = 1});
  }

  std::int64_t periods_of(const std::string& lesson) {
    for (const auto& l : project.data()->lessons)
      if (l->id == lesson) return l->weekly_periods;
    return -1;
  }

  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  fs::path path;
  pj::Project project;
  class_host::Host host;
};

TEST_F(ClassEditingTest, ATypedNumberStaysWithItsRowWhenAnotherIsPressed) {
  auto screen = make();
  select(*screen, {"S1"});
  ui::widgets::ClassDetail& detail = screen->panel()->detail();
  ASSERT_TRUE(screen->focus_class_row("subject:LEN"));
  EXPECT_EQ(detail.shown().periods, 2);
  ASSERT_TRUE(detail.edit_periods());
  const tk::Entry entry = *detail.periods_editor();
  entry.focus_force();
  in().update();
  entry.call("delete", {0, "end"});
  entry.call("insert", {0, "6"});

  press_row(*screen, "subject:MAT");
  in().update();
  EXPECT_FALSE(detail.periods_editor());
  EXPECT_EQ(periods_of("L1"), 6);  // Language, the row typed on
  EXPECT_EQ(periods_of("M1"), 4);  // Maths, the row pressed, as it was
  EXPECT_EQ(screen->focus_key(), "subject:MAT");
  EXPECT_EQ(detail.shown().periods, 4);
  EXPECT_EQ(host.edits, 1);
}

TEST_F(ClassEditingTest, PartnerOutlineGlowAndPicksFollowTheFocus) {
  auto screen = make();
  select(*screen, {"S1"});
  ui::widgets::AssignList& list = screen->panel()->list();
  const ui::widgets::availability_grid::GridModel& grid = screen->availability_grid()->model();

  ASSERT_TRUE(screen->focus_class_row("subject:PHY"));
  EXPECT_EQ(list.model().partner(), "subject:CHE");
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  EXPECT_EQ(list.model().partner(), std::nullopt);
  // Maths of S1 alone: its four single periods glow.
  std::set<std::string> glowing;
  for (const auto& [slot, parts] : grid.highlight()) glowing.insert(slot.day + " " + slot.period);
  EXPECT_EQ(glowing, (std::set<std::string>{"mon P3", "mon P4", "tue P1", "wed P3"}));

  // A pick of Language in the week focuses its row, even when the search hides it.
  list.search_var().set("Art");
  in().update();
  screen->cell_selected({"tue", "P2"}, 3);
  in().update();
  EXPECT_EQ(screen->focus_key(), "subject:LEN");
  EXPECT_EQ(list.search_var().get(), "");
  EXPECT_EQ(grid.highlight().size(), 2u);

  // Two sections selected: the Maths row still stands for one class, but nothing glows.
  select(*screen, {"S1", "S2"});
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  EXPECT_TRUE(std::holds_alternative<std::vector<core::class_plan::SchoolClass>>(screen->class_targets()));
  EXPECT_TRUE(grid.highlight().empty());
  ASSERT_TRUE(screen->focus_class_row("subject:ART"));
  EXPECT_EQ(screen->panel()->detail().shown().split_tip, core::i18n::t("split.one_grade_tip"));

  // The grades screen is asked for the class by its section and key.
  EXPECT_TRUE(screen->show_in_grades(std::get<std::vector<core::class_plan::SchoolClass>>(screen->class_targets()).front()));
  EXPECT_EQ(host.shown_classes, (std::vector<std::string>{"S1 A1"}));
}

TEST_F(ClassEditingTest, OneStepOverThreeSectionsIsOneEditOfTheirLessonsOnly) {
  auto screen = make();
  project.save();
  const std::set<std::string> before = cells_of(path);
  select(*screen, {"S1", "S2", "S3"});
  ASSERT_TRUE(screen->focus_class_row("subject:ART"));
  int questions = 0;
  ui::dialogs::message::responder = [&](const std::string&, const std::string&, const std::vector<std::string>&) {
    ++questions;
    return std::optional<std::string>("go");
  };
  screen->step_periods(+1);
  in().update();
  EXPECT_EQ(questions, 0);  // the new doubles are unplaced; nothing placed is lost
  EXPECT_EQ(project.batches().size(), 1u);
  for (const char* id : {"A1", "A2", "A3"}) EXPECT_EQ(periods_of(id), 4) << id;
  EXPECT_EQ(screen->panel()->detail().shown().periods, 4);
  // One undo takes the three classes back; redone, the edit is saved.
  ASSERT_TRUE(project.undo_data());
  in().update();
  for (const char* id : {"A1", "A2", "A3"}) EXPECT_EQ(periods_of(id), 2) << id;
  EXPECT_EQ(screen->panel()->detail().shown().periods, 2);
  ASSERT_TRUE(project.redo_data());
  in().update();
  project.save();
  const std::set<std::string> after = cells_of(path);
  // The weekly periods of the three Art rows, and nothing else.
  const std::vector<std::string> gone = only_in(before, after), added = only_in(after, before);
  ASSERT_EQ(gone.size(), 3u);
  ASSERT_EQ(added.size(), 3u);
  const std::string column = workbook_fixture::aliases().sheets.alias("lessons", "en") + "!" +
                             std::string(1, static_cast<char>('A' + workbook_fixture::Book::column("lessons", "weekly_periods") - 1));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gone[i], column + std::to_string(i + 2) + "=2");
    EXPECT_EQ(added[i], column + std::to_string(i + 2) + "=4");
  }
}

TEST_F(ClassEditingTest, TheQuestionNamesTheBlockTheEditShelves) {
  auto screen = make();
  select(*screen, {"S1"});
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  const core::SchoolData before = *project.data();  // the records are shared, not copied
  std::vector<std::string> questions;
  std::string answer = "cancel";
  ui::dialogs::message::responder = [&](const std::string& title, const std::string& text, const std::vector<std::string>& answers) {
    questions.push_back(title + "\n" + text);
    EXPECT_EQ(answers, (std::vector<std::string>{"cancel", "go"}));
    return std::optional<std::string>(answer);
  };
  // Four singles become two doubles in place: M1#3 and M1#4 go, and M1#1, on Tuesday's first
  // period, would now run into Language. Declined first: nothing is written.
  screen->choose_form("doubles");
  in().update();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(project.batches().empty());
  EXPECT_EQ(screen->panel()->detail().shown().form, "singles");

  answer = "go";
  screen->choose_form("doubles");
  in().update();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(project.batches().size(), 1u);
  // Shelved: the stored placements left out whose blocks still exist (M1#3 and M1#4 are gone).
  std::set<std::string> shelved;
  std::set<std::string> blocks;
  for (const auto& block : project.data()->blocks()) blocks.insert(block.id);
  for (const auto& placement : project.displaced())
    if (blocks.count(placement->block_id)) shelved.insert(placement->block_id);
  EXPECT_EQ(shelved, (std::set<std::string>{"M1#1"}));
  EXPECT_EQ(questions[1], core::i18n::t("classes.lose_title") + "\n" + ce::leaving_text(before, {"M1#3", "M1#4"}, shelved));
  EXPECT_EQ(periods_of("M1"), 4);
  EXPECT_EQ(screen->panel()->detail().shown().form, "doubles");
  // The cells where the lost lessons stood flash in the week.
  EXPECT_TRUE(screen->availability_grid()->flash_pending());
}

}  // namespace class_editing_test
