// The teachers screen on screen: on the intermediate demo the centre for one and for two teachers
// and the avatar in the roster; on a small timetable written here, leaving a class, a MIXED tick
// for two teachers, the grade list and the another-grade link, and opening rows where they are
// taught, checked in the saved file. In the main window: the setup area's "teachers" entry, the
// import check's way of selecting a teacher, and a subject row opened in the grades screen.
#include "ui/views/teachers/teachers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/teacher_colors.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/changed_on_disk.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/school_day/school_day.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/message.hpp"

// A named namespace: the test programs join translation units in batches.
namespace teachers_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace tm = ui::views::teachers;
using core::i18n::t;
using core::i18n::tn;
using test_support::ScopedEnv;
using test_support::TempDir;
using workbook_fixture::I;
using workbook_fixture::S;

// Three sections S1..S3 over Monday to Wednesday, four periods; Ana teaches Art in every section,
// Luis Maths in S1 (placed) and S2 (not placed), Eva Language in S3 and S2 and declares
// "CHE, LEN" (out of catalogue order).
fs::path write_school(const fs::path& path) {
  workbook_fixture::Book b;
  b.setting("school_name", S("Escuela")).setting("school_year", I(2026)).setting("school_days", S("mon, tue, wed"));
  for (int i = 0; i < 4; ++i) {
    const std::string id = "P" + std::to_string(i + 1);
    const std::string hour = (8 + i < 10 ? "0" : "") + std::to_string(8 + i);
    b.row("periods", 2 + i,
          {{"period_id", S(id.c_str())}, {"order", I(i + 1)}, {"label", S(id.c_str())},
           {"start_time", S((hour + ":00").c_str())}, {"end_time", S((hour + ":45").c_str())}, {"is_break", S("No")},
           {"applies_to", S("All levels")}});
  }
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}, {"contract_hours", I(6)}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}});
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Eva")}, {"abbreviation", S("EV")},
                        {"subjects_taught", S("CHE, LEN")}});
  const char* subjects[][2] = {{"ART", "Art"}, {"MAT", "Maths"}, {"LEN", "Language"}, {"CHE", "Chemistry"}};
  for (int i = 0; i < 4; ++i)
    b.row("subjects", 2 + i, {{"subject_id", S(subjects[i][0])}, {"name", S(subjects[i][1])}, {"abbreviation", S(subjects[i][0])}});
  for (int i = 1; i <= 3; ++i) {
    const std::string room = "R" + std::to_string(i), section = "S" + std::to_string(i);
    b.row("rooms", 1 + i, {{"room_id", S(room.c_str())}, {"name", S(("Room " + std::to_string(i)).c_str())},
                           {"abbreviation", S(room.c_str())}, {"type", S("Standard")}});
    b.row("sections", 1 + i, {{"section_id", S(section.c_str())}, {"level", S("Primary")}, {"grade_name", S("First")},
                              {"section", S(section.c_str())}, {"homeroom_id", S(room.c_str())}});
  }
  std::uint32_t row = 2;
  const auto lesson = [&b, &row](const char* id, const char* section, const char* subject, const char* teacher,
                                 std::int64_t weekly) {
    b.row("lessons", row++, {{"lesson_id", S(id)}, {"section_id", S(section)}, {"subject_id", S(subject)},
                             {"teacher_id", S(teacher)}, {"weekly_periods", I(weekly)}, {"block_length", I(1)},
                             {"is_split", S("No")}});
  };
  lesson("A1", "S1", "ART", "T1", 2);
  lesson("A2", "S2", "ART", "T1", 2);
  lesson("A3", "S3", "ART", "T1", 2);
  lesson("M1", "S1", "MAT", "T2", 2);
  lesson("M2", "S2", "MAT", "T2", 2);
  lesson("L3", "S3", "LEN", "T3", 1);
  lesson("L2", "S2", "LEN", "T3", 1);
  core::xlsx::Sheet& grid = *b.workbook().find_sheet(core::excel_schema::GRID_SHEET);
  const char* placed[][4] = {{"M1#1", "mon", "P1", "R1"}, {"M1#2", "tue", "P1", "R1"}, {"A1#1", "wed", "P1", "R1"}};
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) grid.set_value(r + 2, c + 1, S(placed[r][c]));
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

