/*
 * Fills named fields in a text with parameter values, following the format-specification syntax of
 * Python's str.format. A scanner splits the text into literals and fields, each field is looked up
 * by name, and its specification is parsed and handed to the formatter for the value's type.
 * Numbers are first built with a point and, if asked for, commas, and only then are these
 * exchanged for the caller's marks. Malformed syntax throws FormatError, while a field without a
 * matching named parameter throws BadParameters.
 */
#include "core/i18n/message_format.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"

namespace core::message_format {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

struct Field {
  std::string name;        // the parameter's name (before any "." or "[")
  std::string rest;        // an attribute or index access after the name (unsupported)
  char conversion = 0;     // 'r', 's', 'a' or 0
  std::string spec;        // the raw specification, possibly holding nested fields
};

// Parses the field body between "{" and its matching "}".
Field parse_field(std::string_view body) {
  Field f;
  std::size_t i = 0;
  while (i < body.size() && body[i] != '!' && body[i] != ':') ++i;
  // For "user.name!r:>10" the name is "user", the rest is ".name", the conversion is 'r' and the
  // specification is ">10". A body with no "!" or ":" is all name part.
  const std::string_view name_part = body.substr(0, i);
  const std::size_t cut = name_part.find_first_of(".[");
  f.name = std::string(name_part.substr(0, cut));
  if (cut != std::string_view::npos) f.rest = std::string(name_part.substr(cut));
  if (i < body.size() && body[i] == '!') {
    if (i + 1 >= body.size()) throw FormatError("end of string while looking for conversion specifier");
    f.conversion = body[i + 1];
    i += 2;
    if (i < body.size() && body[i] != ':') throw FormatError("expected ':' after conversion specifier");
  }
  // A missing colon and a colon with nothing after it both leave an empty specification.
  if (i < body.size() && body[i] == ':') f.spec = std::string(body.substr(i + 1));
  return f;
}

// Walks the text, handing literal pieces and fields to the callbacks in order.
template <class Literal, class OnField>
void scan(std::string_view text, Literal&& literal, OnField&& on_field) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{') {
      // Doubled braces are tested first, so "{{x}}" comes out as the literal "{x}" and no field is
      // looked up.
      if (i + 1 < text.size() && text[i + 1] == '{') {
        literal("{");
        i += 2;
        continue;
      }
      // Counting depth finds the brace that closes this field and not one inside its
      // specification: "{n:{w}}" gives the body "n:{w}". Doubled braces are not treated as escapes
      // in here, just counted.
      int depth = 1;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] == '{') ++depth;
        if (text[j] == '}' && --depth == 0) break;
      }
      if (j >= text.size()) throw FormatError("expected '}' before end of string");
      on_field(parse_field(text.substr(i + 1, j - i - 1)));
      i = j + 1;
    } else if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        literal("}");
        i += 2;
        continue;
      }
      throw FormatError("Single '}' encountered in format string");
    } else {
      const std::size_t next = text.find_first_of("{}", i);
      const std::size_t end = next == std::string_view::npos ? text.size() : next;
      literal(text.substr(i, end - i));
      i = end;
    }
  }
}

