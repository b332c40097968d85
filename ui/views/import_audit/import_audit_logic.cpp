/*
 * Works out, as plain values, what a redraw shows, what a notification logs and how the page
 * shares out its space. page() and plan_log() come in pairs: the overload taking a project reads
 * its state and hands plain arguments to the other, which decides without the project. The cards
 * read the project directly. A fix runs in a fixed order: the finding is looked up in the present
 * report, the project carries it out, and the line is chosen from the report that follows. The
 * layout functions work on numbers alone, and the caller passes the last arrangement's key back
 * in, since nothing is kept here between calls.
 */
#include "ui/views/import_audit/import_audit_logic.hpp"

#include <algorithm>
#include <cstdio>

#include "core/audit/excel_auditor.hpp"
#include "core/base/numbers.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/import_audit/capacity_summary_logic.hpp"
#include "ui/views/import_audit/triage_table_logic.hpp"

namespace ui::views::import_audit {

namespace {

namespace pj = core::project;
namespace at = core::audit_types;
using core::i18n::t;
using core::i18n::tn;
using palette::px;

bool has(const pj::Changes& changes, std::string_view kind) { return changes.find(kind) != changes.end(); }

// The name shown for the open project's file: the last component of its path.
std::string file_name(const pj::Project& project) {
  // A path wins over the demo's name; with neither the name is "".
  if (const auto path = project.path()) return path->filename().string();
  return project.demo().value_or("");
}

// A stored "YYYY-MM-DDTHH:MM:SS" in the language's date form, as the file card writes its time; any
// other text as it stands, the "T" made a blank.
std::string stored_time(std::string text) {
  core::date_format::DateTime when;
  char separator = 0;
  // The separator is read as a character, so both "T" and a blank parse, and text after the
  // seconds is ignored. All seven fields must convert: "2024-03-05T14:07" yields six, so it falls
  // through and is shown as "2024-03-05 14:07".
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &when.year, &when.month, &when.day, &separator, &when.hour,
                  &when.minute, &when.second) == 7 &&
      (separator == 'T' || separator == ' '))
    return core::date_format::format(t("format.datetime"), when);
  std::replace(text.begin(), text.end(), 'T', ' ');
  return text;
}

// A finding's parameter as a message parameter.
core::ParamValue param_of(const at::Value& value) {
  // Integers must be tested first, since is_number() holds for them too. A count of 0 passed on as
  // a double would no longer meet the is_int() test by which plan_log tells a timetable that still
  // fits.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_null()) return std::nullopt;
  // Lists and objects have no message form of their own and travel as their JSON text.
  return value.dump();
}

}  // namespace

// ---- findings ----------------------------------------------------------------------------------------

std::vector<at::AuditIssue> shown_issues(const at::AuditReport* report) {
  // The findings are copied, so the list the page holds stays valid when the project replaces its
  // report.
  std::vector<at::AuditIssue> out;
  if (!report) return out;
  for (const auto& issue : report->issues)
    if (issue.code != HIDDEN_CODE) out.push_back(issue);
  return out;
}

// The page's counter and the log's figure both come from here, so they agree with each other and
// with the list.
std::int64_t shown_infos(const at::AuditReport* report) {
  std::int64_t n = 0;
  if (!report) return n;
  for (const auto& issue : report->issues)
    if (issue.code != HIDDEN_CODE && issue.severity == at::INFO) ++n;
  return n;
}

bool figures_blocked(const at::AuditReport* report) {
  if (!report) return true;
  const auto& codes = core::excel_auditor::STRUCTURAL_CODES;
  return std::any_of(report->issues.begin(), report->issues.end(), [&](const at::AuditIssue& issue) {
    return std::find(codes.begin(), codes.end(), issue.code) != codes.end();
  });
}

// Uses the finding's own equality, where still_reported compares only its place. apply_fix asks
// this before a fix; fix_line asks the other afterwards.
bool holds(const at::AuditReport* report, const at::AuditIssue& issue) {
  return report && std::find(report->issues.begin(), report->issues.end(), issue) != report->issues.end();
}