// The saved file's teachers (id -> subjects taught as stored) and lessons (id -> teacher id), and
// the lessons as "section subject teacher" lines.
nlohmann::json saved(const fs::path& path) {
  const auto run = test_support::run_python(R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def rows(title, key, value):
    ws = wb[title]
    col = {c.value: i for i, c in enumerate(ws[1])}
    return {r[col[key]]: (r[col[value]] or "") for r in ws.iter_rows(min_row=2, values_only=True) if r[col[key]]}
ws = wb["Class plan"]
col = {c.value: i for i, c in enumerate(ws[1])}
classes = sorted(" ".join(r[col[k]] or "" for k in ("Section ID", "Subject ID", "Teacher ID"))
                 for r in ws.iter_rows(min_row=2, values_only=True) if r[col["Class ID"]])
print(json.dumps({"teachers": rows("Teachers", "Teacher ID", "Subjects taught"),
                  "lessons": rows("Class plan", "Class ID", "Teacher ID"), "classes": classes}))
)PY",
                                            {path.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

class TeachersScreen : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::widgets::message::responder = [this](const std::string& title, const std::string& text,
                                             const std::vector<std::string>& answers) -> std::optional<std::string> {
      questions.push_back({title, text});
      EXPECT_NE(std::find(answers.begin(), answers.end(), answer), answers.end()) << title;
      return answer;
    };
  }
  void TearDown() override {
    if (view) view->widget().destroy();
    view.reset();
    ui::widgets::message::responder = nullptr;
    KitTest::TearDown();
  }

  void open(const fs::path& file) {
    project.open(file);
    top.set_geometry("1600x900+0+0");
    view = ui::views::make_screen<ui::views::TeachersView>(top, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    EXPECT_TRUE(gui_test::pump_until([&] { return view->widget().width() == 1600; }));
    in().update();
  }
  void open_demo() {
    {
      core::project::Project demo;
      demo.open_demo("intermediate", "en");
      demo.save_copy_as(path);
    }
    open(path);
  }
  // Selects these roster rows as a user would.
  void select(const std::vector<std::string>& ids) {
    view->tree().selection_set(ids);
    view->tree().event_generate("<<TreeviewSelect>>");
    in().update();
  }
  ui::views::AssignList& list() { return view->panel()->list(); }
  std::vector<std::string> shown() { return list().model().visible(); }
  nlohmann::json saved_now() {
    project.save();
    return saved(path);
  }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  fs::path path = dir.path() / "school.xlsx";
  core::project::Project project;
  class_host::Host host;
  std::shared_ptr<ui::views::TeachersView> view;
  std::string answer = "cancel";
  std::vector<std::pair<std::string, std::string>> questions;
};

TEST_F(TeachersScreen, OneTeacherListsClassesThenSubjectsAndTwoListSubjectsOnly) {
  ASSERT_NO_FATAL_FAILURE(open_demo());
  const std::string chosen = project.data()->teachers.front()->id;
  select({chosen});
  EXPECT_EQ(view->selected_ids(), std::vector<std::string>{chosen});
  // Ticking a subject the teacher cannot teach grants it: a ticked row without class, drawn quiet.
  std::string granted;
  for (const auto& key : shown())
    if (list().model().state(key) == "off") {
      granted = key;
      break;
    }
  ASSERT_FALSE(granted.empty());
  view->_on_check({{granted, true}});
  in().update();
  EXPECT_EQ(list().model().state(granted), "on");

  // Rows follow the subjects sheet; class rows are ticked and noted with their section.
  // (The edit replaced the project's data: read it afresh.)
  const core::SchoolData& data = *project.data();
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < data.subjects.size(); ++i) position.try_emplace(data.subjects[i]->id, i);
  std::size_t last = 0;
  bool classes = false, quiet = false;
  const auto measure = [](std::string_view, std::string_view text) { return static_cast<int>(text.size()) * 7; };
  const auto ops = list().model().layout_rows(600, measure, 1.0, false);
  for (const auto& row : view->rows()) {
    ASSERT_TRUE(position.count(row.subject_id)) << row.key;
    EXPECT_GE(position[row.subject_id], last) << row.key;
    last = position[row.subject_id];
    const std::string state = list().model().state(row.key);
    if (!row.plan_classes.empty()) {
      classes = true;
      EXPECT_EQ(state, "on") << row.key;
      EXPECT_FALSE(list().model().note(row.key).first.empty()) << row.key;
    } else if (state == "on") {
      // A teachable subject without a class: its note drawn muted.
      const std::string note = list().model().note(row.key).first;
      EXPECT_EQ(note, t("classes.no_classes"));
      for (const auto& op : ops)
        if (op.kind == "text" && op.text == note) {
          EXPECT_EQ(op.color, ui::theme::TOKENS.text_muted);
          quiet = true;
        }
    }
  }
  EXPECT_TRUE(classes);
  EXPECT_TRUE(quiet) << granted;
  EXPECT_NE(view->plan_count().cget("-text").str(), "");

  // Two teachers: subject rows only, the counted title, no load, and the many-teachers detail.
  select({chosen, project.data()->teachers[1]->id});
  EXPECT_EQ(view->selected_ids().size(), 2u);
  ASSERT_FALSE(shown().empty());
  for (const auto& key : shown()) EXPECT_TRUE(key.starts_with("subject:")) << key;
  EXPECT_EQ(view->center_title_full(), tn("catalog.teachers.center_many", 2));
  EXPECT_EQ(view->plan_count().cget("-text").str(), "");
  list().select_key(shown().front());
  in().update();
  EXPECT_EQ(view->panel()->detail().shown().message, t("catalog.teachers.center_many_detail"));
  EXPECT_TRUE(view->another_grade_link().instate("disabled"));
}

