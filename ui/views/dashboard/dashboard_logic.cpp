/*
 * Works out, without touching a widget, what the dashboard shows and how it fits its height.
 * view_of reads the project into a ProjectView, and the log lines, step cards, figure cards and
 * health panel are worked out from that one snapshot, so they agree with each other; the free
 * periods come from the school data, the activity rows from the entries. Nothing is remembered
 * between calls: plan_log and plan_fit return the state that has to be passed back in at the next
 * call. Wording goes through Texts, while numbers and times are formatted by core.
 */
#include "ui/views/dashboard/dashboard_logic.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/base/numbers.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "core/solver/constraints.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/widgets/step_card_logic.hpp"

namespace ui::views::dashboard {

namespace {

namespace pj = core::project;
namespace sc = widgets::step_card;

// The set has no transparent comparator, so a string_view cannot be looked up in it directly;
// hence the temporary string.
bool has(const std::set<std::string>& changes, std::string_view kind) { return changes.count(std::string(kind)) != 0; }

}  // namespace

// Binds both lookups to the program's catalogue. The functions below take a Texts instead of
// calling the catalogue themselves, so other lookups can be handed in.
Texts catalogue_texts() {
  return {[](std::string_view key, const core::Params& params) { return core::i18n::t(key, params); },
          [](std::string_view key, std::int64_t count, const core::Params& params) {
            return core::i18n::tn(key, count, params);
          }};
}

// Solving, dirty and the activity are read before the test for an open file, because the activity
// list and the step cards are drawn without one too. Without a file all other fields keep their
// defaults, so readers must test `open` before they trust a zero.
ProjectView view_of(const pj::Project& project) {
  ProjectView v;
  v.open = project.is_open();
  v.solving = project.solving();
  v.dirty = project.dirty();
  v.activity = project.activity();
  if (!v.open) return v;
  v.demo = project.demo();
  if (const auto path = project.path()) v.file_name = path->filename().string();
  if (const auto* report = project.report()) {
    v.has_report = true;
    v.health = report->health();
    v.errors = report->errors();
    v.warnings = report->warnings();
  }
  // A report can be there without a state: has_report and has_state are separate, and the figure
  // cards word the two cases differently.
  v.has_state = project.state() != nullptr;
  v.error_count = project.error_count();
  v.status = std::string(project.timetable_status());
  v.placed_blocks = project.placed_blocks();
  v.total_blocks = project.total_blocks();
  v.total_periods = project.total_periods();
  v.placed_periods = project.placed_periods();
  v.coverage = project.coverage();
  v.quality = project.quality();
  v.data = project.data();
  // Gap warnings need a schedule state; without one the list stays empty and the relabelling below
  // is skipped.
  if (const auto* state = project.state()) v.warnings_list = core::timetable_view::gap_warnings(*state);
  // A section's warning names it as the grid does, by its label, not by its id.
  if (v.data && !v.warnings_list.empty()) {
    // For a section warning, teacher_id holds the section's id and teacher_name what is shown. A
    // section without a label keeps the name it came with.
    const auto labels = core::short_names::labels(*v.data);
    for (auto& w : v.warnings_list)
      if (w.kind == core::constraints::GAPS_SECTION)
        if (const auto* label = labels.find(w.teacher_id)) w.teacher_name = *label;
  }
  return v;
}

// ---- log lines -------------------------------------------------------------------------------------------

std::optional<Figures> figures(const ProjectView& p) {
  // No file gives no figures at all, which differs from a file whose figures are all zero;
  // plan_log's comparison relies on that.
  if (!p.open) return std::nullopt;
  Figures f{p.health, p.errors, p.warnings, p.placed_blocks, p.total_blocks, std::nullopt};
  // Kept to one decimal, so a quality moving from 87.34 to 87.31 counts as unchanged and causes no
  // new log lines.
  if (p.quality) f.quality = core::numbers::one_decimal(*p.quality);
  return f;
}

// Decides which lines a change adds to the log console, as keys and parameters still to be
// translated. `logged` is what the previous call returned in plan.logged; the caller has to keep
// it, or edits that change no figure would be logged again.
LogPlan plan_log(const std::set<std::string>& changes, const ProjectView& p, const std::optional<Figures>& logged) {
  LogPlan plan;
  // A newly opened file may bring the data change along; it counts as a load, not as an edit, and
  // so is always reported.
  const bool edited = has(changes, pj::DATA) && !has(changes, pj::FILE);
  std::optional<Figures> known = logged;
  if (has(changes, pj::FILE)) {
    plan.clear = true;
    known.reset();
    if (p.open) {
      if (p.demo)
        plan.lines.push_back({"log.active_demo", "OK", {{"name_key", "demos." + *p.demo + ".name"}}});
      else
        plan.lines.push_back({"activity.file_loaded", "OK", {{"file", p.file_name.value_or("")}}});
    }
  }
  const auto now = figures(p);
  // The audit before a run that found nothing changed is logged as the audit it stands for.
  const bool kept = has(changes, pj::AUDIT_KEPT);
  // Only an edit that leaves the figures as last logged is silent. An audit or solution that comes
  // without a data change is logged even when its numbers are the same, as the user asked for it
  // or waited for it.
  if (!(edited && now == known)) {
    if ((kept || has(changes, pj::AUDIT)) && p.open) {
      // Errors outrank warnings: 2 errors and 5 warnings give ERROR, 0 and 5 give WARN, 0 and 0
      // give OK.
      const char* level = p.errors ? "ERROR" : p.warnings ? "WARN" : "OK";
      // A school with nothing to place has no health to tell.
      if (p.data && ui::views::timetable_state::first_to_enter(*p.data))
        plan.lines.push_back({"log.audit_summary_empty", level, {{"errors", p.errors}, {"warnings", p.warnings}}});
      else
        plan.lines.push_back(
            {"log.audit_summary", level, {{"health", p.health}, {"errors", p.errors}, {"warnings", p.warnings}}});
    }
    // Without a state there are no counted blocks, so a workbook stopped by its errors gets the
    // audit line but no placement line.
    if ((kept || has(changes, pj::SOLUTION)) && p.open && p.has_state) {
      plan.lines.push_back({"log.blocks_placed", "INFO", {{"placed", p.placed_blocks}, {"total", p.total_blocks}}});
      if (p.quality)
        plan.lines.push_back({"log.quality_score", "INFO", {{"score", core::numbers::round_one(*p.quality)}}});
    }
  }
  // Set even when no line was added, and empty once the file is closed.
  plan.logged = now;
  return plan;
}

// Before the first tab is selected the dashboard counts as shown, so the first drawing is not put
// off as stale.
bool redraws_now(const std::optional<std::string>& current_tab) { return !current_tab || *current_tab == "dashboard"; }

// ---- step cards ----------------------------------------------------------------------------------------

std::int64_t percent(double fraction) {
  // A run under way is not done: it reads 99 at most until it is whole.
  const auto value = static_cast<std::int64_t>(std::nearbyint(fraction * 100.0));
  // 0.996 rounds to 100 and is held at 99; 1.0 gives 100. Values of 1.0 and above are not capped.
  return fraction < 1.0 ? std::min<std::int64_t>(value, 99) : value;
}

bool copies_solver_log(std::string_view key) {
  return std::find(SOLVER_LOG_KEYS.begin(), SOLVER_LOG_KEYS.end(), key) != SOLVER_LOG_KEYS.end();
}

// What a click on a step card does. Any step other than "load" and "review" is taken as the solve
// step. Its answer must match the title steps() gives for the same status: generate runs the
// solver, a current timetable opens the matrix, and any other status opens the shelf.
StepAction action_for(std::string_view step, bool open, std::string_view status) {
  if (step == "load") return StepAction::OPEN_DIALOG;
  if (step == "review") return open ? StepAction::SHOW_IMPORT_AUDIT : StepAction::NONE;
  if (!open || status == pj::TIMETABLE_NONE) return StepAction::RUN_SOLVER;
  if (status == pj::TIMETABLE_CURRENT) return StepAction::SELECT_MATRIX;
  return StepAction::SHOW_SHELF;
}

// Fills the three cards in the fixed order load, review, solve. The strings in the input double as
// flags: `missing`, `blocked` and `empty` hold the reason to show, and an empty string means that
// the obstacle does not exist.
std::vector<StepView> steps(const StepsInput& in, const Texts& tx) {
  const ProjectView& p = in.project;
  const std::string busy = p.solving ? tx.t("app.busy_generating", {}) : std::string();
  std::vector<StepView> out(3);

  StepView& load = out[0];
  // Loading is blocked only while the solver runs, and the busy text then serves as the reason.
  load.enabled = busy.empty();
  load.reason = busy;
  const bool no_file = !in.missing.empty();
  load.title = tx.t(no_file ? "dashboard.steps.load" : "dashboard.steps.loaded", {});
  load.state = no_file ? sc::PRIMARY : sc::DONE;
  load.subtitle = tx.t(no_file ? "dashboard.steps.load_hint" : "dashboard.steps.load_other", {});
  load.link = tx.t(no_file ? "dashboard.steps.new" : "dashboard.steps.guide", {});
  // The link's text and its action are chosen by the same condition; change them together, or the
  // link does something other than it says.
  load.link_action = no_file ? StepAction::NEW_TIMETABLE : StepAction::OFFER_GUIDE;

  StepView& review = out[1];
  review.enabled = in.missing.empty();
  review.reason = in.missing;
  const bool report = p.open && p.has_report;
  // A school with nothing to place has no health to tell.
  review.title = report && in.empty.empty() ? tx.t("dashboard.steps.reviewed_health", {{"health", p.health}})
                                            : tx.t("dashboard.steps.review", {});
  review.tip = tx.t("dashboard.steps.review_tip", {});
  // The order of the cases is the priority: no report, errors, warnings, nothing to place, done. A
  // school with 1 error and 4 warnings shows the error count only.
  if (!report) {
    review.state = sc::PENDING;
    review.subtitle = tx.t("dashboard.steps.pending", {});
  } else if (p.errors) {
    review.state = sc::ERROR;
    review.subtitle = tx.tn("dashboard.steps.errors", p.errors, {});
  } else if (p.warnings) {
    review.state = sc::PROBLEM;
    review.subtitle = tx.tn("dashboard.steps.warnings", p.warnings, {});
  } else if (!in.empty.empty()) {
    // Nothing wrong, and nothing to place either: not done, and what to enter first, in a few
    // words on the card's line and whole in its tip.
    review.state = sc::PENDING;
    review.subtitle = in.empty_short.empty() ? in.empty : in.empty_short;
    review.tip = in.empty;
  } else {
    review.state = sc::DONE;
    review.subtitle = tx.t("dashboard.steps.no_errors", {});
  }

  StepView& solve = out[2];
  // During a run the solve card shows progress set elsewhere, so this card is returned with
  // left_alone and otherwise default fields, which must not be applied. Load and review above are
  // already filled and still count.
  if (in.solve_running) {
    solve.left_alone = true;
    return out;
  }
  // Without a file the status is forced to "none", so the card offers generating whatever the
  // snapshot holds.
  const std::string status = p.open ? p.status : std::string(pj::TIMETABLE_NONE);
  solve.enabled = in.blocked.empty() && !p.solving;
  // The first obstacle wins, from the most basic on: no file, then what blocks the solver, then a
  // run under way.
  for (const std::string* why : {&in.missing, &in.blocked, &busy})
    if (!why->empty()) {
      solve.reason = *why;
      break;
    }
  if (status == pj::TIMETABLE_NONE) {
    // Filled in its accent only when it can run now: a step still waiting looks like one.
    const bool waiting = !in.missing.empty() || !in.blocked.empty();
    solve.title = tx.t("dashboard.steps.generate", {});
    solve.state = waiting ? sc::PENDING : sc::SUCCESS;
    solve.subtitle = waiting ? tx.t("dashboard.steps.pending", {}) : in.sentence;
    return out;
  }
  // With a timetable there, a click on the card leads to the result (see action_for), so running
  // the solver again needs this link.
  solve.link = tx.t("dashboard.steps.again", {});
  solve.link_action = StepAction::RUN_SOLVER;
  solve.generate = true;
  solve.subtitle = in.sentence;
  if (status == pj::TIMETABLE_CURRENT) {
    // An unseen result comes first, even when the project is also unsaved; once it has been seen,
    // the title tells whether there are changes to save.
    solve.title = tx.t(in.result_unseen ? "dashboard.steps.see_matrix"
                       : p.dirty        ? "dashboard.steps.generated"
                                        : "dashboard.steps.saved",
                       {});
    solve.state = sc::DONE;
  } else {
    // A stale timetable asks what changed; the remaining statuses ask why blocks were left out.
    // With 117 of 120 blocks placed the count is 3, and it never goes below 0.
    solve.title = status == pj::TIMETABLE_STALE
                      ? tx.t("dashboard.steps.what_changed", {})
                      : tx.tn("dashboard.steps.why", std::max<std::int64_t>(p.total_blocks - p.placed_blocks, 0), {});
    solve.state = sc::PROBLEM;
  }
  return out;
}

// ---- figure cards --------------------------------------------------------------------------------------

std::string_view quality_band(double quality) {
  if (quality >= HIGH_QUALITY) return "high";
  if (quality >= MEDIUM_QUALITY) return "medium";
  return "low";
}

// Levels come out in the order in which they first appear among the sections, not sorted; the
// caption of the sections card follows that order.
std::vector<std::pair<core::Level, std::int64_t>> sections_by_level(const core::SchoolData& data) {
  std::vector<std::pair<core::Level, std::int64_t>> out;
  for (const auto& section : data.sections) {
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == section->level; });
    if (it == out.end())
      out.emplace_back(section->level, 1);
    else
      ++it->second;
  }
  return out;
}

