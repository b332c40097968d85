// Checks every catalogue that ships with the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <regex>
#include <set>

#include "core/base/text.hpp"
#include "core/catalog/bulk.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/message_format.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "tests/support/support.hpp"

namespace i18n_catalogs_test {

namespace fs = std::filesystem;
using core::i18n::Catalog;

const fs::path SHIPPED = fs::path(PELANTRO_SOURCE_DIR) / "i18n";

std::vector<fs::path> catalogue_files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".json") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<fs::path> catalogue_files() { return catalogue_files_in(SHIPPED); }

core::OrderedMap<std::string, Catalog> flat(const std::string& code) {
  return core::i18n::flatten(Catalog::parse(test_support::read_file(SHIPPED / (code + ".json"))));
}

// Whether the text formats with some value for every field (a number where the field's
// specification wants one).
bool renders(const std::string& text, const std::vector<std::string>& names) {
  for (const core::ParamValue& dummy : {core::ParamValue("x"), core::ParamValue(3), core::ParamValue(2.5)}) {
    core::Params params;
    for (const auto& n : names) params.set(n, dummy);
    try {
      core::message_format::format(text, params);
      return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

TEST(Catalogs, AreWellFormedFiles) {
  const auto files = catalogue_files();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const std::string bytes = test_support::read_file(file);
    SCOPED_TRACE(file.filename().string());
    EXPECT_TRUE(core::text::is_valid_utf8(bytes));
    EXPECT_NE(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
    const Catalog tree = Catalog::parse(bytes, nullptr, false);
    ASSERT_TRUE(tree.is_object()) << "not a JSON object";
    EXPECT_TRUE(core::i18n::is_plain_code(file.stem().string()));
    EXPECT_EQ(bytes.find('\t'), std::string::npos) << "indentation is two spaces";
    for (std::size_t pos = 0; (pos = bytes.find("\\u", pos)) != std::string::npos; pos += 2)
      EXPECT_LT(std::stoul(bytes.substr(pos + 2, 4), nullptr, 16), 0x80u) << "non-ASCII text is written raw";
    for (const auto& [key, value] : core::i18n::flatten(tree)) {
      EXPECT_TRUE(value.is_string()) << key << " is not a text";
      EXPECT_EQ(key.find(".."), std::string::npos) << key;
    }
  }
}

// A roster's count under a search tells how many rows are shown of how many ("1 of 121 teachers"),
// on every catalog screen alike.
TEST(Catalogs, EveryRosterCountTellsTheRowsShown) {
  for (const auto& file : catalogue_files()) {
    const std::string code = file.stem().string();
    int counts = 0;
    for (const auto& [key, value] : flat(code)) {
      const bool roster = key.rfind("catalog.", 0) == 0 && std::count(key.begin(), key.end(), '.') == 2 &&
                          (key.ends_with(".count_one") || key.ends_with(".count_other"));
      if (!roster) continue;
      ++counts;
      EXPECT_NE(value.get<std::string>().find("{shown}"), std::string::npos) << code << " " << key;
    }
    EXPECT_GE(counts, 8) << code << ": the four rosters' counts";
  }
}

TEST(Catalogs, EveryTextHasWellFormedNamedPlaceholders) {
  std::set<std::string> forms;
  for (auto f : core::i18n::INSTITUTION_FORMS) forms.insert("inst_" + std::string(f));
  for (const auto& file : catalogue_files()) {
    const std::string code = file.stem().string();
    for (const auto& [key, value] : flat(code)) {
      if (!value.is_string()) continue;
      const std::string text = value.get<std::string>();
      std::vector<std::string> names;
      try {
        names = core::message_format::field_names(text);
      } catch (const core::message_format::FormatError& e) {
        ADD_FAILURE() << code << " " << key << ": " << e.what();
        continue;
      }
      for (const auto& n : names) {
        EXPECT_FALSE(n.empty() || std::all_of(n.begin(), n.end(), ::isdigit)) << code << " " << key << ": positional field";
        if (n.rfind("inst_", 0) == 0) {
          EXPECT_TRUE(forms.count(n)) << code << " " << key << ": " << n;
        }
      }
      EXPECT_TRUE(renders(text, names)) << code << " " << key << ": " << text;
    }
  }
}

TEST(Catalogs, OtherLanguagesAddNoKeysAndNoParametersOfTheirOwn) {
  const auto en = flat("en");
  for (const auto& file : catalogue_files()) {
    const std::string code = file.stem().string();
    if (code == "en") continue;
    for (const auto& [key, value] : flat(code)) {
      const Catalog* english = en.find(key);
      if (!english) {
        ADD_FAILURE() << code << " has " << key << ", which en lacks";
        continue;
      }
      if (!value.is_string() || !english->is_string()) continue;
      // A parameter that the English text does not use is one that callers do not pass.
      const auto theirs = core::message_format::field_names(value.get<std::string>());
      const auto ours = core::message_format::field_names(english->get<std::string>());
      for (const auto& n : theirs)
        EXPECT_TRUE(std::find(ours.begin(), ours.end(), n) != ours.end())
            << code << " " << key << " uses {" << n << "}";
    }
  }
  // Plural texts come in pairs; a few keys merely end in "_other" ("load another workbook").
  const std::set<std::string> not_plural{"dashboard.steps.load_other"};
  for (const auto& [key, value] : en) {
    if (not_plural.count(key)) continue;
    const auto ends = [&key = key](const std::string& s) { return key.size() > s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0; };
    if (ends("_one")) {
      EXPECT_TRUE(en.contains(key.substr(0, key.size() - 4) + "_other")) << key;
    }
    if (ends("_other")) {
      EXPECT_TRUE(en.contains(key.substr(0, key.size() - 6) + "_one")) << key;
    }
  }
}

// The keys the program renders through `tn`, read from its sources (the literal first argument of
// every call; keys built at run time are left to the rule on texts below).
std::set<std::string> counted_keys() {
  std::set<std::string> keys;
  for (const char* folder : {"core", "ui", "tools"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(PELANTRO_SOURCE_DIR) / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".hpp") continue;
      const std::string code = test_support::read_file(entry.path());
      for (std::size_t at = 0; (at = code.find("tn(", at)) != std::string::npos; at += 3) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        std::size_t open = at + 3;
        while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open]))) ++open;
        if (open >= code.size() || code[open] != '"') continue;
        const std::size_t close = code.find('"', open + 1);
        const std::string key = code.substr(open + 1, close - open - 1);
        if (close + 1 < code.size() && code[close + 1] == ',' && !key.empty() && key.back() != '.' && key.back() != '_')
          keys.insert(key);
      }
    }
  return keys;
}

