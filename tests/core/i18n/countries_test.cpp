/*
 * Checks how institution names are recognised and written in several languages, and how a school's
 * country decides its division and code labels. The CountriesTest cases run against small
 * catalogues written to a temporary folder, whose gaps and shared words exercise the fallbacks and
 * tie-breaks. institution_of turns a wording into a kind plus a custom name, and institution_text
 * turns that pair back into the stored wording of a chosen language. The last test reads the
 * shipped catalogues instead, so the i18n state that all of them share has to be reset between the
 * two.
 */
#include "core/i18n/countries.hpp"

#include <gtest/gtest.h>

#include "core/school/models.hpp"
#include "tests/support/support.hpp"

namespace countries_test {

using namespace core;
namespace co = core::countries;
using Strings = std::vector<std::string>;

// Three small catalogues (and one that is no language) in a folder of their own.
class CountriesTest : public ::testing::Test {
 protected:
  // Expectations below rest on what these catalogues lack or share. Spanish has no "institute" or
  // "municipality", so English must step in; no language has "complex"; "Liceo" serves two kinds
  // within Spanish, and "Kolleg" different kinds in English and French. Adding or removing an
  // entry can change the result of several tests.
  void SetUp() override {
    test_support::write_file(dir_ / "en.json", R"J({
  "institution": {
    "school": {"stored": "School", "choice": "School"},
    "colegio": {"stored": "Colegio", "choice": "Colegio (private)"},
    "institute": {"stored": "Institute", "choice": "Institute"},
    "lyceum": {"stored": "Lyceum", "choice": "Lyceum"},
    "center": {"stored": "Center", "choice": "Education center"},
    "academy": {"stored": "Kolleg", "choice": "Academy"},
    "other": {"choice": "Other (type its name)"}
  },
  "country": {
    "division": {"department": "Department", "municipality": "Municipality", "state": "State",
                 "province": "Province", "canton": "Canton", "district": "District", "county": "County",
                 "city": "City"},
    "code": {"official": "Official code", "mineduc": "National code", "nces": "National ID"},
    "custom_level_1": "Level one", "custom_level_2": "Level two", "custom_level_3": "Level three"
  }
})J");
    test_support::write_file(dir_ / "es.json", R"J({
  "institution": {
    "school": {"stored": "Escuela", "choice": "Escuela"},
    "lyceum": {"stored": "Liceo", "choice": "Liceo"},
    "center": {"stored": "Centro educativo", "choice": "Centro"},
    "academy": {"stored": "Academia", "choice": "Liceo"}
  },
  "country": {
    "division": {"department": "Departamento", "state": "Estado", "county": "Condado", "city": "Ciudad"},
    "code": {"official": "Código oficial"},
    "custom_level_1": "Nivel uno"
  }
})J");
    test_support::write_file(dir_ / "fr.json", R"J({
  "institution": {"school": {"stored": "École"}, "lyceum": {"stored": "Kolleg"}}
})J");
    // The content is a valid catalogue, so only the leading underscore of the file name keeps
    // "Secret" from being recognised as a school.
    test_support::write_file(dir_ / "_draft.json", R"({"institution": {"school": {"stored": "Secret"}}})");
    i18n::reset_for_tests(dir_.path());
  }
  // The catalogue folder is process-wide state. TearDown runs before dir_ is destroyed, so i18n
  // stops pointing at the folder while it still exists.
  void TearDown() override { i18n::reset_for_tests(); }

  test_support::TempDir dir_;
};

TEST_F(CountriesTest, InstitutionOfRecognisesEveryLanguage) {
  struct Case { std::optional<std::string_view> text; const char* kind; const char* custom; };
  // Absent or blank text, a no-break space included, means "school". Language order outranks kind
  // order: "Kolleg" is the English academy and the French lyceum, and academy wins although lyceum
  // is the earlier kind. An unrecognised name becomes "other", trimmed at its ends but with its
  // inner spaces kept.
  const Case cases[] = {
      {std::nullopt, "school", ""},
      {"", "school", ""},
      {" \t\u00A0 ", "school", ""},
      {"  escuela ", "school", ""},
      {"ÉCOLE", "school", ""},                 // a third language, full case folding
      {"colegio (PRIVATE)", "colegio", ""},    // the choice wording
      {"Centro", "center", ""},                // Spanish choice wording
      {"Liceo", "lyceum", ""},                 // shared by two kinds in one language: the earlier kind
      {"Kolleg", "academy", ""},               // shared across languages: the earlier language
      {"[institution.complex.stored]", "complex", ""},  // a missing text matches as rendered
      {"  Mi   Escuelita ", "other", "Mi   Escuelita"},
      {"Other (type its name)", "other", "Other (type its name)"},
      {"Secret", "other", "Secret"},           // files starting with "_" are no language
  };
  for (const auto& c : cases) {
    const auto got = co::institution_of(c.text);
    EXPECT_EQ(got.kind, c.kind) << c.text.value_or("<absent>");
    EXPECT_EQ(got.custom, c.custom) << c.text.value_or("<absent>");
  }
}

