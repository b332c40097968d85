// The help centre's display-free rules: guide topic ids, numbered key lists over the catalogues, the
// wrap rule, the index selection's choices, the icon cache key and the texts with legal parameters.
#include "ui/views/help_model.hpp"

#include <gtest/gtest.h>

#include "core/base/app_info.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace {

namespace help = ui::views::help;

// Catalogues written by the test, active for its life.
class HelpCatalogues : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each block ends a numbered list in a different way: gap lacks item 3, mixed.2 is an object
    // instead of a text, and ways.2 has no title.
    test_support::write_file(dir.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "gap": {"1": "one", "2": "two", "4": "four"},
  "long": {"1": "a", "2": "b", "3": "c", "4": "d", "5": "e"},
  "mixed": {"1": "text", "2": {"q": "an object"}, "3": "never reached"},
  "ways": {"1": {"title": "T1"}, "2": {"text": "no title"}, "3": {"title": "T3"}},
  "legal_line": "{app} — {extra}"
})");
    // Spanish has only three of the five long items, so reading the whole list needs the English
    // ones behind it.
    test_support::write_file(dir.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "long": {"1": "uno", "2": "dos", "3": "tres"}
})");
    // The catalogues must be on disk before the reset points the i18n module at their directory.
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
  }
  // The i18n state outlives a single test, so without this reset later tests in the same process
  // would still read these catalogues.
  void TearDown() override {
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  test_support::TempDir dir;
};

// A topic that is no guide gives nullopt, while "guides/" gives a present but empty name. Only the
// prefix is cut, so "guides/a/b" keeps its second slash, and an unknown name passes unchecked.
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
  // gap.4 exists but is not reached, because the search ends at the missing gap.3.
  EXPECT_EQ(help::numbered("gap"), (std::vector<std::string>{"gap.1", "gap.2"}));
  EXPECT_EQ(help::numbered("mixed"), (std::vector<std::string>{"mixed.1"})) << "an object is no text";
  // The probe is mixed.1.q, which is missing, so mixed.2.q is not found although it exists.
  EXPECT_EQ(help::numbered("mixed", ".q"), (std::vector<std::string>{})) << "item 1 has no member q";
  EXPECT_EQ(help::numbered("ways", ".title"), (std::vector<std::string>{"ways.1"}));
  EXPECT_TRUE(help::numbered("absent").empty());

  core::i18n::set_language("es");
  const auto keys = help::numbered("long");
  // An assertion, because keys[4] is read below and would be out of range in a shorter list.
  ASSERT_EQ(keys.size(), 5u) << "items 4 and 5 come from English";
  EXPECT_EQ(core::i18n::t(keys[2]), "tres");
  EXPECT_EQ(core::i18n::t(keys[4]), "e");
}

// The callback stands in for the catalogue and records each key it is asked for. With k = 7 the
// probes run from p.1.x to p.8.x, the last being the miss that ends the list; with k = 0 there is
// the single probe p.1.x.
TEST(HelpModel, NumberedCostsOneLookupMoreThanItsItems) {
  for (int k : {0, 1, 7}) {
    std::vector<std::string> asked;
    const auto keys = help::numbered("p", ".x", [&](std::string_view key) {
      asked.emplace_back(key);
      // The key is stored before the count is compared, so call number n answers true while n <=
      // k.
      return static_cast<int>(asked.size()) <= k;
    });
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(k));
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(k + 1));
    EXPECT_EQ(asked.back(), "p." + std::to_string(k + 1) + ".x");
    // The guard is needed because back() on an empty vector is undefined.
    if (k > 0) EXPECT_EQ(keys.back(), "p." + std::to_string(k)) << "keys carry no probe";
  }
}

// The expected values fit this sum: the width less a margin of 60, at most 960, and with several
// columns divided by their number less 40, but at least 160. For 1020 and two columns that is 960
// / 2 - 40 = 440. Widths up to 300 count as not laid out yet and start from 920, so three columns
// give 306 - 40 = 266. The margin grows with the scale: 1400 - 90 = 1310 at 1.5.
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

TEST(HelpModel, IndexSelectionChoices) {
  using V = std::vector<std::string>;
  // In next, nullopt means that no page has to be shown. The current topic gives nullopt only
  // while the search is empty; with "tim" typed the same row is returned again. The guides row
  // stands for its first guide.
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
  // With the first argument false an existing selection is cleared. With true, a selection is
  // replaced unless it already is the topic, and an empty one counts as different.
  EXPECT_EQ(help::settle_selection(false, {"about"}, "terms"), S::CLEAR);
  EXPECT_EQ(help::settle_selection(true, {"about"}, "about"), S::KEEP);
  EXPECT_EQ(help::settle_selection(true, {"start"}, "about"), S::SELECT);
  EXPECT_EQ(help::settle_selection(true, {}, "about"), S::SELECT);
}

// If a missing colour shared its key with a given one, the cache would hand out an icon in the
// wrong colour.
TEST(HelpModel, IconKeyKeepsAnAbsentColourApart) {
  const std::string text = "#E6E8EB";
  EXPECT_EQ(help::icon_key("play", 18, std::nullopt), help::icon_key("play", 18, std::nullopt));
  EXPECT_NE(help::icon_key("play", 18, std::nullopt), help::icon_key("play", 18, text));
  EXPECT_NE(help::icon_key("play", 18, text), help::icon_key("play", 16, text));
}

TEST_F(HelpCatalogues, TxFillsTheLegalParametersAndTheCallers) {
  // The caller passes only extra; tx supplies app itself. A parameter the text does not mention is
  // ignored.
  EXPECT_EQ(help::tx("legal_line", {{"extra", "x"}, {"unused", 1}}), std::string(core::app_info::APP_NAME) + " — x");
}

}  // namespace
