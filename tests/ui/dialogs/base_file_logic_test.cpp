/*
 * Checks the display-free half of the base lists import: the texts, column widths, tabs and button
 * state worked out from an import plan. Small builders turn literal rows into checks and sheets,
 * and a table of fixed widths stands in for font measuring, so the layout sums are exact. Expected
 * texts are built with the same translation calls as the code under test, so the tests pin which
 * message and count is chosen and not its wording. The plan tests index sheets by position, so the
 * order in which a plan's sheets are listed matters.
 */
#include "ui/dialogs/base_file_logic.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "ui/dialogs/paste_rows_logic.hpp"
#include "ui/look/palette.hpp"

namespace ui::dialogs::base_file {
namespace base_file_logic_test {

namespace bulk = core::bulk;
using core::i18n::t;
using core::i18n::tn;

// Language and scale are process-wide settings, so each test sets them again before it runs. The
// widths below are exact numbers and hold for a scale of 1.0.
class BaseFileLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::i18n::set_language("en");
    palette::set_scale(1.0);
  }
  static bulk::Row row(std::int64_t number, std::string_view status,
                       std::vector<std::pair<std::string, std::string>> cells = {}) {
    bulk::Row r;
    r.number = number;
    r.status = std::string(status);
    // A key given twice keeps its last text. An empty text is still stored, which lets the tests
    // tell a cell that is present but empty from one that is absent.
    for (auto& [key, text] : cells) r.cells.insert_or_assign(key, text);
    return r;
  }
  static bulk::Check check(std::vector<bulk::Row> rows) {
    bulk::Check c;
    c.rows = std::move(rows);
    return c;
  }
  static SheetImport sheet(std::string key, std::vector<bulk::Row> rows, bool included = true) {
    return SheetImport{std::move(key), check(std::move(rows)), {}, included};
  }
  // Measures by a table of fixed widths ("" is 0).
  static Measure fixed(std::map<std::string, int> table) {
    // The table moves into the closure, so the measure owns it and can outlive this call. A text
    // missing from the table measures 0 and asks for no width of its own, which keeps the sums
    // below down to the listed texts.
    return [table = std::move(table)](const std::string& text) {
      const auto it = table.find(text);
      return it == table.end() ? 0 : it->second;
    };
  }
};

