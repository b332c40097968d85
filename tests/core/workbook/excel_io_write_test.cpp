// Writing a project workbook back: the sheet writers on workbooks built in memory and loaded, and
// saving and creating workbook files.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/image.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/assets.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/workbook/template.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"

namespace excel_io_write_test {

using namespace core;
using namespace workbook_fixture;
namespace io = core::excel_io;
namespace schema = core::excel_schema;
namespace sw = core::excel_safe_write;
namespace fs = std::filesystem;
using workbook_fixes::RawEdit;

// With these three cells filled a row reads as a teacher; tests further down leave out the name or
// the id to get rows that give no record.
Cells teacher(const char* id, const char* name, const char* abbreviation) {
  return {{"teacher_id", S(id)}, {"name", S(name)}, {"abbreviation", S(abbreviation)}};
}

std::string text(xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column) {
  return excel_values::text_form(sheet.value(row, column));
}

// The first column's texts from row 2 to the last used row ("" for an empty cell).
std::vector<std::string> ids(xlsx::Sheet& sheet) {
  std::vector<std::string> out;
  // The extent covers every used column, so a row that holds something only further right still
  // adds an entry, as "" if its first cell is empty.
  for (std::uint32_t row = 2; row <= sheet.extent().last_row; ++row) out.push_back(text(sheet, row, 1));
  return out;
}

// Runs one table writer on the workbook the reading holds, with a copy of its provenance.
io::WorkbookSource write_table(io::LoadResult& r, std::string_view sheet) {
  // The writer updates the provenance it is given, for example when it adds a column or a sheet.
  // Working on a copy leaves r.source as the file was read, and the caller gets the updated one
  // back. The workbook itself is not copied: its cells do change.
  io::WorkbookSource source = r.source;
  io::save_table(*r.book, r.data, source, schema::sheet(sheet), aliases());
  return source;
}

std::uint32_t col(std::string_view sheet, std::string_view column) { return Book::column(sheet, column); }

// A school whose every cell reads back as the record holds it, some written in other forms than
// the writer would use (words of another language, a whole number as a decimal).
Book plain_school() {
  // The rows refer to each other: lesson L1 needs section G1, subject S1 and teacher T1, G1 has R1
  // as homeroom, and T1 teaches S1. Renaming one id means changing the others with it.
  Book b;
  // One Spanish and one English day name in the same cell; both must be understood, and the text
  // must survive a save unchanged.
  b.setting("school_name", S("Escuela Uno")).setting("school_days", S("Lunes, Tue"));
  b.row("periods", 2, {{"period_id", S("P1")}, {"order", I(1)}, {"label", S("First")}, {"start_time", S("07:00")},
                       {"end_time", S("07:45")}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")},
                        {"subjects_taught", S("S1")}, {"max_gaps_day", I(0)}});
  b.row("subjects", 2, {{"subject_id", S("S1")}, {"name", S("Maths")}, {"abbreviation", S("MA")},
                        {"cognitive_load", S("Alta")}});
  b.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("Standard")}});
  b.row("sections", 2, {{"section_id", S("G1")}, {"level", S("Primary")}, {"grade_name", S("First")},
                        {"section", S("A")}, {"homeroom_id", S("R1")}});
  // The 5.0 must read as the whole number 5, or the record would differ from its cell and the row
  // would be written again.
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("G1")}, {"subject_id", S("S1")},
                       {"teacher_id", S("T1")}, {"weekly_periods", V{5.0}}, {"block_length", I(1)},
                       {"is_split", S("no")}});
  b.row("lessons", 3, {{"lesson_id", S("L2")}, {"section_id", S("G1")}, {"subject_id", S("S1")},
                       {"weekly_periods", I(2)}, {"block_length", I(2)}, {"is_split", V{false}}});  // no teacher yet
  b.row("availability", 2, {{"entity_type", S("Teacher")}, {"entity_id", S("T1")}, {"day", S("Fri")},
                            {"period_id", S("P1")}});
  // The Spanish word for the level stands in an otherwise mostly English workbook.
  b.row("availability", 3, {{"entity_type", S("Level")}, {"entity_id", S("Primaria")}, {"day", S("*")},
                            {"period_id", S("*")}});
  return b;
}

// ---- table rows ----------------------------------------------------------------------------------

TEST(SaveTable, UnchangedRecordsWriteNothingWhateverFormTheirCellsHave) {
  // The writers compare what a cell means, not how it is written. "Alta", 5.0 or "Lunes, Tue" are
  // not what they would write themselves, yet they must be left as they are while the record is
  // the same.
  Book b = plain_school();
  io::LoadResult r = b.load();
  ASSERT_EQ(r.data.availability.size(), 2u);
  io::WorkbookSource source = r.source;
  for (const auto key : schema::TABLE_SHEETS) io::save_table(*r.book, r.data, source, schema::sheet(key), aliases());
  // The flag tells whether anything touched the workbook, so it also catches a cell rewritten with
  // an equal value, which a comparison of contents would miss.
  EXPECT_FALSE(r.book->modified());
  EXPECT_EQ(source, r.source);

  // A record equal to its row's but not the same object is paired through its key, and only what
  // differs is written: here nothing.
  r.data.teachers[0] = make_ref(Teacher(*r.data.teachers[0]));
  write_table(r, "teachers");
  EXPECT_FALSE(r.book->modified());
}

