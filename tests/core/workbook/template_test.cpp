/*
 * Checks how workbooks are built from the schema and a vocabulary, and how the finished template
 * reaches the disk. The first tests take the pieces one by one on an otherwise empty workbook:
 * data sheets, drop-down lists, named ranges and reserved sheets. The build tests then look at a
 * whole workbook, cell by cell where the content is fixed. The file test writes real files into a
 * temporary folder and covers backups, the refusal to replace the open project, and a folder
 * without write permission.
 */
#include "core/workbook/template.hpp"

#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "core/school/excel_schema.hpp"
#include "core/xlsx/errors.hpp"
#include "tests/support/support.hpp"

namespace template_test {

namespace fs = std::filesystem;
namespace tpl = core::workbook_template;
namespace xl = core::xlsx;
namespace schema = core::excel_schema;
using core::excel_aliases::ExcelAliases;
using Json = nlohmann::ordered_json;
using test_support::TempDir;
using Strings = std::vector<std::string>;

// A small vocabulary: English nearly complete for the rooms sheet, Spanish with a few words.
const ExcelAliases& small() {
  // The gaps are deliberate. Spanish has no "type" or "teachers" and neither language names
  // "capacity", so a single sheet shows all three outcomes: the word, the English word and the
  // bare key. The apostrophe in "Lab's rooms" serves the quoting check on named ranges.
  static const ExcelAliases a = ExcelAliases::from_catalogs({
      {"en", Json::parse(R"({"excel": {
         "sheets": {"rooms": "Lab's rooms", "teachers": "Teachers"},
         "columns": {"rooms": {"room_id": "Room ID", "name": "Name", "abbreviation": "Abbreviation",
                               "type": "Type"}},
         "enums": {"room_type": {"standard": "Standard", "lab": "Lab"}, "boolean": {"true": "Yes", "false": "No"}}}})")},
      {"es", Json::parse(R"({"excel": {"sheets": {"rooms": "Aulas"}, "columns": {"rooms": {"name": "Nombre"}},
                                       "enums": {"room_type": {"lab": "Laboratorio"}}}})")},
  });
  return a;
}

// A created workbook already contains a sheet called "Sheet1", which the sheet counts and title
// lists below include.
std::unique_ptr<xl::Workbook> empty_book() { return xl::Workbook::create(); }

Strings row_texts(xl::Sheet& s, std::uint32_t row) {
  Strings out;
  // Numbers and empty cells both become "", so an expected "" does not prove that a cell is empty.
  // Where a number matters, it is checked separately through value().
  for (const auto& c : s.row_cells(row)) out.push_back(std::holds_alternative<std::string>(c.value) ? std::get<std::string>(c.value) : "");
  return out;
}

