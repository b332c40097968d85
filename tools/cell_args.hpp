#pragma once
// Cells named on the developer tool's command line: "Sheet!B3=value", "Sheet!B3", "Sheet!5".
#include <cstdint>
#include <string>

#include "core/xlsx/reference.hpp"
#include "core/xlsx/value.hpp"

namespace dev {

struct CellTarget {
  std::string sheet;
  core::xlsx::CellPos pos;
  std::string value;  // the text after "=", when one was asked for
};

// "Sheet!B3=value" (or "Sheet!B3" without "=" when `with_value` is false). The title may itself
// hold "!" or "=": the first "!" followed by a cell reference (and "=") ends it. Throws UsageError.
CellTarget parse_cell_target(const std::string& spec, bool with_value);

// "Sheet!5": a sheet title and a row number from 1. Throws UsageError.
std::pair<std::string, std::uint32_t> parse_row_target(const std::string& spec);

// A number written on the command line: an integer when it has no ".", "e" or "E", else a double.
// Throws UsageError.
core::xlsx::Value parse_number(const std::string& text);

}  // namespace dev
