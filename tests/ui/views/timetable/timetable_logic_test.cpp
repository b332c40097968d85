/*
 * Drives the timetable's presenter with no display: a real project is opened and edited, its
 * subscription tells the presenter, and what the presenter then asks for lands in a spy surface
 * whose records the tests compare. A fake host supplies the tab in front, the reason a run is
 * blocked and whether one is stopping. Counters are often read before a step and compared after
 * it, since opening a school already draws and logs. The first fixture covers loading, logging,
 * fitting and filters; the second adds menus, keys, moves and models built ahead.
 */
#include "ui/views/timetable/timetable_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/logging.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/history.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/timetable_view.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/matrix/editing_fixture.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/widgets/log_logic.hpp"

namespace ui::views::timetable_logic {
namespace timetable_logic_test {

namespace fs = std::filesystem;
namespace vm = ui::matrix::view_logic;
using core::history::Action;
using core::history::Change;
using project_fixture::GridRow;
using workbook_fixture::I;
using workbook_fixture::S;

// Answers the presenter's questions from plain fields that a test sets, and counts what it is
// asked to do. A reason that is not empty blocks a run, and a tab other than MATRIX_TAB makes the
// timetable count as hidden.
struct FakeHost : Delegate {
  std::string reason;
  std::optional<std::string> tab = std::string(MATRIX_TAB);
  bool is_stopping = false;
  int runs = 0;
  int stops = 0;
  std::vector<std::pair<std::string, std::string>> classes_shown;
  std::string solver_blocked_reason() override { return reason; }
  void run_solver() override { ++runs; }
  void stop_solver() override { ++stops; }
  bool stopping() override { return is_stopping; }
  std::optional<std::string> current_tab() override { return tab; }
  // The true answer is what lets the menu command that opens a class report success, and the
  // stored pair lets a test look up which class was meant.
  bool show_class(const std::string& section_id, const std::string& class_key) override {
    classes_shown.emplace_back(section_id, class_key);
    return true;
  }
};

// Writes calls down instead of drawing. Where the last state matters, such as the run control or
// the filter text, one value is overwritten; where the number or order of calls matters, a counter
// or a list grows.
struct SpySurface : Surface {
  std::vector<LogLine> lines;
  int clears = 0;
  int grids = 0;
  int applied = 0;
  std::vector<std::string> empties;
  std::optional<std::set<std::string>> selected_related;
  // Starts as a text no block has, so a call that clears the selection, which stores nullopt, can
  // be told from no call at all.
  std::optional<std::string> selected = std::string("unset");
  std::optional<RunControl> control;
  std::optional<std::pair<bool, RunControl>> panel;
  std::vector<int> fitted;
  std::pair<std::string, std::optional<std::int64_t>> filter;
  std::vector<std::string> switched;
  std::vector<std::string> highlighted;
  // This height is taken off in the fitting sums, so changing it changes the grid heights expected
  // there.
  int toolbar = 40;
  void log(const LogLine& line) override { lines.push_back(line); }
  // Empties the lines as a real log would, so the front line is the first one written since the
  // log last started again.
  void clear_log() override {
    lines.clear();
    ++clears;
  }
  void show_empty(std::string_view key) override { empties.emplace_back(key); }
  std::vector<std::optional<int>> grid_heights;  // the height each grid was to fill
  void show_grid(const GridModel&, std::optional<int> available) override {
    ++grids;
    grid_heights.push_back(available);
  }
  void apply_model(const GridModel&) override { ++applied; }
  std::vector<std::function<void()>> turns;  // work asked for a later turn, not run until run_later
  void later(std::function<void()> work) override { turns.push_back(std::move(work)); }
  void run_later() {
    // The list is emptied before its work runs. Work that asks for another turn then lands in the
    // new list and waits for the next call, instead of growing the vector being walked.
    for (auto taken = std::exchange(turns, {}); auto& work : taken) work();
  }
  void set_filter_text(const std::string& key, std::optional<std::int64_t> count) override { filter = {key, count}; }
  void select(const std::optional<std::string>& block, const std::set<std::string>& related) override {
    selected = block;
    selected_related = related;
  }
  void set_run_control(const RunControl& c) override { control = c; }
  void set_ungenerated(bool shown, const RunControl& c) override { panel = {shown, c}; }
  void fit_rows(int available) override { fitted.push_back(available); }
  void set_switch(std::string_view view) override { switched.emplace_back(view); }
  // Answers as if the cell was found and shown, so show_cell and the commands built on it can
  // succeed without a grid.
  bool highlight(const std::string& key, const std::string& day, const std::string& period) override {
    highlighted.push_back(key + "/" + day + "/" + period);
    return true;
  }
  int toolbar_height() override { return toolbar; }
  std::vector<std::vector<ui::matrix::shelf_logic::ShelfItem>> shelves;  // each filling, in order
  std::vector<ui::matrix::shelf_logic::Held> helds;                       // what each filling stands for
  void set_shelf_items(const std::vector<ui::matrix::shelf_logic::ShelfItem>& items,
                       ui::matrix::shelf_logic::Held what) override {
    shelves.push_back(items);
    helds.push_back(what);
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.key);
    return out;
  }
};

// Periods P1..P10 on five days, with a third teacher T3 teaching `extra` single blocks (L3) to A.
void big_school(workbook_fixture::Book& b, std::int64_t extra) {
  b.setting("school_days", S("mon, tue, wed, thu, fri")).setting("max_periods_day", I(10));
  // P1 to P3 come from the base school, hence the start at 4. Period i goes to sheet row 1 + i and
  // begins at hour 7 + i, so P10 is on row 11 and runs from 17:00 to 17:45. The tests that edit
  // rows 10 and 11 of the periods rely on this.
  for (int i = 4; i <= 10; ++i) {
    char start[8];
    char end[8];
    std::snprintf(start, sizeof start, "%02d:00", 7 + i);
    std::snprintf(end, sizeof end, "%02d:45", 7 + i);
    b.row("periods", 1 + i,
          {{"period_id", S(("P" + std::to_string(i)).c_str())}, {"order", I(i)},
           {"label", S(("Period " + std::to_string(i)).c_str())}, {"start_time", S(start)},
           {"end_time", S(end)}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  }
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Marta")}, {"abbreviation", S("MR")},
                        {"contract_hours", I(extra)}});
  // With a block length of 1, the weekly periods are also the number of blocks: an extra of 47
  // gives L3#1 to L3#47.
  b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T3")}, {"weekly_periods", I(extra)}, {"block_length", I(1)},
                       {"is_split", S("No")}});
}

class TimetablePresenterTest : public ::testing::Test {
 protected:
  void SetUp() override { core::logging::set_stderr_enabled(false); }
  void TearDown() override { core::logging::set_stderr_enabled(true); }

  void open(const fs::path& path) {
    project.open(path);
    // The subscription has already passed on what project.open reported. This call adds all three
    // kinds of change by hand, so the presenter handles a full load once more; tests that count
    // drawings therefore take their starting count after open.
    presenter.on_project({std::string(core::project::FILE), std::string(core::project::DATA),
                          std::string(core::project::SOLUTION)});
  }
  // Moves a placed block to another start through the project, as a drop does.
  bool move(const std::string& block, const std::string& day, const std::string& period) {
    // The change carries both ends, so the project can undo it. The new snapshot names just a day
    // and a period, and its other fields keep their defaults. The answer is false when the project
    // does not apply the edit.
    auto before = project.snapshot(block);
    core::history::Snapshot after{day, period};
    return project.apply_edit(Action{"move", {Change{block, before, after}}}).applied();
  }

  test_support::TempDir dir;
  core::project::Project project;
  FakeHost host;
  SpySurface surface;
  // Members are built in the order they are declared: the project, host and surface must stand
  // before the presenter that refers to them, and the presenter before the subscription that calls
  // it.
  TimetablePresenter presenter{project, host, surface};
  core::project::Unsubscribe unsubscribe =
      project.subscribe([this](const core::project::Changes& c) { presenter.on_project(c); });
};

// The shelf is told what its items stand for: a school with nothing to place is not one whose every
// block is placed.
TEST_F(TimetablePresenterTest, ReloadChoosesTheEmptyStateOrTheGrid) {
  using Held = ui::matrix::shelf_logic::Held;
  presenter.reload();
  EXPECT_EQ(presenter.empty_key(), "matrix.empty_no_file");
  EXPECT_FALSE(presenter.has_grid());
  EXPECT_EQ(surface.helds.back(), Held::NOTHING);

  // A file with errors gives no usable count of what is left to place, so the shelf is told
  // UNKNOWN here, where a missing file or a school without lessons gives NOTHING.
  project.open(project_fixture::write_school(dir / "broken.xlsx", {}, true));
  presenter.reload();
  EXPECT_EQ(presenter.empty_key(), "matrix.empty_errors");
  EXPECT_EQ(surface.helds.back(), Held::UNKNOWN);

  project.new_timetable(dir / "new.xlsx", "en", "New School");  // no lessons
  ASSERT_TRUE(project.state());
  presenter.reload();
  EXPECT_EQ(presenter.empty_key(), "matrix.empty_new");
  EXPECT_FALSE(presenter.has_grid());
  EXPECT_EQ(surface.helds.back(), Held::NOTHING);

  project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  // The open above has drawn through the subscription already, so the count starts here and the
  // two reloads below account for exactly two more.
  const int grids = surface.grids;
  presenter.reload(false);
  presenter.reload();
  EXPECT_EQ(presenter.area(), Area::GRID);
  EXPECT_TRUE(presenter.has_grid());
  EXPECT_EQ(surface.grids, grids + 2);  // one widget, handed a model each time

}

