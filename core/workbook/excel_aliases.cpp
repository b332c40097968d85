#include "core/workbook/excel_aliases.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"

namespace core::excel_aliases {

namespace {

bool is_separator(char32_t c) { return c == U'-' || c == U'_' || text::is_space(c); }

// A text between quotes as an error message shows it: single quotes, or double quotes when it holds
// a single quote and no double quote; backslash, the quote and unprintable characters escaped.
std::string quote_text(std::string_view s) {
  const std::u32string cps = text::decode(s);
  const bool has_single = cps.find(U'\'') != std::u32string::npos;
  const bool has_double = cps.find(U'"') != std::u32string::npos;
  const char32_t quote = has_single && !has_double ? U'"' : U'\'';
  std::string out(1, static_cast<char>(quote));
  for (const char32_t c : cps) {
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

// The members of a JSON object whose values are non-empty texts, in the object's order; nothing
// for a value that is not an object (or a missing one).
std::vector<std::pair<std::string, std::string>> strings_of(const nlohmann::ordered_json* object) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!object || !object->is_object()) return out;
  for (auto it = object->begin(); it != object->end(); ++it)
    if (it->is_string() && !it->get_ref<const std::string&>().empty())
      out.emplace_back(it.key(), it->get<std::string>());
  return out;
}

const nlohmann::ordered_json* member(const nlohmann::ordered_json* object, const char* name) {
  if (!object || !object->is_object()) return nullptr;
  const auto it = object->find(name);
  return it == object->end() ? nullptr : &*it;
}

bool contains(std::span<const std::string_view> keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

namespace {

// White space among the first 128 code points, as text::is_space has it.
bool is_ascii_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }

// normalize() of a text of nothing but ASCII, where the decomposition changes nothing and case
// folding is lowering: no library call and no code points, as for most words of a sheet.
void normalize_ascii(std::string_view input, std::string& out) {
  out.clear();
  out.reserve(input.size());
  bool in_run = false;
  for (const char c : input) {
    if (c == '-' || c == '_' || is_ascii_space(static_cast<unsigned char>(c))) {
      in_run = true;
      continue;
    }
    if (in_run && !out.empty()) out += '_';
    in_run = false;
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
  }
}

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The ASCII letter that each of U+00C0..U+00FF becomes in the compared form (accent dropped, case
// folded), or 0 when it becomes anything else ("ß", "Æ", "×"); found once by those very steps.
const std::array<char, 64>& latin_letters() {
  static const std::array<char, 64> table = [] {
    std::array<char, 64> out{};
    for (char32_t c = 0xC0; c <= 0xFF; ++c) {
      const std::string folded = text::casefold(text::fold_accents(text::encode(c)));
      if (folded.size() == 1 && folded[0] >= 'a' && folded[0] <= 'z') out[c - 0xC0] = folded[0];
    }
    return out;
  }();
  return table;
}

// A text of ASCII and letters that become ASCII letters, with those letters replaced (into `out`):
// its compared form is then that of the ASCII text, as the accents go and case folding lowers
// letters one by one. False for any other text.
bool latin_as_ascii(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i];
      continue;
    }
    // U+00C0..U+00FF are 0xC3 followed by 0x80..0xBF.
    if (lead != 0xC3 || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next < 0x80 || next > 0xBF) return false;
    const char letter = latin_letters()[next - 0x80];
    if (!letter) return false;
    out += letter;
    ++i;
  }
  return true;
}

}  // namespace

std::string normalize(std::string_view input) {
  if (is_ascii(input)) {
    std::string out;
    normalize_ascii(input, out);
    return out;
  }
  thread_local std::string latin;
  if (latin_as_ascii(input, latin)) {
    std::string out;
    normalize_ascii(latin, out);
    return out;
  }
  const std::u32string cps = text::decode(text::strip_view(text::fold_accents(input)));
  std::u32string out;
  out.reserve(cps.size());
  bool in_run = false;
  for (const char32_t c : cps) {
    if (is_separator(c)) {
      in_run = true;
      continue;
    }
    if (in_run && !out.empty()) out += U'_';
    in_run = false;
    out += c;
  }
  // Runs at either end were dropped, which trims "_" at both ends.
  return text::casefold(text::encode(out));
}

std::string normalize_sheet(std::string_view input) {
  std::string form = normalize(input);
  // A form that begins with an ASCII character other than a digit has no number to remove.
  if (form.empty() || (static_cast<unsigned char>(form[0]) < 0x80 && (form[0] < '0' || form[0] > '9'))) return form;
  const std::u32string cps = text::decode(form);
  std::size_t i = 0;
  while (i < cps.size() && text::is_decimal_digit(cps[i])) ++i;
  if (i > 0 && i < cps.size() && cps[i] == U'_') return text::encode(cps.substr(i + 1));
  return form;
}

