// The school-day screen's decisions against real projects on workbooks written by the tests: cell
// values and the one write road, the question, failures, the foot, closed periods, the level
// choice, the problems' order, project notifications, the recess-scheme blocker and the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/audit/audit_feasibility.hpp"
#include "core/base/logging.hpp"
#include "core/catalog/recesses.hpp"
#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/support/support.hpp"
#include "ui/views/school_day/school_day_logic.hpp"

namespace ui::views::school_day {
// Checks read as text in failures.
void PrintTo(const Check& check, std::ostream* os) { *os << "(" << check.text << ", " << check.passed << ")"; }
}  // namespace ui::views::school_day

namespace school_day_logic_test {

namespace day_model = core::school_day;
namespace sdp = ui::views::school_day;
using core::EntityType;
using core::Level;
using core::i18n::t;
using core::i18n::tn;
using core::school_day::Draft;
using core::school_day::Problem;

// Records what the screen asks of its view; answers the question as told.
struct FakeDayPort : sdp::Port {
  // Questions are declined unless a test sets this. A write that puts a question nobody expected
  // then returns false, so it shows up as a failed EXPECT_TRUE and is not quietly accepted.
  bool answer = false;
  std::vector<std::string> questions, informed;
  // Nothing resets these counters, not even a second open() in the same test. Tests that have
  // already opened or edited something take a copy first and compare the difference, as with fills
  // and reloads below.
  int changed_outside_calls = 0, after_edit_calls = 0, fills = 0, reloads = 0;
  // Takes one entry per changed_outside() call: whether the presenter was busy at that moment. It
  // has to be sampled inside the call, because the tests expect busy() to be false again once the
  // edit has returned.
  std::vector<bool> busy_when_changed_outside;
  // What the view would do on hearing that the file changed, such as reloading the project. Left
  // empty, the call is just counted and the project stays as it was.
  std::function<void()> on_changed_outside;
  // Not owned. The presenter takes the port by reference, so the port exists first and open() sets
  // this link back afterwards. While it is null, the busy state is recorded as false.
  const sdp::SchoolDayPresenter* screen = nullptr;

  // The question is logged before the answer is given, so a test can compare its text whether it
  // was accepted or declined.
  bool confirm(const std::string& message) override {
    questions.push_back(message);
    return answer;
  }
  // The busy state is recorded before the handler runs. The handler may reload the project, and a
  // sample taken after it would tell of a later moment.
  void changed_outside() override {
    ++changed_outside_calls;
    busy_when_changed_outside.push_back(screen && screen->busy());
    if (on_changed_outside) on_changed_outside();
  }
  void after_data_edit() override { ++after_edit_calls; }
  void inform(const std::string& text) override { informed.push_back(text); }
  void fill() override { ++fills; }
  // Counts the request and does nothing more: it does not call reload_plan() or refresh_levels()
  // as a view would. Tests that need their results, or the level they drop, call them directly.
  void reload() override { ++reloads; }

  // The generate dialog's answer (none: cancelled) and the prefills and titles it was given.
  std::function<std::optional<sdp::Setting>(const sdp::Setting&, const ui::views::generate_periods::Preview&)> generate;
  // Filled on every request, cancelled or not, so its size tells how often the dialog was opened.
  // A test uses that to show that a refused template never got as far as asking.
  std::vector<sdp::Setting> prefills;
  std::optional<sdp::Setting> ask_generate(const std::string&, const sdp::Setting& setting,
                                           const ui::views::generate_periods::Preview& preview) override {
    // The setting is stored before the answer is worked out. The answer function gets the live
    // preview callback, so a test can call it from inside the dialog as the real one would while
    // the user types.
    prefills.push_back(setting);
    return generate ? generate(setting, preview) : std::nullopt;
  }
  // The level-groups dialog's answer, and what it offered and preselected.
  std::optional<sdp::Grouping> grouping;
  std::vector<std::pair<sdp::Levels, sdp::Grouping>> groups_asked;
  std::optional<sdp::Grouping> ask_groups(const sdp::Levels& levels, const sdp::Grouping& current) override {
    // Logged before answering, so a cancelled dialog counts as well. With no grouping set, the
    // nullopt returned here is the cancel.
    groups_asked.emplace_back(levels, current);
    return grouping;
  }
};

// The order number is taken as given and not compared with the times. An empty label means the
// program names the period. The levels are left empty, which means every level; tests that need a
// period of one level build core::Period themselves.
core::Ref<core::Period> day_period(std::string id, std::int64_t order, std::string start, std::string end,
                               bool is_break = false, std::string label = "") {
  return core::make_ref(core::Period{.id = std::move(id), .order = order, .label = std::move(label),
                                     .start_time = std::move(start), .end_time = std::move(end),
                                     .is_break = is_break});
}

// Every section made here has the homeroom R1 and the same grade and section name. Tests that
// weigh room use must give a second section its own room, and tests that name grades in a question
// must pass a short name.
core::Ref<core::Section> day_section(std::string id, Level level, std::string short_name = "") {
  return core::make_ref(core::Section{.id = std::move(id), .level = level, .grade_name = "Grade", .section = "A",
                                      .homeroom_id = "R1", .short_name = std::move(short_name)});
}

// Five school days; P1 08:00-08:45, P2 to 09:30, a recess to 09:50, P3 to 10:35; one primary grade.
core::SchoolData day_school() {
  // Many tests address these rows by position: 0 is P1, 1 is P2, 2 is the break and 3 is P3.
  // Inserting a row before the end would shift the indices they pass to set_value() and the erase
  // of periods.begin() + 2. There are no lessons, so editing this day has none to shelve.
  core::SchoolData data;
  data.config.school_name = "Escuela";
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  data.periods = {day_period("P1", 1, "08:00", "08:45"), day_period("P2", 2, "08:45", "09:30"),
                  day_period("REC_1", 3, "09:30", "09:50", true, "Snack"), day_period("P3", 4, "09:50", "10:35")};
  data.rooms = {core::make_ref(core::Room{.id = "R1", .name = "Room 1", .abbreviation = "R1"})};
  // A single section makes a school of one level, where recesses cannot differ per level and no
  // level choice is shown. Tests of those features add a lower secondary section.
  data.sections = {day_section("S1", Level::PRIMARY)};
  return data;
}

// Each test gets its own folder, project, port and presenter, and works on a real workbook file.
// Results are judged on three sides: what the presenter shows (rows, problems, draft), what the
// project holds (stored, depth) and what the view was asked (port).
class SchoolDayScreen : public ::testing::Test {
 protected:
  // The interface language is shared by the whole process and one test switches it to Spanish.
  // Setting it here, and not in TearDown, gives every test of this fixture English whatever ran
  // before it.
  void SetUp() override {
    core::logging::set_stderr_enabled(false);
    core::i18n::set_language("en");
  }
  // The switch is global too, so it is turned back on for tests of other fixtures in the same
  // program.
  void TearDown() override { core::logging::set_stderr_enabled(true); }

  // Writes the data as a workbook and opens that file, so the tests also pass through writing and
  // reading. A second call replaces the file and the presenter, which drops the draft, the chosen
  // level and the groups, while the port and its records carry on. The language is the workbook's
  // own and does not touch the interface's.
  void open(const core::SchoolData& data, const char* language = "en") {
    path = dir.path() / "school.pelantro.xlsx";
    core::excel_io::create_workbook(data, path, language);
    project.open(path);
    screen = std::make_unique<sdp::SchoolDayPresenter>(project, port);
    port.screen = screen.get();
  }
  // The project's count of edit batches, used as the measure of writing: unchanged means nothing
  // was written, one more means a single undo step. An undo takes its batch off the count again.
  std::size_t depth() const { return project.batches().size(); }
  // The day as the project holds it. screen->rows() gives the draft instead while one is held, so
  // comparing the two tells a held edit from a written one.
  std::vector<Draft> stored() const { return day_model::drafts(*project.data()); }

