#include "core/project/project.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/i18n/i18n.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/project/app_config.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/solver.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace project_test {

namespace fs = std::filesystem;
using project_fixture::GridRow;
using project_fixture::write_school;
using test_support::TempDir;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;

// Records every notification.
struct Recorder {
  std::vector<Changes> calls;
  Listener listener() {
    return [this](const Changes& c) { calls.push_back(c); };
  }
};

Changes kinds(std::initializer_list<std::string_view> list) { return Changes(list.begin(), list.end()); }

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override { logging::set_stderr_enabled(false); }
  void TearDown() override {
    logging::set_stderr_enabled(true);
    i18n::set_institution("school");
    i18n::set_level_names({});
  }
  fs::path school(const std::vector<GridRow>& grid = {}, const std::string& name = "school.pelantro.xlsx") {
    return write_school(dir / name, grid);
  }

  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
};

TEST_F(ProjectTest, ANewProjectIsEmpty) {
  Project p;
  EXPECT_FALSE(p.is_open());
  EXPECT_FALSE(p.path());
  EXPECT_EQ(p.data(), nullptr);
  EXPECT_EQ(p.meta(), nullptr);
  EXPECT_FALSE(p.quality());
  EXPECT_EQ(p.error_count(), 0);
  EXPECT_EQ(p.total_blocks(), 0);
  EXPECT_EQ(p.placed_blocks(), 0);
  EXPECT_EQ(p.total_periods(), 0);
  EXPECT_EQ(p.placed_periods(), 0);
  EXPECT_EQ(p.manual_unpinned(), 0);
  EXPECT_EQ(p.coverage(), 0.0);
  EXPECT_FALSE(p.has_timetable());
  EXPECT_FALSE(p.can_solve());
  EXPECT_EQ(p.embedded_status(), EMBEDDED_NONE);
  EXPECT_EQ(p.timetable_status(), TIMETABLE_NONE);
  EXPECT_TRUE(p.placements().empty());
  EXPECT_FALSE(p.changed_on_disk());
  // Projects made without a vocabulary share the process's one.
  Project q;
  EXPECT_EQ(&p.aliases(), &q.aliases());
}

TEST_F(ProjectTest, ListenersAreCalledInOrderFromACopyAndAFailingOneDoesNotStopTheOthers) {
  Project p;
  std::vector<std::string> calls;
  Unsubscribe un_b;
  auto un_a = p.subscribe([&](const Changes&) {
    calls.push_back("a");
    un_b();  // removing a later listener: it is still called this time
    p.subscribe([&](const Changes&) { calls.push_back("late"); });
  });
  un_b = p.subscribe([&](const Changes&) { calls.push_back("b"); });
  p.subscribe([&](const Changes&) {
    calls.push_back("throws");
    throw std::runtime_error("listener broke");
  });
  Recorder rec;
  p.subscribe(rec.listener());
  p.subscribe(rec.listener());  // registered twice, called twice

  logging::Capture capture;
  p.close();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "throws"}));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0], kinds({FILE, DATA, AUDIT, SOLUTION, META, DIRTY}));
  EXPECT_EQ(capture.count("listener broke", "core.project"), 1);

  calls.clear();
  un_a();
  un_a();  // a second call does nothing
  p.close();
  EXPECT_EQ(calls, (std::vector<std::string>{"throws", "late"}));
  EXPECT_EQ(rec.calls.size(), 4u);
}

TEST_F(ProjectTest, ListenersMadeLateAtAPlaceAreCalledThereAndCanBeToldTheChangeTheyMissed) {
  Project p;
  std::vector<std::string> calls;
  p.subscribe([&](const Changes&) { calls.push_back("first"); });
  const Project::ListenerPlace place = p.make_listener_place();
  p.subscribe([&](const Changes&) { calls.push_back("last"); });
  Unsubscribe un_gone;
  {
    Project::ListenAt at(p, place);
    p.subscribe([&](const Changes&) { calls.push_back("late 1"); });
    un_gone = p.subscribe([&](const Changes&) { calls.push_back("gone"); });
    p.subscribe([&](const Changes&) { calls.push_back("late 2"); });
    un_gone();
    at.tell(kinds({DATA}));
    EXPECT_EQ(calls, (std::vector<std::string>{"late 1", "late 2"}));
  }
  // Once the guard is gone, a new listener goes at the end again.
  p.subscribe([&](const Changes&) { calls.push_back("after"); });
  calls.clear();
  p.close();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "late 1", "late 2", "last", "after"}));
}

// A screen made late that makes its own place for the views it makes later still: its place lies
// where the screen hears, so what it makes later hears before the screen and those after it.
TEST_F(ProjectTest, APlaceMadeUnderAGuardLiesAtTheGuardsPlace) {
  Project p;
  std::vector<std::string> calls;
  const Project::ListenerPlace outer = p.make_listener_place();
  p.subscribe([&](const Changes&) { calls.push_back("window"); });
  Project::ListenerPlace inner;
  {
    Project::ListenAt at(p, outer);
    p.subscribe([&](const Changes&) { calls.push_back("screen's first"); });
    inner = p.make_listener_place();
    p.subscribe([&](const Changes&) { calls.push_back("screen"); });
  }
  {
    Project::ListenAt at(p, inner);
    p.subscribe([&](const Changes&) { calls.push_back("screen's later"); });
  }
  p.close();
  EXPECT_EQ(calls, (std::vector<std::string>{"screen's first", "screen's later", "screen", "window"}));
}

// A block lasts its lesson's block length: L3's one block of two periods counts two, placed or not.
TEST_F(ProjectTest, PeriodsCountEachBlockAtItsLessonsLength) {
  const auto path = project_fixture::write_school(
      dir / "long.pelantro.xlsx", {{"L1#1", "mon", "P1", "R1"}, {"L3#1", "tue", "P2", "R1"}}, false, [](auto& b) {
        b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("A")}, {"subject_id", S("LEN")},
                             {"teacher_id", S("T2")}, {"weekly_periods", I(2)}, {"block_length", I(2)},
                             {"is_split", S("No")}});
      });
  Project p;
  p.open(path);
  ASSERT_NE(p.state(), nullptr);
  ASSERT_TRUE(p.displaced().empty());
  EXPECT_EQ(p.total_blocks(), 4);
  EXPECT_EQ(p.placed_blocks(), 2);
  EXPECT_EQ(p.total_periods(), 5);
  EXPECT_EQ(p.placed_periods(), 3);
  // Without the long block in place, the periods placed drop by two.
  const auto off = core::manual_edit::unassign_action("L3#1", [&](const std::string& id) { return p.snapshot(id); });
  ASSERT_TRUE(off);
  ASSERT_TRUE(p.apply_edit(*off).applied());
  EXPECT_EQ(p.placed_periods(), 1);
}

TEST_F(ProjectTest, OpensAWorkbookWithItsAuditStateFiguresAndOneActivityEntry) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}});
  Project p;
  p.open(path);
  ASSERT_TRUE(p.is_open());
  EXPECT_EQ(*p.path(), path);
  EXPECT_EQ(p.error_count(), 0) << (p.report()->issues.empty() ? "" : p.report()->issues[0].code);
  ASSERT_NE(p.state(), nullptr);
  EXPECT_EQ(p.total_blocks(), 3);
  EXPECT_EQ(p.placed_blocks(), 3);
  EXPECT_EQ(p.total_periods(), 3);
  EXPECT_EQ(p.placed_periods(), 3);
  EXPECT_EQ(p.coverage(), 1.0);
  EXPECT_TRUE(p.quality());
  EXPECT_TRUE(p.can_solve());
  EXPECT_EQ(p.timetable_status(), TIMETABLE_CURRENT);
  EXPECT_EQ(p.embedded_status(), EMBEDDED_FRESH);
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.fingerprint());
  EXPECT_TRUE(p.last_saved());
  ASSERT_EQ(p.activity().size(), 1u);
  const auto& entry = p.activity()[0];
  EXPECT_EQ(entry.key, "activity.file_loaded");
  EXPECT_EQ(entry.detail_key, "activity.file_loaded_detail");
  EXPECT_EQ(entry.icon, "file-spreadsheet");
  EXPECT_EQ(entry.params, (Params{{"file", "school.pelantro.xlsx"}, {"teachers", 2}, {"sections", 1}}));
  // The workbook is first in the recent files.
  const auto recent = app_config::get("recent_files");
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0].get<std::string>(), fs::weakly_canonical(path).string());
}

