// Writing a project workbook: the sheet writers, saving and creating (declared in
// core/workbook/excel_io.hpp).
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/workbook/assets.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/workbook/template.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/format_limit.hpp"

namespace core::excel_io {

namespace {

namespace fs = std::filesystem;
namespace schema = excel_schema;
namespace values = excel_values;
using excel_aliases::ExcelAliases;
using schema::ColumnSpec;
using schema::SheetSpec;
using xlsx::Value;

bool absent(const FieldValue& value) { return std::holds_alternative<std::monostate>(value); }

std::uint32_t position(std::int64_t n) {
  if (n < 1 || n > std::numeric_limits<std::uint32_t>::max())
    throw std::out_of_range("cell position outside the sheet: " + std::to_string(n));
  return static_cast<std::uint32_t>(n);
}

Value cell_value(const values::CellValue& value) {
  return std::visit(
      [](const auto& v) -> Value {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return Value{};
        else return Value{v};
      },
      value);
}

xlsx::Sheet& sheet_titled(xlsx::Workbook& workbook, const std::string& title) {
  xlsx::Sheet* sheet = workbook.find_sheet(title);
  // The provenance must describe this very workbook (the reading of its file with the same edits).
  if (!sheet) throw std::invalid_argument("the workbook has no sheet titled \"" + title + "\"");
  return *sheet;
}

// A data sheet added to the workbook for `key`, entered in the provenance with its header row as
// written (recognised in the workbook's language only).
SheetSource& add_sheet(xlsx::Workbook& workbook, WorkbookSource& source, std::string_view key,
                       const ExcelAliases& aliases) {
  xlsx::Sheet& sheet = workbook_template::add_data_sheet(workbook, key, source.language, aliases);
  source.sheets.insert(std::string(key), read_headers(sheet, key, sheet.title(), {source.language}, aliases));
  return source.sheets.at(key);
}

// A grouping key of a read value (its kind and text), so that stale rows are found by key
// without scanning.
std::string lookup_key(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "0";
        else if constexpr (std::is_same_v<T, bool>) return v ? "1true" : "1false";
        else if constexpr (std::is_same_v<T, std::int64_t>) return "2" + std::to_string(v);
        else if constexpr (std::is_same_v<T, double>) return "3" + xlsx::number_text(v);
        else if constexpr (std::is_same_v<T, std::string>) return "4" + v;
        else if constexpr (std::is_same_v<T, Date>) return "6" + v.iso();
        else {
          std::string out = "5";
          for (const auto& item : v) out += item + '\x1f';
          return out;
        }
      },
      value);
}

// Whether a record's value equals what was read from its cell, both in model form: a cell written
// differently but read as the same value (an empty flag and false, a word of another language) is
// left as it is.
bool same_as_read(const ColumnSpec& column, const FieldValue& value, const std::optional<FieldValue>& known) {
  static const FieldValue NOTHING;
  const FieldValue& read = known ? *known : NOTHING;
  if (value == read) return true;
  try {
    return neutral_value(to_model(column, read), column.type) == value;
  } catch (const std::invalid_argument&) {
    return false;  // a value no record could hold: it differs
  }
}

template <class R>
void write_row(xlsx::Sheet& sheet, SheetSource& source, const SheetSpec& spec, std::int64_t number, const R& record,
               const CellMap<FieldValue>* known, const ExcelAliases& aliases,
               std::string_view language) {
  for (const ColumnSpec& column : spec.columns) {
    const FieldValue value = entity_value(record, column);
    if (known && same_as_read(column, value, known->find(column.key))) continue;
    if (absent(value) && !source.columns.contains(column.key)) continue;
    const std::int64_t at = ensure_column(sheet, source, column, aliases, language);
    Value cell = cell_value(values::format_cell(column, value, aliases, language));
    // A level-wide blocked slot names its level in the workbook's language.
    if (spec.key == "availability" && column.key == "entity_id") {
      const auto* level = std::get_if<std::string>(&value);
      const FieldValue type = entity_value(record, spec.column("entity_type"));
      const auto levels = schema::enum_values("level");
      if (level && type == FieldValue{std::string(to_text(EntityType::LEVEL))} &&
          std::find(levels.begin(), levels.end(), *level) != levels.end())
        cell = Value{aliases.enum_table("level").alias(*level, language)};
    }
    sheet.set_value(position(number), position(at), cell);
  }
}

