// Reading a project workbook: workbooks are built here in memory (from the template's sheet
// builders, then filled cell by cell), saved and loaded.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/template.hpp"
#include "core/xlsx/errors.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/support/support.hpp"

namespace excel_io_read_test {

using namespace core;
using namespace workbook_fixture;
namespace io = core::excel_io;
namespace schema = core::excel_schema;
namespace fs = std::filesystem;
using excel_aliases::ExcelAliases;
using workbook_fixes::RawEdit;

// A small school: every sheet holds at least one row.
Book small_school() {
  Book b;
  b.setting("school_name", S("Escuela Uno")).setting("school_year", I(2026)).setting("school_days", S("Mon, tue;WED"));
  b.row("periods", 2, {{"period_id", S("P1")}, {"order", I(1)}, {"label", S("Period 1")}, {"start_time", S("07:00")},
                       {"end_time", S("07:45")}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  // A break needs no label; a time may be a fraction of a day; levels in any language.
  b.row("periods", 3, {{"period_id", S("P2")}, {"order", I(2)}, {"start_time", V{0.3229166666666667}},
                       {"end_time", S("8:00")}, {"is_break", V{true}}, {"applies_to", S("Primaria, primary")}});
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")},
                        {"subjects_taught", S("ma; S2, ma")}, {"max_gaps_day", I(0)}});
  b.row("teachers", 3, {{"teacher_id", I(42)}, {"name", S("Luis")}, {"abbreviation", S("LU")}});
  b.row("subjects", 2, {{"subject_id", S("S1")}, {"name", S("Maths")}, {"abbreviation", S("MA")},
                        {"color_hex", S("2e86de")}, {"cognitive_load", S("High")}});
  b.row("subjects", 3, {{"subject_id", S("S2")}, {"name", S("Science")}, {"abbreviation", S("SC")}});
  b.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("Standard")}});
  b.row("sections", 2, {{"section_id", S("G1")}, {"level", S("Primary")}, {"grade_name", S("First")},
                        {"section", S("A")}, {"homeroom_id", S("R1")}});
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("G1")}, {"subject_id", S("S1")},
                       {"weekly_periods", V{5.0}}, {"block_length", I(1)}, {"is_split", S("No")}});
  b.row("availability", 2, {{"entity_type", S("Teacher")}, {"entity_id", S("T1")}, {"day", S("Fri")},
                            {"period_id", S("P2")}});
  b.row("availability", 3, {{"entity_type", S("Level")}, {"entity_id", S("Primaria")}, {"day", S("*")},
                            {"period_id", S("*")}});
  b.row("availability", 4, {{"entity_type", S("Whole school")}, {"entity_id", S("whatever")}, {"day", S("Mon")},
                            {"period_id", S("P1")}});
  b.row("availability", 5, {{"entity_type", S("whole-SCHOOL")}, {"day", S("Tue")}, {"period_id", S("P1")}});
  return b;
}

template <class T>
Ref<T> entity_of(const io::RowSource& row) {
  const auto* ref = std::get_if<Ref<T>>(&row.entity);
  return ref ? *ref : nullptr;
}

std::vector<std::tuple<std::string, std::int64_t, std::string, std::string>> all_problems(const io::LoadResult& r) {
  std::vector<std::tuple<std::string, std::int64_t, std::string, std::string>> out;
  for (const auto& [key, kind] : r.source.config.problems)
    out.emplace_back("config", r.source.config.rows.find(key) ? r.source.config.rows.at(key) : 0, key, kind);
  for (const auto& [sheet, source] : r.source.sheets)
    for (const auto& row : source.rows)
      for (const auto& [column, kind] : row.problems) out.emplace_back(sheet, row.number, column, kind);
  return out;
}

TEST(LoadWorkbook, ReadsASmallSchoolWithEveryRowsRecord) {
  Book b = small_school();
  const io::LoadResult r = b.load();
  const SchoolData& d = r.data;
  EXPECT_TRUE(all_problems(r).empty());
  EXPECT_TRUE(r.source.config.ignored.empty());
  EXPECT_EQ(r.source.language, "en");
  EXPECT_TRUE(r.source.missing_sheets.empty());
  EXPECT_TRUE(io::is_timetable(r));
  ASSERT_TRUE(r.book);

  EXPECT_EQ(d.config.school_name, "Escuela Uno");
  EXPECT_EQ(d.config.school_year, "2026");  // a number cell, read as text
  EXPECT_EQ(d.config.school_days, (std::vector<std::string>{"mon", "tue", "wed"}));

  ASSERT_EQ(d.periods.size(), 2u);
  EXPECT_EQ(*d.periods[1], (Period{.id = "P2", .order = 2, .label = "", .start_time = "07:45", .end_time = "08:00",
                                   .is_break = true, .applies_to = {Level::PRIMARY}}));
  EXPECT_TRUE(d.periods[0]->applies_to.empty());  // "All": every level

  ASSERT_EQ(d.teachers.size(), 2u);
  // Written subjects resolve to ids; the row's record is the very record of the school data.
  EXPECT_EQ(d.teachers[0]->subjects_taught, (std::vector<std::string>{"S1", "S2"}));
  EXPECT_EQ(d.teachers[0]->max_gaps_day, 0);
  EXPECT_EQ(d.teachers[1]->id, "42");  // a number typed into an id column reads as its digits
  EXPECT_EQ(d.rooms.at(0)->simultaneous_groups, 1);  // empty: the column's default
  EXPECT_EQ(d.subjects.at(0)->color_hex, "#2E86DE");
  EXPECT_EQ(d.subjects.at(0)->cognitive_load, CognitiveLoad::HIGH);
  ASSERT_EQ(d.lessons.size(), 1u);
  EXPECT_EQ(d.lessons[0]->teacher_id, "");
  EXPECT_EQ(d.lessons[0]->weekly_periods, 5);

  ASSERT_EQ(d.availability.size(), 4u);
  EXPECT_EQ(d.availability[1]->entity_id, "primary");  // a level named in any language, kept by key
  EXPECT_EQ(d.availability[2]->entity_id, "*");        // the school: whatever was written
  EXPECT_EQ(d.availability[3]->entity_id, "*");        // ... or nothing at all

  // Identity: every row with a record points to the school data's own object, in row order.
  const auto expect_same = [&](const char* sheet, const auto& records) {
    const auto rows = r.source.sheets.at(sheet).data_rows();
    ASSERT_EQ(rows.size(), records.size()) << sheet;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(io::entity_address(rows[i]->entity), records[i].get()) << sheet << " " << i;
      EXPECT_EQ(r.source.sheets.at(sheet).row_of(records[i].get()), rows[i]) << sheet << " " << i;
    }
  };
  expect_same("periods", d.periods);
  expect_same("teachers", d.teachers);
  expect_same("subjects", d.subjects);
  expect_same("lessons", d.lessons);
  expect_same("availability", d.availability);
  EXPECT_EQ(r.source.sheets.at("availability").rows[1].number, 3);
  // The row keeps what was written; the record holds the resolved ids.
  EXPECT_EQ(r.source.sheets.at("teachers").rows[0].values.at("subjects_taught"),
            (FieldValue{std::vector<std::string>{"ma", "S2"}}));
  EXPECT_EQ(r.source.sheets.at("teachers").rows[0].raw.at("subjects_taught"), S("ma; S2, ma"));

  // The limits of the settings sheet live in the meta after loading.
  EXPECT_EQ(d.meta.global_max_periods_day, 6);
  EXPECT_EQ(d.meta.global_max_section_gaps, 0);
  EXPECT_FALSE(d.config.max_periods_day);
  EXPECT_EQ(r.source.current_hash, io::compute_input_hash(d));
}

