/*
 * Checks the guide strip's decisions as plain values, with no display. layout_dots turns dots into
 * drawing items and hit spans, and dot_at looks up an x in those spans; DotHover keeps the dot
 * last under the pointer between calls. plan_show turns a StripView and the folded flag into rows,
 * buttons and texts, which the plan tests compare with t, so their fixture sets the language
 * first.
 */
#include "ui/views/guide/guide_strip_logic.hpp"

#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"

namespace guide_strip_logic_test {
namespace {

namespace gs = ui::views::guide_strip;
using gs::Dot;
using gs::DotItem;
using gs::DotSpan;
using Views = std::vector<std::string_view>;

const std::vector<Dot> THREE{{"school", "done", "1"}, {"school_day", "current", "2"}, {"subjects", "todo", "3"}};

// Keeps only the ovals, so a done dot's check mark drops out and box i belongs to dot i.
std::vector<std::vector<double>> boxes(const gs::DotLayout& layout) {
  std::vector<std::vector<double>> out;
  for (const DotItem& item : layout.items)
    if (item.oval) out.push_back(item.coords);
  return out;
}

TEST(GuideStripDots, LayOutAtEveryScale) {
  struct Case {
    double scale;
    std::vector<std::vector<double>> boxes;
    // Half-open x ranges that reach past the disc. At scale 1 the first centre is 8 and dots are
    // 20 apart, so its span is 8 - 10 to 8 + 10.
    std::vector<DotSpan> spans;
    // The width is the last disc's right edge plus the first one's left margin, 53 + 3 = 56 at
    // scale 1.
    int width, height, line;
  };
  // At 1.5 the dots are 30 apart but the spans 29 wide, so column 26 belongs to no dot.
  const Case cases[] = {
      {1, {{3, 3, 13, 13}, {21, 1, 35, 15}, {43, 3, 53, 13}}, {{-2, 18}, {18, 38}, {38, 58}}, 56, 16, 2},
      {1.25, {{4, 4, 16, 16}, {27, 1, 45, 19}, {56, 4, 68, 16}}, {{-3, 23}, {23, 49}, {49, 75}}, 72, 20, 2},
      {1.5, {{4, 3.5, 19, 18.5}, {31, 0.5, 52, 21.5}, {64, 3.5, 79, 18.5}}, {{-3, 26}, {27, 56}, {57, 86}}, 83, 24, 2},
      {2, {{5, 5, 25, 25}, {41, 1, 69, 29}, {85, 5, 105, 25}}, {{-5, 35}, {35, 75}, {75, 115}}, 110, 32, 3},
  };
  for (const Case& c : cases) {
    const gs::DotLayout layout = gs::layout_dots(THREE, c.scale);
    EXPECT_EQ(boxes(layout), c.boxes) << c.scale;
    EXPECT_EQ(layout.spans, c.spans) << c.scale;
    EXPECT_EQ(layout.width, c.width) << c.scale;
    EXPECT_EQ(layout.height, c.height) << c.scale;
    // Stops before the indexing below could run past the end; three dots give four items because
    // of the check mark.
    ASSERT_EQ(layout.items.size(), 4u);
    // Done: a success disc with Tk's default outline and a check mark; current: teal ringed in
    // text; to-do: the strip's colour ringed in muted text.
    EXPECT_EQ(layout.items[0].fill, "success");
    EXPECT_EQ(layout.items[0].outline, "success");
    EXPECT_EQ(layout.items[0].width, 0);
    EXPECT_FALSE(layout.items[1].oval);
    // This is the owning dot, not the item's position: the check mark belongs to dot 0, so item 3
    // is dot 2.
    EXPECT_EQ(layout.items[1].dot, 0u);
    EXPECT_EQ(layout.items[1].fill, "bg");
    EXPECT_EQ(layout.items[1].width, c.line) << c.scale;
    EXPECT_EQ((std::pair{layout.items[2].fill, layout.items[2].outline}), (std::pair<std::string, std::string>{"teal", "text"}));
    EXPECT_EQ(layout.items[2].width, c.line);
    EXPECT_EQ((std::pair{layout.items[3].fill, layout.items[3].outline}),
              (std::pair<std::string, std::string>{"guide", "text_muted"}));
    EXPECT_EQ(layout.items[3].dot, 2u);
  }
  // Three x, y points inside the disc. Tenths have no exact binary form, hence the tolerance,
  // while the boxes above use whole and half numbers and compare exactly.
  const std::vector<double> check = gs::layout_dots(THREE, 1).items[1].coords;
  const double expected[] = {5.8, 8, 7.5, 10, 10.4, 5.8};
  ASSERT_EQ(check.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(check[i], expected[i], 1e-9) << i;

  EXPECT_EQ(gs::layout_dots({}, 1).width, 1);
  EXPECT_TRUE(gs::layout_dots({}, 1).spans.empty());
  const std::vector<Dot> one{{"school", "todo", ""}};
  EXPECT_EQ(gs::layout_dots(one, 1).width, 16);
  const std::vector<Dot> odd{{"school", "later", ""}};
  EXPECT_EQ(boxes(gs::layout_dots(odd, 1)), (std::vector<std::vector<double>>{{3, 3, 13, 13}})) << "drawn as to-do";
  // Whichever step is current, every dot keeps its place and its span.
  const std::vector<Dot> later{{"school", "done", "1"}, {"school_day", "done", "2"}, {"subjects", "current", "3"}};
  // The current disc is 14 wide and the others 10, but both sit on the same centre, 28 for the
  // second dot, so its span stays {18, 38}.
  EXPECT_EQ(gs::layout_dots(later, 1).spans, gs::layout_dots(THREE, 1).spans);
  EXPECT_EQ(gs::layout_dots(later, 1).width, gs::layout_dots(THREE, 1).width);
}

TEST(GuideStripDots, HitTestAndHover) {
  const auto spans1 = gs::layout_dots(THREE, 1).spans;
  EXPECT_EQ(gs::dot_at(spans1, 13), 0u);
  EXPECT_EQ(gs::dot_at(spans1, -2), 0u);
  // 18 ends the first span and starts the second; ends are exclusive, so the second dot takes it.
  EXPECT_EQ(gs::dot_at(spans1, 18), 1u);
  EXPECT_EQ(gs::dot_at(spans1, 57), 2u);
  EXPECT_EQ(gs::dot_at(spans1, 58), std::nullopt);
  const auto spans15 = gs::layout_dots(THREE, 1.5).spans;
  EXPECT_EQ(gs::dot_at(spans15, 26), std::nullopt) << "the middle column of an odd gap";
  EXPECT_EQ(gs::dot_at(spans15, 27), 1u);

  using Cmd = gs::DotHover::Cmd;
  // One object takes all the calls below, so their order matters. The first flag reports a change
  // of dot, which hides the old tip; the second schedules a new one and needs a dot.
  gs::DotHover hover;
  EXPECT_EQ(hover.on_motion("a"), (Cmd{true, true}));
  EXPECT_EQ(hover.on_motion("a"), (Cmd{false, false})) << "within one dot: one schedule";
  EXPECT_EQ(hover.on_motion(std::nullopt), (Cmd{true, false})) << "into a gap: hidden";
  EXPECT_EQ(hover.on_motion(std::nullopt), (Cmd{false, false}));
  EXPECT_EQ(hover.on_motion("a"), (Cmd{true, true})) << "back onto the dot";
  EXPECT_EQ(hover.on_motion("b"), (Cmd{true, true}));
  EXPECT_EQ(hover.on_leave(), (Cmd{true, false}));
  EXPECT_EQ(hover.under, std::nullopt);
}

TEST(GuideStripWrap, FollowsTheColumnWidth) {
  // Tk reports a width of 1 for a widget not yet laid out, so such widths give no length instead
  // of the minimum.
  EXPECT_EQ(gs::text_wrap_length(1, 1), std::nullopt);
  EXPECT_EQ(gs::text_wrap_length(0, 1), std::nullopt);
  // The floor of 240 wins here; above it the length is the width less 4 times the scale, 600 - 8 =
  // 592 at scale 2.
  EXPECT_EQ(gs::text_wrap_length(100, 1), 240);
  EXPECT_EQ(gs::text_wrap_length(261, 1), 257);
  EXPECT_EQ(gs::text_wrap_length(600, 2), 592);
  // What the step lacks wraps to the row of buttons under it, never below its least length.
  EXPECT_EQ(gs::extra_wrap_length(120, 1), 400);
  EXPECT_EQ(gs::extra_wrap_length(520, 1), 520);
  // The least length grows with the scale, 400 * 2 = 800, so 520 is too short here.
  EXPECT_EQ(gs::extra_wrap_length(520, 2), 800);
}

class GuideStripPlan : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::set_language("en"); }
};

TEST_F(GuideStripPlan, OpenAndFoldedLooks) {
  using core::i18n::t;
  const gs::Action link{.id = "subjects", .text = "Subjects", .link = true};
  const gs::Action off{.id = "generate", .text = "Generate", .style = "info", .enabled = false, .tip = "Why"};
  struct Case {
    const char* name;
    // With both set, missing wins and the note is dropped. Folded, missing gets its own row and a
    // note is not shown.
    std::string missing, note;
    bool folded;
    Views rows;
    std::optional<gs::Extra> extra;
  };
  const Case cases[] = {
      {"open, missing", "M", "N", false, {"head", "text", "extra"}, gs::Extra{"M", "warning", "alert-triangle"}},
      {"open, note only", "", "N", false, {"head", "text", "extra"}, gs::Extra{"N", "text_muted", "info"}},
      {"open, neither", "", "", false, {"head", "text"}, std::nullopt},
      {"folded, missing", "M", "N", true, {"line", "line_missing"}, std::nullopt},
      {"folded, note only", "", "N", true, {"line"}, std::nullopt},
      {"folded, neither", "", "", true, {"line"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const gs::StripView view{.pose = "explicando", .counter = "Step 2 of 10", .name = "School day", .text = "Long",
                             .short_text = "Short", .missing = c.missing, .note = c.note,
                             .actions = {link, off}, .can_back = false, .can_next = true};
    const gs::ShowPlan plan = gs::plan_show(view, c.folded);
    EXPECT_EQ(plan.rows, c.rows) << c.name;
    EXPECT_EQ(plan.extra, c.extra) << c.name;
    EXPECT_EQ(plan.pose, "explicando");
    EXPECT_EQ(plan.mascot_height, c.folded ? 26 : 56) << c.name;
    EXPECT_EQ(plan.fold_icon, c.folded ? "chevron-down" : "chevron-up") << c.name;
    EXPECT_EQ(plan.buttons, c.folded ? (Views{"step_buttons", "next", "fold"})
                                     : (Views{"step_buttons", "back", "next", "exit", "fold"}))
        << c.name;
    EXPECT_EQ(plan.actions.size(), c.folded ? 0u : 2u) << c.name;
    // The folded line takes short_text, not the long text; an open strip leaves it empty.
    EXPECT_EQ(plan.line_text,
              c.folded ? t("guide.folded_line", {{"counter", "Step 2 of 10"}, {"name", "School day"}, {"text", "Short"}})
                       : "")
        << c.name;
    EXPECT_FALSE(plan.back_enabled);
    EXPECT_TRUE(plan.next_enabled);
    EXPECT_EQ(plan.back_text, t("guide.back"));
    EXPECT_EQ(plan.next_text, t("guide.next"));
    EXPECT_EQ(plan.exit_text, t("guide.exit"));
  }
  // can_back and can_next keep their defaults here, and a given next_text replaces the translated
  // one.
  const gs::ShowPlan open = gs::plan_show({.pose = "p", .counter = "c", .name = "n", .text = "t", .short_text = "s",
                                           .actions = {link, off}, .next_text = "Finish"},
                                          false);
  EXPECT_EQ(open.next_text, "Finish");
  EXPECT_FALSE(open.next_enabled) << "Next is disabled by default";
  EXPECT_TRUE(open.back_enabled);
  ASSERT_EQ(open.actions.size(), 2u);
  EXPECT_TRUE(open.actions[0].link);
  EXPECT_EQ(open.actions[1].style, "info");
  EXPECT_FALSE(open.actions[1].enabled);
  EXPECT_EQ(open.actions[1].tip, "Why");
  EXPECT_NE(t("guide.folded_line", {{"counter", "c"}, {"name", "n"}, {"text", "s"}}).find('s'), std::string::npos);
}

TEST(GuideStripRecords, DefaultsAndRequiredCallbacks) {
  const gs::Action plain{"id", "Text"};
  EXPECT_EQ(plain.style, "info-outline");
  EXPECT_TRUE(plain.enabled);
  EXPECT_TRUE(plain.tip.empty());
  EXPECT_FALSE(plain.link);
  gs::StripView a{.pose = "p", .counter = "c", .name = "n", .text = "t", .short_text = "s"};
  // Copied before the dot is added, so an empty b.dots shows that copies do not share their lists.
  const gs::StripView b = a;
  a.dots.push_back({"school", "done", ""});
  EXPECT_TRUE(b.dots.empty() && b.actions.empty() && b.missing.empty() && b.next_tip.empty());
  EXPECT_TRUE(b.can_back);
  EXPECT_FALSE(b.can_next);

  // The complete set passes first, so the later throw comes from the emptied jump alone.
  gs::Callbacks callbacks{[] {}, [] {}, [] {}, [](const std::string&) {}, [](const std::string&) {}, [](bool) {}};
  EXPECT_NO_THROW(gs::require_complete(callbacks));
  callbacks.jump = nullptr;
  EXPECT_THROW(gs::require_complete(callbacks), std::invalid_argument);
  // The key names what a press will do, not the present state.
  EXPECT_EQ(gs::fold_tip_key(false), "guide.fold");
  EXPECT_EQ(gs::fold_tip_key(true), "guide.unfold");
}

}  // namespace
}  // namespace guide_strip_logic_test