template <class R>
void write_table(xlsx::Sheet& sheet, SheetSource& source, const SheetSpec& spec, const std::vector<Ref<R>>& records,
                 const ExcelAliases& aliases, std::string_view language) {
  std::unordered_set<const void*> current;
  current.reserve(records.size());
  for (const auto& record : records) current.insert(record.get());
  std::unordered_map<const void*, const RowSource*> row_of;
  row_of.reserve(source.rows.size());
  std::vector<const RowSource*> stale;
  for (const RowSource& row : source.rows) {
    const void* entity = entity_address(row.entity);
    if (!entity) continue;
    row_of.emplace(entity, &row);
    if (!current.contains(entity)) stale.push_back(&row);
  }
  // Stale rows by the key they were read with, each group in sheet order.
  std::unordered_map<std::string, std::deque<const RowSource*>> stale_by_key;
  const ColumnSpec* pk = spec.pk ? &spec.column(*spec.pk) : nullptr;
  if (pk)
    for (const RowSource* row : stale) {
      const std::optional<FieldValue> read = row->values.find(*spec.pk);
      stale_by_key[lookup_key(read ? *read : FieldValue{})].push_back(row);
    }

  std::unordered_set<std::int64_t> reused;
  std::int64_t next_free = source.last_row + 1;
  for (const auto& record : records) {
    const RowSource* row = nullptr;
    if (const auto it = row_of.find(record.get()); it != row_of.end()) row = it->second;
    if (!row && pk) {
      const auto group = stale_by_key.find(lookup_key(entity_value(*record, *pk)));
      if (group != stale_by_key.end() && !group->second.empty()) {
        row = group->second.front();
        group->second.pop_front();
        reused.insert(row->number);
      }
    }
    if (row) {
      // `row` points into source.rows, which the writers never change.
      write_row(sheet, source, spec, row->number, *record, &row->values, aliases, language);
    } else {
      write_row<R>(sheet, source, spec, next_free++, *record, nullptr, aliases, language);
    }
  }

  std::vector<std::int64_t> doomed;
  for (const RowSource* row : stale)
    if (!reused.contains(row->number)) doomed.push_back(row->number);
  // Highest first, so that every row still to be deleted keeps its number.
  std::sort(doomed.begin(), doomed.end(), std::greater<>());
  for (const std::int64_t number : doomed) sheet.delete_row(position(number));
}

// What a configuration value counts as when compared: the empty text, an empty list and false are
// absent, except for whole-number keys (there 0 is a value).
FieldValue comparable_config(const schema::ConfigKeySpec& spec, const FieldValue& value) {
  if (spec.kind == schema::CONFIG_INTEGER) return value;
  if (const auto* text = std::get_if<std::string>(&value); text && text->empty()) return FieldValue{};
  if (const auto* list = std::get_if<std::vector<std::string>>(&value); list && list->empty()) return FieldValue{};
  if (const auto* flag = std::get_if<bool>(&value); flag && !*flag) return FieldValue{};
  return value;
}

Value text_value(std::string_view text) { return Value{std::string(text)}; }
Value flag_value(bool flag) { return text_value(flag ? "true" : "false"); }

// Two stored values that read back as the same: numbers compare by value (a whole double is
// stored as an integer).
bool same_cell(const Value& a, const Value& b) {
  const auto number = [](const Value& v) -> std::optional<double> {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  };
  const auto x = number(a), y = number(b);
  if (x && y) return *x == *y;
  return a == b;
}

// Whether the sheet's rows from `first` on hold exactly `rows` (column 1 onward; an empty value is
// an empty cell) and nothing else, formulas included.
bool holds_from(xlsx::Sheet& sheet, std::uint32_t first, const std::vector<std::vector<Value>>& rows) {
  std::vector<std::uint32_t> used = sheet.used_rows();
  std::erase_if(used, [first](std::uint32_t r) { return r < first; });
  std::size_t next = 0;
  for (const std::uint32_t number : used) {
    const std::vector<xlsx::Cell> cells = sheet.row_cells(number);
    const bool blank = std::all_of(cells.begin(), cells.end(), [](const xlsx::Cell& c) {
      return xlsx::is_empty_value(c.value) && !c.formula;
    });
    if (blank) continue;  // styled empty cells hold nothing
    if (next >= rows.size() || number != next + first) return false;
    const std::vector<Value>& want = rows[next++];
    std::size_t matched = 0;
    for (const xlsx::Cell& cell : cells) {
      if (xlsx::is_empty_value(cell.value) && !cell.formula) continue;
      if (cell.formula || cell.column > want.size() || !same_cell(cell.value, want[cell.column - 1])) return false;
      ++matched;
    }
    const auto filled = static_cast<std::size_t>(
        std::count_if(want.begin(), want.end(), [](const Value& v) { return !xlsx::is_empty_value(v); }));
    if (matched != filled) return false;
  }
  // Rows wanted that are all empty are no rows of the sheet.
  for (; next < rows.size(); ++next)
    if (std::any_of(rows[next].begin(), rows[next].end(), [](const Value& v) { return !xlsx::is_empty_value(v); }))
      return false;
  return true;
}