// A teacher is used when any lesson names them as teacher or auxiliary teacher. The used count is
// the school's teachers less the idle ones, not the size of the set, so an id in a lesson that
// matches no teacher is not counted: 10 teachers with 2 idle give 8.
std::pair<std::int64_t, std::int64_t> teachers_used_idle(const core::SchoolData& data) {
  std::set<std::string> used;
  for (const auto& lesson : data.lessons) {
    used.insert(lesson->teacher_id);
    if (lesson->aux_teacher_id && !lesson->aux_teacher_id->empty()) used.insert(*lesson->aux_teacher_id);
  }
  std::int64_t idle = 0;
  for (const auto& teacher : data.teachers)
    if (!used.count(teacher->id)) ++idle;
  return {static_cast<std::int64_t>(data.teachers.size()) - idle, idle};
}

// The four cards in fixed order: lessons, teachers, sections, quality. The view picks them by
// index, so the order must stay. With a file open but no school data, the teachers and sections
// cards keep their defaults.
std::vector<KpiView> kpis(const ProjectView& p, const Texts& tx) {
  std::vector<KpiView> out(4);
  if (!p.open) {
    for (auto& card : out) {
      card.value = tx.t("dashboard.kpi.none", {});
      card.caption = tx.t("dashboard.kpi.no_file", {});
      card.progress_set = true;
    }
    out[0].accent = "success";
    out[0].link = "";
    return out;
  }
  const std::int64_t placed = p.placed_blocks, total = p.total_blocks;
  // A state exists but no timetable was made yet: the card then tells how many blocks there are to
  // place instead of "0/120".
  const bool ungenerated = p.status == pj::TIMETABLE_NONE && p.has_state;

  KpiView& lessons = out[0];
  // Without a schedule state (the workbook's errors) the blocks are not counted: no "0/0".
  lessons.value = ungenerated    ? tx.t("dashboard.kpi.lessons.none", {})
                  : !p.has_state ? tx.t("dashboard.kpi.none", {})
                                 : tx.t("dashboard.kpi.lessons.value", {{"placed", placed}, {"total", total}});
  if (ungenerated)
    lessons.caption = tx.tn("dashboard.kpi.lessons.to_place", total, {});
  else if (total != 0 && placed == total && p.total_periods != total) {
    lessons.caption = tx.tn("dashboard.kpi.lessons.all_placed_periods", placed,
                            {{"weekly", tx.tn("dashboard.kpi.lessons.placed_periods", p.placed_periods, {})}});
    // A narrow card says it without the counts.
    lessons.short_caption = tx.t("dashboard.kpi.lessons.all_placed", {});
  } else if (total != 0 && placed == total)
    lessons.caption = tx.t("dashboard.kpi.lessons.all_placed", {});
  else if (!p.has_state)
    lessons.caption = tx.tn("dashboard.kpi.lessons.blocked", p.error_count, {});
  else
    lessons.caption = tx.tn("dashboard.kpi.lessons.unassigned", total - placed, {});
  // Comes after the captions on purpose: a timetable with blocks left out replaces whichever
  // caption was chosen above. 117 of 120 gives a count of 3 in the warning colour and a link
  // asking why; without such blocks the link stays empty.
  const bool pending = p.has_timetable() && placed < total;
  lessons.accent = pending ? "warning" : "success";
  if (pending) {
    lessons.caption = tx.tn("dashboard.kpi.lessons.pending", total - placed, {});
    lessons.caption_color = "warning";
  }
  lessons.link = pending ? tx.t("dashboard.kpi.lessons.why", {}) : std::string();
  lessons.progress = p.coverage;
  lessons.progress_set = true;

  if (p.data) {
    const auto [used, idle] = teachers_used_idle(*p.data);
    out[1].value = tx.tn("dashboard.kpi.teachers.value", used, {});
    out[1].caption = tx.tn("dashboard.kpi.teachers.idle", idle, {});

    KpiView& sections = out[2];
    sections.value = tx.tn("dashboard.kpi.sections.value", static_cast<std::int64_t>(p.data->sections.size()), {});
    const std::string separator = tx.t("dashboard.kpi.sections.separator", {});
    sections.caption_break = separator;
    bool first = true;
    // Both captions are built in one pass, so the full and the short one list the same levels with
    // the same counts.
    for (const auto& [level, count] : sections_by_level(*p.data)) {
      const std::string value(core::to_text(level));
      if (!first) {
        sections.caption += separator;
        sections.short_caption += separator;
      }
      first = false;
      sections.caption += tx.t("dashboard.kpi.sections.level_count", {{"level", tx.t("level." + value, {})}, {"count", count}});
      sections.short_caption +=
          tx.t("dashboard.kpi.sections.level_count", {{"level", tx.t("level_short." + value, {})}, {"count", count}});
    }
  }

  KpiView& quality = out[3];
  quality.progress_set = true;
  if (!p.quality) {
    quality.value = tx.t("dashboard.kpi.none", {});
    quality.caption = tx.t("dashboard.kpi.quality.none", {});
    quality.short_caption = tx.t("dashboard.kpi.quality.none_short", {});
  } else {
    quality.value = tx.t("format.percent", {{"value", core::i18n::decimal(core::numbers::one_decimal(*p.quality))}});
    quality.caption = tx.t("dashboard.kpi.quality." + std::string(quality_band(*p.quality)), {});
    // Quality runs on a scale of 100 and the progress on a scale of 1: 87.3 becomes 0.873.
    quality.progress = *p.quality / 100.0;
  }
  return out;
}