TEST_F(TimetablePresenterTest, SummaryOfFortyOfFiftyPlaced) {
  std::vector<GridRow> grid;
  static std::vector<std::string> names;  // GridRow holds pointers
  names.clear();
  const char* days[] = {"mon", "tue", "wed", "thu", "fri"};
  // The names are all added before the first pointer into them is taken. A vector that grows moves
  // its strings, and pointers taken earlier would be left dangling.
  for (int i = 1; i <= 40; ++i) names.push_back("L3#" + std::to_string(i));
  static std::vector<std::string> periods;
  periods.clear();
  for (int i = 1; i <= 10; ++i) periods.push_back("P" + std::to_string(i));
  // The tens of i choose the day and the units the period: i = 13 puts L3#14 on tue at P4. Four
  // days are filled with ten blocks each and Friday stays empty.
  for (int i = 0; i < 40; ++i) grid.push_back({names[i].c_str(), days[i / 10], periods[i % 10].c_str(), "R1"});
  open(project_fixture::write_school(dir / "big.xlsx", grid, false, [](auto& b) { big_school(b, 47); }));
  if (project.report())
    for (const auto& i : project.report()->issues)
      if (i.severity == "error") ADD_FAILURE() << i.code << " " << i.message_key;
  // The base school's 3 blocks and the 47 of L3 make 50. Of these, 40 are placed, which gives the
  // 80 percent below, and the 10 left over are 7 of L3 and the 3 of the base school.
  ASSERT_EQ(project.total_blocks(), 50);
  ASSERT_EQ(project.placed_blocks(), 40);
  std::vector<LogLine> summary;
  for (const auto& l : surface.lines)
    if (l.key == "log.coverage" || l.key == "log.unassigned") summary.push_back(l);
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0], (LogLine{"log.coverage", "WARN", {{"placed", 40}, {"total", 50}, {"percent", 80.0}}}));
  EXPECT_EQ(summary[1], (LogLine{"log.unassigned", "WARN", {{"count", 10}}}));
  EXPECT_EQ(surface.lines.front().key, "activity.file_loaded");
  EXPECT_EQ(*surface.lines.front().params.find("file"), core::ParamValue("big.xlsx"));
}

// The log's lines about displaced blocks (each block's line and its reason), in order.
std::vector<LogLine> displaced_part(const std::vector<LogLine>& lines) {
  // Matching by prefix takes in the summaries, the single lines, their displaced_why reasons and
  // the broken rules, while the file's opening line and the coverage figures are dropped.
  std::vector<LogLine> out;
  for (const auto& l : lines)
    if (l.key.starts_with("log.displaced") || l.key.starts_with("rule.")) out.push_back(l);
  return out;
}

TEST_F(TimetablePresenterTest, DisplacedBlocksAreNamedAsTheGridNamesThemWithTheirTrueReason) {
  core::i18n::set_language("en");
  // Stored beside the timetable: L1#2 where the section has L1#1 already, then on a day and at a period
  // the school no longer has; L2#1 a second time; a third lesson of L1, which has two; a deleted class.
  open(project_fixture::write_school(dir / "displaced.xlsx",
                                     {{"L1#1", "mon", "P1", "R1"},
                                      {"L1#2", "mon", "P1", "R1"},
                                      {"L1#2", "wed", "P1", "R1"},
                                      {"L1#2", "tue", "P9", "R1"},
                                      {"L2#1", "mon", "P2", "R1"},
                                      {"L2#1", "tue", "P3", "R1"},
                                      {"L1#3", "tue", "P2", "R1"},
                                      {"LX#1", "tue", "P1", "R1"}}));
  // Eight placements are stored. L1#1 on Monday at P1 and the first L2#1 on Monday at P2 can
  // stand, which leaves six.
  ASSERT_EQ(project.last_displaced().size(), 6u);
  const std::string block1 = presenter.block_label("L1#2");
  ASSERT_NE(block1.find("Maths"), std::string::npos) << block1;
  const auto where = [](const char* day, const char* period) {
    return core::Params{{"day_key", std::string("day.") + day}, {"period", period}};
  };
  // The shown period and the id in the target are passed separately, because the line reads Period
  // 1 while a click has to lead to P1. For P9, which the school does not have, the id serves as
  // both.
  const auto named = [&](const std::string& block, const char* day, const char* period, const char* period_id) {
    core::Params p = where(day, period);
    p.set("block", block);
    return LogLine{"log.displaced", "CONFLICT", p, Target{"by_grade", "A", day, period_id}};
  };
  // More than three: one line, and its click lists them.
  const auto summary = displaced_part(surface.lines);
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_TRUE(summary[0].target);
  EXPECT_FALSE(summary[0].target->key.empty());  // which list it stands for
  // One of them belongs to a deleted class: the line tells it apart from those that no longer fit.
  EXPECT_EQ(summary[0], (LogLine{"log.displaced_many_mixed", "CONFLICT", {{"count", 6}, {"deleted", 1}},
                                 Target{"displaced", summary[0].target->key, "", ""}}));
  surface.lines.clear();
  presenter.follow_log(*summary[0].target);
  // A block's line is followed by its reason, except for the deleted class, which has a single
  // line at the end. The list does not keep the stored order: L1#3 comes before the second L2#1
  // although it was stored after it.
  const std::vector<LogLine> expected{
      named(block1, "mon", "Period 1", "P1"),
      {"rule.HARD_01", "CONFLICT", {{"other_section", presenter.grade_name("A")}, {"capacity", ""}, {"maximum", ""},
                                    {"resource", "Ana"}, {"block", block1}}},
      named(block1, "wed", "Period 1", "P1"),
      {"log.displaced_why.day_gone", "CONFLICT", {{"day_key", "day.wed"}}},
      named(block1, "tue", "P9", "P9"),
      {"log.displaced_why.period_gone", "CONFLICT", {{"period", "P9"}}},
      named(presenter.block_label("L1#3"), "tue", "Period 2", "P2"),
      {"log.displaced_why.fewer_blocks", "CONFLICT"},
      named(presenter.block_label("L2#1"), "tue", "Period 3", "P3"),
      {"log.displaced_why.twice", "CONFLICT"},
      {"log.displaced_deleted", "CONFLICT", where("tue", "Period 1")},
  };
  ASSERT_EQ(surface.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(surface.lines[i], expected[i]) << i;
  // Each reads as a sentence about the class, never about a block id, in both languages.
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    // The same lines are rendered in both languages: they hold keys and parameters rather than
    // finished text, so nothing has to be logged again after the switch.
    for (const auto& line : surface.lines) {
      const std::string text = ui::widgets::entry_message({{}, line.level, line.key, line.params, {}});
      EXPECT_EQ(text.find("L1#"), std::string::npos) << text;
      EXPECT_EQ(text.find('['), std::string::npos) << text;
    }
  }
  core::i18n::set_language("en");

  // Three or fewer are written at once, one by one.
  surface.lines.clear();
  open(project_fixture::write_school(dir / "few.xlsx", {{"L1#1", "mon", "P1", "R1"}, {"L1#3", "tue", "P2", "R1"}}));
  EXPECT_EQ(displaced_part(surface.lines),
            (std::vector<LogLine>{named(presenter.block_label("L1#3"), "tue", "Period 2", "P2"),
                                  {"log.displaced_why.fewer_blocks", "CONFLICT"}}));
}

// Blocks that went with the class deleted are said to have gone with it, never to no longer fit.
TEST_F(TimetablePresenterTest, ManyBlocksOfADeletedClassAreSaidToGoWithIt) {
  core::i18n::set_language("en");
  std::vector<std::string> names;
  for (int i = 1; i <= 10; ++i) names.push_back("L3#" + std::to_string(i));
  const char* days[] = {"mon", "tue", "wed", "thu", "fri"};
  std::vector<GridRow> grid;
  // The first five blocks take P9 and the next five P10, one on each day: i = 7 puts L3#8 on wed
  // at P10. No two share a slot, so the school opens with nothing displaced.
  for (int i = 0; i < 10; ++i) grid.push_back({names[i].c_str(), days[i % 5], i < 5 ? "P9" : "P10", "R1"});
  open(project_fixture::write_school(dir / "deleted.xlsx", grid, false, [](auto& b) { big_school(b, 10); }));
  ASSERT_TRUE(project.displaced().empty());
  const auto* row = core::catalog_edits::row_of(*project.result(), "lessons", "L3");
  ASSERT_TRUE(row);
  // What opening the school wrote is dropped, so the lines read below come from the deletion
  // alone.
  surface.lines.clear();
  // Deleting the class's row takes its ten placed blocks with it in one edit. Ten is more than the
  // three that are written out one by one, so a single summary line is expected.
  ASSERT_TRUE(project.apply_data_edit({core::workbook_fixes::RawEdit{std::string(core::workbook_fixes::DELETE_ROW),
                                                                     project.result()->source.sheets.at("lessons").title,
                                                                     row->number}}));
  const auto summary = displaced_part(surface.lines);
  ASSERT_EQ(summary.size(), 1u);
  ASSERT_TRUE(summary[0].target);
  EXPECT_EQ(summary[0], (LogLine{"log.displaced_many_deleted", "CONFLICT", {{"count", 10}},
                                 Target{"displaced", summary[0].target->key, "", ""}}));
  // The key alone would not show what a reader sees, so the finished English sentence is checked
  // for the wording meant for blocks that have lost their slot.
  const std::string text = ui::widgets::entry_message({{}, summary[0].level, summary[0].key, summary[0].params, {}});
  EXPECT_EQ(text.find("no longer fit"), std::string::npos) << text;
}

