/*
 * Reduces school data to a SHA-256 digest that does not depend on the order of records within a
 * table. hash_text produces one canonical JSON text and hands it to a sink, which either collects
 * it or feeds the hash, so the text functions show exactly what the digest functions hash. The
 * current and legacy forms share this path and differ only in the config object and the column
 * selector they pass in.
 */
#include "core/input_hash.hpp"

#include <algorithm>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/digest.hpp"
#include "core/excel_io.hpp"
#include "core/excel_schema.hpp"
#include "core/json_text.hpp"

namespace core::input_hash {

namespace {

using excel_io::entity_value;
using excel_io::with_table;
using excel_schema::ColumnSpec;
using Json = nlohmann::ordered_json;

// Appends a field's value as its canonical JSON text: null, a truth value, a number, a text, a
// list of texts, or a date's ISO text.
void append_value(std::string& out, const FieldValue& value) {
  // The type tests are exact, so a bool gives true or false and not a number. The last branch
  // takes whatever alternative is left and treats it as a list of texts; a new alternative in
  // FieldValue needs its own branch before it.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) out += "null";
        else if constexpr (std::is_same_v<T, bool>) out += v ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::int64_t>) out += std::to_string(v);
        else if constexpr (std::is_same_v<T, double>) json_text::append_float(out, v);
        else if constexpr (std::is_same_v<T, std::string>) json_text::append_string(out, v);
        else if constexpr (std::is_same_v<T, Date>) json_text::append_string(out, v.iso());
        else {
          // List items keep their order, unlike table rows, so the same items in another order
          // give another hash.
          out += '[';
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            json_text::append_string(out, v[i]);
          }
          out += ']';
        }
      },
      value);
}

using ColumnsOf = std::function<std::vector<ColumnSpec>(std::string_view sheet)>;

using Sink = std::function<void(std::string_view piece)>;

// The canonical text of {"config": ..., sheet: [row, ...], ...}, given to `put` piece by piece: the
// same text, without building the whole document or holding more than one sheet's rows.
void hash_text(const SchoolData& data, const Json& config, const ColumnsOf& columns_of, const Sink& put) {
  // Members in the order of their keys, as a canonical object has them.
  std::vector<std::string_view> keys{"config"};
  keys.insert(keys.end(), excel_schema::TABLE_SHEETS.begin(), excel_schema::TABLE_SHEETS.end());
  // Because of this sort, the order in which TABLE_SHEETS lists the sheets has no effect on the
  // hash.
  std::sort(keys.begin(), keys.end());
  put("{");
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string_view sheet = keys[k];
    std::string head = k ? ", " : "";
    json_text::append_string(head, sheet);
    head += ": ";
    put(head);
    if (sheet == "config") {
      put(json_text::canonical(config));
      continue;
    }
    // Rows hold values by position, without column names, so the order of these columns is part of
    // the hashed text. A record with a missing value, the number 3 and the text x becomes [null,
    // 3, "x"].
    const std::vector<ColumnSpec> columns = columns_of(sheet);
    std::vector<std::string> rows;
    // The lambda is generic so that one body serves the record types of all the tables. Each row
    // is completed as text before sorting, because the sort compares whole rows.
    with_table(data, sheet, [&](const auto& records) {
      rows.reserve(records.size());
      for (const auto& record : records) {
        std::string row = "[";
        for (std::size_t i = 0; i < columns.size(); ++i) {
          if (i) row += ", ";
          append_value(row, entity_value(*record, columns[i]));
        }
        row += ']';
        rows.push_back(std::move(row));
      }
    });
    // Rows go in the order of their texts (byte order of UTF-8 is code point order); equal rows
    // all stay.
    std::sort(rows.begin(), rows.end());
    // The order is that of text, not of numbers: a row [10] comes before [2]. A table without
    // records still appears, as [], so its key is present in the text either way.
    put("[");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i) put(", ");
      put(rows[i]);
    }
    put("]");
  }
  put("}");
}

std::string whole_text(const SchoolData& data, const Json& config, const ColumnsOf& columns_of) {
  std::string out;
  hash_text(data, config, columns_of, [&](std::string_view piece) { out += piece; });
  return out;
}

// Where one piece ends and the next begins does not affect the digest, only the joined text does.
// HASH_PREFIX is put in front of the hex digits afterwards and is not hashed itself.
std::string digest(const SchoolData& data, const Json& config, const ColumnsOf& columns_of) {
  digest::Sha256 sha;
  hash_text(data, config, columns_of, [&](std::string_view piece) { sha.update(piece); });
  return std::string(HASH_PREFIX) + sha.hex();
}

// Days are taken in the order the config yields them, with no sorting here.
Json school_days(const SchoolConfig& config) {
  Json days = Json::array();
  for (const auto& day : config.school_days) days.push_back(day);
  return days;
}

}  // namespace

namespace {

// Only the school days enter the config part of the current hash, so editing the school name or
// city there leaves that part unchanged.
Json current_config(const SchoolData& data) {
  Json config = Json::object();
  config["school_days"] = school_days(data.config);
  return config;
}

// Works as an allow list: a column counts only if HASH_COLUMNS names it for this sheet, in the
// order given there. For a sheet with no entry the list is empty and each record becomes [], so
// three records give [[], [], []] and only their number matters.
std::vector<ColumnSpec> current_columns(std::string_view sheet) {
  const auto& spec = excel_schema::sheet(sheet);
  std::vector<ColumnSpec> out;
  for (const auto& hc : excel_schema::HASH_COLUMNS)
    if (hc.sheet == sheet)
      for (const auto key : hc.columns) out.push_back(spec.column(key));
  return out;
}

// Unlike current_config, this also takes in the identity fields and the logo path, so changing the
// city alone changes the legacy hash.
Json legacy_config(const SchoolData& data) {
  const SchoolConfig& c = data.config;
  Json config = Json::object();
  // The identity texts as they stand: an empty one stays "" (not null).
  config["school_name"] = c.school_name;
  config["city"] = c.city;
  config["school_year"] = c.school_year;
  config["principal"] = c.principal;
  config["logo_path"] = c.logo_path.value_or("");
  config["school_days"] = school_days(c);
  return config;
}

// Works the other way round from current_columns: every schema column counts, in schema order,
// unless LEGACY_HASH_EXCLUDED names it. With columns a, b, c and b excluded, the result is a, c. A
// column newly added to the schema therefore changes the legacy hash of any sheet with records,
// unless it is excluded too.
std::vector<ColumnSpec> legacy_columns(std::string_view sheet) {
  std::vector<ColumnSpec> out;
  for (const auto& column : excel_schema::sheet(sheet).columns) {
    bool excluded = false;
    for (const auto& ex : excel_schema::LEGACY_HASH_EXCLUDED)
      if (ex.sheet == sheet)
        excluded = excluded || std::find(ex.columns.begin(), ex.columns.end(), column.key) != ex.columns.end();
    if (!excluded) out.push_back(column);
  }
  return out;
}

}  // namespace

// Must pass the same config and selector as compute_input_hash, or the text would no longer be the
// one that was hashed; the legacy pair is bound in the same way.
std::string input_hash_text(const SchoolData& data) { return whole_text(data, current_config(data), current_columns); }
std::string legacy_input_hash_text(const SchoolData& data) {
  return whole_text(data, legacy_config(data), legacy_columns);
}

std::string compute_input_hash(const SchoolData& data) { return digest(data, current_config(data), current_columns); }
std::string legacy_input_hash(const SchoolData& data) { return digest(data, legacy_config(data), legacy_columns); }

}  // namespace core::input_hash
