// The help centre's display-free rules: guide topic ids, numbered key lists over the catalogues, the
// wrap rule, the index selection's choices, the icon cache key and the texts with legal parameters;
// then the shipped help texts: every key of every page in English and Spanish with lists of the same
// length, braces only where the text is filled, and shortcut texts that name the keys the program
// binds.
#include "ui/views/help/help_logic.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/legal.hpp"
#include "tests/support/support.hpp"
#include "ui/shell/app_logic.hpp"
#include "ui/views/help/help_search_logic.hpp"

namespace help_logic_test {

namespace help = ui::views::help;

// Catalogues written by the test, active for its life.
class HelpCatalogues : public ::testing::Test {
 protected:
  // The order matters: both files must be on disk before the reset points the catalogues at the
  // folder, and the language is chosen last, from the catalogues just loaded.
  void SetUp() override {
    // Each list here breaks off in its own way: gap has no 3, mixed has an object as item 2, ways
    // has an item 2 without a title. The later items exist only to prove that counting does not
    // resume after the break.
    test_support::write_file(dir.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "gap": {"1": "one", "2": "two", "4": "four"},
  "long": {"1": "a", "2": "b", "3": "c", "4": "d", "5": "e"},
  "mixed": {"1": "text", "2": {"q": "an object"}, "3": "never reached"},
  "ways": {"1": {"title": "T1"}, "2": {"text": "no title"}, "3": {"title": "T3"}},
  "legal_line": "{app} — {extra}"
})");
    // Holds three of the five items of "long" and none of the other lists, so what Spanish lacks
    // has to come from the English file.
    test_support::write_file(dir.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "long": {"1": "uno", "2": "dos", "3": "tres"}
})");
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  // Goes back to the default catalogues while the folder still exists: the fixture's members are
  // destroyed only after TearDown. Without this, later tests in the same process would read the
  // texts above.
  void TearDown() override {
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  test_support::TempDir dir;
};

// Only the leading "guides/" is cut off: "guides/a/b" keeps its second slash, and "guides/" gives
// an empty name, which is not the same as no name. Whether the guide exists is not checked here,
// as "guides/unknown" shows.
TEST(HelpModel, GuideKeyOfTopicIds) {
  struct Case { const char* topic; std::optional<std::string> name; };
  const Case cases[] = {
      {"guides", std::nullopt},      {"guides/grades", "grades"}, {"guides/", ""},
      {"guidesx", std::nullopt},     {"start", std::nullopt},     {"guides/a/b", "a/b"},
      {"guides/unknown", "unknown"}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(help::guide_key(c.topic), c.name) << c.topic;
}

TEST_F(HelpCatalogues, NumberedListsRunToTheFirstMissingNumber) {
  // The result holds the dotted keys, not their texts, so a caller looks them up itself or appends
  // a part such as ".text".
  EXPECT_EQ(help::numbered("gap"), (std::vector<std::string>{"gap.1", "gap.2"}));
  EXPECT_EQ(help::numbered("mixed"), (std::vector<std::string>{"mixed.1"})) << "an object is no text";
  // The test is on the whole key: "mixed.1.q" is missing because item 1 is plain text, so the
  // count ends at once although "mixed.2.q" exists.
  EXPECT_EQ(help::numbered("mixed", ".q"), (std::vector<std::string>{})) << "item 1 has no member q";
  // The probe ".title" decides whether an item counts but is not part of the key returned. Item 2
  // has only a text, so item 3 is not reached.
  EXPECT_EQ(help::numbered("ways", ".title"), (std::vector<std::string>{"ways.1"}));
  EXPECT_TRUE(help::numbered("absent").empty());

  // The fallback works per key, not per list: the length is the English one as soon as English has
  // more items, with "tres" and "e" side by side in one list. This is why the shipped lists are
  // compared in length further down.
  core::i18n::set_language("es");
  const auto keys = help::numbered("long");
  ASSERT_EQ(keys.size(), 5u) << "items 4 and 5 come from English";
  EXPECT_EQ(core::i18n::t(keys[2]), "tres");
  EXPECT_EQ(core::i18n::t(keys[4]), "e");
}

TEST(HelpModel, NumberedCostsOneLookupMoreThanItsItems) {
  for (int k : {0, 1, 7}) {
    std::vector<std::string> asked;
    const auto keys = help::numbered("p", ".x", [&](std::string_view key) {
      asked.emplace_back(key);
      // The current question is already in the vector, so its size is the number of this question,
      // counted from 1.
      return static_cast<int>(asked.size()) <= k;
    });
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(k));
    // Stops the test on a wrong count, so that back() below is not called on an empty vector.
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(k + 1));
    EXPECT_EQ(asked.back(), "p." + std::to_string(k + 1) + ".x");
    if (k > 0) {
      EXPECT_EQ(keys.back(), "p." + std::to_string(k)) << "keys carry no probe";
    }
  }
}

