/*
 * Exercises the functions that turn a change to the school's catalog into a list of raw workbook
 * edits. Most tests build a workbook in memory, load it, ask for edits and compare them with an
 * exact expected list, so the order of edits is under test as well as their content. Several then
 * load the book again with the edits applied, which shows that the reader understands what was
 * written. The last two run deletions through an open project and compare what leaves its
 * timetable with what was predicted beforehand.
 */
#include "core/catalog/catalog_edits.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/rng.hpp"
#include "core/base/text.hpp"
#include "core/base/logging.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/project/project.hpp"
#include "core/samples/sample_data.hpp"
#include "core/workbook/excel_values.hpp"
#include "tests/core/edit_batch_check.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace catalog_edits_test {

namespace ce = core::catalog_edits;
namespace fixes = core::workbook_fixes;
using core::FieldValue;
using fixes::RawEdit;
using fixes::RowCells;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;
using workbook_fixture::V;
using Fields = core::OrderedMap<std::string, FieldValue>;

// Builds the std::string explicitly, so a literal reaches FieldValue as text and the caller need
// not spell out the type. An empty literal stays an empty string, which differs from a default
// FieldValue; the tests below rely on that difference.
FieldValue T(const char* text) { return FieldValue{std::string(text)}; }
FieldValue N(std::int64_t n) { return FieldValue{n}; }

const auto& aliases() { return workbook_fixture::aliases(); }

// Together with the builders below it, spells expected edits in positional order: kind, sheet,
// row, column, value. The sheet is given by its title in the workbook's language, not by its
// schema key.
RawEdit cell(const std::string& title, std::int64_t row, std::int64_t column, V value) {
  return {std::string(fixes::SET_CELL), title, row, column, std::move(value)};
}
// New headers belong in row 1, so the row is fixed here and callers give just the column.
RawEdit add_column(const std::string& title, std::int64_t column, const std::string& header) {
  return {std::string(fixes::ADD_COLUMN), title, 1, column, V{header}};
}
// Creation names the sheet by its schema key, such as "rooms", whereas the row and cell edits that
// follow it name the sheet by its localised title.
RawEdit create(std::string_view key) { return {std::string(fixes::CREATE_SHEET), std::string(key)}; }
// The column is 0 because each cell in the map carries its own column number.
RawEdit set_row(const std::string& title, std::int64_t row, RowCells cells) {
  return {std::string(fixes::SET_ROW), title, row, 0, std::move(cells)};
}
RawEdit delete_row(const std::string& title, std::int64_t row) {
  return {std::string(fixes::DELETE_ROW), title, row};
}

// Looks the column up by sheet and field key, so expectations need not hard-code most positions.
// The result is where the fixture puts the column, which may differ from where an edited sheet has
// it.
std::uint32_t col(std::string_view sheet, std::string_view column) { return Book::column(sheet, column); }
// Availability rows store the kind of entity as a word in the workbook's language, so the fixture
// has to write the alias for that language instead of the schema value.
std::string entity_word(const char* type, const char* language) {
  return aliases().enum_table("entity_type").alias(type, language);
}

// Removes a header so the sheet lacks that column (its cells below stay where they are).
void drop_header(Book& book, std::string_view sheet, std::string_view column) {
  book.sheet(sheet).set_value(1, col(sheet, column), V{});
}

// A small school: teachers T1..T3 (rows 2-4; T3 teaches MATH and ART), subjects MATH, ART, rooms
// R1, R2, section S1 (homeroom R1, homeroom teacher T1), lessons L1..L3 naming T1 three times
// (L2 as both teachers), and availability rows 2..5 (T1 twice, a room "T1", T2).
Book school(const std::string& language = "en") {
  // The language picks the headers and also the entity words in the availability rows. The two
  // must agree, which is why the same value goes to the book and to entity_word.
  Book book(language);
  const auto teacher = [&](std::uint32_t row, const char* id, const char* list) {
    book.row("teachers", row, {{"teacher_id", S(id)}, {"name", S(id)}, {"abbreviation", S(id)}});
    // An empty list writes no cell at all, so T1 has no subjects_taught value and never shows up
    // when a subject's references are collected. The second call on the same row adds to the cells
    // written just before.
    if (*list) book.row("teachers", row, {{"subjects_taught", S(list)}});
  };
  teacher(2, "T1", "");
  teacher(3, "T2", "ART");
  teacher(4, "T3", "MATH, ART");
  book.row("subjects", 2, {{"subject_id", S("MATH")}, {"name", S("Math")}, {"abbreviation", S("MA")}});
  book.row("subjects", 3, {{"subject_id", S("ART")}, {"name", S("Art")}, {"abbreviation", S("AR")},
                           {"required_room_id", S("R2")}});
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("standard")}});
  book.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Room 2")}, {"abbreviation", S("R2")}, {"type", S("standard")}});
  book.row("sections", 2, {{"section_id", S("S1")}, {"level", S("primary")}, {"grade_name", S("First")},
                           {"section", S("A")}, {"homeroom_id", S("R1")}, {"homeroom_teacher_id", S("T1")}});
  // A non-empty second teacher makes the lesson split and also gives it ART as second subject and
  // R2 as room. Just L2 passes one, so it alone links R2 and a second-group subject to the
  // lessons.
  const auto lesson = [&](std::uint32_t row, const char* id, const char* subject, const char* teacher,
                          const char* aux) {
    book.row("lessons", row, {{"lesson_id", S(id)}, {"section_id", S("S1")}, {"subject_id", S(subject)},
                              {"teacher_id", S(teacher)}, {"weekly_periods", I(2)}, {"block_length", I(1)},
                              {"is_split", S(*aux ? "true" : "false")}});
    if (*aux) book.row("lessons", row, {{"aux_teacher_id", S(aux)}, {"aux_subject_id", S("ART")}, {"room_id", S("R2")}});
  };
  lesson(2, "L1", "MATH", "T1", "");
  lesson(3, "L2", "MATH", "T1", "T1");
  lesson(4, "L3", "ART", "T2", "");
  lesson(5, "L4", "ART", "T1", "");
  const auto block = [&](std::uint32_t row, const char* type, const char* id) {
    book.row("availability", row, {{"entity_type", V{entity_word(type, language.c_str())}}, {"entity_id", S(id)},
                                   {"day", S("*")}, {"period_id", S("P1")}});
  };
  block(2, "teacher", "T1");
  // Shares its id with teacher T1 but has another entity type. Code that matched entity_id without
  // checking the type would wrongly rename or delete this row along with the teacher's.
  block(3, "room", "T1");
  block(4, "teacher", "T1");
  block(5, "teacher", "T2");
  return book;
}

// The stored key is trimmed and the id asked for is not: "T1" finds the cell " T1 " in row 4,
// while " T1" finds nothing. Case counts, a whole number matches its text form, and the first of
// two equal keys wins, so row 6 is not reached.
TEST(CatalogEdits, RowsAreFoundByTheirTrimmedKeyExactly) {
  Book book;
  book.row("teachers", 2, {{"teacher_id", S("T2")}, {"name", S("Two")}});
  book.row("teachers", 3, {{"name", S("No id")}});
  book.row("teachers", 4, {{"teacher_id", S(" T1 ")}, {"name", S("First")}});
  book.row("teachers", 5, {{"teacher_id", I(7)}, {"name", S("Seven")}});
  book.row("teachers", 6, {{"teacher_id", S("T1")}, {"name", S("Again")}});
  const auto result = book.load();
  // Row 0 means that no row is found, as row_of returns null then. The empty id is a real query:
  // it finds row 3, whose key cell was never written.
  struct Case { const char* id; std::int64_t row; };
  for (const Case c : {Case{"T1", 4}, Case{" T1", 0}, Case{"t1", 0}, Case{"7", 5}, Case{"", 3}, Case{"T2", 2}}) {
    const auto* row = ce::row_of(result, "teachers", c.id);
    EXPECT_EQ(row ? row->number : 0, c.row) << '"' << c.id << '"';
  }
  // The list keeps sheet order and duplicates, so T1 comes twice, but leaves out the row without
  // an id. Callers must not take it for a set of unique keys.
  EXPECT_EQ(ce::ids(result, "teachers"), (std::vector<std::string>{"T2", "T1", "7", "T1"}));
  EXPECT_TRUE(ce::data_rows(result, "rooms").empty());
  // Unknown sheets raise an exception instead of giving an empty answer. The same goes for ids on
  // availability, which is a real sheet but does not list entities by an id of their own.
  EXPECT_THROW(ce::row_of(result, "nonsense", "T1"), std::out_of_range);
  EXPECT_THROW(ce::ids(result, "availability"), std::out_of_range);
}