// Whether the rows below the header hold exactly `rows` (row 2 onward) and nothing else.
bool holds_exactly(xlsx::Sheet& sheet, const std::vector<std::vector<Value>>& rows) { return holds_from(sheet, 2, rows); }

// Deletes every row below the header, from the bottom up.
void clear_below_header(xlsx::Sheet& sheet) {
  for (std::uint32_t row = sheet.extent().last_row; row > 1; --row) sheet.delete_row(row);
}

void write_rows(xlsx::Sheet& sheet, const std::vector<std::vector<Value>>& rows, std::uint32_t first = 2) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t c = 0; c < rows[i].size(); ++c)
      if (!xlsx::is_empty_value(rows[i][c]))
        sheet.set_value(static_cast<std::uint32_t>(i + first), static_cast<std::uint32_t>(c + 1), rows[i][c]);
}

WorkbookError unreadable(const fs::path& path, const xlsx::XlsxError& e) {
  if (const auto* formats = dynamic_cast<const xlsx::FormatLimitError*>(&e))
    return WorkbookError("error.too_many_formats", formats->too_many_params(path.filename().string()),
                         std::current_exception());
  if (const auto* over = dynamic_cast<const xlsx::CellLimitError*>(&e))
    return WorkbookError("error.workbook_too_large", over->too_large_params(path.filename().string()),
                         std::current_exception());
  return WorkbookError("error.unreadable_workbook", {{"file", path.filename().string()}, {"detail", e.detail()}},
                       std::current_exception());
}

// Damage found while writing (a sheet is read only when first used) makes the workbook unreadable,
// as it does while loading; other errors of the layer (a value the format cannot hold) pass.
bool is_damage(const xlsx::XlsxError& e) {
  using Kind = xlsx::XlsxError::Kind;
  return e.kind() == Kind::Damaged || e.kind() == Kind::TooLarge || e.kind() == Kind::Unsupported ||
         e.kind() == Kind::NotAWorkbook;
}

auto logger() { return logging::get("core.excel_io"); }

}  // namespace

// ---- the sheet writers ---------------------------------------------------------------------------

std::int64_t ensure_column(xlsx::Sheet& sheet, SheetSource& source, const ColumnSpec& column,
                           const ExcelAliases& aliases, std::string_view language) {
  const std::string key(column.key);
  if (const std::int64_t* at = source.columns.find(key)) return *at;
  const std::int64_t at = ++source.last_column;
  std::string header = aliases.column_table(source.key).alias(column.key, language);
  sheet.set_value(1, position(at), Value{header});
  source.columns.insert(key, at);
  source.headers.insert(key, std::move(header));
  return at;
}

void save_table(xlsx::Workbook& workbook, const SchoolData& data, WorkbookSource& source, const SheetSpec& spec,
                const ExcelAliases& aliases) {
  const std::string key(spec.key);
  with_table(data, spec.key, [&](const auto& records) {
    if (!source.sheets.contains(key)) {
      if (records.empty()) return;  // no sheet for an empty table
      add_sheet(workbook, source, spec.key, aliases);
    }
    SheetSource& sheet_source = source.sheets.at(key);
    xlsx::Sheet& sheet = sheet_titled(workbook, sheet_source.title);
    write_table(sheet, sheet_source, spec, records, aliases, source.language);
  });
}

