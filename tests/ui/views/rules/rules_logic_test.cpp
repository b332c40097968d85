// The rules tab without a display: reading typed limits and weight scales, the state of every
// control in each situation, the blocked slots of a scope and the placed blocks a new set displaces,
// the test run's summary, and the tab's edits (limits, weights, defaults, blocked slots, undo keys,
// test runs) on the small project, with their guards.
#include "ui/views/rules/rules_logic.hpp"

#include <gtest/gtest.h>

#include "core/base/scoped_flag.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/school_blocks.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace rules_logic_test {

namespace cp = ui::views::rules_logic;
namespace pj = core::project;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;

const cp::Limit& row_of(std::string_view key) { return *cp::limit_row(key); }

TEST(RulesLogic, ReadsTypedLimits) {
  struct Case {
    const char* text;
    cp::LimitInput expected;
  };
  const cp::LimitInput refused{};
  const cp::LimitInput seven{cp::LimitInput::VALUE, 7};
  const std::string twenty_three(23, '9');
  const Case cases[] = {
      {" 7 ", seven},   {"007", seven},   {"\u0667", seven},   {"\uFF17", seven},  {"\u00A07\u3000", seven},
      {"12", {cp::LimitInput::VALUE, 12}}, {"1", {cp::LimitInput::VALUE, 1}},
      {"\u00B2", refused}, {"-1", refused}, {"+1", refused},    {"1.0", refused},   {"1 2", refused},
      {"abc", refused},    {"0", refused},  {"13", refused},    {"", refused},      {"  ", refused},
      {twenty_three.c_str(), refused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp::parse_limit(c.text, row_of("global_max_periods_day")), c.expected) << "'" << c.text << "'";

  // The optional limits take an empty text as no limit; their own ranges hold.
  EXPECT_EQ(cp::parse_limit("", row_of("global_max_consecutive_gaps")).kind, cp::LimitInput::NONE);
  EXPECT_EQ(cp::parse_limit(" ", row_of("global_max_section_gaps")).kind, cp::LimitInput::NONE);
  EXPECT_EQ(cp::parse_limit("0", row_of("global_max_consecutive_gaps")).kind, cp::LimitInput::REFUSED);
  EXPECT_EQ(cp::parse_limit("0", row_of("global_max_section_gaps")), (cp::LimitInput{cp::LimitInput::VALUE, 0}));
  EXPECT_EQ(cp::parse_limit("7", row_of("global_max_gaps_day")).kind, cp::LimitInput::REFUSED);

  // A refused text is told apart: a number out of the range, or no number at all.
  const core::Params range{{"lowest", 1}, {"highest", 12}};
  const std::string out = t("constraints.limits.out_of_range", range), none = t("constraints.limits.not_number", range);
  const std::pair<std::string, std::string> why[] = {{"-5", out},  {"13", out},   {"0", out},      {twenty_three, out},
                                                     {"+9", none}, {"abc", none}, {"1.5", none},   {"", none},
                                                     {"-", none},  {"1 2", none}, {"\u00B2", none}};
  for (const auto& [text, expected] : why)
    EXPECT_EQ(cp::limit_problem(text, row_of("global_max_periods_day")), expected) << "'" << text << "'";
}

TEST(RulesLogic, RoundsWeightsHalfToEvenAndClampsOnlyOnCommit) {
  const std::pair<double, std::int64_t> shown[] = {{42.5, 42}, {43.5, 44}, {12.5, 12}, {42.4, 42}, {150.0, 150},
                                                   {-3.0, -3}, {0.49, 0}};
  for (const auto& [position, value] : shown) EXPECT_EQ(cp::round_weight(position), value) << position;
  const std::pair<double, std::int64_t> committed[] = {{150.0, 100}, {-3.0, 0}, {12.5, 12}, {100.5, 100}, {1e300, 100},
                                                       {-1e300, 0}};
  for (const auto& [position, value] : committed) EXPECT_EQ(cp::commit_value(position), value) << position;

  const std::pair<std::int64_t, std::string_view> words[] = {{0, "low"},     {33, "low"},     {34, "medium"},
                                                             {66, "medium"}, {67, "high"},    {100, "high"}};
  for (const auto& [weight, word] : words) EXPECT_EQ(cp::importance(weight), word) << weight;
}

TEST(RulesLogic, ProjectChangesAndKeys) {
  using K = cp::ProjectReaction;
  EXPECT_EQ(cp::on_project({std::string(pj::AUDIT)}), (K{false, false}));
  EXPECT_EQ(cp::on_project({std::string(pj::DIRTY), std::string(pj::ACTIVITY), std::string(pj::PLACEMENTS)}),
            (K{false, false}));
  EXPECT_EQ(cp::on_project({std::string(pj::META), std::string(pj::DIRTY)}), (K{false, true}));
  EXPECT_EQ(cp::on_project({std::string(pj::FILE)}), (K{true, true}));
  for (const auto kind : {pj::DATA, pj::SOLVER, pj::SOLUTION}) EXPECT_TRUE(cp::on_project({std::string(kind)}).reload);

  EXPECT_EQ(cp::key_action("undo", ""), cp::KeyAction::UNDO);
  EXPECT_EQ(cp::key_action("redo", "TScale"), cp::KeyAction::REDO);
  EXPECT_EQ(cp::key_action("undo", "TCombobox"), cp::KeyAction::UNDO);
  for (const char* text_class : {"Entry", "TEntry", "TSpinbox", "Text"})
    EXPECT_EQ(cp::key_action("undo", text_class), cp::KeyAction::NONE) << text_class;
  EXPECT_EQ(cp::key_action("pin", ""), cp::KeyAction::NONE);
  EXPECT_EQ(cp::key_action("unassign", ""), cp::KeyAction::NONE);
}

TEST(RulesLogic, OnlyTheFinalReleaseOfAHeldKeyCommits) {
  cp::ReleaseFilter filter;
  EXPECT_FALSE(filter.take());  // nothing released
  // Two auto-repeats (release and press at one time stamp), then the real release.
  filter.release(114, 1000);
  EXPECT_TRUE(filter.press(114, 1000));
  filter.release(114, 1033);
  EXPECT_TRUE(filter.press(114, 1033));
  filter.release(114, 1090);
  EXPECT_TRUE(filter.take());
  EXPECT_FALSE(filter.take());
  // A press of another key, or at another time, does not cancel a release.
  filter.release(114, 2000);
  EXPECT_FALSE(filter.press(113, 2000));
  EXPECT_FALSE(filter.press(114, 2001));
  EXPECT_TRUE(filter.take());
  // A cancelled release stays cancelled when nothing follows.
  filter.release(114, 3000);
  EXPECT_TRUE(filter.press(114, 3000));
  EXPECT_FALSE(filter.take());
}

// ---- blocked slots and the test run, without a project ------------------------------------------

// Two levels: class A (primary) with a single and a double lesson, class B (lower secondary) with
// a single lesson of two blocks. Periods P1, P2, a break, P3, and P4 for primary only. The school
// is closed on Tuesday P3 ("Assembly"), lower secondary on Monday P4.
struct TwoLevels {
  core::SchoolData data;
  core::Ref<core::Placement> single, pair, other, other_closed;
  TwoLevels() {
    using core::Level;
    data.config.school_days = {"mon", "tue"};
    const auto period = [](const char* id, std::int64_t order, bool is_break = false, std::vector<Level> levels = {}) {
      return core::make_ref(core::Period{.id = id, .order = order, .label = "", .start_time = "08:00", .end_time = "08:45",
                                         .is_break = is_break, .applies_to = std::move(levels)});
    };
    // Stored out of display order: the list must follow (order, id).
    data.periods = {period("P3", 4), period("P1", 1), period("R", 3, true), period("P2", 2),
                    period("P4", 5, false, {Level::PRIMARY})};
    data.sections = {core::make_ref(core::Section{.id = "A", .level = Level::PRIMARY, .grade_name = "1", .section = "A",
                                                  .homeroom_id = "R1"}),
                     core::make_ref(core::Section{.id = "B", .level = Level::LOWER_SECONDARY, .grade_name = "7",
                                                  .section = "B", .homeroom_id = "R1"})};
    const auto lesson = [](const char* id, const char* section, std::int64_t weekly, std::int64_t length) {
      return core::make_ref(core::Lesson{.id = id, .section_id = section, .subject_id = "M", .teacher_id = "T",
                                         .weekly_periods = weekly, .block_length = length});
    };
    data.lessons = {lesson("A#1", "A", 1, 1), lesson("A2", "A", 2, 2), lesson("B1", "B", 2, 1)};
    const auto at = [](const char* block, const char* day, const char* period) {
      return core::make_ref(core::Placement{.block_id = block, .day = day, .period_id = period, .room_id = "R1"});
    };
    // The single's lesson id holds a "#" itself: only the last one ends it.
    single = at("A#1#1", "mon", "P1");
    pair = at("A2#1", "tue", "P1");
    other = at("B1#1", "mon", "P3");
    other_closed = at("B1#2", "tue", "P3");
    data.placements = {single, pair, other, other_closed};
    const auto block = [](core::EntityType type, const char* id, const char* day, const char* period, const char* reason) {
      return core::make_ref(core::Availability{.entity_type = type, .entity_id = id, .day = day, .period_id = period,
                                               .reason = reason});
    };
    data.availability = {block(core::EntityType::SCHOOL, "*", "tue", "P3", "Assembly"),
                         block(core::EntityType::LEVEL, "lower_secondary", "mon", "P4", "")};
  }
  cp::Blocked own(std::optional<core::Level> level) const { return core::school_blocks::own(data, level); }
  // The scope's own slots plus `added` (no reason).
  cp::Blocked with(std::optional<core::Level> level, std::initializer_list<core::school_blocks::Slot> added) const {
    cp::Blocked b = own(level);
    for (const auto& slot : added) b.insert_or_assign(slot, "");
    return b;
  }
  std::int64_t count(std::optional<core::Level> level, const cp::Blocked& blocked,
                     const std::vector<core::Ref<core::Placement>>& displaced = {}) const {
    return cp::displaced_by(data, level, own(level), blocked, data.placements, displaced);
  }
};

TEST(RulesLogic, CountsThePlacedBlocksANewBlockedSetDisplaces) {
  const TwoLevels s;
  const std::optional<core::Level> school;
  const std::optional<core::Level> primary = core::Level::PRIMARY;
  struct Case {
    const char* what;
    std::optional<core::Level> level;
    cp::Blocked blocked;
    std::int64_t expected;
  };
  cp::Blocked reasons_only = s.own(school);
  reasons_only.insert_or_assign({"tue", "P3"}, "Exam");
  const Case cases[] = {
      {"a single block hit", school, s.with(school, {{"mon", "P1"}}), 1},
      {"both periods of the double", school, s.with(school, {{"tue", "P1"}, {"tue", "P2"}}), 1},
      {"only the double's second period", school, s.with(school, {{"tue", "P2"}}), 1},
      {"the single and the double", school, s.with(school, {{"mon", "P1"}, {"tue", "P2"}}), 2},
      {"a free slot", school, s.with(school, {{"mon", "P2"}}), 0},
      {"another level's block in a level scope", primary, s.with(primary, {{"mon", "P3"}}), 0},
      {"another level's block in the school scope", school, s.with(school, {{"mon", "P3"}}), 1},
      {"only a reason changed on a stored slot", school, reasons_only, 0},
      {"a stored slot unblocked", school, {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(s.count(c.level, c.blocked), c.expected) << c.what;

  // A displaced placement is not counted, by identity: an equal record still is.
  const cp::Blocked monday = s.with(school, {{"mon", "P1"}});
  EXPECT_EQ(s.count(school, monday, {s.single}), 0);
  EXPECT_EQ(s.count(school, monday, {core::make_ref(core::Placement(*s.single))}), 1);
  TwoLevels twins;
  const auto twin = core::make_ref(core::Placement(*twins.single));
  twins.data.placements.push_back(twin);
  EXPECT_EQ(twins.count(school, monday, {twin}), 1);
  EXPECT_EQ(twins.count(school, monday), 2);
  // A pinned one is.
  TwoLevels pinned;
  core::Placement held = *pinned.single;
  held.pinned = true;
  pinned.data.placements = {core::make_ref(held)};
  EXPECT_EQ(pinned.count(school, monday), 1);

  // Unknown lessons, block ids without "#" and unknown start periods cover nothing.
  TwoLevels odd;
  const auto at = [](const char* block, const char* period) {
    return core::make_ref(core::Placement{.block_id = block, .day = "mon", .period_id = period, .room_id = "R1"});
  };
  odd.data.placements = {at("ZZ#1", "P1"), at("A2", "P1"), at("A2#1", "P9"), at("#1", "P1")};
  EXPECT_EQ(odd.count(school, odd.with(school, {{"mon", "P1"}, {"mon", "P2"}})), 0);
  // A lesson whose class is gone.
  odd.data.placements = {at("A2#1", "P1")};
  odd.data.sections.clear();
  EXPECT_EQ(odd.count(school, odd.with(school, {{"mon", "P1"}})), 0);
}

TEST(RulesLogic, GridOfAScope) {
  const TwoLevels s;
  const cp::GridInputs school = cp::grid_inputs(s.data, std::nullopt);
  EXPECT_EQ(school.days, (std::vector<std::string>{"mon", "tue"}));
  std::vector<std::string> ids;
  for (const auto& p : school.periods) ids.push_back(p->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"P1", "P2", "R", "P3", "P4"}));
  EXPECT_EQ(school.numbers, (cp::ag::PeriodNumbers{{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 4}}));
  EXPECT_EQ(school.blocked, (cp::ag::SlotTexts{{{"tue", "P3"}, "Assembly"}}));
  EXPECT_TRUE(school.locked.empty());
  EXPECT_TRUE(school.closed.empty());

  // Lower secondary: its own slot; the school's slot closed with its text; P4 locked on both days.
  const cp::GridInputs lower = cp::grid_inputs(s.data, core::Level::LOWER_SECONDARY);
  EXPECT_EQ(lower.blocked, (cp::ag::SlotTexts{{{"mon", "P4"}, ""}}));
  EXPECT_EQ(lower.closed, (cp::ag::SlotTexts{{{"tue", "P3"}, t("closed.school_named", {{"reason", "Assembly"}})}}));
  EXPECT_EQ(lower.locked, (cp::ag::SlotSet{{"mon", "P4"}, {"tue", "P4"}}));
  EXPECT_TRUE(cp::grid_inputs(s.data, core::Level::PRIMARY).locked.empty());

  EXPECT_EQ(cp::scope_level("school"), std::nullopt);
  EXPECT_EQ(cp::scope_level("upper_secondary"), core::Level::UPPER_SECONDARY);
  EXPECT_EQ(cp::scope_level("Primary"), std::nullopt);
  // The grid's form and the stored form carry the same slots in the same order.
  const cp::ag::SlotTexts texts{{{"tue", "P2"}, "x"}, {{"mon", "P1"}, ""}};
  EXPECT_EQ(cp::to_slot_texts(cp::to_blocked(texts)), texts);
  EXPECT_TRUE(cp::same_blocks(cp::to_blocked(texts), cp::to_blocked({{{"mon", "P1"}, ""}, {{"tue", "P2"}, "x"}})));
  EXPECT_FALSE(cp::same_blocks(cp::to_blocked(texts), cp::to_blocked({{{"mon", "P1"}, ""}, {{"tue", "P2"}, "y"}})));
  EXPECT_FALSE(cp::same_blocks(cp::to_blocked(texts), cp::to_blocked({{{"mon", "P1"}, ""}})));
}

TEST(RulesLogic, SummarisesTheTestRun) {
  // The figures below are written with the English decimal point.
  core::i18n::set_language("en");
  core::project::Solution run;
  run.placements.resize(40);
  run.total_blocks = 42;
  run.quality = 87.25;
  run.conflicts.resize(3);
  const std::string result =
      t("constraints.trial.result", {{"placed", 40}, {"total", 42}, {"quality", "87.2"}, {"conflicts", 3}});
  const cp::TrialFacts idle{.open = true, .solver_blocked_reason = ""};
  EXPECT_EQ(cp::trial_summary({}), "");
  EXPECT_EQ(cp::trial_summary({.open = false, .running = true, .solver_blocked_reason = "", .trial = &run}), "");
  cp::TrialFacts f = idle;
  f.running = true;
  f.solver_blocked_reason = "3 errors";
  EXPECT_EQ(cp::trial_summary(f), t("constraints.trial.running"));
  f.running = false;
  f.failed = true;
  EXPECT_EQ(cp::trial_summary(f), "3 errors");  // the solver's reason, unchanged
  f.solver_blocked_reason.clear();
  EXPECT_EQ(cp::trial_summary(f), t("constraints.trial.failed"));
  EXPECT_EQ(cp::trial_summary(idle), t("constraints.trial.idle"));
  f = idle;
  f.trial = &run;
  EXPECT_EQ(cp::trial_summary(f), result);
  f.has_timetable = true;
  f.placed_blocks = 41;
  f.total_blocks = 42;
  f.quality = 99.95;
  EXPECT_EQ(cp::trial_summary(f),
            result + "\n" + t("constraints.trial.current", {{"placed", 41}, {"total", 42}, {"quality", "100.0"}}));
  // One decimal, from the exact binary value.
  const std::pair<double, const char*> qualities[] = {{87.25, "87.2"}, {99.95, "100.0"}, {0.0, "0.0"}, {100.0, "100.0"}};
  f.has_timetable = false;
  for (const auto& [quality, text] : qualities) {
    run.quality = quality;
    EXPECT_EQ(cp::trial_summary(f),
              t("constraints.trial.result", {{"placed", 40}, {"total", 42}, {"quality", text}, {"conflicts", 3}}))
        << quality;
  }
}

// ---- on the small project ---------------------------------------------------------------------

struct Host : cp::RulesDelegate {
  std::string blocked;
  int edits = 0;
  int changed = 0;
  int stops = 0;
  bool accept_trial = true;
  bool in_view = true;
  std::function<void(const core::project::Solution*)> trial_done;
  std::function<void()> on_changed_outside;
  std::string needs_file_reason() const override { return "needs file"; }
  std::string solver_blocked_reason() const override { return blocked; }
  void after_data_edit() override { ++edits; }
  bool rules_in_view() const override { return in_view; }
  void changed_outside() override {
    ++changed;
    if (on_changed_outside) on_changed_outside();
  }
  bool start_trial(std::function<void(const core::project::Solution*)> done) override {
    if (!accept_trial) return false;
    trial_done = std::move(done);
    return true;
  }
  void stop_solver() override { ++stops; }
};

class RulesOnProject : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::reset_for_tests(); }
  void TearDown() override { core::i18n::reset_for_tests(); }
  void open(const project_fixture::Variant& variant = {}) {
    project.open(project_fixture::write_school(dir.path() / "school.pelantro.xlsx", variant));
  }
  std::optional<std::int64_t> setting(std::string_view key) const { return project.rule_setting(key); }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  pj::Project project;
  Host host;
  cp::RulesModel model{project, host};
};