TEST_F(CountriesTest, InstitutionTextWritesInTheGivenLanguage) {
  EXPECT_EQ(co::institution_text("school", "", "es"), "Escuela");
  // A custom name counts only for the kind "other"; here it is dropped.
  EXPECT_EQ(co::institution_text("school", "ignored", "fr"), "École");
  EXPECT_EQ(co::institution_text("institute", "", "es"), "Institute");  // falls back to English
  EXPECT_EQ(co::institution_text("center", "", "de"), "Center");        // no such catalogue
  // Trimming covers Unicode spaces such as the ideographic U+3000, not only ASCII ones.
  EXPECT_EQ(co::institution_text("other", "  Mi Escuelita \u3000", "es"), "Mi Escuelita");
  EXPECT_EQ(co::institution_text("other", "", "es"), "");
  EXPECT_EQ(co::institution_text("guild", "", "en"), "[institution.guild.stored]");  // no kind check

  // What the form shows in one language is stored in the workbook's.
  const auto picked = co::institution_of("Education center");
  // The English choice wording leads to the kind "center", which is written with the Spanish
  // stored text, not with the Spanish choice "Centro".
  EXPECT_EQ(co::institution_text(picked.kind, picked.custom, "es"), "Centro educativo");
  const auto typed = co::institution_of(" Escuela Nueva ");
  // Recognition compares the whole text, so a name that merely contains "Escuela" stays custom and
  // is never translated.
  EXPECT_EQ(co::institution_text(typed.kind, typed.custom, "en"), "Escuela Nueva");
}

TEST(Countries, CountryOfIsExact) {
  struct Case { std::optional<std::string_view> code; const char* expected; };
  // Codes are neither trimmed nor case-folded. "GT" gives "gt" only because that is the default,
  // as " us" and "Custom" show by ending there too.
  const Case cases[] = {{std::nullopt, "gt"}, {"", "gt"},     {"GT", "gt"},         {"xx", "gt"},
                        {" us", "gt"},        {"us", "us"},   {"custom", "custom"}, {"Custom", "gt"},
                        {"br", "br"},         {"gt", "gt"}};
  for (const auto& c : cases) EXPECT_EQ(co::country_of(c.code), c.expected) << c.code.value_or("<absent>");

  ASSERT_EQ(co::COUNTRIES.size(), 17u);
  // COUNTRY_CODES must keep the order of the table's keys, with the custom country after them.
  for (std::size_t i = 0; i < co::COUNTRIES.size(); ++i)
    EXPECT_EQ(co::COUNTRY_CODES[i], co::COUNTRIES.keys()[i]);
  EXPECT_EQ(co::COUNTRY_CODES.back(), co::CUSTOM);
}

TEST(Countries, DivisionCountOfEveryCountry) {
  // The two lists hold 8 and 9 countries, the whole table of 17; the extra "xx" is unknown and
  // counts as "gt".
  for (const char* c : {"gt", "sv", "hn", "ni", "mx", "co", "do", "br", "xx"})
    EXPECT_EQ(co::division_count(SchoolConfig{.country = c}), 2) << c;
  for (const char* c : {"cr", "pa", "ec", "pe", "bo", "cl", "ar", "es", "us"})
    EXPECT_EQ(co::division_count(SchoolConfig{.country = c}), 3) << c;
}

TEST_F(CountriesTest, DivisionLabelsOfKnownAndCustomCountries) {
  EXPECT_EQ(co::division_labels(SchoolConfig{.country = "us"}, "en"), (Strings{"State", "County", "City"}));
  EXPECT_EQ(co::division_labels(SchoolConfig{.country = "us"}, "es"), (Strings{"Estado", "Condado", "Ciudad"}));
  // The fallback to English works label by label, so one list can mix two languages.
  EXPECT_EQ(co::division_labels(SchoolConfig{}, "es"), (Strings{"Departamento", "Municipality"}));
  // Labels of the custom country: count of filled ones, positions kept from level 1.
  struct Case { const char* l1; const char* l2; const char* l3; int count; Strings labels; };
  // The count is the number of non-blank labels, at least 1, and that many levels are then shown
  // from level 1 up. {"Region", "", "Town"} has two filled, so levels 1 and 2 appear, and the
  // blank level 2 takes its generic text. {"", " Zone ", ""} has one filled, so only level 1
  // appears, as "Nivel uno".
  const Case cases[] = {
      {"", "", "", 1, {"Nivel uno"}},
      {" Region ", "Zone", "Town", 3, {"Region", "Zone", "Town"}},
      {"", " Zone ", "", 1, {"Nivel uno"}},
      {"Region", "", "Town", 2, {"Region", "Level two"}},  // Spanish lacks it: English
      {"  ", "\u00A0", "Town", 1, {"Nivel uno"}},
  };
  for (const auto& c : cases) {
    const SchoolConfig config{.country = "custom", .division_1_label = c.l1, .division_2_label = c.l2,
                              .division_3_label = c.l3};
    EXPECT_EQ(co::division_count(config), c.count) << c.l1 << "|" << c.l2 << "|" << c.l3;
    EXPECT_EQ(co::division_labels(config, "es"), c.labels) << c.l1 << "|" << c.l2 << "|" << c.l3;
  }
  // Labels of a known country are ignored.
  EXPECT_EQ(co::division_labels(SchoolConfig{.country = "gt", .division_1_label = "X"}, "en"),
            (Strings{"Department", "Municipality"}));
}

