// The help search over catalogues written by the test: folding, the index and keyword entries, the
// AND of folded words, the order of hits and the results page; then over the shipped catalogues: each
// screen guide found by its screen's label and each page by a word of its keywords alone.
#include "ui/views/help/help_search_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/views/help/help_logic.hpp"

namespace help_search_logic_test {

namespace help = ui::views::help;
using Json = nlohmann::ordered_json;

// English: three start texts hold "alpha" (and the start page's keywords too), a Straße text, a
// troubleshooting and a question row with a legal placeholder, 52 glossary definitions and three
// keyword texts holding "many", the notices page found by its keywords alone. Spanish: the first
// step only.
class HelpSearch : public ::testing::Test {
 protected:
  // Both catalogues must be on disk before the translation module is pointed at the folder. Texts
  // the fixture leaves out come back as their key in square brackets, which the index test counts
  // on.
  void SetUp() override {
    Json en = Json::parse(R"({
  "_meta": {"language_name": "English"},
  "legal": {
    "copyright": "© {year} {name}",
    "terms": {"title": "Terms of {app}", "intro": "Terms intro",
              "section": {"1": {"title": "Licence", "text": "You may install it."}}},
    "privacy": {"title": "Privacy", "intro": "Privacy intro"},
    "notices": {"title": "Notices", "intro": "Libraries of {app}"}
  },
  "help": {
    "title": "Help",
    "search": {"title": "Search: {query}", "none": "Nothing for {query}", "found_one": "{count} hit for {query}",
               "found_other": "{count} hits for {query}", "go": "Open {where}", "where": "{section} › {page}"},
    "nav": {"start": "Start", "guides": "Guides", "paste": "Paste", "files": "Files", "trouble": "Trouble",
            "shortcuts": "Keys", "glossary": "Glossary", "faq": "FAQ", "about": "About", "suite": "Programs"},
    "start": {"subtitle": "First steps",
              "step": {"1": {"title": "Open the Straße file", "text": "alpha one"},
                       "2": {"title": "Zeta", "text": "beta"}},
              "then_title": "Then", "then": {"1": "alpha two"},
              "way": {"1": {"title": "By hand", "text": "alpha three"}},
              "before_title": "Before"},
    "guide": {"teachers": {"title": "Teachers guide", "intro": "Mark the free periods", "do": {"1": "Tick a box"}}},
    "trouble": {"item": {"1": {"q": "Why does {app} stop?", "a": "École fermée"}}},
    "faq": {"hint": "Click", "item": {"1": {"q": "Ask {app}?", "a": "Write to {email}"}}},
    "about": {"what": "Makes timetables", "support_title": "Support", "support": "Write to"},
    "suite": {"intro": "By the makers", "for": "For {who}",
              "pelantro": {"name": "Pelantro", "text": "Timetables", "who": "coordinators"}},
    "keywords": {"start": "alpha zebra", "notices": "quokka licences", "paste": "many", "files": "many",
                 "faq": "many"}
  }
})");
    // The 52 definitions and the three keyword texts make 55 hits for "many", more than the 40
    // cards a results page shows, so the full count and the cut can be told apart.
    for (int n = 1; n <= 52; ++n)
      en["help"]["glossary"]["item"][std::to_string(n)] = {{"term", "Term " + std::to_string(n)},
                                                           {"def", "many things " + std::to_string(n)}};
    test_support::write_file(dir.path() / "en.json", en.dump(2));
    test_support::write_file(dir.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "help": {"nav": {"start": "Inicio"}, "start": {"step": {"1": {"title": "Abrir el archivo", "text": "uno"}}}}
})");
    // The catalogues and the language are state of the whole process, so each test starts by
    // setting both.
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
    core::logging::set_stderr_enabled(false);  // the keys this fixture leaves out
  }
  // The reset without a folder goes back to the shipped catalogues, so that a later test does not
  // read texts from this test's folder.
  void TearDown() override {
    core::logging::set_stderr_enabled(true);
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  // Order and repeats are kept: a page with three hits gives its topic three times.
  static std::vector<std::string> topics(const std::vector<help::Entry>& hits) {
    std::vector<std::string> out;
    for (const auto& hit : hits) out.push_back(hit.topic);
    return out;
  }
  test_support::TempDir dir;
};

