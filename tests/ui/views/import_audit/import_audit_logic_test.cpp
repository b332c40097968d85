// The import-audit page without the display: toolbar states, the findings it lists and counts, the
// log lines of project changes and of fixes, the fixes themselves on a damaged workbook, the cards
// and the layout arithmetic.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/solver.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/import_audit/import_audit_logic.hpp"
#include "ui/widgets/log_logic.hpp"

namespace import_audit_logic_test {

using namespace ui::views::import_audit;
namespace at = core::audit_types;
namespace pj = core::project;

at::AuditIssue finding(std::string code, std::string severity, at::Value params = at::Value::object()) {
  at::AuditIssue issue;
  issue.code = std::move(code);
  issue.severity = std::move(severity);
  issue.message_key = "audit.x";
  issue.params = std::move(params);
  return issue;
}

struct English : ::testing::Test {
  void SetUp() override {
    core::i18n::set_language("en");
    ui::palette::set_scale(1.0);
  }
};

using ImportAuditModel = English;

TEST_F(ImportAuditModel, ButtonsFollowFileSolverAndDirtyFlag) {
  struct Case {
    bool open, solving, dirty;
    std::array<std::optional<bool>, 6> enabled;
    std::string save_style;
  };
  const std::vector<Case> cases{
      {false, false, false, {std::nullopt, true, true, false, false, false}, "secondary-outline"},
      {true, true, true, {std::nullopt, false, false, false, false, false}, "primary"},
      {true, false, true, {std::nullopt, true, true, true, true, true}, "primary"},
      {true, false, false, {std::nullopt, true, true, true, true, true}, "secondary-outline"},
  };
  for (const auto& c : cases) {
    const auto states = buttons(c.open, c.solving, c.dirty);
    for (std::size_t i = 0; i < states.size(); ++i) {
      EXPECT_EQ(states[i].name, BUTTONS[i]);
      EXPECT_EQ(states[i].enabled, c.enabled[i]) << BUTTONS[i] << " open=" << c.open << " solving=" << c.solving;
      EXPECT_EQ(states[i].style.has_value(), BUTTONS[i] == "save");
    }
    EXPECT_EQ(states[4].style, c.save_style);
  }
}

TEST_F(ImportAuditModel, HiddenFindingNeitherListedNorCountedButBlocksFigures) {
  at::AuditReport report;
  report.issues = {finding("AUD-W03", "warning"), finding("AUD-I01", "info"), finding("AUD-I04", "info")};
  PageModel m = page(true, false, false, &report);
  ASSERT_EQ(m.listed.size(), 2u);
  EXPECT_EQ(m.counters[2].count, 1);  // the report itself counts two
  EXPECT_EQ(m.counters[1].text, "1 warning");
  EXPECT_EQ(m.triage_count, "2 findings");
  EXPECT_FALSE(m.clean);
  EXPECT_FALSE(m.blocked);
  EXPECT_EQ(m.center_color, "warning");
  EXPECT_EQ(m.segments[0], (ui::widgets::Segment{97.0, ui::palette::TOKENS.warning}));

  // A structural error blocks the figures even when it is the only kind of finding left; the
  // feasibility errors do not.
  report.issues = {finding("AUD-E10", "error")};
  EXPECT_FALSE(page(true, false, false, &report).blocked);
  report.issues = {finding("AUD-E03", "error")};
  m = page(true, false, false, &report);
  EXPECT_TRUE(m.blocked);
  EXPECT_EQ(m.note, core::i18n::t("audit_view.solver_blocked"));
  EXPECT_EQ(m.note_color, "danger");

  // Only the language finding: clean, nothing listed, no info counted.
  report.issues = {finding("AUD-I04", "info")};
  m = page(true, false, false, &report);
  EXPECT_TRUE(m.clean);
  EXPECT_TRUE(m.listed.empty());
  EXPECT_EQ(m.counters[2].count, 0);
  EXPECT_EQ(m.center_value, "100%");

  // No project: nothing listed, no count, figures blocked, the note asks for a file.
  m = page(false, false, false, nullptr);
  EXPECT_TRUE(m.listed.empty());
  EXPECT_EQ(m.triage_count, "");
  EXPECT_TRUE(m.blocked);
  EXPECT_FALSE(m.clean);
  EXPECT_TRUE(m.segments.empty());
  EXPECT_EQ(m.note, core::i18n::t("audit_view.no_file"));
  EXPECT_EQ(m.note_color, "text_muted");
}

TEST_F(ImportAuditModel, LogLinesOfChanges) {
  at::AuditReport report;
  report.issues = {finding("AUD-W10", "warning", {{"count", 4}}), finding("AUD-W10", "warning", {{"count", 9}}),
                   finding("AUD-I04", "info")};
  const pj::Changes opened{std::string(pj::FILE), std::string(pj::AUDIT)};
  LogPlan plan = plan_log(opened, true, "school.xlsx", &report);
  EXPECT_TRUE(plan.clear);
  ASSERT_EQ(plan.lines.size(), 3u);  // loaded, audited, one stale line for both findings
  EXPECT_EQ(plan.lines[0], (LogLine{"activity.file_loaded", "OK", {{"file", "school.xlsx"}}}));
  EXPECT_EQ(plan.lines[1], (LogLine{"audit_view.log.audited",
                                    "WARN",
                                    {{"health", 94}, {"errors", 0}, {"warnings", 2}, {"infos", 0}}}));
  EXPECT_EQ(plan.lines[2], (LogLine{"log.stale_placements", "WARN", {{"count", 4}}}));
  // A timetable stored for other data that still fits whole counts no placement that fails.
  report.issues = {finding("AUD-W10", "warning", {{"count", 0}, {"placed", 2276}})};
  plan = plan_log(opened, true, "school.xlsx", &report);
  ASSERT_EQ(plan.lines.size(), 3u);
  EXPECT_EQ(plan.lines[2], (LogLine{"log.stale_fits", "WARN", {}}));

  report.issues = {finding("AUD-I04", "info")};
  plan = plan_log({std::string(pj::AUDIT)}, true, "school.xlsx", &report);
  EXPECT_FALSE(plan.clear);
  ASSERT_EQ(plan.lines.size(), 1u);
  EXPECT_EQ(plan.lines[0],
            (LogLine{"audit_view.log.audited", "OK", {{"health", 100}, {"errors", 0}, {"warnings", 0}, {"infos", 0}}}));
  // A school with nothing to place is audited without a health figure.
  plan = plan_log({std::string(pj::AUDIT)}, true, "school.xlsx", &report, true);
  ASSERT_EQ(plan.lines.size(), 1u);
  EXPECT_EQ(plan.lines[0], (LogLine{"audit_view.log.audited_empty", "OK", {{"errors", 0}, {"warnings", 0}, {"infos", 0}}}));

  // Closing clears without a line; a solver start or end writes nothing.
  plan = plan_log(opened, false, "", nullptr);
  EXPECT_TRUE(plan.clear);
  EXPECT_TRUE(plan.lines.empty());
  plan = plan_log({std::string(pj::SOLVER)}, true, "school.xlsx", &report);
  EXPECT_FALSE(plan.clear);
  EXPECT_TRUE(plan.lines.empty());
}

// From the opening of a workbook to its first timetable, the log writes one line per audit that
// checked something, each saying what it checked: the audit before the run, which found nothing
// changed, writes none, and the last line's figures are the page's.
TEST_F(ImportAuditModel, EachAuditLineSaysWhatItCheckedAndTheLastIsThePages) {
  test_support::TempDir dir;
  test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  pj::Project project;
  std::vector<LogLine> lines;
  const auto unsubscribe = project.subscribe([&](const pj::Changes& changes) {
    const LogPlan plan = plan_log(changes, project);
    if (plan.clear) lines.clear();
    lines.insert(lines.end(), plan.lines.begin(), plan.lines.end());
  });
  const auto keys = [&] {
    std::vector<std::string> out;
    for (const LogLine& line : lines) out.push_back(line.key);
    return out;
  };
  project.open_demo("basic", "en");
  EXPECT_EQ(keys(), (std::vector<std::string>{"activity.file_loaded", "audit_view.log.audited"}));
  // The workbook holds no timetable yet: a note says so.
  EXPECT_EQ(lines.back().params.find("infos")->as_int(), 1);
  project.audit_before_solve();
  EXPECT_EQ(keys().size(), 2u);
  core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 5);
  config.attempts = 1;
  project.begin_solve();
  project.apply_solution(core::solver::solve(*project.data(), config));
  project.end_solve();
  ASSERT_TRUE(project.has_timetable());
  EXPECT_EQ(keys(), (std::vector<std::string>{"activity.file_loaded", "audit_view.log.audited",
                                              "audit_view.log.audited_solved"}));
  const PageModel page_now = page(project);
  const core::Params& last = lines.back().params;
  EXPECT_EQ(last.find("errors")->as_int(), page_now.counters[0].count);
  EXPECT_EQ(last.find("warnings")->as_int(), page_now.counters[1].count);
  EXPECT_EQ(last.find("infos")->as_int(), page_now.counters[2].count);
  unsubscribe();
}

