/*
 * Builds a project workbook in memory from the schema, the alias tables and the translations, and
 * saves it as a template on request. build_workbook drives the work: it adds the data sheets in
 * schema order, fills the settings, defines the id names, writes the examples, puts the readme in
 * front and ends with the hidden sheets. The steps find each other's results by sheet title and
 * defined name rather than by pointer, so they must share one language and one alias table. Header
 * cells, drop-downs, names and examples all take their column from the position in the schema.
 * write_template wraps this with the check against the open project and the atomic save.
 */
#include "core/workbook/template.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <span>

#include "core/base/app_info.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/short_names.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/xlsx/reference.hpp"

namespace core::workbook_template {

namespace fs = std::filesystem;
namespace schema = excel_schema;
using xlsx::Sheet;
using xlsx::SheetState;
using xlsx::Workbook;

namespace {

// Text and whole numbers carry over; any other alternative gives an empty value, which
// fill_examples then leaves unwritten.
xlsx::Value cell_value(const excel_values::CellValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  return {};
}

// Columns count from 1 here, so loops over the zero-based schema columns pass i + 1.
std::string letters(std::size_t column) { return xlsx::column_letters(static_cast<std::uint32_t>(column)); }

// The length a literal list takes in the file, in UTF-16 units, quotes counted twice; nullopt when
// an item holds a comma, which would make it two items.
std::optional<std::size_t> literal_list_length(const std::vector<std::string>& items) {
  // Starts with the separating commas, one fewer than the items. {"Yes", "No"} gives 1 + 3 + 2 =
  // 6.
  std::size_t length = items.empty() ? 0 : items.size() - 1;
  for (const auto& item : items) {
    if (item.find(',') != std::string::npos) return std::nullopt;
    // A character beyond U+FFFF takes a surrogate pair in UTF-16 and so counts as two units, the
    // same as a doubled quote.
    for (const char32_t c : text::decode(item)) length += c == U'"' ? 2 : c >= 0x10000 ? 2 : 1;
  }
  return length;
}

// A range of LISTS_SHEET holding exactly `items` from row 1 of one column: a column that already
// does, else a new one right of the others. The sheet is created when missing and kept hidden.
std::string hidden_list(Workbook& workbook, const std::vector<std::string>& items) {
  Sheet* sheet = workbook.find_sheet(LISTS_SHEET);
  if (!sheet) sheet = &workbook.add_sheet(LISTS_SHEET);
  if (sheet->state() != SheetState::Hidden) workbook.set_sheet_state(*sheet, SheetState::Hidden);
  const auto rows = static_cast<std::uint32_t>(items.size());
  // A sheet without used rows counts as having no columns, whatever its extent reports, so the
  // first list lands in column A.
  const bool empty = sheet->used_rows().empty();
  const std::uint32_t last = empty ? 0 : sheet->extent().last_column;
  std::optional<std::uint32_t> column;
  for (std::uint32_t c = 1; c <= last && !column; ++c) {
    // The cell below the list must be empty, or a longer list with the same beginning would match.
    // For {a, b}, a column holding a, b, c fails because row 3 is filled. Sharing equal columns
    // keeps the sheet from growing by one column for each validation that uses the same texts.
    bool same = xlsx::is_empty_value(sheet->value(rows + 1, c));
    for (std::uint32_t r = 1; r <= rows && same; ++r) {
      const xlsx::Value v = sheet->value(r, c);
      const auto* s = std::get_if<std::string>(&v);
      // Only a text cell can match; a number that looks like the item does not.
      same = s && *s == items[r - 1];
    }
    if (same) column = c;
  }
  if (!column) {
    // A new list goes right of the last column in use, so ranges that earlier validations refer to
    // stay untouched. Three items in column 2 give $B$1:$B$3 after the sheet title.
    column = last + 1;
    for (std::uint32_t r = 1; r <= rows; ++r) sheet->set_value(r, *column, xlsx::Value{items[r - 1]});
  }
  const std::string l = letters(*column);
  return xlsx::quote_sheet_title(LISTS_SHEET) + "!$" + l + "$1:$" + l + "$" + std::to_string(rows);
}

void add_list(Workbook& workbook, Sheet& sheet, const std::string& range, std::vector<std::string> items) {
  xlsx::ListValidation v;
  v.range = range;
  const auto length = literal_list_length(items);
  // The length is missing when an item holds a comma, so it is tested before it is read. A list
  // exactly at MAX_LIST_TEXT is still written literally. The items are moved only on this branch;
  // the other one still needs them to fill the hidden sheet.
  if (length && *length <= xlsx::MAX_LIST_TEXT && !items.empty()) v.items = std::move(items);
  else v.source = hidden_list(workbook, items);
  sheet.add_list_validation(v);
}

// Looks the sheet up before adding it, so repeated calls return the same sheet. The header is
// written only on creation, with header[0] in column 1, which leaves the cells of an existing
// sheet alone.
Sheet& ensure_hidden_sheet(Workbook& workbook, std::string_view title, std::span<const std::string_view> header) {
  Sheet* sheet = workbook.find_sheet(title);
  if (!sheet) {
    sheet = &workbook.add_sheet(title);
    for (std::size_t i = 0; i < header.size(); ++i)
      sheet->set_value(1, static_cast<std::uint32_t>(i + 1), xlsx::Value{std::string(header[i])});
  }
  if (sheet->state() != SheetState::Hidden) workbook.set_sheet_state(*sheet, SheetState::Hidden);
  return *sheet;
}

// Whether two paths name one file: the same file on disk (links included), or the same place.
bool is_same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Compares the files on disk, which sees through links, but reports an error when a path does
  // not exist. The error code turns that into false, and the comparison of places below takes
  // over.
  if (fs::equivalent(a, b, ec)) return true;
  std::error_code ea, eb;
  // Resolves the part of each path that exists and normalises the rest, so a target not yet
  // written can be compared too: "/a/x/../p.xlsx" and "/a/p.xlsx" come out equal when x does not
  // exist.
  const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

std::int64_t current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct instead of the static buffer that localtime shares between
  // threads.
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 126 stands for 2026.
  return local.tm_year + 1900;
}

}  // namespace