TEST(LoadWorkbook, HeadersDecideWhichCellsAreReadAndBlankRowsAreSkipped) {
  Book b;
  xlsx::Sheet& teachers = b.sheet("teachers");
  teachers.set_value(1, 20, S(" teacher-ID "));     // the same column again: ignored
  teachers.set_value(1, 21, S("Favourite colour"));  // no column of the sheet
  teachers.set_value(1, 22, S("  "));                // an empty header leaves no trace
  teachers.set_value(1, 23, I(2025));                // a number: unknown, by its text
  teachers.set_value(1, 24, S("\u00a0Año\u3000"));   // trimmed of every white space
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}});
  teachers.set_value(2, 20, S("T9"));
  // Row 3 blank; row 4 data; row 5 only formatted; row 6 only under unknown headers; row 7 spaces.
  b.row("teachers", 4, {{"teacher_id", S("T2")}, {"name", S("Bea")}, {"abbreviation", S("BE")}});
  xlsx::StyleChange red;
  red.fill = "FF0000";
  teachers.set_style(5, 2, red);
  teachers.set_value(6, 21, S("blue"));
  b.row("teachers", 7, {{"name", S("   ")}});

  // The subjects sheet loses the header of a required column.
  b.sheet("subjects").clear(1, Book::column("subjects", "name"));
  b.row("subjects", 2, {{"subject_id", S("S1")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});

  const io::LoadResult r = b.load();
  const io::SheetSource& t = r.source.sheets.at("teachers");
  EXPECT_EQ(t.unknown_headers, (std::vector<std::string>{"teacher-ID", "Favourite colour", "2025", "Año"}));
  EXPECT_EQ(t.columns.at("teacher_id"), 1);
  EXPECT_EQ(t.last_column, 24);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].number, 2);
  EXPECT_EQ(t.rows[1].number, 4);
  EXPECT_EQ(t.last_row, 4);
  EXPECT_EQ(r.data.teachers[0]->id, "T1");  // the leftmost header wins

  const io::SheetSource& s = r.source.sheets.at("subjects");
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_TRUE(s.rows[0].problems.empty());  // a missing column is no cell problem...
  EXPECT_TRUE(r.data.subjects.empty());     // ...but no row yields a subject without a name

  // A sheet with nothing below its header.
  EXPECT_TRUE(r.source.sheets.at("rooms").rows.empty());
  EXPECT_EQ(r.source.sheets.at("rooms").last_row, 1);
}

// The rows of a sheet are keyed by the columns of the schema sheet as it stands, also when the
// same schema sheet is read again with other columns.
TEST(LoadWorkbook, RowsTakeTheColumnsOfTheSchemaSheetAsItStands) {
  Book b;
  b.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}});
  xlsx::Sheet& rooms = b.sheet("rooms");
  const ExcelAliases& aliases = excel_aliases::load_aliases();
  schema::SheetSpec spec = schema::sheet("rooms");
  const auto read = [&] {
    io::SheetSource source = io::read_headers(rooms, "rooms", b.title("rooms"), {}, aliases);
    io::read_table(rooms, spec, source, aliases);
    EXPECT_EQ(source.rows.size(), 1u);
    return source.rows.empty() ? std::vector<std::string>{} : source.rows[0].values.keys();
  };
  std::vector<std::string> all;
  for (const auto& column : spec.columns) all.emplace_back(column.key);
  for (int pass = 0; pass < 2; ++pass) {
    spec.columns = schema::sheet("rooms").columns;
    EXPECT_EQ(read(), all);
    spec.columns = spec.columns.subspan(1, 2);
    EXPECT_EQ(read(), (std::vector<std::string>(all.begin() + 1, all.begin() + 3)));
  }
}

TEST(LoadWorkbook, ExampleRowsNeedTheExactMarker) {
  Book b;
  const char* ids[] = {"EXAMPLE-T1", "example-t2", "EXAMPLES", "Example T3", "EXAMPLE_T4", "EXAM"};
  std::uint32_t row = 2;
  for (const char* id : ids) b.row("teachers", row++, {{"teacher_id", S(id)}, {"name", S("N")}, {"abbreviation", S("N")}});
  b.row("availability", 2, {{"entity_type", S("Teacher")}, {"entity_id", S("EJEMPLO-T1")}, {"day", S("Mon")},
                            {"period_id", S("*")}});
  // Without its key column's header, the rooms sheet has no example rows.
  b.row("rooms", 2, {{"room_id", S("EXAMPLE-R1")}, {"name", S("Lab")}, {"abbreviation", S("L")}, {"type", S("lab")}});
  b.sheet("rooms").clear(1, 1);

  const io::LoadResult r = b.load();
  std::vector<std::string> real;
  for (const auto& t : r.data.teachers) real.push_back(t->id);
  EXPECT_EQ(real, (std::vector<std::string>{"EXAMPLES", "Example T3", "EXAMPLE_T4", "EXAM"}));
  const auto& rows = r.source.sheets.at("teachers").rows;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_TRUE(rows[0].is_example && rows[1].is_example);
  EXPECT_EQ(rows[0].values.at("name"), FieldValue{std::string("N")});  // read as usual...
  EXPECT_EQ(io::entity_address(rows[0].entity), nullptr);              // ...never a record
  EXPECT_EQ(r.source.sheets.at("teachers").data_rows().size(), 4u);
  EXPECT_TRUE(r.source.sheets.at("availability").rows[0].is_example);  // any language's marker
  EXPECT_TRUE(r.data.availability.empty());
  EXPECT_FALSE(r.source.sheets.at("rooms").rows.at(0).is_example);
}