// A written template holds example rows. They stay in the loaded source, flagged is_example, yet
// neither ids nor row_of gives them out, so an edit cannot be aimed at one by its id.
TEST(CatalogEdits, ExampleRowsAreNeverFound) {
  test_support::TempDir dir;
  const auto path = core::workbook_template::write_template(dir / "t.xlsx", "en", {});
  const auto result = core::excel_io::load_workbook(path, &aliases());
  const auto example = aliases().example_prefix("en");
  for (const auto& id : ce::ids(result, "teachers")) EXPECT_FALSE(aliases().is_example_id(id)) << id;
  const auto& rows = result.source.sheets.at("teachers").rows;
  // Guards rows.front() below and also makes sure the template really has rows; without any, the
  // checks on examples would prove nothing.
  ASSERT_FALSE(rows.empty());
  const std::string first_example = ce::id_text(*rows.front().raw.find("teacher_id"));
  EXPECT_TRUE(rows.front().is_example);
  EXPECT_EQ(ce::row_of(result, "teachers", first_example), nullptr) << example;
}

TEST(CatalogEdits, SetFieldAddressesTheSheetAsFound) {
  Book book("es");
  book.row("teachers", 2, {{"teacher_id", S("T0")}, {"name", S("Cero")}});
  book.row("teachers", 5, {{"teacher_id", S(" T1 ")}, {"name", S("Uno")}});
  drop_header(book, "teachers", "abbreviation");
  drop_header(book, "teachers", "email");
  // A header of the user's own in column 14 becomes the last one in the sheet, so the next free
  // column is 15. The gaps left by the two dropped headers are not filled again, since old cells
  // may still stand under them.
  book.sheet("teachers").set_value(1, 14, S("Mis notas"));
  const auto result = book.load();
  const std::string title = book.title("teachers");
  // The edits must carry the Spanish title of the sheet as found; this pins the title that the
  // expectations below are built from.
  ASSERT_EQ(title, "Docentes");
  const std::string header = aliases().column_table("teachers").alias("abbreviation", "es");
  const std::string email = aliases().column_table("teachers").alias("email", "es");

  // T1 is found in row 5, although its cell reads " T1 " and rows 3 and 4 are blank. Row numbers
  // come from the sheet itself and not from a position in the list of loaded rows.
  EXPECT_EQ(ce::set_field(result, "teachers", "T1", "name", T("Duz"), aliases()),
            (std::vector<RawEdit>{cell(title, 5, col("teachers", "name"), S("Duz"))}));
  // A null field and an empty string both clear the cell. The edit is still issued, as leaving it
  // out would keep the old value.
  for (const FieldValue& none : {FieldValue{}, FieldValue{std::string()}})
    EXPECT_EQ(ce::set_field(result, "teachers", "T1", "name", none, aliases()),
              (std::vector<RawEdit>{cell(title, 5, col("teachers", "name"), V{})}));
  // The row is looked for before anything is added: with no row called "t1" there is no edit, not
  // even the header for the missing abbreviation column.
  EXPECT_TRUE(ce::set_field(result, "teachers", "t1", "abbreviation", T("X"), aliases()).empty());
  // The header comes first, at 14 + 1 = 15, and the value then goes under it in the teacher's row.
  EXPECT_EQ(ce::set_field(result, "teachers", "T1", "abbreviation", T("DZ"), aliases()),
            (std::vector<RawEdit>{add_column(title, 15, header), cell(title, 5, 15, S("DZ"))}));
  EXPECT_THROW(ce::set_field(result, "teachers", "T1", "colour", T("x"), aliases()), std::out_of_range);

  // Without a plan two calls of one batch put two missing columns into one; a plan keeps them apart.
  const auto a = ce::set_field(result, "teachers", "T1", "abbreviation", T("DZ"), aliases());
  const auto b = ce::set_field(result, "teachers", "T0", "email", T("c@x"), aliases());
  EXPECT_EQ(a.front().column, b.front().column);
  // The plan remembers which columns a batch has already added, so one plan has to be passed to
  // each call whose edits go into that batch. It is tied to the load result given here.
  ce::ColumnPlan plan(result, aliases());
  EXPECT_TRUE(ce::set_field(result, "teachers", "T9", "phone", T("1"), aliases(), &plan).empty());
  // The order of these calls decides the numbers: abbreviation is missing and takes 15, then email
  // takes 16. The third call needs abbreviation again and reuses 15 without a second header, and
  // the new teacher's email likewise lands in 16.
  std::vector<RawEdit> batch = ce::set_field(result, "teachers", "T1", "abbreviation", T("DZ"), aliases(), &plan);
  for (const auto& e : ce::set_field(result, "teachers", "T0", "email", T("c@x"), aliases(), &plan)) batch.push_back(e);
  for (const auto& e : ce::set_field(result, "teachers", "T0", "abbreviation", T("CE"), aliases(), &plan)) batch.push_back(e);
  for (const auto& e :
       ce::add_entity(result, "teachers", Fields{{"teacher_id", T("T7")}, {"name", T("Siete")}, {"email", T("s@x")},
                                                  {"phone", T("5")}},
                      aliases(), 0, &plan))
    batch.push_back(e);
  const std::int64_t phone = col("teachers", "phone");
  // The new teacher goes to row 6, one below the last row, 5. Its cells are keyed by column, so
  // email, given before phone, stands in column 16, and the existing phone column keeps its own
  // place.
  EXPECT_EQ(batch, (std::vector<RawEdit>{add_column(title, 15, header), cell(title, 5, 15, S("DZ")),
                                         add_column(title, 16, email), cell(title, 2, 16, S("c@x")),
                                         cell(title, 2, 15, S("CE")),
                                         set_row(title, 6, RowCells{{1, S("T7")}, {2, S("Siete")}, {phone, S("5")},
                                                                    {16, S("s@x")}})}));
  // A second load of the very same book still counts as a different result. Planned columns hold
  // just for the sheet they were counted on, so a plan from elsewhere raises logic_error before
  // any edit is made.
  const ce::ColumnPlan other(book.load(), aliases());
  EXPECT_THROW(ce::set_field(result, "teachers", "T1", "name", T("x"), aliases(), const_cast<ce::ColumnPlan*>(&other)),
               std::logic_error);

  // Applying the batch and reading again shows that the added headers are recognised as
  // abbreviation and email. The user's own header is still the single unknown one, so nothing was
  // written over it.
  const auto reread = book.load(batch);
  const auto* t1 = ce::row_of(reread, "teachers", "T1");
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(std::get<std::string>(*t1->raw.find("abbreviation")), "DZ");
  EXPECT_EQ(std::get<std::string>(*ce::row_of(reread, "teachers", "T0")->raw.find("email")), "c@x");
  EXPECT_EQ(std::get<std::string>(*ce::row_of(reread, "teachers", "T7")->raw.find("phone")), "5");
  EXPECT_EQ(reread.source.sheets.at("teachers").unknown_headers, (std::vector<std::string>{"Mis notas"}));
}