// The expected values fit one rule: the width less 60 pixels times the scale, at most 960 times
// the scale, shared among the columns, less 40 where there are several, and at least 160. So 1020
// in 3 columns gives 960 / 3 - 40 = 280, and 1400 at scale 1.5 gives 1400 - 90 = 1310. A width of
// 300 or less counts as not laid out and starts from 920: in 3 columns 306 - 40 = 266.
TEST(HelpModel, WrapLengthFollowsThePageWidth) {
  struct Case { int width, columns; double scale; int wrap; };
  const Case cases[] = {
      {1020, 1, 1.0, 960}, {1020, 2, 1.0, 440}, {1020, 3, 1.0, 280}, {2000, 1, 1.0, 960},
      {301, 1, 1.0, 241},  {301, 2, 1.0, 160},  {301, 3, 1.0, 160},  {300, 1, 1.0, 920},
      {1, 1, 1.0, 920},    {1, 3, 1.0, 266},    {400, 2, 1.0, 160},  {700, 1, 1.0, 640},
      {1400, 1, 1.5, 1310},
  };
  for (const auto& c : cases)
    EXPECT_EQ(help::wrap_length(c.width, c.columns, c.scale), c.wrap) << c.width << " px, " << c.columns << " columns, scale " << c.scale;
}

// No value means that the page stays as it is. Selecting the current topic does nothing unless
// there is search text, in which case the topic is returned so that its page can be shown again.
// The "guides" entry leads to the first guide, even when that guide is the one already shown.
TEST(HelpModel, IndexSelectionChoices) {
  using V = std::vector<std::string>;
  struct Pick { V selection; const char* topic; const char* search; std::optional<std::string> next; };
  const Pick picks[] = {
      {{}, "start", "", std::nullopt},
      {{"start"}, "start", "", std::nullopt},
      {{"start"}, "start", "tim", "start"},
      {{"guides"}, "start", "", "guides/dashboard"},
      {{"guides"}, "guides/dashboard", "", "guides/dashboard"},
      {{"faq"}, "start", "", "faq"},
  };
  for (const auto& p : picks) EXPECT_EQ(help::selected_topic(p.selection, p.topic, p.search), p.next) << p.topic;

  using S = help::SelectionStep;
  // With a false first argument the selection is cleared whatever it holds. Otherwise it is kept
  // if it already is the topic and set if it is another one or empty.
  EXPECT_EQ(help::settle_selection(false, {"about"}, "terms"), S::CLEAR);
  EXPECT_EQ(help::settle_selection(true, {"about"}, "about"), S::KEEP);
  EXPECT_EQ(help::settle_selection(true, {"start"}, "about"), S::SELECT);
  EXPECT_EQ(help::settle_selection(true, {}, "about"), S::SELECT);
}

// Name, size and colour all take part in the key. If two of these keys were equal, the cache would
// hand out an icon drawn in the wrong colour or size.
TEST(HelpModel, IconKeyKeepsAnAbsentColourApart) {
  const std::string text = "#E6E8EB";
  EXPECT_EQ(help::icon_key("play", 18, std::nullopt), help::icon_key("play", 18, std::nullopt));
  EXPECT_NE(help::icon_key("play", 18, std::nullopt), help::icon_key("play", 18, text));
  EXPECT_NE(help::icon_key("play", 18, text), help::icon_key("play", 16, text));
}

// The catalogue line names {app}, which the caller does not pass, so it must come from the legal
// parameters. A parameter that the text does not name is ignored rather than reported as an error.
TEST_F(HelpCatalogues, TxFillsTheLegalParametersAndTheCallers) {
  EXPECT_EQ(help::tx("legal_line", {{"extra", "x"}, {"unused", 1}}), std::string(core::app_info::APP_NAME) + " — x");
}

