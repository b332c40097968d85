#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace {

using nlohmann::json;

json audit(const std::vector<std::string>& args) {
  std::vector<std::string> all{"audit"};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = test_support::run_dev(all);
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

TEST(DevAudit, SampleSchools) {
  const json s4 = audit({"--sample", "s4"});
  ASSERT_EQ(s4["findings"].size(), 1u);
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
  EXPECT_EQ(f["message"], "Julia Ramos has 10 weekly periods to teach but can teach in only 4 periods of the week.");
  EXPECT_EQ(s4["counts"], (json{{"errors", 1}, {"warnings", 0}, {"infos", 0}}));
  EXPECT_EQ(s4["health"], 85);
  EXPECT_EQ(s4["blocked"], true);

  const json s1 = audit({"--sample", "s1", "--lang", "es"});
  EXPECT_TRUE(s1["findings"].empty());
  EXPECT_EQ(s1["health"], 100);
  EXPECT_EQ(s1["blocked"], false);
}

TEST(DevAudit, SchoolGivenAsRows) {
  test_support::TempDir tmp;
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
  for (const auto& f : out["findings"]) got.emplace_back(f["code"], f["sheet"].is_null() ? "" : f["sheet"], f["row"].is_null() ? 0 : f["row"].get<int>());
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, int>>{{"AUD-E03", "teachers", 3},
                                                                         {"AUD-E03", "teachers", 4},
                                                                         {"AUD-W16", "config", 4},
                                                                         {"AUD-W09", "teachers", 6},
                                                                         {"AUD-W09", "rooms", 3}}));
  ASSERT_EQ(out["findings"].size(), 5u);
  EXPECT_EQ(out["findings"][0]["fix"], (json{{"kind", "suggest_value"}, {"options", json::array()}, {"value", "T1_2"}}));
  EXPECT_EQ(out["findings"][1]["fix"]["value"], "T1_3");
  EXPECT_EQ(out["findings"][1]["params"]["first_row"], 2);
  // The room of an unknown type builds no record but stays a row of its sheet.
  EXPECT_EQ(out["findings"][4]["params"]["other"], "Straße");
  EXPECT_EQ(out["findings"][2]["message"],
            "El centro permite 2 períodos libres seguidos, pero su límite diario de períodos libres es 1.");
  EXPECT_EQ(out["health"], 100 - 2 * 15 - 3 * 3);
}

TEST(DevAudit, RefusesWrongUse) {
  const std::vector<std::vector<std::string>> cases{
      {"audit"}, {"audit", "a.xlsx", "b.xlsx"}, {"audit", "school.pelantro.xlsx", "--sample", "s1"},
      {"audit", "school.pelantro.xlsx", "--lang", "es"}, {"audit", "--sample", "s1", "--json", "x"},
      {"audit", "--sample", "s9"}};
  for (const auto& args : cases) {
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
  }
  const auto missing = test_support::run_dev({"audit", "school.pelantro.xlsx"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("error.file_not_found"), std::string::npos) << missing.err;
}

}  // namespace