TEST_F(TimetablePresenterTest, EachLineOfManyDisplacedBlocksListsThoseOfItsOwnChange) {
  core::i18n::set_language("en");
  // L3 on P9 and on P10 of every day; P9, then P10, becomes a break.
  std::vector<std::string> names;
  for (int i = 1; i <= 10; ++i) names.push_back("L3#" + std::to_string(i));
  const char* days[] = {"mon", "tue", "wed", "thu", "fri"};
  std::vector<GridRow> grid;
  for (int i = 0; i < 10; ++i) grid.push_back({names[i].c_str(), days[i % 5], i < 5 ? "P9" : "P10", "R1"});
  open(project_fixture::write_school(dir / "breaks.xlsx", grid, false, [](auto& b) { big_school(b, 10); }));
  ASSERT_TRUE(project.displaced().empty());
  const auto to_break = [&](std::int64_t row) {
    // The sheet is looked up on every call, so the second edit takes its title and column from the
    // data as the first edit left it.
    const auto& periods = project.result()->source.sheets.at("periods");
    ASSERT_TRUE(project.apply_data_edit({core::workbook_fixes::RawEdit{
        std::string(core::workbook_fixes::SET_CELL), periods.title, row, periods.columns.at("is_break"),
        core::xlsx::Value{std::string("Yes")}}}));
  };
  to_break(10);  // P9
  to_break(11);  // P10
  ASSERT_EQ(project.displaced().size(), 10u);
  std::vector<Target> summaries;
  // The targets are copied out of the log, because the loop below empties the log before it
  // follows them.
  for (const auto& l : surface.lines)
    if (l.key == "log.displaced_many") summaries.push_back(*l.target);
  ASSERT_EQ(summaries.size(), 2u);
  // Clicked in any order and again, each line lists the five blocks its change took off.
  for (const auto& [line, period] : std::vector<std::pair<std::size_t, std::string>>{{0, "P9"}, {1, "P10"}, {0, "P9"}}) {
    SCOPED_TRACE(period);
    surface.lines.clear();
    // By now ten blocks are displaced in all. A target that merely stood for the present list
    // would give ten for either line, so each one has to lead back to the five of its own change.
    presenter.follow_log(summaries[line]);
    std::vector<std::string> listed;
    for (const auto& l : surface.lines)
      if (l.key == "log.displaced" && l.target) listed.push_back(l.target->period_id);
    EXPECT_EQ(listed, std::vector<std::string>(5, period));
  }
}

// A period removed in this sitting is still named as the grid named it, by its label, never its id.
TEST_F(TimetablePresenterTest, ABlockARemovedPeriodTakesOffIsToldOfAtThatPeriodsLabel) {
  core::i18n::set_language("en");
  open(project_fixture::write_school(dir / "removed.xlsx", {{"L3#1", "mon", "P10", "R1"}}, false,
                                     [](auto& b) { big_school(b, 10); }));
  ASSERT_TRUE(project.displaced().empty());
  const auto& periods = project.result()->source.sheets.at("periods");
  surface.lines.clear();
  // Row 11 holds P10, the period on which L3#1 stands. Once it is deleted, the school in force can
  // no longer supply the label.
  ASSERT_TRUE(project.apply_data_edit(
      {core::workbook_fixes::RawEdit{std::string(core::workbook_fixes::DELETE_ROW), periods.title, 11}}));
  ASSERT_EQ(project.displaced().size(), 1u);
  std::vector<std::string> named;
  for (const auto& l : displaced_part(surface.lines))
    if (const core::ParamValue* period = l.params.find("period")) named.push_back(period->as_text());
  // Two lines carry a period, the one for the block and the one for its reason, and both must have
  // kept the old label.
  EXPECT_EQ(named, (std::vector<std::string>{"Period 10", "Period 10"}));
}

// The small school with no gaps allowed in a teacher's day (a class day may have some): A is taught L1 on Monday and Tuesday at
// P1 (T1) and L2 on Monday at P2 (T2).
fs::path gap_school(const fs::path& path) {
  // The limit of no gaps is the teachers' alone. A class day may have up to six, so the moves in
  // the tests do not add conflicts of the section to those of the teacher.
  return project_fixture::write_school(
      path, {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}}, false,
      [](auto& b) { b.setting("max_gaps_day", I(0)).setting("max_section_gaps", I(6)); });
}