  // The order of these members matters. data_dir is built from dir, so dir must come before it.
  // The presenter refers to the project and the port, so it is declared last and destroyed first.
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  std::filesystem::path path;
  core::project::Project project;
  FakeDayPort port;
  std::unique_ptr<sdp::SchoolDayPresenter> screen;
};

// A period name is one line: what is typed or pasted has its tabs and line breaks as blanks; a
// stored name left as the editor showed it writes nothing, whatever it holds.
TEST_F(SchoolDayScreen, NamesAreOneLineAndAnUntouchedNameIsNoEdit) {
  core::SchoolData data = day_school();
  // Puts a line break into the stored label itself, which typing cannot do since typed names are
  // cleaned. This is the case where cleaning and comparing could be done in the wrong order.
  data.periods[1] = day_period("P2", 2, "08:45", "09:30", false, "Line one\nLine two");
  open(data);
  EXPECT_TRUE(screen->set_value(0, "name", " First\tperiod\r\nmorning\u2028 "));
  // The tab becomes one blank, the CR LF pair also just one, and the line separator U+2028 at the
  // end goes with the blanks around the name.
  EXPECT_EQ(stored()[0].label, "First period morning");
  const std::size_t before = depth();
  ASSERT_EQ(screen->editor_text(screen->rows()[1], 1, "name"), "Line one\nLine two");
  // The typed text has to be compared with what the editor showed before it is cleaned. Cleaned
  // first, it would be "Line one Line two", differ from the stored label and be written as an edit
  // the user never made.
  EXPECT_FALSE(screen->set_value(1, "name", "Line one\nLine two"));
  EXPECT_EQ(stored()[1].label, "Line one\nLine two");
  EXPECT_EQ(depth(), before);
  // Once the text differs it is cleaned as a whole, so the old line break becomes a blank along
  // with the change.
  EXPECT_TRUE(screen->set_value(1, "name", "Line one\nLine three"));
  EXPECT_EQ(stored()[1].label, "Line one Line three");
}

TEST_F(SchoolDayScreen, TypedTimesAreReadWrittenOrHeld) {
  open(day_school());
  struct Case {
    const char* what;
    std::string column, text;
    bool written;
    std::string start, end;  // P1 afterwards
  };
  // The cases run on one day and build on each other: 0830 in the second sets the end that 8:30 in
  // the third already finds, so that one writes nothing. The length moves the end and leaves the
  // start alone: 07:30 plus 45 minutes is 08:15.
  const Case cases[] = {
      {"a point for the colon", "start", "7.30", true, "07:30", "08:45"},
      {"four digits", "end", "0830", true, "07:30", "08:30"},
      {"the time it already has", "end", "8:30", false, "07:30", "08:30"},
      {"a length", "minutes", "45", true, "07:30", "08:15"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen->set_value(0, c.column, c.text), c.written) << c.what;
    EXPECT_EQ(stored()[0].start, c.start) << c.what;
    EXPECT_EQ(stored()[0].end, c.end) << c.what;
  }
  // Four cases, three writes: the time P1 already had leaves no undo step.
  EXPECT_EQ(depth(), 3u);

  // An unreadable start is held as typed, marked, and nothing is written.
  EXPECT_FALSE(screen->set_value(0, "start", " 25:00 "));
  // From here the presenter holds a draft. The text is kept without its outer blanks but otherwise
  // as typed, so the user can correct it, and the mark names the row and the column at fault.
  ASSERT_TRUE(screen->draft());
  EXPECT_EQ(screen->rows()[0].start, "25:00");
  EXPECT_EQ(screen->bad(), (sdp::Marks{{0, "start"}}));
  EXPECT_EQ(screen->problems().at(0).kind, sdp::BAD_TIME);
  EXPECT_EQ(depth(), 3u);
  // A length on a marked row is refused; a readable start then writes the day.
  EXPECT_FALSE(screen->set_value(0, "minutes", "30"));
  // An hour alone reads as the full hour, 07:00. With the last mark gone the held day has no
  // problem left, so this one edit both clears the draft and writes it.
  EXPECT_TRUE(screen->set_value(0, "start", "7"));
  EXPECT_FALSE(screen->draft());
  EXPECT_TRUE(screen->bad().empty());
  EXPECT_EQ(stored()[0].start, "07:00");
  EXPECT_EQ(depth(), 4u);
}

TEST_F(SchoolDayScreen, LengthsSaturateAndNonsenseIsRefused) {
  open(day_school());
  // From 09:50 both lengths run past midnight, so the end stops at 23:59, the last minute of the
  // day. The second number is too large for a 64-bit integer, so reading it must saturate and not
  // overflow.
  for (const char* text : {"2000", "99999999999999999999"}) {
    EXPECT_TRUE(screen->set_value(3, "minutes", text)) << text;
    EXPECT_EQ(stored()[3].end, "23:59") << text;
    // Puts the end back to 10:35. Without it the second length would lead to the 23:59 already
    // stored, count as no edit and return false.
    screen->undo();
  }
  const std::size_t before = depth();
  // read_length() hands negative numbers back, as the end of this test shows, so turning down "-5"
  // is up to set_value(). The others include text that a lenient number parser might read in part,
  // such as "1.5" and "4_5".
  for (const char* text : {"0", "-5", "abc", "1.5", "", "4_5"}) {
    const int fills = port.fills;
    EXPECT_FALSE(screen->set_value(3, "minutes", text)) << text;
    EXPECT_EQ(port.fills, fills + 1) << text << ": the cell shows its old value again";
  }
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(sdp::read_length(" \u0664\u0665 "), 45);  // Arabic-Indic digits
  EXPECT_EQ(sdp::read_length("+20"), 20);
  // Limited to one day in minutes, 24 times 60, with the sign kept.
  EXPECT_EQ(sdp::read_length("-99999999999999999999"), -1440);
}

TEST_F(SchoolDayScreen, BreakToggleRenamesOnlyAutomaticAndStandardNames) {
  core::SchoolData data = day_school();
  // Adds a break that bears the standard break text and a period whose name is the automatic one.
  // P4 is the fourth teaching period, so "Period 4" is just what the program would call it and
  // counts as automatic although it is stored.
  data.periods.push_back(day_period("REC_2", 5, "10:35", "10:50", true, t("matrix.break_label")));
  data.periods.push_back(day_period("P4", 6, "10:50", "11:35", false, "Period 4"));
  open(data);
  struct Case {
    const char* what;
    int index;
    bool is_break;
    std::string label;
  };
  const Case cases[] = {
      {"a period with its automatic name becomes an unnamed break", 5, true, ""},
      {"a break with the standard name becomes an unnamed period", 4, false, ""},
      {"a break with its own name keeps it", 2, false, "Snack"},
  };
  for (const Case& c : cases) {
    const std::vector<Draft> rows = screen->rows();
    // The id is taken before the toggle and the row looked up by it afterwards, so the case does
    // not depend on where the row stands in the written day.
    const std::string id = *rows[static_cast<std::size_t>(c.index)].id;
    EXPECT_TRUE(screen->set_value(c.index, "break", std::nullopt)) << c.what;
    const auto after = stored();
    const auto it = std::find_if(after.begin(), after.end(), [&](const Draft& r) { return r.id == id; });
    ASSERT_NE(it, after.end()) << c.what;
    EXPECT_EQ(it->is_break, c.is_break) << c.what;
    // Written labels are renewed: an empty automatic name comes back as the numbered one.
    if (c.label.empty())
      EXPECT_TRUE(day_model::is_auto_label(it->label) || it->label == t("school_day.label.break")) << c.what << ": " << it->label;
    else
      EXPECT_EQ(it->label, c.label) << c.what;
  }
}

TEST_F(SchoolDayScreen, UnreadableTimesAreNeverWrittenWhateverTheCallerMarks) {
  open(day_school());
  EXPECT_FALSE(screen->set_value(3, "end", "9:5"));
  ASSERT_TRUE(screen->draft());
  const std::size_t before = depth();
  // A caller that passes no marks (changing a row's levels, adding a period) keeps the draft.
  EXPECT_FALSE(screen->submit(screen->rows()));
  EXPECT_TRUE(screen->draft());
  // submit() was given no marks, yet the mark is still there: the presenter finds the unreadable
  // time itself and does not rely on the caller to report it.
  EXPECT_EQ(screen->bad(), (sdp::Marks{{3, "end"}}));
  EXPECT_EQ(depth(), before);

  // An empty day is a draft too, not the stored day, with the no-teaching sentence in the foot.
  EXPECT_FALSE(screen->submit({}));
  // The draft must be told apart from "no draft" by its presence and not by its size. If an empty
  // draft counted as none, rows() would fall back to the stored day and the user's removal of the
  // last row would seem to be ignored.
  ASSERT_TRUE(screen->draft());
  EXPECT_TRUE(screen->rows().empty());
  const auto problems = screen->problems();
  EXPECT_EQ(screen->foot(screen->rows(), problems).problem,
            t("school_day.problem.no_teaching", {{"level", t("level.primary")}}));
  EXPECT_EQ(depth(), before);
  screen->discard();
  EXPECT_EQ(screen->rows(), stored());
}

TEST_F(SchoolDayScreen, ProblemsListTheModelsFirstThenTheUnreadableTimes) {
  open(day_school());
  std::vector<Draft> rows = stored();
  rows[1].start = "08:30";  // P2 overlaps P1
  rows[3].end = "abc";
  EXPECT_FALSE(screen->submit(rows, std::nullopt, sdp::Marks{{3, "end"}}));
  const sdp::Problems problems = screen->problems();
  // Collects the problems in the order in which they are walked. An overlap is reported on both
  // rows it concerns, so moving P2 to 08:30 gives one entry for row 0 and one for row 1.
  std::vector<std::pair<int, std::string>> order;
  for (const auto& [index, problem] : problems) order.emplace_back(index, problem.kind);
  EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{0, "overlap"}, {1, "overlap"}, {3, "bad_time"}}));
  // The unreadable row stands in as 00:00-00:01 for every level: a row over midnight overlaps it.
  rows.push_back({std::nullopt, "Night", "00:00", "00:30"});
  // Problems can be asked for rows that are not the draft: the night row exists just in this local
  // copy, at index 4.
  const sdp::Problems more = screen->problems(rows);
  EXPECT_EQ(more.at(4).kind, day_model::OVERLAP);
  EXPECT_EQ(more.at(4).other, 3);
  // The night row names row 3 as the one it overlaps, but row 3 itself still reports its
  // unreadable time, which is what the user has to correct first.
  EXPECT_EQ(more.at(3).kind, sdp::BAD_TIME);
}

TEST_F(SchoolDayScreen, TheQuestionNamesGradesPinnedAvailabilityAndBlocks) {
  core::SchoolData data = day_school();
  data.sections = {day_section("S7A", Level::PRIMARY, "7A"), day_section("S7B", Level::PRIMARY, "7B"),
                   day_section("S8A", Level::PRIMARY, "8A")};
  open(data);
  // The text is made from a Change filled in by hand, so the counts need not match anything in the
  // workbook. The sections must be real, though, because their short names appear in the sentence.
  day_model::Change c;
  for (int i = 0; i < 12; ++i) c.shelved.insert("L" + std::to_string(i) + "#1");
  c.pinned = {"L0#1", "L1#1"};
  c.grades = {"S7A", "S7B", "S8A"};
  // With three grades the first two are named and the rest counted, 3 - 2 = 1. The twelve classes
  // include the two pinned ones, which get a line of their own.
  EXPECT_EQ(screen->leaving_text(c),
            tn("school_day.leave.classes", 12,
               {{"grades", tn("school_day.leave.grades_more", 1, {{"first", "7A"}, {"second", "7B"}})}}) +
                "\n" + tn("school_day.leave.pinned", 2));
  c.grades = {"S7A", "S7B"};
  c.pinned.clear();
  EXPECT_EQ(screen->leaving_text(c),
            tn("school_day.leave.classes", 12, {{"grades", t("assign.joined", {{"first", "7A"}, {"last", "7B"}})}}));
  // Nothing is shelved here, so the sentence about classes is left out and the text starts with
  // the availability.
  day_model::Change rows_only;
  rows_only.availability = 3;
  EXPECT_EQ(screen->leaving_text(rows_only), tn("school_day.leave.availability", 3));
  rows_only.blocks = 1;
  EXPECT_EQ(screen->leaving_text(rows_only),
            tn("school_day.leave.availability", 3) + "\n" + tn("school_day.leave.blocks", 1));
}

TEST_F(SchoolDayScreen, AnEditThatShelvesLessonsIsAskedAbout) {
  project.open_demo("intermediate", "en");
  core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 11);
  config.attempts = 1;
  // The solution goes in through the project's own sequence of audit, begin, apply and end. While
  // a solve is under way the screen blocks its edits, so leaving out end_solve() would make the
  // edit below fail for another reason.
  project.audit_before_solve();
  project.begin_solve();
  project.apply_solution(core::solver::solve(*project.data(), config));
  project.end_solve();
  // Guards the rest of the test: with hardly any placed lessons, turning a period into a break
  // might shelve none and no question would come.
  ASSERT_GT(project.placements().size(), 10u);
  // The demo is opened by the project and not by open(), so the presenter has to be made here.
  screen = std::make_unique<sdp::SchoolDayPresenter>(project, port);
  const std::vector<Draft> before = stored();
  // Looks for the first teaching period instead of assuming row 0, so the test does not depend on
  // how the demo's day begins.
  const auto first = std::find_if(before.begin(), before.end(), [](const Draft& r) { return !r.is_break; });
  const int index = static_cast<int>(first - before.begin());
  const std::size_t batches = depth();

  // Declining differs from a time that does not read: no draft is kept, the table goes back to the
  // stored day and the main window hears of no edit.
  port.answer = false;
  EXPECT_FALSE(screen->set_value(index, "break", std::nullopt));
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_NE(port.questions[0], "");
  EXPECT_EQ(depth(), batches);
  EXPECT_FALSE(screen->draft());
  EXPECT_EQ(screen->rows(), before);
  EXPECT_EQ(port.after_edit_calls, 0);

  // The same edit asks again, as the earlier refusal is not remembered. Accepted, it is one batch
  // and can be undone as one.
  port.answer = true;
  EXPECT_TRUE(screen->set_value(index, "break", std::nullopt));
  EXPECT_EQ(port.questions.size(), 2u);
  EXPECT_EQ(port.after_edit_calls, 1);
  EXPECT_EQ(depth(), batches + 1);
  EXPECT_TRUE(project.can_undo_data());
}