TEST(TemplateSheets, DataSheetTakesItsWordsFromTheLanguageWithFallbacks) {
  auto wb = empty_book();
  xl::Sheet& rooms = tpl::add_data_sheet(*wb, "rooms", "es", small());
  EXPECT_EQ(rooms.title(), "Aulas");
  EXPECT_EQ(row_texts(rooms, 1),
            (Strings{"Room ID", "Nombre", "Abbreviation", "Type", "capacity", "simultaneous_groups"}));
  // A cell stores a style reference that has to be resolved through its workbook. The unset font
  // size means the header keeps the default size.
  for (const auto& cell : rooms.row_cells(1)) {
    const xl::CellStyle style = wb->style(cell.style);
    EXPECT_TRUE(style.font.bold);
    EXPECT_FALSE(style.font.italic);
    EXPECT_FALSE(style.font.size.has_value());
    EXPECT_EQ(style.fill, "DDE3EA");
  }
  // max(12, length + 4), in characters.
  const std::pair<std::uint32_t, double> widths[] = {{1, 12}, {2, 12}, {3, 16}, {5, 12}, {6, 23}};
  // Worked out: "Abbreviation" has 12 letters and gives 16, "simultaneous_groups" has 19 and gives
  // 23, and "Room ID" would give 11, so the minimum of 12 applies.
  for (const auto& [column, width] : widths) EXPECT_EQ(rooms.column_width(column), width) << column;
  // The text has 21 characters but 23 bytes in UTF-8. Counting bytes would give 27, so the
  // expected 25 shows that accented letters count once.
  EXPECT_EQ(tpl::header_width("Máx. periodos por día"), 25);
  // The position is the first cell that scrolls: row 2, column 1 keeps the header row in view and
  // freezes no column.
  EXPECT_EQ(rooms.frozen_at(), (xl::CellPos{2, 1}));
  EXPECT_EQ(rooms.extent().last_row, 1u);
  // French is not in this vocabulary, so the title comes from English; lessons has no title in
  // either language and falls back to its key.
  EXPECT_EQ(tpl::add_data_sheet(*wb, "teachers", "fr", small()).title(), "Teachers");
  EXPECT_EQ(tpl::add_data_sheet(*wb, "lessons", "en", small()).title(), "lessons");
  // The readme is not a table sheet of the schema, so asking for it as one is an error rather than
  // an empty sheet.
  EXPECT_THROW(tpl::add_data_sheet(*wb, "readme", "en", small()), std::out_of_range);
  EXPECT_TRUE(wb->defined_names().empty());  // names are the builder's, once every sheet exists
}

// The drop-down lists of a sheet as (range, items joined by "|" or the source, error shown).
std::vector<std::tuple<std::string, std::string, bool>> lists(xl::Sheet& s) {
  std::vector<std::tuple<std::string, std::string, bool>> out;
  for (const auto& v : s.list_validations()) {
    // A validation has either a source, such as a name or a range, or literal items. Putting both
    // into one string lets a single table of expectations describe the two kinds.
    std::string what = v.source;
    for (const auto& item : v.items) what += (what.empty() ? "" : "|") + item;
    EXPECT_TRUE(v.allow_blank) << v.range;
    out.emplace_back(v.range, what, v.show_error);
  }
  return out;
}

TEST(TemplateSheets, ListsFollowTheColumnTypes) {
  // Uses the shipped English words, so a changed word in that catalogue also changes the expected
  // lists here.
  const ExcelAliases& en = core::excel_aliases::load_aliases();
  using L = std::vector<std::tuple<std::string, std::string, bool>>;
  const std::pair<const char*, L> expected[] = {
      {"config", {}},
      {"periods", {{"F2:F1000", "Yes|No", true}}},
      {"teachers", {}},
      {"subjects", {{"E2:E1000", "High|Normal", true}, {"F2:F1000", "pn_rooms_ids", true}}},
      {"rooms", {{"D2:D1000", "Standard|Laboratory|Sports|Special", true}}},
      {"sections",
       {{"B2:B1000", "Pre-primary|Primary|Lower secondary|Upper secondary", true},
        {"F2:F1000", "pn_rooms_ids", true},
        {"G2:G1000", "pn_teachers_ids", true}}},
      {"lessons",
       {{"B2:B1000", "pn_sections_ids", true},
        {"C2:C1000", "pn_subjects_ids", true},
        {"D2:D1000", "pn_teachers_ids", true},
        {"G2:G1000", "pn_rooms_ids", true},
        {"H2:H1000", "Yes|No", true},
        {"J2:J1000", "pn_teachers_ids", true},
        {"K2:K1000", "pn_subjects_ids", true},
        {"L2:L1000", "pn_rooms_ids", true}}},
      {"availability",
       {{"A2:A1000", "Teacher|Room|Section|Whole school|Level", true},
        {"C2:C1000", "Mon|Tue|Wed|Thu|Fri|Sat|Sun|*", true},
        {"D2:D1000", "pn_periods_ids", false}}},
  };
  auto wb = empty_book();
  // The id lists refer to defined names that this workbook does not have yet. The sheets can
  // therefore be added in any order, and the names come afterwards. Lists start at row 2, below
  // the header, and the period list of availability shows no error, so other text such as "*" can
  // still be typed there.
  for (const auto& [key, want] : expected) EXPECT_EQ(lists(tpl::add_data_sheet(*wb, key, "en", en)), want) << key;
  // All these literal lists fit in a cell rule, so no hidden sheet may appear.
  EXPECT_EQ(wb->find_sheet(tpl::LISTS_SHEET), nullptr);
}