xlsx::Font header_font() {
  xlsx::Font f;
  f.bold = true;
  return f;
}

xlsx::Font example_font() {
  xlsx::Font f;
  f.italic = true;
  f.color = std::string(EXAMPLE_COLOR);
  return f;
}

// add_named_ranges defines the name and add_validations refers to it, and both build it here so
// that they agree. "teachers" gives "pn_teachers_ids". Drop-downs already stored in a workbook
// hold the name as text, so a changed pattern would not match them.
std::string named_range(std::string_view sheet_key) { return "pn_" + std::string(sheet_key) + "_ids"; }

double header_width(std::string_view header) {
  // The length is in characters, not bytes, so accented letters do not widen the column. A header
  // of 8 characters or fewer gets 12; one of 20 gets 24.
  return std::max<double>(12, static_cast<double>(text::length(header)) + 4);
}

Sheet& add_data_sheet(Workbook& workbook, std::string_view sheet_key, std::string_view language,
                      const ExcelAliases& aliases) {
  // Both lookups come before add_sheet, so an unknown key throws while the workbook is still
  // unchanged.
  const schema::SheetSpec& spec = schema::sheet(sheet_key);
  const excel_aliases::AliasTable& headers = aliases.column_table(sheet_key);
  Sheet& sheet = workbook.add_sheet(aliases.sheets.alias(sheet_key, language));
  xlsx::StyleChange style;
  style.font = header_font();
  style.fill = std::string(HEADER_FILL);
  // The column at index i of the schema becomes sheet column i + 1. The validations, the defined
  // names and the example rows compute their columns the same way and never read the header back.
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const auto column = static_cast<std::uint32_t>(i + 1);
    const std::string header = headers.alias(spec.columns[i].key, language);
    sheet.set_value(1, column, xlsx::Value{header});
    sheet.set_style(1, column, style);
    sheet.set_column_width(column, header_width(header));
  }
  // Row 2, column 1 is the first cell that scrolls: the header row stays in view and no column is
  // frozen.
  sheet.freeze_panes({2, 1});
  if (spec.kind == schema::SheetKind::TABLE) add_validations(workbook, sheet, sheet_key, language, aliases);
  return sheet;
}

