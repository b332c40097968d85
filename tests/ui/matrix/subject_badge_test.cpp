// The chip painter on a real canvas: shared photos, item order and tags, split chips, the lock.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/layout_walk.hpp"
#include "ui/look/theme.hpp"
#include "ui/matrix/subject_badge.hpp"

namespace subject_badge_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using namespace ui::matrix::subject_badge;

class SubjectBadgeTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    canvas = tk::Canvas::create(top, {{"-width", 300}, {"-height", 200}});
    canvas.pack();
  }
  std::string type(long long item) const { return canvas.call("type", {item}).str(); }
  std::vector<long long> all() const { return canvas.find_withtag(tk::Tag("every")); }

  tk::Canvas canvas;
};

TEST_F(SubjectBadgeTest, EqualChipsShareOnePhotoAndThePinLockComesLast) {
  BadgePainter painter(canvas, 6);
  const tk::Tag every("every");
  BadgePainter::Badge chip{.text = "MAT", .secondary = "ANA", .color = "#1E88E5"};
  chip.shape_tags = {every, tk::Tag("badge"), tk::Tag("cell", 0, 1)};
  chip.text_tags = {every, tk::Tag("badge_text")};
  chip.overlay_tags = {every, tk::Tag("overlay")};
  painter.draw_badge({0, 0, 76, 44}, chip);
  painter.draw_badge({80, 0, 156, 44}, chip);
  EXPECT_EQ(painter.cached_images(), 1u);
  const auto images = canvas.find_withtag(tk::Tag("badge"));
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(canvas.itemcget(images[0], "-image").str(), canvas.itemcget(images[1], "-image").str());
  EXPECT_EQ(canvas.gettags(images[0]), (std::vector<std::string>{"every", "badge", "cell_0_1"}));
  const auto texts = canvas.find_withtag(tk::Tag("badge_text"));
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(canvas.itemcget(texts[0], "-text").str(), "MAT");
  EXPECT_EQ(canvas.itemcget(texts[1], "-text").str(), "ANA");
  EXPECT_EQ(canvas.coords(texts[0]), (std::vector<double>{38, 44 * 0.34}));  // unrounded
  EXPECT_TRUE(canvas.find_withtag(tk::Tag("overlay")).empty());

  chip.pinned = true;
  painter.draw_badge({0, 50, 77, 94}, chip);
  EXPECT_EQ(painter.cached_images(), 3u);  // another width, and the lock
  const auto items = all();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(type(items.back()), "image");
  EXPECT_EQ(canvas.gettags(items.back()), (std::vector<std::string>{"every", "overlay"}));
  EXPECT_EQ(canvas.itemcget(items.back(), "-anchor").str(), "ne");

  // Photos that no item shows any more go on request; shown ones stay.
  canvas.delete_items(tk::Tag("every"));
  painter.draw_badge({0, 0, 76, 44}, {.text = "MAT", .secondary = "", .color = "#1E88E5"});
  EXPECT_EQ(painter.drop_unused(), 2u);
  EXPECT_EQ(painter.cached_images(), 1u);
}