TEST_F(RulesOnProject, StateInEachSituation) {
  // No project: limits empty, weights at their defaults, everything disabled.
  cp::RulesState s = model.state();
  EXPECT_EQ(s.gate, cp::Gate::NO_FILE);
  EXPECT_EQ(model.blocked_reason(), "needs file");
  for (const auto& limit : s.limits) {
    EXPECT_EQ(limit.text, "");
    EXPECT_FALSE(limit.enabled);
    EXPECT_EQ(limit.note, "");
  }
  std::vector<std::int64_t> weights;
  for (const auto& w : s.weights) {
    weights.push_back(w.weight);
    EXPECT_FALSE(w.enabled);
  }
  EXPECT_EQ(weights, (std::vector<std::int64_t>{85, 90, 60, 75}));
  EXPECT_EQ(s.weights[0].text, t("constraints.quality.value", {{"weight", 85}, {"importance", t("constraints.quality.high")}}));
  EXPECT_FALSE(s.defaults_enabled);
  ASSERT_EQ(s.scope_options.size(), 1u);
  EXPECT_EQ(s.scope_options[0].value, "school");
  EXPECT_FALSE(s.scope_enabled);
  EXPECT_EQ(s.trial_key, "constraints.trial.button");
  EXPECT_FALSE(s.trial_enabled);

  // Open and idle: enabled; the defaults button waits for a change.
  open();
  s = model.state();
  EXPECT_EQ(s.gate, cp::Gate::OPEN);
  EXPECT_EQ(model.blocked_reason(), "");
  EXPECT_EQ(s.limits[0].text, "6");
  EXPECT_EQ(s.limits[2].text, "");
  EXPECT_EQ(s.limits[0].note, core::i18n::tn("constraints.limits.own", 0));
  EXPECT_EQ(s.limits[3].note, t("constraints.limits.empty_hint"));
  for (const auto& limit : s.limits) EXPECT_TRUE(limit.enabled);
  for (const auto& w : s.weights) EXPECT_TRUE(w.enabled);
  EXPECT_FALSE(s.defaults_enabled);
  EXPECT_TRUE(s.scope_enabled);
  EXPECT_EQ(s.scope_options.size(), 2u);  // the school and the one level that has a class
  EXPECT_EQ(s.scope_options[1].value, "primary");
  EXPECT_TRUE(s.trial_enabled);
  host.blocked = "errors";
  EXPECT_FALSE(model.state().trial_enabled);
  host.blocked.clear();
  ASSERT_TRUE(model.commit_weight("soft_01", 40).changed);
  EXPECT_TRUE(model.state().defaults_enabled);

  // An ordinary run: everything disabled, the test button too.
  project.begin_solve();
  s = model.state();
  EXPECT_EQ(s.gate, cp::Gate::SOLVING);
  EXPECT_EQ(model.blocked_reason(), t("export_view.blocked_solving"));
  for (const auto& limit : s.limits) EXPECT_FALSE(limit.enabled);
  for (const auto& w : s.weights) EXPECT_FALSE(w.enabled);
  EXPECT_FALSE(s.defaults_enabled);
  EXPECT_TRUE(s.scope_enabled);
  EXPECT_EQ(s.trial_key, "constraints.trial.button");
  EXPECT_FALSE(s.trial_enabled);
  // A test run from this tab: the button stops it.
  model.trial_running = true;
  s = model.state();
  EXPECT_FALSE(s.limits[0].enabled);
  EXPECT_EQ(s.trial_key, "constraints.trial.stop");
  EXPECT_TRUE(s.trial_enabled);
  project.end_solve();
}

