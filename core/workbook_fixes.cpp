/*
 * Carries out batches of raw edits on an open workbook. apply_edits takes a checkpoint, passes the
 * edits one by one to apply_one, which picks the action by kind, and restores the checkpoint if
 * anything throws. The helpers therefore report a bad position or value by throwing and do no
 * undoing of their own.
 */
#include "core/workbook_fixes.hpp"

#include <limits>
#include <stdexcept>

#include "core/excel_schema.hpp"
#include "core/excel_values.hpp"
#include "core/template.hpp"
#include "core/text.hpp"

namespace core::workbook_fixes {

namespace {

using xlsx::Sheet;
using xlsx::Workbook;

// Checks before narrowing, since 4294967297 would otherwise turn into row 1. Only the 32-bit range
// is tested here, not the sheet's own limits.
std::uint32_t position(std::int64_t n) {
  if (n < 1 || n > std::numeric_limits<std::uint32_t>::max())
    throw std::out_of_range("cell position outside the sheet: " + std::to_string(n));
  return static_cast<std::uint32_t>(n);
}

// A default EditValue holds an empty xlsx::Value, so an edit given no value passes and clears its
// cell; row cells or asset rows throw.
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
  return text::strip(excel_values::text_form(v));
}

// `name` only selects the rows to delete, while the new rows carry their own asset text. Cell text
// is stripped before the comparison but `name` is not, so it has to come without surrounding
// blanks.
void set_asset(Workbook& workbook, const std::string& name, const AssetRows& rows) {
  if (rows.empty() && !workbook.find_sheet(excel_schema::ASSETS_SHEET)) return;
  Sheet& sheet = workbook_template::ensure_assets_sheet(workbook);
  // From the bottom up, so the rows still to be examined keep their numbers.
  const std::vector<std::uint32_t> used = sheet.used_rows();
  // With the asset in rows 3 and 5, row 5 goes first; deleting row 3 first would move the other to
  // row 4. Row 1 is never examined.
  for (auto it = used.rbegin(); it != used.rend() && *it >= 2; ++it)
    if (name_text(sheet.value(*it, 1)) == name) sheet.delete_row(*it);
  // Read after the deletions, so the new rows follow directly on what is left.
  const std::uint32_t start = sheet.extent().last_row + 1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(start + i);
    sheet.set_value(row, 1, xlsx::Value{rows[i].asset});
    sheet.set_value(row, 2, xlsx::Value{rows[i].part});
    sheet.set_value(row, 3, xlsx::Value{rows[i].data});
  }
}

void apply_one(Workbook& workbook, const RawEdit& edit, std::string_view language,
               const excel_aliases::ExcelAliases& aliases) {
  // This kind and create_sheet come before the sheet lookup because their `sheet` field holds no
  // title.
  if (edit.kind == SET_ASSET) {
    static const AssetRows none;
    const auto* rows = std::get_if<AssetRows>(&edit.value);
    // An empty cell value counts as no rows and removes the asset.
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
  // Returns before the positions are checked, so even a row of 0 raises no error here.
  if (!sheet) return;  // computed for a sheet the workbook no longer has
  if (edit.kind == SET_CELL) {
    sheet->set_value(position(edit.row), position(edit.column), cell_of(edit));
  } else if (edit.kind == ADD_COLUMN) {
    sheet->set_value(1, position(edit.column), cell_of(edit));
  } else if (edit.kind == SET_ROW) {
    const auto* cells = std::get_if<RowCells>(&edit.value);
    if (!cells) throw std::invalid_argument("a set_row edit needs the cells of a row");
    const std::uint32_t row = position(edit.row);
    // A bad column throws after earlier cells are written; the restore in apply_edits takes those
    // back.
    for (const auto& [column, value] : *cells) sheet->set_value(row, position(column), value);
  } else if (edit.kind == DELETE_ROW) {
    sheet->delete_row(position(edit.row));
  }
}

}  // namespace

void apply_edits(Workbook& workbook, const std::vector<RawEdit>& edits, std::string_view language,
                 const excel_aliases::ExcelAliases& aliases) {
  if (edits.empty()) return;
  Workbook::Checkpoint before = workbook.checkpoint();
  try {
    for (const RawEdit& edit : edits) apply_one(workbook, edit, language, aliases);
  } catch (...) {
    workbook.restore(std::move(before));
    // Rethrows the original exception, so the caller sees the failing edit's own error.
    throw;
  }
}

}  // namespace core::workbook_fixes