void save_config(xlsx::Workbook& workbook, WorkbookSource& source, const SchoolConfig& config,
                 const ExcelAliases& aliases) {
  const std::string& language = source.language;
  SheetSource& sheet_source =
      source.sheets.contains("config") ? source.sheets.at("config") : add_sheet(workbook, source, "config", aliases);
  xlsx::Sheet& sheet = sheet_titled(workbook, sheet_source.title);
  const std::int64_t key_column = ensure_column(sheet, sheet_source, schema::CONFIG.column("key"), aliases, language);
  const std::int64_t value_column =
      ensure_column(sheet, sheet_source, schema::CONFIG.column("value"), aliases, language);
  std::int64_t next_free = sheet_source.last_row + 1;
  for (const schema::ConfigKeySpec& spec : schema::CONFIG_KEYS) {
    const std::string key(spec.key);
    const FieldValue value = config_value(config, spec);
    const FieldValue* read = source.config.values.find(key);
    if (comparable_config(spec, value) == comparable_config(spec, read ? *read : FieldValue{})) continue;
    std::int64_t row = 0;
    if (const std::int64_t* found = source.config.rows.find(key)) {
      row = *found;
    } else {
      row = next_free++;
      sheet.set_value(position(row), position(key_column), Value{aliases.config_keys.alias(spec.key, language)});
    }
    sheet.set_value(position(row), position(value_column),
                    cell_value(values::format_config(spec, value, aliases, language)));
  }
}

