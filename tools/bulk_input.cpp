/*
 * Converts between the command line and the bulk entry core. Going in, a file becomes pasted text
 * and a sheet's columns gain the captions they may be recognised by; coming out, a guess or a set
 * of checked rows becomes JSON whose keys keep the order written here. Nothing is stored between
 * calls, but enumeration texts follow the interface language current in i18n.
 */
#include "tools/bulk_input.hpp"

#include <fstream>
#include <iterator>

#include "core/i18n/i18n.hpp"
#include "tools/dev.hpp"

namespace dev::bulk_input {

namespace {

// Tries the alternatives one by one; a value that matches none of them, such as an empty one,
// becomes null.
nlohmann::ordered_json value_json(const core::FieldValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* l = std::get_if<std::vector<std::string>>(&value)) return *l;
  return nullptr;
}

nlohmann::ordered_json reason_json(const core::bulk::Reason& reason) {
  return {{"key", reason.first}, {"params", params_json(reason.second)}};
}

}  // namespace

// Binary mode keeps line ends as they are in the file. An empty file gives an empty text, not an
// error.
std::string pasted(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

core::bulk::ShownNames shown_names(std::string_view sheet) {
  core::bulk::ShownNames out;
  const auto languages = core::i18n::available_languages();
  for (const auto column : core::bulk::columns(sheet)) {
    // Creates the entry before any caption is found, so a column without captions is still listed,
    // with no texts.
    auto& texts = out[std::string(column)];
    for (const auto& [language, name] : languages)
      for (const char* kind : {"catalog.field.", "catalog.column."}) {
        const std::string key = kind + std::string(column);
        const std::string text = core::i18n::catalog_translate(language, key);
        // A lookup that returns the key in square brackets counts as missing and is skipped. Equal
        // captions from two languages are both kept.
        if (text != "[" + key + "]") texts.push_back(text);
      }
  }
  return out;
}

// The returned function holds a reference to aliases, which must outlive it. The language is read
// at each call, so a later change of language takes effect.
core::bulk::Shown shown(const core::excel_aliases::ExcelAliases& aliases) {
  return [&aliases](std::string_view enumeration, std::string_view value) {
    if (enumeration == "level") return core::i18n::t("level." + std::string(value));
    return aliases.enum_table(enumeration).alias(value, core::i18n::current_language());
  };
}

nlohmann::ordered_json guess_json(const core::bulk::Guess& guess) {
  nlohmann::ordered_json columns = nlohmann::ordered_json::array();
  // An empty entry is kept as null, so positions in the list still match the guessed columns.
  for (const auto& c : guess.columns) columns.push_back(c ? nlohmann::ordered_json(*c) : nlohmann::ordered_json());
  return {{"columns", columns}, {"header", guess.header}};
}

nlohmann::ordered_json check_json(const core::bulk::Check& found) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const auto& row : found.rows) {
    nlohmann::ordered_json cells = nlohmann::ordered_json::object();
    for (const auto& [key, text] : row.cells) cells[key] = text;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const auto& [key, value] : row.fields) fields[key] = value_json(value);
    nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
    for (const auto& w : row.warnings) warnings.push_back(reason_json(w));
    rows.push_back({{"number", row.number},
                    {"cells", cells},
                    {"status", row.status},
                    {"reason", reason_json(row.reason)},
                    {"fields", fields},
                    {"filled", row.filled},
                    {"new_rooms", row.new_rooms},
                    {"warnings", warnings}});
  }
  return {{"rows", rows},
          {"missing_rooms", found.missing_rooms},
          {"truncated", found.truncated},
          {"counts",
           {{"new", found.count(core::bulk::NEW)},
            {"repeated", found.count(core::bulk::REPEATED)},
            {"error", found.count(core::bulk::ERROR)}}}};
}

}  // namespace dev::bulk_input
