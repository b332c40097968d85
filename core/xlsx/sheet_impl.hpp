#pragma once
// Internal: the parsed state of a worksheet. Not for use outside core/xlsx.
#include <map>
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

  bool worksheet = true;  // false for chart and dialog sheets: no cells
  bool loaded = false;
  pugi::xml_node root;
  detail::Names names;
  std::string q_row, q_c, q_v, q_f, q_is, q_t;
  std::vector<RowSlot> rows;
  std::map<std::string, RangedFormula> shared;  // shared formulas by their "si"
  std::vector<RangedFormula> arrays;             // array and data-table formulas
  bool renumbered = false;

  void load(Sheet& sheet);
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
