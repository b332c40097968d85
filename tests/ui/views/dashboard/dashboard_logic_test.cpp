// The dashboard's logic without the display: log lines of project changes, the step and figure
// cards, the health panel, the free-periods list, the activity list and the height fit.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/core/school_fixtures.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/dashboard/dashboard_logic.hpp"

namespace dashboard_logic_test {

using namespace ui::views::dashboard;
namespace pj = core::project;
using ui::palette::TOKENS;

// Doubles print with six decimals, so 90 would read 90.000000. An expected value=90.0 therefore
// proves that the code under test passed an already formatted text.
std::string param_text(const core::ParamValue& v) {
  if (v.is_text()) return v.as_text();
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_double()) return std::to_string(v.as_double());
  return "?";
}

// Renders a key with its parameters, "key{a=1,b=x}", so every test sees which text was asked for.
std::string render(std::string_view key, const core::Params& params) {
  // Without parameters the bare key is returned, so simple texts compare as plain keys.
  std::string out(key);
  if (params.size() == 0) return out;
  out += "{";
  bool first = true;
  // Parameters appear in the order the container yields them, so the expected strings depend on
  // that order too.
  for (const auto& [name, value] : params) {
    out += (first ? "" : ",") + name + "=" + param_text(value);
    first = false;
  }
  return out + "}";
}

// Stands in for the catalogue with two functions, one for plain and one for counted texts. Results
// name the key and its parameters, so these tests do not break when a wording changes.
const Texts TEXTS{
    [](std::string_view key, const core::Params& params) {
      // The two time formats must be real patterns, because the activity rows format a time with
      // them; a rendered key would yield no time.
      if (key == "format.time_seconds") return std::string("%H:%M:%S");
      if (key == "format.datetime_seconds") return std::string("%Y-%m-%d %H:%M:%S");
      return render(key, params);
    },
    [](std::string_view key, std::int64_t count, const core::Params& params) {
      core::Params all = params;
      // The count is added to a copy after the caller's own parameters, which is why it comes last
      // in the expected strings.
      all.set("count", count);
      // Only exactly 1 takes the singular form; 0 goes with the plural.
      return render(std::string(key) + (count == 1 ? "_one" : "_other"), all);
    }};

// The common starting point: an open file, all 40 blocks placed, no errors and two warnings. Tests
// change just the fields they are about.
ProjectView opened() {
  ProjectView p;
  p.open = true;
  p.file_name = "school.xlsx";
  p.has_report = true;
  p.health = 94;
  p.warnings = 2;
  p.has_state = true;
  p.status = std::string(pj::TIMETABLE_CURRENT);
  p.placed_blocks = p.total_blocks = 40;
  // 87.25 is exact in binary and a true tie at one decimal, so it tells rounding half to even
  // (87.2) from rounding half up (87.3).
  p.quality = 87.25;
  return p;
}