// Both CR LF and a lone CR become one LF, so the first case ends in two line feeds: one after "c"
// and one for the empty line. An empty file is a valid empty text, not a missing one, and a byte
// order mark inside the text is kept. Bytes that are not valid UTF-8 give no text at all rather
// than a repaired one.
TEST(HelpModel, NoticesFileIsReadWithLineFeedsOrNotAtAll) {
  test_support::TempDir dir;
  const auto file = dir.path() / "THIRD_PARTY_NOTICES.txt";
  struct Case { std::string bytes; std::optional<std::string> text; };
  const Case cases[] = {
      {"a\r\nb\rc\n\r\n", "a\nb\nc\n\n"},
      {"", ""},
      {"caf\xc3\xa9 \xef\xbb\xbf", "caf\xc3\xa9 \xef\xbb\xbf"},
      {"caf\xe9", std::nullopt},
      {"\xed\xa0\x80", std::nullopt},  // an encoded surrogate
  };
  for (const auto& c : cases) {
    test_support::write_file(file, c.bytes);
    // A new capture for each case, so the count below covers this one read: exactly one message
    // for invalid bytes and none for a text that is returned.
    core::logging::Capture capture;
    EXPECT_EQ(help::read_notices(file), c.text) << c.bytes;
    EXPECT_EQ(capture.count("not valid UTF-8", "ui.views.help"), c.text ? 0 : 1) << c.bytes;
  }
  core::logging::Capture capture;
  EXPECT_FALSE(help::read_notices(dir.path() / "missing.txt"));
  // The file has to go first, because a folder cannot be created under a name that is taken.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(help::read_notices(file)) << "a folder of that name";
  EXPECT_TRUE(capture.records().empty()) << "a missing file is shown, not logged";
}

// The room is the available height less the used height and 24 pixels times the scale, divided by
// the line height and rounded down, with four lines as the least. An available height of 0 or 1 is
// replaced by 420 times the scale, so the third case gives (420 - 100 - 24) / 15 = 19.7, hence 19.
// The least also covers the last case, where 100 - 250 - 24 is below zero.
TEST(HelpModel, NoticesBoxFillsTheRestOfThePageInWholeLines) {
  struct Case { int available, used, line; double scale; int lines; };
  const Case cases[] = {
      {800, 200, 15, 1.0, 38},   // (800 - 200 - 24) / 15 = 38.4
      {800, 200, 16, 1.0, 36},   // exactly 36
      {1, 100, 15, 1.0, 19},     // not laid out: 420 pixels
      {0, 100, 15, 1.5, 32},     // (630 - 100 - 36) / 15 = 32.9
      {300, 250, 15, 1.0, 4},    // two lines would fit: four all the same
      {100, 250, 15, 1.0, 4},    // a negative room
  };
  for (const auto& c : cases)
    EXPECT_EQ(help::notices_lines(c.available, c.used, c.line, c.scale), c.lines) << c.available << " " << c.used;
}

// Pages of the shipped catalogues: shortcuts, about, legal, notices and related programs.
class HelpPages : public ::testing::Test {
 protected:
  // The language is global to the process and one of these tests ends in Spanish; the others
  // compare English texts such as "Interface language: English".
  void TearDown() override { core::i18n::set_language("en"); }
  // Collects copies of the blocks of one type in page order, so the result stays valid after the
  // page is gone. Callers that take at(0) get an exception, and so a failed test, if the page has
  // no such block.
  template <class B>
  static std::vector<B> blocks_of(const std::vector<help::Block>& page) {
    std::vector<B> out;
    for (const auto& block : page)
      if (const auto* b = std::get_if<B>(&block)) out.push_back(*b);
    return out;
  }
  // The ids in the order in which the page shows its links. A block holds one type at a time, so
  // at most one of the tests below matches it; an about card gives its suite link first and then
  // the settings link, if it has one.
  static std::vector<std::string> link_ids(const std::vector<help::Block>& page) {
    std::vector<std::string> out;
    for (const auto& block : page) {
      if (const auto* b = std::get_if<help::LinkLine>(&block)) out.push_back(b->link.id);
      if (const auto* b = std::get_if<help::LabelledLink>(&block)) out.push_back(b->link.id);
      if (const auto* b = std::get_if<help::LegalLinks>(&block))
        for (const auto& l : b->links) out.push_back(l.id);
      if (const auto* b = std::get_if<help::AboutCard>(&block)) {
        out.push_back(b->suite.id);
        if (b->settings) out.push_back(b->settings->id);
      }
    }
    return out;
  }
};

// The page has one heading per table, and the row counts follow the items of the key groups, so
// adding a shortcut to a group changes the numbers here too.
TEST_F(HelpPages, ShortcutsInFourGroups) {
  const auto page = help::page("shortcuts");
  const auto tables = blocks_of<help::KeyTable>(page);
  ASSERT_EQ(tables.size(), 4u);
  std::vector<std::size_t> rows;
  for (const auto& table : tables) rows.push_back(table.rows.size());
  EXPECT_EQ(rows, (std::vector<std::size_t>{6, 4, 6, 1}));
  EXPECT_EQ(tables[0].rows[1].keys, "Ctrl+O");
  EXPECT_EQ(blocks_of<help::Heading>(page).size(), 4u);
}