// Edits follow the order of the map and not the rows: C in row 3 comes before A in row 2. B has no
// row and is passed over without stopping the others. The missing header is added once, ahead of
// all values.
TEST(CatalogEdits, SetFieldManyWritesOneColumnInMapOrder) {
  Book book;
  book.row("subjects", 2, {{"subject_id", S("A")}}).row("subjects", 3, {{"subject_id", S("C")}});
  drop_header(book, "subjects", "color_hex");
  const auto result = book.load();
  const std::string title = book.title("subjects");
  const std::string header = aliases().column_table("subjects").alias("color_hex", "en");
  const std::int64_t next = result.source.sheets.at("subjects").last_column + 1;
  EXPECT_EQ(ce::set_field_many(result, "subjects", "color_hex",
                               Fields{{"C", T("#000000")}, {"B", T("#111111")}, {"A", T("#222222")}}, aliases()),
            (std::vector<RawEdit>{add_column(title, next, header), cell(title, 3, next, S("#000000")),
                                  cell(title, 2, next, S("#222222"))}));
  // With no values at all the missing column is still added, whereas an empty call for a column
  // that exists yields nothing. An empty map therefore does not guarantee an empty result.
  EXPECT_EQ(ce::set_field_many(result, "subjects", "color_hex", {}, aliases()),
            (std::vector<RawEdit>{add_column(title, next, header)}));
  EXPECT_TRUE(ce::set_field_many(result, "subjects", "name", {}, aliases()).empty());
}

TEST(CatalogEdits, AddEntityAppendsBelowTheLastRow) {
  Book book;
  for (std::uint32_t r = 2; r <= 10; ++r)
    book.row("subjects", r, {{"subject_id", V{"S" + std::to_string(r)}}, {"name", S("n")}});
  // The header is dropped and its place taken by a user's header, so notes has to move to the next
  // column, 8. Writing to its usual column 7 would put the text under "Own".
  drop_header(book, "subjects", "notes");
  book.sheet("subjects").set_value(1, 7, S("Own"));  // where the notes header stood, now the user's
  auto sheet_rooms = book.workbook().find_sheet(book.title("rooms"));
  // Takes the whole rooms sheet away, so the edits for rooms have to create it before they can
  // write a row.
  book.workbook().remove_sheet(*sheet_rooms);
  const auto result = book.load();
  const std::string subjects = book.title("subjects"), rooms = book.title("rooms");

  // Two kinds of nothing: the null color_hex is left out of the row, while the empty name gives an
  // explicit empty cell in column 2.
  const Fields fields{{"subject_id", T("NEW")}, {"notes", T("hi")}, {"color_hex", FieldValue{}}, {"name", T("")}};
  // The last argument counts rows already added earlier in the same batch. The last used row is
  // 10, so with an offset of 2 the new row is 10 + 1 + 2 = 13.
  EXPECT_EQ(ce::add_entity(result, "subjects", fields, aliases(), 2),
            (std::vector<RawEdit>{add_column(subjects, 8, aliases().column_table("subjects").alias("notes", "en")),
                                  set_row(subjects, 13, RowCells{{1, S("NEW")}, {2, V{}}, {8, S("hi")}})}));

  // In a sheet that does not exist yet, row 1 is kept for the headers, so the first entity goes to
  // row 2 and the one with offset 1 to row 3. The columns are those of a freshly created sheet.
  const Fields room{{"room_id", T("R1")}, {"name", T("One")}, {"simultaneous_groups", N(2)}};
  const auto first = ce::add_entity(result, "rooms", room, aliases());
  const auto second = ce::add_entity(result, "rooms", room, aliases(), 1);
  const RowCells cells{{1, S("R1")}, {2, S("One")}, {6, I(2)}};
  EXPECT_EQ(first, (std::vector<RawEdit>{create("rooms"), set_row(rooms, 2, cells)}));
  EXPECT_EQ(second, (std::vector<RawEdit>{create("rooms"), set_row(rooms, 3, cells)}));
  // A missing sheet has no row R1 to write to, so the creation stands alone.
  EXPECT_EQ(ce::set_field_many(result, "rooms", "name", Fields{{"R1", T("x")}}, aliases()),
            (std::vector<RawEdit>{create("rooms")}));
  ce::ColumnPlan plan(result, aliases());
  // Without a plan each call brings its own creation of the sheet. With one, the first call gives
  // two edits, creation and row, and the second just the row.
  EXPECT_EQ(ce::add_entity(result, "rooms", room, aliases(), 0, &plan).size(), 2u);
  EXPECT_EQ(ce::add_entity(result, "rooms", room, aliases(), 1, &plan), (std::vector<RawEdit>{set_row(rooms, 3, cells)}));

  // The joined batch creates the same sheet twice. Both rows must survive the repeat, so a second
  // creation may not wipe what the first row edit wrote.
  std::vector<RawEdit> batch = first;
  batch.insert(batch.end(), second.begin(), second.end());
  const auto reread = book.load(batch);
  EXPECT_EQ(ce::ids(reread, "rooms"), (std::vector<std::string>{"R1", "R1"}));
  // add_entity does not refuse an id that is already in use; both rows carry R1, and a lookup
  // gives the upper one.
  EXPECT_EQ(ce::row_of(reread, "rooms", "R1")->number, 2);
  EXPECT_THROW(ce::add_entity(result, "rooms", Fields{{"colour", T("x")}}, aliases()), std::out_of_range);
}

// An in-memory workbook source whose sheet holds the given identifiers from row 2.
core::excel_io::LoadResult with_ids(std::string_view sheet, const std::vector<std::string>& ids) {
  core::excel_io::LoadResult result;
  core::excel_io::SheetSource source;
  source.key = std::string(sheet);
  source.title = std::string(sheet);
  // The schema's key column is dereferenced here, so the function is meant for sheets that have
  // one. Just that column is filled in; titles equal keys, and no other header exists.
  const std::string pk(*core::excel_schema::sheet(sheet).pk);
  source.columns.insert(pk, 1);
  std::int64_t number = 1;
  for (const auto& id : ids) {
    core::excel_io::RowSource row;
    // Counting starts at 1 and is raised before use, so the first id gets row 2, below the header
    // row.
    row.number = ++number;
    row.raw.insert(pk, V{id});
    source.rows.push_back(std::move(row));
  }
  result.source.sheets.insert(std::string(sheet), std::move(source));
  return result;
}