std::vector<std::pair<std::string, Value>> meta_entries(const SchoolData& data, const WorkbookSource& source) {
  const ProjectMeta& meta = data.meta;
  std::vector<std::pair<std::string, Value>> out;
  const auto add = [&](std::string_view key, Value value) { out.emplace_back(std::string(key), std::move(value)); };
  const auto text_or_empty = [](const std::string& text) { return text.empty() ? Value{} : Value{text}; };

  add("schema_version", text_value(schema::SCHEMA_VERSION));
  add("workbook_language", text_value(source.language));
  add("app_version", text_value(app_info::APP_VERSION));
  add("seed", meta.seed ? Value{*meta.seed} : Value{});
  add("seed_locked", flag_value(meta.seed_locked));
  add("input_hash", text_or_empty(meta.input_hash));
  add("solved_at", text_or_empty(meta.solved_at));
  for (const std::string_view rule : schema::SOFT_RULES) {
    const std::int64_t* weight = meta.soft_weights.find(rule);
    add("weight_" + std::string(rule), weight ? Value{*weight} : Value{});
  }
  add("quality_score", meta.quality_score ? Value{*meta.quality_score} : Value{});
  for (const auto& [key, fallback] : schema::PRINT_DEFAULTS) {
    const bool* shown = meta.print_options.find(key);
    add(key, flag_value(shown ? *shown : fallback));
  }
  for (const std::string_view key : schema::GUIDE_META_KEYS)
    if (const std::string* value = meta.guide.find(key); value && !value->empty()) add(key, Value{*value});

  // Keys of other programs or versions stay, as read; the older limits now live on the settings sheet.
  const auto listed = [](const auto& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  for (const auto& [key, value] : source.meta_raw) {
    if (listed(schema::LEGACY_META_LIMITS, key) || listed(schema::GUIDE_META_KEYS, key)) continue;
    const std::string& name = key;
    if (std::any_of(out.begin(), out.end(), [&](const auto& entry) { return entry.first == name; })) continue;
    out.emplace_back(key, value);
  }
  return out;
}

namespace {

// The placements in the order the sheet holds them: by block id, day key and start period, as
// plain text (byte order of UTF-8 is code point order): "L1#10" comes before "L1#2".
std::vector<Ref<Placement>> sorted_placements(const SchoolData& data) {
  std::vector<Ref<Placement>> placements = data.placements;
  std::stable_sort(placements.begin(), placements.end(), [](const auto& a, const auto& b) {
    return std::tie(a->block_id, a->day, a->period_id) < std::tie(b->block_id, b->day, b->period_id);
  });
  return placements;
}

std::vector<Value> placement_row(const Placement& p) {
  return {Value{p.block_id}, Value{p.day}, Value{p.period_id}, Value{p.room_id},
          p.aux_room_id && !p.aux_room_id->empty() ? Value{*p.aux_room_id} : Value{},
          flag_value(p.pinned), text_value(to_text(p.origin)), flag_value(p.displaced)};
}

}  // namespace

std::vector<std::vector<Value>> grid_rows(const SchoolData& data) {
  std::vector<std::vector<Value>> rows;
  rows.reserve(data.placements.size());
  for (const auto& p : sorted_placements(data)) rows.push_back(placement_row(*p));
  return rows;
}

std::vector<std::vector<Value>> grid_sheet_rows(const SchoolData& data, const GridSource& grid) {
  const std::size_t own = schema::GRID_COLUMNS.size();
  // The other columns keep their places right of the timetable's; one read among or under them
  // moves right, in the order read.
  std::set<std::int64_t> read_columns;
  for (const auto& [column, header] : grid.extra_headers) read_columns.insert(column);
  for (const GridRow& row : grid.rows)
    for (const auto& [column, value] : row.extra) read_columns.insert(column);
  std::map<std::int64_t, std::size_t> place;  // column read -> 0-based place written
  std::size_t next = own;
  for (const std::int64_t column : read_columns) {
    const std::size_t at = std::max(static_cast<std::size_t>(column - 1), next);
    place[column] = at;
    next = at + 1;
  }
  const std::size_t width = next;
  const auto with_extra = [&](std::vector<Value> row, const std::vector<std::pair<std::int64_t, Value>>& extra) {
    row.resize(width);
    for (const auto& [column, value] : extra) row[place.at(column)] = value;
    return row;
  };

  std::vector<Value> header;
  for (const std::string_view name : schema::GRID_COLUMNS) header.push_back(text_value(name));
  std::vector<std::vector<Value>> out{with_extra(std::move(header), grid.extra_headers)};

  // The other cells of a placement's row go with the placement of that block read there, else
  // with another placement of that block; those whose placement is gone keep a row of their own.
  std::map<std::string, std::vector<const GridRow*>> by_block;
  std::vector<const GridRow*> alone;
  const std::size_t block_at = 0, period_at = 2;
  const std::vector<Ref<Placement>> placements = sorted_placements(data);
  // A row read as a placement the timetable set aside is written back as read unless the save
  // writes a placement like it.
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> written;
  for (const auto& p : placements) ++written[{p->block_id, p->day, p->period_id}];
  std::vector<const GridRow*> as_read;
  for (const GridRow& row : grid.rows) {
    if (!row.unused.empty()) {
      if (!row.placed) {
        as_read.push_back(&row);
        continue;
      }
      const auto it = written.find({values::parse_text(row.cells[block_at]), row.day, values::parse_text(row.cells[period_at])});
      if (it == written.end() || it->second == 0) {
        as_read.push_back(&row);
        continue;
      }
      --it->second;
    }
    const bool timetable = std::any_of(row.cells.begin(), row.cells.end(), [](const Value& v) { return !values::is_empty(v); });
    if (timetable) by_block[values::parse_text(row.cells[block_at])].push_back(&row);
    else alone.push_back(&row);
  }
  std::vector<const GridRow*> matched(placements.size(), nullptr);
  for (const bool same_period : {true, false}) {
    for (std::size_t i = 0; i < placements.size(); ++i) {
      if (matched[i]) continue;
      const auto found = by_block.find(placements[i]->block_id);
      if (found == by_block.end()) continue;
      auto& candidates = found->second;
      const auto it = std::find_if(candidates.begin(), candidates.end(), [&](const GridRow* r) {
        return !same_period || values::parse_text(r->cells[period_at]) == placements[i]->period_id;
      });
      if (it == candidates.end()) continue;
      matched[i] = *it;
      candidates.erase(it);
    }
  }

  struct Line {
    std::tuple<std::string, std::string, std::string> key;
    std::vector<Value> row;
  };
  std::vector<Line> lines;
  lines.reserve(placements.size() + grid.rows.size());
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Placement& p = *placements[i];
    lines.push_back({{p.block_id, p.day, p.period_id},
                     with_extra(placement_row(p), matched[i] ? matched[i]->extra : decltype(GridRow::extra){})});
  }
  // The rows the timetable could not use, as read, where their texts sort them among the others.
  for (const GridRow* kept : as_read) {
    const GridRow& row = *kept;
    std::vector<Value> cells = row.cells;
    cells.resize(own);
    lines.push_back({{values::parse_text(cells[0]), values::parse_text(cells[1]), values::parse_text(cells[period_at])},
                     with_extra(std::move(cells), row.extra)});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
  for (Line& line : lines) out.push_back(std::move(line.row));
  // Cells of other columns whose placement is gone, and rows that held nothing else, in the order read.
  std::vector<const GridRow*> left = alone;
  for (const auto& [block, rows] : by_block) left.insert(left.end(), rows.begin(), rows.end());
  std::stable_sort(left.begin(), left.end(), [](const GridRow* a, const GridRow* b) { return a->number < b->number; });
  for (const GridRow* row : left) out.push_back(with_extra(std::vector<Value>(own), row->extra));
  return out;
}

void save_reserved(xlsx::Workbook& workbook, const SchoolData& data, const WorkbookSource& source) {
  const auto sheets = workbook_template::ensure_reserved_sheets(workbook);

  std::vector<std::vector<Value>> meta_rows;
  for (auto& [key, value] : meta_entries(data, source)) meta_rows.push_back({Value{key}, value});
  if (!holds_exactly(sheets.meta, meta_rows)) {
    clear_below_header(sheets.meta);
    write_rows(sheets.meta, meta_rows);
  }

  // The whole sheet from row 1: a header found lower down, or a header naming a column of the
  // timetable again right of the written ones, is written as the reader reads it best.
  const std::vector<std::vector<Value>> rows = grid_sheet_rows(data, source.grid);
  if (!holds_from(sheets.grid, 1, rows)) {
    clear_below_header(sheets.grid);
    for (const xlsx::Cell& cell : sheets.grid.row_cells(1)) sheets.grid.clear(1, cell.column);
    write_rows(sheets.grid, rows, 1);
  }
}

void save_assets(xlsx::Workbook& workbook, const SchoolData& data, const WorkbookSource& source,
                 const ExcelAliases& aliases) {
  if (!data.logo && (source.logo_damaged || !workbook.find_sheet(schema::ASSETS_SHEET))) return;
  const std::optional<std::string> stored = assets::read_assets(workbook).first;
  const bool same = stored.has_value() == data.logo.has_value() &&
                    (!stored || std::equal(stored->begin(), stored->end(), data.logo->begin(), data.logo->end(),
                                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  if (same) {
    workbook_template::ensure_assets_sheet(workbook);
    return;
  }
  workbook_fixes::AssetRows rows;
  if (data.logo) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.logo->data()), data.logo->size());
    rows = assets::to_rows(assets::LOGO, assets::prepare_logo_bytes(bytes));
  }
  workbook_fixes::apply_edits(workbook,
                              {workbook_fixes::RawEdit{std::string(workbook_fixes::SET_ASSET),
                                                       std::string(assets::LOGO), 0, 0, std::move(rows)}},
                              source.language, aliases);
}

