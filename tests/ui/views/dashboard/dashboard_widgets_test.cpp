// The dashboard's widgets in one window, captured for review (build/test-artifacts/
// dashboard_widgets.png): step cards in their states, figure cards and a donut chart, with pixel
// probes and clicks on the card, its link and its stop button.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "core/base/image.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/dashboard/kpi_card.hpp"
#include "ui/widgets/donut_chart.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/step_card.hpp"

namespace dashboard_widgets_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using namespace ui::widgets;
using core::image::Pixel;
using ui::theme::px;
using ui::theme::TOKENS;

Pixel pixel_of(const std::string& color) {
  auto rgb = ui::colors::hex_to_rgb(color);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

// A point of `w` relative to the window's top-left corner.
std::pair<int, int> inside(const tk::Widget& w, const tk::Widget& win, int dx, int dy) {
  return {w.rootx() - win.rootx() + dx, w.rooty() - win.rooty() + dy};
}

TEST_F(KitTest, DashboardWidgetsGallery) {
  tk::Toplevel win = ui::theme_layer::themed_toplevel(in().root());
  win.set_geometry("900x360+0+0");
  tk::Widget page = tk::Widget::create(win, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(12)}, {"-pady", px(12)}});
  page.pack({.fill = tk::Fill::Both, .expand = true});

  int runs = 0, links = 0, stops = 0;
  auto primary = tk::make<StepCard>(page, 1, [&] { ++runs; });
  ui::widgets::elided::set_text(primary->title_label, "Load a project");
  primary->set_state(step_card::PRIMARY, "Open a workbook");
  primary->set_link("New", [&] { ++links; });
  auto error = tk::make<StepCard>(page, 2, [&] { ++runs; });
  ui::widgets::elided::set_text(error->title_label, "Review the data");
  error->set_state(step_card::ERROR, "3 errors to fix");
  auto disabled = tk::make<StepCard>(page, 3, [&] { ++runs; });
  ui::widgets::elided::set_text(disabled->title_label, "Generate");
  disabled->set_state(step_card::SUCCESS, "Pending");
  disabled->set_enabled(false, "Open a file first");
  auto running = tk::make<StepCard>(page, 3, [&] { ++runs; });
  ui::widgets::elided::set_text(running->title_label, "Generating… 25%");
  running->stop_button.configure("-text", "Stop");
  running->set_state(step_card::SUCCESS, "");
  running->set_running(true, 0.25, "Placing blocks", [&] { ++stops; });
  int column = 0;
  for (const auto& card : {primary, error, disabled, running}) {
    card->widget().grid({.row = 0, .column = column, .sticky = "nsew", .padx = {column ? px(8) : 0, 0}});
    page.grid_columnconfigure(column++, {.weight = 1, .uniform = "step"});
  }

  auto lessons = tk::make<ui::views::KpiCard>(page, "book-open", TOKENS.success);
  ui::widgets::elided::set_text(lessons->title_label, "Lessons placed");
  lessons->set_value("38/40");
  lessons->set_caption("2 blocks still unplaced", TOKENS.warning);
  lessons->set_accent(TOKENS.warning);
  lessons->set_link("Why?", [] {});
  lessons->set_progress(0.95);
  auto sections = tk::make<ui::views::KpiCard>(page, "graduation-cap", TOKENS.accent);
  ui::widgets::elided::set_text(sections->title_label, "Sections");
  sections->set_value("18 sections");
  sections->set_caption("Primary: 12 · Lower secondary: 6 · Upper secondary: 0 and more words to overflow",
                        {}, "Pri.: 12 · L. sec.: 6");
  lessons->widget().grid({.row = 1, .column = 0, .sticky = "nsew", .pady = {px(8), 0}});
  sections->widget().grid({.row = 1, .column = 1, .sticky = "nsew", .padx = {px(8), 0}, .pady = {px(8), 0}});
  auto donut = tk::make<DonutChart>(page, 112, 15);
  donut->set_segments({{82.5, TOKENS.success}, {17.5, TOKENS.warning}, {2, TOKENS.danger}});
  donut->set_center("5", "issues", TOKENS.danger);
  donut->widget().grid({.row = 1, .column = 2, .pady = {px(8), 0}});
  auto ring = tk::make<DonutChart>(page, 72, 8, TOKENS.surface, true);
  ring->set_segments({{3, TOKENS.success}, {1, TOKENS.danger}});
  ring->widget().grid({.row = 1, .column = 3, .pady = {px(8), 0}});

  ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
  in().update();
  // The pointer resting over a card would light it.
  gui_test::park_pointer_away_from(win);
  ASSERT_TRUE(gui_test::pump_until([&] { return sections->caption() == "Pri.: 12 · L. sec.: 6"; }));
  in().update();

  const core::image::Rgba shot = tk::capture(win);
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  core::image::write_png(dir / "dashboard_widgets.png", shot);

  const auto [px1, py1] = inside(primary->subtitle_label, win, -4, 2);  // left of the subtitle: the card itself
  EXPECT_EQ(shot.at(px1, py1), pixel_of(TOKENS.primary));
  const auto [ex, ey] = inside(error->widget(), win, 0, error->widget().height() / 2);  // its ring
  EXPECT_EQ(shot.at(ex, ey), pixel_of(TOKENS.danger));
  const auto [dx, dy] = inside(disabled->subtitle_label, win, -4, 2);
  EXPECT_EQ(shot.at(dx, dy), pixel_of("#15532c"));
  const auto [rx, ry] = inside(running->widget(), win, 0, running->widget().height() / 2);
  EXPECT_EQ(shot.at(rx, ry), pixel_of(TOKENS.primary));
  EXPECT_EQ(running->widget().cget_str("-highlightthickness"), "1");

  // The running card hid its icon and shows the bar and the stop button; the others show no bar.
  EXPECT_EQ(in().call({"winfo", "manager", running->icon_label.path()}).str(), "");
  EXPECT_EQ(in().call({"winfo", "manager", running->stop_button.path()}).str(), "place");
  EXPECT_EQ(in().call({"winfo", "manager", primary->progress->widget().path()}).str(), "");
  EXPECT_TRUE(primary->link_shown());

  // A press on the title runs the command once; on the link only the link; on stop only stop.
  primary->title_label.event_generate("<ButtonPress-1>", {.x = 2, .y = 2});
  in().update();
  EXPECT_EQ(runs, 1);
  primary->link.call("invoke");
  in().update();
  EXPECT_EQ(links, 1);
  EXPECT_EQ(runs, 1);
  running->stop_button.call("invoke");
  running->title_label.event_generate("<ButtonPress-1>", {.x = 2, .y = 2});
  disabled->title_label.event_generate("<ButtonPress-1>", {.x = 2, .y = 2});
  in().update();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(runs, 1);  // a running or disabled card does nothing

  // Leaving the run puts the icon back and keeps the link hidden.
  running->set_running(false);
  in().update();
  EXPECT_EQ(in().call({"winfo", "manager", running->icon_label.path()}).str(), "pack");
  EXPECT_EQ(in().call({"winfo", "manager", running->stop_button.path()}).str(), "");
  EXPECT_EQ(running->subtitle_label.cget_str("-text"), "Placing blocks");

  // A bad colour leaves the shown ring.
  const tk::Photo before = donut->image();
  EXPECT_THROW(donut->set_segments({{1, "#FFF"}}), ui::colors::ColorError);
  EXPECT_TRUE(donut->image() == before);
  EXPECT_EQ(ring->widget().itemcget(ring->caption_item(), "-state").str(), "hidden");
  win.destroy();
}

