// Writing the base lists workbook: the data sheets, the hidden lists sheet with its defined names
// and drop-down validations, and the hidden mark sheet.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <system_error>

#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/xlsx_writer.hpp"

namespace core::base_file {

namespace {

namespace writer = xlsx_writer;

// A preferred width for one column, in characters, since column_width compares it with a header's
// length.
struct Width {
  std::string_view column;
  double width;
};
constexpr Width WIDTHS[] = {{"name", 30},          {"notes", 30},        {"subjects_taught", 34},
                            {"grade_name", 24},    {"email", 26},        {"plan_grade", 22},
                            {"plan_subject", 24},  {"plan_teacher", 28}, {"homeroom_teacher_id", 26}};
constexpr double BASE_WIDTH = 16;

// Columns whose plain digit texts become real numbers in the sheet. In any other column a text
// such as "1" stays text.
constexpr std::string_view NUMERIC[] = {"capacity", "simultaneous_groups", "contract_hours", "student_count",
                                        "plan_periods"};

// One drop-down: the data sheet and column that get it, and the defined name that supplies its
// choices. That name has to be one that write_lists defines, spelled exactly alike.
struct Validation {
  std::string_view sheet;
  std::string_view column;
  std::string_view source;
};
constexpr Validation VALIDATIONS[] = {
    {SUBJECTS, "cognitive_load", "PN_Loads"},        {SUBJECTS, "required_room_id", "PN_RoomsNames"},
    {ROOMS, "type", "PN_RoomTypes"},                 {SECTIONS, "level", "PN_Levels"},
    {SECTIONS, "homeroom_id", "PN_RoomsNames"},      {SECTIONS, "homeroom_teacher_id", "PN_TeachersNames"},
    {PLAN, "plan_grade", "PN_GradeNames"},           {PLAN, "plan_subject", "PN_SubjectsNames"},
    {PLAN, "plan_form", "PN_Forms"},                 {PLAN, "plan_teacher", "PN_PlanTeachers"},
    {PLAN, "plan_room", "PN_RoomsNames"},
};

// The 0-based position of a column in bulk::columns, the same order in which write_sheet lays the
// columns out. An unknown column throws instead of putting a drop-down in the wrong place.
std::uint16_t column_index(std::string_view sheet, std::string_view column) {
  const auto columns = bulk::columns(sheet);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column) return static_cast<std::uint16_t>(i);
  throw std::out_of_range(std::string(column));
}

// Lays out one data sheet: a merged note, then a table with its header row and the given rows.
// NOTE_ROW and HEADER_ROW count from 1 while the writer counts from 0, hence the "- 1" in the
// calls. The returned reference is kept by write_book so that validations can be added later.
writer::Sheet& write_sheet(writer::Book& book, std::string_view sheet, const std::string& title, std::string_view language,
                 const Table& rows) {
  writer::Sheet& out = book.add_sheet(title);
  const auto columns = bulk::columns(sheet);
  const auto last = static_cast<std::uint16_t>(columns.size() - 1);
  out.merge_note(NOTE_ROW - 1, 0, last, i18n::translate(language, "base_file.note." + std::string(sheet)));
  out.set_row_height(NOTE_ROW - 1, 48);
  const auto texts = headers(sheet, language);
  for (std::uint16_t c = 0; c <= last; ++c) out.set_column_width(c, column_width(columns[c], texts[c]));

  // A spreadsheet table needs at least one data row, so an empty list still gets a blank one.
  const std::size_t body = std::max<std::size_t>(rows.size(), 1);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto row = static_cast<std::uint32_t>(HEADER_ROW + r);  // 0-based: the row below the header
    // A row shorter than the columns leaves its last cells blank, and texts beyond the last column
    // are not written.
    for (std::uint16_t c = 0; c <= last && c < rows[r].size(); ++c) {
      const CellValue value = cell_value(columns[c], rows[r][c]);
      // An empty text matches neither branch and its cell is left unwritten. COUNTA in the defined
      // names of write_lists skips such blank cells but would count a cell holding an empty text.
      if (const auto* n = std::get_if<std::int64_t>(&value))
        out.write_number(row, c, static_cast<double>(*n));
      else if (const auto* s = std::get_if<std::string>(&value))
        out.write_text(row, c, *s);
    }
  }
  // The table writes the header cells itself.
  out.add_table(table_name(sheet), HEADER_ROW - 1, static_cast<std::uint32_t>(HEADER_ROW - 1 + body), texts);
  out.freeze_panes(HEADER_ROW, 0);
  return out;
}

