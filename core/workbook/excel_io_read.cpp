// Reading a project workbook: the sheet readers and the driver that runs them (declared in
// core/workbook/excel_io.hpp).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "core/base/atomic_file.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/school/capabilities.hpp"
#include "core/workbook/assets.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/format_limit.hpp"
#include "core/xlsx/reference.hpp"

namespace core::excel_io {

namespace {

namespace fs = std::filesystem;
namespace schema = excel_schema;
namespace values = excel_values;
using excel_aliases::ExcelAliases;
using schema::ColumnSpec;
using schema::SheetSpec;

bool absent(const FieldValue& value) { return std::holds_alternative<std::monostate>(value); }

// What a record field gets for an empty cell, where that is not "absent".
FieldValue column_default(std::string_view sheet, std::string_view column) {
  if (sheet == "rooms" && column == "simultaneous_groups") return std::int64_t{1};
  if (sheet == "lessons" && column == "teacher_id") return std::string();
  return {};
}

// The cells of one row, looked up by column: a view of the cells read into a vector that serves
// every row of a sheet.
class RowCells {
 public:
  explicit RowCells(std::vector<xlsx::Cell>& cells) : cells_(cells) {}
  xlsx::Cell* at(std::int64_t column) const {
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                                     [](const xlsx::Cell& c, std::int64_t col) { return c.column < col; });
    return it != cells_.end() && it->column == column ? &*it : nullptr;
  }

 private:
  std::vector<xlsx::Cell>& cells_;
};

// The place of a column in a row's values, looked for first at `expected`: the table reader puts a
// row's values in the order of the schema's columns, which is the order asked in.
std::optional<std::size_t> place_in_order(const CellMap<FieldValue>& values, std::size_t expected,
                                          std::string_view key) {
  if (expected < values.size() && std::string_view(values.key_at(expected)) == key) return expected;
  return values.place(key);
}

// The column keys of a schema sheet's columns, in order: made once per sheet, and checked against
// the columns' keys whenever they serve again.
const std::vector<ColumnKey>& column_keys(const SheetSpec& spec) {
  thread_local std::deque<std::pair<const SheetSpec*, std::vector<ColumnKey>>> made;  // entries keep their place
  const auto same = [&](const std::vector<ColumnKey>& keys) {
    return std::equal(keys.begin(), keys.end(), spec.columns.begin(), spec.columns.end(),
                      [](const ColumnKey& key, const ColumnSpec& column) { return key.str() == column.key; });
  };
  auto it = std::find_if(made.begin(), made.end(), [&](const auto& entry) { return entry.first == &spec; });
  if (it != made.end() && same(it->second)) return it->second;
  std::vector<ColumnKey> keys;
  keys.reserve(spec.columns.size());
  for (const ColumnSpec& column : spec.columns) keys.emplace_back(column.key);
  if (it == made.end()) {
    made.emplace_back(&spec, std::move(keys));
    return made.back().second;
  }
  it->second = std::move(keys);
  return it->second;
}

// The places among a record's fields of the schema columns' attributes.
template <class R>
std::vector<std::size_t> field_places(const SheetSpec& spec) {
  std::vector<std::size_t> out;
  out.reserve(spec.columns.size());
  for (const ColumnSpec& column : spec.columns) {
    const auto place = field_index<R>(column.attribute());
    if (!place) throw std::logic_error("the schema names a field the record lacks: " + std::string(column.attribute()));
    out.push_back(*place);
  }
  return out;
}

template <class R>
RowEntity make_entity(const SheetSpec& spec, RowSource& row) {
  // Records of a type are made from the rows of one schema sheet: its places are found once.
  static const SheetSpec* const usual = &spec;
  static const std::vector<std::size_t> usual_places = field_places<R>(spec);
  const std::vector<std::size_t> other_places = usual == &spec ? std::vector<std::size_t>() : field_places<R>(spec);
  const std::vector<std::size_t>& places = usual == &spec ? usual_places : other_places;
  R record{};
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const ColumnSpec& column = spec.columns[i];
    const std::optional<std::size_t> at = place_in_order(row.values, i, column.key);
    set_field_at(record, places[i], to_model(column, at ? row.values.value_at(*at) : FieldValue{}));
  }
  return make_ref(std::move(record));
}

void append(SchoolData& data, const RowEntity& entity) {
  std::visit(
      [&](const auto& ref) {
        using T = std::decay_t<decltype(ref)>;
        if constexpr (std::is_same_v<T, Ref<Period>>) data.periods.push_back(ref);
        else if constexpr (std::is_same_v<T, Ref<Teacher>>) data.teachers.push_back(ref);
        else if constexpr (std::is_same_v<T, Ref<Subject>>) data.subjects.push_back(ref);
        else if constexpr (std::is_same_v<T, Ref<Room>>) data.rooms.push_back(ref);
        else if constexpr (std::is_same_v<T, Ref<Section>>) data.sections.push_back(ref);
        else if constexpr (std::is_same_v<T, Ref<Lesson>>) data.lessons.push_back(ref);
        else if constexpr (std::is_same_v<T, Ref<Availability>>) data.availability.push_back(ref);
      },
      entity);
}

// Room for `more` records of the kind `sample` holds (none when it holds no record).
void reserve_records(SchoolData& data, const RowEntity& sample, std::size_t more) {
  const auto grow = [more](auto& list) { list.reserve(list.size() + more); };
  std::visit(
      [&](const auto& ref) {
        using T = std::decay_t<decltype(ref)>;
        if constexpr (std::is_same_v<T, Ref<Period>>) grow(data.periods);
        else if constexpr (std::is_same_v<T, Ref<Teacher>>) grow(data.teachers);
        else if constexpr (std::is_same_v<T, Ref<Subject>>) grow(data.subjects);
        else if constexpr (std::is_same_v<T, Ref<Room>>) grow(data.rooms);
        else if constexpr (std::is_same_v<T, Ref<Section>>) grow(data.sections);
        else if constexpr (std::is_same_v<T, Ref<Lesson>>) grow(data.lessons);
        else if constexpr (std::is_same_v<T, Ref<Availability>>) grow(data.availability);
      },
      sample);
}

