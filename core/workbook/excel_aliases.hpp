#pragma once
// The workbook vocabulary: per scope (sheet titles, each sheet's column headers, configuration
// keys, each enumeration's values) a table from any language's word to its schema key, compared
// in a forgiving normalised form, and from a key to its display word in a language.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/ordered_map.hpp"

namespace core::excel_aliases {

inline constexpr std::string_view FALLBACK_LANGUAGE = "en";

// The form words are compared in: compatibility decomposition, combining marks dropped, trimmed,
// every run of white space, "-" and "_" made one "_", "_" trimmed at both ends, case folded
// (" Teacher  ID " -> "teacher_id", "Año-Escolar" -> "ano_escolar").
std::string normalize(std::string_view text);
// normalize(), then a leading run of decimal digits followed by "_" removed once
// ("03 - Teachers" -> "teachers").
std::string normalize_sheet(std::string_view text);

// What a word stands for: the schema key, and the languages whose words of that form name it
// (empty for the fixed words that belong to no language).
struct Resolved {
  std::string key;
  std::set<std::string> languages;
  bool operator==(const Resolved&) const = default;
};

// One normalised word would name two keys in one table.
class AliasCollisionError : public std::invalid_argument {
 public:
  AliasCollisionError(std::string scope, std::string alias, std::string first, std::string second);
  std::string scope;
  std::string alias;
  std::pair<std::string, std::string> keys;
};

class AliasTable {
 public:
  explicit AliasTable(std::string scope = {}, bool for_sheets = false)
      : scope_(std::move(scope)), for_sheets_(for_sheets) {}

  const std::string& scope() const { return scope_; }
  bool for_sheets() const { return for_sheets_; }

  // Adds a word for a key, in a language or (nullopt) in none. The first word of a (key, language)
  // pair becomes its display word. Throws AliasCollisionError when the word's form already names
  // another key; the table is then unchanged.
  void add(std::string_view alias, std::string_view key, std::optional<std::string_view> language);
  // The entry of a written word, or nullopt.
  std::optional<Resolved> resolve(std::string_view text) const;
  // The same without a copy: the table's own entry, or null.
  const Resolved* find(std::string_view text) const;
  // The display word of a key in a language, else in "en", else the key itself.
  std::string alias(std::string_view key, std::string_view language) const;
  // Every display word of a key, by language code.
  std::map<std::string, std::string> aliases(std::string_view key) const;

 private:
  std::string form(std::string_view text) const;

  std::string scope_;
  bool for_sheets_ = false;
  std::unordered_map<std::string, Resolved> by_alias_;
  std::map<std::pair<std::string, std::string>, std::string> display_;
};

// Language code -> the parsed catalogue of that language (only its "excel" member is read here).
using Catalogs = std::map<std::string, nlohmann::ordered_json>;

// The vocabulary of all languages.
struct ExcelAliases {
  // Empty tables for every scope: sheets, the columns of each data sheet, configuration keys and
  // each enumeration.
  ExcelAliases();

  std::vector<std::string> languages;  // ascending
  AliasTable sheets;
  OrderedMap<std::string, AliasTable> columns;  // data sheet key -> its headers
  AliasTable config_keys;
  OrderedMap<std::string, AliasTable> enums;  // enumeration name -> its values
  std::map<std::string, std::string> example_prefixes;

  // The table of an enumeration; throws std::out_of_range for a name the schema lacks.
  const AliasTable& enum_table(std::string_view name) const;
  // The headers of a data sheet; throws std::out_of_range for a key that DATA_SHEETS lacks.
  const AliasTable& column_table(std::string_view sheet) const;

  // Builds the vocabulary from the "excel" members of the catalogues: per language (in code
  // order) sheet titles, column headers (sheets in DATA_SHEETS order), configuration key labels,
  // enumeration values (ENUMS order), the other words of enumeration values ("enum_words", which
  // read as their value and are never its display word) and the example prefix; then the fixed
  // boolean words in no language; then every level word also in the applies-to table. Only
  // non-empty texts under names the schema knows count; anything else is passed over. Throws
  // AliasCollisionError when one form would name two keys of one table.
  static ExcelAliases from_catalogs(const Catalogs& catalogs);

  // Whether an identifier (as its text) carries the example marker of a language: trimmed, it
  // begins with that language's example prefix exactly as written, letter case aside. A marker
  // that ends in a letter or digit must not run on into another one ("EX" marks "EX 1", not
  // "EXAM"), and a prefix without any letter or digit marks nothing. The forgiving comparison of
  // names is not used here: an identifier that merely resembles the prefix is real data.
  bool is_example_id(std::string_view id) const;
  // The example prefix of a language, else of "en", else "".
  std::string example_prefix(std::string_view language) const;
};

// The catalogues of a folder (default: the program's "i18n" folder): every "*.json" file whose
// name does not begin with "_" or ".", in file-name order, that holds a JSON object in UTF-8.
// Files that cannot be read or parsed are passed over; a missing folder gives no catalogue.
Catalogs read_catalogs(const std::optional<std::filesystem::path>& folder = std::nullopt);

// The vocabulary of the shipped catalogues, built on the first call and shared by every caller
// for the life of the process. A call that fails keeps nothing, so the next one tries again.
// Safe to call from any thread.
const ExcelAliases& load_aliases();

}  // namespace core::excel_aliases
