// The rules tab without a display: reading typed limits and weight scales, the state of every
// control in each situation, and the tab's edits (limits, weights, defaults, undo keys) on the small
// project, with their guards.
#include "ui/views/constraints_presenter.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace {

namespace cp = ui::views::constraints_presenter;
namespace pj = core::project;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;

// The lookup result is dereferenced unchecked, so a test may only pass a key that has a row. The
// row decides the range and whether empty text is allowed.
const cp::Limit& row_of(std::string_view key) { return *cp::limit_row(key); }

TEST(ConstraintsPresenter, ReadsTypedLimits) {
  struct Case {
    const char* text;
    cp::LimitInput expected;
  };
  // A default-constructed LimitInput is the refusal result; the cases compare whole LimitInput
  // values, not just their kind.
  const cp::LimitInput refused{};
  const cp::LimitInput seven{cp::LimitInput::VALUE, 7};
  // Twenty-three nines do not fit a 64-bit integer, whose largest value has 19 digits, so the
  // parser has to refuse an overflow instead of wrapping into the range. The string is a named
  // local because the table keeps only its c_str pointer.
  const std::string twenty_three(23, '9');
  // Decimal digits of other scripts count: U+0667 and U+FF17 both read as 7, and no-break and
  // ideographic spaces are trimmed. The superscript two, U+00B2, is no decimal digit and is
  // refused. This limit accepts 1 to 12, so 0 and 13 fall just outside, and blank text is refused
  // because the limit is required.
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
  // Trimming comes before the test for empty, so a lone space also means no limit.
  EXPECT_EQ(cp::parse_limit(" ", row_of("global_max_section_gaps")).kind, cp::LimitInput::NONE);
  // Zero is where the two optional limits differ: this one refuses it and the section limit below
  // stores it, so zero must not be treated as a synonym for no limit.
  EXPECT_EQ(cp::parse_limit("0", row_of("global_max_consecutive_gaps")).kind, cp::LimitInput::REFUSED);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(cp::parse_limit("0", row_of("global_max_section_gaps")), (cp::LimitInput{cp::LimitInput::VALUE, 0}));
  EXPECT_EQ(cp::parse_limit("7", row_of("global_max_gaps_day")).kind, cp::LimitInput::REFUSED);
}

TEST(ConstraintsPresenter, RoundsWeightsHalfToEvenAndClampsOnlyOnCommit) {
  // Rounding for display leaves the range alone: 150 stays 150 and -3 stays -3. Ties go to the
  // even neighbour, so 42.5 gives 42 while 43.5 gives 44.
  const std::pair<double, std::int64_t> shown[] = {{42.5, 42}, {43.5, 44}, {12.5, 12}, {42.4, 42}, {150.0, 150},
                                                   {-3.0, -3}, {0.49, 0}};
  for (const auto& [position, value] : shown) EXPECT_EQ(cp::round_weight(position), value) << position;
  // Committing also clamps to 0 through 100. The values of 1e300 lie far outside a 64-bit integer,
  // and converting such a double is undefined in C++, so the clamp has to come before the
  // conversion.
  const std::pair<double, std::int64_t> committed[] = {{150.0, 100}, {-3.0, 0}, {12.5, 12}, {100.5, 100}, {1e300, 100},
                                                       {-1e300, 0}};
  for (const auto& [position, value] : committed) EXPECT_EQ(cp::commit_value(position), value) << position;

  // The pairs sit on both sides of each border: 33 is the last low weight, 34 the first medium, 66
  // the last medium and 67 the first high.
  const std::pair<std::int64_t, std::string_view> words[] = {{0, "low"},     {33, "low"},     {34, "medium"},
                                                             {66, "medium"}, {67, "high"},    {100, "high"}};
  for (const auto& [weight, word] : words) EXPECT_EQ(cp::importance(weight), word) << weight;
}