// Per-sheet adjustments after every cell of a row is read.
void adjust_row(std::string_view sheet, RowSource& row, const ExcelAliases& aliases) {
  if (sheet == "periods") {
    // A break needs no label.
    const std::optional<FieldValue> is_break = row.values.find("is_break");
    const std::string* label_problem = row.problems.find("label");
    const bool breaks = is_break && std::holds_alternative<bool>(*is_break) && std::get<bool>(*is_break);
    if (breaks && label_problem && *label_problem == REQUIRED) row.problems.erase("label");
    return;
  }
  if (sheet != "availability") return;
  const std::optional<FieldValue> type_value = row.values.find("entity_type");
  const auto* type = type_value ? std::get_if<std::string>(&*type_value) : nullptr;
  if (!type) return;
  const std::optional<FieldValue> found = row.values.find("entity_id");
  FieldValue id = found.value_or(FieldValue{});
  bool changed = !found;
  if (*type == "level" && !absent(id)) {
    // A level may be named in any language; it is kept by its key.
    if (const auto* text = std::get_if<std::string>(&id))
      if (const excel_aliases::Resolved* hit = aliases.enum_table("level").find(*text); hit && hit->key != *text) {
        id = hit->key;
        changed = true;
      }
  } else if (*type == "school") {
    // The whole school needs no entity id: whatever the cell holds, it stands for every one.
    const std::string* problem = row.problems.find("entity_id");
    if (absent(id) && problem && *problem == REQUIRED) row.problems.erase("entity_id");
    id = std::string(WILDCARD);
    changed = true;
  }
  if (changed) row.values.insert_or_assign(ColumnKey("entity_id"), id);
}

// The data sheets the workbook's titles name, in tab order, the first title of each key winning:
// key -> (title, languages). The readme may be among them.
struct Recognised {
  std::string title;
  std::set<std::string> languages;
};

OrderedMap<std::string, Recognised> recognise_sheets(const xlsx::Workbook& workbook, const ExcelAliases& aliases) {
  OrderedMap<std::string, Recognised> out;
  std::vector<std::string> titles = workbook.sheet_titles();
  out.reserve(std::min(titles.size(), schema::DATA_SHEETS.size() + 1));  // the readme may be among them
  for (std::string& title : titles)
    if (const excel_aliases::Resolved* hit = aliases.sheets.find(title); hit && !out.contains(hit->key))
      out.insert(hit->key, Recognised{std::move(title), hit->languages});
  return out;
}

std::map<std::string, std::set<std::string>> data_sheet_languages(const OrderedMap<std::string, Recognised>& sheets) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [key, found] : sheets)
    if (std::find(schema::DATA_SHEETS.begin(), schema::DATA_SHEETS.end(), key) != schema::DATA_SHEETS.end())
      out[key] = found.languages;
  return out;
}

// A decimal number written as text with a point ("87.5", "-1e3"); none for anything else,
// infinities and NaN included.
std::optional<double> decimal_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The stored day key as the solved grid holds it ("mon" to "sun", letter case aside).
std::optional<std::string> day_key(std::string_view text) {
  const std::string folded = text::casefold(text);
  for (const std::string_view day : DAYS)
    if (folded == day) return std::string(day);
  return std::nullopt;
}

}  // namespace

// ---- records -------------------------------------------------------------------------------------

const void* entity_address(const RowEntity& entity) {
  return std::visit(
      [](const auto& ref) -> const void* {
        if constexpr (std::is_same_v<std::decay_t<decltype(ref)>, std::monostate>) return nullptr;
        else return ref.get();
      },
      entity);
}

bool RowSource::operator==(const RowSource& other) const {
  if (number != other.number || raw != other.raw || values != other.values || problems != other.problems ||
      is_example != other.is_example || entity.index() != other.entity.index())
    return false;
  return std::visit(
      [&](const auto& ref) {
        using T = std::decay_t<decltype(ref)>;
        if constexpr (std::is_same_v<T, std::monostate>) return true;
        else {
          const T& theirs = std::get<T>(other.entity);
          return ref == theirs || (ref && theirs && *ref == *theirs);
        }
      },
      entity);
}

namespace {

// Walks the rows of every table sheet that built a record alongside `data`'s list of that sheet:
// `visit(key, row, list, index)` for each, in sheet order, with `index` the place in the list the
// row corresponds to; `visit` answers a fault, or none to go on. Then `end(key, list, rows)` once a
// sheet's rows are through. Stops at the first fault and gives it.
template <class Source, class Visit, class End>
std::optional<std::string> walk_record_rows(Source& source, const SchoolData& data, Visit&& visit, End&& end) {
  for (const std::string_view key : schema::TABLE_SHEETS) {
    auto* sheet = source.sheets.find(std::string(key));
    std::optional<std::string> fault = with_table(data, key, [&](const auto& list) -> std::optional<std::string> {
      std::size_t next = 0;
      if (sheet)
        for (auto& row : sheet->rows) {
          if (std::holds_alternative<std::monostate>(row.entity)) continue;
          if (auto found = visit(key, row, list, next)) return found;
          ++next;
        }
      return end(key, list, next);
    });
    if (fault) return fault;
  }
  return std::nullopt;
}

std::string record_row_text(std::string_view key, const RowSource& row) {
  return std::string(key) + " row " + std::to_string(row.number);
}

// The fault of a row against the place of the list it corresponds to: another kind of record, a
// place beyond the list.
template <class List>
std::optional<std::string> row_off_list(std::string_view key, const RowSource& row, const List& list,
                                        std::size_t index) {
  using R = typename List::value_type;
  if (!std::holds_alternative<R>(row.entity)) return record_row_text(key, row) + ": a record of another sheet";
  if (index >= list.size())
    return record_row_text(key, row) + ": a record beyond the school's " + std::to_string(list.size());
  return std::nullopt;
}

template <class List>
std::optional<std::string> rows_off_count(std::string_view key, const List& list, std::size_t rows) {
  if (rows == list.size()) return std::nullopt;
  return std::string(key) + ": " + std::to_string(rows) + " rows with a record, " + std::to_string(list.size()) +
         " records in the school";
}

}  // namespace

std::optional<std::string> misplaced_row(const WorkbookSource& source, const SchoolData& data) {
  return walk_record_rows(
      source, data,
      [](std::string_view key, const RowSource& row, const auto& list,
         std::size_t index) -> std::optional<std::string> {
        if (auto fault = row_off_list(key, row, list, index)) return fault;
        using R = typename std::decay_t<decltype(list)>::value_type;
        if (std::get<R>(row.entity).get() != list[index].get())
          return record_row_text(key, row) + ": another object than the school's record in its place";
        return std::nullopt;
      },
      [](std::string_view key, const auto& list, std::size_t rows) { return rows_off_count(key, list, rows); });
}

