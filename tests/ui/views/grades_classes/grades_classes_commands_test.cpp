// The grades screen's commands on a real display, through the test host: teachers proposed and
// written for the classes without one on the advanced demo, the other answers of that flow, the
// class plan pasted from the clipboard, and the example plan workbook saved through the file
// dialog's picker (read back by openpyxl and LibreOffice, and pasted back). Then the guide's
// assign action in the main window, which reaches the same command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/catalog/bulk_plan.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/shell/app.hpp"
#include "ui/shell/window_guide.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/grades_classes/assign_teachers.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

// A named namespace: the test programs join translation units in batches.
namespace grades_classes_commands_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
namespace at = ui::views::assign_teachers;
namespace fd = ui::widgets::file_dialog;
namespace pr = ui::dialogs::paste_rows;
using Json = nlohmann::json;
using core::i18n::t;
using workbook_fixture::I;
using workbook_fixture::S;
using Strings = std::vector<std::string>;

// Sections 1.A, 1.B and 2.A with homerooms R1 to R3; Ana (20 contract periods) teaches Maths, Luis
// Art; Language, Science and Music have no teacher. 1.A has Maths (Ana) and Art with any teacher,
// 1.B has Art (Luis).
fs::path write_school(const fs::path& path) {
  workbook_fixture::Book b;
  b.setting("school_name", S("Escuela")).setting("school_year", I(2026)).setting("school_days", S("mon, tue, wed"));
  for (int i = 0; i < 4; ++i) {
    const std::string id = "P" + std::to_string(i + 1);
    const std::string hour = "0" + std::to_string(8 + i / 2);
    b.row("periods", 2 + i, {{"period_id", S(id.c_str())}, {"order", I(i + 1)}, {"label", S(id.c_str())},
                             {"start_time", S((hour + (i % 2 ? ":45" : ":00")).c_str())},
                             {"end_time", S((hour + (i % 2 ? ":59" : ":40")).c_str())}, {"is_break", S("No")},
                             {"applies_to", S("All levels")}});
  }
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")},
                        {"contract_hours", I(20)}, {"subjects_taught", S("MAT")}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")},
                        {"subjects_taught", S("ART")}});
  b.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
  const char* subjects[][2] = {{"ART", "Art"}, {"LEN", "Language"}, {"SCI", "Science"}, {"MUS", "Music"}};
  for (int i = 0; i < 4; ++i)
    b.row("subjects", 3 + i, {{"subject_id", S(subjects[i][0])}, {"name", S(subjects[i][1])},
                              {"abbreviation", S(subjects[i][0])}});
  const char* sections[][4] = {{"1.A", "1", "A", "R1"}, {"1.B", "1", "B", "R2"}, {"2.A", "2", "A", "R3"}};
  for (int i = 0; i < 3; ++i) {
    const std::string room = "R" + std::to_string(i + 1);
    b.row("rooms", 2 + i, {{"room_id", S(room.c_str())}, {"name", S(("Room " + room).c_str())},
                           {"abbreviation", S(room.c_str())}, {"type", S("Standard")}});
    b.row("sections", 2 + i, {{"section_id", S(sections[i][0])}, {"level", S("Primary")}, {"grade_name", S(sections[i][1])},
                              {"section", S(sections[i][2])}, {"homeroom_id", S(sections[i][3])}});
  }
  const char* lessons[][5] = {{"L1", "1.A", "MAT", "T1", "4"}, {"L2", "1.A", "ART", "*", "2"}, {"L3", "1.B", "ART", "T2", "2"}};
  for (int i = 0; i < 3; ++i)
    b.row("lessons", 2 + i, {{"lesson_id", S(lessons[i][0])}, {"section_id", S(lessons[i][1])},
                             {"subject_id", S(lessons[i][2])}, {"teacher_id", S(lessons[i][3])},
                             {"weekly_periods", I(std::stoll(lessons[i][4]))}, {"block_length", I(1)},
                             {"is_split", S("No")}});
  fs::create_directories(path.parent_path());
  b.workbook().save(path);
  return path;
}

