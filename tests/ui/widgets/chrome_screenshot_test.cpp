// The window's chrome together — header, navigation bar with a selected tab, status bar — captured
// for review (build/test-artifacts/chrome.png), with pixel probes of what it must show.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/header.hpp"
#include "ui/widgets/nav_bar.hpp"
#include "ui/widgets/status_bar.hpp"

namespace chrome_screenshot_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using namespace ui::widgets;
using core::image::Pixel;
using ui::theme::TOKENS;

TEST_F(KitTest, ChromeScreenshot) {
  tk::Toplevel win = ui::theme_layer::themed_toplevel(in().root());
  // Fixed size and position, so the picture has the same extent on each run.
  win.set_geometry("1280x360+0+0");
  auto header = tk::make<Header>(win, Header::Callbacks{});
  header->widget().pack({.fill = tk::Fill::X});
  header->set_file("Colegio San Martín — horario 2027.xlsx", true);
  header->set_seed(20261011, true);
  auto nav = tk::make<NavBar>(win,
                              NavBar::Tabs{{"school", "school"}, {"plan", "book"}, {"rules", "shield"},
                                           {"matrix", "calendar"}, {"export", "download"}, {"dashboard", "bar-chart"}},
                              nullptr, std::map<std::string, std::string>{{"rules", "teal"}, {"export", "accent"}});
  for (auto [tab, text] : {std::pair{"school", "School"}, {"plan", "Class plan"}, {"rules", "Rules"},
                           {"matrix", "Timetable"}, {"export", "Export"}, {"dashboard", "Dashboard"}})
    nav->set_label(tab, text);
  // The probe of the "matrix" tab below expects the selected colour and depends on this call.
  nav->select("matrix");
  nav->set_dot("export", true);
  nav->widget().pack({.fill = tk::Fill::X});
  auto status = tk::make<StatusBar>(win);
  status->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  status->set_checks({[] { return status_bar::CheckResult("24 teachers"); },
                      [] { return status_bar::CheckResult("12 sections"); },
                      [] { return status_bar::CheckResult("3 blocks not placed", false); }});
  status->set_last_saved(core::date_format::DateTime{2026, 12, 17, 8, 5, 0});
  status->set_state(status_bar::READY);
  // A window not yet on the screen has no pixels to capture, so the test stops here if it does not
  // appear within five seconds.
  ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
  // Lets pending layout and drawing finish; the positions and sizes read below depend on it.
  in().update();

  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  // Written before the probes, so the picture is there to look at even when one of them fails.
  tk::capture_png(win, dir / "chrome.png");
  const core::image::Rgba shot = tk::capture(win);
  // Turns a point inside a widget into a point of the picture by way of screen coordinates: for a
  // window at screen x 100 and a widget at 140, x = 3 reads column 43.
  const auto at = [&](const tk::Widget& w, int x, int y) { return shot.at(w.rootx() - win.rootx() + x, w.rooty() - win.rooty() + y); };

  // The probes compare plain RGBA numbers, not tokens, so a change of the palette's colours has to
  // be carried over here.
  EXPECT_EQ(at(header->widget(), 3, 3), (Pixel{13, 13, 13, 255}));
  EXPECT_EQ(at(nav->tab_widget("matrix"), 3, 3), (Pixel{30, 136, 229, 255}));
  EXPECT_EQ(at(status->widget(), status->widget().width() / 2, 4), (Pixel{21, 23, 28, 255}));
  const tk::Widget& dot = status->dot();
  // The dot is expected green even though the third check above reports false.
  EXPECT_EQ(at(dot, dot.width() / 2, dot.height() / 2), (Pixel{34, 197, 94, 255}));
  // The window hangs from the fixture's root, so it is closed here rather than left open under it.
  win.destroy();
}

}  // namespace chrome_screenshot_test