TEST_F(RulesOnProject, AProjectWithoutPeriodsClosesTheGate) {
  // A workbook with school days and no period: the scope switch stays usable.
  const auto workbook = dir.path() / "empty.pelantro.xlsx";
  workbook_fixture::Book b;
  b.setting("school_name", workbook_fixture::S("Vacía")).setting("school_days", workbook_fixture::S("mon"));
  b.workbook().save(workbook);
  project.open(workbook);
  const cp::RulesState s = model.state();
  EXPECT_EQ(s.gate, cp::Gate::NO_SHEET);
  EXPECT_EQ(model.blocked_reason(), t("catalog.blocked_no_sheet"));
  EXPECT_FALSE(s.limits[0].enabled);
  EXPECT_FALSE(s.weights[0].enabled);
  EXPECT_FALSE(s.defaults_enabled);
  EXPECT_TRUE(s.scope_enabled);
  EXPECT_FALSE(s.trial_enabled);
  EXPECT_EQ(s.trial_key, "constraints.trial.button");
}

TEST_F(RulesOnProject, CommitsUndoKeysAndGuards) {
  open();
  // A typed limit, then the undo key.
  const auto commit = model.commit_limit("global_max_periods_day", " 7 ");
  EXPECT_TRUE(commit.changed);
  EXPECT_FALSE(commit.reset_text);
  EXPECT_EQ(commit.problem, "");
  EXPECT_EQ(setting("global_max_periods_day"), 7);
  EXPECT_EQ(host.edits, 1);
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_FALSE(model.handle_key("undo", "TSpinbox"));
  EXPECT_EQ(setting("global_max_periods_day"), 7);
  EXPECT_FALSE(model.handle_key("pin", ""));
  EXPECT_FALSE(model.handle_key("unassign", ""));
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_TRUE(model.handle_key("undo", "TScale"));
  EXPECT_EQ(setting("global_max_periods_day"), 6);
  EXPECT_EQ(host.edits, 2);
  EXPECT_FALSE(model.handle_key("undo", ""));  // nothing left to undo
  EXPECT_EQ(host.edits, 2);
  EXPECT_TRUE(model.handle_key("redo", ""));
  EXPECT_EQ(setting("global_max_periods_day"), 7);

  // A refused text gives the stored value back; the same value again changes nothing.
  const auto refused = model.commit_limit("global_max_periods_day", "13");
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(refused.reset_text, "7");
  EXPECT_EQ(refused.problem, t("constraints.limits.out_of_range", {{"lowest", 1}, {"highest", 12}}));
  EXPECT_EQ(model.commit_limit("global_max_periods_day", "abc").problem,
            t("constraints.limits.not_number", {{"lowest", 1}, {"highest", 12}}));
  EXPECT_FALSE(model.commit_limit("global_max_periods_day", "007").changed);
  // An optional limit emptied, then emptied again.
  ASSERT_TRUE(model.commit_limit("global_max_consecutive_gaps", "2").changed);
  EXPECT_TRUE(model.commit_limit("global_max_consecutive_gaps", "").changed);
  EXPECT_EQ(setting("global_max_consecutive_gaps"), std::nullopt);
  EXPECT_FALSE(model.commit_limit("global_max_consecutive_gaps", "").changed);
  const auto refused_empty = model.commit_limit("global_max_gaps_day", "");
  EXPECT_FALSE(refused_empty.changed);
  EXPECT_FALSE(refused_empty.problem.empty());
  EXPECT_EQ(refused_empty.reset_text, "1");

  // A weight: rounded and clamped before it is stored; an unmoved release records nothing.
  const std::size_t batches = project.batches().size();
  EXPECT_EQ(model.commit_weight("soft_02", 150).value, 100);
  EXPECT_EQ(setting("weight_soft_02"), 100);
  EXPECT_EQ(model.commit_weight("soft_02", -3).value, 0);
  EXPECT_EQ(setting("weight_soft_02"), 0);
  EXPECT_TRUE(model.commit_weight("soft_02", 12.5).changed);
  EXPECT_EQ(setting("weight_soft_02"), 12);
  EXPECT_FALSE(model.commit_weight("soft_02", 12.4).changed);
  EXPECT_EQ(project.batches().size(), batches + 3);

  // The guards refuse without calling the project.
  for (bool* flag : {&model.loading, &model.busy}) {
    *flag = true;
    EXPECT_FALSE(model.commit_weight("soft_02", 50).changed);
    EXPECT_FALSE(model.commit_limit("global_max_periods_day", "5").changed);
    *flag = false;
  }
  EXPECT_EQ(project.batches().size(), batches + 3);
  EXPECT_FALSE(model.busy);

  // During a run every control is disabled and a commit is refused.
  project.begin_solve();
  for (const auto& limit : model.state().limits) EXPECT_FALSE(limit.enabled);
  EXPECT_FALSE(model.commit_weight("soft_02", 50).changed);
  EXPECT_FALSE(model.commit_limit("global_max_periods_day", "5").changed);
  EXPECT_FALSE(model.restore_defaults());
  EXPECT_EQ(setting("weight_soft_02"), 12);
  project.end_solve();
}