TEST_F(HelpPages, AboutPageLinksAndWhatTheyDo) {
  // An empty notices path is enough here, as only the links are looked at. Comparing the whole
  // list of ids also fixes their order and shows up a link that was added or lost.
  const auto with = help::page("about", {.settings = true, .notices_file = {}});
  EXPECT_EQ(link_ids(with), (std::vector<std::string>{"suite", "settings", "support", "legal.terms", "legal.privacy",
                                                      "legal.notices", "web", "notices"}));
  EXPECT_EQ(link_ids(help::page("about")),
            (std::vector<std::string>{"suite", "support", "legal.terms", "legal.privacy", "legal.notices", "web",
                                      "notices"}))
      << "no settings link without a way to the settings";
  // The remaining checks compare the action of a link, not just its id: an action that opens
  // another topic, the settings or a URL is a value and can be tested without a window.
  const auto card = blocks_of<help::AboutCard>(with).at(0);
  EXPECT_EQ(card.suite.action, help::LinkAction(help::ShowTopic{"suite"}));
  EXPECT_EQ(card.settings->action, help::LinkAction(help::OpenSettings{}));
  EXPECT_EQ(card.language, "Interface language: English");
  const std::string email(core::app_info::SUPPORT_EMAIL);
  const auto support = blocks_of<help::LabelledLink>(with).at(0).link;
  EXPECT_EQ(support.text, email);
  EXPECT_EQ(support.action, help::LinkAction(help::OpenUrl{"mailto:" + email}));
  const auto web = blocks_of<help::LinkLine>(with).at(0).link;
  EXPECT_EQ(web.text, std::string(core::app_info::WEBSITE));
  EXPECT_EQ(web.action, help::LinkAction(help::OpenUrl{std::string(core::app_info::WEBSITE)}));
  // The links must stand in the same order as LEGAL_PAGES, since the loop pairs them by position.
  const auto legal = blocks_of<help::LegalLinks>(with).at(0).links;
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(legal[i].action, help::LinkAction(help::ShowTopic{std::string(help::LEGAL_PAGES[i])}));
}

TEST_F(HelpPages, LegalPagesDateTheTextsInEachLanguage) {
  struct Case { const char* language; const char* date; };
  for (const Case& c : {Case{"en", "02 November 2026"}, Case{"es", "02/11/2026"}}) {
    // Must come before the page is built: its blocks already hold finished texts, so a later
    // change of language would not alter them.
    core::i18n::set_language(c.language);
    for (const char* document : {"terms", "privacy"}) {
      const auto page = help::page(document);
      // Checked first because std::get throws on a block of another type; this way the failure
      // names the condition instead of an exception.
      ASSERT_TRUE(std::holds_alternative<help::LinkLine>(page.at(0)));
      const auto back = std::get<help::LinkLine>(page[0]).link;
      EXPECT_EQ(back.id, "back");
      EXPECT_EQ(back.action, help::LinkAction(help::ShowTopic{"about"}));
      const auto title = std::get<help::Title>(page.at(1));
      EXPECT_NE(title.subtitle.find(c.date), std::string::npos) << c.language << ": " << title.subtitle;
      // A parameter that was not filled would leave its braces in the title, so a single "{" is
      // enough to find it.
      EXPECT_EQ(title.text.find('{'), std::string::npos) << "legal parameters filled: " << title.text;
      const auto closing = std::get<help::Paragraph>(page.back());
      EXPECT_EQ(closing.text, core::i18n::t("legal.copyright", core::legal::copyright_params()));
      EXPECT_GE(blocks_of<help::Heading>(page).size(), 1u) << document;
    }
  }
}

// The page has three blocks in both cases and only the third differs: the box with the file's
// text, line ends already converted, or a paragraph in the warning colour.
TEST_F(HelpPages, NoticesPageShowsTheFileOrTheWarning) {
  test_support::TempDir dir;
  const auto file = dir.path() / "THIRD_PARTY_NOTICES.txt";
  test_support::write_file(file, "one\r\ntwo\r\n");
  const auto page = help::page("notices", {.settings = false, .notices_file = file});
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(std::get<help::NoticesBox>(page[2]).text, "one\ntwo\n");
  const auto missing = help::page("notices", {.settings = false, .notices_file = dir.path() / "none.txt"});
  ASSERT_EQ(missing.size(), 3u);
  const auto warning = std::get<help::Paragraph>(missing[2]);
  EXPECT_EQ(warning.color, "warning");
  EXPECT_NE(warning.text.find("THIRD_PARTY_NOTICES.txt"), std::string::npos);
  // The folder is a long local path that tells the reader nothing, so the warning names only the
  // file.
  EXPECT_EQ(warning.text.find(dir.path().string()), std::string::npos) << "the bare file name";
}

