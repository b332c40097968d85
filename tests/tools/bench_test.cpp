/*
 * Runs the tool's bench subcommand through run_dev and checks the exit status and the figures in
 * the JSON it prints. One test solves a small sample twice to compare the runs, tries a sample
 * that stays incomplete and gives wrong arguments; the other requires a full placement of 2276
 * blocks.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace bench_test {

using json = nlohmann::json;

json bench(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  // A failed run yields a null value, on which the callers' at() throws, so the test ends there
  // instead of comparing against nothing.
  return r.status == 0 ? json::parse(r.out) : json();
}

TEST(DevBench, SolvesASampleTheSameWayForASeed) {
  const std::vector<std::string> args = {"bench", "s1", "--mode", "fast", "--seed", "3", "--attempts", "2"};
  const json first = bench(args);
  EXPECT_EQ(first.at("sample"), "s1");
  EXPECT_EQ(first.at("seed"), 3);
  EXPECT_EQ(first.at("placed"), 40);
  EXPECT_EQ(first.at("total"), 40);
  EXPECT_EQ(first.at("hard_violations"), 0);
  EXPECT_EQ(first.at("attempts_run"), 1);  // every block placed by the first attempt
  EXPECT_GT(first.at("optimize_iterations").get<int>(), 0);
  const json second = bench(args);
  for (const char* key : {"placed", "quality", "objective", "gap_conflicts", "optimize_iterations"})
    EXPECT_EQ(first.at(key), second.at(key)) << key;

  // s4 cannot be completed: every attempt the school asks for runs.
  const json s4 = bench({"bench", "s4", "--mode", "fast"});
  EXPECT_LT(s4.at("placed").get<int>(), s4.at("total").get<int>());
  EXPECT_EQ(s4.at("attempts_run"), 3);

  // Status 2 marks wrong arguments: an unknown sample, an unknown mode and zero attempts.
  EXPECT_EQ(test_support::run_dev({"bench", "s9"}).status, 2);
  EXPECT_EQ(test_support::run_dev({"bench", "s1", "--mode", "slow"}).status, 2);
  EXPECT_EQ(test_support::run_dev({"bench", "s1", "--attempts", "0"}).status, 2);
}

TEST(DevBenchSlow, TheLargeSchoolIsPlacedCompletelyInNormalMode) {
  const json s7 = bench({"bench", "s7", "--mode", "normal", "--seed", "20261013"});
  EXPECT_EQ(s7.at("total"), 2276);
  EXPECT_EQ(s7.at("placed"), 2276);
  EXPECT_EQ(s7.at("hard_violations"), 0);
}

}  // namespace bench_test
