/*
 * Runs the developer tool's audit command as a program and checks the JSON report it prints:
 * findings, counts, health and the blocked flag. Schools reach the command as built-in samples, as
 * JSON rows, or as workbooks built from a plan that a test edits first. The audit helper runs the
 * tool and parses its output, with_code picks out the findings of one code, and expect_sorted
 * checks the order of a whole report. Tests build their inputs in temporary folders, which must
 * outlive the run that reads them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/audit/excel_auditor.hpp"
#include "core/workbook/audit_types.hpp"
#include "tests/support/support.hpp"
#include "tests/tools/school_plan.hpp"

namespace audit_test {

using nlohmann::json;
using test_support::TempDir;

// Puts the word audit before the arguments, so callers pass only what follows it. The status must
// be 0 even for a school with errors, since a blocked school is still a successful audit. The
// check is an EXPECT because a gtest ASSERT can't be used in a function that returns a value; when
// the tool prints no JSON, the parse throws and ends the test.
json audit(const std::vector<std::string>& args) {
  std::vector<std::string> all{"audit"};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = test_support::run_dev(all);
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

TEST(DevAudit, SampleSchools) {
  const json s4 = audit({"--sample", "s4"});
  // An ASSERT, since the lines below index a const json array, where an index past the end is
  // undefined behaviour.
  ASSERT_EQ(s4["findings"].size(), 3u);
  const json& f = s4["findings"][0];
  EXPECT_EQ(f["code"], "AUD-E10");
  EXPECT_EQ(f["severity"], "error");
  EXPECT_EQ(f["sheet"], "teachers");
  EXPECT_EQ(f["row"], 2);
  EXPECT_EQ(f["column"], "teacher_id");
  EXPECT_EQ(f["message_key"], "audit.E10.message");
  EXPECT_EQ(f["params"]["demand"], 10);  // ten periods, but away Monday to Thursday
  EXPECT_EQ(f["params"]["supply"], 4);
  EXPECT_EQ(f["fix"], nullptr);
  EXPECT_EQ(f["message"], "Julia Ramos has more weekly periods to teach (10) than periods of the week to teach in (4).");
  // A school given as rows counts as a workbook the program wrote, without a timetable yet.
  EXPECT_EQ(s4["findings"][1]["code"], "AUD-I01");
  EXPECT_EQ(s4["findings"][2]["code"], "AUD-I04");
  EXPECT_EQ(s4["counts"], (json{{"errors", 1}, {"warnings", 0}, {"infos", 2}}));
  // One error costs 15 points and the two infos cost nothing: 100 - 15 = 85.
  EXPECT_EQ(s4["health"], 85);
  EXPECT_EQ(s4["blocked"], true);

  // The language option is accepted beside a sample; RefusesWrongUse checks that it is refused
  // beside a workbook path.
  const json s1 = audit({"--sample", "s1", "--lang", "es"});
  ASSERT_EQ(s1["findings"].size(), 2u);
  EXPECT_EQ(s1["findings"][1]["message"], "El libro está escrito en español (es).");
  // Infos alone leave the health at 100 and the school unblocked.
  EXPECT_EQ(s1["health"], 100);
  EXPECT_EQ(s1["blocked"], false);
}

TEST(DevAudit, SchoolGivenAsRows) {
  test_support::TempDir tmp;
  // Each fault is planted once or twice: T1 stands in three rows, A and a differ only in case, and
  // Straße and STRASSE are equal once case is folded, because ß folds to ss. The sheets left out
  // of the JSON are to be reported as missing.
  const auto school = tmp / "school.json";
  test_support::write_file(school, R"({
    "language": "es",
    "config": {"school_days": ["mon", "tue"], "max_gaps_day": 1, "max_consecutive_gaps": 2},
    "periods": [{"period_id": "P1", "order": 1, "label": "1", "start_time": "08:00", "end_time": "08:45"}],
    "teachers": [{"teacher_id": "T1", "name": "Ana", "abbreviation": "AN"},
                 {"teacher_id": "T1", "name": "Bea", "abbreviation": "BE"},
                 {"teacher_id": "T1", "name": "Cris", "abbreviation": "CR"},
                 {"teacher_id": "A", "name": "Dani", "abbreviation": "DA"},
                 {"teacher_id": "a", "name": "Eva", "abbreviation": "EV"}],
    "rooms": [{"room_id": "Straße", "name": "Aula", "abbreviation": "AU", "type": "standard"},
              {"room_id": "STRASSE", "name": "Aula 2", "abbreviation": "A2", "type": "garage"}]
  })");
  const json out = audit({"--json", school.string()});
  std::vector<std::tuple<std::string, std::string, int>> got;
  // A null sheet becomes an empty text and a null row becomes 0, so one tuple type holds findings
  // about a cell, a sheet or the whole school.
  for (const auto& f : out["findings"]) got.emplace_back(f["code"], f["sheet"].is_null() ? "" : f["sheet"], f["row"].is_null() ? 0 : f["row"].get<int>());
  // Rows are numbered as in a sheet with its header in row 1, so the first teacher is row 2. The
  // first T1 keeps its id and the repeats in rows 3 and 4 are the errors. Errors come before
  // warnings and warnings before infos, whatever their sheets.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, int>>{{"AUD-E03", "teachers", 3},
                                                                         {"AUD-E03", "teachers", 4},
                                                                         {"AUD-E01", "subjects", 0},
                                                                         {"AUD-E01", "sections", 0},
                                                                         {"AUD-E01", "lessons", 0},
                                                                         {"AUD-E01", "availability", 0},
                                                                         {"AUD-W16", "config", 4},
                                                                         {"AUD-W09", "teachers", 6},
                                                                         {"AUD-W09", "rooms", 3},
                                                                         {"AUD-I01", "", 0},
                                                                         {"AUD-I04", "", 0}}));
  ASSERT_EQ(out["findings"].size(), 11u);
  EXPECT_EQ(out["findings"][0]["fix"], (json{{"kind", "suggest_value"}, {"options", json::array()}, {"value", "T1_2"}}));
  // The second repeat gets T1_3, not T1_2, because T1_2 is already offered to row 3. Two fixes
  // accepted together must not make a new duplicate.
  EXPECT_EQ(out["findings"][1]["fix"]["value"], "T1_3");
  // Row 4 points back to the first use in row 2, not to the nearer repeat in row 3.
  EXPECT_EQ(out["findings"][1]["params"]["first_row"], 2);
  // The room of an unknown type builds no record but stays a row of its sheet.
  EXPECT_EQ(out["findings"][8]["params"]["other"], "Straße");
  EXPECT_EQ(out["findings"][6]["message"],
            "El colegio permite rachas de 2 huecos seguidos, pero su límite diario de huecos es 1.");
  // Six errors (two E03, four E01) and three warnings (one W16, two W09) give 100 - 90 - 9 = 1.
  EXPECT_EQ(out["health"], 100 - 6 * 15 - 3 * 3);
}

TEST(DevAudit, RefusesWrongUse) {
  // In turn: no input, two workbooks, a workbook with a sample, a language with a workbook, a
  // sample with JSON rows, and an unknown sample.
  const std::vector<std::vector<std::string>> cases{
      {"audit"}, {"audit", "a.xlsx", "b.xlsx"}, {"audit", "school.pelantro.xlsx", "--sample", "s1"},
      {"audit", "school.pelantro.xlsx", "--lang", "es"}, {"audit", "--sample", "s1", "--json", "x"},
      {"audit", "--sample", "s9"}};
  for (const auto& args : cases) {
    const auto r = test_support::run_dev(args);
    // Status 2 stands for wrong arguments and status 1, below, for a file that can't be found. The
    // named workbook doesn't exist in either case, so the arguments must be judged before any file
    // is opened.
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
  }
  const auto missing = test_support::run_dev({"audit", "school.pelantro.xlsx"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("error.file_not_found"), std::string::npos) << missing.err;
}

// ---- workbooks made by pelantro-dev template and changed by openpyxl --------------------------------

std::vector<json> with_code(const json& out, const std::string& code) {
  // Keeps the order of the report, which lets callers index the result: the first W08 or E05 found
  // is the first one reported.
  std::vector<json> found;
  for (const auto& f : out["findings"])
    if (f["code"] == code) found.push_back(f);
  return found;
}

// The findings are in the report's order: severity, then sheet (none first), row (none first), code.
void expect_sorted(const json& out) {
  // Builds the sort key from the ranks used by the core code, not from the texts, as severities
  // and sheets don't sort by alphabet. A null row counts as 0 and so comes before the numbered
  // rows of its sheet.
  const auto key = [](const json& f) {
    const auto sheet = f["sheet"].is_null() ? std::optional<std::string>() : f["sheet"].get<std::string>();
    return std::make_tuple(core::audit_types::severity_rank(f["severity"].get<std::string>()),
                           core::excel_auditor::sheet_rank(sheet), f["row"].is_null() ? 0 : f["row"].get<int>(),
                           f["code"].get<std::string>());
  };
  const auto& all = out["findings"];
  // Equal keys pass, since one row may carry several findings of one code, such as the three W08
  // of sections row 7. Starting at 1 lets a report with no finding or a single one pass without a
  // comparison.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(key(all[i - 1]), key(all[i])) << all[i].dump();
}

TEST(DevAuditWorkbook, WithoutItsTeachersSheet) {
  TempDir dir;
  json plan = school_plan::small_school();
  // Names the sheet by its internal key; the report's params below give the title shown to the
  // user.
  plan["remove_sheets"] = {"teachers"};
  const json out = audit({school_plan::make_workbook(dir, plan).string()});
  const auto e01 = with_code(out, "AUD-E01");
  // The whole report is printed on failure, indented by one space, since a missing finding can't
  // be explained from the count alone.
  ASSERT_EQ(e01.size(), 1u) << out.dump(1);
  EXPECT_EQ(e01[0]["sheet"], "teachers");
  EXPECT_EQ(e01[0]["params"]["name"], "Teachers");
  EXPECT_EQ(e01[0]["params"]["sheet_name"], "Teachers");
  EXPECT_EQ(e01[0]["params"]["accepted"], "Docentes");
  EXPECT_EQ(e01[0]["fix"]["kind"], "create_sheet");
  EXPECT_EQ(e01[0]["detail_key"], "audit.E01.detail");
  EXPECT_EQ(e01[0]["message"], "The workbook has no sheet “Teachers”.");
  // The references to teachers go unchecked, and the capacity of a school without teachers is not
  // worked out.
  for (const char* code : {"AUD-E04", "AUD-E10", "AUD-E11", "AUD-E12", "AUD-E13"})
    EXPECT_TRUE(with_code(out, code).empty()) << code;
  const auto i04 = with_code(out, "AUD-I04");
  ASSERT_EQ(i04.size(), 1u);
  EXPECT_EQ(i04[0]["params"], (json{{"language", "en"}, {"language_name_key", "language_in_text.en"}}));
  std::vector<std::tuple<std::string, std::string, int>> got;
  for (const auto& f : out["findings"])
    got.emplace_back(f["code"], f["sheet"].is_null() ? "" : f["sheet"], f["row"].is_null() ? 0 : f["row"].get<int>());
  // The two stored placements were made for no recorded input; the subjects have no colours; class
  // 2B (31 students) outgrows its homeroom, the laboratory and the gym (30 each); every class has
  // free periods left.
  std::vector<std::tuple<std::string, std::string, int>> expected{{"AUD-E01", "teachers", 0}, {"AUD-W10", "", 0}};
  // Both ends count: rows 4 to 11 are eight subjects with one W02 each. W10 stands before them
  // because it has no sheet, and findings without a sheet lead their severity.
  for (int row = 4; row <= 11; ++row) expected.emplace_back("AUD-W02", "subjects", row);
  for (int i = 0; i < 3; ++i) expected.emplace_back("AUD-W08", "sections", 7);
  expected.emplace_back("AUD-I04", "", 0);
  expected.emplace_back("AUD-I05", "sections", 0);
  EXPECT_EQ(got, expected) << out.dump(1);
  const auto w08 = with_code(out, "AUD-W08");
  ASSERT_EQ(w08.size(), 3u);
  EXPECT_EQ(w08[0]["params"]["room"], "Room 2B");  // the homeroom first
  expect_sorted(out);
  EXPECT_TRUE(out["blocked"].get<bool>());
}

TEST(DevAuditWorkbook, CellsPeriodsAndLessonsWrittenWrong) {
  using school_plan::add_row;
  json plan = school_plan::vocabulary_plan();
  plan["config"] = {{"school_name", "Escuela Modelo"}};
  // P1 runs from 07:00 to 07:45 and P2, in the next row, from 07:30 to 08:15, so they share 15
  // minutes. The overlap is reported once, on the row of P2, with P1 as the other period.
  add_row(plan, "periods", 4, {{"period_id", "P1"}, {"order", 1}, {"label", "One"}, {"start_time", "07:00"},
                               {"end_time", "07:45"}, {"is_break", "No"}, {"applies_to", "All levels"}});
  add_row(plan, "periods", 5, {{"period_id", "P2"}, {"order", 2}, {"label", "Two"}, {"start_time", "07:30"},
                               {"end_time", "08:15"}, {"is_break", "No"}, {"applies_to", "All levels"}});
  add_row(plan, "teachers", 4, {{"teacher_id", "T1"}, {"name", "Ana"}, {"abbreviation", "AN"}, {"subjects_taught", "MAT"}});
  add_row(plan, "subjects", 4, {{"subject_id", "MAT"}, {"name", "Maths"}, {"abbreviation", "MA"}, {"color_hex", "#1E88E5"}});
  add_row(plan, "rooms", 4, {{"room_id", "R1"}, {"name", "Room 1"}, {"abbreviation", "R1"}, {"type", "Standard"}});
  add_row(plan, "sections", 4, {{"section_id", "1A"}, {"level", "Primary"}, {"grade_name", "First"}, {"section", "A"},
                                {"homeroom_id", "R1"}});
  const json lesson = {{"section_id", "1A"}, {"subject_id", "MAT"}, {"teacher_id", "T1"}, {"is_split", "No"}};
  // Adds one lesson row from the shared cells and the values that differ. The weekly count is
  // taken as json so that a row can hold either a number or a formula text. It changes the plan by
  // reference, so the calls must come before make_workbook.
  const auto lesson_row = [&](int row, const char* id, json weekly, int block, const char* teacher = "T1") {
    // A copy, so that the teacher or block of one row doesn't carry over into the next.
    json cells = lesson;
    cells["lesson_id"] = id;
    cells["weekly_periods"] = std::move(weekly);
    cells["block_length"] = block;
    cells["teacher_id"] = teacher;
    add_row(plan, "lessons", row, cells);
  };
  lesson_row(4, "L1", 2, 3);
  // The formula would work out to 5, but the audit is to report it as a formula and offer an edit
  // instead of taking a value from it.
  lesson_row(5, "L2", "=2+3", 1);
  // Five periods in blocks of two leave one over, since 2 + 2 + 1 = 5. The same row names * as its
  // teacher, so it must yield two separate findings.
  lesson_row(6, "L3", 5, 2, "*");
  TempDir dir;
  const json out = audit({school_plan::make_workbook(dir, plan).string()});
  expect_sorted(out);

  const auto e05 = with_code(out, "AUD-E05");
  ASSERT_EQ(e05.size(), 2u) << out.dump(1);
  EXPECT_EQ(e05[0]["message_key"], "audit.E05.range");
  EXPECT_EQ(e05[0]["row"], 4);
  EXPECT_EQ(e05[0]["column"], "block_length");
  EXPECT_EQ(e05[0]["current_value"], 3);
  EXPECT_EQ(e05[0]["params"]["range"], "1–2");
  EXPECT_EQ(e05[0]["message"], "Block length in Class plan holds 3, outside the allowed range 1–2.") << e05[0].dump();
  EXPECT_EQ(e05[1]["message_key"], "audit.E05.formula");
  EXPECT_EQ(e05[1]["row"], 5);
  EXPECT_EQ(e05[1]["column"], "weekly_periods");
  EXPECT_EQ(e05[1]["fix"]["kind"], "edit");

  const auto e06 = with_code(out, "AUD-E06");
  ASSERT_EQ(e06.size(), 1u);
  EXPECT_EQ(e06[0]["message_key"], "audit.E06.overlap");
  EXPECT_EQ(e06[0]["sheet"], "periods");
  EXPECT_EQ(e06[0]["row"], 5);
  EXPECT_EQ(e06[0]["params"]["other"], "P1");

  // The lesson of five periods in doubles: first its blocks, then its teacher, on its own row.
  std::vector<json> row6;
  // Collects by sheet and row and not by code, so an unexpected third finding on this lesson would
  // fail the size check.
  for (const auto& f : out["findings"])
    if (f["sheet"] == "lessons" && f["row"] == 6) row6.push_back(f);
  ASSERT_EQ(row6.size(), 2u) << out.dump(1);
  EXPECT_EQ(row6[0]["code"], "AUD-E07");
  // The split is four weekly periods in blocks of 2 and one in a block of 1, which add up to the
  // five asked for. Pairs that begin with numbers stay arrays in nlohmann's braces, while pairs
  // that all begin with a text become an object, as the fix itself does.
  EXPECT_EQ(row6[0]["fix"], (json{{"kind", "split_rows"}, {"options", json::array()}, {"value", {{4, 2}, {1, 1}}}}));
  EXPECT_EQ(row6[0]["params"]["weekly"], 5);
  EXPECT_EQ(row6[0]["params"]["block"], 2);
  EXPECT_EQ(row6[1]["code"], "AUD-E14");
  EXPECT_EQ(row6[1]["message_key"], "audit.E14.any");
  EXPECT_EQ(row6[1]["fix"]["options"], json::array({"T1"}));
  EXPECT_TRUE(out["blocked"].get<bool>());
}

TEST(DevAuditWorkbook, StoredTimetableAndTheLessonsItWasMadeFor) {
  TempDir fresh_dir;
  const auto fresh = fresh_dir / "fresh.pelantro.xlsx";
  // An ASSERT, as there would be no workbook to audit if the template command failed.
  ASSERT_EQ(test_support::run_dev({"template", fresh.string()}).status, 0);
  const json new_project = audit({fresh.string()});
  EXPECT_EQ(with_code(new_project, "AUD-I01").size(), 1u) << new_project.dump(1);
  EXPECT_TRUE(with_code(new_project, "AUD-W10").empty());
  EXPECT_TRUE(with_code(new_project, "AUD-I02").empty());  // the template has both hidden sheets

  // The stored timetable as saved for this very school: nothing to say about it.
  TempDir first;
  json plan = school_plan::small_school();
  // The hash comes from a first build of the plan and goes into the meta of a second build.
  // Building twice also shows that storing the hash leaves it valid, or W10 would appear below.
  const json hash = school_plan::dev_json({"hash", school_plan::make_workbook(first, plan).string()});
  plan["meta"] = {{"input_hash", hash["input_hash"]}};
  TempDir saved;
  const json current = audit({school_plan::make_workbook(saved, plan).string()});
  EXPECT_TRUE(with_code(current, "AUD-W10").empty()) << current.dump(1);
  EXPECT_TRUE(with_code(current, "AUD-I01").empty());

  // Another program deletes the row of lesson L01, whose first block is stored.
  plan["delete_rows"] = {{{"sheet", "lessons"}, {"row", 4}}};
  // The plan still carries the hash worked out with L01 present, so the stored timetable and the
  // lessons now disagree.
  TempDir changed;
  const json stale = audit({school_plan::make_workbook(changed, plan).string()});
  const auto w10 = with_code(stale, "AUD-W10");
  ASSERT_EQ(w10.size(), 1u) << stale.dump(1);
  // Two placements are stored; the one for L01 has lost its lesson, so it is both the single
  // misfit and the single orphan.
  EXPECT_EQ(w10[0]["params"], (json{{"count", 1}, {"placed", 2}, {"orphans", 1}}));
  EXPECT_EQ(w10[0]["message"],
            "The stored timetable was made for other data: 1 of its 2 placements no longer fits; blocks that no longer "
            "exist: 1.");
}

TEST(DevAuditWorkbook, CleanSmallSchool) {
  TempDir dir;
  json plan = school_plan::small_school();
  // An empty grid leaves no stored timetable, so the audit reports I01 and has no old placements
  // to complain about.
  plan["grid"] = json::array();
  const json out = audit({school_plan::make_workbook(dir, plan).string()});
  EXPECT_EQ(out["counts"]["errors"], 0) << out.dump(1);
  EXPECT_FALSE(out["blocked"].get<bool>());
  // At least one warning is required, or the health check below would only compare 100 with 100.
  // Each warning costs 3 points.
  EXPECT_GT(out["counts"]["warnings"].get<int>(), 0);
  EXPECT_EQ(out["health"], 100 - 3 * out["counts"]["warnings"].get<int>());
  EXPECT_EQ(with_code(out, "AUD-I01").size(), 1u);
  EXPECT_EQ(with_code(out, "AUD-I04").size(), 1u);
  expect_sorted(out);
  for (const auto& f : out["findings"]) EXPECT_FALSE(f["message"].get<std::string>().empty()) << f.dump();
}

// A room that takes more groups at once than a period count can hold: its capacity is held at the
// largest count, never wrapped round to a negative one that reports a shortage and blocks solving.
TEST(DevAudit, ARoomForCountlessGroupsIsNoShortage) {
  TempDir tmp;
  // Declared after the folder, so it is destroyed first: the variable gets its old value back
  // before the folder it names is removed.
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", tmp.path().string());
  const auto book = tmp / "large.pelantro.xlsx", edited = tmp / "edited.pelantro.xlsx";
  ASSERT_EQ(test_support::run_dev({"demo", "build", "large", "en", book.string()}).status, 0);
  // The edit goes to a second file, which leaves the first as the unedited report to compare with.
  // The number still fits a signed 64-bit integer, whose largest value is about 9.22e18, but twice
  // that number doesn't, so multiplying it by a period count would overflow.
  const auto edit = test_support::run_dev(
      {"edit", book.string(), edited.string(), "--set-number", "Classrooms!F4=9000000000000000000"});
  ASSERT_EQ(edit.status, 0) << edit.err;
  const json before = audit({book.string()});
  const json after = audit({edited.string()});
  const auto shortages = [](const json& report) {
    std::vector<json> out;
    for (const auto& f : report["findings"])
      if (f["code"] == "AUD-E12") out.push_back(f);
    return out;
  };
  for (const auto& f : shortages(after)) EXPECT_GE(f["params"]["supply"].get<std::int64_t>(), 0) << f;
  // Compares whole findings, not just their number, so a change in the supply or demand of an
  // existing shortage fails too.
  EXPECT_EQ(shortages(after), shortages(before));
  EXPECT_EQ(after["blocked"], before["blocked"]);
}

}  // namespace audit_test