// The intro shows the short form of the address but opens the full one, so the text and the action
// are checked separately.
TEST_F(HelpPages, RelatedProgramsLinkToTheWebsite) {
  const auto page = help::page("suite");
  const auto intro = blocks_of<help::SuiteIntro>(page).at(0);
  EXPECT_EQ(intro.website.text, std::string(core::app_info::WEBSITE_SHORT));
  EXPECT_EQ(intro.website.action, help::LinkAction(help::OpenUrl{std::string(core::app_info::WEBSITE)}));
  const auto cards = blocks_of<help::SuiteCards>(page).at(0).cards;
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].name, "Pelantro");
  EXPECT_EQ(cards[0].see_more.action, help::LinkAction(help::OpenUrl{std::string(help::WEBSITE)}));
}

// ---- the shipped help texts ---------------------------------------------------------------------

// A shipped catalogue, every text under its dotted key.
std::map<std::string, std::string> shipped(const std::string& language) {
  // Read straight from the source tree, not through the lookup used by the pages: there a missing
  // Spanish text is replaced by the English one, and the gap would go unseen.
  const auto tree = core::i18n::Catalog::parse(
      test_support::read_file(std::filesystem::path(PELANTRO_SOURCE_DIR) / "i18n" / (language + ".json")));
  // Values that are not strings are left out, so a key counts as present in the tests below only
  // if it has a text.
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : core::i18n::flatten(tree))
    if (value.is_string()) out[key] = value.get<std::string>();
  return out;
}

// The tests below also use these names as catalogue file names and as keys of their results, so a
// new language needs its file in the i18n folder.
const char* const LANGUAGES[] = {"en", "es"};

// The keys every help page names whatever its lists hold.
std::vector<std::string> fixed_help_keys() {
  // Only keys that no table of the program yields are written out by hand. The loops after this
  // list derive the rest from the tables, so a new topic, guide, key group or program is checked
  // without a change here.
  std::vector<std::string> keys = {
      "help.index", "help.index_hint", "help.search.hint", "help.title", "help.search.none", "help.search.found_one",
      "help.search.found_other", "help.search.go", "help.search.where", "help.bullet", "help.start.title",
      "help.start.subtitle", "help.start.then_title", "help.start.ways_title", "help.start.before_title",
      "help.guide.do_title", "help.guide.tips_title", "help.paste.title", "help.paste.intro", "help.paste.steps_title",
      "help.paste.tips_title", "help.files.title", "help.files.intro", "help.trouble.title", "help.trouble.hint",
      "help.glossary.title", "help.glossary.intro", "help.keys.title", "help.faq.title", "help.faq.hint",
      "help.about.title", "help.version", "help.about.what", "help.about.suite", "help.about.suite_link",
      "help.about.language", "help.about.settings", "help.about.support_title", "help.about.support",
      "help.about.legal_title", "help.about.credits_title", "help.about.author", "help.about.notices_title",
      "help.about.notices_full", "help.legal.back", "help.legal.section", "help.suite.title", "help.suite.intro",
      "help.suite.see_more", "help.suite.for", "legal.notices.title", "legal.notices.intro", "legal.notices.missing",
      "legal.updated", "legal.copyright"};
  for (const auto& topic : help::TOPICS) keys.push_back("help.nav." + std::string(topic.id));
  for (int n = 1; n <= help::STEPS; ++n)
    for (const char* part : {".title", ".text"}) keys.push_back("help.start.step." + std::to_string(n) + part);
  for (const auto& guide : help::GUIDE_TOPICS)
    for (const char* part : {".title", ".intro"}) keys.push_back("help.guide." + std::string(guide.id) + part);
  // A group needs its heading, and each item in it two texts: the keys themselves and what they
  // do.
  for (const auto& group : help::KEY_GROUPS) {
    keys.push_back("help.keys.group." + std::string(group.id));
    for (std::string_view item : group.items)
      for (const char* part : {".keys", ".what"}) keys.push_back("help.keys." + std::string(item) + part);
  }
  for (const auto& program : help::SUITE_PROGRAMS)
    for (const char* part : {".name", ".text", ".who"}) keys.push_back("help.suite." + std::string(program.id) + part);
  for (std::string_view document : core::legal::DOCUMENTS)
    for (const char* part : {".title", ".intro"}) keys.push_back("legal." + std::string(document) + part);
  // One keyword line for every page, legal document and guide.
  for (const char* page : {"start", "paste", "files", "trouble", "shortcuts", "glossary", "faq", "about", "suite",
                           "notices", "terms", "privacy"})
    keys.push_back("help.keywords." + std::string(page));
  for (const auto& guide : help::GUIDE_TOPICS) keys.push_back("help.keywords." + std::string(guide.id));
  return keys;
}