TEST(TemplateSheets, ListsThatCannotBeWrittenLiterallyGoToAHiddenRange) {
  // Two items of 130 and 131 characters with a comma make 262, over the limit of 255, although
  // neither item is too long alone.
  const std::string long_word(130, 'w');
  const ExcelAliases a = ExcelAliases::from_catalogs({{"en", Json::parse(R"({"excel": {"enums": {
      "room_type": {"standard": "Room, plain", "lab": "Lab"},
      "cognitive_load": {"high": ")" + long_word + R"(", "normal": ")" + long_word + R"(2"},
      "level": {"primary": "The \"main\" level"}}}})")}});
  auto wb = empty_book();
  // The order of these three calls fixes the ranges checked below. Rooms needs a hidden range
  // first and gets column A, subjects gets column B, and sections stays literal and takes no
  // column.
  xl::Sheet& rooms = tpl::add_data_sheet(*wb, "rooms", "en", a);
  xl::Sheet& subjects = tpl::add_data_sheet(*wb, "subjects", "en", a);
  xl::Sheet& sections = tpl::add_data_sheet(*wb, "sections", "en", a);
  // A comma would split an item, and a list over 255 characters is refused by spreadsheets.
  EXPECT_EQ(std::get<1>(lists(rooms).at(0)), "'_PELANTRO_LISTS'!$A$1:$A$4");
  EXPECT_EQ(std::get<1>(lists(subjects).at(0)), "'_PELANTRO_LISTS'!$B$1:$B$2");
  // A quote is written twice inside a literal list and reads back once.
  EXPECT_EQ(std::get<1>(lists(sections).at(0)), "preprimary|The \"main\" level|lower_secondary|upper_secondary");
  // The sheet exists because the lists above needed it; without them find_sheet would return null.
  xl::Sheet& hidden = *wb->find_sheet(tpl::LISTS_SHEET);
  EXPECT_EQ(hidden.state(), xl::SheetState::Hidden);
  EXPECT_EQ(hidden.value(1, 1), xl::Value{"Room, plain"});
  // The range holds all the room types in schema order, and those without a word appear as their
  // keys, here the fourth.
  EXPECT_EQ(hidden.value(4, 1), xl::Value{"special"});
  EXPECT_EQ(hidden.value(2, 2), xl::Value{long_word + "2"});
  // The same list again uses the same range.
  xl::Sheet& more = wb->add_sheet("More rooms");
  // The key "rooms" decides which lists are added, not the title of the sheet, so a sheet with a
  // free title can get them too.
  tpl::add_validations(*wb, more, "rooms", "en", a);
  EXPECT_EQ(std::get<1>(lists(more).at(0)), "'_PELANTRO_LISTS'!$A$1:$A$4");
  // Still two columns: the third request found its list in column A and did not add a copy.
  EXPECT_EQ(hidden.extent().last_column, 2u);
}