// The words after a field, up to two: "{count} free periods." gives "free" and "periods".
std::vector<std::string> words_after(const std::string& text, std::size_t at) {
  std::vector<std::string> out;
  while (out.size() < 2 && at < text.size() && text[at] == ' ') {
    const std::size_t start = at + 1;
    const std::size_t end = std::min(text.find_first_of(" .,;:()\u00ab\u00bb{}!?", start), text.size());
    if (end == start) break;
    out.push_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

// The nouns a language counts, from its plural pairs: the first word after {count} that the two
// forms write differently ("block" and "blocks", "sección" and "secciones").
std::set<std::string> counted_nouns(const core::OrderedMap<std::string, Catalog>& texts) {
  std::set<std::string> out;
  for (const auto& [key, value] : texts) {
    if (!key.ends_with("_one") || !value.is_string()) continue;
    const Catalog* other = texts.find(key.substr(0, key.size() - 4) + "_other");
    if (!other || !other->is_string()) continue;
    const std::string one = value.get<std::string>(), many = other->get<std::string>();
    // The count as it is written, grouped ("{count:,}") or not.
    const auto count_end = [](const std::string& text) {
      const std::size_t at = text.find("{count");
      if (at == std::string::npos || (text[at + 6] != '}' && text[at + 6] != ':')) return std::string::npos;
      return text.find('}', at) + 1;
    };
    const std::size_t a = count_end(one), b = count_end(many);
    if (a == std::string::npos || b == std::string::npos) continue;
    const auto x = words_after(one, a), y = words_after(many, b);
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
      if (x[i] == y[i]) continue;
      // "is" and "are", "a" and "an" agree with a count, but count nothing.
      if (std::max(x[i].size(), y[i].size()) > 3) out.insert({x[i], y[i]});
      break;
    }
  }
  return out;
}

// Everything wrong with the counted texts of the catalogues in a folder, each naming its language
// and key: a key rendered with a count that lacks a plural form, a plural text whose pair is
// missing in a language, and a text that puts a count before a word without being a plural form.
// A count is any number a text counts with: a field named as one ({count}, {periods}…), or any
// field followed by a noun the language counts, at once or after one word ("{load} weekly
// periods"); a number that is the whole of a part ("{placed} of {total} blocks", "{used} /
// {available} periods") counts nothing.
std::vector<std::string> plural_problems(const fs::path& folder, const std::set<std::string>& counted) {
  std::vector<std::string> problems;
  const auto read = [&](const fs::path& file) {
    return core::i18n::flatten(Catalog::parse(test_support::read_file(file)));
  };
  const auto en = read(folder / "en.json");
  const auto ends = [](const std::string& key, std::string_view tail) {
    return key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
  };
  std::set<std::string> bases = counted;
  for (const auto& [key, value] : en) {
    if (key == "dashboard.steps.load_other") continue;  // "load another", no plural
    if (ends(key, "_one")) bases.insert(key.substr(0, key.size() - 4));
    if (ends(key, "_other")) bases.insert(key.substr(0, key.size() - 6));
  }
  // A number before a word is a count of that word ("3 errors"); "3 of 5" and "3 PDF" are not.
  const std::set<std::string> counts{"count", "errors", "warnings", "infos", "gaps", "periods"};
  const std::set<std::string> second_counts{"count", "gaps", "maximum", "minimum", "periods", "free", "capacity", "groups"};
  const std::set<std::string> not_counted{"of", "de", "in", "en"};
  // Words between a field and a noun that say the field is no count of it ("{max} a timetable").
  const std::set<std::string> determiners{"a", "an", "the", "another", "un", "una", "el", "la", "los", "las", "otro",
                                          "otra", "sin", "and", "y"};
  for (const auto& file : catalogue_files_in(folder)) {
    const std::string code = file.stem().string();
    const auto texts = read(file);
    const std::set<std::string> nouns = counted_nouns(texts);
    // An English adjective stands between a count and its noun ("weekly periods"); a Spanish one
    // follows the noun.
    const bool english = code == "en";
    for (const auto& base : bases)
      for (const char* form : {"_one", "_other"})
        if (!texts.contains(base + form)) problems.push_back(code + ": " + base + form + " is missing");
    for (const auto& [key, value] : texts) {
      if (!value.is_string()) continue;
      const std::string text = value.get<std::string>();
      const bool plural = ends(key, "_one") || ends(key, "_other");
      // A plural form agrees with one count ({count}, or {gaps} where it has no {count}); a second
      // number in it must not count a word, which would take the form of the first.
      const std::string own =
          text.find("{count}") != std::string::npos || text.find("{count:") != std::string::npos ? "count" : "gaps";
      for (std::size_t open = 0; (open = text.find('{', open)) != std::string::npos; ++open) {
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        const std::string field = text.substr(open + 1, close - open - 1);
        const std::string name = field.substr(0, field.find(':'));
        if (name.empty() || (plural && name == own)) continue;
        // "of {total} blocks", "of its {placed} placements": the whole a part is of.
        const std::string before = text.substr(open >= 8 ? open - 8 : 0, open >= 8 ? 8 : open);
        if (before.ends_with("of ") || before.ends_with("de ") || before.ends_with("of its ") ||
            before.ends_with("de sus ") || before.ends_with("/ "))
          continue;
        const auto next = words_after(text, close + 1);
        if (next.empty() || !std::islower(static_cast<unsigned char>(next[0][0])) || not_counted.contains(next[0]))
          continue;
        std::string noun;
        if (nouns.contains(next[0]))
          noun = next[0];
        else if (english && next.size() > 1 && nouns.contains(next[1]) && !determiners.contains(next[0]))
          noun = next[1];
        const std::size_t word_end = close + 1 + 1 + next[0].size();
        if (plural) {
          const bool abbreviation = next[0].size() <= 2 || (word_end < text.size() && text[word_end] == '.');
          if (noun.empty() && second_counts.contains(name) && !abbreviation) noun = next[0];
          if (!noun.empty())
            problems.push_back(code + ": " + key + " counts {" + name + "} " + noun + " by the form of {" + own + "}");
          continue;
        }
        if (noun.empty() && counts.contains(name) && next[0] != "and" && next[0] != "y") noun = next[0];
        if (!noun.empty()) problems.push_back(code + ": " + key + " counts {" + name + "} " + noun + " without plural forms");
      }
    }
  }
  return problems;
}

TEST(Catalogs, EveryCountedTextHasBothPluralFormsInEveryLanguage) {
  const auto counted = counted_keys();
  EXPECT_TRUE(counted.count("export_view.print_opened")) << "the scan of the sources finds the counted keys";
  for (const auto& problem : plural_problems(SHIPPED, counted)) ADD_FAILURE() << problem;

  // The check names the key of a plural form a language lost, and a count used without one.
  test_support::TempDir dir;
  for (const auto& file : catalogue_files()) fs::copy_file(file, dir / file.filename().string());
  Catalog es = Catalog::parse(test_support::read_file(dir / "es.json"));
  es["export_view"].erase("print_opened_one");
  test_support::write_file(dir / "es.json", es.dump(2));
  EXPECT_EQ(plural_problems(dir.path(), counted), std::vector<std::string>{"es: export_view.print_opened_one is missing"});
  Catalog en = Catalog::parse(test_support::read_file(dir / "en.json"));
  en["log"]["unplaced"] = "{count} blocks left";
  test_support::write_file(dir / "en.json", en.dump(2));
  EXPECT_EQ(plural_problems(dir.path(), {"log.unplaced"}),
            (std::vector<std::string>{"en: log.unplaced_one is missing", "en: log.unplaced_other is missing",
                                      "en: log.unplaced counts {count} blocks without plural forms",
                                      "es: export_view.print_opened_one is missing", "es: log.unplaced_one is missing",
                                      "es: log.unplaced_other is missing"}));

  // A text with two counts whose second count takes the words of the first: "1 free period; at most
  // 2 is allowed" and "2 free periods; at most 1 are allowed".
  en = Catalog::parse(test_support::read_file(SHIPPED / "en.json"));
  en["warning"]["gap_conflict_other"] = "{gaps} free periods on {day}; at most {maximum} are allowed.";
  en["catalog"]["subjects"]["demand_one"] = "{count} section · {periods} periods";
  test_support::write_file(dir / "en.json", en.dump(2));
  EXPECT_EQ(plural_problems(dir.path(), counted),
            (std::vector<std::string>{"en: catalog.subjects.demand_one counts {periods} periods by the form of {count}",
                                      "en: warning.gap_conflict_other counts {maximum} are by the form of {gaps}",
                                      "es: export_view.print_opened_one is missing"}));

  // A number of periods is a count too: without its two forms it reads "1 periods".
  en = Catalog::parse(test_support::read_file(SHIPPED / "en.json"));
  en["log"]["no_conflicts"] = "{periods} periods without conflicts";
  test_support::write_file(dir / "en.json", en.dump(2));
  EXPECT_EQ(plural_problems(dir.path(), counted),
            (std::vector<std::string>{"en: log.no_conflicts counts {periods} periods without plural forms",
                                      "es: export_view.print_opened_one is missing"}));

  // So is any number before a noun the language counts, whatever the field's name, also behind
  // one word ("1 weekly periods"), while the whole a part is of ("1 of 1 blocks placed") and a
  // name before its own words ("{max} a timetable can hold") are no counts.
  en = Catalog::parse(test_support::read_file(SHIPPED / "en.json"));
  en["log"]["no_conflicts"] = "Planned: {assigned} periods a week";
  en["log"]["no_timetable"] = "{teacher} gives {load} weekly periods.";
  en["log"]["blocks_placed"] = "{placed} of {total} blocks placed, more than the {max} a timetable can hold";
  test_support::write_file(dir / "en.json", en.dump(2));
  EXPECT_EQ(plural_problems(dir.path(), counted),
            (std::vector<std::string>{"en: log.no_timetable counts {load} periods without plural forms",
                                      "en: log.no_conflicts counts {assigned} periods without plural forms",
                                      "es: export_view.print_opened_one is missing"}));
}

TEST(Catalogs, EnglishHasTheFoundationsKeys) {
  std::vector<std::string> keys = {"_meta.language_name", "app.window_title", "error.unexpected", "format.date",
                                   "legal.updated", "legal.copyright", "institution.other.choice"};
  for (const char* level : {"preprimary", "primary", "lower_secondary", "upper_secondary"}) {
    keys.push_back(std::string("level.") + level);
    keys.push_back(std::string("level_short.") + level);
  }
  for (const char* kind : {"school", "colegio", "institute", "lyceum", "center", "academy", "complex", "other"}) {
    for (auto form : core::i18n::INSTITUTION_FORMS) keys.push_back("institution." + std::string(kind) + "." + std::string(form));
    if (std::string(kind) != "other") {
      keys.push_back("institution." + std::string(kind) + ".stored");
      keys.push_back("institution." + std::string(kind) + ".choice");
    }
  }
  for (const char* c : {"gt", "sv", "hn", "ni", "mx", "cr", "pa", "co", "ec", "pe", "bo", "cl", "ar", "do", "es", "us",
                        "br", "custom"})
    keys.push_back(std::string("country.name.") + c);
  for (const char* d : {"department", "municipality", "state", "province", "canton", "district", "corregimiento",
                        "parish", "region", "commune", "locality", "community", "county", "city"})
    keys.push_back(std::string("country.division.") + d);
  for (const char* c : {"mineduc", "cct", "dane", "amie", "modular", "sie", "rbd", "cue", "centre", "nces", "inep", "official"})
    keys.push_back(std::string("country.code.") + c);
  for (int n = 1; n <= 3; ++n) keys.push_back("country.custom_level_" + std::to_string(n));
  for (const char* doc : {"terms", "privacy"})
    for (const char* part : {"title", "intro", "section.1.title", "section.1.text"})
      keys.push_back(std::string("legal.") + doc + "." + part);

  const auto en = flat("en");
  for (const auto& key : keys) {
    const Catalog* v = en.find(key);
    EXPECT_TRUE(v && v->is_string() && !v->get<std::string>().empty()) << key;
  }
}

// Everything wrong with the workbook vocabulary of the catalogues in a folder: a word that names
// two keys of one table, a language that lacks a word, a sheet title that spreadsheets refuse, a
// listed value that would split a list cell, a language without an example prefix.
std::vector<std::string> vocabulary_problems(const fs::path& folder) {
  namespace xa = core::excel_aliases;
  namespace schema = core::excel_schema;
  std::vector<std::string> problems;
  std::optional<xa::ExcelAliases> built;
  try {
    built = xa::ExcelAliases::from_catalogs(xa::read_catalogs(folder));
  } catch (const xa::AliasCollisionError& e) {
    return {e.what()};
  }
  const xa::ExcelAliases& a = *built;
  const auto lacks = [&](const xa::AliasTable& table, std::string_view key, const std::string& lang) {
    if (!table.aliases(key).count(lang)) problems.push_back(lang + ": no word for " + std::string(key) + " in " + table.scope());
  };
  for (const std::string& lang : a.languages) {
    for (const auto& sheet : schema::SHEETS) {
      lacks(a.sheets, sheet.key, lang);
      const std::string title = a.sheets.alias(sheet.key, lang);
      if (core::text::length(title) > 31 || title.find_first_of("[]:*?/\\") != std::string::npos ||
          title.front() == '\'' || title.back() == '\'' || title.front() == '_')
        problems.push_back(lang + ": sheet title not allowed: " + title);
    }
    for (const auto key : schema::DATA_SHEETS)
      for (const auto column : schema::sheet(key).column_keys()) lacks(a.column_table(key), column, lang);
    for (const auto& spec : schema::CONFIG_KEYS) lacks(a.config_keys, spec.key, lang);
    for (const auto& e : schema::ENUMS)
      for (const auto value : e.values) {
        lacks(a.enum_table(e.name), value, lang);
        // Lists of levels and days are written joined by "," and read split at "," and ";".
        const std::string word = a.enum_table(e.name).alias(value, lang);
        if (word.find_first_of(",;\"") != std::string::npos) problems.push_back(lang + ": list value with , ; or \": " + word);
      }
    if (core::excel_aliases::normalize(a.example_prefix(lang)).empty() || !a.example_prefixes.count(lang))
      problems.push_back(lang + ": no example prefix");
  }
  // The solved grid stores day keys and reads them back through the day words.
  for (const auto day : core::DAYS)
    if (const auto hit = a.enum_table("day").resolve(day); !hit || hit->key != day)
      problems.push_back("the day key " + std::string(day) + " is not a day word");
  return problems;
}

TEST(Catalogs, WorkbookVocabularyIsCompleteAndUnambiguous) {
  for (const auto& problem : vocabulary_problems(SHIPPED)) ADD_FAILURE() << problem;
  const auto languages = core::excel_aliases::ExcelAliases::from_catalogs(core::excel_aliases::read_catalogs(SHIPPED)).languages;
  for (const auto& file : catalogue_files())
    EXPECT_TRUE(std::find(languages.begin(), languages.end(), file.stem().string()) != languages.end())
        << file.filename() << " has no workbook vocabulary";
}

TEST(Catalogs, VocabularyCheckNamesBothKeysOfACollision) {
  test_support::TempDir dir;
  for (const auto& file : catalogue_files()) fs::copy_file(file, dir / file.filename().string());
  Catalog es = Catalog::parse(test_support::read_file(dir / "es.json"));
  const Catalog en = Catalog::parse(test_support::read_file(dir / "en.json"));
  es["excel"]["sheets"]["subjects"] = en["excel"]["sheets"]["teachers"];
  test_support::write_file(dir / "es.json", es.dump(2));
  const auto problems = vocabulary_problems(dir.path());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("'teachers' and 'subjects'"), std::string::npos) << problems[0];
}