TEST_F(BaseFileLogicTest, CountsTextNamesTheNewRowsAlwaysAndTheOthersWhenThereAreAny) {
  const std::string sep = t("bulk.count.separator");
  struct Case {
    std::vector<bulk::Row> rows;
    std::string expected;
  };
  // The new count appears even at 0, while repeated and error counts are left out at 0. One new
  // row and two errors give two parts with one separator, and no rows at all give just the zero
  // count. The order is new, repeated, errors, whatever the order of the rows.
  const Case cases[] = {
      {{row(1, bulk::NEW), row(2, bulk::ERROR), row(3, bulk::ERROR)},
       tn("base_import.new.teachers", 1) + sep + tn("base_import.errors", 2)},
      {{}, tn("base_import.new.teachers", 0)},
      {{row(1, bulk::REPEATED)}, tn("base_import.new.teachers", 0) + sep + tn("base_import.repeated.teachers", 1)},
      {{row(1, bulk::NEW), row(2, bulk::NEW), row(3, bulk::REPEATED), row(4, bulk::ERROR)},
       tn("base_import.new.teachers", 2) + sep + tn("base_import.repeated.teachers", 1) + sep +
           tn("base_import.errors", 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(counts_text(check(c.rows), "teachers"), c.expected);
  // These two lines pin the plural rule the other expectations lean on: a count of 1 takes the
  // _one text and 2 takes the _other text.
  EXPECT_EQ(tn("base_import.new.teachers", 1), t("base_import.new.teachers_one", {{"count", 1}}));
  EXPECT_EQ(tn("base_import.errors", 2), t("base_import.errors_other", {{"count", 2}}));
}

TEST_F(BaseFileLogicTest, ShownColumnsAreThoseWithACellElseTheFirstTwo) {
  // The columns come from all rows together and follow the sheet's own order, not the alphabetical
  // one: name comes before email, and notes is added by the second row alone. The phone cell is
  // present but empty, so it does not earn a column.
  EXPECT_EQ(shown_columns("teachers", check({row(1, bulk::NEW, {{"email", "a@b"}, {"name", "Ana"}, {"phone", ""}}),
                                             row(2, bulk::NEW, {{"notes", "x"}})})),
            (std::vector<std::string>{"name", "email", "notes"}));
  EXPECT_EQ(shown_columns("sections", check({})), (std::vector<std::string>{"level", "grade_name"}));
  // A row whose cells are all empty counts like no rows at all, so the first two columns are
  // shown.
  EXPECT_EQ(shown_columns("plan", check({row(1, bulk::ERROR, {{"plan_room", ""}})})),
            (std::vector<std::string>{"plan_grade", "plan_subject"}));
}

TEST_F(BaseFileLogicTest, WidthsShrinkTheDataColumnsAndGiveTheStateTheRest) {
  // Seven columns that each want their cap, a state column that wants its cap.
  const std::vector<std::string> seven{"name", "abbreviation", "contract_hours", "subjects_taught", "email", "phone", "notes"};
  std::vector<bulk::Row> rows{row(1, bulk::NEW)};
  for (const auto& key : seven) rows[0].cells.insert_or_assign(key, "wide");
  // Each data column is capped at 240 and the state column at 360. Of 1180, 60 goes to the row
  // number and 360 to the state, which leaves 760 for data columns that want 7 * 240 = 1680. Each
  // gets 240 * 760 / 1680 = 108.57, cut to 108. The state column then takes what is really left:
  // 1180 - 60 - 7 * 108 = 364.
  const auto wide = widths(seven, rows, {"long state"}, fixed({{"wide", 400}, {"long state", 500}}));
  ASSERT_EQ(wide.size(), 8u);
  for (const auto& key : seven) EXPECT_EQ(wide.at(key), 108) << key;
  EXPECT_EQ(wide.at("state"), 364);

  // Columns wanting 120 and 60 with a state of 200 fit: the state column takes the rest.
  const std::vector<std::string> two{"name", "email"};
  const std::vector<bulk::Row> few{row(1, bulk::NEW, {{"name", "n"}, {"email", "e"}})};
  // Each measured text gains 18 of padding: 102 becomes 120, 42 becomes 60 and 182 becomes 200.
  // Together they fit in the 1120 beside the row number, so no data column is scaled and the state
  // column grows to 1120 - 180 = 940.
  const auto fit = widths(two, few, {"s"}, fixed({{"n", 102}, {"e", 42}, {"s", 182}}));
  EXPECT_EQ(fit.at("name"), 120);
  EXPECT_EQ(fit.at("email"), 60);
  EXPECT_EQ(fit.at("state"), 940);
  // The columns must add up to the table's width exactly. The leading 60 is the row number column,
  // which is not in the returned map.
  EXPECT_EQ(60 + 120 + 60 + 940, TABLE_WIDTH);

  // A column that wants little shrinks to its floor, the others in proportion.
  std::vector<bulk::Row> mixed = rows;
  mixed[0].cells.insert_or_assign("notes", "");
  // The empty notes cell wants only its 18 of padding, so the seven columns want 6 * 240 + 18 =
  // 1458 of the 760. The factor is about 0.521, which takes notes to 9, below the floor of 48, and
  // name to 125. The floor is applied after the scaling and does not change the others' share.
  const auto floored = widths(seven, mixed, {"long state"}, fixed({{"wide", 400}, {"long state", 500}}));
  EXPECT_EQ(floored.at("notes"), 48);  // wants 18, scaled to 9
  EXPECT_EQ(floored.at("name"), static_cast<int>(240 * (760.0 / (6 * 240 + 18))));

  // A tiny room: the data columns and the state column at their floors.
  const auto tiny = widths(seven, rows, {"long state"}, fixed({{"wide", 400}, {"long state", 500}}), 300);
  // Floors win over the given width: seven columns at 48 already need 336, more than the whole
  // 300, so the table may come out wider than asked.
  for (const auto& key : seven) EXPECT_EQ(tiny.at(key), CELL_MIN) << key;
  EXPECT_EQ(tiny.at("state"), STATE_MIN);
}

TEST_F(BaseFileLogicTest, RowsTipsAndSheetSummaries) {
  // The second row holds just an empty phone cell, so it adds no column and leaves the tip's list
  // of cells empty.
  const SheetImport teachers = sheet("teachers", {row(4, bulk::NEW, {{"name", "Ana"}, {"email", "a@b"}}),
                                                  row(5, bulk::REPEATED, {{"phone", ""}})});
  const SheetView view = sheet_view(teachers, fixed({}));
  EXPECT_EQ(view.columns, (std::vector<std::string>{"name", "email", "state"}));
  EXPECT_EQ(view.headings.back(), t("bulk.state_heading"));
  // Stops the test before the rows are indexed below if there are fewer than expected.
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[0].text, " 4");
  const std::string state = paste_rows::state_text(teachers.found.rows[0]);
  EXPECT_EQ(view.rows[0].values, (std::vector<std::string>{"Ana", "a@b", state}));
  // The tip joins the shown cells that are not empty with the same separator as the counts and
  // then adds the state text.
  EXPECT_EQ(view.rows[0].tip, t("base_import.row_tip", {{"row", "Ana" + t("bulk.count.separator") + "a@b"}, {"state", state}}));
  // A row without a non-empty shown cell still has a tip.
  EXPECT_EQ(view.rows[1].tip,
            t("base_import.row_tip", {{"row", ""}, {"state", paste_rows::state_text(teachers.found.rows[1])}}));
  EXPECT_EQ(view.summary, counts_text(teachers.found, "teachers"));
  // Each row's mark: a new row that leaves out a subject it names is marked as warned, not as a
  // plain new row.
  bulk::Row dropped = row(6, bulk::NEW, {{"name", "Bo"}, {"subjects_taught", "Música"}});
  // The row's status stays NEW. It is the presence of a warning that turns the mark into WARNED.
  dropped.warnings = {{"bulk.warning.no_subject", {{"value", "Música"}}}};
  const SheetView marked = sheet_view(sheet("teachers", {teachers.found.rows[0], teachers.found.rows[1], dropped,
                                                         row(7, bulk::ERROR)}),
                                      fixed({}));
  std::vector<std::string> marks;
  for (const auto& r : marked.rows) marks.push_back(r.status);
  EXPECT_EQ(marks, (std::vector<std::string>{std::string(bulk::NEW), std::string(bulk::REPEATED),
                                             std::string(paste_rows::WARNED), std::string(bulk::ERROR)}));

  // Works on a copy, as the included sheet is needed again for the tab label below.
  SheetImport left = teachers;
  left.included = false;
  EXPECT_EQ(sheet_summary(left), t("base_import.left_out", {{"counts", counts_text(teachers.found, "teachers")}}));
  // Having no rows is decided before being left out, so an empty sheet says the same whether it is
  // included or not.
  EXPECT_EQ(sheet_summary(sheet("rooms", {}, false)), t("base_import.none"));
  EXPECT_EQ(sheet_summary(sheet("rooms", {})), t("base_import.none"));
  // The tab counts every row found, here one new and one repeated, and not just those that would
  // be imported.
  EXPECT_EQ(tab_label(teachers), t("base_import.tab", {{"sheet", t("base_file.sheet.teachers")}, {"count", 2}}));
}

TEST_F(BaseFileLogicTest, TheFirstTabAndTheOverallSummary) {
  ImportPlan plan;
  plan.sheets = {sheet("subjects", {}), sheet("rooms", {row(1, bulk::NEW)}), sheet("teachers", {row(1, bulk::REPEATED)}),
                 sheet("sections", {}), sheet("plan", {})};
  // The sheet asked for wins if it has rows, even if none of them is new. Otherwise the first
  // sheet with rows is taken, and an unknown name is treated like no wish at all.
  EXPECT_EQ(first_tab(plan, "teachers"), "teachers");
  EXPECT_EQ(first_tab(plan, std::nullopt), "rooms");
  EXPECT_EQ(first_tab(plan, "sections"), "rooms");  // no rows there
  EXPECT_EQ(first_tab(plan, "bogus"), "rooms");
  ImportPlan empty;
  empty.sheets = {sheet("subjects", {}), sheet("rooms", {})};
  // With no rows anywhere the very first sheet is opened, even though the one asked for exists.
  EXPECT_EQ(first_tab(empty, "rooms"), "subjects");

  const Overall both = overall(plan);
  // Sheets without rows are left out of the summary. The list of teachers stays in although it
  // brings nothing new.
  EXPECT_EQ(both.summary, t("base_import.summary", {{"lists", counts_text(plan.sheets[1].found, "rooms") +
                                                                  t("base_import.list_separator") +
                                                                  counts_text(plan.sheets[2].found, "teachers")}}));
  // The button counts new rows: one room and no teacher, since the repeated row adds nothing.
  EXPECT_EQ(both.ok_text, tn("base_import.ok", 1));
  EXPECT_TRUE(both.ok_enabled);

  // Sheets that are left out count as nothing even when they have rows, and a total of 0 turns the
  // button off.
  for (auto& item : plan.sheets) item.included = false;
  const Overall none = overall(plan);
  EXPECT_EQ(none.summary, t("base_import.nothing_chosen"));
  EXPECT_EQ(none.ok_text, t("base_import.ok_other", {{"count", 0}}));
  EXPECT_FALSE(none.ok_enabled);

  EXPECT_EQ(ticked({{"rooms", true}, {"teachers", false}, {"plan", true}}), (std::set<std::string>{"plan", "rooms"}));
}

// What the import writes beyond the lists' own new rows is counted and said: the classrooms made
// for the homerooms of new grades and sections are new classrooms, in the lines and the button
// alike, and each subject the class plan adds to a teacher already there is named.
TEST_F(BaseFileLogicTest, RecordsMadeBesideTheNewRowsAndChangesToRowsThereAreSaid) {
  ImportPlan plan;
  plan.sheets = {sheet("subjects", {}), sheet("rooms", {}), sheet("teachers", {row(1, bulk::REPEATED)}),
                 sheet("sections", {row(1, bulk::NEW), row(2, bulk::NEW)}), sheet("plan", {row(1, bulk::NEW)})};
  // The same classroom is noted twice, on the sections sheet that causes it and on the rooms sheet
  // that receives it. The total must count it once, giving 4 and not 5.
  plan.sheets[3].rooms_made = 1;
  plan.sheets[1].made_elsewhere = 1;
  plan.sheets[4].granted = {{"Celia Xu", "Sciences"}, {"Bram Oak", "Art"}};
  const std::string sep = t("bulk.count.separator");

  const Overall state = overall(plan);
  EXPECT_EQ(state.ok_text, tn("base_import.ok", 4));  // two sections, their classroom and a class
  EXPECT_NE(state.summary.find(tn("base_import.new.rooms", 1)), std::string::npos) << state.summary;
  // The rooms line must carry the classroom made elsewhere, not the zero that the sheet's own rows
  // would give.
  EXPECT_EQ(state.summary.find(tn("base_import.new.rooms", 0)), std::string::npos) << state.summary;
  EXPECT_NE(state.summary.find(tn("base_import.granted_count", 2)), std::string::npos) << state.summary;

  // The classrooms list has no rows of its own, yet says what the import makes there.
  EXPECT_EQ(sheet_summary(plan.sheets[1]), tn("base_import.new.rooms", 1) + sep + tn("base_import.homerooms", 1));
  const std::string classes = sheet_summary(plan.sheets[4]);
  for (const char* name : {"Celia Xu", "Sciences", "Bram Oak", "Art"})
    EXPECT_NE(classes.find(name), std::string::npos) << classes;

  // The same plan with nothing changed beside the rows says what it said before.
  plan.sheets[1].made_elsewhere = 0;
  plan.sheets[3].rooms_made = 0;
  plan.sheets[4].granted.clear();
  // Without the classroom the total falls back to the plain new rows: two sections and one class.
  EXPECT_EQ(overall(plan).ok_text, tn("base_import.ok", 3));
  EXPECT_EQ(sheet_summary(plan.sheets[1]), t("base_import.none"));
  EXPECT_EQ(sheet_summary(plan.sheets[4]), counts_text(plan.sheets[4].found, "plan"));
}

TEST_F(BaseFileLogicTest, TheHookAnswerStandsForTheOfferedPlanARePlanOrNone) {
  ImportPlan offered;
  offered.sheets = {sheet("subjects", {row(1, bulk::NEW)})};
  std::vector<std::set<std::string>> calls;
  // Returns a plan with a different sheet from the offered one, so the first sheet's name tells
  // which plan an answer came from. The recorded calls show when a new plan was asked for.
  const Replan replan = [&](const std::set<std::string>& only) {
    calls.push_back(only);
    ImportPlan fresh;
    fresh.sheets = {sheet("teachers", {})};
    return fresh;
  };
  // The answer true accepts the offered plan as it stands, without planning again.
  const auto same = answer_plan(true, offered, replan);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->sheets.front().sheet, "subjects");
  EXPECT_TRUE(calls.empty());

  const auto fresh = answer_plan(std::set<std::string>{"teachers"}, offered, replan);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->sheets.front().sheet, "teachers");
  EXPECT_EQ(calls, (std::vector<std::set<std::string>>{{"teachers"}}));

  // Both false and an empty set mean that nothing is imported. The call count stays at 1, so
  // neither of them asks for a new plan.
  EXPECT_FALSE(answer_plan(false, offered, replan));
  EXPECT_FALSE(answer_plan(std::set<std::string>{}, offered, replan));
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace base_file_logic_test
}  // namespace ui::dialogs::base_file
