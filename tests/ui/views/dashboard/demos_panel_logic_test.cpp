// The demos panel's texts, stepping, colours, meter and chip flow, without a display.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/look/palette.hpp"
#include "ui/views/dashboard/demos_panel_logic.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace demos_panel_logic_test {

using namespace ui::views::demos_panel;
using core::demos::Figures;
using ui::palette::TOKENS;

class DemosPanelModel : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir_.path() / "en.json", R"({
  "_meta": {"language_name": "English"},
  "format": {"empty": "EMPTY"},
  "demos": {
    "seconds": "{seconds}s",
    "seconds_under": "UNDER",
    "large": {"tagline": "Big", "description": "Sixty sections", "rules": "Many rules"},
    "feature": {"none": "NONE", "doubles_one": "one double", "doubles_other": "{count} doubles",
                "splits_one": "one split", "splits_other": "{count} splits", "hourly_one": "1h", "hourly_other": "{count}h",
                "shared_rooms_one": "1r", "shared_rooms_other": "{count}r", "closed_one": "1c", "closed_other": "{count}c",
                "errors_one": "one error", "errors_other": "{count} errors"}
  }
})");
    core::i18n::reset_for_tests(dir_.path());
    core::i18n::set_language("en");
  }
  void TearDown() override { core::i18n::reset_for_tests(); }
  test_support::TempDir dir_;
};

std::vector<std::string> texts(const std::vector<Chip>& chips) {
  std::vector<std::string> out;
  for (const auto& c : chips) out.push_back(c.shown);
  return out;
}

TEST_F(DemosPanelModel, FeatureTextsLeaveOutZeroCountsAndUseTheOneForm) {
  Figures f;
  f.doubles = 1;
  f.splits = 0;
  f.errors = 3;
  const auto full = feature_texts(f, false);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0].key, "doubles");
  EXPECT_EQ(full[0].icon, "layers");
  EXPECT_EQ(texts(full), (std::vector<std::string>{"one double", "3 errors"}));
  EXPECT_FALSE(full[0].danger);
  EXPECT_TRUE(full[1].danger);
  // Compact chips show the count alone and keep the whole text for their tooltip.
  const auto compact = feature_texts(f, true);
  EXPECT_EQ(texts(compact), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(compact[1].text, "3 errors");

  // No feature, or no figures: the single "none" chip, with its whole text also when compact.
  EXPECT_TRUE(feature_texts(Figures{}, false).empty());
  for (const auto& none : {chips(Figures{}, true), chips(std::nullopt, true)}) {
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].key, "none");
    EXPECT_EQ(none[0].icon, "check");
    EXPECT_EQ(none[0].shown, "NONE");
  }
}

TEST_F(DemosPanelModel, TilesShowCountsAndTheTimeOnlyWithoutErrors) {
  Figures f;
  f.teachers = 121;
  f.subjects = 38;
  f.sections = 60;
  f.rooms = 69;
  f.classes = 2276;
  // The large demo's run takes about a second; a small school's well under one.
  EXPECT_EQ(tile_texts(f), (std::array<std::string, 6>{"121", "38", "60", "69", "2276", "1s"}));
  f.classes = 534;
  EXPECT_EQ(tile_texts(f)[5], "UNDER");
  f.classes = 2276;
  f.errors = 2;
  EXPECT_EQ(tile_texts(f), (std::array<std::string, 6>{"121", "38", "60", "69", "2276", "EMPTY"}));
  const std::array<std::string, 6> empty{"EMPTY", "EMPTY", "EMPTY", "EMPTY", "EMPTY", "EMPTY"};
  EXPECT_EQ(tile_texts(std::nullopt), empty);
}

TEST_F(DemosPanelModel, TooltipsOnlyInTheCompactArrangement) {
  EXPECT_EQ(card_tooltip("large", true), "Big\nSixty sections\nMany rules");
  EXPECT_EQ(card_tooltip("large", false), "");
}

TEST_F(DemosPanelModel, StepsStayWithinTheList) {
  struct Case {
    const char* from;
    int offset;
    const char* to;
  };
  const Case cases[] = {{"basic", -1, "basic"},  {"basic", 1, "intermediate"}, {"large", 1, "errors"},
                        {"errors", 1, "errors"}, {"errors", -1, "large"},      {"basic", 9, "errors"}};
  for (const auto& c : cases) EXPECT_EQ(step(c.from, c.offset), c.to) << c.from << " " << c.offset;
}

TEST_F(DemosPanelModel, CardColoursAndMeterSegments) {
  EXPECT_EQ(card_colors(true, true).bg, TOKENS.selection());
  EXPECT_EQ(card_colors(true, false).border, TOKENS.primary);
  EXPECT_EQ(card_colors(false, true).bg, TOKENS.hover());
  EXPECT_EQ(card_colors(false, true).border, TOKENS.border);
  EXPECT_EQ(card_colors(false, false).bg, TOKENS.surface_alt);

  const auto large = meter_segments("large");
  ASSERT_EQ(large.size(), 6u);
  for (const auto& s : large) EXPECT_EQ(s.color, TOKENS.rose);
  EXPECT_EQ(large[1].x0, 14);
  EXPECT_EQ(large[1].x1, 25);
  EXPECT_EQ(large[5].x1, 81);
  EXPECT_EQ(large[0].height, 8);
  const auto errors = meter_segments("errors");
  EXPECT_EQ(errors[0].color, TOKENS.danger);
  for (std::size_t i = 1; i < errors.size(); ++i) EXPECT_EQ(errors[i].color, TOKENS.border);
  EXPECT_THROW(meter_segments("unknown"), std::out_of_range);
}

TEST_F(DemosPanelModel, ChipsFlowIntoLines) {
  EXPECT_EQ(chip_height(12), 14 + 6 + 2);
  EXPECT_EQ(chip_height(17), 17 + 6 + 2);
  EXPECT_EQ(chip_width(40), 40 + 14 + 4 + 12 + 2);
  // Two lines 4 px apart, the frame as high as both.
  ChipFlow flow = flow_chips({100, 100, 100}, 220, 22);
  EXPECT_EQ(flow.positions, (std::vector<std::pair<int, int>>{{0, 0}, {104, 0}, {0, 26}}));
  EXPECT_EQ(flow.height, 48);
  // A chip wider than the room stands alone at the left, on its own line.
  flow = flow_chips({300, 50}, 200, 22);
  EXPECT_EQ(flow.positions, (std::vector<std::pair<int, int>>{{0, 0}, {0, 26}}));
  EXPECT_EQ(flow_chips({}, 200, 22).height, 1);
}

TEST_F(DemosPanelModel, WrapWidthHasAFloor) {
  EXPECT_EQ(wrap_width(1), std::nullopt);
  EXPECT_EQ(wrap_width(138), std::nullopt);  // 120 left: not more than the floor
  EXPECT_EQ(wrap_width(139), 121);
  EXPECT_EQ(chip_room(1), 280);
  EXPECT_EQ(chip_room(300), 282);
}

}  // namespace demos_panel_logic_test
