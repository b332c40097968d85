// What a level group's box shows, line by line, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "ui/views/school_day/period_groups_logic.hpp"

namespace period_groups_logic_test {

namespace pgl = ui::views::period_groups;
using core::Level;
using core::i18n::t;
using core::school_day::Draft;
using core::school_day::RecessMap;

// P1 07:00-07:45, P2 to 08:30, a break to 08:50, P3 to 09:35, automatic labels, listed out of
// time order; P2 is a recess of the group's lead level.
std::vector<Draft> group_day() {
  return {
      {"P3", "Period 3", "08:50", "09:35"},
      {"P1", "", "07:00", "07:45"},
      {"REC_1", "", "08:30", "08:50", true},
      {"P2", "Periodo 2", "07:45", "08:30"},
  };
}

const RecessMap GROUP_RECESS{{Level::PRIMARY, {"P2"}}};

std::string period_name(int n) { return t("school_day.label.period", {{"number", n}}); }

TEST(PeriodGroupLines, NumberTheGroupsPeriodsAndShowItsRecesses) {
  const std::string brk = t("school_day.label.break");
  struct Expected {
    std::size_t index;
    std::string name, color, minutes;
    bool has_check, checked;
  };
  const Expected expected[] = {
      {1, period_name(1), "text", "45", true, false},
      {3, brk, "text_muted", "45", true, true},
      {2, brk, "text_muted", "20", false, false},
      {0, period_name(3), "text", "45", true, false},  // as its label names it, past the recess
  };
  const std::vector<pgl::Line> lines = pgl::lines(group_day(), GROUP_RECESS, {Level::PRIMARY}, {});
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].index, expected[i].index);
    EXPECT_EQ(lines[i].name, expected[i].name);
    EXPECT_EQ(lines[i].color, expected[i].color);
    EXPECT_EQ(lines[i].minutes, expected[i].minutes);
    EXPECT_EQ(lines[i].has_check, expected[i].has_check);
    EXPECT_EQ(lines[i].checked, expected[i].checked);
  }
  EXPECT_EQ(lines[1].period_id, "P2");
  EXPECT_EQ(lines[0].start, "07:00");
  EXPECT_EQ(lines[0].end, "07:45");
}

// A period has one name everywhere: the group's table names each teaching period as the workbook
// does once the day is written, whichever of the group's periods are its recesses.
TEST(PeriodGroupLines, NameEachPeriodAsTheWrittenDayDoes) {
  const Level PRI = Level::PRIMARY, LOW = Level::LOWER_SECONDARY;
  std::vector<Draft> day;
  for (int i = 0; i < 6; ++i) {
    const int from = 7 * 60 + 40 * i;
    const auto clock = [](int m) { return core::school_day::clock(m); };
    day.push_back({"P" + std::to_string(i + 1), "", clock(from), clock(from + 40)});
  }
  day[3].id = "REC_1";
  day[3].is_break = true;
  day[3].label = "Morning recess";
  const auto [split, ids] = core::school_day::split_rows(day);
  const std::vector<Draft> written = core::school_day::labelled(split, "en");
  for (const RecessMap& recess : {RecessMap{{PRI, ids}, {LOW, ids}}, RecessMap{{PRI, ids}, {LOW, {"P2"}}},
                                  RecessMap{{PRI, {"P5", "REC_1"}}}}) {
    for (const pgl::Levels& group : {pgl::Levels{PRI}, pgl::Levels{LOW}}) {
      for (const pgl::Line& line : pgl::lines(written, recess, group, {})) {
        const Draft& row = written.at(line.index);
        SCOPED_TRACE(*row.id + " " + std::to_string(static_cast<int>(group.front())));
        if (line.checked)
          EXPECT_EQ(line.name, row.id == "REC_1" ? "Morning recess" : t("school_day.label.break"));
        else
          EXPECT_EQ(line.name, row.label);
      }
    }
  }
  EXPECT_EQ(written.at(4).label, period_name(5));
}

TEST(PeriodGroupLines, FollowTheLeadLevelInLevelOrderButTitleTheGroupInItsOwnOrder) {
  std::vector<Draft> rows = group_day();
  rows.push_back({"S1", "Workshop", "09:35", "10:20", false, {Level::LOWER_SECONDARY}});
  const pgl::Levels group{Level::LOWER_SECONDARY, Level::PRIMARY};
  EXPECT_EQ(pgl::title(group), t("level.lower_secondary") + t("assign.separator") + t("level.primary"));
  const std::vector<pgl::Line> lines = pgl::lines(rows, GROUP_RECESS, group, {});
  ASSERT_EQ(lines.size(), 4u);  // primary's rows: the lower-secondary workshop is not among them
  EXPECT_TRUE(lines[1].checked);
  // Lower secondary's own day has the workshop and no recess of P2.
  const std::vector<pgl::Line> lower = pgl::lines(rows, GROUP_RECESS, {Level::LOWER_SECONDARY}, {});
  ASSERT_EQ(lower.size(), 5u);
  EXPECT_EQ(lower[1].name, period_name(2));
  EXPECT_EQ(lower[4].name, "Workshop");
  EXPECT_TRUE(pgl::lines(rows, GROUP_RECESS, {}, {}).empty());
}

TEST(PeriodGroupLines, ShowOwnLabelsProblemsAndUnreadableTimes) {
  std::vector<Draft> rows = group_day();
  rows[3].label = "Snack time";  // a custom label on the recess line
  rows[0].end = "9:5x";          // a time that does not read, not listed as a problem
  const std::vector<pgl::Line> lines = pgl::lines(rows, GROUP_RECESS, {Level::PRIMARY}, {1});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].name, "Snack time");
  EXPECT_EQ(lines[1].color, "text_muted");
  EXPECT_EQ(lines[0].color, "danger");  // row 1 is a listed problem: no length though its times read
  EXPECT_EQ(lines[0].minutes, "");
  EXPECT_EQ(lines[3].index, 0u);
  EXPECT_EQ(lines[3].color, "danger");
  EXPECT_EQ(lines[3].minutes, "");
  EXPECT_EQ(lines[3].end, "9:5x");
  // The same custom label on a teaching line is shown in the text colour.
  rows[1].label = "Snack time";
  EXPECT_EQ(pgl::lines(rows, GROUP_RECESS, {Level::PRIMARY}, {}).at(0).color, "text");
  // A recess line labelled with the break text (blanks around it) is the break text itself.
  rows[3].label = " " + t("school_day.label.break") + " ";
  EXPECT_EQ(pgl::lines(rows, GROUP_RECESS, {Level::PRIMARY}, {}).at(1).name, t("school_day.label.break"));
}

}  // namespace period_groups_logic_test
