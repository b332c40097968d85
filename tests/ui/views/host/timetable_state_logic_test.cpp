// The timetable's state in words, on a demo school without a timetable, with part of one, with a
// whole one and with one made for other data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"
#include "ui/views/host/timetable_state_logic.hpp"

namespace timetable_state_logic_test {

using core::i18n::t;
using core::i18n::tn;
using core::project::Project;
namespace timetable_state = ui::views::timetable_state;

// Runs the timetable's wording against real solver results instead of made-up states. One project
// goes through having nothing open, no timetable, an incomplete one, one with conflicts, a stale
// one and a current one. Most expected texts are looked up with t and tn in the catalogue the code
// under test reads, so rewording en.json leaves them valid. SetUp points the translations at a
// private copy of that catalogue and TearDown points them back.
class TimetableState : public ::testing::Test {
 protected:
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    // The shipped English catalogue with a caller's key of each form.
    auto en = nlohmann::ordered_json::parse(test_support::read_file(core::i18n::i18n_dir() / "en.json"));
    // The key test.placed has a second form with the suffix _periods, which also names the period
    // counts. The caller passes the plain key and the totals decide which form is used.
    en["test"] = {{"placed", "{placed}/{total} {extra}"},
                  {"placed_periods", "{placed}/{total} blocks, {periods}/{total_periods} periods {extra}"}};
    // The file has to be in the folder before reset_for_tests points the lookup there and
    // set_language picks the language.
    test_support::write_file(catalogues.path() / "en.json", en.dump(2));
    core::i18n::reset_for_tests(catalogues.path());
    core::i18n::set_language("en");
  }
  // Runs before the members are destroyed, so the translations leave the temporary folder while it
  // still exists. Language and log settings are shared by the process, and later tests would
  // inherit them.
  void TearDown() override {
    core::i18n::reset_for_tests();
    core::logging::set_stderr_enabled(true);
  }
  // Needs an open project, since it dereferences the data, and it does not apply the result. The
  // fixed seed matters: the test relies on this result placing every block and leaving conflicts.
  core::solver::Solution solve() {
    core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 11);
    config.attempts = 1;
    return core::solver::solve(*project.data(), config);
  }
  // Builds the expected line from the project's own counts. With 10 blocks making 10 periods and 8
  // placed it gives "8/10 x"; with 10 blocks making 15 periods and 8 placed as 12 it gives "8/10
  // blocks, 12/15 periods x".
  std::string placed_line() {
    const auto placed = project.placed_blocks(), total = project.total_blocks();
    if (project.total_periods() == total)
      return std::to_string(placed) + "/" + std::to_string(total) + " x";
    return std::to_string(placed) + "/" + std::to_string(total) + " blocks, " + std::to_string(project.placed_periods()) +
           "/" + std::to_string(project.total_periods()) + " periods x";
  }

  test_support::TempDir catalogues;
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", dir.path().string()};
  // Declared after data_dir, so the environment variable is set before the project is built and
  // until it is destroyed.
  Project project;
};