// The classes of a workbook as pelantro-dev reads them: key -> {section, subject, teacher, group}.
std::map<std::string, Json> classes_of(const fs::path& path) {
  const auto run = test_support::run_dev({"classplan", path.string(), "--classes"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, Json> out;
  if (run.status != 0) return out;
  for (const Json& item : Json::parse(run.out)) out.emplace(item["key"].get<std::string>(), item);
  return out;
}

// The rows of one sheet as openpyxl reads them: every cell as (type name, text).
Json sheet_cells(const fs::path& path, const std::string& sheet = "") {
  const auto run = test_support::run_python(R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book[sys.argv[2]] if sys.argv[2] else book.worksheets[0]
print(json.dumps({"sheets": len(book.worksheets),
                  "rows": [[[type(v).__name__, "" if v is None else str(v)] for v in row]
                           for row in ws.iter_rows(values_only=True)]}))
)",
                                            {path.string(), sheet});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? Json::parse(run.out) : Json();
}

std::string joined(const Strings& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

class GradesCommandsTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    ui::widgets::message::responder = [this](const std::string& title, const std::string& message,
                                             const Strings& answers) -> std::optional<std::string> {
      messages.push_back(title + " | " + message);
      return answers.empty() ? std::nullopt : std::optional<std::string>(answers.back());
    };
  }
  void TearDown() override {
    screen.reset();
    ui::widgets::message::responder = nullptr;
    at::responder = nullptr;
    pr::responder = nullptr;
    fd::picker = nullptr;
    KitTest::TearDown();
  }

  void open(const fs::path& path) {
    project.open(path);
    top.set_geometry("1400x800+0+0");
    screen = ui::views::make_screen<ui::views::GradesClassesView>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
  }

  test_support::TempDir files;
  test_support::TempDir data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  pj::Project project;
  class_host::Host host;
  std::shared_ptr<ui::views::GradesClassesView> screen;
  Strings messages;
};