TEST(DashboardLog, WritesTheFileAuditAndTimetableLinesOnlyWhenFiguresChange) {
  // The sets differ in "file": with it the old log is cleared and a line names the file, without
  // it only figures are reported.
  const std::set<std::string> open{"file", "data", "audit", "solution", "meta", "dirty", "activity"};
  const std::set<std::string> edit{"data", "audit", "solution", "dirty"};
  ProjectView p = opened();
  // The empty optional means that nothing has been logged yet, so the figures count as new.
  LogPlan plan = plan_log(open, p, std::nullopt);
  EXPECT_TRUE(plan.clear);
  EXPECT_EQ(plan.lines, (std::vector<LogLine>{
                            {"activity.file_loaded", "OK", {{"file", "school.xlsx"}}},
                            {"log.audit_summary", "WARN", {{"health", 94}, {"errors", 0}, {"warnings", 2}}},
                            {"log.blocks_placed", "INFO", {{"placed", 40}, {"total", 40}}},
                            {"log.quality_score", "INFO", {{"score", 87.2}}},  // one decimal, half to even
                        }));
  ASSERT_TRUE(plan.logged);
  // The quality is remembered as its rounded text, so later comparisons see what the reader saw
  // and not the exact number.
  EXPECT_EQ(plan.logged->quality, "87.2");

  // An edit that changes no figure writes nothing; one that moves the rounded quality writes again.
  EXPECT_TRUE(plan_log(edit, p, plan.logged).lines.empty());
  // 87.2499 also shows as 87.2, so it is no change.
  p.quality = 87.2499;
  EXPECT_TRUE(plan_log(edit, p, plan.logged).lines.empty());
  p.quality = 87.26;
  // 87.26 shows as 87.3. One changed figure writes the audit, blocks and quality lines together,
  // not just its own.
  EXPECT_EQ(plan_log(edit, p, plan.logged).lines.size(), 3u);
  // A result applied (no data change) writes every time.
  p.quality = 87.25;
  // The figures equal the logged ones again, yet the lines are written: a solution without "data"
  // is a new result, and the reader should see it reported even if it scores the same.
  EXPECT_EQ(plan_log({"audit", "solution", "meta", "dirty", "activity"}, p, plan.logged).lines.size(), 3u);

  // A demo; structural errors (no state): no blocks line; a state without quality: no quality line.
  ProjectView demo = opened();
  demo.demo = "basic";
  demo.errors = 1;
  demo.has_state = false;
  plan = plan_log(open, demo, std::nullopt);
  EXPECT_EQ(plan.lines, (std::vector<LogLine>{
                            {"log.active_demo", "OK", {{"name_key", "demos.basic.name"}}},
                            {"log.audit_summary", "ERROR", {{"health", 94}, {"errors", 1}, {"warnings", 2}}},
                        }));
  ProjectView fresh = opened();
  fresh.quality.reset();
  fresh.warnings = 0;
  EXPECT_EQ(plan_log(open, fresh, std::nullopt).lines.back().key, "log.blocks_placed");
  EXPECT_EQ(plan_log(open, fresh, std::nullopt).lines[1].level, "OK");

  // A default view is a closed project. The log is emptied and the remembered figures are dropped,
  // so the next file starts without comparing itself to the old one.
  plan = plan_log({"file", "data", "audit", "solution", "meta", "dirty"}, ProjectView{}, plan.logged);
  EXPECT_TRUE(plan.clear);
  EXPECT_TRUE(plan.lines.empty());
  EXPECT_FALSE(plan.logged);

  EXPECT_TRUE(redraws_now(std::nullopt));
  EXPECT_TRUE(redraws_now("dashboard"));
  // With another tab in front the dashboard is not redrawn at once.
  EXPECT_FALSE(redraws_now("matrix"));

  // A school with nothing to place tells its audit without a health figure.
  core::SchoolData nothing;
  ProjectView empty = opened();
  // The view only points to the school data, so the data object has to outlive it.
  empty.data = &nothing;
  // A perfect 100 would look like praise for an empty school, so the summary switches to a key
  // without the health figure.
  empty.health = 100;
  empty.warnings = 0;
  plan = plan_log({"audit"}, empty, std::nullopt);
  ASSERT_FALSE(plan.lines.empty());
  EXPECT_EQ(plan.lines.front(), (LogLine{"log.audit_summary_empty", "OK", {{"errors", 0}, {"warnings", 0}}}));
}

