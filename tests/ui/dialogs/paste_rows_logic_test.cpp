/*
 * Checks how pasted rows become what the dialog shows, without opening a window. refresh hands the
 * chosen columns and the create flag to the model's check and turns the rows it finds into a View
 * of columns, texts and button state; accept turns the same findings into the Answer. The fixture
 * supplies a check with a fixed result that records its arguments, so a test decides what is found
 * and then reads what is shown. Expected texts mostly come from the same catalogue lookups, with
 * English set before each test, so a new wording in the catalogue does not break them.
 */
#include "ui/dialogs/paste_rows_logic.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"

namespace ui::dialogs::paste_rows {
namespace paste_rows_logic_test {

namespace bulk = core::bulk;
using core::i18n::t;
using core::i18n::tn;

class PasteRowsLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }

  // A model whose check gives `found` and counts its calls.
  PasteModel model(std::string sheet, bulk::Check found) {
    PasteModel m;
    m.sheet = std::move(sheet);
    m.columns = {"name"};
    // The lambda owns a copy of `found`, so a test that edits its own Check afterwards does not
    // change what this model reports. It also holds `this`, so a model must not be used after its
    // fixture is gone.
    m.check = [this, found](const Columns& columns, bool create) {
      ++checks;
      last_columns = columns;
      last_create = create;
      return found;
    };
    return m;
  }
  // Without a reason the state text is the bare state plus its notes; cells, fields and notes
  // start empty for the test to fill.
  static bulk::Row row(std::int64_t number, std::string_view status, bulk::Reason reason = {}) {
    bulk::Row r;
    r.number = number;
    r.status = std::string(status);
    r.reason = std::move(reason);
    return r;
  }

  int checks = 0;
  Columns last_columns;
  bool last_create = false;
};