// The first part asks both languages for the fixed keys with a text that is not empty. The second
// goes over what English really holds, which also covers the numbered items that the fixed keys
// leave out.
TEST(ShippedHelp, EveryPageKeyInEnglishAndSpanish) {
  for (const char* language : LANGUAGES) {
    const auto texts = shipped(language);
    for (const auto& key : fixed_help_keys()) {
      const auto it = texts.find(key);
      EXPECT_TRUE(it != texts.end() && !it->second.empty()) << language << ": " << key;
    }
  }
  // A Spanish page never mixes in English: every help and legal text has its translation.
  const auto en = shipped("en"), es = shipped("es");
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix. It runs in one direction: a key that only Spanish has is not reported here.
  for (const auto& [key, text] : en)
    if (key.rfind("help.", 0) == 0 || key.rfind("legal.", 0) == 0) {
      EXPECT_TRUE(es.count(key)) << "es lacks " << key;
    }
}

TEST(ShippedHelp, ListsAreAsLongInBothLanguagesAndLongEnough) {
  // A numbered list of one page: its prefix, the part every item has, the other parts of an item,
  // and its least and greatest length.
  struct List {
    std::string prefix, probe;
    std::vector<std::string> parts;
    std::size_t least, most;
  };
  // The probe is the part that makes an item count, and the other parts must then exist as well. A
  // glossary item counts through its ".term", and its ".def" is checked separately, so a missing
  // definition is reported by name instead of shortening the list.
  std::vector<List> lists = {
      {"help.start.then", "", {}, 5, 99},
      {"help.start.way", ".title", {".text"}, 4, 99},
      {"help.start.before", "", {}, 4, 99},
      {"help.paste.step", "", {}, 6, 99},
      {"help.paste.tip", "", {}, 5, 99},
      {"help.files.section", ".title", {}, 5, 99},
      {"help.trouble.item", ".q", {".a"}, 10, 99},
      {"help.glossary.item", ".term", {".def"}, 25, 999},
      {"help.faq.item", ".q", {".a"}, 12, 99},
      {"help.about.credit", "", {}, 3, 99},
      {"help.about.notice", "", {}, 3, 99},
  };
  // A guide may do without tips but may not have more than two, while its steps must number at
  // least five.
  for (const auto& guide : help::GUIDE_TOPICS) {
    lists.push_back({"help.guide." + std::string(guide.id) + ".do", "", {}, 5, 99});
    lists.push_back({"help.guide." + std::string(guide.id) + ".tip", "", {}, 0, 2});
  }
  const auto en = shipped("en");
  // The sections are lists within a list: each one found in English adds a list such as
  // "help.files.section.1.item". Taking them from English is enough, because a section that
  // Spanish lacks then has a list of length 0, below its minimum of 4.
  const auto sections = help::numbered("help.files.section", ".title", [&](std::string_view k) { return en.count(std::string(k)) > 0; });
  for (const auto& section : sections) lists.push_back({section + ".item", "", {}, 4, 99});

  std::map<std::string, std::map<std::string, std::size_t>> lengths;
  for (const char* language : LANGUAGES) {
    const auto texts = shipped(language);
    // Holds a reference to this round's texts, so it must not be kept beyond the round. It asks
    // this one catalogue only, without any fallback.
    const help::KeyTest has = [&texts](std::string_view key) { return texts.count(std::string(key)) > 0; };
    for (const auto& list : lists) {
      // The same counting that the pages use, so the lengths compared are those a reader would
      // see.
      const auto items = help::numbered(list.prefix, list.probe, has);
      lengths[list.prefix][language] = items.size();
      EXPECT_GE(items.size(), list.least) << language << ": " << list.prefix;
      EXPECT_LE(items.size(), list.most) << language << ": " << list.prefix;
      for (const auto& item : items)
        for (const auto& part : list.parts) EXPECT_TRUE(has(item + part)) << language << ": " << item + part;
      // No item beyond a hole in the numbering, which the page would never show.
      EXPECT_FALSE(has(list.prefix + "." + std::to_string(items.size() + 2) + list.probe)) << language << ": " << list.prefix;
    }
  }
  // Compared only after both languages are counted, which is why at() finds both entries.
  for (const auto& [prefix, by_language] : lengths) EXPECT_EQ(by_language.at("en"), by_language.at("es")) << prefix;
}