// Message parameters are left out on purpose of the comparison: a fix that swaps one wrong value
// for another gives a finding with new parameters in the same cell, and that still counts as open.
bool still_reported(const at::AuditReport* report, const at::AuditIssue& issue) {
  if (!report) return false;
  return std::any_of(report->issues.begin(), report->issues.end(), [&](const at::AuditIssue& other) {
    return other.code == issue.code && other.sheet == issue.sheet && other.row == issue.row &&
           other.column == issue.column;
  });
}

// ---- the page ----------------------------------------------------------------------------------------

std::array<ButtonState, 6> buttons(bool open, bool solving, bool dirty) {
  // While a solver runs nothing that reads or changes the workbook is offered, open project or
  // not; the template button alone keeps whatever state it has. Only the save button's style
  // follows `dirty`.
  const bool editable = open && !solving;
  return {{
      {BUTTONS[0], std::nullopt, std::nullopt},
      {BUTTONS[1], !solving, std::nullopt},
      {BUTTONS[2], !solving, std::nullopt},
      {BUTTONS[3], editable, std::nullopt},
      {BUTTONS[4], editable, std::string(dirty ? "primary" : "secondary-outline")},
      {BUTTONS[5], editable, std::nullopt},
  }};
}

// Draws the page from the report first, then overrides the health figure for a school with nothing
// to place. The report is asked for only while a project is open.
PageModel page(const pj::Project& project) {
  const bool open = project.is_open();
  PageModel m = page(open, project.solving(), project.dirty(), open ? project.report() : nullptr);
  // A school with nothing to place is neither ready nor healthy: no health figure (the ring stays
  // empty), the counts stay, and what to enter first is told.
  if (const auto first = ui::views::timetable_state::first_to_enter(project)) {
    m.empty = *first;
    // Segments exist only when there was a report. Without one the centre already shows the "none"
    // text and the ring has nothing to replace.
    if (!m.segments.empty()) {
      m.center_value = t("dashboard.kpi.none");
      m.center_color = "text_muted";
      // One full segment in the background tone makes the ring look empty.
      m.segments = {{100.0, palette::TOKENS.surface_alt}};
    }
  }
  return m;
}

PageModel page(bool open, bool solving, bool dirty, const at::AuditReport* report) {
  PageModel m;
  const auto& tokens = palette::TOKENS;

  m.buttons = buttons(open, solving, dirty);
  m.table_enabled = !solving;
  std::array<std::int64_t, 3> counts{0, 0, 0};
  if (!report) {
    m.center_value = t("dashboard.kpi.none");
    m.center_color = "text_muted";
    m.note = t("audit_view.no_file");
    m.note_color = "text_muted";
  } else {
    const std::int64_t health = report->health();
    // The worst severity picks the colour, not the health figure: a health of 95 with one error is
    // still shown in "danger".
    m.center_color = report->errors() > 0 ? "danger" : report->warnings() > 0 ? "warning" : "success";
    // The second segment fills the ring up to 100: a health of 85 gives 85 in the chosen colour
    // and 15 in the background tone.
    m.segments = {{static_cast<double>(health), tokens.get(m.center_color)},
                  {static_cast<double>(100 - health), tokens.surface_alt}};
    m.center_value = t("format.percent", {{"value", health}});
    m.center_caption = t("audit_view.health.caption");
    counts = {report->errors(), report->warnings(), shown_infos(report)};
    m.note = report->solver_blocked() ? t("audit_view.solver_blocked") : "";
    m.note_color = "danger";
  }
  // `counts` must keep the order of COUNTERS (error, warning, info), as the two are matched by
  // index alone.
  for (std::size_t i = 0; i < COUNTERS.size(); ++i) {
    const auto severity = COUNTERS[i].first;
    m.counters[i] = {severity, counts[i], tn("audit_view.count." + std::string(severity), counts[i])};
  }
  m.listed = shown_issues(report);
  // Depends on the project being open, not on a report: an open project not yet audited shows a
  // count of 0.
  m.triage_count = open ? tn("audit_view.triage.count", static_cast<std::int64_t>(m.listed.size())) : "";
  // Information findings do not prevent this, so a page can be clean and still list rows;
  // arrange_plan provides for both at once. A missing report is not clean.
  m.clean = report && report->errors() == 0 && report->warnings() == 0;
  m.blocked = figures_blocked(report);
  return m;
}