void point_rows_at(WorkbookSource& source, const SchoolData& data) {
  // Checked whole first, so that a refusal changes nothing.
  const WorkbookSource& checked = source;
  const auto fault = walk_record_rows(
      checked, data,
      [](std::string_view key, const RowSource& row, const auto& list, std::size_t index) {
        return row_off_list(key, row, list, index);
      },
      [](std::string_view key, const auto& list, std::size_t rows) { return rows_off_count(key, list, rows); });
  if (fault) throw std::logic_error("the rows read do not fit the school held: " + *fault);
  walk_record_rows(
      source, data,
      [](std::string_view, RowSource& row, const auto& list, std::size_t index) -> std::optional<std::string> {
        row.entity = list[index];
        return std::nullopt;
      },
      [](std::string_view, const auto&, std::size_t) -> std::optional<std::string> { return std::nullopt; });
}

std::vector<const RowSource*> SheetSource::data_rows() const {
  std::vector<const RowSource*> out;
  for (const RowSource& row : rows)
    if (!row.is_example) out.push_back(&row);
  return out;
}

const RowSource* SheetSource::row_of(const void* record) const {
  if (!record) return nullptr;
  for (const RowSource& row : rows)
    if (entity_address(row.entity) == record) return &row;
  return nullptr;
}

// ---- data sheets ---------------------------------------------------------------------------------

SheetSource read_headers(xlsx::Sheet& sheet, std::string_view key, std::string_view title,
                         std::set<std::string> languages, const ExcelAliases& aliases) {
  SheetSource source{std::string(key), std::string(title), std::move(languages)};
  const xlsx::Extent extent = sheet.extent();
  source.last_row = extent.last_row;
  source.last_column = extent.last_column;
  const auto& table = aliases.column_table(key);
  const std::vector<xlsx::Cell> cells = sheet.row_cells(1);
  // No more columns are recognised than the sheet has.
  const SheetSpec* spec = schema::find_sheet(key);
  const std::size_t room = spec ? std::min(cells.size(), spec->columns.size()) : cells.size();
  source.columns.reserve(room);
  source.headers.reserve(room);
  std::string other;  // the text form of a header that is not a text
  for (const xlsx::Cell& cell : cells) {
    if (values::is_empty(cell.value)) continue;
    const std::string* text = std::get_if<std::string>(&cell.value);
    if (!text) other = values::text_form(cell.value);
    const std::string_view written = text ? *text : other;
    const excel_aliases::Resolved* hit = table.find(written);
    // The leftmost header of a column wins; the cells under a repeated one are never read.
    if (!hit || source.columns.contains(hit->key)) {
      source.unknown_headers.emplace_back(text::strip_view(written));
      continue;
    }
    source.columns.insert(hit->key, cell.column);
    source.headers.insert(hit->key, std::string(text::strip_view(written)));
  }
  return source;
}

void read_table(xlsx::Sheet& sheet, const SheetSpec& spec, SheetSource& source, const ExcelAliases& aliases) {
  const std::string key_column(spec.pk.value_or("entity_id"));
  // The column keys, and where each schema column is among the recognised ones, are found once
  // for all rows.
  const std::vector<ColumnKey>& keys = column_keys(spec);
  std::vector<std::pair<ColumnKey, std::int64_t>> recognised;
  recognised.reserve(source.columns.size());
  for (const auto& entry : source.columns) {
    // The schema's own key where the column is one of the sheet's.
    const std::string& text = entry.first;
    const auto known = std::find_if(keys.begin(), keys.end(), [&](const ColumnKey& k) { return k.str() == text; });
    recognised.emplace_back(known != keys.end() ? *known : ColumnKey(text), entry.second);
  }
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::size_t key_place = NONE;
  for (std::size_t j = 0; j < recognised.size(); ++j)
    if (recognised[j].first.str() == key_column) key_place = j;
  std::vector<std::size_t> places;  // per schema column: its place in `recognised`, or NONE
  places.reserve(spec.columns.size());
  for (const ColumnKey& key : keys) {
    std::size_t place = NONE;
    for (std::size_t j = 0; j < recognised.size() && place == NONE; ++j)
      if (recognised[j].first == key) place = j;
    places.push_back(place);
  }
  // Per recognised column of the row being read: its cell, whether it is empty, whether it holds a
  // formula without a stored result. The cells of every row are read into one vector.
  std::vector<xlsx::Cell> row_cells;
  std::vector<xlsx::Cell*> cells(recognised.size());
  std::vector<char> empty(recognised.size()), formula(recognised.size());
  const xlsx::Value no_value;
  std::vector<FieldValue> row_values(keys.size());
  std::vector<std::pair<std::size_t, std::string>> row_problems;  // (schema column, problem)
  row_problems.reserve(keys.size());
  std::int64_t last_kept = 1;
  // Only rows that hold cells can hold content: the others are blank and skipped anyway.
  const std::vector<std::uint32_t> used = sheet.used_rows();
  source.rows.reserve(source.rows.size() + used.size());
  for (const std::uint32_t number : used) {
    if (number < 2) continue;
    sheet.row_cells(number, row_cells);
    const RowCells by_column(row_cells);
    bool blank = true, formulas = false;
    for (std::size_t j = 0; j < recognised.size(); ++j) {
      xlsx::Cell* cell = by_column.at(recognised[j].second);
      cells[j] = cell;
      empty[j] = !cell || values::is_empty(cell->value);
      formula[j] = cell && cell->formula && xlsx::is_empty_value(cell->value);
      blank = blank && empty[j];
      formulas = formulas || formula[j];
    }
    if (blank && !formulas) continue;
    last_kept = number;

    RowSource row{number};
    if (key_place != NONE)
      row.is_example = !empty[key_place] && aliases.is_example_id(values::text_form(cells[key_place]->value));
    // The row's values and problems are gathered first, so that each map is sized once, exactly.
    row_problems.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const ColumnSpec& column = spec.columns[i];
      const std::size_t j = places[i];
      FieldValue& value = row_values[i];
      if (j == NONE) {
        // No header for the column: its default, and nothing to report here.
        value = column_default(spec.key, column.key);
      } else if (formula[j]) {
        value = FieldValue{};
        row_problems.emplace_back(i, std::string(FORMULA));
      } else if (empty[j]) {
        value = column_default(spec.key, column.key);
        if (column.required) row_problems.emplace_back(i, std::string(REQUIRED));
      } else {
        values::Parsed parsed = values::parse_cell(column, cells[j] ? cells[j]->value : no_value, aliases);
        if (parsed.problem) {
          // An integer out of range keeps its number, so that the audit can show it.
          if (*parsed.problem != values::RANGE) parsed.value = FieldValue{};
          row_problems.emplace_back(i, std::move(*parsed.problem));
        }
        value = std::move(parsed.value);
      }
    }
    std::size_t bytes = 0;
    for (const FieldValue& value : row_values) bytes += CellMap<FieldValue>::text_bytes(value);
    row.values.reserve(keys.size(), bytes);
    for (std::size_t i = 0; i < keys.size(); ++i) row.values.push_back(keys[i], row_values[i]);
    if (!row_problems.empty()) {
      row.problems.reserve(row_problems.size());
      for (auto& [i, kind] : row_problems) row.problems.insert(keys[i], std::move(kind));
    }
    // The cells' values as they are stored.
    bytes = 0;
    for (std::size_t j = 0; j < recognised.size(); ++j)
      if (cells[j]) bytes += CellMap<xlsx::Value>::text_bytes(cells[j]->value);
    row.raw.reserve(recognised.size(), bytes);
    for (std::size_t j = 0; j < recognised.size(); ++j)
      row.raw.push_back(recognised[j].first, cells[j] ? cells[j]->value : no_value);
    adjust_row(spec.key, row, aliases);
    source.rows.push_back(std::move(row));
  }
  source.last_row = last_kept;
}