// The log starts again with the file the work goes on in, told as what happened, not as an opening.
TEST_F(TimetablePresenterTest, TheLogTellsOfTheFileTheWorkGoesOnIn) {
  open(project_fixture::write_school(dir / "plan.pelantro.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  ASSERT_FALSE(surface.lines.empty());
  EXPECT_EQ(surface.lines.front().key, "activity.file_loaded");
  const struct {
    std::function<void()> run;
    const char* key;
    const char* file;
  } cases[] = {
      {[&] { project.save_as(dir / "other.pelantro.xlsx"); }, "activity.file_saved_as", "other.pelantro.xlsx"},
      {[&] { project.save_copy_as(dir / "copy.pelantro.xlsx"); }, "activity.copy_saved", "copy.pelantro.xlsx"},
      {[&] { project.new_timetable(dir / "fresh.pelantro.xlsx", "en", "Fresh"); }, "activity.file_created",
       "fresh.pelantro.xlsx"},
  };
  // The cases run on one project in this order, each going on from the file the one before left
  // open. The lines are not cleared in between, so the front line can change only if the presenter
  // starts the log again.
  for (const auto& c : cases) {
    c.run();
    ASSERT_FALSE(surface.lines.empty()) << c.key;
    EXPECT_EQ(surface.lines.front().key, c.key);
    EXPECT_EQ(*surface.lines.front().params.find("file"), core::ParamValue(c.file)) << c.key;
  }
}

TEST_F(TimetablePresenterTest, AnEditOverAGapLimitLogsItsConflictOnce) {
  open(gap_school(dir / "gaps.xlsx"));
  ASSERT_TRUE(project.state());
  surface.lines.clear();

  ASSERT_TRUE(move("L1#2", "mon", "P3"));  // T1 on Monday: P1 and P3, one gap
  // The line for the edit comes first, and the conflict it causes after it. Tests that look for
  // the edit in the last line use edits that cause no conflict.
  ASSERT_EQ(surface.keys(), (std::vector<std::string>{"manual.log.move", "solver.log.gap_conflict"}));
  EXPECT_EQ(surface.lines[0].params,
            (core::Params{{"block", presenter.block_label("L1#2")}, {"from_day_key", "day.tue"},
                          {"from_period", "Period 1"}, {"to_day_key", "day.mon"}, {"to_period", "Period 3"}}));
  const LogLine& conflict = surface.lines[1];
  EXPECT_EQ(conflict.level, "CONFLICT");
  // A gap belongs to a whole day, so the target names the teacher's row and the day and leaves the
  // period empty.
  EXPECT_EQ(conflict.target, (Target{std::string(vm::BY_TEACHER), "T1", "mon", ""}));
  EXPECT_EQ(*conflict.params.find("teacher"), core::ParamValue("Ana"));
  EXPECT_EQ(*conflict.params.find("day_key"), core::ParamValue("day.mon"));
  // An edit hands the changed model to the grid already there, through apply_model, instead of
  // asking for a new grid.
  EXPECT_EQ(surface.applied, 1);

  surface.lines.clear();
  // Moving L2#1 leaves T1 at P1 and P3 on Monday. The conflict still stands, but it was logged
  // with the move before, so it is not repeated.
  ASSERT_TRUE(move("L2#1", "tue", "P2"));  // Monday keeps its gap
  EXPECT_EQ(surface.keys(), (std::vector<std::string>{"manual.log.move"}));

  surface.lines.clear();
  ASSERT_TRUE(presenter.undo());
  // The second undo puts L1#2 back on Tuesday, and with it the gap on Monday is gone.
  ASSERT_TRUE(presenter.undo());
  EXPECT_EQ(surface.keys(), (std::vector<std::string>{"manual.log.undo", "manual.log.undo"}));
  EXPECT_EQ(*surface.lines[0].params.find("kind_key"), core::ParamValue("manual.kind.move"));

  surface.lines.clear();
  // This redo brings the gap back. The undo had ended that conflict, so it counts as new and is
  // logged again; the next redo moves only L2#1 and adds nothing.
  ASSERT_TRUE(presenter.redo());
  EXPECT_EQ(surface.keys(), (std::vector<std::string>{"manual.log.redo", "solver.log.gap_conflict"}));
  surface.lines.clear();
  ASSERT_TRUE(presenter.redo());
  EXPECT_EQ(surface.keys(), (std::vector<std::string>{"manual.log.redo"}));  // the redo flag was reset
  ASSERT_TRUE(move("L2#1", "mon", "P2"));
  EXPECT_EQ(surface.lines.back().key, "manual.log.move");
}

TEST_F(TimetablePresenterTest, EditsFollowTheSelection) {
  open(gap_school(dir / "gaps.xlsx"));
  presenter.select_block("L1#2");
  EXPECT_EQ(surface.selected, std::optional<std::string>("L1#2"));
  ASSERT_TRUE(presenter.selected_badge());
  EXPECT_EQ(presenter.selected_badge()->block_id, "L1#2");
  // The move goes straight to the project, so the presenter learns of it through the subscription
  // alone and has to bring the selection up to date there.
  ASSERT_TRUE(move("L1#2", "mon", "P3"));
  EXPECT_EQ(presenter.selected_block(), std::optional<std::string>("L1#2"));  // moved: kept
  const auto off = core::manual_edit::unassign_action(
      "L1#2", [this](const std::string& id) { return project.snapshot(id); });
  ASSERT_TRUE(off);
  ASSERT_TRUE(project.apply_edit(*off).applied());
  EXPECT_EQ(surface.lines.back().key, "manual.log.unassign");
  EXPECT_FALSE(presenter.selected_block());  // off the timetable: cleared, outline too
  EXPECT_EQ(surface.selected, std::nullopt);
}

TEST_F(TimetablePresenterTest, DataEditOnAnotherTabRebuildsOnceWhenShown) {
  open(gap_school(dir / "gaps.xlsx"));
  presenter.select_block("L1#1");
  host.tab = "catalog";
  // Both counts are taken after the opening and before the edit: the grid must not be drawn while
  // it is hidden, and the log must not grow, since the figures stay the same.
  const int grids = surface.grids;
  const std::size_t lines = surface.lines.size();
  const auto& source = project.result()->source.sheets.at("teachers");
  ASSERT_TRUE(project.apply_data_edit({core::workbook_fixes::RawEdit{
      std::string(core::workbook_fixes::SET_CELL), source.title, 3, source.columns.at("name"),
      core::xlsx::Value{std::string("Luisa")}}}));
  EXPECT_TRUE(presenter.stale());
  EXPECT_EQ(surface.grids, grids);
  EXPECT_EQ(surface.lines.size(), lines);  // same summary: not logged again
  EXPECT_FALSE(presenter.selected_block());
  EXPECT_EQ(surface.selected, std::nullopt);  // the grid's outline went with it
  presenter.on_show();
  EXPECT_EQ(surface.grids, grids + 1);
  EXPECT_FALSE(presenter.stale());
  // The first showing took the stale mark away, so a second one with nothing changed in between
  // draws nothing.
  presenter.on_show();
  EXPECT_EQ(surface.grids, grids + 1);

  // Closing leaves nothing of the school behind: the log is emptied, the empty state becomes the
  // one for no file, and the days known to be in conflict are forgotten.
  project.close();
  EXPECT_TRUE(surface.lines.empty());
  EXPECT_EQ(presenter.empty_key(), "matrix.empty_no_file");
  EXPECT_TRUE(presenter.conflict_days().empty());
}

TEST_F(TimetablePresenterTest, ANewTimetableOnAnotherTabIsDrawnOnceWhenShown) {
  open(gap_school(dir / "gaps.xlsx"));
  host.tab = "dashboard";
  const int grids = surface.grids;
  const std::size_t lines = surface.lines.size();
  // The hidden grid can wait, as with a data edit, but a new timetable has its summary logged even
  // if the figures are the same as before.
  project.rerun_audit();  // tells a new timetable, as a run's result does
  EXPECT_TRUE(presenter.stale());
  EXPECT_EQ(surface.grids, grids);
  EXPECT_GT(surface.lines.size(), lines);  // the log still hears it at once
  host.tab = std::string(MATRIX_TAB);
  presenter.on_show();
  EXPECT_EQ(surface.grids, grids + 1);
  EXPECT_FALSE(presenter.stale());
}

// The audit before a run that finds nothing changed leaves the grid as drawn, shown or not, while
// the selection goes and the log writes the summary a new audit writes.
TEST_F(TimetablePresenterTest, AnAuditBeforeARunThatChangesNothingKeepsTheGrid) {
  open(gap_school(dir / "gaps.xlsx"));
  for (const std::string& tab : {std::string(MATRIX_TAB), std::string("dashboard")}) {
    SCOPED_TRACE(tab);
    host.tab = tab;
    presenter.select_block("L1#1");
    ASSERT_EQ(surface.selected, std::optional<std::string>("L1#1"));
    const int grids = surface.grids;
    surface.lines.clear();
    project.audit_before_solve();
    EXPECT_EQ(surface.grids, grids);
    EXPECT_FALSE(presenter.stale());
    EXPECT_FALSE(presenter.selected_block());
    EXPECT_EQ(surface.selected, std::nullopt);
    // A copy is kept because the log is cleared before the full audit, whose lines have to match
    // these one for one.
    const std::vector<LogLine> kept = surface.lines;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().key, "log.coverage");

    surface.lines.clear();
    project.rerun_audit();
    EXPECT_EQ(kept, surface.lines);
    // With the timetable in front the audit has drawn already and this call adds nothing; behind
    // the other tab this call does the drawing. Either way the count ends one higher, and the next
    // round starts with nothing stale.
    presenter.on_show();
    EXPECT_EQ(surface.grids, grids + 1);  // a new audit's timetable is drawn, at once or when shown
  }
}

// A placed block of a class without a teacher leaves the grid for the shelf, where it says why,
// and the shelf counts what the figures count as unplaced.
TEST_F(TimetablePresenterTest, TheShelfHoldsTheBlocksOfAClassWithoutATeacher) {
  host.tab = std::string(MATRIX_TAB);
  // L3 has no teacher in its row, although the grid stores its block on Tuesday at P2. The school
  // then has four blocks, of which L1#1 and L2#1 count as placed.
  open(project_fixture::write_school(
      dir / "no_teacher.xlsx",
      project_fixture::Variant{.grid = {{"L1#1", "mon", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}, {"L3#1", "tue", "P2", "R1"}},
                               .tweak = [](auto& b) {
                                 b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("A")},
                                                      {"subject_id", S("LEN")}, {"weekly_periods", I(1)},
                                                      {"block_length", I(1)}, {"is_split", S("No")}});
                               }}));
  presenter.on_show();
  ASSERT_FALSE(surface.shelves.empty());
  const auto& shelf = surface.shelves.back();
  EXPECT_EQ(static_cast<std::int64_t>(shelf.size()), project.total_blocks() - project.placed_blocks());
  std::vector<std::string> blocks;
  for (const auto& item : shelf) blocks.push_back(item.block_id);
  // The two blocks got here differently: L3#1 was stored with a slot and lost it for want of a
  // teacher, while L1#2 never had one.
  EXPECT_EQ(blocks, (std::vector<std::string>{"L3#1", "L1#2"}));
  EXPECT_EQ(shelf[0].teacher_name, core::i18n::t("matrix.shelf.no_teacher"));
  ASSERT_FALSE(shelf[0].causes.empty());
  EXPECT_EQ(shelf[0].causes[0].reason, core::solver::REASON_NO_TEACHER);
}

// A school opened while another tab shows: the grid is drawn on a later turn, the shelf when the
// timetable shows next, once, with the blocks unplaced then; shown at the opening, both are filled
// at once.
TEST_F(TimetablePresenterTest, AShelfAnotherTabHidesIsFilledWhenTheTimetableShows) {
  // Works out what the shelf should hold from the project as it stands at the moment of the call,
  // so the same check serves both openings.
  const auto unplaced = [this] {
    return ui::matrix::shelf_logic::shelf_items(*project.data(), core::timetable_view::shelf(*project.state()));
  };
  host.tab = "dashboard";
  open(project_fixture::write_school(dir / "plain.xlsx", {}, false));
  EXPECT_FALSE(presenter.has_grid()) << "the tab in front comes first";
  // Plays the turn in which the hidden grid is drawn. The shelf is still left alone and marked
  // stale.
  surface.run_later();
  ASSERT_TRUE(presenter.has_grid());
  EXPECT_TRUE(surface.shelves.empty());
  EXPECT_TRUE(presenter.shelf_stale());
  presenter.on_view_selected(std::string(vm::BY_TEACHER));  // a view switch leaves it waiting
  EXPECT_TRUE(surface.shelves.empty());

  host.tab = std::string(MATRIX_TAB);
  presenter.on_show();
  ASSERT_EQ(surface.shelves.size(), 1u);
  ASSERT_FALSE(surface.shelves.back().empty());
  EXPECT_EQ(surface.shelves.back(), unplaced());
  EXPECT_FALSE(presenter.shelf_stale());
  // Nothing changed since the last showing, so the shelf must not be filled a second time.
  presenter.on_show();
  EXPECT_EQ(surface.shelves.size(), 1u);

  surface.shelves.clear();
  project.open(project_fixture::write_school(dir / "plain.xlsx", {}, false));  // told through the subscription
  ASSERT_EQ(surface.shelves.size(), 1u);
  EXPECT_EQ(surface.shelves.back(), unplaced());
  EXPECT_FALSE(presenter.shelf_stale());
}