// A shorter week leaves what no longer fits it as it is, and says so before it is written: the
// sections, teachers and rooms it leaves short, and the double lessons with no free pair left,
// counted only where the week it replaces still had room for them; the workbook then shows
// exactly those as its errors.
TEST_F(SchoolDayScreen, AShorterWeekTellsWhatNoLongerFitsItBeforeItIsWritten) {
  core::SchoolData data = day_school();
  data.rooms.push_back(core::make_ref(core::Room{.id = "R2", .name = "Room 2", .abbreviation = "R2"}));
  data.sections = {day_section("S1", Level::PRIMARY), day_section("S2", Level::PRIMARY)};
  // Built by hand because day_section() would put S2 in R1 as well. The rooms would then be short
  // for a different reason than the one tested.
  data.sections[1] = core::make_ref(core::Section{.id = "S2", .level = Level::PRIMARY, .grade_name = "Grade",
                                                  .section = "B", .homeroom_id = "R2"});
  data.teachers = {core::make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                   core::make_ref(core::Teacher{.id = "T2", .name = "Beto", .abbreviation = "BE"})};
  data.subjects = {core::make_ref(core::Subject{.id = "MAT", .name = "Maths", .abbreviation = "MA"})};
  // 13 of the 15 periods of the week; a double lesson that needs P1 and P2 together.
  data.lessons = {core::make_ref(core::Lesson{.id = "L1", .section_id = "S1", .subject_id = "MAT",
                                              .teacher_id = "T1", .weekly_periods = 13}),
                  core::make_ref(core::Lesson{.id = "L2", .section_id = "S2", .subject_id = "MAT",
                                              .teacher_id = "T2", .weekly_periods = 2, .block_length = 2})};
  open(data);
  // Runs the feasibility audit on the project's present data at each call and gives back its issue
  // codes in the order reported. The lookup passed in has nothing to offer.
  const auto errors = [this] {
    std::vector<std::string> codes;
    for (const auto& issue : core::audit_feasibility::check_feasibility(
             *project.data(), [](std::string_view, const void*) { return std::nullopt; }))
      codes.push_back(issue.code);
    return codes;
  };
  // The full week starts without errors, so each code found later comes from the edits made here:
  // 13 lessons fit into 5 × 3 = 15 periods.
  ASSERT_TRUE(errors().empty());
  const std::string note = t("school_day.leave.over_note");

  // Four days of three periods leave S1, its teacher and its room short.
  const std::string short_week = tn("school_day.leave.over_sections", 1) + "\n" +
                                 tn("school_day.leave.over_teachers", 1) + "\n" +
                                 tn("school_day.leave.over_rooms", 1) + "\n" + note;
  // Four days give 4 × 3 = 12 periods, one fewer than the 13 that S1 and T1 need and that R1 must
  // house. S2 needs just 2 and stays out of the counts, so each line says 1.
  port.answer = false;
  const std::size_t batches = depth();
  EXPECT_FALSE(screen->toggle_day({"mon", "tue", "wed", "thu"}).written);
  EXPECT_EQ(port.questions, (std::vector<std::string>{short_week}));
  EXPECT_EQ(depth(), batches);
  EXPECT_EQ(project.data()->config.school_days.size(), 5u);
  port.answer = true;
  EXPECT_TRUE(screen->toggle_day({"mon", "tue", "wed", "thu"}).written);
  EXPECT_EQ(port.questions.size(), 2u);
  // The audit of the written workbook finds what the question had announced. This ties the two
  // together: a question that counted differently from the audit would fail here.
  EXPECT_EQ(errors(), (std::vector<std::string>{"AUD-E10", "AUD-E11", "AUD-E12"}));

  // What was short already is not told again: a new name asks nothing.
  EXPECT_TRUE(screen->set_value(3, "name", "Last"));
  EXPECT_EQ(port.questions.size(), 2u);

  // P1 made a break leaves the double lesson no two periods in a row.
  EXPECT_TRUE(screen->set_value(0, "break", std::nullopt));
  // The day is now break, P2, break, P3. S1 is still short, with 4 × 2 = 8 periods for its 13, but
  // it was short before this edit as well, so the question names just the double lesson.
  ASSERT_EQ(port.questions.size(), 3u);
  EXPECT_EQ(port.questions[2], tn("school_day.leave.over_doubles", 1) + "\n" + note);
  EXPECT_EQ(errors(), (std::vector<std::string>{"AUD-E10", "AUD-E11", "AUD-E12", "AUD-E13"}));
}

TEST_F(SchoolDayScreen, AWorkbookChangedOnDiskIsReloadedBeforeAnythingElse) {
  open(day_school());
  // Edits the file behind the project's back, as another program would: it finds the columns by
  // their headings and gives P2 a new label.
  const auto r = test_support::run_python(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Periods"]
head = [c.value for c in ws[1]]
for row in ws.iter_rows(min_row=2):
    if row[head.index("Period ID")].value == "P2":
        row[head.index("Label")].value = "Reading"
wb.save(sys.argv[1])
)PY", {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Answers the notice by reloading the project, so the presenter is notified of new data while
  // its own edit is still under way. That is why the busy state during the call matters.
  port.on_changed_outside = [this] { project.reload(); };
  // The typed name is dropped and not written over the new file. The user sees the reloaded day
  // and can type it again.
  EXPECT_FALSE(screen->set_value(0, "name", "Opening"));
  EXPECT_EQ(port.changed_outside_calls, 1);
  EXPECT_EQ(port.busy_when_changed_outside, std::vector<bool>{true});
  EXPECT_FALSE(screen->busy());
  EXPECT_FALSE(screen->draft());
  EXPECT_EQ(screen->rows(), stored());
  EXPECT_EQ(screen->rows()[1].label, "Reading");
  // A lower bound, as the exact number of reload requests is not what the test is about.
  EXPECT_GE(port.reloads, 1);
}

