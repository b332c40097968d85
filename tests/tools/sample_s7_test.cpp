/*
 * Compares the s7 sample's summary and reference cells, as printed by the developer tool, with
 * fixed figures.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_sample_s7_test {

TEST(DevSampleS7Slow, SummaryAndReferenceCells) {
  const auto r = test_support::run_dev({"sample", "s7", "--dump", "summary"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  // The figures hang together: 2276 blocks, 156 of them doubles that fill a second period, give
  // 2276 + 156 = 2432 weekly periods.
  const std::pair<const char*, int> figures[] = {
      {"period_rows", 12}, {"subjects", 38},       {"rooms", 69},           {"sections", 60},
      {"lessons", 734},    {"blocks", 2276},       {"doubles", 156},        {"weekly_periods", 2432},
      {"split_lessons", 24}, {"teachers", 121},    {"hourly_teachers", 20}, {"reference_cells", 2276}};
  for (const auto& [key, value] : figures) EXPECT_EQ(j.at(key), value) << key;
  EXPECT_EQ(j.at("generation").at("phase1_steps"), 15773);
  EXPECT_EQ(j.at("meta").at("seed"), 20261013);

  const auto c = test_support::run_dev({"sample", "s7", "--dump", "cells"});
  ASSERT_EQ(c.status, 0) << c.err;
  const auto cells = nlohmann::ordered_json::parse(c.out);
  // One entry per lesson, matching the 734 lessons of the summary.
  EXPECT_EQ(cells.size(), 734u);
  // ordered_json keeps the printed order, so this checks which lesson comes first in the output.
  EXPECT_EQ(cells.begin().key(), "LEC_0001");
  EXPECT_EQ(cells.at("LEC_0001"),
            nlohmann::ordered_json({"tue.P3", "thu.P1", "thu.P4", "thu.P6", "fri.P3", "fri.P4"}));
}

}  // namespace dev_sample_s7_test