TEST(LoadWorkbook, CellsThatCannotBeUsed) {
  Book b;
  struct Case {
    const char* sheet;
    Cells cells;
    const char* column;                 // the cell under test
    std::optional<std::string> problem;  // its problem
    FieldValue value;                   // its value after the row is read (and built)
    bool record;                        // the row yields a record
  };
  const Cells room{{"room_id", S("R")}, {"name", S("N")}, {"abbreviation", S("N")}, {"type", S("standard")}};
  const Cells period{{"period_id", S("P")}, {"order", I(1)}, {"label", S("L")}, {"start_time", S("08:00")},
                     {"end_time", S("09:00")}, {"is_break", S("no")}, {"applies_to", S("all levels")}};
  const auto with = [](Cells cells, const char* column, V value) {
    for (auto& [k, v] : cells)
      if (k == column) v = std::move(value);
    if (std::none_of(cells.begin(), cells.end(), [&](const auto& c) { return c.first == column; }))
      cells.emplace_back(column, std::move(value));
    return cells;
  };
  const Case cases[] = {
      // An optional integer out of range: the row keeps the column's default, the room has it.
      {"rooms", with(room, "simultaneous_groups", I(0)), "simultaneous_groups", "range", std::int64_t{1}, true},
      {"rooms", with(room, "capacity", I(-3)), "capacity", "range", {}, true},
      {"rooms", with(room, "capacity", S("thirty")), "capacity", "type", {}, true},
      {"rooms", with(room, "capacity", V{30.5}), "capacity", "type", {}, true},
      {"rooms", with(room, "capacity", S(" 30.00 ")), "capacity", std::nullopt, std::int64_t{30}, true},
      {"rooms", with(room, "type", S("garage")), "type", "enum", {}, false},
      {"rooms", with(room, "type", S("laboratory")), "type", std::nullopt, std::string("lab"), true},
      {"rooms", with(room, "name", S("  ")), "name", "required", {}, false},
      // A required integer out of range keeps its number and costs the record.
      {"periods", with(period, "order", I(0)), "order", "range", std::int64_t{0}, false},
      {"periods", with(period, "start_time", S("25:00")), "start_time", "type", {}, false},
      {"periods", with(period, "start_time", V{true}), "start_time", "type", {}, false},
      {"periods", with(period, "is_break", S("maybe")), "is_break", "enum", {}, false},
      {"periods", with(period, "applies_to", S("primary, nursery")), "applies_to", "enum", {}, false},
      {"periods", with(period, "applies_to", S(" , ;")), "applies_to", "enum", {}, false},
      // A period that is no break keeps "required" for its label and is still a period.
      {"periods", with(period, "label", S("")), "label", "required", {}, true},
      {"subjects", {{"subject_id", S("S")}, {"name", S("N")}, {"abbreviation", S("N")}, {"color_hex", S("#12345")}},
       "color_hex", "type", {}, true},
      {"teachers", {{"teacher_id", S("T")}, {"name", S("N")}, {"abbreviation", S("N")}, {"subjects_taught", S(",;")}},
       "subjects_taught", std::nullopt, {}, true},
      {"availability", {{"entity_type", S("teacher")}, {"entity_id", S("T")}, {"day", S("Funday")}, {"period_id", S("*")}},
       "day", "enum", {}, false},
      {"availability", {{"entity_type", S("Level")}, {"entity_id", S("Kindergarten")}, {"day", S("*")}, {"period_id", S("*")}},
       "entity_id", std::nullopt, std::string("Kindergarten"), true},
  };
  std::map<std::string, std::uint32_t> next;
  std::vector<std::uint32_t> rows;
  for (const auto& c : cases) {
    const std::uint32_t row = next.emplace(c.sheet, 2).first->second++;
    rows.push_back(row);
    b.row(c.sheet, row, c.cells);
  }
  const io::LoadResult r = b.load();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& source = r.source.sheets.at(c.sheet);
    const auto it = std::find_if(source.rows.begin(), source.rows.end(), [&](const auto& x) { return x.number == rows[i]; });
    ASSERT_NE(it, source.rows.end()) << c.sheet << " " << rows[i];
    const std::string* problem = it->problems.find(c.column);
    EXPECT_EQ(problem ? std::optional(*problem) : std::nullopt, c.problem) << c.sheet << " row " << rows[i];
    EXPECT_EQ(it->problems.size(), c.problem ? 1u : 0u) << c.sheet << " row " << rows[i];
    EXPECT_EQ(it->values.at(c.column), c.value) << c.sheet << " row " << rows[i];
    EXPECT_EQ(io::entity_address(it->entity) != nullptr, c.record) << c.sheet << " row " << rows[i];
  }
  EXPECT_EQ(r.data.rooms.at(0)->simultaneous_groups, 1);
  EXPECT_EQ(r.data.periods.at(0)->label, "");
  EXPECT_TRUE(r.data.teachers.at(0)->subjects_taught.empty());
}

// Puts a settings sheet of its own in place of the template's: header cells, then key/value rows.
void settings_sheet(Book& b, const std::vector<V>& header, const std::vector<std::vector<V>>& rows) {
  xlsx::Workbook& wb = b.workbook();
  const std::string title = b.title("config");
  const std::size_t index = *wb.index_of(*wb.find_sheet(title));
  wb.remove_sheet(*wb.find_sheet(title));
  xlsx::Sheet& s = wb.add_sheet(title, index);
  for (std::uint32_t c = 0; c < header.size(); ++c) s.set_value(1, c + 1, header[c]);
  for (std::uint32_t r = 0; r < rows.size(); ++r)
    for (std::uint32_t c = 0; c < rows[r].size(); ++c) s.set_value(r + 2, c + 1, rows[r][c]);
}

