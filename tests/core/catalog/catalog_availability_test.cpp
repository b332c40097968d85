// Blocked maps, their compact rows, writing them back into the availability sheet, and presets.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/base/rng.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "tests/core/edit_batch_check.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace catalog_availability_test {

namespace ce = core::catalog_edits;
namespace fixes = core::workbook_fixes;
using ce::Blocked;
using ce::CompactRow;
using ce::Slot;
using fixes::RawEdit;
using fixes::RowCells;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;
using workbook_fixture::V;
using Strings = std::vector<std::string>;

// Shared alias tables from the fixture. The tests look words up here instead of typing them, so
// expected cells follow the table rather than a fixed spelling.
const auto& aliases() { return workbook_fixture::aliases(); }
std::string word(const char* table, const char* key, const char* language = "en") {
  return aliases().enum_table(table).alias(key, language);
}

// Later entries replace earlier ones for the same slot, so a repeated slot keeps its last reason.
// Slots go in as listed, which lets a test choose the insertion order.
Blocked map_of(std::initializer_list<std::tuple<const char*, const char*, const char*>> slots) {
  Blocked out;
  for (const auto& [day, period, reason] : slots) out.insert_or_assign(Slot{day, period}, reason);
  return out;
}

const Strings WEEK{"mon", "tue", "wed", "thu", "fri"};
const Strings SIX{"P1", "P2", "P3", "P4", "P5", "P6"};

// The slots a list of compact rows stands for, each with its reason; a slot named twice fails.
Blocked expand(const std::vector<CompactRow>& rows, const Strings& days, const Strings& periods) {
  Blocked out;
  // A star matches each day or period passed in, and a row naming something outside these lists
  // adds nothing. The same grid that was given to compact must therefore be passed here.
  for (const auto& row : rows)
    for (const auto& d : days)
      for (const auto& p : periods)
        if ((row.day == "*" || row.day == d) && (row.period_id == "*" || row.period_id == p)) {
          // The insert reports false when the slot is already taken, so two overlapping rows fail
          // here even if their reasons agree. The loop goes on and reports further overlaps too.
          EXPECT_TRUE(out.insert(Slot{d, p}, row.reason)) << "slot " << d << " " << p << " twice";
        }
  return out;
}

// Copies into an ordered map so that a comparison depends on slots and reasons alone, not on the
// order in which they were blocked.
std::map<Slot, std::string> sorted(const Blocked& blocked) { return {blocked.begin(), blocked.end()}; }