// A pinned chip keeps its lock by the first line while the subject shows whole there; a chip too
// narrow for that gives the subject its whole width and puts the lock by the second line; a chip
// too narrow for the subject even so keeps the lock at the top.
TEST_F(SubjectBadgeTest, APinnedChipPutsItsLockWhereTheSubjectReadsWhole) {
  using ui::theme::px;
  const int subject = ui::theme::font("badge").measure("Len");
  const int whole = subject + 2 * px(3);  // just the subject's width inside the chip's insets
  ASSERT_LE(ui::theme::font("badge_small").measure("A"), whole - px(3) - px(14)) << "the second line fits by the lock";
  const struct {
    int width;
    const char* main;
    const char* anchor;
  } chips[] = {
      {whole + px(14), "Len", "ne"},  // room for the subject beside the lock
      {whole, "Len", "se"},
      {whole - 1, nullptr, "ne"},  // cut wherever the lock goes
  };
  for (const auto& [width, main, anchor] : chips) {
    canvas.delete_items(tk::Tag("every"));
    BadgePainter painter(canvas, 6);
    const tk::Tag every("every");
    BadgePainter::Badge chip{.text = "Len", .secondary = "A", .color = "#1E88E5", .pinned = true};
    chip.text_tags = {every, tk::Tag("badge_text")};
    chip.overlay_tags = {every, tk::Tag("overlay")};
    const Box box{10, 10, 10 + width, 46};
    painter.draw_badge(box, chip);
    const auto texts = canvas.find_withtag(tk::Tag("badge_text"));
    ASSERT_EQ(texts.size(), 2u);
    const std::string shown = canvas.itemcget(texts[0], "-text").str();
    if (main) {
      EXPECT_EQ(shown, main) << width;
    } else {
      EXPECT_NE(shown, "Len") << width;
    }
    EXPECT_EQ(canvas.itemcget(texts[1], "-text").str(), "A") << width;
    const auto lock = canvas.find_withtag(tk::Tag("overlay"));
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(canvas.itemcget(lock[0], "-anchor").str(), anchor) << width;
    // The line beside the lock ends left of it; the other is centred in the chip.
    const bool above = std::string(anchor) == "ne";
    const auto beside = canvas.bbox(texts[above ? 0 : 1]);
    const auto plate = canvas.bbox(lock[0]);
    ASSERT_TRUE(beside && plate);
    EXPECT_LE((*beside)[2], (*plate)[0]) << width;
    const auto other = canvas.coords(texts[above ? 1 : 0]);
    EXPECT_EQ(other.at(0), box.x0 + width / 2.0) << width;
  }
}

// Where the second line cannot show whole beside the lock, the lock keeps to the first line: the
// subject's chip colour names it, while nothing else tells the teacher's code apart ("ART / T…").
TEST_F(SubjectBadgeTest, APinnedChipKeepsItsSecondLineWholeOverTheSubject) {
  using ui::theme::px;
  const std::string teacher = "TMB";
  const int width = ui::theme::font("badge").measure("ART") + 2 * px(3);
  ASSERT_GT(ui::theme::font("badge_small").measure(teacher), width - px(3) - px(14));
  ASSERT_LE(ui::theme::font("badge_small").measure(teacher), width - 2 * px(3));
  BadgePainter painter(canvas, 6);
  BadgePainter::Badge chip{.text = "ART", .secondary = teacher, .color = "#1E88E5", .pinned = true};
  chip.text_tags = {tk::Tag("badge_text")};
  chip.overlay_tags = {tk::Tag("overlay")};
  painter.draw_badge({10, 10, 10 + width, 46}, chip);
  const auto texts = canvas.find_withtag(tk::Tag("badge_text"));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(canvas.itemcget(texts[1], "-text").str(), teacher);
  const auto lock = canvas.find_withtag(tk::Tag("overlay"));
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_EQ(canvas.itemcget(lock[0], "-anchor").str(), "ne");
}