// The file line says how the workbook came: a new timetable is created, a save under another name is
// no opening.
TEST_F(ImportAuditModel, TheFileLineSaysHowTheWorkbookCame) {
  test_support::TempDir dir;
  pj::Project project;
  const pj::Changes opened{std::string(pj::FILE), std::string(pj::AUDIT)};
  project.new_timetable(dir / "new.pelantro.xlsx", "en", "School");
  EXPECT_EQ(plan_log(opened, project).lines.at(0),
            (LogLine{"audit_view.log.created", "OK", {{"file", "new.pelantro.xlsx"}}}));
  project.save_as(dir / "other.pelantro.xlsx");
  EXPECT_EQ(plan_log({std::string(pj::FILE), std::string(pj::SAVED)}, project).lines.at(0),
            (LogLine{"audit_view.log.saved_as", "OK", {{"file", "other.pelantro.xlsx"}}}));
  project.open(dir / "new.pelantro.xlsx");
  EXPECT_EQ(plan_log(opened, project).lines.at(0),
            (LogLine{"activity.file_loaded", "OK", {{"file", "new.pelantro.xlsx"}}}));
  const std::pair<const char*, const char*> ways[] = {{"activity.backup_restored", "audit_view.log.restored"},
                                                      {"activity.work_recovered", "audit_view.log.recovered"},
                                                      {"activity.solver_finished", "activity.file_loaded"}};
  for (const auto& [entry, line] : ways) EXPECT_EQ(file_line({pj::ActivityEntry{{}, entry, {}}}), line) << entry;
}