// Columns are taken from the schema order, not looked up in the header row, so the sheet must have
// the layout that add_data_sheet gives it. On a sheet with moved columns the lists would land on
// the wrong ones.
void add_validations(Workbook& workbook, Sheet& sheet, std::string_view sheet_key, std::string_view language,
                     const ExcelAliases& aliases) {
  using CT = schema::ColumnType;
  const schema::SheetSpec& spec = schema::sheet(sheet_key);
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const schema::ColumnSpec& column = spec.columns[i];
    const std::string l = letters(i + 1);
    // Row 1 is left out because it holds the header. The third column gives "C2:C1000".
    const std::string range = l + "2:" + l + std::to_string(MAX_ROWS);
    switch (column.type) {
      case CT::BOOLEAN:
        add_list(workbook, sheet, range,
                 {excel_values::format_boolean(true, aliases, language),
                  excel_values::format_boolean(false, aliases, language)});
        break;
      case CT::ENUM: {
        const std::string_view name = column.enum_.value_or("");
        std::vector<std::string> items;
        for (const std::string_view value : schema::enum_values(name))
          items.push_back(aliases.enum_table(name).alias(value, language));
        add_list(workbook, sheet, range, std::move(items));
        break;
      }
      case CT::DAY: {
        std::vector<std::string> items;
        for (const std::string_view day : DAYS) items.push_back(aliases.enum_table("day").alias(day, language));
        items.emplace_back(WILDCARD);
        add_list(workbook, sheet, range, std::move(items));
        break;
      }
      case CT::FK:
      case CT::PERIOD_REF: {
        xlsx::ListValidation v;
        v.range = range;
        // The list refers to a defined name rather than to fixed texts, so it offers whatever ids
        // the other sheet holds at the time. The name need not exist yet: build_workbook defines
        // the names after all data sheets are built.
        v.source = "=" + named_range(column.type == CT::FK ? column.fk.value_or("") : "periods");
        // Any typed period is accepted ("*" among others); the list only offers the ids.
        v.show_error = column.type == CT::FK;
        sheet.add_list_validation(v);
        break;
      }
      default:
        break;
    }
  }
}

void add_named_ranges(Workbook& workbook, std::string_view language, const ExcelAliases& aliases) {
  for (const std::string_view key : schema::TABLE_SHEETS) {
    const schema::SheetSpec& spec = schema::sheet(key);
    // A sheet without an id column has nothing that other sheets could refer to, so it gets no
    // name.
    if (!spec.pk || spec.pk->empty()) continue;
    const auto keys = spec.column_keys();
    // The index counts from zero and the sheet from one, hence the + 1 below. The id key must be
    // one of the sheet's own columns, as a failed search would yield the position after the last
    // one.
    const auto position = std::find(keys.begin(), keys.end(), *spec.pk) - keys.begin();
    const std::string l = letters(static_cast<std::size_t>(position) + 1);
    const std::string title = aliases.sheets.alias(key, language);
    // The sheet is not looked up; only its title is written into the reference. The title must
    // therefore come from the same language and aliases as in add_data_sheet. An id in column A
    // gives $A$2:$A$1000 after the title, the same rows that the validations cover.
    workbook.set_defined_name(xlsx::DefinedName{
        named_range(key),
        xlsx::quote_sheet_title(title) + "!$" + l + "$2:$" + l + "$" + std::to_string(MAX_ROWS), std::nullopt,
        false});
  }
}

// Returns references into sheets that the workbook owns, so the result must not outlive the
// workbook.
ReservedSheets ensure_reserved_sheets(Workbook& workbook) {
  Sheet& meta = ensure_hidden_sheet(workbook, schema::META_SHEET, schema::META_COLUMNS);
  Sheet& grid = ensure_hidden_sheet(workbook, schema::GRID_SHEET, schema::GRID_COLUMNS);
  return {meta, grid};
}

Sheet& ensure_assets_sheet(Workbook& workbook) {
  return ensure_hidden_sheet(workbook, schema::ASSETS_SHEET, schema::ASSET_COLUMNS);
}

