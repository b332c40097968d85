/*
 * Feeds a small school to the problem command and checks the summary of the compiled problem, or
 * the error when the school cannot be compiled. Each test takes a fresh school from school(),
 * changes it if needed and hands it to run_problem, which writes it to a temporary file and
 * returns the parsed summary. Failures come back through the err text instead.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_problem_test {

using json = nlohmann::ordered_json;

// Small, but with one case of each kind: a break, a period for another level, a teacher away for
// one slot, a pinned placement, and a lesson whose section 9Z does not exist.
json school() {
  return json::parse(R"({
    "config": {"school_name": "Test", "school_days": ["mon", "tue"]},
    "periods": [
      {"id": "P1", "order": 1, "label": "1", "start_time": "08:00", "end_time": "08:45"},
      {"id": "R", "order": 2, "label": "", "start_time": "08:45", "end_time": "09:00", "is_break": true},
      {"id": "P2", "order": 3, "label": "2", "start_time": "09:00", "end_time": "09:45"},
      {"id": "P3", "order": 4, "label": "3", "start_time": "09:45", "end_time": "10:30",
       "applies_to": ["upper_secondary"]}
    ],
    "teachers": [{"id": "T1", "name": "Ana", "abbreviation": "AN", "max_gaps_day": 0}],
    "subjects": [{"id": "M", "name": "Maths", "abbreviation": "MA", "cognitive_load": "high"}],
    "rooms": [{"id": "R1", "name": "Room 1", "abbreviation": "R1", "room_type": "standard"}],
    "sections": [{"id": "1A", "level": "primary", "grade_name": "First", "section": "A", "homeroom_id": "R1"}],
    "lessons": [
      {"id": "L2", "section_id": "1A", "subject_id": "M", "teacher_id": "T1", "weekly_periods": 2},
      {"id": "L10", "section_id": "1A", "subject_id": "M", "teacher_id": "T1", "weekly_periods": 1},
      {"id": "X", "section_id": "9Z", "subject_id": "M", "teacher_id": "T1", "weekly_periods": 1}
    ],
    "availability": [{"entity_type": "teacher", "entity_id": "T1", "day": "mon", "period_id": "P1"}],
    "placements": [{"block_id": "L2#1", "day": "tue", "period_id": "P2", "room_id": "R1", "pinned": true}],
    "meta": {"soft_weights": {"soft_01": 10}, "global_max_section_gaps": 1}
  })");
}

// Returns null JSON when the command fails, so a caller expecting failure should pass err and read
// that. The status is checked here for both outcomes.
json run_problem(const json& doc, int expected_status, std::string* err = nullptr) {
  test_support::TempDir dir;
  test_support::write_file(dir / "school.json", doc.dump());
  const auto r = test_support::run_dev({"problem", (dir / "school.json").string()});
  EXPECT_EQ(r.status, expected_status) << r.err;
  if (err) *err = r.err;
  return r.status == 0 ? json::parse(r.out) : json();
}

TEST(DevProblem, SummarisesTheCompiledProblem) {
  const json p = run_problem(school(), 0);
  EXPECT_EQ(p.at("period_ids"), json::array({"P1", "R", "P2", "P3"}));
  // Two days of four periods, with the break counted as a slot too.
  EXPECT_EQ(p.at("slot_count"), 8);
  // The lesson with the unknown section is left out and reported, while the rest still compiles.
  EXPECT_EQ(p.at("skipped"), json::array({"X#1"}));
  std::vector<std::string> ids;
  for (const auto& b : p.at("blocks")) ids.push_back(b.at("id"));
  // Blocks are in text order, not number order, so "L10#1" comes before "L2#1".
  EXPECT_EQ(ids, (std::vector<std::string>{"L10#1", "L2#1", "L2#2"}));
  const auto& first = p.at("blocks")[0];
  EXPECT_EQ(first.at("structural_starts"), 4);  // P1 and P2 of two days; P3 is upper secondary only
  EXPECT_EQ(first.at("static_starts"), 3);      // T1 is away Monday P1
  // A slot is day * 4 + period row, so Monday has 0 to 3 and Tuesday 4 to 7. P1 and P2 give 0, 2,
  // 4 and 6, and the teacher's absence takes away 0.
  EXPECT_EQ(first.at("static"), "2,4,6");
  EXPECT_EQ(first.at("is_high"), true);
  // Tuesday P2 is 1 * 4 + 2 = 6.
  EXPECT_EQ(p.at("pinned").at("L2#1"), 6);
  EXPECT_EQ(p.at("max_section_gaps"), 1);
}

TEST(DevProblem, ReportsBadInputClearly) {
  json wide = school();
  // 70 more periods on top of the 4 in the school make 74 rows a day, over the limit of 64.
  for (int r = 0; r < 70; ++r)
    wide["periods"].push_back({{"id", "Q" + std::to_string(r)}, {"order", 10 + r}, {"label", ""},
                               {"start_time", ""}, {"end_time", ""}});
  std::string err;
  run_problem(wide, 1, &err);
  const json e = json::parse(err);
  EXPECT_EQ(e.at("error"), "problem.too_many_day_rows");
  EXPECT_EQ(e.at("params").at("rows"), 74);
  EXPECT_EQ(e.at("params").at("max"), 64);

  json missing = school();
  missing["teachers"][0].erase("abbreviation");
  run_problem(missing, 1, &err);
  EXPECT_NE(err.find("abbreviation"), std::string::npos) << err;
  json unknown = school();
  // Level names are case-sensitive: "primary" is accepted, and the error must quote the value that
  // was not.
  unknown["sections"][0]["level"] = "Primary";
  run_problem(unknown, 1, &err);
  EXPECT_NE(err.find("Primary"), std::string::npos) << err;
}

}  // namespace dev_problem_test