RowEntity build_entity(const SheetSpec& spec, RowSource& row) {
  const bool periods = spec.key == "periods";
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const ColumnSpec& column = spec.columns[i];
    std::optional<std::size_t> at = place_in_order(row.values, i, column.key);
    if (!at) {
      row.values.insert_or_assign(ColumnKey(column.key), FieldValue{});
      at = row.values.size() - 1;
    }
    const bool is_absent = row.values.index_at(*at) == 0;
    const std::string* problem = row.problems.empty() ? nullptr : row.problems.find(column.key);
    const bool label_of_period = periods && column.key == "label";
    if (column.required && !label_of_period && (problem || is_absent)) return {};
    const bool cleared = problem && *problem == values::RANGE && !column.required;
    if (cleared || is_absent) {
      FieldValue fallback = column_default(spec.key, column.key);
      if (cleared || !absent(fallback)) row.values.insert_or_assign(row.values.key_at(*at), fallback);
    }
  }
  if (periods) return make_entity<Period>(spec, row);
  if (spec.key == "teachers") return make_entity<Teacher>(spec, row);
  if (spec.key == "subjects") return make_entity<Subject>(spec, row);
  if (spec.key == "rooms") return make_entity<Room>(spec, row);
  if (spec.key == "sections") return make_entity<Section>(spec, row);
  if (spec.key == "lessons") return make_entity<Lesson>(spec, row);
  if (spec.key == "availability") return make_entity<Availability>(spec, row);
  throw std::out_of_range("not a table sheet: " + std::string(spec.key));
}

// ---- configuration sheet -------------------------------------------------------------------------

std::pair<SchoolConfig, ConfigSource> read_config(xlsx::Sheet& sheet, SheetSource& source,
                                                  const ExcelAliases& aliases) {
  SchoolConfig config;
  ConfigSource found;
  const std::int64_t* key_column = source.columns.find("key");
  if (!key_column) return {config, found};
  const std::int64_t* value_column = source.columns.find("value");

  std::int64_t last_key_row = 1;
  std::vector<xlsx::Cell> row_cells;
  const std::vector<std::uint32_t> used = sheet.used_rows();
  // A key is found on one row at most.
  found.rows.reserve(std::min(used.size(), schema::CONFIG_KEYS.size()));
  found.raw.reserve(std::min(used.size(), schema::CONFIG_KEYS.size()));
  std::string other;  // the text form of a key that is not a text
  for (const std::uint32_t number : used) {
    if (number < 2) continue;
    sheet.row_cells(number, row_cells);
    const RowCells cells(row_cells);
    const xlsx::Cell* key_cell = cells.at(*key_column);
    if (!key_cell || values::is_empty(key_cell->value)) continue;
    last_key_row = number;
    const std::string* text = std::get_if<std::string>(&key_cell->value);
    if (!text) other = values::text_form(key_cell->value);
    const excel_aliases::Resolved* hit = aliases.config_keys.find(text ? std::string_view(*text) : other);
    // Unknown keys, and every row after the first of a key, are passed over.
    if (!hit || found.rows.contains(hit->key)) continue;
    const xlsx::Cell* value_cell = value_column ? cells.at(*value_column) : nullptr;
    found.rows.insert(hit->key, number);
    found.raw.insert(hit->key, value_cell ? std::move(value_cell->value) : xlsx::Value{});
  }
  source.last_row = last_key_row;

  // The place of each key's field among the settings' fields, found once: the settings are set by
  // place, not by a search of every field's name for each key. A key without a field (none past the
  // fields) changes nothing, as setting it by name would.
  static const auto places = [] {
    std::array<std::size_t, schema::CONFIG_KEYS.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = field_index<SchoolConfig>(schema::CONFIG_KEYS[i].key).value_or(std::numeric_limits<std::size_t>::max());
    return out;
  }();
  // Each key's value goes into the settings as soon as it is read (the keys are distinct).
  found.values.reserve(schema::CONFIG_KEYS.size());
  for (std::size_t i = 0; i < schema::CONFIG_KEYS.size(); ++i) {
    const auto& spec = schema::CONFIG_KEYS[i];
    const xlsx::Value* raw = found.raw.find(spec.key);
    FieldValue value;
    if (!raw || values::is_empty(*raw)) {
      if (spec.required) found.problems.insert(std::string(spec.key), std::string(REQUIRED));
    } else if (values::Parsed parsed = values::parse_config(spec, *raw, aliases); !parsed.problem) {
      value = std::move(parsed.value);
    } else {
      (spec.required ? found.problems : found.ignored).insert(std::string(spec.key), std::move(*parsed.problem));
    }
    set_field_at(config, places[i], config_to_model(spec, value));
    found.values.insert(std::string(spec.key), std::move(value));
  }
  return {std::move(config), std::move(found)};
}

FieldValue config_to_model(const schema::ConfigKeySpec& spec, const FieldValue& value) {
  if (spec.kind == schema::CONFIG_DAYS) return absent(value) ? FieldValue{std::vector<std::string>{}} : value;
  if (spec.kind == schema::CONFIG_PATH) {
    const auto* path = std::get_if<std::string>(&value);
    return path && !path->empty() ? value : FieldValue{};
  }
  if (spec.kind == schema::CONFIG_INTEGER || spec.kind == schema::CONFIG_DATE) return value;
  return absent(value) ? FieldValue{std::string()} : value;
}