TEST_F(ProjectTest, PlacementsThatNoLongerFitAreDisplacedWithTheirReason) {
  // L2#1 wants the class and its room where L1#1 stands; X#9 names no block.
  const auto path =
      school({{"L1#1", "mon", "P1", "R1"}, {"L2#1", "mon", "P1", "R1"}, {"X#9", "mon", "P2", "R1"}});
  Project p;
  p.open(path);
  ASSERT_EQ(p.displaced().size(), 2u);
  ASSERT_EQ(p.last_displaced().size(), 2u);
  std::map<std::string, std::optional<Violation>> reasons;
  for (const auto& [placement, reason] : p.last_displaced()) reasons[placement->block_id] = reason;
  ASSERT_TRUE(reasons.count("X#9") && reasons.count("L2#1"));
  EXPECT_FALSE(reasons["X#9"]);
  ASSERT_TRUE(reasons["L2#1"]);
  EXPECT_EQ(reasons["L2#1"]->rule_id, "HARD_02");  // the room, the first rule it breaks
  // Only the placement in force counts, told apart by identity.
  const auto in_force = p.placements();
  ASSERT_EQ(in_force.size(), 1u);
  EXPECT_EQ(in_force[0]->block_id, "L1#1");
  EXPECT_EQ(p.placed_periods(), 1);
  // A stored block that no longer exists makes the stored timetable stale.
  EXPECT_EQ(p.timetable_status(), TIMETABLE_STALE);

  // Nothing changed: the audit before a run reuses the last one and forgets what it reported.
  const ScheduleState* state = p.state();
  Recorder rec;
  p.subscribe(rec.listener());
  p.audit_before_solve();
  EXPECT_EQ(p.state(), state);
  EXPECT_TRUE(p.last_displaced().empty());
  EXPECT_EQ(rec.calls.back(), kinds({AUDIT_KEPT}));
  // The seed lock changes the meta: the audit runs again (a new state).
  p.set_seed_locked(!p.meta()->seed_locked);
  p.audit_before_solve();
  EXPECT_NE(p.state(), state);
  // The guide state alone does not.
  state = p.state();
  p.set_guide({{"step", "3"}});
  p.audit_before_solve();
  EXPECT_EQ(p.state(), state);
}

TEST_F(ProjectTest, AStructuralErrorLeavesTheProjectOpenWithoutAState) {
  const auto path = write_school(dir / "broken.pelantro.xlsx", {{"L1#1", "mon", "P1", "R1"}}, true);
  Project p;
  Recorder rec;
  p.subscribe(rec.listener());
  p.open(path);
  EXPECT_TRUE(p.is_open());
  EXPECT_GT(p.error_count(), 0);
  EXPECT_EQ(p.state(), nullptr);
  EXPECT_TRUE(p.displaced().empty());
  EXPECT_EQ(p.total_blocks(), 0);
  EXPECT_FALSE(p.quality());
  EXPECT_FALSE(p.can_solve());
  EXPECT_EQ(p.timetable_status(), TIMETABLE_STALE);
  EXPECT_EQ(rec.calls, (std::vector<Changes>{kinds({FILE, DATA, AUDIT, SOLUTION, META, DIRTY, ACTIVITY})}));
}

TEST_F(ProjectTest, AFailedOpenLeavesThePreviousDocumentWhole) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}});
  Project p;
  p.open(path);
  ASSERT_TRUE(p.set_print_option("print_logo", false));
  const auto* result = p.result();
  Recorder rec;
  p.subscribe(rec.listener());

  // Not a timetable: a workbook without any sheet of the schema.
  auto other = xlsx::Workbook::create();
  other->add_sheet("Notes").set_value(1, 1, S("hello"));
  other->save(dir / "notes.xlsx");
  struct Case {
    fs::path path;
    const char* key;
  };
  const Case cases[] = {{dir / "missing.pelantro.xlsx", "error.file_not_found"},
                        {dir / "notes.xlsx", "error.not_timetable"},
                        {dir / "notes.txt", "error.unsupported_format"}};
  for (const auto& c : cases) {
    try {
      p.open(c.path);
      ADD_FAILURE() << c.path;
    } catch (const excel_io::WorkbookError& e) {
      EXPECT_EQ(e.message_key, c.key);
    }
    EXPECT_EQ(p.result(), result);
    EXPECT_EQ(*p.path(), path);
    EXPECT_TRUE(p.dirty());
    EXPECT_FALSE(p.meta()->print_options.at("print_logo"));
    EXPECT_EQ(p.activity().size(), 1u);
  }
  EXPECT_TRUE(rec.calls.empty());

  // Reload reads the file again: the unsaved change is gone.
  p.reload();
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.meta()->print_options.at("print_logo"));
}

TEST_F(ProjectTest, TheActivityLogKeepsTheNewestTen) {
  Project p;
  p.open(school());
  for (int i = 1; i <= 11; ++i) p.note_export(i, 11, "/tmp/out");
  ASSERT_EQ(p.activity().size(), MAX_ACTIVITY);
  EXPECT_EQ(p.activity().front().params.find("written")->as_int(), 2);
  EXPECT_EQ(p.activity().back().level, LEVEL_OK);
  EXPECT_EQ(p.activity()[8].level, LEVEL_WARN);
  EXPECT_EQ(p.activity().back().detail_key, "activity.exported_detail");
  EXPECT_FALSE(p.dirty());
}

TEST_F(ProjectTest, SolverHandOverTakesTheResultOverAndLogsIt) {
  Project p;
  p.open(school());
  EXPECT_FALSE(p.has_timetable());

  p.audit_before_solve();
  ASSERT_TRUE(p.can_solve());
  const std::int64_t seed = p.next_seed();
  const std::string fingerprint = p.run_fingerprint();
  EXPECT_EQ(fingerprint.size(), 8u);
  p.begin_solve();
  EXPECT_FALSE(p.can_solve());
  const auto solution = solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", seed));
  p.apply_solution(solution);
  EXPECT_TRUE(p.solving());
  p.end_solve();

  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.meta()->seed, seed);
  ASSERT_NE(p.solution(), nullptr);
  EXPECT_EQ(p.placed_blocks(), 3);
  EXPECT_EQ(p.timetable_status(), TIMETABLE_CURRENT);
  EXPECT_FALSE(p.history().can_undo());
  const auto& entry = p.activity().back();
  EXPECT_EQ(entry.key, "activity.solver_finished");
  EXPECT_EQ(entry.level, LEVEL_OK);
  EXPECT_EQ(entry.params.find("placed")->as_int(), 3);
  // The time in seconds with one decimal, a number that the language's form writes.
  const double seconds = entry.params.find("seconds")->as_double();
  EXPECT_EQ(core::numbers::shortest(seconds), core::numbers::one_decimal(seconds));
  // Same inputs, same fingerprint; the seed and mode take no part.
  EXPECT_EQ(p.run_fingerprint(), fingerprint);

  p.note_solver_discarded(solution);
  EXPECT_EQ(p.activity().back().key, "activity.solver_discarded");
  EXPECT_EQ(p.activity().back().level, LEVEL_WARN);
}