// The prefix is the text up to and including the first "_", "-" or "."; the commonest wins and
// ties go to the smallest by character code. The number starts at one more than the count of
// distinct ids, ignoring case, and rises while taken. For DOC_1 and doc_3 that is 3, which doc_3
// blocks, so DOC_4.
TEST(CatalogEdits, SuggestIdTakesTheCommonestPrefixAndTheFirstFreeNumber) {
  struct Case { const char* sheet; std::vector<std::string> ids; const char* expected; };
  // Some cases worth tracing: MAT_7 and MAT_9 give MAT_3, as two ids start the count at 3, not at
  // 10. T1 and t1 have no separator and fold into one id, hence the default prefix with 2. A line
  // break before the separator hides the prefix. Straße_1 folds to strasse_1, so three ids are
  // taken and 4 is free.
  const Case cases[] = {
      {"subjects", {}, "MAT_1"},
      {"rooms", {}, "AULA_1"},
      {"teachers", {}, "DOC_1"},
      {"sections", {}, "1"},
      {"rooms", {"R-1", "R-2", "A_1"}, "R-4"},
      {"subjects", {"Mat_1", "MAT_2"}, "MAT_3"},
      {"subjects", {"MAT_7", "MAT_9"}, "MAT_3"},
      {"teachers", {"DOC_1", "doc_3"}, "DOC_4"},
      {"teachers", {"T1", "t1"}, "DOC_2"},
      {"subjects", {"A.B_C", "A.X"}, "A.3"},
      {"subjects", {"A\nB_1", "C\nD_2"}, "MAT_3"},
      {"rooms", {"Straße_1", "STRASSE_2", "strasse_3"}, "STRASSE_4"},
      {"sections", {"1", "2", "3"}, "4"},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::suggest_id(with_ids(c.sheet, c.ids), c.sheet), c.expected) << c.expected;
  // Lessons are not among the sheets that get suggestions, even when existing ids show a clear
  // prefix.
  EXPECT_THROW(ce::suggest_id(with_ids("lessons", {"L_1"}), "lessons"), std::invalid_argument);
}

// Compares the suggestions with a short Python program that applies the same rules using its own
// regular expressions and casefold. It needs a Python 3 interpreter at the path given below.
TEST(CatalogEdits, SuggestIdMatchesPythonsRegexAndCaseFolding) {
  // The fixed seed gives the same lists on each run, so a mismatch can be reproduced.
  core::Rng rng(20261217);
  // Pieces are chosen to collide: "ß" folds to "ss", the ligature "ﬁ" to "fi", and "İ" to more
  // than one code point. The line break tests that a prefix cannot reach across it, and the three
  // separators compete for first place.
  const std::vector<std::string> pieces{"A", "a", "Mat", "MAT", "ß", "SS", "ss", "Straße", "STRASSE", "x\ny",
                                        "_", "-", ".", "1", "2", "3", "10", "İ", "ﬁ", "FI", " "};
  nlohmann::json lists = nlohmann::json::array();
  std::vector<std::string> mine;
  for (int n = 0; n < 300; ++n) {
    std::vector<std::string> ids;
    const auto count = rng.below(12);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string id;
      const auto parts = 1 + rng.below(4);
      for (std::uint64_t p = 0; p < parts; ++p) id += pieces[rng.below(pieces.size())];
      // Ids read from a sheet arrive trimmed, so the random ones are trimmed as well, and those
      // with nothing left are dropped. A list can therefore be shorter than count, or empty, which
      // exercises the default prefixes.
      id = core::text::strip(id);
      if (!id.empty()) ids.push_back(id);
    }
    const char* sheet = ce::CATALOGS[rng.below(4)].data();
    // Both arrays grow by one in each round, so position n in the Python answers belongs to
    // position n in mine.
    lists.push_back({sheet, ids});
    mine.push_back(ce::suggest_id(with_ids(sheet, ids), sheet));
  }
  // Passes all lists to one Python process on its standard input and gets one JSON array back,
  // which avoids starting an interpreter 300 times.
  const auto oracle = test_support::run(
      {"/usr/bin/python3", "-c",
       "import json, re, sys\n"
       "from collections import Counter\n"
       "D = {'subjects': 'MAT_', 'rooms': 'AULA_', 'teachers': 'DOC_', 'sections': ''}\n"
       "out = []\n"
       "for sheet, ids in json.load(sys.stdin):\n"
       "    taken = {i.casefold() for i in ids}\n"
       "    c = Counter(m.group(1) for m in (re.match(r'^(.*?[_\\-.])', i) for i in ids) if m)\n"
       "    p = min(c, key=lambda k: (-c[k], k)) if c else D[sheet]\n"
       "    n = len(taken) + 1\n"
       "    while (p + str(n)).casefold() in taken: n += 1\n"
       "    out.append(p + str(n))\n"
       "print(json.dumps(out))\n"},
      lists.dump());
  // Has to hold before the output is parsed: after a failed run there may be no valid JSON, and
  // the parse error would hide Python's own message.
  ASSERT_EQ(oracle.status, 0) << oracle.err;
  EXPECT_EQ(nlohmann::json::parse(oracle.out).get<std::vector<std::string>>(), mine);
}

// References are ordered by sheet, then by column, then by row. That is why L2 in row 3 appears a
// second time after L4 in row 5: its aux_teacher_id belongs to a later column pass. The room row
// called T1 in availability is not among them.
TEST(CatalogEdits, ReferencesFollowSheetsColumnsAndRows) {
  Book book = school();
  const auto result = book.load();
  using R = ce::Reference;
  EXPECT_EQ(ce::references(result, "teachers", "T1"),
            (std::vector<R>{{"sections", 2, "homeroom_teacher_id", false, "S1"},
                            {"lessons", 2, "teacher_id", false, "L1"},
                            {"lessons", 3, "teacher_id", false, "L2"},
                            {"lessons", 5, "teacher_id", false, "L4"},
                            {"lessons", 3, "aux_teacher_id", false, "L2"},
                            {"availability", 2, "entity_id", true, ""},
                            {"availability", 4, "entity_id", true, ""}}));
  // Counts rows and not references: T1 has four references in lessons, but two of them are in L2's
  // row, so the count is 3.
  EXPECT_EQ(ce::reference_counts(ce::references(result, "teachers", "T1")),
            (core::OrderedMap<std::string, std::int64_t>{{"sections", 1}, {"lessons", 3}, {"availability", 2}}));
  // For a column holding a list, the reference carries the whole list and not just the matching
  // entry, so that a later edit can rebuild the cell from it.
  EXPECT_EQ(ce::references(result, "subjects", "ART"),
            (std::vector<R>{{"teachers", 3, "subjects_taught", false, "T2", {"ART"}},
                            {"teachers", 4, "subjects_taught", false, "T3", {"MATH", "ART"}},
                            {"lessons", 4, "subject_id", true, "L3"},
                            {"lessons", 5, "subject_id", true, "L4"},
                            {"lessons", 3, "aux_subject_id", false, "L2"}}));
  EXPECT_TRUE(ce::references(result, "teachers", "t1").empty());
  EXPECT_TRUE(ce::references(result, "teachers", "T9").empty());
  // Availability rows do name P1 as their period, yet periods are not followed as references and
  // the result is empty.
  EXPECT_TRUE(ce::references(result, "periods", "P1").empty());
}

// Works out the new text of a list cell after one entry is replaced or removed. Replacing B by C
// gives A, C, C and then "A, C"; replacing C by A keeps the first place, "A, B". An empty
// replacement removes the entry just as a missing one does, and an entry that is not in the list
// changes nothing.
TEST(CatalogEdits, ListedReplacesDedupesAndJoins) {
  const ce::Reference r{"teachers", 2, "subjects_taught", false, "T1", {"A", "B", "C"}};
  struct Case { const char* old; std::optional<std::string> now; std::optional<std::string> expected; };
  const Case cases[] = {
      {"B", "X", "A, X, C"}, {"B", "C", "A, C"}, {"C", "A", "A, B"}, {"B", std::nullopt, "A, C"},
      {"B", "", "A, C"},     {"Z", "Q", "A, B, C"},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::listed(r, c.old, c.now), c.expected) << c.old;
  // When the last entry goes, the result is no value at all instead of an empty text, which lets
  // the caller clear the cell.
  EXPECT_EQ(ce::listed({"teachers", 2, "subjects_taught", false, "T1", {"A"}}, "A", std::nullopt), std::nullopt);
}

