// The status bar's texts and colours without a display.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/status_bar_logic.hpp"

namespace status_bar_logic_test {

namespace status_bar = ui::widgets::status_bar;
using ui::palette::TOKENS;

// Writes a small English language file into a temporary folder, loads it, and checks the status
// bar's words and dot colours against it. Each test first calls write with its own format
// fragment, since the texts are looked up in whatever was loaded last. TearDown then resets the
// shared language state, so one test's words do not reach the next.
class StatusBarTexts : public ::testing::Test {
 protected:
  void write(const std::string& format) {
    // The fragment is pasted between two members of the object, so it must bring its own trailing
    // comma; an empty one still leaves valid JSON.
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  )" + format + R"(
  "status": {"ready": "Ready", "solving": "Solving", "unsaved": "Unsaved",
             "never_saved": "Never saved", "last_saved": "Saved {when}"}
})");
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir_;
};

TEST_F(StatusBarTexts, LastSavedTextByFileAndTime) {
  write(R"("format": {"datetime": "%d/%m/%Y %H:%M"},)");
  // The pattern has no seconds field, so the 9 seconds drop out and 14:07:09 shows as 14:07.
  const core::date_format::DateTime when{2026, 3, 5, 14, 7, 9};
  EXPECT_EQ(status_bar::saved_text(when, true), "Saved 05/03/2026 14:07");
  EXPECT_EQ(status_bar::saved_text(std::nullopt, true), "Never saved");
  EXPECT_EQ(status_bar::saved_text(when, false), "");
  EXPECT_EQ(status_bar::saved_text(std::nullopt, false), "");
}

TEST_F(StatusBarTexts, MissingPatternShowsTheBracketedKey) {
  write("");
  EXPECT_EQ(status_bar::saved_text(core::date_format::DateTime{2026, 3, 5, 14, 7, 0}, true), "Saved [format.datetime]");
}

TEST_F(StatusBarTexts, StatesHaveTheirWordsAndDotColours) {
  write("");
  struct Case {
    std::string_view state;
    std::string text, color;
  };
  const Case cases[] = {{status_bar::READY, "Ready", TOKENS.success},
                        {status_bar::SOLVING, "Solving", TOKENS.primary},
                        {status_bar::UNSAVED, "Unsaved", TOKENS.warning}};
  for (const auto& c : cases) {
    EXPECT_EQ(status_bar::state_text(c.state), c.text);
    EXPECT_EQ(status_bar::state_color(c.state), c.color);
  }
  // An unknown state gives a bracketed key as its text but throws for its colour.
  EXPECT_EQ(status_bar::state_text("busy"), "[status.busy]");
  EXPECT_THROW(status_bar::state_color("busy"), std::out_of_range);
  // The literal pins the palette itself: the table above would follow a changed TOKENS.primary,
  // this line would not.
  EXPECT_EQ(status_bar::state_color(status_bar::SOLVING), "#1E88E5");
  EXPECT_EQ(status_bar::state_color(status_bar::NO_FILE), TOKENS.border);
}

}  // namespace status_bar_logic_test
