/*
 * Turns a failure kind into a message key with its parameters, which the base error carries. A
 * sheet over its limits becomes a too-large error whose detail is worded from the counts, and
 * these stay available as numbers.
 */
#include "core/xlsx/errors.hpp"

namespace core::xlsx {

// The base is built before the members, so `file` and `detail` are copied into the parameters
// first and moved only afterwards. TooLarge gives the key "xlsx.error.too_large".
XlsxError::XlsxError(Kind kind, std::string file, std::string detail)
    : core::UserError(std::string("xlsx.error.") + kind_name(kind), {{"file", file}, {"detail", detail}}),
      kind_(kind),
      file_(std::move(file)),
      detail_(std::move(detail)) {}

const char* XlsxError::kind_name(Kind kind) {
  switch (kind) {
    case Kind::NotFound: return "not_found";
    case Kind::AccessDenied: return "access_denied";
    case Kind::NotAWorkbook: return "not_a_workbook";
    case Kind::Damaged: return "damaged";
    case Kind::TooLarge: return "too_large";
    case Kind::Unsupported: return "unsupported";
    case Kind::WriteFailed: return "write_failed";
    case Kind::InvalidTitle: return "invalid_title";
    case Kind::DuplicateTitle: return "duplicate_title";
    case Kind::InvalidValue: return "invalid_value";
    case Kind::InvalidOperation: return "invalid_operation";
  }
  // Reached only by a value that is no enumerator, which a cast from int can produce.
  return "damaged";
}

// Rows win when both limits are exceeded. With the defaults, 0 > 0 is false, so the cell message
// is chosen.
CellLimitError::CellLimitError(std::string file, std::string sheet, std::uint64_t cells, std::uint64_t limit,
                               std::uint64_t rows, std::uint64_t row_limit)
    : XlsxError(Kind::TooLarge, std::move(file),
                rows > row_limit ? "sheet " + sheet + " holds " + std::to_string(rows) + " rows, more than the " +
                                       std::to_string(row_limit) + " that can be read"
                                 : "sheet " + sheet + " holds " + std::to_string(cells) + " cells, more than the " +
                                       std::to_string(limit) + " that can be read"),
      sheet_(std::move(sheet)),
      cells_(cells),
      limit_(limit),
      rows_(rows),
      row_limit_(row_limit) {}

Params CellLimitError::too_large_params(const std::string& file) const {
  return {{"file", file},
          {"sheet", sheet_},
          {"cells", static_cast<std::int64_t>(cells_)},
          {"rows", static_cast<std::int64_t>(rows_)},
          {"limit", static_cast<std::int64_t>(limit_)},
          {"row_limit", static_cast<std::int64_t>(row_limit_)}};
}

}  // namespace core::xlsx
