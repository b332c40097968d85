// The class-plan operations on a small workbook: the exact edits they record, in order, and the
// blocks they lose or mark late.
#include <gtest/gtest.h>

#include <functional>

#include "core/catalog/class_plan.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace class_plan_ops_test {

namespace cp = core::class_plan;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;
using Strings = std::vector<std::string>;

// One lessons row as a test writes it. A null aux_teacher, room or aux_room leaves that cell out
// of the row, while an empty teacher is still written as an empty text cell.
struct LessonRow {
  const char* id;
  const char* section;
  const char* subject;
  const char* teacher;
  int periods;
  int length;
  bool split = false;
  const char* aux_teacher = nullptr;
  const char* room = nullptr;
  const char* aux_room = nullptr;
};

// Subjects A, B, C, MAT; teachers T1 (list "C, A, foo"), T2 (list "MAT"), T3 (no list); rooms R1
// (the homeroom, two groups at a time) and R2 (one group); sections X1..X6 of one grade; lessons on
// rows 2 onwards in the order given.
const std::vector<LessonRow> LESSONS{
    {"L", "X1", "MAT", "T1", 4, 1},          // row 2: singles only, 4 blocks
    {"D", "X2", "MAT", "T1", 4, 2},          // row 3: doubles only, 2 blocks
    {"S", "X3", "MAT", "T1", 3, 1},          // row 4: with DD, shape (5, 1)
    {"DD", "X3", "MAT", "T1", 2, 2},         // row 5
    {"L2", "X4", "MAT", "T1", 2, 1},         // row 6: singles only, 2 blocks; new rows are L3, L4...
    {"R", "X5", "MAT", "T1", 4, 1, true},    // row 7: split, shared row of 4 single blocks
    {"G", "X6", "B", "T3", 2, 1, true, "T2"},  // row 8: split, second group taught by T2
};

// Builds the workbook and loads it once. The operations take result as input and give their edits
// back as a Change, so a test can run many cases on one Fixture and each starts from the same
// rows.
struct Fixture {
  Book book;
  core::excel_io::LoadResult result;
  const core::excel_aliases::ExcelAliases& aliases = workbook_fixture::aliases();

  // Extra lessons go below the common ones: with 7 common rows starting at row 2, the first extra
  // row is 9. Without extras, row 9 is the first free row, which is why planned rows start there.
  // Adding a row to LESSONS shifts these numbers in the expected edits.
  explicit Fixture(const std::vector<LessonRow>& extra = {}) {
    const char* subjects[] = {"A", "B", "C", "MAT"};
    for (std::uint32_t i = 0; i < 4; ++i)
      book.row("subjects", 2 + i, {{"subject_id", S(subjects[i])}, {"name", S(subjects[i])}, {"abbreviation", S(subjects[i])}});
    // The list is out of order and holds "foo", which is no subject here. A grant is expected to
    // rewrite the cell sorted and to keep the unknown entry: adding B gives "A, B, C, foo".
    book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("One")}, {"abbreviation", S("O")},
                             {"subjects_taught", S("C, A, foo")}});
    book.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Two")}, {"abbreviation", S("TW")},
                             {"subjects_taught", S("MAT")}});
    book.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Three")}, {"abbreviation", S("TH")}});
    book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room")}, {"abbreviation", S("R1")}, {"type", S("Standard")},
                          {"simultaneous_groups", I(2)}});
    // No simultaneous_groups cell is written for R2, and the tests below count on such a room
    // taking one group.
    book.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Small")}, {"abbreviation", S("R2")}, {"type", S("Standard")}});
    // All six sections share homeroom R1, so a lesson without a room of its own falls back to a
    // room that can hold both groups of a split class.
    for (std::uint32_t i = 0; i < 6; ++i) {
      const std::string id = "X" + std::to_string(i + 1);
      book.row("sections", 2 + i, {{"section_id", S(id.c_str())}, {"level", S("Primary")}, {"grade_name", S("First")},
                                   {"section", S(id.c_str())}, {"homeroom_id", S("R1")}});
    }
    std::uint32_t row = 2;
    // A copy, because LESSONS is a constant shared by the tests and the extras are appended to it.
    auto all = LESSONS;
    all.insert(all.end(), extra.begin(), extra.end());
    for (const auto& l : all) {
      book.row("lessons", row, {{"lesson_id", S(l.id)}, {"section_id", S(l.section)}, {"subject_id", S(l.subject)},
                                {"teacher_id", S(l.teacher)}, {"weekly_periods", I(l.periods)},
                                {"block_length", I(l.length)}, {"is_split", S(l.split ? "Yes" : "No")}});
      // A further call with the same row number adds cells to the row just written, so the
      // optional columns stay absent unless a test asks for them.
      if (l.aux_teacher) book.row("lessons", row, {{"aux_teacher_id", S(l.aux_teacher)}});
      if (l.room) book.row("lessons", row, {{"room_id", S(l.room)}});
      if (l.aux_room) book.row("lessons", row, {{"aux_room_id", S(l.aux_room)}});
      ++row;
    }
    result = book.load();
  }

  // Looks a class up by lesson id, or by id and group such as "G/2". A key that matches nothing
  // throws, so a mistyped key fails the test instead of dereferencing an empty optional. The class
  // comes back by value, and several tests alter their copy to present a class that differs from
  // its rows.
  cp::SchoolClass item(const std::string& key) const {
    const auto found = cp::find(result.data, key);
    if (!found) throw std::out_of_range(key);
    return *found;
  }
};

// Prints a cell value for comparison. Doubles lose their fraction (2.9 prints as "2"), and a value
// of no listed type prints as nothing, so a blank value and an empty string look the same in the
// expected lines.
std::string text(const core::xlsx::Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&value)) return std::to_string(static_cast<std::int64_t>(*d));
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return "";
}