TEST_F(RulesOnProject, ARefreshThatThrowsLeavesTheTabEditable) {
  open();
  try {
    const core::ScopedFlag loading(model.loading);
    throw std::runtime_error("a widget was gone");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(model.loading);
  EXPECT_TRUE(model.commit_limit("global_max_periods_day", "8").changed);
}

TEST_F(RulesOnProject, RestoringTheDefaultsIsOneBatchOfWhatDiffers) {
  open();
  EXPECT_TRUE(cp::at_defaults(project));
  EXPECT_FALSE(model.restore_defaults());  // nothing differs
  ASSERT_TRUE(model.commit_weight("soft_03", 20).changed);
  ASSERT_TRUE(model.commit_limit("global_max_section_gaps", "2").changed);
  EXPECT_FALSE(cp::at_defaults(project));  // the weight; the optional limit counts for nothing
  ASSERT_TRUE(model.restore_defaults());
  const auto& settings = project.batches().back().settings;
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(std::get<0>(settings[0]), "weight_soft_03");
  EXPECT_TRUE(cp::at_defaults(project));
  EXPECT_EQ(setting("global_max_section_gaps"), 2);

  const auto values = cp::restore_defaults_values();
  std::vector<std::string> keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"weight_soft_01", "weight_soft_02", "weight_soft_03", "weight_soft_04",
                                            "global_max_periods_day", "global_max_gaps_day"}));

  // Six settings changed come back in one undoable step.
  for (const char* rule : {"soft_01", "soft_02", "soft_03", "soft_04"}) ASSERT_TRUE(model.commit_weight(rule, 1).changed);
  ASSERT_TRUE(model.commit_limit("global_max_periods_day", "9").changed);
  ASSERT_TRUE(model.commit_limit("global_max_gaps_day", "3").changed);
  ASSERT_TRUE(model.restore_defaults());
  EXPECT_EQ(project.batches().back().settings.size(), 6u);
  ASSERT_TRUE(model.handle_key("undo", ""));
  EXPECT_EQ(setting("global_max_gaps_day"), 3);
  EXPECT_EQ(setting("weight_soft_01"), 1);
}