TEST_F(SchoolDayScreen, AWeekBeyondTheSlotLimitIsRefusedWithItsReason) {
  open(day_school());
  std::vector<Draft> rows;
  // Forty rows of ten minutes from 07:00 (420) to 13:40, back to back. Their times are in order,
  // so the one thing wrong with this week is its size: 40 rows on 7 days.
  for (int i = 0; i < 40; ++i) rows.push_back({std::nullopt, "", day_model::clock(420 + 10 * i), day_model::clock(430 + 10 * i)});
  const std::vector<std::string> week{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  std::string expected;
  // The expected text comes from the model's own exception, so the test holds the screen to the
  // model's reason without repeating the limit.
  try {
    day_model::change(*project.result(), project.aliases(), week, rows);
  } catch (const core::problem::ProblemTooLargeError& e) {
    expected = t(e.message_key, e.params);
  }
  // Had the model not thrown, the text would still be empty and the comparison below would not
  // test the reason.
  ASSERT_NE(expected, "");
  const std::size_t before = depth();
  EXPECT_FALSE(screen->submit(rows, week));
  EXPECT_EQ(port.informed, std::vector<std::string>{expected});
  EXPECT_EQ(depth(), before);
  // A week that is too large is not kept as a draft, unlike a day with a time to correct: the user
  // is told why and the stored day is shown again.
  EXPECT_FALSE(screen->draft());
  EXPECT_EQ(screen->rows(), stored());
}

TEST_F(SchoolDayScreen, FootSumsUpTheDayOrNamesTheFirstProblem) {
  core::SchoolData data = day_school();
  data.periods.push_back(day_period("P4", 5, "10:35", "11:20"));
  data.periods.push_back(day_period("P5", 6, "11:20", "12:05"));
  data.periods.push_back(day_period("REC_2", 7, "12:05", "12:20", true));
  data.periods.push_back(day_period("P6", 8, "12:20", "13:05"));
  open(data);
  const std::vector<Draft> rows = screen->rows();
  // No problems are passed, so the foot sums up the day. Six teaching periods on five days make
  // the 30 of the week; the two breaks are counted apart.
  const sdp::Foot foot = screen->foot(rows, {});
  const std::string day = t("school_day.summary", {{"periods", tn("school_day.periods", 6)},
                                                   {"breaks", tn("school_day.breaks", 2)},
                                                   {"start", "08:00"},
                                                   {"end", "13:05"},
                                                   {"week", tn("school_day.week", 30)}});
  EXPECT_EQ(foot.summary, t("recess.summary.line", {{"day", day}, {"breaks", screen->recess_summary_text()}}));
  EXPECT_EQ(screen->recess_summary_text(), t("recess.summary.shared", {{"start", "09:30"}, {"end", "09:50"}}) +
                                               t("assign.separator") +
                                               t("recess.summary.shared", {{"start", "12:05"}, {"end", "12:20"}}));
  // Without a problem the same line tells why the recesses cannot differ per level, muted and
  // without an image. The school has one level, hence that reason.
  EXPECT_FALSE(foot.image);
  EXPECT_EQ(foot.color, "text_muted");
  EXPECT_EQ(foot.problem, t("school_day.scheme.one_level"));

  sdp::Problems problems;
  // Index -1 stands for a problem of the day as a whole and not of a row. It is put in second
  // here, yet the foot has to name it first.
  problems.insert(0, Problem{std::string(day_model::END_BEFORE_START)});
  problems.insert(-1, Problem{std::string(day_model::NO_TEACHING), std::nullopt, Level::PRIMARY});
  const sdp::Foot broken = screen->foot(rows, problems);
  EXPECT_EQ(broken.problem, t("school_day.problem.no_teaching", {{"level", t("level.primary")}}));
  EXPECT_TRUE(broken.image);
  EXPECT_EQ(broken.color, "danger");
  // The text is filled in from the row it is asked about, whose times are in fact in order, so the
  // problem is not judged again here. A row without a label goes by the name for a new period.
  EXPECT_EQ(screen->problem_text(rows, 0, problems.at(0)),
            t("school_day.problem.end_before_start", {{"name", t("school_day.new_period")}, {"start", "08:00"},
                                                      {"end", "08:45"}}));
}

TEST_F(SchoolDayScreen, ClosedPeriodsListEveryDayOfAWholeSchoolBlock) {
  core::SchoolData data = day_school();
  // Four more periods, P5 at 13:45 to P8 ending at 16:45, bring the day to eight rows with the
  // break.
  for (int i = 5; i <= 8; ++i)
    data.periods.push_back(day_period("P" + std::to_string(i), i, day_model::clock(600 + 45 * i), day_model::clock(645 + 45 * i)));
  // The stars stand for the whole school, every day and every period. The block for primary is
  // entered twice on purpose.
  data.availability = {core::make_ref(core::Availability{EntityType::SCHOOL, "*", "*", "*", ""}),
                       core::make_ref(core::Availability{EntityType::LEVEL, "primary", "tue", "P1", "Assembly"}),
                       core::make_ref(core::Availability{EntityType::LEVEL, "primary", "tue", "P1", "Assembly"})};
  open(data);
  const auto closed = screen->closed_periods();
  // Eight entries for the school-wide block, one per row with the break included, and one for
  // primary at P1.
  ASSERT_EQ(closed.size(), 9u);
  for (const auto& p : project.data()->periods) {
    const std::string& text = closed.at({p->id, "*"});
    // Four line breaks make five lines, one per school day. An empty reason is replaced by a text
    // that says none was given.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << p->id;
    EXPECT_EQ(text.substr(0, text.find('\n')),
              t("school_day.preview.closed", {{"day", t("day_header.mon")}, {"scope", t("school_day.preview.school")},
                                              {"reason", t("school_day.preview.no_reason")}}));
  }
  // The two equal blocks give one line, not the same line twice.
  EXPECT_EQ(closed.at({"P1", "primary"}),
            t("school_day.preview.closed",
              {{"day", t("day_header.tue")}, {"scope", t("level.primary")}, {"reason", "Assembly"}}));
}

TEST_F(SchoolDayScreen, LevelChoiceShowsOnlyForTwoLevelsSharingRecesses) {
  open(day_school());
  // Sets a level that the choice would not offer in a school of one level, to see it dropped:
  // otherwise the table would stay narrowed with no visible way back.
  screen->level = Level::PRIMARY;
  const sdp::LevelChoice one = screen->refresh_levels();
  EXPECT_FALSE(one.shown);
  EXPECT_FALSE(screen->level);
  EXPECT_EQ(one.value, "all");
  // The options are filled in even when the choice is hidden: the whole day and the one level.
  EXPECT_EQ(one.options.size(), 2u);

  core::SchoolData two = day_school();
  two.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  project.close();
  open(two);
  screen->choose_level("lower_secondary");
  const sdp::LevelChoice both = screen->refresh_levels();
  EXPECT_TRUE(both.shown);
  EXPECT_EQ(both.value, "lower_secondary");
  EXPECT_EQ(both.options, (std::vector<std::pair<std::string, std::string>>{
                              {"all", t("school_day.all_levels_short")},
                              {"primary", t("level.primary")},
                              {"lower_secondary", t("level.lower_secondary")}}));
  // The preview gets both levels and a focus on the chosen one. The selected row is passed through
  // by its index.
  const sdp::PreviewArgs args = screen->preview(2);
  EXPECT_EQ(args.focus, Level::LOWER_SECONDARY);
  EXPECT_EQ(args.levels, (day_model::Levels{Level::PRIMARY, Level::LOWER_SECONDARY}));
  EXPECT_EQ(args.selected, 2);
  EXPECT_TRUE(screen->shared(screen->rows()[0]));
}

// A level chosen in one workbook is checked against the next one opened: kept while that one has it
// and a day to show, else the whole day, so that the start panel's buttons set it up.
TEST_F(SchoolDayScreen, AnotherWorkbookKeepsTheChosenLevelOnlyWhenItHasThatLevelsDay) {
  // After the first workbook this test opens files through the project and not through open(),
  // because the same presenter has to live on for its chosen level to meet the next workbook.
  core::SchoolData two = day_school();
  two.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  open(two);
  screen->choose_level("lower_secondary");
  ASSERT_TRUE(screen->refresh_levels().shown);

  core::SchoolData same = two;
  same.config.school_name = "Otra";
  const auto with_day = dir.path() / "with_day.pelantro.xlsx";
  core::excel_io::create_workbook(same, with_day, "en");
  project.open(with_day);
  EXPECT_EQ(screen->level, Level::LOWER_SECONDARY);

  core::SchoolData no_day = two;
  no_day.periods.clear();
  const auto empty = dir.path() / "no_day.pelantro.xlsx";
  core::excel_io::create_workbook(no_day, empty, "en");
  project.open(empty);
  ASSERT_TRUE(screen->rows().empty());
  EXPECT_FALSE(screen->level);
  EXPECT_TRUE(screen->start_panel_shown(screen->rows()));
  // The template button depends on the level being dropped: with one level still chosen, the
  // whole-day tools are off and the start panel would offer buttons that do nothing.
  const sdp::ReloadPlan plan = screen->reload_plan();
  EXPECT_TRUE(plan.generate_template);
  EXPECT_EQ(plan.choice.value, "all");

  port.generate = [](const sdp::Setting& s, const ui::views::generate_periods::Preview&) { return s; };
  EXPECT_TRUE(screen->generate_periods(day_model::TEMPLATES[0])) << "a template button";
  EXPECT_FALSE(stored().empty());
  // Back to the empty day, so that the second way of setting it up starts from the same place.
  ASSERT_TRUE(screen->undo());
  ASSERT_TRUE(stored().empty());
  // A level chosen on an empty day (it came along before the day went) gives way as well.
  screen->level = Level::PRIMARY;
  // Here no workbook is opened, so the level has to be dropped by refresh_levels().
  // generate_periods() below refuses while a level is chosen.
  EXPECT_EQ(screen->refresh_levels().value, "all");
  EXPECT_TRUE(screen->generate_periods()) << "Set up my own day";
  EXPECT_FALSE(stored().empty());
}

TEST_F(SchoolDayScreen, OnlyFileDataAndSolverChangesDropTheDraft) {
  open(day_school());
  // A draft to lose: the unreadable start is held and marked.
  EXPECT_FALSE(screen->set_value(0, "start", "xx"));
  ASSERT_TRUE(screen->draft());
  const int reloads = port.reloads;
  // Notices about the dirty flag, the audit or the placements do not concern the day's rows.
  // Dropping the draft on them would throw away what the user is typing.
  screen->on_project({"dirty"});
  screen->on_project({"audit", "placements"});
  EXPECT_TRUE(screen->draft());
  EXPECT_EQ(port.reloads, reloads);
  screen->on_project({"solver"});
  EXPECT_FALSE(screen->draft());
  EXPECT_TRUE(screen->bad().empty());
  EXPECT_EQ(port.reloads, reloads + 1);
  // The level groups live longer than the draft: a change of data keeps them, as the presenter's
  // own edits change the data too, but another file ends them.
  screen->groups = std::vector<day_model::Levels>{{Level::PRIMARY}};
  screen->on_project({"data"});
  EXPECT_TRUE(screen->groups);
  screen->on_project({"file"});
  EXPECT_FALSE(screen->groups);

  // Undo after an edit: the project's notification reloads, the main window hears of the edit.
  EXPECT_TRUE(screen->set_value(0, "name", "Assembly"));
  const int edits = port.after_edit_calls;
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(port.after_edit_calls, edits + 1);
  EXPECT_TRUE(screen->redo());
  EXPECT_TRUE(screen->undo());
  EXPECT_FALSE(screen->undo());
  // Undo, redo and undo again are three edits for the main window. The fourth call found nothing
  // to undo and is not reported.
  EXPECT_EQ(port.after_edit_calls, edits + 3);
}

TEST_F(SchoolDayScreen, SchemeBlockerSaysWhyRecessesCannotSwitch) {
  struct Case {
    const char* what;
    std::function<void(core::SchoolData&)> tweak;
    std::string blocker;
  };
  // Makes the school one of two levels. Each case below but the first starts with it, since with
  // one level that reason would hide the others.
  const auto two_levels = [](core::SchoolData& d) { d.sections.push_back(day_section("S2", Level::LOWER_SECONDARY)); };
  const Case cases[] = {
      {"one level", [](core::SchoolData&) {}, t("school_day.scheme.one_level")},
      {"no break",
       [&](core::SchoolData& d) {
         two_levels(d);
         // Index 2 is REC_1, the day's one break.
         d.periods.erase(d.periods.begin() + 2);
       },
       t("school_day.scheme.no_break")},
      {"a 20-minute break", two_levels, t("school_day.scheme.split_off")},
      {"a break as long as a period",
       [&](core::SchoolData& d) {
         two_levels(d);
         // From 09:30 to 10:15 the break lasts 45 minutes, as long as a teaching period, so it can
         // become one. P3 moves back to 10:15 to keep the day free of overlaps. The empty text
         // means that nothing stands in the way.
         d.periods[2] = day_period("REC_1", 3, "09:30", "10:15", true);
         d.periods[3] = day_period("P3", 4, "10:15", "11:00");
       },
       ""},
      {"recesses that differ per level",
       [&](core::SchoolData& d) {
         // Recesses per level are stored without a break row: primary is blocked at P2 on every
         // school day, and that is read back as its recess. Lower secondary has none, so the two
         // cannot be joined into one break.
         two_levels(d);
         d.periods.erase(d.periods.begin() + 2);
         for (const auto& day : d.config.school_days)
           d.availability.push_back(core::make_ref(core::Availability{EntityType::LEVEL, "primary", day, "P2", "Recess"}));
       },
       t("school_day.scheme.join_off")},
  };
  for (const Case& c : cases) {
    core::SchoolData data = day_school();
    c.tweak(data);
    project.close();
    open(data);
    EXPECT_EQ(screen->scheme_blocker(), c.blocker) << c.what;
    // The argument says whether editing is allowed at all. With false the check is off even in the
    // case that has no blocker.
    const sdp::SchemeState state = screen->scheme_state(true);
    EXPECT_EQ(state.check_enabled, c.blocker.empty()) << c.what;
    EXPECT_FALSE(screen->scheme_state(false).check_enabled) << c.what;
  }
  // Looks at the workbook of the last case, which is still open after the loop. That case has to
  // stay last.
  EXPECT_FALSE(screen->is_shared());
  EXPECT_EQ(screen->recess(), (day_model::RecessMap{{Level::PRIMARY, {"P2"}}}));
}

TEST_F(SchoolDayScreen, StatusChecksCountThePeriodsThePreviewDrawsAndTheUnreadableTimes) {
  open(day_school());
  // status_checks() gives functions, and the text is made when one is called. The first counts the
  // periods, the second the problems.
  auto checks = screen->status_checks();
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0](), (sdp::Check{tn("school_day.check_periods", 3), true}));
  EXPECT_EQ(checks[1](), (sdp::Check{tn("school_day.check_problems", 0), true}));
  // The checks tell of the rows the table shows: a draft with problems is no good news, neither
  // for its problems nor for its count of periods.
  EXPECT_FALSE(screen->set_value(1, "start", "08:10"));
  // P2 now starts at 08:10, before P1 ends at 08:45. The number of problems is taken from the
  // presenter, because the test is about both places agreeing on it.
  const auto drafted = static_cast<std::int64_t>(screen->problems().size());
  ASSERT_GT(drafted, 0);
  EXPECT_EQ(screen->status_checks()[1](), (sdp::Check{tn("school_day.check_problems", drafted), false}));
  EXPECT_EQ(screen->status_checks()[0](), (sdp::Check{tn("school_day.check_periods", 3), false}));
  // A time the table shows unreadable is one more problem.
  screen->set_value(2, "end", "25:99");
  EXPECT_EQ(screen->status_checks()[1](), (sdp::Check{tn("school_day.check_problems", drafted + 1), false}));
  // The periods counted are those the preview draws of the rows shown, not the stored day's: a
  // period whose time does not read is not drawn, nor counted.
  screen->set_value(3, "start", "9:99");
  // P1 and P2 are left: they overlap but their times read, so they are drawn. P3 drops out with
  // its unreadable start, and the break is not a teaching period.
  const auto drawn = ui::views::day_preview::readable(screen->preview(std::nullopt).rows);
  const std::int64_t teaching = std::count_if(drawn.begin(), drawn.end(), [](const auto& r) { return !r.row.is_break; });
  EXPECT_EQ(teaching, 2);
  EXPECT_EQ(screen->status_checks()[0](), (sdp::Check{tn("school_day.check_periods", teaching), false}));
  // Dropping the draft (Escape) gives the stored day's checks back.
  screen->discard();
  EXPECT_EQ(screen->status_checks()[0](), (sdp::Check{tn("school_day.check_periods", 3), true}));
  EXPECT_EQ(screen->status_checks()[1](), (sdp::Check{tn("school_day.check_problems", 0), true}));

  // Per-level recesses: one text per group.
  core::SchoolData data = day_school();
  // With the break gone, three periods remain. Primary has P2 as its recess and counts 2; lower
  // secondary counts all 3.
  data.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  data.periods.erase(data.periods.begin() + 2);
  for (const auto& day : data.config.school_days)
    data.availability.push_back(core::make_ref(core::Availability{EntityType::LEVEL, "primary", day, "P2", "Recess"}));
  project.close();
  open(data);
  const std::string groups = t("school_day.check_group", {{"levels", t("level_short.primary")}, {"count", 2}}) +
                             t("school_day.preview.separator") +
                             t("school_day.check_group", {{"levels", t("level_short.lower_secondary")}, {"count", 3}});
  EXPECT_EQ(screen->status_checks()[0](), (sdp::Check{t("school_day.check_groups", {{"groups", groups}}), true}));
}