// The ring shown is the one its segments make: the same segments keep it, others draw it anew,
// and the first ones again give a new picture too.
TEST_F(KitTest, DonutRingFollowsItsSegments) {
  tk::Toplevel win = ui::theme_layer::themed_toplevel(in().root());
  auto donut = tk::make<DonutChart>(win, 64, 10);
  donut->widget().pack();
  // A point on the ring just right of its top, where the first segment starts.
  const int x = donut->size() / 2 + 2;
  const int y = donut->thickness() / 2;
  const auto shown = [&] {
    const Pixel p = donut->image().read().at(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const auto expected = [&](const std::vector<Segment>& segments) {
    const Pixel p = render_ring(donut->size(), donut->thickness(), segments, TOKENS.surface_alt).at(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<Segment> first{{3, TOKENS.success}, {1, TOKENS.danger}};
  const std::vector<Segment> second{{1, TOKENS.warning}, {3, TOKENS.success}};
  donut->set_segments(first);
  const tk::Photo drawn = donut->image();
  EXPECT_EQ(shown(), expected(first));
  donut->set_segments(first);
  EXPECT_TRUE(donut->image() == drawn);
  donut->set_segments(second);
  const tk::Photo other = donut->image();
  EXPECT_FALSE(other == drawn);
  EXPECT_EQ(donut->widget().itemcget(donut->ring_item(), "-image").str(), other.name());
  EXPECT_EQ(shown(), expected(second));
  EXPECT_NE(expected(first), expected(second));
  donut->set_segments(first);
  EXPECT_FALSE(donut->image() == other);
  EXPECT_EQ(shown(), expected(first));
  donut->set_segments({});
  EXPECT_EQ(shown(), expected({}));
  win.destroy();
}

// A card's link lies whole inside the card's head, its borders included, in both its looks and
// after it changes: the placer centring a link as tall as the head put it a pixel low whenever
// that height was odd, and the head cut its bottom border.
TEST_F(KitTest, StepCardLinksLieWholeInTheirHead) {
  tk::Toplevel win = ui::theme_layer::themed_toplevel(in().root());
  win.set_geometry("900x200+0+0");
  auto guide = tk::make<StepCard>(win, 1, [] {});
  ui::widgets::elided::set_text(guide->title_label, "Project loaded");
  guide->set_state(step_card::SUCCESS, "Click to open another workbook");
  guide->set_link("Guide", [] {});
  auto again = tk::make<StepCard>(win, 3, [] {});
  ui::widgets::elided::set_text(again->title_label, "See the new timetable");
  again->set_state(step_card::SUCCESS, "The timetable is complete and up to date.");
  again->set_link("Generate again", [] {}, true);
  for (const auto& card : {guide, again}) card->widget().pack({.fill = tk::Fill::X, .pady = {0, px(8)}});
  ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
  const auto whole = [](const StepCard& card) {
    const tk::Widget head = card.link.parent();
    return card.link.ismapped() && card.link.height() == card.link.reqheight() && card.link.y() >= 0 &&
           card.link.y() + card.link.height() <= head.height();
  };
  const auto where = [](const StepCard& card) {
    return std::to_string(card.link.y()) + "+" + std::to_string(card.link.height()) + " in " +
           std::to_string(card.link.parent().height());
  };
  EXPECT_TRUE(gui_test::pump_until([&] { return whole(*guide); })) << where(*guide);
  EXPECT_TRUE(gui_test::pump_until([&] { return whole(*again); })) << where(*again);
  // The other look and text, and back.
  guide->set_link("Generate", [] {}, true);
  EXPECT_TRUE(gui_test::pump_until([&] { return whole(*guide); })) << where(*guide);
  guide->set_link("Guide", [] {});
  EXPECT_TRUE(gui_test::pump_until([&] { return whole(*guide); })) << where(*guide);
  win.destroy();
}

// A figure card too narrow for even the short caption of four levels shows it on two lines broken
// between the levels: the last level's count is read, never cut behind an ellipsis.
TEST_F(KitTest, AFigureCardBreaksItsShortCaptionBetweenLevels) {
  tk::Toplevel win = ui::theme_layer::themed_toplevel(in().root());
  win.set_geometry("300x220+0+0");
  auto sections = tk::make<ui::views::KpiCard>(win, "graduation-cap", TOKENS.accent);
  sections->widget().pack({.fill = tk::Fill::X});
  ui::widgets::elided::set_text(sections->title_label, "Sections");
  sections->set_value("60 sections");
  const std::string brief = "Pre-pri.: 8 · Pri.: 24 · L. sec.: 12 · U. sec.: 16";
  sections->set_caption("Pre-primary: 8 · Primary: 24 · Lower secondary: 12 · Upper secondary: 16", {}, brief,
                        " · ");
  ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
  ASSERT_TRUE(gui_test::pump_until([&] { return sections->caption().find('\n') != std::string::npos; }))
      << sections->caption();
  const std::string shown = sections->caption();
  EXPECT_EQ(shown.find("\u2026"), std::string::npos) << shown;
  for (const std::string part : {"Pre-pri.: 8", "Pri.: 24", "L. sec.: 12", "U. sec.: 16"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << " missing from " << shown;
  // Every line fits the label, and the label shows every line.
  const tk::Font small = ui::theme::font("small");
  std::stringstream lines(shown);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(small.measure(line), sections->caption_label.width()) << line;
  EXPECT_TRUE(gui_test::pump_until(
      [&] { return sections->caption_label.height() >= sections->caption_label.reqheight(); }))
      << sections->caption_label.height() << " of " << sections->caption_label.reqheight();
  win.destroy();
}

}  // namespace dashboard_widgets_test