// Turns a column number counted from 1 into the schema's key: column 1 reads columns[0]. A number
// outside 1 to the column count is printed as it is, so a wrong column shows in the failure text
// rather than reading past the end.
std::string column_key(std::int64_t column, std::string_view sheet) {
  const auto& columns = core::excel_schema::sheet(sheet).columns;
  return column >= 1 && column <= static_cast<std::int64_t>(columns.size())
             ? std::string(columns[static_cast<std::size_t>(column - 1)].key)
             : std::to_string(column);
}

// One line per edit: "set R7 weekly_periods=2", "row R10 L3:MAT:T1:3:1", "delete R5", "teachers R2 ..."
Strings lines(const std::optional<cp::Change>& change) {
  Strings out;
  // No change gives an empty list, the same as a change without edits. Tests that care about the
  // difference check the optional itself.
  if (!change) return out;
  // Edits carry the sheet's name as it stands in the workbook, not the schema key, so the key is
  // translated before comparing. Any sheet other than lessons is then labelled as teachers.
  const std::string lessons = workbook_fixture::aliases().sheets.alias("lessons", "en");
  for (const auto& edit : change->edits) {
    const bool on_lessons = edit.sheet == lessons;
    const std::string sheet = on_lessons ? "lessons" : "teachers";
    if (edit.kind == core::workbook_fixes::SET_CELL) {
      out.push_back((on_lessons ? "set R" : "teachers R") + std::to_string(edit.row) + " " +
                    column_key(edit.column, sheet) + "=" + text(std::get<core::xlsx::Value>(edit.value)));
    } else if (edit.kind == core::workbook_fixes::SET_ROW) {
      // Only the cells present in the edit are joined. A row planned without a teacher has no
      // teacher cell and prints "L3:X1:B:4:2"; a teacher cell holding empty text would print
      // "L3:X1:B::4:2".
      std::string cells;
      for (const auto& [column, value] : std::get<core::workbook_fixes::RowCells>(edit.value))
        if (column != 8) cells += (cells.empty() ? "" : ":") + text(value);  // is_split is always "No"
      out.push_back("row R" + std::to_string(edit.row) + " " + cells);
    } else if (edit.kind == core::workbook_fixes::DELETE_ROW) {
      out.push_back("delete R" + std::to_string(edit.row));
    } else {
      // An unexpected kind is printed by name, so it breaks the comparison instead of vanishing
      // from it.
      out.push_back(edit.kind);
    }
  }
  return out;
}

// A shape is a number of periods and how many double blocks they include, so doubles times 2 must
// fit: 3 periods cannot hold 2 doubles. A split class has a single shared row with one block
// length, hence no doubles or nothing but doubles: (4, 2) and (5, 0) pass, (4, 1) and (5, 2) do
// not. A null item stands for a class that is not there yet.
TEST(ClassPlanShape, ValidShapes) {
  const cp::SchoolClass whole{"X", "M", "", std::nullopt, 4, 0};
  auto split = whole;
  split.group = cp::GROUP_1;
  struct Case {
    const cp::SchoolClass* item;
    std::int64_t periods, doubles;
    bool valid;
  };
  const Case cases[] = {{nullptr, 0, 0, false}, {nullptr, 3, 2, false}, {nullptr, 3, -1, false}, {nullptr, 4, 2, true},
                        {nullptr, 1, 0, true},  {&whole, 5, 2, true},   {&split, 4, 1, false},  {&split, 5, 2, false},
                        {&split, 4, 2, true},   {&split, 4, 0, true},   {&split, 5, 0, true}};
  for (const auto& c : cases)
    EXPECT_EQ(cp::valid_shape(c.item, c.periods, c.doubles), c.valid) << c.periods << "," << c.doubles;
}

// Singles and doubles live on separate rows, so a reshape can resize a row, change its block
// length, add the other row or delete one. Its arguments are the target totals for the whole
// class, not for a single row.
TEST(ClassPlanShape, ReshapeRewritesConvertsAddsAndDeletesRows) {
  Fixture f;
  struct Case {
    const char* key;
    std::int64_t periods, doubles;
    Strings edits;
    Strings lost;
  };
  // Singles left over are periods minus twice the doubles. L to (5, 1): 5 - 2 = 3 singles stay on
  // row 2, the double gets a new row of 2 periods, and L#4 is lost. L2 to (6, 2) needs 6 - 4 = 2
  // singles, which it has, so only the doubles row is added. S to (6, 3) has no singles left, so
  // row 4 goes and DD grows to 6 periods, keeping DD#1.
  const std::vector<Case> cases{
      // singles row only
      {"L", 2, 0, {"set R2 weekly_periods=2"}, {"L#3", "L#4"}},
      {"L", 4, 2, {"set R2 block_length=2", "set R2 weekly_periods=4"}, {"L#1", "L#2", "L#3", "L#4"}},
      {"L", 5, 1, {"set R2 weekly_periods=3", "row R9 L3:X1:MAT:T1:2:2"}, {"L#4"}},
      {"L2", 6, 2, {"row R9 L3:X4:MAT:T1:4:2"}, {}},
      // doubles row only
      {"D", 3, 0, {"set R3 block_length=1", "set R3 weekly_periods=3"}, {"D#1", "D#2"}},
      {"D", 2, 1, {"set R3 weekly_periods=2"}, {"D#2"}},
      {"D", 5, 1, {"set R3 weekly_periods=2", "row R9 L3:X2:MAT:T1:3:1"}, {"D#2"}},
      // both rows
      {"S", 4, 0, {"set R4 weekly_periods=4", "delete R5"}, {"DD#1"}},
      {"S", 6, 3, {"set R5 weekly_periods=6", "delete R4"}, {"S#1", "S#2", "S#3"}},
      {"S", 3, 1, {"set R4 weekly_periods=1"}, {"S#2", "S#3"}},
      {"S", 9, 2, {"set R4 weekly_periods=5", "set R5 weekly_periods=4"}, {}},
      // a split class's shared row
      {"R/1", 2, 0, {"set R7 weekly_periods=2"}, {"R#3", "R#4"}},
      {"R/2", 6, 0, {"set R7 weekly_periods=6"}, {}},
      {"R/1", 4, 2, {"set R7 weekly_periods=4", "set R7 block_length=2"}, {"R#1", "R#2", "R#3", "R#4"}},
  };
  for (const auto& c : cases) {
    const auto change = cp::reshape(f.result, f.aliases, f.item(c.key), c.periods, c.doubles);
    ASSERT_TRUE(change) << c.key << " " << c.periods << "," << c.doubles;
    EXPECT_EQ(lines(change), c.edits) << c.key << " " << c.periods << "," << c.doubles;
    // Block ids are the row's lesson id and a number from 1. A shrinking row loses its highest
    // numbers, while a changed block length loses all of the row's blocks, even when
    // weekly_periods stays the same.
    EXPECT_EQ(change->lost, c.lost) << c.key << " " << c.periods << "," << c.doubles;
    EXPECT_TRUE(change->late.empty());
  }
  // One double and two singles would need two rows, which a split class cannot have.
  EXPECT_FALSE(cp::reshape(f.result, f.aliases, f.item("R/1"), 4, 1));
  EXPECT_FALSE(cp::reshape(f.result, f.aliases, f.item("S"), 5, 1));  // the shape it has
  // An operation given a writer returns nothing even when it records edits, so the empty return
  // alone proves little. The writer's own change has to be empty too.
  cp::Writer into(f.result, f.aliases);
  EXPECT_FALSE(cp::reshape(f.result, f.aliases, f.item("L"), 0, 0, &into));
  EXPECT_FALSE(into.change());
}

