// The widget kit in one window, captured for review (build/test-artifacts/kit_gallery.png), and a
// question dialog (kit_dialog.png); pixel probes check what the screenshots must show.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/colors.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/pill_tabs.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tree_sort.hpp"

namespace kit_gallery_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using namespace ui::widgets;
using ui::theme::px;
using ui::theme::TOKENS;
using core::image::Pixel;

// Creating a directory that already exists is no error, so both tests can call this in any order.
std::filesystem::path artifacts() {
  auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// Alpha is 255 because the probes compare whole pixels for equality: a captured pixel must be
// opaque and match the colour exactly, with no tolerance.
Pixel pixel_of(const std::string& color) {
  auto rgb = ui::colors::hex_to_rgb(color);
  return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]), 255};
}

// Builds the page first, lets Tk settle, takes a single capture and then reads pixels from it. Any
// widget state a probe relies on must therefore be set before the capture.
TEST_F(KitTest, GalleryScreenshot) {
  test_support::TempDir data;
  // Points the data directory at a temporary one. It is declared after data, so it is destroyed
  // first, and the variable no longer names the directory when that is deleted.
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  tk::Toplevel win = ui::theme_layer::themed_toplevel(in().root());
  win.set_geometry("760x560+0+0");
  tk::Widget page = tk::Widget::create(win, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(12)}, {"-pady", px(12)}});
  page.pack({.fill = tk::Fill::Both, .expand = true});

  auto pills = tk::make<PillTabs>(page, NavBar::Tabs{{"school", "school"}, {"subjects", "book"}, {"teachers", "users"},
                                                     {"grades", "graduation-cap"}},
                                  nullptr);
  for (auto [tab, text] : {std::pair{"school", "School"}, {"subjects", "Subjects"}, {"teachers", "Teachers"}, {"grades", "Grades"}})
    pills->set_label(tab, text);
  // The probe of the primary colour near the end reads this tab, so the two must name the same
  // one.
  pills->select("school");
  pills->set_dot("subjects", true);
  pills->set_enabled("grades", false);
  pills->widget().pack({.fill = tk::Fill::X, .pady = {0, px(10)}});

  tk::Widget columns = tk::Widget::create(page, "frame", {{"-bg", TOKENS.bg}});
  columns.pack({.fill = tk::Fill::Both, .expand = true});
  auto panel = tk::make<SectionPanel>(columns, "play");
  panel->title_label().configure("-text", "Solver");
  panel->subtitle_label().configure("-text", "Seeded local search");
  panel->widget().pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  auto chip = tk::make<ChipButton>(panel->actions(), [] {});
  chip->add_icon("database", TOKENS.teal);
  chip->add_text("Seed 20261011", "small");
  chip->set_border(TOKENS.success);
  chip->widget().pack({.side = tk::Side::Right});

  const tk::Widget& body = panel->body();
  body.configure({{"-padx", px(14)}, {"-pady", px(10)}});
  // The teacher segment starts selected and is the one probed below; no callback is needed, as
  // nothing reacts to a choice here.
  auto views = tk::make<Segmented>(body, ChoiceOptions{{"grade", "By grade"}, {"teacher", "By teacher"}, {"room", "By room"}},
                                   "teacher", nullptr, "body");
  views->set_enabled("room", false);
  views->widget().pack({.pady = {0, px(10)}, .anchor = "w"});
  auto choice = tk::make<Choice>(body, ChoiceOptions{{"normal", "Normal (up to 2 minutes)"}, {"fast", "Fast"}});
  choice->widget().pack({.pady = {0, px(10)}, .anchor = "w"});
  auto progress = tk::make<ProgressBar>(body);
  // One half puts the border between fill and track at the middle of the bar, where the probes
  // look on both sides.
  progress->set_fraction(0.5);
  progress->widget().pack({.pady = {0, px(10)}, .anchor = "w"});
  const tk::Font small = ui::theme::font("small");
  // The path is measured in the same small font the label uses; with another font the 180 pixels
  // would not match what is drawn. Shortening from the left keeps the last folders readable.
  ui::theme::make_label(body, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                        {{"-text", elide_left("/home/coordinator/Documents/Timetables/2027/Exports", small, px(180), "…")}})
      .pack({.pady = {0, px(10)}, .anchor = "w"});
  tk::Treeview tree(ui::theme_layer::themed(body, "ttk::treeview", "", {{"-columns", tk::Obj::list({"capacity"})}, {"-height", 5}}));
  tree.heading("#0", {{"-text", "Room"}});
  tree.heading("capacity", {{"-text", "Capacity"}});
  tree.column("#0", {{"-width", px(140)}});
  tree.column("capacity", {{"-width", px(80)}});
  // The rows go in unsorted, with numbers of one and two digits and one name in lower case, so the
  // order in the picture comes from the sort.
  for (auto [name, cap] : {std::pair{"Room 10", "30"}, {"Lab", "24"}, {"Room 2", "32"}, {"room 1", "28"}, {"Gym", "60"}})
    tree.insert("", -1, name, {cap});
  auto sort = tree_sort::TreeSort::create(
      tree, "gallery.rooms",
      [&](const std::string& row, const std::string& column) {
        // The name sits in the tree column "#0", which is not among the row's values and has to be
        // read from the item's text.
        return tree_sort::text_key(column == "#0" ? tree.item_cget(row, "-text").str() : tree.value(row, column));
      },
      {.load = [](const std::string&) { return tree_sort::SortState{}; },
       .save = [](const std::string&, const tree_sort::SortState&) {}});
  // From the empty state one toggle sorts upwards, which the arrow in the heading confirms at the
  // end.
  sort->toggle("#0");
  tree.pack({.anchor = "w"});

  auto scroll = tk::make<ScrollFrame>(columns);
  scroll->canvas().configure("-width", px(180));
  scroll->widget().pack({.side = tk::Side::Left, .fill = tk::Fill::Y, .padx = {px(10), 0}});
  // The lines together must be taller than the frame, or the bar would stay hidden and the check
  // of bar_shown would fail.
  for (int i = 1; i <= 30; ++i)
    ui::theme::make_label(scroll->body(), {.role = "body"}, {{"-text", "Log line " + std::to_string(i)}}).pack({.anchor = "w"});

  // The capture needs a window that is really on the screen; if it never appears, the test stops
  // here instead of probing meaningless pixels.
  ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
  in().update();
  // Whether the bar is needed depends on real heights, so the refresh comes after the update that
  // lays the window out.
  scroll->refresh();
  Tooltip tip(win, 1);
  tip.schedule("Open a file first", chip->widget().rootx(), chip->widget().rooty() + chip->widget().height());
  // The tip has a window of its own that appears later. shown() is asked first, so window() is
  // used only once there is a tip to look at.
  ASSERT_TRUE(gui_test::pump_until([&] { return tip.shown() && tip.window()->viewable(); }));
  in().update();

  const core::image::Rgba shot = tk::capture(win);
  core::image::write_png(artifacts() / "kit_gallery.png", shot);

  // The progress bar at one half: the fill's colour left of the midpoint, the track's right of it.
  const tk::Canvas& bar = progress->widget();
  // Widgets report screen positions while the capture starts at the window's corner, so the
  // window's own position is subtracted from each. The row probed is the middle of the bar's
  // height.
  const int x0 = bar.rootx() - win.rootx(), y = bar.rooty() - win.rooty() + bar.height() / 2;
  const int mid = bar.width() / 2;
  EXPECT_EQ(shot.at(x0 + 1, y), pixel_of(TOKENS.success));
  // For a bar 160 pixels wide the fill covers columns 0 to 79: column 79 still has the fill's
  // colour and column 80, the next probe, the track's.
  EXPECT_EQ(shot.at(x0 + mid - 1, y), pixel_of(TOKENS.success));
  EXPECT_EQ(shot.at(x0 + mid, y), pixel_of(TOKENS.surface_alt));
  EXPECT_EQ(shot.at(x0 + bar.width() - 2, y), pixel_of(TOKENS.surface_alt));
  // The selected pill and the selected segment in the primary colour, the scroll frame's bar shown.
  const tk::Widget& pill = pills->tab_widget("school");
  // Three pixels in from the corner, so that the probe meets the pill's background and not its
  // icon or text.
  EXPECT_EQ(shot.at(pill.rootx() - win.rootx() + 3, pill.rooty() - win.rooty() + 3), pixel_of(TOKENS.primary));
  const tk::Widget& segment = views->button("teacher");
  EXPECT_EQ(shot.at(segment.rootx() - win.rootx() + 2, segment.rooty() - win.rooty() + 2), pixel_of(TOKENS.primary));
  EXPECT_TRUE(scroll->bar_shown());
  EXPECT_EQ(tree.heading_cget("#0", "-text").str(), "Room ▲");
  win.destroy();
}

TEST_F(KitTest, QuestionDialogScreenshot) {
  top.set_geometry("700x400+0+0");
  // The dialog is opened over top, so the new size is awaited first.
  gui_test::pump_until([&] { return top.width() == 700; });
  bool captured = false;
  // Registered before ask, which returns only after the dialog has closed. The handler has to
  // destroy the dialog itself, as no button is pressed, and must capture it before doing so.
  gui_test::when_shown([&](const tk::Toplevel& d) {
    in().update();
    core::image::write_png(artifacts() / "kit_dialog.png", tk::capture(d));
    captured = true;
    d.destroy();
  });
  namespace message = ui::widgets::message;
  // Each button has an id, a label and a style; the final argument names one of these ids. The
  // answer is not used, because the dialog is closed without a choice.
  message::ask(top, "Unsaved changes",
               "The timetable has changes that are not saved yet. Save them before closing, discard them, or go "
               "back to the timetable?",
               {{"cancel", "Cancel", "secondary"}, {"discard", "Discard", "danger-outline"}, {"save", "Save", "primary"}},
               "save");
  // Without this check the test would also pass if the dialog had never been shown.
  EXPECT_TRUE(captured);
}

}  // namespace kit_gallery_test