TEST_F(TeachersScreen, TheAvatarShowsThePaletteColourOfTheTeachersPosition) {
  ASSERT_NO_FATAL_FAILURE(open_demo());
  const core::SchoolData& data = *project.data();
  std::size_t index = 0;
  while (index < data.teachers.size() && data.teachers[index]->color_hex && !data.teachers[index]->color_hex->empty())
    ++index;
  ASSERT_LT(index, data.teachers.size());
  const std::string id = data.teachers[index]->id;
  const std::string expected = core::teacher_colors::default_color(static_cast<std::int64_t>(index));
  // The demo's first teacher has no colour of its own: the palette's first.
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(expected, "#2563EB");
  view->select(id);
  in().update();
  EXPECT_EQ(view->roster().colors.at(id), expected);

  fs::create_directories(PELANTRO_BINARY_DIR "/test-artifacts");
  tk::capture_png(top, PELANTRO_BINARY_DIR "/test-artifacts/teachers.png");
  const core::image::Rgba shot = tk::capture(top);
  const std::vector<std::string> cell = view->tree().call("bbox", {id, "#0"}).to_strings();
  ASSERT_EQ(cell.size(), 4u);
  const int bx = std::stoi(cell[0]), by = std::stoi(cell[1]), width = std::stoi(cell[2]), height = std::stoi(cell[3]);
  const int r = std::stoi(expected.substr(1, 2), nullptr, 16), g = std::stoi(expected.substr(3, 2), nullptr, 16),
            b = std::stoi(expected.substr(5, 2), nullptr, 16);
  // Somewhere in the row's first cell, the avatar's disc.
  int found = 0;
  const int left = view->tree().rootx() - top.rootx() + bx, upper = view->tree().rooty() - top.rooty() + by;
  for (int y = upper; y < upper + height; ++y)
    for (int x = left; x < left + std::min(width, 60); ++x) {
      const auto p = shot.at(x, y);
      if (std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2) ++found;
    }
  EXPECT_GT(found, 20) << expected;
}

