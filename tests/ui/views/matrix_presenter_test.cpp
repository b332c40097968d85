/*
 * Checks how the matrix presenter chooses between an empty state and the grid, and what it logs
 * about coverage after a load. A fake host answers the presenter from plain fields and a spy
 * surface records what it is told to draw, so a test acts on a real project and then reads the
 * spy. Project changes arrive through the fixture's subscription, and open() also passes a load on
 * directly. The workbooks are written to a directory that lives as long as the test.
 */
#include "ui/views/matrix_presenter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/history.hpp"
#include "core/logging.hpp"
#include "core/project.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "ui/palette.hpp"

namespace ui::views::matrix_presenter {
namespace {

namespace fs = std::filesystem;
namespace vm = ui::matrix::view_models;
using core::history::Action;
using core::history::Change;
using project_fixture::GridRow;
using workbook_fixture::I;
using workbook_fixture::S;

struct FakeHost : Host {
  std::string reason;
  std::optional<std::string> tab = std::string(MATRIX_TAB);
  bool is_stopping = false;
  int runs = 0;
  int stops = 0;
  std::string solver_blocked_reason() override { return reason; }
  void run_solver() override { ++runs; }
  void stop_solver() override { ++stops; }
  bool stopping() override { return is_stopping; }
  std::optional<std::string> current_tab() override { return tab; }
};

struct SpySurface : Surface {
  std::vector<LogLine> lines;
  int clears = 0;
  int grids = 0;
  int applied = 0;
  std::vector<std::string> empties;
  std::optional<std::set<std::string>> selected_related;
  // Starts as a text instead of nullopt, so a select() that clears the selection can be told from
  // no call at all.
  std::optional<std::string> selected = std::string("unset");
  std::optional<RunControl> control;
  std::vector<int> fitted;
  std::pair<std::string, std::optional<std::int64_t>> filter;
  std::vector<std::string> switched;
  std::vector<std::string> highlighted;
  int toolbar = 40;
  void log(const LogLine& line) override { lines.push_back(line); }
  // Drops the recorded lines, so `lines` holds only what was logged since the last clear; `clears`
  // keeps the number of clears.
  void clear_log() override {
    lines.clear();
    ++clears;
  }
  void show_empty(std::string_view key) override { empties.emplace_back(key); }
  void show_grid(const GridModel&) override { ++grids; }
  void apply_model(const GridModel&) override { ++applied; }
  void set_filter_text(const std::string& key, std::optional<std::int64_t> count) override { filter = {key, count}; }
  void select(const std::optional<std::string>& block, const std::set<std::string>& related) override {
    selected = block;
    selected_related = related;
  }
  void set_run_control(const RunControl& c) override { control = c; }
  void fit_rows(int available) override { fitted.push_back(available); }
  void set_switch(std::string_view view) override { switched.emplace_back(view); }
  bool highlight(const std::string& key, const std::string& day, const std::string& period) override {
    highlighted.push_back(key + "/" + day + "/" + period);
    return true;
  }
  int toolbar_height() override { return toolbar; }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.key);
    return out;
  }
};

// Periods P1..P10 on five days, with a third teacher T3 teaching `extra` single blocks (L3) to A.
void big_school(workbook_fixture::Book& b, std::int64_t extra) {
  // Five days of ten periods give 50 slots a week.
  b.setting("school_days", S("mon, tue, wed, thu, fri")).setting("max_periods_day", I(10));
  for (int i = 4; i <= 10; ++i) {
    // 7 + i runs from 11 to 17, so each time is five characters and a terminator, which fits in
    // eight bytes.
    char start[8];
    char end[8];
    std::snprintf(start, sizeof start, "%02d:00", 7 + i);
    std::snprintf(end, sizeof end, "%02d:45", 7 + i);
    // P4 goes to row 5 and runs 11:00 to 11:45; P10 goes to row 11 and runs 17:00 to 17:45.
    b.row("periods", 1 + i,
          {{"period_id", S(("P" + std::to_string(i)).c_str())}, {"order", I(i)},
           {"label", S(("Period " + std::to_string(i)).c_str())}, {"start_time", S(start)},
           {"end_time", S(end)}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  }
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Marta")}, {"abbreviation", S("MR")},
                        {"contract_hours", I(extra)}});
  // With block length 1, `extra` weekly periods become as many blocks, L3#1 onwards. The contract
  // hours above use the same number, so the teacher's load equals the contract.
  b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T3")}, {"weekly_periods", I(extra)}, {"block_length", I(1)},
                       {"is_split", S("No")}});
}

// Member order matters here: the presenter takes references to the three members above it, and the
// subscription's callback reaches the presenter through `this`.
class MatrixPresenterTest : public ::testing::Test {
 protected:
  // The switch is not tied to the fixture, so TearDown turns it on again for the tests that
  // follow.
  void SetUp() override { core::logging::set_stderr_enabled(false); }
  void TearDown() override { core::logging::set_stderr_enabled(true); }

