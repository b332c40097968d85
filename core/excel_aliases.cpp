/*
 * Maps the words people write for sheets, columns, settings and enumeration values to fixed keys,
 * and back to a word for display. Both adding and resolving pass the text through the same normal
 * form, so spellings that differ in case, accents or separators meet in one entry. Each table
 * keeps two maps: by_alias_ leads from the normal form to the key, display_ from key and language
 * to the word as it was written. ExcelAliases groups the tables, which start empty and are filled
 * through add.
 */
#include "core/excel_aliases.hpp"

#include <cstdio>

#include "core/excel_schema.hpp"
#include "core/text.hpp"

namespace core::excel_aliases {

namespace {

bool is_separator(char32_t c) { return c == U'-' || c == U'_' || text::is_space(c); }

// A text between quotes as an error message shows it: single quotes, or double quotes when it holds
// a single quote and no double quote; backslash, the quote and unprintable characters escaped.
std::string quoted(std::string_view s) {
  const std::u32string cps = text::decode(s);
  const bool has_single = cps.find(U'\'') != std::u32string::npos;
  const bool has_double = cps.find(U'"') != std::u32string::npos;
  const char32_t quote = has_single && !has_double ? U'"' : U'\'';
  std::string out(1, static_cast<char>(quote));
  for (const char32_t c : cps) {
    // Both characters are ASCII, so the narrowing cast loses nothing.
    if (c == quote || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == U'\n') {
      out += "\\n";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (c == U'\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += text::encode(c);
    }
  }
  out += static_cast<char>(quote);
  return out;
}

}  // namespace

std::string normalize(std::string_view input) {
  const std::u32string cps = text::decode(text::strip(text::fold_accents(input)));
  std::u32string out;
  bool in_run = false;
  for (const char32_t c : cps) {
    if (is_separator(c)) {
      in_run = true;
      continue;
    }
    // A run of separators is written as one "_" and not before the next character arrives: " Max
    // -- Gaps " ends as "max_gaps".
    if (in_run && !out.empty()) out += U'_';
    in_run = false;
    out += c;
  }
  // Runs at either end were dropped, which trims "_" at both ends.
  return text::casefold(text::encode(out));
}

std::string normalize_sheet(std::string_view input) {
  const std::string form = normalize(input);
  const std::u32string cps = text::decode(form);
  std::size_t i = 0;
  while (i < cps.size() && text::is_decimal_digit(cps[i])) ++i;
  // Drops a leading sheet number: "07 - Teachers" is "07_teachers" after normalize and becomes
  // "teachers". Without the "_" after the digits the name stays, as in "2026" or "1a".
  if (i > 0 && i < cps.size() && cps[i] == U'_') return text::encode(cps.substr(i + 1));
  return form;
}

// The base class is initialized before the members, so the message is built while the strings
// still hold their text; the moves come after.
AliasCollisionError::AliasCollisionError(std::string scope_, std::string alias_, std::string first,
                                         std::string second)
    : std::invalid_argument("Alias collision in " + scope_ + ": " + quoted(alias_) + " means both " +
                            quoted(first) + " and " + quoted(second)),
      scope(std::move(scope_)),
      alias(std::move(alias_)),
      keys(std::move(first), std::move(second)) {}

std::string AliasTable::form(std::string_view text) const {
  return for_sheets_ ? normalize_sheet(text) : normalize(text);
}

void AliasTable::add(std::string_view alias, std::string_view key, std::optional<std::string_view> language) {
  const std::string f = form(alias);
  auto it = by_alias_.find(f);
  // Tested before anything is stored, so a collision leaves the table unchanged. The same alias
  // for the same key is accepted and merely adds its language.
  if (it != by_alias_.end() && it->second.key != key)
    throw AliasCollisionError(scope_, f, it->second.key, std::string(key));
  if (it == by_alias_.end()) it = by_alias_.emplace(f, Resolved{std::string(key), {}}).first;
  if (language) {
    it->second.languages.emplace(*language);
    // try_emplace keeps the first word added for a key and language as the one to display; later
    // ones still resolve.
    display_.try_emplace({std::string(key), std::string(*language)}, std::string(alias));
  }
}

std::optional<Resolved> AliasTable::resolve(std::string_view text) const {
  const auto it = by_alias_.find(form(text));
  if (it == by_alias_.end()) return std::nullopt;
  return it->second;
}

std::string AliasTable::alias(std::string_view key, std::string_view language) const {
  // Tries the wanted language, then the fallback language; a key without a word in either is
  // returned itself.
  for (const std::string_view lang : {language, FALLBACK_LANGUAGE}) {
    const auto it = display_.find({std::string(key), std::string(lang)});
    if (it != display_.end()) return it->second;
  }
  return std::string(key);
}

std::map<std::string, std::string> AliasTable::aliases(std::string_view key) const {
  std::map<std::string, std::string> out;
  for (const auto& [pair, word] : display_)
    if (pair.first == key) out.emplace(pair.second, word);
  return out;
}

ExcelAliases::ExcelAliases() : sheets("sheets", true), config_keys("config keys") {
  // One table per sheet lets the same header mean different keys on different sheets.
  for (const std::string_view sheet : excel_schema::DATA_SHEETS)
    columns.insert(std::string(sheet), AliasTable("columns of " + std::string(sheet)));
  for (const auto& e : excel_schema::ENUMS)
    enums.insert(std::string(e.name), AliasTable("enum " + std::string(e.name)));
}

const AliasTable& ExcelAliases::enum_table(std::string_view name) const {
  const AliasTable* table = enums.find(std::string(name));
  if (!table) throw std::out_of_range("no enumeration " + std::string(name));
  return *table;
}

}  // namespace core::excel_aliases