// A fill with no avatar drawn yet draws those of the rows in view at once, sized as they will be
// drawn, and the others once the loop is served; each row ends with its teacher's own avatar.
TEST_F(TeachersScreen, NewAvatarsComeFirstForTheRowsInViewAndThenForTheRest) {
  ASSERT_NO_FATAL_FAILURE(open_demo());
  top.set_geometry("1600x420+0+0");
  ASSERT_TRUE(gui_test::pump_until([&] { return top.height() == 420; }));
  in().update();
  const auto image_of = [&](const std::string& row) { return view->tree().item_cget(row, "-image").str(); };
  const std::vector<std::string> rows = view->tree().children("");
  ASSERT_EQ(rows.size(), project.data()->teachers.size());

  ui::icons::reset_cache();
  view->reload();
  const int row_height = ui::theme::px(ui::views::catalog::ROW_HEIGHT);
  const std::size_t in_view = static_cast<std::size_t>(view->tree().height() / row_height);
  ASSERT_LT(in_view + 3, rows.size());
  for (std::size_t i = 0; i < in_view; ++i) EXPECT_NE(image_of(rows[i]), "") << rows[i];
  EXPECT_EQ(image_of(rows.back()), "");
  for (const std::string& row : rows) EXPECT_EQ(view->image_widths().at(row), ui::theme::px(tm::AVATAR_SIZE)) << row;

  EXPECT_TRUE(gui_test::pump_until([&] {
    return std::all_of(rows.begin(), rows.end(), [&](const std::string& row) { return !image_of(row).empty(); });
  }));
  const tm::Roster& roster = view->roster();
  for (const auto& teacher : project.data()->teachers) {
    const std::string color = tm::avatar_color(roster, teacher->id).value_or(ui::theme::TOKENS.neutral());
    const auto drawn = ui::icons::avatar_if_drawn(color, tm::avatar_letters(teacher->abbreviation), tm::AVATAR_SIZE);
    ASSERT_TRUE(drawn) << teacher->id;
    EXPECT_EQ(image_of(teacher->id), drawn->name()) << teacher->id;
  }
}

TEST_F(TeachersScreen, LeavingAClassAsksEveryTimeAndEmptiesItsTeacher) {
  ASSERT_NO_FATAL_FAILURE(open(write_school(path)));
  select({"T2"});
  ASSERT_NE(std::find(shown().begin(), shown().end(), "M1"), shown().end());
  // Placed: the question carries the lessons that leave the timetable; declined, nothing changes.
  view->_on_check({{"M1", false}});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].first, t("catalog.teachers.without_title"));
  const std::string plain =
      core::i18n::tn("catalog.teachers.leave_class", 2, {{"teacher", "Luis"}, {"subject", "Maths"}, {"grade", "S1"}});
  EXPECT_TRUE(questions[0].second.starts_with(plain)) << questions[0].second;
  EXPECT_NE(questions[0].second, plain);
  EXPECT_EQ(project.data()->lessons[3]->teacher_id, "T2");
  // Not placed: asked all the same, without the placed part; then agreed to.
  answer = "go";
  view->_on_check({{"M2", false}});
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1].second, core::i18n::tn("catalog.teachers.leave_class", 2,
                                                                 {{"teacher", "Luis"}, {"subject", "Maths"}, {"grade", "S2"}}));
  view->_on_check({{"M1", false}});
  EXPECT_EQ(questions.size(), 3u);
  const auto file = saved_now();
  EXPECT_EQ(file["lessons"]["M1"], "");
  EXPECT_EQ(file["lessons"]["M2"], "");
  EXPECT_EQ(file["lessons"]["A1"], "T1");
  // With the class gone, its row is gone and nothing is asked for a row that no longer exists.
  view->_on_check({{"M1", false}});
  EXPECT_EQ(questions.size(), 3u);
}