// ---- saving and creating -------------------------------------------------------------------------

namespace {

// Brings the workbook in line with `data`: the settings sheet (with the school-wide limits taken
// from the meta), the seven table sheets, the hidden meta and solved-grid sheets and the logo.
// The sheets and columns added are recorded in `source`. Damage found on the way makes the
// workbook read from `origin` unreadable.
void fill_workbook(xlsx::Workbook& workbook, WorkbookSource& source, const SchoolData& data,
                   const ExcelAliases& aliases, const fs::path& origin) {
  try {
    SchoolConfig config = data.config;
    config.max_periods_day = data.meta.global_max_periods_day;
    config.max_gaps_day = data.meta.global_max_gaps_day;
    config.max_consecutive_gaps = data.meta.global_max_consecutive_gaps;
    config.max_section_gaps = data.meta.global_max_section_gaps;
    save_config(workbook, source, config, aliases);
    for (const std::string_view key : schema::TABLE_SHEETS) save_table(workbook, data, source, schema::sheet(key), aliases);
    save_reserved(workbook, data, source);
    save_assets(workbook, data, source, aliases);
  } catch (const xlsx::XlsxError& e) {
    if (is_damage(e)) throw unreadable(origin, e);
    throw;
  }
}

// Reads the bytes of a workbook as the project workbook at `target`; one that does not read back
// is unreadable.
LoadResult read_back(std::string&& bytes, const fs::path& target, const ExcelAliases& aliases) {
  LoadResult shell;
  shell.source.path = target;
  try {
    shell.book = xlsx::Workbook::open_bytes(std::move(bytes), target.filename().string());
  } catch (const xlsx::XlsxError& e) {
    throw unreadable(target, e);
  }
  return reinterpret(shell, aliases);
}

// Writes the workbook at `target` in one replacement through the atomic save. The temporary file
// must read back as a project workbook before it replaces the target; that reading is returned.
// It reads the bytes just written and forced to disk, as they stand.
LoadResult write_checked(std::unique_ptr<xlsx::Workbook> book, const fs::path& target, const fs::path& origin,
                         excel_safe_write::SaveOptions save, const ExcelAliases& aliases) {
  std::optional<LoadResult> saved;
  FileFingerprint written;
  save.written = &written;
  save.verify_written = [&](const fs::path&, std::string&& bytes) { saved = read_back(std::move(bytes), target, aliases); };
  // Once its bytes are made, the workbook written is let go: the reading back reuses its memory.
  const excel_safe_write::Contents contents = [&book] {
    std::string bytes = book->save_to_bytes();
    book.reset();
    return bytes;
  };
  try {
    excel_safe_write::atomic_save(contents, target, save);
  } catch (const xlsx::XlsxError& e) {
    if (is_damage(e)) throw unreadable(origin, e);
    throw;
  }
  if (!saved) throw std::logic_error("the saved workbook was not read back");
  saved->file = std::move(written);
  logger()->info("Saved workbook {}", target.filename().string());
  return std::move(*saved);
}

void require_supported(const fs::path& target) {
  // A file the program could not open again is never written.
  std::string suffix = file_suffix(target);
  for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (std::find(SUPPORTED_SUFFIXES.begin(), SUPPORTED_SUFFIXES.end(), suffix) == SUPPORTED_SUFFIXES.end())
    throw WorkbookError("error.unsupported_format",
                        {{"file", target.filename().string()}, {"suffix", suffix.empty() ? "?" : file_suffix(target)}});
}

// A new project workbook in memory: the template in `language` without example rows, read as a
// file at `path` would be, given `data` and `language`.
std::pair<std::unique_ptr<xlsx::Workbook>, WorkbookSource> new_workbook(const SchoolData& data, const fs::path& path,
                                                                        std::string_view language,
                                                                        const CreateWorkbookOptions& options,
                                                                        const ExcelAliases& aliases) {
  workbook_template::BuildOptions build;
  build.examples = false;
  build.year = options.year;
  build.aliases = &aliases;
  build.school_name = options.school_name;
  LoadResult blank = read_back(workbook_template::build_workbook(language, build)->save_to_bytes(), path, aliases);
  blank.source.language = std::string(language);
  std::unique_ptr<xlsx::Workbook> book = std::move(blank.book);
  if (!book) throw std::logic_error("the new workbook was not read");
  fill_workbook(*book, blank.source, data, aliases, path);
  return {std::move(book), std::move(blank.source)};
}

}  // namespace

