#pragma once
// Whether a text typed into one field of a catalog sheet is acceptable for its column, and the
// value stored for an accepted text. Works on the workbook schema and the text alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/params.hpp"
#include "core/school/models.hpp"

namespace core::catalog_rules {

inline constexpr std::string_view ERROR = "error";      // the value cannot be stored
inline constexpr std::string_view WARNING = "warning";  // a hint; the value can be stored

// One problem of a typed text: severity, message key ("catalog.rule." and the rule) and the
// message's parameters.
struct Problem {
  std::string severity;
  std::string key;
  Params params{};
  bool operator==(const Problem&) const = default;
};

// The first problem of the trimmed text, or none: required (empty text in a required column);
// integer, minimum, maximum (integer columns; digits of any script, within 64 bits; inclusive
// limits); hex (colour columns); reserved_id ("*", "," or ";" in an identifier), duplicate_id and
// case_id (identifier columns, against `others`; case_id names the last match); too_long (a
// warning, in characters); duplicate_abbreviation (a warning). `others` are the column's values in
// the other rows. Throws std::out_of_range for an unknown sheet or column.
std::optional<Problem> check(std::string_view sheet_key, std::string_view column_key, std::string_view text,
                             const std::vector<std::string>& others = {});

// The value stored for a text that check accepted: absent for an empty text, the integer of an
// integer column, "#RRGGBB" in capitals for a colour column, else the trimmed text. Throws
// std::out_of_range for an unknown sheet or column and std::invalid_argument for a text an
// integer column cannot take.
FieldValue parse(std::string_view sheet_key, std::string_view column_key, std::string_view text);

}  // namespace core::catalog_rules