// The advanced demo with classes set to any teacher by openpyxl (both groups of its split lessons,
// and two single classes): the proposals answered unchanged are written as one edit.
TEST_F(GradesCommandsTest, ProposedTeachersAreWrittenAsOneEdit) {
  const fs::path path = files / "advanced.pelantro.xlsx";
  core::demos::write(core::demos::ADVANCED, "en", path);
  const std::map<std::string, Json> before = classes_of(path);
  // The split lessons whose two groups are the only classes of their section and subject, and two
  // single classes alone in theirs, each written in one row of the plan.
  std::map<std::string, std::vector<Json>> by_lesson;
  std::map<std::pair<std::string, std::string>, int> per_pair;
  for (const auto& [key, item] : before) {
    by_lesson[key.substr(0, key.find('/'))].push_back(item);
    ++per_pair[{item["section"], item["subject"]}];
  }
  Strings splits, singles;
  std::set<std::pair<std::string, std::string>> pairs;
  for (const auto& [lesson, items] : by_lesson) {
    const std::pair<std::string, std::string> pair{items[0]["section"], items[0]["subject"]};
    if (std::any_of(items.begin(), items.end(), [](const Json& i) { return i["rows"].size() != 1; })) continue;
    if (items.size() == 2 && items[1]["subject"] == items[0]["subject"] && per_pair[pair] == 2) {
      splits.push_back(lesson);
      pairs.insert(pair);
    } else if (items.size() == 1 && singles.size() < 2 && per_pair[pair] == 1) {
      singles.push_back(lesson);
      pairs.insert(pair);
    }
  }
  ASSERT_FALSE(splits.empty());
  ASSERT_EQ(singles.size(), 2u);
  const auto edited = test_support::run_python(R"(
import sys, openpyxl
path, sheet, id_col, teacher_col, aux_col, splits = sys.argv[1:7]
splits = splits.split(",")
book = openpyxl.load_workbook(path)
ws = book[sheet]
head = [c.value for c in ws[1]]
for row in ws.iter_rows(min_row=2):
    lesson = row[head.index(id_col)].value
    if lesson in sys.argv[7:] or lesson in splits:
        row[head.index(teacher_col)].value = "*"
    if lesson in splits:
        row[head.index(aux_col)].value = "*"
book.save(path)
)",
                                               {path.string(), t("excel.sheets.lessons"),
                                                t("excel.columns.lessons.lesson_id"),
                                                t("excel.columns.lessons.teacher_id"),
                                                t("excel.columns.lessons.aux_teacher_id"), joined(splits), singles[0], singles[1]});
  ASSERT_EQ(edited.status, 0) << edited.err;
  open(path);

  std::vector<at::AssignRow> offered;
  at::responder = [&](const std::vector<at::AssignRow>& rows) {
    offered = rows;
    at::Answer answer;
    for (const auto& row : rows) answer[row.key] = row.teacher_id;
    return std::optional<at::Answer>(answer);
  };
  EXPECT_TRUE(screen->assign_teachers());
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_TRUE(messages.empty());
  std::map<std::pair<std::string, std::string>, std::string> proposed;
  for (const auto& row : offered) proposed.emplace(row.key, row.teacher_id);
  for (const auto& pair : pairs) ASSERT_TRUE(proposed.count(pair)) << pair.first << " " << pair.second;
  for (const std::string& single : singles) {
    const Json& item = before.at(single);
    const std::pair<std::string, std::string> pair{item["section"], item["subject"]};
    EXPECT_FALSE(proposed[pair].empty()) << single;
  }

  project.save();
  const std::map<std::string, Json> after = classes_of(path);
  std::map<std::string, Strings> split_teachers;
  std::size_t waiting_groups = 0;
  for (const auto& [key, item] : after) {
    const std::pair<std::string, std::string> pair{item["section"], item["subject"]};
    const std::string lesson = key.substr(0, key.find('/'));
    const bool marked = std::find(splits.begin(), splits.end(), lesson) != splits.end() ||
                        std::find(singles.begin(), singles.end(), lesson) != singles.end();
    if (!marked) {
      EXPECT_EQ(item["teacher"], before.at(key)["teacher"]) << key;
      continue;
    }
    // A pair nobody could take keeps any teacher; every other one holds its proposed teacher, but
    // for the second group of a split class whose first group that teacher took: one teacher never
    // teaches both groups, so that group keeps waiting for a teacher.
    const std::string& teacher = proposed.at(pair);
    const auto first = split_teachers.find(lesson);
    const bool taken = item["group"] == 2 && first != split_teachers.end() && first->second.front() == teacher;
    EXPECT_EQ(item["teacher"], teacher.empty() || taken ? "*" : teacher) << key;
    if (taken) ++waiting_groups;
    if (item["group"] != 0 && !teacher.empty()) split_teachers[lesson].push_back(item["teacher"]);
  }
  ASSERT_FALSE(split_teachers.empty()) << "no split class was given a teacher";
  EXPECT_GT(waiting_groups, 0u) << "no split class was proposed one teacher for both groups";
  for (const auto& [lesson, teachers] : split_teachers) {
    if (teachers.size() == 2) {
      EXPECT_NE(teachers[0], teachers[1]) << lesson;
    }
  }
}