// ---- the log -----------------------------------------------------------------------------------------

std::string_view file_line(const std::vector<pj::ActivityEntry>& activity) {
  // The newest entry of the log that put a workbook in force tells how it came.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> HOW{{
      {"activity.file_loaded", "activity.file_loaded"},
      {"activity.demo_opened", "activity.file_loaded"},
      {"activity.file_created", "audit_view.log.created"},
      {"activity.file_saved_as", "audit_view.log.saved_as"},
      {"activity.backup_restored", "audit_view.log.restored"},
      {"activity.work_recovered", "audit_view.log.recovered"},
  }};
  // Entries are read from the back, and those with other keys are passed over: a load, then a save
  // under a new name, then an edit gives the "saved_as" line. The returned view points at a
  // literal, so it does not depend on the entries living on.
  for (auto entry = activity.rbegin(); entry != activity.rend(); ++entry)
    for (const auto& [key, line] : HOW)
      if (entry->key == key) return line;
  return "activity.file_loaded";
}

LogPlan plan_log(const pj::Changes& changes, const pj::Project& project) {
  const bool open = project.is_open();
  return plan_log(changes, open, open ? file_name(project) : "", open ? project.report() : nullptr,
                  ui::views::timetable_state::first_to_enter(project).has_value(), file_line(project.activity()));
}

LogPlan plan_log(const pj::Changes& changes, bool open, const std::string& file, const at::AuditReport* report,
                 bool nothing_to_place, std::string_view file_key) {
  LogPlan plan;
  // The console is emptied also when the file change leaves no project open; then no line follows.
  // With both a file and an audit change, the file's line comes before the audit's.
  if (has(changes, pj::FILE)) {
    plan.clear = true;
    if (open) plan.lines.push_back({std::string(file_key), "OK", {{"file", file}}});
  }
  // Dropping the report here makes the audit part below skip itself for a closed project, whatever
  // the caller passed.
  if (!open) report = nullptr;
  // The audit before a run that found nothing changed checked nothing anew: the line of the audit
  // it stands for is the last one already. The audit of a timetable the solver hands over says so,
  // so that its figures are not read as another count of the workbook as opened.
  if (has(changes, pj::AUDIT) && report) {
    const bool solved = has(changes, pj::SOLUTION) && has(changes, pj::ACTIVITY) && !has(changes, pj::DATA) &&
                        !has(changes, pj::FILE);
    const std::string level = report->errors() > 0 ? "ERROR" : report->warnings() > 0 ? "WARN" : "OK";
    core::Params figures;
    if (!nothing_to_place) figures.set("health", report->health());
    figures.set("errors", report->errors());
    figures.set("warnings", report->warnings());
    figures.set("infos", shown_infos(report));
    // Having nothing to place takes precedence over a solver's result, matching the figures above,
    // which then carry no health.
    const char* key = nothing_to_place ? "audit_view.log.audited_empty"
                      : solved         ? "audit_view.log.audited_solved"
                                       : "audit_view.log.audited";
    plan.lines.push_back({key, level, figures});
    const auto stale = report->with_code(pj::STALE_TIMETABLE_CODE);
    if (!stale.empty()) {
      const auto& params = stale.front().params;
      // contains() has to come before the lookup, because [] with a missing key is undefined on a
      // constant JSON object. A finding without a count is taken as 0 and so told as still
      // fitting.
      const core::ParamValue count = params.is_object() && params.contains("count") ? param_of(params["count"])
                                                                                    : core::ParamValue(0);
      // A timetable stored for other data whose every placement still fits counts nothing that fails.
      if (count.is_int() && count.as_int() == 0)
        plan.lines.push_back({"log.stale_fits", "WARN", {}});
      else
        plan.lines.push_back({"log.stale_placements", "WARN", {{"count", count}}});
    }
  }
  return plan;
}

