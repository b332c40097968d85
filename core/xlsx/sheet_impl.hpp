#pragma once
// Internal: the parsed state of a worksheet. Not for use outside core/xlsx.
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/xlsx/workbook.hpp"
#include "core/xlsx/xml_util.hpp"

namespace core::xlsx {

struct Sheet::Impl {
  struct CellSlot {
    std::uint32_t column;
    pugi::xml_node node;
  };
  struct RowSlot {
    std::uint32_t number;      // current row number
    std::uint32_t xml_number;  // the number the XML says (rewritten on save)
    pugi::xml_node node;
    std::vector<CellSlot> cells;  // by column
  };
  // A formula that covers a range: a shared formula's first cell, or an array formula.
  struct RangedFormula {
    std::uint32_t row, column;
    pugi::xml_node f;
    bool shared;
    std::string si;
    std::string text;
  };

  // A sheet that is only read is not parsed into an XML tree: its cells are scanned once from the
  // part's text, which is kept, and each cell's value is read from that text when asked for. The
  // tree is built (from the same text) when an edit or a reading of anything but cells needs it.
  //
  // Writing or clearing cells of a scanned sheet whose rows and cells all name their position does
  // not build the tree either: each new cell element is appended to the text (after the part's
  // own end) and the rows it changes point to their new list of cells. Saving puts the part's
  // text together again from the original text and the changed rows; building the tree later
  // starts from that text, so nothing written is lost.
  static constexpr std::uint32_t NO_OFFSET = 0xFFFFFFFFu;
  enum class CellType : std::uint8_t { Number, Shared, Str, Bool, Error, Date, Inline };
  struct ScannedCell {
    std::uint32_t column;
    std::uint32_t style;
    std::uint32_t text;    // offset in `text` of the value's text: the inline string's, else <v>'s
    std::uint32_t length;  // its length as written (entities not yet replaced)
    std::uint32_t begin;   // offset in `text` of the cell element's "<"
    CellType type;
    bool has_v;
    bool has_is;
  };
  struct ScannedRow {
    std::uint32_t number;
    std::uint32_t first;  // index of its first cell in `cells_scanned`
    std::uint32_t count;
    std::uint32_t begin = NO_OFFSET;  // the row element in the part's text: its "<"...
    std::uint32_t end = NO_OFFSET;    // ...and the offset just after it (none for a new row)
    bool changed = false;             // its cells differ from the part's text
  };

  bool worksheet = true;  // false for chart and dialog sheets: no cells
  bool loaded = false;    // the XML tree is built
  bool scanned = false;   // the cells are scanned (and the tree is not built)
  std::uint64_t cells_counted = 0;  // the scanned cells, as counted against the workbook's allowance
  // A copy of the workbook shares what the scan found with the sheet it copies: the part's text and
  // the cells as scanned never change once scanned, and the rows are copied by the first of them
  // that changes them. A block that a copy shares is never changed, so copies may be used from
  // different threads (shared_ptr counts its owners atomically).
  std::shared_ptr<const std::string> text_block;                // the part's text
  std::shared_ptr<const std::vector<ScannedCell>> cells_block;  // the cells as scanned
  std::shared_ptr<const std::vector<ScannedRow>> rows_block;    // the rows, by number
  // Whether the part's text as scanned holds the word "tabSelected" (a view may be selected).
  bool text_selects = false;
  // Where in the part's text as scanned the first conditional format, validation or extension
  // list of the sheet starts (their formulas may name cells); 0 when it holds none.
  std::uint32_t rules_at = 0;
  // The title that rules_may_name last looked for in that text, and what it found.
  mutable std::string rules_title;
  mutable bool rules_name_found = false;
  bool rows_own = false;  // no copy shares `rows_block`: it may be changed in place
  bool text_own = false;  // no copy shares `text_block`: its text may be taken
  // The part's text was let go (Sheet::release_text): `text_block` holds only the cells' value
  // texts, one after the other, where the cells point; the rows' and cells' element offsets no
  // longer mean anything. Writing, or anything else that needs the text, scans the part again.
  bool values_only = false;
  // The cells of rows changed since scanning (a row's cells are moved here when it first changes),
  // at cell indexes from `cells_block->size()` on.
  std::vector<ScannedCell> cells_written;
  const std::string& part_text() const { return *text_block; }
  const std::vector<ScannedRow>& rows_scanned() const { return *rows_block; }
  // The rows, to change: copied first when a copy of the workbook shares them.
  std::vector<ScannedRow>& rows_to_change();
  // The cells of a scanned row (`row.count` of them).
  const ScannedCell* cells_of(const ScannedRow& row) const {
    const std::size_t base = cells_block->size();
    return row.first < base ? cells_block->data() + row.first : cells_written.data() + (row.first - base);
  }
  // Shares the scanned blocks with `to`, which becomes a copy of this sheet's state.
  void copy_to(Impl& to);
  // Where cells can be written into the scanned text: the sheet data's content and the dimension
  // element. Zero `text_size` when the text does not allow it (the tree is built for edits).
  std::uint32_t text_size = 0;                // the part's own text: the first `text_size` bytes
  std::uint32_t data_at = 0, data_end = 0;    // the sheet data's content
  std::uint32_t dim_begin = 0, dim_end = 0;   // the dimension element
  std::string prefix;                         // the element names' prefix ("x:" or "")
  std::string written_cells;                  // cell elements written since, at offsets from `text_size` on
  bool written = false;                       // cells were written into the scanned text
  std::string cell_xml, encoded;              // room for a cell element written, and its text encoded
  // The text at an offset of a scanned cell: the part's own text, or the cells written since.
  std::string_view scanned_text(std::uint32_t offset, std::uint32_t length) const;
  // The element of a scanned cell, as written.
  std::string_view cell_element(const ScannedCell& cell) const;
  pugi::xml_node root;
  detail::Names names;
  std::string q_row, q_c, q_v, q_f, q_is, q_t;
  std::vector<RowSlot> rows;
  std::map<std::string, RangedFormula> shared;  // shared formulas by their "si"
  std::vector<RangedFormula> arrays;             // array and data-table formulas
  bool renumbered = false;
  // A cell of the tree holds a formula. Cells written never do (text is written as text), so a
  // sheet read without formulas keeps none.
  bool has_formulas = false;