TEST_F(TimetablePresenterTest, RunControlStates) {
  struct Case {
    const char* name;
    bool open;
    bool placed;
    bool solving;
    bool stopping;
    std::string reason;
    RunControl expected;
  };
  // Without a file the reason disables the button but is not shown beside it; with a school open
  // it is. A school with blocks placed offers to run again, and during a run the same control
  // turns into Stop, which is disabled once stopping has begun.
  const std::vector<Case> cases{
      {"no file", false, false, false, false, "needs a file", {"matrix.toolbar.run", "success", false, true, "", ""}},
      {"first run", true, false, false, false, "", {"matrix.toolbar.run", "success", true, true, "", ""}},
      {"first run blocked", true, false, false, false, "3 errors", {"matrix.toolbar.run", "success", false, true, "3 errors", ""}},
      {"run again", true, true, false, false, "", {"matrix.toolbar.run_again", "success-outline", true, true, "", ""}},
      {"running", true, true, true, false, "", {"solver_ui.stop", "danger", true, false, "", ""}},
      {"stopping", true, true, true, true, "", {"solver_ui.stop", "danger", false, false, "", ""}},
  };
  for (const auto& c : cases) {
    // The cases share one project, so whatever the last one left open is closed first, and the
    // case without a file really has none.
    if (project.is_open()) project.close();
    if (c.open)
      project.open(c.placed ? gap_school(dir / "placed.xlsx") : project_fixture::write_school(dir / "none.xlsx"));
    if (c.solving) project.begin_solve();
    host.reason = c.reason;
    host.is_stopping = c.stopping;
    presenter.refresh_run_button();
    EXPECT_EQ(surface.control, c.expected) << c.name;
    // The empty grid's panel shows the toolbar's button state, its reason included.
    EXPECT_EQ(surface.panel, std::make_pair(c.open && !c.placed && !c.solving, c.expected)) << c.name;
    // One command serves both faces of the button. During a run it asks for a stop, even if the
    // run is already stopping; otherwise it starts a run, unless the host gives a reason against
    // it.
    presenter.on_run_solver();
    if (c.solving) {
      EXPECT_EQ(host.stops, 1) << c.name;
      EXPECT_EQ(presenter.run_tooltip_key(), "solver_ui.tooltip_stop");
      project.end_solve();
    } else {
      EXPECT_EQ(host.runs, c.reason.empty() ? 1 : 0) << c.name;
      EXPECT_EQ(presenter.run_tooltip_key(), c.reason.empty() ? "solver_ui.tooltip_run" : "") << c.name;
    }
    EXPECT_EQ(presenter.ungenerated(), c.open && !c.placed && !c.solving) << c.name;
    // The counters are set back so that the next case can expect exactly one call, or none.
    host.runs = host.stops = 0;
  }
}

// A school with nothing to place says in a few words beside the button what to enter first; the
// whole sentence, with where to enter it, is the hint's tip.
TEST_F(TimetablePresenterTest, RunControlShortensWhatToEnterFirst) {
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    if (project.is_open()) project.close();
    // The list of school days is cleared, which leaves no slot to place a block in, so there is
    // something to enter before a run.
    project.open(project_fixture::write_school(
        dir / "no_days.xlsx", project_fixture::Variant{.tweak = [](auto& b) { b.setting("school_days", S("")); }}));
    const auto whole = ui::views::timetable_state::first_to_enter(project);
    ASSERT_TRUE(whole) << language;
    // The host gives as its reason the very sentence that first_to_enter returns. The presenter
    // must then put the short form beside the button and keep the sentence for the tip.
    host.reason = *whole;
    presenter.refresh_run_button();
    ASSERT_TRUE(surface.control) << language;
    EXPECT_FALSE(surface.control->enabled) << language;
    EXPECT_EQ(surface.control->hint_tip, *whole) << language;
    EXPECT_EQ(surface.control->hint, core::i18n::t("timetable.empty_short.periods")) << language;
    EXPECT_LT(surface.control->hint.size(), whole->size()) << language;
  }
  // The language is shared by the whole process, so it is set back for the tests that follow.
  core::i18n::set_language("en");
}

TEST_F(TimetablePresenterTest, FittingFollowsTheHeight) {
  // The heights below are in pixels at normal size, so the scale is fixed first.
  ui::palette::set_scale(1.0);
  // A height of 199 is too small to be taken as a real window size: the mode stays as it was and
  // the height is not remembered.
  Fit f = presenter.fit_height(199);
  EXPECT_FALSE(f.mode_changed_to);
  EXPECT_EQ(presenter.last_height(), 0);
  EXPECT_FALSE(presenter.compact());

  // The limit lies between 639 and 640. Below it the layout is compact, with a lower bottom area,
  // one row on the shelf and three log lines; from 640 up it has the full sizes.
  f = presenter.fit_height(639);
  EXPECT_EQ(f.mode_changed_to, std::optional<bool>(true));
  EXPECT_EQ(f.bottom_height, 118);
  EXPECT_EQ(f.shelf_rows, 1);
  EXPECT_EQ(f.log_lines, 3);
  EXPECT_FALSE(f.grid_height);  // no grid yet

  f = presenter.fit_height(640);
  EXPECT_EQ(f.mode_changed_to, std::optional<bool>(false));
  EXPECT_EQ(f.bottom_height, 180);
  EXPECT_EQ(f.shelf_rows, 2);
  EXPECT_EQ(f.log_lines, 6);

  open(gap_school(dir / "gaps.xlsx"));  // the reload fits the new grid to the last height
  // The grid gets what the rest leaves: 640 less 20, the toolbar's 40, the bottom area's 180 and
  // 16 gives 384. The same sum gives 644 at a height of 900.
  EXPECT_EQ(surface.fitted.back(), 640 - 20 - 40 - 180 - 16);
  f = presenter.fit_height(900);
  EXPECT_FALSE(f.mode_changed_to);
  EXPECT_EQ(f.grid_height, std::optional<int>(644));
  EXPECT_EQ(surface.fitted.back(), 644);
  // At 600 the layout is compact again, so the bottom area takes 118 instead of 180: 600 - 20 - 40
  // - 118 - 16 = 406.
  f = presenter.fit_height(600);
  EXPECT_EQ(f.grid_height, std::optional<int>(406));
}

TEST_F(TimetablePresenterTest, VisibleRowsPerView) {
  EXPECT_EQ(presenter.filter_text(), (std::pair<std::string, std::optional<std::int64_t>>{"matrix.toolbar.all_grades", {}}));
  presenter.set_visible_keys(std::set<std::string>{"X"});
  EXPECT_FALSE(presenter.visible_keys());  // no project: always every row

  open(gap_school(dir / "gaps.xlsx"));
  presenter.set_view(vm::BY_TEACHER);
  EXPECT_EQ(surface.switched, (std::vector<std::string>{std::string(vm::BY_TEACHER)}));
  // An empty set is a choice of no rows and differs from having no filter: the grid shows none,
  // and the text speaks of some teachers with a count of 0.
  presenter.set_visible_keys(std::set<std::string>{});
  EXPECT_TRUE(presenter.model().rows.empty());
  EXPECT_EQ(surface.filter, (std::pair<std::string, std::optional<std::int64_t>>{"matrix.toolbar.some_teachers", 0}));
  // T1 and T2 are all the teachers there are, and the unknown key is ignored, so the choice covers
  // every row and is stored as no filter.
  presenter.set_visible_keys(std::set<std::string>{"T1", "T2", "gone"});
  EXPECT_FALSE(presenter.visible_keys());
  EXPECT_EQ(surface.filter.first, "matrix.toolbar.all_teachers");

  presenter.set_visible_keys(std::set<std::string>{"T2"});
  // This filter is for the view not shown. It is kept as given, even with a key no section has,
  // and the teacher view still has its one row.
  presenter.set_visible_keys(std::set<std::string>{"gone"}, vm::BY_GRADE);
  ASSERT_EQ(presenter.model().rows.size(), 1u);
  // Showing a hidden teacher drops that view's filter only.
  EXPECT_TRUE(presenter.show_cell(vm::BY_TEACHER, "T1", "mon", "P1"));
  EXPECT_FALSE(presenter.visible_keys(vm::BY_TEACHER));
  EXPECT_EQ(presenter.visible_keys(vm::BY_GRADE), (Visible{std::set<std::string>{"gone"}}));
  EXPECT_EQ(surface.highlighted.back(), "T1/mon/P1");

  project.open(gap_school(dir / "again.xlsx"));  // a new file: no filters
  EXPECT_FALSE(presenter.visible_keys(vm::BY_GRADE));
}

