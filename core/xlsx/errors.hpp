#pragma once
// Errors of the .xlsx package layer: a failure to open, read or write a workbook file.
#include <cstdint>
#include <string>

#include "core/base/errors.hpp"

namespace core::xlsx {

// Every failure of the layer that a user can cause (a missing, locked, damaged or hostile file, a
// refused sheet title or cell text) is an XlsxError. `message_key` is "xlsx.error." + the kind's
// name; `params` hold "file" (the file's name, when there is one) and "detail" (a short English
// description of what went wrong, for logs and for the "detail" of the reader's own errors).
class XlsxError : public core::UserError {
 public:
  enum class Kind {
    NotFound,        // the file does not exist
    AccessDenied,    // the file exists but may not be read or written (permissions)
    NotAWorkbook,    // not a zip archive, or a zip without a workbook in it
    Damaged,         // broken zip data, malformed XML, inconsistent structure
    TooLarge,        // over a safety limit: size, compression ratio, entries, rows or columns
    Unsupported,     // encrypted entries, unknown compression, a DTD in a part
    WriteFailed,     // writing the saved workbook failed (disk full, I/O error)
    InvalidTitle,    // a sheet title that spreadsheet applications refuse
    DuplicateTitle,  // a sheet title equal (ignoring case) to another sheet's
    InvalidValue,    // a cell value or list the file format cannot hold (text too long, NaN, ...)
    InvalidOperation // an operation that would make the workbook invalid (no visible sheet, ...)
  };

  XlsxError(Kind kind, std::string file, std::string detail);

  Kind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  const std::string& detail() const { return detail_; }

  static const char* kind_name(Kind kind);

 private:
  Kind kind_;
  std::string file_;
  std::string detail_;
};

// A sheet holding more cells than reading may take into memory (Kind::TooLarge): `cells` is the
// number the sheet holds, `limit` the most it could hold (of one sheet, or of what was left of the
// workbook's limit).
class CellLimitError : public XlsxError {
 public:
  // A sheet over the cell limit (no rows given), or over the row limit (`rows` > `row_limit`).
  CellLimitError(std::string file, std::string sheet, std::uint64_t cells, std::uint64_t limit, std::uint64_t rows = 0,
                 std::uint64_t row_limit = 0);

  const std::string& sheet() const { return sheet_; }
  std::uint64_t cells() const { return cells_; }
  std::uint64_t limit() const { return limit_; }
  // Whether the rows are over their limit (else the cells are).
  bool rows_over() const { return rows_ > row_limit_; }
  std::uint64_t rows() const { return rows_; }
  std::uint64_t row_limit() const { return row_limit_; }
  // The parameters of "error.workbook_too_large" for the file named `file`: file, sheet, cells,
  // rows, limit, row_limit.
  Params too_large_params(const std::string& file) const;

 private:
  std::string sheet_;
  std::uint64_t cells_;
  std::uint64_t limit_;
  std::uint64_t rows_;
  std::uint64_t row_limit_;
};

}  // namespace core::xlsx
