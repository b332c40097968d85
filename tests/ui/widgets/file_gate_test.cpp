// The file gate on a screen-like tree: what it locks, what it skips, and that unlocking restores
// every control's own state.
#include "ui/widgets/file_gate.hpp"

#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/segmented.hpp"

namespace file_gate_test {

namespace tk = ui::tk;
using namespace ui::file_gate;
using ui::widgets::Segmented;

class FileGate : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui_test::ensure_look(in());
    view = tk::Widget::create(top, "frame");
    view.pack();
    tk::Widget inner = tk::Widget::create(view, "frame");
    inner.pack();
    combo = tk::Widget::create(inner, "ttk::combobox", {{"-state", "readonly"}});
    off_button = tk::Widget::create(inner, "ttk::button", {{"-text", "off"}, {"-state", "disabled"}});
    on_button = tk::Widget::create(view, "ttk::button", {{"-text", "on"}});
    segmented = tk::make<Segmented>(view, ui::widgets::ChoiceOptions{{"a", "A"}, {"b", "B"}, {"c", "C"}});
    segmented->set_enabled("b", false);
    console = tk::make<ui::widgets::LogConsole>(view, "dashboard.log.title");
    free_frame = tk::Widget::create(view, "frame");
    set_needs_file(free_frame, false);
    free_button = tk::Widget::create(free_frame, "ttk::button", {{"-text", "load"}});
    for (const auto* w : {&combo, &off_button, &on_button, &free_frame}) w->pack();
    segmented->widget().pack();
    console->widget().pack();
  }

  // The states of every ttk button inside the console.
  std::vector<std::string> console_states(const tk::Widget& w) {
    std::vector<std::string> out;
    for (const auto& child : w.children()) {
      if (child.winfo_class() == "TButton") out.push_back(child.cget_str("-state"));
      for (auto& s : console_states(child)) out.push_back(s);
    }
    return out;
  }

  tk::Widget view, combo, off_button, on_button, free_frame, free_button;
  std::shared_ptr<Segmented> segmented;
  std::shared_ptr<ui::widgets::LogConsole> console;
};