TEST_F(TimetablePresenterTest, SolverLinesNameTheirEntitiesAndLead) {
  open(gap_school(dir / "gaps.xlsx"));
  surface.lines.clear();
  // The events are made by hand and one object is used again for each, so a step has to replace
  // the key and the parameters it needs to differ. The level stays CONFLICT throughout.
  core::solver::SolverEvent e;
  e.key = "solver.log.gap_conflict";
  e.level = "CONFLICT";
  // The solver names the teacher by id and the day by its text key. The line must show the name
  // Ana, while its target keeps the id T1 and takes the day tue from day.tue.
  e.params = {{"teacher", "T1"}, {"day_key", "day.tue"}, {"gaps", 1}};
  presenter.on_solver_log(e);
  e.key = "solver.log.unplaced";
  e.params = {{"section", "A"}, {"teacher", "T9"}};
  presenter.on_solver_log(e);
  // Why a block stayed off: the block named by its section and subject, as the grid names it.
  e.key = "solver.cause.section_busy";
  e.params = {{"block", "L1#2"}, {"section", "A"}, {"subject", "MAT"}, {"count", 3}, {"total", 6}};
  presenter.on_solver_log(e);
  ASSERT_EQ(surface.lines.size(), 3u);
  const std::string named = presenter.block_label("L1#2");
  EXPECT_EQ(named.find("L1"), std::string::npos) << named;
  EXPECT_NE(named.find("Maths"), std::string::npos) << named;
  EXPECT_EQ(*surface.lines[2].params.find("block"), core::ParamValue(named));
  EXPECT_EQ(*surface.lines[2].params.find("subject"), core::ParamValue("Maths"));
  // A period too by its label, as the grid names it.
  e.key = "solver.log.pin_dropped";
  e.params = {{"block", "L1#2"}, {"section", "A"}, {"day_key", "day.tue"}, {"period", "P2"}};
  presenter.on_solver_log(e);
  EXPECT_EQ(*surface.lines.back().params.find("period"), core::ParamValue("Period 2"));
  EXPECT_EQ(surface.lines[0].target, (Target{std::string(vm::BY_TEACHER), "T1", "tue", ""}));
  EXPECT_EQ(*surface.lines[0].params.find("teacher"), core::ParamValue("Ana"));
  // T9 is no teacher of this school, and the event names no day, so the line leads nowhere.
  EXPECT_EQ(surface.lines[1].target, std::nullopt);
  EXPECT_EQ(*surface.lines[1].params.find("teacher"), core::ParamValue("T9"));  // unknown: the id

  // Without a gap on the day, the line leads to the day's first period.
  presenter.follow_log(*surface.lines[0].target);
  EXPECT_EQ(surface.highlighted.back(), "T1/tue/P1");
  EXPECT_EQ(presenter.current_view(), vm::BY_TEACHER);

  // A run that reported its conflicts skips them in the summary that follows, once.
  e.key = "solver.log.finished";
  e.params = {};
  presenter.on_solver_log(e);
  surface.lines.clear();
  // The finished run leaves a mark that this call uses up. The first summary leaves the conflicts
  // out, and the second looks at them again and, finding none in this school, says so.
  presenter.log_summary();
  EXPECT_EQ(surface.keys(), (std::vector<std::string>{"log.coverage"}));
  surface.lines.clear();
  presenter.log_summary();
  EXPECT_EQ(surface.keys(), (std::vector<std::string>{"log.coverage", "log.no_conflicts"}));
  EXPECT_EQ(interaction_scope(vm::BY_CLASSROOM), core::problem::ROOM);
}

// ---- selection commands, the context menu and the keys ----------------------------------------

struct EditingSurface : SpySurface {
  // What the move-to dialog is to answer. Left empty, it stands for a dialog that was cancelled.
  std::optional<core::manual_edit::SlotKey> answer;
  std::vector<MoveRequest> asked;
  std::vector<MenuRow> menu;
  // The first value is neither a place on the screen nor the -1 that fills the menu without
  // showing it, so a test can tell that the menu was reached.
  int menu_x = -100;
  std::string focus;
  int cancels = 0;
  int refreshes = 0;
  std::optional<core::manual_edit::SlotKey> ask_move(const MoveRequest& request) override {
    asked.push_back(request);
    return answer;
  }
  void fill_menu(const std::vector<MenuRow>& rows, int x_root, int) override {
    menu = rows;
    menu_x = x_root;
  }
  std::string focus_class() override { return focus; }
  void cancel_interaction() override { ++cancels; }
  void refresh_inspector() override { ++refreshes; }
  // Each model takes this many turns of making ahead more than the first.
  int extra_prepare_turns = 0;
  // Holds the view and address for each call. The addresses serve to tell whether two models are
  // the same object, and are not read through.
  std::vector<std::pair<std::string, const GridModel*>> prepared;
  bool prepare(const std::shared_ptr<const GridModel>& model) override {
    prepared.emplace_back(model->view, model.get());
    // The count includes the call being answered. With no extra turns the first call reports the
    // model done; with one extra turn the first call says no and the second yes.
    const auto turns = std::count_if(prepared.begin(), prepared.end(), [&](const auto& p) { return p.second == model.get(); });
    return turns > extra_prepare_turns;
  }
};

class TimetableEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
    project.open(editing_fixture::write_school(dir / "school.xlsx"));
    presenter.on_project({std::string(core::project::FILE), std::string(core::project::DATA),
                          std::string(core::project::SOLUTION)});
    // Without a school that may be edited, the tests' refused edits would pass for the wrong
    // reason, so this is settled before they begin.
    ASSERT_TRUE(project.can_edit());
    ASSERT_TRUE(presenter.has_grid());
  }
  void TearDown() override { core::logging::set_stderr_enabled(true); }

  std::optional<core::history::Snapshot> at(const std::string& block) const { return project.snapshot(block); }
  // Reduces the rows to what open_menu answers: the separators go, and the key and state of the
  // others stay, so eight rows become six pairs.
  std::vector<std::pair<std::string, std::string>> pairs(const std::vector<MenuRow>& rows) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : rows)
      if (!r.separator) out.emplace_back(r.key, r.state);
    return out;
  }

  test_support::TempDir dir;
  core::project::Project project;
  FakeHost host;
  EditingSurface surface;
  TimetablePresenter presenter{project, host, surface};
  core::project::Unsubscribe unsubscribe =
      project.subscribe([this](const core::project::Changes& c) { presenter.on_project(c); });
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST_F(TimetableEditingTest, MenuRowsFollowPinAndEditing) {
  struct Case {
    const char* name;
    bool editable;
    bool pinned;
    Pairs expected;
  };
  // A pin blocks moving and taking off but not its own removal, while a run blocks all three
  // edits. Looking at the block elsewhere and opening its class change no placement here, so they
  // stay available.
  const Case cases[] = {
      {"unpinned",
       true,
       false,
       {{"pin", "normal"}, {"move_to", "normal"}, {"unassign", "normal"}, {"show_teacher", "normal"},
        {"show_room", "normal"}, {"edit_lesson", "normal"}}},
      {"pinned",
       true,
       true,
       {{"unpin", "normal"}, {"move_to", "disabled"}, {"unassign", "disabled"}, {"show_teacher", "normal"},
        {"show_room", "normal"}, {"edit_lesson", "normal"}}},
      {"solving",
       false,
       false,
       {{"pin", "disabled"}, {"move_to", "disabled"}, {"unassign", "disabled"}, {"show_teacher", "normal"},
        {"show_room", "normal"}, {"edit_lesson", "normal"}}},
  };
  for (const auto& c : cases) {
    const auto rows = menu_rows(c.editable, c.pinned);
    ASSERT_EQ(rows.size(), 8u) << c.name;
    // Separators count as rows, so the commands are at positions 0, 1, 2, 4, 5 and 7. Code that
    // invokes a row by number depends on these places.
    EXPECT_TRUE(rows[3].separator && rows[6].separator) << c.name;
    EXPECT_EQ(pairs(rows), c.expected) << c.name;
    EXPECT_EQ(rows[0].accelerator, "L") << c.name;
    EXPECT_EQ(rows[2].accelerator, core::i18n::t("matrix.menu.key_delete")) << c.name;
  }
  // What the rows run.
  const auto rows = menu_rows(true, false);
  EXPECT_EQ(rows[0].command, MenuCommand::TOGGLE_PIN);
  EXPECT_EQ(rows[1].command, MenuCommand::MOVE);
  EXPECT_EQ(rows[2].command, MenuCommand::UNASSIGN);
  EXPECT_EQ(rows[4].command, MenuCommand::SHOW_TEACHER);
  EXPECT_EQ(rows[5].command, MenuCommand::SHOW_ROOM);
  EXPECT_EQ(rows[7].command, MenuCommand::EDIT_LESSON);
}

TEST_F(TimetableEditingTest, MenuOpensOnlyForASelectedChip) {
  // With nothing selected the answer is empty and the surface is not asked to fill a menu at all.
  EXPECT_TRUE(presenter.open_menu(50, 60).empty());
  EXPECT_TRUE(surface.menu.empty());

  // A right click must end whatever interaction was under way, on a chip or on an empty cell, so
  // the count is expected to rise by one each time.
  const int cancels = surface.cancels;
  presenter.on_right_click(std::string("L1#1"), 120, 80);
  EXPECT_EQ(presenter.selected_block(), std::optional<std::string>("L1#1"));
  EXPECT_EQ(surface.selected, std::optional<std::string>("L1#1"));
  EXPECT_EQ(surface.cancels, cancels + 1);
  EXPECT_EQ(surface.menu_x, 120);
  EXPECT_EQ(pairs(surface.menu), pairs(menu_rows(true, false)));
  // A negative x fills the menu without showing it and still answers the six pairs.
  EXPECT_EQ(presenter.open_menu(-1, -1), pairs(menu_rows(true, false)));
  EXPECT_EQ(surface.menu_x, -1);

  // A right click on an empty cell clears the selection and opens no menu.
  surface.menu.clear();
  presenter.on_right_click(std::nullopt, 10, 10);
  EXPECT_FALSE(presenter.selected_block());
  EXPECT_EQ(surface.selected, std::nullopt);
  EXPECT_TRUE(surface.menu.empty());
  EXPECT_EQ(surface.cancels, cancels + 2);
}