TEST_F(SubjectBadgeTest, SplitChipsAndHatches) {
  BadgePainter painter(canvas, 6);
  const tk::Tag every("every");
  painter.draw_badge({0, 0, 76, 44}, {.text = "ING(G)", .secondary = "ANA", .color = "#1E88E5",
                                      .split_text = "", .text_tags = {every}});
  auto texts = all();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(canvas.itemcget(texts[0], "-anchor").str(), "nw");
  EXPECT_EQ(canvas.itemcget(texts[1], "-anchor").str(), "se");
  EXPECT_EQ(canvas.itemcget(texts[1], "-text").str(), "");
  canvas.delete_items(every);

  // A split colour alone does not split: two centred lines.
  painter.draw_badge({0, 0, 76, 44}, {.text = "ING", .secondary = "ANA", .color = std::nullopt,
                                      .split_color = "#F59E0B", .text_tags = {every}});
  texts = all();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(canvas.itemcget(texts[0], "-anchor").str(), "center");
  EXPECT_EQ(canvas.itemcget(texts[1], "-text").str(), "ANA");
  EXPECT_EQ(painter.cached_images(), 2u);

  canvas.delete_items(every);

  // Halves too narrow for code and group tag show the code alone, in the small font where only
  // that holds it, never its first letter.
  const int code = ui::theme::font("badge").measure("Cso");
  // The widest chip whose half (the chip less px(5) and a third) is narrower than the code.
  int narrow = 3 * code;
  while (narrow - ui::theme::px(5) - narrow / 3 >= code) --narrow;
  ASSERT_LE(ui::theme::font("badge_small").measure("Cso"), narrow - ui::theme::px(5) - narrow / 3);
  painter.draw_badge({0, 0, narrow, 30}, {.text = "Cso(G)", .secondary = "", .color = "#1E88E5",
                                          .split_text = "Ing(G)", .split_color = "#F59E0B", .text_tags = {every}});
  texts = all();
  ASSERT_EQ(texts.size(), 2u);
  for (const auto item : texts) {
    const std::string shown = canvas.itemcget(item, "-text").str();
    EXPECT_TRUE(shown == "Cso" || shown == "Ing") << shown << " in a chip " << narrow << " wide";
  }
  const auto size = [&](const std::string& font) { return in().call({"font", "actual", font, "-size"}).str(); };
  EXPECT_EQ(size(canvas.itemcget(texts[0], "-font").str()), size(ui::theme::font("badge_small").name()));
  canvas.delete_items(every);

  // A code too wide for its half even in the small font reaches across the diagonal, whole, and
  // stays inside the chip.
  const int small_code = ui::theme::font("badge_small").measure("Com");
  int tight = 3 * small_code;
  while (tight - ui::theme::px(5) - tight / 3 >= small_code) --tight;
  ASSERT_GE(tight - ui::theme::px(5) - ui::theme::px(3), small_code);
  painter.draw_badge({0, 0, tight, 30}, {.text = "Com(G)", .secondary = "", .color = "#1E88E5",
                                         .split_text = "Com(A)", .split_color = "#F59E0B", .text_tags = {every}});
  texts = all();
  ASSERT_EQ(texts.size(), 2u);
  for (const auto item : texts) {
    EXPECT_EQ(canvas.itemcget(item, "-text").str(), "Com") << "in a chip " << tight << " wide";
    const auto box = canvas.bbox(item);
    ASSERT_TRUE(box.has_value());
    EXPECT_GE((*box)[0], 0);
    EXPECT_LE((*box)[2], tight);
  }
  canvas.delete_items(every);

  painter.draw_hatch({0, 50, 40, 98}, {every, tk::Tag("hatch")});
  painter.draw_hatch({40, 50, 80, 98}, {every, tk::Tag("hatch")});
  EXPECT_EQ(canvas.find_withtag(tk::Tag("hatch")).size(), 2u);
  EXPECT_EQ(painter.cached_images(), 5u);  // two chip sizes, two split chips of other widths, the hatch

  canvas.delete_items(every);

  // One group's chip, on a teacher's or a room's row, too narrow for its group tag shows its
  // subject's code whole rather than the code and a cut tag, pinned or not.
  const int pe = ui::theme::font("badge").measure("PE");
  ASSERT_LT(pe, ui::theme::font("badge").measure("PE(A)"));
  for (const bool pinned : {false, true}) {
    const int width = pe + 2 * ui::theme::px(3) + (pinned ? ui::theme::px(14) : 0);
    painter.draw_badge({0, 0, width, 40}, {.text = "PE(A)", .secondary = "7A", .color = "#1E88E5", .pinned = pinned,
                                           .text_tags = {every}});
    std::vector<std::string> shown;
    for (const auto item : all()) shown.push_back(canvas.itemcget(item, "-text").str());
    EXPECT_EQ(shown, (std::vector<std::string>{"PE", "7A"})) << "pinned " << pinned << ", a chip " << width << " wide";
    canvas.delete_items(every);
  }
}

