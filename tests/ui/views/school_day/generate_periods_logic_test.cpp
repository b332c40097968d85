// The generate-periods dialog without a display: how its fields read, where a new recess goes and
// what a refresh shows for unreadable fields, per-level recesses and days beyond a timetable.
#include "ui/views/school_day/generate_periods_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"

namespace generate_periods_logic_test {

namespace gp = ui::views::generate_periods;
using core::i18n::t;
using core::school_day::Recess;

gp::Fields typed_fields(std::string start, std::string length, std::string count, std::vector<gp::RowFields> rows = {}) {
  return gp::Fields{std::move(start), std::move(length), std::move(count), std::move(rows)};
}

class GeneratePeriodsLogic : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }
};

TEST_F(GeneratePeriodsLogic, DefaultsHaveARecessListOfTheirOwn) {
  gp::Setting a, b;
  EXPECT_EQ(a.start, "07:00");
  EXPECT_EQ(a.length, 40);
  EXPECT_EQ(a.count, 8);
  EXPECT_EQ(a.recesses, (std::vector<Recess>{Recess{4, 20, false, false}}));
  a.recesses.push_back(Recess{6, 30});
  EXPECT_EQ(b.recesses.size(), 1u);
}

TEST_F(GeneratePeriodsLogic, FieldsReadAsTypedOrNotAtAll) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case wholes[] = {{"30", 30},  {" +7 ", 7},       {"-5", -5},           {"\u0661\u0662", 12},
                         {"", {}},    {"1_0", {}},       {"abc", {}},          {"1.5", {}},
                         {"99999999999999999999", {}},   {"9223372036854775807", 9223372036854775807}};
  for (const Case& c : wholes) EXPECT_EQ(gp::read_whole(c.text), c.value) << c.text;

  // The start is a time of day, written back in its normal form.
  EXPECT_EQ(gp::read_setting(typed_fields("7", "40", "8"))->start, "07:00");
  EXPECT_EQ(gp::read_setting(typed_fields("7.30", "40", "8"))->start, "07:30");
  for (const char* start : {"24:00", "abc", ""}) EXPECT_FALSE(gp::read_setting(typed_fields(start, "40", "8"))) << start;

  EXPECT_EQ(gp::read_setting(typed_fields("7", "40", "30"))->count, 30);
  for (const char* count : {"0", "-5", "", "1_0", "99999999999999999999", "x"})
    EXPECT_FALSE(gp::read_setting(typed_fields("7", "40", count))) << count;
  for (const char* length : {"0", "-5", "", "abc"}) EXPECT_FALSE(gp::read_setting(typed_fields("7", length, "8"))) << length;

  // A recess's `after` reads as typed (0 included); an empty one makes the fields unreadable.
  const auto zero = gp::read_setting(typed_fields("7", "40", "8", {{"0", "20", true, true}, {"3", "45"}}));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->recesses, (std::vector<Recess>{Recess{0, 20, true, true}, Recess{3, 45}}));
  EXPECT_FALSE(gp::read_setting(typed_fields("7", "40", "8", {{"", "20"}})));
  EXPECT_FALSE(gp::read_setting(typed_fields("7", "40", "8", {{"4", "0"}})));
}

TEST_F(GeneratePeriodsLogic, ANewRecessGoesTwoAfterTheLastNumberWritten) {
  EXPECT_EQ(gp::next_after({}), 4);
  EXPECT_EQ(gp::next_after({"4"}), 6);
  EXPECT_EQ(gp::next_after({"3", "7"}), 9);
  EXPECT_EQ(gp::next_after({"", "x"}), 4);
  // Only the digits 0 to 9 count here, unlike in the fields themselves.
  EXPECT_EQ(gp::next_after({"\u0663", "+5", " 2", "1"}), 3);
}

TEST_F(GeneratePeriodsLogic, RefreshShowsWhyOrWhatThePreviewSays) {
  int calls = 0;
  std::optional<gp::Setting> seen;
  const gp::Preview preview = [&](const gp::Setting& s) {
    ++calls;
    seen = s;
    return std::pair<std::string, std::string>{"summary", "warning"};
  };
  EXPECT_EQ(gp::refresh(typed_fields("abc", "40", "8"), preview), (gp::Refresh{t("generate.unreadable"), "", false, false}));

  // A per-level recess is one more period: it must last as long as one.
  const gp::Refresh short_one = gp::refresh(typed_fields("7", "40", "8", {{"4", "20", false, true}}), preview);
  EXPECT_EQ(short_one, (gp::Refresh{t("generate.by_level_length", {{"minutes", std::int64_t{40}}}), "", false, false}));
  EXPECT_EQ(calls, 0);
  const gp::Refresh fitting = gp::refresh(typed_fields("7", "40", "8", {{"4", "40", true, true}}), preview);
  EXPECT_EQ(fitting, (gp::Refresh{"summary", "warning", true, true}));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->recesses, (std::vector<Recess>{Recess{4, 40, true, true}}));

  // A typed count is taken as typed, but a day beyond 64 rows is refused before anything runs.
  calls = 0;
  const gp::Refresh huge = gp::refresh(typed_fields("7", "40", "1000000000"), preview);
  EXPECT_EQ(huge, (gp::Refresh{t("problem.too_many_day_rows", {{"rows", std::int64_t{1000000000}}, {"max", std::int64_t{64}}}),
                               "", false, false}));
  EXPECT_EQ(calls, 0);
  // 63 periods and one recess between them make 64 rows; a recess after the last period adds none.
  EXPECT_TRUE(gp::refresh(typed_fields("0", "10", "63", {{"5", "5"}, {"63", "5"}}), preview).ok);
  EXPECT_FALSE(gp::refresh(typed_fields("0", "10", "63", {{"5", "5"}, {"6", "5"}}), preview).ok);
  EXPECT_EQ(gp::day_rows(gp::Setting{"07:00", 40, 8, {Recess{4, 20}, Recess{4, 30}, Recess{0, 20}, Recess{9, 20}}}), 9);

  // An empty summary keeps OK disabled and still shows the warning.
  const gp::Refresh empty = gp::refresh(typed_fields("7", "40", "8"), [](const gp::Setting&) {
    return std::pair<std::string, std::string>{"", "why not"};
  });
  EXPECT_EQ(empty, (gp::Refresh{"", "why not", false, true}));
}

}  // namespace generate_periods_logic_test