TEST_F(PasteRowsLogicTest, ChosenColumnsIgnoreTheUnusedNoneAndLaterRepeats) {
  using V = std::vector<std::optional<std::string>>;
  struct Case {
    V values;
    Columns expected;
  };
  // The result keeps one slot for each input, so a position still names the same pasted column. In
  // the first case the second "name" becomes none while "email" stays at index 4.
  const Case cases[] = {
      {{"name", "name", std::string(UNUSED), std::nullopt, "email"},
       {"name", std::nullopt, std::nullopt, std::nullopt, "email"}},
      {{std::string(UNUSED), "phone", "name", "phone"}, {std::nullopt, "phone", "name", std::nullopt}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(chosen_columns(c.values), c.expected);
}

TEST_F(PasteRowsLogicTest, OptionsWidthAndStartingValue) {
  const widgets::ChoiceOptions options = column_options("teachers");
  ASSERT_FALSE(options.empty());
  EXPECT_EQ(options.front(), (widgets::ChoiceOption{std::string(UNUSED), t("bulk.unused")}));
  // The unused entry comes first and shifts the sheet's own columns by one, hence the + 1 here and
  // index 1 for "name" below.
  ASSERT_EQ(options.size(), bulk::columns("teachers").size() + 1);
  EXPECT_EQ(options[1], (widgets::ChoiceOption{"name", t("catalog.field.name")}));

  // The width counts characters, not bytes.
  EXPECT_EQ(choice_width({{"a", std::string(40, 'x')}, {"b", "short"}}), 26);
  // Ten ñ take 20 bytes in UTF-8 but count as 10, plus 2 gives 12. The same sum would make 42 of
  // the 40 letters above, which are held at 26 instead.
  EXPECT_EQ(choice_width({{"a", "ññññññññññ"}, {"b", "abc"}}), 12);
  EXPECT_EQ(choice_width({}), 2);

  // No guess and an empty guess both start on the unused entry, so the box has an option to show.
  EXPECT_EQ(start_value(std::nullopt), UNUSED);
  EXPECT_EQ(start_value(""), UNUSED);
  EXPECT_EQ(start_value("email"), "email");
}

TEST_F(PasteRowsLogicTest, StateTextOfEachKindOfRow) {
  bulk::Row added = row(1, bulk::NEW);
  added.fields.insert_or_assign("abbreviation", std::string("MAT"));
  // `filled` only names the field; the value shown is looked up in `fields`, so both are set.
  // Rooms to be created need no such entry and follow as notes of their own.
  added.filled = {"abbreviation"};
  added.new_rooms = {"Lab 9"};
  EXPECT_EQ(state_text(added), t("bulk.state.new") +
                                   t("bulk.state.note", {{"note", t("bulk.filled.abbreviation", {{"value", "MAT"}})}}) +
                                   t("bulk.state.note", {{"note", t("bulk.filled.room", {{"value", "Lab 9"}})}}));
  EXPECT_NE(state_text(added).find("MAT"), std::string::npos);
  EXPECT_LT(state_text(added).find("MAT"), state_text(added).find("Lab 9"));

  // A warning is a note too; a filled value the row does not hold reads as "".
  bulk::Row warned = row(2, bulk::NEW);
  warned.filled = {"short_name"};
  warned.warnings = {{"bulk.warning.no_room", {{"value", "Gym"}}}};
  EXPECT_EQ(state_text(warned),
            t("bulk.state.new") + t("bulk.state.note", {{"note", t("bulk.filled.short_name", {{"value", ""}})}}) +
                t("bulk.state.note", {{"note", t("bulk.warning.no_room", {{"value", "Gym"}})}}));
  // Its mark says something is left out; a row with only filled-in values is plainly new.
  EXPECT_EQ(row_mark(warned), WARNED);
  EXPECT_EQ(row_mark(added), bulk::NEW);

  const std::string capacity = t("catalog.field.capacity");
  // The reason carries the column's key, "capacity". The text must show its label instead, once in
  // front of the reason and once inside the rule's own message.
  const bulk::Row rule = row(3, bulk::ERROR, {"catalog.rule.integer", {{"column", "capacity"}}});
  EXPECT_EQ(state_text(rule),
            t("bulk.state.with_reason",
              {{"state", t("bulk.state.error")},
               {"reason", t("bulk.state.column_reason",
                            {{"column", capacity}, {"reason", t("catalog.rule.integer", {{"column", capacity}})}})}}));

  // The paste check's own reasons name the column themselves.
  const bulk::Row required = row(4, bulk::ERROR, {"bulk.reason.required", {{"column", "name"}}});
  EXPECT_EQ(state_text(required),
            t("bulk.state.with_reason",
              {{"state", t("bulk.state.error")},
               {"reason", t("bulk.reason.required", {{"column", t("catalog.field.name")}})}}));
  EXPECT_NE(state_text(required).find(t("catalog.field.name")), std::string::npos);

  const bulk::Row repeated = row(5, bulk::REPEATED, {"bulk.reason.exists", {{"name", "T1"}}});
  EXPECT_EQ(state_text(repeated), t("bulk.state.with_reason", {{"state", t("bulk.state.repeated")},
                                                               {"reason", t("bulk.reason.exists", {{"name", "T1"}})}}));
}

TEST_F(PasteRowsLogicTest, RefreshFillsTheTableCountsAndAcceptButton) {
  bulk::Check found;
  bulk::Row first = row(7, bulk::REPEATED, {"bulk.reason.exists", {{"name", "T1"}}});
  first.cells.insert_or_assign("name", "Ana");
  // The leading blank is deliberate: the table is expected to show the cell trimmed.
  first.cells.insert_or_assign("email", " ana@x.org");
  found.rows = {first, row(8, bulk::REPEATED, {"bulk.reason.exists", {{"name", "T2"}}}),
                row(9, bulk::ERROR, {"bulk.reason.required", {{"column", "name"}}})};
  PasteModel m = model("teachers", found);
  // The gap at index 1 reaches the check unchanged, because the check matches columns to pasted
  // cells by position. Only the table drops it, so "email" moves up to index 1 there.
  const View view = refresh(m, {"name", std::nullopt, "email"}, false);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(last_columns, (Columns{"name", std::nullopt, "email"}));
  EXPECT_FALSE(last_create);

  ASSERT_EQ(view.columns.size(), 3u);
  EXPECT_EQ(view.columns[0], (TableColumn{"name", t("catalog.field.name"), CELL_WIDTH, true}));
  EXPECT_EQ(view.columns[1].key, "email");
  EXPECT_EQ(view.columns[2], (TableColumn{"state", t("bulk.state_heading"), STATE_WIDTH, true}));
  ASSERT_EQ(view.rows.size(), 3u);
  // The number is the row's own, 7, not its place in the list.
  EXPECT_EQ(view.rows[0].text, " 7");
  EXPECT_EQ(view.rows[0].status, bulk::REPEATED);
  EXPECT_EQ(view.rows[0].values, (std::vector<std::string>{"Ana", "ana@x.org", state_text(found.rows[0])}));
  // Cells the row does not have read as "", which keeps the state text under its own heading.
  EXPECT_EQ(view.rows[1].values, (std::vector<std::string>{"", "", state_text(found.rows[1])}));
  // A quoted tab or line break shows as the blank it is stored as, on one line.
  found.rows[1].cells.insert_or_assign("name", "Bea\tTab");
  // Two characters, carriage return and line feed, give a single blank.
  found.rows[2].cells.insert_or_assign("name", "Cy\r\nNewline");
  // A new model is needed: the check in `m` still returns the rows as they were before these
  // edits.
  const View quoted = refresh(model("teachers", found), {"name"}, false);
  EXPECT_EQ(quoted.rows[1].values[0], "Bea Tab");
  EXPECT_EQ(quoted.rows[2].values[0], "Cy Newline");

  const std::string sep = t("bulk.count.separator");
  EXPECT_EQ(view.summary,
            tn("bulk.count.new", 0) + sep + tn("bulk.count.repeated", 2) + sep + tn("bulk.count.error", 1));
  EXPECT_EQ(view.ok_text, tn("bulk.ok.teachers", 0));
  // Zero takes the plural form, spelled out here by its full key.
  EXPECT_EQ(view.ok_text, t("bulk.ok.teachers_other", {{"count", 0}}));
  EXPECT_FALSE(view.ok_enabled);
  // With no new row among the findings there is nothing to add, so accept gives no answer, in step
  // with the disabled button.
  EXPECT_FALSE(accept(view.found, {"name"}, true));

  // Every column ignored: only the state column besides the tree column.
  const View bare = refresh(m, {std::nullopt, std::nullopt}, true);
  ASSERT_EQ(bare.columns.size(), 1u);
  // Row 0 was not edited above, so its text still matches the older copy that `m` reports.
  EXPECT_EQ(bare.rows[0].values, (std::vector<std::string>{state_text(found.rows[0])}));
}

TEST_F(PasteRowsLogicTest, ATruncatedCheckSaysSoAndNewRowsEnableAccepting) {
  bulk::Check found;
  for (int i = 1; i <= 500; ++i) found.rows.push_back(row(i, bulk::NEW));
  found.truncated = true;
  PasteModel m = model("subjects", found);
  const View view = refresh(m, {"name"}, true);
  const std::string sep = t("bulk.count.separator");
  const std::string joined =
      tn("bulk.count.new", 500) + sep + tn("bulk.count.repeated", 0) + sep + tn("bulk.count.error", 0);
  // The usual line of three counts is passed whole as a parameter of the truncation message, which
  // adds the number of rows looked at.
  EXPECT_EQ(view.summary, tn("bulk.count.truncated", 500, {{"text", joined}}));
  EXPECT_NE(view.summary.find("500"), std::string::npos);
  EXPECT_EQ(view.ok_text, tn("bulk.ok.subjects", 500));
  EXPECT_TRUE(view.ok_enabled);
  // The answer repeats the columns and the flag as given, with the none at index 1 still in place.
  EXPECT_EQ(accept(view.found, {"name", std::nullopt}, false), (std::optional<Answer>(Answer{{"name", std::nullopt}, false})));
}

TEST_F(PasteRowsLogicTest, TheCreateRoomsOptionOnlyForSectionsWithMissingRooms) {
  bulk::Check found;
  found.rows = {row(1, bulk::NEW)};
  found.missing_rooms = {"R1", "R2", "R3", "R4", "R5", "R6"};
  const std::string sep = t("assign.separator");
  PasteModel sections = model("sections", found);
  const View view = refresh(sections, {"grade_name"}, true);
  ASSERT_TRUE(view.create_rooms);
  // The count is of all six rooms while the names stop after the fourth, so a long list cannot
  // stretch the option's text.
  EXPECT_EQ(*view.create_rooms, tn("bulk.create_rooms", 6, {{"rooms", "R1" + sep + "R2" + sep + "R3" + sep + "R4"}}));
  EXPECT_EQ(view.create_rooms->find("R5"), std::string::npos);

  // The findings still list missing rooms here, so the sheet alone is what hides the option.
  for (const char* sheet : {"teachers", "subjects", "rooms", "plan"}) {
    PasteModel other = model(sheet, found);
    EXPECT_FALSE(refresh(other, {"name"}, true).create_rooms) << sheet;
  }
  bulk::Check none = found;
  none.missing_rooms.clear();
  PasteModel without = model("sections", none);
  EXPECT_FALSE(refresh(without, {"grade_name"}, true).create_rooms);
}

// Rows that grow for a wrapped state fill the height of the one-line table exactly: the most rows of
// at least the height they need, never fewer than MIN_ROWS.
TEST_F(PasteRowsLogicTest, GrownRowsKeepTheTablesHeight) {
  ASSERT_EQ(ROWS * ROW_HEIGHT, 288);
  struct Case {
    int needed;
    TableRows expected;
  };
  // Each pair is rows, then height. For 25, 288 / 25 allows 11 rows, but neither 11 nor 10 divides
  // 288, so it is 9 rows of 32. For 73 only 3 would fit, under the minimum of 4: the minimum wins,
  // and 4 rows of 73 make 292, the one case here that exceeds the table's height.
  const std::vector<Case> cases{{0, {12, 24}},  {24, {12, 24}}, {25, {9, 32}},  {39, {6, 48}},
                                {54, {4, 72}},  {72, {4, 72}},  {73, {4, 73}}};
  for (const Case& c : cases) EXPECT_EQ(table_rows(c.needed), c.expected) << c.needed;
  EXPECT_EQ(row_height(1, 15), 24);
  // Each line after the first adds one line space: 24 + 2 * 15 = 54, which the table above turns
  // into 4 rows of 72.
  EXPECT_EQ(row_height(3, 15), 54);
}

}  // namespace paste_rows_logic_test
}  // namespace ui::dialogs::paste_rows