TEST(DashboardSteps, CardsFollowTheProjectAndTheRun) {
  StepsInput none;
  none.missing = "needs a file";
  none.blocked = "needs a file";
  auto cards = steps(none, TEXTS);
  // The fields are positional: enabled, reason when disabled, title, tip, state, subtitle, then
  // the link's text and action and two flags.
  EXPECT_EQ(cards[0], (StepView{true, "", "dashboard.steps.load", "", "primary", "dashboard.steps.load_hint",
                                "dashboard.steps.new", StepAction::NEW_TIMETABLE, false, false}));
  EXPECT_EQ(cards[1], (StepView{false, "needs a file", "dashboard.steps.review", "dashboard.steps.review_tip", "pending",
                                "dashboard.steps.pending", "", StepAction::NONE, false, false}));
  EXPECT_EQ(cards[2], (StepView{false, "needs a file", "dashboard.steps.generate", "", "pending",
                                "dashboard.steps.pending", "", StepAction::NONE, false, false}));

  StepsInput current;
  current.project = opened();
  current.sentence = "All placed";
  // An unseen result turns the third card into an invitation to look at the matrix; once it is
  // seen, the title tells whether the work is saved.
  current.result_unseen = true;
  cards = steps(current, TEXTS);
  EXPECT_EQ(cards[0].state, "done");
  EXPECT_EQ(cards[0].link_action, StepAction::OFFER_GUIDE);
  EXPECT_EQ(cards[1].title, "dashboard.steps.reviewed_health{health=94}");
  // Warnings without errors make the review a problem; errors would raise it to the error state.
  EXPECT_EQ(cards[1].state, "problem");
  EXPECT_EQ(cards[1].subtitle, "dashboard.steps.warnings_other{count=2}");
  EXPECT_EQ(cards[2], (StepView{true, "", "dashboard.steps.see_matrix", "", "done", "All placed",
                                "dashboard.steps.again", StepAction::RUN_SOLVER, true, false}));
  current.result_unseen = false;
  current.project.dirty = true;
  EXPECT_EQ(steps(current, TEXTS)[2].title, "dashboard.steps.generated");
  current.project.dirty = false;
  EXPECT_EQ(steps(current, TEXTS)[2].title, "dashboard.steps.saved");
  // A stale timetable takes precedence over the saved title: the project is still not dirty here,
  // but the data has moved on.
  current.project.status = std::string(pj::TIMETABLE_STALE);
  EXPECT_EQ(steps(current, TEXTS)[2].title, "dashboard.steps.what_changed");
  current.project.status = std::string(pj::TIMETABLE_INCOMPLETE);
  // 40 - 39 leaves one block unplaced and so the singular title; 36 placed leaves four.
  current.project.placed_blocks = 39;
  EXPECT_EQ(steps(current, TEXTS)[2].state, "problem");
  // The title counts what is unplaced: one block is not "some blocks".
  EXPECT_EQ(steps(current, TEXTS)[2].title, "dashboard.steps.why_one{count=1}");
  current.project.placed_blocks = 36;
  EXPECT_EQ(steps(current, TEXTS)[2].title, "dashboard.steps.why_other{count=4}");

  StepsInput errors;
  errors.project = opened();
  errors.project.errors = 3;
  errors.project.status = std::string(pj::TIMETABLE_NONE);
  // The reason for blocking is handed in from outside; the card shows it and turns itself off.
  errors.blocked = "3 errors";
  cards = steps(errors, TEXTS);
  EXPECT_EQ(cards[1].state, "error");
  EXPECT_EQ(cards[1].subtitle, "dashboard.steps.errors_other{count=3}");
  EXPECT_FALSE(cards[2].enabled);
  EXPECT_EQ(cards[2].reason, "3 errors");
  EXPECT_EQ(cards[2].subtitle, "dashboard.steps.pending");
  EXPECT_EQ(cards[2].state, "pending") << "a step still waiting is not filled as ready";
  errors.project.errors = 0;
  // Both the errors and the blocking text have to go before the card counts as ready.
  errors.blocked.clear();
  errors.sentence = "Ready to generate";
  cards = steps(errors, TEXTS);
  EXPECT_EQ(cards[2].state, "success");
  EXPECT_EQ(cards[2].subtitle, "Ready to generate");

  // Nothing to place: the review card says in a few words what to enter first, whole in its tip.
  StepsInput nothing = errors;
  nothing.project.warnings = 0;
  nothing.empty = "Nothing to place yet. Start with the school day: tick the school days under School day.";
  nothing.empty_short = "Enter the school day first.";
  // The same sentence serves as the blocking reason, so the generate card gives the full
  // explanation while the review card shows the short one.
  nothing.blocked = nothing.empty;
  cards = steps(nothing, TEXTS);
  EXPECT_EQ(cards[1].state, "pending");
  EXPECT_EQ(cards[1].subtitle, nothing.empty_short);
  EXPECT_EQ(cards[1].tip, nothing.empty);
  EXPECT_EQ(cards[2].reason, nothing.empty);

  // During a run neither loading nor generating may start, and both cards give the same reason.
  StepsInput solving = current;
  solving.project.solving = true;
  cards = steps(solving, TEXTS);
  EXPECT_FALSE(cards[0].enabled);
  EXPECT_EQ(cards[0].reason, "app.busy_generating");
  EXPECT_FALSE(cards[2].enabled);
  EXPECT_EQ(cards[2].reason, "app.busy_generating");
  solving.solve_running = true;
  // Once the solve is marked as running here, the step logic leaves the generate card alone, so it
  // does not overwrite what the run shows on it.
  EXPECT_TRUE(steps(solving, TEXTS)[2].left_alone);

  // Both inputs are exact ties, 12.5 and 37.5, and go to the even neighbours 12 and 38.
  EXPECT_EQ(percent(0.125), 12);
  EXPECT_EQ(percent(0.375), 38);
  EXPECT_EQ(action_for("load", false, "none"), StepAction::OPEN_DIALOG);
  EXPECT_EQ(action_for("review", false, "none"), StepAction::NONE);
  // The status matters only while the flag is set: current opens the matrix and stale the shelf.
  // Without the flag the same current status starts the solver.
  EXPECT_EQ(action_for("solve", true, "current"), StepAction::SELECT_MATRIX);
  EXPECT_EQ(action_for("solve", true, "stale"), StepAction::SHOW_SHELF);
  EXPECT_EQ(action_for("solve", false, "current"), StepAction::RUN_SOLVER);
  EXPECT_TRUE(copies_solver_log("solver.log.run_info"));
  EXPECT_FALSE(copies_solver_log("solver.log.attempt_kept"));
}