TEST_F(SchoolDayScreen, ReloadGatesTheButtonsOnTheBlockTheLevelAndTheScheme) {
  {
    // A project with no file open: the plan must come back with its reason and every button off,
    // without touching any data.
    core::project::Project none;
    FakeDayPort idle;
    sdp::SchoolDayPresenter closed(none, idle);
    const sdp::ReloadPlan plan = closed.reload_plan();
    EXPECT_EQ(plan.blocked, t("app.needs_file"));
    EXPECT_TRUE(plan.school_days.empty());
    EXPECT_FALSE(plan.days || plan.add_remove || plan.generate_template || plan.copy || plan.undo || plan.redo);
  }
  core::SchoolData two = day_school();
  two.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  open(two);
  sdp::ReloadPlan plan = screen->reload_plan();
  EXPECT_EQ(plan.blocked, "");
  EXPECT_EQ(plan.school_days, (std::vector<std::string>{"mon", "tue", "wed", "thu", "fri"}));
  EXPECT_TRUE(plan.days && plan.add_remove && plan.generate_template);
  // Copying needs a level to copy to, so it is off while the whole day is shown. The workbook has
  // just been opened, so there is nothing to undo or redo.
  EXPECT_FALSE(plan.copy || plan.undo || plan.redo);
  EXPECT_TRUE(plan.choice.shown);

  // A chosen level: no whole-day tools, but copying from the other level.
  screen->level = Level::PRIMARY;
  plan = screen->reload_plan();
  EXPECT_FALSE(plan.generate_template);
  EXPECT_TRUE(plan.copy);
  EXPECT_EQ(plan.choice.value, "primary");

  // A solver run blocks every edit; the history still shows.
  ASSERT_TRUE(screen->set_value(0, "name", "Opening"));
  project.begin_solve();
  plan = screen->reload_plan();
  EXPECT_EQ(plan.blocked, t("export_view.blocked_solving"));
  EXPECT_FALSE(plan.days || plan.add_remove || plan.generate_template || plan.copy);
  // Undo follows the project's own answer and is not switched off along with the edits.
  EXPECT_EQ(plan.undo, project.can_undo_data());
  EXPECT_FALSE(plan.scheme.check_enabled);
  project.end_solve();
  EXPECT_TRUE(screen->reload_plan().undo);

  // Recesses per level: no adding, removing or copying, and the choice goes.
  core::SchoolData split = two;
  split.periods.erase(split.periods.begin() + 2);
  for (const auto& day : split.config.school_days)
    split.availability.push_back(core::make_ref(core::Availability{EntityType::LEVEL, "primary", day, "P2", "Recess"}));
  project.close();
  open(split);
  // The level is set before the plan is asked for, and the plan itself has to drop it. That is why
  // the template button is on again below, though a chosen level turns it off.
  screen->level = Level::PRIMARY;
  plan = screen->reload_plan();
  EXPECT_FALSE(plan.add_remove || plan.copy || plan.choice.shown || screen->level);
  EXPECT_TRUE(plan.generate_template);
  EXPECT_FALSE(plan.scheme.shared);
}

TEST_F(SchoolDayScreen, LinesNameTheirRowsByIndexAndShowTheirLook) {
  core::SchoolData data = day_school();
  data.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  // Built by hand because day_period() makes periods of every level, and this one is for lower
  // secondary alone.
  data.periods.push_back(core::make_ref(core::Period{.id = "P4", .order = 5, .label = "", .start_time = "10:35",
                                                    .end_time = "11:20", .applies_to = {Level::LOWER_SECONDARY}}));
  open(data);
  // Held as a draft, so the line has to show the text as typed, no length and the error look at
  // once.
  EXPECT_FALSE(screen->set_value(1, "end", "9:5"));
  const auto rows = screen->rows();
  const auto lines = screen->lines(rows, screen->problems(rows));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].values, (std::vector<std::string>{"08:00", "08:45", "45", "", t("school_day.all_levels")}));
  // A row of one level keeps a shorter form by the level's short name for a narrow column.
  EXPECT_EQ(lines[4].values[4], t("school_day.only_for", {{"levels", t("level.lower_secondary")}}));
  EXPECT_EQ(lines[4].shorter[4], (std::vector<std::string>{t("school_day.only_for", {{"levels", t("level_short.lower_secondary")}})}));
  EXPECT_TRUE(lines[0].shorter[4].empty());
  EXPECT_EQ(lines[1].item, "r1");
  EXPECT_EQ(lines[1].values[1], "9:5");
  EXPECT_EQ(lines[1].values[2], "");
  EXPECT_TRUE(lines[1].error);
  EXPECT_TRUE(lines[2].is_break);
  EXPECT_FALSE(lines[2].error);
  EXPECT_EQ(lines[2].name, "Snack");
  screen->discard();
  // P4 is not one of primary's rows and is left out. The items carry the index in the whole day
  // and not the place in the shown list, so an edit reaches the right row even when rows before it
  // are hidden.
  screen->level = Level::PRIMARY;
  std::vector<std::string> items;
  for (const sdp::Line& line : screen->lines(screen->rows(), {})) items.push_back(line.item);
  EXPECT_EQ(items, (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
  EXPECT_FALSE(screen->start_panel_shown(screen->rows()));
  EXPECT_TRUE(screen->start_panel_shown({}));

  // Just an "r" followed by digits is an item. Anything else gives no index and not a 0, which
  // would point at the first row.
  const std::pair<const char*, std::optional<int>> ids[] = {
      {"r0", 0}, {"r12", 12}, {"r", std::nullopt}, {"r1a", std::nullopt}, {"", std::nullopt}, {"r-1", std::nullopt}};
  for (const auto& [id, index] : ids) EXPECT_EQ(sdp::index_of(id), index) << id;
  EXPECT_EQ(sdp::item_of(7), "r7");
}

TEST_F(SchoolDayScreen, AddingAndRemovingPeriodsFollowTheLevelAndTheMarks) {
  struct AddCase {
    const char* what;
    std::vector<core::Ref<core::Period>> periods;
    std::optional<Level> level;
    Draft added;
  };
  // The new period starts where the whole day ends, even if another level ends last, and takes the
  // length of the chosen level's last period: 13:15 plus primary's 45 minutes, not lower
  // secondary's 40. An empty day gives 07:00 with 40 minutes, and 23:40 plus 45 stops at 23:59.
  const AddCase adds[] = {
      {"an empty day, primary chosen", {}, Level::PRIMARY, {std::nullopt, "", "07:00", "07:40", false, {Level::PRIMARY}}},
      {"a 45-minute last period, another level ending at 13:15",
       {day_period("P1", 1, "08:00", "08:45"),
        core::make_ref(core::Period{.id = "P2", .order = 2, .label = "", .start_time = "08:45", .end_time = "09:30",
                                    .applies_to = {Level::PRIMARY}}),
        core::make_ref(core::Period{.id = "P3", .order = 3, .label = "", .start_time = "12:35", .end_time = "13:15",
                                    .applies_to = {Level::LOWER_SECONDARY}})},
       Level::PRIMARY,
       {std::nullopt, "", "13:15", "14:00", false, {Level::PRIMARY}}},
      {"a day ending at 23:40", {day_period("P1", 1, "22:55", "23:40")}, std::nullopt,
       {std::nullopt, "", "23:40", "23:59", false, {}}},
  };
  for (const AddCase& c : adds) {
    core::SchoolData data = day_school();
    data.periods = c.periods;
    if (c.periods.size() > 1) data.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
    project.close();
    open(data);
    // Set after open(), which makes a new presenter with no level chosen.
    screen->level = c.level;
    const std::size_t before = screen->rows().size();
    screen->add_period();
    const auto rows = screen->rows();
    ASSERT_EQ(rows.size(), before + 1) << c.what;
    // Written rows take their automatic names; the times and levels are what count.
    const Draft& last = rows.back();
    EXPECT_EQ(last.start, c.added.start) << c.what;
    EXPECT_EQ(last.end, c.added.end) << c.what;
    EXPECT_EQ(last.applies_to, c.added.applies_to) << c.what;
    EXPECT_FALSE(last.is_break) << c.what;
  }

  // Marks of unreadable times at 2 and 7 follow their rows.
  core::SchoolData eight = day_school();
  eight.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  eight.periods = {};
  for (int i = 0; i < 8; ++i)
    eight.periods.push_back(day_period("P" + std::to_string(i + 1), i + 1, day_model::clock(8 * 60 + 45 * i),
                                       day_model::clock(8 * 60 + 45 * (i + 1))));
  project.close();
  open(eight);
  // Brings back the same start for each removal: the whole day, no draft from the step before, and
  // two unreadable times at rows 2 and 7. The level is reset first, as one step below sets it.
  const auto marked = [&] {
    screen->level.reset();
    screen->discard();
    EXPECT_FALSE(screen->set_value(2, "start", "xx"));
    EXPECT_FALSE(screen->set_value(7, "end", "yy"));
  };
  const auto keys = [&] {
    std::vector<int> out;
    for (const auto& [index, column] : screen->bad()) out.push_back(index);
    std::sort(out.begin(), out.end());
    return out;
  };
  marked();
  EXPECT_FALSE(screen->remove_row(4));
  // Row 7 moves up to 6 when row 4 goes, and its mark has to go with it; the mark at 2 lies before
  // the gap and stays. The result is false because the remaining marks keep the day a draft.
  EXPECT_EQ(keys(), (std::vector<int>{2, 6}));
  marked();
  EXPECT_FALSE(screen->remove_row(2));
  // The removed row was itself marked. Its mark goes with it and must not pass to the row that
  // takes its place.
  EXPECT_EQ(keys(), (std::vector<int>{6}));
  marked();
  screen->level = Level::PRIMARY;
  EXPECT_FALSE(screen->remove_row(4));
  // With primary chosen the row just loses that level and stays in the day, so no index moves.
  EXPECT_EQ(keys(), (std::vector<int>{2, 7}));
  EXPECT_EQ(screen->rows()[4].applies_to, (day_model::Levels{Level::LOWER_SECONDARY}));
  EXPECT_FALSE(screen->remove_row(std::nullopt));

  // Taken off the chosen level only: the row stays, with its id, for the other level.
  screen->discard();
  screen->level = Level::PRIMARY;
  const std::size_t depth_before = depth();
  // Without marks the same removal is written, in one step. The row keeps its id, which is what
  // lessons and availability refer to.
  EXPECT_TRUE(screen->remove_row(1));
  EXPECT_EQ(depth(), depth_before + 1);
  EXPECT_EQ(stored()[1].id, "P2");
  EXPECT_EQ(stored()[1].applies_to, (day_model::Levels{Level::LOWER_SECONDARY}));

  // A draft whose end does not read: the new period is appended, the draft stays, nothing is written.
  screen->level.reset();
  EXPECT_FALSE(screen->set_value(7, "end", "9:5"));
  const std::size_t depth_held = depth();
  const std::size_t rows_held = screen->rows().size();
  EXPECT_FALSE(screen->add_period());
  ASSERT_TRUE(screen->draft());
  EXPECT_EQ(screen->rows().size(), rows_held + 1);
  EXPECT_EQ(screen->rows()[7].end, "9:5");
  // The last row has no readable end, so the new period starts at the latest one that reads, P7's
  // 13:15.
  EXPECT_EQ(screen->rows().back().start, stored()[6].end);
  EXPECT_TRUE(screen->bad().contains(7));
  EXPECT_EQ(depth(), depth_held);
}

TEST_F(SchoolDayScreen, RowLevelsAndSchoolDaysAreWrittenOrRefused) {
  core::SchoolData three = day_school();
  three.sections.push_back(day_section("S2", Level::LOWER_SECONDARY));
  three.sections.push_back(day_section("S3", Level::UPPER_SECONDARY));
  open(three);
  // Given in the wrong order on purpose: levels are stored in level order.
  EXPECT_TRUE(screen->set_levels(0, {Level::UPPER_SECONDARY, Level::LOWER_SECONDARY}));
  EXPECT_EQ(stored()[0].applies_to, (day_model::Levels{Level::LOWER_SECONDARY, Level::UPPER_SECONDARY}));
  EXPECT_TRUE(screen->set_levels(0, {Level::LOWER_SECONDARY, Level::UPPER_SECONDARY, Level::PRIMARY}));
  // All the levels of the school are stored as an empty list, which means every level.
  EXPECT_TRUE(stored()[0].applies_to.empty());
  const int fills = port.fills;
  // A row for no level at all would belong to nobody. It is refused and the table redrawn, so that
  // the cell shows the old levels again.
  EXPECT_FALSE(screen->set_levels(0, {}));
  EXPECT_EQ(port.fills, fills + 1);
  // Names every level, which is what the row already has as an empty list. That is no edit, and
  // nothing needs redrawing.
  EXPECT_FALSE(screen->set_levels(0, {Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY}));
  EXPECT_EQ(port.fills, fills + 1);
  // A marked draft stays a draft: the unreadable time is never written.
  EXPECT_FALSE(screen->set_value(1, "end", "9:5"));
  const std::size_t held = depth();
  EXPECT_FALSE(screen->set_levels(1, {Level::PRIMARY}));
  EXPECT_EQ(depth(), held);
  ASSERT_TRUE(screen->draft());
  EXPECT_TRUE(screen->bad().contains(1));

  // The days are stored in the order of the week, not of the clicks. The change is made to the
  // stored rows: the draft is dropped and its unreadable time does not reach the workbook.
  EXPECT_TRUE(screen->toggle_day({"fri", "mon"}).written);
  EXPECT_EQ(project.data()->config.school_days, (std::vector<std::string>{"mon", "fri"}));
  EXPECT_FALSE(screen->draft());
  // The last school day cannot be taken away. none_left tells this case apart from other refusals,
  // so the view can say why.
  const sdp::DayToggle none = screen->toggle_day({});
  EXPECT_TRUE(none.none_left);
  EXPECT_FALSE(none.written);
  EXPECT_EQ(project.data()->config.school_days, (std::vector<std::string>{"mon", "fri"}));

  // 40 rows over 6 days fit; a seventh day would make 280 slots.
  core::SchoolData long_day = day_school();
  long_day.config.school_days = {"mon", "tue", "wed", "thu", "fri", "sat"};
  long_day.periods.clear();
  for (int i = 0; i < 40; ++i)
    long_day.periods.push_back(day_period("P" + std::to_string(i + 1), i + 1, day_model::clock(6 * 60 + 20 * i),
                                          day_model::clock(6 * 60 + 20 * (i + 1))));
  project.close();
  open(long_day);
  const std::size_t depth_before = depth();
  const int reloads = port.reloads;
  const sdp::DayToggle seventh = screen->toggle_day({"mon", "tue", "wed", "thu", "fri", "sat", "sun"});
  EXPECT_FALSE(seventh.written);
  ASSERT_EQ(port.informed.size(), 1u);
  EXPECT_FALSE(port.informed[0].empty());
  EXPECT_EQ(depth(), depth_before);
  EXPECT_EQ(project.data()->config.school_days.size(), 6u);
  // After the refusal the view is asked to reload, so that the box ticked for the seventh day goes
  // back to what is stored.
  EXPECT_GT(port.reloads, reloads);
}

TEST_F(SchoolDayScreen, EditingInPlaceMovesOnAndOverlaysFitTheirCells) {
  open(day_school());
  // Tab walks name, start, end, minutes, then the next row's name; Return goes down a row.
  struct Step {
    int index;
    std::string_view column;
    bool down;
    std::optional<sdp::Cell> next;
  };
  const Step steps[] = {{1, sdp::MINUTES, false, sdp::Cell{2, sdp::NAME}},
                        {1, sdp::NAME, false, sdp::Cell{1, sdp::START}},
                        {1, sdp::END, true, sdp::Cell{2, sdp::END}},
                        {3, sdp::START, true, std::nullopt},
                        {3, sdp::MINUTES, false, std::nullopt}};
  for (const Step& s : steps)
    EXPECT_EQ(screen->next_cell(s.index, s.column, std::nullopt, s.down), s.next) << s.index << " " << s.column;
  // Found again by its id after the commit moved it: P1 now starts after P3.
  EXPECT_FALSE(screen->set_value(0, "start", "10:40"));
  // The first edit leaves P1 starting after its own end, which is held. The rows are in time order
  // by then, so index 3 is P1 and not P3; the end at 11:25 makes it a 45-minute period again and
  // the day is written.
  ASSERT_TRUE(screen->set_value(3, "end", "11:25"));
  const auto rows = screen->rows();
  ASSERT_EQ(rows.back().id, "P1");
  // The old index 0 no longer tells where P1 is. By its id it is the last row, with nothing below,
  // while P2 has moved up to row 0 and leads on to row 1.
  EXPECT_EQ(screen->next_cell(0, sdp::START, std::string("P1"), true), std::nullopt);
  EXPECT_EQ(screen->next_cell(0, sdp::START, std::string("P2"), true), (sdp::Cell{1, sdp::START}));

  const Draft unnamed{std::nullopt, "", "08:00", "08:45"};
  // The table shows a name for an unnamed row, but the editor starts empty. If the shown text were
  // put in the editor, leaving it would turn that text into a stored name.
  EXPECT_EQ(screen->field_text(unnamed, 0, sdp::NAME), t("school_day.new_period"));
  EXPECT_EQ(screen->editor_text(unnamed, 0, sdp::NAME), "");
  EXPECT_EQ(screen->field_text(unnamed, 0, sdp::MINUTES), "45");
  EXPECT_EQ(screen->field_text(Draft{std::nullopt, "", "08:45", "08:30"}, 0, sdp::MINUTES), "-15");

  struct Place {
    const char* what;
    std::optional<sdp::Rect> box;
    bool name, editable;
    std::optional<sdp::Rect> label;
  };
  // The visible height is 300. A label is set 2 pixels inside its cell, so 190 wide gives 186, and
  // a name gives up 24 more for the mark: 26 from the left, 162 wide. A row at 276 with height 24
  // ends exactly at 300 and still fits; one at 280 ends at 304 and gets no label.
  const Place places[] = {
      {"a name cell", sdp::Rect{0, 24, 190, 24}, true, true, sdp::Rect{26, 26, 162, 20}},
      {"a start cell", sdp::Rect{190, 48, 70, 24}, false, true, sdp::Rect{192, 50, 66, 20}},
      {"the last row in view", sdp::Rect{190, 276, 70, 24}, false, true, sdp::Rect{192, 278, 66, 20}},
      {"a row cut by the bottom", sdp::Rect{190, 280, 70, 24}, false, true, std::nullopt},
      {"too little room left", sdp::Rect{190, 286, 70, 24}, false, true, std::nullopt},
      {"not visible", std::nullopt, false, true, std::nullopt},
      {"blocked", sdp::Rect{190, 48, 70, 24}, false, false, std::nullopt},
  };
  // The name's label begins right of the part of its cell the row's mark takes.
  for (const Place& p : places) EXPECT_EQ(sdp::field_rect(p.box, 300, p.name, p.editable, 24), p.label) << p.what;
  // Half of 70 and half of 25, rounded down, from the cell's corner: 400 + 35 and 48 + 12.
  EXPECT_EQ(sdp::check_centre(sdp::Rect{400, 48, 70, 25}, 300), (std::pair{435, 60}));
  EXPECT_EQ(sdp::check_centre(sdp::Rect{400, 280, 70, 24}, 300), std::nullopt);

  // The table's own texts give way to the labels exactly where the labels show.
  struct Cover {
    const char* what;
    std::optional<sdp::Rect> row;
    bool editable;
    std::optional<bool> covered;
  };
  // No value means the question is left open: the row is out of view and could be covered once it
  // is scrolled in. While editing is blocked there are no labels anywhere, so the answer is a
  // plain no even out of view.
  const Cover covers[] = {
      {"a row in view", sdp::Rect{0, 48, 600, 24}, true, true},
      {"the last row in view", sdp::Rect{0, 276, 600, 24}, true, true},
      {"a row cut by the bottom", sdp::Rect{0, 280, 600, 24}, true, false},
      {"a row cut shorter still", sdp::Rect{0, 286, 600, 24}, true, false},
      {"out of view", std::nullopt, true, std::nullopt},
      {"blocked, in view", sdp::Rect{0, 48, 600, 24}, false, false},
      {"blocked, out of view", std::nullopt, false, false},
  };
  for (const Cover& c : covers) {
    EXPECT_EQ(sdp::cells_covered(c.row, 300, c.editable), c.covered) << c.what;
    if (c.covered && c.row) {
      // Ties the two functions together on the same rectangle. If they disagreed, a cell would
      // show its text twice or not at all.
      EXPECT_EQ(*c.covered, sdp::field_rect(c.row, 300, false, c.editable).has_value()) << c.what;
    }
  }
}

}  // namespace school_day_logic_test