std::unique_ptr<Workbook> build_workbook(std::string_view language, const BuildOptions& options) {
  const ExcelAliases& aliases = options.aliases ? *options.aliases : excel_aliases::load_aliases();
  auto workbook = Workbook::create();
  // The sheet that a new workbook starts with is dropped, because the sheets added below bring
  // their own titles.
  workbook->remove_sheet(workbook->sheet_at(0));
  for (const std::string_view key : schema::DATA_SHEETS) {
    Sheet& sheet = add_data_sheet(*workbook, key, language, aliases);
    // Only the settings sheet gets its rows here. They are defaults rather than examples, so they
    // are written even when options.examples is false.
    if (key == "config")
      fill_config(sheet, language, aliases, options.year ? *options.year : current_year(), options.school_name);
  }
  add_named_ranges(*workbook, language, aliases);
  if (options.examples) fill_examples(*workbook, language, aliases);
  add_readme(*workbook, language, aliases);
  Sheet& meta = ensure_reserved_sheets(*workbook).meta;
  const std::pair<std::string_view, std::string> rows[] = {
      {"schema_version", std::string(schema::SCHEMA_VERSION)},
      {"workbook_language", std::string(language)},
      {"app_version", std::string(app_info::APP_VERSION)},
  };
  // Row 1 holds the header from ensure_reserved_sheets, so the pairs fill rows 2 to 4 with the
  // name in column 1 and the value in column 2.
  for (std::uint32_t i = 0; i < std::size(rows); ++i) {
    meta.set_value(i + 2, 1, xlsx::Value{std::string(rows[i].first)});
    meta.set_value(i + 2, 2, xlsx::Value{rows[i].second});
  }
  // Index 0 is the readme only after add_readme has inserted it there, which is why the active
  // sheet is chosen last.
  workbook->set_active_sheet(0);
  return workbook;
}

TemplateOverProjectError::TemplateOverProjectError(const fs::path& path)
    : UserError("template.error.open_project", Params{{"file", path.filename().string()}}) {}

fs::path write_template(const fs::path& path, std::string_view language, const TemplateOptions& options) {
  // The refusal comes before any folder is created or workbook built, so a refused call leaves the
  // disk as it was.
  if (options.open_project && is_same_file(path, *options.open_project)) throw TemplateOverProjectError(path);
  // A bare file name such as "x.xlsx" has an empty parent path, and there is no folder to create
  // for it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // Only the year is passed on. The other options keep their defaults: example rows are written
  // and the school name cell stays blank.
  BuildOptions build;
  build.year = options.year;
  auto workbook = build_workbook(language, build);
  excel_safe_write::atomic_save(*workbook, path, options.save);
  return path;
}

