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

Json to_json(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          Json list = Json::array();
          for (const auto& item : v) list.push_back(item);
          return list;
        } else if constexpr (std::is_same_v<T, Date>) return v.iso();
        else return v;
      },
      value);
}

using ColumnsOf = std::function<std::vector<ColumnSpec>(std::string_view sheet)>;

std::string hash_text(const SchoolData& data, Json config, const ColumnsOf& columns_of) {
  // The canonical text of {"config": ..., sheet: [row, ...], ...}, put together from the canonical
  // texts of its parts: the same text, without building the whole document.
  std::vector<std::pair<std::string, std::string>> members;  // key -> the value's text
  members.emplace_back("config", json_text::canonical(config));
  for (const std::string_view sheet : excel_schema::TABLE_SHEETS) {
    const std::vector<ColumnSpec> columns = columns_of(sheet);
    std::vector<std::string> rows;
    with_table(data, sheet, [&](const auto& records) {
      rows.reserve(records.size());
      for (const auto& record : records) {
        Json row = Json::array();
        for (const auto& column : columns) row.push_back(to_json(entity_value(*record, column)));
        rows.push_back(json_text::canonical(row));
      }
    });
    // Rows go in the order of their texts (byte order of UTF-8 is code point order); equal rows
    // all stay.
    std::sort(rows.begin(), rows.end());
    std::string list = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i) list += ", ";
      list += rows[i];
    }
    list += ']';
    members.emplace_back(std::string(sheet), std::move(list));
  }
  // Members in the order of their keys, as a canonical object has them.
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out += ", ";
    out += json_text::canonical(Json(members[i].first));
    out += ": ";
    out += members[i].second;
  }
  out += '}';
  return out;
}

Json school_days(const SchoolConfig& config) {
  Json days = Json::array();
  for (const auto& day : config.school_days) days.push_back(day);
  return days;
}

std::string digest(const std::string& text) { return std::string(HASH_PREFIX) + digest::sha256_hex(text); }

}  // namespace

std::string input_hash_text(const SchoolData& data) {
  Json config = Json::object();
  config["school_days"] = school_days(data.config);
  return hash_text(data, std::move(config), [](std::string_view sheet) {
    const auto& spec = excel_schema::sheet(sheet);
    std::vector<ColumnSpec> out;
    for (const auto& hc : excel_schema::HASH_COLUMNS)
      if (hc.sheet == sheet)
        for (const auto key : hc.columns) out.push_back(spec.column(key));
    return out;
  });
}

std::string legacy_input_hash_text(const SchoolData& data) {
  const SchoolConfig& c = data.config;
  Json config = Json::object();
  // The identity texts as they stand: an empty one stays "" (not null).
  config["school_name"] = c.school_name;
  config["city"] = c.city;
  config["school_year"] = c.school_year;
  config["principal"] = c.principal;
  config["logo_path"] = c.logo_path.value_or("");
  config["school_days"] = school_days(c);
  return hash_text(data, std::move(config), [](std::string_view sheet) {
    std::vector<ColumnSpec> out;
    for (const auto& column : excel_schema::sheet(sheet).columns) {
      bool excluded = false;
      for (const auto& ex : excel_schema::LEGACY_HASH_EXCLUDED)
        if (ex.sheet == sheet)
          excluded = excluded || std::find(ex.columns.begin(), ex.columns.end(), column.key) != ex.columns.end();
      if (!excluded) out.push_back(column);
    }
    return out;
  });
}

std::string compute_input_hash(const SchoolData& data) { return digest(input_hash_text(data)); }
std::string legacy_input_hash(const SchoolData& data) { return digest(legacy_input_hash_text(data)); }

}  // namespace core::input_hash