// A sheet's tick says it holds what a timetable needs of it: a new timetable's sheets are all
// there, but its lists hold no row and its school day no teaching period yet.
TEST_F(ImportAuditModel, TheSheetsOfANewTimetableAreThereButNotTickedUntilFilled) {
  test_support::TempDir dir;
  pj::Project project;
  project.new_timetable(dir / "new.pelantro.xlsx", "en", "School");
  std::map<std::string, std::string> states;
  for (const auto& s : cards(project, project.aliases()).sheets) states[s.key] = s.state;
  const auto data = *project.data();
  const auto empty = [](bool none) { return std::string(none ? SHEET_EMPTY : SHEET_FOUND); };
  EXPECT_EQ(states.at("periods"),
            empty(std::none_of(data.periods.begin(), data.periods.end(), [](const auto& p) { return !p->is_break; })));
  EXPECT_EQ(states.at("lessons"), empty(data.lessons.empty()));
  EXPECT_EQ(states.at("teachers"), empty(data.teachers.empty()));
  EXPECT_EQ(states.at("sections"), empty(data.sections.empty()));
  ASSERT_TRUE(data.lessons.empty()) << "a new timetable plans no class";
  EXPECT_EQ(states.at("config"), SHEET_FOUND);
  EXPECT_EQ(states.at("availability"), SHEET_FOUND);
  for (const auto& s : cards(project, project.aliases()).sheets) {
    if (s.state != SHEET_EMPTY) continue;
    EXPECT_NE(s.icon, "check-circle") << s.key;
    EXPECT_NE(s.icon_color, "success") << s.key;
    EXPECT_NE(s.tooltip.find("a timetable needs"), std::string::npos) << s.key;
  }
}

