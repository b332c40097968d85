#pragma once
// What the widget kit's GUI tests share: the program's look set up once (theme registered, style
// engine, role fonts), a fixture that gives each test its toplevel with that look, and helpers to
// reach into dialogs and widget trees.
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/ui/gui_test.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"

namespace gui_test {

// The start-up order of the look (theme registration, engine, fonts), done once for the program;
// other tests may have done it already.
inline void ensure_look(ui::tk::Interp& in) {
  if (!ui::theme_layer::StyleEngine::instance()) {
    ui::theme::register_theme();
    ui::theme_layer::StyleEngine::create(in, ui::theme::THEME_NAME);
  }
  try {
    ui::theme::font("body");
  } catch (const std::out_of_range&) {
    ui::theme::init(in.root());
  }
}

class KitTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ensure_look(in());
  }
};

// Every widget below `w` (depth first) whose Tk class is `cls`.
inline std::vector<ui::tk::Widget> descendants(const ui::tk::Widget& w, std::string_view cls) {
  std::vector<ui::tk::Widget> out;
  for (const ui::tk::Widget& child : w.children()) {
    if (child.winfo_class() == cls) out.push_back(child);
    for (const ui::tk::Widget& deeper : descendants(child, cls)) out.push_back(deeper);
  }
  return out;
}

// Runs `fn` with the dialog once a modal dialog holds the grab and is on screen (polling every
// 10 ms, for at most three seconds). For driving a dialog whose `show` blocks the test.
inline void when_shown(std::function<void(const ui::tk::Toplevel&)> fn, int tries = 300) {
  interp().after(10, [fn = std::move(fn), tries]() mutable {
    auto grab = interp().grab_current();
    if (grab && grab->viewable()) {
      fn(ui::tk::Toplevel(*grab));
      // A failed assertion may have left the dialog open: close it, or `show` never returns.
      if (::testing::Test::HasFatalFailure()) grab->destroy();
    } else if (tries > 0) {
      when_shown(std::move(fn), tries - 1);
    } else {
      ADD_FAILURE() << "no dialog came up";
    }
  });
}

// Moves the pointer onto the screen point of a widget's pixel (x, y).
inline void warp_to(const ui::tk::Widget& w, int x, int y) {
  w.toplevel().event_generate("<Motion>", {.x = w.rootx() - w.toplevel().rootx() + x,
                                           .y = w.rooty() - w.toplevel().rooty() + y,
                                           .warp = true});
  interp().update();
}

}  // namespace gui_test
