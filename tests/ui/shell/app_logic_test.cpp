// The main window's display-free decisions: tab states, shortcuts, file menu, export lock, the status
// bar's own checks and state, closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "ui/shell/app_logic.hpp"

#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "ui/views/grades_classes/grades_classes_logic.hpp"
#include "ui/views/teachers/teachers_logic.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/host/timetable_state_logic.hpp"

namespace app_logic_test {

using namespace ui::app_logic;
namespace nav = ui::views::navigation;

// Checks each tab twice, without and with an open project: with one open every tab listed must be
// enabled, so only the answers without a project differ from row to row.
TEST(AppLogicTabs, OnlyDashboardSetupAndHelpStayEnabledWithoutProject) {
  const struct {
    std::string_view tab;
    bool without_project;
  } cases[] = {{nav::DASHBOARD, true}, {nav::SCHOOL_SETUP, true}, {nav::CONSTRAINTS, false},
               {nav::MATRIX, false},   {nav::EXPORT, false},      {nav::HELP, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(tab_enabled(c.tab, false), c.without_project) << c.tab;
    EXPECT_TRUE(tab_enabled(c.tab, true)) << c.tab;
    // Being gated is a separate answer from being enabled. School setup is both: its tab can be
    // reached without a project while its controls stay locked. Constraints, matrix and export are
    // gated and disabled, and dashboard and help are neither.
    EXPECT_EQ(is_gated(c.tab), c.tab != nav::DASHBOARD && c.tab != nav::HELP) << c.tab;
  }
  // An id that is no tab must not count as gated either, although the rule above names only the
  // two tabs that are exempt.
  EXPECT_FALSE(nav::is_tab("import_audit"));
  EXPECT_FALSE(is_gated("import_audit"));
  // A tab added to the list without an entry in the colour table fails here.
  for (const auto& [id, icon] : nav::LEVEL1_TABS) EXPECT_TRUE(nav::tab_colors().count(std::string(id))) << id;
}

// Gives the first binding of exactly this sequence, or null when there is none. The pointer leads
// into the table itself, so this relies on shortcuts() handing out one lasting table and not a
// fresh copy per call.
const Shortcut* find(std::string_view sequence) {
  const auto& table = shortcuts();
  auto it = std::find_if(table.begin(), table.end(), [&](const Shortcut& s) { return s.sequence == sequence; });
  return it == table.end() ? nullptr : &*it;
}

// Every tab and setup sub-tab is labelled in each shipped language ("nav." / "setup." and its id).
TEST(AppLogicTabs, EveryTabAndSubTabHasItsLabelInEnglishAndSpanish) {
  for (const char* code : {"en", "es"}) {
    // The language file is read straight from the source tree and flattened to dotted keys, not
    // asked through t(), so whatever t() answers for an unknown key cannot hide a missing label.
    const auto texts = core::i18n::flatten(core::i18n::Catalog::parse(
        test_support::read_file(std::filesystem::path(PELANTRO_SOURCE_DIR) / "i18n" / (std::string(code) + ".json"))));
    std::vector<std::string> keys;
    for (const auto& [id, icon] : nav::LEVEL1_TABS) keys.push_back("nav." + std::string(id));
    for (const auto& [id, icon] : nav::SETUP_SUBTABS) keys.push_back("setup." + std::string(id));
    for (const auto& key : keys) {
      const auto* text = texts.find(key);
      // The order of the three conditions matters: a missing key gives a null pointer, and a value
      // that is not text must be turned away before it is read as a string.
      EXPECT_TRUE(text && text->is_string() && !text->get<std::string>().empty()) << code << " " << key;
    }
  }
}

// The sequences are Tk event patterns, in which the case of a letter counts: an upper-case letter
// is what Tk reports with Shift or Caps Lock down. The rows therefore mix both cases, and a lookup
// of one case never finds the other.
TEST(AppLogicShortcuts, TableBindsEachKeyToItsTarget) {
  const struct {
    const char* sequence;
    Command command;
    const char* argument;
    bool add;
  } cases[] = {
      {"<Control-Key-1>", Command::SelectTab, "dashboard", false},
      {"<Control-Key-4>", Command::SelectTab, "matrix", false},
      {"<Control-Key-6>", Command::SelectTab, "help", false},
      {"<Control-O>", Command::Open, "", false},
      {"<Control-s>", Command::Save, "", false},
      {"<Control-F>", Command::HelpSearch, "", true},
      {"<F5>", Command::RunSolver, "", false},
      {"<Shift-F5>", Command::StopSolver, "", false},
      {"<Control-Z>", Command::MatrixKey, "undo", true},  // Ctrl+Shift+Z undoes too
      {"<Control-Y>", Command::MatrixKey, "redo", true},
      {"<Key-L>", Command::MatrixKey, "pin", true},
      {"<Delete>", Command::MatrixKey, "unassign", true},
      {"<Control-t>", Command::MatrixView, "by_teacher", false},
      {"<Control-R>", Command::MatrixView, "by_classroom", false},
  };
  for (const auto& c : cases) {
    const Shortcut* s = find(c.sequence);
    // Stops the test before the null pointer is read in the lines below.
    ASSERT_NE(s, nullptr) << c.sequence;
    EXPECT_EQ(s->command, c.command) << c.sequence;
    EXPECT_EQ(s->argument, c.argument) << c.sequence;
    EXPECT_EQ(s->add, c.add) << c.sequence;
  }
  // The number keys end with the sixth tab, help, so a seventh must stay unbound.
  EXPECT_EQ(find("<Control-Key-7>"), nullptr);
  // Each entry is counted in the whole table, itself included, so 1 means that it has no double.
  for (const auto& s : shortcuts()) EXPECT_EQ(std::count(shortcuts().begin(), shortcuts().end(), s), 1) << s.sequence;
}

// The answer names the screen that takes an edit key such as undo. On dashboard, export and help
// there is none, so the result is empty and the key has nowhere to go.
TEST(AppLogicShortcuts, EditKeysGoOnlyToEditingScreens) {
  EXPECT_EQ(edit_key_tab(nav::MATRIX), "matrix");
  EXPECT_EQ(edit_key_tab(nav::CONSTRAINTS), "constraints");
  EXPECT_EQ(edit_key_tab(nav::SCHOOL_SETUP), "school_setup");
  for (auto tab : {nav::DASHBOARD, nav::EXPORT, nav::HELP}) EXPECT_FALSE(edit_key_tab(tab)) << tab;
}

TEST(AppLogicFileMenu, StatesFollowProjectAndRun) {
  // A run outranks everything: with one going all seven entries are disabled, also without an open
  // project. While idle, save, save as and close need a project and the recent entry needs a
  // recent file, so no project and no recent files give "NDNNDDD".
  const struct {
    bool open, solving, recent;
    const char* expected;  // states of open, recent, new, demo, save, save as, close
  } cases[] = {
      {false, false, true, "NNNNDDD"},  {false, false, false, "NDNNDDD"}, {true, false, true, "NNNNNNN"},
      {true, true, true, "DDDDDDD"},    {false, true, true, "DDDDDDD"},
  };
  for (const auto& c : cases) {
    std::string states;
    std::vector<std::string> keys;
    for (const auto& entry : file_menu(c.open, c.solving, c.recent)) {
      // Separators have no state to compare; without this skip the letters would no longer line up
      // with the seven entries.
      if (entry.kind == MenuKind::Separator) continue;
      states += entry.state == "normal" ? 'N' : 'D';
      keys.push_back(entry.label_key);
    }
    EXPECT_EQ(states, c.expected) << c.open << c.solving << c.recent;
    // Checked in each case, since an entry that cannot be used is greyed out but never dropped or
    // moved.
    EXPECT_EQ(keys, (std::vector<std::string>{"file.menu.open", "file.menu.recent", "file.menu.new", "file.menu.demo",
                                              "file.menu.save", "file.save_as", "file.menu.close"}));
  }
  const auto menu = file_menu(true, false, true);
  EXPECT_EQ(menu[0].accelerator, "Ctrl+O");
  // Positions count the separators: open 0, recent 1, a separator, new 3, demo 4, a separator,
  // then save at 6. Code that addresses entries of the Tk menu by index depends on the same order.
  EXPECT_EQ(menu[6].accelerator, "Ctrl+S");
  EXPECT_EQ(menu[1].kind, MenuKind::Cascade);
}

// A recent workbook's label is cut by the room the screen leaves it, never by a count: the whole
// path, else the file's name whole after its folder's end, else the name's end.
TEST(AppLogicFileMenu, RecentLabelsKeepTheNameWhole) {
  // Stands in for a font in which each letter is ten units wide, so a room of 90 holds exactly
  // nine letters and the expected cut can be worked out by hand.
  const auto ten = [](std::string_view s) { return static_cast<int>(core::text::length(s)) * 10; };
  const std::string path = "/home/ana/Horarios/HorarioColegioInternacional2027.pelantro.xlsx";
  const std::string name = "HorarioColegioInternacional2027.pelantro.xlsx";
  const struct {
    int room;
    std::string label;
  } cases[] = {
      {10 * static_cast<int>(path.size()), path},
      {10 * static_cast<int>(name.size() + 11), "\u2026/Horarios/" + name},
      {10 * static_cast<int>(name.size()), "\u2026" + name.substr(1)},
  };
  // The rows give exactly the room their label needs. The second has 11 letters beyond the name,
  // which the ellipsis and "/Horarios/" fill (1 + 10). The third has room for the name's length
  // only, so the ellipsis takes the place of its first letter.
  for (const auto& c : cases) EXPECT_EQ(recent_label(path, ten, c.room), c.label) << c.room;
  // Accented letters are measured as the letters they are, never split.
  const std::string accented = "/a/" + std::string("\u00f1\u00f1\u00f1") + ".xlsx";
  EXPECT_EQ(recent_label(accented, ten, 10 * 9), "\u2026\u00f1\u00f1\u00f1.xlsx");
}

TEST(AppLogicExportLock, LocksOnlyAScheduleWithoutBlocksWhileIdle) {
  // The lock needs three things at once: a schedule, no placed block and no run going. Each of the
  // three lines after this one changes a single condition, and that is enough to lift it.
  EXPECT_TRUE(export_locked(true, false, false));
  EXPECT_FALSE(export_locked(true, false, true));
  EXPECT_FALSE(export_locked(true, true, false));
  EXPECT_FALSE(export_locked(false, false, false));
  EXPECT_EQ(export_lock_action(true, true), ExportLockAction::Lock);
  // Lock is answered whatever the second argument says, whereas a screen that should be open gets
  // Unlock or None depending on it.
  EXPECT_EQ(export_lock_action(true, false), ExportLockAction::Lock);
  EXPECT_EQ(export_lock_action(false, true), ExportLockAction::Unlock);
  EXPECT_EQ(export_lock_action(false, false), ExportLockAction::None);
}

TEST(AppLogicClose, WaitsForTheRunThenEndsItAfterTheBound) {
  EXPECT_EQ(close_step(false, 0.0), CloseStep::Proceed);
  // Without a run the time waited plays no part, even when it is beyond the bound.
  EXPECT_EQ(close_step(false, 30.0), CloseStep::Proceed);
  EXPECT_EQ(close_step(true, 0.0), CloseStep::StopAndRetry);
  EXPECT_EQ(close_step(true, 9.9), CloseStep::StopAndRetry);
  // The bound belongs to the shutdown side: 9.9 seconds still retries, 10.0 does not.
  EXPECT_EQ(close_step(true, 10.0), CloseStep::Shutdown);
}

}  // namespace app_logic_test

namespace app_logic_test {

// What a check shows: its text and its sign, "ok" (a tick), "warn" (a triangle) or "none" (nothing
// to check yet: neither).
std::vector<std::pair<std::string, std::string>> shown(const std::vector<ui::widgets::status_bar::Check>& checks) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& check : checks) {
    const ui::widgets::status_bar::CheckResult r = check();
    // The unchecked flag is looked at first, so a result with nothing to check reads "none"
    // whatever its ok flag holds.
    out.emplace_back(r.text, r.unchecked ? "none" : r.ok ? "ok" : "warn");
  }
  return out;
}