// A name typed and not yet left goes in before a class is unticked: the question names the teacher
// as typed, and the name is in the workbook whatever the answer.
TEST_F(TeachersScreen, TheQuestionOfLeavingAClassNamesTheNameTyped) {
  ASSERT_NO_FATAL_FAILURE(open(write_school(path)));
  select({"T2"});
  const tk::Widget entry = view->field_input("name").widget;
  entry.focus_force();
  in().update();
  view->field_var("name").set("Luisa Nueva");
  entry.event_generate("<KeyRelease>", {.keysym = "a"});
  view->_on_check({{"M2", false}});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].second, core::i18n::tn("catalog.teachers.leave_class", 2,
                                                {{"teacher", "Luisa Nueva"}, {"subject", "Maths"}, {"grade", "S2"}}));
  EXPECT_EQ(project.data()->teachers[1]->name, "Luisa Nueva");
  EXPECT_EQ(project.data()->lessons[4]->teacher_id, "T2");  // declined: the class keeps its teacher
}

TEST_F(TeachersScreen, TwoTeachersTakeAMixedSubjectInOneStepAndOpenWhereTheyTeach) {
  ASSERT_NO_FATAL_FAILURE(open(write_school(path)));
  select({"T2", "T3"});
  ASSERT_EQ(list().model().state("subject:LEN"), "mixed");
  answer = "go";
  view->_on_check({{"subject:LEN", true}});
  EXPECT_EQ(list().model().state("subject:LEN"), "on");
  // One undo step takes the whole tick back; done again, it is saved.
  ASSERT_TRUE(project.undo_data());
  in().update();
  EXPECT_EQ(list().model().state("subject:LEN"), "mixed");
  EXPECT_FALSE(project.can_undo_data());
  ASSERT_TRUE(project.redo_data());
  in().update();
  EXPECT_EQ(list().model().state("subject:LEN"), "on");
  const auto file = saved_now();
  EXPECT_EQ(file["teachers"]["T2"], "LEN");
  EXPECT_EQ(file["teachers"]["T3"], "CHE, LEN");

  // Language is taught by Eva in S3 and S2: S2 comes first in the sections sheet, no class focused.
  view->open_where("subject:LEN");
  EXPECT_EQ(host.shown_classes, std::vector<std::string>{"S2 "});
  // A class row opens its own class; one teacher's subject row without classes opens nothing.
  select({"T3"});
  view->open_where("L3");
  view->open_where("subject:CHE");
  EXPECT_EQ(host.shown_classes, (std::vector<std::string>{"S2 ", "S3 L3"}));
}

TEST_F(TeachersScreen, TheGradeListMovesAClassOrGivesASubjectAndTheLinkNeedsAnotherSection) {
  ASSERT_NO_FATAL_FAILURE(open(write_school(path)));
  // Ana teaches Art in every section: no other grade to offer.
  select({"T1"});
  list().select_key("A1");
  in().update();
  EXPECT_EQ(view->focus_key(), "A1");
  EXPECT_TRUE(view->panel()->detail().shown().message.empty());
  EXPECT_TRUE(view->another_grade_link().instate("disabled"));
  // Luis's Maths is missing in S3: the link is offered, and the grade list moves his S2 class there.
  select({"T2"});
  list().select_key("M2");
  in().update();
  EXPECT_FALSE(view->another_grade_link().instate("disabled"));
  EXPECT_EQ(view->another_grade_link().cget("-text").str(), t("classes.another_grade"));
  view->_choose_grade("S2");  // its own section: nothing
  EXPECT_TRUE(questions.empty());
  view->_choose_grade("S3");
  // Eva can teach Chemistry (declared) without a class: the grade list alone, then a class in S1.
  select({"T3"});
  list().select_key("subject:CHE");
  in().update();
  ASSERT_EQ(list().model().state("subject:CHE"), "on");
  EXPECT_TRUE(view->panel()->detail().shown().other_only);
  EXPECT_EQ(view->panel()->detail().shown().other_prompt, t("classes.choose_grade"));
  view->_choose_grade("S1");
  const auto file = saved_now();
  const auto& classes = file["classes"];
  EXPECT_NE(std::find(classes.begin(), classes.end(), "S3 MAT T2"), classes.end()) << classes;
  EXPECT_EQ(std::find(classes.begin(), classes.end(), "S2 MAT T2"), classes.end()) << classes;
  EXPECT_NE(std::find(classes.begin(), classes.end(), "S1 CHE T3"), classes.end()) << classes;
  EXPECT_TRUE(view->focus_key() && view->focus_key()->rfind("subject:", 0) != 0) << view->focus_key().value_or("");
}