TEST_F(ImportAuditModel, FixLineTellsWhetherTheFindingIsGone) {
  at::AuditIssue issue = finding("AUD-E05", "error");
  issue.sheet = "teachers";
  issue.row = 3;
  issue.column = "max_periods_day";
  issue.params = {{"column_name_key", "excel.column.max_periods_day"}, {"value", 7}};
  at::AuditReport after;
  // The message goes as its key and parameters, key parameters with their keys.
  EXPECT_EQ(fix_line(issue, true, &after),
            (LogLine{"audit_view.log.fixed", "OK",
                     {{"code", "AUD-E05"}, {"message_key", "audit.x"},
                      {"message.column_name_key", "excel.column.max_periods_day"}, {"message.value", 7}}}));
  EXPECT_EQ(fix_line(issue, false, &after), (LogLine{"audit_view.log.not_fixed", "WARN", {{"code", "AUD-E05"}}}));
  // Another value that is still wrong: the same place is reported again, with another message.
  at::AuditIssue again = issue;
  again.params = {{"value", "x"}};
  after.issues = {again};
  EXPECT_EQ(fix_line(issue, true, &after).key, "audit_view.log.still_open");
  after.issues[0].row = 4;
  EXPECT_EQ(fix_line(issue, true, &after).key, "audit_view.log.fixed");
}

TEST_F(ImportAuditModel, ArrangePlans) {
  auto eight = arrange_plan(8, false, std::nullopt);
  ASSERT_TRUE(eight);
  EXPECT_FALSE(eight->many);
  EXPECT_EQ(eight->tree_height, 8);
  EXPECT_TRUE(eight->bottom_propagates);
  EXPECT_FALSE(eight->bottom_at_foot);

  auto nine = arrange_plan(9, false, eight->key);
  ASSERT_TRUE(nine);
  EXPECT_TRUE(nine->many);
  EXPECT_EQ(nine->key, (LayoutKey{-1, false}));
  EXPECT_EQ(nine->tree_height, COMPACT_ROWS);
  EXPECT_TRUE(nine->table_expands);
  EXPECT_TRUE(nine->bottom_at_foot);
  EXPECT_FALSE(nine->bottom_propagates);
  EXPECT_FALSE(arrange_plan(12, false, nine->key));  // the same arrangement: nothing packed again
  // Many findings hide the all-clear block even when clean.
  EXPECT_FALSE(arrange_plan(12, true, nine->key)->clean_block);

  auto clean = arrange_plan(0, true, std::nullopt);
  EXPECT_FALSE(clean->tree_height);
  EXPECT_TRUE(clean->clean_block);
  EXPECT_EQ(clean->clean_pady_top, 0);
  auto not_clean = arrange_plan(0, false, clean->key);
  EXPECT_FALSE(not_clean->tree_height);
  EXPECT_FALSE(not_clean->clean_block);
  auto three = arrange_plan(3, true, not_clean->key);
  EXPECT_EQ(three->tree_height, 3);
  EXPECT_TRUE(three->clean_block);
  EXPECT_EQ(three->clean_pady_top, 8);
}