FieldValue config_value(const SchoolConfig& config, const schema::ConfigKeySpec& spec) {
  const auto field = get_field(config, spec.key);
  if (!field) throw std::logic_error("SchoolConfig has no field " + std::string(spec.key));
  if (spec.kind == schema::CONFIG_INTEGER) return *field;
  if (const auto* text = std::get_if<std::string>(&*field); text && text->empty()) return FieldValue{};
  if (const auto* list = std::get_if<std::vector<std::string>>(&*field); list && list->empty()) return FieldValue{};
  return *field;
}

// ---- meta and solved grid ------------------------------------------------------------------------

namespace {

// Cuts a text to the most UTF-16 code units a cell may hold, at a character boundary; whether it
// was longer.
bool cut_to_cell(std::string& text) {
  if (text.size() <= xlsx::MAX_CELL_TEXT) return false;  // fewer bytes than the limit: short enough
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t next = i;
    const std::size_t need = core::text::next_code_point(text, next) > 0xFFFF ? 2 : 1;
    if (units + need > xlsx::MAX_CELL_TEXT) {
      text.resize(i);
      return true;
    }
    units += need;
    i = next;
  }
  return false;
}

}  // namespace

MetaRead read_meta(xlsx::Workbook& workbook) {
  MetaRead out;
  xlsx::Sheet* sheet = workbook.find_sheet(schema::META_SHEET);
  if (!sheet) return out;
  out.exists = true;
  std::vector<xlsx::Cell> row_cells;
  for (const std::uint32_t number : sheet->used_rows()) {
    if (number < 2) continue;
    sheet->row_cells(number, row_cells);
    const RowCells cells(row_cells);
    const xlsx::Cell* key = cells.at(1);
    if (!key || values::is_empty(key->value)) continue;
    xlsx::Cell* value = cells.at(2);
    std::string name = text::strip(values::text_form(key->value));
    xlsx::Value held = value ? std::move(value->value) : xlsx::Value{};
    if (auto* text = std::get_if<std::string>(&held); text && cut_to_cell(*text)) out.cut.push_back(name);
    out.raw.insert_or_assign(std::move(name), std::move(held));
  }

  const auto text_of = [&](std::string_view key) {
    const xlsx::Value* v = out.raw.find(key);
    return v ? values::parse_text(*v) : std::string();
  };
  const auto integer = [&](std::string_view key, std::optional<std::int64_t> fallback) {
    const xlsx::Value* v = out.raw.find(key);
    if (!v || values::is_empty(*v)) return fallback;
    const values::Parsed parsed = values::parse_integer(*v);
    if (parsed.problem) return fallback;
    return std::optional<std::int64_t>(std::get<std::int64_t>(parsed.value));
  };
  const auto flag = [&](std::string_view key) -> std::optional<bool> {
    const std::string word = text::casefold(text_of(key));
    if (word == "true") return true;
    if (word == "false") return false;
    return std::nullopt;
  };

  ProjectMeta& meta = out.meta;
  meta.schema_version = text_of("schema_version");
  meta.workbook_language = text_of("workbook_language");
  meta.app_version = text_of("app_version");
  meta.seed = integer("seed", std::nullopt);
  meta.seed_locked = flag("seed_locked").value_or(false);
  meta.input_hash = text_of("input_hash");
  meta.solved_at = text_of("solved_at");
  for (auto& [rule, weight] : meta.soft_weights) weight = *integer("weight_" + rule, weight);
  meta.global_max_periods_day = *integer("global_max_periods_day", meta.global_max_periods_day);
  meta.global_max_gaps_day = *integer("global_max_gaps_day", meta.global_max_gaps_day);
  if (const xlsx::Value* score = out.raw.find("quality_score"); score && !values::is_empty(*score)) {
    if (const auto* i = std::get_if<std::int64_t>(score)) meta.quality_score = static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(score)) meta.quality_score = *d;
    else if (const auto* s = std::get_if<std::string>(score)) meta.quality_score = decimal_text(text::strip(*s));
  }
  for (auto& [key, shown] : meta.print_options) shown = flag(key).value_or(shown);
  for (const std::string_view key : schema::GUIDE_META_KEYS)
    if (std::string value = text_of(key); !value.empty()) meta.guide.insert_or_assign(std::string(key), std::move(value));
  return out;
}

std::string grid_header_name(const xlsx::Value& cell) {
  std::string name = text::casefold(text::strip(values::text_form(cell)));
  // Folded, a capital dotted I is an i with a dot above: the dot goes with the capital.
  static constexpr std::string_view DOTTED = "i\xCC\x87";
  for (std::size_t at = name.find(DOTTED); at != std::string::npos; at = name.find(DOTTED, at + 1)) name.erase(at + 1, 2);
  return name;
}

std::vector<const GridRow*> GridSource::unused() const {
  std::vector<const GridRow*> out;
  for (const GridRow& row : rows)
    if (!row.unused.empty()) out.push_back(&row);
  return out;
}

namespace {

bool grid_column(std::string_view name) {
  return std::find(schema::GRID_COLUMNS.begin(), schema::GRID_COLUMNS.end(), name) != schema::GRID_COLUMNS.end();
}

constexpr std::array<std::string_view, 3> GRID_NEEDED{"block_id", "day", "start_period_id"};

}  // namespace

