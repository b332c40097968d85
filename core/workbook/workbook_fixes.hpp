#pragma once
// Raw edits: the one form in which every change reaches a user's project workbook. An edit names
// one elementary change of one sheet (a cell, some cells of a row, a new column header, a new data
// sheet, a deleted row, the rows of one embedded asset); producers compute them from a workbook as
// read, and apply_edits carries them out on an open workbook. The fixes that audit findings propose
// are one such producer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/workbook/audit_types.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::excel_io {
struct LoadResult;
}

namespace core::workbook_fixes {

inline constexpr std::string_view SET_CELL = "set_cell";
inline constexpr std::string_view SET_ROW = "set_row";
inline constexpr std::string_view ADD_COLUMN = "add_column";
inline constexpr std::string_view CREATE_SHEET = "create_sheet";
inline constexpr std::string_view DELETE_ROW = "delete_row";
inline constexpr std::string_view SET_ASSET = "set_asset";

// The cells of a set_row edit: (1-based column, value), written in list order.
using RowCells = std::vector<std::pair<std::int64_t, xlsx::Value>>;

// One row of the hidden assets sheet: asset name, part number, data text.
struct AssetRow {
  std::string asset;
  std::int64_t part = 0;
  std::string data;
  bool operator==(const AssetRow&) const = default;
};
using AssetRows = std::vector<AssetRow>;

// What an edit writes: a cell value (set_cell; the header text of add_column; empty clears the
// cell), the cells of a row (set_row) or the rows of an asset (set_asset; none removes the asset).
using EditValue = std::variant<xlsx::Value, RowCells, AssetRows>;

struct RawEdit {
  std::string kind;
  // The exact title of a sheet; for create_sheet the sheet's schema key, for set_asset the
  // asset's name.
  std::string sheet{};
  std::int64_t row = 0;     // 1-based, for the kinds that address a row
  std::int64_t column = 0;  // 1-based, for the kinds that address a column
  EditValue value{};
  bool operator==(const RawEdit&) const = default;
};

// Carries the edits out in the given order, each one seeing the sheet as the earlier ones left it
// (a deleted row moves the rows below up for every later edit):
// - set_cell writes its value into (row, column); set_row writes each listed cell of its row and
//   leaves the others; add_column writes its header text into row 1 of its column;
// - delete_row deletes its row (one below the last used row changes nothing);
// - create_sheet adds the data sheet titled in `language` unless the workbook already has a sheet
//   of that title (letter case aside, as spreadsheets compare titles);
// - set_asset replaces every row of the asset in the hidden assets sheet by its rows, appended at
//   the end (an asset without rows is removed; the sheet is never created just to remove one);
// - an edit naming a sheet title the workbook lacks (letter case counts), and an edit of any other
//   kind, changes nothing.
// All or nothing: when an edit fails (a position outside the sheet, a text too long for a cell, a
// sheet key the schema lacks, a damaged sheet), the workbook is returned to its state before the
// batch and the error is thrown; references to its sheets taken before are then invalid.
// `language` and `aliases` are read only for create_sheet. Nothing is saved.
void apply_edits(xlsx::Workbook& workbook, const std::vector<RawEdit>& edits, std::string_view language,
                 const excel_aliases::ExcelAliases& aliases);

// ---- audit fixes ---------------------------------------------------------------------------------

// Fixes carried out with one button, and fixes that need a value from the user (a chosen option,
// a typed text).
inline constexpr std::array<std::string_view, 5> BUTTON_FIXES{audit_types::FIX_ACCEPT, audit_types::FIX_SUGGEST,
                                                              audit_types::FIX_CREATE_SHEET,
                                                              audit_types::FIX_ADD_COLUMN, audit_types::FIX_SPLIT_ROWS};
inline constexpr std::array<std::string_view, 2> VALUE_FIXES{audit_types::FIX_CHOOSE, audit_types::FIX_EDIT};

// Whether the finding carries a fix the program can carry out.
bool can_fix(const audit_types::AuditIssue& issue);

// The raw edits that carry out a finding's fix on the workbook as `result` read it; `value` is the
// user's value for a value fix (null for a button fix). Nothing is applied here, and every fix
// that cannot be carried out (no fix, no sheet, a sheet, column or row the workbook did not have,
// a column already there, an empty item for an id list, an unknown kind) gives no edit:
// - create_sheet: the sheet, titled in the workbook's language when applied;
// - add_column: the column's header in the workbook's language (else English, else its key), right
//   of the sheet's last used column as read;
// - on the settings sheet, whatever the kind: the value into the value column of the finding's row;
// - accept_value, suggest_value: the fix's own value into the finding's cell;
// - choose, edit: the user's value into the cell, trimmed, as a whole number in a whole-number
//   column when it is written as one ("+7", "007"); in an id-list cell only the finding's item is
//   replaced (every occurrence), repeats dropped;
// - split_rows on a lessons row whose weekly periods are no multiple of its block length: the row
//   keeps the periods that fill whole blocks, and a copy of it with a new id (its id, "_" and the
//   first free number from 2) takes the rest below the last row as read; a row with fewer periods
//   than one block just gets the shorter block length. A fix value that is not the pair of pairs
//   ((keep, block), (rest, rest block)) throws std::invalid_argument.
// The edits address the workbook as read: apply them before any edit computed since, and read the
// workbook again before computing the next fix's.
std::vector<RawEdit> edits_for(const excel_io::LoadResult& result, const audit_types::AuditIssue& issue,
                               const audit_types::Value& value, const excel_aliases::ExcelAliases& aliases);

}  // namespace core::workbook_fixes