TEST(LoadWorkbook, SettingsSheet) {
  Book b;
  // Key and value columns anywhere, under any language's header; keys in any form and order.
  settings_sheet(b, {S("Notes"), S("Valor"), S("SETTING")},
                 {{S(""), S("  Escuela  "), S("school-NAME")},
                  {S(""), S("Somewhere"), S("city")},
                  {S(""), S("Elsewhere"), S("Municipio o ciudad")},  // the same key again: the first row counts
                  {S(""), S("mon; tue , wed,Tue"), S("School_Days")},
                  {S(""), S("3.0"), S("solver attempts")},  // a point in the text: no integer
                  {S(""), S("0"), S("max gaps per teacher per day")},
                  {S(""), I(0), S("MAX-CONSECUTIVE-GAPS-PER-TEACHER")},
                  {S(""), S("31/12/2026"), S("valid_from")},
                  {S(""), S("Atlantis"), S("country")},
                  {S(""), V{}, S("school_year")},
                  {S(""), I(9), S("Max gaps per section per day")},
                  {S(""), S("x"), S("nonsense key")}});
  const io::LoadResult r = b.load();
  const io::ConfigSource& c = r.source.config;
  const SchoolConfig& config = r.data.config;
  EXPECT_EQ(config.school_name, "Escuela");
  EXPECT_EQ(config.city, "Somewhere");
  EXPECT_EQ(c.rows.at("city"), 3);
  EXPECT_EQ(config.school_days, (std::vector<std::string>{"mon", "tue", "wed"}));
  EXPECT_EQ(config.valid_from, (Date{2026, 12, 31}));
  EXPECT_EQ(config.country, "");
  EXPECT_FALSE(config.solver_attempts);
  EXPECT_EQ(c.rows.at("school_year"), 11);  // recorded, so it can be written in place
  EXPECT_EQ(c.problems, (OrderedMap<std::string, std::string>{{"school_year", "required"}}));
  EXPECT_EQ(c.ignored, (OrderedMap<std::string, std::string>{{"country", "enum"},
                                                             {"solver_attempts", "type"},
                                                             {"max_consecutive_gaps", "range"},
                                                             {"max_section_gaps", "range"}}));
  EXPECT_EQ(c.raw.at("country"), S("Atlantis"));
  EXPECT_EQ(c.values.size(), schema::CONFIG_KEYS.size());
  EXPECT_EQ(c.values.at("max_gaps_day"), FieldValue{std::int64_t{0}});
  EXPECT_EQ(r.source.sheets.at("config").last_row, 13);  // the unknown key's row counts
  // 0 is a limit of its own; the settings sheet's values move to the meta.
  EXPECT_EQ(r.data.meta.global_max_gaps_day, 0);
  EXPECT_EQ(r.data.meta.global_max_periods_day, 6);
  EXPECT_FALSE(r.data.meta.global_max_consecutive_gaps);
  EXPECT_FALSE(config.max_gaps_day);

  // config_value gives the values map's form back; an integer keeps 0 apart from absent.
  SchoolConfig values;
  values.logo_path = "logo.png";
  values.max_gaps_day = 0;
  EXPECT_EQ(io::config_value(values, schema::config_key("logo_path")), FieldValue{std::string("logo.png")});
  EXPECT_EQ(io::config_value(values, schema::config_key("max_gaps_day")), FieldValue{std::int64_t{0}});
  EXPECT_EQ(io::config_value(values, schema::config_key("school_days")), FieldValue{});
  EXPECT_EQ(io::config_value(values, schema::config_key("motto")), FieldValue{});
  EXPECT_EQ(io::config_to_model(schema::config_key("logo_path"), std::string()), FieldValue{});
  EXPECT_EQ(io::config_to_model(schema::config_key("motto"), {}), FieldValue{std::string()});
}

TEST(LoadWorkbook, SettingsSheetWithoutKeyOrValueColumn) {
  Book no_value;
  settings_sheet(no_value, {S("Setting")}, {{S("school_name")}, {S("city")}});
  const io::LoadResult a = no_value.load();
  EXPECT_EQ(a.source.config.problems, (OrderedMap<std::string, std::string>{
                                          {"school_name", "required"}, {"school_year", "required"},
                                          {"school_days", "required"}}));
  EXPECT_EQ(a.source.config.rows.at("city"), 3);
  EXPECT_EQ(a.source.config.raw.at("city"), V{});

  Book no_key;
  settings_sheet(no_key, {S("Value")}, {{S("x")}, {S("y")}});
  const io::LoadResult b = no_key.load();
  EXPECT_EQ(b.source.config, io::ConfigSource{});
  EXPECT_EQ(b.data.config, SchoolConfig{});
  EXPECT_EQ(b.source.sheets.at("config").last_row, 3);  // as the header reader left it
}

TEST(LoadWorkbook, MetaSheet) {
  Book b;
  xlsx::Sheet& meta = *b.workbook().find_sheet(schema::META_SHEET);
  const std::vector<std::pair<V, V>> rows{
      {S("seed"), S("7")},
      {S(" seed "), S("42.0")},  // the same key again: the later value counts
      {S("Seed"), I(1)},         // keys are compared as written
      {S("seed_locked"), V{true}},
      {S("weight_soft_02"), V{70.0}},
      {S("weight_soft_03"), S("70,5")},
      {S("weight_soft_04"), I(-5)},
      {S("quality_score"), S("87,5")},
      {S("print_motto"), V{false}},
      {S("print_footer"), S("no")},
      {S("print_teacher_contact"), S("TRUE")},
      {S("global_max_periods_day"), I(8)},
      {S("guide_step"), S("")},
      {S("guide_mode"), S("tour")},
      {V{}, S("no key")},
      {S("custom"), S("kept")},
  };
  std::uint32_t row = 5;  // after the template's three rows
  for (const auto& [k, v] : rows) {
    meta.set_value(row, 1, k);
    meta.set_value(row++, 2, v);
  }
  const io::LoadResult r = b.load();
  const ProjectMeta& m = r.data.meta;
  EXPECT_TRUE(r.source.has_meta);
  EXPECT_EQ(m.schema_version, "1.5");
  EXPECT_EQ(m.seed, 42);
  EXPECT_TRUE(m.seed_locked);
  EXPECT_EQ(m.soft_weights, (SoftWeights{{"soft_01", 85}, {"soft_02", 70}, {"soft_03", 60}, {"soft_04", -5}}));
  EXPECT_FALSE(m.quality_score);
  EXPECT_FALSE(m.print_options.at("print_motto"));
  EXPECT_TRUE(m.print_options.at("print_footer"));
  EXPECT_TRUE(m.print_options.at("print_teacher_contact"));
  // The settings sheet's limit wins over the meta sheet's older copy.
  EXPECT_EQ(m.global_max_periods_day, 6);
  EXPECT_EQ(m.guide, (GuideState{{"guide_mode", "tour"}}));
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.source.meta_raw) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "workbook_language", "app_version", "seed", "Seed",
                                            "seed_locked", "weight_soft_02", "weight_soft_03", "weight_soft_04",
                                            "quality_score", "print_motto", "print_footer", "print_teacher_contact",
                                            "global_max_periods_day", "guide_step", "guide_mode", "custom"}));
  EXPECT_EQ(r.source.meta_raw.at("seed"), S("42.0"));

  // Number cells and texts of decimals.
  xlsx::Workbook& wb = b.workbook();
  for (const auto& [cell, expected] : std::vector<std::pair<V, std::optional<double>>>{
           {V{87.5}, 87.5}, {S(" 87.5 "), 87.5}, {I(90), 90.0}, {S("nan"), std::nullopt}, {S("inf"), std::nullopt},
           {V{true}, std::nullopt}}) {
    wb.find_sheet(schema::META_SHEET)->set_value(12, 2, cell);
    EXPECT_EQ(io::read_meta(wb).meta.quality_score, expected);
  }

  // Without the sheet: the defaults and no rows.
  wb.remove_sheet(*wb.find_sheet(schema::META_SHEET));
  const io::MetaRead none = io::read_meta(wb);
  EXPECT_FALSE(none.exists);
  EXPECT_EQ(none.meta, ProjectMeta{});
  EXPECT_TRUE(none.raw.empty());
}