// ---- health panel --------------------------------------------------------------------------------------

std::int64_t capacity(int height, int row_height) {
  // Only whole rows count: 250 pixels at 60 a row give 4. A row height of 0, not measured yet,
  // gives 1, and so does a height too small for any row, so the list never vanishes.
  return std::max<std::int64_t>(1, row_height > 0 ? height / row_height : 1);
}

// The sections with free periods, at most `cap` rows. Without data, or when no section has free
// periods, the result is empty, heading included.
FreeList free_rows(const core::SchoolData* data, std::int64_t cap, const Texts& tx) {
  FreeList out;
  if (!data) return out;
  const auto free = core::catalog_stats::free_periods(*data);
  if (free.empty()) return out;
  std::unordered_map<std::string, core::Ref<core::Section>> sections;
  for (const auto& section : data->sections) sections[section->id] = section;
  std::int64_t n = 0;
  for (const auto& [id, count] : free) {
    // n is raised before the test, so it is also the row's number, counted from 1. The total below
    // still covers the whole list: 9 sections at a cap of 4 give 4 rows and a total of 9.
    if (++n > cap) break;
    const auto it = sections.find(id);
    // An id that matches no section is shown as it is, so the row is kept.
    const std::string label = it == sections.end() ? id : core::short_names::label(*it->second);
    out.rows.push_back({n, id, tx.tn("dashboard.free.title", count, {{"grade", label}}), tx.t("dashboard.free.hint", {})});
  }
  out.total = static_cast<std::int64_t>(free.size());
  out.heading = tx.t("dashboard.free.heading", {});
  out.count = tx.tn("dashboard.free.count", out.total, {});
  return out;
}