TEST_F(RulesOnProject, NotificationsRefreshOnlyForWhatTheTabShows) {
  int reloads = 0;
  auto unsubscribe = project.subscribe([&](const pj::Changes& changes) {
    if (model.notified(changes)) ++reloads;
  });
  open();
  EXPECT_EQ(reloads, 1);
  model.scope = "primary";
  model.trial_failed = true;
  reloads = 0;
  EXPECT_FALSE(model.notified({std::string(pj::AUDIT)}));
  EXPECT_FALSE(model.notified({std::string(pj::DIRTY)}));
  project.set_seed_locked(!project.meta()->seed_locked);  // meta and dirty
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(model.scope, "primary");
  EXPECT_TRUE(model.trial_failed);
  EXPECT_FALSE(model.shown());
  // Behind another tab, a run's start and end are drawn once, when the tab shows next.
  host.in_view = false;
  project.begin_solve();
  project.end_solve();
  EXPECT_EQ(reloads, 1);
  host.in_view = true;
  EXPECT_TRUE(model.shown());
  EXPECT_FALSE(model.shown());
  // Another file forgets the scope and the last test run, and is drawn at once behind another tab too.
  host.in_view = false;
  project.close();
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(model.scope, "school");
  EXPECT_FALSE(model.trial_failed);
  unsubscribe();
}

