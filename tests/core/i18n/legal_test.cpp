/*
 * Checks how legal texts from the language catalogues become paragraphs, a document structure,
 * Markdown and plain text. The fixture writes an English and a Spanish catalogue whose section
 * numbers differ on purpose. The interface language decides which sections exist, while the
 * language passed to a renderer decides their wording, with English filling what it lacks. One
 * test changes the interface language halfway, so its later checks depend on that order.
 */
#include "core/i18n/legal.hpp"

#include <gtest/gtest.h>

#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace legal_test {

namespace fs = std::filesystem;
namespace legal = core::legal;

const char* EN = R"({
  "format": {"date": "%d/%m/%Y"},
  "legal": {
    "updated": "Updated {date}",
    "copyright": "© {year} {name} · {app}",
    "terms": {"title": "Terms of {app}", "intro": "Mail {email} or see {website}; {holder}.",
              "section": {"1": {"title": "Straße und Größe", "text": "One.\n\nTwo {refund_days}\nlines.\n\n\n\nThree {reply_days}."},
                          "2": {"title": "Empty", "text": " \n\n \u00a0 "},
                          "4": {"title": "Never shown", "text": "x"}}},
    "privacy": {"title": "Privacy", "intro": "Intro.",
                "section": {"1": {"title": "s1", "text": "a"}, "2": {"title": "s2", "text": "b"},
                            "3": {"title": "s3", "text": "c"}, "4": {"title": "s4", "text": "d"},
                            "5": {"title": "s5", "text": "e"}, "6": {"title": "s6", "text": "f"},
                            "7": {"title": "s7", "text": "g"}, "8": {"title": "s8", "text": "h"},
                            "9": {"title": "s9", "text": "i"}, "10": {"title": "s10", "text": "j"}}}
  }
})";

// Lacks the intro and section 2, which must come from English, and has the section 3 that English
// lacks.
const char* ES = R"({
  "format": {"date": "%Y-%m-%d"},
  "legal": {"updated": "Actualizado {date}", "copyright": "© {year} {name}",
            "terms": {"title": "Términos", "section": {"1": {"title": "Sección", "text": "Uno."},
                                                      "3": {"title": "Tres", "text": "Tres."}}}}
})";

class Legal : public testing::Test {
 protected:
  test_support::TempDir tmp;
  void SetUp() override {
    fs::create_directories(tmp / "i18n");
    test_support::write_file(tmp.path() / "i18n" / "en.json", EN);
    test_support::write_file(tmp.path() / "i18n" / "es.json", ES);
    core::i18n::reset_for_tests(tmp.path() / "i18n");
    core::logging::set_stderr_enabled(false);
  }
  void TearDown() override {
    core::i18n::reset_for_tests();
    core::logging::set_stderr_enabled(true);
  }
};

