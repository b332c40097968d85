#pragma once
// The most cell formats a workbook's styles part may hold to be read. Spreadsheet programs make a
// few hundred at most (and refuse more than 64 000); a part of a million would take more time and
// memory to read and save again than any workbook may, so it is refused before it is parsed.
#include <cstdint>
#include <string>

#include "core/base/errors.hpp"
#include "core/xlsx/errors.hpp"

namespace core::xlsx {

inline constexpr std::uint64_t MAX_CELL_FORMATS = 100'000;

// A styles part holding more cell formats (its "xf" elements) than MAX_CELL_FORMATS (Kind::TooLarge).
class FormatLimitError : public XlsxError {
 public:
  FormatLimitError(std::string file, std::uint64_t formats, std::uint64_t limit)
      : XlsxError(Kind::TooLarge, std::move(file),
                  "the styles part holds more than " + std::to_string(limit) + " cell formats"),
        formats_(formats),
        limit_(limit) {}

  // How many were counted (reading stops soon after the limit) and the most allowed.
  std::uint64_t formats() const { return formats_; }
  std::uint64_t limit() const { return limit_; }
  // The parameters of "error.too_many_formats" for the file named `file`: file, formats, limit.
  Params too_many_params(const std::string& file) const {
    return {{"file", file}, {"formats", static_cast<std::int64_t>(formats_)}, {"limit", static_cast<std::int64_t>(limit_)}};
  }

 private:
  std::uint64_t formats_;
  std::uint64_t limit_;
};

}  // namespace core::xlsx
