// pelantro-dev schema: the project workbook's schema as JSON.
#include "core/school/excel_schema.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace xs = core::excel_schema;
using json = nlohmann::ordered_json;

// Turns an empty optional into JSON null rather than dropping it, so a caller that assigns the
// result keeps the key in its output whether or not a value is set.
template <class T>
json optional_json(const std::optional<T>& v) {
  if (!v) return nullptr;
  // Text views are copied into an owned string; other types go through the JSON library's own
  // conversion, so a number stays a number.
  if constexpr (std::is_same_v<T, std::string_view>)
    return std::string(*v);
  else
    return *v;
}

template <class Range>
json texts(const Range& r) {
  // Starting from an explicit array makes an empty range print as [] instead of null.
  json out = json::array();
  for (const auto& s : r) out.push_back(std::string(s));
  return out;
}

json column_json(const xs::ColumnSpec& c) {
  // The JSON type keeps insertion order, so the order of these assignments is the order of the
  // keys in the output.
  json out;
  out["name"] = std::string(c.key);
  out["type"] = std::string(core::to_text(c.type));
  out["required"] = c.required;
  out["attribute"] = std::string(c.attribute());
  out["enum"] = optional_json(c.enum_);
  out["fk"] = optional_json(c.fk);
  out["minimum"] = optional_json(c.minimum);
  out["maximum"] = optional_json(c.maximum);
  out["max_length"] = optional_json(c.max_length);
  return out;
}

int run(const dev::Args& args) {
  if (!args.empty()) throw dev::UsageError("schema takes no arguments");
  json out;
  out["schema_version"] = std::string(xs::SCHEMA_VERSION);

  // Each level is built in a local value and moved into its parent once it is full: columns into a
  // sheet, sheets into the result. A local must not be read after its move.
  json sheets = json::array();
  for (const auto& s : xs::SHEETS) {
    json sheet;
    sheet["key"] = std::string(s.key);
    sheet["kind"] = std::string(core::to_text(s.kind));
    sheet["pk"] = optional_json(s.pk);
    json cols = json::array();
    for (const auto& c : s.columns) cols.push_back(column_json(c));
    sheet["columns"] = std::move(cols);
    sheets.push_back(std::move(sheet));
  }
  out["sheets"] = std::move(sheets);
  out["data_sheets"] = texts(xs::DATA_SHEETS);
  out["table_sheets"] = texts(xs::TABLE_SHEETS);

  // An explicit object prints {} when the table is empty. Entries are assigned by name, so if a
  // name came twice the later values would replace the earlier ones.
  json enums = json::object();
  for (const auto& e : xs::ENUMS) enums[std::string(e.name)] = texts(e.values);
  out["enums"] = std::move(enums);
  out["all_levels"] = std::string(xs::ALL_LEVELS);
  json booleans = json::object();
  // Both sides are written as text, so the value appears as a JSON string and not as true or
  // false.
  for (const auto& [word, value] : xs::FIXED_BOOLEANS) booleans[std::string(word)] = std::string(value);
  out["fixed_booleans"] = std::move(booleans);
  json entity_sheets = json::object();
  for (const auto& [type, sheet] : xs::ENTITY_SHEETS) entity_sheets[std::string(type)] = std::string(sheet);
  out["entity_sheets"] = std::move(entity_sheets);
  out["scope_types"] = texts(xs::SCOPE_TYPES);

  json keys = json::array();
  for (const auto& k : xs::CONFIG_KEYS) {
    json key;
    key["key"] = std::string(k.key);
    key["kind"] = std::string(k.kind);
    key["required"] = k.required;
    key["template"] = k.template_;
    key["enum"] = optional_json(k.enum_);
    key["minimum"] = optional_json(k.minimum);
    key["maximum"] = optional_json(k.maximum);
    keys.push_back(std::move(key));
  }
  out["config_keys"] = std::move(keys);
  json limits = json::object();
  for (const auto& [key, field] : xs::GLOBAL_LIMITS) limits[std::string(key)] = std::string(field);
  out["global_limits"] = std::move(limits);

  // A braced list whose items are all pairs starting with a string becomes an object, so each
  // entry prints as {"name": ..., "columns": [...]}. The outer json::array call keeps the three
  // entries a list.
  out["reserved_sheets"] = json::array({
      json{{"name", std::string(xs::META_SHEET)}, {"columns", texts(xs::META_COLUMNS)}},
      json{{"name", std::string(xs::GRID_SHEET)}, {"columns", texts(xs::GRID_COLUMNS)}},
      json{{"name", std::string(xs::ASSETS_SHEET)}, {"columns", texts(xs::ASSET_COLUMNS)}},
  });
  out["soft_rules"] = texts(xs::SOFT_RULES);
  json print = json::object();
  // The value is assigned without a string conversion, so its own C++ type decides the JSON type.
  for (const auto& [key, shown] : xs::PRINT_DEFAULTS) print[std::string(key)] = shown;
  out["print_defaults"] = std::move(print);
  out["meta_keys"] = texts(xs::META_KEYS);
  out["guide_meta_keys"] = texts(xs::GUIDE_META_KEYS);
  out["legacy_meta_limits"] = texts(xs::LEGACY_META_LIMITS);

  json hash = json::object();
  for (const auto& h : xs::HASH_COLUMNS) hash[std::string(h.sheet)] = texts(h.columns);
  out["hash_columns"] = std::move(hash);
  out["legacy_hash_config"] = texts(xs::LEGACY_HASH_CONFIG);
  json excluded = json::object();
  for (const auto& h : xs::LEGACY_HASH_EXCLUDED) excluded[std::string(h.sheet)] = texts(h.columns);
  out["legacy_hash_excluded"] = std::move(excluded);

  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"schema", "schema", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