// ---- whole days, the recess scheme and level groups -------------------------------------------------

namespace school_day_logic_test {

using day_model::Recess;
using DayReply = std::pair<std::string, std::string>;
constexpr Level DAY_PRIMARY = Level::PRIMARY, DAY_LOWER = Level::LOWER_SECONDARY, DAY_UPPER = Level::UPPER_SECONDARY;
// The same five days as in day_school(). A level's recess has to be blocked on each of them, so
// the two lists must stay alike.
const std::vector<std::string> DAY_WEEK{"mon", "tue", "wed", "thu", "fri"};

// The entity's blocks on every school day at the period, with the English recess reason.
std::vector<core::Ref<core::Availability>> day_blocked_all_week(EntityType type, std::string id, std::string period) {
  std::vector<core::Ref<core::Availability>> out;
  for (const std::string& day : DAY_WEEK)
    out.push_back(core::make_ref(core::Availability{type, id, day, period, core::recesses::recess_reason("en")}));
  return out;
}

// Primary and lower secondary sharing P1 and P2, a break of `minutes` and P3.
core::SchoolData day_scheme_school(int minutes) {
  // 560 is 09:20 in minutes, where the break starts. With 40 it ends at 10:00 and is as long as
  // the periods, so it can be split per level; with 20 it is too short. The tests pick one or the
  // other for that reason.
  core::SchoolData data = day_school();
  data.periods = {day_period("P1", 1, "08:00", "08:40"), day_period("P2", 2, "08:40", "09:20"),
                  day_period("REC_1", 3, "09:20", day_model::clock(560 + minutes), true),
                  day_period("P3", 4, day_model::clock(560 + minutes), day_model::clock(600 + minutes))};
  data.sections = {day_section("S1", DAY_PRIMARY), day_section("S2", DAY_LOWER)};
  return data;
}

// Per-level recesses with different days: primary keeps P1 to P3 with P2 as its recess; lower
// secondary also has P4 and P5 (shared with upper secondary), with P3 and P5 as recesses; upper
// secondary has none. A lower secondary lesson is placed on Monday's P4.
core::SchoolData day_group_school() {
  core::SchoolData data = day_school();
  data.config.school_year = "2026";  // a school the solver may take, with its timetable in force
  // What is left to teach is P1 and P3 for primary, P1, P2 and P4 for lower secondary, and all
  // five for upper secondary. The tests of groups rest on these differences.
  data.periods = {day_period("P1", 1, "08:00", "08:40", false, "Period 1"), day_period("P2", 2, "08:40", "09:20", false, "Period 2"),
                  day_period("P3", 3, "09:20", "10:00", false, "Period 3"),
                  core::make_ref(core::Period{.id = "P4", .order = 4, .label = "Period 4", .start_time = "10:00",
                                              .end_time = "10:40", .applies_to = {DAY_LOWER, DAY_UPPER}}),
                  core::make_ref(core::Period{.id = "P5", .order = 5, .label = "Period 5", .start_time = "10:40",
                                              .end_time = "11:20", .applies_to = {DAY_LOWER, DAY_UPPER}})};
  data.sections = {day_section("S1", DAY_PRIMARY), day_section("S2", DAY_LOWER), day_section("S3", DAY_UPPER)};
  for (const auto& [level, period] : {std::pair{"primary", "P2"}, {"lower_secondary", "P3"}, {"lower_secondary", "P5"}})
    for (auto& block : day_blocked_all_week(EntityType::LEVEL, level, period)) data.availability.push_back(block);
  data.teachers = {core::make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN", .subjects_taught = {"MAT"}})};
  data.subjects = {core::make_ref(core::Subject{.id = "MAT", .name = "Maths", .abbreviation = "MAT"})};
  data.lessons = {core::make_ref(core::Lesson{.id = "L1", .section_id = "S2", .subject_id = "MAT", .teacher_id = "T1", .weekly_periods = 1})};
  // The one placed lesson stands on a period that primary does not have. Making lower secondary
  // follow primary therefore has to take its period away, which is what calls for the question.
  data.placements = {core::make_ref(core::Placement{.block_id = "L1#1", .day = "mon", .period_id = "P4", .room_id = "R1"})};
  return data;
}

// A row without an id gives an empty text and is not left out, so the places in the two lists
// still match.
std::vector<std::string> day_ids_of(const std::vector<Draft>& rows) {
  std::vector<std::string> out;
  for (const Draft& r : rows) out.push_back(r.id.value_or(""));
  return out;
}


TEST_F(SchoolDayScreen, TheShownDayReadsBackAsASetting) {
  core::SchoolData data = day_school();
  // Gives 08:00 as the start, P1's 45 minutes although the others last 40, and three periods.
  // REC_1 and REC_2 both come after period 2. "  LUNCH " is a lunch in spite of its blanks and
  // capitals; "Lunch break" is not.
  data.periods = {day_period("REC_0", 1, "07:30", "07:50", true, "Early"), day_period("P1", 2, "08:00", "08:45"),
                  day_period("P2", 3, "08:45", "09:25"), day_period("REC_1", 4, "09:25", "10:10", true, "  LUNCH "),
                  day_period("REC_2", 5, "10:10", "10:20", true, "Lunch break"), day_period("P3", 6, "10:20", "11:00")};
  open(data);
  // The leading break is dropped, two breaks in a row share their `after`, the first period's
  // length counts, and only a whole lunch word makes a lunch.
  EXPECT_EQ(screen->setting_now(), (sdp::Setting{"08:00", 45, 3, {Recess{2, 45, true}, Recess{2, 10, false}}}));

  // With no teaching period there is no start or length to read, so the plain default setting
  // comes back.
  data.periods = {day_period("REC_0", 1, "07:30", "07:50", true)};
  open(data);
  EXPECT_EQ(screen->setting_now(), sdp::Setting{});

  // A lunch labelled in the workbook's language is a lunch whatever the interface speaks.
  data.periods = {day_period("P1", 1, "08:00", "08:40"), day_period("REC_1", 2, "08:40", "09:25", true, "Almuerzo"),
                  day_period("P2", 3, "09:25", "10:05")};
  open(data, "es");
  EXPECT_EQ(screen->setting_now().recesses, (std::vector<Recess>{Recess{1, 45, true}}));
}

TEST_F(SchoolDayScreen, ThePreviewSumsUpTheDayAndWarnsAsItsWriteThenAsks) {
  open(day_school());
  // A day of no periods has nothing to sum up or warn about: both texts are empty.
  EXPECT_EQ(screen->generate_preview(sdp::Setting{"07:00", 40, 0, {}}, std::nullopt, "en"), (DayReply{"", ""}));
  // Forty rows on seven days: the core's refusal is the warning, with nothing to generate.
  const DayReply week = screen->generate_preview(sdp::Setting{"07:00", 10, 40, {}},
                                              std::vector<std::string>{"mon", "tue", "wed", "thu", "fri", "sat", "sun"}, "en");
  EXPECT_EQ(week.first, "");
  EXPECT_NE(week.second.find("280"), std::string::npos) << week.second;

  project.open_demo("intermediate", "en");
  core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 11);
  config.attempts = 1;
  project.audit_before_solve();
  project.begin_solve();
  project.apply_solution(core::solver::solve(*project.data(), config));
  project.end_solve();
  ASSERT_GT(project.placements().size(), 10u);
  screen = std::make_unique<sdp::SchoolDayPresenter>(project, port);
  const sdp::Setting shelving{"07:00", 40, 3, {}};
  const DayReply shown = screen->generate_preview(shelving, std::nullopt, project.result()->source.language);
  const std::string& summary = shown.first;
  const std::string& warning = shown.second;
  // Three periods of 40 minutes from 07:00 end at 09:00.
  EXPECT_EQ(summary, t("generate.result", {{"start", "07:00"},
                                           {"end", "09:00"},
                                           {"periods", tn("school_day.periods", 3)},
                                           {"breaks", tn("school_day.breaks", 0)}}));
  // The rest compares the warning with the question. If both were empty, the match would prove
  // nothing.
  ASSERT_NE(warning, "");
  // Calls the preview from inside the dialog, as the real one does, and expects the same pair as
  // from the direct call above.
  port.generate = [&](const sdp::Setting&, const ui::views::generate_periods::Preview& preview) {
    EXPECT_EQ(preview(shelving), (DayReply{summary, warning}));
    return shelving;
  };
  const std::size_t before = depth();
  EXPECT_FALSE(screen->generate_periods());
  ASSERT_EQ(port.questions.size(), 1u);
  // What the dialog warned of is asked again in the same words before writing. The port declines
  // by default, so the day stays as it was and its prefill can be compared with setting_now()
  // below.
  EXPECT_EQ(port.questions[0], warning);
  EXPECT_EQ(depth(), before);
  // Prefilled with the day as it stands.
  ASSERT_EQ(port.prefills.size(), 1u);
  EXPECT_EQ(port.prefills[0], screen->setting_now());
}

TEST_F(SchoolDayScreen, ATemplateWritesTheWholeDayInTheWorkbooksLanguage) {
  open(day_school());
  // The interface now speaks Spanish while the workbook is in English. The labels that go into the
  // file have to follow the workbook, so "Break" and "Lunch" are expected below.
  core::i18n::set_language("es");
  port.generate = [](const sdp::Setting& s, const ui::views::generate_periods::Preview&) { return s; };
  const std::vector<Draft> before = stored();
  const std::size_t batches = depth();
  EXPECT_TRUE(screen->generate_periods(day_model::TEMPLATES[2]));
  EXPECT_EQ(port.prefills.at(0), (sdp::Setting{"07:30", 40, 10, {Recess{3, 20}, Recess{7, 45, true}}}));
  EXPECT_EQ(depth(), batches + 1);
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(stored(), before);
  // Done again so that the saved file holds the template's day, which the script then reads from
  // disk.
  EXPECT_TRUE(screen->redo());
  project.save();
  const auto r = test_support::run_python(R"PY(
import datetime, json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Periods"]
rows = list(ws.iter_rows(values_only=True))
head = list(rows[0])
def text(v): return v.strftime("%H:%M") if isinstance(v, datetime.time) else str(v)
out = []
for r in sorted((r for r in rows[1:] if r[head.index("Period ID")]), key=lambda r: int(r[head.index("Order")])):
    out.append([text(r[head.index("Start time")]), text(r[head.index("End time")]), bool(r[head.index("Break")]),
                r[head.index("Label")] if r[head.index("Break")] else ""])
print(json.dumps(out))
)PY", {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto periods = nlohmann::json::parse(r.out);
  // Ten periods and two breaks. They take 400 + 20 + 45 = 465 minutes, so a day from 07:30 ends at
  // 15:15. The first break follows three periods, at 09:30, and lunch follows four more, at 12:30.
  ASSERT_EQ(periods.size(), 12u) << r.out;
  EXPECT_EQ(periods[0][0], "07:30");
  EXPECT_EQ(periods[11][1], "15:15");
  EXPECT_EQ(periods[3], nlohmann::json::parse(R"(["09:30", "09:50", true, "Break"])"));
  EXPECT_EQ(periods[8], nlohmann::json::parse(R"(["12:30", "13:15", true, "Lunch"])"));

  // The weekend template brings its school day along; the same day once more writes nothing.
  EXPECT_TRUE(screen->generate_periods(day_model::TEMPLATES[3]));
  EXPECT_EQ(project.data()->config.school_days, std::vector<std::string>{"sat"});
  const std::size_t after = depth();
  EXPECT_FALSE(screen->generate_periods(day_model::TEMPLATES[3]));
  EXPECT_EQ(depth(), after);
  EXPECT_TRUE(port.questions.empty());
  // Refused while one level is shown, without asking.
  screen->level = DAY_PRIMARY;
  EXPECT_FALSE(screen->generate_periods(day_model::TEMPLATES[0]));
  // Three requests came from the templates before: the third one written, the weekend, and the
  // weekend once more. The refusal with a level chosen adds none.
  EXPECT_EQ(port.prefills.size(), 3u);
}

TEST_F(SchoolDayScreen, APerLevelRecessIsWrittenWithTheDayInOneStep) {
  open(day_scheme_school(20));
  const std::vector<Draft> before = stored();
  const std::size_t batches = depth();
  // Eight periods and, after the fourth, a recess of 40 minutes that belongs to the levels. It is
  // stored as an ordinary ninth period which each level has blocked, and not as a break row.
  const sdp::Setting setting{"07:00", 40, 8, {Recess{4, 40, false, true}}};
  port.generate = [&](const sdp::Setting&, const ui::views::generate_periods::Preview&) { return setting; };
  ASSERT_TRUE(screen->generate_periods());
  EXPECT_EQ(depth(), batches + 1);
  const std::vector<Draft> rows = stored();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const Draft& r) { return r.is_break; }));
  // Taken by place in time order, since the ids are given by the program.
  const std::string fifth = *day_model::ordered(rows)[4].id;
  EXPECT_EQ(screen->recess(), (day_model::RecessMap{{DAY_PRIMARY, {fifth}}, {DAY_LOWER, {fifth}}}));
  const auto& blocks = project.data()->availability;
  // Nothing else may have been written: each block is a level's, at the recess, with the reason in
  // the workbook's language. The loop after it makes sure that no level or day is missing.
  for (const auto& a : blocks) {
    EXPECT_EQ(a->entity_type, EntityType::LEVEL);
    EXPECT_EQ(a->period_id, fifth);
    EXPECT_EQ(a->reason, core::recesses::recess_reason("en"));
  }
  for (const char* level : {"primary", "lower_secondary"})
    for (const std::string& d : DAY_WEEK)
      EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const auto& a) { return a->entity_id == level && a->covers(d, fifth); }))
          << level << " " << d;
  // One undo takes back the rows and the blocks together. Written as two steps, a single undo
  // would leave a day whose recesses no longer match.
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(project.data()->availability.empty());

  // With the file changed on disk: the changed-file question, and nothing written.
  const auto r = test_support::run_python(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb["Periods"]["A1"].value = wb["Periods"]["A1"].value
wb.save(sys.argv[1])
)PY", {path.string()});
  // The script sets a cell to the value it already has and saves. The content says the same, but
  // the file on disk is no longer the one the project opened, and that has to be noticed.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t undone = depth();
  EXPECT_FALSE(screen->generate_periods());
  EXPECT_EQ(port.changed_outside_calls, 1);
  EXPECT_EQ(port.busy_when_changed_outside, std::vector<bool>{true});
  EXPECT_FALSE(screen->busy());
  EXPECT_EQ(depth(), undone);
  EXPECT_EQ(stored(), before);
}