// The steps build on one another in a single project. Status checks are ASSERTs, so a wrong state
// stops the test before its texts are compared.
TEST_F(TimetableState, SentencesByStatus) {
  // No project: no timetable, and every count 0.
  EXPECT_EQ(ui::views::timetable_state::sentence(project), t("timetable.none"));
  EXPECT_EQ(ui::views::timetable_state::placed(project, "test.placed", {{"extra", "x"}}), "0/0 x");

  project.open_demo("intermediate", "en");
  ASSERT_EQ(project.timetable_status(), core::project::TIMETABLE_NONE);
  EXPECT_EQ(ui::views::timetable_state::sentence(project), t("timetable.none"));
  EXPECT_EQ(ui::views::timetable_state::short_text(project), t("timetable.none"));
  EXPECT_FALSE(ui::views::timetable_state::is_fine(project));

  core::solver::Solution full = solve();
  // At least four placements, so dropping three below still leaves a partial timetable and not an
  // empty one.
  ASSERT_GT(full.placed(), 3);
  struct Case {
    const char* what;
    std::size_t dropped;
  };
  for (const Case c : {Case{"one block left out", 1}, Case{"three left out", 3}}) {
    core::solver::Solution part = full;
    // Blocks the solver itself left out count too. As the full solution places all of them, the
    // two cases give 1 and 3, one for the singular text and one for the plural.
    const std::int64_t missing = full.total_blocks - full.placed() + static_cast<std::int64_t>(c.dropped);
    // Cuts placements from the end and leaves part.unplaced as it was, so the expected count has
    // to come from the placements.
    part.placements.resize(part.placements.size() - c.dropped);
    project.apply_solution(part);
    ASSERT_EQ(project.timetable_status(), core::project::TIMETABLE_INCOMPLETE) << c.what;
    const std::string expected = tn("timetable.incomplete", missing);
    EXPECT_EQ(ui::views::timetable_state::sentence(project), expected) << c.what;
    EXPECT_EQ(ui::views::timetable_state::short_text(project), tn("timetable.incomplete_short", missing)) << c.what;
    EXPECT_FALSE(ui::views::timetable_state::is_fine(project));
    EXPECT_EQ(ui::views::timetable_state::placed(project, "test.placed", {{"extra", "x"}}), placed_line());
  }
  EXPECT_EQ(tn("timetable.incomplete", 1), t("timetable.incomplete_one", {{"count", std::int64_t{1}}}));

  project.apply_solution(full);
  ASSERT_TRUE(full.unplaced.empty()) << "the demo solves completely with this seed";
  ASSERT_EQ(project.timetable_status(), core::project::TIMETABLE_CURRENT);
  // Every block placed, but days over a hard gap limit: complete with conflicts, counted and named
  // as the dashboard and the export name them, and never "up to date".
  const std::int64_t conflicts = ui::views::timetable_state::conflicts(project);
  ASSERT_GT(conflicts, 0) << "this seed leaves the demo's days over its gap limits";
  EXPECT_EQ(conflicts, static_cast<std::int64_t>(project.state()->conflicts().size()));
  const std::string said = ui::views::timetable_state::sentence(project);
  EXPECT_EQ(said, tn("timetable.conflicts", conflicts));
  // The words are checked too, because a comparison with tn alone would pass whatever the
  // catalogue said.
  EXPECT_NE(said.find(std::to_string(conflicts) + " conflict"), std::string::npos) << said;
  EXPECT_NE(said.find("hard limit"), std::string::npos) << said;
  EXPECT_EQ(said.find("up to date"), std::string::npos) << said;
  EXPECT_EQ(ui::views::timetable_state::short_text(project), tn("timetable.conflicts_short", conflicts));
  EXPECT_FALSE(ui::views::timetable_state::is_fine(project));
  EXPECT_EQ(ui::views::timetable_state::placed(project, "test.placed", {{"extra", "x"}}), placed_line());

  // A teacher's daily limit changed after the run: the timetable was made for other data.
  const core::excel_io::SheetSource& teachers = project.result()->source.sheets.at("teachers");
  ASSERT_FALSE(teachers.data_rows().empty());
  ASSERT_TRUE(teachers.columns.find("max_periods_day"));
  // The reference teachers points into the project's current result, so it is used to build the
  // edit and not after it.
  ASSERT_TRUE(project.apply_data_edit({core::workbook_fixes::RawEdit{
      "set_cell", teachers.title, teachers.data_rows().front()->number, teachers.columns.at("max_periods_day"),
      core::xlsx::Value{std::int64_t{12}}}}));
  ASSERT_EQ(project.timetable_status(), core::project::TIMETABLE_STALE);
  // The applied solution had conflicts, but being made for other data is what the sentence
  // reports.
  EXPECT_EQ(ui::views::timetable_state::sentence(project), t("timetable.stale"));
  EXPECT_EQ(ui::views::timetable_state::short_text(project), t("timetable.stale_short"));
  EXPECT_FALSE(ui::views::timetable_state::is_fine(project));

  // A complete timetable without conflicts is complete and up to date.
  project.open_demo("basic", "en");
  const core::solver::Solution clean = solve();
  project.apply_solution(clean);
  ASSERT_EQ(project.timetable_status(), core::project::TIMETABLE_CURRENT);
  // The status alone does not settle this: the timetable with conflicts above was
  // TIMETABLE_CURRENT as well.
  ASSERT_EQ(ui::views::timetable_state::conflicts(project), 0);
  EXPECT_EQ(ui::views::timetable_state::sentence(project), t("timetable.current"));
  EXPECT_EQ(ui::views::timetable_state::short_text(project), t("timetable.current_short"));
  EXPECT_TRUE(ui::views::timetable_state::is_fine(project));
}

}  // namespace timetable_state_logic_test
