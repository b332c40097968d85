// The placeholder page's presenter: texts in the interface language, the tab's icon, the palette.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/placeholder/placeholder_logic.hpp"

namespace placeholder_logic_test {

using namespace ui::views::placeholder_logic;

// Gives each test two small catalogues of its own, so the expected texts do not depend on the
// shipped ones.
class PlaceholderPresenter : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "nav": {"rules": "Rules"},
  "placeholder": {"coming_soon": "Coming soon"}
})");
    test_support::write_file(dir_.path() / "es.json", R"({
  "_meta": {"language_name": "Español"},
  "nav": {"rules": "Reglas"},
  "placeholder": {"coming_soon": "Muy pronto"}
})");
    // Comes after both writes, so the catalogues are in place when i18n is pointed at the
    // directory.
    core::i18n::reset_for_tests(dir_.path());
  }
  // The i18n state outlives the fixture, so it is taken off the directory before dir_ is
  // destroyed.
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir_;
};

TEST_F(PlaceholderPresenter, TextsFollowTheInterfaceLanguage) {
  struct Case {
    const char* language;
    const char* key;
    const char* title;
    const char* notice;
  };
  const Case cases[] = {
      {"en", "nav.rules", "Rules", "Coming soon"},
      {"es", "nav.rules", "Reglas", "Muy pronto"},
      // A key that no catalogue has shows as the key in brackets, never fails.
      {"es", "setup.rooms", "[setup.rooms]", "Muy pronto"},
      // A language without a catalogue falls back to English.
      {"fr", "nav.rules", "Rules", "Coming soon"},
  };
  for (const auto& c : cases) {
    core::i18n::set_language(c.language);
    // The texts are fixed when present() runs, so the language has to be set first in each pass.
    const PlaceholderPage page = present(c.key, "shield");
    EXPECT_EQ(page.title, c.title) << c.language << " " << c.key;
    EXPECT_EQ(page.notice, c.notice) << c.language << " " << c.key;
  }
}

TEST_F(PlaceholderPresenter, TheTabsIconOnTheCardInThePalettesColours) {
  core::i18n::set_language("en");
  const PlaceholderPage page = present("nav.rules", "book-open");
  // Comparing with the tokens, not with literal colours, keeps this test valid when the palette
  // changes.
  const auto& tokens = ui::palette::TOKENS;
  EXPECT_EQ(page.icon_name, "book-open");
  EXPECT_EQ(page.icon_color, tokens.primary);
  EXPECT_EQ(page.page_color, tokens.bg);
  EXPECT_EQ(page.card_color, tokens.surface);
  EXPECT_EQ(page.notice_color, tokens.text_muted);
}

// Uses plain TEST, without the fixture, so that the shipped catalogues are read and not the two
// small ones.
TEST(PlaceholderPresenterCatalogues, EveryShippedLanguageHasTheNotice) {
  core::i18n::reset_for_tests();
  for (const auto& [code, name] : core::i18n::available_languages()) {
    core::i18n::set_language(code);
    const std::string notice = present("nav.rules", "shield").notice;
    EXPECT_FALSE(notice.empty()) << code;
    // A missing key comes back in brackets, which is not empty, so the check above would let it
    // through.
    EXPECT_NE(notice, "[" + std::string(NOTICE_KEY) + "]") << code;
    // Looks the text up by language code, which shows that the page follows the language just set.
    EXPECT_EQ(notice, core::i18n::catalog_translate(code, NOTICE_KEY)) << code;
  }
  // The chosen language outlasts the loop, so later tests get English back.
  core::i18n::set_language("en");
}

}  // namespace placeholder_logic_test