  void open(const fs::path& path) {
    project.open(path);
    presenter.on_project({std::string(core::project::FILE), std::string(core::project::DATA),
                          std::string(core::project::SOLUTION)});
  }
  // Moves a placed block to another start through the project, as a drop does.
  bool move(const std::string& block, const std::string& day, const std::string& period) {
    // Must be read before the edit, because it becomes the old side of the change. The result is
    // true when apply_edit returns something empty.
    auto before = project.snapshot(block);
    core::history::Snapshot after{day, period};
    return project.apply_edit(Action{"move", {Change{block, before, after}}}).empty();
  }

  // Declared first and so destroyed last, after the project and the presenter that work with its
  // files.
  test_support::TempDir dir;
  core::project::Project project;
  FakeHost host;
  SpySurface surface;
  MatrixPresenter presenter{project, host, surface};
  core::project::Unsubscribe unsubscribe =
      project.subscribe([this](const core::project::Changes& c) { presenter.on_project(c); });
};

TEST_F(MatrixPresenterTest, ReloadChoosesTheEmptyStateOrTheGrid) {
  presenter.reload();
  EXPECT_EQ(presenter.empty_key(), "matrix.empty_no_file");
  EXPECT_FALSE(presenter.has_grid());

  // The workbook written with `true` leads to the errors state, not the no-file one, so a file
  // that cannot be shown is told apart from no file.
  project.open(project_fixture::write_school(dir / "broken.xlsx", {}, true));
  presenter.reload();
  EXPECT_EQ(presenter.empty_key(), "matrix.empty_errors");

  project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  // Opening may already have drawn the grid through the subscription, so the count is taken here
  // and only the two reloads below are measured.
  const int grids = surface.grids;
  presenter.reload(false);
  presenter.reload();
  EXPECT_EQ(presenter.area(), Area::GRID);
  EXPECT_TRUE(presenter.has_grid());
  EXPECT_EQ(surface.grids, grids + 2);  // one widget, handed a model each time

}

TEST_F(MatrixPresenterTest, SummaryOfFortyOfFiftyPlaced) {
  std::vector<GridRow> grid;
  static std::vector<std::string> names;  // GridRow holds pointers
  // Static vectors keep their contents if the test runs again in the same process, so they are
  // emptied first.
  names.clear();
  const char* days[] = {"mon", "tue", "wed", "thu", "fri"};
  for (int i = 1; i <= 40; ++i) names.push_back("L3#" + std::to_string(i));
  static std::vector<std::string> periods;
  periods.clear();
  for (int i = 1; i <= 10; ++i) periods.push_back("P" + std::to_string(i));
  // Both vectors are complete before c_str() is taken, since a later push_back could move the
  // strings and leave the rows with dangling pointers. i / 10 picks the day and i % 10 the period:
  // 0 is mon P1, 23 is wed P4, 39 is thu P10, and Friday stays empty.
  for (int i = 0; i < 40; ++i) grid.push_back({names[i].c_str(), days[i / 10], periods[i % 10].c_str(), "R1"});
  open(project_fixture::write_school(dir / "big.xlsx", grid, false, [](auto& b) { big_school(b, 47); }));
  // Names the load errors before the counts are asserted, so a bad workbook shows its cause and
  // not just a wrong total.
  if (project.report())
    for (const auto& i : project.report()->issues)
      if (i.severity == "error") ADD_FAILURE() << i.code << " " << i.message_key;
  // 47 blocks come from L3, the other 3 from the fixture's own lessons.
  ASSERT_EQ(project.total_blocks(), 50);
  ASSERT_EQ(project.placed_blocks(), 40);
  std::vector<LogLine> summary;
  for (const auto& l : surface.lines)
    if (l.key == "log.coverage" || l.key == "log.unassigned") summary.push_back(l);
  // One line of each kind, although open() also calls the presenter itself.
  ASSERT_EQ(summary.size(), 2u);
  // 40 of 50 is 80 percent, passed as text with one decimal, while the counts stay numbers; the 10
  // blocks left over are the unassigned ones below.
  EXPECT_EQ(summary[0], (LogLine{"log.coverage", "WARN", {{"placed", 40}, {"total", 50}, {"percent", "80.0"}}}));
  EXPECT_EQ(summary[1], (LogLine{"log.unassigned", "WARN", {{"count", 10}}}));
  // The load is announced before the summary, and the file is named without its directory.
  EXPECT_EQ(surface.lines.front().key, "log.timetable_loaded");
  EXPECT_EQ(*surface.lines.front().params.find("file"), core::ParamValue("big.xlsx"));
}

}  // namespace
}  // namespace ui::views::matrix_presenter