std::string gap_warning_text(const core::timetable_view::GapWarning& w, const Texts& tx) {
  // The limit is a count of its own: its words agree with it, not with the gaps.
  const core::Params params{{"day", tx.t("day." + w.day, {})},
                            {"gaps", w.gaps},
                            {"maximum", w.maximum},
                            {"allowed", tx.tn("warning.allowed", w.maximum, {})},
                            {"preferred", tx.tn("warning.preferred", w.maximum, {})}};
  // Over the limit the text is the one for the warning's own kind; at or below it a milder one.
  // With a maximum of 2, 3 gaps are over and 2 are within.
  if (w.gaps > w.maximum) return tx.tn("warning." + w.kind, w.gaps, params);
  return tx.tn(w.kind == core::constraints::GAPS_RUN ? "warning.run_within" : "warning.gaps_within", w.gaps, params);
}

Health health(const ProjectView& p, std::int64_t cap, const Texts& tx) {
  Health h;
  // A dash-like "none" text would be wrong as a zero
  if (!p.open || !p.has_timetable()) {
    const std::string none = tx.t("dashboard.kpi.none", {});
    h.conflicts = h.soft = none;
    h.conflict_dot = h.soft_dot = "border";
    h.center_value = none;
    h.center_caption = tx.t("dashboard.health.none", {});
    h.center_color = "text_muted";
    return h;
  }
  h.timetable = true;
  // Without a quality score the ring's first segment is 0, and the counters are still filled from
  // the warnings.
  const double score = p.quality.value_or(0.0);
  std::int64_t conflicts = 0, soft = 0;
  // Counts the whole list, whereas the rows below stop at the cap, so the counters do not depend
  // on the panel's height.
  for (const auto& w : p.warnings_list) (w.is_conflict() ? conflicts : soft) += 1;
  h.conflicts = std::to_string(conflicts);
  h.soft = std::to_string(soft);
  h.conflict_dot = conflicts > 0 ? "danger" : "success";
  h.soft_dot = soft > 0 ? "warning" : "success";
  const auto& tokens = palette::TOKENS;
  // The last segment is a plain count, not a share. Quality 82 with two soft warnings and one
  // conflict gives 82, 18 and 1; without soft warnings the middle one is 0, so the three have no
  // fixed sum.
  h.segments = {{score, tokens.success},
                {soft > 0 ? 100.0 - score : 0.0, tokens.warning},
                {static_cast<double>(conflicts), tokens.danger}};
  const std::int64_t issues = conflicts + soft;
  h.center_value = std::to_string(issues);
  h.center_caption = tx.tn("dashboard.health.total_issues", issues, {});
  h.center_color = conflicts > 0 ? "danger" : soft > 0 ? "warning" : "success";
  // No warning: no list head with its warning sign over nothing.
  if (!p.warnings_list.empty()) {
    h.heading = tx.t("dashboard.health.warnings_title", {});
    h.count = tx.tn("dashboard.health.items", static_cast<std::int64_t>(p.warnings_list.size()), {});
  }
  std::int64_t n = 0;
  for (const auto& w : p.warnings_list) {
    if (++n > cap) break;
    const core::Params params{{"teacher", w.teacher_name},
                              {"day", tx.t("day." + w.day, {})},
                              {"gaps", w.gaps},
                              {"maximum", w.maximum}};
    // The row carries its warning along, since the link has to open the matrix at that very gap.
    h.rows.push_back({n, w.is_conflict() ? "danger" : "warning", w.is_conflict(),
                      w.kind == core::constraints::GAPS_SECTION ? "by_grade" : "by_teacher",
                      tx.t("warning." + w.kind + "_title", params), gap_warning_text(w, tx), w});
  }
  return h;
}