TEST(ConstraintsPresenter, ProjectChangesAndKeys) {
  using K = cp::ProjectReaction;
  // The first flag tells the tab to forget what belonged to the previous file, the second to
  // reload its controls.
  EXPECT_EQ(cp::on_project({std::string(pj::AUDIT)}), (K{false, false}));
  EXPECT_EQ(cp::on_project({std::string(pj::DIRTY), std::string(pj::ACTIVITY), std::string(pj::PLACEMENTS)}),
            (K{false, false}));
  // One relevant kind is enough: META asks for a reload even though DIRTY next to it would not.
  EXPECT_EQ(cp::on_project({std::string(pj::META), std::string(pj::DIRTY)}), (K{false, true}));
  EXPECT_EQ(cp::on_project({std::string(pj::FILE)}), (K{true, true}));
  for (const auto kind : {pj::DATA, pj::SOLVER, pj::SOLUTION}) EXPECT_TRUE(cp::on_project({std::string(kind)}).reload);

  EXPECT_EQ(cp::key_action("undo", ""), cp::KeyAction::UNDO);
  EXPECT_EQ(cp::key_action("redo", "TScale"), cp::KeyAction::REDO);
  EXPECT_EQ(cp::key_action("undo", "TCombobox"), cp::KeyAction::UNDO);
  // Text widgets keep the undo key for their own typing, so the tab must not take it while one of
  // them has the focus. A scale or a combobox has no such claim.
  for (const char* text_class : {"Entry", "TEntry", "TSpinbox", "Text"})
    EXPECT_EQ(cp::key_action("undo", text_class), cp::KeyAction::NONE) << text_class;
  // These names are known elsewhere in the window but mean nothing here, even when no text widget
  // has the focus.
  EXPECT_EQ(cp::key_action("pin", ""), cp::KeyAction::NONE);
  EXPECT_EQ(cp::key_action("unassign", ""), cp::KeyAction::NONE);
}

// A held key arrives as pairs of release and press with the same key code and time stamp. The
// filter keeps a release pending until either such a press cancels it or take() collects it, so a
// held arrow does not record one edit per repeat.
TEST(ConstraintsPresenter, OnlyTheFinalReleaseOfAHeldKeyCommits) {
  cp::ReleaseFilter filter;
  EXPECT_FALSE(filter.take());  // nothing released
  // Two auto-repeats (release and press at one time stamp), then the real release.
  filter.release(114, 1000);
  // Same key and same time mark this press as an auto-repeat; returning true says that the pending
  // release was dropped.
  EXPECT_TRUE(filter.press(114, 1000));
  filter.release(114, 1033);
  EXPECT_TRUE(filter.press(114, 1033));
  filter.release(114, 1090);
  EXPECT_TRUE(filter.take());
  // take() uses up the release, so one release cannot commit twice.
  EXPECT_FALSE(filter.take());
  // A press of another key, or at another time, does not cancel a release.
  filter.release(114, 2000);
  // Both the key code and the time must match. A press that misses on either one returns false and
  // leaves the release pending for take().
  EXPECT_FALSE(filter.press(113, 2000));
  EXPECT_FALSE(filter.press(114, 2001));
  EXPECT_TRUE(filter.take());
  // A cancelled release stays cancelled when nothing follows.
  filter.release(114, 3000);
  EXPECT_TRUE(filter.press(114, 3000));
  EXPECT_FALSE(filter.take());
}

// ---- on the small project ---------------------------------------------------------------------

struct Host : cp::RulesHost {
  // Plays the reason why the solver may not start; empty means that nothing blocks it.
  std::string blocked;
  // Counts the calls made after a data edit, so a test can tell an edit that went through from one
  // that was refused or changed nothing.
  int edits = 0;
  int changed = 0;
  std::string needs_file_reason() const override { return "needs file"; }
  std::string solver_blocked_reason() const override { return blocked; }
  void after_data_edit() override { ++edits; }
  void changed_outside() override { ++changed; }
};