// Fills the hidden sheet that feeds the drop-downs: columns A to D hold fixed choices, E the
// teacher choices and F the grade names, the last two by formulas over the data tables. `sheets`
// must already hold each sheet that VALIDATIONS names, because the lookup at the end is
// dereferenced unchecked.
void write_lists(writer::Book& book, std::string_view language, const std::vector<Level>& levels,
                 const OrderedMap<std::string, writer::Sheet*>& sheets) {
  writer::Sheet& lists = book.add_sheet(LISTS_SHEET);
  lists.hide();
  const std::string quoted = writer::quoted(LISTS_SHEET);

  std::vector<std::string> forms;
  for (const auto form : {class_plan::SINGLES, class_plan::DOUBLES, class_plan::MIXED})
    forms.push_back(form_name(language, form));
  std::vector<std::string> level_texts;
  // Without levels of its own to offer, the list falls back to these four.
  if (levels.empty())
    for (const auto level : {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY})
      level_texts.push_back(i18n::translate(language, "level." + std::string(to_text(level))));
  else
    for (const auto level : levels)
      level_texts.push_back(i18n::translate(language, "level." + std::string(to_text(level))));
  std::vector<std::string> loads;
  for (const auto value : excel_schema::enum_values("cognitive_load"))
    loads.push_back(shown(language, "cognitive_load", value));
  std::vector<std::string> types;
  for (const auto value : excel_schema::enum_values("room_type")) types.push_back(shown(language, "room_type", value));

  // The position in this array is also the column on the lists sheet. The three forms, for
  // example, fill A1 to A3 and PN_Forms refers to $A$1:$A$3.
  const std::pair<const char*, const std::vector<std::string>*> fixed[] = {
      {"PN_Forms", &forms}, {"PN_Levels", &level_texts}, {"PN_Loads", &loads}, {"PN_RoomTypes", &types}};
  for (std::uint16_t c = 0; c < 4; ++c) {
    const auto& [name, texts] = fixed[c];
    for (std::size_t k = 0; k < texts->size(); ++k) lists.write_text(static_cast<std::uint32_t>(k), c, (*texts)[k]);
    const std::string letter = writer::column_letters(c);
    book.define_name(name, quoted + "!$" + letter + "$1:$" + letter + "$" + std::to_string(texts->size()));
  }

  const std::string teachers = structured(TEACHERS, language, "name");
  const std::string grades = structured(SECTIONS, language, "grade_name");
  const std::string sections = structured(SECTIONS, language, "section");
  // E1 is the fixed "any teacher" choice, so the teachers themselves start in E2.
  lists.write_text(0, 4, i18n::translate(language, "classes.any_teacher"));
  // r is the 1-based row in column E, and the table index is one less. With r = 2 the first
  // teacher goes to E2 and the first grade to F1, as column F has no fixed entry on top. An index
  // past the end of the table is an error that IFERROR turns into an empty text.
  for (std::uint32_t r = 2; r <= MAX_ROWS + 1; ++r) {
    const std::string index = std::to_string(r - 1);
    // Cached as empty texts, so readers that take cached values see no teacher rather than 0.
    lists.write_formula(r - 1, 4, "=IFERROR(\"\"&INDEX(" + teachers + "," + index + "),\"\")");
    // TRIM drops the joining space when the grade or the section is blank, so a wholly blank row
    // gives an empty text.
    lists.write_formula(r - 2, 5,
                        "=IFERROR(TRIM(INDEX(" + grades + "," + index + ")&\" \"&INDEX(" + sections + "," + index +
                            ")),\"\")");
  }
  // The list grows with the table: with three teachers named, the height is 1 + 3 and covers E1 to
  // E4. The count stands for a position, so it fits names filled from the top without gaps.
  book.define_name("PN_PlanTeachers", "OFFSET(" + quoted + "!$E$1,0,0,1+COUNTA(" + teachers + "),1)");
  // MAX keeps the height at 1 or more, because OFFSET with a height of 0 is an error.
  book.define_name("PN_GradeNames", "OFFSET(" + quoted + "!$F$1,0,0,MAX(1,COUNTA(" + grades + ")),1)");
  for (const auto sheet : {SUBJECTS, ROOMS, TEACHERS}) {
    std::string name = "PN_" + std::string(sheet) + "Names";
    // Index 3 is the first letter after "PN_". The arithmetic holds for a lowercase ASCII letter
    // only: "rooms" gives "PN_RoomsNames", the spelling VALIDATIONS uses.
    name[3] = static_cast<char>(name[3] - 'a' + 'A');
    book.define_name(name, structured(sheet, language, "name"));
  }

  for (const auto& v : VALIDATIONS) {
    writer::Sheet* target = *sheets.find(std::string(v.sheet));
    // Covers MAX_ROWS rows from the one below the header, even where the table is still shorter,
    // so rows added later have their drop-downs too. The choices go through a defined name because
    // a list validation does not accept a structured reference directly.
    target->add_list_validation(column_index(v.sheet, v.column), HEADER_ROW, HEADER_ROW + MAX_ROWS - 1,
                                "=" + std::string(v.source));
  }
}

}  // namespace

// These names do not depend on the language, unlike the headers. Formulas and defined names refer
// to the tables by them, so a change here must reach every place that spells one out.
std::string_view table_name(std::string_view sheet) {
  if (sheet == SUBJECTS) return "PN_Subjects";
  if (sheet == ROOMS) return "PN_Rooms";
  if (sheet == TEACHERS) return "PN_Teachers";
  if (sheet == SECTIONS) return "PN_Grades";
  if (sheet == PLAN) return "PN_Plan";
  throw std::out_of_range("no base sheet " + std::string(sheet));
}