// Changes one filled and one blank cell of row 3 and checks what must stay: the cell's format, the
// row above and a text in a column that is not the table's.
TEST(SaveTable, AChangedRecordRewritesOnlyItsChangedCellsAndKeepsTheirFormat) {
  Book b;
  b.row("teachers", 2, teacher("T1", "Ana", "AN")).row("teachers", 3, teacher("T2", "Luis", "LU"));
  xlsx::Sheet& sheet = b.sheet("teachers");
  // The fill gives this cell a style of its own, so comparing the style before and after the write
  // means something.
  xlsx::StyleChange yellow;
  yellow.fill = "FFFF00";
  sheet.set_style(3, col("teachers", "name"), yellow);
  sheet.set_value(3, 20, S("the user's own note"));
  io::LoadResult r = b.load();
  // The sheet is looked up in r.book, the workbook the writer changes, and not in the one the
  // builder filled.
  xlsx::Sheet& written = *r.book->find_sheet(b.title("teachers"));
  const std::uint32_t style = written.cell(3, col("teachers", "name"))->style;

  r.data.teachers[1] = modified(r.data.teachers[1], [](Teacher& t) {
    t.name = "Luisa";
    t.max_periods_day = 5;
  });
  write_table(r, "teachers");
  EXPECT_EQ(ids(written), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(text(written, 3, col("teachers", "name")), "Luisa");
  EXPECT_EQ(written.value(3, col("teachers", "max_periods_day")), I(5));
  EXPECT_EQ(written.cell(3, col("teachers", "name"))->style, style);
  EXPECT_EQ(text(written, 3, 20), "the user's own note");
  EXPECT_EQ(text(written, 2, col("teachers", "name")), "Ana");
}

// Looks at rows whose record is gone while a new record has the same id. Such a row is taken over
// instead of being deleted and written again at the bottom, so the table keeps its order and its
// length does not grow.
TEST(SaveTable, ARemovedRecordsRowIsReusedForANewRecordWithItsId) {
  Book b;
  b.row("teachers", 2, teacher("T1", "Ana", "AN")).row("teachers", 3, teacher("T2", "Luis", "LU"));
  // A repeated id still gives a record, so the reading holds four teachers and t[3] below is T3.
  b.row("teachers", 4, teacher("T1", "Ana again", "AA"));  // a repeated id: two stale rows
  b.row("teachers", 5, teacher("T3", "Eva", "EV"));
  io::LoadResult r = b.load();
  xlsx::Sheet& sheet = *r.book->find_sheet(b.title("teachers"));

  // T2 removed and added again as a new object; both T1 rows removed, one new T1.
  std::vector<Ref<Teacher>>& t = r.data.teachers;
  t = {t[3], make_ref(Teacher{.id = "T2", .name = "Luis", .abbreviation = "LX"}),
       make_ref(Teacher{.id = "T1", .name = "New", .abbreviation = "NE"})};
  // The records now come as T3, T2, T1, but the sheet keeps its own order. T2 and T1 find their
  // old rows 3 and 2; row 4, the second T1, has no record left and is deleted, which moves T3 up
  // to row 4.
  write_table(r, "teachers");
  EXPECT_EQ(ids(sheet), (std::vector<std::string>{"T1", "T2", "T3"}));  // nothing appended
  EXPECT_EQ(text(sheet, 2, col("teachers", "name")), "New");             // the upper T1 row reused
  EXPECT_EQ(text(sheet, 3, col("teachers", "abbreviation")), "LX");
  EXPECT_EQ(text(sheet, 3, col("teachers", "name")), "Luis");
}

// Mixes records with rows that give none: an example row, a row with only an id and a row with
// only a name. The writer must leave those rows in place, because nobody removed a record there.
TEST(SaveTable, NewRecordsGoBelowTheLastRowReadAndRemovedOnesAreDeletedAfterwards) {
  Book b;
  // An id starting with the example prefix marks a sample row, which is kept in the sheet but
  // gives no record. So the reading holds T1, T2 and T3, and t[1] below is T2.
  const std::string example = aliases().example_prefix("en") + "T1";
  b.row("teachers", 2, teacher("T1", "Ana", "AN"));
  b.row("teachers", 3, teacher(example.c_str(), "Example", "EX"));
  b.row("teachers", 4, teacher("T2", "Luis", "LU"));
  b.row("teachers", 5, {{"teacher_id", S("T9")}});  // no name: no record
  b.row("teachers", 6, teacher("T3", "Eva", "EV"));
  b.row("teachers", 7, {{"name", S("no id either")}});
  b.sheet("teachers").set_value(8, 20, S("a memo beside the table"));
  io::LoadResult r = b.load();
  // The memo in row 8 lies beside the table and does not count, so the last row read is 7 and new
  // records start at row 8.
  EXPECT_EQ(r.source.sheets.at("teachers").last_row, 7);
  xlsx::Sheet& sheet = *r.book->find_sheet(b.title("teachers"));

  // T1 and T3 go, T4 and T5 come: written into rows 8 and 9 first, then rows 6 and 2 deleted.
  std::vector<Ref<Teacher>>& t = r.data.teachers;
  t = {t[1], make_ref(Teacher{.id = "T4", .name = "Bea", .abbreviation = "BE"}),
       make_ref(Teacher{.id = "T5", .name = "Ciro", .abbreviation = "CI"})};
  write_table(r, "teachers");
  // After the two deletions the example moves from row 3 to 2, T2 from 4 to 3, T9 from 5 to 4, the
  // nameless id from 7 to 5, and the new rows from 8 and 9 to 6 and 7. Rows must go from the
  // bottom up: deleting row 2 first would make T3's row number 6 point at the row below it.
  EXPECT_EQ(ids(sheet), (std::vector<std::string>{example, "T2", "T9", "", "T4", "T5"}));
  EXPECT_EQ(text(sheet, 5, col("teachers", "name")), "no id either");
  // A row holding only the user's own columns counts as empty: the first new record lands there.
  EXPECT_EQ(text(sheet, 6, 20), "a memo beside the table");
}

// An availability entry has no id to pair it by, so a row keeps its place only while the very
// object read from it is still in the list. An equal copy counts as one entry removed and one
// added.
TEST(SaveTable, AvailabilityRowsArePairedOnlyByIdentity) {
  Book b("es");
  b.row("availability", 2, {{"entity_type", S("Docente")}, {"entity_id", S("T1")}, {"day", S("Lunes")},
                            {"period_id", S("P1")}});
  // English and Spanish words share this row. Its record stays the same object, so the row is not
  // rewritten.
  b.row("availability", 3, {{"entity_type", S("teacher")}, {"entity_id", S("T2")}, {"day", S("martes")},
                            {"period_id", S("*")}});
  io::LoadResult r = b.load();
  ASSERT_EQ(r.source.language, "es");
  ASSERT_EQ(r.data.availability.size(), 2u);
  xlsx::Sheet& sheet = *r.book->find_sheet(b.title("availability"));

  // The first entry replaced by an equal copy, and a level-wide blocked slot added.
  auto& a = r.data.availability;
  // From here on row 2 has no record of its own: it is deleted, and the copy is written below the
  // others.
  a[0] = make_ref(Availability(*a[0]));
  a.push_back(make_ref(Availability{.entity_type = EntityType::LEVEL, .entity_id = "primary", .day = "*",
                                    .period_id = "*"}));
  write_table(r, "availability");
  const std::uint32_t entity_id = col("availability", "entity_id");
  // Three entries under the header. T2 moved up from row 3 to 2, the copy of T1 landed in row 3
  // and the new level entry in row 4.
  ASSERT_EQ(sheet.extent().last_row, 4u);
  EXPECT_EQ(text(sheet, 2, entity_id), "T2");
  EXPECT_EQ(text(sheet, 3, entity_id), "T1");
  // New rows are written in the workbook's language, so the day held as "mon" comes out as its
  // Spanish word.
  EXPECT_EQ(text(sheet, 3, col("availability", "day")), aliases().enum_table("day").alias("mon", "es"));
  EXPECT_EQ(text(sheet, 4, entity_id), aliases().enum_table("level").alias("primary", "es"));
  // Shows that the Spanish word differs from the internal one; otherwise the check above would
  // also pass if the id were written untranslated.
  EXPECT_NE(text(sheet, 4, entity_id), "primary");
  EXPECT_EQ(text(sheet, 4, col("availability", "entity_type")),
            aliases().enum_table("entity_type").alias("level", "es"));
}

// A column the sheet lacks is created when a record has something to put there, and not merely
// because the schema knows it.
TEST(SaveTable, AMissingColumnIsAddedOnlyForAValueAndOnlyOnce) {
  Book b;
  xlsx::Sheet& teachers = b.sheet("teachers");
  const std::uint32_t notes = col("teachers", "notes");
  teachers.clear(1, notes);  // the header keeps its format, so the sheet still reaches this column
  b.row("teachers", 2, teacher("T1", "Ana", "AN")).row("teachers", 3, teacher("T2", "Luis", "LU"));
  io::LoadResult r = b.load();
  xlsx::Sheet& sheet = *r.book->find_sheet(b.title("teachers"));
  // Still counts the column whose header was cleared, so a new column goes to the right of it and
  // does not reuse the gap.
  const std::int64_t last_column = r.source.sheets.at("teachers").last_column;

  // T3 has no notes, so writing its row must neither add the column nor widen the sheet.
  r.data.teachers.push_back(make_ref(Teacher{.id = "T3", .name = "Eva", .abbreviation = "EV"}));
  io::WorkbookSource without = write_table(r, "teachers");
  EXPECT_FALSE(without.sheets.at("teachers").columns.contains("notes"));
  EXPECT_EQ(sheet.extent().last_column, static_cast<std::uint32_t>(last_column));

  // Two records need the same missing column; the first creates it and the second must find it
  // instead of adding another.
  r.data.teachers[0] = modified(r.data.teachers[0], [](Teacher& t) { t.notes = "part time"; });
  r.data.teachers[1] = modified(r.data.teachers[1], [](Teacher& t) { t.notes = "mornings"; });
  io::WorkbookSource with = write_table(r, "teachers");
  const io::SheetSource& s = with.sheets.at("teachers");
  const auto at = static_cast<std::uint32_t>(last_column + 1);
  // The provenance has to learn the new column's position and header, since later writes look the
  // column up there.
  EXPECT_EQ(s.columns.at("notes"), at);
  EXPECT_EQ(s.last_column, last_column + 1);
  EXPECT_EQ(s.headers.at("notes"), aliases().column_table("teachers").alias("notes", "en"));
  EXPECT_EQ(text(sheet, 1, at), s.headers.at("notes"));
  EXPECT_EQ(text(sheet, 2, at), "part time");
  EXPECT_EQ(text(sheet, 3, at), "mornings");
  EXPECT_EQ(sheet.extent().last_column, at);
  EXPECT_FALSE(r.source.sheets.at("teachers").columns.contains("notes"));  // the reading is untouched
}

// The same rule as for columns: no records, no sheet. A workbook without a rooms sheet is not
// given an empty one just because it was saved.
TEST(SaveTable, AMissingSheetIsCreatedOnlyForRecords) {
  Book b;
  b.workbook().remove_sheet(b.sheet("rooms"));
  io::LoadResult r = b.load();
  ASSERT_FALSE(r.source.sheets.contains("rooms"));
  io::WorkbookSource none = write_table(r, "rooms");
  EXPECT_FALSE(none.sheets.contains("rooms"));
  EXPECT_FALSE(r.book->find_sheet(b.title("rooms")));

  r.data.rooms = {make_ref(Room{.id = "R1", .name = "Lab", .abbreviation = "LB", .room_type = RoomType::LAB}),
                  make_ref(Room{.id = "R2", .name = "Gym", .abbreviation = "GY", .simultaneous_groups = 2})};
  io::WorkbookSource made = write_table(r, "rooms");
  xlsx::Sheet* sheet = r.book->find_sheet(b.title("rooms"));
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(made.sheets.contains("rooms"));
  // A sheet made from nothing gets all columns of the schema, unlike an existing sheet, which
  // gains just the column a value needs.
  EXPECT_EQ(made.sheets.at("rooms").columns.size(), schema::sheet("rooms").columns.size());
  EXPECT_EQ(ids(*sheet), (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(text(*sheet, 2, col("rooms", "type")), aliases().enum_table("room_type").alias("lab", "en"));
  EXPECT_EQ(sheet->value(3, col("rooms", "simultaneous_groups")), I(2));
}

// ---- settings sheet ----------------------------------------------------------------------------

TEST(SaveConfig, WritesOnlyChangedValuesAndAddsRowsForNewKeys) {
  // The settings sheet holds one key per row, so the writer works by key: it changes the value
  // beside a known key and adds a row for a key that had none.
  Book b = plain_school();
  b.setting("city", S("Antigua")).setting("motto", S("Learn"));
  io::LoadResult r = b.load();
  xlsx::Sheet& sheet = *r.book->find_sheet(b.title("config"));
  // Rows are taken from the provenance, because the order of the keys in the sheet is not fixed.
  const std::uint32_t city_row = static_cast<std::uint32_t>(r.source.config.rows.at("city"));
  const std::int64_t last = r.source.sheets.at("config").last_row;

  // Unchanged: nothing written, also for days written in another language.
  SchoolConfig config = r.data.config;
  // Loading puts these limits into the meta, while the writer expects them in the config. Without
  // the copies they would look removed, and their cells would be cleared.
  config.max_periods_day = r.data.meta.global_max_periods_day;
  config.max_gaps_day = r.data.meta.global_max_gaps_day;
  config.max_section_gaps = r.data.meta.global_max_section_gaps;
  // The same copy serves both saves, so the second starts from what the first left behind.
  io::WorkbookSource source = r.source;
  io::save_config(*r.book, source, config, aliases());
  EXPECT_FALSE(r.book->modified());

  config.motto = "";                // held empty: the row stays, its value is cleared
  config.max_section_gaps.reset();  // 0 and absent differ for whole numbers
  config.solver_attempts = 3;       // no row yet: one below the last key, named in English
  config.country = "gt";
  io::save_config(*r.book, source, config, aliases());
  // Uses the row numbers of the first reading. They stay right because clearing a value does not
  // remove its row.
  const auto row_of = [&](const char* key) { return static_cast<std::uint32_t>(r.source.config.rows.at(key)); };
  EXPECT_EQ(text(sheet, city_row, 2), "Antigua");
  EXPECT_TRUE(xlsx::is_empty_value(sheet.value(row_of("motto"), 2)));
  EXPECT_FALSE(xlsx::is_empty_value(sheet.value(row_of("motto"), 1)));
  EXPECT_TRUE(xlsx::is_empty_value(sheet.value(row_of("max_section_gaps"), 2)));
  EXPECT_EQ(text(sheet, row_of("school_days"), 2), "Lunes, Tue");
  // The country lands first although it was set last: new rows follow the schema's order. If the
  // last key was in row n, the country goes to n + 1 and the solver attempts to n + 2, the new end
  // of the sheet.
  const auto next = static_cast<std::uint32_t>(last + 1);
  EXPECT_EQ(text(sheet, next, 1), aliases().config_keys.alias("country", "en"));
  EXPECT_EQ(text(sheet, next, 2), aliases().enum_table("country").alias("gt", "en"));
  EXPECT_EQ(text(sheet, next + 1, 1), aliases().config_keys.alias("solver_attempts", "en"));  // schema order
  EXPECT_EQ(sheet.value(next + 1, 2), I(3));
  EXPECT_EQ(sheet.extent().last_row, next + 1);
}

// Without a settings sheet there is no stored text to follow, so title, headers, keys and values
// all come from the Spanish names.
TEST(SaveConfig, AMissingSheetIsCreatedInTheWorkbooksLanguage) {
  Book b("es");
  b.workbook().remove_sheet(b.sheet("config"));
  io::LoadResult r = b.load();
  ASSERT_EQ(r.source.language, "es");
  r.data.config.school_name = "Escuela";
  // Only the name and the days get rows, as the list of ids below shows: a setting without a value
  // does not appear in a new sheet.
  r.data.config.school_days = {"mon", "fri"};
  io::WorkbookSource source = r.source;
  io::save_config(*r.book, source, r.data.config, aliases());
  xlsx::Sheet* sheet = r.book->find_sheet(aliases().sheets.alias("config", "es"));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(text(*sheet, 1, 1), aliases().column_table("config").alias("key", "es"));
  EXPECT_EQ(text(*sheet, 1, 2), aliases().column_table("config").alias("value", "es"));
  EXPECT_EQ(ids(*sheet), (std::vector<std::string>{aliases().config_keys.alias("school_name", "es"),
                                                   aliases().config_keys.alias("school_days", "es")}));
  EXPECT_EQ(text(*sheet, 2, 2), "Escuela");
  EXPECT_EQ(text(*sheet, 3, 2), excel_values::format_day_list({"mon", "fri"}, aliases(), "es"));
}

// ---- meta, solved grid and logo ------------------------------------------------------------------

TEST(SaveReserved, MetaEntriesComeInTheirOrderWithUnknownKeysKeptAndOldLimitsDropped) {
  // Checks the list of meta entries before it goes into a sheet: the schema's keys in their fixed
  // order, then the guide's entries, then keys the program does not know.
  Book b;
  // Three further rows: a key of another program, which must survive, an old limit, which must
  // not, and a guide entry that the data will override.
  xlsx::Sheet& meta = *b.workbook().find_sheet(schema::META_SHEET);
  meta.set_value(5, 1, S("another_program"));
  meta.set_value(5, 2, I(7));
  meta.set_value(6, 1, S("global_max_periods_day"));
  meta.set_value(6, 2, I(5));
  meta.set_value(7, 1, S("guide_mode"));
  meta.set_value(7, 2, S("tour"));
  io::LoadResult r = b.load();
  ProjectMeta& m = r.data.meta;
  // The emptied guide_mode must not come back from the row read above; guide_step is new and is
  // added.
  m.guide = {{"guide_mode", ""}, {"guide_step", "3"}};
  m.soft_weights.erase("soft_03");
  m.print_options.erase("print_teacher_contact");
  m.print_options["print_logo"] = false;

  const auto entries = io::meta_entries(r.data, r.source);
  std::vector<std::string> keys;
  for (const auto& [key, value] : entries) keys.push_back(key);
  std::vector<std::string> expected(schema::META_KEYS.begin(), schema::META_KEYS.end());
  expected.insert(expected.end(), {"guide_step", "another_program"});
  EXPECT_EQ(keys, expected);
  // Meant for keys the list holds, since the result of the search is dereferenced directly. The
  // comparison of the keys above shows which ones those are.
  const auto value_of = [&](const std::string& key) {
    return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; })->second;
  };
  EXPECT_EQ(value_of("workbook_language"), S("en"));
  EXPECT_EQ(value_of("seed"), V{});
  // Flags are stored as the words "true" and "false", while weights stay numbers. A weight missing
  // from the data keeps its key with an empty value, and a missing print option is written with
  // its default.
  EXPECT_EQ(value_of("seed_locked"), S("false"));
  EXPECT_EQ(value_of("weight_soft_03"), V{});
  EXPECT_EQ(value_of("weight_soft_04"), I(75));
  EXPECT_EQ(value_of("print_logo"), S("false"));
  EXPECT_EQ(value_of("print_teacher_contact"), S("false"));  // its default
  EXPECT_EQ(value_of("print_footer"), S("true"));
  EXPECT_EQ(value_of("another_program"), I(7));
}

// A timetable read from columns in another order is written back whole, and the file read again
// gives every placement: a header right of the written ones that names one of their columns (in
// any capitals) goes, so the sheet never names a column twice.
TEST(SaveReserved, AGridReadFromOtherColumnsIsWrittenBackWhole) {
  // The writer puts the day in column 2 and the period in column 3; this sheet has the period in
  // column 2 and the day in column 9. Writing only changed cells would mix the two layouts.
  Book b;
  xlsx::Sheet& sheet = *b.workbook().find_sheet(schema::GRID_SHEET);
  // "Day" with a capital still names the day column. Left in place after the save, it would be a
  // second one beside the written "day". The repeated "note" belongs to no field of the placement.
  const std::vector<V> header{S("block_id"), S("start_period_id"), S("room_id"), S("aux_room_id"), S("pinned"),
                              S("origin"),   S("note"),            S("note"),    S("Day"),         S("displaced")};
  for (std::uint32_t c = 0; c < header.size(); ++c) sheet.set_value(1, c + 1, header[c]);
  const std::vector<std::vector<V>> rows{{S("L1#1"), S("P1"), S("R1"), S(""), S("true"), S("manual"), S(""), S(""), S("mon"), S("")},
                                         {S("L1#2"), S("P2"), S("R1"), S(""), S(""), S(""), S(""), S(""), S("tue"), S("true")}};
  for (std::uint32_t r = 0; r < rows.size(); ++r)
    for (std::uint32_t c = 0; c < rows[r].size(); ++c) sheet.set_value(r + 2, c + 1, rows[r][c]);
  io::LoadResult r = b.load();
  ASSERT_EQ(r.data.placements.size(), 2u);
  test_support::TempDir dir;
  const io::LoadResult saved = io::save_workbook(r, dir / "out.xlsx", {.make_backup = false});
  const io::LoadResult again = io::load_workbook(dir / "out.xlsx", &aliases());
  ASSERT_EQ(again.data.placements.size(), 2u);
  // Compares the records and not the references, as a second reading makes new objects.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(*again.data.placements[i], *r.data.placements[i]) << i;
  // Saved again, still whole.
  const io::LoadResult twice = io::save_workbook(again, dir / "twice.xlsx", {.make_backup = false});
  EXPECT_EQ(twice.data.placements.size(), 2u);
}

// The order is by block, then day, then period, each as plain text. "L1#10" comes before "L1#2"
// because '1' sorts before '2', and "fri" comes before "wed" although it is later in the week.
TEST(SaveReserved, GridRowsAreInPlainTextOrderAndTheSheetsAreHiddenAgain) {
  Book b;
  io::LoadResult r = b.load();
  xlsx::Sheet& grid = *r.book->find_sheet(schema::GRID_SHEET);
  // Shown on purpose, so that the Hidden state checked below can only come from the writer.
  r.book->set_sheet_state(grid, xlsx::SheetState::Visible);
  const auto place = [](const char* block, const char* day, const char* period) {
    return make_ref(Placement{.block_id = block, .day = day, .period_id = period, .room_id = "R1"});
  };
  r.data.placements = {place("L1#2", "mon", "P1"), place("L1#10", "tue", "P1"), place("L1#3", "wed", "P2"),
                       place("L1#3", "fri", "P1"), place("L1#3", "fri", "P10")};
  io::save_reserved(*r.book, r.data, r.source);
  EXPECT_EQ(grid.state(), xlsx::SheetState::Hidden);
  EXPECT_EQ(ids(grid), (std::vector<std::string>{"L1#10", "L1#2", "L1#3", "L1#3", "L1#3"}));
  EXPECT_EQ(text(grid, 4, 2), "fri");
  EXPECT_EQ(text(grid, 5, 3), "P10");
  EXPECT_EQ(text(grid, 6, 2), "wed");

  // With no placements left the old rows must go, or a discarded timetable would return at the
  // next load. The header row stays.
  r.data.placements.clear();
  io::save_reserved(*r.book, r.data, r.source);
  EXPECT_EQ(grid.extent().last_row, 1u);
  for (std::uint32_t c = 1; c <= schema::GRID_COLUMNS.size(); ++c) EXPECT_EQ(text(grid, 1, c), schema::GRID_COLUMNS[c - 1]);
}

// Fills the meta and two placements with values that are easily lost, saves them and compares both
// the returned reading and a fresh one.
TEST(SaveReserved, MetaAndGridWrittenBySavingReadBackIdentically) {
  Book b = plain_school();
  io::LoadResult r = b.load();
  ProjectMeta& m = r.data.meta;
  m.seed = 1234567890;
  m.seed_locked = true;
  m.input_hash = r.source.current_hash;
  m.solved_at = "2026-12-01T10:15:00";
  // A weight of 0 must come back as 0 and not as a missing weight.
  m.soft_weights = {{"soft_01", 10}, {"soft_02", 0}, {"soft_03", 60}, {"soft_04", 100}};
  m.quality_score = 87.5;
  m.print_options["print_motto"] = false;
  m.print_options["print_teacher_contact"] = true;
  m.guide = {{"guide_mode", "tour"}, {"guide_step", "4"}, {"guide_flags", "a,b"}, {"guide_passed", "1,2,3"}};
  // This limit has no entry of its own among the meta rows; it travels through the settings sheet
  // and is put back into the meta on loading.
  m.global_max_consecutive_gaps = 2;
  // Given out of order on purpose: L1#2 stands first here but is sorted behind L1#1 in the sheet,
  // so the checks below compare the indexes crosswise.
  r.data.placements = {
      make_ref(Placement{.block_id = "L1#2", .day = "tue", .period_id = "P1", .room_id = "R1", .displaced = true}),
      make_ref(Placement{.block_id = "L1#1", .day = "mon", .period_id = "P1", .room_id = "R1", .aux_room_id = "R2",
                         .pinned = true, .origin = Origin::MANUAL}),
  };
  test_support::TempDir dir;
  const io::LoadResult saved = io::save_workbook(r, dir / "out.xlsx", {.make_backup = false});
  const io::LoadResult again = io::load_workbook(dir / "out.xlsx", &aliases());
  for (const io::LoadResult* back : {&saved, &again}) {
    EXPECT_EQ(back->data.meta.seed, m.seed);
    EXPECT_EQ(back->data.meta.input_hash, m.input_hash);
    EXPECT_EQ(back->data.meta.soft_weights, m.soft_weights);
    EXPECT_EQ(back->data.meta.print_options, m.print_options);
    EXPECT_EQ(back->data.meta.guide, m.guide);
    EXPECT_EQ(back->data.meta.quality_score, 87.5);
    // Saving sets three fields itself: the schema version, the language and the program version.
    // The last is taken from the result because the test does not know it, and is checked below
    // not to be empty.
    ProjectMeta expected = m;
    expected.schema_version = schema::SCHEMA_VERSION;
    expected.workbook_language = "en";
    expected.app_version = back->data.meta.app_version;
    EXPECT_EQ(back->data.meta, expected);
    ASSERT_EQ(back->data.placements.size(), 2u);
    EXPECT_EQ(*back->data.placements[0], *r.data.placements[1]);
    EXPECT_EQ(*back->data.placements[1], *r.data.placements[0]);
  }
  EXPECT_FALSE(again.data.meta.app_version.empty());
}

// One plain colour; different sizes and red values keep the pictures of a test apart.
image::Rgba picture(int width, int height, std::uint8_t red) { return image::Rgba(width, height, {red, 90, 200, 255}); }

std::vector<std::uint8_t> png_bytes(const std::string& png) { return {png.begin(), png.end()}; }

// Takes one logo through storing, an unchanged save, a replacement and a removal. Rows of other
// assets in the same sheet must outlive all of it.
TEST(SaveAssets, TheLogoIsStoredReplacedAndRemovedAmongOtherAssets) {
  Book b;
  test_support::TempDir dir;
  io::LoadResult r = b.load();
  // No logo and no assets sheet: nothing happens.
  io::save_assets(*r.book, r.data, r.source, aliases());
  EXPECT_FALSE(r.book->modified());

  const std::string first = image::encode_png(picture(40, 20, 10), false);
  r.data.logo = png_bytes(first);
  const io::LoadResult with_logo = io::save_workbook(r, dir / "logo.xlsx", {.make_backup = false});
  // Without this stop the dereference below would act on an empty logo. The comparison is of
  // decoded pixels, so the stored PNG need not match byte for byte.
  ASSERT_TRUE(with_logo.data.logo);
  EXPECT_EQ(image::decode(std::string(with_logo.data.logo->begin(), with_logo.data.logo->end())),
            picture(40, 20, 10));

  // Another program's asset sits among the logo's rows.
  {
    // Edits the saved file directly, the way another program would, and leaves the sheet visible
    // to see whether the next write hides it again.
    auto book = xlsx::Workbook::open(dir / "logo.xlsx");
    xlsx::Sheet& sheet = *book->find_sheet(schema::ASSETS_SHEET);
    book->set_sheet_state(sheet, xlsx::SheetState::Visible);
    sheet.set_value(sheet.extent().last_row + 1, 1, S("stamp"));
    book->save(dir / "logo.xlsx");
  }
  io::LoadResult loaded = io::load_workbook(dir / "logo.xlsx", &aliases());
  // Unchanged: no row changes, the sheet is hidden again.
  io::save_assets(*loaded.book, loaded.data, loaded.source, aliases());
  xlsx::Sheet& sheet = *loaded.book->find_sheet(schema::ASSETS_SHEET);
  EXPECT_EQ(sheet.state(), xlsx::SheetState::Hidden);
  // Taken before the logo changes; the counts at the end show that this unchanged write neither
  // lost nor doubled a row.
  const std::vector<std::string> rows_before = ids(sheet);

  // Both saves below start from the same reading of logo.xlsx and write to other files, so the
  // removal does not build on the replacement.
  loaded.data.logo = png_bytes(image::encode_png(picture(30, 30, 200), false));
  const io::LoadResult replaced = io::save_workbook(loaded, dir / "replaced.xlsx", {.make_backup = false});
  EXPECT_EQ(image::decode(std::string(replaced.data.logo->begin(), replaced.data.logo->end())),
            picture(30, 30, 200));

  loaded.data.logo.reset();
  const io::LoadResult removed = io::save_workbook(loaded, dir / "removed.xlsx", {.make_backup = false});
  EXPECT_FALSE(removed.data.logo);
  // A removed logo must read as absent. Leftover rows could instead read as a damaged one.
  EXPECT_FALSE(removed.source.logo_damaged);
  auto book = xlsx::Workbook::open(dir / "removed.xlsx");
  xlsx::Sheet& left = *book->find_sheet(schema::ASSETS_SHEET);
  // Deleting the logo's rows closes the gap: the stamp is the only row left, directly below the
  // header.
  EXPECT_EQ(ids(left), (std::vector<std::string>{"stamp"}));
  EXPECT_EQ(text(left, 1, 1), "asset");
  EXPECT_EQ(std::count(rows_before.begin(), rows_before.end(), "stamp"), 1);
  EXPECT_EQ(std::count(rows_before.begin(), rows_before.end(), "logo"), 2);  // description and one part
}

// ---- saving and creating -------------------------------------------------------------------------

TEST(SaveWorkbook, LoadSaveLoadGivesTheSameSchoolAndHash) {
  // A save and a load must be neutral: the same data, the same hash and the same provenance, also
  // when the reading returned by one save is the start of the next.
  Book b = plain_school();
  // The lower-case "ma" matches subject S1 by its abbreviation MA. The record holds the id, which
  // is what the last load has to return.
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")},
                        {"subjects_taught", S("ma")}});  // an abbreviation: stored as the subject's id
  io::LoadResult r = b.load();
  test_support::TempDir dir;
  const io::LoadResult saved = io::save_workbook(r, dir / "once.xlsx", {.make_backup = false});
  EXPECT_EQ(saved.data, r.data);
  EXPECT_EQ(saved.source.current_hash, r.source.current_hash);
  EXPECT_EQ(saved.source.path, dir / "once.xlsx");
  const io::LoadResult twice = io::save_workbook(saved, dir / "twice.xlsx", {.make_backup = false});
  const io::LoadResult again = io::load_workbook(dir / "twice.xlsx", &aliases());
  EXPECT_EQ(again.data, r.data);
  EXPECT_EQ(again.source.current_hash, r.source.current_hash);
  // The provenance a save returns must equal that of a fresh load, otherwise a further save from
  // it would write to the wrong cells.
  EXPECT_EQ(again.source.sheets, twice.source.sheets);
  EXPECT_EQ(again.data.teachers[1]->subjects_taught, (std::vector<std::string>{"S1"}));

  // A workbook the program saved is already in line with its reading: the writers change nothing,
  // hidden sheets included.
  io::WorkbookSource source = again.source;
  // As in the settings test, the limits move from the meta to the config, so that the writer sees
  // them as unchanged.
  SchoolConfig config = again.data.config;
  config.max_periods_day = again.data.meta.global_max_periods_day;
  config.max_gaps_day = again.data.meta.global_max_gaps_day;
  config.max_section_gaps = again.data.meta.global_max_section_gaps;
  io::save_config(*again.book, source, config, aliases());
  for (const auto key : schema::TABLE_SHEETS)
    io::save_table(*again.book, again.data, source, schema::sheet(key), aliases());
  io::save_reserved(*again.book, again.data, source);
  io::save_assets(*again.book, again.data, source, aliases());
  EXPECT_FALSE(again.book->modified());
}