// The main window with the school setup area and its catalog screens.
// The form's fields of one row share one line, whatever the hints under some of them take: the
// captions and boxes of Name, Abbreviation and Contract periods, then of the four daily limits, in
// both languages and at narrow and wide sizes.
TEST_F(TeachersScreen, FieldsOfOneRowOfTheFormShareOneLine) {
  ASSERT_NO_FATAL_FAILURE(open_demo());
  select({project.data()->teachers.front()->id});
  const std::vector<std::vector<std::string>> rows{
      {"name", "abbreviation", "contract_hours"},
      {"max_periods_day", "max_consecutive", "max_gaps_day", "max_consecutive_gaps"}};
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    view->retranslate();
    for (const char* size : {"1280x680", "1920x1080"}) {
      top.set_geometry(size);
      in().update();
      ASSERT_TRUE(gui_test::pump_until([&] { return view->field_input("name").widget.ismapped(); }));
      in().update();
      for (const auto& row : rows) {
        const tk::Widget first = view->field_input(row.front()).widget;
        for (const std::string& column : row) {
          const tk::Widget field = view->field_input(column).widget;
          EXPECT_EQ(field.rooty(), first.rooty()) << language << " " << size << " " << column << " beside " << row.front();
          EXPECT_EQ(field.parent().rooty(), first.parent().rooty()) << language << " " << size << " caption of " << column;
        }
      }
    }
  }
  core::i18n::set_language("en");
}

class TeachersInWindow : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1600x900+0+0");
    std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
    screens["school_setup"] = ui::views::setup_screen({});
    app = std::make_unique<ui::app::App>(window, nullptr, screens);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(app->files->open_path(write_school(dir.path() / "school.xlsx"), false));
    in().update();
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    GuiTest::TearDown();
  }
  template <class T>
  std::shared_ptr<T> screen(const std::string& subtab) {
    auto* sub = dynamic_cast<ui::views::CatalogSubview*>(setup->subview(subtab));
    return sub ? std::dynamic_pointer_cast<T>(sub->screen()) : nullptr;
  }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::SchoolSetupView* setup = nullptr;
};

TEST_F(TeachersInWindow, TheAuditLinkSelectsATeacherAndASubjectRowOpensTheGradesScreen) {
  auto teachers = screen<ui::views::TeachersView>("teachers");
  ASSERT_TRUE(teachers);
  // As the import check's link calls it.
  ASSERT_TRUE(app->show_entity("teachers", "T3"));
  in().update();
  EXPECT_EQ(setup->current_subtab(), "teachers");
  EXPECT_EQ(teachers->selected_ids(), std::vector<std::string>{"T3"});
  EXPECT_FALSE(app->show_entity("teachers", "nobody"));

  // Two teachers; Language is taught by Eva in S3 and S2: S2 comes first in the sections sheet.
  teachers->tree().selection_set({"T2", "T3"});
  teachers->tree().event_generate("<<TreeviewSelect>>");
  in().update();
  ASSERT_EQ(teachers->panel()->list().model().state("subject:LEN"), "mixed");
  teachers->open_where("subject:LEN");
  in().update();
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup->current_subtab(), "grades_classes");
  auto grades = screen<ui::views::CatalogView>("grades_classes");
  ASSERT_TRUE(grades);
  EXPECT_EQ(grades->selected_ids(), std::vector<std::string>{"S2"});
}