// ---- activity panel ------------------------------------------------------------------------------------

std::vector<pj::ActivityEntry> visible_activity(const std::vector<pj::ActivityEntry>& entries, std::uint64_t mark) {
  std::vector<pj::ActivityEntry> out;
  for (const auto& entry : entries)
    if (entry.sequence > mark) out.push_back(entry);
  // Entries are dropped from the front, so the ones at the end of the list, in their given order,
  // remain.
  if (out.size() > MAX_ACTIVITY) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(MAX_ACTIVITY));
  return out;
}

// Takes the highest sequence number instead of the last entry's, so it does not rely on the order.
// visible_activity hides everything up to and including this mark; an empty list gives 0.
std::uint64_t clear_mark(const std::vector<pj::ActivityEntry>& entries) {
  std::uint64_t mark = 0;
  for (const auto& entry : entries) mark = std::max(mark, entry.sequence);
  return mark;
}

// Translates parameters that are catalogue keys themselves: "name_key" adds a "name" holding its
// translated text, such as the demo's name in plan_log's first line. The original parameter stays,
// and a "name" already there is given the new text. The loop reads `params` and writes to the
// copy, so the additions do not disturb it.
core::Params shown(const core::Params& params, const Texts& tx) {
  core::Params out = params;
  for (const auto& [name, value] : params) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, "_key") != 0) continue;
    const std::string key = value.is_text() ? value.as_text() : std::string();
    out.set(name.substr(0, name.size() - 4), tx.t(key, {}));
  }
  return out;
}