// Follows three saves: to a new file, over that file, and into the file read. A backup is made
// when a file is replaced, so the folder holds none, then one, then two.
TEST(SaveWorkbook, SavingElsewhereLeavesTheFileReadAndBacksUpTheTarget) {
  Book b = plain_school();
  io::LoadResult r = b.load();
  const std::string original = test_support::read_file(b.path());
  test_support::TempDir dir;
  const fs::path target = dir / "copy.pelantro.xlsx", backups = dir / "backups";
  r.data.config.city = "Quetzaltenango";
  // An own backup folder keeps the count below free of files from elsewhere.
  io::SaveWorkbookOptions options{.backups_dir = backups};
  io::save_workbook(r, target, options);
  EXPECT_FALSE(fs::exists(backups));  // nothing was replaced
  EXPECT_EQ(test_support::read_file(b.path()), original);
  const io::LoadResult copy = io::save_workbook(r, target, options);
  EXPECT_EQ(copy.data.config.city, "Quetzaltenango");
  ASSERT_TRUE(fs::exists(backups));
  ASSERT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 1);
  // The backup takes its name from the file it replaces, here starting with "copy_"; rfind with
  // position 0 tests just the beginning.
  EXPECT_EQ(fs::directory_iterator(backups)->path().filename().string().rfind("copy_", 0), 0u);
  EXPECT_EQ(test_support::read_file(b.path()), original);

  // Into the file read, with the limits of the meta on the settings sheet; the data's own settings
  // stay as they were.
  r.data.meta.global_max_periods_day = 8;
  r.data.meta.global_max_consecutive_gaps = 2;
  // Without a target the save goes back to the path the reading came from.
  const io::LoadResult same = io::save_workbook(r, std::nullopt, {.backups_dir = backups});
  // The limits are carried to the settings sheet on the way out, and the caller's data must not
  // show it: its config still has no limit after the save, while the sheet holds 8.
  EXPECT_FALSE(r.data.config.max_periods_day);
  EXPECT_EQ(same.source.path, b.path());
  EXPECT_EQ(same.data.meta.global_max_periods_day, 8);
  EXPECT_EQ(same.data.meta.global_max_consecutive_gaps, 2);
  EXPECT_EQ(same.source.config.values.at("max_periods_day"), FieldValue{std::int64_t{8}});
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 2);
}

