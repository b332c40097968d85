// Reading a base lists file back: the mark, the data sheets recognised by title in any language and
// by their header row, the enumeration texts turned into the program's terms, and the import plan
// that checks the sheets in order against a scratch copy of the project.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/bulk_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/format_limit.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::base_file {

namespace {

constexpr std::pair<std::string_view, std::string_view> ENUM_COLUMNS[] = {
    {"cognitive_load", "cognitive_load"}, {"type", "room_type"}, {"level", "level"}};

std::string two(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

std::string file_name(const std::filesystem::path& path) { return path.filename().string(); }

// The most places for texts that the rows of one sheet may take, the empty places left of a row's
// last text included (as a spreadsheet's used area counts them). A far cell costs its row every
// place up to it, so a sheet whose rows reach far to the right is refused instead of read.
constexpr std::size_t MAX_TABLE_CELLS = 2'000'000;

[[noreturn]] void too_large(const std::filesystem::path& path, const xlsx::Sheet& sheet, std::size_t cells,
                            std::size_t rows) {
  const xlsx::Limits limits;
  throw BaseFileError("error.workbook_too_large",
                      xlsx::CellLimitError(path.filename().string(), sheet.title(), cells, MAX_TABLE_CELLS, rows,
                                           limits.max_sheet_rows)
                          .too_large_params(path.filename().string()));
}

// The rows of a sheet up to `limit` (all without one) as texts, read from the cells present: each
// row as wide as its last text, and only the rows that hold text, but for the first HEADER_SCAN
// rows, which keep their places (an empty row for a blank one) so that a header is found by its row
// number: row i of the result is row i + 1 of the sheet for i < HEADER_SCAN.
Table rows_of(xlsx::Sheet& sheet, std::optional<std::uint32_t> limit, const std::filesystem::path& path) {
  Table out;
  std::size_t places = 0;
  std::uint32_t current = 0;
  std::vector<std::pair<std::uint32_t, std::string>> texts;  // of the row being read, by column
  const auto flush = [&] {
    if (texts.empty()) return;
    const std::size_t width = texts.back().first;
    places += width;
    if (places > MAX_TABLE_CELLS) too_large(path, sheet, places, out.size() + 1);
    const std::size_t before = std::min<std::size_t>(current - 1, HEADER_SCAN);
    if (out.size() < before) out.resize(before);
    std::vector<std::string> row(width);
    for (auto& [column, text] : texts) row[column - 1] = std::move(text);
    out.push_back(std::move(row));
    texts.clear();
  };
  sheet.for_each_cell([&](const xlsx::Cell& cell) {
    if (limit && cell.row > *limit) return;
    if (cell.row != current) {
      flush();
      current = cell.row;
    }
    std::string text = cell_text(cell.value);
    if (!text.empty()) texts.emplace_back(cell.column, std::move(text));
  });
  flush();
  return out;
}

bool blank(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
}

// Opens a workbook with the reading limits of the project's own layer, its failures in the
// reader's terms.
std::unique_ptr<xlsx::Workbook> open(const std::filesystem::path& path) {
  try {
    return xlsx::Workbook::open(path);
  } catch (const xlsx::XlsxError& e) {
    if (e.kind() == xlsx::XlsxError::Kind::NotFound)
      throw BaseFileError("error.file_not_found", {{"file", file_name(path)}});
    if (e.kind() == xlsx::XlsxError::Kind::AccessDenied)
      throw BaseFileError("error.workbook_locked", {{"file", file_name(path)}});
    if (const auto* formats = dynamic_cast<const xlsx::FormatLimitError*>(&e))
      throw BaseFileError("error.too_many_formats", formats->too_many_params(file_name(path)));
    throw BaseFileError("error.unreadable_workbook", {{"file", file_name(path)}, {"detail", e.detail()}});
  }
}

}  // namespace

std::string cell_text(const xlsx::Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return text::strip(*s);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&value)) {
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
      return std::to_string(static_cast<std::int64_t>(*d));  // -0.0 gives "0"
    return numbers::shortest(*d);
  }
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const auto* t = std::get_if<xlsx::DateTime>(&value)) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", t->year, t->month, t->day, t->hour, t->minute);
    return buffer;
  }
  if (const auto* t = std::get_if<xlsx::Time>(&value)) return two(t->hour) + ":" + two(t->minute) + ":" + two(t->second);
  if (const auto* t = std::get_if<xlsx::Duration>(&value)) {
    const std::int64_t seconds = t->microseconds / 1'000'000;
    const std::int64_t size = seconds < 0 ? -seconds : seconds;
    return (seconds < 0 ? "-" : "") + std::to_string(size / 3600) + ":" + two(static_cast<int>(size / 60 % 60)) + ":" +
           two(static_cast<int>(size % 60));
  }
  if (const auto* e = std::get_if<xlsx::ErrorValue>(&value)) return text::strip(e->code);
  return {};
}