// Folding lowers the case, drops accents, turns ß into ss and opens the ﬁ ligature. The letters œ
// and ø and the full-width forms are lowered but not replaced by plain ones.
TEST(HelpFold, CaseAccentsAndLigaturesFoldCompatibilityFormsStay) {
  EXPECT_EQ(help::fold("ÉCOLE Straße Ñandú İstanbul ﬁle Œuvre ＡＢＣ ø"), "ecole strasse nandu istanbul file œuvre ａｂｃ ø");
  // Combining marks with no letter under them fold to nothing, so a query made of them alone
  // counts as blank.
  EXPECT_EQ(help::fold("\u0301\u0323"), "");
}

// Each query word must occur somewhere in one entry, in its heading or its text. "strasse beta"
// finds nothing because the first step holds one word and the second step the other.
TEST_F(HelpSearch, FoldedWordsAreSubstringsOfHeadingAndText) {
  struct Case { const char* query; std::vector<std::string> headings; };
  // The headings are compared as whole lists, so a case also fails on a surplus hit. In "tick
  // teach" the first word comes from the guide's list of things to do and the second from its
  // title; "zet" shows that part of a word is enough.
  const Case cases[] = {
      {"strasse", {"Open the Straße file"}},
      {"STRASSE", {"Open the Straße file"}},
      {"ecole", {"Why does {app} stop?"}},
      {"  straße   ALPHA ", {"Open the Straße file"}},  // one word in the heading, one in the text
      {"tick teach", {"Teachers guide"}},
      {"zet", {"Zeta"}},
      {"guides", {}},  // only in the where-line
      {"strasse beta", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> headings;
    for (const auto& hit : help::search(c.query)) headings.push_back(hit.heading);
    EXPECT_EQ(headings, c.headings) << c.query;
  }
  // A query without any word must give no hits. Otherwise the condition that all its words are
  // found would hold for every entry. The third query uses a space and a tab outside plain blanks,
  // the fourth only accents.
  for (const char* blank : {"", "   ", "\u2003\t", "\u0301\u0308"}) EXPECT_TRUE(help::search(blank).empty()) << blank;
}

// A page's keywords serve as a fallback: they add an entry only if no index row of that page
// matched. "alpha" stands in three start texts and in the start keywords, yet gives three hits,
// not four.
TEST_F(HelpSearch, AnIndexHitOfAPageKeepsItsKeywordEntryOut) {
  const auto hits = help::search("alpha");
  EXPECT_EQ(topics(hits), (std::vector<std::string>{"start", "start", "start"}));
  // The middle hit is the "then" line, placed between the first step and the first way. It has no
  // title of its own and takes the title of its group.
  EXPECT_EQ(hits[1], (help::Entry{"start", "Start", "Then", "alpha two"}));

  // A hit through keywords carries the page's title and subtitle, not the keywords, so the reader
  // sees no trace of the word that was typed.
  const auto zebra = help::search("zebra");
  ASSERT_EQ(zebra.size(), 1u) << "the start page by its keywords alone";
  EXPECT_EQ(zebra[0], (help::Entry{"start", "Start", "Start", "First steps"}));

  const auto notices = help::search("quokka");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            (help::Entry{"notices", "About › Notices", "Notices", "Libraries of " + std::string(core::app_info::APP_NAME)}));
}

// The search itself returns everything; the limit of 40 belongs to the results page.
TEST_F(HelpSearch, AllHitsIndexFirstThenKeywordsInPageOrder) {
  const auto hits = help::search("many");
  ASSERT_EQ(hits.size(), 55u);
  for (std::size_t i = 0; i < 52; ++i) EXPECT_EQ(hits[i].topic, "glossary") << i;
  EXPECT_EQ(hits[0].text, "many things 1");
  const auto pages = topics(hits);
  // The first 52 hits are index rows, so the rest starts at position 52 with one entry for each
  // page whose keywords matched.
  EXPECT_EQ(std::vector<std::string>(pages.begin() + 52, pages.end()), (std::vector<std::string>{"paste", "files", "faq"}));
}