TEST_F(TimetableEditingTest, PinUnpinAndUnassignGoThroughTheHistory) {
  EXPECT_FALSE(presenter.toggle_pin());
  EXPECT_FALSE(presenter.unassign_selected());

  presenter.select_block("L1#1");
  ASSERT_TRUE(presenter.toggle_pin());
  EXPECT_TRUE(at("L1#1")->pinned);
  EXPECT_EQ(project.history().size(), 1u);
  EXPECT_EQ(surface.lines.back().key, "manual.log.pin");
  EXPECT_EQ(presenter.selected_block(), std::optional<std::string>("L1#1"));
  EXPECT_EQ(presenter.open_menu(-1, -1).front(), (std::pair<std::string, std::string>{"unpin", "normal"}));
  // A pinned block stays where it is.
  EXPECT_FALSE(presenter.unassign_selected());
  EXPECT_FALSE(presenter.handle_key("unassign"));
  EXPECT_FALSE(presenter.move_selected());
  EXPECT_TRUE(surface.asked.empty());
  EXPECT_EQ(project.history().size(), 1u);

  ASSERT_TRUE(presenter.toggle_pin());
  EXPECT_FALSE(at("L1#1")->pinned);
  ASSERT_TRUE(presenter.unassign_selected());
  EXPECT_FALSE(at("L1#1"));
  EXPECT_FALSE(presenter.selected_block());  // it left the timetable
  // The three steps are the pin, the unpin and the removal; the refused attempts in between left
  // no trace.
  EXPECT_EQ(project.history().size(), 3u);
  EXPECT_EQ(surface.lines.back().key, "manual.log.unassign");
  EXPECT_FALSE(presenter.unassign("L1#1"));  // not on the timetable any more

  // Undo restores the whole snapshot the block had, so its origin is the solver again and it does
  // not count as placed by hand.
  ASSERT_TRUE(presenter.undo());
  EXPECT_EQ(at("L1#1"), (std::optional<core::history::Snapshot>(
                            core::history::Snapshot{"mon", "P1", false, core::Origin::SOLVER})));
}

// Once every view has its model, their chips are made ahead, the shown view's first, each over as
// many turns as the surface needs; the models made ahead are the ones a switch then draws, and an
// edit starts it all again.
TEST_F(TimetableEditingTest, BuildingAheadThenMakesEachViewsChipsAheadTheShownOneFirst) {
  surface.extra_prepare_turns = 1;
  presenter.set_view(vm::BY_TEACHER);
  // The view by grade was built when the school opened and the one by teacher by the switch above,
  // so the classroom view is left. Chips are not begun in the same turn.
  EXPECT_TRUE(presenter.build_ahead());  // the one view not built yet
  EXPECT_TRUE(surface.prepared.empty());
  // The limit ends the test with a failure if build_ahead never reports that it is done, instead
  // of letting the loop run on.
  int turns = 0;
  while (presenter.build_ahead()) ASSERT_LT(++turns, 20);
  const std::vector<std::string> views = [&] {
    std::vector<std::string> out;
    for (const auto& [view, model] : surface.prepared) out.push_back(view);
    return out;
  }();
  // With one extra turn per model each view appears twice in a row, which shows that a model is
  // finished before the next is begun.
  EXPECT_EQ(views, (std::vector<std::string>{"by_teacher", "by_teacher", "by_grade", "by_grade", "by_classroom",
                                             "by_classroom"}));
  EXPECT_FALSE(presenter.build_ahead());
  EXPECT_EQ(surface.prepared.size(), 6u);
  presenter.set_view(vm::BY_CLASSROOM);
  // Comparing addresses shows that the switch uses the very object whose chips were made ahead; an
  // equal model built anew would waste them.
  EXPECT_EQ(presenter.shared_model().get(), surface.prepared.back().second);

  presenter.select_block("L1#1");
  // The pin changes the models, so the work done ahead no longer counts and must begin again, now
  // with the classroom view that is shown.
  ASSERT_TRUE(presenter.toggle_pin());
  surface.prepared.clear();
  while (presenter.build_ahead()) ASSERT_LT(++turns, 40);
  ASSERT_FALSE(surface.prepared.empty());
  EXPECT_EQ(surface.prepared.front().first, "by_classroom");
  EXPECT_EQ(surface.prepared.front().second, &presenter.model());
}

// A school opened behind another tab gets every view's model, and the pictures of the view it
// shows first; the other views' wait for the timetable's showing. A new timetable behind another
// tab, likely looked at next, has every view made ready.
TEST_F(TimetableEditingTest, ASchoolOpenedBehindAnotherTabLeavesTheOtherViewsPicturesForItsShowing) {
  // Running one batch of turns may ask for another, so this goes on until none is waiting. The
  // records are cleared first, which lets each stage be checked alone, and the limit catches work
  // that keeps asking without end.
  const auto prepare_all = [this] {
    surface.prepared.clear();
    for (int turns = 0; !surface.turns.empty(); ++turns) {
      ASSERT_LT(turns, 40);
      surface.run_later();
    }
  };
  // A set is enough here, since this test is about which views were made ready and not about their
  // order or number of turns.
  const auto views_prepared = [this] {
    std::set<std::string> out;
    for (const auto& [view, model] : surface.prepared) out.insert(view);
    return out;
  };
  host.tab = "dashboard";
  project.open(editing_fixture::write_school(dir / "again.xlsx"));
  prepare_all();
  EXPECT_EQ(views_prepared(), (std::set<std::string>{"by_grade"}));

  host.tab = std::string(MATRIX_TAB);
  presenter.on_show();
  prepare_all();
  // The view by grade was finished behind the other tab, so just the two that waited are prepared
  // now.
  EXPECT_EQ(views_prepared(), (std::set<std::string>{"by_teacher", "by_classroom"}));

  host.tab = "dashboard";
  project.rerun_audit();  // tells a new timetable, as a run's result does
  prepare_all();
  EXPECT_EQ(views_prepared(), (std::set<std::string>{"by_grade", "by_teacher", "by_classroom"}));
}

TEST_F(TimetableEditingTest, AViewShownAgainShowsTheSchoolAsItIsNow) {
  // The two views not shown are built ahead, one a turn; an edit drops them.
  EXPECT_TRUE(presenter.build_ahead());
  EXPECT_TRUE(presenter.build_ahead());
  EXPECT_FALSE(presenter.build_ahead());
  presenter.select_block("L1#1");
  ASSERT_TRUE(presenter.toggle_pin());
  // There is something to build again, which shows that the pin dropped the models made ahead.
  EXPECT_TRUE(presenter.build_ahead());
  ASSERT_TRUE(presenter.undo());
  presenter.select_block(std::nullopt);

  // The models are copied by value, because the presenter goes on to replace its own while these
  // stay as the reference.
  const GridModel by_grade = presenter.model();
  presenter.set_view(vm::BY_TEACHER);
  const GridModel by_teacher = presenter.model();
  presenter.set_view(vm::BY_GRADE);
  EXPECT_EQ(presenter.model(), by_grade);

  // An edit while another view shows reaches both views.
  presenter.set_view(vm::BY_TEACHER);
  ASSERT_TRUE(presenter.unassign("L1#1"));
  EXPECT_NE(presenter.model(), by_teacher);
  // build_model works from the project as it is now, so equality shows that a kept model was
  // brought up to date, and not merely that it differs from the old one.
  EXPECT_EQ(presenter.model(), presenter.build_model());
  presenter.set_view(vm::BY_GRADE);
  EXPECT_NE(presenter.model(), by_grade);
  EXPECT_EQ(presenter.model(), presenter.build_model());

  // Undone, and a choice of rows made and dropped again.
  ASSERT_TRUE(presenter.undo());
  EXPECT_EQ(presenter.model(), by_grade);
  // The filter is set while the other view is in front and takes effect at the switch. The later
  // call names no view and therefore drops the filter of the one shown.
  presenter.set_visible_keys(std::set<std::string>{}, vm::BY_TEACHER);
  presenter.set_view(vm::BY_TEACHER);
  EXPECT_TRUE(presenter.model().rows.empty());
  presenter.set_visible_keys(std::nullopt);
  EXPECT_EQ(presenter.model(), by_teacher);

  // A data edit on another tab: the grid drawn when shown again names the teacher anew.
  host.tab = "catalog";
  const auto& source = project.result()->source.sheets.at("teachers");
  ASSERT_TRUE(project.apply_data_edit({core::workbook_fixes::RawEdit{
      std::string(core::workbook_fixes::SET_CELL), source.title, 3, source.columns.at("name"),
      core::xlsx::Value{std::string("Luisa")}}}));
  host.tab = std::string(MATRIX_TAB);
  presenter.on_show();
  EXPECT_NE(presenter.model(), by_teacher);
  // The teacher's new name reached the model although the edit came while the timetable was
  // hidden.
  EXPECT_EQ(presenter.model(), presenter.build_model());
}

// A save under another name keeps the very school and timetable in force: the grids built stay
// built; another file opened builds them anew.
TEST_F(TimetableEditingTest, ASaveUnderAnotherNameKeepsTheGridsBuilt) {
  project.save();
  EXPECT_TRUE(presenter.build_ahead());
  EXPECT_TRUE(presenter.build_ahead());
  ASSERT_FALSE(presenter.build_ahead());
  const GridModel shown = presenter.model();

  core::project::Changes told;
  // Ends the subscription when the test leaves, even through a failed ASSERT. The callback writes
  // to the local told, which is declared earlier and so outlives this guard.
  struct Listening {
    core::project::Unsubscribe stop;
    ~Listening() { stop(); }
  } listening{project.subscribe([&told](const core::project::Changes& c) { told = c; })};
  project.save_as(dir / "copy.xlsx");
  ASSERT_TRUE(told.count(std::string(core::project::FILE)));
  ASSERT_FALSE(told.count(std::string(core::project::DATA))) << "the school read back is the one in force";
  // Nothing is left to build, so both hidden views kept their models through the change of file.
  EXPECT_FALSE(presenter.build_ahead());
  EXPECT_EQ(presenter.model(), shown);

  // Opening reads a school in from disk, and even with the same contents the models are made
  // again.
  project.open(dir / "school.xlsx");
  EXPECT_TRUE(presenter.build_ahead());
}

