/*
 * Checks how the i18n module finds, fills and reports interface texts, using two small JSON
 * catalogues that the fixture writes to a temporary directory. The module keeps its language,
 * institution, school level names and loaded catalogues between calls, so the fixture resets it
 * around each test. Most tests run a table of cases: set the state, render by key, then compare
 * the exact text and the number of captured warnings. Those counts cover what was logged since the
 * last clear, which makes the order of clears, switches and renders part of what is tested.
 */
#include "core/i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/base/logging.hpp"
#include "tests/support/support.hpp"

namespace i18n_test {

namespace fs = std::filesystem;
namespace i18n = core::i18n;
using core::Params;

// The fallback catalogue. Some entries are odd on purpose: "broken" has an unclosed brace,
// "number", "flag" and "tree" hold no text, and "academy" has an empty "lower" and lacks several
// forms. The bars in "inst.all" keep the seven institution forms apart, so one expected string
// shows where each came from.
const char* EN = R"({
  "_meta": {"language_name": "English"},
  "app": {"title": "Pelantro", "braces": "{{literal}} {x}", "greet": "Hello {name}", "count": "{n} items",
          "spec": "{x:.1f} of {n:>3}", "positional": "Value {}", "numbered": "Value {0}", "broken": "Value {name",
          "empty": "", "only_en": "English only", "number": 5, "flag": true, "tree": {"leaf": "deep"}},
  "files_one": "{count} file", "files_other": "{count} files",
  "inst": {"welcome": "Welcome to {inst_the}", "all": "{inst_name}|{inst_lower}|{inst_of}|{inst_the}|{inst_all}|{inst_all_cap}|{inst_named}",
           "doubled": "{{inst_name}} {inst_lower}"},
  "institution": {
    "school": {"name": "School", "lower": "school", "of": "of the school", "the": "the school", "all": "the whole school",
               "all_cap": "The whole school", "named": "School name"},
    "academy": {"name": "Academy", "lower": "", "the": "the academy"},
    "other": {"name": "{name}", "lower": "{name}", "of": "of {name}", "the": "{name}", "all": "all of {name}",
              "all_cap": "All of {name}", "named": "Name of {name}"}
  },
  "level": {"primary": "Primary"},
  "a": {"": {"b": "empty part"}},
  "dotted.name": "unreachable"
})";

// Deliberately partial. "app.only_en" and "inst.all" are absent, the school's "name" is empty, and
// "app.empty" is empty here as in English, so tests can tell a missing text from an empty one.
const char* ES = R"({
  "_meta": {"language_name": "Español"},
  "app": {"greet": "Hola {name}", "empty": "", "title": "Pelantro ES"},
  "files_one": "{count} archivo", "files_other": "{count} archivos",
  "institution": {"school": {"the": "la escuela", "name": ""}},
  "inst": {"welcome": "Bienvenidos a {inst_the}"},
  "level": {"primary": "Primaria"}
})";

class I18n : public testing::Test {
 protected:
  // Must be declared before dir, whose initialiser calls tmp.path(); members are initialised in
  // declaration order.
  test_support::TempDir tmp;
  fs::path dir = tmp.path() / "i18n";
  core::logging::Capture capture;

  void SetUp() override {
    fs::create_directories(dir);
    test_support::write_file(dir / "en.json", EN);
    test_support::write_file(dir / "es.json", ES);
    core::logging::set_stderr_enabled(false);
    // The catalogues are written before this call, so the module finds them from its first read.
    // It also drops state from an earlier test: several end with "es" active, while
    // LanguagesFallBackToEnglish expects to start in "en".
    i18n::reset_for_tests(dir);
  }
  // Runs before the fixture's members are destroyed, so the module is reset while tmp still
  // exists.
  void TearDown() override {
    i18n::reset_for_tests();
    core::logging::set_stderr_enabled(true);
  }
  // Tests pass a fragment such as "Bad parameters" to count one kind of warning.
  int warnings(std::string_view text) const { return capture.count(text, "core.i18n"); }
};