// Members are built in the order they are declared, and that order matters here: the directory
// exists before the environment variables that point into it, these are set before the project is
// created, and the project and host exist before the model that works on them.
class RulesOnProject : public ::testing::Test {
 protected:
  // The language is process-wide state, so it is reset on both sides of a test to keep one test's
  // choice out of the next.
  void SetUp() override { core::i18n::reset_for_tests(); }
  void TearDown() override { core::i18n::reset_for_tests(); }
  void open(const project_fixture::Variant& variant = {}) {
    project.open(project_fixture::write_school(dir.path() / "school.pelantro.xlsx", variant));
  }
  // An empty optional means that the project holds no value for the key, which is different from a
  // stored zero.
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
  // Collected in row order, so the comparison below also fixes the order soft_01 to soft_04.
  std::vector<std::int64_t> weights;
  for (const auto& w : s.weights) {
    weights.push_back(w.weight);
    EXPECT_FALSE(w.enabled);
  }
  EXPECT_EQ(weights, (std::vector<std::int64_t>{85, 90, 60, 75}));
  // The importance word follows from the number: 85 is at or above 67, hence high.
  EXPECT_EQ(s.weights[0].text, t("constraints.quality.value", {{"weight", 85}, {"importance", t("constraints.quality.high")}}));
  EXPECT_FALSE(s.defaults_enabled);
  // A fatal check, because the next line indexes the list and would read past the end if it were
  // empty.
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
  // An optional limit without a value stays blank with a project open too; being enabled is what
  // sets it apart from the state without a file.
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
  // The host's reason alone turns the test button off. state() is worked out afresh at each call,
  // so changing the host needs no notification.
  host.blocked = "errors";
  EXPECT_FALSE(model.state().trial_enabled);
  host.blocked.clear();
  // 40 differs from the default 85, which is what enables the defaults button.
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
  // The scope only chooses what a test run covers and edits no data, so a run does not lock it.
  EXPECT_TRUE(s.scope_enabled);
  EXPECT_EQ(s.trial_key, "constraints.trial.button");
  EXPECT_FALSE(s.trial_enabled);
  // A test run from this tab: the button stops it.
  model.trial_running = true;
  s = model.state();
  // trial_running changes only the button: the project is still solving, so the edits stay locked.
  EXPECT_FALSE(s.limits[0].enabled);
  EXPECT_EQ(s.trial_key, "constraints.trial.stop");
  EXPECT_TRUE(s.trial_enabled);
  project.end_solve();
}

