/*
 * Feeds rows written as JSON to the hash command and checks the two hashes it prints, then the
 * exit status for rows it cannot accept.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace hash_test {

TEST(DevHash, HashesRowsGivenAsJson) {
  test_support::TempDir tmp;
  const auto school = tmp / "school.json";
  // Rows by column key, values in model form; columns left out are empty cells.
  test_support::write_file(school, R"({
    "config": {"school_days": ["mon", "tue"], "school_name": "Ignored by the current hash"},
    "periods": [{"period_id": "P1", "order": 1, "label": "First", "is_break": false}],
    "lessons": [{"lesson_id": "L1", "section_id": "1A", "subject_id": "MAT", "teacher_id": "T1",
                 "weekly_periods": 5, "block_length": 1, "notes": ""}]})");
  const auto r = test_support::run_dev({"hash", "--json", school.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  // A fixed value, so a change in how rows are turned into hash input shows up here. Such a change
  // would make hashes stored earlier stop matching.
  EXPECT_EQ(j.at("input_hash"), "sha256:5011e6622a43e65c64b253d126fa21897767034c5e610951d907f8316d3ccff6");
  // Of the older form only the prefix is pinned, and that it differs from the current one for the
  // same rows.
  EXPECT_TRUE(j.at("legacy_input_hash").get<std::string>().starts_with("sha256:"));
  EXPECT_NE(j.at("legacy_input_hash"), j.at("input_hash"));

  // A column the table does not have is refused with status 2, while a known column with a value
  // outside its choices, as in the next case, ends with status 1.
  test_support::write_file(school, R"({"rooms": [{"room_id": "R1", "colour": "red"}]})");
  EXPECT_EQ(test_support::run_dev({"hash", "--json", school.string()}).status, 2);
  test_support::write_file(school, R"({"rooms": [{"room_id": "R1", "type": "garage"}]})");
  EXPECT_EQ(test_support::run_dev({"hash", "--json", school.string()}).status, 1);
}

}  // namespace hash_test