TEST_F(I18n, FillsNamedParameters) {
  struct Case { const char* key; Params params; const char* expected; };
  // The type of a value decides its text: the double 2.0 keeps its ".0" and true becomes "True".
  // In "app.spec", 0.25 lies exactly between 0.2 and 0.3 and .1f gives the even digit, 0.2; ">3"
  // pads 7 to three characters, which together with the space after "of" makes three spaces.
  const Case cases[] = {
      {"app.braces", {}, "{{literal}} {x}"},              // no parameters: the text as stored
      {"app.braces", {{"x", 1}}, "{literal} 1"},           // any parameter: doubled braces become single
      {"app.greet", {{"name", "{x} & }}"}}, "Hello {x} & }}"},  // values are inserted verbatim
      {"app.greet", {{"name", "app.title"}}, "Hello app.title"},  // and never translated
      {"app.count", {{"n", 3}}, "3 items"},
      {"app.count", {{"n", 2.0}}, "2.0 items"},
      {"app.count", {{"n", 1e-05}}, "1e-05 items"},
      {"app.count", {{"n", true}}, "True items"},
      {"app.spec", {{"x", 0.25}, {"n", 7}}, "0.2 of   7"},
      {"app.greet", {{"name", "Ana"}, {"unused", 1}}, "Hello Ana"},
  };
  for (const auto& c : cases) EXPECT_EQ(i18n::t(c.key, c.params), c.expected) << c.key;
  // The case with an unused parameter is covered too: a surplus value is ignored without a
  // warning.
  EXPECT_EQ(warnings(""), 0);
}

TEST_F(I18n, BadParametersAndMalformedTextsGiveTheRawTextAndAWarning) {
  struct Case { const char* key; Params params; const char* expected; const char* warning; };
  // Two kinds of failure: a placeholder that no named parameter can fill, and a text or format
  // that cannot be applied, such as .1f on a string. Both return the stored text unchanged, with
  // nothing partly filled: "app.spec" keeps {n:>3} although n was given.
  const Case cases[] = {
      {"app.greet", {{"other", 1}}, "Hello {name}", "Bad parameters for i18n key app.greet: {'other': 1}"},
      {"app.positional", {{"x", 1}}, "Value {}", "Bad parameters for i18n key app.positional"},
      {"app.numbered", {{"x", 1}}, "Value {0}", "Bad parameters for i18n key app.numbered"},
      {"app.broken", {{"name", 1}}, "Value {name", "Malformed text for i18n key app.broken"},
      {"app.spec", {{"x", "text"}, {"n", 1}}, "{x:.1f} of {n:>3}", "Malformed text for i18n key app.spec"},
  };
  for (const auto& c : cases) {
    // The count below must be exactly the two calls of this case, so earlier cases are cleared
    // first.
    capture.clear();
    EXPECT_EQ(i18n::t(c.key, c.params), c.expected) << c.key;
    EXPECT_EQ(i18n::t(c.key, c.params), c.expected) << c.key;
    EXPECT_EQ(warnings(c.warning), 2) << c.key << " warns on every call";
    // translate: bad parameters pass silently; a malformed text is still reported.
    capture.clear();
    // "fr" has no catalogue, so the English text is used and the expected string stays the same.
    EXPECT_EQ(i18n::translate("fr", c.key, c.params), c.expected) << c.key;
    EXPECT_EQ(warnings("Bad parameters"), 0) << c.key;
  }
  capture.clear();
  // The loop only proves that translate is silent about bad parameters; this pins the one warning
  // it gives for a malformed text.
  EXPECT_EQ(i18n::translate("fr", "app.broken", {{"name", 1}}), "Value {name");
  EXPECT_EQ(warnings("Malformed text for i18n key app.broken"), 1);
}