// A reading whose texts are more than a save may write is refused before anything is copied or
// written, with a key that names the file and the sizes, in both languages; a bound it meets saves.
TEST(SaveWorkbook, TextsOverTheBoundAreRefusedBeforeAnythingIsWritten) {
  // The bound covers the texts of the whole workbook. The check has to come before the backup and
  // the write, so that a refusal leaves no trace on disk.
  Book b = plain_school();
  // 100 names of 30 000 letters in no pattern (a cell holds at most 32 767): 2.9 MB of text.
  std::uint32_t seed = 7;
  // Rows 3 to 102 give the 100 names, below the one teacher of the plain school in row 2.
  for (std::uint32_t row = 3; row < 103; ++row) {
    std::string name(30'000, 'a');
    // A small generator with a fixed start value, so each run builds the same letters. The
    // multiplication wraps around, which is well defined for unsigned numbers.
    for (char& c : name) c = static_cast<char>('a' + (seed = seed * 1103515245u + 12345u) / 65536u % 26u);
    b.row("teachers", row, {{"teacher_id", V{"T" + std::to_string(row)}}, {"name", V{std::move(name)}}});
  }
  io::LoadResult r = b.load();
  const std::string original = test_support::read_file(b.path());
  test_support::TempDir dir;
  io::SaveWorkbookOptions options{.backups_dir = dir / "backups"};
  options.max_text_bytes = 2u << 20;
  // Tried in place and to another file, because the message must name the file being written and
  // not the one read.
  for (const std::optional<fs::path>& target : {std::optional<fs::path>{}, std::optional<fs::path>{dir / "copy.xlsx"}}) {
    try {
      io::save_workbook(r, target, options);
      ADD_FAILURE() << "the save was not refused";
    } catch (const io::WorkbookError& e) {
      EXPECT_EQ(e.message_key, "error.save_too_large");
      const std::string file = (target ? *target : b.path()).filename().string();
      // The figures say what is so: the size to the tenth below (never rounded up), the bytes over.
      const std::size_t held = io::held_text_bytes(r.source);
      const std::size_t over = held - (2u << 20);
      // Integer division rounds down: 3,000,000 bytes times 10 divided by 1,048,576 gives 28,
      // shown as 2.8 MB. Over 2,097,152 that would be 902,848 bytes too many; the school's other
      // texts add a little to both.
      const std::size_t tenths = held * 10 / (1u << 20);
      ASSERT_EQ(tenths, 28u);
      // Adding 1000 and dropping the first digit keeps leading zeros: a rest of 48 becomes "1048"
      // and then "048".
      const std::string grouped = std::to_string(over / 1000) + "," + std::to_string(over % 1000 + 1000).substr(1);
      // The grouping above handles exactly one separator, so it holds only for four to six digits.
      ASSERT_TRUE(over >= 1000 && over < 1'000'000) << over;
      EXPECT_EQ(i18n::translate("en", e.message_key, e.params),
                "The workbook \"" + file + "\" was not saved: the texts of its sheets take 2.8 MB, " + grouped +
                    " bytes more than the 2 MB a save can write. Nothing was changed on disk. Shorten the longest "
                    "texts (names, notes) and save again.");
      std::string es_grouped = grouped;
      // Spanish groups digits with a no-break space, as the comma is its decimal sign.
      es_grouped.replace(es_grouped.find(','), 1, "\u00a0");
      EXPECT_EQ(i18n::translate("es", e.message_key, e.params),
                "El libro «" + file + "» no se guardó: los textos de sus hojas ocupan 2,8 MB, " + es_grouped +
                    " bytes más de los 2 MB que puede escribir un guardado. No se cambió nada en el disco. Acorte los "
                    "textos más largos (nombres, notas) y guarde de nuevo.");
    }
  }
  EXPECT_EQ(test_support::read_file(b.path()), original);
  EXPECT_FALSE(fs::exists(dir / "copy.xlsx"));
  EXPECT_FALSE(fs::exists(dir / "backups"));
  // 4,194,304 bytes are enough for these texts, so the same reading, refused twice, now saves in
  // full.
  options.max_text_bytes = 4u << 20;
  EXPECT_EQ(io::save_workbook(r, dir / "copy.xlsx", options).data, r.data);

  // The settings sheet's texts count as well as the tables'.
  Book named = plain_school();
  named.setting("school_name", V{std::string(20'000, 's')});
  // The two schools differ only in the name, so the sums differ by exactly 20,000 bytes minus the
  // 11 of "Escuela Uno".
  EXPECT_EQ(io::held_text_bytes(named.load().source),
            io::held_text_bytes(plain_school().load().source) - std::string("Escuela Uno").size() + 20'000);
}

// Pending edits are corrections not yet in the file. Loading applies them to the reading and
// saving applies them to the file, so both calls must be given the same list.
TEST(SaveWorkbook, PendingEditsAreAppliedFirstAndNothingIsWrittenTwice) {
  Book b = plain_school();
  io::LoadResult first = b.load();
  const std::string title = b.title("teachers");
  // One edit of each kind: a new row 3 for T2 with its first three columns, a new name for T1 and
  // the removal of the first availability entry.
  const std::vector<RawEdit> edits{
      {std::string(workbook_fixes::SET_ROW), title, 3,
       0, workbook_fixes::RowCells{{1, S("T2")}, {2, S("Luis")}, {3, S("LU")}}},
      {std::string(workbook_fixes::SET_CELL), title, 2, col("teachers", "name"), S("Ana María")},
      {std::string(workbook_fixes::DELETE_ROW), b.title("availability"), 2},
  };
  io::LoadResult r = io::load_workbook(b.path(), &aliases(), edits);
  ASSERT_EQ(r.data.teachers.size(), 2u);
  // T3 belongs below T2, whose row exists only through the edit. If the edits came after the
  // records, both would claim row 3.
  r.data.teachers.push_back(make_ref(Teacher{.id = "T3", .name = "Eva", .abbreviation = "EV"}));
  test_support::TempDir dir;
  const io::LoadResult saved = io::save_workbook(r, dir / "out.xlsx", {.make_backup = false, .edits = edits});
  std::vector<std::string> names;
  for (const auto& t : saved.data.teachers) names.push_back(t->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Ana María", "Luis", "Eva"}));
  EXPECT_EQ(saved.data.availability.size(), 1u);
  auto book = xlsx::Workbook::open(dir / "out.xlsx");
  // T2 must appear once: it is in the edits and also among the records read with them.
  EXPECT_EQ(ids(*book->find_sheet(title)), (std::vector<std::string>{"T1", "T2", "T3"}));
  // The earlier reading knows nothing of the edits.
  EXPECT_EQ(first.data.teachers.size(), 1u);
}

TEST(SaveWorkbook, AFailedSaveLeavesTheFileAndTheReadingSoItCanBeRetried) {
  // The hook is shared by the whole process. Clearing it in a destructor also covers a test that
  // ends early, so that later saves don't fail with it.
  struct HookGuard {
    ~HookGuard() { sw::testing::set_fault_hook({}); }
  } guard;
  Book b;
  // The missing header and the missing sheet force the save to add a column and a sheet, the
  // changes that would show up in the provenance if a failed save leaked into the reading.
  b.sheet("teachers").clear(1, col("teachers", "notes"));
  b.workbook().remove_sheet(b.sheet("rooms"));
  b.row("teachers", 2, teacher("T1", "Ana", "AN"));
  io::LoadResult r = b.load();
  r.data.teachers[0] = modified(r.data.teachers[0], [](Teacher& t) { t.notes = "new column"; });
  r.data.rooms.push_back(make_ref(Room{.id = "R1", .name = "Lab", .abbreviation = "LB"}));
  const io::WorkbookSource before = r.source;
  const std::string original = test_support::read_file(b.path());

  // Fails at the rename, the step that would put the new file in place of the old one.
  sw::testing::set_fault_hook([](sw::testing::Step step) {
    if (step == sw::testing::Step::Rename) throw std::runtime_error("disk went away");
  });
  EXPECT_THROW(io::save_workbook(r, std::nullopt, {.make_backup = false}), std::runtime_error);
  EXPECT_EQ(test_support::read_file(b.path()), original);
  // Had the failed save already noted the new column here, the retry would look for it in a file
  // that does not have it.
  EXPECT_EQ(r.source, before);

  sw::testing::set_fault_hook({});
  const io::LoadResult saved = io::save_workbook(r, std::nullopt, {.make_backup = false});
  EXPECT_EQ(saved.data.teachers.at(0)->notes, "new column");
  EXPECT_EQ(saved.data.rooms.size(), 1u);
  const io::SheetSource& teachers = saved.source.sheets.at("teachers");
  // The column stands directly right of the old end, as on a first try, so the failed save used up
  // no position.
  EXPECT_EQ(teachers.columns.at("notes"), before.sheets.at("teachers").last_column + 1);
  EXPECT_EQ(teachers.unknown_headers, std::vector<std::string>{});
}

// Three different refusals: a suffix that cannot be opened, a logo that is no picture and a source
// file that is gone. None may change the file read or leave a target behind.
TEST(SaveWorkbook, RefusalsLeaveTheFileUntouched) {
  Book b;
  b.row("teachers", 2, teacher("T1", "Ana", "AN"));
  io::LoadResult r = b.load();
  const std::string original = test_support::read_file(b.path());
  test_support::TempDir dir;

  try {
    io::save_workbook(r, dir / "plan.ods", {.make_backup = false});
    ADD_FAILURE() << "saved under a suffix that cannot be opened";
  } catch (const io::WorkbookError& e) {
    EXPECT_EQ(e.message_key, "error.unsupported_format");
  }
  EXPECT_FALSE(fs::exists(dir / "plan.ods"));

  // The bytes are checked when saving and not when assigned, and the error is an AssetError and
  // not a WorkbookError, so a caller has to handle both.
  r.data.logo = std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  try {
    io::save_workbook(r, std::nullopt, {.make_backup = false});
    ADD_FAILURE() << "saved a logo that is no picture";
  } catch (const assets::AssetError& e) {
    EXPECT_EQ(e.message_key, "assets.not_an_image");
  }
  EXPECT_EQ(test_support::read_file(b.path()), original);

  // The reading is complete in memory and the target is another path, yet the save fails: it needs
  // the file the reading came from.
  io::LoadResult gone = io::load_workbook(b.path(), &aliases());
  fs::remove(b.path());
  try {
    io::save_workbook(gone, dir / "out.xlsx", {.make_backup = false});
    ADD_FAILURE() << "saved from a file that no longer exists";
  } catch (const io::WorkbookError& e) {
    EXPECT_EQ(e.message_key, "error.file_not_found");
  }
  EXPECT_FALSE(fs::exists(dir / "out.xlsx"));
}

// Creates a Spanish workbook from a school read out of an English one. The contents and the hash
// must be the same, since the language affects only titles and words in the cells.
TEST(CreateWorkbook, HoldsTheWholeSchoolInTheGivenLanguage) {
  Book b = plain_school();
  io::LoadResult source = b.load();
  // The deep copy keeps the reading as it was while logo, timetable and meta are added for the new
  // file.
  SchoolData data = source.data.deep_copy();
  data.logo = png_bytes(image::encode_png(picture(16, 16, 77), false));
  data.placements = {make_ref(Placement{.block_id = "L1#1", .day = "mon", .period_id = "P1", .room_id = "R1"})};
  data.meta.guide = {{"guide_step", "2"}};
  data.meta.seed = 99;

  test_support::TempDir dir;
  // Neither folder exists yet; creating the workbook has to make them.
  const fs::path path = dir / "new" / "deeper" / "Plan.pelantro.xlsx";
  // Points the data folder into the temporary one, so that the count at the end can see a backup
  // made there by mistake.
  test_support::ScopedEnv appdata("APPDATA", (dir / "appdata").string());
  const io::LoadResult made = io::create_workbook(data, path, "es", {.year = 2030, .aliases = &aliases()});
  const io::LoadResult read = io::load_workbook(path, &aliases());
  for (const io::LoadResult* r : {&made, &read}) {
    EXPECT_EQ(r->source.language, "es");
    EXPECT_EQ(r->data.meta.workbook_language, "es");
    EXPECT_EQ(r->data.teachers.size(), 1u);
    EXPECT_EQ(r->source.current_hash, source.source.current_hash);
    EXPECT_EQ(r->data.placements.size(), 1u);
    EXPECT_EQ(r->data.meta.guide, data.meta.guide);
    EXPECT_EQ(r->data.meta.seed, 99);
    EXPECT_TRUE(r->data.logo);
    EXPECT_EQ(r->data.config.school_name, "Escuela Uno");
    // The first lesson stands directly below the header, with no sample row before it.
    EXPECT_EQ(r->source.sheets.at("lessons").rows.at(0).number, 2);
  }
  SchoolData expected = data;
  // The logo is taken over from the result, so the comparison leaves its stored bytes out; that
  // one exists is checked above.
  expected.logo = read.data.logo;
  expected.meta.schema_version = read.data.meta.schema_version;
  expected.meta.workbook_language = "es";
  expected.meta.app_version = read.data.meta.app_version;
  EXPECT_EQ(read.data, expected);
  EXPECT_TRUE(read.book->find_sheet(aliases().sheets.alias("teachers", "es")));

  // Onto an existing file: replaced, without a backup.
  const io::LoadResult empty = io::create_workbook(SchoolData{}, path, "en", {.year = 2030});
  // The file held a whole school a moment ago, so finding no teachers shows it was replaced and
  // not added to.
  EXPECT_TRUE(empty.data.teachers.empty());
  EXPECT_EQ(empty.source.language, "en");
  std::size_t files = 0;  // no backup anywhere in the data folder
  // The iterator throws on a folder that does not exist, and without a backup the folder may never
  // have been made.
  if (fs::exists(dir / "appdata"))
    for (const auto& e : fs::recursive_directory_iterator(dir / "appdata")) files += e.is_regular_file();
  EXPECT_EQ(files, 0u);
  // Just the workbook itself: no temporary file remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace excel_io_write_test

namespace excel_io_write_test {

// A value longer than a cell may hold has to be shortened on loading, because it would otherwise
// block each later save, and a user could not easily find the cause in a hidden sheet.
TEST(SaveWorkbook, AHiddenValueNoCellCanHoldIsCutOnOpeningSoTheWorkbookSaves) {
  // Another program wrote a meta value of 40 000 characters; this layer would never write one.
  Book b;
  xlsx::Sheet& meta = *b.workbook().find_sheet(schema::META_SHEET);
  const std::uint32_t row = meta.extent().last_row + 1;
  meta.set_value(row, 1, S("notes"));
  meta.set_value(row, 2, S("PLACEHOLDER"));
  // The script patches the file on disk, so the marker must be saved first.
  b.workbook().save(b.path());
  // All entries are read before the same path is opened for writing, since that empties the file.
  // The marker becomes 40,000 letters of two bytes each.
  const auto grown = test_support::run_python(R"PY(
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    entries = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in entries:
        z.writestr(info, data.replace(b"PLACEHOLDER", "é".encode() * 40000))
)PY", {b.path().string()});
  ASSERT_EQ(grown.status, 0) << grown.err;

  const io::LoadResult opened = io::load_workbook(b.path(), &aliases());
  // The reading names the key that was cut, so the loss is not silent.
  EXPECT_EQ(opened.source.meta_cut, std::vector<std::string>{"notes"});
  const auto* kept = std::get_if<std::string>(opened.source.meta_raw.find("notes"));
  ASSERT_NE(kept, nullptr);
  // The limit counts characters and not bytes: with 32,767 of them the kept text takes 65,534
  // bytes, and no letter is cut in half.
  EXPECT_EQ(*kept, [] {
    std::string s;
    for (std::size_t i = 0; i < xlsx::MAX_CELL_TEXT; ++i) s += "é";
    return s;
  }());

  io::save_workbook(opened, std::nullopt, {.make_backup = false});
  const io::LoadResult again = io::load_workbook(b.path(), &aliases());
  // The shortened value fits, so the second load has nothing to cut and reads the same text.
  EXPECT_TRUE(again.source.meta_cut.empty());
  EXPECT_EQ(again.source.meta_raw.find("notes")->index(), opened.source.meta_raw.find("notes")->index());
  EXPECT_EQ(*std::get_if<std::string>(again.source.meta_raw.find("notes")), *kept);
}

}  // namespace excel_io_write_test

namespace excel_io_write_test {

// Bytes that are not UTF-8 must neither stop the load nor reach the saved file. They become
// U+FFFD, in sheet titles as well as in cells, and the reading notes that it happened.
TEST(SaveWorkbook, MalformedTextReadsAsReplacementCharactersAndSavesValid) {
  // Another program wrote bytes that are not UTF-8 into a sheet's title and into a cell.
  Book b;
  b.workbook().add_sheet("TITLEMARK");
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("CELLMARK")}, {"abbreviation", S("TA")}});
  b.workbook().save(b.path());
  // 0xFF occurs nowhere in UTF-8. 0xC3 and 0xE9 start longer sequences, but a space, a "t" or
  // markup follows. Each such byte gives one replacement character, and the character after it is
  // kept.
  const std::string patch = R"PY(
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    entries = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in entries:
        z.writestr(info, data.replace(b"TITLEMARK", b"Notes\xff").replace(b"CELLMARK", b"caf\xc3 \xe9t\xe9"))
)PY";
  ASSERT_EQ(test_support::run_python(patch, {b.path().string()}).status, 0);

  const io::LoadResult opened = io::load_workbook(b.path(), &aliases());
  EXPECT_TRUE(opened.source.text_replaced);
  EXPECT_NE(opened.book->find_sheet("Notes\xEF\xBF\xBD"), nullptr);
  ASSERT_EQ(opened.data.teachers.size(), 1u);
  EXPECT_EQ(opened.data.teachers[0]->name, "caf\xEF\xBF\xBD \xEF\xBF\xBDt\xEF\xBF\xBD");

  io::save_workbook(opened, std::nullopt, {.make_backup = false});
  // Python's decode is strict and raises on the first wrong byte, which shows as a status other
  // than 0.
  const auto check = test_support::run_python(R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if name.endswith((".xml", ".rels")):
            z.read(name).decode("utf-8")
)PY", {b.path().string()});
  EXPECT_EQ(check.status, 0) << check.err;
  // After the save U+FFFD is ordinary, valid text in the file, so a new load reports no
  // replacement.
  EXPECT_FALSE(io::load_workbook(b.path(), &aliases()).source.text_replaced);
}

}  // namespace excel_io_write_test

namespace excel_io_write_test {

// Character references to UTF-16 surrogates, as some writers make of a character beyond the first
// plane: a pair reads as its character, any other one as U+FFFD with the import check's warning at
// this very opening; a save after an edit of that sheet writes only UTF-8.
TEST(SaveWorkbook, SurrogateReferencesReadAsTheirCharacterOrAsReplacement) {
  // The bytes EF BF BD are U+FFFD in UTF-8, and the other four are U+1F600. The pair D83D DE00
  // means that character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
  const std::string replacement = "\xEF\xBF\xBD", grin = "\xF0\x9F\x98\x80";
  struct Case {
    const char* written;
    std::string read;
    bool replaced;
  };
  // A pair counts only in the right order and without a gap. Reversed, both halves are replaced
  // one by one; a first half followed by "A" is replaced and the "A" stays. Decimal and
  // hexadecimal references are treated alike.
  const Case cases[] = {
      {"&#55357;&#56832;", grin, false},
      {"x&#xD83D;&#xDE00;y", "x" + grin + "y", false},
      {"a&#xD800;b", "a" + replacement + "b", true},
      {"&#xDE00;&#xD83D;", replacement + replacement, true},
      {"&#xD83D;&#65;", replacement + "A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Book b;
    b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("CELLMARK")}, {"abbreviation", S("TA")}});
    // A second teacher, so that the later edit can change this sheet without touching the name
    // under test.
    b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}});
    b.workbook().save(b.path());
    const std::string patch = R"PY(
import sys, zipfile
path, text = sys.argv[1], sys.argv[2].encode()
with zipfile.ZipFile(path) as z:
    entries = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in entries:
        z.writestr(info, data.replace(b"CELLMARK", text))
)PY";
    // The script puts the reference into the XML as it stands, so the reader meets it as markup
    // and not as text.
    ASSERT_EQ(test_support::run_python(patch, {b.path().string(), c.written}).status, 0);

    io::LoadResult opened = io::load_workbook(b.path(), &aliases());
    EXPECT_EQ(opened.source.text_replaced, c.replaced);
    ASSERT_EQ(opened.data.teachers.size(), 2u);
    EXPECT_EQ(opened.data.teachers[0]->name, c.read);

    // Another cell of the sheet edited: the sheet is written anew.
    const auto& teachers = opened.source.sheets.at("teachers");
    // The title and the column come from the provenance, and row 3 is Luis.
    const std::vector<RawEdit> edits{RawEdit{std::string(workbook_fixes::SET_CELL), teachers.title, 3,
                                             teachers.columns.at("name"), V{std::string("Luisa")}}};
    io::LoadResult edited = io::load_workbook(b.path(), &aliases(), edits);
    // The edits go to the save as well, which applies them to the file before it writes.
    io::save_workbook(edited, std::nullopt, {.make_backup = false, .edits = edits});
    const auto check = test_support::run_python(R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if name.endswith((".xml", ".rels")):
            z.read(name).decode("utf-8")
)PY", {b.path().string()});
    EXPECT_EQ(check.status, 0) << check.err;
    const io::LoadResult again = io::load_workbook(b.path(), &aliases());
    EXPECT_FALSE(again.source.text_replaced);
    // The name came through a rewrite of its sheet unchanged, and in a form that no longer needs
    // replacing.
    EXPECT_EQ(again.data.teachers[0]->name, c.read);
    EXPECT_EQ(again.data.teachers[1]->name, "Luisa");
  }
}

}  // namespace excel_io_write_test
