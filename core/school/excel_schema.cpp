/*
 * Looks up entries of the constant schema tables by exact key with linear scans. The find
 * functions return null when nothing matches, while their counterparts build on them and throw
 * std::out_of_range, which suits keys the caller knows to exist. Results point into the tables
 * instead of copying entries.
 */
#include "core/school/excel_schema.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace core::excel_schema {

const ColumnSpec* SheetSpec::find_column(std::string_view k) const {
  for (const auto& c : columns)
    if (c.key == k) return &c;
  return nullptr;
}

const ColumnSpec& SheetSpec::column(std::string_view k) const {
  if (const auto* c = find_column(k)) return *c;
  throw std::out_of_range("sheet " + std::string(key) + " has no column " + std::string(k));
}

// The views own no text and stay valid only as long as the characters of the column keys they
// refer to.
std::vector<std::string_view> SheetSpec::column_keys() const {
  std::vector<std::string_view> out;
  out.reserve(columns.size());
  for (const auto& c : columns) out.push_back(c.key);
  return out;
}

// The std::equal form with both ends also compares lengths, so a sheet whose columns are merely
// the beginning of the other's is unequal; column order counts too.
bool SheetSpec::operator==(const SheetSpec& other) const {
  return key == other.key && kind == other.kind && pk == other.pk &&
         std::equal(columns.begin(), columns.end(), other.columns.begin(), other.columns.end());
}

const SheetSpec* find_sheet(std::string_view key) {
  for (const auto& s : SHEETS)
    if (s.key == key) return &s;
  return nullptr;
}

const SheetSpec& sheet(std::string_view key) {
  if (const auto* s = find_sheet(key)) return *s;
  throw std::out_of_range("no sheet " + std::string(key));
}

// An unknown name throws, so it cannot be mistaken for an enumeration without values.
std::span<const std::string_view> enum_values(std::string_view name) {
  for (const auto& e : ENUMS)
    if (e.name == name) return e.values;
  throw std::out_of_range("no enumeration " + std::string(name));
}

const ConfigKeySpec* find_config_key(std::string_view key) {
  for (const auto& k : CONFIG_KEYS)
    if (k.key == key) return &k;
  return nullptr;
}

const ConfigKeySpec& config_key(std::string_view key) {
  if (const auto* k = find_config_key(key)) return *k;
  throw std::out_of_range("no configuration key " + std::string(key));
}

}  // namespace core::excel_schema