ActivityRow activity_row(const pj::ActivityEntry& entry, const Texts& tx) {
  ActivityRow row;
  const auto when = core::date_format::date_time(entry.when);
  row.time = core::date_format::format(tx.t("format.time_seconds", {}), when);
  row.tooltip = core::date_format::format(tx.t("format.datetime_seconds", {}), when);
  row.icon = entry.icon;
  // The level is part of the key, so a new level needs a status text in the catalogue; its colour
  // would be the success one until it is given a case below.
  row.chip = tx.t("dashboard.activity.status." + entry.level, {});
  row.chip_color = entry.level == "WARN" ? "warning" : entry.level == "ERROR" ? "danger" : "success";
  const core::Params params = shown(entry.params, tx);
  row.text = tx.t(entry.key, params);
  if (!entry.detail_key.empty()) row.detail = tx.t(entry.detail_key, params);
  return row;
}

std::vector<ActivityRow> activity_rows(const std::vector<pj::ActivityEntry>& visible, std::int64_t cap,
                                       const Texts& tx) {
  std::vector<ActivityRow> out;
  // A negative cap is raised to 0 before the cast, which would otherwise turn it into a huge
  // number. With 10 visible entries and a cap of 4, the entries at 6 to 9 are drawn.
  const std::size_t n = std::min<std::size_t>(visible.size(), static_cast<std::size_t>(std::max<std::int64_t>(cap, 0)));
  for (std::size_t i = visible.size() - n; i < visible.size(); ++i) out.push_back(activity_row(visible[i], tx));
  return out;
}