TEST_F(SchoolDayScreen, CopyingTakesAnotherLevelsStoredDay) {
  core::SchoolData data = day_scheme_school(20);
  data.periods.push_back(core::make_ref(core::Period{.id = "P4", .order = 5, .label = "", .start_time = "10:40", .end_time = "11:20", .applies_to = {DAY_LOWER}}));
  open(data);
  // With the whole day shown there is no level to copy to, so the menu is empty and a direct call
  // is refused too.
  EXPECT_TRUE(screen->copy_menu().empty());
  EXPECT_FALSE(screen->copy_from(DAY_LOWER));
  screen->level = DAY_PRIMARY;
  const std::vector<sdp::CopyEntry> menu = screen->copy_menu();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].label, t("level.lower_secondary"));
  EXPECT_FALSE(screen->copy_from(DAY_PRIMARY));
  // P4, so far for lower secondary alone, now applies to primary as well. The day still has five
  // rows: copying adds the level to the row and does not make a second one.
  EXPECT_TRUE(screen->copy_from(DAY_LOWER));
  const std::vector<Draft> rows = stored();
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const Draft& r) { return r.applies(DAY_PRIMARY) && r.applies(DAY_LOWER); }));
  EXPECT_EQ(rows.size(), 5u);
  const std::vector<sdp::TemplateEntry> templates = screen->template_menu();
  ASSERT_EQ(templates.size(), 4u);
  EXPECT_EQ(templates[3].label, t("school_day.template.weekend"));
  EXPECT_EQ(templates[3].day, day_model::TEMPLATES[3]);
}