// periods_shape picks the shape for a new number of periods and form_shape the one for a chosen
// form. Both return nothing when no valid shape exists; set_periods and set_form then apply the
// result as a reshape would.
TEST(ClassPlanShape, PeriodsAndFormShapes) {
  Fixture f;
  const auto d = f.item("D");  // (4, 2), doubles
  auto split_doubles = d;
  split_doubles.group = cp::GROUP_1;
  const auto mixed = f.item("S");  // (5, 1)
  auto mixed52 = mixed;
  mixed52.periods = 5;
  mixed52.doubles = 2;
  const auto singles = f.item("L");
  using Shape = std::optional<cp::Shape>;
  // The odd period becomes a single beside the two doubles: 5 = 2 * 2 + 1.
  EXPECT_EQ(cp::periods_shape(d, 5), Shape({5, 2}));
  // A split class cannot hold that leftover single, so 5 is refused. 6 divides evenly and becomes
  // three doubles.
  EXPECT_EQ(cp::periods_shape(split_doubles, 5), std::nullopt);
  EXPECT_EQ(cp::periods_shape(split_doubles, 6), Shape({6, 3}));
  // Two doubles need 4 periods, so with 3 the count drops to one double and one single.
  EXPECT_EQ(cp::periods_shape(mixed52, 3), Shape({3, 1}));
  EXPECT_EQ(cp::periods_shape(singles, 5), Shape({5, 0}));
  EXPECT_EQ(cp::periods_shape(singles, 0), std::nullopt);
  // From (4, 2) to (5, 2) the doubles row is untouched and the extra period comes as a new singles
  // row.
  EXPECT_EQ(lines(cp::set_periods(f.result, f.aliases, d, 5)), Strings({"row R9 L3:X2:MAT:T1:1:1"}));

  auto five = singles;
  five.periods = 5;
  auto split5 = five;
  split5.group = cp::GROUP_2;
  EXPECT_EQ(cp::form_shape(five, cp::SINGLES), Shape({5, 0}));
  EXPECT_EQ(cp::form_shape(five, cp::DOUBLES), Shape({5, 2}));
  // A mixed form without a count means one double. A given count is used as it stands: 0 leaves
  // all singles, and 3 is refused because it needs 6 periods.
  EXPECT_EQ(cp::form_shape(five, cp::MIXED), Shape({5, 1}));
  EXPECT_EQ(cp::form_shape(five, cp::MIXED, 0), Shape({5, 0}));
  EXPECT_EQ(cp::form_shape(five, cp::MIXED, 3), std::nullopt);
  EXPECT_EQ(cp::form_shape(split5, cp::DOUBLES), std::nullopt);
  EXPECT_EQ(cp::form_shape(split5, cp::MIXED), std::nullopt);
  // One period has no room for a double, so the doubles form yields (1, 0). That is the shape this
  // copy already has, and set_form therefore plans nothing, although the row behind it says 4
  // periods.
  auto one = singles;
  one.periods = 1;
  EXPECT_EQ(cp::form_shape(one, cp::DOUBLES), Shape({1, 0}));
  EXPECT_FALSE(cp::set_form(f.result, f.aliases, one, cp::DOUBLES));
  EXPECT_EQ(lines(cp::set_form(f.result, f.aliases, singles, cp::DOUBLES)),
            Strings({"set R2 block_length=2", "set R2 weekly_periods=4"}));
}