LoadResult save_workbook(const LoadResult& result, const std::optional<fs::path>& path,
                         const SaveWorkbookOptions& options) {
  return write_prepared(prepare_save(result, path, options));
}

LoadResult write_prepared(PreparedSave prepared) {
  if (!prepared.book || !prepared.aliases) throw std::logic_error("the save was not prepared");
  return write_checked(std::move(prepared.book), prepared.target, prepared.origin, std::move(prepared.save),
                       *prepared.aliases);
}

std::size_t held_text_bytes(const WorkbookSource& source) {
  std::size_t bytes = 0;
  for (const auto& [key, sheet] : source.sheets)
    for (const RowSource& row : sheet.rows)
      for (std::size_t i = 0; i < row.raw.size(); ++i)
        if (const auto text = row.raw.text_at(i)) bytes += text->size();
  // The settings sheet's values are held apart from its rows.
  for (const auto& [key, value] : source.config.raw)
    if (const auto* text = std::get_if<std::string>(&value)) bytes += text->size();
  return bytes;
}

namespace {

Params with_file(Params params, const fs::path& file) {
  params.set("file", file.filename().string());
  return params;
}

}  // namespace

Params over_limit_params(std::size_t bytes, std::size_t limit) {
  const auto tenths = static_cast<std::int64_t>(bytes * 10 / (std::size_t{1} << 20));
  return {{"size", static_cast<double>(tenths) / 10.0},
          {"count", static_cast<std::int64_t>(bytes > limit ? bytes - limit : 0)},
          {"limit", static_cast<std::int64_t>(limit >> 20)}};
}