TEST(Catalogs, EnglishHasTheWorkbookTexts) {
  std::vector<std::string> keys = {"template.readme.title", "template.readme.intro", "template.readme.examples_note",
                                   "template.readme.languages_note", "template.error.open_project",
                                   "assets.not_an_image"};
  for (int step = 1; step <= 5; ++step) keys.push_back("template.readme.step_" + std::to_string(step));
  for (const char* name : {"period_label", "teacher_name", "subject_math", "subject_science", "room_standard",
                           "room_lab", "grade_name", "reason_meeting", "reason_maintenance"})
    keys.push_back(std::string("template.example.") + name);
  const auto en = flat("en");
  for (const auto& key : keys) {
    const Catalog* v = en.find(key);
    EXPECT_TRUE(v && v->is_string() && !v->get<std::string>().empty()) << key;
  }
  // The texts that number or name something use the parameter they are given.
  for (const auto& [key, field] : std::vector<std::pair<std::string, std::string>>{
           {"template.example.period_label", "number"}, {"template.example.teacher_name", "number"},
           {"template.readme.examples_note", "prefix"}}) {
    const auto names = core::message_format::field_names(en.find(key)->get<std::string>());
    EXPECT_TRUE(std::find(names.begin(), names.end(), field) != names.end()) << key;
  }
}

