// pelantro-dev dashboard (WB | --demo ID) [--lang L] [--solve]: what the dashboard shows of a
// project opened (and, with --solve, solved) as the program does: the log console's lines ("log",
// [{key, level, params}]), the three step cards ("steps"), the four figure cards ("kpis": value,
// caption, short, accent, link, progress), the health panel ("health": conflicts, soft, segments,
// centre, rows) and the free-periods list ("free": count, rows), in the interface language L; the
// figures behind the teachers and sections cards as numbers ("counts").
#include <string>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "tools/dev.hpp"
#include "ui/views/dashboard/dashboard_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace pj = core::project;
namespace db = ui::views::dashboard;

// Null marks a figure card that has no accent or no link.
Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Gives stable names for the output, used both for a card's link and for the action of the card
// itself; NONE becomes an empty text.
const char* action_name(db::StepAction action) {
  switch (action) {
    case db::StepAction::NONE: return "";
    case db::StepAction::OPEN_DIALOG: return "open_dialog";
    case db::StepAction::NEW_TIMETABLE: return "new_timetable";
    case db::StepAction::OFFER_GUIDE: return "offer_guide";
    case db::StepAction::SHOW_IMPORT_AUDIT: return "show_import_audit";
    case db::StepAction::RUN_SOLVER: return "run_solver";
    case db::StepAction::SELECT_MATRIX: return "select_matrix";
    case db::StepAction::SHOW_SHELF: return "show_shelf";
  }
  // Reached only for a value that none of the cases names.
  return "";
}

// The main window's answers the step cards ask for.
db::StepsInput steps_input(const pj::Project& project, const db::Texts& tx) {
  // Fields not set below keep their defaults, so blocked is filled only when something stands in
  // the way.
  db::StepsInput in;
  in.project = db::view_of(project);
  if (!project.is_open()) {
    // With no project open, one sentence serves as both missing and blocked. The early return also
    // keeps data() from being dereferenced below.
    in.missing = in.blocked = tx.t("app.needs_file", {});
    return in;
  }
  // Errors come before emptiness: a project with both errors and no lessons gets the errors
  // sentence.
  if (project.error_count() > 0)
    in.blocked = tx.tn("solver_ui.blocked_errors", project.error_count(), {});
  else if (project.data()->lessons.empty())
    in.blocked = tx.t("solver_ui.blocked_empty", {});
  // An incomplete timetable is worded with the number of blocks still to place: 120 in total and
  // 117 placed gives 3. Every other status is looked up as "timetable." plus its name, so each
  // needs such a text in the catalogue.
  const std::string status(project.timetable_status());
  in.sentence = status == pj::TIMETABLE_INCOMPLETE
                    ? tx.tn("timetable.incomplete", project.total_blocks() - project.placed_blocks(), {})
                    : tx.t("timetable." + status, {});
  return in;
}