// Each text is taken apart into its fields, which must be allowed for its key, and the rest, in
// which no brace may remain. A field that nothing fills and a brace left open by a typing error
// are thus both found.
TEST(ShippedHelp, BracesOnlyAsPlaceholdersOfTheTextsThatFillThem) {
  std::set<std::string> legal_names;
  for (const auto& [name, value] : core::legal::params()) legal_names.insert(name);
  // The fields a help or legal text may hold: those of its own parameters, and the legal parameters in
  // the texts shown through tx. Troubleshooting texts are indexed without parameters, so none there.
  const auto allowed = [&](const std::string& key) -> std::set<std::string> {
    // An entry here is the full answer for its key: "legal.updated" may hold {date} but not the
    // legal parameters, although its prefix would otherwise allow them.
    static const std::map<std::string, std::set<std::string>> own = {
        {"help.search.none", {"query"}},         {"help.search.found_one", {"count", "query"}},
        {"help.search.found_other", {"count", "query"}}, {"help.search.go", {"where"}},
        {"help.search.where", {"section", "page"}}, {"help.version", {"app", "version"}},
        {"help.about.language", {"language"}},   {"help.suite.for", {"who"}},
        {"help.legal.back", {"page"}},            {"help.legal.section", {"number", "title"}},
        {"legal.updated", {"date"}},              {"legal.copyright", {"year", "name"}},
        {"help.about.link_failed", {"address"}},  {"help.search.title", {"query"}}};
    if (const auto it = own.find(key); it != own.end()) return it->second;
    std::set<std::string> names;
    // The set is built up in steps, so "legal.notices.missing" may hold the legal parameters and
    // {file} as well.
    if (key.rfind("help.faq.item.", 0) == 0 || key == "help.suite.intro" || key.rfind("legal.", 0) == 0) names = legal_names;
    if (key == "legal.notices.missing") names.insert("file");
    return names;
  };
  // Matches lower-case letters and underscores only. Something like "{Name}" or "{}" is no field,
  // stays in the rest and fails there.
  const std::regex field(R"(\{([a-z_]+)\})");
  for (const char* language : LANGUAGES) {
    for (const auto& [key, text] : shipped(language)) {
      if (key.rfind("help.", 0) != 0 && key.rfind("legal.", 0) != 0) continue;
      const auto names = allowed(key);
      // Gathers the pieces between the fields: from "a {app} b}" it becomes "a  b}", and the last
      // brace gives the text away.
      std::string rest;
      auto from = text.cbegin();
      for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) {
        EXPECT_TRUE(names.count((*it)[1].str())) << language << ": " << key << " may not hold " << it->str();
        rest.append(from, (*it)[0].first);
        from = (*it)[0].second;
      }
      // The piece after the last field, or the whole text if it has no field. Without this step a
      // stray brace at the end would go unnoticed.
      rest.append(from, text.cend());
      EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << language << ": " << key << ": " << text;
    }
  }
}

// Every page of every topic, and the search index, in both languages: no key is missing, which the
// catalogues would report as a warning and show as "[key]".
TEST(ShippedHelp, EveryPageAndTheIndexNameOnlyKeysThatExist) {
  core::i18n::reset_for_tests();  // the shipped catalogues, no missing key reported yet
  // Keeps the last 64 messages in memory. The local pointer holds on to the sink, so it can still
  // be read after it has been taken off the logger.
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  auto logger = core::logging::get("core.i18n");
  logger->sinks().push_back(sink);
  std::vector<std::string> topics = {"start", "paste", "files", "trouble", "glossary", "shortcuts", "faq",
                                     "about", "suite", "terms", "privacy", "notices"};
  for (const auto& guide : help::GUIDE_TOPICS) topics.push_back("guides/" + std::string(guide.id));
  for (const char* language : LANGUAGES) {
    core::i18n::set_language(language);
    // The page itself is thrown away: building it looks up its texts, and that is what produces
    // the warnings. Settings are switched on so that the link to them is built too.
    for (const auto& topic : topics) help::page(topic, {.settings = true, .notices_file = {}});
    help::index();
    help::keyword_entries();
  }
  core::i18n::set_language("en");
  // Takes off the sink added above, which is the last in the list, so that later tests do not
  // write into it.
  logger->sinks().pop_back();
  // Comparing with an empty list prints the messages on failure, and with them the cause. Anything
  // else the logger writes meanwhile fails the test too.
  EXPECT_EQ(sink->last_formatted(), std::vector<std::string>{});
}