TEST_F(GradesCommandsTest, TheAssignFlowsOtherAnswersWriteNothingTheyShouldNot) {
  const fs::path path = write_school(files / "school.pelantro.xlsx");
  open(path);
  int asked = 0;
  std::optional<at::Answer> answer;
  at::responder = [&](const std::vector<at::AssignRow>& rows) {
    ++asked;
    EXPECT_EQ(rows.size(), 1u);
    return answer;
  };
  // Cancelled, every row on no teacher, an id the row never offered, then the any-teacher mark.
  for (const std::optional<at::Answer>& given :
       {std::optional<at::Answer>{}, std::optional<at::Answer>(at::Answer{{{"1.A", "ART"}, ""}}),
        std::optional<at::Answer>(at::Answer{{{"1.A", "ART"}, "T1"}}),
        std::optional<at::Answer>(at::Answer{{{"1.A", "ART"}, "*"}, {{"2.A", "MAT"}, "T1"}})}) {
    answer = given;
    EXPECT_FALSE(screen->assign_teachers());
  }
  EXPECT_EQ(asked, 4);
  EXPECT_TRUE(project.batches().empty());

  // Luis, the one able teacher, answered: written; then nothing is left to propose.
  answer = at::Answer{{{"1.A", "ART"}, "T2"}};
  EXPECT_TRUE(screen->assign_teachers());
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_FALSE(screen->assign_teachers());
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(messages, (Strings{t("assign_teachers.title") + " | " + t("assign_teachers.none")}));
  project.save();
  const auto classes = classes_of(path);
  EXPECT_EQ(classes.at("L2")["teacher"], "T2");
}

// Ten pasted rows under a heading row: seven new, two classes the project has, one unknown subject.
TEST_F(GradesCommandsTest, APastedPlanAddsItsNewClassesAsOneEdit) {
  const fs::path path = write_school(files / "school.pelantro.xlsx");
  open(path);
  const Strings heading = core::bulk_plan::example_rows("en")[0];
  std::string text;
  for (std::size_t i = 0; i < heading.size(); ++i) text += (i ? "\t" : "") + heading[i];
  text += "\r\n";
  for (const char* line : {"1.B\tMaths\t3", "1.B\tLanguage\t2", "2.A\tMaths\t4\t\tAna", "2.A\tArt\t2\t\tLuis",
                           "2.A\tScience\t2", "1.B\tMusic\t1", "2.A\tMusic\t1", "1.A\tMaths\t4", "1.B\tArt\t2",
                           "1.B\tNothing\t2"})
    text += std::string(line) + "\r\n";
  in().clipboard_set(text);
  int asked = 0;
  pr::responder = [&](pr::PasteModel& model) {
    ++asked;
    EXPECT_TRUE(model.header);
    EXPECT_EQ(model.rows.size(), 11u);
    EXPECT_EQ(model.sheet, "plan");
    return std::optional<pr::Answer>(pr::Answer{model.columns, false});
  };
  ASSERT_TRUE(screen->paste_plan());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_EQ(host.toasts, (Strings{"WARN: " + t("bulk.done.skipped", {{"text", core::i18n::tn("bulk.done.plan", 7)},
                                                                      {"skipped", core::i18n::tn("bulk.done.rows", 3)}})}));
  EXPECT_EQ(screen->selected_ids(), (Strings{"1.B"}));
  project.save();
  const Json lessons = sheet_cells(path, t("excel.sheets.lessons"));
  ASSERT_TRUE(lessons.contains("rows"));
  std::size_t filled = 0;
  for (const Json& row : lessons["rows"]) filled += row[0][1] != "" ? 1 : 0;
  EXPECT_EQ(filled, 1u + 3u + 7u);  // the heading, the three classes and the seven new ones

  // An empty clipboard: the plan title's message, no dialog.
  in().clipboard_set("");
  EXPECT_FALSE(screen->paste_plan());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(messages, (Strings{t("bulk.title.plan") + " | " + t("bulk.empty")}));
}