AliasCollisionError::AliasCollisionError(std::string scope_, std::string alias_, std::string first,
                                         std::string second)
    : std::invalid_argument("Alias collision in " + scope_ + ": " + quote_text(alias_) + " means both " +
                            quote_text(first) + " and " + quote_text(second)),
      scope(std::move(scope_)),
      alias(std::move(alias_)),
      keys(std::move(first), std::move(second)) {}

std::string AliasTable::form(std::string_view text) const {
  return for_sheets_ ? normalize_sheet(text) : normalize(text);
}

void AliasTable::add(std::string_view alias, std::string_view key, std::optional<std::string_view> language) {
  const std::string f = form(alias);
  auto it = by_alias_.find(f);
  if (it != by_alias_.end() && it->second.key != key)
    throw AliasCollisionError(scope_, f, it->second.key, std::string(key));
  if (it == by_alias_.end()) it = by_alias_.emplace(f, Resolved{std::string(key), {}}).first;
  if (language) {
    it->second.languages.emplace(*language);
    display_.try_emplace({std::string(key), std::string(*language)}, std::string(alias));
  }
}

std::optional<Resolved> AliasTable::resolve(std::string_view text) const {
  if (const Resolved* hit = find(text)) return *hit;
  return std::nullopt;
}

const Resolved* AliasTable::find(std::string_view text) const {
  // Words are looked up for every header, key and enumerated cell a workbook holds: the form of
  // an ASCII word (nearly all of them) is made in a buffer of the thread's, without an allocation.
  thread_local std::string buffer;
  thread_local std::string latin;
  if (!for_sheets_ && is_ascii(text)) normalize_ascii(text, buffer);
  else if (!for_sheets_ && latin_as_ascii(text, latin)) normalize_ascii(latin, buffer);
  else buffer = form(text);
  const auto it = by_alias_.find(buffer);
  return it == by_alias_.end() ? nullptr : &it->second;
}

std::string AliasTable::alias(std::string_view key, std::string_view language) const {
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
  for (const std::string_view sheet : excel_schema::DATA_SHEETS)
    columns.insert(std::string(sheet), AliasTable("columns of " + std::string(sheet)));
  for (const auto& e : excel_schema::ENUMS)
    enums.insert(std::string(e.name), AliasTable("enum " + std::string(e.name)));
}

const AliasTable& ExcelAliases::enum_table(std::string_view name) const {
  const AliasTable* table = enums.find(name);
  if (!table) throw std::out_of_range("no enumeration " + std::string(name));
  return *table;
}

const AliasTable& ExcelAliases::column_table(std::string_view sheet) const {
  const AliasTable* table = columns.find(sheet);
  if (!table) throw std::out_of_range("no data sheet " + std::string(sheet));
  return *table;
}

ExcelAliases ExcelAliases::from_catalogs(const Catalogs& catalogs) {
  namespace schema = excel_schema;
  ExcelAliases out;
  // The order of the adds decides which collision is reported; it is fixed.
  for (const auto& [language, catalog] : catalogs) {
    const nlohmann::ordered_json* excel = member(&catalog, "excel");
    if (!excel || !excel->is_object()) continue;
    out.languages.push_back(language);

    for (const auto& [key, text] : strings_of(member(excel, "sheets")))
      if (schema::find_sheet(key)) out.sheets.add(text, key, language);

    const nlohmann::ordered_json* columns = member(excel, "columns");
    for (const std::string_view sheet : schema::DATA_SHEETS) {
      const auto keys = schema::sheet(sheet).column_keys();
      for (const auto& [key, text] : strings_of(member(columns, std::string(sheet).c_str())))
        if (contains(keys, key)) out.columns.at(sheet).add(text, key, language);
    }

    for (const auto& [key, text] : strings_of(member(excel, "config_keys")))
      if (schema::find_config_key(key)) out.config_keys.add(text, key, language);

    const nlohmann::ordered_json* enums = member(excel, "enums");
    for (const auto& e : schema::ENUMS)
      for (const auto& [key, text] : strings_of(member(enums, std::string(e.name).c_str())))
        if (contains(e.values, key)) out.enums.at(e.name).add(text, key, language);
    // Other words a cell may hold for a value (the full day names beside the short ones): read,
    // never written, as each value's display word was added first.
    const nlohmann::ordered_json* enum_words = member(excel, "enum_words");
    for (const auto& e : schema::ENUMS)
      for (const auto& [key, text] : strings_of(member(enum_words, std::string(e.name).c_str())))
        if (contains(e.values, key)) out.enums.at(e.name).add(text, key, language);

    if (const auto* prefix = member(excel, "example_prefix");
        prefix && prefix->is_string() && !prefix->get_ref<const std::string&>().empty())
      out.example_prefixes[language] = prefix->get<std::string>();
  }
  // `catalogs` is ordered by code, so `languages` already is.

  AliasTable& boolean = out.enums.at("boolean");
  for (const auto& [word, key] : schema::FIXED_BOOLEANS) boolean.add(word, key, std::nullopt);

  // A cell of an applies-to column may name any level in any language.
  const AliasTable& level = out.enums.at("level");
  AliasTable& applies_to = out.enums.at("applies_to");
  std::vector<std::string_view> levels(schema::vocab::LEVEL.begin(), schema::vocab::LEVEL.end());
  std::sort(levels.begin(), levels.end());
  for (const std::string_view key : levels)
    for (const auto& [language, text] : level.aliases(key)) applies_to.add(text, key, language);
  return out;
}

