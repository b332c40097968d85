/*
 * Builds JSON text by appending to one string that is handed down through recursive calls. Two
 * recursive writers differ only in layout: write_value breaks and indents lines, write_canonical
 * stays on one line and sorts members. Strings, names and numbers go through the same helpers in
 * both, so a scalar reads alike in either form. The exported functions start each writer on an
 * empty string.
 */
#include "core/base/json_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/numbers.hpp"

namespace core::json_text {

namespace {

// Copies runs of ordinary characters in one append and stops only at a character that needs an
// escape. For a"b the stop at index 1 writes a, sets plain to 2 and adds the escape; the append
// after the loop writes b.
void write_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t plain = 0;  // start of the characters not yet written, none of which needs an escape
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters without this cast.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  // When the last character was escaped, plain equals s.size(), for which substr gives an empty
  // view and does not throw.
  out.append(s.substr(plain));
  out += '"';
}

// NaN and infinities are caught first because numbers::shortest spells them "nan" and "inf".
void write_float(std::string& out, double v) {
  if (std::isnan(v)) out += "NaN";
  else if (std::isinf(v)) out += v < 0 ? "-Infinity" : "Infinity";
  else out += numbers::shortest(v);
}

// `level` is the depth of the value itself: its contents are indented at level + 1 and its closing
// bracket at level. The opening bracket gets no indentation here, as the caller has already placed
// the position.
void write_value(std::string& out, const nlohmann::ordered_json& v, int level) {
  const auto newline = [&](int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  };
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      // Without this case the closing brace would land on a line of its own.
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(level + 1);
        write_string(out, it.key());
        out += ": ";
        write_value(out, it.value(), level + 1);
      }
      newline(level);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        newline(level + 1);
        write_value(out, item, level + 1);
      }
      newline(level);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::string: write_string(out, v.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case nlohmann::json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    // Kept apart from the signed case, since values above 2^63 - 1 do not fit in int64_t.
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::number_float: write_float(out, v.get<double>()); return;
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary: out += "null"; return;
  }
}

void write_canonical(std::string& out, const nlohmann::ordered_json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      // Byte order of UTF-8 texts is their code point order.
      std::vector<nlohmann::ordered_json::const_iterator> members;
      // Sorting iterators leaves the const value untouched and copies no subtree.
      for (auto it = v.begin(); it != v.end(); ++it) members.push_back(it);
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i) out += ", ";
        write_string(out, members[i].key());
        out += ": ";
        write_canonical(out, members[i].value());
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      // An empty array needs no special case here: the loop adds nothing and "[]" results.
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ", ";
        first = false;
        write_canonical(out, item);
      }
      out += ']';
      return;
    }
    // Only scalars get here, so level 0 has no effect and no line break can appear.
    default: write_value(out, v, 0); return;
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) { write_string(out, text); }
void append_float(std::string& out, double value) { write_float(out, value); }

std::string canonical(const nlohmann::ordered_json& value) {
  std::string out;
  write_canonical(out, value);
  return out;
}

std::string indented(const nlohmann::ordered_json& value) {
  std::string out;
  write_value(out, value, 0);
  return out;
}

}  // namespace core::json_text