TEST(TemplateSheets, NamesCoverTheIdColumnsOfTheTitledSheets) {
  auto wb = empty_book();
  // The names are built from the titles the vocabulary gives, not from sheets found in the
  // workbook, which here has none of them. The caller has to create sheets with those same titles
  // for the names to resolve.
  tpl::add_named_ranges(*wb, "es", small());
  Strings names;
  for (const auto& n : wb->defined_names()) {
    // A name without a local sheet belongs to the whole workbook, so a list on one sheet can use
    // the ids of another.
    EXPECT_FALSE(n.local_sheet.has_value()) << n.name;
    names.push_back(n.name + " = " + n.value);
  }
  EXPECT_EQ(names, (Strings{"pn_periods_ids = 'periods'!$A$2:$A$1000", "pn_teachers_ids = 'Teachers'!$A$2:$A$1000",
                            "pn_subjects_ids = 'subjects'!$A$2:$A$1000", "pn_rooms_ids = 'Aulas'!$A$2:$A$1000",
                            "pn_sections_ids = 'sections'!$A$2:$A$1000", "pn_lessons_ids = 'lessons'!$A$2:$A$1000"}));
  tpl::add_named_ranges(*wb, "en", small());  // replaces, never repeats
  EXPECT_EQ(wb->defined_names().size(), 6u);
  // In a quoted sheet name an apostrophe is written twice: "Lab's rooms" becomes 'Lab''s rooms'.
  // Index 3 is the rooms name, as in the list above.
  EXPECT_EQ(wb->defined_names()[3].value, "'Lab''s rooms'!$A$2:$A$1000");
}

TEST(TemplateSheets, ReservedSheetsAreMadeOnceAndHiddenEveryTime) {
  namespace schema = core::excel_schema;
  auto wb = empty_book();
  // The grid sheet is created beforehand with foreign content, to show that it is adopted and not
  // rebuilt.
  xl::Sheet& grid = wb->add_sheet(schema::GRID_SHEET);
  grid.set_value(1, 1, xl::Value{"user header"});
  grid.set_value(2, 1, xl::Value{"B1"});
  auto sheets = tpl::ensure_reserved_sheets(*wb);
  EXPECT_EQ(wb->sheet_titles(), (Strings{"Sheet1", "_PELANTRO_SOLVED_GRID", "_PELANTRO_META"}));
  // Compares addresses: the function returns the existing sheet itself, not a new one of the same
  // title.
  EXPECT_EQ(&sheets.grid, &grid);
  EXPECT_EQ(row_texts(grid, 1), (Strings{"user header"}));  // an existing sheet is taken as it is
  EXPECT_EQ(row_texts(sheets.meta, 1), (Strings{"key", "value"}));
  // Simulates a user who unhides the sheet; the next call must hide it again without replacing it.
  wb->set_sheet_state(sheets.meta, xl::SheetState::Visible);
  auto again = tpl::ensure_reserved_sheets(*wb);
  EXPECT_EQ(&again.meta, &sheets.meta);
  EXPECT_EQ(sheets.meta.state(), xl::SheetState::Hidden);
  EXPECT_EQ(grid.state(), xl::SheetState::Hidden);

  tpl::ensure_assets_sheet(*wb);
  xl::Sheet& assets = tpl::ensure_assets_sheet(*wb);
  // Four sheets are the initial "Sheet1", the grid, the meta sheet and one assets sheet, although
  // the assets call was made twice.
  EXPECT_EQ(wb->sheet_count(), 4u);
  EXPECT_EQ(row_texts(assets, 1), (Strings{"asset", "part", "data"}));
  EXPECT_EQ(assets.used_rows(), (std::vector<std::uint32_t>{1}));
  // Index 0 is "Sheet1", so the loop covers the three reserved sheets. Their headers are plain,
  // unlike the bold headers of data sheets.
  for (auto r : {1u, 2u, 3u}) EXPECT_EQ(wb->style(wb->sheet_at(r).row_cells(1).at(0).style).font.bold, false);
}

// Rows 1 to `rows` of column `column`, as the layer reads them.
std::vector<xl::Value> column_values(xl::Sheet& s, std::uint32_t column, std::uint32_t from, std::uint32_t to) {
  // Empty cells are kept as empty values, so position i of the result is row from + i and gaps
  // show up in comparisons.
  std::vector<xl::Value> out;
  for (std::uint32_t r = from; r <= to; ++r) out.push_back(s.value(r, column));
  return out;
}

