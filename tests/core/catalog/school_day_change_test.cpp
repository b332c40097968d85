// Applying an edited school day: the workbook edits, the data after them, and what leaves the
// timetable.
#include <gtest/gtest.h>

#include <tuple>

#include "core/base/errors.hpp"
#include "core/catalog/school_day.hpp"
#include "core/solver/problem.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "tests/core/edit_batch_check.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace school_day_change_test {

namespace sd = core::school_day;
namespace fixes = core::workbook_fixes;
using core::Level;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;
using workbook_fixture::V;

const auto& aliases() { return workbook_fixture::aliases(); }
// Gives the word a workbook in the chosen language uses for an enum value.
V word(const char* table, const char* value, const std::string& language = "en") {
  return V{aliases().enum_table(table).alias(value, language)};
}

using PeriodRow = std::tuple<const char*, const char*, const char*, const char*, bool>;
// P1-P6 of 40 minutes from 07:00 with a break REC_1 after P2, labelled as the program labels them.
const std::vector<PeriodRow> DAY{
    {"P1", "Period 1", "07:00", "07:40", false}, {"P2", "Period 2", "07:40", "08:20", false},
    {"REC_1", "Break", "08:20", "08:40", true},  {"P3", "Period 3", "08:40", "09:20", false},
    {"P4", "Period 4", "09:20", "10:00", false}, {"P5", "Period 5", "10:00", "10:40", false},
    {"P6", "Period 6", "10:40", "11:20", false}};

// Writes one availability row at a row number the caller picks; the deletion tests compare against
// these numbers. An empty reason leaves its cell unwritten.
void block(Book& book, std::uint32_t row, const char* type, const char* id, const char* day, const char* period,
           const char* reason = "") {
  book.row("availability", row, {{"entity_type", word("entity_type", type)}, {"entity_id", S(id)},
                                 {"day", S(day)}, {"period_id", S(period)}});
  if (*reason) book.row("availability", row, {{"reason", S(reason)}});
}

// The day above, a primary section A with one lesson of two blocks, and availability rows:
// primary (mon, P3, "recess"), teacher T1 (tue, P4), the school (*, P5).
Book school(const char* days = "mon, tue, wed, thu, fri", const std::vector<PeriodRow>& periods = DAY) {
  Book book;
  // Row 1 is the heading row, so P1 is on row 2, REC_1 on row 4 and P4 on row 6.
  std::uint32_t row = 2;
  for (const auto& [id, label, start, end, is_break] : periods) {
    book.row("periods", row, {{"period_id", S(id)}, {"order", I(row - 1)}, {"label", S(label)},
                              {"start_time", S(start)}, {"end_time", S(end)},
                              {"is_break", S(is_break ? "true" : "false")}, {"applies_to", word("applies_to", "all")}});
    ++row;
  }
  book.setting("school_days", S(days));
  book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("T1")}, {"abbreviation", S("T1")}});
  book.row("subjects", 2, {{"subject_id", S("MATH")}, {"name", S("Math")}, {"abbreviation", S("MA")}});
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("standard")}});
  book.row("sections", 2, {{"section_id", S("A")}, {"level", S("primary")}, {"grade_name", S("First")},
                           {"section", S("A")}, {"homeroom_id", S("R1")}});
  // Two weekly periods in blocks of one give the block ids L1#1 and L1#2, which the tests place.
  book.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("A")}, {"subject_id", S("MATH")},
                          {"teacher_id", S("T1")}, {"weekly_periods", I(2)}, {"block_length", I(1)},
                          {"is_split", S("false")}});
  // Rows 2 to 4 have three kinds of owner. A change counts dropped level and school rows as
  // blocks, and dropped teacher rows as availability.
  block(book, 2, "level", "primary", "mon", "P3", "recess");
  block(book, 3, "teacher", "T1", "tue", "P4");
  block(book, 4, "school", "", "*", "P5");
  return book;
}

// Adds a placement to the loaded data and not to the workbook, so loading the book again does not
// bring it back. Tests therefore look for moved placements in the data of the change.
void place(core::excel_io::LoadResult& result, const char* block_id, const char* day, const char* period,
           bool pinned = false) {
  core::Placement p{block_id, day, period, "R1"};
  p.pinned = pinned;
  result.data.placements.push_back(std::make_shared<const core::Placement>(p));
}

// Pairs each id with its order, so a comparison shows both a changed id and a changed position.
std::vector<std::string> ids_of(const core::SchoolData& data) {
  std::vector<std::string> out;
  for (const auto& p : data.ordered_periods()) out.push_back(p->id + "@" + std::to_string(p->order));
  return out;
}