namespace {

// The text key of what a timetable needs and the sheet does not hold, or none. The settings and
// the availability need no row of their own.
std::optional<std::string> lacks(const core::SchoolData& data, std::string_view sheet) {
  const auto none = [](const auto& list) { return list.empty(); };
  if (sheet == "periods") {
    // Breaks do not count: a sheet listing only breaks has rows but nowhere to put a lesson, so it
    // is reported like an empty one.
    if (std::none_of(data.periods.begin(), data.periods.end(), [](const auto& p) { return !p->is_break; }))
      return "audit_view.sheets.no_periods";
  } else if ((sheet == "teachers" && none(data.teachers)) || (sheet == "subjects" && none(data.subjects)) ||
             (sheet == "rooms" && none(data.rooms)) || (sheet == "sections" && none(data.sections)) ||
             (sheet == "lessons" && none(data.lessons))) {
    return "audit_view.sheets.no_rows";
  }
  return std::nullopt;
}

core::Params message_params(const at::AuditIssue& issue) {
  // The finding's message travels as its key and parameters, never as text: the log renders the
  // whole line in the language it is shown in. Key parameters keep their keys.
  const core::Params values =
      at::resolve_params(issue.params, [](std::string_view key, const core::Params&) { return std::string(key); });
  core::Params out{{"code", issue.code}, {"message_key", issue.message_key}};
  // A finding without named parameters still carries its code and message key.
  if (!issue.params.is_object()) return out;
  for (const auto& [name, value] : issue.params.items()) {
    // Resolved values are looked up without the "_key" ending but sent on under the full name:
    // "subject_key" is found as "subject" and leaves as "message.subject_key". The length test
    // keeps a bare "_key" from becoming an empty name. A parameter with no resolved value is left
    // out.
    const bool key = name.size() > 4 && name.ends_with("_key");
    if (const core::ParamValue* v = values.find(key ? name.substr(0, name.size() - 4) : name))
      out.set("message." + name, *v);
  }
  return out;
}

}  // namespace

// The order of the tests matters: a fix that was not applied never looks at `after`, which is why
// apply_fix may pass none there.
LogLine fix_line(const at::AuditIssue& issue, bool applied, const at::AuditReport* after) {
  if (!applied) return {"audit_view.log.not_fixed", "WARN", {{"code", issue.code}}};
  if (still_reported(after, issue)) return {"audit_view.log.still_open", "WARN", message_params(issue)};
  return {"audit_view.log.fixed", "OK", message_params(issue)};
}

// No value means there is nothing to log. `issue` is read again once the project's fix is done, so
// pass a copy, such as shown_issues gives, rather than a reference into the report.
std::optional<LogLine> apply_fix(pj::Project& project, const at::AuditIssue& issue, const at::Value& value) {
  if (project.solving()) return std::nullopt;
  // A finding from an older report may point at a row that has since moved: carry out only one the
  // present report still holds.
  if (!holds(project.is_open() ? project.report() : nullptr, issue)) return fix_line(issue, false, nullptr);
  const bool applied = project.apply_fix(issue, value);
  // The report is fetched afresh here; the one checked above describes the school before the fix.
  return fix_line(issue, applied, project.report());
}

// ---- the workbook cards --------------------------------------------------------------------------------