TEST(ClassPlanShape, AddWritesDoublesRowFirstThenGrants) {
  Fixture f;
  // 5 periods with 2 doubles become a row of 4 in blocks of 2 and a row of 1 single, and the ids
  // follow that order. In the finished change the teacher's cell stands before the new rows.
  EXPECT_EQ(lines(cp::add(f.result, f.aliases, "X1", "B", 5, 2, "T1")),
            Strings({"teachers R2 subjects_taught=A, B, C, foo", "row R9 L3:X1:B:T1:4:2", "row R10 L4:X1:B:T1:1:1"}));
  // Without a teacher there is neither a grant nor a teacher cell in the new row.
  EXPECT_EQ(lines(cp::add(f.result, f.aliases, "X1", "B", 4, 2)), Strings({"row R9 L3:X1:B:4:2"}));
  EXPECT_FALSE(cp::add(f.result, f.aliases, "X1", "B", 1, 1));
  const auto change = cp::add(f.result, f.aliases, "X1", "B", 2, 0, "", std::string("R1"));
  EXPECT_EQ(lines(change), Strings({"row R9 L3:X1:B:2:1:R1"}));
  EXPECT_TRUE(change->granted.empty());

  // Several operations through one writer: one change holding them all, ids numbered on.
  cp::Writer writer(f.result, f.aliases);
  // The returns are empty because the edits wait in the shared writer, not because the operations
  // were refused.
  EXPECT_FALSE(cp::add(f.result, f.aliases, "X1", "A", 1, 0, "T3", std::nullopt, &writer));
  EXPECT_FALSE(cp::add(f.result, f.aliases, "X2", "C", 1, 0, "T3", std::nullopt, &writer));
  EXPECT_FALSE(cp::add(f.result, f.aliases, "X3", "C", 1, 0, "T3", std::nullopt, &writer));
  EXPECT_FALSE(cp::reshape(f.result, f.aliases, f.item("L"), 2, 0, &writer));
  const auto all = writer.change();
  // The finished change puts cell edits ahead of new rows, whatever the order of the calls: the
  // reshape of L came last but precedes row 9. T3's cell is written twice, the second time with
  // the full list, so these two must keep their order. The second C lesson adds no further grant.
  EXPECT_EQ(lines(all), Strings({"teachers R4 subjects_taught=A", "teachers R4 subjects_taught=A, C",
                                 "set R2 weekly_periods=2", "row R9 L3:X1:A:T3:1:1",
                                 "row R10 L4:X2:C:T3:1:1", "row R11 L5:X3:C:T3:1:1"}));
  EXPECT_EQ(all->granted, (std::vector<cp::Grant>{{"T3", "A"}, {"T3", "C"}}));
  // In a Change, capability is a flag that some subject list is extended; in a Writer, the member
  // of that name is the list of those grants.
  EXPECT_TRUE(all->capability);
}

// The class's former teacher is declared before the class's cells are written, and the new teacher
// is granted the subject after them. The expected order of edits depends on this.
TEST(ClassPlanTeacher, SetTeacherGrantsDeclaresAndWritesEveryRow) {
  Fixture f;
  struct Case {
    const char* key;
    const char* teacher;
    bool add_capability;
    Strings edits;
    std::vector<cp::Grant> granted;
    std::vector<cp::Grant> kept;
  };
  // Moving S to "*" takes MAT from T1, whose list lacks it, so MAT is added to that list and
  // reported both as granted and as kept. Clearing the teacher declares nothing. Passing false for
  // add_capability, or naming a teacher who is not in the workbook, still writes the lesson cells
  // but no list.
  const std::vector<Case> cases{
      // T1's list lacks MAT but T1 teaches it: "*" declares it.
      {"S", "*", true, {"teachers R2 subjects_taught=A, C, MAT, foo", "set R4 teacher_id=*", "set R5 teacher_id=*"},
       {{"T1", "MAT"}}, {{"T1", "MAT"}}},
      {"S", "", true, {"set R4 teacher_id=", "set R5 teacher_id="}, {}, {}},
      {"S", "T2", true, {"set R4 teacher_id=T2", "set R5 teacher_id=T2"}, {}, {}},  // T2 declares MAT
      {"S", "T3", true, {"set R4 teacher_id=T3", "set R5 teacher_id=T3", "teachers R4 subjects_taught=MAT"},
       {{"T3", "MAT"}}, {}},
      {"S", "T3", false, {"set R4 teacher_id=T3", "set R5 teacher_id=T3"}, {}, {}},
      {"S", "T9", true, {"set R4 teacher_id=T9", "set R5 teacher_id=T9"}, {}, {}},  // no such teacher
      // The second group writes the aux column; T3 teaching B in the first group is not declared.
      {"G/2", "*", true, {"teachers R3 subjects_taught=B, MAT", "set R8 aux_teacher_id=*"}, {{"T2", "B"}}, {{"T2", "B"}}},
      {"G/1", "T1", true, {"set R8 teacher_id=T1", "teachers R2 subjects_taught=A, B, C, foo"}, {{"T1", "B"}}, {}},
  };
  for (const auto& c : cases) {
    const auto change = cp::set_teacher(f.result, f.aliases, f.item(c.key), c.teacher, c.add_capability);
    ASSERT_TRUE(change) << c.key << " " << c.teacher;
    EXPECT_EQ(lines(change), c.edits) << c.key << " " << c.teacher;
    EXPECT_EQ(change->granted, c.granted) << c.key << " " << c.teacher;
    EXPECT_EQ(change->kept, c.kept) << c.key << " " << c.teacher;
    EXPECT_EQ(change->capability, !c.granted.empty());
    // A new teacher puts all blocks of the class late, those of both rows included, but loses none
    // of them.
    EXPECT_EQ(change->late, f.item(c.key).block_ids());
    EXPECT_FALSE(change->replaced);
  }
  // Spells the ids out, since the loop above compares late with block_ids itself: three singles
  // from row 4 and one double from row 5.
  EXPECT_EQ(f.item("S").block_ids(), (Strings{"S#1", "S#2", "S#3", "DD#1"}));

  // Giving the class the teacher or room it has records nothing. T1's list is not extended either,
  // although it lacks MAT and add_capability is true.
  cp::Writer into(f.result, f.aliases);
  EXPECT_FALSE(cp::set_teacher(f.result, f.aliases, f.item("S"), "T1", true, &into));
  EXPECT_FALSE(cp::set_room(f.result, f.aliases, f.item("S"), std::nullopt, &into));
  EXPECT_FALSE(into.change());
  EXPECT_TRUE(into.late.empty());

  // A class already of "*": nothing declared.
  auto star = f.item("S");
  star.teacher_id = "*";
  EXPECT_EQ(lines(cp::set_teacher(f.result, f.aliases, star, "*", true)), Strings{});
  EXPECT_EQ(lines(cp::set_teacher(f.result, f.aliases, star, "T2", true)),
            Strings({"set R4 teacher_id=T2", "set R5 teacher_id=T2"}));
}

