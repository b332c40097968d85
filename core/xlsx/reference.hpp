#pragma once
// Cell references ("B3", "$A$1"), ranges ("A2:C1000"), sheet-title quoting and the shifting of
// relative references in formula text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace core::xlsx {

// The largest row and column numbers of the file format.
inline constexpr std::uint32_t MAX_ROW = 1'048'576;
inline constexpr std::uint32_t MAX_COLUMN = 16'384;

// A 1-based cell position.
struct CellPos {
  std::uint32_t row = 1;
  std::uint32_t column = 1;
  bool operator==(const CellPos&) const = default;
};

// A rectangular 1-based range, first <= last on both axes.
struct Range {
  CellPos first;
  CellPos last;
  bool operator==(const Range&) const = default;
};

// Column letters of a 1-based column number: 1 gives "A", 27 gives "AA". Requires 1..MAX_COLUMN.
std::string column_letters(std::uint32_t column);
// The column number of letters (either case), or nullopt when they are not 1-3 letters within range.
std::optional<std::uint32_t> column_number(std::string_view letters);

// "B3" of a position.
std::string cell_reference(std::uint32_t row, std::uint32_t column);
// The same appended to `out`.
void append_cell_reference(std::string& out, std::uint32_t row, std::uint32_t column);
// Parses "B3" or "$B$3"; nullopt when malformed or out of range.
std::optional<CellPos> parse_cell_reference(std::string_view text);

// Parses "A1:C3", "A1" (a one-cell range), "A:C" (whole columns) or "2:5" (whole rows).
std::optional<Range> parse_range(std::string_view text);
// "A1" for a one-cell range, else "A1:C3".
std::string range_text(const Range& range);

// A sheet title as it appears in a formula: always in single quotes, inner quotes doubled
// ("It's" gives "'It''s'").
std::string quote_sheet_title(std::string_view title);

// What becomes of a range when row `row` is deleted and the rows below move up: unchanged above
// it, moved up one below it, one row shorter across it; nullopt when the range held only that row.
std::optional<Range> range_after_row_deletion(const Range& range, std::uint32_t row);
// The same for a space-separated list of ranges (a "sqref"); empty when nothing is left.
std::string sqref_after_row_deletion(std::string_view sqref, std::uint32_t row);

// What becomes of a formula (text without the leading "=") when row `row` of the sheet titled
// `sheet` is deleted and the rows below move up, as a spreadsheet program rewrites it: references
// to that sheet's rows below move up, "$"-anchored or not; a reference to the row itself becomes
// "#REF!"; a range across it is one row shorter, and one held only by that row becomes "#REF!".
// References name that sheet by its title (quoted or not, letter case aside), or name no sheet
// when the formula is on that sheet: `home` is the title of the sheet the formula belongs to, none
// for a formula of no sheet (a defined name), whose references without a sheet are left alone.
// A reference to a range of sheets that holds that sheet ("A:C!B2", "'A:C'!B2"; `tabs` gives the
// workbook's sheet titles in tab order, to find the sheets between the two) names the same rows
// of the other sheets too, whose rows stay: only a reference to the row itself becomes "#REF!"
// and a range across it is one row shorter; those above and below are left as they are.
// Whole columns, other sheets, other workbooks, strings, names, functions and structured
// references are left alone. `cut`, when given, is set when the formula's result may change: a
// reference was lost, a range shortened, or whole columns of that sheet are read.
std::string formula_after_row_deletion(std::string_view formula, std::optional<std::string_view> home,
                                       std::string_view sheet, std::uint32_t row, bool* cut = nullptr,
                                       std::span<const std::string> tabs = {});

// The same for the formula of a conditional format or a validation of the sheet titled `sheet`,
// read at cells that all lay below the deleted row and move up with the rows (those left of a
// range whose first row was the row deleted), given as read at the first of them before the
// deletion: a relative row goes up with the cells, as each cell far enough below the row reads
// it, so that each of those cells reads what it read before; a "$"-anchored row follows the
// deletion as above (a range whose other end is relative keeps an anchored end at the row or
// above). The first cells may read a row above instead of the one deleted: no single formula
// keeps what they read.
std::string rule_formula_after_row_deletion(std::string_view formula, std::string_view sheet, std::uint32_t row,
                                            std::span<const std::string> tabs = {});

// Moves the relative references of a formula (text without the leading "=") by the given number
// of rows and columns, the way a formula copied to another cell changes: "$"-anchored parts,
// strings, sheet names, defined names, functions and structured references are left alone; a
// reference moved outside the sheet becomes "#REF!".
std::string translate_formula(std::string_view formula, std::int64_t rows, std::int64_t columns);

}  // namespace core::xlsx
