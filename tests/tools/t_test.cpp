// The developer tool's t and legal subcommands over the shipped catalogues.
#include <gtest/gtest.h>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace t_test {

TEST(DevT, RendersKeysInTheAskedLanguage) {
  struct Case { std::vector<std::string> args; std::string out; };
  // An unknown key comes back in square brackets with status 0, in any language. The name=value
  // argument fills a placeholder in the text. A language such as ../es is not followed as a path:
  // the answer is the English name, Mexico, not an error.
  const Case cases[] = {
      {{"t", "no.such.key"}, "[no.such.key]\n"},
      {{"t", "no.such.key", "--lang", "es"}, "[no.such.key]\n"},
      {{"t", "legal.terms.title", "--lang", "es"}, "Términos de uso\n"},
      {{"t", "legal.terms.title"}, "Terms of Use\n"},
      {{"t", "legal.updated", "--lang", "es", "date=hoy"}, "Última actualización: hoy\n"},
      {{"t", "institution.colegio.of", "--lang", "es"}, "del colegio\n"},
      {{"t", "country.name.mx", "--lang", "../es"}, "Mexico\n"},
  };
  for (const auto& c : cases) {
    const auto r = test_support::run_dev(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
  // An argument after the key needs an equals sign; without one it is wrong usage.
  EXPECT_EQ(test_support::run_dev({"t", "x", "novalue"}).status, 2);
}

TEST(DevLegal, RendersEveryDocumentInEveryShippedLanguage) {
  for (const std::string lang : {"en", "es"}) {
    for (const std::string doc : {"terms", "privacy"}) {
      const auto md = test_support::run_dev({"legal", "markdown", doc, lang});
      const auto plain = test_support::run_dev({"legal", "plain", doc, lang});
      ASSERT_EQ(md.status, 0) << md.err;
      ASSERT_EQ(plain.status, 0) << plain.err;
      SCOPED_TRACE(lang + " " + doc);
      EXPECT_EQ(md.err, "") << "no missing keys";
      // rfind with position 0 can match only at the start, so the document must open with its
      // title.
      EXPECT_EQ(md.out.rfind("# ", 0), 0u);
      EXPECT_NE(md.out.find("\n## 1. "), std::string::npos);
      EXPECT_NE(md.out.find("\n---\n\n© 2026 "), std::string::npos);
      // An unknown key is rendered in square brackets and a placeholder is written in braces, so
      // neither character may remain in the finished text.
      EXPECT_EQ(md.out.find('['), std::string::npos) << md.out;
      EXPECT_EQ(md.out.find('{'), std::string::npos) << md.out;
      // Plain: the title upper-cased, one final line feed.
      const std::string title = md.out.substr(2, md.out.find('\n') - 2);
      // The title was taken without its leading "# ", so the plain form must drop that mark as
      // well as change the case.
      EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), core::text::upper(title));
      EXPECT_EQ(plain.out.back(), '\n');
      EXPECT_NE(plain.out[plain.out.size() - 2], '\n');
    }
  }
  EXPECT_EQ(test_support::run_dev({"legal", "html", "terms", "en"}).status, 2);
}

}  // namespace t_test
