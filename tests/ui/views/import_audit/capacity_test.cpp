// The capacity dialog: its presenter hook, and the real dialog opened and closed.
#include <gtest/gtest.h>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/views/import_audit/capacity.hpp"

namespace capacity_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace capacity = ui::views::capacity;

// Each call builds a new object, so callers compare the figures by value and not by pointer. The
// teacher's id "t1" is what the double-click test expects back together with the kind "teachers".
std::shared_ptr<const capacity::Figures> school() {
  auto figures = std::make_shared<capacity::Figures>();
  (*figures)["sections"] = {{"sections", "s1", "1 A", 31, 30}};
  (*figures)["teachers"] = {{"teachers", "t1", "Bea", 18, 30, 20}};
  (*figures)["rooms"] = {};
  return figures;
}

// Two quick clicks on the first teacher's row from a timer, once the row is on screen (retried
// every 20 ms, `tries` times): a double click, which opens the entity.
void double_click_first_teacher(std::shared_ptr<capacity::CapacityDialog> dialog, int tries) {
  // The callback holds its own shared pointer, which keeps the dialog object alive until the timer
  // fires.
  gui_test::interp().after(20, [dialog, tries] {
    const tk::Treeview& tree = dialog->summary().tree("teachers");
    const std::vector<std::string> box = tree.call("bbox", {tree.children("").front()}).to_strings();
    // Tk's bbox gives x, y, width and height for a visible row and an empty result otherwise.
    // Starting with 100 tries, the row is checked up to 101 times, about two seconds in all.
    if (box.size() != 4u) {
      if (tries > 0) return double_click_first_teacher(dialog, tries - 1);
      ADD_FAILURE() << "the first teacher's row never came on screen";
      // Closing the dialog lets the waiting show() return, so the test ends with the failure
      // above.
      dialog->destroy();
      return;
    }
    // The box starts at the row's corner; the offsets move the click inside the row.
    const int x = std::stoi(box[0]) + 20, y = std::stoi(box[1]) + 5;
    // The second press opens the entity, and the dialog is gone after it.
    tree.event_generate("<ButtonPress-1>", {.x = x, .y = y});
    tree.event_generate("<ButtonRelease-1>", {.x = x, .y = y});
    tree.event_generate("<ButtonPress-1>", {.x = x, .y = y});
  });
}

class CapacityDialogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or skip in the base SetUp only leaves that function, so it is checked again
    // here.
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
  }
  void TearDown() override {
    // The presenter outlives the test, while the lambda set in it refers to the test's locals.
    capacity::presenter = nullptr;
    KitTest::TearDown();
  }
  test_support::TempDir data;
  // Declared after the directory because its initialiser reads that path.
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
};

TEST_F(CapacityDialogTest, ThePresenterTakesTheFiguresAndNoWindowOpens) {
  std::vector<capacity::Figures> presented;
  capacity::presenter = [&](const capacity::Figures& f) { presented.push_back(f); };
  int opened = 0;
  const auto on_open = [&](const std::string&, const std::string&) { ++opened; };
  // Null figures give false, and the presenter isn't called.
  EXPECT_FALSE(capacity::show(top, nullptr, on_open));
  EXPECT_TRUE(presented.empty());
  const std::size_t windows = in().root().children().size();
  EXPECT_TRUE(capacity::show(top, school(), on_open));
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0], *school());
  EXPECT_EQ(in().root().children().size(), windows);
  EXPECT_EQ(opened, 0);
}

TEST_F(CapacityDialogTest, ChoosingAnEntityClosesTheDialogFirst) {
  bool gone_before_open = false;
  std::string dialog_path;
  std::vector<std::pair<std::string, std::string>> opened;
  int width = 0, height = 0, wanted = 0;
  // Registered before show(), which returns only once the dialog has closed; sizes are read here
  // while the window exists.
  when_shown([&](const tk::Toplevel& window) {
    auto dialog = in().owner<capacity::CapacityDialog>(window.path());
    ASSERT_TRUE(dialog);
    width = dialog->host().width();
    height = dialog->host().height();
    wanted = dialog->summary().chrome_height() + 12 * 22 + 8;
    dialog_path = window.path();
    double_click_first_teacher(dialog, 100);
  });
  const bool shown = capacity::show(top, school(), [&](const std::string& kind, const std::string& id) {
    // An empty path means the hook never ran, which must not pass for a closed dialog.
    gone_before_open = !dialog_path.empty() && !in().exists(dialog_path);
    opened.emplace_back(kind, id);
  });
  EXPECT_TRUE(shown);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::pair<std::string, std::string>{"teachers", "t1"}));
  EXPECT_TRUE(gone_before_open);
  EXPECT_EQ(width, 1040);
  EXPECT_EQ(height, wanted);
  // The right side is 321 and the rows and margin in `wanted` make 272, so the chrome must exceed
  // 49.
  EXPECT_GT(wanted, 22 + 14 + 12 + 12 * 22 + 8 + 1);  // the head was measured with its real height
}

TEST_F(CapacityDialogTest, EscapeClosesWithoutOpening) {
  int opened = 0;
  when_shown([&](const tk::Toplevel& window) {
    // Tk sends key events to the window with focus, so Escape needs it first.
    ASSERT_TRUE(gui_test::focus_for_keys(window));
    window.event_generate("<Key-Escape>");
  });
  // True means the dialog was shown, even though nothing was chosen.
  EXPECT_TRUE(capacity::show(top, school(), [&](const std::string&, const std::string&) { ++opened; }));
  EXPECT_EQ(opened, 0);
}

}  // namespace capacity_test