// A record carrying only some of the fields, as an export's letterhead does.
struct Letterhead {
  // This type exists only in this test, so code_label and division_count must be templates that
  // accept any record with the fields they need and cope with missing division labels.
  std::optional<std::string> country{};
  std::string code_label{};
  std::string school_name{};
};

TEST_F(CountriesTest, CodeLabel) {
  const std::string official = co::code_label(SchoolConfig{.country = "sv"}, "en");
  EXPECT_EQ(official, "Official code");
  // These countries have no code name of their own and share the "official" text.
  for (const char* c : {"hn", "ni", "cr", "pa", "do"}) EXPECT_EQ(co::code_label(SchoolConfig{.country = c}, "en"), official) << c;
  EXPECT_EQ(co::code_label(SchoolConfig{.country = "gt"}, "en"), "National code");
  // Spanish has no text for "nces", so the English one is shown.
  EXPECT_EQ(co::code_label(SchoolConfig{.country = "us"}, "es"), "National ID");
  // For the custom country a blank label gives way to the official text; a filled one is trimmed
  // and used in any language.
  EXPECT_EQ(co::code_label(SchoolConfig{.country = "custom", .code_label = "  "}, "es"), "Código oficial");
  EXPECT_EQ(co::code_label(SchoolConfig{.country = "custom", .code_label = " Clave local "}, "es"), "Clave local");
  EXPECT_EQ(co::code_label(SchoolConfig{.country = "cr", .code_label = "Ignored"}, "en"), official);

  EXPECT_EQ(co::code_label(Letterhead{.country = "custom", .code_label = "Clave"}, "en"), "Clave");
  EXPECT_EQ(co::code_label(Letterhead{}, "en"), "National code");  // absent country: gt
  // With no division label fields at all, the count is still the minimum of 1.
  EXPECT_EQ(co::division_count(Letterhead{.country = "custom"}), 1);
}

}  // namespace countries_test

namespace countries_test {

// The shipped catalogues hold a text for every key these functions and the school form render,
// and recognise each kind in both languages.
TEST(Countries, ShippedCataloguesCoverEveryCountryAndKind) {
  // Returns to the shipped catalogues whatever folder an earlier test left in use.
  i18n::reset_for_tests();
  for (const char* language : {"en", "es"}) {
    std::vector<std::string> keys;
    for (const auto& code : co::COUNTRY_CODES) keys.push_back("country.name." + std::string(code));
    for (const auto& [code, country] : co::COUNTRIES) {
      // Countries share divisions and codes, so keys repeat in the list; that only checks them
      // twice.
      for (const auto& d : country.divisions) keys.push_back("country.division." + d);
      keys.push_back("country.code." + country.code);
    }
    for (int n = 1; n <= 3; ++n) keys.push_back("country.custom_level_" + std::to_string(n));
    for (const auto kind : co::INSTITUTIONS) {
      keys.push_back("institution." + std::string(kind) + ".stored");
      keys.push_back("institution." + std::string(kind) + ".choice");
    }
    // "other" cannot be in INSTITUTIONS: its stored text is the typed name, and an empty one would
    // be read back as "school" in the loop below.
    keys.push_back("institution.other.choice");
    for (const auto& key : keys) {
      const std::string text = i18n::catalog_translate(language, key);
      // A missing text comes back as its key in brackets, so that form is refused as well as an
      // empty text.
      EXPECT_FALSE(text.empty() || text == "[" + key + "]") << language << ": " << key;
    }
    for (const auto kind : co::INSTITUTIONS) {
      for (const char* form : {".stored", ".choice"}) {
        const std::string wording = i18n::translate(language, "institution." + std::string(kind) + form);
        // This also catches a word shared by two kinds: the earlier kind would be returned for
        // both, and the later one would fail here.
        EXPECT_EQ(co::institution_of(wording).kind, kind) << language << ": " << wording;
      }
      EXPECT_EQ(co::institution_of(co::institution_text(kind, "", language)).kind, kind);
    }
  }
}

}  // namespace countries_test