TEST_F(ImportAuditModel, FitBottomAreaAndSummaryShape) {
  struct Case {
    int page_height, bottom, rows;
    bool compact;
  };
  for (const auto& c : std::vector<Case>{{1200, 466, 17, false}, {800, 144, 3, false}, {500, 54, -2, true},
                                         {400, 30, -3, true}}) {
    Measures m;
    m.page_width = 1000;
    m.page_height = c.page_height;
    m.table_y = 200;
    m.issues = 20;
    m.many = true;
    m.bottom_configured = 54;
    m.log_header_width = 200;
    m.log_header_height = 28;
    m.capacity_width = 700;
    m.chrome = 78;
    m.row = 22;
    const FitResult r = fit(m);
    EXPECT_EQ(r.bottom_height, c.bottom) << c.page_height;
    EXPECT_EQ(r.bottom_height_changed, c.bottom != 54) << c.page_height;
    EXPECT_EQ(r.rows, c.rows) << c.page_height;
    EXPECT_EQ(r.compact, c.compact) << c.page_height;
    EXPECT_EQ(r.shape_rows, c.rows) << c.page_height;
    EXPECT_TRUE(r.tabbed);
  }
  Measures m;
  m.page_width = 1000;
  m.log_header_width = 200;
  m.bottom_height = 300;
  m.chrome = 78;
  m.row = 22;
  m.capacity_width = 990;
  FitResult r = fit(m);
  EXPECT_EQ(r.log_minsize, 250);
  EXPECT_TRUE(r.log_minsize_changed);
  EXPECT_EQ(r.bottom_height, 300);  // a short list leaves the bottom area's height alone
  EXPECT_FALSE(r.bottom_height_changed);
  EXPECT_FALSE(r.tabbed);
  m.page_width = 600;
  m.log_minsize = 200;
  m.bottom_height = 78 + 22 * 60;
  r = fit(m);
  EXPECT_EQ(r.log_minsize, 200);
  EXPECT_FALSE(r.log_minsize_changed);
  EXPECT_EQ(r.shape_rows, MAX_SUMMARY_ROWS);
}

TEST_F(ImportAuditModel, CardsWithoutProject) {
  pj::Project project;
  const Cards c = cards(project, project.aliases());
  EXPECT_EQ(c.file_lines[0], core::i18n::t("audit_view.file.none"));
  EXPECT_EQ(c.file_lines[2], "");
  ASSERT_EQ(c.sheets.size(), 8u);
  for (const auto& s : c.sheets) {
    EXPECT_EQ(s.state, SHEET_NO_FILE);
    EXPECT_EQ(s.icon_color, "border");
  }
  EXPECT_EQ(c.sheets[4].key, "rooms");
  EXPECT_EQ(c.sheets[4].row, 0);
  EXPECT_EQ(c.sheets[4].column, 1);
  EXPECT_EQ(c.sheets[4].tooltip, "Classrooms");
  EXPECT_EQ(c.embedded_status, "none");
  EXPECT_EQ(c.embedded_color, "border");
  EXPECT_EQ(c.embedded_lines[0], core::i18n::t("timetable.none"));
  EXPECT_FALSE(c.generate_wanted);
}

// The basic demo, saved, with three faults written by another program: a teacher without contract
// periods (a warning with a value to use), a word for a number and an unknown room (errors).
struct DamagedWorkbook : English {
  test_support::TempDir dir;
  std::filesystem::path path = dir / "school.xlsx";