TEST_F(GradesCommandsTest, TheExampleWorkbookReadsBackAndPastesBackAsAPlan) {
  const fs::path path = write_school(files / "school.pelantro.xlsx");
  open(path);
  fs::create_directories(files / "out");
  std::vector<fd::Request> requests;
  std::string picked;
  fd::picker = [&](fd::Kind kind, const fd::Request& request) {
    EXPECT_EQ(kind, fd::Kind::SAVE);
    requests.push_back(request);
    return picked;
  };
  // Cancelled: nothing written, nothing said.
  EXPECT_FALSE(screen->save_plan_example());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, t("bulk.menu.plan_example"));
  EXPECT_EQ(requests[0].initial_file, t("bulk.plan_example_file"));
  EXPECT_EQ(requests[0].default_extension, ".xlsx");
  ASSERT_EQ(requests[0].types.size(), 1u);
  EXPECT_EQ(requests[0].types[0].pattern, "*.xlsx");
  EXPECT_TRUE(host.toasts.empty());

  picked = (files / "out" / "plan.xlsx").string();
  ASSERT_TRUE(screen->save_plan_example());
  EXPECT_EQ(host.toasts, (Strings{"OK: " + t("file.template_created", {{"file", "plan.xlsx"}})}));
  const Json book = sheet_cells(picked);
  EXPECT_EQ(book["sheets"], 1);
  ASSERT_EQ(book["rows"].size(), 2u);
  const auto example = core::bulk_plan::example_rows("en");
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_EQ(book["rows"][r][c][0], "str") << r << " " << c;
      EXPECT_EQ(book["rows"][r][c][1], example[r][c]) << r << " " << c;
    }
  EXPECT_EQ(example[0][0], t("catalog.field.plan_grade"));

  // LibreOffice opens it.
  const auto converted = test_support::run({"soffice", "-env:UserInstallation=file://" + (files / "profile").string(),
                                            "--headless", "--convert-to", "csv", "--outdir", (files / "csv").string(),
                                            picked});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const std::string csv = test_support::read_file(files / "csv" / "plan.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
  EXPECT_NE(csv.find(example[0][5]), std::string::npos) << csv;

  // Its rows copied as a spreadsheet copies them: a heading row and all six columns mapped.
  std::string text;
  for (const auto& row : example) {
    for (std::size_t c = 0; c < row.size(); ++c) text += (c ? "\t" : "") + row[c];
    text += "\n";
  }
  in().clipboard_set(text);
  const auto found = screen->_plan_rows();
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->header);
  std::vector<std::optional<std::string>> all;
  for (const auto column : core::bulk::columns(core::bulk::PLAN)) all.emplace_back(std::string(column));
  EXPECT_EQ(found->columns, all);

  // A folder as the target: the error message with the system's words, no toast, no file left.
  fs::create_directories(files / "out" / "folder.xlsx");
  picked = (files / "out" / "folder.xlsx").string();
  EXPECT_FALSE(screen->save_plan_example());
  EXPECT_EQ(messages, (Strings{t("file.error_title") + " | " +
                               t("file.create_failed", {{"file", picked},
                                                        {"detail", std::make_error_code(std::errc::is_a_directory).message()}})}));
  EXPECT_EQ(host.toasts.size(), 1u);
  Strings names;
  for (const auto& entry : fs::directory_iterator(files / "out")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Strings{"folder.xlsx", "plan.xlsx"}));
  EXPECT_TRUE(fs::is_empty(files / "out" / "folder.xlsx"));
}

// The guide's assign action in the main window shows the grades screen and runs its command there.
TEST_F(GradesCommandsTest, TheGuidesAssignActionRunsTheGradesScreensCommand) {
  const fs::path path = write_school(files / "school.pelantro.xlsx");
  tk::Toplevel window = tk::Toplevel::create(in().root());
  window.set_geometry("1400x800+0+0");
  auto app = std::make_unique<ui::app::App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  ASSERT_TRUE(app->files->open_path(path, false));
  in().update();
  ASSERT_TRUE(app->guide);
  std::vector<at::AssignRow> offered;
  at::responder = [&](const std::vector<at::AssignRow>& rows) {
    offered = rows;
    return std::optional<at::Answer>(at::Answer{{{"1.A", "ART"}, "T2"}});
  };
  app->guide->assign_teachers();
  EXPECT_EQ(app->current_tab(), "school_setup");
  auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->current_subtab(), "grades_classes");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(app->project.batches().size(), 1u);
  for (const auto& item : core::class_plan::of_grade(*app->project.data(), "1.A"))
    EXPECT_EQ(item.teacher_id, item.subject_id == "ART" ? "T2" : "T1") << item.key();
  app.reset();
  window.destroy();
}

}  // namespace grades_classes_commands_test