TEST_F(RulesOnProject, AProjectWithoutPeriodsClosesTheGate) {
  // A workbook with school days and no period: the scope switch stays usable.
  const auto workbook = dir.path() / "empty.pelantro.xlsx";
  // The workbook has a school day but no period rows, so opening succeeds while the timetable grid
  // is still missing.
  workbook_fixture::Book b;
  b.setting("school_name", workbook_fixture::S("Vacía")).setting("school_days", workbook_fixture::S("mon"));
  b.workbook().save(workbook);
  project.open(workbook);
  const cp::RulesState s = model.state();
  // This gate differs from having no file: the edits are closed in both, but the reason shown is
  // another one.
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
  // A reset text comes only with a refusal; an accepted value has nothing to put back.
  EXPECT_FALSE(commit.reset_text);
  EXPECT_EQ(setting("global_max_periods_day"), 7);
  EXPECT_EQ(host.edits, 1);
  EXPECT_EQ(project.batches().size(), 1u);
  // False means the key was not handled, so the spinbox may use it. The stored 7 below shows that
  // the project's undo did not run.
  EXPECT_FALSE(model.handle_key("undo", "TSpinbox"));
  EXPECT_EQ(setting("global_max_periods_day"), 7);
  EXPECT_FALSE(model.handle_key("pin", ""));
  EXPECT_FALSE(model.handle_key("unassign", ""));
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_TRUE(model.handle_key("undo", "TScale"));
  EXPECT_EQ(setting("global_max_periods_day"), 6);
  EXPECT_EQ(host.edits, 2);
  // With an empty undo history the key is reported as unhandled and the host hears of no edit, so
  // the count stays at 2.
  EXPECT_FALSE(model.handle_key("undo", ""));  // nothing left to undo
  EXPECT_EQ(host.edits, 2);
  EXPECT_TRUE(model.handle_key("redo", ""));
  EXPECT_EQ(setting("global_max_periods_day"), 7);

  // A refused text gives the stored value back; the same value again changes nothing.
  const auto refused = model.commit_limit("global_max_periods_day", "13");
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(refused.reset_text, "7");
  // The comparison is made on the parsed number, so 007 equals the stored 7 and adds no undo step.
  EXPECT_FALSE(model.commit_limit("global_max_periods_day", "007").changed);
  // An optional limit emptied, then emptied again.
  ASSERT_TRUE(model.commit_limit("global_max_consecutive_gaps", "2").changed);
  EXPECT_TRUE(model.commit_limit("global_max_consecutive_gaps", "").changed);
  EXPECT_EQ(setting("global_max_consecutive_gaps"), std::nullopt);
  EXPECT_FALSE(model.commit_limit("global_max_consecutive_gaps", "").changed);
  // This limit is required, so empty text is a refusal here and the stored 1 comes back.
  const auto refused_empty = model.commit_limit("global_max_gaps_day", "");
  EXPECT_FALSE(refused_empty.changed);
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
    // 50 differs from the stored 12 and 5 from the stored 7, so only the raised flag can explain
    // the refusals.
    EXPECT_FALSE(model.commit_weight("soft_02", 50).changed);
    EXPECT_FALSE(model.commit_limit("global_max_periods_day", "5").changed);
    *flag = false;
  }
  EXPECT_EQ(project.batches().size(), batches + 3);
  // A refused commit must leave the flags as it found them; a busy flag left standing would block
  // later edits.
  EXPECT_FALSE(model.busy);

  // During a run every control is disabled and a commit is refused.
  project.begin_solve();
  for (const auto& limit : model.state().limits) EXPECT_FALSE(limit.enabled);
  EXPECT_FALSE(model.commit_weight("soft_02", 50).changed);
  EXPECT_FALSE(model.commit_limit("global_max_periods_day", "5").changed);
  // The weight 12 is away from its default 90, so there would be something to restore; false comes
  // from the run.
  EXPECT_FALSE(model.restore_defaults());
  EXPECT_EQ(setting("weight_soft_02"), 12);
  project.end_solve();
}