  void SetUp() override {
    English::SetUp();
    auto r = test_support::run_dev({"project", "--demo", "basic", "--save-copy", path.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb['Teachers']['H2'] = None
wb['Teachers']['D3'] = 'four'
wb['Class plan']['G2'] = 'NO_SUCH_ROOM'
wb.save(sys.argv[1])
)",
                                 {path.string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  static const at::AuditIssue* find(const pj::Project& project, std::string_view code) {
    for (const auto& issue : project.report()->issues)
      if (issue.code == code) return &issue;
    return nullptr;
  }
};

TEST_F(DamagedWorkbook, FixesFromTheTableAreUndoableAndSaved) {
  pj::Project project;
  project.open(path);
  const PageModel before = page(project);
  EXPECT_TRUE(before.blocked);
  ASSERT_TRUE(find(project, "AUD-W01") && find(project, "AUD-E04") && find(project, "AUD-E05"));

  const at::AuditIssue w01 = *find(project, "AUD-W01");
  auto line = apply_fix(project, w01);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->key, "audit_view.log.fixed");
  EXPECT_EQ(line->level, "OK");
  // The line, shown after a language switch, is whole in the new language: the finding's message
  // with its sheet and column names too.
  const ui::widgets::LogEntry entry{ui::widgets::local_now(), line->level, line->key, line->params, {}};
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    EXPECT_EQ(ui::widgets::entry_message(entry),
              core::i18n::t("audit_view.log.fixed", {{"code", "AUD-W01"}, {"message", at::render(w01)}}))
        << language;
  }
  core::i18n::set_language("en");
  EXPECT_TRUE(project.dirty());
  EXPECT_FALSE(find(project, "AUD-W01"));

  // The finding came from the report before the fix: applying it again is refused and changes nothing.
  const auto data_after_fix = *project.data();
  line = apply_fix(project, w01);
  EXPECT_EQ(line->key, "audit_view.log.not_fixed");
  EXPECT_EQ(*project.data(), data_after_fix);

  ASSERT_TRUE(project.undo_data());
  ASSERT_TRUE(find(project, "AUD-W01"));
  pj::Project fresh;
  fresh.open(path);
  EXPECT_EQ(*project.data(), *fresh.data());

  const at::AuditIssue e04 = *find(project, "AUD-E04");
  ASSERT_TRUE(e04.fix && !e04.fix->options.empty());
  const std::string room = e04.fix->options.front();
  const auto e04_line = apply_fix(project, e04, room);
  ASSERT_TRUE(e04_line);
  EXPECT_EQ(e04_line->key, "audit_view.log.fixed");
  // Rendered again after the switch, as the findings table renders the finding itself.
  const ui::widgets::LogEntry e04_entry{ui::widgets::local_now(), "OK", e04_line->key, e04_line->params, {}};
  core::i18n::set_language("es");
  const std::string spanish = ui::widgets::entry_message(e04_entry);
  EXPECT_EQ(spanish, core::i18n::t("audit_view.log.fixed", {{"code", "AUD-E04"}, {"message", at::render(e04)}}));
  core::i18n::set_language("en");
  EXPECT_NE(ui::widgets::entry_message(e04_entry), spanish);

  // A value that is still no number leaves the finding where it was.
  const at::AuditIssue e05 = *find(project, "AUD-E05");
  EXPECT_EQ(apply_fix(project, e05, "five")->key, "audit_view.log.still_open");
  const at::AuditIssue e05_again = *find(project, "AUD-E05");
  EXPECT_EQ(apply_fix(project, e05_again, " 5 ")->key, "audit_view.log.fixed");
  EXPECT_EQ(project.report()->errors(), 0);
  EXPECT_FALSE(page(project).blocked);

  // Solving: nothing happens.
  project.begin_solve();
  EXPECT_FALSE(apply_fix(project, *find(project, "AUD-W01")));
  project.end_solve();

  project.save();
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
v = wb['Teachers']['D3'].value
print(wb['Class plan']['G2'].value, type(v).__name__, v)
)",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, room + " int 5\n");
}

