// The class editor on screen, through the test host screen over a small project written here: a
// number typed for one row stays with that row when another is pressed, the partner outline and
// the week glow follow the focus, the detail's commands write one edit a command into the real
// file, and the lost-lessons question names the block the edit shelves.
#include "ui/views/class_editing/class_editing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/split_demo.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/class_editing/split_class.hpp"
#include "ui/views/subjects/subjects.hpp"
#include "ui/views/teachers/teachers.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"

// A named namespace: the test programs join translation units in batches.
namespace class_editing_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace fs = std::filesystem;
namespace ce = ui::views::class_editing;
using workbook_fixture::I;
using workbook_fixture::S;

// Three sections S1..S3 over Monday to Wednesday, four periods. Art is taught as one double in
// each section by Ana; S1 also has Maths in four singles (Luis), Language in two (Eva, who declares
// "CHE, LEN") and a split Physics / Chemistry lesson (Luis and Eva). Every block is placed. S3
// also has Maths in two singles without a teacher, unplaced.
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
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Eva")}, {"abbreviation", S("EV")},
                        {"subjects_taught", S("CHE, LEN")}});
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
  lesson(8, "M2", "S3", "MAT", "", 2, 1);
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
    ui::widgets::message::responder = nullptr;
    ui::views::split_class::responder = nullptr;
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
    ui::views::AssignList& list = screen.panel()->list();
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
  ui::views::ClassDetail& detail = screen->panel()->detail();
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

// Before a save or a close the number being typed goes to its classes as leaving it would; one
// that is no number is refused with the reason the notice gives.
TEST_F(ClassEditingTest, ANumberBeingTypedCommitsBeforeTheWindowSavesOrCloses) {
  auto screen = make();
  select(*screen, {"S1"});
  ui::views::ClassDetail& detail = screen->panel()->detail();
  ASSERT_TRUE(screen->focus_class_row("subject:LEN"));
  const auto type = [&](const std::string& text) {
    ASSERT_TRUE(detail.edit_periods());
    detail.periods_editor()->call("delete", {0, "end"});
    detail.periods_editor()->call("insert", {0, text});
  };
  type("5");
  EXPECT_EQ(screen->commit_pending(), "");
  EXPECT_FALSE(detail.periods_editor());
  EXPECT_EQ(periods_of("L1"), 5);
  type("five");
  detail.periods_editor()->focus_force();
  in().update();
  EXPECT_EQ(screen->commit_pending(), core::i18n::t("classes.periods_not_number"));
  // The message tells the user to correct the text or to press Escape in it: the text is still
  // there, focused, and Escape puts the stored number back.
  ASSERT_TRUE(detail.periods_editor());
  EXPECT_EQ(detail.periods_editor()->get(), "five");
  in().update();
  EXPECT_EQ(in().focus()->path(), detail.periods_editor()->path());
  EXPECT_EQ(periods_of("L1"), 5);
  EXPECT_EQ(host.edits, 1);
  detail.periods_editor()->event_generate("<Escape>");
  in().update();
  EXPECT_FALSE(detail.periods_editor());
  EXPECT_EQ(periods_of("L1"), 5);
  EXPECT_EQ(detail.periods_value().cget_str("-text"), "5");
  // Nothing open: nothing to say.
  EXPECT_EQ(screen->commit_pending(), "");
}