TEST_F(SchoolDayScreen, SplittingAndJoiningTheRecessesAreOneStepEach) {
  core::SchoolData data = day_scheme_school(40);
  open(data);
  const std::vector<Draft> shared_day = stored();
  const std::size_t batches = depth();
  screen->scheme_toggled(true);  // already shared: nothing
  EXPECT_EQ(depth(), batches);
  // Groups chosen earlier have to go when the scheme changes, so one is set here to be dropped.
  screen->groups = sdp::Grouping{{DAY_PRIMARY, DAY_LOWER}};
  screen->scheme_toggled(false);
  EXPECT_EQ(depth(), batches + 1);
  EXPECT_FALSE(screen->groups);
  const std::vector<Draft> split = stored();
  EXPECT_TRUE(std::none_of(split.begin(), split.end(), [](const Draft& r) { return r.is_break; }));
  // The former break keeps its id as an ordinary period. What refers to it stays valid, and
  // joining can turn the same row back into a break.
  EXPECT_EQ(day_ids_of(split), day_ids_of(shared_day));
  EXPECT_EQ(screen->recess(), (day_model::RecessMap{{DAY_PRIMARY, {"REC_1"}}, {DAY_LOWER, {"REC_1"}}}));
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(stored(), shared_day);
  EXPECT_TRUE(screen->is_shared());
  EXPECT_TRUE(screen->redo());

  EXPECT_TRUE(screen->join_levels());
  EXPECT_EQ(depth(), batches + 2);
  // Joining also removes the levels' recess blocks. They are the recess itself in another form, so
  // they are not told as availability that gets lost.
  EXPECT_TRUE(port.questions.empty()) << "the recess blocks themselves go without a question";
  EXPECT_TRUE(screen->is_shared());
  EXPECT_TRUE(stored()[2].is_break);
  EXPECT_TRUE(project.data()->availability.empty());
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(stored(), split);

  // A 20-minute break is shorter than a period: no split.
  open(day_scheme_school(20));
  // Called directly and through the switch, as the refusal must not depend on the check being
  // disabled on screen.
  EXPECT_FALSE(screen->split_levels());
  screen->scheme_toggled(false);
  EXPECT_EQ(depth(), 0u);
  EXPECT_TRUE(screen->is_shared());
}

// Split per level, each level's automatic labels still number its own periods, as the workbook
// stores and exports them; a break the user named keeps its name through a split and a join, and
// one the program named comes back with the break text.
TEST_F(SchoolDayScreen, SplitAndJoinedBreaksKeepTheirNamesAndEachLevelsNumbers) {
  // Reads the labels in time order from the stored day, so that they are those of the workbook and
  // not just of the table.
  const auto labels = [&] {
    std::vector<std::string> out;
    for (const Draft& r : day_model::ordered(stored())) out.push_back(r.label);
    return out;
  };
  // A name given by the user, the standard break text, and none at all. The last one is stored as
  // "Break", so it has to come out like the second.
  for (const char* name : {"Recess", "Break", ""}) {
    SCOPED_TRACE(name);
    core::SchoolData data = day_scheme_school(40);
    data.periods = {day_period("P1", 1, "08:00", "08:40", false, "Period 1"),
                    day_period("P2", 2, "08:40", "09:20", false, "Period 2"),
                    day_period("REC_1", 3, "09:20", "10:00", true, name),
                    day_period("P3", 4, "10:00", "10:40", false, "Period 3"),
                    day_period("P4", 5, "10:40", "11:20", false, "Period 4")};
    open(data);
    const std::string shown = *name ? name : "Break";
    ASSERT_TRUE(screen->split_levels());
    EXPECT_EQ(labels(), (std::vector<std::string>{"Period 1", "Period 2", shown, "Period 3", "Period 4"}));
    ASSERT_TRUE(screen->join_levels());
    EXPECT_TRUE(stored()[2].is_break);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Period 1", "Period 2", shown, "Period 3", "Period 4"}));
  }
  // Periods generated with a recess of every level among them number on past it.
  open(day_scheme_school(20));
  // Six periods with the recess after the third make seven rows. The recess takes no number, so
  // the row after it is Period 4 and not Period 5.
  const sdp::Setting setting{"07:00", 40, 6, {Recess{3, 40, false, true}}};
  port.generate = [&](const sdp::Setting&, const ui::views::generate_periods::Preview&) { return setting; };
  ASSERT_TRUE(screen->generate_periods());
  EXPECT_EQ(labels(), (std::vector<std::string>{"Period 1", "Period 2", "Period 3", "Break", "Period 4", "Period 5",
                                                "Period 6"}));
  // The group's one recess moved in its box to the second period: the day's labels follow.
  const std::string second = *day_model::ordered(stored())[1].id;
  // A group with a single recess moves it to the period ticked. The old recess in fourth place
  // becomes a teaching period, so the numbers after the second row all shift: it is Period 3 now.
  ASSERT_TRUE(screen->toggle_group_break({DAY_PRIMARY, DAY_LOWER}, second));
  EXPECT_EQ(screen->recess(), (day_model::RecessMap{{DAY_PRIMARY, {second}}, {DAY_LOWER, {second}}}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Period 1", "Break", "Period 2", "Period 3", "Period 4", "Period 5",
                                                "Period 6"}));
}

TEST_F(SchoolDayScreen, JoiningAsksBeforeOtherAvailabilityGoes) {
  core::SchoolData data = day_scheme_school(40);
  data.teachers = {core::make_ref(core::Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"})};
  // The teacher is kept away from the break, which the split makes an ordinary period.
  data.availability = {core::make_ref(core::Availability{EntityType::TEACHER, "T1", "mon", "REC_1", "Meeting"})};
  open(data);
  ASSERT_TRUE(screen->split_levels());
  const std::size_t split = depth();
  const std::vector<Draft> before = stored();
  port.answer = false;
  EXPECT_FALSE(screen->join_levels());
  ASSERT_EQ(port.questions.size(), 1u);
  // Just the teacher's own block is counted. The recess blocks of the two levels disappear as
  // well, but do not appear in the question.
  EXPECT_EQ(port.questions[0], tn("school_day.leave.availability", 1));
  EXPECT_EQ(depth(), split);
  EXPECT_EQ(stored(), before);
  EXPECT_FALSE(screen->is_shared());
  port.answer = true;
  EXPECT_TRUE(screen->join_levels());
  EXPECT_TRUE(screen->is_shared());
  EXPECT_EQ(depth(), split + 1);
}

TEST_F(SchoolDayScreen, ChoosingGroupsRegroupsTheStoredDayInOneStep) {
  open(day_group_school());
  ASSERT_EQ(project.placements().size(), 1u);
  const sdp::Grouping separate{{DAY_PRIMARY}, {DAY_LOWER}, {DAY_UPPER}};
  // No group has been chosen yet, so the grouping is read from the day: the three levels have
  // different recesses and each stands alone.
  EXPECT_EQ(screen->current_groups(), separate);
  const std::vector<Draft> before = stored();
  const std::size_t batches = depth();
  // Cancelled, or unchanged: nothing.
  EXPECT_FALSE(screen->choose_groups());
  port.grouping = separate;
  EXPECT_FALSE(screen->choose_groups());
  // Both requests reached the dialog; the first was cancelled and the second gave back the
  // grouping already in place. Neither counts as an edit.
  ASSERT_EQ(port.groups_asked.size(), 2u);
  EXPECT_EQ(port.groups_asked[0], (std::pair<sdp::Levels, sdp::Grouping>{{DAY_PRIMARY, DAY_LOWER, DAY_UPPER}, separate}));
  EXPECT_EQ(depth(), batches);

  // Joined: lower secondary follows primary and loses P4, where its lesson stands; declined,
  // nothing changes.
  const sdp::Grouping joined{{DAY_PRIMARY, DAY_LOWER}, {DAY_UPPER}};
  port.grouping = joined;
  port.answer = false;
  EXPECT_FALSE(screen->choose_groups());
  EXPECT_EQ(port.questions.size(), 1u);
  // The chosen grouping must not be remembered when its write is declined, or the boxes would show
  // levels together that still have different days.
  EXPECT_FALSE(screen->groups);
  EXPECT_EQ(depth(), batches);
  EXPECT_EQ(stored(), before);

  port.answer = true;
  EXPECT_TRUE(screen->choose_groups());
  EXPECT_EQ(depth(), batches + 1);
  EXPECT_EQ(screen->groups, joined);
  // The first level of the group sets the pattern: lower secondary gives up its recesses at P3 and
  // P5 for primary's P2.
  EXPECT_EQ(screen->recess(), (day_model::RecessMap{{DAY_PRIMARY, {"P2"}}, {DAY_LOWER, {"P2"}}}));
  for (const Draft& row : stored()) EXPECT_EQ(row.applies(DAY_PRIMARY), row.applies(DAY_LOWER)) << row.id.value_or("");
  EXPECT_EQ(screen->current_groups(), joined);
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(screen->recess(), (day_model::RecessMap{{DAY_PRIMARY, {"P2"}}, {DAY_LOWER, {"P3", "P5"}}}));
}

TEST_F(SchoolDayScreen, AGroupsRecessesAndPeriodsAreEditedInItsBox) {
  open(day_group_school());
  const std::size_t batches = depth();
  struct Case {
    const char* what;
    sdp::Levels group;
    std::string period;
    day_model::RecessMap recess;
  };
  // Each case starts from primary with P2 and lower secondary with P3 and P5, since the loop
  // undoes it. A single recess moves to the period ticked; with two or more, a tick adds or takes
  // away. In the last case the new list is P3, P4 and P5, of which primary has just P3.
  const Case cases[] = {
      {"one recess moves to the period ticked", {DAY_PRIMARY}, "P3", {{DAY_PRIMARY, {"P3"}}, {DAY_LOWER, {"P3", "P5"}}}},
      {"a third recess is added", {DAY_LOWER}, "P1", {{DAY_PRIMARY, {"P2"}}, {DAY_LOWER, {"P1", "P3", "P5"}}}},
      {"one of two unticked keeps the other", {DAY_LOWER}, "P5", {{DAY_PRIMARY, {"P2"}}, {DAY_LOWER, {"P3"}}}},
            // Primary has no P4 or P5: only what it teaches becomes its recess.
      {"every level of the group takes the new list", {DAY_LOWER, DAY_PRIMARY}, "P4", {{DAY_PRIMARY, {"P3"}}, {DAY_LOWER, {"P3", "P4", "P5"}}}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(screen->toggle_group_break(c.group, c.period)) << c.what;
    EXPECT_EQ(screen->recess(), c.recess) << c.what;
    EXPECT_EQ(depth(), batches + 1) << c.what;
    EXPECT_TRUE(screen->undo()) << c.what;
  }
  // The last recess stays: redrawn, nothing written.
  const int fills = port.fills;
  // The box on screen has already been unticked by the click, so the table has to be redrawn to
  // show the recess that stays.
  EXPECT_FALSE(screen->toggle_group_break({DAY_PRIMARY}, "P2"));
  EXPECT_EQ(port.fills, fills + 1);
  EXPECT_EQ(depth(), batches);

  // Primary teaches P1 and P3: one fewer leaves one, which stays.
  EXPECT_TRUE(screen->remove_from_group({DAY_PRIMARY}));
  EXPECT_EQ(depth(), batches + 1);
  EXPECT_FALSE(screen->remove_from_group({DAY_PRIMARY}));
  EXPECT_EQ(depth(), batches + 1);
  EXPECT_TRUE(screen->add_to_group({DAY_PRIMARY}));
  EXPECT_EQ(depth(), batches + 2);
  // No dialog was used here: after these edits the presenter holds the grouping it had read from
  // the day as the one in force.
  EXPECT_EQ(screen->groups, (sdp::Grouping{{DAY_PRIMARY}, {DAY_LOWER}, {DAY_UPPER}}));
}

}  // namespace school_day_logic_test