std::string repr_text(const std::string& s) {
  // Double quotes are chosen only for a text with an apostrophe and no double quote; with both
  // present, single quotes stay and the apostrophe is escaped.
  const bool double_quotes = s.find('\'') != std::string::npos && s.find('"') == std::string::npos;
  const char q = double_quotes ? '"' : '\'';
  std::string out(1, q);
  for (const char ch : s) {
    // Where char is signed, the bytes of multi-byte characters are negative and would pass for
    // control characters below 0x20; as unsigned they are copied through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\') out += "\\\\";
    else if (ch == q) out += std::string("\\") + q;
    else if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else if (ch == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + q;
}

std::string repr_value(const ParamValue& v) { return v.is_text() ? repr_text(v.as_text()) : to_text(v); }

// ---- format specifications --------------------------------------------------------------------

struct Spec {
  std::string fill = " ";
  char align = 0;  // '<', '>', '^', '=' or 0
  char sign = '-';
  bool no_negative_zero = false;
  bool alternate = false;
  std::size_t width = 0;
  char grouping = 0;  // ',' or '_' or 0
  std::optional<int> precision;
  char type = 0;
};

// Reads the parts in one fixed order: fill and alignment, sign, z, #, 0, width, grouping,
// precision, type. "+08,.2f" gives sign '+', fill "0" with alignment '=', width 8, grouping ',',
// precision 2 and type 'f'.
Spec parse_spec(std::string_view s) {
  Spec spec;
  std::size_t i = 0;
  const auto is_align = [](char c) { return c == '<' || c == '>' || c == '^' || c == '='; };
  // A fill may be any one character, multi-byte ones included.
  std::size_t first_len = 1;
  if (!s.empty()) {
    const auto b = static_cast<unsigned char>(s[0]);
    first_len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  }
  bool fill_given = false;
  // The character after the first is tried before the first itself, so "<>5" means fill "<"
  // aligned right, whereas "<5" is an alignment alone.
  if (s.size() > first_len && is_align(s[first_len])) {
    fill_given = true;
    spec.fill = std::string(s.substr(0, first_len));
    spec.align = s[first_len];
    i = first_len + 1;
  } else if (!s.empty() && is_align(s[0])) {
    spec.align = s[0];
    i = 1;
  }
  if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) spec.sign = s[i++];
  if (i < s.size() && s[i] == 'z') spec.no_negative_zero = true, ++i;
  if (i < s.size() && s[i] == '#') spec.alternate = true, ++i;
  // A leading 0 is a flag, not part of the width, and an explicit fill or alignment wins over it:
  // "*<05" still pads with "*" on the right.
  if (i < s.size() && s[i] == '0') {
    if (!fill_given) spec.fill = "0";
    if (!spec.align) spec.align = '=';
    ++i;
  }
  std::size_t digits_from = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i > digits_from) {
    // At most nine digits means 999999999 at the largest, which fits an int, so neither the width
    // nor the precision can overflow in conversion.
    if (i - digits_from > 9) throw FormatError("Too many decimal digits in format string");
    spec.width = static_cast<std::size_t>(std::stoul(std::string(s.substr(digits_from, i - digits_from))));
  }
  if (i < s.size() && (s[i] == ',' || s[i] == '_')) spec.grouping = s[i++];
  if (i < s.size() && (s[i] == ',' || s[i] == '_')) throw FormatError("Cannot specify both ',' and '_'.");
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits_from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits_from) throw FormatError("Format specifier missing precision");
    if (i - digits_from > 9) throw FormatError("Too many decimal digits in format string");
    spec.precision = std::stoi(std::string(s.substr(digits_from, i - digits_from)));
  }
  // Only one character may be left, and it is taken as the type unchecked; which types are valid
  // depends on the value, so that is judged by the formatters.
  if (s.size() - i > 1) throw FormatError("Invalid format specifier");
  if (i < s.size()) spec.type = s[i];
  return spec;
}

// Inserts the separator every `every` digits from the right of a run of digits.
std::string group_digits(const std::string& digits, char sep, std::size_t every) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t k = 0; k < n; ++k) {
    // With seven digits grouped by threes, separators fall before indices 1 and 4, so "1234567"
    // becomes "1,234,567"; index 0 never gets one.
    if (k > 0 && (n - k) % every == 0) out += sep;
    out += digits[k];
  }
  return out;
}

// Pads `body` (sign and prefix already split off) to the spec's width.
std::string pad(const Spec& spec, char default_align, const std::string& sign_and_prefix, std::string body) {
  const char align = spec.align ? spec.align : default_align;
  // No width (as almost every field has): nothing to count.
  if (spec.width == 0 || sign_and_prefix.size() + body.size() >= spec.width * 4) return sign_and_prefix + body;
  const std::size_t len = text::length(sign_and_prefix) + text::length(body);
  if (len >= spec.width) return sign_and_prefix + body;
  const std::size_t missing = spec.width - len;
  std::string fill;
  for (std::size_t k = 0; k < missing; ++k) fill += spec.fill;
  switch (align) {
    case '<': return sign_and_prefix + body + fill;
    // The fill goes between the sign or prefix and the digits, so -42 in "05d" becomes "-0042".
    case '=': return sign_and_prefix + fill + body;
    // An odd remainder goes to the right: 5 missing fills become 2 on the left and 3 on the right.
    case '^': {
      std::string left, right;
      for (std::size_t k = 0; k < missing / 2; ++k) left += spec.fill;
      for (std::size_t k = 0; k < missing - missing / 2; ++k) right += spec.fill;
      return left + sign_and_prefix + body + right;
    }
    default: return fill + sign_and_prefix + body;
  }
}

