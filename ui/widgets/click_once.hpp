#pragma once
// A button whose action must not run twice for one gesture (adding a row): the later presses of a
// double or triple click, which land where the first one did, neither press nor invoke it. Clicks
// farther apart than Tk's double-click time each invoke it.
//
// Such an action may put another widget where the button was (an empty state's Add that shows the
// new entity's form): the later presses of the same double click then land on that widget, which
// Tk counts as presses of their own. A widget kept out of the gesture takes none of them.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

namespace click_once {

// Tk's double click: presses at most this far apart in time and on the screen.
inline constexpr std::int64_t TIME_MS = 500;
inline constexpr int DISTANCE_PX = 5;
// The binding tag put first on a widget kept out of the gesture.
inline constexpr std::string_view TAG = "PelantroClickOnce";

// The last press on a once-per-click button, or on a widget kept out of its gesture since; `held`
// while a press kept out is down.
struct Press {
  std::optional<std::int64_t> time;
  int x_root = 0, y_root = 0;
  bool held = false;
};
// The GUI thread's record.
inline Press& last() {
  static Press press;
  return press;
}

// Whether a press belongs to the gesture of the last press recorded.
inline bool follows(const Press& last, std::int64_t time, int x_root, int y_root) {
  return last.time && time >= *last.time && time - *last.time <= TIME_MS &&
         std::abs(x_root - last.x_root) <= DISTANCE_PX && std::abs(y_root - last.y_root) <= DISTANCE_PX;
}

}  // namespace click_once

inline void once_per_click(const tk::Widget& button) {
  button.bind("<Double-Button-1>", [](const tk::Event&) { return tk::Flow::Break; }, tk::Bind::Add);
  button.bind(
      "<ButtonPress-1>",
      [](const tk::Event& e) { click_once::last() = {e.time, e.x_root, e.y_root, false}; }, tk::Bind::Add);
}

// Keeps `widget` and the widgets inside it now out of the gesture of a once-per-click button: a
// press that follows the button's within Tk's double-click time and distance, and its motion and
// release, do nothing there.
inline void keep_out_of_gesture(const tk::Widget& widget) {
  tk::Interp& in = widget.interp();
  const auto press = [](const tk::Event& e) {
    click_once::Press& last = click_once::last();
    if (!click_once::follows(last, e.time, e.x_root, e.y_root)) {
      last = {};
      return tk::Flow::Continue;
    }
    // A third press follows the second.
    last.time = e.time;
    last.held = true;
    return tk::Flow::Break;
  };
  for (const char* sequence : {"<ButtonPress-1>", "<Double-Button-1>", "<Triple-Button-1>"})
    in.bind(click_once::TAG, sequence, tk::EventHandler(press));
  in.bind(click_once::TAG, "<B1-Motion>", tk::EventHandler([](const tk::Event&) {
            return click_once::last().held ? tk::Flow::Break : tk::Flow::Continue;
          }));
  in.bind(click_once::TAG, "<ButtonRelease-1>", tk::EventHandler([](const tk::Event&) {
            click_once::Press& last = click_once::last();
            if (!last.held) return tk::Flow::Continue;
            last.held = false;
            return tk::Flow::Break;
          }));
  std::vector<tk::Widget> pending{widget};
  while (!pending.empty()) {
    const tk::Widget w = pending.back();
    pending.pop_back();
    std::vector<std::string> tags = w.bindtags();
    if (tags.empty() || tags.front() != click_once::TAG) {
      tags.insert(tags.begin(), std::string(click_once::TAG));
      w.set_bindtags(tags);
    }
    for (const tk::Widget& child : w.children()) pending.push_back(child);
  }
}

// The rest of a gesture whose first press, at (x_root, y_root), ran an action that put other
// widgets under the pointer (a dialog closed, a screen shown, a strip folded): its later presses,
// their motion and releases reach none of the widgets of `window`'s toplevel, which a grab on a
// window of no size there keeps from them. The gesture ends with the release of a later press,
// when the pointer goes farther off than a double click allows, or when the double-click time
// has passed without a later press. A grab held already (a dialog's) is left alone.
inline void hold_gesture(const tk::Widget& window, int x_root, int y_root) {
  if (!window.exists()) return;
  tk::Interp& in = window.interp();
  if (in.grab_current()) return;
  const tk::Widget top = window.toplevel();
  if (!top.viewable()) return;
  const tk::Widget sink =
      tk::Widget::create(top, "frame", {{"-width", 1}, {"-height", 1}, {"-bd", 0}, {"-highlightthickness", 0}});
  sink.place({.x = -1, .y = -1, .width = 1, .height = 1});
  in.update_idletasks();
  if (!sink.viewable()) {
    sink.destroy();
    return;
  }
  try {
    in.call({"grab", "set", sink.path()});
  } catch (const tk::Error&) {  // another program holds the pointer: nothing to hold
    sink.destroy();
    return;
  }
  const auto held = std::make_shared<bool>(false);
  const auto end = [sink] {
    if (sink.exists()) sink.destroy();
  };
  sink.bind("<ButtonPress>", tk::EventHandler([held](const tk::Event&) {
              *held = true;
              return tk::Flow::Break;
            }));
  sink.bind("<ButtonRelease>", tk::EventHandler([held, end](const tk::Event&) {
              if (*held) end();
              return tk::Flow::Break;
            }));
  sink.bind("<Motion>", tk::EventHandler([end, x_root, y_root](const tk::Event& e) {
              if (std::abs(e.x_root - x_root) > click_once::DISTANCE_PX || std::abs(e.y_root - y_root) > click_once::DISTANCE_PX)
                end();
              return tk::Flow::Break;
            }));
  sink.after(static_cast<int>(click_once::TIME_MS), [held, end] {
    if (!*held) end();
  });
  // A later press whose release never comes (another program took the pointer) holds no longer.
  sink.after(static_cast<int>(4 * click_once::TIME_MS), end);
}

}  // namespace ui::widgets