TEST_F(ProjectTest, SeedLockAndPrintOptions) {
  Project p;
  p.open(school());
  // Unlock first so that the lock has something to do.
  p.set_seed_locked(false);
  Recorder rec;
  p.subscribe(rec.listener());

  p.set_seed_locked(false);  // unchanged: nothing
  EXPECT_TRUE(rec.calls.empty());
  p.set_seed_locked(true);
  ASSERT_TRUE(p.meta()->seed);
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.next_seed(), *p.meta()->seed);
  EXPECT_EQ(p.next_seed(), *p.meta()->seed);
  const auto kept = *p.meta()->seed;
  p.set_seed_locked(false);
  EXPECT_EQ(p.meta()->seed, kept);  // unlocking keeps the seed
  EXPECT_EQ(rec.calls, (std::vector<Changes>{kinds({META, DIRTY}), kinds({META, DIRTY})}));

  rec.calls.clear();
  EXPECT_FALSE(p.set_print_option("print_logo", true));   // already so
  EXPECT_FALSE(p.set_print_option("no_such_option", false));
  EXPECT_TRUE(p.set_print_option("print_teacher_contact", true));
  EXPECT_EQ(rec.calls, (std::vector<Changes>{kinds({META, DIRTY})}));
}

TEST_F(ProjectTest, TheRunFingerprintFollowsTheRuleSettingsAndTheData) {
  Project p;
  p.open(school());
  const std::string base = p.run_fingerprint();
  p.set_seed_locked(!p.meta()->seed_locked);  // the seed takes no part
  EXPECT_EQ(p.run_fingerprint(), base);

  const auto differs = [&](const char* name, const std::function<void(Book&)>& tweak) {
    Project q;
    q.open(write_school(dir / name, {}, false, tweak));
    EXPECT_NE(q.run_fingerprint(), base) << name;
  };
  differs("limit.xlsx", [](Book& b) { b.setting("max_section_gaps", I(2)); });
  differs("attempts.xlsx", [](Book& b) { b.setting("solver_attempts", I(5)); });
  differs("data.xlsx", [](Book& b) { b.row("teachers", 3, {{"max_periods_day", I(1)}}); });
}

TEST_F(ProjectTest, CloseForgetsTheSchoolAndItsWording) {
  Project p;
  p.open(school());
  Recorder rec;
  p.subscribe(rec.listener());
  p.close();
  EXPECT_FALSE(p.is_open());
  EXPECT_TRUE(p.activity().empty());
  EXPECT_FALSE(p.fingerprint());
  EXPECT_FALSE(p.last_saved());
  EXPECT_EQ(i18n::institution().kind, "school");
  EXPECT_EQ(rec.calls, (std::vector<Changes>{kinds({FILE, DATA, AUDIT, SOLUTION, META, DIRTY})}));
}

TEST_F(ProjectTest, APreparedResultIsTakenOverOnlyWhileTheSchoolIsAsItWas) {
  // The same result taken over without preparing it: what the prepared one must come to.
  Project plain;
  plain.open(school());
  plain.audit_before_solve();
  const auto solution = solver::solve(*plain.data(), solver::SolverConfig::for_mode("fast", 7));
  plain.begin_solve();
  plain.apply_solution(solution);
  plain.end_solve();
  ASSERT_EQ(plain.placed_blocks(), 3);

  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed after the preparer was made" : "unchanged");
    Project p;
    p.open(school());
    p.audit_before_solve();
    const ResultPreparer prepare = p.result_preparer();
    p.begin_solve();
    std::shared_ptr<PreparedResult> prepared;
    std::thread([&] { prepared = prepare(solution); }).join();  // where the program runs it
    ASSERT_NE(prepared, nullptr);
    ASSERT_EQ(prepared->placements.size(), solution.placements.size());
    if (changed) p.set_seed_locked(!p.meta()->seed_locked);
    Recorder rec;
    p.subscribe(rec.listener());
    p.apply_solution(solution, prepared, true);

    EXPECT_FALSE(p.solving());
    EXPECT_EQ(rec.calls, (std::vector<Changes>{kinds({SOLUTION, AUDIT, META, DIRTY, ACTIVITY, SOLVER})}));
    // The prepared records became the data's while they were good; new ones were made otherwise.
    ASSERT_FALSE(p.data()->placements.empty());
    EXPECT_EQ(p.data()->placements.front().get() == prepared->placements.front().get(), !changed);
    EXPECT_EQ(p.placed_blocks(), plain.placed_blocks());
    EXPECT_EQ(p.state()->assign(), plain.state()->assign());
    EXPECT_EQ(p.report()->issues.size(), plain.report()->issues.size());
    EXPECT_EQ(p.error_count(), plain.error_count());
    EXPECT_EQ(p.displaced().size(), plain.displaced().size());
    EXPECT_EQ(p.timetable_status(), plain.timetable_status());
    EXPECT_EQ(p.meta()->quality_score, plain.meta()->quality_score);
    EXPECT_EQ(p.meta()->input_hash, plain.meta()->input_hash);
    EXPECT_FALSE(p.meta()->solved_at.empty());
  }
}

}  // namespace project_test
}  // namespace core::project

