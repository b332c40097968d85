#pragma once
// JSON text in the exact forms that files of the program use (nlohmann's dump() differs in detail).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace core::json_text {

// Two-space indentation, one member or element per line, ": " after a member's name, "[]" and "{}"
// for empty containers, non-ASCII characters written as themselves, control characters as
// lower-case \u00xx escapes (\n, \r, \t, \b, \f short), floats in their shortest round-trip form
// ("100.0", "1e-05"), members in their stored order, no final line break.
std::string indented(const nlohmann::ordered_json& value);

// The canonical one-line form that fingerprints are computed over: object members sorted by name
// (code point order), ", " between elements and members, ": " after a member's name, no other
// white space; the same escapes and number forms as `indented`. Equal to Python's
// json.dumps(value, sort_keys=True, ensure_ascii=False).
std::string canonical(const nlohmann::ordered_json& value);

// Appends one text, or one number, in the form both forms above give it (for callers that put a
// canonical text together piece by piece without building the JSON value).
void append_string(std::string& out, std::string_view text);
void append_float(std::string& out, double value);

}  // namespace core::json_text
