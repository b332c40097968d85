/*
 * Turns audit findings into edits of workbook cells and carries such edits out. edits_for only
 * reads the loaded source and returns a list of edits; apply_edits performs a list on the
 * workbook, all of it or nothing. The edits address cells by the titles, rows and columns seen at
 * load time, so they fit only as long as the workbook still has that layout. What an edit's sheet
 * field holds depends on its kind: a title for cell, column and row edits, a sheet key for a new
 * sheet, an asset name for asset rows.
 */
#include "core/workbook/workbook_fixes.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/base/text.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_values.hpp"
#include "core/workbook/template.hpp"

namespace core::workbook_fixes {

namespace {

using xlsx::Sheet;
using xlsx::Workbook;

// Checks the 64-bit number before narrowing it. Without the check 4294967296 would wrap to 0 and a
// negative number would become a huge position; here both throw.
std::uint32_t position(std::int64_t n) {
  if (n < 1 || n > std::numeric_limits<std::uint32_t>::max())
    throw std::out_of_range("cell position outside the sheet: " + std::to_string(n));
  return static_cast<std::uint32_t>(n);
}

const xlsx::Value& cell_of(const RawEdit& edit) {
  if (const auto* v = std::get_if<xlsx::Value>(&edit.value)) return *v;
  throw std::invalid_argument("a " + edit.kind + " edit needs a cell value");
}

// The text of an asset name cell: empty, zero and false read as "".
std::string name_text(const xlsx::Value& v) {
  if (xlsx::is_empty_value(v)) return {};
  if (const auto* b = std::get_if<bool>(&v); b && !*b) return {};
  if (const auto* i = std::get_if<std::int64_t>(&v); i && *i == 0) return {};
  if (const auto* d = std::get_if<double>(&v); d && *d == 0) return {};
  // Surrounding blanks are dropped, so a stored " logo " matches the asset name "logo".
  return text::strip(excel_values::text_form(v));
}

// Replaces the rows of one asset: the old ones are deleted and the new ones appended. An empty
// list therefore removes the asset, and without an assets sheet there is nothing to remove, so
// none is created for it.
void set_asset(Workbook& workbook, const std::string& name, const AssetRows& rows) {
  if (rows.empty() && !workbook.find_sheet(excel_schema::ASSETS_SHEET)) return;
  Sheet& sheet = workbook_template::ensure_assets_sheet(workbook);
  // From the bottom up, so the rows still to be examined keep their numbers.
  const std::vector<std::uint32_t> used = sheet.used_rows();
  for (auto it = used.rbegin(); it != used.rend() && *it >= 2; ++it)
    if (name_text(sheet.value(*it, 1)) == name) sheet.delete_row(*it);
  // Measured after the deletions, so the new rows follow directly on what is left. If rows 3 and 4
  // of 2 to 5 were deleted, the last row is 3 and writing starts at 4.
  const std::uint32_t start = sheet.extent().last_row + 1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(start + i);
    // The name comes from the row itself, not from the name used for the deletion. The two must
    // agree, or a later replacement would not find these rows.
    sheet.set_value(row, 1, xlsx::Value{rows[i].asset});
    sheet.set_value(row, 2, xlsx::Value{rows[i].part});
    sheet.set_value(row, 3, xlsx::Value{rows[i].data});
  }
}

void apply_one(Workbook& workbook, const RawEdit& edit, std::string_view language,
               const excel_aliases::ExcelAliases& aliases) {
  // Asset and sheet-creation edits are handled before the title lookup further down, because their
  // sheet field is not a title and the lookup would drop them as edits of a vanished sheet.
  if (edit.kind == SET_ASSET) {
    static const AssetRows none;
    const auto* rows = std::get_if<AssetRows>(&edit.value);
    // Without asset rows only an empty cell value is accepted, and it means removal. The cells of
    // a row make cell_of throw; a filled cell value throws here.
    if (!rows && !xlsx::is_empty_value(cell_of(edit)))
      throw std::invalid_argument("a set_asset edit needs asset rows");
    set_asset(workbook, edit.sheet, rows ? *rows : none);
    return;
  }
  if (edit.kind == CREATE_SHEET) {
    const std::string title = aliases.sheets.alias(edit.sheet, language);
    // Spreadsheets allow no two titles that differ only in letter case.
    if (!workbook.find_sheet_ignoring_case(title))
      workbook_template::add_data_sheet(workbook, edit.sheet, language, aliases);
    return;
  }
  Sheet* sheet = workbook.find_sheet(edit.sheet);
  if (!sheet) return;  // computed for a sheet the workbook no longer has
  if (edit.kind == SET_CELL) {
    sheet->set_value(position(edit.row), position(edit.column), cell_of(edit));
  } else if (edit.kind == ADD_COLUMN) {
    // The header goes into row 1 whatever row the edit names.
    sheet->set_value(1, position(edit.column), cell_of(edit));
  } else if (edit.kind == SET_ROW) {
    const auto* cells = std::get_if<RowCells>(&edit.value);
    if (!cells) throw std::invalid_argument("a set_row edit needs the cells of a row");
    const std::uint32_t row = position(edit.row);
    // Writes only the listed columns; other cells of the row keep their contents. A bad column
    // number can throw halfway through, and apply_edits then undoes the cells already written.
    for (const auto& [column, value] : *cells) sheet->set_value(row, position(column), value);
  } else if (edit.kind == DELETE_ROW) {
    sheet->delete_row(position(edit.row));
  }
}

}  // namespace