// Gives model values, not cell texts: codes such as "fri" or "high" stay as they are until
// fill_examples formats them in the language. Names and labels are translated here. References
// between rows go through the same id helper as the ids themselves, so both sides carry the same
// prefix.
OrderedMap<std::string, std::vector<ExampleRow>> example_rows(std::string_view language, const ExcelAliases& aliases) {
  const std::string prefix = aliases.example_prefix(language);
  const auto id = [&](const char* code) { return FieldValue{prefix + code}; };
  const auto text = [&](const std::string& name, const Params& params = {}) {
    return i18n::translate(language, "template.example." + name, params);
  };
  const auto number = [](int n) { return Params{{"number", n}}; };
  const auto integer = [](std::int64_t n) { return FieldValue{n}; };
  const auto word = [](const char* s) { return FieldValue{std::string(s)}; };
  const FieldValue all_levels{std::vector<std::string>{}};
  const std::string grade = text("grade_name");

  // The outer keys must be sheet keys and the inner ones column keys of that sheet. fill_examples
  // looks the columns up by key, so a misspelt one raises no error and just leaves its cell blank.
  OrderedMap<std::string, std::vector<ExampleRow>> out;
  out.insert("periods", {
      {{"period_id", id("P1")}, {"order", integer(1)}, {"label", FieldValue{text("period_label", number(1))}},
       {"start_time", word("07:00")}, {"end_time", word("07:45")}, {"is_break", FieldValue{false}},
       {"applies_to", all_levels}},
      {{"period_id", id("P2")}, {"order", integer(2)}, {"label", FieldValue{text("period_label", number(2))}},
       {"start_time", word("07:45")}, {"end_time", word("08:30")}, {"is_break", FieldValue{false}},
       {"applies_to", all_levels}},
  });
  // The contract hours match the lessons below: T1 gives the five periods of L1, T2 the two of L2.
  // Changing one side means changing the other.
  out.insert("teachers", {
      {{"teacher_id", id("T1")}, {"name", FieldValue{text("teacher_name", number(1))}}, {"abbreviation", word("T1")},
       {"max_periods_day", integer(6)}, {"max_consecutive", integer(4)}, {"max_gaps_day", integer(1)},
       {"contract_hours", integer(5)},
       {"subjects_taught", FieldValue{std::vector<std::string>{prefix + "S1", prefix + "S2"}}},
       {"color_hex", word("#2E86DE")}},
      {{"teacher_id", id("T2")}, {"name", FieldValue{text("teacher_name", number(2))}}, {"abbreviation", word("T2")},
       {"contract_hours", integer(2)}},
  });
  out.insert("subjects", {
      {{"subject_id", id("S1")}, {"name", FieldValue{text("subject_math")}}, {"abbreviation", word("Ma")},
       {"color_hex", word("#2563EB")}, {"cognitive_load", word("high")}},
      {{"subject_id", id("S2")}, {"name", FieldValue{text("subject_science")}}, {"abbreviation", word("Sc")},
       {"color_hex", word("#22C55E")}, {"cognitive_load", word("normal")}, {"required_room_id", id("R2")}},
  });
  out.insert("rooms", {
      {{"room_id", id("R1")}, {"name", FieldValue{text("room_standard")}}, {"abbreviation", word("101")},
       {"type", word("standard")}, {"capacity", integer(35)}, {"simultaneous_groups", integer(1)}},
      {{"room_id", id("R2")}, {"name", FieldValue{text("room_lab")}}, {"abbreviation", word("LAB")},
       {"type", word("lab")}, {"capacity", integer(30)}, {"simultaneous_groups", integer(1)}},
  });
  out.insert("sections", {
      {{"section_id", id("G1")}, {"level", word("primary")}, {"grade_name", FieldValue{grade}},
       {"section", word("A")}, {"student_count", integer(30)}, {"homeroom_id", id("R1")},
       {"homeroom_teacher_id", id("T1")}, {"short_name", FieldValue{short_names::suggest(grade, "A")}}},
      {{"section_id", id("G2")}, {"level", word("primary")}, {"grade_name", FieldValue{grade}},
       {"section", word("B")}, {"student_count", integer(28)}, {"homeroom_id", id("R1")},
       {"short_name", FieldValue{short_names::suggest(grade, "B")}}},
  });
  // Each weekly count is a multiple of its block length: L1 has five single periods, L2 one double
  // period (2 / 2 = 1 block). S2 requires room R2, so L2 also shows a subject bound to a room.
  out.insert("lessons", {
      {{"lesson_id", id("L1")}, {"section_id", id("G1")}, {"subject_id", id("S1")}, {"teacher_id", id("T1")},
       {"weekly_periods", integer(5)}, {"block_length", integer(1)}, {"is_split", FieldValue{false}}},
      {{"lesson_id", id("L2")}, {"section_id", id("G1")}, {"subject_id", id("S2")}, {"teacher_id", id("T2")},
       {"weekly_periods", integer(2)}, {"block_length", integer(2)}, {"is_split", FieldValue{false}}},
  });
  // entity_type tells which sheet entity_id refers to: T1 is a teacher, R2 a room. The second row
  // uses the wildcard in place of a day.
  out.insert("availability", {
      {{"entity_type", word("teacher")}, {"entity_id", id("T1")}, {"day", word("fri")}, {"period_id", id("P2")},
       {"reason", FieldValue{text("reason_meeting")}}},
      {{"entity_type", word("room")}, {"entity_id", id("R2")}, {"day", FieldValue{std::string(WILDCARD)}},
       {"period_id", id("P1")}, {"reason", FieldValue{text("reason_maintenance")}}},
  });
  return out;
}