TEST_F(RulesOnProject, NotesCountTeachersWithTheirOwnValue) {
  project_fixture::Variant v;
  v.tweak = [](workbook_fixture::Book& b) {
    b.row("teachers", 2, {{"max_gaps_day", workbook_fixture::I(0)}});
    b.row("teachers", 3, {{"max_gaps_day", workbook_fixture::I(2)}, {"max_periods_day", workbook_fixture::I(4)}});
  };
  open(v);
  EXPECT_EQ(cp::limit_note(project, "global_max_gaps_day"), core::i18n::tn("constraints.limits.own", 2));
  EXPECT_EQ(cp::limit_note(project, "global_max_periods_day"), core::i18n::tn("constraints.limits.own", 1));
  EXPECT_EQ(cp::limit_note(project, "global_max_consecutive_gaps"), core::i18n::tn("constraints.limits.own", 0));
  EXPECT_EQ(cp::limit_note(project, "global_max_section_gaps"), t("constraints.limits.empty_hint"));
  EXPECT_EQ(cp::limit_tooltip("global_max_gaps_day"),
            t("constraints.limits.global_max_gaps_day_tip", {{"note", t("constraints.limits.gaps_note")}}));
  EXPECT_NE(cp::limit_tooltip("global_max_gaps_day").find(t("constraints.limits.gaps_note")), std::string::npos);
}

