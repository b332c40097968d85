#pragma once
// Fills named "{name}" fields of a message text with parameter values. Our own scanner: a doubled
// brace is a literal brace, "{name:spec}" applies a format specification (fill, align, sign, "#",
// "0", width, "," or "_" grouping, precision and type, as the catalogues' texts write them), and
// "{name!r}" / "{name!s}" convert first. Values are inserted verbatim: braces inside a value are
// never interpreted.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/params.hpp"

namespace core::message_format {

// A field names a parameter that was not given, or is positional ("{}", "{0}").
class BadParameters : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text itself is malformed (an unpaired brace, an unknown conversion, a bad specification) or
// a specification does not suit its value (a "d" for a text).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The filled text. Throws BadParameters or FormatError, whichever the first failing field meets.
// A number written with a decimal point (a double, or an integer given a float type) takes
// `decimal_mark` in place of the point, and one grouped by ',' `group_mark` in place of each comma:
// the language's form of the number on screen.
std::string format(std::string_view text, const Params& params, std::string_view decimal_mark = ".",
                   std::string_view group_mark = ",");

// The names of the fields in order of appearance, "" for a positional field ("{}" and "{0}" give
// "" and "0"). Throws FormatError for a malformed text.
std::vector<std::string> field_names(std::string_view text);

// The text form of a value: texts as they are, integers in decimal, doubles in their shortest
// round-trip form with ".0" on whole values, booleans as True/False, none as None.
std::string to_text(const ParamValue& value);
// A readable form of a parameter map for log lines: {'name': 'text', 'count': 3}.
std::string repr(const Params& params);

}  // namespace core::message_format