int run(const dev::Args& args) {
  dev::Options opts(args, {"solve"});
  const auto demo = opts.get("demo");
  // Exactly one source: a workbook counts 1 and --demo counts 1, so giving neither (0) or both (2)
  // is refused.
  if (opts.positional().size() + (demo ? 1 : 0) != 1) throw dev::UsageError("give one workbook or --demo ID");
  const std::string language = opts.get("lang").value_or("en");
  core::i18n::set_language(language);
  const db::Texts tx = db::catalogue_texts();

  pj::Project project;
  std::vector<db::LogLine> lines;
  std::optional<db::Figures> logged;
  // Subscribed before the project is opened, so that changes announced while opening reach the log
  // too. The figures in logged carry over from one call to the next, which lets plan_log compare
  // with what was logged last.
  project.subscribe([&](const pj::Changes& changes) {
    const std::set<std::string> kinds(changes.begin(), changes.end());
    auto plan = db::plan_log(kinds, db::view_of(project), logged);
    // Clearing comes before adding; the other way round, the lines just planned would be lost.
    if (plan.clear) lines.clear();
    lines.insert(lines.end(), plan.lines.begin(), plan.lines.end());
    logged = plan.logged;
  });
  if (demo)
    project.open_demo(*demo, language);
  else
    project.open(opts.arg(0, "workbook"));
  if (opts.flag("solve")) {
    // The audit runs first because can_solve is asked right after it and its refusal is reported
    // as audit errors or no lessons.
    project.audit_before_solve();
    if (!project.can_solve()) throw dev::UsageError("the project cannot be solved (audit errors or no lessons)");
    const auto config = core::solver::SolverConfig::for_mode("fast", project.next_seed());
    // Every begin_solve is matched by an end_solve: after a normal solve below, or in the handler,
    // which then rethrows the same exception so the command still fails.
    project.begin_solve();
    try {
      project.apply_solution(core::solver::solve(*project.data(), config));
    } catch (...) {
      project.end_solve();
      throw;
    }
    project.end_solve();
  }

  // Taken after opening and solving, so the cards, the health panel and the free list all show the
  // final state.
  const db::ProjectView view = db::view_of(project);
  Json out;
  Json log = Json::array();
  for (const auto& line : lines)
    log.push_back({{"key", line.key}, {"level", line.level}, {"params", dev::params_json(line.params)}});
  out["log"] = log;

  Json steps = Json::array();
  // Card i belongs to db::STEPS[i], hence the loop by index: the step's name and its action come
  // from that list, the rest from the card.
  const auto cards = db::steps(steps_input(project, tx), tx);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const auto& c = cards[i];
    steps.push_back({{"step", std::string(db::STEPS[i])}, {"enabled", c.enabled}, {"reason", c.reason},
                     {"title", c.title}, {"tip", c.tip}, {"state", c.state}, {"subtitle", c.subtitle},
                     {"link", c.link}, {"link_action", action_name(c.link_action)}, {"generate", c.generate},
                     {"action", action_name(db::action_for(db::STEPS[i], view.open, view.status))}});
  }
  out["steps"] = steps;

  Json kpis = Json::array();
  // Matched to the figures by position, so this list must keep the order and number of the cards
  // that kpis returns.
  const char* names[] = {"lessons", "teachers", "sections", "quality"};
  const auto figures = db::kpis(view, tx);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const auto& k = figures[i];
    kpis.push_back({{"card", names[i]}, {"value", k.value}, {"caption", k.caption}, {"short", k.short_caption},
                    {"caption_color", k.caption_color}, {"accent", optional_json(k.accent)},
                    {"link", optional_json(k.link)}, {"progress", k.progress ? Json(*k.progress) : Json(nullptr)}});
  }
  out["kpis"] = kpis;
  // Stays null when there is no school data, which tells "no project" apart from counts of zero.
  Json counts = nullptr;
  if (view.data) {
    const auto [used, idle] = db::teachers_used_idle(*view.data);
    Json levels = Json::array();
    // Pairs of [level, number] in a list keep the order in which sections_by_level gives them.
    for (const auto& [level, n] : db::sections_by_level(*view.data))
      levels.push_back(Json::array({std::string(core::to_text(level)), n}));
    counts = {{"teachers_with_lessons", used}, {"idle", idle}, {"sections_by_level", levels}};
  }
  out["counts"] = counts;

  const db::Health health = db::health(view, db::WARNING_ROWS, tx);
  Json segments = Json::array();
  // Each segment is a [weight, colour] pair, with the weight passed on as it is and not turned
  // into a share.
  for (const auto& [weight, color] : health.segments) segments.push_back(Json::array({weight, color}));
  Json rows = Json::array();
  for (const auto& r : health.rows)
    rows.push_back({{"number", r.number}, {"tone", r.tone}, {"conflict", r.conflict}, {"view", r.view},
                    {"title", r.title}, {"detail", r.detail}, {"teacher_id", r.warning.teacher_id},
                    {"day", r.warning.day}, {"period_id", r.warning.period_id}});
  out["health"] = {{"conflicts", health.conflicts},
                   {"soft", health.soft},
                   {"conflict_dot", health.conflict_dot},
                   {"soft_dot", health.soft_dot},
                   {"segments", segments},
                   {"centre", {{"value", health.center_value}, {"caption", health.center_caption},
                               {"color", health.center_color}}},
                   {"heading", health.heading},
                   {"count", health.count},
                   {"rows", rows}};

  // When the project is not open, free_rows gets null in place of the data.
  const db::FreeList free = db::free_rows(view.open ? view.data : nullptr, db::WARNING_ROWS, tx);
  Json free_rows = Json::array();
  for (const auto& r : free.rows)
    free_rows.push_back({{"position", r.position}, {"section", r.section_id}, {"title", r.title}, {"hint", r.hint}});
  out["free"] = {{"count", free.total}, {"heading", free.heading}, {"count_text", free.count}, {"rows", free_rows}};
  // Printed in one piece at the end, so an error earlier on leaves no half-written JSON.
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"dashboard", "dashboard (WB | --demo ID) [--lang L] [--solve]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