// grant and declare return whether they recorded something. The writer remembers earlier grants,
// so a repeated call is refused even though the loaded list is unchanged.
TEST(ClassPlanTeacher, GrantsWriteOnlyWhatTheCellHolds) {
  Fixture f;
  cp::Writer writer(f.result, f.aliases);
  EXPECT_TRUE(cp::grant(writer, "T1", "B"));
  EXPECT_FALSE(cp::grant(writer, "T1", "B"));      // already granted through this writer
  EXPECT_FALSE(cp::grant(writer, "T1", "NOPE"));   // not a listed subject: nothing would be written
  EXPECT_FALSE(cp::grant(writer, "T9", "B"));      // no such teacher
  EXPECT_FALSE(cp::grant(writer, "*", "B"));
  EXPECT_FALSE(cp::declare(writer, "T1", "A"));    // declared already
  EXPECT_TRUE(cp::declare(writer, "T3", "A"));
  EXPECT_FALSE(cp::declare(writer, "T3", "A"));
  // Both calls end up in capability, but only declare adds to kept.
  EXPECT_EQ(writer.capability, (std::vector<cp::Grant>{{"T1", "B"}, {"T3", "A"}}));
  EXPECT_EQ(writer.kept, (std::vector<cp::Grant>{{"T3", "A"}}));
  EXPECT_EQ(lines(writer.change()),
            Strings({"teachers R2 subjects_taught=A, B, C, foo", "teachers R4 subjects_taught=A"}));
}

// A class on two rows gets its room on both, and the second group of a split class uses
// aux_room_id. Passing no room writes an empty cell, which clears the class's own room.
TEST(ClassPlanTeacher, SetRoomWritesTheGroupsColumn) {
  Fixture f;
  const auto change = cp::set_room(f.result, f.aliases, f.item("S"), std::string("R1"));
  EXPECT_EQ(lines(change), Strings({"set R4 room_id=R1", "set R5 room_id=R1"}));
  EXPECT_EQ(change->late, (Strings{"S#1", "S#2", "S#3", "DD#1"}));
  EXPECT_EQ(lines(cp::set_room(f.result, f.aliases, f.item("G/2"), std::string("R1"))),
            Strings({"set R8 aux_room_id=R1"}));
  auto own = f.item("S");
  own.room_id = "R1";
  EXPECT_EQ(lines(cp::set_room(f.result, f.aliases, own, std::nullopt)), Strings({"set R4 room_id=", "set R5 room_id="}));
}

// Rows 9 to 13 after the common ones.
const std::vector<LessonRow> GIVING{
    {"H", "X6", "MAT", "T3", 2, 1, true},  // row 9: second group without a teacher
    {"K1", "X1", "A", "T2", 2, 1},         // row 10
    {"K2", "X1", "A", "", 2, 1},           // row 11: no teacher
    {"N", "X2", "C", "*", 2, 1},           // row 12: any teacher
    {"P", "X3", "A", "T3", 2, 1},          // row 13; new rows are K3, K4 from row 14
};

TEST(ClassPlanGive, RemoveDeletesEveryRowOfTheClass) {
  Fixture f;
  const auto whole = cp::remove(f.result, f.aliases, f.item("S"));
  // Rows are deleted from the bottom up, so the number of the row above still holds even if a
  // deletion moves later rows.
  EXPECT_EQ(lines(whole), Strings({"delete R5", "delete R4"}));
  EXPECT_EQ(whole->lost, (Strings{"S#1", "S#2", "S#3", "DD#1"}));
  EXPECT_EQ(whole->deleted, (Strings{"S", "DD"}));
  EXPECT_TRUE(whole->granted.empty());
  // Both groups share one row, so removing either group deletes the row and loses the blocks of
  // the whole split class.
  const auto group = cp::remove(f.result, f.aliases, f.item("G/2"));
  EXPECT_EQ(lines(group), Strings({"delete R8"}));
  EXPECT_EQ(group->lost, (Strings{"G#1", "G#2"}));
}