// The status texts with their counts: none, one and many teachers and sections; the load of the
// teachers with and without contract periods and the free periods of the sections with and without
// a class plan; the state and the time of saving for a file just opened, edited, undone back to
// the saved state and redone, and for a demo school never saved.
TEST(AppLogicStatus, TheStatusTextsTickOnlyWhatHoldsAndTellTheSavedStateAsItIs) {
  namespace sb = ui::widgets::status_bar;
  namespace pj = core::project;
  // The language is shared by the whole program, and the expected texts below are built as their
  // tables are initialised, so it has to be set before them.
  core::i18n::set_language("en");
  // Declared before the projects so that it is destroyed after them: their workbooks lie in this
  // folder.
  test_support::TempDir dir;
  using core::i18n::t;
  using core::i18n::tn;
  const auto tick = [](std::string text) { return std::pair<std::string, std::string>{std::move(text), "ok"}; };
  const auto warn = [](std::string text) { return std::pair<std::string, std::string>{std::move(text), "warn"}; };
  const auto none = [](std::string text) { return std::pair<std::string, std::string>{std::move(text), "none"}; };

  pj::Project closed;
  // A closed project gives no checks at all, which differs from an open but empty one, whose three
  // checks are present and read "none".
  EXPECT_TRUE(project_checks(closed).empty());
  // Nothing open has no changes to speak of, saved or not.
  EXPECT_EQ(status_state(closed), sb::NO_FILE);

  pj::Project empty;
  empty.new_timetable(dir / "new" / "Empty.pelantro.xlsx", "en", "Empty");
  pj::Project small;
  small.open(project_fixture::write_school(dir / "small.pelantro.xlsx"));
  pj::Project demo;
  demo.open_demo("basic", "en");
  const struct {
    const char* what;
    const pj::Project& project;
    std::vector<std::pair<std::string, std::string>> checks;
  } counts[] = {
      {"a new timetable: none of anything", empty,
       {none(tn("status.teachers_loaded", 0)), none(tn("status.sections_configured", 0)),
        none(ui::views::timetable_state::short_text(empty))}},
      {"one section, two teachers, not generated", small,
       {tick(tn("status.teachers_loaded", 2)), tick(tn("status.sections_configured", 1)),
        warn(ui::views::timetable_state::short_text(small))}},
      {"the basic demo: four teachers, two sections", demo,
       {tick(tn("status.teachers_loaded", 4)), tick(tn("status.sections_configured", 2)),
        warn(ui::views::timetable_state::short_text(demo))}},
  };
  for (const auto& c : counts) EXPECT_EQ(shown(project_checks(c.project)), c.checks) << c.what;
  // Written out literally because the rows above build their expectation with the same tn() call
  // as the code and would not notice a wrong singular or plural.
  EXPECT_EQ(tn("status.teachers_loaded", 1), "1 teacher");
  EXPECT_EQ(tn("status.teachers_loaded", 4), "4 teachers");

  // The teachers' load: only teachers with contract periods are checked against them.
  core::SchoolData contracts = *small.data();
  // Each variant starts as its own copy and gets changed teachers assigned into it, so `contracts`
  // keeps its values for the tables below.
  core::SchoolData free_only = contracts;
  for (auto& teacher : free_only.teachers)
    teacher = core::modified(teacher, [](core::Teacher& x) { x.contract_hours.reset(); });
  core::SchoolData off = contracts;  // T1 plans 2 of 2, T2 1 of 3
  off.teachers[1] = core::modified(off.teachers[1], [](core::Teacher& x) { x.contract_hours = 3; });
  const struct {
    const char* what;
    const core::SchoolData& data;
    std::pair<std::string, std::string> load;
  } loads[] = {
      {"no teacher", *empty.data(), none(t("catalog.teachers.check_no_contract"))},
      {"both with the load of their contract", contracts,
       tick(tn("catalog.teachers.check_balanced", 2, {{"balanced", 2}}))},
      {"one of two off their contract", off, warn(tn("catalog.teachers.check_balanced", 2, {{"balanced", 1}}))},
      {"no contract at all", free_only, none(t("catalog.teachers.check_no_contract"))},
  };
  // Only the first check is compared, the one on the load. Its total counts the teachers who have
  // contract periods: with T2 at 1 of 3 it tells 1 balanced of 2 and warns, and with no contracts
  // left there is nothing to compare, so it neither ticks nor warns.
  for (const auto& c : loads) EXPECT_EQ(shown(ui::views::teachers::status_checks(c.data)).front(), c.load) << c.what;
  // The load is told in the roster's own word for it, in both languages.
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    // The first call pair makes the checks and takes the load check; the last one runs it.
    const std::string text = ui::views::teachers::status_checks(off).front()().text;
    EXPECT_NE(text.find(t("catalog.column.load")), std::string::npos) << text;
  }
  // Back to English before the next table builds its expected texts.
  core::i18n::set_language("en");

  // The sections' free periods: told only once a section has a class plan.
  core::SchoolData unplanned = contracts;
  // Removing the lessons leaves the section in place, so it still counts as configured while its
  // periods have no plan to be measured against.
  unplanned.lessons.clear();
  const struct {
    const char* what;
    const core::SchoolData& data;
    std::vector<std::pair<std::string, std::string>> checks;
  } plans[] = {
      {"no section", *empty.data(),
       {none(tn("catalog.grades_classes.check_configured", 0)), none(tn("catalog.grades_classes.check_over", 0)),
        none(tn("catalog.grades_classes.check_free", 0))}},
      {"a section without a class plan", unplanned,
       {tick(tn("catalog.grades_classes.check_configured", 1)), none(tn("catalog.grades_classes.check_over", 0)),
        none(tn("catalog.grades_classes.check_free", 0))}},
      {"a section planning 3 of its 6 periods", contracts,
       {tick(tn("catalog.grades_classes.check_configured", 1)), tick(tn("catalog.grades_classes.check_over", 0)),
        warn(tn("catalog.grades_classes.check_free", 1))}},
  };
  // The counts are of sections, not of periods: the section that plans 3 of 6 has three free
  // periods yet adds 1 to the free count. No section being over its periods is a tick once a plan
  // exists, but "none" without one.
  for (const auto& c : plans) EXPECT_EQ(shown(ui::views::grades_classes::status_checks(c.data)), c.checks) << c.what;

  // Saved, edited, undone to the saved state, redone; a demo never saved.
  const auto saved_text = [](const pj::Project& p) {
    std::optional<core::date_format::DateTime> when;
    // Only whether a save time exists comes from the project. The time itself is a fixed one, so
    // the expected text does not depend on when the test runs.
    if (p.last_saved()) when = core::date_format::DateTime{2026, 1, 2, 3, 4, 5};
    return sb::saved_text(when, p.is_open());
  };
  const std::string last_saved = t("status.last_saved", {{"when", core::date_format::format(t("format.datetime"), {2026, 1, 2, 3, 4, 5})}});
  // The edits below add to the stored value, so each one is a real change whatever the fixture
  // holds.
  const auto weight = *small.rule_setting("weight_soft_01");
  // The steps run in order and each starts from what the last one left. For the small school the
  // weight goes +1, +2, back to +1, back to the saved value and forward to +1, which is then
  // saved. After that save undo has nothing to take back and answers false.
  const struct {
    const char* what;
    std::function<void()> act;
    pj::Project& project;
    std::string_view state;
    std::string saved;
  } steps[] = {
      {"just opened", [] {}, small, sb::READY, last_saved},
      {"edited", [&] { ASSERT_TRUE(small.apply_rule_settings({{"weight_soft_01", weight + 1}})); }, small, sb::UNSAVED,
       last_saved},
      {"edited twice", [&] { ASSERT_TRUE(small.apply_rule_settings({{"weight_soft_01", weight + 2}})); }, small,
       sb::UNSAVED, last_saved},
      {"undone once", [&] { ASSERT_TRUE(small.undo_data()); }, small, sb::UNSAVED, last_saved},
      {"undone to the saved state", [&] { ASSERT_TRUE(small.undo_data()); }, small, sb::READY, last_saved},
      {"redone", [&] { ASSERT_TRUE(small.redo_data()); }, small, sb::UNSAVED, last_saved},
      {"saved", [&] { small.save(); }, small, sb::READY, last_saved},
      {"undone past nothing after a save", [&] { EXPECT_FALSE(small.undo_data()); }, small, sb::READY, last_saved},
      {"a demo never saved", [] {}, demo, sb::READY, t("status.never_saved")},
      {"the demo edited", [&] { ASSERT_TRUE(demo.apply_rule_settings({{"weight_soft_01", weight + 5}})); }, demo,
       sb::UNSAVED, t("status.never_saved")},
      {"the demo undone", [&] { ASSERT_TRUE(demo.undo_data()); }, demo, sb::READY, t("status.never_saved")},
  };
  for (const auto& s : steps) {
    // Acts before the state is read. A failed ASSERT inside a step leaves only its lambda, so the
    // loop goes on and the later rows may fail as a consequence.
    s.act();
    EXPECT_EQ(status_state(s.project), s.state) << s.what;
    // The status text and the project's own dirty flag must agree at every step.
    EXPECT_EQ(s.project.dirty(), s.state == sb::UNSAVED) << s.what;
    EXPECT_EQ(saved_text(s.project), s.saved) << s.what;
  }

  // A change that no undo takes back keeps the work unsaved, whatever is undone after it.
  ASSERT_TRUE(small.apply_rule_settings({{"weight_soft_01", weight + 3}}));
  // The seed lock is not on the undo list, so the undo that follows takes back the weight instead.
  // The weight is then as saved, but the changed lock still keeps the project unsaved.
  small.set_seed_locked(!small.meta()->seed_locked);
  ASSERT_TRUE(small.undo_data());
  EXPECT_EQ(status_state(small), sb::UNSAVED);
}

