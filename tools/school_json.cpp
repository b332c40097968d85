/*
 * Builds a SchoolData from a JSON document or a file. A file goes by its suffix either to the
 * workbook loader or through the JSON parser to school_from_json, which fills config, the record
 * lists and meta in turn. Each JSON value becomes a FieldValue that is then set on a field by
 * name, while a path such as "teachers[2].name" is carried along for the error messages.
 * field_value stands apart: it converts a single value for a command line and reports errors as
 * wrong use.
 */
#include "tools/school_json.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/base/text.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace dev {
namespace {

using json = nlohmann::json;

// The order of the tests matters little except for strings, where a date is tried before plain
// text. The path in where is used for messages and also to recognise the date field.
core::FieldValue value_of(const json& v, const std::string& where) {
  if (v.is_null()) return std::monostate{};
  if (v.is_boolean()) return v.get<bool>();
  // True for signed and unsigned integers alike, so 5 becomes an integer while 5.0 goes on to the
  // decimal branch.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) {
    const auto s = v.get<std::string>();
    core::Date d;
    char tail = 0;
    // The trailing %c detects leftovers: "2025-09-01" converts three items, while a fourth would
    // mean text after the day. The length test keeps short forms such as "2025-9-1" as text.
    // Fields whose path does not end in valid_from stay text even when they look like a date.
    if (s.size() == 10 && std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) == 3 &&
        where.ends_with("valid_from"))
      return d;
    return s;
  }
  if (v.is_array()) {
    std::vector<std::string> out;
    for (const auto& item : v) {
      if (!item.is_string()) throw std::invalid_argument(where + ": lists hold texts only");
      out.push_back(item.get<std::string>());
    }
    return out;
  }
  throw std::invalid_argument(where + ": unsupported value");
}

template <class R>
R record_from(const json& obj, const std::string& where) {
  if (!obj.is_object()) throw std::invalid_argument(where + ": expected an object");
  std::vector<std::pair<std::string, core::FieldValue>> fields;
  // Fields are gathered first and handed over together, because make_record builds the whole
  // record from the list.
  for (const auto& [name, v] : obj.items()) fields.emplace_back(name, value_of(v, where + "." + name));
  return core::make_record<R>(fields);
}

// A missing key leaves the list as it is, which makes every list optional. A key that is present
// must hold an array, so null is refused.
template <class R>
void list_from(const json& doc, const char* key, std::vector<core::Ref<R>>& out) {
  if (!doc.contains(key)) return;
  const auto& list = doc.at(key);
  if (!list.is_array()) throw std::invalid_argument(std::string(key) + ": expected a list");
  for (std::size_t i = 0; i < list.size(); ++i)
    out.push_back(core::make_ref(record_from<R>(list[i], std::string(key) + "[" + std::to_string(i) + "]")));
}

template <class V>
void map_from(const json& obj, const char* where, core::OrderedMap<std::string, V>& out) {
  if (!obj.is_object()) throw std::invalid_argument(std::string(where) + ": expected an object");
  // The given object replaces the map as a whole: entries that were there by default and are not
  // in the JSON are gone afterwards. nlohmann::json keeps object keys sorted, so the entries
  // arrive in key order, not in the order of the document.
  out.clear();
  for (auto it = obj.begin(); it != obj.end(); ++it) out.insert_or_assign(it.key(), it.value().template get<V>());
}

}  // namespace

// Unlike value_of, this leaves every string as text, dates included, and throws UsageError, which
// main answers with the command's usage and status 2.
core::FieldValue field_value(const nlohmann::ordered_json& v, const std::string& where) {
  using Json = nlohmann::ordered_json;
  switch (v.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer:
    // The parser marks non-negative whole numbers as unsigned, so both types are needed for 5 and
    // -5 to be accepted.
    case Json::value_t::number_unsigned: return v.get<std::int64_t>();
    case Json::value_t::number_float: return v.get<double>();
    case Json::value_t::string: return v.get<std::string>();
    case Json::value_t::array: {
      std::vector<std::string> items;
      for (const auto& item : v) {
        if (!item.is_string()) throw UsageError(where + ": list items must be texts");
        items.push_back(item.get<std::string>());
      }
      return items;
    }
    // Objects end up here, as do binary and discarded values.
    default: throw UsageError(where + ": unsupported value " + v.dump());
  }
}

core::SchoolData school_from_json(const json& doc) {
  if (!doc.is_object()) throw std::invalid_argument("a school is a JSON object");
  core::SchoolData data;
  if (doc.contains("config")) {
    const auto& config = doc.at("config");
    if (!config.is_object()) throw std::invalid_argument("config: expected an object");
    // set_field returns false for a name it does not know, and that is turned into an error so
    // that a misspelt field is not silently ignored.
    for (const auto& [name, v] : config.items())
      if (!core::set_field(data.config, name, value_of(v, "config." + name)))
        throw std::invalid_argument("config." + name + ": no such field");
  }
  list_from(doc, "periods", data.periods);
  list_from(doc, "teachers", data.teachers);
  list_from(doc, "subjects", data.subjects);
  list_from(doc, "rooms", data.rooms);
  list_from(doc, "sections", data.sections);
  list_from(doc, "lessons", data.lessons);
  list_from(doc, "availability", data.availability);
  list_from(doc, "placements", data.placements);
  if (doc.contains("meta")) {
    const auto& meta = doc.at("meta");
    if (!meta.is_object()) throw std::invalid_argument("meta: expected an object");
    for (const auto& [name, v] : meta.items()) {
      // These three hold objects, which value_of refuses, so they must be picked out by name
      // before the general branch.
      if (name == "soft_weights")
        map_from(v, "meta.soft_weights", data.meta.soft_weights);
      else if (name == "print_options")
        map_from(v, "meta.print_options", data.meta.print_options);
      else if (name == "guide")
        map_from(v, "meta.guide", data.meta.guide);
      else if (!core::set_field(data.meta, name, value_of(v, "meta." + name)))
        throw std::invalid_argument("meta." + name + ": no such field");
    }
  }
  return data;
}

bool is_workbook_path(const std::string& path) {
  // Any spreadsheet goes to the workbook loader, which names the formats it cannot read.
  static constexpr std::string_view SPREADSHEET_SUFFIXES[] = {".xlsx", ".xlsm", ".xlsb", ".xltx", ".xltm",
                                                              ".xls",  ".xlt",  ".xlw",  ".ods",  ".ots",
                                                              ".fods", ".numbers", ".csv", ".tsv"};
  // Folding the case first lets "PLAN.XLSX" match ".xlsx". The comparison is for the whole suffix,
  // dot included.
  const std::string suffix = core::text::casefold(core::excel_io::file_suffix(path));
  for (const auto known : SPREADSHEET_SUFFIXES)
    if (suffix == known) return true;
  return false;
}

core::SchoolData school_from_file(const std::string& path) {
  if (is_workbook_path(path)) return core::excel_io::load_workbook(path).data;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  // Malformed text throws the parser's own exception, whereas well-formed JSON of the wrong shape
  // gives std::invalid_argument from school_from_json.
  return school_from_json(json::parse(text.str()));
}

}  // namespace dev