std::string sign_text(const Spec& spec, bool negative) {
  if (negative) return "-";
  if (spec.sign == '+') return "+";
  if (spec.sign == ' ') return " ";
  return "";
}

// Digits with grouping; zero padding under '=' grows the digits so that separators land right.
std::string grouped_number(const Spec& spec, const std::string& sign_prefix, std::string int_digits,
                           const std::string& tail, std::size_t every) {
  if (spec.grouping) {
    // For 1234 in "08,d" zeros are added until "001,234" (7 wide) becomes "0,001,234" (9 wide):
    // the width may be passed by one, since the result never starts with a separator. pad then
    // finds nothing missing.
    if (spec.align == '=' && spec.fill == "0") {
      const std::size_t fixed = text::length(sign_prefix) + tail.size();
      while (fixed + group_digits(int_digits, spec.grouping, every).size() < spec.width) int_digits = "0" + int_digits;
    }
    return group_digits(int_digits, spec.grouping, every) + tail;
  }
  return int_digits + tail;
}

std::string format_text(const Spec& spec, std::string value) {
  if (spec.type && spec.type != 's')
    throw FormatError(std::string("Unknown format code '") + spec.type + "' for object of type 'str'");
  if (spec.sign != '-') throw FormatError("Sign not allowed in string format specifier");
  if (spec.alternate) throw FormatError("Alternate form (#) not allowed in string format specifier");
  if (spec.align == '=') throw FormatError("'=' alignment not allowed in string format specifier");
  if (spec.grouping) throw FormatError("Cannot specify ',' with 's'.");
  if (spec.no_negative_zero) throw FormatError("Negative zero coercion (z) not allowed in format specifier");
  // Precision on a text is a maximum length and is applied before padding, so ">5.3" turns
  // "abcdef" into two spaces and "abc".
  if (spec.precision) value = text::left(value, static_cast<std::size_t>(*spec.precision));
  return pad(spec, '<', "", std::move(value));
}

std::string format_float(const Spec& spec, double value) {
  char type = spec.type;
  bool percent = false;
  if (type == '%') {
    percent = true;
    value *= 100.0;
    type = 'f';
  }
  if (type == 'n') type = 'g';
  const bool nan = std::isnan(value);
  // signbit also catches -0.0, which a comparison with zero would miss. The sign is kept apart
  // from here on, and the body is built from the magnitude.
  bool negative = !nan && std::signbit(value);
  double magnitude = std::fabs(value);
  std::string body;
  char buf[512];
  const auto printf = [&](char conv, int precision) {
    const std::string fmt = std::string("%") + (spec.alternate ? "#" : "") + ".*" + conv;
    std::snprintf(buf, sizeof buf, fmt.c_str(), precision, magnitude);
    return std::string(buf);
  };
  if (std::isinf(magnitude) || nan) {
    body = nan ? "nan" : "inf";
    if (type == 'E' || type == 'F' || type == 'G') body = nan ? "NAN" : "INF";
  } else if (type == 0 && !spec.precision) {
    body = numbers::shortest(magnitude);
  } else if (type == 0) {
    // Like 'g', but a fixed form keeps one digit after the point, and a number needing more digits
    // than the precision allows goes to the exponent form.
    const int p = *spec.precision == 0 ? 1 : *spec.precision;
    // The exponent is read after rounding, since rounding can raise it: 9.99 in ".2" gives
    // "1.0e+01", so point is 2, above p - 1 = 1, and the result is "1e+01".
    const std::string e = printf('e', p - 1);
    const int exp = std::atoi(e.c_str() + e.find('e') + 1);
    const int point = exp + 1;
    if (point <= -4 || point > p - 1) {
      std::string mant = e.substr(0, e.find('e'));
      if (!spec.alternate && mant.find('.') != std::string::npos) {
        while (mant.back() == '0') mant.pop_back();
        if (mant.back() == '.') mant.pop_back();
      }
      char ebuf[16];
      std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
      body = mant + ebuf;
    } else {
      // 12.0 in ".3" has point 2, is printed with one decimal as "12.0", loses its zero and point,
      // and gets ".0" back at the end.
      body = printf('f', std::max(0, p - point));
      if (!spec.alternate && body.find('.') != std::string::npos) {
        while (body.back() == '0') body.pop_back();
        if (body.back() == '.') body.pop_back();
      }
      if (body.find('.') == std::string::npos) body += ".0";
    }
  } else if (type == 'e' || type == 'E' || type == 'f' || type == 'F' || type == 'g' || type == 'G') {
    body = printf(type, spec.precision.value_or(6));
  } else {
    throw FormatError(std::string("Unknown format code '") + type + "' for object of type 'float'");
  }
  if (percent) body += "%";
  // The test runs on the rounded digits: -0.001 in "z.2f" has the body "0.00", so its minus is
  // dropped.
  if (spec.no_negative_zero && negative) {
    bool all_zero = true;
    for (char c : body)
      if (c >= '1' && c <= '9') all_zero = false;
    if (all_zero) negative = false;
  }
  const std::string sign = sign_text(spec, negative);
  const std::size_t int_end = body.find_first_not_of("0123456789");
  const std::string int_digits = body.substr(0, int_end);
  const std::string tail = int_end == std::string::npos ? "" : body.substr(int_end);
  // inf and nan have no leading digits, so they skip grouping and pad alone handles their width.
  if (int_digits.empty()) return pad(spec, '>', sign, body);
  return pad(spec, '>', sign, grouped_number(spec, sign, int_digits, tail, 3));
}