// The expected lists are compared as vectors, so the order of the rows matters as much as their
// content.
TEST(CatalogAvailability, CompactTakesWeekDaysPeriodsThenSingles) {
  struct Case {
    const char* name;
    Strings days;
    Blocked blocked;
    std::vector<CompactRow> expected;
  };
  // Monday P3 is inserted by both loops, so the map holds 6 + 5 - 1 = 10 slots. The full Monday is
  // taken first and uses up P3 there, so P3 no longer covers the week and is written as four
  // single rows instead of a star row.
  Blocked monday_and_p3;
  for (const auto& p : SIX) monday_and_p3.insert(Slot{"mon", p}, "M");
  for (const auto& d : WEEK) monday_and_p3.insert(Slot{d, "P3"}, "M");
  Blocked p3;
  for (const auto& d : WEEK) p3.insert(Slot{d, "P3"}, "L");
  Blocked week;
  for (const auto& d : WEEK)
    for (const auto& p : SIX) week.insert(Slot{d, p}, "");
  // The B half goes in before the A half, yet the A rows are expected first, so insertion order
  // must not leak into the result. Six blocked periods with two reasons also do not make a
  // whole-day row.
  Blocked split_monday = map_of({{"mon", "P4", "B"}, {"mon", "P5", "B"}, {"mon", "P6", "B"}, {"mon", "P1", "A"},
                                 {"mon", "P2", "A"}, {"mon", "P3", "A"}});
  Blocked one_day;
  for (const auto& p : SIX) one_day.insert(Slot{"mon", p}, "r");
  // In a one-day week a single period covers all its days, yet it stays a plain mon P2 row, while
  // a full day becomes the double star. Slots whose day or period is not in the grid are dropped:
  // sat P1 and mon P9 vanish and tue P1 stays.
  const Case cases[] = {
      {"empty", WEEK, {}, {}},
      {"whole week", WEEK, week, {{"*", "*", ""}}},
      {"monday and P3", WEEK, monday_and_p3,
       {{"mon", "*", "M"}, {"tue", "P3", "M"}, {"wed", "P3", "M"}, {"thu", "P3", "M"}, {"fri", "P3", "M"}}},
      {"P3 daily", WEEK, p3, {{"*", "P3", "L"}}},
      {"split monday", WEEK, split_monday,
       {{"mon", "P1", "A"}, {"mon", "P2", "A"}, {"mon", "P3", "A"}, {"mon", "P4", "B"}, {"mon", "P5", "B"}, {"mon", "P6", "B"}}},
      {"one-day week, one period", {"mon"}, map_of({{"mon", "P2", "r"}}), {{"mon", "P2", "r"}}},
      {"one-day week, whole day", {"mon"}, one_day, {{"*", "*", "r"}}},
      {"outside the grid", WEEK, map_of({{"sat", "P1", "x"}, {"mon", "P9", "x"}, {"tue", "P1", "x"}}), {{"tue", "P1", "x"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::compact(c.blocked, c.days, SIX), c.expected) << c.name;
}

// Round trip over random maps: expanding the compact rows must give back the same slots and
// reasons. Together with the overlap check in expand, this means each blocked slot is covered
// exactly once.
TEST(CatalogAvailability, CompactRowsExpandToTheirMap) {
  core::Rng rng(5150);
  const Strings reasons{"", "A", "B", "Ω"};
  for (int n = 0; n < 500; ++n) {
    // Odd rounds use the five-day week and even rounds a single day, so the one-day special case
    // gets half of the 500 runs.
    const Strings days = n % 2 ? WEEK : Strings{"wed"};
    Blocked blocked;
    // A slot is blocked when a draw from 0 to 3 is at most the density. Density 0 blocks about one
    // slot in four, while density 3 accepts each draw and fills the grid, which is what produces
    // whole-day and whole-week rows.
    const auto density = rng.below(4);  // 0: sparse ... 3: nearly full
    // Between one and four reasons are in play, taken from the front of the list. With one kind
    // each reason is empty, so large uniform blocks are common; with four, most groups break up.
    const auto kinds = 1 + rng.below(reasons.size());
    for (const auto& d : days)
      for (const auto& p : SIX)
        if (rng.below(4) <= density) blocked.insert(Slot{d, p}, reasons[rng.below(kinds)]);
    const auto rows = ce::compact(blocked, days, SIX);
    EXPECT_EQ(sorted(expand(rows, days, SIX)), sorted(blocked)) << n;
    // Rows come out in non-descending order of reason. Starting at 1 keeps the index valid and
    // skips lists of zero or one row.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].reason, rows[i].reason) << n;
    for (const auto& row : rows)
      if (row.day == "*" && row.period_id == "*")
        for (const auto& other : rows)
          if (&other != &row) {
            EXPECT_NE(other.reason, row.reason) << n << ": a whole-week row is not alone";
          }
  }
}

// A school of five days and the given periods (id, start, end, break) from row 2 on.
Book day_book(const std::vector<std::tuple<const char*, const char*, const char*, bool>>& periods,
              const std::string& language = "en") {
  Book book(language);
  // Row 1 holds the headers, so data starts at row 2 and the order column, row - 1, counts from 1.
  std::uint32_t row = 2;
  for (const auto& [id, start, end, is_break] : periods) {
    // The applies_to cell is written in the language of the book, so the same helper serves the
    // English and Spanish tests.
    book.row("periods", row, {{"period_id", S(id)}, {"order", I(row - 1)}, {"label", S(id)}, {"start_time", S(start)},
                              {"end_time", S(end)}, {"is_break", S(is_break ? "true" : "false")},
                              {"applies_to", V{word("applies_to", "all", language.c_str())}}});
    ++row;
  }
  return book;
}

// Six lessons and two breaks. R1 lasts 20 minutes and R2 lasts 40, so the longer break falls after
// P4; the morning expectations below rest on that.
const std::vector<std::tuple<const char*, const char*, const char*, bool>> DAY{
    {"P1", "08:00", "08:45", false}, {"P2", "08:45", "09:30", false}, {"R1", "09:30", "09:50", true},
    {"P3", "09:50", "10:35", false}, {"P4", "10:35", "11:20", false}, {"R2", "11:20", "12:00", true},
    {"P5", "12:00", "12:45", false}, {"P6", "12:45", "13:30", false}};

void availability_row(Book& book, std::uint32_t row, const char* type, const char* id, const char* day,
                      const char* period, const char* reason = "", const char* language = "en") {
  // The entity type is given as a key and translated, while id, day and period go in exactly as
  // passed. That lets tests write stars, padded ids and misspelled days.
  book.row("availability", row, {{"entity_type", V{word("entity_type", type, language)}}, {"entity_id", S(id)},
                                 {"day", S(day)}, {"period_id", S(period)}});
  // An empty reason leaves the cell unwritten, so a reason put in that row by an earlier call
  // would stay.
  if (*reason) book.row("availability", row, {{"reason", S(reason)}});
}

TEST(CatalogAvailability, BlockedSlotsReadTheOwnersRecordsOverTheGrid) {
  Book book = day_book(DAY);
  // Two stars cover 5 days times 6 lessons, the 30 slots checked below. The two breaks are not
  // part of the grid.
  availability_row(book, 2, "teacher", "T01", "*", "*", "Training");
  availability_row(book, 3, "teacher", "T2", "mon", "*", "A");
  // Monday P2 is already blocked by the whole-day row above, and the expected reason there is A:
  // the first row to name a slot wins.
  availability_row(book, 4, "teacher", "T2", "mon", "P2", "B");
  // This row and the next two name a break, a day outside the week and an unknown period. None of
  // them may add a slot to T2.
  availability_row(book, 5, "teacher", "T2", "tue", "R1", "break");
  availability_row(book, 6, "teacher", "T2", "sat", "P1", "weekend");
  availability_row(book, 7, "teacher", "T2", "wed", "P9", "gone");
  // The room and the section share the id X, so the lookup has to match the entity type as well as
  // the id.
  availability_row(book, 8, "room", "X", "mon", "P1", "room");
  availability_row(book, 9, "section", "X", "tue", "P1", "section");
  availability_row(book, 10, "teacher", "t01", "thu", "P1", "other case");
  const auto result = book.load();
  const Blocked training = ce::blocked_slots(result, "teachers", "T01");
  EXPECT_EQ(training.size(), 30u);
  for (const auto& [slot, reason] : training) EXPECT_EQ(reason, "Training");
  EXPECT_EQ(sorted(ce::blocked_slots(result, "teachers", "T2")),
            sorted(map_of({{"mon", "P1", "A"}, {"mon", "P2", "A"}, {"mon", "P3", "A"}, {"mon", "P4", "A"},
                           {"mon", "P5", "A"}, {"mon", "P6", "A"}})));
  EXPECT_EQ(ce::blocked_slots(result, "rooms", "X"), map_of({{"mon", "P1", "room"}}));
  EXPECT_TRUE(ce::blocked_slots(result, "sections", "Y").empty());
  EXPECT_THROW(ce::blocked_slots(result, "subjects", "X"), std::invalid_argument);
  EXPECT_EQ(ce::morning_periods(result.data), (Strings{"P1", "P2", "P3", "P4"}));
}

std::string availability_title(const Book& book) { return book.title("availability"); }

TEST(CatalogAvailability, SetAvailabilityReusesAppendsAndDeletesTheOwnersRows) {
  Book book = day_book(DAY);
  // Fills rows 2 to 12 with another owner's rows; the calls below then overwrite four of them. T1
  // ends up with scattered rows among foreign ones, and the first free row is 13.
  for (std::uint32_t r = 2; r <= 12; ++r) availability_row(book, r, "room", "R1", "mon", "P1");
  availability_row(book, 5, "teacher", "T1", "mon", "P1", "x");
  // The padded id still counts as T1, so this row is in the pool to be reused or deleted.
  availability_row(book, 9, "teacher", " T1 ", "tue", "*", "y");
  availability_row(book, 11, "teacher", "T1", "Mondy", "P2", "typo");   // unreadable day: left alone
  availability_row(book, 12, "teacher", "T1", "mon", "R1", "a break");  // not in the grid: left alone
  const auto result = book.load();
  const std::string title = availability_title(book), teacher = word("entity_type", "teacher");
  // Builds the expected cells in sheet order: type, id, day, period, reason. The day is the
  // translated word unless it is a star.
  const auto row = [&](const char* day, const char* period, V reason) {
    return RowCells{{1, V{teacher}}, {2, S("T1")}, {3, V{std::string(day) == "*" ? "*" : word("day", day)}},
                    {4, S(period)}, {5, std::move(reason)}};
  };
  // Compact rows are ordered by reason, so the empty one (fri P6) comes first, then a, then b.
  // They fill the owned rows from the top: 5, then 9, and the third is appended at 13. The empty
  // reason is written as an empty cell, which clears the old x from row 5.
  const Blocked three = map_of({{"mon", "P1", "a"}, {"wed", "P2", "b"}, {"fri", "P6", ""}});
  const auto edits = ce::set_availability(result, "teachers", "T1", three, aliases());
  EXPECT_EQ(edits, (std::vector<RawEdit>{{"set_row", title, 5, 0, row("fri", "P6", V{})},
                                         {"set_row", title, 9, 0, row("mon", "P1", S("a"))},
                                         {"set_row", title, 13, 0, row("wed", "P2", S("b"))}}));
  // Deletions run from the bottom up, because deleting row 5 first would move row 9 to row 8. Rows
  // 11 and 12 name T1 as well but are not readable slots, so they stay.
  EXPECT_EQ(ce::set_availability(result, "teachers", "T1", {}, aliases()),
            (std::vector<RawEdit>{{"delete_row", title, 9}, {"delete_row", title, 5}}));
  // An owner without rows and without blocks needs no edits.
  EXPECT_TRUE(ce::set_availability(result, "teachers", "T7", {}, aliases()).empty());
  EXPECT_THROW(ce::set_availability(result, "subjects", "T1", {}, aliases()), std::invalid_argument);

  const auto reread = book.load(edits);
  EXPECT_EQ(sorted(ce::blocked_slots(reread, "teachers", "T1")), sorted(three));
  // Eleven rows plus one appended make twelve. Index 0 is sheet row 2, so indexes 9 and 10 are
  // rows 11 and 12, the two left alone.
  const auto rows = ce::data_rows(reread, "availability");
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(std::get<std::string>(*rows[9]->raw.find("reason")), "typo");
  EXPECT_EQ(std::get<std::string>(*rows[10]->raw.find("reason")), "a break");
  EXPECT_EQ(ce::blocked_slots(reread, "rooms", "R1"), ce::blocked_slots(result, "rooms", "R1"));
}

TEST(CatalogAvailability, MissingSheetAndColumnsComeFirst) {
  const Blocked one = map_of({{"mon", "P1", "r"}});
  {
    Book book = day_book(DAY);
    book.workbook().remove_sheet(book.sheet("availability"));
    const auto result = book.load();
    // The sheet has to exist before a row can be set in it, so the creating edit comes first and
    // the block goes to row 2, below the headers.
    const auto edits = ce::set_availability(result, "rooms", "R1", one, aliases());
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], (RawEdit{"create_sheet", "availability"}));
    EXPECT_EQ(edits[1].row, 2);
    EXPECT_EQ(ce::blocked_slots(book.load(edits), "rooms", "R1"), one);
    // The sheet is created even when there is nothing to block.
    EXPECT_EQ(ce::set_availability(result, "rooms", "R1", {}, aliases()), (std::vector<RawEdit>{edits[0]}));
  }
  {
    Book book = day_book(DAY);
    availability_row(book, 2, "room", "R1", "tue", "P2");
    // Removes the reason header from column 5 and puts an unknown header in column 6. The new
    // reason column is expected at 7, after the last header, rather than in the gap at 5.
    book.sheet("availability").set_value(1, 5, V{});
    book.sheet("availability").set_value(1, 6, S("Nota"));
    const auto result = book.load();
    const auto edits = ce::set_availability(result, "rooms", "R1", one, aliases());
    // One edit adds the column and one sets the row: the existing tue P2 row is reused for mon P1,
    // so nothing is appended or deleted.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], (RawEdit{"add_column", availability_title(book), 1, 7,
                                 V{aliases().column_table("availability").alias("reason", "en")}}));
    EXPECT_EQ(std::get<RowCells>(edits[1].value).back(), (std::pair<std::int64_t, V>{7, S("r")}));
    EXPECT_EQ(ce::blocked_slots(book.load(edits), "rooms", "R1"), one);
  }
}