TEST_F(HelpSearch, IndexRowsInPageOrderWithTheirPlaces) {
  const auto entries = help::index();
  const std::string app(core::app_info::APP_NAME);
  // Gives the first entry with the heading, or an empty one if there is none, so that a missing
  // row fails the comparison and does not end the test.
  const auto find = [&](const std::string& heading) {
    for (const auto& e : entries)
      if (e.heading == heading) return e;
    return help::Entry{};
  };
  // Questions of the troubleshooting page as plain texts, those of the FAQ with the legal parameters.
  EXPECT_EQ(find("Why does {app} stop?").topic, "trouble");
  EXPECT_EQ(find("Ask " + app + "?").text, "Write to " + std::string(core::app_info::SUPPORT_EMAIL));
  EXPECT_EQ(find("Teachers guide"), (help::Entry{"guides/teachers", "Guides › Teachers guide", "Teachers guide",
                                                 "Mark the free periods"}));
  EXPECT_EQ(find("Terms of " + app).where, "About › Terms of " + app);
  // A section of a legal text is a row of its own that leads to the page holding it.
  EXPECT_EQ(find("Licence").topic, "terms");
  EXPECT_EQ(find("Support").text, "Write to " + std::string(core::app_info::SUPPORT_EMAIL));
  // The row of a program joins its text and the filled "For {who}" line with a space.
  EXPECT_EQ(find("Pelantro").text, "Timetables For coordinators");

  // Neighbouring entries of one topic shrink to one name. A page whose rows were split by another
  // page's would appear twice and break the comparison.
  std::vector<std::string> order;
  for (const auto& e : entries)
    if (order.empty() || order.back() != e.topic) order.push_back(e.topic);
  const std::vector<std::string> pages = {"start", "guides/dashboard", "guides/school", "guides/periods",
                                          "guides/subjects", "guides/classrooms", "guides/teachers", "guides/grades",
                                          "guides/constraints", "guides/matrix", "guides/export", "paste",
                                          "trouble", "glossary", "shortcuts", "faq", "about", "suite", "terms",
                                          "privacy"};
  EXPECT_EQ(order, pages) << "files has no item; the notices page has no entry";
  int steps = 0, keys = 0;
  for (const auto& e : entries) {
    // The comparison with 0 makes this a test for the beginning of the heading. The fixture has
    // titles for steps 1 and 2, so steps 3 to 6 show their keys and the sum is 4.
    steps += e.topic == "start" && e.where == "Start" && e.heading.rfind("[help.start.step.", 0) == 0;
    keys += e.topic == "shortcuts";
  }
  EXPECT_EQ(steps, 4) << "the six steps are indexed whether their keys exist or not";
  // The fixture holds no shortcut texts, so this number does not come from the catalogue.
  EXPECT_EQ(keys, 17);
}

TEST_F(HelpSearch, TheNextSearchFollowsTheLanguage) {
  // Besides showing that the word is unknown in English, this search has the English index built,
  // so a stale one would show up in the next search.
  EXPECT_TRUE(help::search("abrir").empty());
  core::i18n::set_language("es");
  const auto hits = help::search("abrir");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], (help::Entry{"start", "Inicio", "Abrir el archivo", "uno"}));

  // The index kept between searches goes with a catalogue read again, even of the same language.
  test_support::write_file(dir.path() / "es.json", R"({
  "help": {"nav": {"start": "Inicio"}, "start": {"step": {"1": {"title": "Cerrar el archivo", "text": "dos"}}}}
})");
  // The language stays the same, but this call follows the rewritten file. The old word must be
  // gone and the new ones found, so an index kept by language name alone would fail.
  core::i18n::set_language("es");
  EXPECT_TRUE(help::search("abrir").empty());
  EXPECT_EQ(topics(help::search("cerrar dos")), std::vector<std::string>{"start"});
}

// The page is optional: a blank query gives none, while a query without hits gives a page with a
// title, a message and no cards.
TEST_F(HelpSearch, ResultsPageCountsEveryHitAndShowsForty) {
  EXPECT_FALSE(help::results_page(" \t "));

  // The blanks around the query are gone in both texts of the page.
  const auto none = help::results_page("  nowhere ");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->title, "Search: nowhere") << "the title says what was searched";
  EXPECT_EQ(none->subtitle, "Nothing for nowhere");
  EXPECT_TRUE(none->cards.empty());

  // The message has a placeholder for the query. Filling placeholders again inside the inserted
  // value would turn this query into a number.
  const auto literal = help::results_page("{count}");
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->subtitle, "Nothing for {count}") << "the query is a value, never a pattern";
  EXPECT_EQ(literal->title, "Search: {count}");

  // One hit takes the singular text, and the card's link names the place of the page, not only its
  // title.
  const auto one = help::results_page("quokka");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->subtitle, "1 hit for quokka");
  ASSERT_EQ(one->cards.size(), 1u);
  EXPECT_EQ(one->cards[0].title, "Notices");
  EXPECT_EQ(one->cards[0].link, "Open About › Notices");
  EXPECT_EQ(one->cards[0].topic, "notices");

  // The subtitle and the count speak of all 55 hits although 40 cards are made. The last card is
  // the fortieth definition, so the cut keeps the order of the search.
  const auto many = help::results_page("many ");
  ASSERT_TRUE(many);
  EXPECT_EQ(many->count, 55u);
  EXPECT_EQ(many->subtitle, "55 hits for many");
  ASSERT_EQ(many->cards.size(), 40u);
  EXPECT_EQ(many->cards[39].text, "many things 40");
}