std::string format_int(const Spec& spec, std::int64_t value) {
  const char type = spec.type;
  // Large integers can lose digits here, because a double holds every integer exactly only up to
  // 2^53.
  if (type == 'e' || type == 'E' || type == 'f' || type == 'F' || type == 'g' || type == 'G' || type == '%')
    return format_float(spec, static_cast<double>(value));
  if (spec.precision) throw FormatError("Precision not allowed in integer format specifier");
  if (spec.no_negative_zero) throw FormatError("Negative zero coercion (z) not allowed in integer format specifier");
  if (type == 'c') {
    if (spec.sign != '-') throw FormatError("Sign not allowed with integer format specifier 'c'");
    if (value < 0 || value > 0x10FFFF) throw FormatError("%c arg not in range(0x110000)");
    Spec s = spec;
    return pad(s, '<', "", text::encode(static_cast<char32_t>(value)));
  }
  int base = 10;
  std::string prefix;
  switch (type) {
    case 0: case 'd': break;
    case 'n':
      if (spec.grouping) throw FormatError("Cannot specify ',' with 'n'.");
      break;
    case 'b': base = 2, prefix = "0b"; break;
    case 'o': base = 8, prefix = "0o"; break;
    case 'x': base = 16, prefix = "0x"; break;
    case 'X': base = 16, prefix = "0X"; break;
    default: throw FormatError(std::string("Unknown format code '") + type + "' for object of type 'int'");
  }
  // Underscores are allowed with the other bases and fall every four digits, so 37 in "_b" is
  // "10_0101".
  if (spec.grouping == ',' && base != 10) throw FormatError(std::string("Cannot specify ',' with '") + type + "'.");
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also covers the smallest int64, whose magnitude has no signed
  // counterpart.
  auto magnitude = negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value)
                            : static_cast<std::uint64_t>(value);
  std::string digits;
  const char* alphabet = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The loop body runs at least once, so zero yields the digit "0".
  do {
    digits.insert(digits.begin(), alphabet[magnitude % static_cast<unsigned>(base)]);
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude);
  // Sign and base prefix travel together, so '=' padding lands after both: 255 in "#06x" becomes
  // "0x00ff".
  const std::string sign_prefix = sign_text(spec, negative) + (spec.alternate ? prefix : "");
  return pad(spec, '>', sign_prefix, grouped_number(spec, sign_prefix, digits, "", base == 10 ? 3 : 4));
}

// The number's decimal point as `mark`; a text without a point stays as it is.
std::string with_mark(std::string number, std::string_view mark) {
  if (mark == ".") return number;
  if (const std::size_t point = number.find('.'); point != std::string::npos) number.replace(point, 1, mark);
  return number;
}