TEST(DashboardFigures, CardsOfLessonsTeachersSectionsAndQuality) {
  using namespace fixtures;
  core::SchoolData data;
  data.teachers = {teacher("T1"), teacher("T2"), teacher("T3")};
  data.sections = {section("1A", core::Level::PRIMARY, "R"), section("7A", core::Level::LOWER_SECONDARY, "R"),
                   section("1B", core::Level::PRIMARY, "R")};
  core::Lesson split = lesson("L2", "1A", "ART", "T1", 2);
  split.aux_teacher_id = "T2";  // only an aux teacher, and the lesson not even split: not idle
  data.lessons = {make_ref(lesson("L1", "1A", "MAT", "T1", 3)), make_ref(split)};
  // T1 teaches and T2 counts as used through the aux field alone, so two are used and only T3 is
  // idle.
  EXPECT_EQ(teachers_used_idle(data), (std::pair<std::int64_t, std::int64_t>{2, 1}));

  ProjectView p = opened();
  p.data = &data;
  // 89.96 shows as 90.0 but stays in the medium band, because the band is chosen from the exact
  // value and high begins at 90.
  p.quality = 89.96;
  p.placed_blocks = 38;
  p.coverage = 0.95;
  auto cards = kpis(p, TEXTS);
  EXPECT_EQ(cards[0].value, "dashboard.kpi.lessons.value{placed=38,total=40}");
  EXPECT_EQ(cards[0].caption, "dashboard.kpi.lessons.pending_other{count=2}");
  EXPECT_EQ(cards[0].caption_color, "warning");
  EXPECT_EQ(cards[0].accent, "warning");
  EXPECT_EQ(cards[0].link, "dashboard.kpi.lessons.why");
  EXPECT_EQ(cards[0].progress, 0.95);
  EXPECT_EQ(cards[1].value, "dashboard.kpi.teachers.value_other{count=2}");
  EXPECT_EQ(cards[1].caption, "dashboard.kpi.teachers.idle_one{count=1}");
  // Sections are grouped by level: 1A and 1B make two in primary although 7A stands between them
  // in the data.
  EXPECT_EQ(cards[2].caption,
            "dashboard.kpi.sections.level_count{level=level.primary,count=2}dashboard.kpi.sections.separator"
            "dashboard.kpi.sections.level_count{level=level.lower_secondary,count=1}");
  // 41 is the length of the text up to and including "{level=", so this checks that the first
  // entry starts with the short level name.
  EXPECT_EQ(cards[2].short_caption.find("level_short.primary,count=2"), 41u);
  // The short caption may break where its levels part, and only there.
  EXPECT_EQ(cards[2].caption_break, "dashboard.kpi.sections.separator");
  EXPECT_EQ(cards[3].value, "format.percent{value=90.0}");
  EXPECT_EQ(cards[3].caption, "dashboard.kpi.quality.medium");
  EXPECT_FALSE(cards[3].accent);

  struct Band {
    double quality;
    const char* band;
  };
  // The lower borders belong to their band: 90.0 is high and 75.0 medium, while 74.99 already is
  // low.
  for (const Band b : {Band{90.0, "high"}, Band{75.0, "medium"}, Band{74.99, "low"}, Band{89.96, "medium"}})
    EXPECT_EQ(quality_band(b.quality), b.band) << b.quality;

  // Every block placed: double periods give the periods caption; none missing, no link.
  p.placed_blocks = 40;
  // 44 periods in 40 blocks means that some blocks are longer than one period, so the caption
  // tells both numbers. The inner counted text is passed as the "weekly" parameter of the outer
  // one.
  p.total_periods = 44;
  p.placed_periods = 44;
  cards = kpis(p, TEXTS);
  EXPECT_EQ(cards[0].caption, "dashboard.kpi.lessons.all_placed_periods_other{weekly=dashboard.kpi.lessons.placed_periods_other{count=44},"
            "count=40}");
  EXPECT_EQ(cards[0].short_caption, "dashboard.kpi.lessons.all_placed");
  EXPECT_EQ(cards[0].accent, "success");
  EXPECT_EQ(cards[0].link, "");
  // No timetable yet; no state at all; no file.
  p.status = std::string(pj::TIMETABLE_NONE);
  // With no timetable the card counts the 40 blocks still to place instead of showing 0 of 40.
  p.placed_blocks = 0;
  p.quality.reset();
  cards = kpis(p, TEXTS);
  EXPECT_EQ(cards[0].value, "dashboard.kpi.lessons.none");
  EXPECT_EQ(cards[0].caption, "dashboard.kpi.lessons.to_place_other{count=40}");
  EXPECT_EQ(cards[3].caption, "dashboard.kpi.quality.none");
  EXPECT_EQ(cards[3].short_caption, "dashboard.kpi.quality.none_short");
  EXPECT_FALSE(cards[3].progress);
  p.has_state = false;
  p.total_blocks = 0;
  // Without a state there are no blocks to count, so the caption falls back on the number of
  // errors that stand in the way.
  p.error_count = 4;
  EXPECT_EQ(kpis(p, TEXTS)[0].caption, "dashboard.kpi.lessons.blocked_other{count=4}");
  // Blocks the errors keep from being counted show no "0/0".
  EXPECT_EQ(kpis(p, TEXTS)[0].value, "dashboard.kpi.none");
  // A closed project gives the same neutral value and caption on the cards and no progress bar.
  for (const auto& card : kpis(ProjectView{}, TEXTS)) {
    EXPECT_EQ(card.value, "dashboard.kpi.none");
    EXPECT_EQ(card.caption, "dashboard.kpi.no_file");
    EXPECT_FALSE(card.progress);
  }
  data.sections.clear();
  p.data = &data;
  EXPECT_EQ(kpis(p, TEXTS)[2].caption, "");
}