TEST(CatalogEdits, RenameRewritesEveryReference) {
  Book book = school();
  const auto result = book.load();
  const std::string teachers = book.title("teachers"), sections = book.title("sections"),
                    lessons = book.title("lessons"), availability = book.title("availability");
  // The entity's own key cell comes first, then one cell for each reference in the order
  // references gives them. L2 names T1 twice and so gets two edits in one row, and availability
  // row 3, the room, stays as it is.
  const auto edits = ce::rename_id(result, "teachers", "T1", "T9", aliases());
  const std::int64_t t = col("lessons", "teacher_id"), aux = col("lessons", "aux_teacher_id");
  EXPECT_EQ(edits, (std::vector<RawEdit>{cell(teachers, 2, 1, S("T9")),
                                         cell(sections, 2, col("sections", "homeroom_teacher_id"), S("T9")),
                                         cell(lessons, 2, t, S("T9")), cell(lessons, 3, t, S("T9")),
                                         cell(lessons, 5, t, S("T9")), cell(lessons, 3, aux, S("T9")),
                                         cell(availability, 2, 2, S("T9")), cell(availability, 4, 2, S("T9"))}));
  const std::int64_t list = col("teachers", "subjects_taught");
  // Renaming onto an id that exists already is carried out, so a caller who wants to prevent it
  // must check first. T3's list "MATH, ART" would become "MATH, MATH" and is reduced to "MATH".
  EXPECT_EQ(ce::rename_id(result, "subjects", "ART", "MATH", aliases()),
            (std::vector<RawEdit>{cell(book.title("subjects"), 3, 1, S("MATH")), cell(teachers, 3, list, S("MATH")),
                                  cell(teachers, 4, list, S("MATH")), cell(lessons, 4, col("lessons", "subject_id"), S("MATH")),
                                  cell(lessons, 5, col("lessons", "subject_id"), S("MATH")),
                                  cell(lessons, 3, col("lessons", "aux_subject_id"), S("MATH"))}));
  // The same id or an empty one means no edits; an empty key in particular would leave a row that
  // nothing can refer to.
  for (const char* same : {"T1", ""}) EXPECT_TRUE(ce::rename_id(result, "teachers", "T1", same, aliases()).empty());
  EXPECT_TRUE(ce::rename_id(result, "teachers", "T8", "T9", aliases()).empty());

  // After a reload the counts under T9 are those T1 had before, so no reference was lost or gained
  // on the way.
  const auto reread = book.load(edits);
  EXPECT_TRUE(ce::references(reread, "teachers", "T1").empty());
  EXPECT_EQ(ce::reference_counts(ce::references(reread, "teachers", "T9")),
            (core::OrderedMap<std::string, std::int64_t>{{"sections", 1}, {"lessons", 3}, {"availability", 2}}));
}

TEST(CatalogEdits, DependentsAndModes) {
  Book book = school();
  const auto result = book.load();
  // L2 names T1 as both teachers and is still listed once. The one optional reference is the
  // homeroom teacher of S1, which can be emptied without removing the section.
  const auto t1 = ce::dependents(result, "teachers", "T1");
  EXPECT_EQ(t1.lessons, (std::vector<std::string>{"L1", "L2", "L4"}));
  EXPECT_EQ(t1.availability, 2);
  EXPECT_EQ(t1.optional.size(), 1u);
  EXPECT_TRUE(t1.safe());
  EXPECT_EQ(ce::modes("teachers", t1), (std::vector<std::string_view>{ce::REASSIGN, ce::CASCADE}));
  // R1 is the homeroom of S1. That makes the deletion unsafe, and an unsafe one is offered no mode
  // at all, so the result of modes can be empty and callers must allow for it.
  const auto r1 = ce::dependents(result, "rooms", "R1");
  EXPECT_FALSE(r1.safe());
  EXPECT_TRUE(ce::modes("rooms", r1).empty());
  // R2 is named as the required room of ART and as the room of L2. Both cells can be emptied, so a
  // room offers clearing where a teacher offers cascading.
  EXPECT_EQ(ce::modes("rooms", ce::dependents(result, "rooms", "R2")),
            (std::vector<std::string_view>{ce::REASSIGN, ce::CLEAR}));
  // T3 lists subjects, but nothing names T3. With no classes to hand over, reassigning is not
  // offered.
  const auto t3 = ce::dependents(result, "teachers", "T3");
  EXPECT_FALSE(t3.any());
  EXPECT_EQ(ce::modes("teachers", t3), (std::vector<std::string_view>{ce::CASCADE}));
  // L2 is a Math lesson whose second group has Art: deleting Art changes it and deletes it not.
  const auto art = ce::dependents(result, "subjects", "ART");
  EXPECT_EQ(art.lessons, (std::vector<std::string>{"L3", "L4"}));
  EXPECT_EQ(art.changed, (std::vector<std::string>{"L2"}));
  EXPECT_EQ(ce::modes("subjects", art), (std::vector<std::string_view>{ce::CASCADE}));
}

