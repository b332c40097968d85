// The header bar's texts without a display: the fitted file name, the file chip and Save changes,
// the seed chip and the product name's two parts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/header_logic.hpp"

namespace header_logic_test {

namespace header = ui::widgets::header;
using ui::palette::TOKENS;

// Every character, the ellipsis included, 10 pixels wide.
int ten_per_char(std::string_view text) { return static_cast<int>(core::text::length(text)) * 10; }

// Runs through the alphabet and starts again after z, beginning at index from: letters(14, 16)
// equals characters 16 to 29 of any longer run, which lets a test write the expected tail of a
// shortened name directly.
std::string letters(std::size_t n, std::size_t from = 0) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (from + i) % 26);
  return s;
}

TEST(HeaderFit, ShortensInTheMiddleByCodePoints) {
  const std::string forty = letters(40);
  // A limit of 300 holds 30 characters, so 29 letters remain beside the ellipsis: 14 from the
  // front and 15 from the back (index 25 to 39). The odd letter goes to the end of the name.
  EXPECT_EQ(header::fit(forty, ten_per_char, 300), forty.substr(0, 14) + "\u2026" + forty.substr(25));
  struct Case {
    const char* what;
    std::string name;
    int limit;
    std::string expected;
  };
  // With 299 pixels only 29 characters fit, which leaves 14 letters on each side. The name with
  // blanks is 120 wide; cut to five characters a side it measures exactly 110, and only then are
  // the blanks dropped. A limit of 5 is narrower than one character, yet the result is never
  // shorter than the ellipsis and one letter.
  const Case cases[] = {
      {"thirty characters fit", letters(30), 300, letters(30)},
      {"a width equal to the limit fits", letters(30), 300, letters(30)},
      {"one pixel less does not", letters(30), 299, letters(14) + "\u2026" + letters(14, 16)},
      // Accented letters are one character each, not two bytes.
      {"code points", "\u00e1\u00e9\u00ed\u00f3\u00fa\u00e1\u00e9\u00ed\u00f3\u00fa", 50, "\u00e1\u00e9\u2026\u00f3\u00fa"},
      // The cut falls beside spaces: they go only at the end, so the halves still shortened in turn.
      {"no blank beside the ellipsis", "abcd    efgh", 110, "abcd\u2026efgh"},
      {"shortest: the ellipsis and the last character", letters(40), 5, "\u2026" + letters(1, 39)},
  };
  for (const auto& c : cases) EXPECT_EQ(header::fit(c.name, ten_per_char, c.limit), c.expected) << c.what;
}

// Runs the header's texts against a small catalogue of its own in a temporary directory, so the
// expected strings do not depend on the wording of the real translations.
class HeaderTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file is written before the two i18n calls, so it is already there whichever of them
    // reads it.
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "header": {"no_file": "No file", "seed": "Seed {seed}", "no_seed": "No seed",
             "seed_locked_tip": "locked", "seed_unlocked_tip": "unlocked",
             "save_as_tip": "save as", "save_as_off": "open first"}
})");
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  // Runs while dir_ still exists, since the members are destroyed after TearDown; the texts are
  // reset before their directory goes.
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir_;
};

TEST_F(HeaderTexts, FileChipAndSaveChangesFollowNameAndDirtyFlag) {
  const std::string wide = letters(40);
  const std::string shown = wide.substr(0, 14) + "\u2026" + wide.substr(25);
  struct Case {
    const char* what;
    std::optional<std::string> name;
    bool dirty;
    std::string tip;
    header::FileView expected;
  };
  // The expected values are the chip's text, the unsaved mark, the tip and whether Save changes
  // shows. Save changes needs both a name and the dirty flag, while the mark needs only the flag.
  // The full name becomes the tip only when it was shortened and the caller gave none. An absent
  // name and an empty one differ: only the first is replaced by "No file".
  const Case cases[] = {
      {"no file", std::nullopt, false, "", {"No file", "", "", false}},
      {"no file, dirty: mark but no Save changes", std::nullopt, true, "t", {"No file", "\u2022", "t", false}},
      {"fits", "plan.xlsx", false, "", {"plan.xlsx", "", "", false}},
      {"fits, dirty", "plan.xlsx", true, "t", {"plan.xlsx", "\u2022", "t", true}},
      {"too wide: the full name as tip", wide, false, "", {shown, "", wide, false}},
      {"too wide: a given tip wins", wide, true, "t", {shown, "\u2022", "t", true}},
      {"an empty name is a name", "", true, "", {"", "\u2022", "", true}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(header::file_view(c.name, c.dirty, c.tip, ten_per_char, 300), c.expected) << c.what;
}

TEST_F(HeaderTexts, SeedChipByValueAndLock) {
  struct Case {
    std::optional<std::int64_t> seed;
    bool locked;
    bool enabled;
    header::SeedView expected;
    std::string tip;
  };
  // Taken from the code under test, so the rows below check where the disabled colour is used, not
  // its value.
  const std::string off = header::disabled_color();
  // The expected view holds the text, then the colours of text, border and lock icon. Zero is a
  // seed like any other; only an absent value reads "No seed", and it has no tip even when locked.
  // The tip here ignores the enabled flag.
  const Case cases[] = {
      {std::nullopt, false, true, {"No seed", TOKENS.text_muted, TOKENS.border, TOKENS.success}, ""},
      {std::nullopt, true, true, {"No seed", TOKENS.success, TOKENS.success, TOKENS.success}, ""},
      {0, false, true, {"Seed 0", TOKENS.text_muted, TOKENS.border, TOKENS.success}, "unlocked"},
      {4242, true, true, {"Seed 4242", TOKENS.success, TOKENS.success, TOKENS.success}, "locked"},
      // A chip whose click does nothing looks as a disabled button does, whatever its lock.
      {std::nullopt, false, false, {"No seed", off, TOKENS.border, off}, ""},
      {4242, true, false, {"Seed 4242", off, TOKENS.border, off}, "locked"},
  };
  for (const auto& c : cases) {
    // The -1 stands for an absent seed in the failure message only; it is not passed to the
    // function.
    EXPECT_EQ(header::seed_view(c.seed, c.locked, c.enabled), c.expected)
        << c.seed.value_or(-1) << " " << c.locked << " " << c.enabled;
    EXPECT_EQ(header::seed_tooltip(c.seed, c.locked), c.tip);
  }
  // If the two colours were equal, the disabled rows could not be told from the unlocked ones.
  EXPECT_NE(off, TOKENS.text_muted);
  EXPECT_EQ(header::save_as_tip(true), "save as");
  EXPECT_EQ(header::save_as_tip(false), "open first");
}

TEST(HeaderName, SplitsBeforeTheLastFiveCharacters) {
  EXPECT_EQ(header::split_name("Pelantro"), (std::pair<std::string, std::string>{"Pel", "antro"}));
  // Counted in characters: this name has nine, so four stay in front, although the two accented
  // letters take two bytes each. A name of five characters or fewer, as in the next line, goes
  // wholly into the second part.
  EXPECT_EQ(header::split_name("Ca\u00f1\u00f3nplan"), (std::pair<std::string, std::string>{"Ca\u00f1\u00f3", "nplan"}));
  EXPECT_EQ(header::split_name("Sun"), (std::pair<std::string, std::string>{"", "Sun"}));
}

}  // namespace header_logic_test