Cards cards(const pj::Project& project, const core::excel_aliases::ExcelAliases& aliases) {
  Cards c;
  const bool open = project.is_open();
  // Followed only where a project is open; every use below is guarded by `open`.
  const auto* result = project.result();

  // The file card.
  if (!open) {
    c.file_lines = {t("audit_view.file.none"), t("audit_view.file.none_hint"), "", ""};
  } else {
    const auto& data = *project.data();
    const auto languages = core::i18n::available_languages();
    // A language code without a catalogue is shown as the code itself.
    const auto* name = languages.find(result->source.language);
    const std::string language = name ? *name : result->source.language;
    // A workbook never saved (a demo school) has no time of saving to tell.
    const std::string saved =
        project.last_saved()
            ? t("audit_view.file.modified",
                {{"when", core::date_format::format(t("format.datetime"),
                                                    core::date_format::date_time(*project.last_saved()))}})
            : t("status.never_saved");
    c.file_lines = {file_name(project),
                    t("audit_view.file.contents", {{"teachers", static_cast<std::int64_t>(data.teachers.size())},
                                                   {"sections", static_cast<std::int64_t>(data.sections.size())},
                                                   {"lessons", static_cast<std::int64_t>(data.lessons.size())}}),
                    t("audit_view.file.language", {{"language", language}}),
                    saved};
  }

  // The sheets card: a 4 x 2 grid filled column by column.
  const std::string vocabulary = open ? result->source.language : core::i18n::current_language();
  // Rounded up, so an odd number of sheets still fits in two columns. With 4 rows, the sheet of
  // index 5 lands in row 1, column 1.
  const int rows = static_cast<int>((core::excel_schema::DATA_SHEETS.size() + 1) / 2);
  int i = 0;
  for (const auto key_view : core::excel_schema::DATA_SHEETS) {
    SheetCell cell;
    cell.key = std::string(key_view);
    const auto* source = open ? result->source.sheets.find(cell.key) : nullptr;
    // A tick means the sheet holds what a timetable needs of it, not only that it is there.
    const std::optional<std::string> lacking = source ? lacks(*project.data(), cell.key) : std::nullopt;
    // `lacking` can be set only when the sheet was found, so it must be tested before `source`;
    // otherwise a sheet without rows would get the tick. The icon, its colour and the tooltip
    // below test in the same order.
    cell.state = lacking ? SHEET_EMPTY : source ? SHEET_FOUND : open ? SHEET_MISSING : SHEET_NO_FILE;
    cell.name = t("audit_view.sheet_name." + cell.key);
    cell.icon = lacking ? "minus" : source ? "check-circle" : "x-circle";
    cell.icon_color = lacking ? "text_muted" : source ? "success" : open ? "danger" : "border";
    cell.name_color = source ? "text" : "text_muted";
    // A found sheet is named by its own title in the workbook; an absent one by its alias in the
    // workbook's language, or in the interface's while no project is open.
    cell.tooltip = lacking ? t(*lacking, {{"sheet", source->title}})
                   : source ? source->title
                            : aliases.sheets.alias(cell.key, vocabulary);
    cell.row = i % rows;
    cell.column = i / rows;
    c.sheets.push_back(std::move(cell));
    ++i;
  }

  // The timetable card: every line of it told from the one state of the timetable. A demo school is
  // never saved in place: nothing of it is stored.
  namespace ts = ui::views::timetable_state;
  const bool stored = open && project.path() && !project.demo();
  c.embedded_title = t(stored ? "audit_view.embedded.title" : "audit_view.embedded.title_unsaved");
  c.embedded_status = ts::status(project);
  const bool none = c.embedded_status == pj::TIMETABLE_NONE;
  const bool unchecked = c.embedded_status == ts::UNCHECKED;
  c.embedded_color = ts::is_fine(project) ? "success" : none ? "border" : "warning";
  c.embedded_first_color = none ? "text_muted" : c.embedded_color;
  c.embedded_lines[0] = sentence(project);
  // The hint's key is built from the status, so a new status needs its own
  // "audit_view.embedded.<status>_hint" text. The unchecked state is apart because its hint counts
  // the stored placements.
  c.embedded_lines[1] =
      unchecked ? tn("audit_view.embedded.unchecked_hint", static_cast<std::int64_t>(project.data()->placements.size()))
                : t("audit_view.embedded." + c.embedded_status + "_hint");
  if (!none && !unchecked) c.embedded_lines[2] = placed(project, "audit_view.embedded.placed");
  // The fourth line has two uses: a stale timetable tells how many placements were displaced, and
  // stays blank at 0; a checked one tells when it was solved, if that is recorded.
  if (c.embedded_status == pj::TIMETABLE_STALE) {
    if (const auto displaced = static_cast<std::int64_t>(project.displaced().size()); displaced > 0)
      c.embedded_lines[3] = tn("audit_view.embedded.displaced", displaced);
  } else if (!none && !unchecked && !project.data()->meta.solved_at.empty()) {
    c.embedded_lines[3] = t("audit_view.embedded.solved_at", {{"when", stored_time(project.data()->meta.solved_at)}});
  }
  // Asks the project's own status, and requires that there is something to place, so the solver is
  // not proposed for a school still lacking its basic entries.
  c.generate_wanted =
      open && project.timetable_status() == pj::TIMETABLE_NONE && !ui::views::timetable_state::first_to_enter(project);
  return c;
}