std::optional<OrderedMap<std::string, std::string>> mark(xlsx::Workbook& book) {
  xlsx::Sheet* sheet = book.find_sheet(MARK_SHEET);
  if (sheet == nullptr) return std::nullopt;
  OrderedMap<std::string, std::string> out;
  for (const auto& row : rows_of(*sheet, std::nullopt, book.file_name())) {
    if (row.empty() || row[0].empty()) continue;
    out.insert_or_assign(row[0], row.size() > 1 ? row[1] : std::string());
  }
  const std::string* kind = out.find("kind");
  if (kind == nullptr || *kind != KIND) return std::nullopt;
  return out;
}

std::unordered_map<std::string, std::string> titles() {
  std::unordered_map<std::string, std::string> out;
  for (const auto& [language, name] : i18n::available_languages())
    for (const auto sheet : ORDER) out.insert_or_assign(bulk::fold(sheet_title(sheet, language)), std::string(sheet));
  // The title base lists files written by earlier versions carry is recognised still.
  out.insert_or_assign(bulk::fold("Grados y secciones"), "sections");
  return out;
}

std::optional<std::size_t> heading(std::string_view sheet, const Table& rows, const ExcelAliases& aliases) {
  const auto names = shown_names(sheet);
  const std::size_t needed = std::min<std::size_t>(2, bulk::columns(sheet).size());
  for (std::size_t i = 0; i < rows.size() && i < HEADER_SCAN; ++i) {
    const auto guess = bulk::guess_columns(sheet, {rows[i]}, aliases, names);
    const auto named = std::count_if(guess.columns.begin(), guess.columns.end(),
                                     [](const std::optional<std::string>& c) { return c.has_value(); });
    if (guess.header && static_cast<std::size_t>(named) >= needed) return i;
  }
  return std::nullopt;
}

OrderedMap<std::string, Recognised> sheets(xlsx::Workbook& book, const ExcelAliases& aliases,
                                           std::optional<std::uint32_t> rows_read) {
  const auto known = titles();
  OrderedMap<std::string, Recognised> out;
  for (std::size_t i = 0; i < book.sheet_count(); ++i) {
    xlsx::Sheet& sheet = book.sheet_at(i);
    const auto key = known.find(bulk::fold(sheet.title()));
    if (key == known.end() || out.find(key->second) != nullptr) continue;
    if (sheet.state() != xlsx::SheetState::Visible) continue;
    Table rows = rows_of(sheet, rows_read, book.file_name());
    if (const auto header = heading(key->second, rows, aliases))
      out.insert_or_assign(key->second, Recognised{sheet.title(), std::move(rows), *header});
  }
  return out;
}

bool is_base(xlsx::Workbook& book, const ExcelAliases& aliases) {
  if (book.find_sheet(TIMETABLE_MARK) != nullptr) return false;
  if (mark(book)) return true;
  return sheets(book, aliases, HEADER_SCAN).size() >= 3;
}

std::optional<std::string_view> kind_of(const std::filesystem::path& path, const ExcelAliases& aliases) {
  try {
    auto book = xlsx::Workbook::open(path);
    if (is_base(*book, aliases)) return KIND;
  } catch (const std::exception& e) {
    // The caller opens the file as any workbook next and reports what is wrong with it then.
    logging::get("core.base_file")->debug("not examined as a base lists file: {}", e.what());
  }
  return std::nullopt;
}

BaseFile read(const std::filesystem::path& path, const ExcelAliases& aliases) {
  auto book = open(path);
  try {
    const auto found = mark(*book);
    const std::string version = found && found->find("format_version") ? *found->find("format_version") : "";
    const auto major = [](std::string_view v) { return v.substr(0, v.find('.')); };
    if (!version.empty() && major(version) != major(FORMAT_VERSION))
      throw BaseFileError("base_file.error.version", {{"file", file_name(path)}, {"version", version}});
    auto recognised = sheets(*book, aliases);
    if (!found && recognised.size() < 3) throw BaseFileError("base_file.error.not_base", {{"file", file_name(path)}});
    BaseFile out{path, found && found->find("language") ? *found->find("language") : "",
                 version.empty() ? std::string(FORMAT_VERSION) : version, {}, {}};
    for (auto& [key, sheet] : recognised) {
      // Every row at least as wide as the header, as a spreadsheet's table of used cells reads.
      const std::size_t width = sheet.rows[sheet.header].size();
      std::size_t places = 0;
      Table table;
      for (std::size_t i = sheet.header; i < sheet.rows.size(); ++i) {
        if (blank(sheet.rows[i])) continue;
        std::vector<std::string>& row = sheet.rows[i];
        places += std::max(width, row.size());
        if (places > MAX_TABLE_CELLS) {
          xlsx::Sheet* found_sheet = book->find_sheet(sheet.title);
          too_large(path, *found_sheet, places, table.size() + 1);
        }
        if (row.size() < width) row.resize(width);
        table.push_back(std::move(row));
      }
      out.tables.insert_or_assign(key, std::move(table));
      out.titles.insert_or_assign(key, sheet.title);
    }
    return out;
  } catch (const xlsx::XlsxError& e) {
    // A sheet's part is read on first use: damage or a size beyond the limits shows only now. A
    // sheet beyond the limits is refused as the workbook loader refuses it.
    if (const auto* over = dynamic_cast<const xlsx::CellLimitError*>(&e))
      throw BaseFileError("error.workbook_too_large", over->too_large_params(file_name(path)));
    throw BaseFileError("error.unreadable_workbook", {{"file", file_name(path)}, {"detail", e.detail()}});
  }
}

