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

// The most a cell holds, in UTF-16 code units, and the key of the problem of a longer text: the
// field shows what is stored again, the problem under it.
inline constexpr std::size_t CELL_LIMIT = 32767;
inline constexpr std::string_view CELL_LIMIT_RULE = "catalog.rule.cell_limit";

// One problem of a typed text: severity, message key ("catalog.rule." and the rule) and the
// message's parameters.
struct Problem {
  std::string severity;
  std::string key;
  Params params{};
  bool operator==(const Problem&) const = default;
};

// The first problem of the trimmed text (its tabs and line breaks read as blanks), or none:
// required (empty text in a required column); cell_limit (more than CELL_LIMIT UTF-16 units, with
// "maximum" and "count"); integer (not a whole number), minimum, maximum (inclusive limits; also
// for a number of digits beyond 64 bits on the side of a limit), out_of_range (beyond 64 bits
// where the column has no limit on that side) for integer columns (digits of any script); hex (colour columns); reserved_id ("*", "," or ";" in an identifier), invisible_id (a character in an identifier
// that draws nothing, text::is_invisible, which would make it read as another), duplicate_id and
// case_id (identifier columns, against `others`; case_id names the last match), alike_id (an
// identifier that reads as one of `others`, id_form, naming the last match); too_long (a
// warning, in characters); duplicate_abbreviation (a warning; the texts compared as they read,
// text::as_read). `others` are the column's values in
// the other rows. Throws std::out_of_range for an unknown sheet or column.
// The form in which two identifiers that read alike are equal: trimmed, as it reads
// (text::as_read), case-folded, every run of white space (a no-break space among them) one blank.
std::string id_form(std::string_view id);

std::optional<Problem> check(std::string_view sheet_key, std::string_view column_key, std::string_view text,
                             const std::vector<std::string>& others = {});

// The value stored for a text that check accepted: absent for an empty text, the integer of an
// integer column, "#RRGGBB" in capitals for a colour column, else the trimmed text with its tabs
// and line breaks as blanks (every field is one line). Throws
// std::out_of_range for an unknown sheet or column and std::invalid_argument for a text an
// integer column cannot take.
FieldValue parse(std::string_view sheet_key, std::string_view column_key, std::string_view text);

}  // namespace core::catalog_rules