// A number written with a point (`floating`) and grouped by ',' in the language's marks, in one
// pass: a group mark may be a point, a decimal mark a comma.
std::string with_marks(const std::string& number, const Spec& spec, bool floating, std::string_view mark,
                       std::string_view group) {
  const bool grouped = spec.grouping == ',';
  if (!grouped) return floating ? with_mark(number, mark) : number;
  std::string out;
  // With mark "," and group ".", "1,234.50" becomes "1.234,50"; two successive replacements would
  // mix the marks just written with those still to be changed.
  for (const char c : number) {
    if (c == ',')
      out += group;
    else if (c == '.' && floating)
      out += mark;
    else
      out += c;
  }
  return out;
}

std::string format_value(const ParamValue& value, char conversion, const std::string& spec_text,
                         std::string_view mark, std::string_view group) {
  // A conversion turns the value into text first, so the rules for texts apply to the
  // specification and a number keeps its plain point.
  if (conversion == 'r' || conversion == 'a') return format_text(parse_spec(spec_text), repr_value(value));
  if (conversion == 's') return format_text(parse_spec(spec_text), to_text(value));
  if (conversion) throw FormatError(std::string("Unknown conversion specifier ") + conversion);
  if (value.is_text()) return format_text(parse_spec(spec_text), value.as_text());
  // Without a specification a bool reads "True" or "False"; with one it is formatted as 1 or 0
  // below.
  if (spec_text.empty()) return value.is_double() ? with_mark(to_text(value), mark) : to_text(value);
  if (value.is_none()) throw FormatError("unsupported format string passed to NoneType.__format__");
  const Spec spec = parse_spec(spec_text);
  if (value.is_double()) return with_marks(format_float(spec, value.as_double()), spec, true, mark, group);
  if (value.is_bool()) return format_int(spec, value.as_bool() ? 1 : 0);
  const bool floating = std::string_view("eEfFgG%").find(spec.type) != std::string_view::npos && spec.type != 0;
  return with_marks(format_int(spec, value.as_int()), spec, floating, mark, group);
}

std::string format_impl(std::string_view text, const Params& params, int depth, std::string_view mark,
                        std::string_view group) {
  if (depth > 2) throw FormatError("Max string recursion exceeded");
  std::string out;
  scan(
      text, [&](std::string_view piece) { out += piece; },
      [&](const Field& f) {
        if (f.name.empty() || all_digits(f.name))
          throw BadParameters("positional field in a text with named parameters");
        const ParamValue* value = params.find(f.name);
        if (!value) throw BadParameters("no parameter named " + f.name);
        if (!f.rest.empty()) throw FormatError("attribute or index access is not supported: " + f.name + f.rest);
        // A nested specification is rendered first, with plain marks, because parse_spec only
        // understands "." and ",": "{x:.{p}f}" with p = 2 becomes ".2f". The text is depth 1 and
        // its specifications are depth 2; fields nested deeper throw.
        const std::string spec =
            f.spec.find('{') == std::string::npos ? f.spec : format_impl(f.spec, params, depth + 1, ".", ",");
        out += format_value(*value, f.conversion, spec, mark, group);
      });
  return out;
}

}  // namespace

std::string format(std::string_view text, const Params& params, std::string_view decimal_mark,
                   std::string_view group_mark) {
  return format_impl(text, params, 1, decimal_mark, group_mark);
}

std::vector<std::string> field_names(std::string_view text) {
  std::vector<std::string> out;
  // Names come in text order with repeats kept, and names inside nested specifications are not
  // reported; malformed braces throw as they do in format.
  scan(text, [](std::string_view) {}, [&](const Field& f) { out.push_back(f.name); });
  return out;
}

std::string to_text(const ParamValue& value) {
  if (value.is_text()) return value.as_text();
  if (value.is_int()) return std::to_string(value.as_int());
  if (value.is_double()) return numbers::shortest(value.as_double());
  if (value.is_bool()) return value.as_bool() ? "True" : "False";
  return "None";
}

// Texts are quoted and escaped while other values are written bare, giving for example {'name':
// 'Ann', 'count': 2}.
std::string repr(const Params& params) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : params) {
    if (!first) out += ", ";
    first = false;
    out += repr_text(name) + ": " + repr_value(value);
  }
  return out + "}";
}

}  // namespace core::message_format