TEST(LoadWorkbook, SolvedGridKeepsPlacementsWhateverTheCataloguesCallTheDays) {
  Book b;
  xlsx::Sheet& grid = *b.workbook().find_sheet(schema::GRID_SHEET);
  // Columns in another order with an extra one; cells as another program may leave them.
  const std::vector<V> header{S("origin"), S("note"), S(" day "), S("block_id"), S("start_period_id"), S("room_id"),
                              S("aux_room_id"), S("pinned"), S("displaced")};
  for (std::uint32_t c = 0; c < header.size(); ++c) grid.set_value(1, c + 1, header[c]);
  const std::vector<std::vector<V>> rows{
      {S("manual"), S(""), S("mon"), S("L1#1"), S("P1"), S("R1"), S(""), V{true}},
      {S("SOLVER"), S(""), S("TUE"), S("L1#2"), S("P2"), S(""), S("R2"), S("x")},
      {S("robot"), S(""), S("miércoles"), S("L1#3"), I(3), S("R1"), S(""), S("True")},
      {S("MANUAL"), S(""), S("JUEVES"), S("L1#4"), S("P1"), S("R1"), S(""), S("")},
      {S(""), S(""), S("*"), S("L1#5"), S("P1"), S("R1"), S(""), S("")},
      {S(""), S(""), S("mon"), S(" "), S("P1"), S("R1"), S(""), S("")},
      {S(""), S(""), S("Funday"), S("L1#6"), S("P1"), S("R1"), S(""), S("")},
      {S(""), S(""), S("fri"), S("L1#1"), S("P4"), S("R1"), S(""), S("")},
  };
  for (std::uint32_t r = 0; r < rows.size(); ++r)
    for (std::uint32_t c = 0; c < rows[r].size(); ++c) grid.set_value(r + 2, c + 1, rows[r][c]);

  const io::LoadResult r = b.load();
  EXPECT_TRUE(r.source.has_grid);
  std::vector<Placement> got;
  for (const auto& p : r.data.placements) got.push_back(*p);
  const std::vector<Placement> expected{
      {.block_id = "L1#1", .day = "mon", .period_id = "P1", .room_id = "R1", .pinned = true, .origin = Origin::MANUAL},
      {.block_id = "L1#2", .day = "tue", .period_id = "P2", .room_id = "", .aux_room_id = "R2"},
      {.block_id = "L1#3", .day = "wed", .period_id = "3", .room_id = "R1", .pinned = true},
      {.block_id = "L1#4", .day = "thu", .period_id = "P1", .room_id = "R1", .origin = Origin::MANUAL},
      {.block_id = "L1#1", .day = "fri", .period_id = "P4", .room_id = "R1"},
  };
  EXPECT_EQ(got, expected);

  // Day keys are read even when no catalogue names a day by its key: a timetable never vanishes
  // because of a catalogue text.
  const ExcelAliases bare = ExcelAliases::from_catalogs({});
  std::vector<std::string> days;
  for (const auto& p : io::read_grid(*r.book, bare).placements) days.push_back(p->day);
  EXPECT_EQ(days, (std::vector<std::string>{"mon", "tue", "fri"}));

  // A header that is not the column's name gives no placement, but the sheet is there; in other
  // capitals it is the column.
  grid.set_value(1, 4, S("Block ID"));
  const io::GridRead renamed = io::read_grid(b.workbook(), aliases());
  EXPECT_TRUE(renamed.exists);
  EXPECT_TRUE(renamed.placements.empty());
  grid.set_value(1, 4, S("Block_ID"));
  EXPECT_EQ(io::read_grid(b.workbook(), aliases()).placements.size(), 5u);
}

// The hidden timetable sheet naming one of its columns twice (as the reader finds the names: trimmed,
// in any capitals) cannot be read whole: the workbook is refused, the column and both places named,
// whichever column it is, and nothing of the file changes. A name repeated outside the timetable's
// columns is no matter.
TEST(LoadWorkbook, ASolvedGridNamingAColumnTwiceIsRefusedByName) {
  struct Case {
    const char* header;  // in column I, right of the eight written
    const char* column;
    const char* first;
  };
  const Case cases[] = {{"day", "day", "B"},           {"Displaced", "displaced", "H"}, {" PINNED ", "pinned", "F"},
                        {"block_id", "block_id", "A"}, {"Origin", "origin", "G"},       {"room_id", "room_id", "D"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Book b;
    xlsx::Sheet& grid = *b.workbook().find_sheet(schema::GRID_SHEET);
    for (std::uint32_t col = 0; col < schema::GRID_COLUMNS.size(); ++col)
      grid.set_value(1, col + 1, S(std::string(schema::GRID_COLUMNS[col]).c_str()));
    const std::vector<V> row{S("L1#1"), S("mon"), S("P1"), S("R1"), S(""), S("true"), S("manual"), S("")};
    for (std::uint32_t col = 0; col < row.size(); ++col) grid.set_value(2, col + 1, row[col]);
    grid.set_value(1, 9, S(c.header));
    test_support::TempDir dir;
    const fs::path path = dir / "twice.pelantro.xlsx";
    b.workbook().save(path);
    const std::string bytes = test_support::read_file(path);
    try {
      io::load_workbook(path, &aliases());
      ADD_FAILURE() << "read";
    } catch (const io::WorkbookError& e) {
      EXPECT_EQ(e.message_key, "error.grid_column_repeated");
      EXPECT_EQ(e.params.find("column")->as_text(), c.column);
      EXPECT_EQ(e.params.find("first")->as_text(), c.first);
      EXPECT_EQ(e.params.find("second")->as_text(), "I");
      EXPECT_EQ(e.params.find("file")->as_text(), "twice.pelantro.xlsx");
    }
    EXPECT_EQ(test_support::read_file(path), bytes);
  }
  // Two columns of another name, and the flag in other capitals: read.
  Book b;
  xlsx::Sheet& grid = *b.workbook().find_sheet(schema::GRID_SHEET);
  const std::vector<V> header{S("block_id"), S("day"), S("start_period_id"), S("room_id"), S("note"),
                              S("note"),     S("DISPLACED"), S("aux_room_id"), S("pinned"), S("origin")};
  for (std::uint32_t col = 0; col < header.size(); ++col) grid.set_value(1, col + 1, header[col]);
  const std::vector<V> row{S("L1#1"), S("mon"), S("P1"), S("R1"), S("a"), S("b"), S("TRUE")};
  for (std::uint32_t col = 0; col < row.size(); ++col) grid.set_value(2, col + 1, row[col]);
  const io::GridRead read = io::read_grid(b.workbook(), aliases());
  ASSERT_EQ(read.placements.size(), 1u);
  EXPECT_TRUE(read.placements[0]->displaced);
}

TEST(LoadWorkbook, LanguageAndMissingSheets) {
  Book es("es");
  es.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}});
  xlsx::Workbook& wb = es.workbook();
  // An English copy of the teachers sheet to the right is neither read nor counted.
  wb.add_sheet("Teachers").set_value(1, 1, S("Teacher ID"));
  wb.find_sheet("Teachers")->set_value(2, 1, S("T2"));
  wb.remove_sheet(*wb.find_sheet(es.title("rooms")));
  wb.remove_sheet(*wb.find_sheet(es.title("availability")));
  // The stored language is gone: the titles decide.
  wb.find_sheet(schema::META_SHEET)->set_value(3, 2, S(""));

  const io::LoadResult r = es.load();
  EXPECT_EQ(r.source.language, "es");
  EXPECT_EQ(r.source.stored_language, "");
  EXPECT_FALSE(r.source.mixed_languages);
  EXPECT_EQ(r.source.missing_sheets, (std::vector<std::string>{"rooms", "availability"}));
  EXPECT_EQ(r.source.sheets.at("teachers").title, es.title("teachers"));
  ASSERT_EQ(r.data.teachers.size(), 1u);
  EXPECT_EQ(r.data.teachers[0]->id, "T1");
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.source.sheets) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"config", "periods", "teachers", "subjects", "sections", "lessons"}));

  // One sheet titled in English among Spanish ones: mixed, and Spanish still wins.
  wb.remove_sheet(*wb.find_sheet("Teachers"));
  const std::string spanish_subjects = es.title("subjects");
  wb.remove_sheet(*wb.find_sheet(spanish_subjects));
  wb.add_sheet(aliases().sheets.alias("subjects", "en"));
  const io::LoadResult mixed = es.load();
  EXPECT_TRUE(mixed.source.mixed_languages);
  EXPECT_EQ(mixed.source.language, "es");
  EXPECT_EQ(mixed.source.sheets.at("subjects").languages, (std::set<std::string>{"en"}));
}