Table in_app_terms(const Table& rows, const std::vector<std::optional<std::string>>& columns, bool header,
                   const bulk::Shown& shown) {
  std::map<std::size_t, std::unordered_map<std::string, std::string>> lookups;
  const auto languages = i18n::available_languages();
  for (std::size_t at = 0; at < columns.size(); ++at) {
    if (!columns[at]) continue;
    for (const auto& [column, enumeration] : ENUM_COLUMNS) {
      if (*columns[at] != column) continue;
      auto& lookup = lookups[at];
      for (const auto value : excel_schema::enum_values(enumeration)) {
        const std::string key = std::string(enumeration) + "." + std::string(value);
        const std::string target = shown(enumeration, value);
        for (const auto& [language, name] : languages) {
          for (const std::string& word : {i18n::catalog_translate(language, key), i18n::translate(language, key)})
            if (std::string folded = bulk::fold(word); !folded.empty()) lookup.insert_or_assign(std::move(folded), target);
        }
      }
    }
  }
  if (lookups.empty()) return rows;
  Table out = rows;
  for (std::size_t r = header ? 1 : 0; r < out.size(); ++r)
    for (const auto& [at, lookup] : lookups) {
      if (at >= out[r].size()) continue;
      const auto hit = lookup.find(bulk::fold(out[r][at]));
      if (hit != lookup.end()) out[r][at] = hit->second;
    }
  return out;
}

std::int64_t ImportPlan::count(std::string_view status) const {
  std::int64_t total = 0;
  for (const auto& sheet : sheets)
    if (sheet.included) total += sheet.found.count(status);
  return total;
}

ImportPlan plan(LoadResult scratch, const BaseFile& base, const ExcelAliases& aliases, const bulk::Shown& shown,
                std::string_view palette, const std::optional<std::set<std::string>>& only) {
  ImportPlan out;
  std::map<std::string, SheetImport> checked;
  std::set<std::string> teachers_before;
  for (const auto& teacher : scratch.data.teachers) teachers_before.insert(teacher->id);
  for (const auto sheet : CHECK_ORDER) {
    const std::string key(sheet);
    const Table* table = base.tables.find(key);
    if (table == nullptr || table->empty()) {
      checked.insert_or_assign(key, SheetImport{key, bulk::Check{}, {}, true});
      continue;
    }
    const auto guess = bulk::guess_columns(sheet, *table, aliases, shown_names(sheet));
    const Table rows = in_app_terms(*table, guess.columns, guess.header, shown);
    bulk::Check found;
    std::pair<std::vector<RawEdit>, std::vector<std::string>> built;
    std::vector<std::pair<std::string, std::string>> granted;
    // Every row of the file is read: a download writes the school's lists whole, however long.
    constexpr std::size_t EVERY_ROW = std::numeric_limits<std::size_t>::max();
    if (sheet == PLAN) {
      found = bulk_plan::check(scratch, rows, guess.columns, guess.header, EVERY_ROW);
      built = bulk_plan::edits(scratch, found, aliases, &granted);
    } else {
      found = bulk::check(scratch, sheet, rows, guess.columns, guess.header, aliases, shown, true, EVERY_ROW);
      built = bulk::edits(scratch, sheet, found, aliases, true, palette);
    }
    const bool included = !only || only->count(key) != 0;
    SheetImport item{key, std::move(found), std::move(built.second), included};
    if (sheet == SECTIONS) {
      // The homerooms that a new row names become classrooms (as bulk::edits makes them).
      std::set<std::string> wanted;
      for (const auto& row : item.found.rows)
        if (row.status == bulk::NEW)
          for (const auto& name : row.new_rooms) wanted.insert(bulk::fold(name));
      for (const auto& name : item.found.missing_rooms) item.rooms_made += wanted.count(bulk::fold(name)) != 0 ? 1 : 0;
    }
    for (const auto& [teacher, subject] : granted) {
      if (!teachers_before.count(teacher)) continue;
      std::string teacher_name = teacher, subject_name = subject;
      for (const auto& record : scratch.data.teachers)
        if (record->id == teacher && !record->name.empty()) teacher_name = record->name;
      for (const auto& record : scratch.data.subjects)
        if (record->id == subject && !record->name.empty()) subject_name = record->name;
      item.granted.push_back({std::move(teacher_name), std::move(subject_name)});
    }
    checked.insert_or_assign(key, std::move(item));
    if (included && !built.first.empty()) {
      scratch = excel_io::reinterpret(scratch, aliases, built.first);
      out.edits.insert(out.edits.end(), built.first.begin(), built.first.end());
    }
  }
  const SheetImport& sections = checked.at(std::string(SECTIONS));
  if (sections.included) checked.at(std::string(ROOMS)).made_elsewhere = sections.rooms_made;
  for (const auto sheet : ORDER) out.sheets.push_back(std::move(checked.at(std::string(sheet))));
  return out;
}

}  // namespace core::base_file
