/*
 * Builds the display state of a school form from a project's configuration, without writing
 * anything back. The form's layout comes from static tables of groups and rows, which are
 * flattened once into one ordered list of field keys. For a whole form, the blocked reason is
 * worked out first, since it decides whether the fields are editable; then each key is looked up
 * in the schema, its stored value read and turned into text, options and a widget state. The keys
 * are views into the static tables, so those tables must never change after they are built.
 */
#include "ui/views/school_form_model.hpp"

#include <stdexcept>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"

namespace ui::views::school_form {

using core::i18n::t;
namespace schema = core::excel_schema;
namespace countries = core::countries;

const std::vector<GroupSpec>& groups() {
  static const std::vector<GroupSpec> table{
      {"identity", "school", {{{"institution_type", 2}, {"school_name", 5}}, {{"motto", 1}}}},
      {"official",
       "file-text",
       {{{"country", 2}, {"establishment_code", 2}, {"sector", 2}, {"shift", 2}},
        {{"address", 1}},
        {{"department", 1}, {"city", 1}, {"division_3", 1}},
        {{"phone", 1}, {"email", 2}, {"website", 2}}}},
      {"authorities",
       "users",
       {{{"principal", 3}, {"principal_position", 2}}, {{"vice_principal", 3}, {"vice_principal_position", 2}}}},
      {"cycle", "book-open", {{{"school_year", 1}, {"valid_from", 1}}}},
  };
  return table;
}

// Finds a group by a linear search of the static table, so the reference stays valid. An unknown
// id throws instead of returning an empty group.
const GroupSpec& group(std::string_view id) {
  for (const auto& g : groups())
    if (g.id == id) return g;
  throw std::out_of_range("no school form group " + std::string(id));
}

const Row& level_row() {
  static const Row row = [] {
    // The keys must outlive the views into them.
    static std::vector<std::string> keys;
    for (const auto level : LEVELS)
      for (const auto part : {"name", "short"}) keys.push_back("level_" + std::string(part) + "_" + std::string(level));
    Row out;
    // Runs only once keys is complete: a push_back that reallocates would leave the views already
    // taken dangling. Names and short forms alternate in keys, so even positions get 5 and odd
    // ones 2.
    for (std::size_t i = 0; i < keys.size(); ++i) out.push_back({keys[i], i % 2 == 0 ? 5 : 2});
    return out;
  }();
  return row;
}

std::string uniform_group(std::string_view group_id, std::size_t fields) {
  return std::string(group_id) + std::to_string(fields);
}

const std::vector<std::string_view>& field_keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const auto column : {LEFT, RIGHT})
      for (const auto id : column) {
        for (const auto& row : group(id).rows)
          for (const auto& field : row) out.push_back(field.key);
        // The level fields belong to no group's rows, so they are added here, straight after the
        // cycle group's own fields.
        if (id == "cycle")
          for (const auto& field : level_row()) out.push_back(field.key);
      }
    return out;
  }();
  return keys;
}

// The schema's kind is tested before the key, so an enum or date setting never reaches the
// comparison by name.
FieldKind field_kind(std::string_view key) {
  const auto& spec = schema::config_key(key);
  if (spec.kind == schema::CONFIG_ENUM) return FieldKind::CHOICE;
  if (spec.kind == schema::CONFIG_DATE) return FieldKind::DATE;
  if (key == "shift" || key == "institution_type") return FieldKind::COMBOBOX;
  return FieldKind::ENTRY;
}

std::string_view kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::CHOICE: return "choice";
    case FieldKind::DATE: return "date";
    case FieldKind::COMBOBOX: return "combobox";
    case FieldKind::ENTRY: return "entry";
  }
  return "entry";
}

// Maps a form key to its catalogue key: in "level_name_a_b" the underscores found are at 5 and 10,
// giving part "name" and level "a_b", hence "level.a_b". Any part other than "name" counts as the
// short form.
std::string level_key(std::string_view key) {
  // prefix "_" part "_" level, the level keeping its own underscores.
  const auto first = key.find('_');
  const auto second = key.find('_', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos)
    throw std::invalid_argument("not a level field: " + std::string(key));
  const auto part = key.substr(first + 1, second - first - 1);
  const auto level = key.substr(second + 1);
  return (part == "name" ? "level." : "level_short.") + std::string(level);
}

core::FieldValue value_of(const core::SchoolData* data, std::string_view key) {
  if (data == nullptr) return {};
  return core::excel_io::config_value(data->config, schema::config_key(key));
}