// ---- layout ------------------------------------------------------------------------------------------

std::optional<ArrangePlan> arrange_plan(int issues, bool clean, const std::optional<LayoutKey>& previous) {
  const bool many = issues > MIN_TABLE_ROWS;
  // Counts above the limit share the key -1, which no real count can equal: going from 12 findings
  // to 30 packs nothing again, while going from 8 to 9 does. The caller must keep the plan's key
  // and pass it back as `previous`.
  const LayoutKey key = many ? LayoutKey{-1, clean} : LayoutKey{issues, clean};
  if (previous && *previous == key) return std::nullopt;
  ArrangePlan plan;
  plan.key = key;
  plan.many = many;
  plan.bottom_propagates = !many;
  // In this arrangement the all-clear block stays unpacked even when `clean` is true. The table
  // asks for only a few rows and expands into the space left above the bottom area.
  if (many) {
    plan.bottom_at_foot = true;
    plan.tree_height = COMPACT_ROWS;
    plan.table_expands = true;
    return plan;
  }
  // With no findings the height stays unset, which leaves the table unpacked.
  if (issues > 0) plan.tree_height = issues;
  if (clean) {
    plan.clean_block = true;
    // The gap is needed only when the table stands above the block.
    plan.clean_pady_top = issues > 0 ? px(8) : 0;
  }
  return plan;
}

FitResult fit(const Measures& m) {
  FitResult r;
  // The log column gets a quarter of the page but never less than its header: a page 1000 wide
  // with a header of 180 gives 250.
  r.log_minsize = std::max<int>(m.log_header_width, static_cast<int>(core::numbers::floor_div(m.page_width, 4)));
  r.log_minsize_changed = r.log_minsize != m.log_minsize;
  const int gap = px(8);
  const int head = m.log_header_height + px(2);
  if (!m.many) {
    // With few findings the area keeps its natural height, so it is only measured and never
    // reported as changed.
    r.bottom_height = m.bottom_height;
  } else {
    const int row = m.table_row > 0 ? m.table_row : px(triage_table::ROW_HEIGHT);
    // The height left below the table's top once the fixed gaps are taken off; table and bottom
    // area share it.
    const int available = m.page_height - m.table_y - gap - 2 * px(4) - px(14);
    const int full = available - (m.issues + 1) * row;
    const int reduced = available - (MIN_TABLE_ROWS + 1) * row;
    const int wanted = m.chrome + COMPACT_ROWS * m.row;
    // The bottom area takes what the whole table leaves, if that suffices for its compact form.
    // Otherwise the table must scroll. Say 600 available, rows of 20, `wanted` 120: 12 findings
    // leave 600 - 13 * 20 = 340, which is used; 30 findings leave -20, so the area gets min(420,
    // 120) = 120. In a very low page `head` keeps the log's header visible.
    r.bottom_height = full >= wanted ? full : std::max(head, std::min(reduced, wanted));
    // Compared with the configured height, not the present one, which may not yet have followed
    // the last setting.
    r.bottom_height_changed = r.bottom_height != m.bottom_configured;
  }
  // A row height of 0 would divide by zero, so it gives no rows. The result can be negative when
  // the area is lower than the summary's chrome; that counts as compact below.
  r.rows = m.row > 0 ? static_cast<int>(core::numbers::floor_div(r.bottom_height - m.chrome, m.row)) : 0;
  r.tabbed = m.capacity_width < 3 * px(capacity_summary::LIST_WIDTH);
  r.compact = r.rows < capacity_summary::MIN_ROWS;
  // Capped from above only, so a negative row count passes through to the caller.
  r.shape_rows = std::min(r.rows, MAX_SUMMARY_ROWS);
  return r;
}

}  // namespace ui::views::import_audit
