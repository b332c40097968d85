/*
 * Runs the developer tool's "sample-check" command on built-in and generated schools and compares
 * the counts in its JSON report with one another. Each accepted run must end with status 0 before
 * its counts are read, while wrong arguments must end with 2. The tests share no state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace sample_check_test {

using json = nlohmann::json;

TEST(DevSampleCheck, KnownTimetablesLoadWithoutDisplacement) {
  for (const char* name : {"s2", "s3", "s6"}) {
    const auto r = test_support::run_dev({"sample-check", name});
    ASSERT_EQ(r.status, 0) << r.err;
    const json out = json::parse(r.out);
    EXPECT_EQ(out.at("displaced"), 0) << name;
    EXPECT_EQ(out.at("unplaced"), 0) << name;
    EXPECT_EQ(out.at("placed"), out.at("blocks")) << name;
    // Without this, a report of zero blocks would pass the checks above, since 0 placed equals 0
    // blocks.
    EXPECT_GT(out.at("blocks").get<int>(), 0) << name;
  }
  const auto bad = test_support::run_dev({"sample-check", "s9"});
  EXPECT_EQ(bad.status, 2);
}

// A generated school without slack: its hidden timetable, pinned, places every block legally.
TEST(DevSampleCheck, TightSchoolsHiddenTimetableLoadsPinnedAndLegal) {
  for (const char* blocks : {"100", "400"}) {
    const auto r = test_support::run_dev({"sample-check", "tight", "--seed", "7", "--blocks", blocks, "--pinned"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json out = json::parse(r.out);
    EXPECT_EQ(out.at("displaced"), 0) << blocks;
    EXPECT_EQ(out.at("unplaced"), 0) << blocks;
    EXPECT_EQ(out.at("hard_violations"), 0) << blocks;
    EXPECT_EQ(out.at("pinned"), out.at("blocks")) << blocks;
    EXPECT_EQ(out.at("stored"), out.at("blocks")) << blocks;
  }
  // The status goes unchecked here, but output that is not JSON makes the parse throw, which fails
  // the test.
  const auto unpinned = json::parse(test_support::run_dev({"sample-check", "tight", "--seed", "7"}).out);
  EXPECT_EQ(unpinned.at("pinned"), 0);
  EXPECT_EQ(unpinned.at("unplaced"), 0);
  EXPECT_EQ(test_support::run_dev({"sample-check", "tight", "--blocks", "0"}).status, 2);
  // The tight school takes a seed; s2 is refused when given one.
  EXPECT_EQ(test_support::run_dev({"sample-check", "s2", "--seed", "3"}).status, 2);
}

TEST(DevSampleCheckSlow, LargeSampleLoadsWithoutDisplacement) {
  const auto r = test_support::run_dev({"sample-check", "s7"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out.at("displaced"), 0);
  EXPECT_EQ(out.at("placed"), out.at("blocks"));
}

}  // namespace sample_check_test