// The listed or base width, widened when the header needs more: an unlisted column with a header
// of 14 characters gets 18 instead of 16.
double column_width(std::string_view column, std::string_view header) {
  double base = BASE_WIDTH;
  for (const auto& w : WIDTHS)
    if (w.column == column) base = w.width;
  return std::max(base, static_cast<double>(text::length(header) + 4));
}

// Turns a text into what its cell should hold: nothing, a number or the text itself. In
// "capacity", "25" becomes the number 25, while "025" and "25 approx" stay texts.
CellValue cell_value(std::string_view column, std::string_view text) {
  if (text.empty()) return std::monostate{};
  const bool numeric = std::find(std::begin(NUMERIC), std::end(NUMERIC), column) != std::end(NUMERIC);
  // Only digits that read back as the same text count. Leading zeros would be lost in a number,
  // and the limit of nine digits keeps the value exact as a double and within the range of stoll.
  const bool canonical = text.size() <= 9 && (text == "0" || text.front() != '0') &&
                         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (numeric && canonical) return std::stoll(std::string(text));
  return std::string(text);
}

// Builds a reference to a table column. The characters ', #, [ and ] have a meaning inside the
// brackets and are escaped with an apostrophe: "Room #" in PN_Rooms gives PN_Rooms[Room '#].
std::string structured(std::string_view table, std::string_view header) {
  std::string escaped;
  for (const char c : header) {
    if (c == '\'' || c == '#' || c == '[' || c == ']') escaped += '\'';
    escaped += c;
  }
  return std::string(table) + "[" + escaped + "]";
}

// The language must be the one the sheet was written in, or the reference names a header that the
// table does not have.
std::string structured(std::string_view sheet, std::string_view language, std::string_view column) {
  return structured(table_name(sheet), header(language, column));
}

Moment now_local() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return {xlsx::DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec, 0}};
}

std::string moment_text(const Moment& moment) {
  const auto& t = moment.time;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  std::string out = buffer;
  // An offset of 0 is still written, as "+00:00"; only a missing one leaves the text without a
  // zone.
  if (moment.offset_minutes) {
    const int offset = *moment.offset_minutes;
    // The sign is split off first because division and remainder of a negative number are both
    // negative. An offset of -330 gives "-05:30".
    const int size = offset < 0 ? -offset : offset;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', size / 60, size % 60);
    out += buffer;
  }
  return out;
}

namespace {
// Declared ahead because write calls it before its definition below.
void write_book(const std::filesystem::path& path, std::string_view language, const std::vector<Level>& levels,
                const SheetRows* rows, const std::optional<Moment>& now);
}  // namespace

// Reports std::system_error as the program's write error after logging it. Other exceptions, such
// as the std::out_of_range of an unknown sheet, pass through unchanged.
std::filesystem::path write(const std::filesystem::path& path, std::string_view language,
                            const std::vector<Level>& levels, const SheetRows* rows, const std::optional<Moment>& now) {
  try {
    write_book(path, language, levels, rows, now);
  } catch (const std::system_error& e) {
    logging::get("core.base_file")->warn("Could not write {}: {}", path.string(), e.code().message());
    write_errors::rethrow_as_write_error(path);
  }
  return path;
}

namespace {

// Builds the workbook in order: data sheets, then the lists that refer to them, then the mark.
// Without `rows`, or for a sheet missing from them, the sheet is written with its headers and one
// blank row.
void write_book(const std::filesystem::path& path, std::string_view language, const std::vector<Level>& levels,
                const SheetRows* rows, const std::optional<Moment>& now) {
  writer::Book book(path);
  // The sheets belong to `book`; these pointers are only for use while it exists.
  OrderedMap<std::string, writer::Sheet*> sheets;
  const Table none;
  for (const auto sheet : ORDER) {
    const Table* given = rows ? rows->find(std::string(sheet)) : nullptr;
    sheets.insert_or_assign(std::string(sheet),
                            &write_sheet(book, sheet, sheet_title(sheet, language), language, given ? *given : none));
  }
  write_lists(book, language, levels, sheets);
  writer::Sheet& mark = book.add_sheet(MARK_SHEET);
  // Keys in the first column and values in the second, as mark() reads them back. "kind" must
  // equal KIND for the mark to be accepted, and read() compares the part of "format_version"
  // before the first dot.
  const std::pair<std::string, std::string> entries[] = {{"key", "value"},
                                                         {"kind", std::string(KIND)},
                                                         {"format_version", std::string(FORMAT_VERSION)},
                                                         {"language", std::string(language)},
                                                         {"created_at", moment_text(now ? *now : now_local())}};
  // The bound must follow the number of entries above.
  for (std::uint32_t r = 0; r < 5; ++r) {
    mark.write_text(r, 0, entries[r].first);
    mark.write_text(r, 1, entries[r].second);
  }
  mark.hide();
  (*sheets.find(std::string(SUBJECTS)))->activate();
  book.save();
}

}  // namespace

}  // namespace core::base_file