TEST(LoadWorkbook, WhatMakesATimetableProject) {
  test_support::TempDir dir;
  const auto load = [&](const std::function<void(xlsx::Workbook&)>& fill) {
    auto wb = xlsx::Workbook::create();
    fill(*wb);
    wb->save(dir / "x.xlsx");
    return io::is_timetable(io::load_workbook(dir / "x.xlsx", &aliases()));
  };
  const auto header = [](xlsx::Workbook& wb, const std::string& title, std::vector<const char*> cells) {
    xlsx::Sheet& s = wb.add_sheet(title);
    for (std::uint32_t c = 0; c < cells.size(); ++c) s.set_value(1, c + 1, S(cells[c]));
  };
  const std::string teachers = aliases().sheets.alias("teachers", "en");
  const std::string availability = aliases().sheets.alias("availability", "en");
  const std::string config = aliases().sheets.alias("config", "en");
  const std::string readme = aliases().sheets.alias("readme", "en");
  const auto col = [](const char* sheet, const char* key) { return aliases().column_table(sheet).alias(key, "en"); };
  EXPECT_FALSE(load([&](xlsx::Workbook& wb) { header(wb, readme, {}); }));
  EXPECT_TRUE(load([&](xlsx::Workbook& wb) { wb.add_sheet(std::string(schema::META_SHEET)); }));
  EXPECT_TRUE(load([&](xlsx::Workbook& wb) { header(wb, teachers, {col("teachers", "teacher_id").c_str()}); }));
  EXPECT_FALSE(load([&](xlsx::Workbook& wb) { header(wb, teachers, {col("teachers", "name").c_str()}); }));
  EXPECT_FALSE(load([&](xlsx::Workbook& wb) {
    header(wb, availability, {col("availability", "entity_type").c_str(), col("availability", "entity_id").c_str(),
                              col("availability", "day").c_str()});
  }));
  EXPECT_TRUE(load([&](xlsx::Workbook& wb) {
    header(wb, availability, {col("availability", "entity_type").c_str(), col("availability", "entity_id").c_str(),
                              col("availability", "day").c_str(), col("availability", "period_id").c_str()});
  }));
  EXPECT_FALSE(load([&](xlsx::Workbook& wb) { header(wb, config, {col("config", "key").c_str()}); }));
  EXPECT_TRUE(load([&](xlsx::Workbook& wb) { header(wb, config, {col("config", "key").c_str(), col("config", "value").c_str()}); }));

  // A workbook of nothing the vocabulary knows: every data sheet missing, the empty school.
  auto wb = xlsx::Workbook::create();
  wb->save(dir / "empty.xlsx");
  const io::LoadResult empty = io::load_workbook(dir / "empty.xlsx", &aliases());
  EXPECT_EQ(empty.source.missing_sheets,
            std::vector<std::string>(schema::DATA_SHEETS.begin(), schema::DATA_SHEETS.end()));
  EXPECT_EQ(empty.source.language, "en");
  EXPECT_EQ(empty.data, SchoolData{});
  EXPECT_EQ(empty.source.current_hash, io::compute_input_hash(SchoolData{}));
}

TEST(LoadWorkbook, EditsAreAppliedInMemoryInTheWorkbooksLanguage) {
  Book es("es");
  es.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}});
  es.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Bea")}, {"abbreviation", S("BE")}});
  es.workbook().remove_sheet(*es.workbook().find_sheet(es.title("rooms")));
  es.workbook().save(es.path());
  const std::string before = test_support::read_file(es.path());

  const std::string teachers = es.title("teachers");
  io::LoadResult first = io::load_workbook(
      es.path(), &aliases(),
      {RawEdit{.kind = "create_sheet", .sheet = "rooms"}, RawEdit{.kind = "delete_row", .sheet = teachers, .row = 2}});
  EXPECT_TRUE(first.source.missing_sheets.empty());
  EXPECT_EQ(first.source.sheets.at("rooms").title, es.title("rooms"));  // titled in Spanish
  ASSERT_EQ(first.data.teachers.size(), 1u);
  EXPECT_EQ(first.data.teachers[0]->id, "T2");
  EXPECT_EQ(test_support::read_file(es.path()), before);  // the file is never written

  // Reading again with one more edit reuses the workbook, which then moves on.
  io::LoadResult second = io::reinterpret(
      first, aliases(), {RawEdit{.kind = "set_cell", .sheet = teachers, .row = 2, .column = 2, .value = S("Beatriz")}});
  EXPECT_FALSE(first.book);
  ASSERT_TRUE(second.book);
  EXPECT_EQ(second.data.teachers.at(0)->name, "Beatriz");
  EXPECT_EQ(second.data.teachers.size(), 1u);  // the earlier delete is not applied twice
  EXPECT_EQ(first.data.teachers.at(0)->name, "Bea");
  try {
    io::reinterpret(first, aliases());
    ADD_FAILURE() << "a result without its workbook was read again";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "this result does not hold its workbooks");
  }
  const io::LoadResult third = io::reinterpret(second, aliases());
  EXPECT_EQ(third, second);  // equal data and provenance; the workbook plays no part
  EXPECT_NE(third, first);
  EXPECT_EQ(test_support::read_file(es.path()), before);
}