// give first looks for a class of the subject in the section that can be taken over, and plans a
// new one if there is none. The optional class passed as like serves as the model for a new
// class's shape.
TEST(ClassPlanGive, GiveTakesOrPlansAClass) {
  Fixture f(GIVING);
  const auto s = f.item("S");
  const auto g1 = f.item("G/1");
  // A model without periods. The last case expects a class of one single period from it.
  const cp::SchoolClass empty{"X1", "A", "T2", std::nullopt, 0, 0};
  struct Case {
    const char* teacher;
    const char* subject;
    const char* section;
    const cp::SchoolClass* like;
    Strings edits;
    Strings late;
    Strings replaced;
    std::vector<cp::Grant> granted;
  };
  // A class or group without a teacher is preferred to one that has a teacher: in X6 the free
  // second group of H is taken rather than T3's, and in X1 K2 rather than K1. In X6 the subject B
  // has two taught groups, and the first is taken. With S as model, (5, 1) becomes a row of 2 in
  // doubles and one of 5 - 2 = 3 singles. T1 gets MAT and T2 gets A without a grant, as both teach
  // that subject elsewhere.
  const std::vector<Case> cases{
      {"T2", "MAT", "X1", nullptr, {"set R2 teacher_id=T2"}, {"L#1", "L#2", "L#3", "L#4"}, {"T1"}, {}},
      {"T1", "B", "X6", nullptr, {"teachers R2 subjects_taught=A, B, C, foo", "set R8 teacher_id=T1"},
       {"G#1", "G#2"}, {"T3"}, {{"T1", "B"}}},
      {"T1", "MAT", "X6", nullptr, {"set R9 aux_teacher_id=T1"}, {"H#1", "H#2"}, {}, {}},
      {"T3", "A", "X1", nullptr, {"set R11 teacher_id=T3"}, {"K2#1", "K2#2"}, {}, {}},  // T3 teaches A in X3
      {"T2", "C", "X2", nullptr, {"teachers R3 subjects_taught=C, MAT", "set R12 teacher_id=T2"}, {"N#1", "N#2"},
       {"*"}, {{"T2", "C"}}},
      {"T2", "A", "X4", &s, {"row R14 K3:X4:A:T2:2:2", "row R15 K4:X4:A:T2:3:1"}, {}, {}, {}},
      {"T1", "B", "X4", &g1, {"teachers R2 subjects_taught=A, B, C, foo", "row R14 K3:X4:B:T1:1:1"}, {}, {},
       {{"T1", "B"}}},
      {"T2", "A", "X4", nullptr, {"row R14 K3:X4:A:T2:2:1"}, {}, {}, {}},  // suggested by X3's class
      {"T2", "A", "X5", &empty, {"row R14 K3:X5:A:T2:1:1"}, {}, {}, {}},   // no periods to copy: one
  };
  for (const auto& c : cases) {
    const auto change = cp::give(f.result, f.aliases, c.teacher, c.subject, c.section, c.like);
    ASSERT_TRUE(change) << c.teacher << " " << c.subject << " " << c.section;
    EXPECT_EQ(lines(change), c.edits) << c.teacher << " " << c.subject << " " << c.section;
    EXPECT_EQ(change->late, c.late) << c.teacher << " " << c.subject << " " << c.section;
    // Holds the former teachers, with "*" counted as one. Filling an empty place or planning a new
    // class replaces no one.
    EXPECT_EQ(change->replaced_all, c.replaced) << c.teacher << " " << c.subject << " " << c.section;
    EXPECT_EQ(change->granted, c.granted) << c.teacher << " " << c.subject << " " << c.section;
  }
  cp::Writer into(f.result, f.aliases);
  // T1's list lacks MAT, yet nothing is declared, because a class T1 teaches already ends the
  // operation early.
  EXPECT_FALSE(cp::give(f.result, f.aliases, "T1", "MAT", "X1", nullptr, &into));  // taught already
  EXPECT_FALSE(into.change());
  EXPECT_TRUE(into.capability.empty());
}

// A move gives the target section's class to the teacher and leaves the old class in place without
// one, so no row is deleted. Blocks of both classes turn late when an existing class is taken
// over.
TEST(ClassPlanGive, MoveClearsTheClassAndGivesItsSubjectElsewhere) {
  Fixture f(GIVING);
  const auto k1 = f.item("K1");
  auto change = cp::move(f.result, f.aliases, k1, "X3");  // onto T3's class
  EXPECT_EQ(lines(change), Strings({"set R13 teacher_id=T2", "set R10 teacher_id="}));
  EXPECT_EQ(change->replaced, "T3");
  EXPECT_EQ(change->late, (Strings{"P#1", "P#2", "K1#1", "K1#2"}));
  EXPECT_TRUE(change->deleted.empty());

  change = cp::move(f.result, f.aliases, k1, "X5");  // no class there: one shaped like it
  // The new row copies K1's 2 single periods. Its blocks do not exist in the timetable yet, so
  // only K1's are marked late.
  EXPECT_EQ(lines(change), Strings({"set R10 teacher_id=", "row R14 K3:X5:A:T2:2:1"}));
  EXPECT_EQ(change->late, (Strings{"K1#1", "K1#2"}));

  change = cp::move(f.result, f.aliases, f.item("N"), "X5");  // any teacher moves like a teacher
  EXPECT_EQ(lines(change), Strings({"set R12 teacher_id=", "row R14 K3:X5:C:*:2:1"}));

  // One writer serves all four refusals, so a leftover edit from any of them would show in the
  // final check. A refused move must not leave the old class cleared.
  cp::Writer into(f.result, f.aliases);
  // Unlike give, which falls back to one period for an empty model, move refuses a class with no
  // periods.
  auto hollow = k1;
  hollow.periods = 0;
  EXPECT_FALSE(cp::move(f.result, f.aliases, hollow, "X5", &into));    // nothing valid to plan there
  EXPECT_FALSE(cp::move(f.result, f.aliases, k1, "X1", &into));        // its own section
  EXPECT_FALSE(cp::move(f.result, f.aliases, f.item("K2"), "X5", &into));  // no teacher
  EXPECT_FALSE(cp::move(f.result, f.aliases, f.item("L"), "X2", &into));   // T1 teaches MAT in X2
  EXPECT_FALSE(into.change());
  EXPECT_TRUE(into.late.empty());
}