TEST_F(RulesOnProject, ARefreshThatThrowsLeavesTheTabEditable) {
  open();
  try {
    // The guard raises the flag and lowers it in its destructor, so leaving the scope by an
    // exception also clears it. A loading flag left raised would make the commit below fail.
    const cp::FlagGuard loading(model.loading);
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
  // The section limit is optional and has no default to return to, so setting it neither makes the
  // tab differ from its defaults nor gets undone by restoring them.
  ASSERT_TRUE(model.commit_limit("global_max_section_gaps", "2").changed);
  EXPECT_FALSE(cp::at_defaults(project));  // the weight; the optional limit counts for nothing
  ASSERT_TRUE(model.restore_defaults());
  const auto& settings = project.batches().back().settings;
  // Only the weight that differs is written, so the undo step does not list settings that already
  // held their default.
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(std::get<0>(settings[0]), "weight_soft_03");
  EXPECT_TRUE(cp::at_defaults(project));
  EXPECT_EQ(setting("global_max_section_gaps"), 2);

  const auto values = cp::restore_defaults_values();
  std::vector<std::string> keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  // The list holds the four weights and the two required limits; the two optional limits are left
  // out on purpose.
  EXPECT_EQ(keys, (std::vector<std::string>{"weight_soft_01", "weight_soft_02", "weight_soft_03", "weight_soft_04",
                                            "global_max_periods_day", "global_max_gaps_day"}));

  // Six settings changed come back in one undoable step.
  for (const char* rule : {"soft_01", "soft_02", "soft_03", "soft_04"}) ASSERT_TRUE(model.commit_weight(rule, 1).changed);
  ASSERT_TRUE(model.commit_limit("global_max_periods_day", "9").changed);
  ASSERT_TRUE(model.commit_limit("global_max_gaps_day", "3").changed);
  ASSERT_TRUE(model.restore_defaults());
  EXPECT_EQ(project.batches().back().settings.size(), 6u);
  ASSERT_TRUE(model.handle_key("undo", ""));
  // One undo brings back both a limit and a weight, which shows that the six settings share a
  // single step.
  EXPECT_EQ(setting("global_max_gaps_day"), 3);
  EXPECT_EQ(setting("weight_soft_01"), 1);
}

TEST_F(RulesOnProject, NotificationsRefreshOnlyForWhatTheTabShows) {
  int reloads = 0;
  // The handler captures a local counter by reference, so it has to be unsubscribed before the
  // test returns.
  auto unsubscribe = project.subscribe([&](const pj::Changes& changes) {
    if (model.notified(changes)) ++reloads;
  });
  open();
  // Opening announces several kinds of change in one notification, so the tab reloads once and not
  // once per kind.
  EXPECT_EQ(reloads, 1);
  model.scope = "primary";
  model.trial_failed = true;
  reloads = 0;
  EXPECT_FALSE(model.notified({std::string(pj::AUDIT)}));
  EXPECT_FALSE(model.notified({std::string(pj::DIRTY)}));
  // A change of meta reloads the controls but keeps the chosen scope and the failed test run,
  // since the file is still the same.
  project.set_seed_locked(!project.meta()->seed_locked);  // meta and dirty
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(model.scope, "primary");
  EXPECT_TRUE(model.trial_failed);
  // Another file forgets the scope and the last test run.
  project.close();
  EXPECT_EQ(model.scope, "school");
  EXPECT_FALSE(model.trial_failed);
  unsubscribe();
}

TEST_F(RulesOnProject, NotesCountTeachersWithTheirOwnValue) {
  project_fixture::Variant v;
  v.tweak = [](workbook_fixture::Book& b) {
    // An own value of 0 is still an own value, so this teacher counts. The two rows give a count
    // of 2 for gaps a day and 1 for periods a day.
    b.row("teachers", 2, {{"max_gaps_day", workbook_fixture::I(0)}});
    b.row("teachers", 3, {{"max_gaps_day", workbook_fixture::I(2)}, {"max_periods_day", workbook_fixture::I(4)}});
  };
  open(v);
  EXPECT_EQ(cp::limit_note(project, "global_max_gaps_day"), core::i18n::tn("constraints.limits.own", 2));
  EXPECT_EQ(cp::limit_note(project, "global_max_periods_day"), core::i18n::tn("constraints.limits.own", 1));
  EXPECT_EQ(cp::limit_note(project, "global_max_consecutive_gaps"), core::i18n::tn("constraints.limits.own", 0));
  // The section limit shows its hint about leaving it empty where the teacher limits show a count.
  EXPECT_EQ(cp::limit_note(project, "global_max_section_gaps"), t("constraints.limits.empty_hint"));
  EXPECT_EQ(cp::limit_tooltip("global_max_gaps_day"),
            t("constraints.limits.global_max_gaps_day_tip", {{"note", t("constraints.limits.gaps_note")}}));
  EXPECT_NE(cp::limit_tooltip("global_max_gaps_day").find(t("constraints.limits.gaps_note")), std::string::npos);
}

}  // namespace