TEST_F(RulesOnProject, BlockedSlotsAskBeforeDisplacingAndWriteOneBatch) {
  const auto path = dir.path() / "school.pelantro.xlsx";
  project.open(project_fixture::write_school(path, {{"L1#1", "mon", "P1", "R1"}}));
  using Outcome = cp::RulesModel::BlocksOutcome;
  std::vector<std::int64_t> asked;
  bool answer = false;
  const auto confirm = [&](std::int64_t count) {
    asked.push_back(count);
    return answer;
  };
  const cp::Blocked monday{{{"mon", "P1"}, ""}};
  EXPECT_EQ(cp::displaced_by(project, std::nullopt, monday), 1);
  EXPECT_EQ(cp::displaced_by(project, core::Level::UPPER_SECONDARY, monday), 0);

  // Refused: nothing written, nothing saved.
  EXPECT_EQ(model.set_blocks(monday, confirm), Outcome::CANCELLED);
  EXPECT_EQ(asked, (std::vector<std::int64_t>{1}));
  EXPECT_TRUE(project.batches().empty());
  EXPECT_FALSE(project.dirty());

  // Confirmed: one batch; the block is displaced and reported.
  answer = true;
  EXPECT_EQ(model.set_blocks(monday, confirm), Outcome::WRITTEN);
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_EQ(host.edits, 1);
  EXPECT_EQ(project.displaced().size(), 1u);
  EXPECT_EQ(core::school_blocks::own(*project.data(), std::nullopt), monday);

  // A reason is a batch of its own and asks nothing; the same set again writes nothing.
  asked.clear();
  const cp::Blocked exam{{{"mon", "P1"}, "Exam"}};
  EXPECT_EQ(model.set_blocks(exam, confirm), Outcome::WRITTEN);
  EXPECT_EQ(model.set_blocks(exam, confirm), Outcome::UNCHANGED);
  EXPECT_EQ(project.batches().size(), 2u);
  EXPECT_TRUE(asked.empty());
  ASSERT_TRUE(model.handle_key("undo", ""));
  EXPECT_EQ(core::school_blocks::own(*project.data(), std::nullopt), monday);

  // In a level scope the level's own rows; the school's slot is not the level's.
  model.scope = "primary";
  const cp::Blocked tuesday{{{"tue", "P3"}, "Trip"}};
  EXPECT_EQ(model.set_blocks(tuesday, confirm), Outcome::WRITTEN);
  EXPECT_EQ(core::school_blocks::own(*project.data(), core::Level::PRIMARY), tuesday);
  EXPECT_EQ(core::school_blocks::own(*project.data(), std::nullopt), monday);

  // The guards refuse before anything is asked.
  for (bool* flag : {&model.loading, &model.busy}) {
    *flag = true;
    EXPECT_EQ(model.set_blocks({}, confirm), Outcome::REFUSED);
    *flag = false;
  }
  project.begin_solve();
  EXPECT_EQ(model.set_blocks({}, confirm), Outcome::REFUSED);
  project.end_solve();
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(model.busy);

  // A workbook changed on disk: the window asks, the tab is no longer busy, nothing is written.
  const std::size_t before = project.batches().size();
  project_fixture::write_school(path, {}, false, [](workbook_fixture::Book& b) {
    b.setting("school_name", workbook_fixture::S("Otra"));
  });
  bool busy_then = true;
  host.on_changed_outside = [&] { busy_then = model.busy; };
  EXPECT_EQ(model.set_blocks({}, confirm), Outcome::CHANGED_OUTSIDE);
  EXPECT_EQ(host.changed, 1);
  EXPECT_FALSE(busy_then);
  EXPECT_EQ(project.batches().size(), before);
}