// These operations compare the wanted groups with the row and write the cells that differ; join
// instead clears a fixed set of cells.
TEST(ClassPlanGroups, SplitEditJoinWriteOnlyWhatChanges) {
  Fixture f;
  EXPECT_TRUE(cp::can_split(f.item("L")));
  EXPECT_FALSE(cp::can_split(f.item("S")));    // two rows
  EXPECT_FALSE(cp::can_split(f.item("R/1")));  // split already

  // The fields are the two labels, then subject, teacher and room of the first group, then the
  // same three of the second.
  const cp::Groups halves{"A", "B", "MAT", "T1", std::nullopt, "MAT", "T3", std::nullopt};
  auto change = cp::split(f.result, f.aliases, f.item("L"), halves);
  // The first group keeps L's subject and teacher, so neither is written. The second has the same
  // subject, so aux_subject_id stays out as well and only its teacher is set. T3 has no list and
  // is granted MAT.
  EXPECT_EQ(lines(change), Strings({"set R2 is_split=Yes", "set R2 group_1_label=A", "set R2 group_2_label=B",
                                    "set R2 aux_teacher_id=T3", "teachers R4 subjects_taught=MAT"}));
  EXPECT_EQ(change->late, (Strings{"L#1", "L#2", "L#3", "L#4"}));
  EXPECT_FALSE(cp::split(f.result, f.aliases, f.item("G/1"), halves));

  // Asked through the second group, the answer still lists the first group first. Row 8 has no
  // aux_subject_id, so the second group's subject reads as the first's, B.
  const auto stored = cp::groups_of(f.result.data, f.item("G/2"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (cp::Groups{"", "", "B", "T3", std::nullopt, "B", "T2", std::nullopt}));
  EXPECT_FALSE(cp::groups_of(f.result.data, f.item("L")));
  // Neither T2 nor T3 lists B, but unchanged groups must not trigger a grant.
  EXPECT_FALSE(cp::edit_groups(f.result, f.aliases, f.item("G/1"), *stored));  // nothing differs, nothing granted
  auto relabelled = *stored;
  relabelled.label_1 = "Girls";
  change = cp::edit_groups(f.result, f.aliases, f.item("G/1"), relabelled);
  EXPECT_EQ(lines(change), Strings({"set R8 group_1_label=Girls"}));
  // Even a new label alone marks the blocks of the class late.
  EXPECT_EQ(change->late, (Strings{"G#1", "G#2"}));
  auto other_subject = *stored;
  other_subject.subject_2 = "C";
  other_subject.teacher_2 = "T1";
  EXPECT_EQ(lines(cp::edit_groups(f.result, f.aliases, f.item("G/1"), other_subject)),
            Strings({"set R8 aux_subject_id=C", "set R8 aux_teacher_id=T1"}));  // T1's list has C

  // The teachers trade places, but the rooms are no plain exchange: the second group's place, here
  // the homeroom R1, is spelled out as the first group's room, while room_2 stays unset.
  EXPECT_EQ(cp::swap_groups(f.result.data, f.item("G/1")),
            (cp::Groups{"", "", "B", "T2", std::string("R1"), "B", "T3", std::nullopt}));
  auto own_rooms = f.item("G/1");
  EXPECT_FALSE(cp::room_clash(f.result.data, own_rooms, *stored));  // the homeroom takes both groups
  // With room_2 unset the second group goes where the first one goes, so both land in R2, which
  // takes one group. The result is the room's id; the error raised by the operations carries its
  // name instead.
  auto small = *stored;
  small.room_1 = "R2";
  EXPECT_EQ(cp::room_clash(f.result.data, own_rooms, small), "R2");
  auto apart = small;
  apart.room_2 = "R9";
  EXPECT_FALSE(cp::room_clash(f.result.data, own_rooms, apart));

  // Joining through either group keeps the first group's teacher and subject. The second group's
  // cells and both labels are written empty even where they were empty before, as here the
  // subject, room and labels.
  change = cp::join(f.result, f.aliases, f.item("G/2"));
  EXPECT_EQ(lines(change), Strings({"set R8 is_split=No", "set R8 aux_teacher_id=", "set R8 aux_subject_id=",
                                    "set R8 aux_room_id=", "set R8 group_1_label=", "set R8 group_2_label="}));
  EXPECT_EQ(change->late, (Strings{"G#1", "G#2"}));
  EXPECT_FALSE(cp::join(f.result, f.aliases, f.item("L")));
}

// Groups the audit would refuse (it then drops the whole timetable) are refused before anything is
// recorded: by split and by edit_groups alike, and by a new teacher or room of one group; the
// refusal names the teacher or room as the screens do.
TEST(ClassPlanGroups, GroupsNoTimetableCanHoldAreRefused) {
  // Row 9: a split with the first group in the one-group room and the second in the homeroom.
  Fixture f({{"W", "X4", "C", "T1", 2, 1, true, "T2", "R2", "R1"}});
  // An acceptable pair of groups: different teachers, and no room named, so both use the homeroom.
  // The refused cases each change a copy of it in one respect.
  const cp::Groups fine{"A", "B", "MAT", "T1", std::nullopt, "MAT", "T3", std::nullopt};
  using Op = std::function<void(cp::Writer&)>;
  struct Case {
    const char* name;
    std::vector<Op> ops;  // each records into the writer or throws
    const char* key;
    core::Params params;
  };
  const auto with = [&](auto change) {
    cp::Groups out = fine;
    change(out);
    return out;
  };
  // Splitting L and editing G's groups to these groups.
  const auto groups = [&](auto change) {
    // The groups are captured by value because the operations run after this lambda has returned;
    // the fixture outlives them and is captured by reference.
    const cp::Groups g = with(change);
    return std::vector<Op>{[&f, g](cp::Writer& w) { cp::split(f.result, f.aliases, f.item("L"), g, &w); },
                           [&f, g](cp::Writer& w) { cp::edit_groups(f.result, f.aliases, f.item("G/1"), g, &w); }};
  };
  // add_capability is true so that a refusal coming after a grant would leave a trace in the
  // writer's capability.
  const auto teacher = [&](const char* key, const char* to) {
    return std::vector<Op>{
        [&f, key, to](cp::Writer& w) { cp::set_teacher(f.result, f.aliases, f.item(key), to, true, &w); }};
  };
  const auto room = [&](const char* key, std::optional<std::string> to) {
    return std::vector<Op>{[&f, key, to](cp::Writer& w) { cp::set_room(f.result, f.aliases, f.item(key), to, &w); }};
  };
  // "*" counts as the same teacher when both groups have it. For rooms, naming only the first is
  // enough to clash, since the second follows it: W's second group ends up in R2 once its own room
  // R1 is taken away.
  const Case cases[] = {
      {"one teacher twice", groups([](cp::Groups& g) { g.teacher_2 = "T1"; }), "classes.error.same_teacher",
       {{"teacher", "One"}}},
      {"any teacher twice", groups([](cp::Groups& g) { g.teacher_1 = g.teacher_2 = "*"; }),
       "classes.error.same_teacher", {{"teacher", "*"}}},
      {"both in a one-group room", groups([](cp::Groups& g) { g.room_1 = "R2"; }), "classes.error.one_group_room",
       {{"room", "Small"}}},
      {"second group sent there too", groups([](cp::Groups& g) { g.room_1 = g.room_2 = "R2"; }),
       "classes.error.one_group_room", {{"room", "Small"}}},
      {"second group given the first's teacher", teacher("G/2", "T3"), "classes.error.same_teacher",
       {{"teacher", "Three"}}},
      {"first group given the second's teacher", teacher("G/1", "T2"), "classes.error.same_teacher",
       {{"teacher", "Two"}}},
      {"first group moved to a one-group room", room("G/1", "R2"), "classes.error.one_group_room", {{"room", "Small"}}},
      {"second group moved into the first's one-group room", room("W/2", "R2"), "classes.error.one_group_room",
       {{"room", "Small"}}},
      {"second group's own room taken away", room("W/2", std::nullopt), "classes.error.one_group_room",
       {{"room", "Small"}}},
  };
  for (const auto& c : cases) {
    for (const auto& op : c.ops) {
      // A fresh writer for each operation, so that anything recorded before the throw can be seen
      // and tied to that operation.
      cp::Writer into(f.result, f.aliases);
      try {
        op(into);
        // Records the failure without stopping, so the remaining cases still run.
        ADD_FAILURE() << c.name << " was accepted";
      } catch (const cp::GroupsError& e) {
        EXPECT_EQ(e.message_key, c.key) << c.name;
        EXPECT_EQ(e.params, c.params) << c.name;
      }
      EXPECT_FALSE(into.change()) << c.name;
      EXPECT_TRUE(into.late.empty() && into.capability.empty()) << c.name;
    }
  }
  // In one writer the cells recorded before count: G's first group given T1, then its second group
  // given T1 as well.
  {
    // The check has to look at the writer's pending cells as well as the loaded row. In the loaded
    // row G's first group has T3, so giving T1 to the second group clashes only after the first
    // call.
    cp::Writer into(f.result, f.aliases);
    cp::set_teacher(f.result, f.aliases, f.item("G/1"), "T1", true, &into);
    // The writer already holds the first operation's edits, so the test compares its updates with
    // a copy: the refused call must neither add to them nor drop them.
    const auto recorded = into.updates;
    EXPECT_THROW(cp::set_teacher(f.result, f.aliases, f.item("G/2"), "T1", true, &into), cp::GroupsError);
    EXPECT_EQ(into.updates, recorded);
    EXPECT_TRUE(cp::set_teacher(f.result, f.aliases, f.item("G/2"), "T1"));  // alone it is fine
  }
  // The same shapes apart: one teacher per group, or the second group in a room of its own.
  EXPECT_TRUE(cp::split(f.result, f.aliases, f.item("L"), fine));
  // R2 takes one group, which is fine once the second group has R1 as its own room.
  EXPECT_TRUE(cp::split(f.result, f.aliases, f.item("L"), with([](cp::Groups& g) {
    g.room_1 = "R2";
    g.room_2 = "R1";
  })));
  EXPECT_TRUE(cp::set_teacher(f.result, f.aliases, f.item("W/2"), "T3"));
  EXPECT_TRUE(cp::set_room(f.result, f.aliases, f.item("G/2"), std::string("R2")));
  // Both groups of W end up in R1, which holds two at a time.
  EXPECT_TRUE(cp::set_room(f.result, f.aliases, f.item("W/1"), std::string("R1")));
}

TEST(ClassPlanGroups, UsualLabelsCountPairsTiesByCodePoint) {
  // Only the two labels and the split flag matter here; the other fields are filler. The lessons
  // go straight into the data without a workbook.
  const auto split_with = [](std::string a, std::string b) {
    core::Lesson lesson{.id = "X", .section_id = "S", .subject_id = "M", .teacher_id = "", .weekly_periods = 1,
                        .is_split = true, .group_1_label = std::move(a), .group_2_label = std::move(b)};
    return core::make_ref(std::move(lesson));
  };
  using Labels = std::optional<std::pair<std::string, std::string>>;
  core::SchoolData data;
  EXPECT_EQ(cp::usual_labels(data), std::nullopt);
  // The pair with a blank label does not count, leaving two pairs used once each. The tie goes to
  // the lower code point, and "B" (66) comes before "a" (97).
  data.lessons = {split_with("a", "b"), split_with("B", "C"), split_with("x", "")};
  EXPECT_EQ(cp::usual_labels(data), Labels({"B", "C"}));
  // Two uses each, so the order decides again: "1" (49) is below "A" (65), although the A pair
  // comes first in the list.
  data.lessons = {split_with("A", "B"), split_with("1", "2"), split_with("A", "B"), split_with("1", "2")};
  EXPECT_EQ(cp::usual_labels(data), Labels({"1", "2"}));
  // Three uses against two: the count outranks the code point order.
  data.lessons.push_back(split_with("A", "B"));
  EXPECT_EQ(cp::usual_labels(data), Labels({"A", "B"}));
}

}  // namespace class_plan_ops_test