TEST_F(I18n, MissingKeysRenderBracketedAndAreLoggedOncePerProcess) {
  struct Case { const char* key; const char* expected; bool has; };
  // has must agree with what t renders: false exactly where the expected text is the bracketed
  // key.
  const Case cases[] = {
      {"no.such.key", "[no.such.key]", false},
      {"app.number", "[app.number]", false},  // a number is no text
      {"app.flag", "[app.flag]", false},
      {"app.tree", "[app.tree]", false},      // nor is an object
      {"dotted.name", "[dotted.name]", false},  // a member name with a dot cannot be reached
      {"", "[]", false},
      {"a..b", "empty part", true},           // an empty part names a member with an empty name
      {"app.tree.leaf", "deep", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(i18n::t(c.key), c.expected) << c.key;
    EXPECT_EQ(i18n::has(c.key), c.has) << c.key;
  }
  capture.clear();
  // A key the loop has not used is needed here, since a miss logged earlier would not be logged
  // again. Neither parameters nor a language switch makes it count as new.
  EXPECT_EQ(i18n::t("x.y"), "[x.y]");
  EXPECT_EQ(i18n::t("x.y", {{"a", 1}}), "[x.y]");
  i18n::set_language("es");
  EXPECT_EQ(i18n::t("x.y"), "[x.y]");
  EXPECT_EQ(warnings("Missing i18n key: x.y"), 1);
  // "x.z" must not be passed to t or tn before the count, or that call would log it.
  EXPECT_EQ(i18n::translate("es", "x.z"), "[x.z]");
  EXPECT_EQ(i18n::catalog_text("x.z"), "[x.z]");
  EXPECT_EQ(i18n::catalog_translate("es", "x.z"), "[x.z]");
  EXPECT_EQ(warnings("Missing i18n key: x.z"), 0) << "only t and tn log";
}

TEST_F(I18n, PluralsFollowTheCount) {
  struct Case { const char* lang; std::int64_t count; const char* expected; };
  // Only exactly 1 takes the "_one" form; 0 and -1 take "_other".
  const Case cases[] = {
      {"en", 1, "1 file"},      {"en", 0, "0 files"},      {"en", 2, "2 files"},      {"en", -1, "-1 files"},
      {"es", 1, "1 archivo"},   {"es", 7, "7 archivos"},
  };
  for (const auto& c : cases) {
    i18n::set_language(c.lang);
    EXPECT_EQ(i18n::tn("files", c.count), c.expected) << c.lang << " " << c.count;
  }
  // The brackets and the log show the key with its suffix, not the base key that was passed.
  EXPECT_EQ(i18n::tn("folders", 1), "[folders_one]");
  EXPECT_EQ(i18n::tn("folders", 3), "[folders_other]");
  EXPECT_EQ(warnings("Missing i18n key: folders_other"), 1);

  // A line kept as a key and its parameters names the plural text by its base key.
  i18n::set_language("es");
  // No text is stored under "files" itself, so the whole number in count selects "files_one" or
  // "files_other".
  EXPECT_EQ(i18n::t("files", {{"count", 1}}), "1 archivo");
  EXPECT_EQ(i18n::t("files", {{"count", 4}}), "4 archivos");
  EXPECT_EQ(i18n::translate("en", "files", {{"count", 1}}), "1 file");
  EXPECT_EQ(i18n::t("files", {{"count", "1"}}), "[files]") << "only a whole number picks a form";
  EXPECT_EQ(i18n::t("files"), "[files]");
  EXPECT_EQ(i18n::key_for("files", {{"count", 1}}), "files_one");
  EXPECT_EQ(i18n::key_for("files", {{"count", 0}}), "files_other");
  EXPECT_EQ(i18n::key_for("files", {{"count", "1"}}), "files");
  // "app.title" has a text, so count is not consulted and no suffix is added.
  EXPECT_EQ(i18n::key_for("app.title", {{"count", 1}}), "app.title") << "a key of its own stays";
}

TEST_F(I18n, InstitutionWordingFillsInstPlaceholders) {
  struct Case { const char* kind; const char* custom; const char* lang; const char* key; Params params; const char* expected; };
  // A value passed by the caller wins over the institution's wording, as "our campus" shows. For
  // "es", the template of "inst.all" comes from English, yet its placeholders try Spanish first:
  // only "the" has a Spanish text, so "la escuela" stands among English forms. The custom name
  // "Casa {x} }{" goes in verbatim, and its braces are not read as placeholders.
  const Case cases[] = {
      {"school", "", "en", "inst.welcome", {}, "Welcome to the school"},
      {"school", "", "es", "inst.welcome", {}, "Bienvenidos a la escuela"},
      {"school", "", "en", "inst.welcome", {{"inst_the", "our campus"}}, "Welcome to our campus"},
      {"school", "", "en", "inst.all", {},
       "School|school|of the school|the school|the whole school|The whole school|School name"},
      // "es" lacks most forms (one is empty): the fallback's texts fill them.
      {"school", "", "es", "inst.all", {},
       "School|school|of the school|la escuela|the whole school|The whole school|School name"},
      // A kind without a text for a form, or with an empty one, takes the form of "school".
      {"academy", "", "en", "inst.all", {},
       "Academy|school|of the school|the academy|the whole school|The whole school|School name"},
      {"lyceum", "", "en", "inst.welcome", {}, "Welcome to the school"},
      {"other", "Casa {x} }{", "en", "inst.all", {},
       "Casa {x} }{|Casa {x} }{|of Casa {x} }{|Casa {x} }{|all of Casa {x} }{|All of Casa {x} }{|Name of Casa {x} }{"},
      {"", "", "en", "inst.welcome", {}, "Welcome to the school"},
      // The plain search for "{inst_" also sees a doubled brace.
      {"school", "", "en", "inst.doubled", {}, "{inst_name} school"},
  };
  for (const auto& c : cases) {
    i18n::set_language(c.lang);
    i18n::set_institution(c.kind, c.custom);
    const std::string got = i18n::t(c.key, c.params);
    EXPECT_EQ(got, c.expected) << c.kind << " " << c.lang << " " << c.key;
    // translate must apply the same institution wording as t when given the active language.
    EXPECT_EQ(i18n::translate(c.lang, c.key, c.params), got) << c.kind << " " << c.key;
  }
  // An empty kind is stored as "school", while the custom name is kept as given.
  i18n::set_institution("", "ignored");
  EXPECT_EQ(i18n::institution(), (i18n::Institution{"school", "ignored"}));
}

TEST_F(I18n, SchoolLevelNamesReplaceCatalogueTexts) {
  // One name contains braces, one is empty, and one belongs to a key outside "level.", which shows
  // that replacement goes by the whole key and not by a prefix.
  core::OrderedMap<std::string, std::string> names{{"level.primary", "Nivel {A} uno"}, {"level.preprimary", ""},
                                                   {"app.title", "Mi escuela"}};
  i18n::set_level_names(names);
  // The parameter A is supplied and still not filled in: a school's name is returned as it stands.
  EXPECT_EQ(i18n::t("level.primary", {{"A", 1}}), "Nivel {A} uno");
  EXPECT_EQ(i18n::translate("es", "level.primary"), "Nivel {A} uno");
  // The replacement applies even to a language that has no catalogue.
  EXPECT_EQ(i18n::translate("fr", "app.title"), "Mi escuela");
  EXPECT_EQ(i18n::t("level.preprimary"), "[level.preprimary]") << "an empty name keeps the catalogue's";
  EXPECT_EQ(i18n::catalog_text("level.primary"), "Primary") << "raw texts ignore the school's names";
  // An empty map removes the earlier names; it does not merge with them.
  i18n::set_level_names({});
  EXPECT_EQ(i18n::t("level.primary"), "Primary");
}

TEST_F(I18n, LanguagesFallBackToEnglish) {
  EXPECT_EQ(i18n::current_language(), "en");
  EXPECT_EQ(i18n::t("app.title"), "Pelantro") << "before any switch the fallback renders";

  i18n::set_language("es");
  EXPECT_EQ(i18n::current_language(), "es");
  EXPECT_EQ(i18n::t("app.greet", {{"name", "Ana"}}), "Hola Ana");
  EXPECT_EQ(i18n::t("app.only_en"), "English only");
  EXPECT_EQ(i18n::t("app.empty"), "") << "an empty text in the active catalogue is used";
  // t accepts the empty Spanish text, but catalog_text passes over empty texts in both catalogues
  // and ends with the bracketed key.
  EXPECT_EQ(i18n::catalog_text("app.empty"), "[app.empty]") << "both empty";
  EXPECT_EQ(i18n::catalog_text("app.title"), "Pelantro ES");
  EXPECT_TRUE(i18n::has("app.empty"));

  // Outside files planted where a crafted code would lead.
  test_support::write_file(tmp.path() / "evil.json", R"({"app": {"title": "EVIL"}})");
  fs::create_directories(dir / "sub");
  test_support::write_file(dir / "sub" / "x.json", R"({"app": {"title": "SUB"}})");
  test_support::write_file(dir / "empty.json", "{}");
  test_support::write_file(dir / "list.json", "[1, 2]");
  test_support::write_file(dir / "bad.json", "{\"app\": ");
  test_support::write_file(dir / "bom.json", "\xEF\xBB\xBF{\"app\": {\"title\": \"BOM\"}}");
  test_support::write_file(dir / "meta.json", R"({"_meta": {"language_name": "Meta"}})");
  // code is a std::string so that "es\0x", built with its length of 4, keeps the zero byte; as a
  // plain C string it would end after "es" and name a real catalogue.
  struct Case { std::string code; std::string language; std::string title; bool logged; };
  // An absent file, a refused code, an empty object and a JSON list fall back to English silently;
  // text that does not parse and a leading byte order mark are logged. "meta" has no texts but is
  // still accepted, so it becomes the current language while its title comes from English.
  const Case cases[] = {
      {"xx", "en", "Pelantro", false},          {"../evil", "en", "Pelantro", false},
      {"sub/x", "en", "Pelantro", false},       {"..", "en", "Pelantro", false},
      {"", "en", "Pelantro", false},            {std::string("es\0x", 4), "en", "Pelantro", false},
      {"C:es", "en", "Pelantro", false},        {"empty", "en", "Pelantro", false},
      {"list", "en", "Pelantro", false},        {"bad", "en", "Pelantro", true},
      {"bom", "en", "Pelantro", true},          {"meta", "meta", "Pelantro", false},
      {"en", "en", "Pelantro", false},          {"es", "es", "Pelantro ES", false},
  };
  for (const auto& c : cases) {
    // Starting from "es" shows that a refused code moves the language to "en" and does not leave
    // the previous one active.
    i18n::set_language("es");
    capture.clear();
    i18n::set_language(c.code);
    EXPECT_EQ(i18n::current_language(), c.language) << c.code;
    EXPECT_EQ(i18n::t("app.title"), c.title) << c.code;
    // Counted before the translate call below, so only the switch and one render are included.
    EXPECT_EQ(warnings("Could not read language file"), c.logged ? 1 : 0) << c.code;
    EXPECT_EQ(i18n::translate(c.code, "app.title"), c.title) << c.code;
  }

  // Every switch reads the file again.
  test_support::write_file(dir / "es.json", R"({"app": {"title": "Nuevo"}})");
  i18n::set_language("es");
  EXPECT_EQ(i18n::t("app.title"), "Nuevo");
}

TEST_F(I18n, TheTextsRevisionMovesWithEverySetterAndAFallbackFound) {
  // The order matters: the second entry selects the language already active and must still move
  // the revision. Only the last entry needs the fixture, for dir.
  const std::function<void()> changes[] = {
      [] { i18n::set_language("es"); },
      [] { i18n::set_language("es"); },  // read again: the file may have changed
      [] { i18n::set_language("en"); },
      [] { i18n::set_institution("academy"); },
      [] { i18n::set_level_names({{"level.primary", "Nivel 1"}}); },
      [this] { i18n::reset_for_tests(dir); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    const std::uint64_t before = i18n::texts_revision();
    changes[i]();
    // Only growth is required, so a setter may raise the revision by more than one.
    EXPECT_GT(i18n::texts_revision(), before) << i;
  }
  const std::uint64_t still = i18n::texts_revision();
  EXPECT_EQ(i18n::t("app.title"), "Pelantro");
  // "es" is loaded for translate here after the reset, and even that must leave the revision
  // alone.
  EXPECT_EQ(i18n::translate("es", "app.title"), "Pelantro ES");
  EXPECT_EQ(i18n::texts_revision(), still) << "rendering changes nothing";

  // A fallback missing at first and written later changes every text.
  fs::remove(dir / "en.json");
  // Without this reset the fallback loaded earlier would still be in use after its file is
  // removed.
  i18n::reset_for_tests(dir);
  EXPECT_EQ(i18n::t("app.title"), "[app.title]");
  const std::uint64_t missing = i18n::texts_revision();
  test_support::write_file(dir / "en.json", EN);
  // No text is rendered between writing the file and this call, so asking for the revision must
  // itself notice the new fallback.
  EXPECT_GT(i18n::texts_revision(), missing);
  EXPECT_EQ(i18n::t("app.title"), "Pelantro");
}

TEST_F(I18n, TranslateCachesEachLanguageOnce) {
  // This first call finds no "pt" file, and that result is what gets cached; the file written next
  // is therefore not seen.
  EXPECT_EQ(i18n::translate("pt", "app.title"), "Pelantro");
  test_support::write_file(dir / "pt.json", R"({"app": {"title": "Pelantro PT"}})");
  EXPECT_EQ(i18n::translate("pt", "app.title"), "Pelantro") << "the disk is not asked again";
  // catalog_translate gives the same cached answer as translate.
  EXPECT_EQ(i18n::catalog_translate("pt", "app.title"), "Pelantro");
  EXPECT_EQ(i18n::translate("es", "app.greet", {{"name", "Ana"}}), "Hola Ana");
  EXPECT_EQ(i18n::catalog_translate("es", "app.empty"), "[app.empty]");
  EXPECT_EQ(i18n::current_language(), "en") << "translate leaves the interface language alone";
  EXPECT_EQ(warnings(""), 0);
}

TEST_F(I18n, AMissingFallbackIsReadAgainOnEveryUse) {
  fs::remove(dir / "en.json");
  i18n::reset_for_tests(dir);
  EXPECT_EQ(i18n::t("app.title"), "[app.title]");
  EXPECT_EQ(i18n::t("app.title"), "[app.title]");
  // Two renders give two warnings, so the reset adds none. Unlike a missing "pt", a missing
  // fallback is reported and its absence is not cached.
  EXPECT_EQ(warnings("Could not read language file"), 2);
  test_support::write_file(dir / "en.json", EN);
  EXPECT_EQ(i18n::t("app.title"), "Pelantro");
}

TEST_F(I18n, ListsAvailableLanguages) {
  test_support::write_file(dir / "_template.json", R"({"_meta": {"language_name": "Template"}})");
  test_support::write_file(dir / "fr.json", R"({"app": {}})");
  test_support::write_file(dir / "de.json", "not json");
  test_support::write_file(dir / "pt.json", R"({"_meta": {"language_name": ""}})");
  test_support::write_file(dir / "readme.txt", "x");
  const auto langs = i18n::available_languages();
  // The codes come back in alphabetical order, not in the order the files were written.
  // "_template" and the text file are left out, while "de" stays in the list although its content
  // does not parse.
  EXPECT_EQ(langs.keys(), (std::vector<std::string>{"de", "en", "es", "fr", "pt"}));
  EXPECT_EQ(langs.at("en"), "English");
  EXPECT_EQ(langs.at("es"), "Español");
  // The code stands in for the name in three cases: no "_meta" ("fr"), an unreadable file ("de")
  // and an empty name ("pt").
  EXPECT_EQ(langs.at("fr"), "fr");
  EXPECT_EQ(langs.at("de"), "de");
  EXPECT_EQ(langs.at("pt"), "pt");
  // Counted before language_name is called, so the one warning, for "de", comes from the listing.
  EXPECT_EQ(warnings("Could not read language file"), 1);
  // One language's name, as the list gives it; a language without a catalogue is named by its code.
  for (const auto& [code, name] : langs) EXPECT_EQ(i18n::language_name(code), name) << code;
  EXPECT_EQ(i18n::language_name("xx"), "xx");
  EXPECT_EQ(i18n::language_name("../en"), "../en");
}

TEST_F(I18n, FlattenJoinsNamesWithDots) {
  // Four leaves give three keys: a.b is "x" at first, then the member literally named "a.b"
  // produces the same "p.a.b" and sets it to "y". The array under "e" is kept whole as one value.
  const auto flat = i18n::flatten(i18n::Catalog::parse(R"({"a": {"b": "x", "c": {"d": 1}}, "e": [1], "a.b": "y"})"),
                                  "p.");
  EXPECT_EQ(flat.keys(), (std::vector<std::string>{"p.a.b", "p.a.c.d", "p.e"}));
  EXPECT_EQ(flat.at("p.a.b"), "y") << "a later entry with the same key replaces the earlier in place";
  EXPECT_EQ(flat.at("p.a.c.d"), 1);
}

TEST_F(I18n, RendersWholeTextsWhileAnotherThreadSwitchesLanguage) {
  // Both flags are shared between the two threads, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string a = i18n::t("app.title");
      const std::string b = i18n::translate("es", "app.greet", {{"name", "x"}});
      // Either title is right, since a switch can fall before or after the render; the translate
      // result names its language and must not vary at all.
      if ((a != "Pelantro" && a != "Pelantro ES") || b != "Hola x") ++odd;
    }
  });
  // Odd steps select "es" and even ones "en", so each call really changes the language while the
  // reader renders.
  for (int i = 0; i < 200; ++i) i18n::set_language(i % 2 ? "es" : "en");
  // Must be set before join, because the reader loops until it sees it.
  stop = true;
  reader.join();
  EXPECT_EQ(odd, 0);
}

}  // namespace i18n_test