TEST_F(TeachersInWindow, ANameRefusedForAFileChangedOnDiskGoesIntoTheCopyOrGoesBackToTheWorkbooks) {
  auto teachers = screen<ui::views::TeachersView>("teachers");
  ASSERT_TRUE(teachers);
  const auto show_luis = [this] {
    ASSERT_TRUE(app->show_entity("teachers", "T2"));
    in().update();
  };
  ASSERT_NO_FATAL_FAILURE(show_luis());
  gui_test::expect_refused_edit_goes_to_copy_or_back({
      .project = app->project,
      .file = dir.path() / "school.xlsx",
      .copy = dir.path() / "rescue.pelantro.xlsx",
      .value = "Luisa",
      // The name typed key by key as far as the screen hears it, then Return.
      .edit =
          [this, &teachers] {
            const tk::Widget entry = teachers->field_input("name").widget;
            entry.focus_force();
            in().update();
            teachers->field_var("name").set("Luisa");
            entry.event_generate("<KeyRelease>", {.keysym = "a"});
            entry.event_generate("<Return>");
            in().update();
          },
      .shown = [&teachers] { return std::vector<std::string>{teachers->field_var("name").get()}; },
      // The window goes on with the copy at its first teacher.
      .back_to_entry = show_luis,
      .held = [](const core::SchoolData& data) { return data.teachers[1]->name; },
  });
}

// A save ends the data's history: the undo and redo buttons of the screen shown and of the hidden
// ones follow it at once, and the school day's too.
TEST_F(TeachersInWindow, ASaveLeavesNothingToUndoOrRedoOnAnyScreen) {
  auto teachers = screen<ui::views::TeachersView>("teachers");
  ASSERT_TRUE(teachers);
  auto* day = dynamic_cast<ui::views::SchoolDayView*>(setup->subview("school_day"));
  ASSERT_NE(day, nullptr);
  // The advanced demo as the user's own file: without a timetable, a save reads the same school back.
  const fs::path demo = dir.path() / "advanced.pelantro.xlsx";
  {
    core::project::Project made;
    made.open_demo("advanced", "en");
    made.save_copy_as(demo);
  }
  ASSERT_TRUE(app->files->open_path(demo, false));
  core::project::Project& project = app->project;
  const auto enabled = [](const tk::Widget& w) { return !w.instate("disabled"); };
  // Two teachers deleted, the second delete undone: something to undo and something to redo.
  const auto two_deletes_one_undone = [&](std::vector<std::string> ids) {
    for (const std::string& id : ids)
      ASSERT_TRUE(project.apply_data_edit(
          core::catalog_edits::delete_entity(*project.result(), "teachers", id, project.aliases(), "cascade")));
    ASSERT_TRUE(project.undo_data());
    in().update();
  };

  ASSERT_TRUE(app->show_entity("teachers", "DOC_B01"));
  in().update();
  ASSERT_NO_FATAL_FAILURE(two_deletes_one_undone({"DOC_B02", "DOC_B04"}));
  ASSERT_TRUE(enabled(teachers->undo_button()) && enabled(teachers->redo_button()));
  project.save();
  in().update();
  EXPECT_FALSE(enabled(teachers->undo_button()));
  EXPECT_FALSE(enabled(teachers->redo_button()));

  app->show_periods();
  in().update();
  ASSERT_NO_FATAL_FAILURE(two_deletes_one_undone({"DOC_B05", "DOC_B06"}));
  ASSERT_TRUE(enabled(day->undo_button) && enabled(day->redo_button));
  project.save();
  in().update();
  EXPECT_FALSE(enabled(day->undo_button));
  EXPECT_FALSE(enabled(day->redo_button));
  // The teachers screen, hidden meanwhile, shows its buttons as they are.
  ASSERT_TRUE(app->show_entity("teachers", "DOC_B01"));
  in().update();
  EXPECT_FALSE(enabled(teachers->undo_button()));
  EXPECT_FALSE(enabled(teachers->redo_button()));
}

}  // namespace teachers_test