GridRead read_grid(xlsx::Workbook& workbook, const ExcelAliases& aliases) {
  GridRead out;
  xlsx::Sheet* sheet = workbook.find_sheet(schema::GRID_SHEET);
  if (!sheet) return out;
  out.exists = true;
  const std::vector<std::uint32_t> used = sheet->used_rows();
  std::vector<xlsx::Cell> row_cells;

  // The header is the row that names the three columns a placement needs; the row naming the most
  // of the timetable's columns tells what is missing when none does.
  std::vector<std::uint32_t> headers;
  std::uint32_t best = 0;
  std::size_t best_named = 0;
  std::vector<std::uint32_t> filled;  // rows holding any content
  for (const std::uint32_t number : used) {
    sheet->row_cells(number, row_cells);
    std::set<std::string> names;
    bool content = false;
    for (const xlsx::Cell& cell : row_cells) {
      if (values::is_empty(cell.value) && !cell.formula) continue;
      content = true;
      if (std::string name = grid_header_name(cell.value); grid_column(name)) names.insert(std::move(name));
    }
    if (!content) continue;
    filled.push_back(number);
    if (std::all_of(GRID_NEEDED.begin(), GRID_NEEDED.end(), [&](std::string_view n) { return names.count(std::string(n)); }))
      headers.push_back(number);
    if (names.size() > best_named) {
      best_named = names.size();
      best = number;
    }
  }
  if (headers.size() > 1) {
    out.header_rows.assign(headers.begin(), headers.end());
    return out;
  }
  if (headers.empty()) {
    // An empty sheet, or a header alone, holds no timetable to lose.
    if (filled.empty() || (filled.size() == 1 && filled[0] == best)) return out;
    std::set<std::string> names;
    if (best != 0)
      for (const xlsx::Cell& cell : sheet->row_cells(best)) names.insert(grid_header_name(cell.value));
    for (const std::string_view needed : GRID_NEEDED)
      if (!names.count(std::string(needed))) out.missing.emplace_back(needed);
    return out;
  }
  const std::uint32_t header_row = headers.front();
  out.grid.header_row = header_row;

  // A column's name is found in any capitals. One named twice cannot be read whole, nor written
  // back whole: the reading stops there, naming it (see GridRead::repeated).
  std::map<std::string, std::int64_t> header;
  std::set<std::int64_t> timetable_columns;
  for (const xlsx::Cell& cell : sheet->row_cells(header_row)) {
    if (values::is_empty(cell.value)) continue;
    std::string name = grid_header_name(cell.value);
    if (!grid_column(name)) {
      out.grid.extra_headers.emplace_back(cell.column, cell.value);
      continue;
    }
    const auto [at, added] = header.emplace(name, cell.column);
    if (!added) {
      out.repeated = GridRead::Repeated{std::move(name), at->second, cell.column};
      return out;
    }
    timetable_columns.insert(cell.column);
  }
  // A column of the timetable's that the header lacks while the sheet holds one of a name it does not
  // know, or values under a header cell left empty, may have been renamed or had its name cleared:
  // read, its values would pass for the user's own and a save would write the column afresh beside
  // them, so nothing is read and the opening names the columns missing.
  std::vector<std::string> lacking;
  for (const std::string_view name : schema::GRID_COLUMNS)
    if (!header.count(std::string(name))) lacking.emplace_back(name);
  if (!lacking.empty()) {
    bool other = !out.grid.extra_headers.empty();
    for (std::size_t i = 0; !other && i < filled.size(); ++i) {
      if (filled[i] == header_row) continue;
      for (const xlsx::Cell& cell : sheet->row_cells(filled[i]))
        if (!timetable_columns.count(cell.column) && !values::is_empty(cell.value)) {
          other = true;
          break;
        }
    }
    if (other) {
      out.missing = std::move(lacking);
      return out;
    }
  }

  // The columns are found once for all rows (0: no such header).
  std::vector<std::int64_t> columns;
  for (const std::string_view name : schema::GRID_COLUMNS) {
    const auto it = header.find(std::string(name));
    columns.push_back(it == header.end() ? 0 : it->second);
  }
  const auto at_of = [&](std::string_view name) {
    return static_cast<std::size_t>(
        std::find(schema::GRID_COLUMNS.begin(), schema::GRID_COLUMNS.end(), name) - schema::GRID_COLUMNS.begin());
  };
  const std::size_t block_at = at_of("block_id"), day_at = at_of("day"), period_at = at_of("start_period_id"),
                    room_at = at_of("room_id"), aux_at = at_of("aux_room_id"), pinned_at = at_of("pinned"),
                    origin_at = at_of("origin"), displaced_at = at_of("displaced");
  out.placements.reserve(filled.size());
  for (const std::uint32_t number : filled) {
    if (number == header_row) continue;
    sheet->row_cells(number, row_cells);
    const RowCells cells(row_cells);
    GridRow kept{.number = number};
    bool timetable = false;
    for (const std::int64_t column : columns) {
      const xlsx::Cell* c = column == 0 ? nullptr : cells.at(column);
      kept.cells.push_back(c ? c->value : xlsx::Value{});
      timetable = timetable || (c && !values::is_empty(c->value));
    }
    for (const xlsx::Cell& c : row_cells)
      if (!timetable_columns.count(c.column) && !values::is_empty(c.value)) kept.extra.emplace_back(c.column, c.value);
    const auto text_at = [&](std::size_t at) { return values::parse_text(kept.cells[at]); };
    std::string block_id = text_at(block_at);
    // Days are stored by their keys; a day name of any language is read too.
    const std::string written_day = text_at(day_at);
    std::optional<std::string> day = day_key(written_day);
    if (!day && !written_day.empty()) {
      const values::Parsed parsed = values::parse_day(xlsx::Value{written_day}, aliases, false);
      if (!parsed.problem) day = std::get<std::string>(parsed.value);
    }
    if (block_id.empty() || !day) {
      if (timetable) kept.unused = block_id.empty() || written_day.empty() ? GRID_INCOMPLETE : GRID_DAY;
      if (timetable || !kept.extra.empty()) out.grid.rows.push_back(std::move(kept));
      continue;
    }
    Placement placement{.block_id = std::move(block_id),
                        .day = std::move(*day),
                        .period_id = text_at(period_at),
                        .room_id = text_at(room_at)};
    if (std::string aux = text_at(aux_at); !aux.empty()) placement.aux_room_id = std::move(aux);
    placement.pinned = text::casefold(text_at(pinned_at)) == "true";
    placement.origin = text::casefold(text_at(origin_at)) == to_text(Origin::MANUAL) ? Origin::MANUAL : Origin::SOLVER;
    // Files of earlier versions have no such column: nothing was set aside there.
    placement.displaced = text::casefold(text_at(displaced_at)) == "true";
    out.placements.push_back(make_ref(std::move(placement)));
    out.rows.push_back(number);
    out.placed.push_back(std::move(kept));
  }
  // A row with cells of other columns is kept as read beside its placement.
  for (GridRow& row : out.placed)
    if (!row.extra.empty()) out.grid.rows.push_back(row);
  std::stable_sort(out.grid.rows.begin(), out.grid.rows.end(),
                   [](const GridRow& a, const GridRow& b) { return a.number < b.number; });
  return out;
}

// ---- the driver ----------------------------------------------------------------------------------