TEST_F(Legal, SplitsParagraphsAtBlankLines) {
  struct Case { const char* text; std::vector<std::string> expected; };
  // Only line feeds that directly follow each other split: a space or carriage return between them
  // keeps "a\n \nb" and "a\r\n\r\nb" whole. Each piece loses the white space at its ends, U+00A0
  // and U+3000 included, and pieces left empty are dropped, so blank input gives no paragraphs.
  const Case cases[] = {
      {"a\nb", {"a\nb"}},
      {"a\n\nb", {"a", "b"}},
      {"a\n\n\nb", {"a", "b"}},
      {"a\n\n\n\nb", {"a", "b"}},
      {"a\n \nb", {"a\n \nb"}},
      {"a\r\n\r\nb", {"a\r\n\r\nb"}},
      {"  a \u00a0\n\n\tb\u3000", {"a", "b"}},
      {"", {}},
      {"\n\n \n\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(legal::paragraphs(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST_F(Legal, RendersMarkdown) {
  const std::string year(core::app_info::COPYRIGHT_YEAR), name(core::app_info::COPYRIGHT_NAME);
  // A single line feed inside a paragraph survives, as in "Two 14\nlines.", while the run of four
  // before "Three" shrinks to one blank line.
  const std::string expected =
      "# Terms of Pelantro\n"
      "\n"
      "*Updated 02/11/2026*\n"
      "\n"
      "Mail " + std::string(core::app_info::SUPPORT_EMAIL) + " or see " + std::string(core::app_info::WEBSITE_SHORT) +
      "; " + std::string(core::app_info::HOLDER) + ".\n"
      "\n"
      "## 1. Straße und Größe\n"
      "\n"
      "One.\n"
      "\n"
      "Two 14\nlines.\n"
      "\n"
      "Three 30.\n"
      "\n"
      "## 2. Empty\n"
      "\n"
      "---\n"
      "\n"
      "© " + year + " " + name + " · Pelantro\n";
  EXPECT_EQ(legal::markdown(legal::TERMS, "en"), expected);
}

TEST_F(Legal, RendersPlainTextWithUpperCasedTitles) {
  const std::string plain = legal::plain(legal::TERMS, "en");
  // Title and date line are joined by one line feed, so the text up to the first blank line holds
  // both.
  EXPECT_EQ(plain.substr(0, plain.find("\n\n")), "TERMS OF PELANTRO\nUpdated 02/11/2026");
  EXPECT_NE(plain.find("\n1. STRASSE UND GRÖSSE\n\nOne.\n\nTwo 14\nlines.\n\nThree 30.\n\n2. EMPTY\n\n© "),
            std::string::npos)
      << plain;
  EXPECT_EQ(plain.find("---"), std::string::npos);
  EXPECT_EQ(plain.back(), '\n');
  EXPECT_NE(plain.substr(plain.size() - 2), "\n\n") << "exactly one final line feed";
}

TEST_F(Legal, SectionsFollowTheInterfaceLanguageAndNumbersAreWrittenInFull) {
  EXPECT_EQ(legal::sections("terms"), (std::vector<std::string>{"legal.terms.section.1", "legal.terms.section.2"}));
  const std::string privacy = legal::markdown(legal::PRIVACY, "en");
  // Section 10 stands last, just before the rule, so sections go by number and not by text order,
  // which would put "10" before "2".
  EXPECT_NE(privacy.find("\n## 10. s10\n\nj\n\n---\n"), std::string::npos) << privacy;

  // Rendering in Spanish with English as the interface language: two sections (from "en"), the
  // texts from "es" where it has them.
  const legal::Document es = legal::texts(legal::TERMS, "es");
  EXPECT_EQ(es.title, "Términos");
  EXPECT_EQ(es.updated, "Actualizado 2026-11-02");
  ASSERT_EQ(es.body.size(), 2u);
  EXPECT_EQ(es.body[0].title, "Sección");
  EXPECT_EQ(es.body[1].title, "Empty");
  EXPECT_TRUE(es.body[1].paragraphs.empty());
  // Spanish has no intro, so the English one is used, with its parameters filled in as usual.
  EXPECT_EQ(es.intro, "Mail " + std::string(core::app_info::SUPPORT_EMAIL) + " or see " +
                          std::string(core::app_info::WEBSITE_SHORT) + "; " + std::string(core::app_info::HOLDER) + ".");
  EXPECT_EQ(es.copyright, "© " + std::string(core::app_info::COPYRIGHT_YEAR) + " " +
                              std::string(core::app_info::COPYRIGHT_NAME));

  // With "es" as the interface language its section 3 closes the gap, so 4 shows too.
  core::i18n::set_language("es");
  // Sections 1 and 3 are found in Spanish, 2 and 4 through the English fallback.
  EXPECT_EQ(legal::sections("terms").size(), 4u);
  // English, with year and name only: the {app} of this fixture makes it a bad parameter.
  EXPECT_EQ(legal::copyright_line_en(), "© {year} {name} · {app}");
}

TEST_F(Legal, UnknownDocumentsGiveMissingKeyTexts) {
  const std::string md = legal::markdown("cookies", "en");
  // A missing key is shown as its own name in brackets, and with no sections the rule follows the
  // intro at once.
  EXPECT_EQ(md.substr(0, md.find("\n\n---")),
            "# [legal.cookies.title]\n\n*Updated 02/11/2026*\n\n[legal.cookies.intro]");
}

}  // namespace legal_test