namespace core::project {
namespace project_test {

// Solves the open project through the hand-over the program uses.
void solve(Project& p, std::int64_t seed = 7) {
  p.audit_before_solve();
  ASSERT_TRUE(p.can_solve());
  p.begin_solve();
  p.apply_solution(solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", seed)));
  p.end_solve();
}

std::vector<fs::path> backups(const fs::path& data_dir) {
  std::vector<fs::path> out;
  if (!fs::exists(data_dir / "backups")) return out;
  for (const auto& e : fs::directory_iterator(data_dir / "backups")) out.push_back(e.path());
  return out;
}

// Changes one byte of a file, as another program's edit would.
void change_a_byte(const fs::path& path) {
  std::string bytes = test_support::read_file(path);
  bytes[bytes.size() / 2] ^= 1;
  test_support::write_file(path, bytes);
}

TEST_F(ProjectTest, EveryOperationSendsItsKindsOnce) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}});
  Project p;
  Recorder rec;
  p.subscribe(rec.listener());
  solver::Solution solution;
  const Changes opened = kinds({FILE, DATA, AUDIT, SOLUTION, META, DIRTY, ACTIVITY});
  // The first save after the solve reads back a timetable marked as made for the input: new data.
  const Changes saved = kinds({DATA, AUDIT, SOLUTION, META, DIRTY, ACTIVITY, SAVED});
  struct Case {
    const char* operation;
    std::function<void()> run;
    std::optional<Changes> sent;  // none: nothing is sent
  };
  const std::vector<Case> cases = {
      {"open", [&] { p.open(path); }, opened},
      {"reload", [&] { p.reload(); }, opened},
      {"rerun_audit", [&] { p.rerun_audit(); }, kinds({AUDIT, SOLUTION})},
      {"audit_before_solve unchanged", [&] { p.audit_before_solve(); }, kinds({AUDIT_KEPT})},
      {"set_seed_locked", [&] { p.set_seed_locked(!p.meta()->seed_locked); }, kinds({META, DIRTY})},
      {"set_seed_locked unchanged", [&] { p.set_seed_locked(p.meta()->seed_locked); }, std::nullopt},
      {"audit_before_solve after a change", [&] { p.audit_before_solve(); }, kinds({AUDIT, SOLUTION})},
      {"set_print_option", [&] { p.set_print_option("print_footer", false); }, kinds({META, DIRTY})},
      {"set_print_option unchanged", [&] { p.set_print_option("print_footer", false); }, std::nullopt},
      // The guide's place changes the meta (a recovery copy keeps it), not the unsaved state.
      {"set_guide", [&] { p.set_guide({{"step", "2"}}); }, kinds({META})},
      {"set_guide unchanged", [&] { p.set_guide({{"step", "2"}}); }, std::nullopt},
      {"begin_solve", [&] { p.begin_solve(); }, kinds({SOLVER})},
      {"apply_solution",
       [&] {
         solution = solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", 3));
         p.apply_solution(solution);
       },
       kinds({SOLUTION, AUDIT, META, DIRTY, ACTIVITY})},
      {"end_solve", [&] { p.end_solve(); }, kinds({SOLVER})},
      {"note_solver_discarded", [&] { p.note_solver_discarded(solution); }, kinds({ACTIVITY})},
      {"note_export", [&] { p.note_export(2, 2, "/tmp"); }, kinds({ACTIVITY})},
      {"save", [&] { p.save(); }, saved},
      // Save as also names the file: the title and the demo badge follow it. SAVED tells it from
      // an opening. The file reads back as the school just saved: no new data.
      {"save_as", [&] { p.save_as(dir / "other.pelantro.xlsx"); }, kinds({FILE, META, DIRTY, ACTIVITY, SAVED})},
      {"save_copy_as", [&] { p.save_copy_as(dir / "copy.pelantro.xlsx"); }, kinds({FILE, META, DIRTY, ACTIVITY, SAVED})},
      {"open_demo", [&] { p.open_demo("basic", "en"); }, opened},
      {"new_timetable", [&] { p.new_timetable(dir / "new" / "fresh.pelantro.xlsx", "en", "Nueva"); }, opened},
      {"close", [&] { p.close(); }, kinds({FILE, DATA, AUDIT, SOLUTION, META, DIRTY})},
      {"close again", [&] { p.close(); }, kinds({FILE, DATA, AUDIT, SOLUTION, META, DIRTY})},
  };
  for (const auto& c : cases) {
    const std::size_t before = rec.calls.size();
    c.run();
    if (!c.sent) {
      EXPECT_EQ(rec.calls.size(), before) << c.operation;
      continue;
    }
    ASSERT_EQ(rec.calls.size(), before + 1) << c.operation;
    EXPECT_EQ(rec.calls.back(), *c.sent) << c.operation;
  }
}

// The activity says what each file command did, naming the file it left the work in.
TEST_F(ProjectTest, TheActivitySaysWhatEachFileCommandDid) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}});
  Project p;
  const struct {
    const char* operation;
    std::function<void()> run;
    const char* key;
    const char* file;
  } cases[] = {
      {"open", [&] { p.open(path); }, "activity.file_loaded", "school.pelantro.xlsx"},
      {"save", [&] { p.save(); }, "activity.file_saved", "school.pelantro.xlsx"},
      {"save_as", [&] { p.save_as(dir / "other.pelantro.xlsx"); }, "activity.file_saved_as", "other.pelantro.xlsx"},
      {"save_copy_as", [&] { p.save_copy_as(dir / "copy.pelantro.xlsx"); }, "activity.copy_saved", "copy.pelantro.xlsx"},
      {"new_timetable", [&] { p.new_timetable(dir / "new" / "fresh.pelantro.xlsx", "en", "Nueva"); },
       "activity.file_created", "fresh.pelantro.xlsx"},
      // An opening read for a restore or a recovery says so.
      {"open recovered",
       [&] {
         OpenRead read = p.read_for_open(path);
         read.activity_key = "activity.work_recovered";
         p.open(std::move(read));
       },
       "activity.work_recovered", "school.pelantro.xlsx"},
  };
  for (const auto& c : cases) {
    c.run();
    ASSERT_FALSE(p.activity().empty()) << c.operation;
    EXPECT_EQ(p.activity().back().key, c.key) << c.operation;
    const core::ParamValue* file = p.activity().back().params.find("file");
    ASSERT_NE(file, nullptr) << c.operation;
    EXPECT_EQ(file->as_text(), c.file) << c.operation;
  }
  // A new timetable starts its own activity, with the creation alone.
  EXPECT_EQ(p.activity().size(), 1u);
}

// A save whose file reads back as the school in force keeps its records and findings and tells
// the screens only of the file, the meta and the unsaved state; the file holds the change.
TEST_F(ProjectTest, ASaveTellsOfNewDataOnlyWhenTheFileReadsBackDifferent) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}});
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "save as" : "save");
    Project p;
    p.open(path);
    Recorder rec;
    p.subscribe(rec.listener());
    p.set_print_option("print_footer", !p.meta()->print_options.at("print_footer"));
    const bool footer = p.meta()->print_options.at("print_footer");
    const auto* teacher = p.data()->teachers.front().get();
    const auto issues = p.report()->issues;
    const fs::path target = elsewhere ? dir / "kept.pelantro.xlsx" : path;
    if (elsewhere)
      p.save_as(target);
    else
      p.save();
    EXPECT_EQ(rec.calls.back(), elsewhere ? kinds({FILE, META, DIRTY, ACTIVITY, SAVED})
                                          : kinds({META, DIRTY, ACTIVITY, SAVED}));
    EXPECT_EQ(p.data()->teachers.front().get(), teacher);
    EXPECT_EQ(p.report()->issues, issues);
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(*p.path(), target);
    Project again;
    again.open(target);
    EXPECT_EQ(again.meta()->print_options.at("print_footer"), footer);
    EXPECT_TRUE(*again.data() == *p.data());
    p.close();
  }
  // A placement that no longer fits is written with its mark: the file reads back the list held,
  // the one set aside still set aside.
  const auto crowded = school({{"L1#1", "mon", "P1", "R1"}, {"L2#1", "mon", "P1", "R1"}}, "crowded.pelantro.xlsx");
  Project p;
  p.open(crowded);
  ASSERT_EQ(p.displaced().size(), 1u);
  p.set_print_option("print_footer", !p.meta()->print_options.at("print_footer"));
  p.save();
  ASSERT_EQ(p.displaced().size(), 1u);
  EXPECT_EQ(p.displaced()[0]->block_id, "L2#1");
  EXPECT_EQ(p.data()->placements.size(), 2u);
  Project again;
  again.open(crowded);
  ASSERT_EQ(again.data()->placements.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(*again.data()->placements[i], *p.data()->placements[i]);
  EXPECT_EQ(again.displaced().size(), 1u);
}