// Alternatives not tested here, such as the list of school days, give an empty string; days_text
// handles that list.
std::string text_of(const core::FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* date = std::get_if<core::Date>(&value)) return date->iso();
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
  return {};
}

namespace {

// The view points into the value passed in, so the caller must keep that value alive while using
// it; display holds it in a local.
std::optional<std::string_view> stored_text(const core::FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::nullopt;
}

}  // namespace

FieldDisplay display(std::string_view key, const core::SchoolData* data, bool editable) {
  FieldDisplay out;
  out.key = std::string(key);
  out.kind = field_kind(key);
  const auto& spec = schema::config_key(key);
  const core::FieldValue stored = value_of(data, key);
  const std::string choice_state = editable ? "readonly" : "disabled";
  const std::string typing_state = editable ? "normal" : "disabled";
  if (key == "country") {
    for (const auto code : countries::COUNTRY_CODES)
      out.options.push_back({std::string(code), t("country.name." + std::string(code))});
    out.value = countries::country_of(stored_text(stored));
    out.text = out.value;
    out.state = choice_state;
  } else if (spec.kind == schema::CONFIG_ENUM) {
    // An unset value reads as "", which selects this first option.
    out.options.push_back({"", t("format.empty")});
    const std::string name(*spec.enum_);
    for (const auto value : schema::enum_values(name))
      out.options.push_back({std::string(value), t("school." + name + "." + std::string(value))});
    out.value = text_of(stored);
    out.text = out.value;
    out.state = choice_state;
  } else if (spec.kind == schema::CONFIG_DATE) {
    out.text = text_of(stored);
    out.value = out.text;
    out.state = choice_state;
  } else if (key == "institution_type") {
    const auto institution = countries::institution_of(stored_text(stored));
    out.text = institution.kind == countries::OTHER ? institution.custom : t("institution." + institution.kind + ".choice");
    for (const auto kind : countries::INSTITUTIONS) out.values.push_back(t("institution." + std::string(kind) + ".choice"));
    out.values.push_back(t("institution." + std::string(countries::OTHER) + ".choice"));
    out.state = typing_state;
  } else if (key.starts_with("level_")) {
    out.text = text_of(stored);
    // A blank level field shows the catalogue's text, so a filled text here does not prove that
    // anything is stored.
    if (out.text.empty()) out.text = core::i18n::catalog_text(level_key(key));
    out.state = typing_state;
  } else {
    out.text = text_of(stored);
    if (key == "shift")
      for (const auto shift : SHIFTS) out.values.push_back(t("school.shift." + std::string(shift)));
    out.state = typing_state;
  }
  // Choices have already set value to the stored code; for the other kinds the value is the text
  // shown.
  if (out.kind != FieldKind::CHOICE) out.value = out.text;
  return out;
}

// Returns the first reason that applies. The open check must come first, because result is
// dereferenced below without a null test.
std::string blocked_reason(const core::project::Project& project) {
  if (!project.is_open()) return t("app.needs_file");
  const auto* result = project.result();
  const auto* sheet = result->source.sheets.find(std::string(core::catalog_edits::CONFIG));
  if (sheet == nullptr || !sheet->columns.contains("key") || !sheet->columns.contains("value"))
    return t("catalog.blocked_no_sheet");
  if (project.solving()) return t("export_view.blocked_solving");
  return {};
}

std::string days_text(const core::FieldValue& stored) {
  const auto* days = std::get_if<std::vector<std::string>>(&stored);
  if (days == nullptr) return {};
  std::string out;
  const std::string separator = t("assign.separator");
  // Walking DAYS instead of the stored list fixes the order, shows duplicates once and drops
  // unknown entries: a stored second, first, first day gives first, second.
  for (const auto day : core::DAYS) {
    bool found = false;
    for (const auto& d : *days) found = found || d == day;
    if (!found) continue;
    if (!out.empty()) out += separator;
    out += t("day_header." + std::string(day));
  }
  return out;
}

FormDisplay present(const core::project::Project& project) {
  FormDisplay out;
  out.blocked = blocked_reason(project);
  const bool editable = out.blocked.empty();
  const core::SchoolData* data = project.data();
  for (const auto key : field_keys()) out.fields.push_back(display(key, data, editable));
  out.days_text = days_text(value_of(data, "school_days"));
  // Depends only on an open project, so it stays true while a solver run blocks editing.
  out.days_link = project.is_open();
  out.letterhead = data != nullptr && !data->sections.empty();
  return out;
}

}  // namespace ui::views::school_form