// Ctrl+Z takes back the newest change of the one list, made on whichever screen: the status bar
// says what it took back or made again, and says nothing of a change that was neither.
TEST(AppLogicStatus, AnUndoSaysWhatItTookBack) {
  namespace pj = core::project;
  using core::i18n::t;
  test_support::TempDir dir;
  pj::Project project;
  project.open(project_fixture::write_school(dir / "small.pelantro.xlsx"));
  const std::string teacher = project.data()->teachers.front()->id;
  const auto weight = *project.rule_setting("weight_soft_01");
  // The first pass ends with the teacher renamed and the weight back at its start. The second pass
  // writes a different name, as the language code is part of it, so both of its edits are real
  // changes again.
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    SCOPED_TRACE(language);
    // A mark holds where the project stands before an action, and undo_note compares it with the
    // project afterwards. It is taken anew before each undo and redo so that each note covers that
    // one step alone.
    UndoMark before = undo_mark(project);
    ASSERT_TRUE(project.apply_data_edit(core::catalog_edits::set_field(
        *project.result(), "teachers", teacher, "name", core::FieldValue(std::string("Renamed ") + language),
        project.aliases())));
    EXPECT_EQ(undo_note(project, before), std::nullopt) << "an edit is no undo";
    before = undo_mark(project);
    ASSERT_TRUE(project.apply_rule_settings({{"weight_soft_01", weight + 1}}));
    before = undo_mark(project);
    ASSERT_TRUE(project.undo_data());
    // The weight was changed last, so it is undone first and named after its screen; the second
    // undo reaches the teacher's name.
    EXPECT_EQ(undo_note(project, before), t("status.undone", {{"what", t("nav.constraints")}}));
    before = undo_mark(project);
    ASSERT_TRUE(project.undo_data());
    const std::string teachers = t("audit_view.sheet_name.teachers");
    EXPECT_EQ(undo_note(project, before), t("status.undone", {{"what", teachers}}));
    before = undo_mark(project);
    ASSERT_TRUE(project.redo_data());
    EXPECT_EQ(undo_note(project, before), t("status.redone", {{"what", teachers}}));
    // The mark is taken in the same call, so there is no step between it and the project to tell
    // of.
    EXPECT_EQ(undo_note(project, undo_mark(project)), std::nullopt) << "nothing changed";
  }
  // Relies on the loop having ended in Spanish, and pins the actual wording, which the comparisons
  // above take from the same t() call. It must come before the language is set back.
  EXPECT_EQ(t("status.undone", {{"what", "Docentes"}}), "Deshecho: un cambio en Docentes");
  // Leaves the shared language in English for the tests that run after this one.
  core::i18n::set_language("en");
}

}  // namespace app_logic_test
