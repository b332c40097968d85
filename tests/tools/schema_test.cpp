/*
 * Runs the schema command and checks the JSON it prints against fixed numbers. Sheets and some
 * keys are checked by position as well, so adding, removing or moving one can make the test fail
 * until the expected values here are changed too. A surplus argument must give exit status 2.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace schema_test {

TEST(DevSchema, ListsSheetsKeysAndHashColumns) {
  const auto r = test_support::run_dev({"schema"});
  ASSERT_EQ(r.status, 0) << r.err;
  // ordered_json keeps the keys in the order printed, which the check of the first hash sheet
  // needs; plain json would sort them.
  const auto j = nlohmann::ordered_json::parse(r.out);

  std::vector<std::string> keys;
  std::vector<std::size_t> counts;
  for (const auto& s : j.at("sheets")) {
    keys.push_back(s.at("key"));
    counts.push_back(s.at("columns").size());
    for (const auto& c : s.at("columns")) EXPECT_TRUE(c.at("name").is_string());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"config", "periods", "teachers", "subjects", "rooms", "sections",
                                            "lessons", "availability", "readme"}));
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 7, 13, 7, 6, 8, 14, 5, 0}));
  EXPECT_EQ(j.at("sheets")[2].at("columns")[0].at("attribute"), "id");
  EXPECT_EQ(j.at("config_keys").size(), 39u);
  EXPECT_EQ(j.at("config_keys")[34].at("key"), "solver_attempts");
  EXPECT_EQ(j.at("config_keys")[34].at("maximum"), 5);
  EXPECT_EQ(j.at("meta_keys").size(), 22u);
  std::size_t hash = 0;
  for (const auto& [sheet, cols] : j.at("hash_columns").items()) hash += cols.size();
  EXPECT_EQ(hash, 31u);
  EXPECT_EQ(j.at("hash_columns").begin().key(), "periods");
  EXPECT_EQ(j.at("enums").at("level").size(), 4u);
  EXPECT_EQ(test_support::run_dev({"schema", "extra"}).status, 2);
}

}  // namespace schema_test
