/*
 * Checks how an audit report sums up its findings and how a finding becomes text. Reports are
 * built from bare findings whose severity decides the counts, the health score and whether the
 * solver is blocked. Rendering looks up a message key through a translator, and parameters whose
 * names end in "_key" are translated first and handed on without that ending. A recording
 * translator shows which calls are made and in what order; the last test uses the real catalogues.
 */
#include "core/workbook/audit_types.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"

namespace audit_types_test {

using namespace core::audit_types;

// The message key is a filler for tests that look at code and severity; the rendering tests put
// their own key in its place.
AuditIssue issue(std::string code, std::string_view severity) {
  return AuditIssue{std::move(code), std::string(severity), "audit.X.message"};
}

AuditReport report_of(int errors, int warnings, int infos) {
  AuditReport r;
  for (int i = 0; i < errors; ++i) r.issues.push_back(issue("AUD-E01", ERROR));
  for (int i = 0; i < warnings; ++i) r.issues.push_back(issue("AUD-W01", WARNING));
  for (int i = 0; i < infos; ++i) r.issues.push_back(issue("AUD-I01", INFO));
  return r;
}

TEST(AuditReport, CountsScoresHealthAndBlocksOnErrors) {
  struct Case { int errors, warnings, infos, health; bool blocked; };
  // The scores fit 100 less 15 for each error and 3 for each warning, held at 0: 2 errors and 5
  // warnings give 100 - 30 - 15 = 55, and 7 errors would give -5. Infos cost nothing, and warnings
  // alone do not block even at a score of 0.
  const Case cases[] = {
      {0, 0, 0, 100, false}, {1, 0, 0, 85, true}, {6, 0, 0, 10, true},  {7, 0, 0, 0, true},
      {0, 40, 0, 0, false},  {0, 0, 9, 100, false}, {2, 5, 3, 55, true},
  };
  for (const auto& c : cases) {
    const AuditReport r = report_of(c.errors, c.warnings, c.infos);
    const std::string what = std::to_string(c.errors) + "E " + std::to_string(c.warnings) + "W " + std::to_string(c.infos) + "I";
    EXPECT_EQ(r.errors(), c.errors) << what;
    EXPECT_EQ(r.warnings(), c.warnings) << what;
    EXPECT_EQ(r.infos(), c.infos) << what;
    EXPECT_EQ(r.health(), c.health) << what;
    EXPECT_EQ(r.solver_blocked(), c.blocked) << what;
  }
  // A severity other than the three counts under none of them.
  AuditReport odd;
  // Severities are compared letter by letter, so "Error" is not the error severity and neither
  // lowers the score nor blocks.
  odd.issues = {issue("AUD-E01", "Error"), issue("AUD-E02", "fatal")};
  EXPECT_EQ(odd.errors(), 0);
  EXPECT_EQ(odd.count("fatal"), 1);
  EXPECT_EQ(odd.health(), 100);
  EXPECT_FALSE(odd.solver_blocked());
}

TEST(AuditReport, ListsCodesInTextOrderAndFindsByCode) {
  AuditReport r;
  r.issues = {issue("AUD-W10", WARNING), issue("AUD-E03", ERROR), issue("AUD-I04", INFO), issue("AUD-W10", WARNING)};
  // The two AUD-W10 findings are otherwise alike; the row tells the second from the first.
  r.issues[3].row = 7;
  // Repeated codes are kept, one for each finding.
  EXPECT_EQ(r.codes(), (std::vector<std::string>{"AUD-E03", "AUD-I04", "AUD-W10", "AUD-W10"}));
  const auto w10 = r.with_code("AUD-W10");
  ASSERT_EQ(w10.size(), 2u);
  EXPECT_EQ(w10[1].row, 7);  // report order
  EXPECT_TRUE(r.with_code("AUD-E99").empty());
  EXPECT_TRUE(AuditReport{}.codes().empty());
}

// A translator that records its calls and renders "key|name=value|...".
struct Recorder {
  std::vector<std::pair<std::string, core::Params>> calls;
  Translator fn() {
    // The function holds a pointer to this recorder, which must outlive it. A temporary Recorder{}
    // passed straight to render lives until that whole expression ends.
    return [this](std::string_view key, const core::Params& params) {
      calls.emplace_back(std::string(key), params);
      std::string out(key);
      for (const auto& [name, value] : params) {
        out += "|" + name + "=";
        out += value.is_text() ? value.as_text() : value.is_int() ? std::to_string(value.as_int()) : "?";
      }
      return out;
    };
  }
};

TEST(AuditRender, TranslatesKeyParametersFirstAndPassesTheRest) {
  AuditIssue i = issue("AUD-E05", ERROR);
  i.message_key = "audit.E05.type";
  i.params = {{"expected_key", "audit.expected.text"}, {"value", 7}};
  Recorder r;
  // The nested key comes back from the recorder as its own text, is passed on as "expected", and
  // the plain value 7 goes through unchanged.
  EXPECT_EQ(render(i, r.fn()), "audit.E05.type|expected=audit.expected.text|value=7");
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].first, "audit.expected.text");
  EXPECT_TRUE(r.calls[0].second.empty());  // the nested key is translated alone
  EXPECT_FALSE(r.calls[1].second.contains("expected_key"));
  EXPECT_EQ(i.params.size(), 2u);          // the finding is left as it was

  // The later of a name and its "_key" twin wins.
  i.params = {{"expected", "plain"}, {"expected_key", "audit.expected.time"}};
  // Both spellings end up under the one name "expected", so the order of the parameters decides
  // which value stays.
  EXPECT_EQ(render(i, Recorder{}.fn()), "audit.E05.type|expected=audit.expected.time");
  i.params = {{"expected_key", "audit.expected.time"}, {"expected", "plain"}};
  EXPECT_EQ(render(i, Recorder{}.fn()), "audit.E05.type|expected=plain");
}

TEST(AuditRender, DetailOnlyWhenTheFindingHasOne) {
  AuditIssue i = issue("AUD-E01", ERROR);
  Recorder r;
  // Without a detail key the result is empty and the translator is not called at all.
  EXPECT_EQ(render_detail(i, r.fn()), "");
  EXPECT_TRUE(r.calls.empty());
  i.detail_key = "audit.E01.detail";
  i.params = {{"name", "Teachers"}};
  EXPECT_EQ(render_detail(i, r.fn()), "audit.E01.detail|name=Teachers");
}

TEST(AuditRender, UsesTheCataloguesByDefault) {
  // The language is shared by the whole process, so it is reset before and after to keep this test
  // and others independent.
  core::i18n::reset_for_tests();
  core::i18n::set_language("en");
  AuditIssue i = issue("AUD-W15", WARNING);
  i.message_key = "audit.W15.level_day";
  i.params = {{"day_key", "day.mon"}, {"level_key", "level.primary"}};
  EXPECT_EQ(render(i), "Every class of Primary is closed on Monday.");
  core::i18n::set_language("es");
  // The finding stores keys and not finished text, so the same object follows a change of
  // language.
  EXPECT_EQ(render(i), "Todas las secciones de Primaria están cerradas el lunes.");
  core::i18n::reset_for_tests();
}

}  // namespace audit_types_test