std::string workbook_language(xlsx::Workbook& workbook, const ExcelAliases& aliases) {
  const auto sheets = recognise_sheets(workbook, aliases);
  return detect_language(data_sheet_languages(sheets), read_meta(workbook).meta.workbook_language,
                         aliases.languages)
      .first;
}

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The placements read that the school cannot hold at all, a day it has not, a period it has not,
// a block of no class it has, are marked among the rows kept as read: the timetable sets them aside
// with its reasons, the import check names them, and a save that writes no placement like one
// writes its row back as read. Where the school has no days, no periods or no class plan yet, none
// is told apart by them. A block of a class whose row of the class plan could not be read is the
// class's still.
void mark_unusable(GridRead& grid, const SchoolData& data, const WorkbookSource& source) {
  std::set<std::string_view> days(data.config.school_days.begin(), data.config.school_days.end());
  std::set<std::string_view> periods;
  for (const auto& period : data.periods) periods.insert(period->id);
  std::map<std::string_view, std::int64_t> blocks;
  for (const auto& lesson : data.lessons) {
    std::int64_t& n = blocks[lesson->id];
    n = std::max(n, lesson->block_count());
  }
  std::set<std::string> unread_lessons;
  const SheetSource* lessons = data.lessons.empty() ? nullptr : source.sheets.find("lessons");
  if (lessons)
    for (const RowSource& row : lessons->rows)
      if (const auto id = row.raw.find("lesson_id"); id && !entity_address(row.entity))
        unread_lessons.insert(values::parse_text(*id));
  const auto why = [&](const Placement& p) -> std::string_view {
    if (!days.empty() && !days.count(p.day)) return GRID_DAY;
    if (p.period_id.empty()) return GRID_INCOMPLETE;
    if (!periods.empty() && !periods.count(p.period_id)) return GRID_PERIOD;
    if (!lessons) return {};
    const auto parts = block_id_parts(p.block_id);
    if (parts && unread_lessons.count(std::string(parts->first))) return {};
    const auto lesson = parts ? blocks.find(parts->first) : blocks.end();
    if (lesson == blocks.end() || parts->second > lesson->second) return GRID_BLOCK;
    return {};
  };
  std::vector<GridRow> unusable;
  std::vector<GridRow>& listed = grid.grid.rows;  // in row order
  for (std::size_t i = 0; i < grid.placements.size(); ++i) {
    const std::string_view reason = why(*grid.placements[i]);
    if (reason.empty()) continue;
    // A row with cells of other columns is among the kept rows already.
    const auto at = std::lower_bound(listed.begin(), listed.end(), grid.rows[i],
                                     [](const GridRow& r, std::int64_t number) { return r.number < number; });
    GridRow* row = at != listed.end() && at->number == grid.rows[i] ? &*at : &unusable.emplace_back(std::move(grid.placed[i]));
    row->unused = reason;
    row->placed = true;
    row->day = grid.placements[i]->day;
  }
  if (!unusable.empty()) {
    const auto middle = static_cast<std::ptrdiff_t>(listed.size());
    std::move(unusable.begin(), unusable.end(), std::back_inserter(listed));
    std::inplace_merge(listed.begin(), listed.begin() + middle, listed.end(),
                       [](const GridRow& a, const GridRow& b) { return a.number < b.number; });
  }
  grid.placed.clear();
}

// Reads the hidden timetable sheet into the school's placements and the provenance's rows.
void read_grid_into(xlsx::Workbook& workbook, const ExcelAliases& aliases, const fs::path& path, SchoolData& data,
                    WorkbookSource& source) {
  GridRead grid = read_grid(workbook, aliases);
  if (grid.repeated)
    throw WorkbookError("error.grid_column_repeated",
                        {{"file", path.filename().string()},
                         {"sheet", std::string(schema::GRID_SHEET)},
                         {"column", grid.repeated->name},
                         {"first", xlsx::column_letters(static_cast<std::uint32_t>(grid.repeated->first))},
                         {"second", xlsx::column_letters(static_cast<std::uint32_t>(grid.repeated->second))}});
  const std::string sheet_name(schema::GRID_SHEET);
  if (grid.header_rows.size() > 1)
    throw WorkbookError("error.grid_header_repeated", {{"file", path.filename().string()},
                                                       {"sheet", sheet_name},
                                                       {"first", grid.header_rows[0]},
                                                       {"second", grid.header_rows[1]}});
  if (!grid.missing.empty())
    throw WorkbookError("error.grid_header_missing", {{"file", path.filename().string()},
                                                      {"sheet", sheet_name},
                                                      {"columns", joined(grid.missing)},
                                                      {"count", static_cast<std::int64_t>(grid.missing.size())}});
  mark_unusable(grid, data, source);
  data.placements = std::move(grid.placements);
  source.has_grid = grid.exists;
  source.grid = std::move(grid.grid);
}