TEST(SchoolDayChange, UnchangedDayGivesNothingAndDaysAreNormalised) {
  Book book = school();
  const auto result = book.load();
  const auto rows = sd::drafts(result.data);
  // An unedited day gives no change at all, and not a change with an empty edit list.
  EXPECT_FALSE(sd::change(result, aliases(), {"mon", "tue", "wed", "thu", "fri"}, rows));

  Book other = school("fri, mon");
  other.row("availability", 3, {{"day", S("mon")}});  // keep every entry on a school day
  const auto stored = other.load();
  // Repeated and unknown days are dropped and the rest put in week order, so the result is mon,
  // fri. The workbook stores fri, mon, which still counts as a difference and takes one cell edit.
  const auto c = sd::change(stored, aliases(), {"fri", "mon", "mon", "xyz"}, sd::drafts(stored.data));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->edits.size(), 1u);
  EXPECT_EQ(c->edits[0].kind, fixes::SET_CELL);
  EXPECT_EQ(c->data->config.school_days, (std::vector<std::string>{"mon", "fri"}));
  const auto after = other.load(c->edits);
  EXPECT_EQ(after.data.config.school_days, (std::vector<std::string>{"mon", "fri"}));
  // Asking again for the days just written gives nothing, so the edit settles in one pass.
  EXPECT_FALSE(sd::change(after, aliases(), {"mon", "fri"}, sd::drafts(after.data)));
}

TEST(SchoolDayChange, RemovingAndInsertingPeriodsRewritesTheSheet) {
  Book book = school();
  const auto result = book.load();
  std::vector<sd::Draft> rows;
  for (const auto& row : sd::drafts(result.data))
    if (row.id != "P4") rows.push_back(row);
  // A draft without an id is a new period. Inserted at the front, it pushes the orders of the
  // periods behind it up by one.
  rows.insert(rows.begin(), sd::Draft{std::nullopt, "", "06:20", "07:00"});
  const auto c = sd::change(result, aliases(), result.data.config.school_days, rows);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->availability, 1);  // T1 on P4
  EXPECT_EQ(c->blocks, 0);
  EXPECT_TRUE(edit_batch_check::rows_stay_valid(c->edits));
  // deletions last: the period row first, then the availability row
  std::vector<std::pair<std::string, std::int64_t>> deleted;
  // Edits address rows by number, so a deletion placed before other edits would shift the rows
  // they point to.
  for (const auto& e : c->edits)
    if (e.kind == fixes::DELETE_ROW) deleted.emplace_back(e.sheet, e.row);
    else EXPECT_TRUE(deleted.empty()) << e.kind << " after a deletion";
  ASSERT_EQ(deleted.size(), 2u);
  // Row 6 of the periods sheet is P4, and row 3 of the availability sheet is T1's block on P4.
  EXPECT_EQ(deleted[0], std::make_pair(book.title("periods"), std::int64_t{6}));
  EXPECT_EQ(deleted[1], std::make_pair(book.title("availability"), std::int64_t{3}));

  const auto after = book.load(c->edits);
  // P4 is still on the sheet when the ids are given: the new row takes P7
  EXPECT_EQ(ids_of(after.data), (std::vector<std::string>{"P7@1", "P1@2", "P2@3", "REC_1@4", "P3@5", "P5@6", "P6@7"}));
  // Program-given labels are counted again from the top: the new row becomes Period 1, and P1,
  // which was stored with that label, becomes Period 2 while keeping its id.
  EXPECT_EQ(after.data.ordered_periods()[0]->label, "Period 1");
  EXPECT_EQ(after.data.ordered_periods()[1]->label, "Period 2");
  ASSERT_EQ(after.data.availability.size(), 2u);
  EXPECT_EQ(after.data.availability[0]->period_id, "P3");
  EXPECT_EQ(after.data.availability[1]->period_id, "P5");
  // The data returned with the change has to match what loading the edited workbook gives, in both
  // ids and orders.
  EXPECT_EQ(ids_of(*c->data), ids_of(after.data));
}

TEST(SchoolDayChange, MissingPeriodColumnsAreAddedOnceEach) {
  Book book = school();
  // Blanking the heading makes the column count as missing, although the cells below it still hold
  // values.
  book.sheet("periods").set_value(1, Book::column("periods", "label"), V{});
  book.sheet("periods").set_value(1, Book::column("periods", "applies_to"), V{});
  const auto result = book.load();
  // Both drafts are new and the stored periods are left out. Their ids are still on the sheet, so
  // numbering goes on after P6 with P7 and P8.
  const std::vector<sd::Draft> rows{{std::nullopt, "", "07:00", "07:40"},
                                    {std::nullopt, "", "07:40", "08:20", false, {Level::PRIMARY}}};
  const auto c = sd::change(result, aliases(), result.data.config.school_days, rows);
  ASSERT_TRUE(c);
  // Both new rows use the two missing columns, yet each column is added once. The numbers must
  // differ, or the second heading would land on the first.
  std::vector<std::int64_t> added;
  for (const auto& e : c->edits)
    if (e.kind == fixes::ADD_COLUMN) added.push_back(e.column);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_NE(added[0], added[1]);
  const auto after = book.load(c->edits);
  std::vector<std::string> got;
  for (const auto& p : after.data.ordered_periods()) got.push_back(p->id + " " + p->label);
  EXPECT_EQ(got, (std::vector<std::string>{"P7 Period 1", "P8 Period 2"}));
  EXPECT_EQ(after.data.ordered_periods()[1]->applies_to, (std::vector<Level>{Level::PRIMARY}));
}

