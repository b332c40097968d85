// pelantro-dev load, and the commands that read a workbook (audit, problem, hash, solve), on
// workbooks made by pelantro-dev template and filled by openpyxl, as a user's spreadsheet program
// would fill them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/school/excel_schema.hpp"
#include "core/solver/constraints.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"
#include "tests/tools/school_plan.hpp"

namespace load_test {

using Json = nlohmann::json;
namespace schema = core::excel_schema;
using test_support::TempDir;
using namespace school_plan;

TEST(DevLoad, SmallSchoolFilledByAnotherProgramLoadsWithoutProblems) {
  TempDir dir;
  const auto path = make_workbook(dir, small_school());
  const Json loaded = dev_json({"load", path.string()});
  EXPECT_EQ(loaded["counts"], Json::parse(R"({"periods": 7, "teachers": 6, "subjects": 8, "rooms": 6,
      "sections": 4, "lessons": 32, "availability": 3, "placements": 2})"));
  EXPECT_EQ(loaded["problems"], Json::array());
  EXPECT_EQ(loaded["ignored"], Json::array());
  EXPECT_EQ(loaded["language"], "en");
  EXPECT_EQ(loaded["missing_sheets"], Json::array());
  EXPECT_TRUE(loaded["is_timetable"].get<bool>());
  for (const auto& [key, sheet] : loaded["sheets"].items()) {
    EXPECT_EQ(sheet["unknown_headers"], Json::array()) << key;
    if (key != "config") {
      EXPECT_EQ(sheet["example_rows"], 2) << key;
    }
  }
  EXPECT_EQ(loaded["config"]["school_name"], "Escuela Modelo");
  EXPECT_EQ(loaded["config"]["school_days"], Json::parse(R"(["mon", "tue", "wed", "thu", "fri"])"));
  EXPECT_EQ(loaded["meta"]["global_max_periods_day"], 6);
  EXPECT_TRUE(loaded["has_meta"].get<bool>() && loaded["has_grid"].get<bool>());

  // The same workbook through the library: subjects taught resolved, the stored placements as read.
  const core::excel_io::LoadResult r = core::excel_io::load_workbook(path);
  EXPECT_EQ(r.data.teachers[0]->subjects_taught, (std::vector<std::string>{"MAT", "ENG"}));
  EXPECT_EQ(r.data.placements[0]->origin, core::Origin::MANUAL);
  EXPECT_TRUE(r.data.placements[0]->pinned);
  EXPECT_EQ(r.source.current_hash, loaded["current_hash"]);
  // The stored timetable goes on to the schedule state as it was saved.
  const auto revalidated = core::constraints::revalidate_placements(r.data);
  EXPECT_EQ(revalidated.kept, r.data.placements);
  EXPECT_TRUE(revalidated.displaced.empty());

  // Every command that takes a school reads the workbook.
  const Json audited = dev_json({"audit", path.string()});
  EXPECT_EQ(audited["counts"]["errors"], 0) << audited.dump(1);
  EXPECT_FALSE(audited["blocked"].get<bool>());
  const Json hashed = dev_json({"hash", path.string()});
  EXPECT_EQ(hashed["input_hash"], loaded["current_hash"]);
  EXPECT_EQ(hashed["stored_input_hash"], "");
  EXPECT_FALSE(hashed["matches"].get<bool>());
  const Json problem = dev_json({"problem", path.string()});
  EXPECT_EQ(problem["days"], Json::parse(R"(["mon", "tue", "wed", "thu", "fri"])"));
  EXPECT_EQ(problem["blocks"].size(), 4u * 24u);  // 25 periods a section, physical education in one double
  const Json solved = dev_json({"solve", path.string(), "--seed", "1", "--attempts", "1", "--phases", "construct,repair"});
  EXPECT_EQ(solved["placed"], solved["total"]) << solved["unplaced"].dump();
}

// Cells a user can get wrong, each in a row that is otherwise sound: the problem the loader records
// for it, at its sheet, row and column key (on the settings sheet the column is the key).
TEST(DevLoad, BadCellsAreRecordedWhereTheyAre) {
  struct Case {
    const char* sheet;
    int row;
    const char* column;
    Json value;
    const char* kind;  // nullptr: no cell problem
  };
  const Json period = {{"period_id", "P1"}, {"order", 1}, {"label", "One"}, {"start_time", "07:00"},
                       {"end_time", "07:45"}, {"is_break", "No"}, {"applies_to", "All levels"}};
  const Json teacher = {{"teacher_id", "T1"}, {"name", "Ana"}, {"abbreviation", "AN"}};
  const Json subject = {{"subject_id", "MAT"}, {"name", "Maths"}, {"abbreviation", "MA"}};
  const Json room = {{"room_id", "R1"}, {"name", "Room"}, {"abbreviation", "R1"}, {"type", "Standard"}};
  const Json section = {{"section_id", "1A"}, {"level", "Primary"}, {"grade_name", "First"}, {"section", "A"},
                        {"homeroom_id", "R1"}};
  const Json lesson = {{"lesson_id", "L1"}, {"section_id", "1A"}, {"subject_id", "MAT"}, {"teacher_id", "T1"},
                       {"weekly_periods", 4}, {"block_length", 1}, {"is_split", "No"}};
  const Json closed = {{"entity_type", "Teacher"}, {"entity_id", "T1"}, {"day", "Mon"}, {"period_id", "P1"}};
  const std::map<std::string, Json> base{{"periods", period}, {"teachers", teacher}, {"subjects", subject},
                                         {"rooms", room}, {"sections", section}, {"lessons", lesson},
                                         {"availability", closed}};
  const Case cases[] = {
      // wrong types
      {"periods", 4, "start_time", "7.30", "type"},
      {"teachers", 5, "max_periods_day", "many", "type"},
      {"teachers", 6, "color_hex", "red", "type"},
      {"rooms", 5, "capacity", 30.5, "type"},
      // formulas without a stored result
      {"periods", 5, "order", "=1+1", "formula"},
      {"rooms", 6, "capacity", "=10*3", "formula"},
      {"lessons", 4, "weekly_periods", "=2+3", "formula"},
      // numbers out of range
      {"teachers", 7, "max_periods_day", 0, "range"},
      {"sections", 4, "student_count", -1, "range"},
      {"lessons", 5, "block_length", 3, "range"},
      // values the vocabulary does not know
      {"periods", 6, "is_break", "perhaps", "enum"},
      {"periods", 7, "applies_to", "Kindergarten", "enum"},
      {"rooms", 4, "type", "Garage", "enum"},
      {"subjects", 4, "cognitive_load", "Extreme", "enum"},
      {"sections", 5, "level", "College", "enum"},
      {"lessons", 6, "is_split", "maybe", "enum"},
      {"availability", 4, "day", "Funday", "enum"},
      {"availability", 5, "entity_type", "Robot", "enum"},
      // empty required cells
      {"teachers", 8, "name", "   ", "required"},
      {"lessons", 7, "subject_id", nullptr, "required"},
      // a duplicated id is no cell problem: both rows are read, and the audit names the second
      {"teachers", 4, "teacher_id", "T1", nullptr},
      {"teachers", 9, "teacher_id", "T1", nullptr},
      // settings
      {"config", 0, "school_days", "Mon, Funday", "enum"},
      {"config", 0, "valid_from", "2026/12/31", "type"},
      {"config", 0, "solver_attempts", 9, "range"},
  };
  Json plan = vocabulary_plan();
  for (const auto& c : cases) {
    if (std::string(c.sheet) == "config") {
      plan["config"][c.column] = c.value;
      continue;
    }
    // Every row gets an id of its own, unless the id is what the case is about.
    Json cells = base.at(c.sheet);
    if (const auto pk = schema::sheet(c.sheet).pk) cells[std::string(*pk)] = "X" + std::to_string(c.row);
    cells[c.column] = c.value;
    add_row(plan, c.sheet, c.row, cells);
  }
  TempDir dir;
  const auto path = make_workbook(dir, plan);
  const Json loaded = dev_json({"load", path.string()});

  // The settings' rows: the template's rows for its keys, new rows below them for the others.
  const core::excel_io::LoadResult r = core::excel_io::load_workbook(path);
  const auto config_row = [&](const char* key) { return r.source.config.rows.at(key); };
  std::set<std::tuple<std::string, std::int64_t, std::string, std::string>> expected_problems, expected_ignored;
  for (const auto& c : cases) {
    if (!c.kind) continue;
    const bool config = std::string(c.sheet) == "config";
    const bool required = config && schema::config_key(c.column).required;
    (config && !required ? expected_ignored : expected_problems)
        .emplace(c.sheet, config ? config_row(c.column) : c.row, c.column, c.kind);
  }
  std::set<std::tuple<std::string, std::int64_t, std::string, std::string>> problems, ignored;
  for (const auto& p : loaded["problems"]) problems.emplace(p["sheet"], p["row"], p["column"], p["kind"]);
  for (const auto& p : loaded["ignored"]) ignored.emplace(p["sheet"], p["row"], p["column"], p["kind"]);
  // The template's settings leave the school's name empty.
  expected_problems.emplace("config", config_row("school_name"), "school_name", "required");
  EXPECT_EQ(problems, expected_problems) << loaded["problems"].dump(1);
  EXPECT_EQ(ignored, expected_ignored) << loaded["ignored"].dump(1);
  EXPECT_EQ(loaded["counts"]["teachers"], 5);  // the row without a name makes no teacher

  const Json audited = dev_json({"audit", path.string()});
  bool duplicate = false;
  for (const auto& f : audited["findings"])
    duplicate = duplicate || (f["code"] == "AUD-E03" && f["sheet"] == "teachers" && f["row"] == 9);
  EXPECT_TRUE(duplicate) << audited["findings"].dump(1);
  EXPECT_TRUE(audited["blocked"].get<bool>());
}

TEST(DevLoad, RefusesWhatIsNoWorkbook) {
  TempDir dir;
  const auto missing = test_support::run_dev({"load", (dir / "gone.xlsx").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Json::parse(missing.err)["error"], "error.file_not_found");
  const auto csv = test_support::run_dev({"load", (dir / "plan.csv").string()});
  EXPECT_EQ(Json::parse(csv.err)["params"], Json::parse(R"({"file": "plan.csv", "suffix": ".csv"})"));
  EXPECT_EQ(test_support::run_dev({"load"}).status, 2);
  // A named pipe with no writer: the command returns at once instead of waiting for one.
  ASSERT_EQ(::mkfifo((dir / "f.xlsx").c_str(), 0600), 0);
  const auto fifo = test_support::run_dev({"load", (dir / "f.xlsx").string()});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(Json::parse(fifo.err)["error"], "error.unreadable_workbook");
}

}  // namespace load_test
