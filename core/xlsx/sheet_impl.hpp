#pragma once
// Internal: the parsed state of a worksheet. Not for use outside core/xlsx.
#include <map>
#include <optional>
#include <string>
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
  enum class CellType : std::uint8_t { Number, Shared, Str, Bool, Error, Date, Inline };
  struct ScannedCell {
    std::uint32_t column;
    std::uint32_t style;
    std::uint32_t text;    // offset in `text` of the value's text: the inline string's, else <v>'s
    std::uint32_t length;  // its length as written (entities not yet replaced)
    CellType type;
    bool has_v;
    bool has_is;
  };
  struct ScannedRow {
    std::uint32_t number;
    std::uint32_t first;  // index of its first cell in `cells_scanned`
    std::uint32_t count;
  };

  bool worksheet = true;  // false for chart and dialog sheets: no cells
  bool loaded = false;    // the XML tree is built
  bool scanned = false;   // the cells are scanned (and the tree is not built)
  std::string text;       // the part's text while scanned
  std::vector<ScannedRow> rows_scanned;
  std::vector<ScannedCell> cells_scanned;
  pugi::xml_node root;
  detail::Names names;
  std::string q_row, q_c, q_v, q_f, q_is, q_t;
  std::vector<RowSlot> rows;
  std::map<std::string, RangedFormula> shared;  // shared formulas by their "si"
  std::vector<RangedFormula> arrays;             // array and data-table formulas
  bool renumbered = false;

  void load(Sheet& sheet, std::optional<std::string> bytes = std::nullopt);
  // Scans the cells, or builds the tree when the text holds what only the XML parser reads right.
  void prepare(Sheet& sheet);
  bool scan(std::string_view xml);
  // The part's text, once its cells (stored in `counted` when given) are found within the limits.
  std::string counted_bytes(Sheet& sheet, std::uint64_t* counted = nullptr);
  Cell read_scanned(Sheet& sheet, std::uint32_t row, const ScannedCell& cell);
  // A cell's value from its type and the text of its <v> (entities replaced).
  void read_typed(Sheet& sheet, CellType type, std::string_view vt, Cell& out);
  void drop_scan();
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
  void changed(Sheet& sheet);
};

}  // namespace core::xlsx