// A warning names the limit only when the day passes it; a day within it tells its gaps alone.
TEST(DashboardHealth, GapWarningsClaimALimitOnlyWhenTheDayPassesIt) {
  struct Case {
    const char* language;
    const char* kind;
    std::int64_t gaps, maximum;
    const char* expected;
  };
  // The border is gaps equal to the maximum: 5 of 5 names no limit, 6 of 5 does. Two plurals vary
  // separately, the noun with the gaps and the verb with the maximum, so a maximum of 0 takes
  // "are". A teacher_gap speaks of a preference, the conflict kinds of what is allowed.
  const Case cases[] = {
      {"en", "teacher_gap", 4, 5, "4 free periods on Tuesday."},
      {"en", "teacher_gap", 5, 5, "5 free periods on Tuesday."},
      {"en", "teacher_gap", 6, 5, "6 free periods on Tuesday; at most 5 are preferred."},
      {"en", "teacher_gap", 2, 1, "2 free periods on Tuesday; at most 1 is preferred."},
      {"en", "teacher_gap", 1, 3, "1 free period on Tuesday."},
      {"en", "gap_conflict", 6, 5, "6 free periods on Tuesday; at most 5 are allowed."},
      {"en", "gap_conflict", 2, 1, "2 free periods on Tuesday; at most 1 is allowed."},
      {"en", "section_conflict", 1, 0, "1 free period on Tuesday; at most 0 are allowed."},
      {"en", "gap_conflict", 5, 5, "5 free periods on Tuesday."},
      {"en", "run_conflict", 4, 5, "4 free periods in a row on Tuesday."},
      {"en", "run_conflict", 1, 0, "1 free period in a row on Tuesday; at most 0 are allowed."},
      {"es", "teacher_gap", 4, 5, "4 huecos el martes."},
      {"es", "teacher_gap", 5, 5, "5 huecos el martes."},
      {"es", "teacher_gap", 6, 5, "6 huecos el martes; se prefieren como mucho 5."},
      {"es", "teacher_gap", 3, 1, "3 huecos el martes; se prefiere como mucho 1."},
      {"es", "teacher_gap", 1, 3, "1 hueco el martes."},
      {"es", "section_conflict", 6, 5, "6 huecos el martes; se permiten como mucho 5."},
      {"es", "section_conflict", 5, 5, "5 huecos el martes."},
      {"es", "gap_conflict", 2, 1, "2 huecos el martes; se permite como mucho 1."},
      {"es", "run_conflict", 1, 0, "1 hueco seguido el martes; se permiten como mucho 0."},
      {"es", "run_conflict", 4, 5, "4 huecos seguidos el martes."},
  };
  core::i18n::reset_for_tests();
  for (const auto& c : cases) {
    // The language is global, so it is set before each text is built and reset after the loop to
    // leave later tests unaffected.
    core::i18n::set_language(c.language);
    core::timetable_view::GapWarning w{"T1", "Ana", "tue", "P3", c.gaps, c.maximum, c.kind};
    // This test uses the real catalogue, since the wording itself is what it checks.
    EXPECT_EQ(gap_warning_text(w, catalogue_texts()), c.expected) << c.language << " " << c.kind << " " << c.gaps;
  }
  core::i18n::reset_for_tests();
}