TEST_F(RulesOnProject, AProjectWithoutScheduleStateDisplacesNothing) {
  project.open(project_fixture::write_school(dir.path() / "broken.pelantro.xlsx", {{"L2#1", "mon", "P1", "R1"}}, true));
  ASSERT_EQ(project.state(), nullptr);
  EXPECT_EQ(cp::displaced_by(project, std::nullopt, {{{"mon", "P1"}, ""}}), 0);
  EXPECT_EQ(cp::displaced_by(pj::Project(), std::nullopt, {{{"mon", "P1"}, ""}}), 0);
}

TEST_F(RulesOnProject, TestRunsStartStopAndKeepTheirResult) {
  // No project: refused without asking the window.
  EXPECT_FALSE(model.run_trial([](const pj::Solution*) {}));
  EXPECT_FALSE(host.trial_done);
  EXPECT_EQ(model.trial_summary(), "");
  open();
  EXPECT_EQ(model.trial_summary(), t("constraints.trial.idle"));
  // The solver blocked: refused, its reason shown.
  host.blocked = "no lessons";
  EXPECT_FALSE(model.run_trial([](const pj::Solution*) {}));
  EXPECT_FALSE(model.trial_running);
  EXPECT_EQ(model.trial_summary(), "no lessons");
  host.blocked.clear();
  // The controller refuses: the flag is put back.
  host.accept_trial = false;
  EXPECT_FALSE(model.run_trial([](const pj::Solution*) {}));
  EXPECT_FALSE(model.trial_running);
  host.accept_trial = true;

  // Started; a second press stops it.
  std::vector<const pj::Solution*> delivered;
  EXPECT_TRUE(model.run_trial([&](const pj::Solution* s) { delivered.push_back(s); }));
  EXPECT_TRUE(model.trial_running);
  EXPECT_EQ(model.trial_summary(), t("constraints.trial.running"));
  EXPECT_FALSE(model.run_trial([](const pj::Solution*) {}));
  EXPECT_EQ(host.stops, 1);
  pj::Solution run;
  run.total_blocks = 3;
  run.quality = 50;
  host.trial_done(&run);
  ASSERT_EQ(delivered.size(), 1u);
  model.trial_done(delivered[0]);
  EXPECT_FALSE(model.trial_running);
  EXPECT_FALSE(model.trial_failed);
  EXPECT_EQ(model.trial_summary(), t("constraints.trial.result", {{"placed", 0}, {"total", 3}, {"quality", "50.0"}, {"conflicts", 0}}));
  EXPECT_FALSE(model.state().trial_muted);
  // A failed run forgets the previous result.
  model.trial_done(nullptr);
  EXPECT_TRUE(model.trial_failed);
  EXPECT_FALSE(model.trial);
  EXPECT_EQ(model.trial_summary(), t("constraints.trial.failed"));
  EXPECT_TRUE(model.state().trial_muted);
  EXPECT_TRUE(project.batches().empty());
}

}  // namespace rules_logic_test