// A logo given by a path beside the workbook, with no picture stored, is looked for on disk: a
// save that reads back as the same school still finds the file gone, in place or in another folder.
TEST_F(ProjectTest, ASaveStillFindsALogoFileThatIsNoLongerBesideTheWorkbook) {
  const struct {
    const char* name;
    bool elsewhere;
  } cases[] = {{"saved in place after the file went", false}, {"saved as into another folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / (c.elsewhere ? "as" : "in");
    fs::create_directories(folder / "other");
    std::ofstream(folder / "logo.png") << "picture";
    const auto path = write_school(folder / "school.pelantro.xlsx", {{"L1#1", "mon", "P1", "R1"}}, false,
                                   [](Book& b) { b.setting("logo_path", S("logo.png")); });
    Project p;
    p.open(path);
    p.save();  // the file in the form the program writes: the next save reads back the same school
    ASSERT_TRUE(p.report()->with_code("AUD-W07").empty());
    if (c.elsewhere) {
      p.save_as(folder / "other" / "school.pelantro.xlsx");
    } else {
      fs::remove(folder / "logo.png");
      p.save();
    }
    EXPECT_EQ(p.report()->with_code("AUD-W07").size(), 1u);
    p.close();
  }
}

// A user's workbook with a column of their own and a coloured header: solving and saving keep
// both, write the quality rounded as Python rounds it, and keep the file as it was among the backups.
TEST_F(ProjectTest, SavingASolvedWorkbookKeepsTheUsersColumnAndFormattingSlow) {
  const auto path = school();
  const auto decorated = test_support::run_python(R"PY(
import sys, openpyxl
from openpyxl.styles import PatternFill
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Teachers"]
col = ws.max_column + 1
ws.cell(1, col).value = "My notes"
ws.cell(2, col).value = "Head of maths"
ws.cell(3, col).value = "Part time"
ws.cell(1, 1).fill = PatternFill("solid", fgColor="FFFF00")
wb.save(sys.argv[1])
)PY",
                                                  {path.string()});
  ASSERT_EQ(decorated.status, 0) << decorated.err;

  Project p;
  p.open(path);
  solve(p);
  ASSERT_TRUE(p.quality());
  const double q = *p.quality();
  const std::string before = test_support::read_file(path);
  p.save();
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.pending_edits().empty());
  EXPECT_EQ(p.activity().back().key, "activity.file_saved");
  EXPECT_EQ(p.activity().back().icon, "save");
  EXPECT_EQ(p.timetable_status(), TIMETABLE_CURRENT);
  EXPECT_FALSE(p.changed_on_disk());

  char q_text[64];
  std::snprintf(q_text, sizeof q_text, "%.17g", q);
  const auto checked = test_support::run_python(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Teachers"]
header = [c.value for c in ws[1]]
col = header.index("My notes") + 1
assert ws.cell(2, col).value == "Head of maths", ws.cell(2, col).value
assert ws.cell(3, col).value == "Part time"
fill = ws.cell(1, 1).fill
assert fill.fill_type == "solid" and fill.fgColor.rgb.endswith("FFFF00"), fill
meta = {r[0]: r[1] for r in wb["_PELANTRO_META"].iter_rows(min_row=2, values_only=True)}
stored = float(meta["quality_score"])
expected = round(float(sys.argv[2]), 1)
assert stored == expected, (stored, expected)
rows = list(wb["_PELANTRO_SOLVED_GRID"].iter_rows(min_row=2, values_only=True))
assert len([r for r in rows if r[0]]) == 3, rows
print("ok")
)PY",
                                                {path.string(), q_text});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "ok\n");

  const auto copies = backups(dir.path() / "data");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(test_support::read_file(copies[0]), before);
}

TEST_F(ProjectTest, AWorkbookChangedOnDiskIsNotOverwrittenButCanBeSavedAsACopy) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}});
  Project p;
  p.open(path);
  p.set_print_option("print_logo", false);
  change_a_byte(path);
  const std::string on_disk = test_support::read_file(path);
  EXPECT_TRUE(p.changed_on_disk());
  Recorder rec;
  p.subscribe(rec.listener());
  for (const auto& attempt : std::vector<std::function<void()>>{[&] { p.save(); },
                                                                 [&] { p.save_as(dir / "elsewhere.pelantro.xlsx"); }}) {
    try {
      attempt();
      ADD_FAILURE() << "saved over a changed file";
    } catch (const WorkbookChangedError& e) {
      EXPECT_EQ(e.message_key, "error.workbook_changed");
      EXPECT_EQ(e.params, (Params{{"file", "school.pelantro.xlsx"}}));
    }
  }
  EXPECT_EQ(test_support::read_file(path), on_disk);
  EXPECT_FALSE(fs::exists(dir / "elsewhere.pelantro.xlsx"));
  EXPECT_TRUE(p.dirty());
  EXPECT_TRUE(rec.calls.empty());

  const auto copy = dir / "copy.pelantro.xlsx";
  p.save_copy_as(copy);
  EXPECT_EQ(*p.path(), copy);
  EXPECT_FALSE(p.dirty());
  EXPECT_FALSE(p.meta()->print_options.at("print_logo"));  // the unsaved change went into the copy
  EXPECT_EQ(p.placements().size(), 1u);
  EXPECT_EQ(test_support::read_file(path), on_disk);

  // A file that went away counts as changed too.
  fs::remove(copy);
  EXPECT_TRUE(p.changed_on_disk());
  EXPECT_THROW(p.save(), WorkbookChangedError);
}

TEST_F(ProjectTest, AFailedSaveLeavesTheDocumentAndTheFileAsTheyWere) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}, {"X#9", "mon", "P2", "R1"}});
  Project p;
  p.open(path);
  solve(p);
  // A stored placement the state cannot keep: the save would leave it out.
  ASSERT_TRUE(p.set_print_option("print_logo", false));
  const auto stored = p.data()->placements;
  const auto hash = p.meta()->input_hash;
  const auto fingerprint = p.fingerprint();
  const std::string on_disk = test_support::read_file(path);
  Recorder rec;
  p.subscribe(rec.listener());

  struct Unhook {
    ~Unhook() { excel_safe_write::testing::set_fault_hook({}); }
  } unhook;
  excel_safe_write::testing::set_fault_hook([](excel_safe_write::testing::Step step) {
    if (step == excel_safe_write::testing::Step::Rename) throw fs::filesystem_error("disk full", std::make_error_code(std::errc::no_space_on_device));
  });
  EXPECT_THROW(p.save(), excel_safe_write::DiskFullError);
  // The same in two steps, the writing on a thread of its own.
  const Project::SaveWriter write = p.begin_save();
  std::exception_ptr failed;
  std::thread([&] {
    try {
      write();
    } catch (...) {
      failed = std::current_exception();
    }
  }).join();
  ASSERT_TRUE(failed);
  EXPECT_THROW(std::rethrow_exception(failed), excel_safe_write::DiskFullError);
  p.abandon_save();
  EXPECT_FALSE(p.saving());
  excel_safe_write::testing::set_fault_hook({});

  EXPECT_TRUE(p.dirty());
  ASSERT_EQ(p.data()->placements.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(p.data()->placements[i].get(), stored[i].get());
  EXPECT_EQ(p.meta()->input_hash, hash);
  EXPECT_EQ(p.fingerprint(), fingerprint);
  EXPECT_EQ(test_support::read_file(path), on_disk);
  EXPECT_TRUE(backups(dir.path() / "data").empty());
  EXPECT_TRUE(rec.calls.empty());

  // The same save works once the disk does.
  p.save();
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(p.meta()->input_hash, p.result()->source.current_hash);
}

TEST_F(ProjectTest, ASaveInTwoStepsIsWrittenOnAnotherThreadAndTakesNoChangeUntilItEnds) {
  const auto path = school({{"L1#1", "mon", "P1", "R1"}});
  Project p;
  p.open(path);
  solve(p);
  ASSERT_TRUE(p.set_print_option("print_logo", false));
  const std::string on_disk = test_support::read_file(path);
  Recorder rec;
  p.subscribe(rec.listener());

  const Project::SaveWriter write = p.begin_save();
  EXPECT_TRUE(p.saving());
  EXPECT_FALSE(p.can_edit());
  EXPECT_FALSE(p.can_edit_data());
  EXPECT_THROW(p.begin_save(), std::logic_error);
  EXPECT_THROW(p.save(), std::logic_error);
  EXPECT_THROW(p.set_print_option("print_logo", true), std::logic_error);
  EXPECT_THROW(p.begin_solve(), std::logic_error);
  EXPECT_THROW(p.open(path), std::logic_error);
  EXPECT_THROW(p.close(), std::logic_error);

  std::optional<LoadResult> saved;
  std::thread([&] { saved.emplace(write()); }).join();
  ASSERT_TRUE(saved);
  EXPECT_NE(test_support::read_file(path), on_disk);
  // Written, but not ended: the document does not say so yet.
  EXPECT_TRUE(p.dirty());
  EXPECT_TRUE(rec.calls.empty());

  p.finish_save(std::move(*saved));
  EXPECT_FALSE(p.saving());
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.can_edit());
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].contains(SAVED));
  Project again;
  again.open(path);
  EXPECT_FALSE(*again.meta()->print_options.find("print_logo"));
  // The file stands as the document's own: the next save replaces it.
  ASSERT_TRUE(p.set_print_option("print_logo", true));
  p.save();
  EXPECT_FALSE(p.dirty());
}