TEST(CatalogEdits, DeleteFollowsTheMode) {
  Book book = school();
  const auto result = book.load();
  const std::string teachers = book.title("teachers"), sections = book.title("sections"),
                    lessons = book.title("lessons"), availability = book.title("availability"),
                    subjects = book.title("subjects"), rooms = book.title("rooms");
  const std::int64_t homeroom_teacher = col("sections", "homeroom_teacher_id"), t = col("lessons", "teacher_id"),
                     aux = col("lessons", "aux_teacher_id"), room = col("lessons", "room_id");
  struct Case {
    const char* name;
    std::string sheet, id, mode;
    std::optional<std::string> replacement;
    std::vector<RawEdit> expected;
  };
  // Each batch changes cells first, then deletes the entity's row, then lessons and then
  // availability, both from the bottom up, so that no deletion can shift a row that is still to be
  // deleted. An empty list is the answer whenever the mode does not fit, the replacement is
  // missing, or the row does not exist.
  const Case cases[] = {
      {"teacher reassigned", "teachers", "T1", "reassign", "T2",
       {cell(sections, 2, homeroom_teacher, S("T2")), cell(lessons, 2, t, S("T2")), cell(lessons, 3, t, S("T2")),
        cell(lessons, 5, t, S("T2")), cell(lessons, 3, aux, S("T2")), delete_row(teachers, 2),
        delete_row(availability, 4), delete_row(availability, 2)}},
      {"teacher cascaded", "teachers", "T1", "cascade", std::nullopt,
       {cell(sections, 2, homeroom_teacher, V{}), delete_row(teachers, 2), delete_row(lessons, 5),
        delete_row(lessons, 3), delete_row(lessons, 2), delete_row(availability, 4), delete_row(availability, 2)}},
      {"teacher cleared", "teachers", "T1", "clear", std::nullopt, {}},
      {"reassign without replacement", "teachers", "T1", "reassign", "", {}},
      {"reassign without lessons", "teachers", "T3", "reassign", "T1", {}},
      {"teacher nothing names", "teachers", "T3", "cascade", std::nullopt, {delete_row(teachers, 4)}},
      {"homeroom", "rooms", "R1", "cascade", std::nullopt, {}},
      {"room cleared", "rooms", "R2", "clear", std::nullopt,
       {cell(subjects, 3, col("subjects", "required_room_id"), V{}), cell(lessons, 3, room, V{}),
        delete_row(rooms, 3)}},
      {"subject cascaded", "subjects", "ART", "cascade", std::nullopt,
       {cell(teachers, 3, col("teachers", "subjects_taught"), V{}),
        cell(teachers, 4, col("teachers", "subjects_taught"), S("MATH")),
        cell(lessons, 3, col("lessons", "aux_subject_id"), V{}), delete_row(subjects, 3), delete_row(lessons, 5),
        delete_row(lessons, 4)}},
      {"no such row", "teachers", "T8", "cascade", std::nullopt, {}},
  };
  // Besides matching the expected list, each batch has to pass the check that its row numbers stay
  // valid while it is applied in order.
  for (const auto& c : cases) {
    const auto edits = ce::delete_entity(result, c.sheet, c.id, aliases(), c.mode, c.replacement);
    EXPECT_EQ(edits, c.expected) << c.name;
    EXPECT_TRUE(edit_batch_check::rows_stay_valid(edits)) << c.name;
  }
  // Reassigning moves the lessons but not the availability: T1's two rows are deleted, so T2 ends
  // with four lessons and just its own single availability row.
  const auto reread = book.load(ce::delete_entity(result, "teachers", "T1", aliases(), ce::REASSIGN, "T2"));
  EXPECT_EQ(ce::ids(reread, "teachers"), (std::vector<std::string>{"T2", "T3"}));
  EXPECT_EQ(ce::dependents(reread, "teachers", "T2").lessons, (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
  EXPECT_EQ(ce::dependents(reread, "teachers", "T2").availability, 1);

  // A teacher who teaches only a second group leaves that group without a teacher, the lesson stays.
  Book second = school();
  // Overwrites the second teacher of L2, so T3 now takes part in that lesson without being its
  // main teacher. Such a lesson counts as changed and not as one to delete, yet it is enough for
  // reassigning to be offered.
  second.row("lessons", 3, {{"aux_teacher_id", S("T3")}});
  const auto split = second.load();
  EXPECT_EQ(ce::dependents(split, "teachers", "T3").changed, (std::vector<std::string>{"L2"}));
  EXPECT_EQ(ce::modes("teachers", ce::dependents(split, "teachers", "T3")),
            (std::vector<std::string_view>{ce::REASSIGN, ce::CASCADE}));
  const auto left = second.load(ce::delete_entity(split, "teachers", "T3", aliases(), ce::CASCADE));
  EXPECT_EQ(ce::ids(left, "lessons"), (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
  const auto l2 = std::find_if(left.data.lessons.begin(), left.data.lessons.end(),
                               [](const auto& lesson) { return lesson->id == "L2"; });
  ASSERT_NE(l2, left.data.lessons.end());
  // Just the second teacher is emptied. The second group's subject and the split itself must
  // survive, or the deletion would quietly merge the two groups.
  EXPECT_EQ((*l2)->aux_teacher_id, std::nullopt);
  EXPECT_EQ((*l2)->aux_subject_id, std::optional<std::string>("ART"));
  EXPECT_TRUE((*l2)->is_split);
}

// The school a deletion leaves, worked out in memory, is the school the workbook gives when read
// again with the deletion's edits, in every mode and for every kind of reference.
TEST(CatalogEdits, TheDeletedSchoolIsTheSchoolReadAgain) {
  Book book = school();
  // Adds a split lesson that has no second subject but does have a second teacher and a second
  // room, so the cases below also cover those references.
  book.row("lessons", 6, {{"lesson_id", S("L5")}, {"section_id", S("S1")}, {"subject_id", S("ART")},
                          {"teacher_id", S("T2")}, {"weekly_periods", I(1)}, {"block_length", I(1)},
                          {"is_split", S("true")}, {"aux_teacher_id", S("T3")}, {"aux_room_id", S("R1")}});
  book.row("rooms", 2, {{"simultaneous_groups", I(2)}});  // so that no case breaks the split L5
  const auto result = book.load();
  struct Case {
    const char* sheet;
    const char* id;
    std::string_view mode;
    std::optional<std::string> replacement;
  };
  const Case cases[] = {
      {"teachers", "T1", ce::REASSIGN, "T3"}, {"teachers", "T1", ce::CASCADE, {}}, {"teachers", "T3", ce::CASCADE, {}},
      {"teachers", "T3", ce::REASSIGN, "T1"}, {"rooms", "R2", ce::CLEAR, {}},      {"rooms", "R2", ce::REASSIGN, "R1"},
      {"subjects", "ART", ce::CASCADE, {}},   {"subjects", "MATH", ce::CASCADE, {}}, {"sections", "S1", ce::CASCADE, {}},
  };
  // The lists hold pointers, and comparing them would compare addresses from two separate loads.
  // Copying the records out compares their content and their order instead.
  const auto values = [](const auto& list) {
    std::vector<std::decay_t<decltype(*list.front())>> out;
    for (const auto& record : list) out.push_back(*record);
    return out;
  };
  for (const auto& c : cases) {
    const auto edits = ce::delete_entity(result, c.sheet, c.id, aliases(), c.mode, c.replacement);
    // An empty batch would reload the unchanged school and test no deletion, so each case has to
    // be one that is really made.
    ASSERT_FALSE(edits.empty()) << c.sheet << " " << c.id << " " << c.mode;
    const auto read = book.load(edits).data;
    // Takes the same arguments as delete_entity but works from the load result alone. If a rule
    // for a mode changes in one of the two functions, the other has to follow, or this comparison
    // fails.
    const auto made = ce::deleted_school(result, c.sheet, c.id, c.mode, c.replacement);
    const std::string what = std::string(c.sheet) + " " + c.id + " " + std::string(c.mode);
    EXPECT_EQ(values(made.teachers), values(read.teachers)) << what;
    EXPECT_EQ(values(made.subjects), values(read.subjects)) << what;
    EXPECT_EQ(values(made.rooms), values(read.rooms)) << what;
    EXPECT_EQ(values(made.sections), values(read.sections)) << what;
    EXPECT_EQ(values(made.lessons), values(read.lessons)) << what;
    EXPECT_EQ(values(made.availability), values(read.availability)) << what;
  }
}

// A deletion that would leave a sound split lesson with one teacher for both groups, or both
// groups in a room that holds one group at a time, is refused with the split rules' own key,
// naming the teacher or room by name; a lesson broken already does not stop other deletions.
TEST(CatalogEdits, ADeletionNeverBreaksASplitLesson) {
  Book book = school();
  // L5: Art split, T2 with T3, the second group in R1 (one group at a time), the first in R2.
  book.row("lessons", 6, {{"lesson_id", S("L5")}, {"section_id", S("S1")}, {"subject_id", S("ART")},
                          {"teacher_id", S("T2")}, {"weekly_periods", I(1)}, {"block_length", I(1)},
                          {"is_split", S("true")}, {"aux_teacher_id", S("T3")}, {"room_id", S("R2")},
                          {"aux_room_id", S("R1")}});
  // T2's name equals its id, so that teacher could not show which of the two the message uses.
  // Giving T3 a name of its own settles it.
  book.row("teachers", 4, {{"name", S("Tomás Ruiz")}});
  const auto result = book.load();
  struct Case {
    const char* sheet;
    const char* id;
    std::string_view mode;
    std::optional<std::string> replacement;
    const char* key;  // "" for a deletion that is made
    core::Params params;
  };
  // In L5, giving T3's part to T2 puts T2 in both groups, and giving T2's part to T3 does the same
  // the other way round. Giving R2's classes to R1 puts both groups in R1. With T1 in place of T3
  // the teachers still differ, and cascading leaves the second group without one; neither is
  // refused.
  const Case cases[] = {
      {"teachers", "T3", ce::REASSIGN, "T2", "classes.error.same_teacher", {{"teacher", "T2"}}},
      {"teachers", "T2", ce::REASSIGN, "T3", "classes.error.same_teacher", {{"teacher", "Tomás Ruiz"}}},
      {"rooms", "R2", ce::REASSIGN, "R1", "classes.error.one_group_room", {{"room", "Room 1"}}},
      {"teachers", "T3", ce::REASSIGN, "T1", "", {}},
      {"teachers", "T3", ce::CASCADE, {}, "", {}},
      // L2 names T1 for both groups as read: giving T1's classes to T2 is not refused for it.
      {"teachers", "T1", ce::REASSIGN, "T2", "", {}},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.sheet) + " " + c.id + " to " + c.replacement.value_or("-");
    if (!*c.key) {
      EXPECT_FALSE(ce::delete_entity(result, c.sheet, c.id, aliases(), c.mode, c.replacement).empty()) << what;
      continue;
    }
    try {
      ce::delete_entity(result, c.sheet, c.id, aliases(), c.mode, c.replacement);
      // Reached just when the call returns normally, so a refusal that no longer happens fails the
      // test. An exception of another type is not caught here and fails it too.
      ADD_FAILURE() << what << ": not refused";
    } catch (const core::class_plan::GroupsError& e) {
      EXPECT_EQ(e.message_key, c.key) << what;
      EXPECT_EQ(e.params, c.params) << what;
    }
  }
}

TEST(CatalogEdits, AvailabilityRowsAreDeletedBottomUpAndLast) {
  Book book;
  book.row("sections", 2, {{"section_id", S("S1")}, {"level", S("primary")}, {"grade_name", S("G")},
                           {"section", S("A")}, {"homeroom_id", S("R1")}});
  book.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("S1")}, {"subject_id", S("M")},
                          {"weekly_periods", I(1)}, {"block_length", I(1)}, {"is_split", S("false")}});
  // Rows 4, 7 and 9 concern section S1 and the rest a room with the same id, in mixed order.
  // Deleting by id alone would take all eight rows.
  for (std::uint32_t r : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
    book.row("availability", r, {{"entity_type", V{entity_word(r == 4 || r == 7 || r == 9 ? "section" : "room", "en")}},
                                 {"entity_id", S("S1")}, {"day", S("*")}, {"period_id", S("*")}});
  const auto result = book.load();
  // No mode is given: the default for a section removes its lessons along with it. The
  // availability rows follow last as 9, 7, 4, so each number still fits when its turn comes.
  const auto edits = ce::delete_entity(result, "sections", "S1", aliases());
  const std::string availability = book.title("availability");
  EXPECT_EQ(edits, (std::vector<RawEdit>{delete_row(book.title("sections"), 2), delete_row(book.title("lessons"), 2),
                                         delete_row(availability, 9), delete_row(availability, 7),
                                         delete_row(availability, 4)}));
}

TEST(CatalogEdits, SetConfigWritesTheValueCellOrAppendsAKeyRow) {
  Book book("es");
  book.setting("school_name", S("Escuela"));
  const auto result = book.load();
  const auto& config = result.source.sheets.at("config");
  const std::string title = config.title;
  const std::int64_t last = config.last_row;
  // The row of an existing setting is recorded while loading, and the fixture has written
  // school_name, so the lookup can be dereferenced.
  const std::int64_t name_row = *result.source.config.rows.find("school_name");
  const std::string attempts = aliases().config_keys.alias("solver_attempts", "es");
  // The offset of 5 has no effect here, since it matters just when a new row is appended and this
  // key already has one.
  EXPECT_EQ(ce::set_config(result, "school_name", T("Nueva"), aliases(), 5),
            (std::vector<RawEdit>{cell(title, name_row, 2, S("Nueva"))}));
  EXPECT_EQ(ce::set_config(result, "school_name", T(""), aliases()),
            (std::vector<RawEdit>{cell(title, name_row, 2, V{})}));
  // The key has no row yet, so one is appended at last + 1 plus the offset of 1. The first cell
  // holds the setting's Spanish name, not its schema key, and the number stays a number.
  EXPECT_EQ(ce::set_config(result, "solver_attempts", N(3), aliases(), 1),
            (std::vector<RawEdit>{set_row(title, last + 2, RowCells{{1, V{attempts}}, {2, I(3)}})}));
  // A list of days is stored as one text cell, written in the way the workbook's language writes
  // day lists. Just the last edit is checked, because its position depends on the sheet.
  EXPECT_EQ(ce::set_config(result, "school_days", FieldValue{std::vector<std::string>{"mon", "tue"}}, aliases()).back().value,
            fixes::EditValue{V{core::excel_values::format_day_list({"mon", "tue"}, aliases(), "es")}});
  // Two different failures: an unknown key raises out_of_range, and a known key with a value of
  // the wrong type raises invalid_argument.
  EXPECT_THROW(ce::set_config(result, "colour", T("x"), aliases()), std::out_of_range);
  EXPECT_THROW(ce::set_config(result, "solver_attempts", T("many"), aliases()), std::invalid_argument);
  // Removing the logo is not an absence of edits: it is one asset edit with no rows, and needs
  // neither a sheet title nor a cell position.
  EXPECT_EQ(ce::set_logo(std::nullopt),
            (std::vector<RawEdit>{{std::string(fixes::SET_ASSET), "logo", 0, 0, fixes::AssetRows{}}}));
}

TEST(CatalogEdits, SetConfigFindsSwappedHeadersAndAddsMissingOnes) {
  {
    Book book;
    auto& sheet = book.sheet("config");
    // Reads the two header words from the sheet before overwriting them, then puts the value
    // header in column 1 and the key header in column 3, with column 2 left blank. The expected
    // row has to follow the headers: "Go" in 1 and "Motto" in 3.
    const std::string key = std::get<std::string>(sheet.value(1, 1)), value = std::get<std::string>(sheet.value(1, 2));
    sheet.set_value(1, 1, V{value});
    sheet.set_value(1, 2, V{});
    sheet.set_value(1, 3, V{key});
    const auto result = book.load();
    const auto& config = result.source.sheets.at("config");
    EXPECT_EQ(ce::set_config(result, "motto", T("Go"), aliases()),
              (std::vector<RawEdit>{set_row(config.title, config.last_row + 1, RowCells{{1, S("Go")}, {3, S("Motto")}})}));
  }
  {  // no value header: the value used to be dropped without a word
    Book book;
    book.sheet("config").set_value(1, 2, V{});
    const auto result = book.load();
    const auto& config = result.source.sheets.at("config");
    // The missing value header is added after the last used column, and the value goes into that
    // new column in the row the key already has. Loading again then finds it there.
    const std::int64_t next = config.last_column + 1;
    const std::string header = aliases().column_table("config").alias("value", "en");
    const auto edits = ce::set_config(result, "school_name", T("Mended"), aliases());
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], add_column(config.title, next, header));
    EXPECT_EQ(edits[1], cell(config.title, *result.source.config.rows.find("school_name"), next, S("Mended")));
    EXPECT_EQ(book.load(edits).data.config.school_name, "Mended");
  }
  {  // no settings sheet at all
    Book book;
    book.workbook().remove_sheet(book.sheet("config"));
    const auto result = book.load();
    const std::string title = aliases().sheets.alias("config", "en");
    const auto first = ce::set_config(result, "school_name", T("A"), aliases());
    // The sheet is still missing in the load result, so this call creates it too. The offset of 1
    // moves its row to 3; without it, both settings would be written to row 2 and the second would
    // replace the first.
    const auto second = ce::set_config(result, "motto", T("B"), aliases(), 1);
    EXPECT_EQ(first, (std::vector<RawEdit>{create("config"), set_row(title, 2, RowCells{{1, S("School name")}, {2, S("A")}})}));
    EXPECT_EQ(second, (std::vector<RawEdit>{create("config"), set_row(title, 3, RowCells{{1, S("Motto")}, {2, S("B")}})}));
    std::vector<RawEdit> batch = first;
    batch.insert(batch.end(), second.begin(), second.end());
    const auto reread = book.load(batch);
    EXPECT_EQ(reread.data.config.school_name, "A");
    EXPECT_EQ(reread.data.config.motto, "B");
  }
}