TEST_F(TimetableEditingTest, NothingChangesWhileSolving) {
  presenter.select_block("L1#2");
  project.begin_solve();
  EXPECT_FALSE(presenter.toggle_pin());
  EXPECT_FALSE(presenter.unassign_selected());
  // The other calls are about the selected block; this one names the block itself and is refused
  // as well.
  EXPECT_FALSE(presenter.unassign("L1#2"));  // the project refuses it
  EXPECT_FALSE(presenter.move_selected());
  EXPECT_FALSE(presenter.handle_key("pin"));
  EXPECT_FALSE(presenter.handle_key("undo"));
  EXPECT_EQ(presenter.open_menu(-1, -1), pairs(menu_rows(false, false)));
  project.end_solve();
  EXPECT_TRUE(surface.asked.empty());
  // These checks come after the run has ended, so an edit merely held back until then would show
  // up too.
  EXPECT_EQ(project.history().size(), 0u);
  EXPECT_EQ(at("L1#2"), (std::optional<core::history::Snapshot>(
                            core::history::Snapshot{"tue", "P1", false, core::Origin::SOLVER})));
}

TEST_F(TimetableEditingTest, MoveToAsksAndDropsTheAnswer) {
  presenter.select_block("L1#1");
  // Cancelled: nothing changes.
  EXPECT_FALSE(presenter.move_selected());
  ASSERT_EQ(surface.asked.size(), 1u);
  const MoveRequest request = surface.asked.front();
  EXPECT_EQ(request.title, core::i18n::t("move_to.title", {{"block", presenter.block_label("L1#1")}}));
  EXPECT_EQ(request.days, (std::vector<std::string>{"mon", "tue"}));
  EXPECT_EQ(request.periods.size(), 6u);
  // Two days of six periods give twelve targets: every slot has one, the block's own included,
  // which is marked as the origin.
  EXPECT_EQ(request.targets.size(), 12u);
  EXPECT_EQ(request.current, (std::optional<core::manual_edit::SlotKey>({"mon", "P1"})));
  const auto* origin = core::manual_edit::find_target(request.targets, "mon", "P1");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->kind, core::manual_edit::ORIGIN);
  EXPECT_EQ(project.history().size(), 0u);

  // An answer that accepts no drop (the block's own slot, a slot of no week) changes nothing.
  for (const core::manual_edit::SlotKey& slot : {core::manual_edit::SlotKey{"mon", "P1"},
                                                core::manual_edit::SlotKey{"wed", "P1"}}) {
    // The presenter does not trust the dialog's answer as it comes. Monday P1 is where the block
    // already is, and wed is no day of this school, so neither reaches the history.
    surface.answer = slot;
    EXPECT_FALSE(presenter.move_selected()) << slot.first;
  }
  EXPECT_EQ(project.history().size(), 0u);

  // A droppable slot: moved by hand, unpinned, still selected, one more step in the history.
  const auto* free = core::manual_edit::find_target(request.targets, "mon", "P5");
  ASSERT_TRUE(free);
  // The rest of the test needs a slot that accepts a drop. If the sample school changes, it fails
  // here and prints the kind and its description.
  ASSERT_TRUE(core::manual_edit::is_droppable(free->kind)) << free->kind << ": " << presenter.describe(*free);
  surface.answer = core::manual_edit::SlotKey{"mon", "P5"};
  const int cancels = surface.cancels;
  ASSERT_TRUE(presenter.move_selected());
  EXPECT_EQ(at("L1#1"), (std::optional<core::history::Snapshot>(
                            core::history::Snapshot{"mon", "P5", false, core::Origin::MANUAL})));
  EXPECT_EQ(presenter.selected_block(), std::optional<std::string>("L1#1"));
  EXPECT_EQ(surface.selected, std::optional<std::string>("L1#1"));
  EXPECT_GT(surface.cancels, cancels);
  EXPECT_EQ(project.history().size(), 1u);
  EXPECT_EQ(surface.lines.back().key, "manual.log.move");
  ASSERT_TRUE(presenter.undo());
  EXPECT_EQ(at("L1#1")->period_id, "P1");
}

TEST_F(TimetableEditingTest, ShowSelectedInTheTeacherOrRoomView) {
  EXPECT_FALSE(presenter.show_selected_in(vm::BY_TEACHER));
  // L5#2 has no place in the timetable, so there is no cell to lead to and the surface is not
  // asked to highlight one.
  presenter.select_block("L5#2");  // on the shelf
  EXPECT_FALSE(presenter.show_selected_in(vm::BY_TEACHER));
  EXPECT_TRUE(surface.highlighted.empty());

  presenter.select_block("L3#1");
  EXPECT_TRUE(presenter.show_selected_in(vm::BY_TEACHER));
  EXPECT_EQ(presenter.current_view(), vm::BY_TEACHER);
  // The row is the block's teacher here and its room R1 further down, while the day and period
  // stay those of its start. For this double block that is P2.
  EXPECT_EQ(surface.highlighted.back(), "T3/mon/P2");
  EXPECT_EQ(presenter.selected_block(), std::optional<std::string>("L3#1"));
  EXPECT_EQ(surface.selected, std::optional<std::string>("L3#1"));
  EXPECT_TRUE(presenter.show_selected_in(vm::BY_CLASSROOM));
  EXPECT_EQ(presenter.current_view(), vm::BY_CLASSROOM);
  EXPECT_EQ(surface.highlighted.back(), "R1/mon/P2");
  EXPECT_EQ(presenter.selected_block(), std::optional<std::string>("L3#1"));
  // Also during a run.
  project.begin_solve();
  EXPECT_TRUE(presenter.run_menu(MenuCommand::SHOW_TEACHER));
  project.end_solve();

  // Edit the lesson… opens the block's class in its grade's class plan, a block on the shelf too.
  ASSERT_TRUE(presenter.run_menu(MenuCommand::EDIT_LESSON));
  ASSERT_EQ(host.classes_shown.size(), 1u);
  // The section expected is read from the lesson itself, and the class key passed to the host is
  // resolved through the class plan, whose rows must include L3. The test thus does not depend on
  // how such a key is written.
  const auto* lesson = core::class_plan::lesson_of(*project.data(), std::string("L3")).get();
  ASSERT_NE(lesson, nullptr);
  EXPECT_EQ(host.classes_shown.back().first, lesson->section_id);
  const auto shown = core::class_plan::find(*project.data(), host.classes_shown.back().second);
  ASSERT_TRUE(shown);
  const auto rows = shown->rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "L3"), rows.end());
  presenter.select_block("L5#2");
  EXPECT_TRUE(presenter.run_menu(MenuCommand::EDIT_LESSON));
  EXPECT_EQ(host.classes_shown.back().first, core::class_plan::lesson_of(*project.data(), std::string("L5"))->section_id);
  presenter.select_block(std::nullopt);
  EXPECT_FALSE(presenter.run_menu(MenuCommand::EDIT_LESSON));
}

TEST_F(TimetableEditingTest, KeysAreLeftToTextFields) {
  presenter.select_block("L1#2");
  // These are Tk's class names for its widgets: Entry and Text for the classic ones, TEntry and
  // TCombobox for the themed ones. With the focus in any of them, the key is refused and belongs
  // to the typing.
  for (const char* text_class : {"Entry", "TEntry", "TCombobox", "Text"}) {
    surface.focus = text_class;
    EXPECT_FALSE(presenter.handle_key("pin")) << text_class;
    EXPECT_FALSE(at("L1#2")->pinned) << text_class;
  }
  surface.focus = "Canvas";
  EXPECT_TRUE(presenter.handle_key("pin"));
  EXPECT_TRUE(at("L1#2")->pinned);
  EXPECT_TRUE(presenter.handle_key("undo"));
  EXPECT_FALSE(at("L1#2")->pinned);
  EXPECT_TRUE(presenter.handle_key("redo"));
  EXPECT_TRUE(at("L1#2")->pinned);
  EXPECT_EQ(surface.lines.back().key, "manual.log.redo");
  // The redo left the block pinned, and a pinned block cannot be taken off, so the same key is
  // used once more to unpin it before the removal.
  EXPECT_TRUE(presenter.handle_key("pin"));
  EXPECT_TRUE(presenter.handle_key("unassign"));
  EXPECT_FALSE(at("L1#2"));
  EXPECT_FALSE(presenter.handle_key("unassign"));  // nothing selected now
}

TEST_F(TimetableEditingTest, InspectorPlaceSpansTheChip) {
  using ui::matrix::inspector_logic::Where;
  EXPECT_EQ(presenter.inspector_place(), std::nullopt);
  const int refreshes = surface.refreshes;
  presenter.select_block("L3#1");  // a double block, Monday P2-P3
  EXPECT_GT(surface.refreshes, refreshes);
  // The times run from the start of the first period the block covers, P2 at 08:45, to the end of
  // the last, P3 at 10:15. For a single block both come from one period.
  EXPECT_EQ(presenter.inspector_place(), (std::optional<Where>(Where{"mon", "08:45", "10:15"})));
  presenter.select_block("L1#2");
  EXPECT_EQ(presenter.inspector_place(), (std::optional<Where>(Where{"tue", "08:00", "08:45"})));
  presenter.select_block("L5#3");  // on the shelf: no chip
  EXPECT_EQ(presenter.inspector_place(), std::nullopt);
}

}  // namespace timetable_logic_test
}  // namespace ui::views::timetable_logic
