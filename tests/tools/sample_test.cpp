/*
 * Checks what the developer tool prints for its "sample" and "rng" commands. Accepted sample runs
 * go through run_json, which turns the output into JSON to be compared with fixed figures or with
 * a second run. Refused runs call the tool directly, because they must end with status 2 and print
 * nothing to parse.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace sample_test {

using nlohmann::json;

// A failed status is recorded without stopping, as ASSERT_EQ cannot be used in a function that
// returns a value. Output that is not JSON then throws and ends the calling test.
json run_json(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

TEST(DevSample, SummariesGiveTheSchoolsFigures) {
  struct Case {
    std::vector<std::string> args;
    int period_rows, teachers, subjects, rooms, sections, lessons, blocks, doubles, splits, teacher_rows;
  };
  // Values are positional and follow the field order of Case. The two s3 rows show the effect of
  // --prefixes: 28 sections with 280 lessons and 896 blocks shrink to 18 with 180 and 576, still
  // 10 lessons and 32 blocks a section.
  const Case cases[] = {
      {{"sample", "s1"}, 4, 4, 4, 2, 2, 8, 40, 0, 0, 0},
      {{"sample", "s4", "--lang", "en"}, 4, 4, 4, 2, 2, 8, 40, 0, 0, 4},
      {{"sample", "s2", "--lang", "en"}, 9, 24, 12, 12, 8, 104, 304, 16, 1, 0},
      {{"sample", "s3"}, 9, 50, 10, 34, 28, 280, 896, 84, 0, 28},
      {{"sample", "s3", "--prefixes", "B,D"}, 9, 32, 10, 22, 18, 180, 576, 54, 0, 13},
      {{"sample", "s6", "--dump", "summary"}, 10, 26, 18, 20, 15, 180, 534, 42, 12, 59},
  };
  for (const auto& c : cases) {
    const json j = run_json(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(j["period_rows"], c.period_rows) << what;
    EXPECT_EQ(j["teachers"], c.teachers) << what;
    EXPECT_EQ(j["subjects"], c.subjects) << what;
    EXPECT_EQ(j["rooms"], c.rooms) << what;
    EXPECT_EQ(j["sections"], c.sections) << what;
    EXPECT_EQ(j["lessons"], c.lessons) << what;
    EXPECT_EQ(j["blocks"], c.blocks) << what;
    EXPECT_EQ(j["doubles"], c.doubles) << what;
    EXPECT_EQ(j["split_lessons"], c.splits) << what;
    EXPECT_EQ(j["teacher_availability"], c.teacher_rows) << what;
  }
  const json s6 = run_json({"sample", "s6"});
  EXPECT_EQ(s6["generation"]["phase1_repetitions"], 97449);
  EXPECT_EQ(s6["meta"]["global_max_gaps_day"], 1);
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(s6["simultaneous_groups"]["HOGAR_B1"][0], (json{{"lesson", "LEC_106"}, {"cells", {"tue.P1"}}}));
  EXPECT_EQ(s6["simultaneous_groups"]["EFISICA_B3"][1]["lesson"], "LEC_173");
}

TEST(DevSample, DumpsTheKnownTimetable) {
  const json cells = run_json({"sample", "s2", "--dump", "cells"});
  EXPECT_EQ(cells.size(), 104u);
  EXPECT_EQ(cells["LEC_001"], (json{"mon.P1", "mon.P5", "wed.P2", "wed.P6", "thu.P4", "fri.P3", "fri.P7"}));
  // Plain json sorts its keys, so this is the smallest lesson key, whatever order the tool
  // printed.
  EXPECT_EQ(cells.begin().key(), "LEC_001");
}

// A generated school without slack: its summary and its hidden timetable, one cell per block.
TEST(DevSample, TightSchoolOfASeedAndSize) {
  const json j = run_json({"sample", "tight", "--seed", "7", "--blocks", "100"});
  EXPECT_EQ(j["school_name"], "Colegio Ajustado 7");
  EXPECT_EQ(j["sections"], 3);
  EXPECT_EQ(j["teaching_periods"], 8);
  EXPECT_EQ(j["reference_cells"], j["blocks"]);
  // Each section has 40 periods a week, taught or free, so three sections make 120.
  EXPECT_EQ(j["weekly_periods"].get<int>() + j["generation"]["free_periods"].get<int>(), 3 * 40);
  EXPECT_EQ(run_json({"sample", "tight", "--seed", "7", "--blocks", "100"}), j) << "the same school every time";
  // Only availability is compared: the school name ends in the seed for seed 7, so whole summaries
  // could differ by name alone.
  EXPECT_NE(run_json({"sample", "tight", "--seed", "8", "--blocks", "100"})["availability"], j["availability"]);
  const json cells = run_json({"sample", "tight", "--seed", "7", "--blocks", "100", "--dump", "cells"});
  EXPECT_EQ(cells.size(), j["lessons"]);
  std::size_t count = 0;
  for (const auto& [lesson, list] : cells.items()) count += list.size();
  EXPECT_EQ(count, j["blocks"]);
}

// Several cases use options that another sample accepts: --prefixes works with s3, --dump cells
// with s2 and --seed with tight. The options allowed therefore depend on the sample named.
TEST(DevSample, RefusesWrongUse) {
  const std::vector<std::vector<std::string>> cases{
      {"sample"},
      {"sample", "s5"},
      {"sample", "s2", "--prefixes", "B"},
      {"sample", "s1", "--dump", "cells"},
      {"sample", "s2", "--dump", "everything"},
      {"sample", "s2", "--seed", "3"},
      {"sample", "tight", "--blocks", "0"},
      {"sample", "tight", "--seed", "-1"},
  };
  for (const auto& args : cases) {
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// The text is compared exactly, so a change in the draws, their order or the number of digits
// printed fails the test.
TEST(DevRng, PrintsTheReferenceDraws) {
  const auto r = test_support::run_dev({"rng", "20261013", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0.6103322316492847\n0.19336748551492167\n0.8790882301236017\n");
}

}  // namespace sample_test