void fill_config(Sheet& sheet, std::string_view language, const ExcelAliases& aliases, std::int64_t year,
                 std::string_view school_name) {
  OrderedMap<std::string, xlsx::Value> defaults;
  // Without a school name no default is stored, so the label still gets its row while the value
  // cell stays empty.
  if (!school_name.empty()) defaults.insert("school_name", xlsx::Value{std::string(school_name)});
  // The year is text, so that it reads back as written ("2026", not 2026.0).
  defaults.insert("school_year", xlsx::Value{std::to_string(year)});
  defaults.insert("school_days",
                  xlsx::Value{excel_values::format_day_list(
                      std::vector<std::string>(DEFAULT_SCHOOL_DAYS.begin(), DEFAULT_SCHOOL_DAYS.end()), aliases,
                      language)});
  defaults.insert("max_periods_day", xlsx::Value{DEFAULT_MAX_PERIODS_DAY});
  defaults.insert("max_gaps_day", xlsx::Value{DEFAULT_MAX_GAPS_DAY});
  defaults.insert("max_section_gaps", xlsx::Value{DEFAULT_MAX_SECTION_GAPS});
  // The row advances only for keys that are shown, so a skipped key leaves no gap: if the first
  // key is skipped, the second one takes row 2. A default whose key is not shown is never written.
  std::uint32_t row = 2;
  for (const schema::ConfigKeySpec& spec : schema::CONFIG_KEYS) {
    if (!spec.template_) continue;
    sheet.set_value(row, 1, xlsx::Value{aliases.config_keys.alias(spec.key, language)});
    if (const xlsx::Value* v = defaults.find(spec.key)) sheet.set_value(row, 2, *v);
    ++row;
  }
  sheet.set_column_width(1, CONFIG_KEY_WIDTH);
  sheet.set_column_width(2, CONFIG_VALUE_WIDTH);
}

void fill_examples(Workbook& workbook, std::string_view language, const ExcelAliases& aliases) {
  xlsx::StyleChange style;
  style.font = example_font();
  for (const auto& [key, rows] : example_rows(language, aliases)) {
    const std::string title = aliases.sheets.alias(key, language);
    Sheet* sheet = workbook.find_sheet(title);
    // Reached when the sheets were built in another language or with other aliases, or not built
    // at all, since the title is the only link to them.
    if (!sheet) throw std::logic_error("the workbook has no sheet " + title);
    const schema::SheetSpec& spec = schema::sheet(key);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto row = static_cast<std::uint32_t>(r + 2);
      for (std::size_t c = 0; c < spec.columns.size(); ++c) {
        const auto column = static_cast<std::uint32_t>(c + 1);
        // A column missing from the example row is formatted as a blank value. It writes nothing
        // but still gets the style, so text typed there later looks like the rest of the row.
        const FieldValue* value = rows[r].find(std::string(spec.columns[c].key));
        const xlsx::Value cell =
            cell_value(excel_values::format_cell(spec.columns[c], value ? *value : FieldValue{}, aliases, language));
        if (!xlsx::is_empty_value(cell)) sheet->set_value(row, column, cell);
        sheet->set_style(row, column, style);
      }
    }
  }
}

void add_readme(Workbook& workbook, std::string_view language, const ExcelAliases& aliases) {
  Sheet& sheet = workbook.add_sheet(aliases.sheets.alias("readme", language), 0);
  sheet.set_column_width(1, README_WIDTH);
  const auto t = [&](const std::string& key, const Params& params = {}) {
    return i18n::translate(language, "template.readme." + key, params);
  };
  // Empty strings act as spacer rows. With five steps the title is in row 1, the intro in row 3,
  // the steps in rows 5 to 9 and the two notes in rows 11 and 12.
  std::vector<std::string> lines{t("title"), "", t("intro"), ""};
  for (int step = 1; step <= README_STEPS; ++step) lines.push_back(t("step_" + std::to_string(step)));
  lines.emplace_back();
  lines.push_back(t("examples_note", Params{{"prefix", aliases.example_prefix(language)}}));
  lines.push_back(t("languages_note"));
  // Wrapping keeps long paragraphs inside the single wide column.
  xlsx::Alignment alignment;
  alignment.wrap = true;
  alignment.vertical = "top";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(i + 1);
    if (!lines[i].empty()) sheet.set_value(row, 1, xlsx::Value{lines[i]});
    xlsx::StyleChange style;
    style.alignment = alignment;
    // Only the title row asks for a font; the other rows change nothing but the alignment.
    if (row == 1) {
      xlsx::Font title;
      title.bold = true;
      title.size = 14;
      style.font = title;
    }
    sheet.set_style(row, 1, style);
  }
}

}  // namespace core::workbook_template