TEST_F(ProjectTest, ASaveWritesThePlacementsSetAsideWithTheirMark) {
  // L2#1 wants the room where L1#1 stands: set aside, and written so.
  const auto path = school({{"L1#1", "mon", "P1", "R1"}, {"L2#1", "mon", "P1", "R1"}});
  Project p;
  p.open(path);
  ASSERT_EQ(p.displaced().size(), 1u);
  EXPECT_EQ(p.timetable_status(), TIMETABLE_INCOMPLETE);
  p.set_print_option("print_logo", false);
  p.save();
  ASSERT_EQ(p.displaced().size(), 1u);
  ASSERT_EQ(p.data()->placements.size(), 2u);
  EXPECT_EQ(p.data()->placements[0]->block_id, "L1#1");
  EXPECT_FALSE(p.data()->placements[0]->displaced);
  EXPECT_TRUE(p.data()->placements[1]->displaced);
  EXPECT_EQ(p.meta()->input_hash, p.result()->source.current_hash);
  ASSERT_TRUE(p.meta()->quality_score);
  EXPECT_EQ(p.timetable_status(), TIMETABLE_INCOMPLETE);
}

// Whether the timetable is out of date follows one rule before a save and after it, in the file
// saved and in a copy of the work (as the recovery keeps it): a timetable made for other data than
// the school holds, or holding placements of blocks that are gone, is out of date until a run; a
// save alone never makes it up to date.
TEST_F(ProjectTest, OutOfDateIsTheSameBeforeASaveAndAfterIt) {
  const std::vector<GridRow> full{{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}};
  const auto print_option = [](Project& p) { ASSERT_TRUE(p.set_print_option("print_logo", false)); };
  const auto add_subject = [](Project& p) {
    OrderedMap<std::string, FieldValue> fields;
    fields.insert_or_assign("subject_id", FieldValue{std::string("ART")});
    fields.insert_or_assign("name", FieldValue{std::string("Art")});
    fields.insert_or_assign("abbreviation", FieldValue{std::string("AR")});
    ASSERT_TRUE(p.apply_data_edit(catalog_edits::add_entity(*p.result(), "subjects", fields, p.aliases())));
  };
  struct Case {
    const char* name;
    std::vector<GridRow> grid;
    bool stamped;
    std::function<void(Project&)> edit;
    std::string_view status;
  };
  const Case cases[] = {
      {"only a print option changed", full, true, print_option, TIMETABLE_CURRENT},
      {"a subject without lessons added", full, true, add_subject, TIMETABLE_STALE},
      {"a subject added and taken back",
       full,
       true,
       [&](Project& p) {
         add_subject(p);
         ASSERT_TRUE(p.undo_data());
         print_option(p);
       },
       TIMETABLE_CURRENT},
      {"a lesson with its placement deleted", full, true,
       [](Project& p) {
         ASSERT_TRUE(p.apply_data_edit(catalog_edits::delete_entity(*p.result(), "lessons", "L2", p.aliases())));
       },
       TIMETABLE_STALE},
      {"made for other data", full, false, print_option, TIMETABLE_STALE},
      {"a stored block that no longer exists", {{"L1#1", "mon", "P1", "R1"}, {"X#9", "mon", "P2", "R1"}}, true,
       print_option, TIMETABLE_STALE},
      // L2#1 wants the room where L1#1 stands: set aside, and left out of the file.
      {"a placement set aside", {{"L1#1", "mon", "P1", "R1"}, {"L2#1", "mon", "P1", "R1"}}, true, print_option,
       TIMETABLE_INCOMPLETE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = write_school(dir / (std::string(c.name) + ".pelantro.xlsx"),
                                       project_fixture::Variant{.grid = c.grid, .stamp_hash = c.stamped});
    Project p;
    p.open(path);
    c.edit(p);
    ASSERT_TRUE(p.dirty());
    ASSERT_EQ(p.error_count(), 0);
    EXPECT_EQ(p.timetable_status(), c.status) << "before the save";
    excel_io::WorkCopy work = p.work_copy();
    const fs::path kept = dir / (std::string(c.name) + " kept.pelantro.xlsx");
    test_support::write_file(kept, excel_io::copy_bytes(work, kept));
    p.save();
    EXPECT_EQ(p.timetable_status(), c.status) << "saved";
    for (const fs::path& file : {path, kept}) {
      Project again;
      again.open(file);
      EXPECT_EQ(again.timetable_status(), c.status) << file.filename();
      EXPECT_EQ(again.placed_blocks(), p.placed_blocks()) << file.filename();
    }
  }
}

// The timetable a document shows, by block and slot: the placements in force, those set aside
// and how it stands.
struct Shown {
  std::set<std::string> placed;
  std::multiset<std::string> displaced;
  std::int64_t placed_blocks = 0;
  std::string status;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "placed {";
  for (const auto& p : s.placed) *os << " " << p;
  *os << " } displaced {";
  for (const auto& p : s.displaced) *os << " " << p;
  *os << " } " << s.placed_blocks << " " << s.status;
}
Shown shown(const Project& p) {
  Shown s;
  const auto where = [](const Placement& x) { return x.block_id + "@" + x.day + "/" + x.period_id; };
  for (const auto& x : p.placements()) s.placed.insert(where(*x));
  for (const auto& x : p.displaced()) s.displaced.insert(where(*x));
  s.placed_blocks = p.placed_blocks();
  s.status = std::string(p.timetable_status());
  return s;
}

// Whatever a change set aside, the file saved, the file read again and the recovery copy of the
// work show the very timetable the document showed: the blocks in force where they stood, the same
// ones set aside (one whose slot a hand move freed has left the timetable at the move), still out of date;
// and a save reports nothing as newly set aside.
// Two classes on Monday P1: A's L1#1 (Ana) and B's L3#1 (Eva). Giving L1 to Eva sets L1#1 aside,
// its block placed last; read back without that, the smaller block id would win.
void two_classes(Book& b) {
  b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Eva")}, {"abbreviation", S("EV")}, {"contract_hours", I(3)}});
  b.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Room 2")}, {"abbreviation", S("R2")}, {"type", S("Standard")}});
  b.row("sections", 3, {{"section_id", S("B")}, {"level", S("Primary")}, {"grade_name", S("First")},
                        {"section", S("B")}, {"homeroom_id", S("R2")}});
  b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("B")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T3")}, {"weekly_periods", I(1)}, {"block_length", I(1)}, {"is_split", S("No")}});
}
const std::vector<GridRow> TWO_CLASSES_GRID{
    {"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "tue", "P2", "R1"}, {"L3#1", "mon", "P1", "R2"}};
void to_eva(Project& p) {
  const auto& lessons = p.result()->source.sheets.at("lessons");
  const RawEdit edit{std::string(workbook_fixes::SET_CELL), lessons.title, 2, lessons.columns.at("teacher_id"),
                     xlsx::Value{std::string("T3")}};
  ASSERT_TRUE(p.apply_data_edit({edit}, {}, {"L1#1", "L1#2"}));
  ASSERT_EQ(p.displaced().size(), 1u);
  ASSERT_EQ(p.displaced()[0]->block_id, "L1#1");
}

TEST_F(ProjectTest, ASaveAReloadAndARecoveryCopyKeepTheTimetableSetAsideByChanges) {
  const auto move = [](Project& p, const char* block, const char* day, const char* period, const char* from_day,
                       const char* from_period) {
    const auto snapshot_of = [&](const std::string& id) { return p.snapshot(id); };
    const auto targets = manual_edit::targets(*p.state(), block, problem::SECTION);
    const auto* target = manual_edit::find_target(targets, day, period);
    ASSERT_TRUE(target);
    const auto action =
        manual_edit::drop_action(block, day, period, *target, snapshot_of, manual_edit::SlotKey{from_day, from_period});
    ASSERT_TRUE(action);
    ASSERT_TRUE(p.apply_edit(*action).applied());
  };
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
  };
  const Case cases[] = {
      {"a class given another teacher", to_eva},
      {"a block moved by hand into the slot of one set aside",
       [&](Project& p) {
         to_eva(p);
         move(p, "L2#1", "mon", "P1", "tue", "P2");
       }},
      {"the block in the way of one set aside moved by hand",
       [&](Project& p) {
         to_eva(p);
         move(p, "L3#1", "tue", "P3", "mon", "P1");
         // Set aside where it would fit again: it would take back the slot the grid leaves
         // empty at the next reading of the placements, so it leaves them at the move.
         ASSERT_TRUE(p.displaced().empty());
       }},
      {"a teacher deleted with her class",
       [](Project& p) {
         ASSERT_TRUE(p.apply_data_edit(catalog_edits::delete_entity(*p.result(), "teachers", "T3", p.aliases())));
         // Of a class that is gone: its placement leaves the list with it, nothing is set aside.
         ASSERT_TRUE(p.displaced().empty());
         ASSERT_TRUE(p.set_print_option("print_logo", false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = write_school(dir / (std::string(c.name) + ".pelantro.xlsx"),
                                       project_fixture::Variant{.grid = TWO_CLASSES_GRID, .tweak = two_classes});
    Project p;
    p.open(path);
    ASSERT_EQ(p.error_count(), 0);
    ASSERT_TRUE(p.displaced().empty());
    c.change(p);
    const Shown before = shown(p);
    ASSERT_EQ(before.status, TIMETABLE_STALE);
    excel_io::WorkCopy work = p.work_copy();
    const fs::path kept = dir / (std::string(c.name) + " kept.pelantro.xlsx");
    test_support::write_file(kept, excel_io::copy_bytes(work, kept));
    p.save();
    EXPECT_EQ(shown(p), before) << "saved";
    EXPECT_TRUE(p.last_displaced().empty()) << "a save sets nothing aside";
    for (const fs::path& file : {path, kept}) {
      Project again;
      again.open(file);
      EXPECT_EQ(shown(again), before) << file.filename();
      // An opening tells of every placement it set aside.
      EXPECT_EQ(again.last_displaced().size(), before.displaced.size()) << file.filename();
    }
    p.reload();
    EXPECT_EQ(shown(p), before) << "reloaded";
  }
}

// While a save is being written the document answers what it answered before: the blocks set
// aside stay set aside, on the screens and in a recovery copy made meanwhile; a save that does
// not end well leaves the document as it was.
TEST_F(ProjectTest, ABackgroundSaveChangesNoAnswerOfTheDocument) {
  for (const bool ends_well : {true, false}) {
    SCOPED_TRACE(ends_well ? "written" : "abandoned");
    const fs::path path = write_school(dir / (ends_well ? "written.pelantro.xlsx" : "abandoned.pelantro.xlsx"),
                                       project_fixture::Variant{.grid = TWO_CLASSES_GRID, .tweak = two_classes});
    Project p;
    p.open(path);
    to_eva(p);
    const Shown before = shown(p);
    const auto placements = p.placements();
    const Project::SaveWriter write = p.begin_save();
    ASSERT_TRUE(p.saving());
    EXPECT_EQ(shown(p), before);
    EXPECT_EQ(p.placements(), placements);
    EXPECT_EQ(static_cast<std::int64_t>(p.placements().size()), p.placed_blocks());
    // The recovery copy made meanwhile, opened, gives the same timetable.
    excel_io::WorkCopy work = p.work_copy();
    const fs::path kept = dir / (std::string(ends_well ? "written" : "abandoned") + " kept.pelantro.xlsx");
    test_support::write_file(kept, excel_io::copy_bytes(work, kept));
    Project recovered;
    recovered.open(kept);
    EXPECT_EQ(shown(recovered), before);
    if (ends_well) {
      p.finish_save(write());
    } else {
      p.abandon_save();
    }
    EXPECT_EQ(shown(p), before);
  }
}

// Rows of classes the class plan does not hold (L9, L8), saved as set aside or in force, are set
// aside at the opening and named by the import check; a save writes them back as held, set aside,
// so each opening sets them aside again.
TEST_F(ProjectTest, RowsOfClassesTheSchoolLacksStayInTheFileAndAreNamed) {
  const fs::path path = write_school(dir / "gone.pelantro.xlsx",
                                     project_fixture::Variant{.grid = {{"L1#1", "mon", "P1", "R1"},
                                                                       {"L1#2", "tue", "P1", "R1"},
                                                                       {"L2#1", "tue", "P2", "R1"},
                                                                       {"L9#1", "mon", "P3", "R1"},
                                                                       {"L8#1", "tue", "P3", "R1"}}});
  {
    // L9#1 was saved as set aside; L8#1 in force.
    auto book = xlsx::Workbook::open(path);
    xlsx::Sheet& grid = *book->find_sheet(excel_schema::GRID_SHEET);
    grid.set_value(1, 8, xlsx::Value{std::string("displaced")});
    grid.set_value(5, 8, xlsx::Value{std::string("true")});
    book->save(path);
  }
  const auto rows_of_gone = [&] {
    auto book = xlsx::Workbook::open(path);
    xlsx::Sheet& grid = *book->find_sheet(excel_schema::GRID_SHEET);
    std::vector<std::string> out;
    for (const std::uint32_t r : grid.used_rows()) {
      const std::string block = excel_values::parse_text(grid.value(r, 1));
      if (block == "L9#1" || block == "L8#1")
        out.push_back(block + " " + excel_values::parse_text(grid.value(r, 2)) + " " +
                      excel_values::parse_text(grid.value(r, 8)));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> read = rows_of_gone();
  ASSERT_EQ(read, (std::vector<std::string>{"L8#1 tue ", "L9#1 mon true"}));
  Project p;
  p.open(path);
  ASSERT_EQ(p.displaced().size(), 2u);
  ASSERT_EQ(p.last_displaced().size(), 1u);
  EXPECT_EQ(p.last_displaced()[0].first->block_id, "L8#1");
  ASSERT_TRUE(p.report());
  const auto found = p.report()->with_code("AUD-W24");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].params["count"], 2);
  EXPECT_EQ(found[0].params["rows"], "5, 6");
  ASSERT_TRUE(p.set_print_option("print_logo", false));
  p.save();
  // Written as held, each with its mark: none of them is lost to a save.
  std::set<std::string> aside;
  for (const auto& stored : p.result()->data.placements)
    if (stored->displaced) aside.insert(stored->block_id);
  EXPECT_EQ(aside, (std::set<std::string>{"L8#1", "L9#1"}));
  EXPECT_EQ(rows_of_gone(), (std::vector<std::string>{"L8#1 tue true", "L9#1 mon true"}));
  Project again;
  again.open(path);
  EXPECT_EQ(again.placed_blocks(), p.placed_blocks());
  EXPECT_EQ(again.displaced().size(), 2u);
  EXPECT_EQ(again.report()->with_code("AUD-W24").size(), 1u);
}

TEST_F(ProjectTest, SaveAsMovesTheDocumentKeepsAnOverwrittenFileAndTakesItsOwnFileForASave) {
  Project p;
  p.open_demo("basic", "en");
  ASSERT_EQ(p.demo(), std::optional<std::string>("basic"));
  EXPECT_EQ(p.activity().back().key, "activity.demo_opened");
  EXPECT_EQ(p.activity().back().params.find("name_key")->as_text(), "demos.basic.name");
  try {
    p.save();
    ADD_FAILURE() << "a demo was saved in place";
  } catch (const DemoSaveError& e) {
    EXPECT_EQ(e.demo_id, "basic");
  }
  // Reload keeps a demo a demo.
  p.reload();
  EXPECT_EQ(p.demo(), std::optional<std::string>("basic"));

  // The demo's own working copy chosen again is a save in place, which a demo refuses.
  const auto own = *p.path();
  const std::string own_bytes = test_support::read_file(own);
  EXPECT_THROW(p.save_as(own), DemoSaveError);
  EXPECT_EQ(test_support::read_file(own), own_bytes);
  EXPECT_EQ(p.demo(), std::optional<std::string>("basic"));

  const auto target = dir / "mine.pelantro.xlsx";
  test_support::write_file(target, "an older file of the user");
  p.save_as(target);
  EXPECT_EQ(*p.path(), target);
  EXPECT_FALSE(p.demo());
  EXPECT_FALSE(p.dirty());
  const auto copies = backups(dir.path() / "data");
  bool kept = false;
  for (const auto& c : copies) kept = kept || test_support::read_file(c) == "an older file of the user";
  EXPECT_TRUE(kept);
  EXPECT_EQ(app_config::get("recent_files")[0].get<std::string>(), fs::weakly_canonical(target).string());
  p.save();  // an ordinary project now
  EXPECT_EQ(test_support::read_file(own), own_bytes);
  // Its own file chosen again, however spelt, is saved in place.
  const bool logo = !p.meta()->print_options.at("print_logo");
  ASSERT_TRUE(p.set_print_option("print_logo", logo));
  p.save_as(dir / "." / "mine.pelantro.xlsx");
  EXPECT_EQ(*p.path(), target);
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(excel_io::load_workbook(target).data.meta.print_options.at("print_logo"), logo);
}

TEST_F(ProjectTest, ANewTimetableKeepsTheFileItReplacesAndHasALockedSeed) {
  const auto path = dir / "plans" / "new.pelantro.xlsx";
  fs::create_directories(path.parent_path());
  test_support::write_file(path, "whatever was there");
  Project p;
  p.new_timetable(path, "es", "Escuela Nueva");
  EXPECT_EQ(*p.path(), path);
  EXPECT_TRUE(p.meta()->seed_locked);
  ASSERT_TRUE(p.meta()->seed);
  EXPECT_EQ(p.next_seed(), *p.meta()->seed);
  EXPECT_EQ(p.data()->config.school_name, "Escuela Nueva");
  EXPECT_TRUE(p.data()->teachers.empty());  // no example rows
  EXPECT_EQ(p.result()->source.language, "es");
  const auto copies = backups(dir.path() / "data");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(test_support::read_file(copies[0]), "whatever was there");
}

}  // namespace project_test
}  // namespace core::project

namespace core::project {
namespace project_test {

TEST_F(ProjectTest, TheSchoolsInstitutionAndLevelNamesApplyWhileItIsOpen) {
  const auto path = write_school(dir / "colegio.pelantro.xlsx", {}, false, [](Book& b) {
    b.setting("institution_type", S("colegio")).setting("level_name_primary", S("Elementary"));
  });
  Project p;
  p.open(path);
  EXPECT_EQ(i18n::institution().kind, "colegio");
  EXPECT_EQ(i18n::translate("en", "level.primary"), "Elementary");
  EXPECT_EQ(i18n::translate("en", "level_short.primary"), "Pri.");  // no short name of its own: the catalogue's
  p.close();
  EXPECT_EQ(i18n::institution().kind, "school");
  EXPECT_EQ(i18n::translate("en", "level.primary"), "Primary");
}

TEST_F(ProjectTest, ACopyOfTheWorkHoldsAWorkbookOfItsOwnAndTheSchoolAsSaved) {
  // L2#1 wants the room where L1#1 stands.
  const auto path = school({{"L1#1", "mon", "P1", "R1"}, {"L2#1", "mon", "P1", "R1"}});
  Project p;
  p.open(path);
  const excel_io::WorkCopy copy = p.work_copy();
  ASSERT_EQ(copy.data.placements.size(), 2u);  // the stored list, as a save writes it
  EXPECT_EQ(copy.data.placements[0].get(), p.data()->placements[0].get());  // records nobody changes are shared
  EXPECT_TRUE(copy.data.placements[1]->displaced);
  EXPECT_EQ(copy.data.meta.input_hash, p.result()->source.current_hash);
  ASSERT_NE(copy.book, nullptr);
  EXPECT_NE(copy.book.get(), p.result()->book.get());
  EXPECT_EQ(copy.source, p.result()->source);
  EXPECT_EQ(p.data()->placements.size(), 2u);  // the document keeps both

  // Without pending edits the draft is the file read again.
  const LoadResult draft = p.draft();
  EXPECT_EQ(draft, excel_io::load_workbook(path));
}

}  // namespace project_test
}  // namespace core::project

namespace core::project {
namespace project_test {

// A Save as is one replacement: when it fails, the document stays on the open file (a demo stays
// a demo), nothing is told, and no file is left at the target.
TEST_F(ProjectTest, AFailedSaveAsStaysOnTheOpenFileAndTellsNothing) {
  Project p;
  p.open_demo("basic", "en");
  p.set_print_option("print_logo", false);
  const fs::path demo_path = *p.path();
  const std::string demo_bytes = test_support::read_file(demo_path);
  Recorder rec;
  p.subscribe(rec.listener());

  struct Unhook {
    ~Unhook() { excel_safe_write::testing::set_fault_hook({}); }
  } unhook;
  excel_safe_write::testing::set_fault_hook([&](excel_safe_write::testing::Step step) {
    if (step == excel_safe_write::testing::Step::Rename)
      throw fs::filesystem_error("disk full", std::make_error_code(std::errc::no_space_on_device));
  });
  const auto target = dir / "mine.pelantro.xlsx";
  EXPECT_THROW(p.save_as(target), excel_safe_write::DiskFullError);
  EXPECT_EQ(*p.path(), demo_path);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(test_support::read_file(demo_path), demo_bytes);
  EXPECT_EQ(p.demo(), std::optional<std::string>("basic"));
  EXPECT_TRUE(p.dirty());
  EXPECT_FALSE(p.meta()->print_options.at("print_logo"));
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(ProjectTest, OperationsOfAnOpenProjectRefuseAClosedOne) {
  Project p;
  const std::vector<std::function<void()>> operations = {
      [&] { p.reload(); }, [&] { p.save(); }, [&] { p.save_as(dir / "x.pelantro.xlsx"); },
      [&] { p.work_copy(); }, [&] { p.next_seed(); }, [&] { p.set_seed_locked(true); }};
  for (const auto& op : operations) EXPECT_THROW(op(), std::logic_error);
  p.set_guide({{"step", "1"}});  // ignored
  EXPECT_FALSE(p.is_open());
}

}  // namespace project_test
}  // namespace core::project