// How a key sequence as Tk binds it is written on the shortcuts page.
std::string key_label(std::string sequence, const std::string& language) {
  const bool es = language == "es";
  // Drops the angle brackets, so the sequence must have both. "<Control-s>" becomes "Control-s",
  // then the parts "Control" and "s", and finally "Ctrl+S".
  sequence = sequence.substr(1, sequence.size() - 2);
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dash = sequence.find('-', start);
    // On the last part there is no further dash and the length asked for is far too large; substr
    // cuts it off at the end of the string.
    parts.push_back(sequence.substr(start, dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  // The English name first, then the Spanish one. A part that is not listed stays as it is, like
  // F2, unless it is a single character, which is put in upper case.
  static const std::map<std::string, std::pair<std::string, std::string>> names = {
      {"Control", {"Ctrl", "Ctrl"}}, {"Shift", {"Shift", "Mayús"}}, {"Delete", {"Delete", "Supr"}},
      {"Return", {"Enter", "Intro"}}, {"Escape", {"Esc", "Esc"}},   {"space", {"Space", "Espacio"}},
      {"Up", {"↑", "↑"}},             {"Down", {"↓", "↓"}},         {"Left", {"←", "←"}},
      {"Right", {"→", "→"}}};
  std::string out;
  for (const auto& part : parts) {
    // Tk's word for the kind of event, not a key, so it has no place in the label.
    if (part == "Key") continue;
    std::string name = part;
    if (const auto it = names.find(part); it != names.end())
      name = es ? it->second.second : it->second.first;
    else if (part.size() == 1)
      name = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
    out += (out.empty() ? "" : "+") + name;
  }
  return out;
}

// Works in both directions: what is bound must have a row on the page, and a row must belong to
// something bound. The text of the row must then contain the label of each key checked, in both
// languages.
TEST(ShippedHelp, ShortcutTextsNameTheKeysTheProgramBinds) {
  using ui::app_logic::Command;
  // The item of the shortcuts page for each of the main window's shortcuts.
  const auto item_of = [](const ui::app_logic::Shortcut& s) -> std::string {
    // Several commands can share a row: starting and stopping the solver are both under
    // "generate", and redo stands with undo. For the other matrix keys the argument itself is the
    // name of the row.
    switch (s.command) {
      case Command::SelectTab: return "tabs";
      case Command::Open: return "open";
      case Command::Save: return "save";
      case Command::HelpSearch: return "find";
      case Command::RunSolver:
      case Command::StopSolver: return "generate";
      case Command::MatrixView: return "views";
      case Command::MatrixKey: return s.argument == "undo" || s.argument == "redo" ? "undo" : s.argument;
    }
    return "";
  };
  std::map<std::string, std::vector<std::string>> bound;
  // Kept apart from the rest because only the first and last of the tab keys are looked for in the
  // text, which may therefore give them as a range. This relies on the shortcuts being listed in
  // tab order.
  std::vector<std::string> tabs;
  for (const auto& shortcut : ui::app_logic::shortcuts()) {
    if (shortcut.command == Command::SelectTab)
      tabs.push_back(shortcut.sequence);
    else
      bound[item_of(shortcut)].push_back(shortcut.sequence);
  }
  // The screens' own keys: the timetable grid's Escape, the lists' paste, a field's keep and undo,
  // the weekly grid's moves, ticks and reasons, a tick list's search and ticks, a dialog's keys.
  const std::map<std::string, std::vector<std::string>> screens = {
      {"cancel", {"<Escape>"}},
      {"paste", {"<Control-v>"}},
      {"edit", {"<Return>", "<Escape>"}},
      {"grid", {"<Up>", "<Down>", "<Left>", "<Right>", "<space>"}},
      {"reason", {"<F2>"}},
      {"panel_find", {"<Control-f>"}},
      {"panel_tick", {"<space>"}},
      {"accept", {"<Return>", "<Escape>"}},
  };
  // This replaces an entry and does not add to it: an item that is also bound in the main window
  // would be checked for the keys of the table above only.
  for (const auto& [item, sequences] : screens) bound[item] = sequences;
  // Besides fixing the number, this guards front() and back() below, which need a list that is not
  // empty.
  ASSERT_EQ(tabs.size(), 6u);

  std::set<std::string> items;
  for (const auto& group : help::KEY_GROUPS)
    for (std::string_view item : group.items) items.insert(std::string(item));
  for (const auto& [item, sequences] : bound) EXPECT_TRUE(items.count(item)) << item << " has no row on the page";
  for (const char* language : LANGUAGES) {
    const auto texts = shipped(language);
    for (const auto& item : items) {
      const std::string keys = texts.at("help.keys." + item + ".keys");
      ASSERT_TRUE(item == "tabs" || bound.count(item)) << item << " names no key the program binds";
      // One branch makes a new vector, so the expression yields a temporary in both cases; binding
      // it to a const reference keeps it alive to the end of the round.
      const auto& sequences = item == "tabs" ? std::vector<std::string>{tabs.front(), tabs.back()} : bound.at(item);
      for (const auto& sequence : sequences)
        EXPECT_NE(keys.find(key_label(sequence, language)), std::string::npos)
            << language << ": " << item << " \"" << keys << "\" lacks " << key_label(sequence, language);
    }
  }
}

}  // namespace help_logic_test