  void load(Sheet& sheet, std::optional<std::string> bytes = std::nullopt);
  // Scans the cells, or builds the tree when the text holds what only the XML parser reads right.
  void prepare(Sheet& sheet);
  // Scans `xml`, which holds about `cells` cells, into new blocks (not yet holding the text).
  bool scan(std::string_view xml, std::uint64_t cells);
  // The part's text, once its cells (stored in `counted` when given) are found within the limits.
  std::string counted_bytes(Sheet& sheet, std::uint64_t* counted = nullptr);
  Cell read_scanned(Sheet& sheet, std::uint32_t row, const ScannedCell& cell);
  // The same into a cell read before, whose room (its text's) is used again.
  void read_scanned(Sheet& sheet, std::uint32_t row, const ScannedCell& cell, Cell& out);
  std::string replaced;  // a cell's text with its entities replaced, while it is read
  // A cell's value from its type and the text of its <v> (entities replaced).
  void read_typed(Sheet& sheet, CellType type, std::string_view vt, Cell& out);
  void drop_scan();
  // Drops the scan and gives its cells back to the workbook's allowance of cells read.
  void unscan(Sheet& sheet);
  // Keeps of the part's text only the cells' value texts (the scan's own blocks, shared with no
  // copy, are changed in place).
  void keep_values();
  // Prepares the sheet for a write: a sheet that let go of its text is scanned again with it.
  void prepare_to_write(Sheet& sheet);
  // Writes a cell (or clears it, for an empty value) in the scanned text; false when the sheet or
  // the cell needs the tree for that.
  bool write_scanned(Sheet& sheet, std::uint32_t row, std::uint32_t column, const Value& value);
  // The part's text with the cells written since scanning.
  std::string written_text() const;
  // The type of a cell from its "t" attribute.
  static CellType cell_type(std::string_view t);
  const ScannedRow* find_scanned_row(std::uint32_t row) const;
  void sync(Sheet& sheet);
  void set_selected(Sheet& sheet, bool selected);

  RowSlot* find_row(std::uint32_t row);
  CellSlot* find_cell(RowSlot& row, std::uint32_t column);
  RowSlot& ensure_row(Sheet& sheet, std::uint32_t row);
  CellSlot& ensure_cell(Sheet& sheet, RowSlot& row, std::uint32_t column);
  pugi::xml_node sheet_data(Sheet& sheet);
  Cell read(Sheet& sheet, const RowSlot& row, const CellSlot& cell);
  void expand_shared(const std::string& si);
  void expand_if_master(const CellSlot& cell, std::uint32_t row);
  void strip_content(pugi::xml_node c);
  // Rewrites the formulas of this sheet for the deletion of row `row` of the sheet titled
  // `deleted` (this one or another), dropping the cached results that may no longer hold. `tabs`:
  // the workbook's sheet titles in tab order (formula_after_row_deletion).
  void formulas_after_row_deletion(Sheet& sheet, std::string_view deleted, std::uint32_t row,
                                   std::span<const std::string> tabs);
  // Rewrites the formulas of the sheet's conditional formats and validations, those kept in its
  // extensions too, for the deletion of row `row` of the sheet titled `deleted`, as its cells'
  // formulas are: a formula is read at the first cell of its ranges, so on the sheet whose row
  // goes it is first moved to the cell that comes first once the ranges have shifted; when the
  // row deleted was their first, the cells left all move up with the rows and keep what they
  // read (rule_formula_after_row_deletion). Their ranges are shifted by the caller, after this.
  // `here` tells that the row is this sheet's.
  void rules_after_row_deletion(Sheet& sheet, std::string_view deleted, std::uint32_t row, bool here,
                                std::span<const std::string> tabs);
  // Whether the formulas of a sheet held as scanned may name the sheet titled `title`: its rules
  // hold the title, in any letter case of ASCII.
  bool rules_may_name(std::string_view title) const;
  // What a deleted row does to the sheet's cell notes (comments, threaded comments and the notes'
  // shapes) and to its tables.
  void notes_after_row_deletion(Sheet& sheet, std::uint32_t row);
  // What it does to the anchors of the sheet's pictures, charts and shapes.
  void drawings_after_row_deletion(Sheet& sheet, std::uint32_t row);
  void tables_after_row_deletion(Sheet& sheet, std::uint32_t row, std::span<const std::string> tabs);
  // Drops the cached result of a formula cell.
  void drop_result(pugi::xml_node c);
  void changed(Sheet& sheet);
};

}  // namespace core::xlsx