// What the delete question says a deletion takes off the timetable is what the open project takes
// off it when the deletion is made, for every teacher, room and subject of s2 with its whole
// timetable, in every mode and for several replacements.
TEST(CatalogEdits, PlacementsLostAreWhatTheProjectTakesOff) {
  core::logging::set_stderr_enabled(false);
  test_support::TempDir dir;
  core::SchoolData data = core::sample_data::s2("en");
  data.placements = core::sample_data::s2_reference_placements(data, "en");
  const auto path = dir / "s2.pelantro.xlsx";
  core::excel_io::create_workbook(data, path, "en");
  core::project::Project project;
  project.open(path);
  ASSERT_TRUE(project.can_edit());
  // Nothing may be off the timetable at the start, as otherwise earlier losses could be confused
  // with those the deletion causes.
  ASSERT_TRUE(project.displaced().empty());
  struct Case {
    std::string sheet, id, mode;
    std::optional<std::string> replacement;
  };
  // Cases hold copies of the ids, so the loop that edits and restores the project does not depend
  // on the records they were read from.
  std::vector<Case> cases;
  const auto& school = *project.data();
  // Gives at most three other ids for each entity, in list order, which keeps the number of full
  // edit and undo rounds within bounds.
  const auto others = [](const auto& list, const std::string& id) {
    std::vector<std::string> out;
    for (const auto& record : list)
      if (record->id != id && out.size() < 3) out.push_back(record->id);
    return out;
  };
  for (const auto& teacher : school.teachers) {
    cases.push_back({"teachers", teacher->id, std::string(ce::CASCADE), std::nullopt});
    for (const auto& other : others(school.teachers, teacher->id))
      cases.push_back({"teachers", teacher->id, std::string(ce::REASSIGN), other});
  }
  for (const auto& room : school.rooms) {
    cases.push_back({"rooms", room->id, std::string(ce::CLEAR), std::nullopt});
    for (const auto& other : others(school.rooms, room->id))
      cases.push_back({"rooms", room->id, std::string(ce::REASSIGN), other});
  }
  for (const auto& subject : school.subjects) cases.push_back({"subjects", subject->id, std::string(ce::CASCADE), std::nullopt});
  int made = 0, lost_by_reassigning = 0;
  for (const auto& c : cases) {
    const std::string what = c.sheet + " " + c.id + " " + c.mode + " " + c.replacement.value_or("");
    // Fetched anew in each round, because the project has been edited and restored since the last
    // one.
    const auto& result = *project.result();
    std::vector<RawEdit> edits;
    try {
      // Combinations that would break a split lesson are refused by exception, and those whose
      // mode does not apply give no edits. Both are skipped, which is why the counters at the end
      // matter.
      edits = ce::delete_entity(result, c.sheet, c.id, aliases(), c.mode, c.replacement);
    } catch (const core::class_plan::GroupsError&) {
      continue;
    }
    if (edits.empty()) continue;
    // The prediction has to be made before the edit is applied, since it is based on the school as
    // it stands before the deletion.
    const std::size_t lost = ce::placements_lost(result, c.sheet, c.id, c.mode, c.replacement).size();
    // The moved blocks are handed over with the edits and have to match the set the prediction
    // assumes; without them the project could take off different blocks when two clash.
    ASSERT_TRUE(project.apply_data_edit(edits, {}, ce::moved_blocks(result, c.sheet, c.id, c.mode, c.replacement))) << what;
    EXPECT_EQ(project.last_displaced().size(), lost) << what;
    ++made;
    if (c.mode == ce::REASSIGN && lost > 0) ++lost_by_reassigning;
    // Undoing puts the school and its full timetable back, so each case starts from the same state
    // and no loss carries over into the next.
    ASSERT_TRUE(project.undo_data()) << what;
    ASSERT_TRUE(project.displaced().empty()) << what;
  }
  // Proves that the loop did real work: enough deletions were made, and at least one reassignment
  // did cost placements. If all cases were skipped, the comparisons above would pass without
  // testing anything.
  EXPECT_GT(made, 20);
  EXPECT_GT(lost_by_reassigning, 0);
  core::logging::set_stderr_enabled(true);
}