TEST_F(SubjectBadgeTest, SplitHalvesNeverLieOverOneAnother) {
  // Chips from a line and a bit tall (a short grid row) to two lines and more, from a code's width
  // to both codes side by side and more, pinned or not: the halves never meet, and each shows at
  // least its code's first letters inside the chip.
  BadgePainter painter(canvas, 6);
  const tk::Tag every("every");
  const int line = ui::theme::font("badge").metrics().linespace;
  const int code = ui::theme::font("badge").measure("Ing");
  const int edge = 2 * ui::theme::px(5);
  for (const bool pinned : {false, true})
    for (const int h : {edge + line + line / 3, edge + 3 * line / 2, edge + 2 * line})
      for (int w = code + edge + (pinned ? ui::theme::px(14) : 0); w <= 2 * code + 3 * edge; w += 3) {
        painter.draw_badge({0, 0, w, h}, {.text = "Ing(A)", .secondary = "", .color = "#1E88E5",
                                          .split_text = "Com(B)", .split_color = "#F59E0B", .pinned = pinned,
                                          .text_tags = {every}});
        const std::string chip = std::to_string(w) + "x" + std::to_string(h) + (pinned ? " pinned" : "");
        EXPECT_EQ(gui_test::layout_detail::overlapping_canvas_texts(canvas), std::vector<std::string>{}) << chip;
        const auto texts = all();
        ASSERT_EQ(texts.size(), 2u) << chip;
        for (const auto item : texts) {
          EXPECT_GE(canvas.itemcget(item, "-text").str().size(), 2u) << chip;
          const auto box = canvas.bbox(item);
          ASSERT_TRUE(box.has_value());
          EXPECT_GE((*box)[0], 0) << chip;
          EXPECT_LE((*box)[2], w) << chip;
        }
        canvas.delete_items(every);
      }

  // Where the halves do not meet, each keeps its code whole in the chip's main font.
  const int roomy = 2 * ui::theme::font("badge").measure("Ing(A)") + 3 * edge;
  painter.draw_badge({0, 0, roomy, edge + 2 * line}, {.text = "Ing(A)", .secondary = "", .color = "#1E88E5",
                                                       .split_text = "Com(B)", .split_color = "#F59E0B",
                                                       .text_tags = {every}});
  const auto texts = all();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(canvas.itemcget(texts[0], "-text").str(), "Ing(A)");
  EXPECT_EQ(canvas.itemcget(texts[1], "-text").str(), "Com(B)");
  for (const auto item : texts) EXPECT_EQ(canvas.itemcget(item, "-font").str(), ui::theme::font("badge").name());
}

TEST_F(SubjectBadgeTest, SecondLinesFitTheChipInItsFont) {
  const tk::Font font = ui::theme::font("badge_small");
  const std::string name = "Constantinopolitana";
  const int room = font.measure(name);
  EXPECT_EQ(BadgePainter::fit(name, "CP", room), name);  // exactly as wide as the room
  EXPECT_EQ(BadgePainter::fit(name, "CP", room - 1), "CP");
  const std::string cut = BadgePainter::fit(name, "", room - 1);
  EXPECT_LE(font.measure(cut), room - 1);
  EXPECT_EQ(cut.substr(cut.size() - std::string("…").size()), "…");
  EXPECT_EQ(BadgePainter::fit(name, "", 0), "");

  // Classes whose codes begin alike, or end alike, shown beside each other in a room too narrow
  // for the codes: cut so that no two read alike (never both "PC…" nor both "…4.A"); one that no
  // cut in the room tells apart shows nothing.
  const std::vector<std::pair<std::string, std::string>> classes{{"4th Accounting A", "PC4.A"},
                                                                 {"4th Accounting B", "PC4.B"},
                                                                 {"5th Accounting A", "PC5.A"},
                                                                 {"4th Sciences A", "CL4.A"}};
  std::vector<std::string> codes;
  for (const auto& [grade, code] : classes) codes.push_back(code);
  const int narrow = font.measure("PC4.A") - 1;
  std::vector<std::string> shown;
  for (const auto& [grade, code] : classes) {
    const std::string cut = BadgePainter::fit(grade, code, narrow, "badge_small", true, codes);
    EXPECT_LE(font.measure(cut), narrow) << cut;
    if (!cut.empty()) shown.push_back(cut);
  }
  EXPECT_GE(shown.size(), 2u) << ::testing::PrintToString(shown);
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << ::testing::PrintToString(shown);
}

}  // namespace subject_badge_test