// A pasted header row names its columns by their field and column texts in any language, so within
// one language no two paste columns of a sheet may share a text (as the paste compares them).
TEST(Catalogs, PasteColumnsOfASheetHaveTextsOfTheirOwn) {
  const auto en = flat("en");
  for (const fs::path& file : catalogue_files()) {
    const auto texts = flat(file.stem().string());
    for (const std::string_view sheet : {"subjects", "rooms", "teachers", "sections", "plan"}) {
      std::map<std::string, std::string> owner;
      for (const std::string_view column : core::bulk::columns(sheet)) {
        for (const char* group : {"catalog.field.", "catalog.column."}) {
          const std::string key = group + std::string(column);
          const Catalog* v = texts.find(key);
          if (!v) v = en.find(key);
          ASSERT_TRUE(v && v->is_string()) << file.stem() << ": " << key;
          const std::string folded = core::bulk::fold(v->get<std::string>());
          const auto [it, fresh] = owner.emplace(folded, std::string(column));
          EXPECT_TRUE(fresh || it->second == column)
              << file.stem() << ", " << sheet << ": \"" << v->get<std::string>() << "\" names both " << it->second
              << " and " << column;
        }
      }
    }
  }
}

// The reasons a catalog screen gives for refusing edits: an empty one would read as "nothing
// blocks", so every shipped language has a text for each.
TEST(Catalogs, EveryLanguageSaysWhyEditingIsBlocked) {
  for (const fs::path& file : catalogue_files()) {
    const auto texts = flat(file.stem().string());
    for (const char* key : {"app.needs_file", "catalog.blocked_no_sheet", "export_view.blocked_solving"}) {
      const Catalog* v = texts.find(key);
      EXPECT_TRUE(v && v->is_string() && !v->get<std::string>().empty()) << file.stem() << ": " << key;
    }
  }
}

