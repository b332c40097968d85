// pelantro-dev matrix-model: the grid model of the large sample school with its known timetable.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace matrix_model_test {

using Json = nlohmann::json;

// A function that returns a value cannot use ASSERT, so a failed run is recorded and parsing still
// goes on; output that is not JSON then throws, which also fails the test.
Json model_of(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return Json::parse(r.out);
}

TEST(MatrixModelCommand, LargeSampleSchoolInEveryView) {
  // The numbers are the exact counts expected for one view; a negative markers value asks for a
  // comparison with the model's own teacher_gaps instead.
  struct Case {
    const char* view;
    int rows, badges, unavailable, school, level, markers;
  };
  const Case cases[] = {
      {"by_grade", 60, 2276, 568, 60, 48, 0},
      {"by_teacher", 121, 2324, 1829, 121, 0, -1},  // -1: as many as the timetable's teacher gaps
      {"by_classroom", 75, 2324, 75, 75, 0, 0},
  };
  for (const auto& c : cases) {
    const Json j = model_of({"matrix-model", "--sample", "s7", "--view", c.view});
    EXPECT_EQ(j["view"], c.view);
    EXPECT_EQ(j["rows"], c.rows) << c.view;
    EXPECT_EQ(j["badges"], c.badges) << c.view;
    EXPECT_EQ(j["unavailable"], c.unavailable) << c.view;
    EXPECT_EQ(j["closed_by_scope"]["school"], c.school) << c.view;
    EXPECT_EQ(j["closed_by_scope"]["level"], c.level) << c.view;
    // The two scopes must add up to the total: by_grade expects 60 + 48 = 108.
    EXPECT_EQ(j["closed"], c.school + c.level) << c.view;
    EXPECT_EQ(j["recess"], 0) << c.view;
    if (c.markers >= 0) {
      EXPECT_EQ(j["markers"], c.markers) << c.view;
    } else {
      // Without this check, two zeros would agree and the comparison below would prove nothing.
      EXPECT_GT(j["teacher_gaps"].get<int>(), 0);
      EXPECT_EQ(j["markers"], j["teacher_gaps"]);
    }
  }
}

TEST(MatrixModelCommand, VisibleEntitiesAndBadUse) {
  // An unknown id is passed over without an error: three are asked for and two rows come back.
  const Json two = model_of({"matrix-model", "--sample", "s7", "--view", "by_teacher", "--visible", "DOC_001,DOC_002,NOPE"});
  EXPECT_EQ(two["rows"], 2);
  EXPECT_GT(two["badges"].get<int>(), 0);
  // An empty list means no rows at all; it is not the same as leaving --visible out.
  const Json none = model_of({"matrix-model", "--sample", "s7", "--visible", ""});
  EXPECT_EQ(none["rows"], 0);
  EXPECT_EQ(none["badges"], 0);
  EXPECT_EQ(none["unavailable"], 0);
  EXPECT_EQ(test_support::run_dev({"matrix-model", "--sample", "s7", "--view", "by_subject"}).status, 2);
  EXPECT_EQ(test_support::run_dev({"matrix-model", "--sample", "s9"}).status, 2);
}

}  // namespace matrix_model_test