TEST(TemplateBuild, WorkbookHasItsSheetsSettingsAndMetaRows) {
  const ExcelAliases& a = core::excel_aliases::load_aliases();
  tpl::BuildOptions options;
  options.year = 2026;
  options.school_name = "Colegio Mixto Las Flores";
  auto wb = tpl::build_workbook("es", options);
  EXPECT_EQ(wb->sheet_titles(), (Strings{"Léame", "Configuración", "Periodos", "Docentes", "Asignaturas", "Aulas",
                                         "Secciones", "Plan de clases", "Disponibilidad", "_PELANTRO_META",
                                         "_PELANTRO_SOLVED_GRID"}));
  // The first nine sheets are the readme, the settings and the seven tables; the two reserved ones
  // come last and are hidden.
  for (std::size_t i = 0; i < wb->sheet_count(); ++i)
    EXPECT_EQ(wb->sheet_at(i).state(), i < 9 ? xl::SheetState::Visible : xl::SheetState::Hidden) << i;
  EXPECT_EQ(wb->active_sheet_index(), 0u);
  EXPECT_EQ(wb->defined_names().size(), 6u);

  xl::Sheet& config = *wb->find_sheet("Configuración");
  // One header row and 22 settings. The expected labels below are the schema's keys that are
  // marked for the template, in schema order.
  EXPECT_EQ(config.extent().last_row, 23u);
  Strings keys;
  for (const auto& spec : schema::CONFIG_KEYS)
    if (spec.template_) keys.push_back(a.config_keys.alias(spec.key, "es"));
  std::vector<xl::Value> labels = column_values(config, 1, 2, 23);
  EXPECT_EQ(labels, std::vector<xl::Value>(keys.begin(), keys.end()));
  using V = xl::Value;
  const V none{};
  // Rows 2 to 23 of the value column. Entry 16 is row 17, the year, which is text, while the three
  // numeric defaults are true integers. The empty entries matter as well: a setting without a
  // default still has its labelled row.
  EXPECT_EQ(column_values(config, 2, 2, 23),
            (std::vector<V>{V{"Colegio Mixto Las Flores"}, none, none, none, none, none, none, none, none, none, none,
                            none, none, none, none, V{"2026"}, none, V{"Lunes,Martes,Miércoles,Jueves,Viernes"},
                            V{std::int64_t{6}}, V{std::int64_t{1}}, none, V{std::int64_t{0}}}));
  EXPECT_EQ(config.column_width(1), 24);
  EXPECT_EQ(config.column_width(2), 44);
  EXPECT_TRUE(config.list_validations().empty());

  xl::Sheet& meta = *wb->find_sheet("_PELANTRO_META");
  EXPECT_EQ(meta.used_rows(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(column_values(meta, 2, 2, 4), (std::vector<V>{V{"1.5"}, V{"es"}, V{"2027.1.1"}}));
  EXPECT_EQ(wb->find_sheet("_PELANTRO_SOLVED_GRID")->used_rows(), (std::vector<std::uint32_t>{1}));
  // The assets sheet is not part of a new workbook; it is made on request by ensure_assets_sheet.
  EXPECT_EQ(wb->find_sheet(schema::ASSETS_SHEET), nullptr);

  // Without a year, this calendar year; without a name, an empty cell on the name's row.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto plain = tpl::build_workbook("en", {});
  xl::Sheet& settings = *plain->find_sheet("Settings");
  // tm_year counts from 1900, hence the addition. Row 17 is the year's row, as in the Spanish
  // workbook above.
  EXPECT_EQ(settings.value(17, 2), xl::Value{std::to_string(local.tm_year + 1900)});
  EXPECT_EQ(settings.value(2, 1), xl::Value{"School name"});
  EXPECT_TRUE(xl::is_empty_value(settings.value(2, 2)));
}

TEST(TemplateBuild, ReadmeAndExampleRows) {
  const ExcelAliases& a = core::excel_aliases::load_aliases();
  auto wb = tpl::build_workbook("en", {});
  xl::Sheet& readme = wb->sheet_at(0);
  EXPECT_EQ(readme.column_width(1), 110);
  EXPECT_EQ(readme.used_rows().size(), 12u);
  // Rows 2, 4 and 10 are blank spacers, yet they hold styled cells, so cell() must not return null
  // for them.
  for (std::uint32_t r = 1; r <= 12; ++r) {
    const xl::CellStyle style = wb->style(readme.cell(r, 1)->style);
    EXPECT_TRUE(style.alignment.wrap) << r;
    EXPECT_EQ(style.alignment.vertical, "top") << r;
    EXPECT_EQ(style.font.bold, r == 1) << r;
    EXPECT_EQ(xl::is_empty_value(readme.value(r, 1)), r == 2 || r == 4 || r == 10) << r;
  }
  EXPECT_EQ(wb->style(readme.cell(1, 1)->style).font.size, 14);
  // The readme has to quote the prefix that marks example rows, so the text and the ids generated
  // below cannot drift apart.
  const auto note = std::get<std::string>(readme.value(11, 1));
  EXPECT_NE(note.find(a.example_prefix("en")), std::string::npos) << note;

  for (const std::string_view key : schema::TABLE_SHEETS) {
    xl::Sheet& sheet = *wb->find_sheet(a.sheets.alias(key, "en"));
    const auto& spec = schema::sheet(key);
    EXPECT_EQ(sheet.used_rows(), (std::vector<std::uint32_t>{1, 2, 3})) << key;
    for (std::uint32_t r = 2; r <= 3; ++r) {
      for (std::uint32_t c = 1; c <= spec.columns.size(); ++c) {
        // The cell pointer is used without a check, so a cell left out of the row would crash here
        // rather than fail politely.
        const xl::CellStyle style = wb->style(sheet.cell(r, c)->style);  // every cell of the row, empty ones too
        EXPECT_TRUE(style.font.italic && style.font.color == "808080") << key << " " << r << ":" << c;
      }
      // In availability the first column says what kind of thing the row is about, and the id
      // follows in the second.
      const std::uint32_t id_column = key == "availability" ? 2 : 1;
      EXPECT_TRUE(a.is_example_id(std::get<std::string>(sheet.value(r, id_column)))) << key << " " << r;
    }
  }
  // Values in the workbook's words; numbers stay numbers.
  xl::Sheet& periods = *wb->find_sheet("Periods");
  // The "" after the id is the order number 1, which row_texts blanks out; the next check reads it
  // as an integer.
  EXPECT_EQ(row_texts(periods, 2), (Strings{"EXAMPLE-P1", "", "Period 1", "07:00", "07:45", "No", "All levels"}));
  EXPECT_EQ(periods.value(2, 2), xl::Value{std::int64_t{1}});
  EXPECT_EQ(wb->find_sheet("Teachers")->value(2, 9), xl::Value{"EXAMPLE-S1, EXAMPLE-S2"});
  EXPECT_EQ(row_texts(*wb->find_sheet("Availability"), 3), (Strings{"Room", "EXAMPLE-R2", "*", "EXAMPLE-P1", "Maintenance"}));
  EXPECT_EQ(wb->find_sheet("Availability")->value(2, 3), xl::Value{"Fri"});

  // Without examples the tables keep just their header row, while the readme note about the prefix
  // stays the same.
  tpl::BuildOptions bare;
  bare.examples = false;
  auto empty = tpl::build_workbook("en", bare);
  for (const std::string_view key : schema::TABLE_SHEETS)
    EXPECT_EQ(empty->find_sheet(a.sheets.alias(key, "en"))->used_rows(), (std::vector<std::uint32_t>{1})) << key;
  EXPECT_EQ(std::get<std::string>(empty->sheet_at(0).value(11, 1)), note);  // the readme is the same
}

TEST(TemplateBuild, ExampleIdsAreBareCodesWithoutAPrefix) {
  bool found = false;
  // The small vocabulary defines no example prefix, so ids come out as plain codes such as "G1".
  for (const auto& [key, rows] : tpl::example_rows("en", small())) {
    ASSERT_EQ(rows.size(), 2u) << key;
    if (key != "sections") continue;
    // Guards against a pass that checked nothing, in case no rows for the sections sheet were
    // returned.
    found = true;
    EXPECT_EQ(*rows[0].find("section_id"), core::FieldValue{std::string("G1")});
    EXPECT_EQ(*rows[1].find("homeroom_id"), core::FieldValue{std::string("R1")});
    // A field the example leaves out is absent from the row, not present with an empty value.
    EXPECT_EQ(rows[1].find("homeroom_teacher_id"), nullptr);
  }
  EXPECT_TRUE(found);
}

TEST(TemplateFile, WrittenAtomicallyNeverOverTheOpenProject) {
  TempDir dir;
  tpl::TemplateOptions options;
  options.year = 2026;
  options.save.backups_dir = dir / "backups";
  // Neither "new" nor "deeper" exists yet; writing has to create the parent folders.
  const fs::path target = dir / "new" / "deeper" / "template.xlsx";
  EXPECT_EQ(tpl::write_template(target, "en", options), target);
  // Reopening the file shows that it is a complete workbook: nine visible sheets and two hidden
  // ones.
  EXPECT_EQ(xl::Workbook::open(target)->sheet_count(), 11u);
  EXPECT_FALSE(fs::exists(dir / "backups"));  // nothing was replaced

  // Replacing a file keeps the old one among the backups and leaves no temporary file.
  test_support::write_file(dir / "old.xlsx", "an older file");
  // The old file is plain text and not a workbook, so replacing must not depend on being able to
  // read it as one.
  tpl::write_template(dir / "old.xlsx", "es", options);
  EXPECT_EQ(xl::Workbook::open(dir / "old.xlsx")->sheet_at(0).title(), "Léame");
  std::vector<std::string> backups;
  for (const auto& e : fs::directory_iterator(dir / "backups")) backups.push_back(test_support::read_file(e.path()));
  EXPECT_EQ(backups, (Strings{"an older file"}));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path().filename() == "new" || e.path().filename() == "old.xlsx" || e.path().filename() == "backups")
        << e.path();

  // The open project is never the target, under whatever name it is reached.
  test_support::write_file(dir / "school.pelantro.xlsx", "the project");
  // The link has an ordinary name and lies beside the project, so neither its name nor its ending
  // gives it away.
  fs::create_symlink(dir / "school.pelantro.xlsx", dir / "link.xlsx");
  options.open_project = dir / "school.pelantro.xlsx";
  // Three ways to the same file: directly, through "..", and through the link. Comparing path
  // texts would catch just the first. The ".." path resolves because the first write of this test
  // created "new".
  for (const fs::path& p : {dir / "school.pelantro.xlsx", dir / "new" / ".." / "school.pelantro.xlsx", dir / "link.xlsx"}) {
    // A try block is used in place of a throw check so that the message key and its parameters can
    // be examined.
    try {
      tpl::write_template(p, "en", options);
      ADD_FAILURE() << p << " was written";
    } catch (const tpl::TemplateOverProjectError& e) {
      EXPECT_EQ(e.message_key, "template.error.open_project");
      // The message names the file as the user asked for it, so for the link it is "link.xlsx" and
      // not the project's own name.
      EXPECT_EQ(e.params.find("file")->as_text(), p.filename().string());
    }
  }
  EXPECT_EQ(test_support::read_file(dir / "school.pelantro.xlsx"), "the project");

  // A folder that cannot be written loses nothing.
  if (::geteuid() != 0) {
    fs::create_directories(dir / "locked");
    test_support::write_file(dir / "locked" / "t.xlsx", "kept");
    // Read and execute permission allow listing and opening files but not creating or renaming
    // them. The superuser is not bound by this, hence the check on the user id.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_ANY_THROW(tpl::write_template(dir / "locked" / "t.xlsx", "en", options));
    // Permissions are given back so that the temporary folder can be deleted with its contents.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(test_support::read_file(dir / "locked" / "t.xlsx"), "kept");
  }
}

}  // namespace template_test