// The words the glossary beside the catalogues rules out, by language: its last two columns.
std::map<std::string, std::vector<std::string>> ruled_out(const fs::path& glossary) {
  std::map<std::string, std::vector<std::string>> out;
  const std::string text = test_support::read_file(glossary);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("| ", 0) != 0 || line.find('`') == std::string::npos) continue;
    std::vector<std::string> cells;
    for (std::size_t from = 1, bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
      cells.push_back(line.substr(from, bar - from));
    if (cells.size() != 6) continue;
    for (const auto& [column, code] : {std::pair{4, "en"}, std::pair{5, "es"}}) {
      const std::string& cell = cells[static_cast<std::size_t>(column)];
      for (std::size_t open = 0; (open = cell.find('`', open)) != std::string::npos;) {
        const std::size_t close = cell.find('`', open + 1);
        out[code].push_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
      }
    }
  }
  return out;
}

// A word in both numbers: itself and the forms its other number may take (in Spanish "-ión" and
// "-iones", a vowel and "s", a consonant and "es"; in English "s" and "es"). Short and function
// words stay as they are; a form that is no word at all matches nothing and does no harm.
std::set<std::string> numbers(const std::string& word, const std::string& code) {
  static const std::set<std::string> FUNCTION_WORDS{"de", "del", "la", "las", "el", "los", "por", "y",
                                                    "a", "en", "the", "of", "an", "and"};
  std::set<std::string> out{word};
  if (word.size() < 3 || FUNCTION_WORDS.contains(word)) return out;
  const auto ends = [&word](std::string_view tail) { return word.ends_with(tail); };
  const auto cut = [&word](std::size_t n) { return word.substr(0, word.size() - n); };
  if (code == "es") {
    if (ends("iones")) out.insert(cut(5) + "ión");
    if (ends("ión")) out.insert(cut(3) + "iones");
    if (ends("es")) out.insert(cut(2));
    const bool vowel = std::string_view("aeiou").find(word.back()) != std::string_view::npos || ends("á") ||
                       ends("é") || ends("í") || ends("ó") || ends("ú");
    if (ends("s"))
      out.insert(cut(1));
    else
      out.insert(word + (vowel ? "s" : "es"));
  } else {
    if (ends("es")) out.insert(cut(2));
    if (ends("s") && !ends("ss"))
      out.insert(cut(1));
    else
      out.insert(word + (ends("s") || ends("x") || ends("ch") || ends("sh") ? "es" : "s"));
  }
  return out;
}