TEST(DashboardHealth, RingCountersAndRowsFromTheGapWarnings) {
  ProjectView p = opened();
  p.quality = 82.5;
  // Five warnings: numbers 1 and 3 become conflicts of different kinds, the other three keep the
  // default kind and count as soft.
  for (int i = 0; i < 5; ++i) {
    core::timetable_view::GapWarning w{"T" + std::to_string(i), "Teacher " + std::to_string(i), "mon", "P2", 2, 1};
    if (i == 1) w.kind = "gap_conflict";
    if (i == 3) w.kind = "section_conflict";
    p.warnings_list.push_back(w);
  }
  const Health h = health(p, 2, TEXTS);
  // The quality fills 82.5, the rest up to 100 is the warning part, and the conflicts add a part
  // of their own, so the three sum to 102 rather than 100.
  EXPECT_EQ(h.segments, (std::vector<ui::widgets::Segment>{{82.5, TOKENS.success}, {17.5, TOKENS.warning},
                                                           {2.0, TOKENS.danger}}));
  EXPECT_EQ(h.conflicts, "2");
  EXPECT_EQ(h.soft, "3");
  EXPECT_EQ(h.conflict_dot, "danger");
  // The centre shows conflicts and soft warnings together, 2 + 3, and takes the colour of the
  // worse kind.
  EXPECT_EQ(h.center_value, "5");
  EXPECT_EQ(h.center_color, "danger");
  EXPECT_EQ(h.count, "dashboard.health.items_other{count=5}");
  // The capacity cuts the rows but not the counters: the heading above still says 5 items.
  ASSERT_EQ(h.rows.size(), 2u);
  EXPECT_EQ(h.rows[0].tone, "warning");
  EXPECT_FALSE(h.rows[0].conflict);
  EXPECT_EQ(h.rows[1].tone, "danger");
  EXPECT_EQ(h.rows[1].view, "by_teacher");
  EXPECT_EQ(h.rows[1].title, "warning.gap_conflict_title{teacher=Teacher 1,day=day.mon,gaps=2,maximum=1}");
  // Both the allowed and the preferred phrase are passed along, so the text chosen can use the one
  // it needs. The final count is the number of gaps, which selects the plural.
  EXPECT_EQ(h.rows[1].detail, "warning.gap_conflict_other{day=day.mon,gaps=2,maximum=1,allowed=warning.allowed_one{count=1},"
            "preferred=warning.preferred_one{count=1},count=2}");
  // A section conflict leads to the view by grade, a teacher's gap to the view by teacher.
  EXPECT_EQ(health(p, 5, TEXTS).rows[3].view, "by_grade");

  p.warnings_list.resize(1);  // soft only
  Health soft = health(p, 2, TEXTS);
  // The segments keep their places even when empty: without conflicts the danger part is 0 and not
  // missing.
  EXPECT_EQ(soft.segments[1].first, 17.5);
  EXPECT_EQ(soft.segments[2].first, 0.0);
  EXPECT_EQ(soft.center_color, "warning");
  p.warnings_list.clear();
  Health clean = health(p, 2, TEXTS);
  // With no warnings left the missing 17.5 is not painted as a warning, although the quality is
  // still 82.5.
  EXPECT_EQ(clean.segments[1].first, 0.0);
  EXPECT_EQ(clean.center_color, "success");
  EXPECT_EQ(clean.conflict_dot, "success");

  // Placed blocks decide whether there is a timetable; the quality value still set here does not.
  p.placed_blocks = 0;  // no timetable
  Health none = health(p, 2, TEXTS);
  EXPECT_FALSE(none.timetable);
  EXPECT_TRUE(none.segments.empty());
  EXPECT_EQ(none.conflict_dot, "border");
  EXPECT_EQ(none.center_value, "dashboard.kpi.none");
  EXPECT_EQ(none.center_color, "text_muted");

  EXPECT_EQ(capacity(91, 46), 1);
  // The height holds whole rows only, 140 / 46 gives 3, but at least one row is kept even when
  // none fits.
  EXPECT_EQ(capacity(20, 46), 1);
  EXPECT_EQ(capacity(140, 46), 3);
}