bool ExcelAliases::is_example_id(std::string_view id) const {
  // The markers, trimmed and folded (each with a letter or digit), are made again only when the
  // prefixes change: a sheet asks for every one of its rows.
  struct Markers {
    std::map<std::string, std::string> prefixes;
    std::vector<std::u32string> folded;
  };
  thread_local std::optional<Markers> cached;
  if (!cached || cached->prefixes != example_prefixes) {
    cached.emplace(Markers{example_prefixes, {}});
    for (const auto& entry : example_prefixes) {
      std::u32string marker = text::decode(text::casefold(text::strip(entry.second)));
      if (std::any_of(marker.begin(), marker.end(), [](char32_t c) { return text::is_alnum(c); }))
        cached->folded.push_back(std::move(marker));
    }
  }
  if (cached->folded.empty()) return false;
  if (is_ascii(id)) {
    // Trimming and folding a text of ASCII is cutting its blanks and lowering its letters.
    while (!id.empty() && is_ascii_space(static_cast<unsigned char>(id.front()))) id.remove_prefix(1);
    while (!id.empty() && is_ascii_space(static_cast<unsigned char>(id.back()))) id.remove_suffix(1);
    const auto folded = [&](std::size_t i) {
      const char c = id[i];
      return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    };
    for (const std::u32string& marker : cached->folded) {
      if (id.size() < marker.size()) continue;
      std::size_t i = 0;
      while (i < marker.size() && folded(i) == marker[i]) ++i;
      if (i < marker.size()) continue;
      if (text::is_alnum(marker.back()) && id.size() > marker.size() && text::is_alnum(folded(marker.size()))) continue;
      return true;
    }
    return false;
  }
  const std::u32string form = text::decode(text::casefold(text::strip(id)));
  for (const std::u32string& marker : cached->folded) {
    if (form.compare(0, marker.size(), marker) != 0) continue;
    if (text::is_alnum(marker.back()) && form.size() > marker.size() && text::is_alnum(form[marker.size()])) continue;
    return true;
  }
  return false;
}

std::string ExcelAliases::example_prefix(std::string_view language) const {
  for (const std::string_view lang : {language, FALLBACK_LANGUAGE}) {
    const auto it = example_prefixes.find(std::string(lang));
    if (it != example_prefixes.end()) return it->second;
  }
  return {};
}

Catalogs read_catalogs(const std::optional<std::filesystem::path>& folder) {
  namespace fs = std::filesystem;
  const fs::path dir = folder ? *folder : i18n::i18n_dir();
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string stem = p.stem().string();
    if (p.extension() != ".json" || stem.empty() || stem.front() == '_' || stem.front() == '.') continue;
    files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  Catalogs out;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) continue;
    const std::string content = bytes.str();
    // A byte-order mark makes a file unreadable, as it does for the translation engine.
    if (!text::is_valid_utf8(content) || content.rfind("\xEF\xBB\xBF", 0) == 0) continue;
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(content, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) continue;
    out.insert_or_assign(path.stem().string(), std::move(parsed));
  }
  return out;
}

const ExcelAliases& load_aliases() {
  static std::mutex mutex;
  static std::unique_ptr<const ExcelAliases> shared;
  std::lock_guard lock(mutex);
  if (!shared) shared = std::make_unique<const ExcelAliases>(ExcelAliases::from_catalogs(read_catalogs()));
  return *shared;
}

}  // namespace core::excel_aliases
