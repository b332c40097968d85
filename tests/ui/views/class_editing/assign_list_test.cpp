// The assign list on a real display: presses in and beside the tick box, keys and the wheel through
// the bindings, the row colours on screen (build/test-artifacts/assign_list.png), and retranslation.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/class_editing/assign_list.hpp"

namespace assign_list_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace al = ui::views::assign_list;
using ui::theme::TOKENS;
using ui::views::AssignList;

// Twenty rows, k0 to k19, fill a fixed 360x400 window. Both callbacks write plain strings to one
// list, so a test can check the order between a focus change and a tick change as well as their
// content.
class AssignListTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function, so this one has
    // to stop by itself before it builds widgets on a display that may not be there.
    if (HasFatalFailure() || IsSkipped()) return;
    top.set_geometry("360x400+40+40");
    al::Callbacks cb;
    // A change arrives as a map, and each entry becomes its own event, so one press on k1 reads
    // "change:k1=1".
    cb.on_change = [this](const std::map<std::string, bool>& m) {
      for (const auto& [k, v] : m) events.push_back("change:" + k + (v ? "=1" : "=0"));
    };
    cb.on_focus = [this](const std::optional<std::string>& k) { events.push_back("focus:" + k.value_or("-")); };
    list = tk::make<AssignList>(top, cb);
    list->widget().pack({.fill = tk::Fill::Both, .expand = true});
    std::vector<al::Element> rows;
    for (int i = 0; i < 20; ++i) rows.push_back({"k" + std::to_string(i), "Row " + std::to_string(i)});
    list->set_elements(rows);
    // Four rows get a state, one of them "mixed"; the other sixteen are left out of the map.
    list->load({{"k0", "on"}, {"k1", "off"}, {"k2", "mixed"}, {"k3", "off"}});
    in().update();
  }
  std::shared_ptr<AssignList> list;
  std::vector<std::string> events;
};

TEST_F(AssignListTest, PressesKeysAndWheel) {
  const tk::Canvas& c = list->canvas();
  // Rows are 30 pixels high, so y 45 lies in row 1. At x 28 the press still hits the tick box:
  // focus moves first, then the tick flips.
  c.event_generate("<ButtonPress-1>", {.x = 28, .y = 45, .button = 1});
  EXPECT_EQ(events, (std::vector<std::string>{"focus:k1", "change:k1=1"}));
  // One pixel further right is beside the box. The last event is the focus on k2, with no change
  // after it.
  c.event_generate("<ButtonPress-1>", {.x = 29, .y = 75, .button = 1});
  EXPECT_EQ(events.back(), "focus:k2");
  const auto count = events.size();
  c.event_generate("<ButtonPress-1>", {.x = 10, .y = 20 * 30 + 5, .button = 1});  // below the last row
  EXPECT_EQ(events.size(), count);
  EXPECT_EQ(list->model().focused(), "k2");

  // Tk delivers generated key events to the window that has the focus, so the canvas must own it
  // before the keys below.
  c.focus_force();
  in().update();
  c.event_generate("<Next>");
  EXPECT_EQ(list->model().focused(), "k10");
  c.event_generate("<End>");
  EXPECT_EQ(list->model().focused(), "k19");
  EXPECT_GT(c.yview().first, 0.0);  // scrolled to show it
  c.event_generate("<Control-f>");
  in().update();
  const auto focus = in().focus();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->path(), list->search().path());

  c.yview_moveto(0);
  const double before = c.yview().first;
  c.event_generate("<Button-5>");
  const double after = c.yview().first;
  EXPECT_GT(after, before);
  // The second turn is measured against the first, which keeps the check free of the unit's actual
  // size.
  c.event_generate("<Button-5>");
  EXPECT_NEAR(c.yview().first - after, after - before, 1e-6);  // one unit a turn
}

TEST_F(AssignListTest, RowColoursAndDisabledLook) {
  list->select_key("k3");
  in().update();
  // Reads one pixel near the right edge and 3 pixels below the row's top, for row 2 at y 63,
  // turning canvas coordinates into coordinates of the captured window.
  const auto probe = [&](const core::image::Rgba& shot, int row) {
    const tk::Canvas& c = list->canvas();
    const auto p = shot.at(c.rootx() - top.rootx() + c.width() - 20, c.rooty() - top.rooty() + row * 30 + 3);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", p[0], p[1], p[2]);
    return std::string(text);
  };
  const auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(top, dir / "assign_list.png");
  auto shot = tk::capture(top);
  EXPECT_EQ(probe(shot, 0), lower(TOKENS.assigned()));    // on
  EXPECT_EQ(probe(shot, 1), lower(TOKENS.surface));       // off
  EXPECT_EQ(probe(shot, 2), lower(TOKENS.assigned()));    // mixed
  EXPECT_EQ(probe(shot, 3), lower(TOKENS.chosen_row()));  // focused

  // Disabled, rows 0 and 2 lose the assigned colour and show the plain surface.
  list->set_enabled(false);
  in().update();
  shot = tk::capture(top);
  EXPECT_EQ(probe(shot, 0), lower(TOKENS.surface));
  EXPECT_EQ(probe(shot, 2), lower(TOKENS.surface));
  EXPECT_EQ(list->remove_all_button().cget_str("-state"), "disabled");
}

TEST_F(AssignListTest, RetranslateKeepsTheFilter) {
  list->filter().invoke(std::string(al::ASSIGNED));
  EXPECT_EQ(list->model().visible(), (std::vector<std::string>{"k0", "k2"}));
  // The draw count is taken before retranslating, so the later comparison proves that the rows
  // were not drawn again.
  const int draws = list->draws();
  list->retranslate();
  EXPECT_EQ(list->filter().value(), std::string(al::ASSIGNED));
  EXPECT_EQ(list->draws(), draws);
  EXPECT_EQ(list->model().visible().size(), 2u);
  // Both numbers follow the filtered rows: two are visible, and only k0 counts as chosen, since k2
  // is mixed.
  EXPECT_EQ(list->count().cget_str("-text"), core::i18n::t("assign.count", {{"chosen", 1}, {"total", 2}}));
}

}  // namespace assign_list_test