// A form chosen while a number is being typed takes that number in that form, as one change of the
// class's own rows; a number it cannot take leaves everything as it was, the text still there to
// correct or to drop with Escape.
TEST_F(ClassEditingTest, AFormChosenWhileANumberIsTypedShapesThatNumberInOneChange) {
  auto screen = make();
  ui::views::ClassDetail& detail = screen->panel()->detail();
  const auto type = [&](const std::string& text) {
    ASSERT_TRUE(detail.edit_periods());
    const tk::Entry entry = *detail.periods_editor();
    entry.focus_force();
    in().update();
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, text});
  };
  const auto click_form = [&](const std::string& form) {
    detail.form().button(form).event_generate("<Button-1>");
    in().update();
  };
  const auto maths_of_s3 = [&] {
    for (const auto& item : core::class_plan::classes(*project.data()))
      if (item.section_id == "S3" && item.subject_id == "MAT") return item;
    ADD_FAILURE() << "no Maths in S3";
    return core::class_plan::SchoolClass{};
  };
  select(*screen, {"S3"});
  struct Case {
    const char* typed;
    const char* form;
    std::int64_t periods, doubles;
  };
  // Maths of S3: two singles, unplaced, in lesson M2.
  for (const Case& c : {Case{"6", "doubles", 6, 3}, Case{"5", "doubles", 5, 2}, Case{"7", "mixed", 7, 1},
                        Case{"4", "mixed", 4, 1}}) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.form);
    ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
    const std::size_t batches = project.batches().size();
    type(c.typed);
    click_form(c.form);
    EXPECT_FALSE(detail.periods_editor());
    const core::class_plan::SchoolClass item = maths_of_s3();
    EXPECT_EQ(std::make_pair(item.periods, item.doubles), std::make_pair(c.periods, c.doubles));
    EXPECT_EQ(item.rows().front(), "M2");  // the class's own row, reshaped
    EXPECT_EQ(project.batches().size(), batches + 1);
    EXPECT_EQ(detail.shown().periods, c.periods);
    EXPECT_EQ(detail.shown().form, std::string(item.form()));
    ASSERT_TRUE(project.undo_data());
    in().update();
    EXPECT_EQ(maths_of_s3().periods, 2);
  }

  // No number: nothing changes, the form stays the stored one and the text stays open.
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  const std::size_t batches = project.batches().size();
  type("abc");
  click_form("doubles");
  ASSERT_TRUE(detail.periods_editor());
  EXPECT_EQ(detail.periods_editor()->get(), "abc");
  EXPECT_EQ(detail.notice_text(), core::i18n::t("classes.periods_not_number"));
  EXPECT_EQ(detail.form().value(), "singles");
  EXPECT_EQ(project.batches().size(), batches);
  detail.periods_editor()->event_generate("<Escape>");
  in().update();
  EXPECT_FALSE(detail.periods_editor());
  EXPECT_EQ(maths_of_s3().periods, 2);

  // A split class takes no odd number of doubles: nothing changes, the number stays typed.
  select(*screen, {"S1"});
  ASSERT_TRUE(screen->focus_class_row("subject:PHY"));
  type("3");
  click_form("doubles");
  ASSERT_TRUE(detail.periods_editor());
  EXPECT_EQ(detail.periods_editor()->get(), "3");
  EXPECT_EQ(detail.notice_text(), core::i18n::tn("classes.periods_not_possible", 3));
  EXPECT_EQ(detail.form().value(), "singles");
  EXPECT_EQ(periods_of("SP"), 1);
  EXPECT_EQ(project.batches().size(), batches);

  // Saved and opened again, a shape chosen so reads back as written.
  detail.close_periods(false);
  select(*screen, {"S3"});
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  type("6");
  click_form("doubles");
  project.save();
  pj::Project again;
  again.open(path);
  for (const auto& item : core::class_plan::classes(*again.data())) {
    if (item.section_id == "S3" && item.subject_id == "MAT") {
      EXPECT_EQ(std::make_tuple(item.rows(), item.periods, item.doubles),
                std::make_tuple(std::vector<std::string>{"M2"}, std::int64_t{6}, std::int64_t{3}));
    }
  }
}