PreparedSave prepare_save(const LoadResult& result, const std::optional<fs::path>& path,
                          const SaveWorkbookOptions& options) {
  const ExcelAliases& aliases = options.aliases ? *options.aliases : excel_aliases::load_aliases();
  const fs::path& origin = result.source.path;
  const fs::path target = path ? *path : origin;
  require_supported(target);
  // Refused before the workbook is copied or written: see MAX_SAVED_TEXT_BYTES.
  if (const std::size_t text = held_text_bytes(result.source); text > options.max_text_bytes)
    throw WorkbookError("error.save_too_large", with_file(over_limit_params(text, options.max_text_bytes), target));

  // The file read must still open: one gone or damaged since is refused as on loading. The
  // workbook the reading holds is that file with the edits applied, and a copy of it is written, so
  // no sheet is read twice; for a reading that holds none, the edits are applied to the file again.
  if (options.held_only && !result.book) throw std::invalid_argument("this result does not hold its workbook");
  std::unique_ptr<xlsx::Workbook> book = options.held_only ? nullptr : open_workbook(origin);
  // The writers record the sheets and columns they add in a copy: the caller's reading keeps
  // describing the file on disk, whatever happens to this save.
  WorkbookSource source = result.source;
  try {
    if (result.book) book = result.book->copy();
    else workbook_fixes::apply_edits(*book, options.edits, source.language, aliases);
  } catch (const xlsx::XlsxError& e) {
    if (is_damage(e)) throw unreadable(origin, e);
    throw;
  }
  fill_workbook(*book, source, result.data, aliases, origin);

  excel_safe_write::SaveOptions save;
  save.backups_dir = options.backups_dir;
  save.now = options.now;
  save.make_backup = options.make_backup;
  save.expected = options.expected;
  std::error_code same_ec;
  const bool in_place = target == origin || fs::equivalent(target, origin, same_ec);
  if (!save.expected && in_place) save.expected = result.file;
  // Onto another file: only the file found there when the save begins may be replaced.
  save.replace_as_found = !in_place;
  return {std::move(book), target, origin, std::move(save), &aliases};
}

PreparedSave prepare_new(const SchoolData& data, const fs::path& path, std::string_view language,
                         const CreateWorkbookOptions& options) {
  const ExcelAliases& aliases = options.aliases ? *options.aliases : excel_aliases::load_aliases();
  require_supported(path);
  auto made = new_workbook(data, path, language, options, aliases);
  excel_safe_write::SaveOptions save;
  save.backups_dir = options.backups_dir;
  save.now = options.now;
  save.make_backup = options.make_backup;
  save.replace_as_found = true;
  return {std::move(made.first), path, path, std::move(save), &aliases};
}

LoadResult create_workbook(const SchoolData& data, const fs::path& path, std::string_view language,
                           const CreateWorkbookOptions& options) {
  PreparedSave prepared = prepare_new(data, path, language, options);
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  return write_prepared(std::move(prepared));
}

std::string new_workbook_bytes(const SchoolData& data, const fs::path& path, std::string_view language,
                               const CreateWorkbookOptions& options) {
  const ExcelAliases& aliases = options.aliases ? *options.aliases : excel_aliases::load_aliases();
  auto [book, source] = new_workbook(data, path, language, options, aliases);
  std::string bytes = book->save_to_bytes();
  book.reset();
  // A copy that would not open again is no copy.
  std::string check = bytes;
  read_back(std::move(check), path, aliases);
  return bytes;
}

std::string copy_bytes(WorkCopy& copy, const fs::path& path, const ExcelAliases* aliases_given) {
  const ExcelAliases& aliases = aliases_given ? *aliases_given : excel_aliases::load_aliases();
  // A copy obeys the bound of a save, before anything is copied or written.
  if (const std::size_t text = held_text_bytes(copy.source); text > MAX_SAVED_TEXT_BYTES)
    throw WorkbookError("error.save_too_large", with_file(over_limit_params(text, MAX_SAVED_TEXT_BYTES), path));
  if (copy.rebuilt()) return new_workbook_bytes(copy.data, path, copy.language, {.aliases = &aliases});
  const std::unique_ptr<xlsx::Workbook> book = std::move(copy.book);
  fill_workbook(*book, copy.source, copy.data, aliases, copy.source.path);
  std::string bytes = book->save_to_bytes();
  std::string check = bytes;
  read_back(std::move(check), path, aliases);
  return bytes;
}

}  // namespace core::excel_io