// A delete that gives a teacher's or a room's classes to another places those classes last: what
// leaves the timetable is theirs, never a block of a class the delete leaves untouched (the
// replacement's own), and the question counts exactly what leaves.
TEST(CatalogEdits, ADeleteGivingClassesToAnotherTakesOffOnlyTheClassesItMoves) {
  core::logging::set_stderr_enabled(false);
  test_support::TempDir dir;
  core::SchoolData data = core::sample_data::s2("en");
  data.placements = core::sample_data::s2_reference_placements(data, "en");
  const auto path = dir / "s2.pelantro.xlsx";
  core::excel_io::create_workbook(data, path, "en");
  core::project::Project project;
  project.open(path);
  ASSERT_TRUE(project.can_edit());
  ASSERT_TRUE(project.displaced().empty());
  // Gives the ids of the blocks that are on the timetable now, leaving out those the project holds
  // as displaced. Using a set makes the states before and after directly comparable.
  const auto placed = [&project] {
    std::set<std::string> out;
    for (const auto& placement : project.placements()) out.insert(placement->block_id);
    for (const auto& placement : project.displaced()) out.erase(placement->block_id);
    return out;
  };
  int clashing = 0;
  // Tries each ordered pair of different ids, since giving A's classes to B is another deletion
  // than giving B's to A.
  for (const std::string sheet : {"teachers", "rooms"})
    for (const auto& id : ce::ids(*project.result(), sheet))
      for (const auto& to : ce::ids(*project.result(), sheet)) {
        if (to == id) continue;
        const std::string what = sheet + " " + id + " to " + to;
        const auto& result = *project.result();
        std::vector<RawEdit> edits;
        try {
          edits = ce::delete_entity(result, sheet, id, aliases(), ce::REASSIGN, to);
        } catch (const core::class_plan::GroupsError&) {
          continue;
        }
        if (edits.empty()) continue;
        const std::set<std::string> moved = ce::moved_blocks(result, sheet, id, ce::REASSIGN, to);
        // A reassignment that yields edits must move at least one block; with an empty set the
        // check further down could not tell whose classes were taken off.
        ASSERT_FALSE(moved.empty()) << what;
        const std::set<std::string> said = ce::placements_lost(result, sheet, id, ce::REASSIGN, to);
        // Both the predicted set and the current timetable are taken before the edit, and the
        // timetable once more after it. The difference between the two states is what really left.
        const std::set<std::string> before = placed();
        ASSERT_TRUE(project.apply_data_edit(edits, {}, moved)) << what;
        std::set<std::string> left;
        const std::set<std::string> after = placed();
        // set_difference needs both ranges sorted in the same order, which the sets guarantee. The
        // result holds blocks that were placed before and no longer are.
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(left, left.end()));
        // Stronger than a matching count: a block of the replacement teacher or room that gave way
        // to a moved one would be caught here by its id. The comparison after it then requires the
        // prediction to name exactly the same blocks.
        for (const auto& block : left) EXPECT_TRUE(moved.count(block)) << what << ": " << block << " was not moved";
        EXPECT_EQ(left, said) << what;
        if (!left.empty()) ++clashing;
        // Restores the timetable for the next pair; without it the entity just deleted would be
        // missing and later pairs would start from a smaller school.
        ASSERT_TRUE(project.undo_data()) << what;
      }
  // The fixture has replacements busy when the moved classes were held.
  EXPECT_GT(clashing, 0);
  core::logging::set_stderr_enabled(true);
}

}  // namespace catalog_edits_test