TEST(DashboardFreePeriods, RowsInSectionOrderUpToTheCapacity) {
  using namespace fixtures;
  core::SchoolData data;
  // Two days of three periods give each section 6 places, so 1A with 2 lesson periods has 4 free,
  // 2B with 5 has 1, and 3C with 1 has 5.
  data.config.school_days = {"mon", "tue"};
  data.periods = {period("P1", 1), period("P2", 2), period("P3", 3)};
  data.sections = {section("2B", core::Level::PRIMARY, "R"), section("1A", core::Level::PRIMARY, "R"),
                   section("3C", core::Level::PRIMARY, "R")};
  // The section is copied, changed and put back as a new reference instead of being edited in
  // place.
  core::Section named = *data.sections[1];
  named.short_name = "1st A";
  data.sections[1] = make_ref(named);
  data.lessons = {make_ref(lesson("a", "1A", "M", "T", 2)), make_ref(lesson("b", "2B", "M", "T", 5)),
                  make_ref(lesson("c", "3C", "M", "T", 1))};
  const FreeList list = free_rows(&data, 2, TEXTS);
  // The total counts sections with free periods, the cut-off third one included, and not the free
  // periods themselves.
  EXPECT_EQ(list.total, 3);
  ASSERT_EQ(list.rows.size(), 2u);
  // The rows keep the order of the data; sorting by identifier or by free periods would put 2B
  // elsewhere than first or 3C ahead of 1A.
  EXPECT_EQ(list.rows[0].section_id, "2B");
  // 2B has no short name, so its identifier is shown, while the next row uses the name given to
  // 1A.
  EXPECT_EQ(list.rows[0].title, "dashboard.free.title_one{grade=2B,count=1}");
  EXPECT_EQ(list.rows[1].title, "dashboard.free.title_other{grade=1st A,count=4}");
  EXPECT_EQ(list.count, "dashboard.free.count_other{count=3}");
  EXPECT_TRUE(free_rows(nullptr, 2, TEXTS).rows.empty());
  data.lessons.clear();
  // Without any lessons the list stays silent instead of reporting the whole week as free.
  EXPECT_EQ(free_rows(&data, 2, TEXTS).heading, "");
}

pj::ActivityEntry entry(std::uint64_t sequence, std::string key = "activity.saved") {
  pj::ActivityEntry e;
  // A local time without a zone, so the expected clock text does not depend on where the test
  // runs.
  e.when = pj::LocalTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours{14} +
                         std::chrono::minutes{5} + std::chrono::seconds{7}};
  e.key = std::move(key);
  e.sequence = sequence;
  return e;
}

