/*
 * Checks how a section gets a short name from its grade and section text, and how those names are
 * shown, filled in and searched for repeats. Tables of inputs pin down the proposal itself, which
 * shortens the grade, appends the section and stays within 14 code points. The later tests work on
 * whole schools, where a proposal is only used if no other section would end up with the same
 * name. Comparisons between names ignore case by full case folding, but blanks are left alone and
 * count as part of a name.
 */
#include "core/school/short_names.hpp"

#include <gtest/gtest.h>

#include "core/base/text.hpp"

namespace short_names_test {

using namespace core;
namespace sn = core::short_names;

// An empty short_name stands for a section that has none yet. The level and homeroom are the same
// for all sections, so only the id and the texts tell them apart.
Ref<Section> section(std::string id, std::string grade, std::string letter, std::string short_name = "") {
  return make_ref(Section{.id = std::move(id), .level = Level::PRIMARY, .grade_name = std::move(grade),
                          .section = std::move(letter), .homeroom_id = "R1", .short_name = std::move(short_name)});
}

// "Primero Básico" with "A" turns into the ordinal "1.º", the abbreviation "Bás." and the section.
// "Grado" is kept only when nothing more telling follows: "Primer Grado" gives "1.º Grado A", but
// "Segundo Grado Primaria" gives "2.º Prim. C". "Primero" alone keeps its word in "Primero A",
// while "Primero Vespertina" would need 18 code points and becomes "1.º Vespertina" with 14.
TEST(ShortNames, SuggestsTheWorkedExamples) {
  struct Case { const char* grade; const char* section; const char* expected; std::size_t length; };
  const Case cases[] = {
      {"Primero Básico", "A", "1.º Bás. A", 10},
      {"Quinto Bachillerato en Ciencias y Letras", "B", "5.º Bach. B", 11},
      {"Segundo Grado Primaria", "C", "2.º Prim. C", 11},
      {"Primer Grado", "A", "1.º Grado A", 11},
      {"Primero", "A", "Primero A", 9},
      {"1st Grade", "A", "1st Grade A", 11},
      {"Twelfth Grade", "A", "12th Grade A", 12},
      {"3º Magisterio de Educación Infantil", "A", "3º Mag. A", 9},
      {"Sexto Computación", "A", "6.º Comp. A", 11},
      {"Year 7 Sciences", "A", "Year A", 6},
      {"Primaria", "A", "Prim. A", 7},
      {"1 Básico", "A", "1 Bás. A", 8},
      {"Primero", "Vespertina", "1.º Vespertina", 14},
      {"Grado Primero", "A", "Prim. A", 7},
      {"Kinder", "A", "Kinder A", 8},
      {"Kindergarten", "A", "K A", 3},
      {"5ª Série do Ensino Fundamental", "A", "5ª Ensi. A", 10},
      {"PRIMERO BÁSICO", "a", "1.º Bás. a", 10},
      {"Décimo Grado", "Jornada B", "10.º Grado Jor", 14},
      {"Primero Básico", "Sala 2 A", "1.º Bás. Sala", 13},
      {"", "A", "A", 1},
      // 14 code points but 17 bytes: returned whole.
      {"Primero Básico", "Única", "1.º Bás. Única", 14},
  };
  for (const auto& c : cases) {
    const std::string got = sn::suggest(c.grade, c.section);
    EXPECT_EQ(got, c.expected) << c.grade << " / " << c.section;
    // The length is counted in code points, not bytes: "1.º Bás. A" is 10 long but takes 12 bytes
    // in UTF-8. A cut by bytes could split a letter such as "á". A result may also end below 14,
    // as "1.º Bás. Sala " loses its trailing blank and has 13.
    EXPECT_EQ(text::length(got), c.length) << c.grade << " / " << c.section;
  }
  // "º" is the masculine ordinal indicator, not the degree sign.
  EXPECT_EQ(sn::suggest("Primero Básico", "A"), "1.\u00BA B\u00E1s. A");
}

// Most of the lead rows change one detail of "4 Grado Primaria". When the first word is accepted
// as a lead, the search goes on to "Primaria" and gives "Prim."; when it is not, that word itself
// is the one chosen and the rest of the grade is dropped, as in "4TH A".
TEST(ShortNames, SplitsWordsAndTakesNumericLeadsAsTyped) {
  struct Case { const char* grade; const char* section; const char* expected; };
  const Case cases[] = {
      // Leads: digits of any script, one lower-case suffix at most.
      {"4º Grado Primaria", "A", "4º Prim. A"},
      {"4.º Grado Primaria", "A", "4.º Prim. A"},
      {"4ª Grado Primaria", "A", "4ª Prim. A"},
      {"4th Grado Primaria", "A", "4th Prim. A"},
      {"4 Grado Primaria", "A", "4 Prim. A"},
      {"\u0664 Grado Primaria", "A", "\u0664 Prim. A"},  // Arabic-Indic four
      // Not leads: ordinary words, chosen before the generic and the table word.
      {"4TH Grado Primaria", "A", "4TH A"},
      {"4.ª Grado Primaria", "A", "4.ª A"},
      {"1er Grado Primaria", "A", "1er A"},
      {"4° Grado Primaria", "A", "4° A"},  // degree sign
      // Commas and lone punctuation separate or vanish; any Unicode blank separates.
      {"Primero, Básico", "A", "1.º Bás. A"},
      {"Primero - Básico", "A", "1.º Bás. A"},
      {"Primero\u00A0Básico", "A", "1.º Bás. A"},
      {"  Primero,,Básico  ", "A", "1.º Bás. A"},
      // Full case folding finds the tables.
      {"KINDERGARTEN", "A", "K A"},
      {"Segundo BACHILLERATO", "B", "2.º Bach. B"},
      // Empty or blank parts.
      {"Primero Básico", "", "1.º Bás."},
      {"", "", ""},
      {"  ", "  B  ", "B"},
      {"Primero", "", "Primero"},
      // The cut falls mid-word and trailing blanks go after it.
      {"Sexto Computación", "Vespertina X", "6.º Comp. Vesp"},
      {"Primero Básico", "Sala   2", "1.º Bás. Sala"},
  };
  // The brackets in the failure message make leading, trailing and missing blanks visible.
  for (const auto& c : cases)
    EXPECT_EQ(sn::suggest(c.grade, c.section), c.expected) << "[" << c.grade << "] / [" << c.section << "]";
}

TEST(ShortNames, LabelIsTheShortNameElseTheId) {
  EXPECT_EQ(sn::label(*section("S1", "Primero", "A", "1A")), "1A");
  EXPECT_EQ(sn::label(*section("S1", "Primero", "A")), "S1");
  EXPECT_EQ(sn::label(*section("S1", "Primero", "A", "   ")), "   ");  // blanks are not empty

  SchoolData data;
  EXPECT_TRUE(sn::labels(data).empty());
  data.sections = {section("S2", "", "", "2B"), section("S1", "", ""), section("S3", "", "", " x ")};
  const auto labels = sn::labels(data);
  // The keys follow the order of the sections, not the order of the ids, so S2 stays ahead of S1.
  EXPECT_EQ(labels.keys(), (std::vector<std::string>{"S2", "S1", "S3"}));
  EXPECT_EQ(labels.at("S2"), "2B");
  EXPECT_EQ(labels.at("S1"), "S1");
  // The name is passed on untrimmed.
  EXPECT_EQ(labels.at("S3"), " x ");
}

TEST(ShortNames, FillGivesIdsWhereProposalsWouldBeShared) {
  SchoolData data;
  data.sections = {
      section("S1", "Primero Básico", "A"),
      section("S2", "PRIMERO BÁSICO", "a"),        // same proposal as S1 ignoring case
      section("S3", "Segundo Grado Primaria", "C"),  // proposal taken by S4's own short name
      section("S4", "Otro", "X", "2.º PRIM. C"),
      section("S5", "Kinder", "A"),
      section("S6", "Primero", "B", "   "),
      section("a-very-long-section-identifier", "Primero Básico", "A"),
      section("S8", "Tercero", "A", "1A"),
      section("S9", "Cuarto", "A", "1a"),  // shared existing names stay as they are
  };
  // This copies the list of references, so the original records can be compared with those in data
  // after the call.
  const auto before = data.sections;
  SchoolData& result = sn::fill(data);
  // The school is changed in place and handed back by reference.
  EXPECT_EQ(&result, &data);

  std::vector<std::string> names;
  for (const auto& s : data.sections) names.push_back(s->short_name);
  // S1, S2 and the long id all lead to "1.º Bás. A" when case is ignored, so none of them gets it,
  // not even the first. Each takes its own id instead, and the id is not cut to 14 code points. S6
  // keeps its three blanks because they count as a name.
  EXPECT_EQ(names, (std::vector<std::string>{"S1", "S2", "S3", "2.º PRIM. C", "Kinder A", "   ",
                                             "a-very-long-section-identifier", "1A", "1a"}));
  // Sections that had a short name are the very same records; the others were replaced.
  for (std::size_t i : {3u, 5u, 7u, 8u}) EXPECT_EQ(data.sections[i], before[i]) << i;
  for (std::size_t i : {0u, 1u, 2u, 4u, 6u}) EXPECT_NE(data.sections[i], before[i]) << i;
  // A replaced record keeps its other fields.
  EXPECT_EQ(data.sections[4]->grade_name, "Kinder");

  // A second pass finds nothing left to fill.
  const auto filled = data.sections;
  // The ids written by the first pass now count as short names, so they are not turned into
  // proposals again.
  sn::fill(data);
  EXPECT_EQ(data.sections, filled);

  SchoolData empty;
  sn::fill(empty);
  EXPECT_TRUE(empty.sections.empty());
}

TEST(ShortNames, RepeatedGroupsCaseFoldedNames) {
  SchoolData data;
  EXPECT_TRUE(sn::repeated(data).empty());
  data.sections = {section("S1", "", "", "B"),   section("S2", "", "", "1A"), section("S3", "", "", "b"),
                   section("S4", "", "", "1a"),  section("S5", "", "", "2B"), section("S6", "", "", "2B "),
                   section("S7", "", ""),        section("S8", "", ""),       section("S9", "", "", "STRASSE"),
                   section("S10", "", "", "straße"), section("S11", "", "", "B")};
  // Groups appear in the order of their first member and are keyed by the folded name. "2B" and
  // "2B " differ by a blank and form no group, and the two sections without a short name are not
  // repeats of each other. Full folding turns "ß" into "ss", which brings S9 and S10 together.
  const auto groups = sn::repeated(data);
  EXPECT_EQ(groups.keys(), (std::vector<std::string>{"b", "1a", "strasse"}));
  EXPECT_EQ(groups.at("b"), (std::vector<std::string>{"S1", "S3", "S11"}));
  EXPECT_EQ(groups.at("1a"), (std::vector<std::string>{"S2", "S4"}));
  EXPECT_EQ(groups.at("strasse"), (std::vector<std::string>{"S9", "S10"}));
}

}  // namespace short_names_test