TEST(LoadWorkbook, StoredHashOfTheOlderFormIsAccepted) {
  Book b = small_school();
  const SchoolData data = b.load().data;
  const std::string current = io::compute_input_hash(data);
  const std::string legacy = io::legacy_input_hash(data);
  ASSERT_NE(current, legacy);
  struct Case {
    std::string stored;
    std::string read;
    bool accepted;
  };
  const Case cases[] = {{"", "", false}, {current, current, false}, {legacy, current, true},
                        {"sha256:00", "sha256:00", false}};
  for (const auto& c : cases) {
    b.workbook().find_sheet(schema::META_SHEET)->set_value(5, 1, S("input_hash"));
    b.workbook().find_sheet(schema::META_SHEET)->set_value(5, 2, V{c.stored});
    const io::LoadResult r = b.load();
    EXPECT_EQ(r.data.meta.input_hash, c.read) << c.stored;
    EXPECT_EQ(r.source.legacy_hash_accepted, c.accepted) << c.stored;
    EXPECT_EQ(r.source.current_hash, current);
  }
}

TEST(LoadWorkbook, ADamagedSheetMakesTheWorkbookUnreadable) {
  Book b = small_school();
  b.workbook().save(b.path());
  // Break the XML of one worksheet part; the package itself stays a valid zip.
  const auto py = test_support::run_python(R"PY(
import sys, zipfile, shutil
src = sys.argv[1]; tmp = src + ".tmp"
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(tmp, "w") as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename.startswith("xl/worksheets/sheet"):
            data = data[: len(data) // 2]
        zout.writestr(item, data)
shutil.move(tmp, src)
)PY",
                                           {b.path().string()});
  ASSERT_EQ(py.status, 0) << py.err;
  // Also when edits are given, which need the workbook's language first.
  for (const auto& edits : {std::vector<RawEdit>{}, std::vector<RawEdit>{RawEdit{.kind = "create_sheet", .sheet = "rooms"}}}) {
    try {
      io::load_workbook(b.path(), &aliases(), edits);
      ADD_FAILURE() << "a damaged workbook loaded";
    } catch (const io::WorkbookError& e) {
      EXPECT_EQ(e.message_key, "error.unreadable_workbook");
      EXPECT_EQ(e.params.find("file")->as_text(), "school.xlsx");
      EXPECT_TRUE(e.cause);
    }
  }
}

// The class plan is replaced by 2 000 100 cells of varied numbers (so that they do not compress
// like a zip bomb), or by 50 001 rows of one cell.
const char* const OVERSIZED_PLAN = R"PY(
import sys, zipfile, shutil, random, re
src, title, shape = sys.argv[1], sys.argv[2], sys.argv[3]
tmp = src + ".tmp"
random.seed(7)
with zipfile.ZipFile(src) as zin:
    wb = zin.read("xl/workbook.xml").decode()
    rid = re.search(r'<sheet [^>]*name="%s"[^>]*r:id="([^"]+)"' % re.escape(title), wb).group(1)
    rels = zin.read("xl/_rels/workbook.xml.rels").decode()
    target = re.search(r'Id="%s"[^>]*Target="([^"]+)"|Target="([^"]+)"[^>]*Id="%s"' % (rid, rid), rels)
    part = "xl/" + (target.group(1) or target.group(2)).lstrip("/").replace("xl/", "", 1)
    head = zin.read(part).decode().split("<sheetData")[0]
    if shape == "cells":
        rows = ['<row r="%d">%s</row>' % (r, "".join('<c><v>%d</v></c>' % random.randrange(1000) for _ in range(1000)))
                for r in range(2, 2003)]
    else:
        rows = ['<row r="%d"><c><v>%d</v></c></row>' % (r, r) for r in range(2, 50003)]
    sheet = head + "<sheetData>" + "".join(rows) + "</sheetData></worksheet>"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            zout.writestr(item.filename, sheet if item.filename == part else zin.read(item.filename))
shutil.move(tmp, src)
)PY";

TEST(LoadWorkbook, RefusesASheetWithMoreCellsThanCanBeReadAndLeavesTheFileAlone) {
  Book b = small_school();
  b.workbook().save(b.path());
  const auto py = test_support::run_python(OVERSIZED_PLAN, {b.path().string(), b.title("lessons"), "cells"});
  ASSERT_EQ(py.status, 0) << py.err;
  const std::string before = test_support::read_file(b.path());
  try {
    io::load_workbook(b.path(), &aliases());
    ADD_FAILURE() << "a sheet of two million cells was read";
  } catch (const io::WorkbookError& e) {
    EXPECT_EQ(e.message_key, "error.workbook_too_large");
    EXPECT_EQ(e.params.find("file")->as_text(), "school.xlsx");
    EXPECT_EQ(e.params.find("sheet")->as_text(), b.title("lessons"));
    EXPECT_EQ(e.params.find("cells")->as_int(), 2'001'000);
    EXPECT_EQ(e.params.find("limit")->as_int(), 2'000'000);
  }
  // An edit of that sheet meets the limit before the reading does: the same refusal.
  try {
    io::load_workbook(b.path(), &aliases(),
                      {RawEdit{.kind = "set_cell", .sheet = b.title("lessons"), .row = 2, .column = 1, .value = S("L1")}});
    ADD_FAILURE() << "a sheet of two million cells was edited";
  } catch (const io::WorkbookError& e) {
    EXPECT_EQ(e.message_key, "error.workbook_too_large");
    EXPECT_EQ(e.params.find("sheet")->as_text(), b.title("lessons"));
    EXPECT_EQ(e.params.find("cells")->as_int(), 2'001'000);
  }
  EXPECT_EQ(test_support::read_file(b.path()), before);
}