// Everything after the edits: recognising the sheets, reading them and assembling the result. With
// `kept_grid` (whether the hidden timetable sheet exists, as a reading before found), that sheet is
// not read: the result holds no placements and no rows of it.
LoadResult read_workbook(const fs::path& path, std::unique_ptr<xlsx::Workbook> book, const ExcelAliases& aliases,
                         std::optional<bool> kept_grid = std::nullopt) {
  xlsx::Workbook& workbook = *book;
  OrderedMap<std::string, Recognised> recognised = recognise_sheets(workbook, aliases);
  MetaRead meta = read_meta(workbook);
  const auto [language, mixed] =
      detect_language(data_sheet_languages(recognised), meta.meta.workbook_language, aliases.languages);

  std::string stored_language = meta.meta.workbook_language;
  // The meta read moves into the data rather than replacing a default one.
  LoadResult result{SchoolData{.meta = std::move(meta.meta)}, WorkbookSource{path, language}};
  WorkbookSource& source = result.source;
  SchoolData& data = result.data;
  source.stored_language = std::move(stored_language);
  source.mixed_languages = mixed;
  source.has_meta = meta.exists;
  source.meta_raw = std::move(meta.raw);
  source.meta_cut = std::move(meta.cut);
  for (const std::string_view key : schema::DATA_SHEETS)
    if (!recognised.contains(key)) source.missing_sheets.emplace_back(key);

  for (const std::string_view key : schema::DATA_SHEETS) {
    Recognised* found = recognised.find(key);
    if (!found) continue;
    xlsx::Sheet* sheet = workbook.find_sheet(found->title);
    if (!sheet) throw std::logic_error("a recognised sheet went missing: " + found->title);
    // Each data sheet is read once: its languages move into its source.
    SheetSource sheet_source = read_headers(*sheet, key, found->title, std::move(found->languages), aliases);
    // Reading the rows needs only the cells' values: the sheet's text is let go before the rows
    // take their memory.
    sheet->release_text();
    if (key == "config") {
      auto [config, config_source] = read_config(*sheet, sheet_source, aliases);
      data.config = std::move(config);
      source.config = std::move(config_source);
    } else {
      const SheetSpec& spec = schema::sheet(key);
      read_table(*sheet, spec, sheet_source, aliases);
      // Everything the reading needs of the sheet is in its rows now: its text and cells as read
      // are let go before the records take their memory, and read again only if a save or an edit
      // needs them.
      sheet->release_read();
      // The records are counted first, so that their list grows once, exactly.
      std::size_t built = 0;
      const RowEntity* sample = nullptr;
      for (RowSource& row : sheet_source.rows) {
        if (row.is_example) continue;
        row.entity = build_entity(spec, row);
        if (entity_address(row.entity)) {
          ++built;
          sample = &row.entity;
        }
      }
      if (sample) reserve_records(data, *sample, built);
      for (const RowSource& row : sheet_source.rows)
        if (!row.is_example) append(data, row.entity);
    }
    source.sheets.insert(std::string(key), std::move(sheet_source));
  }

  // The school-wide limits live in the meta from here on; a value on the settings sheet wins.
  SchoolConfig& config = data.config;
  ProjectMeta& m = data.meta;
  if (config.max_periods_day) m.global_max_periods_day = *config.max_periods_day;
  if (config.max_gaps_day) m.global_max_gaps_day = *config.max_gaps_day;
  if (config.max_consecutive_gaps) m.global_max_consecutive_gaps = config.max_consecutive_gaps;
  if (config.max_section_gaps) m.global_max_section_gaps = config.max_section_gaps;
  config.max_periods_day.reset();
  config.max_gaps_day.reset();
  config.max_consecutive_gaps.reset();
  config.max_section_gaps.reset();

  // Written subjects become subject ids. A teacher whose list changes is a new record, which its
  // row must point to as well: the rows with a record are in the order of data.teachers.
  if (capabilities::resolve_lists(data)) {
    std::size_t next = 0;
    for (RowSource& row : source.sheets.at("teachers").rows)
      if (!std::holds_alternative<std::monostate>(row.entity)) row.entity = data.teachers.at(next++);
  }

  if (kept_grid) {
    source.has_grid = *kept_grid;
  } else {
    read_grid_into(workbook, aliases, path, data, source);
  }

  const auto [logo, damaged] = assets::read_assets(workbook);
  if (logo) data.logo = std::vector<std::uint8_t>(logo->begin(), logo->end());
  source.logo_damaged = damaged;

  source.text_replaced = workbook.text_replaced();
  source.current_hash = compute_input_hash(data);
  if (!m.input_hash.empty() && m.input_hash != source.current_hash && m.input_hash == legacy_input_hash(data)) {
    m.input_hash = source.current_hash;
    source.legacy_hash_accepted = true;
  }
  result.book = std::move(book);
  return result;
}

// A part of the file that turns out damaged only when it is read (sheets are parsed on first use)
// makes the workbook unreadable, as a failure while opening it does.
WorkbookError unreadable(const fs::path& path, const xlsx::XlsxError& e) {
  logging::get("core.excel_io")->warn("Could not read workbook {}: {}", path.filename().string(), e.detail());
  if (const auto* formats = dynamic_cast<const xlsx::FormatLimitError*>(&e))
    return WorkbookError("error.too_many_formats", formats->too_many_params(path.filename().string()),
                         std::current_exception());
  if (const auto* over = dynamic_cast<const xlsx::CellLimitError*>(&e))
    return WorkbookError("error.workbook_too_large", over->too_large_params(path.filename().string()),
                         std::current_exception());
  return WorkbookError("error.unreadable_workbook", {{"file", path.filename().string()}, {"detail", e.detail()}},
                       std::current_exception());
}

// The driver shared by both loaders: the edits first, in the workbook's language as it stands, then
// the reading. A failing edit leaves the workbook as it was and passes to the caller.
LoadResult interpret(const fs::path& path, std::unique_ptr<xlsx::Workbook> book, const ExcelAliases& aliases,
                     const std::vector<workbook_fixes::RawEdit>& edits, std::optional<bool> kept_grid = std::nullopt) {
  if (!edits.empty()) {
    std::string language;
    try {
      language = workbook_language(*book, aliases);
    } catch (const xlsx::XlsxError& e) {
      throw unreadable(path, e);
    }
    try {
      workbook_fixes::apply_edits(*book, edits, language, aliases);
    } catch (const xlsx::CellLimitError& e) {
      // A sheet that is too large to read is met first by an edit of it: the same refusal.
      throw unreadable(path, e);
    }
  }
  try {
    return read_workbook(path, std::move(book), aliases, kept_grid);
  } catch (const xlsx::XlsxError& e) {
    throw unreadable(path, e);
  }
}

}  // namespace

LoadResult load_workbook(const fs::path& path, const ExcelAliases* aliases,
                         const std::vector<workbook_fixes::RawEdit>& edits) {
  const ExcelAliases& vocabulary = aliases ? *aliases : excel_aliases::load_aliases();
  std::unique_ptr<xlsx::Workbook> book = open_workbook(path);
  // What a save of this workbook cut short left beside it goes, as the next save would take it.
  try {
    excel_safe_write::remove_stale_temps(resolve_links(path));
  } catch (const fs::filesystem_error& e) {
    logging::get("core.excel_io")->warn("Could not look for temporary files beside {}: {}", path.string(), e.what());
  }
  std::optional<FileFingerprint> file = book->read_from();
  LoadResult out = interpret(path, std::move(book), vocabulary, edits);
  out.file = std::move(file);
  return out;
}

LoadResult reinterpret(LoadResult& result, const ExcelAliases& aliases,
                       const std::vector<workbook_fixes::RawEdit>& edits, bool read_timetable) {
  if (!result.book) throw std::invalid_argument("this result does not hold its workbooks");
  std::unique_ptr<xlsx::Workbook> book = std::move(result.book);
  const std::optional<bool> kept_grid = read_timetable ? std::nullopt : std::optional<bool>(result.source.has_grid);
  LoadResult out = interpret(result.source.path, std::move(book), aliases, edits, kept_grid);
  out.file = result.file;
  return out;
}

bool is_timetable(const LoadResult& result) {
  if (result.source.has_meta) return true;
  for (const auto& [key, sheet] : result.source.sheets) {
    const SheetSpec* spec = schema::find_sheet(key);
    if (!spec) continue;
    std::vector<std::string_view> identifying;
    if (spec->pk) {
      identifying.push_back(*spec->pk);
    } else {
      for (const ColumnSpec& column : spec->columns)
        if (column.required || spec->kind == schema::SheetKind::KEY_VALUE) identifying.push_back(column.key);
    }
    const auto& columns = sheet.columns;
    if (!identifying.empty() && std::all_of(identifying.begin(), identifying.end(), [&](std::string_view k) {
          return columns.contains(k);
        }))
      return true;
  }
  return false;
}

}  // namespace core::excel_io