// Edits run in the given order and each one sees the result of those before it. After row 3 is
// deleted, an edit of row 5 reaches what used to be row 6, so a caller mixing deletions with other
// edits must order them with that in mind.
void apply_edits(Workbook& workbook, const std::vector<RawEdit>& edits, std::string_view language,
                 const excel_aliases::ExcelAliases& aliases) {
  if (edits.empty()) return;
  // Taken before the first edit, so a failure at any point brings back the state before the whole
  // list. The exception is then passed on unchanged.
  Workbook::Checkpoint before = workbook.checkpoint();
  try {
    for (const RawEdit& edit : edits) apply_one(workbook, edit, language, aliases);
  } catch (...) {
    workbook.restore(std::move(before));
    throw;
  }
}

// ---- audit fixes ---------------------------------------------------------------------------------

namespace {

namespace at = audit_types;
using excel_io::RowSource;
using excel_io::SheetSource;

bool is_one_of(std::string_view kind, const auto& kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A value of a finding or of the user as a cell value: texts, whole numbers, reals and flags as
// they are, null as an empty cell.
xlsx::Value cell_value_of(const at::Value& value) {
  switch (value.type()) {
    case at::Value::value_t::null: return {};
    case at::Value::value_t::string: return value.get<std::string>();
    case at::Value::value_t::boolean: return value.get<bool>();
    case at::Value::value_t::number_integer: return value.get<std::int64_t>();
    case at::Value::value_t::number_unsigned: {
      const auto n = value.get<std::uint64_t>();
      // The cell type has only signed integers. 9223372036854775808 is one more than they can
      // hold, so it becomes a real number, which may lose its last digits, instead of turning
      // negative.
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<double>(n);
      return static_cast<std::int64_t>(n);
    }
    case at::Value::value_t::number_float: return value.get<double>();
    default: throw std::invalid_argument("a cell cannot hold " + value.dump());
  }
}

// The text of a value, as an item of an id list.
std::string text_of(const at::Value& value) {
  if (value.is_string()) return value.get<std::string>();
  // Flags are spelled with a capital, unlike the JSON form that dump gives for the remaining
  // types, such as "12" for the number 12.
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_null()) return {};
  return value.dump();
}

// "^[+-]?\d+$" with the decimal digits of any script -> its value; none when it does not fit.
std::optional<std::int64_t> integer_text(std::string_view utf8) {
  const std::u32string s = text::decode(utf8);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) negative = s[i++] == U'-';
  // Nothing left after the optional sign means that the text was empty or a lone "+" or "-", which
  // is no number.
  if (i == s.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const int d = text::digit_value(s[i]);
    // The limit is tested before multiplying, because signed overflow is undefined. With
    // 922337203685477580 read so far, a 7 still fits and gives the largest value, while an 8 is
    // refused.
    if (d < 0 || magnitude > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  return negative ? -magnitude : magnitude;
}

// What the user's value becomes in the finding's cell. A typed whole number goes into a
// whole-number column of a table sheet as a number; on the settings sheet it stays text, which the
// settings reader interprets by its key.
xlsx::Value typed_value(const at::AuditIssue& issue, const at::Value& value) {
  // Only typed text is interpreted; numbers, flags and null go straight to the cell. The code
  // below reads issue.sheet unchecked, so the caller must have made sure that it is set.
  if (!value.is_string()) return cell_value_of(value);
  std::string written = text::strip(value.get<std::string>());
  const excel_schema::SheetSpec* spec = excel_schema::find_sheet(*issue.sheet);
  if (spec && spec->key != "config" && issue.column && !issue.column->empty())
    if (const excel_schema::ColumnSpec* column = spec->find_column(*issue.column);
        column && column->type == excel_schema::ColumnType::INTEGER)
      if (const auto number = integer_text(written)) return *number;
  return written;
}

const RowSource* row_numbered(const SheetSource& sheet, std::int64_t number) {
  // Searches by the stored row number, not by index. The pointer leads into the sheet's own list
  // and is null when no such row was loaded.
  for (const RowSource& row : sheet.rows)
    if (row.number == number) return &row;
  return nullptr;
}

RawEdit set_cell(const SheetSource& sheet, std::int64_t row, std::int64_t column, xlsx::Value value) {
  return RawEdit{std::string(SET_CELL), sheet.title, row, column, std::move(value)};
}

// One item of an id-list cell replaced by the user's value; repeats dropped, the first kept.
std::vector<RawEdit> replace_item(const SheetSource& sheet, const at::AuditIssue& issue, const at::Value& value,
                                  std::int64_t column) {
  const RowSource* row = row_numbered(sheet, *issue.row);
  if (!row || value.is_null() || text_of(value).empty()) return {};
  std::vector<std::string> items;
  if (const std::optional<FieldValue> parsed = row->values.find(*issue.column))
    if (const auto* list = std::get_if<std::vector<std::string>>(&*parsed)) items = *list;
  const std::string replacement = text::strip(text_of(value));
  // Only items equal to the flagged text change; the other ids in the cell are kept in their
  // order.
  if (issue.current_value.is_string())
    for (std::string& item : items)
      if (item == issue.current_value.get<std::string>()) item = replacement;
  // The replacement may already be in the list. Replacing X by B in "A, X, B" first gives A, B, B
  // and is then written as "A, B".
  std::vector<std::string> kept;
  for (std::string& item : items)
    if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(std::move(item));
  std::string joined;
  for (const std::string& item : kept) joined += (joined.empty() ? "" : ", ") + item;
  return {set_cell(sheet, *issue.row, column, std::move(joined))};
}

std::int64_t whole_number(const at::Value& value) {
  // A real number is refused even when it is whole, such as 5.0; nothing is rounded.
  if (!value.is_number_integer()) throw std::invalid_argument("a split needs whole numbers, not " + value.dump());
  return value.get<std::int64_t>();
}

// A lessons row split in two: the periods that fill whole blocks stay, the rest goes to a copy.
std::vector<RawEdit> split_row(const SheetSource& sheet, const at::AuditIssue& issue) {
  const excel_schema::SheetSpec& spec = excel_schema::sheet(sheet.key);
  const RowSource* row = row_numbered(sheet, *issue.row);
  const std::int64_t* weekly = sheet.columns.find("weekly_periods");
  const std::int64_t* block = sheet.columns.find("block_length");
  const std::int64_t* id = spec.pk ? sheet.columns.find(*spec.pk) : nullptr;
  if (!row || !weekly || !block || !id) return {};

  // The proposal is two pairs, [[keep, block], [rest, rest block]]. Five weekly periods in blocks
  // of two can be [[4, 2], [1, 1]]: the row keeps 4 periods and the copy gets 1 in blocks of 1.
  // The first block is not read, because the row keeps the one it has.
  const at::Value& proposal = issue.fix->value;
  if (!proposal.is_array() || proposal.size() != 2 || !proposal[0].is_array() || proposal[0].size() != 2 ||
      !proposal[1].is_array() || proposal[1].size() != 2)
    throw std::invalid_argument("a split needs ((keep, block), (rest, rest block)), not " + proposal.dump());
  const std::int64_t keep = whole_number(proposal[0][0]);
  const std::int64_t rest = whole_number(proposal[1][0]);
  const std::int64_t rest_block = whole_number(proposal[1][1]);

  // With no full block to keep, a second row would leave the first one without periods. For [[0,
  // 2], [1, 1]] the row just changes its block length to 1.
  if (keep <= 0) return {set_cell(sheet, row->number, *block, rest_block)};

  const std::string key(*spec.pk);
  std::set<std::string> used;
  for (const RowSource& r : sheet.rows)
    if (const std::optional<xlsx::Value> raw = r.raw.find(key)) used.insert(excel_values::text_form(*raw));
  const std::optional<xlsx::Value> own = row->raw.find(key);
  const std::string base = own ? excel_values::text_form(*own) : std::string();
  std::string new_id;
  // Tries base_2, base_3 and so on until an id is free: "L1" gives "L1_2", or "L1_3" if that is
  // taken. Ids are compared in their text form, so numeric ids count as well.
  for (std::int64_t n = 2; new_id.empty() || used.count(new_id); ++n) new_id = base + "_" + std::to_string(n);

  // The copy holds the row's recognised cells as read (a formula as its stored result).
  std::map<std::int64_t, xlsx::Value> cells;
  for (const auto& [column_key, raw] : row->raw)
    if (const std::int64_t* column = sheet.columns.find(column_key)) cells[*column] = raw;
  // These three must follow the copying loop, which would otherwise put the original's id and
  // counts back over them.
  cells[*id] = new_id;
  cells[*weekly] = rest;
  cells[*block] = rest_block;
  RowCells copy(cells.begin(), cells.end());
  // The original is shortened and the copy goes right below the last row read, so no existing row
  // moves. The column 0 is only a filler, as a row edit takes its columns from the cells.
  return {set_cell(sheet, row->number, *weekly, keep),
          RawEdit{std::string(SET_ROW), sheet.title, sheet.last_row + 1, 0, std::move(copy)}};
}

}  // namespace

// Looks at the kind of the fix alone. edits_for can still return no edits, for instance when the
// row or column is not in the loaded source.
bool can_fix(const at::AuditIssue& issue) {
  return issue.fix && (is_one_of(issue.fix->kind, BUTTON_FIXES) || is_one_of(issue.fix->kind, VALUE_FIXES));
}

std::vector<RawEdit> edits_for(const excel_io::LoadResult& result, const at::AuditIssue& issue,
                               const at::Value& value, const excel_aliases::ExcelAliases& aliases) {
  if (!issue.fix || !issue.sheet) return {};
  const std::string& kind = issue.fix->kind;
  // Decided before the sheet is looked up, since a sheet still to be created is not in the source.
  if (kind == at::FIX_CREATE_SHEET) return {RawEdit{std::string(CREATE_SHEET), *issue.sheet}};

  const SheetSource* sheet = result.source.sheets.find(*issue.sheet);
  if (!sheet) return {};
  const bool has_column = issue.column && !issue.column->empty();
  if (kind == at::FIX_ADD_COLUMN) {
    // A column that is already there yields no edit, so the same finding cannot add it twice.
    if (!has_column || sheet->columns.contains(*issue.column)) return {};
    const std::string header = aliases.column_table(sheet->key).alias(*issue.column, result.source.language);
    return {RawEdit{std::string(ADD_COLUMN), sheet->title, 1, sheet->last_column + 1, xlsx::Value{header}}};
  }
  if (!issue.row || !has_column) return {};
  // On the settings sheet the target is the "value" column of the finding's row, whatever column
  // the finding names. The value passed in is written there for any kind of fix that gets this
  // far.
  if (sheet->key == "config") {
    const std::int64_t* value_column = sheet->columns.find("value");
    if (!value_column) return {};
    return {set_cell(*sheet, *issue.row, *value_column, typed_value(issue, value))};
  }
  const std::int64_t* column = sheet->columns.find(*issue.column);
  if (!column) return {};
  // These kinds write the value stored in the finding and ignore the one passed in.
  if (kind == at::FIX_ACCEPT || kind == at::FIX_SUGGEST)
    return {set_cell(*sheet, *issue.row, *column, cell_value_of(issue.fix->value))};
  if (is_one_of(kind, VALUE_FIXES)) {
    const excel_schema::SheetSpec* spec = excel_schema::find_sheet(sheet->key);
    const excel_schema::ColumnSpec* column_spec = spec ? spec->find_column(*issue.column) : nullptr;
    // A cell with several ids gets only the flagged item replaced; writing the value directly
    // would wipe out the others.
    if (column_spec && column_spec->type == excel_schema::ColumnType::ID_LIST)
      return replace_item(*sheet, issue, value, *column);
    return {set_cell(*sheet, *issue.row, *column, typed_value(issue, value))};
  }
  if (kind == at::FIX_SPLIT_ROWS) return split_row(*sheet, issue);
  return {};
}

}  // namespace core::workbook_fixes