TEST(DashboardActivity, ClearMarkSurvivesDroppedEntries) {
  std::vector<pj::ActivityEntry> log;
  for (std::uint64_t s = 1; s <= 10; ++s) log.push_back(entry(s));
  // Sequences start at 1 here, so a mark of 0 hides nothing.
  EXPECT_EQ(visible_activity(log, 0).size(), 10u);
  const std::uint64_t mark = clear_mark(log);
  EXPECT_TRUE(visible_activity(log, mark).empty());
  // The project records one more and drops its oldest: the new entry shows.
  log.erase(log.begin());
  // The log again holds ten entries, so a mark kept as a position or a count would hide the new
  // one. The sequence 11 lies above the mark 10 and shows.
  log.push_back(entry(11, "activity.new"));
  const auto shown_now = visible_activity(log, mark);
  ASSERT_EQ(shown_now.size(), 1u);
  EXPECT_EQ(shown_now[0].key, "activity.new");
  EXPECT_EQ(clear_mark({}), 0u);

  pj::ActivityEntry demo = entry(12, "activity.demo_opened");
  // "name" arrives as plain text but is replaced by the translation of "name_key", so the entry
  // follows a change of language. The text and detail below both show this.
  demo.params = {{"name_key", "demos.basic.name"}, {"name", "plain"}, {"count", 2}};
  demo.level = "WARN";
  demo.detail_key = "activity.detail";
  demo.icon = "zap";
  const ActivityRow row = activity_row(demo, TEXTS);
  EXPECT_EQ(row.time, "14:05:07");
  EXPECT_EQ(row.tooltip, "2026-03-09 14:05:07");
  EXPECT_EQ(row.chip, "dashboard.activity.status.WARN");
  EXPECT_EQ(row.chip_color, "warning");
  EXPECT_EQ(row.text, "activity.demo_opened{name_key=demos.basic.name,name=demos.basic.name,count=2}");
  EXPECT_EQ(row.detail, "activity.detail{name_key=demos.basic.name,name=demos.basic.name,count=2}");
  // An entry whose level is left at its default gets the success colour.
  EXPECT_EQ(activity_row(entry(1), TEXTS).chip_color, "success");

  std::vector<pj::ActivityEntry> three{entry(1, "a"), entry(2, "b"), entry(3, "c")};
  const auto rows = activity_rows(three, 2, TEXTS);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "b");  // the newest at the bottom
  EXPECT_EQ(rows[1].text, "c");

  EXPECT_EQ(activity_capacity(140, 8, 42), 3);
  // 8 is taken off before dividing: (91 - 8) / 42 gives 1, whereas 91 / 42 would give 2. At least
  // one row remains even for a height of 1.
  EXPECT_EQ(activity_capacity(91, 8, 42), 1);
  EXPECT_EQ(activity_capacity(1, 8, 42), 1);
  // The widths below assume that 32 units are 32 pixels, so the test stops here if the display
  // scale says otherwise.
  ASSERT_EQ(ui::palette::px(32), 32);
  EXPECT_EQ(hint_wrap(600), 568);
  EXPECT_EQ(hint_wrap(233), 201);
  // 232 - 32 leaves 200, which is too narrow to be taken as a real width, so the fixed 380 is
  // used; 201 is the first width accepted.
  EXPECT_EQ(hint_wrap(232), 380);
  EXPECT_EQ(hint_wrap(1), 380);
}

TEST(DashboardFit, LogLinesShrinkThenFoldAndTheFloorHoldsAtOneSize) {
  FitInput in;
  in.around = 300;
  in.base = 470;
  in.right = 550;
  // Each need is 300 plus the taller of the two columns: 470 + 130 gives 900 and 470 + 95 gives
  // 865, but from the third body on the right column's 550 wins and the need stays at 850.
  in.bodies = {130, 95, 77, 60};  // needed: 900, 865, 850, 850
  in.size = {1200, 900};
  in.available = 900;
  FitResult r = plan_fit(in, 200);
  EXPECT_EQ(r.lines, 7);
  EXPECT_EQ(r.floor, 0);
  // The floor is only valid for the size it was found at, so both are carried over from each
  // result into the next call.
  in.fit_for = r.fit_for;
  in.floor = r.floor;
  in.available = 870;  // same view size
  r = plan_fit(in, 200);
  // 870 is below 900 but covers 865, so the second step fits and the log shrinks from 7 lines to
  // 5.
  EXPECT_EQ(r.lines, 5);
  EXPECT_EQ(r.floor, 1);
  in.floor = r.floor;
  in.available = 840;
  r = plan_fit(in, 200);
  // 840 is under the smallest need of 850, so no line count fits and the log folds; the floor of 4
  // lies past the last of the four bodies.
  EXPECT_FALSE(r.lines);
  EXPECT_EQ(r.floor, 4);
  in.floor = r.floor;
  in.available = 900;  // the floor holds at the same size: still folded
  // Without the floor the log would open, shrink the space again and fold, back and forth at one
  // window size.
  EXPECT_FALSE(plan_fit(in, 200).lines);
  in.size = {1200, 901};  // a new size resets it
  EXPECT_EQ(plan_fit(in, 200).lines, 7);
  in.user_toggled = true;
  // Once the user has opened or folded the log, the automatic fit keeps its hands off.
  EXPECT_FALSE(plan_fit(in, 200).changed);
  in.user_toggled = false;
  // One below the minimum of 200 passed in; a height that small brings no change to the layout.
  in.available = 199;
  EXPECT_FALSE(plan_fit(in, 200).changed);
}

}  // namespace dashboard_logic_test