// Rows cost the reader a record each whatever they hold: a sheet of more rows than the limit is
// refused as well, even with few cells, naming the sheet and both counts.
TEST(LoadWorkbook, RefusesASheetWithMoreRowsThanCanBeReadAndLeavesTheFileAlone) {
  Book b = small_school();
  b.workbook().save(b.path());
  const auto py = test_support::run_python(OVERSIZED_PLAN, {b.path().string(), b.title("lessons"), "rows"});
  ASSERT_EQ(py.status, 0) << py.err;
  const std::string before = test_support::read_file(b.path());
  try {
    io::load_workbook(b.path(), &aliases());
    ADD_FAILURE() << "a sheet of 50 001 rows was read";
  } catch (const io::WorkbookError& e) {
    EXPECT_EQ(e.message_key, "error.workbook_too_large");
    EXPECT_EQ(e.params.find("sheet")->as_text(), b.title("lessons"));
    EXPECT_EQ(e.params.find("rows")->as_int(), 50'001);
    EXPECT_EQ(e.params.find("row_limit")->as_int(), 50'000);
    EXPECT_EQ(e.params.find("limit")->as_int(), 2'000'000);
  }
  EXPECT_EQ(test_support::read_file(b.path()), before);
}

// The rows of a reading name the very records of its school; another reading of the same school
// holds equal records that are other objects, and its rows are pointed at them only when every
// sheet's rows fit its lists.
TEST(LoadWorkbook, RowsNameTheRecordsOfTheirOwnSchool) {
  Book b = small_school();
  const io::LoadResult first = b.load();
  EXPECT_EQ(io::misplaced_row(first.source, first.data), std::nullopt);
  io::LoadResult second = b.load();
  ASSERT_EQ(second.data, first.data);

  const auto fault = io::misplaced_row(second.source, first.data);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rfind("periods row 2: ", 0), 0u) << *fault;
  // Found by its record, a row of the one reading is not a row of the other.
  EXPECT_EQ(second.source.sheets.at("teachers").row_of(first.data.teachers.at(0).get()), nullptr);

  io::point_rows_at(second.source, first.data);
  EXPECT_EQ(io::misplaced_row(second.source, first.data), std::nullopt);
  const io::RowSource* row = second.source.sheets.at("teachers").row_of(first.data.teachers.at(0).get());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->number, first.source.sheets.at("teachers").row_of(first.data.teachers.at(0).get())->number);

  // A school with a record less, or with the records of two sheets swapped, does not fit: the rows
  // keep what they named.
  struct Case {
    const char* name;
    std::function<void(SchoolData&)> change;
    const char* fault;
  };
  const std::vector<Case> cases{
      {"a lesson less", [](SchoolData& d) { d.lessons.pop_back(); }, "lessons"},
      {"a teacher more", [](SchoolData& d) { d.teachers.push_back(d.teachers.front()); }, "teachers: "},
      {"another object", [](SchoolData& d) { d.rooms.front() = make_ref(Room(*d.rooms.front())); }, "rooms row "},
  };
  for (const auto& c : cases) {
    io::LoadResult third = b.load();
    SchoolData changed = third.data;
    c.change(changed);
    const auto found = io::misplaced_row(third.source, changed);
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(found->rfind(c.fault, 0), 0u) << c.name << ": " << *found;
    if (changed.rooms.front() != third.data.rooms.front()) continue;  // fits by number and kind
    EXPECT_THROW(io::point_rows_at(third.source, changed), std::logic_error) << c.name;
    EXPECT_EQ(io::misplaced_row(third.source, third.data), std::nullopt) << c.name;
  }
}

// A save cut short (the program killed while it wrote) leaves its temporary file beside the
// workbook: the next opening of that workbook removes it, while a save of a process still running
// and the files of other workbooks stay.
TEST(LoadWorkbook, OpeningRemovesWhatAnInterruptedSaveOfItLeft) {
  Book b;
  b.workbook().save(b.path());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const fs::path dir = b.path().parent_path();
  const std::string dead = std::to_string(child) + "@" + core::excel_safe_write::machine_tag(),
                    alive = std::to_string(::getpid()) + "@" + core::excel_safe_write::machine_tag();
  const fs::path left = dir / (".school." + dead + ".tmp.xlsx"), running = dir / (".school." + alive + ".tmp.xlsx"), other = dir / (".other." + dead + ".tmp.xlsx"),
                 unlike = dir / (".school." + dead + ".tmp.xlsx.bak");
  for (const fs::path& p : {left, running, other, unlike}) test_support::write_file(p, "half written");

  io::load_workbook(b.path(), &aliases());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(unlike));
}

// The hidden timetable sheet's header is the one row that names the columns a placement needs,
// wherever it stands; the rows that hold no placement are kept as read with the reason, and so are
// the cells of columns that are not the timetable's.
TEST(LoadWorkbook, SolvedGridHeaderIsFoundWhereverItStands) {
  struct Case {
    const char* name;
    std::vector<std::vector<V>> rows;  // from row 1
    std::vector<std::string> blocks;   // the placements read
    std::vector<std::pair<std::int64_t, std::string>> kept;  // rows kept, with their reason
    std::vector<std::string> missing{};
    std::vector<std::int64_t> headers{};
  };
  const std::vector<V> header{S("block_id"), S("day"), S("start_period_id"), S("room_id")};
  const std::vector<V> a{S("L1#1"), S("mon"), S("P1"), S("R1")}, c{S("L1#2"), S("tue"), S("P1"), S("R1")};
  const std::vector<Case> cases{
      {"row 1", {header, a, c}, {"L1#1", "L1#2"}, {}},
      {"below a title", {{S("Timetable")}, header, a, c}, {"L1#1", "L1#2"}, {{1, "incomplete"}}},
      {"among the rows", {a, header, c}, {"L1#1", "L1#2"}, {}},
      {"in capitals with a dotted I", {{S("BLOCK_İD"), S(" Day "), S("START_PERIOD_ID")}, {S("L1#1"), S("mon"), S("P1")}}, {"L1#1"}, {}},
      {"rows it cannot read",
       {header, a, {S(""), S("mon"), S("P1")}, {S("L1#3"), S("*")}, {S("L1#4"), S("")}, {S("L1#5"), S("someday")}},
       {"L1#1"}, {{3, "incomplete"}, {4, "day"}, {5, "incomplete"}, {6, "day"}}},
      {"cells of other columns", {{S("block_id"), S("day"), S("start_period_id"), S(""), S("note"), S("room_id"),
                                   S("aux_room_id"), S("pinned"), S("origin"), S("displaced")}, a,
                                   {S(""), S(""), S(""), S("loose"), S("")}}, {"L1#1"}, {{2, ""}, {3, ""}}},
      {"a name changed", {{S("block id"), S("day"), S("start_period_id")}, a}, {}, {}, {"block_id"}},
      {"a column of its own renamed beside one of another name",
       {{S("block_id"), S("day"), S("start_period_id"), S("room"), S("aux_room_id"), S("pinned?"), S("origin")}, a},
       {}, {}, {"room_id", "pinned", "displaced"}},
      {"only the header, a column short", {{S("block_id"), S("start_period_id")}}, {}, {}},
      {"nothing but a note", {{S(""), S("note")}}, {}, {}, {"block_id", "day", "start_period_id"}},
      {"twice", {header, a, header}, {}, {}, {}, {1, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Book b;
    xlsx::Sheet& grid = *b.workbook().find_sheet(schema::GRID_SHEET);
    for (std::uint32_t col = 1; col <= schema::GRID_COLUMNS.size(); ++col) grid.clear(1, col);
    for (std::uint32_t r = 0; r < k.rows.size(); ++r)
      for (std::uint32_t col = 0; col < k.rows[r].size(); ++col)
        if (!xlsx::is_empty_value(k.rows[r][col])) grid.set_value(r + 1, col + 1, k.rows[r][col]);
    const io::GridRead read = io::read_grid(b.workbook(), aliases());
    std::vector<std::string> blocks;
    for (const auto& p : read.placements) blocks.push_back(p->block_id);
    EXPECT_EQ(blocks, k.blocks);
    std::vector<std::pair<std::int64_t, std::string>> kept;
    for (const io::GridRow& row : read.grid.rows) kept.emplace_back(row.number, row.unused);
    EXPECT_EQ(kept, k.kept);
    EXPECT_EQ(read.missing, k.missing);
    EXPECT_EQ(read.header_rows, k.headers);
  }
}

}  // namespace excel_io_read_test