TEST_F(DamagedWorkbook, FixOfAFileChangedOnDiskThrows) {
  pj::Project project;
  project.open(path);
  const auto r = test_support::run_python("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "wb['Teachers']['B5'] = 'Renamed'\nwb.save(sys.argv[1])\n",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const at::AuditIssue w01 = *find(project, "AUD-W01");
  EXPECT_THROW(apply_fix(project, w01), pj::WorkbookChangedError);
}

TEST_F(DamagedWorkbook, CardsAndDevCommand) {
  pj::Project project;
  project.open(path);
  const Cards c = cards(project, project.aliases());
  EXPECT_EQ(c.file_lines[0], "school.xlsx");
  EXPECT_EQ(c.file_lines[2], "Language: English");
  for (const auto& s : c.sheets) EXPECT_EQ(s.state, SHEET_FOUND) << s.key;
  EXPECT_TRUE(c.generate_wanted);

  auto r = test_support::run_dev({"audit", path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto audit_json = nlohmann::json::parse(r.out);
  std::vector<std::string> expected;
  for (const auto& f : audit_json["findings"])
    if (f["code"] != "AUD-I04") expected.push_back(f["code"]);
  r = test_support::run_dev({"audit-page", path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto page_json = nlohmann::json::parse(r.out);
  std::vector<std::string> listed;
  for (const auto& row : page_json["rows"]) listed.push_back(row["code"]);
  EXPECT_EQ(listed, expected);
  for (const char* code : {"AUD-E04", "AUD-E05", "AUD-W01"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), code), listed.end()) << code;
  EXPECT_EQ(page_json["blocked"], true);
  EXPECT_EQ(page_json["clean"], false);
  EXPECT_EQ(page_json["cards"]["sheets"].size(), 8u);
}

// The timetable card tells one state on every line: a demo stores nothing, a saved timetable matches
// its data, an unplaced block makes it incomplete (not green), and a word in a number column leaves
// the stored placements unchecked rather than both stale and matching, with "0 of 0" placed.
TEST_F(English, TheTimetableCardTellsOneStateOnEveryLine) {
  test_support::TempDir dir;
  const auto solved = dir / "solved.xlsx", damaged = dir / "damaged.xlsx";
  auto r = test_support::run_dev(
      {"project", "--demo", "basic", "--solve", "--mode", "fast", "--save-copy", solved.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::filesystem::copy_file(solved, damaged);
  r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb['Teachers']['D3'] = 'four'
wb.save(sys.argv[1])
)",
                               {damaged.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto t = [](const char* key) { return core::i18n::t(key); };

  pj::Project project;
  project.open_demo("basic", "en");
  Cards c = cards(project, project.aliases());
  EXPECT_EQ(c.embedded_title, t("audit_view.embedded.title_unsaved"));
  EXPECT_EQ(c.embedded_status, "none");

  project.open(solved);
  ASSERT_EQ(project.placed_blocks(), 40);
  c = cards(project, project.aliases());
  EXPECT_EQ(c.embedded_title, t("audit_view.embedded.title"));
  EXPECT_EQ(c.embedded_status, "current");
  EXPECT_EQ(c.embedded_color, "success");
  EXPECT_EQ(c.embedded_lines[0], t("timetable.current"));
  EXPECT_EQ(c.embedded_lines[1], t("audit_view.embedded.current_hint"));
  EXPECT_EQ(c.embedded_lines[2], "40 of 40 blocks placed");

  const std::string block = project.placements().front()->block_id;
  ASSERT_TRUE(project.apply_edit(*core::manual_edit::unassign_action(
                                     block, [&](const std::string& b) { return project.snapshot(b); }))
                  .applied());
  c = cards(project, project.aliases());
  EXPECT_EQ(c.embedded_status, "incomplete");
  EXPECT_EQ(c.embedded_color, "warning");
  EXPECT_EQ(c.embedded_lines[0], "One block is not placed yet.");
  EXPECT_EQ(c.embedded_lines[2], "39 of 40 blocks placed");

  project.open(damaged);
  ASSERT_GT(project.error_count(), 0);
  c = cards(project, project.aliases());
  EXPECT_EQ(c.embedded_status, "unchecked");
  EXPECT_EQ(c.embedded_color, "warning");
  EXPECT_EQ(c.embedded_lines[0], t("timetable.unchecked"));
  EXPECT_EQ(c.embedded_lines[1], core::i18n::tn("audit_view.embedded.unchecked_hint", 40));
  EXPECT_EQ(c.embedded_lines[2], "");
  EXPECT_EQ(c.embedded_lines[3], "");
  EXPECT_EQ(ui::views::timetable_state::short_text(project), t("timetable.unchecked_short"));
}

}  // namespace import_audit_logic_test