TEST_F(ClassEditingTest, PartnerOutlineGlowAndPicksFollowTheFocus) {
  auto screen = make();
  select(*screen, {"S1"});
  ui::views::AssignList& list = screen->panel()->list();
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
  ui::widgets::message::responder = [&](const std::string&, const std::string&, const std::vector<std::string>&) {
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
  ui::widgets::message::responder = [&](const std::string& title, const std::string& text, const std::vector<std::string>& answers) {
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

// The value of a cell of the lessons or teachers sheet in `cells` (repr as openpyxl gives it), ""
// for an empty cell.
std::string cell(const std::set<std::string>& cells, std::string_view sheet, std::uint32_t row, std::string_view column) {
  const std::string prefix = workbook_fixture::aliases().sheets.alias(sheet, "en") + "!" +
                             std::string(1, static_cast<char>('A' + workbook_fixture::Book::column(sheet, column) - 1)) +
                             std::to_string(row) + "=";
  const auto found = cells.lower_bound(prefix);
  return found != cells.end() && found->rfind(prefix, 0) == 0 ? found->substr(prefix.size()) : std::string();
}

TEST_F(ClassEditingTest, SplitOpensOnlyForOneClassThatCanBeSplit) {
  auto screen = make();
  namespace sc = ui::views::split_class;
  std::vector<sc::SplitModel> opened;
  sc::responder = [&](sc::SplitDialog& dialog) {
    opened.push_back(dialog.presenter().model());
    return sc::Answer{};
  };
  select(*screen, {"S1"});
  ASSERT_TRUE(screen->focus_class_row("subject:LEN"));
  screen->open_split();
  ASSERT_EQ(opened.size(), 1u);
  const sc::SplitModel& model = opened.front();
  EXPECT_EQ(model.title, core::i18n::t("split.title", {{"subject", "Language"}, {"grade", screen->grade_name_of("S1")}}));
  EXPECT_FALSE(model.editing);
  // The school's usual labels (those of its one labelled split lesson); group 2 as yet empty.
  EXPECT_EQ(model.groups, (core::class_plan::Groups{.label_1 = "Group A", .label_2 = "Group B", .subject_1 = "LEN",
                                                    .teacher_1 = "T3", .subject_2 = "LEN"}));
  EXPECT_EQ(model.presets.size(), 2u);
  EXPECT_EQ(model.legend, ce::load_legend());
  EXPECT_TRUE(project.batches().empty());  // cancelled

  // Several classes, a blocked screen, a class of singles and doubles: no dialog.
  select(*screen, {"S1", "S2"});
  ASSERT_TRUE(screen->focus_class_row("subject:ART"));
  screen->open_split();
  select(*screen, {"S1"});
  ASSERT_TRUE(screen->focus_class_row("subject:LEN"));
  project.begin_solve();
  screen->open_split();
  project.end_solve();
  ui::widgets::message::responder = [](const std::string&, const std::string&, const std::vector<std::string>&) {
    return std::optional<std::string>("go");
  };
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  screen->choose_form("mixed");
  ASSERT_EQ(project.batches().size(), 1u);
  ASSERT_TRUE(screen->focus_class_row("subject:MAT"));
  screen->open_split();
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ClassEditingTest, SplitSaveAndJoinWriteTheLessonRow) {
  auto screen = make();
  namespace sc = ui::views::split_class;
  screen->by_class = true;
  select(*screen, {"S2"});
  select(*screen, {"S1"});
  std::optional<sc::Answer> answer;
  sc::responder = [&](sc::SplitDialog&) { return *answer; };
  std::vector<std::string> questions;
  std::string reply = "cancel";
  ui::widgets::message::responder = [&](const std::string& title, const std::string&, const std::vector<std::string>&) {
    questions.push_back(title);
    return std::optional<std::string>(reply);
  };
  const std::uint32_t row = 6;  // L1, Language in S1

  ASSERT_TRUE(screen->focus_class_row("L1"));
  core::class_plan::Groups groups{.label_1 = "Boys", .label_2 = "Girls", .subject_1 = "LEN", .teacher_1 = "T3",
                                  .subject_2 = "LEN", .teacher_2 = "T2", .room_2 = "R3"};
  answer = sc::Answer{std::string(sc::SPLIT), groups};
  screen->open_split();
  EXPECT_TRUE(questions.empty());  // the preview has shown what the split costs
  EXPECT_EQ(screen->focus_key(), "L1/1");
  project.save();
  std::set<std::string> cells = cells_of(path);
  EXPECT_EQ(cell(cells, "lessons", row, "is_split"), "'Yes'");
  EXPECT_EQ(cell(cells, "lessons", row, "aux_teacher_id"), "'T2'");
  EXPECT_EQ(cell(cells, "lessons", row, "aux_room_id"), "'R3'");
  EXPECT_EQ(cell(cells, "lessons", row, "group_2_label"), "'Girls'");

  // Saved from group 2's row, the focus stays there.
  ASSERT_TRUE(screen->focus_class_row("L1/2"));
  groups.label_2 = "Others";
  answer = sc::Answer{std::string(sc::SAVE), groups};
  screen->open_split();
  EXPECT_EQ(screen->focus_key(), "L1/2");
  project.save();
  cells = cells_of(path);
  EXPECT_EQ(cell(cells, "lessons", row, "group_2_label"), "'Others'");

  // Join, declined at the question: the file stays as it is.
  answer = sc::Answer{std::string(sc::JOIN), groups};
  screen->open_split();
  ASSERT_EQ(questions, (std::vector<std::string>{core::i18n::t("split.join_title")}));
  project.save();
  EXPECT_EQ(cells_of(path), cells);
  // Accepted: one class again, focused.
  reply = "go";
  screen->open_split();
  EXPECT_EQ(screen->focus_key(), "L1");
  project.save();
  cells = cells_of(path);
  EXPECT_EQ(cell(cells, "lessons", row, "is_split"), "'No'");
  EXPECT_EQ(cell(cells, "lessons", row, "aux_teacher_id"), "");
  EXPECT_EQ(cell(cells, "lessons", row, "teacher_id"), "'T3'");
}

TEST_F(ClassEditingTest, HandingAClassOverByGrade) {
  auto screen = make();
  screen->by_class = true;
  screen->teacher_in_detail = "T1";  // Ana, who teaches no Maths yet
  select(*screen, {"S1", "S2", "S3"});
  ASSERT_TRUE(screen->focus_class_row("M1"));  // Maths of S1, Luis's
  std::vector<std::string> questions;
  std::string reply = "cancel";
  ui::widgets::message::responder = [&](const std::string& title, const std::string& text, const std::vector<std::string>&) {
    questions.push_back(title + "\n" + text);
    return std::optional<std::string>(reply);
  };
  screen->another_grade = tk::Widget::create(screen->widget(), "label", {{"-text", "another grade"}});

  // One menu for the screen however often it opens: free S3, taken S1, missing S2.
  screen->_another_grade_menu();
  const std::size_t children = screen->widget().children().size();
  for (int i = 0; i < 20; ++i) {
    screen->grade_menu().unpost();
    screen->_another_grade_menu();
  }
  EXPECT_EQ(screen->widget().children().size(), children);
  const tk::Menu& menu = screen->grade_menu();
  ASSERT_EQ(menu.entry_count(), 3);
  EXPECT_EQ(menu.entrycget(0, "-label").str(), core::i18n::t("classes.grade_free", {{"grade", screen->grade_label("S3")}}));
  EXPECT_EQ(menu.entrycget(1, "-label").str(),
            core::i18n::t("classes.grade_taken", {{"grade", screen->grade_label("S1")}, {"teacher", "Luis"}}));
  // The free class in S3 is Ana's without a question.
  menu.invoke(0);
  menu.unpost();
  in().call({"grab", "release", menu.path()});
  in().update();
  EXPECT_TRUE(questions.empty());
  ASSERT_EQ(project.batches().size(), 1u);
  const auto teacher_of = [this](const char* lesson) { return core::class_plan::lesson_of(*project.data(), std::string(lesson))->teacher_id; };
  EXPECT_EQ(teacher_of("M2"), "T1");

  // Taking S1 from Luis would shelve the two Monday blocks Ana's Art holds: one question, declined.
  project.save();
  const std::set<std::string> before = cells_of(path);
  const core::SchoolData data = *project.data();
  ASSERT_TRUE(screen->focus_class_row("M1"));
  EXPECT_FALSE(screen->give_in("S1"));
  const std::string replace = core::i18n::t(
      "catalog.teachers.replace", {{"grade", screen->grade_label("S1")}, {"other", "Luis"}, {"teacher", "Ana"}});
  ASSERT_EQ(questions, (std::vector<std::string>{
                           core::i18n::t("catalog.teachers.replace_title") + "\n" +
                           core::i18n::t("catalog.teachers.without_placed",
                                         {{"text", replace}, {"placed", ce::leaving_text(data, {}, {"M1#3", "M1#4"})}})}));
  project.save();
  EXPECT_EQ(cells_of(path), before);
  EXPECT_EQ(teacher_of("M1"), "T2");

  // S2 has no Maths: a class is made there and focused.
  EXPECT_TRUE(screen->give_in("S2"));
  std::optional<core::class_plan::SchoolClass> made;
  for (const auto& item : core::class_plan::of_teacher(*project.data(), "T1"))
    if (item.subject_id == "MAT" && item.section_id == "S2") made = item;
  ASSERT_TRUE(made);
  EXPECT_EQ(screen->focus_key(), made->key());
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(ClassEditingTest, UntickingASubjectLeavesItsClassesWithoutTeacher) {
  auto screen = make();
  select(*screen, {"S1"});
  std::vector<std::string> questions;
  ui::widgets::message::responder = [&](const std::string& title, const std::string& text, const std::vector<std::string>& answers) {
    questions.push_back(title + "\n" + text);
    EXPECT_EQ(answers, (std::vector<std::string>{"cancel", "remove"}));
    return std::optional<std::string>("remove");
  };
  // Eva declares "CHE, LEN", out of catalogue order: ticking one she has writes nothing.
  EXPECT_FALSE(screen->apply_center({{"LEN", true}}, {"T3"}));
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(project.batches().empty());

  // Chemistry she teaches only as group 2 of the split lesson, whose one block is placed.
  ASSERT_TRUE(screen->apply_center({{"CHE", false}}, {"T3"}));
  const std::string text = core::i18n::t(
      "catalog.teachers.without_placed",
      {{"text", core::i18n::tn("catalog.teachers.without_one", 1,
                               {{"teacher", "Eva"}, {"subject", "Chemistry"}, {"sections", screen->grade_label("S1")}, {"periods", 1}})},
       {"placed", core::i18n::tn("catalog.teachers.placed", 1)}});
  ASSERT_EQ(questions, (std::vector<std::string>{core::i18n::t("catalog.teachers.without_title") + "\n" + text}));
  EXPECT_NE(text.find("Eva"), std::string::npos);
  EXPECT_EQ(project.batches().size(), 1u);
  // One undo brings both back.
  ASSERT_TRUE(project.undo_data());
  const auto eva_and_sp = [this] {
    const core::SchoolData& data = *project.data();
    std::vector<std::string> taught;
    for (const auto& teacher : data.teachers)
      if (teacher->id == "T3") taught = teacher->subjects_taught;
    return std::make_pair(taught, core::class_plan::lesson_of(data, std::string("SP"))->aux_teacher_id.value_or(""));
  };
  EXPECT_EQ(eva_and_sp(), std::make_pair(std::vector<std::string>{"CHE", "LEN"}, std::string("T3")));
  ASSERT_TRUE(project.redo_data());
  EXPECT_EQ(eva_and_sp(), std::make_pair(std::vector<std::string>{"LEN"}, std::string()));
  project.save();
  const std::set<std::string> cells = cells_of(path);
  EXPECT_EQ(cell(cells, "teachers", 4, "subjects_taught"), "'LEN'");
  EXPECT_EQ(cell(cells, "lessons", 7, "aux_teacher_id"), "");
  EXPECT_EQ(cell(cells, "lessons", 7, "teacher_id"), "'T2'");
}

TEST_F(ClassEditingTest, GivingATeacherAsksWhenTheSubjectIsNewToThem) {
  auto screen = make();
  select(*screen, {"S1"});
  ASSERT_TRUE(screen->focus_class_row("subject:LEN"));  // Eva's Language
  const core::class_plan::SchoolClass item =
      std::get<std::vector<core::class_plan::SchoolClass>>(screen->class_targets()).front();
  std::vector<std::string> questions;
  std::string reply = "cancel";
  ui::widgets::message::responder = [&](const std::string& title, const std::string& text, const std::vector<std::string>&) {
    questions.push_back(title + "\n" + text);
    return std::optional<std::string>(reply);
  };
  // The class's own teacher: nothing asked, written or redrawn.
  const int details = screen->details;
  EXPECT_FALSE(screen->_give_teacher(item, "T3"));
  EXPECT_EQ(screen->details, details);
  EXPECT_TRUE(questions.empty());

  // Luis does not teach Language: refused, the detail is drawn again and nothing is written.
  EXPECT_FALSE(screen->_give_teacher(item, "T2"));
  ASSERT_EQ(questions, (std::vector<std::string>{
                           core::i18n::t("classes.capability_title") + "\n" +
                           core::i18n::t("classes.capability_text", {{"teacher", "Luis"}, {"subject", "Language"}})}));
  EXPECT_GT(screen->details, details);
  EXPECT_TRUE(project.batches().empty());

  reply = "go";
  EXPECT_TRUE(screen->_give_teacher(item, "T2"));
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_EQ(core::class_plan::lesson_of(*project.data(), std::string("L1"))->teacher_id, "T2");
  for (const auto& teacher : project.data()->teachers)
    if (teacher->id == "T2") {
      EXPECT_EQ(teacher->subjects_taught, (std::vector<std::string>{"LEN"}));
    }
}


// ---- hand-overs into a split class ------------------------------------------------------------------

// The screens' own roads to a hand-over, opened to the test.
class Teachers : public ui::views::TeachersView {
 public:
  using TeachersView::TeachersView;
  using ClassEditing::give_in;
};
class Subjects : public ui::views::SubjectsView {
 public:
  using SubjectsView::SubjectsView;
  using ClassEditing::give_in;
};

class ClassEditingSplitDemo : public gui_test::KitTest {
 protected:
  void TearDown() override {
    ui::widgets::message::responder = nullptr;
    KitTest::TearDown();
  }
  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
};

// On the advanced demo with LEC_0107 split between Kira (Computing) and Mira (Robotics), every road
// of the screens that gives Kira Robotics in D4.A refuses with the keyed reason and writes nothing.
TEST_F(ClassEditingSplitDemo, NoHandOverPutsOneTeacherOnBothGroups) {
  const fs::path path = files.path() / "split.pelantro.xlsx";
  const split_demo::Ids ids = split_demo::make(path);
  ASSERT_FALSE(ids.kira.empty());
  core::i18n::set_language("en");
  top.set_geometry("1600x900+0+0");
  pj::Project project;
  project.open(path);
  class_host::Host host;
  std::vector<std::string> told;
  ui::widgets::message::responder = [&told](const std::string& title, const std::string& text,
                                            const std::vector<std::string>&) -> std::optional<std::string> {
    told.push_back(title + "\n" + text);
    return std::nullopt;
  };
  const auto teachers = ui::views::make_screen<Teachers>(top, project, host);
  const auto subjects = ui::views::make_screen<Subjects>(top, project, host);
  // Kira in the teachers' roster, or Robotics in the subjects', with her Robotics class focused.
  const auto focus = [&](ui::views::ClassEditing& screen, const std::string& entity) {
    screen.widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
    screen.tree().selection_set({entity});
    screen.tree().event_generate("<<TreeviewSelect>>");
    in().update();
    screen.panel()->list().select_key(split_demo::MOVED);
    in().update();
    EXPECT_EQ(screen.focus_key(), split_demo::MOVED);
  };
  const auto done = [&](ui::views::ClassEditing& screen) {
    screen.widget().pack_forget();
    in().update();
  };
  struct Road {
    const char* name;
    std::function<void()> take;
  };
  const std::string section = split_demo::SECTION;
  const Road roads[] = {
      {"teachers: another section", [&] { focus(*teachers, ids.kira); EXPECT_FALSE(teachers->give_in(section)); done(*teachers); }},
      {"teachers: grade list", [&] { focus(*teachers, ids.kira); teachers->_choose_grade(section); done(*teachers); }},
      {"subjects: another section", [&] { focus(*subjects, split_demo::ROBOTICS); EXPECT_FALSE(subjects->give_in(section)); done(*subjects); }},
      {"subjects: grade chooser", [&] { focus(*subjects, split_demo::ROBOTICS); subjects->_choose_other(section); done(*subjects); }},
  };
  const std::string reason = core::i18n::t("classes.not_changed_title") + "\n" +
                             core::i18n::t("classes.error.same_teacher", {{"teacher", "Kira Lowther"}});
  const auto lesson = [&](const char* id) { return core::class_plan::lesson_of(*project.data(), std::string(id)); };
  for (const auto& road : roads) {
    told.clear();
    road.take();
    EXPECT_EQ(told, std::vector<std::string>{reason}) << road.name;
    EXPECT_TRUE(project.batches().empty()) << road.name;
    EXPECT_EQ(lesson(split_demo::LESSON)->teacher_id, ids.kira) << road.name;
    EXPECT_EQ(lesson(split_demo::LESSON)->aux_teacher_id, ids.mira) << road.name;
    EXPECT_EQ(lesson(split_demo::MOVED)->teacher_id, ids.kira) << road.name;
  }
  teachers->widget().destroy();
  subjects->widget().destroy();
}

}  // namespace class_editing_test