TEST_F(FileGate, LockDisablesControlsAndUnlockRestoresEachState) {
  const auto console_before = console_states(console->widget());
  on_button.configure("-cursor", "hand2");  // a link: its pointing hand goes while it is locked
  lock(view, "first");
  lock(view, "Open a workbook first");  // the reason follows the latest lock; the state the first
  EXPECT_EQ(combo.cget_str("-state"), "disabled");
  EXPECT_EQ(on_button.cget_str("-state"), "disabled");
  EXPECT_EQ(on_button.cget_str("-cursor"), "");
  EXPECT_EQ(segmented->disabled_values(), (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(reason(on_button), "Open a workbook first");
  EXPECT_EQ(free_button.cget_str("-state"), "normal");
  EXPECT_EQ(console_states(console->widget()), console_before);

  unlock(view);
  EXPECT_EQ(combo.cget_str("-state"), "readonly");
  EXPECT_EQ(off_button.cget_str("-state"), "disabled");
  EXPECT_EQ(on_button.cget_str("-state"), "normal");
  EXPECT_EQ(on_button.cget_str("-cursor"), "hand2");
  EXPECT_EQ(segmented->disabled_values(), (std::set<std::string>{"b"}));
  EXPECT_EQ(reason(on_button), "");

  unlock(view);  // nothing remembered: nothing changes
  EXPECT_EQ(off_button.cget_str("-state"), "disabled");
  EXPECT_EQ(on_button.cget_str("-state"), "normal");
}

TEST_F(FileGate, ControlReEnabledWhileLockedIsLockedAgainAndLeftEnabledAtUnlock) {
  lock(view, "why");
  on_button.configure("-state", "normal");
  lock(view, "why");
  EXPECT_EQ(on_button.cget_str("-state"), "disabled");
  combo.configure("-state", "normal");
  unlock(view);
  EXPECT_EQ(combo.cget_str("-state"), "normal");  // enabled by its screen meanwhile: left as it is
}

// The unlock gives back what each lock took: a control made between two locks too, and it passes
// over a control destroyed while locked.
TEST_F(FileGate, UnlockGivesBackWhatEachLockTookAndPassesOverDestroyedControls) {
  lock(view, "why");
  const tk::Widget added = tk::Widget::create(view, "ttk::button", {{"-text", "added"}});
  added.pack();
  combo.destroy();
  lock(view, "why");
  EXPECT_EQ(added.cget_str("-state"), "disabled");
  unlock(view);
  EXPECT_EQ(added.cget_str("-state"), "normal");
  EXPECT_EQ(on_button.cget_str("-state"), "normal");
  EXPECT_EQ(off_button.cget_str("-state"), "disabled");
  EXPECT_EQ(segmented->disabled_values(), (std::set<std::string>{"b"}));
}

// A tree added under a locked view is locked with the view's reason and given back at its unlock;
// under a view not locked, or once unlocked, it is left alone; a free one stays free.
TEST_F(FileGate, TreeAddedUnderALockedViewIsLockedAsTheViewWas) {
  const auto make_added = [&] {
    tk::Widget added = tk::Widget::create(view, "frame");
    added.pack();
    tk::Widget button = tk::Widget::create(added, "ttk::button", {{"-text", "added"}});
    button.pack();
    return std::pair{added, button};
  };
  const auto [before_lock, before_button] = make_added();
  lock_added(view, before_lock);
  EXPECT_EQ(before_button.cget_str("-state"), "normal");

  lock(view, "first");
  lock(view, "Open a workbook first");
  const auto [added, button] = make_added();
  const tk::Widget segment_holder = make_added().first;
  auto segment = ui::tk::make<Segmented>(segment_holder, ui::widgets::ChoiceOptions{{"x", "X"}, {"y", "Y"}});
  const tk::Widget free_added = tk::Widget::create(view, "ttk::button", {{"-text", "free"}});
  set_needs_file(free_added, false);
  lock_added(view, added);
  lock_added(view, segment->widget());
  lock_added(view, free_added);
  EXPECT_EQ(button.cget_str("-state"), "disabled");
  EXPECT_EQ(reason(button), "Open a workbook first");
  EXPECT_EQ(segment->disabled_values(), (std::set<std::string>{"x", "y"}));
  EXPECT_EQ(free_added.cget_str("-state"), "normal");

  unlock(view);
  EXPECT_EQ(button.cget_str("-state"), "normal");
  EXPECT_EQ(reason(button), "");
  EXPECT_TRUE(segment->disabled_values().empty());
  const auto [after_unlock, after_button] = make_added();
  lock_added(view, after_unlock);
  EXPECT_EQ(after_button.cget_str("-state"), "normal");
}

TEST_F(FileGate, HoverOverALockedControlShowsTheReasonAfterTheDelay) {
  lock(view, "Open a workbook first");
  const auto entered = std::chrono::steady_clock::now();
  on_button.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
  on_button.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
  // A shown label anywhere in the application carrying the reason: the tip.
  std::function<bool(const tk::Widget&)> shows = [&](const tk::Widget& w) {
    for (const auto& c : w.children()) {
      if (c.winfo_class() == "Label" && c.viewable() && c.cget_str("-text") == "Open a workbook first") return true;
      if (shows(c)) return true;
    }
    return false;
  };
  const tk::Widget app_root(in(), ".");
  EXPECT_FALSE(shows(app_root));
  EXPECT_TRUE(gui_test::pump_until([&] { return shows(app_root); }));
  EXPECT_GE(std::chrono::steady_clock::now() - entered, std::chrono::milliseconds(450)) << "the tip waits its delay";
  on_button.event_generate("<Leave>");
  in().update();
  ASSERT_TRUE(gui_test::pump_until([&] { return !shows(app_root); }));
  // Every button of a locked segmented control carries the reason, the disabled one too.
  for (const auto& [value, button] : segmented->buttons()) {
    button.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
    button.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
    EXPECT_TRUE(gui_test::pump_until([&] { return shows(app_root); })) << value;
    button.event_generate("<Leave>");
    EXPECT_TRUE(gui_test::pump_until([&] { return !shows(app_root); })) << value;
  }
  unlock(view);
  on_button.event_generate("<Enter>", {.x_root = 300, .y_root = 300});
  on_button.event_generate("<Motion>", {.x_root = 300, .y_root = 300});
  gui_test::pump_until([] { return false; }, std::chrono::milliseconds(600));
  EXPECT_FALSE(shows(app_root));
  on_button.event_generate("<Leave>");
}

}  // namespace file_gate_test
