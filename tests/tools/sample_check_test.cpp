#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace {

using json = nlohmann::json;

TEST(DevSampleCheck, KnownTimetablesLoadWithoutDisplacement) {
  for (const char* name : {"s2", "s3", "s6"}) {
    const auto r = test_support::run_dev({"sample-check", name});
    ASSERT_EQ(r.status, 0) << r.err;
    const json out = json::parse(r.out);
    EXPECT_EQ(out.at("displaced"), 0) << name;
    EXPECT_EQ(out.at("unplaced"), 0) << name;
    EXPECT_EQ(out.at("placed"), out.at("blocks")) << name;
    EXPECT_GT(out.at("blocks").get<int>(), 0) << name;
  }
  const auto bad = test_support::run_dev({"sample-check", "s9"});
  EXPECT_EQ(bad.status, 2);
}

TEST(DevSampleCheckSlow, LargeSampleLoadsWithoutDisplacement) {
  const auto r = test_support::run_dev({"sample-check", "s7"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out.at("displaced"), 0);
  EXPECT_EQ(out.at("placed"), out.at("blocks"));
}

}  // namespace