TEST(SchoolDayChange, ALevelMoveRewritesItsRowsAndMovesPlacementsPinnedOnesIncluded) {
  Book book = school();
  auto result = book.load();
  place(result, "L1#1", "mon", "P3", true);
  place(result, "L1#2", "tue", "P3");
  place(result, "X#1", "wed", "P3");  // a lesson the data does not hold has no level
  auto rows = sd::drafts(result.data);
  // L1 belongs to section A of primary, so P3 becomes P6 for its blocks. The lower secondary move
  // starts from the same P3 and must leave them alone.
  const auto c = sd::change(result, aliases(), result.data.config.school_days, rows, {},
                            {{Level::PRIMARY, "P3", "P6"}, {Level::LOWER_SECONDARY, "P3", "P1"}});
  ASSERT_TRUE(c);
  // Primary's recess row on P3 goes along to P6 and is not dropped, so no block counts as lost.
  EXPECT_EQ(c->blocks, 0);
  EXPECT_EQ(c->moved, (std::vector<sd::MovedBlock>{{"L1#1", "P3", "P6"}, {"L1#2", "P3", "P6"}}));
  EXPECT_EQ(c->data->placements[0]->period_id, "P6");
  EXPECT_TRUE(c->data->placements[0]->pinned);
  EXPECT_EQ(c->data->placements[2]->period_id, "P3");
  EXPECT_EQ(result.data.placements[0]->period_id, "P3");  // the data before the edit is untouched
  const auto after = book.load(c->edits);
  EXPECT_EQ(after.data.availability[0]->period_id, "P6");
  EXPECT_EQ(after.data.availability[0]->entity_type, core::EntityType::LEVEL);

  // a move without level reaches every placement; an equal pair does nothing
  const auto all = sd::change(result, aliases(), {"mon", "tue"}, rows, {}, {{std::nullopt, "P3", "P2"},
                                                                               {Level::PRIMARY, "P3", "P3"}});
  ASSERT_TRUE(all);
  // X#1 moves this time because a move without a level needs no lesson to find one. A count of 3
  // also shows that the equal pair adds no entry.
  EXPECT_EQ(all->moved.size(), 3u);
  EXPECT_EQ(all->moved[2], (sd::MovedBlock{"X#1", "P3", "P2"}));
}

TEST(SchoolDayChange, NarrowingAndBreaksDropTheirBlocks) {
  Book book = school();
  block(book, 5, "level", "primary", "*", "P2", "recess");
  block(book, 6, "teacher", "T1", "*", "P2");
  block(book, 7, "teacher", "T1", "thu", "P1");
  block(book, 8, "teacher", "T1", "thu", "P1");  // two equal entries take two rows
  const auto result = book.load();
  auto rows = sd::drafts(result.data);
  // Drafts are in day order with the break included: index 1 is P2, REC_1 takes index 2, and index
  // 5 is P5.
  rows[1].applies_to = {Level::LOWER_SECONDARY};  // P2 no longer serves primary
  rows[5].is_break = true;                         // P5 becomes a break
  const auto c = sd::change(result, aliases(), {"mon", "tue", "wed", "fri"}, rows);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->blocks, 2);        // primary on P2, the school on P5
  EXPECT_EQ(c->availability, 2);  // both thursday rows
  std::vector<std::int64_t> deleted;
  for (const auto& e : c->edits)
    if (e.kind == fixes::DELETE_ROW) deleted.push_back(e.row);
  // Deletions run from the bottom up, so each leaves the numbers of the rows above it valid;
  // deleting row 4 first would turn row 5 into row 4. Rows 7 and 8 hold equal entries, and each
  // gets its own deletion.
  EXPECT_EQ(deleted, (std::vector<std::int64_t>{8, 7, 5, 4}));
  const auto after = book.load(c->edits);
  ASSERT_EQ(after.data.availability.size(), 3u);
  // P2 still exists for lower secondary. Losing primary drops primary's own row on P2, but a
  // teacher's row is not tied to a level.
  EXPECT_EQ(after.data.availability[2]->period_id, "P2");  // the teacher keeps P2
  EXPECT_TRUE(after.data.ordered_periods()[5]->is_break);
}