// A ruled-out phrase in every mix of the numbers of its words.
std::set<std::string> forms(const std::string& phrase, const std::string& code) {
  std::set<std::string> out{""};
  std::size_t from = 0;
  while (from <= phrase.size()) {
    const std::size_t space = std::min(phrase.find(' ', from), phrase.size());
    std::set<std::string> longer;
    for (const std::string& head : out)
      for (const std::string& word : numbers(phrase.substr(from, space - from), code))
        longer.insert(head.empty() ? word : head + " " + word);
    out = std::move(longer);
    from = space + 1;
  }
  return out;
}

// The key groups whose texts workbooks and their templates store (files keep their form), the
// help search keywords, which keep synonyms, and the kinds of institution a school chooses to be
// called by: the glossary leaves them alone.
constexpr std::array<std::string_view, 6> KEPT_AS_STORED{"help.keywords.", "excel.", "template.", "demo_content.",
                                                         "base_file.sheet.", "institution."};

// Each text of a catalogue folder that holds a word the glossary rules out for its language, in
// either number, as "code: key has 'form'"; whole words, case ignored, parameters left out.
std::vector<std::string> ruled_out_words(const fs::path& folder, const fs::path& glossary) {
  std::vector<std::string> found;
  const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80) != 0; };
  for (const auto& [code, words] : ruled_out(glossary)) {
    std::vector<std::string> wanted;
    for (const std::string& word : words)
      for (const std::string& form : forms(core::text::casefold(word), code)) wanted.push_back(form);
    const auto texts = core::i18n::flatten(Catalog::parse(test_support::read_file(folder / (code + ".json"))));
    for (const auto& [key, value] : texts) {
      if (!value.is_string()) continue;
      if (std::any_of(KEPT_AS_STORED.begin(), KEPT_AS_STORED.end(), [&k = key](auto group) { return k.starts_with(group); }))
        continue;
      // A parameter's name is no text of the catalogue.
      std::string text = core::text::casefold(value.get<std::string>());
      for (std::size_t open; (open = text.find('{')) != std::string::npos;) {
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        text.replace(open, close - open + 1, " ");
      }
      const auto hit = std::find_if(wanted.begin(), wanted.end(), [&](const std::string& form) {
        for (std::size_t at = 0; (at = text.find(form, at)) != std::string::npos; ++at) {
          const std::size_t after = at + form.size();
          if ((at == 0 || !letter(text[at - 1])) && (after == text.size() || !letter(text[after]))) return true;
        }
        return false;
      });
      if (hit != wanted.end()) found.push_back(code + ": " + key + " has '" + *hit + "'");
    }
  }
  return found;
}