TEST(CatalogAvailability, CommonBlocksUseTheWorkbooksLevelNamesAndPoolRows) {
  Book book = day_book(DAY, "es");
  availability_row(book, 2, "level", "primary", "mon", "P1", "", "es");
  availability_row(book, 3, "school", "", "tue", "P1", "", "es");
  availability_row(book, 4, "level", "Primary", "wed", "P1", "", "es");  // the English name
  // This level name is not recognised, so the row belongs to no owner and must survive each of the
  // edits below.
  availability_row(book, 5, "level", "Nivel raro", "thu", "P1", "", "es");
  // The school's rows are found whether the id is empty, as in row 3, or a word like this one.
  // Both are in its pool.
  availability_row(book, 6, "school", "todos", "fri", "P1", "", "es");
  const auto result = book.load();
  const std::string title = availability_title(book), level = word("entity_type", "level", "es"),
                    school = word("entity_type", "school", "es"), primaria = word("level", "primary", "es");
  // If the Spanish name equalled the key, the checks that the name gets rewritten would prove
  // nothing.
  ASSERT_NE(primaria, "primary");
  const Blocked monday = map_of({{"mon", "P1", ""}});
  // Rows 2 and 4 both belong to the level. One block needs one row, so row 2 is rewritten with the
  // Spanish name and row 4 is deleted.
  EXPECT_EQ(ce::set_common_blocks(result, core::Level::PRIMARY, monday, aliases()),
            (std::vector<RawEdit>{{"set_row", title, 2, 0,
                                   RowCells{{1, V{level}}, {2, V{primaria}}, {3, V{word("day", "mon", "es")}},
                                            {4, S("P1")}, {5, V{}}}},
                                  {"delete_row", title, 4}}));
  // The row typed with the English name is reused and written with the Spanish one.
  const auto both = ce::set_common_blocks(result, core::Level::PRIMARY, map_of({{"mon", "P1", ""}, {"tue", "P2", ""}}), aliases());
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].row, 4);
  EXPECT_EQ(std::get<RowCells>(both[1].value)[1], (std::pair<std::int64_t, V>{2, V{primaria}}));
  // No level means the whole school, whose id is written as a star. Row 3 is reused and row 6 is
  // surplus.
  const auto edits = ce::set_common_blocks(result, std::nullopt, map_of({{"wed", "P2", "r"}}), aliases());
  EXPECT_EQ(edits, (std::vector<RawEdit>{{"set_row", title, 3, 0,
                                          RowCells{{1, V{school}}, {2, S("*")}, {3, V{word("day", "wed", "es")}},
                                                   {4, S("P2")}, {5, S("r")}}},
                                         {"delete_row", title, 6}}));

  // Several owners: the rows one gives up go to the other before any row is appended.
  const std::vector<ce::Owner> owners{
      {core::EntityType::LEVEL, "primary", primaria, {}},
      {core::EntityType::SCHOOL, "*", "*",
       map_of({{"mon", "P1", "a"}, {"tue", "P2", "b"}, {"wed", "P3", "c"}, {"thu", "P4", "d"}, {"fri", "P5", "e"}})}};
  // The level gives up rows 2 and 4 and the school already has 3 and 6, so the shared pool is 2,
  // 3, 4, 6. Five blocks use all four and append one at 7; row 5, the unknown level, is skipped.
  const auto many = ce::set_blocks_many(result, owners, aliases());
  std::vector<std::int64_t> rows;
  for (const auto& e : many) rows.push_back(e.row);
  EXPECT_EQ(rows, (std::vector<std::int64_t>{2, 3, 4, 6, 7}));
  EXPECT_TRUE(edit_batch_check::rows_stay_valid(many));
  const std::vector<ce::Owner> twice{owners[0], owners[0]};
  // Listing the same owner twice must not delete its rows twice. A second deletion of row 2 would
  // hit whatever had moved up into its place.
  EXPECT_EQ(ce::set_blocks_many(result, twice, aliases()),
            (std::vector<RawEdit>{{"delete_row", title, 4}, {"delete_row", title, 2}}));

  const auto reread = book.load(many);
  const auto kept = ce::data_rows(reread, "availability");
  // Rows 2 to 7 remain, so index 3 is sheet row 5, the unknown level name.
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(std::get<std::string>(*kept[3]->raw.find("entity_id")), "Nivel raro");
}

