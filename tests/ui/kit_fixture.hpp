#pragma once
// What the widget kit's GUI tests share: the program's look set up once (theme registered, style
// engine, role fonts), a fixture that gives each test its toplevel with that look, and helpers to
// reach into dialogs and widget trees.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/xlsx/workbook.hpp"
#include "tests/ui/gui_test.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/scroll_frame.hpp"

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
  ui::widgets::ScrollFrame::install_wheel_routing(in);
}

// Another program writes the workbook at `path`: a cell far from the school's own.
inline void write_elsewhere(const std::filesystem::path& path) {
  auto book = core::xlsx::Workbook::open(path);
  book->sheet_at(0).set_value(200, 20, core::xlsx::Value{std::string("changed elsewhere")});
  book->save(path);
}

// Answers every message box with `answer` as it stands when the box is shown, and keeps its title
// in `asked`.
inline void answer_messages(std::vector<std::string>& asked, const std::string& answer) {
  ui::widgets::message::responder = [&asked, &answer](const std::string& title, const std::string&,
                                                      const std::vector<std::string>&) -> std::optional<std::string> {
    asked.push_back(title);
    return answer;
  };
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

// Every text under `w` that is on screen and too wide for the room it has, as "path: text (needs
// N, has M)"; a text cut with an ellipsis too (it must fit as cut). The room is the widget's
// width, cut to its parent's right edge. A classic label needs its text in its font with its
// padding, border and ring (a wrapped one the height it asks for); a drop-down or spin box field
// its shown text with its padding and arrow; a themed label given a width of its own its text in
// its font with its padding; other themed labels and buttons the width they ask for. Labels that
// only show an image are left out, and so is every widget under one for which `skip` holds (a
// screen stacked under the one shown).
inline std::vector<std::string> overflowing_texts(const ui::tk::Widget& w,
                                                  const std::function<bool(const ui::tk::Widget&)>& skip = {}) {
  using ui::tk::Widget;
  std::vector<std::string> out;
  const auto number = [](const Widget& x, std::string_view option) {
    try {
      return static_cast<int>(x.cget(option).to_int());
    } catch (const ui::tk::Error&) {
      return 0;
    }
  };
  // A themed widget's option: its own value, else its style's.
  const auto themed_option = [](const Widget& x, const char* option) {
    std::string value = x.cget_str(option);
    if (value.empty()) {
      std::string style = x.cget_str("-style");
      if (style.empty()) style = x.winfo_class();
      value = x.interp().call({"ttk::style", "lookup", style, option}).str();
    }
    return value;
  };
  // The font a themed widget draws its text in: its own, else its style's, else the default.
  const auto themed_font = [&themed_option](const Widget& x) {
    const std::string f = themed_option(x, "-font");
    return ui::tk::Font::named(x.interp(), f.empty() ? std::string("TkDefaultFont") : f);
  };
  // The left and right padding of a themed widget: its own, else its style's.
  const auto themed_padding = [&themed_option](const Widget& x) {
    const std::string padding = themed_option(x, "-padding");
    std::vector<int> pads;
    for (const ui::tk::Obj& p : ui::tk::Obj(padding).to_list()) pads.push_back(static_cast<int>(x.pixels(p)));
    if (pads.empty()) return 0;
    return pads[0] + (pads.size() >= 3 ? pads[2] : pads[0]);
  };
  for (const Widget& child : w.children()) {
    if (!child.viewable() || (skip && skip(child))) continue;
    for (const std::string& deeper : overflowing_texts(child, skip)) out.push_back(deeper);
    const std::string cls = child.winfo_class();
    static const std::vector<std::string> TEXTS{"Label",       "TLabel",    "TButton",  "TCheckbutton",
                                                "TRadiobutton", "TMenubutton", "TCombobox", "TSpinbox",
                                                "Button",      "Checkbutton", "Radiobutton"};
    if (std::find(TEXTS.begin(), TEXTS.end(), cls) == TEXTS.end()) continue;
    const bool field = cls == "TCombobox" || cls == "TSpinbox";
    const std::string text = field ? child.call("get").str() : child.cget_str("-text");
    if (text.empty()) continue;
    const int room = std::min(child.rootx() + child.width(), w.rootx() + w.width()) - child.rootx();
    if (child.width() <= 1) continue;
    int need = child.reqwidth();
    if (cls == "Label" || cls == "Button" || cls == "Checkbutton" || cls == "Radiobutton") {
      if (!child.cget_str("-image").empty() && child.cget_str("-compound") == "none") continue;
      if (number(child, "-wraplength") > 0 || text.find('\n') != std::string::npos) {
        if (child.height() < child.reqheight())
          out.push_back(child.path() + ": " + text + " (needs height " + std::to_string(child.reqheight()) +
                        ", has " + std::to_string(child.height()) + ")");
        if (room >= need) continue;
      } else if (child.cget_str("-image").empty()) {
        const auto font = ui::tk::Font::named(child.interp(), child.cget_str("-font"));
        need = font.measure(text) +
               2 * (number(child, "-padx") + number(child, "-bd") + number(child, "-highlightthickness"));
      }
    } else if (field) {
      need = themed_font(child).measure(text) + ui::theme::px(ui::widgets::Choice::FIELD_CHROME);
    } else if (cls == "TLabel" && number(child, "-width") != 0 && number(child, "-wraplength") <= 0 &&
               text.find('\n') == std::string::npos &&
               (child.cget_str("-image").empty() || child.cget_str("-compound") != "none")) {
      // A width of its own says nothing of the room its text needs.
      if (child.cget_str("-image").empty()) need = themed_font(child).measure(text) + themed_padding(child);
    }
    if (need > room)
      out.push_back(child.path() + ": " + text + " (needs " + std::to_string(need) + ", has " + std::to_string(room) + ")");
  }
  return out;
}

// Runs `fn` with the dialog once a modal dialog holds the grab and is on screen (polling every
// 10 ms, 3000 times: half a minute or more, which only a failing test waits out, since a loaded
// machine can take seconds to bring a window up). For driving a dialog whose `show` blocks the test.
inline void when_shown(std::function<void(const ui::tk::Toplevel&)> fn, int tries = 3000) {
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

// Runs events until `path` is the focus widget of `dialog`, the one that gets the keyboard focus
// when the dialog does (at most ten seconds). Tk records a widget focused before it is mapped only
// once it is, so this can lag a moment behind the dialog coming up.
inline bool wait_focus_widget(const ui::tk::Widget& dialog, const std::string& path) {
  return interp().wait_until([&] { return interp().call({"focus", "-lastfor", dialog.path()}).str() == path; },
                             std::chrono::seconds(10));
}

// Gives the window `path` the keyboard focus as a window manager would, and runs events until it
// holds it (at most ten seconds, which only a failing test waits out). A generated key goes to the
// focus window and is dropped while the application has no focus: check this before sending keys,
// with a fatal assertion inside `when_shown`, so that a failure closes the dialog.
inline bool focus_for_keys(const std::string& path) {
  interp().call({"focus", "-force", path});
  return interp().wait_until([&] { return interp().call({"focus"}).str() == path; }, std::chrono::seconds(10));
}
inline bool focus_for_keys(const ui::tk::Widget& w) { return focus_for_keys(w.path()); }

// Moves the pointer onto the screen point of a widget's pixel (x, y).
inline void warp_to(const ui::tk::Widget& w, int x, int y) {
  w.toplevel().event_generate("<Motion>", {.x = w.rootx() - w.toplevel().rootx() + x,
                                           .y = w.rooty() - w.toplevel().rooty() + y,
                                           .warp = true});
  interp().update();
}

// Moves the pointer to the corner of the screen farthest from the centre of `window` (a mapped
// toplevel or a widget of one), 5 pixels in: a test whose widgets react to the pointer resting over
// them (hover colours, focus following the pointer without a window manager) no longer depends on
// where an earlier test left it.
inline void park_pointer_away_from(const ui::tk::Widget& window) {
  const ui::tk::Widget top = window.toplevel();
  const int centre_x = window.rootx() + window.width() / 2, centre_y = window.rooty() + window.height() / 2;
  const int x = centre_x < top.screenwidth() / 2 ? top.screenwidth() - 5 : 5;
  const int y = centre_y < top.screenheight() / 2 ? top.screenheight() - 5 : 5;
  top.event_generate("<Motion>", {.x = x - top.rootx(), .y = y - top.rooty(), .warp = true});
  interp().update();
}

}  // namespace gui_test