TEST(Catalogs, FollowTheGlossary) {
  const fs::path glossary = SHIPPED / "GLOSSARY.md";
  const auto words = ruled_out(glossary);
  ASSERT_TRUE(words.contains("en") && words.contains("es"));
  for (const auto& [code, word] : std::vector<std::pair<std::string, std::string>>{
           {"es", "recreo"}, {"es", "horas de contrato"}, {"es", "horas semanales"}, {"es", "bandeja"},
           {"es", "lección"}, {"es", "profesor"}, {"es", "etapa"}, {"es", "grado"}, {"es", "aula propia"},
           {"es", "escuelas de demostración"}, {"en", "stage"}, {"en", "tutor"}, {"en", "import audit"},
           // One word for the import check, the gap, the period and its forms, the new timetable, the
           // school year, the school, the warning, the shift and the placed blocks.
           {"es", "auditoría"}, {"es", "auditar"}, {"en", "audit"}, {"es", "hora libre"}, {"es", "hora de clase"},
           {"es", "horas por semana"}, {"es", "agregar hora"}, {"es", "hora simple"}, {"es", "hora doble"},
           {"es", "nuevo horario"}, {"es", "ciclo lectivo"}, {"es", "año escolar"}, {"es", "el centro"},
           {"es", "advertencia"}, {"es", "doble jornada"}, {"es", "clase ubicada"}, {"en", "lessons placed"},
           {"en", "without lessons"}, {"en", "have no lesson"},
           // An open period is no gap; a teacher without classes, the blocks on the shelf.
           {"en", "free teaching periods"}, {"es", "periodos lectivos libres"}, {"en", "teaches no lesson"},
           {"en", "unplaced lessons"}})
    EXPECT_NE(std::find(words.at(code).begin(), words.at(code).end(), word), words.at(code).end()) << code << ": " << word;
  for (const auto& problem : ruled_out_words(SHIPPED, glossary)) ADD_FAILURE() << problem;

  // A variant put back is named with its key: in another case, beside an accent, in its other
  // number (the glossary lists only one), in a phrase whose words change number together, and in
  // either catalogue. A word that merely contains a ruled-out one, a parameter's name and a text
  // that workbooks store are left alone.
  test_support::TempDir dir;
  for (const auto& file : catalogue_files()) fs::copy_file(file, dir / file.filename().string());
  Catalog es = Catalog::parse(test_support::read_file(dir / "es.json"));
  es["catalog"]["classrooms"]["first"] = "Aún no hay aulas. Añada las Salas donde se dan las clases.";
  es["school_day"]["label"]["break"] = "Recreo";
  es["school_day"]["label"]["lunch"] = "Salazón";
  es["activity"]["demo_opened"] = "Se abrió la Escuela de demostración {name}";
  es["matrix"]["row_tip"]["contract"] = "Hora de contrato: {hours}";
  es["classes"]["lose_title"] = "Hay lecciones que salen del horario";
  es["classes"]["form_tip"] = "Cada periodo es una lección.";
  es["matrix"]["row_tip"]["homeroom"] = "Aulas propias: {name}";
  es["guide"]["step"]["save"]["text"] = "Guarde {grado} el libro.";
  es["excel"]["columns"]["sections"]["grade_name"] = "Grado";
  es["audit_view"]["button"]["rerun"] = "Auditar de nuevo";
  es["warning"]["gaps_within_other"] = "{gaps} horas libres el {day}.";
  es["institution"]["center"]["all"] = "todo el centro educativo";
  test_support::write_file(dir / "es.json", es.dump(2));
  Catalog en = Catalog::parse(test_support::read_file(dir / "en.json"));
  en["catalog"]["column"]["level"] = "Stages";
  en["dashboard"]["steps"]["review_tip"] = "Open the Import Audits";
  en["dashboard"]["kpi"]["lessons"]["title"] = "Lessons placed";
  test_support::write_file(dir / "en.json", en.dump(2));
  const auto found = ruled_out_words(dir.path(), glossary);
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
            (std::set<std::string>{"en: catalog.column.level has 'stages'",
                                   "en: dashboard.steps.review_tip has 'import audits'",
                                   "es: school_day.label.break has 'recreo'",
                                   "es: catalog.classrooms.first has 'salas'",
                                   "es: activity.demo_opened has 'escuela de demostración'",
                                   "es: matrix.row_tip.contract has 'hora de contrato'",
                                   "es: classes.lose_title has 'lecciones'",
                                   "es: classes.form_tip has 'lección'",
                                   "es: matrix.row_tip.homeroom has 'aulas propias'",
                                   "es: audit_view.button.rerun has 'auditar'",
                                   "es: warning.gaps_within_other has 'horas libres'",
                                   "en: dashboard.kpi.lessons.title has 'lessons placed'"}));
  EXPECT_EQ(found.size(), 12u) << "each text named once";
}

// Spanish texts quote with «…» only, and write no decimal point of their own: a number they show
// takes the language's decimal mark.
TEST(Catalogs, SpanishQuotesOneWayAndWritesDecimalsWithAComma) {
  const auto texts = core::i18n::flatten(Catalog::parse(test_support::read_file(SHIPPED / "es.json")));
  for (const auto& [key, value] : texts) {
    if (!value.is_string()) continue;
    if (std::any_of(KEPT_AS_STORED.begin(), KEPT_AS_STORED.end(), [&k = key](auto group) { return k.starts_with(group); }))
      continue;
    const std::string text = value.get<std::string>();
    EXPECT_EQ(text.find('"'), std::string::npos) << key << ": " << text;
    for (const char* curly : {"\u201c", "\u201d"}) EXPECT_EQ(text.find(curly), std::string::npos) << key << ": " << text;
  }
  const auto es = flat("es");
  const Catalog* mark = es.find("format.decimal_mark");
  ASSERT_TRUE(mark && mark->is_string());
  EXPECT_EQ(mark->get<std::string>(), ",");
  core::i18n::set_language("es");
  EXPECT_EQ(core::i18n::decimal("77.7"), "77,7");
  EXPECT_EQ(core::i18n::decimal("-0.02"), "-0,02");
  EXPECT_EQ(core::i18n::decimal("12"), "12");
  core::i18n::set_language("en");
  EXPECT_EQ(core::i18n::decimal("77.7"), "77.7");
}