std::int64_t activity_capacity(int height, int inner, int row_height) {
  // `inner` is the height the rows cannot use: 200 less 20 at 40 a row gives 4. The difference can
  // be negative in a very low frame, and the result is then still 1.
  return std::max<std::int64_t>(1, row_height > 0 ? core::numbers::floor_div(height - inner, row_height) : 1);
}

int hint_wrap(int width) {
  // At a scale of 1, a width of 300 wraps at 268. A width of 200 leaves 168, too narrow to use,
  // and falls back to 380; so does the tiny width Tk reports before a widget is laid out.
  const int wrap = width - palette::px(32);
  return wrap > palette::px(200) ? wrap : palette::px(380);
}

// ---- height fit ----------------------------------------------------------------------------------------

FitResult plan_fit(const FitInput& in, int min_height) {
  FitResult out;
  out.floor = in.floor;
  out.fit_for = in.fit_for;
  // A log console the user opened or closed by hand is left alone, and so is a view too low to
  // fit; floor and fit_for go back as they came.
  if (in.user_toggled || in.available < min_height) return out;
  out.changed = true;
  // The floor holds for one view size only. While the size stays, entries already found too tall
  // are not tried again, so repeated fits cannot swing back and forth; a new size starts from the
  // first entry.
  if (out.fit_for != in.size) {
    out.fit_for = in.size;
    out.floor = 0;
  }
  for (int i = out.floor; i < static_cast<int>(LOG_LINES.size()); ++i) {
    // The middle area is as high as its taller side. With around 300, base 100, right 180 and 560
    // available, a body of 200 needs 600 and fails, while one of 140 needs 540 and is taken.
    const int needed = in.around + std::max(in.base + in.bodies[static_cast<std::size_t>(i)], in.right);
    if (needed <= in.available) {
      out.floor = i;
      out.lines = LOG_LINES[static_cast<std::size_t>(i)];
      return out;
    }
  }
  // Nothing fits: no line count is given, and the floor past the end makes later fits at this size
  // come straight here.
  out.floor = static_cast<int>(LOG_LINES.size());
  out.lines.reset();
  return out;
}

}  // namespace ui::views::dashboard