// Does the same as the helper of the first fixture, which the tests below cannot reach because
// their fixture does not derive from it.
std::vector<std::string> hit_topics(const std::vector<help::Entry>& hits) {
  std::vector<std::string> out;
  for (const auto& hit : hits) out.push_back(hit.topic);
  return out;
}

// ---- the shipped help texts ---------------------------------------------------------------------

// The shipped catalogues in one interface language, for the life of the test.
class ShippedHelpSearch : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    core::i18n::reset_for_tests();
    core::i18n::set_language(GetParam());
  }
  // The catalogues are already the shipped ones, so the language is all that has to be put back.
  void TearDown() override { core::i18n::set_language("en"); }
};

// The query is the label as the user reads it in the tested language. A label of several words
// needs all of them in one entry.
TEST_P(ShippedHelpSearch, EveryGuideIsFoundByItsScreensLabel) {
  // The label of the tab or sub-tab each guide explains.
  const std::pair<const char*, const char*> labels[] = {
      {"dashboard", "nav.dashboard"},     {"school", "setup.school"},         {"periods", "setup.school_day"},
      {"subjects", "setup.subjects"},     {"classrooms", "setup.classrooms"}, {"teachers", "setup.teachers"},
      {"grades", "setup.grades_classes"}, {"constraints", "nav.constraints"}, {"matrix", "nav.matrix"},
      {"export", "nav.export"}};
  // A guide added without a label in the table fails here and does not go untested.
  ASSERT_EQ(std::size(labels), help::GUIDE_TOPICS.size());
  for (const auto& [guide, label] : labels) {
    const std::string query = core::i18n::t(label);
    const auto found = hit_topics(help::search(query));
    EXPECT_NE(std::find(found.begin(), found.end(), "guides/" + std::string(guide)), found.end())
        << GetParam() << ": \"" << query << "\" does not find the guide " << guide;
  }
  // The parameter is a C string; making one side a std::string compares the characters and not the
  // pointers.
  const auto timetable = help::search(GetParam() == std::string("es") ? "horario" : "timetable");
  EXPECT_GT(timetable.size(), 10u);
}

// A keyword proves something only if no index row holds it. Words found in a heading or text are
// skipped, and each page needs at least one of the remaining words to lead to it.
TEST_P(ShippedHelpSearch, EveryKeywordLineHasAWordFoundThroughItAlone) {
  const auto entries = help::index();
  const auto keywords = help::keyword_entries();
  std::vector<std::string> folded;
  // The space between heading and text keeps a word from matching across the end of one and the
  // start of the other.
  for (const auto& e : entries) folded.push_back(help::fold(e.heading + " " + e.text));
  for (const auto& page : keywords) {
    std::vector<std::string> alone;
    // Folding comes before splitting, so the words have the same form as the folded texts they are
    // looked up in.
    for (const auto& word : core::text::split_whitespace(help::fold(page.keywords))) {
      if (std::any_of(folded.begin(), folded.end(),
                      [&word](const std::string& text) { return text.find(word) != std::string::npos; }))
        continue;
      // A word shared by the keywords of two pages gives two hits and does not count for either,
      // as "many" would not in the fixture above.
      const auto hits = help::search(word);
      if (hits.size() == 1 && hits[0].topic == page.topic && hits[0].heading == page.heading) alone.push_back(word);
    }
    EXPECT_FALSE(alone.empty()) << GetParam() << ": no word of \"" << page.keywords << "\" finds " << page.topic
                                << " by its keywords alone";
  }
}

// Each of the two tests runs once in English and once in Spanish.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedHelpSearch, ::testing::Values("en", "es"));

}  // namespace help_search_logic_test