// A sentence given to another text follows a full stop, never a colon, in Spanish: a refusal, a
// pasted row's state and a fix's line keep their capital at a sentence's start. And a teacher is
// told of in a form that fits any teacher: no adjective of one gender after a name.
TEST(Catalogs, SpanishPutsNoSentenceAfterAColonAndNoGenderOnATeacher) {
  core::i18n::set_language("es");
  using core::i18n::t;
  const std::string rule = t("rule.HARD_04_school"), exists = t("bulk.reason.exists", {{"name", "Ana"}});
  const std::string audit = t("audit.W01.message", {{"teacher", "Ana"}, {"load", 4}});
  for (const std::string& text :
       {t("manual.drop.refused", {{"block", "1.º A · Arte"}, {"reason", rule}}),
        t("manual.drop.refused_named", {{"reason", rule}}),
        t("bulk.state.with_reason", {{"state", t("bulk.state.repeated")}, {"reason", exists}}),
        t("bulk.state.column_reason", {{"column", "Nombre"}, {"reason", exists}}),
        t("catalog.delete.blocked", {{"reason", rule}}), t("audit_view.log.fixed", {{"code", "AUD-W01"}, {"message", audit}}),
        t("audit_view.log.still_open", {{"code", "AUD-W01"}, {"message", audit}})})
    EXPECT_FALSE(text.starts_with("[") || std::regex_search(text, std::regex(": [A-ZÁÉÍÓÚÑ]"))) << text;
  core::i18n::set_language("en");
  const std::regex gendered(R"(\{(name|teacher)\} (no )?(está|estará|queda|quedará) [a-záéíóúñ]+[oa]\b)");
  for (const auto& [key, value] : flat("es"))
    if (value.is_string()) {
      EXPECT_FALSE(std::regex_search(value.get<std::string>(), gendered)) << key;
    }
}

// A number English writes with its digits grouped ("32,767") Spanish groups too, with its own mark.
TEST(Catalogs, SpanishGroupsTheDigitsEnglishGroups) {
  const auto en = flat("en"), es = flat("es");
  for (const auto& [key, value] : en) {
    const Catalog* theirs = es.find(key);
    if (!value.is_string() || !theirs || !theirs->is_string()) continue;
    for (const auto& name : core::message_format::field_names(value.get<std::string>())) {
      const std::string grouped = "{" + name + ":,}";
      if (value.get<std::string>().find(grouped) != std::string::npos) {
        EXPECT_NE(theirs->get<std::string>().find(grouped), std::string::npos) << key << " {" << name << "}";
      }
    }
  }
  core::i18n::set_language("es");
  const std::string text = core::i18n::t("catalog.rule.cell_limit", {{"maximum", 32767}, {"count", 40000}});
  EXPECT_NE(text.find("32\u00a0767"), std::string::npos) << text;
  EXPECT_NE(text.find("40\u00a0000"), std::string::npos) << text;
  core::i18n::set_language("en");
}

// Every percent a language writes takes the one form of its "format.percent" ("76.6%" in English,
// "76,6 %" in Spanish): a number or a field, then the same gap before the sign.
TEST(Catalogs, EveryPercentTakesTheLanguagesOneForm) {
  for (const fs::path& file : catalogue_files()) {
    const auto texts = flat(file.stem().string());
    const Catalog* form = texts.find("format.percent");
    ASSERT_TRUE(form && form->is_string()) << file.stem();
    const std::string pattern = form->get<std::string>();
    ASSERT_TRUE(pattern.starts_with("{value}") && pattern.ends_with("%")) << pattern;
    const std::string gap = pattern.substr(7, pattern.size() - 8);
    int seen = 0;
    for (const auto& [key, value] : texts) {
      if (!value.is_string()) continue;
      const std::string text = value.get<std::string>();
      for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        // What stands before the sign, its gap aside: a percent follows a figure or a field.
        std::size_t end = at;
        while (true) {
          if (end > 0 && text[end - 1] == ' ')
            end -= 1;
          else if (end >= 2 && text.compare(end - 2, 2, "\u00a0") == 0)
            end -= 2;
          else
            break;
        }
        if (end == 0 || !(text[end - 1] == '}' || std::isdigit(static_cast<unsigned char>(text[end - 1])))) continue;
        ++seen;
        EXPECT_EQ(text.substr(end, at - end), gap) << file.stem() << ": " << key << ": " << text;
      }
    }
    EXPECT_GT(seen, 5) << file.stem();
  }
}

TEST(Catalogs, TheBreakWordsAgree) {
  // The program writes a generated break as "school_day.label.break" and shows a break cell with
  // "matrix.break_label": one word in each language.
  for (const fs::path& file : catalogue_files()) {
    const auto texts = flat(file.stem().string());
    const Catalog* shown = texts.find("matrix.break_label");
    const Catalog* label = texts.find("school_day.label.break");
    ASSERT_TRUE(shown && shown->is_string() && label && label->is_string()) << file.stem();
    EXPECT_EQ(shown->get<std::string>(), label->get<std::string>()) << file.stem();
  }
}

TEST(Catalogs, TheLunchWordIsTheGeneratedLunchLabel) {
  // A generated day labels its lunch with "school_day.label.lunch"; reading the day back knows a
  // lunch by "school_day.lunch_word". The two must agree, case aside, in every language.
  for (const fs::path& file : catalogue_files()) {
    const auto texts = flat(file.stem().string());
    const Catalog* word = texts.find("school_day.lunch_word");
    const Catalog* label = texts.find("school_day.label.lunch");
    ASSERT_TRUE(word && word->is_string() && label && label->is_string()) << file.stem();
    EXPECT_EQ(core::text::casefold(word->get<std::string>()), core::text::casefold(label->get<std::string>())) << file.stem();
  }
}

}  // namespace i18n_catalogs_test