TEST(CatalogAvailability, MorningPeriods) {
  using P = std::vector<std::tuple<const char*, const char*, const char*, bool>>;
  // Builds the periods directly, without a workbook, so times that are empty or malformed reach
  // morning_periods as written.
  const auto periods = [](const P& list) {
    core::SchoolData data;
    std::int64_t order = 0;
    for (const auto& [id, start, end, is_break] : list)
      data.periods.push_back(std::make_shared<core::Period>(
          core::Period{.id = id, .order = ++order, .label = id, .start_time = start, .end_time = end, .is_break = is_break}));
    return data;
  };
  // Entry 5 is R2, shortened here from 40 to 20 minutes to tie with R1. The earlier break wins a
  // tie, so the morning ends after P2.
  P equal = DAY;
  std::get<1>(equal[5]) = "11:20";
  std::get<2>(equal[5]) = "11:40";
  // A break after the last lesson or before the first one does not divide the day. The lessons are
  // then halved with the odd one going to the morning: 7 gives 4.
  P seven_last, seven_first{{"R", "07:00", "07:30", true}};
  for (const char* id : {"P1", "P2", "P3", "P4", "P5", "P6", "P7"}) {
    seven_last.emplace_back(id, "", "", false);
    seven_first.emplace_back(id, "", "", false);
  }
  seven_last.emplace_back("R", "12:00", "12:30", true);
  const P empty_break{{"P1", "", "", false}, {"P2", "", "", false}, {"P3", "", "", false}, {"R", "", "", true},
                      {"P4", "", "", false}, {"P5", "", "", false}, {"P6", "", "", false}};
  // R1 has no readable end, so it cannot win on length. R2 is chosen although it lasts 5 minutes,
  // which gives P1 and P2; choosing R1 would give P1 alone.
  const P unreadable{{"P1", "", "", false}, {"R1", "10:20", "later", true}, {"P2", "", "", false},
                     {"R2", "11:00", "11:05", true}, {"P3", "", "", false}};
  // The hour is too large for a 64-bit integer. The break must still count as longer than the 30
  // minutes of R2, so the morning ends at R1 and holds P1 alone.
  const P huge{{"P1", "", "", false}, {"R1", "1:00", "99999999999999999999:00", true}, {"P2", "", "", false},
               {"R2", "11:00", "11:30", true}, {"P3", "", "", false}};
  struct Case { const char* name; P periods; Strings expected; };
  // The last three cases have no break at all and fall back to half rounded up: 5 lessons give 3,
  // 1 gives 1, and an empty day gives an empty list.
  const Case cases[] = {
      {"longer second break", DAY, {"P1", "P2", "P3", "P4"}},
      {"equal breaks", equal, {"P1", "P2"}},
      {"break last", seven_last, {"P1", "P2", "P3", "P4"}},
      {"break first", seven_first, {"P1", "P2", "P3", "P4"}},
      {"break without times", empty_break, {"P1", "P2", "P3"}},
      {"unreadable end", unreadable, {"P1", "P2"}},
      {"twenty-digit hour", huge, {"P1"}},
      {"five", {{"A", "", "", false}, {"B", "", "", false}, {"C", "", "", false}, {"D", "", "", false}, {"E", "", "", false}}, {"A", "B", "C"}},
      {"one", {{"A", "", "", false}}, {"A"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::morning_periods(periods(c.periods)), c.expected) << c.name;
}

TEST(CatalogAvailability, PresetsChangeOnlyEditableSlots) {
  core::SchoolData data;
  std::int64_t order = 0;
  for (const auto& [id, start, end, is_break] : DAY)
    data.periods.push_back(std::make_shared<core::Period>(
        core::Period{.id = id, .order = ++order, .label = id, .start_time = start, .end_time = end, .is_break = is_break}));
  std::vector<Slot> grid;
  // Monday alone is editable, so the Tuesday slot in the current map must come through each preset
  // unchanged.
  for (const auto& p : SIX) grid.push_back({"mon", p});
  const Blocked current = map_of({{"mon", "P1", "Training"}, {"mon", "P6", "Meeting"}, {"tue", "P1", "locked"}});
  struct Case { const char* name; const char* preset; std::vector<Slot> editable; Blocked expected; };
  // Mornings and afternoons add blocks without freeing others, and a slot already blocked keeps
  // its reason: afternoons covers P5 and P6, but P6 stays Meeting and P5 alone is new. Invert
  // frees P1 and P6 and blocks P2 to P5 with an empty reason.
  const Case cases[] = {
      {"mornings", "mornings", grid,
       map_of({{"mon", "P1", "Training"}, {"mon", "P6", "Meeting"}, {"tue", "P1", "locked"}, {"mon", "P2", ""},
               {"mon", "P3", ""}, {"mon", "P4", ""}})},
      {"afternoons", "afternoons", grid,
       map_of({{"mon", "P1", "Training"}, {"mon", "P6", "Meeting"}, {"tue", "P1", "locked"}, {"mon", "P5", ""}})},
      {"unknown acts as afternoons", "evenings", grid,
       map_of({{"mon", "P1", "Training"}, {"mon", "P6", "Meeting"}, {"tue", "P1", "locked"}, {"mon", "P5", ""}})},
      {"invert", "invert", grid,
       map_of({{"tue", "P1", "locked"}, {"mon", "P2", ""}, {"mon", "P3", ""}, {"mon", "P4", ""}, {"mon", "P5", ""}})},
      {"all free", "all_free", grid, map_of({{"tue", "P1", "locked"}})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sorted(ce::preset_availability(data, current, c.preset, c.editable)), sorted(c.expected)) << c.name;
  // With no editable slots, each preset returns the map as it was.
  for (const auto preset : ce::AVAILABILITY_PRESETS)
    EXPECT_EQ(sorted(ce::preset_availability(data, current, preset, {})), sorted(current)) << preset;
  // Inverting twice blocks the same Monday slots again but loses their reasons, since the first
  // pass drops Training and the second blocks P1 with an empty one.
  const Blocked twice = ce::preset_availability(
      data, ce::preset_availability(data, current, ce::INVERT, grid), ce::INVERT, grid);
  // The lookup gives a null pointer for a slot that is not blocked. The word free keeps that case
  // apart from a slot blocked with an empty reason.
  EXPECT_EQ(twice.find(Slot{"mon", "P1"}) ? *twice.find(Slot{"mon", "P1"}) : "free", "");
  EXPECT_EQ(sorted(ce::preset_availability(data, map_of({{"tue", "P1", "x"}}), ce::ALL_FREE, grid)),
            sorted(map_of({{"tue", "P1", "x"}})));
}

}  // namespace catalog_availability_test