TEST(SchoolDayChange, ShelvedBlocksArePlacedOnesThatNoLongerFit) {
  Book book = school();
  auto result = book.load();
  place(result, "L1#1", "mon", "P4", true);
  place(result, "L1#2", "wed", "P1");
  std::vector<sd::Draft> rows;
  for (const auto& row : sd::drafts(result.data))
    if (row.id != "P4") rows.push_back(row);
  // The fifth argument lists the displaced blocks. With none given nothing is reported as shelved,
  // even though the period under L1#1 is gone.
  const auto none = sd::change(result, aliases(), result.data.config.school_days, rows);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->shelved.empty());
  const auto c = sd::change(result, aliases(), result.data.config.school_days, rows, {"L1#1", "L1#2"});
  ASSERT_TRUE(c);
  // L1#2 is listed as well, but its slot wed P1 is still there, so it is not reported.
  EXPECT_EQ(c->shelved, (std::set<std::string>{"L1#1"}));
  // pinned and grades describe the shelved blocks: which of them were pinned, and which sections
  // they belong to.
  EXPECT_EQ(c->pinned, (std::set<std::string>{"L1#1"}));
  EXPECT_EQ(c->grades, (std::vector<std::string>{"A"}));
  const auto other = sd::change(result, aliases(), result.data.config.school_days, rows, {"L1#2"});
  EXPECT_TRUE(other->shelved.empty());  // a displaced block that was not placed is not reported
}

TEST(SchoolDayChange, RefusesWeeksBeyondTheLimitsAndRepeatedIds) {
  Book book = school();
  const auto result = book.load();
  // Builds n rows of 20 minutes, one after another. Even 65 of them end at minute 1300, inside the
  // 1440 minutes of a day.
  const auto many = [](int n) {
    std::vector<sd::Draft> rows;
    for (int i = 0; i < n; ++i) rows.push_back({std::nullopt, "", sd::clock(i * 20), sd::clock(i * 20 + 20)});
    return rows;
  };
  const std::vector<std::string> week{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  // 37 rows on 7 days make 259 slots, which is refused. 65 rows on one day make just 65 slots, so
  // there it is the number of rows in the day that counts.
  const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases{
      {week, 37, "problem.too_many_slots"}, {{"mon"}, 65, "problem.too_many_day_rows"}};
  for (const auto& [days, n, key] : cases) {
    // If the call returns, ADD_FAILURE records it and the loop goes on with the next case.
    try {
      sd::change(result, aliases(), days, many(n));
      ADD_FAILURE() << key << " not raised";
    } catch (const core::problem::ProblemTooLargeError& e) {
      EXPECT_EQ(e.message_key, key);
    }
  }
  // One row fewer gives 36 * 7 = 252 slots and is accepted, so the slot limit lies between the two
  // cases.
  EXPECT_TRUE(sd::change(result, aliases(), week, many(36)));

  Book twice = school();
  // Row 9 is the first free row below the seven periods. Blanks around an id do not make it a
  // different one, so this repeats the P2 of row 3.
  twice.row("periods", 9, {{"period_id", S(" P2 ")}, {"order", I(8)}, {"label", S("x")}, {"start_time", S("12:00")},
                           {"end_time", S("12:40")}, {"is_break", S("false")}});
  const auto repeated = twice.load();
  try {
    sd::change(repeated, aliases(), {"mon"}, sd::drafts(repeated.data));
    ADD_FAILURE() << "repeated id accepted";
  } catch (const core::UserError& e) {
    EXPECT_EQ(e.message_key, "school_day.repeated_period_id");
    // Asserted first because the next line dereferences the result of the same lookup.
    ASSERT_TRUE(e.params.find("id"));
    EXPECT_EQ(e.params.find("id")->as_text(), "P2");
  }
}

TEST(SchoolDayChange, NewIdsSkipEveryIdTheWorkbookStillUses) {
  Book book = school();
  block(book, 5, "teacher", "T1", "*", "P8");  // a stale block on a period that is gone
  auto result = book.load();
  // P7 is used by this placement alone and P8 by the availability row alone; neither is on the
  // periods sheet, yet both are taken.
  place(result, "L1#1", "mon", "P7");
  const std::vector<sd::Draft> rows{{std::nullopt, "", "12:00", "12:40"}, {std::nullopt, "", "12:40", "13:00", true},
                                    {std::nullopt, "", "13:00", "13:40"}};
  const auto out = sd::with_ids(result, rows);
  // Teaching periods and breaks are numbered separately: after P8 comes P9, the break follows
  // REC_1 as REC_2, and the next teaching period goes on with P10.
  EXPECT_EQ(out[0].id, "P9");
  EXPECT_EQ(out[1].id, "REC_2");
  EXPECT_EQ(out[2].id, "P10");
}

}  // namespace school_day_change_test
