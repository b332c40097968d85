// Tk's own file and folder chooser as the program asks it on a real display: how its window is
// declared to the window manager by the time it asks to be mapped, where it comes up, the keyboard
// and Escape.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/file_dialog.hpp"

namespace file_dialog_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace file_dialog = ui::widgets::file_dialog;

// What a window had declared when it asked to be mapped.
struct Declared {
  std::vector<std::string> types;  // _NET_WM_WINDOW_TYPE, as atom names
  Window transient_for = None;
};

// A window manager in miniature, on an X connection and a thread of its own: it names itself on the
// root as a manager does, publishes a work area, takes the root's map and configure requests, and
// records what each window declares as it asks to be mapped before mapping it as asked. Tk waits
// for a window to be mapped inside its own calls, so the requests are answered on the thread.
class FakeManager {
 public:
  FakeManager(const char* display_name, const char* name, const long workarea[4]) {
    display_ = XOpenDisplay(display_name);
    if (!display_) return;
    root_ = DefaultRootWindow(display_);
    XWindowAttributes root_attributes{};
    XGetWindowAttributes(display_, root_, &root_attributes);
    // Another manager already takes the requests: leave the display to it.
    if (root_attributes.all_event_masks & SubstructureRedirectMask) return;
    check_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (Window on : {root_, check_})
      XChangeProperty(display_, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check_), 1);
    XChangeProperty(display_, check_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
    XChangeProperty(display_, root_, XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(workarea), 4);
    XSelectInput(display_, root_, SubstructureRedirectMask);
    XSync(display_, False);
    if (pipe(stop_) != 0) return;
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeManager() {
    if (thread_.joinable()) {
      const char byte = 0;
      (void)!write(stop_[1], &byte, 1);
      thread_.join();
      close(stop_[0]);
      close(stop_[1]);
    }
    if (!display_) return;
    for (const char* property : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"})
      XDeleteProperty(display_, root_, XInternAtom(display_, property, False));
    if (check_ != None) XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  FakeManager(const FakeManager&) = delete;
  FakeManager& operator=(const FakeManager&) = delete;

  bool running() const { return thread_.joinable(); }

  // What `window` declared at its latest map request; nothing when it made none.
  std::optional<Declared> declared(Window window) {
    const std::lock_guard lock(mutex_);
    const auto it = declared_.find(window);
    if (it == declared_.end()) return std::nullopt;
    return it->second;
  }
  void forget() {
    const std::lock_guard lock(mutex_);
    declared_.clear();
  }

 private:
  void serve() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (true) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapRequest) {
          record(event.xmaprequest.window);
          XMapWindow(display_, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
          const XConfigureRequestEvent& r = event.xconfigurerequest;
          XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(display_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
      }
      XFlush(display_);
      if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    }
  }

  void record(Window window) {
    Declared seen;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* atom_name = XGetAtomName(display_, atoms[i]);
        seen.types.emplace_back(atom_name ? atom_name : "");
        if (atom_name) XFree(atom_name);
      }
    }
    if (data) XFree(data);
    XGetTransientForHint(display_, window, &seen.transient_for);
    const std::lock_guard lock(mutex_);
    declared_[window] = seen;
  }

  Display* display_ = nullptr;
  Window root_ = None;
  Window check_ = None;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::map<Window, Declared> declared_;
};

// The window Tk puts around a toplevel's contents, the one that a window manager deals with: the
// X parent of the toplevel's own window.
Window wrapper_of(tk::Interp& in, const std::string& path) {
  const auto inner = static_cast<Window>(std::stoul(in.call_str({"winfo", "id", path}), nullptr, 0));
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(in.display(), inner, &root, &parent, &children, &count)) return None;
  if (children) XFree(children);
  return parent;
}

// Runs `fn` once the window at `path` holds the grab and is viewable (polled, for at most ten seconds).
void when_window_shown(const std::string& path, std::function<void()> fn, int tries = 1000) {
  gui_test::interp().after(10, [path, fn = std::move(fn), tries]() mutable {
    tk::Interp& in = gui_test::interp();
    const std::optional<tk::Widget> grab = in.grab_current();
    if (grab && grab->path() == path && grab->viewable()) {
      fn();
      if (::testing::Test::HasFatalFailure() && grab->exists()) grab->event_generate("<Key-Escape>");
    } else if (tries > 0) {
      when_window_shown(path, std::move(fn), tries - 1);
    } else {
      ADD_FAILURE() << path << " never came up";
    }
  });
}

// Under a manager that calls itself Openbox (which draws minimise and maximise on every window of
// the dialog type), on a desktop whose bottom 280 pixels are a panel, with the asking window so low
// that Tk alone would centre the chooser partly over the panel. Each kind of chooser, the open one
// twice (Tk keeps its window withdrawn and reuses it), must be declared a helper window and a dialog
// when it asks to be mapped, be transient for the asking window, come up inside the work area with
// the keyboard on one of its fields, and close on Escape with no choice. The warning the chooser
// asks over itself (a file name that does not exist) is declared the same way.
TEST_F(KitTest, TkChooserIsFramedAsADialogWithoutMinimiseOrMaximiseButtons) {
  top.set_geometry("600x300+100+560");
  ASSERT_TRUE(gui_test::pump_until([&] { return top.rooty() == 560 && top.height() == 300; }));
  const long workarea[4] = {0, 0, in().call({"winfo", "screenwidth", "."}).to_int(), 800};
  FakeManager manager(DisplayString(in().display()), "Openbox", workarea);
  if (!manager.running()) GTEST_SKIP() << "another window manager runs on this display";
  file_dialog::picker = nullptr;
  const std::vector<std::string> helper_dialog{"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_DIALOG"};
  // The window at `path` declared a helper dialog transient for `over` when it asked to be mapped.
  const auto expect_framed = [&](const std::string& path, const std::string& over) {
    const std::optional<Declared> declared = manager.declared(wrapper_of(in(), path));
    ASSERT_TRUE(declared.has_value()) << "no map request from " << path;
    EXPECT_EQ(declared->types, helper_dialog) << path;
    EXPECT_EQ(declared->transient_for, wrapper_of(in(), over)) << path;
    EXPECT_EQ(in().call_str({"wm", "transient", path}), over);
    const tk::Widget window(in(), path);
    const auto on_work_area = [&] {
      return window.rootx() >= 0 && window.rooty() >= 0 && window.rooty() + window.height() <= 800;
    };
    EXPECT_TRUE(in().wait_until(on_work_area, std::chrono::seconds(10)))
        << path << " at " << window.rootx() << "," << window.rooty() << " runs onto the panel";
  };
  const auto focus_inside = [&](const std::string& path) {
    return in().wait_until([&] { return in().call_str({"focus"}).rfind(path + ".", 0) == 0; }, std::chrono::seconds(10));
  };
  const file_dialog::Request request{.title = "Pick", .initial_dir = ::testing::TempDir()};
  struct Case {
    const char* what;
    file_dialog::Kind kind;
    bool ask_missing;  // types a name that does not exist and presses Return first
  };
  for (const Case& c : {Case{"open", file_dialog::Kind::OPEN, true}, Case{"folder", file_dialog::Kind::FOLDER, false},
                        Case{"open again", file_dialog::Kind::OPEN, false}}) {
    SCOPED_TRACE(c.what);
    manager.forget();
    bool shown = false, warned = false;
    when_shown([&](const tk::Toplevel& chooser) {
      shown = true;
      const std::string path = chooser.path();
      EXPECT_TRUE(chooser.winfo_class() == "TkFDialog" || chooser.winfo_class() == "TkChooseDir") << path;
      expect_framed(path, top.path());
      ASSERT_TRUE(focus_inside(path)) << "focus: " << in().call_str({"focus"});
      const tk::Widget field(in(), in().call_str({"focus"}));
      if (c.ask_missing) {
        const std::string box = path + ".__tk__messagebox";
        when_window_shown(box, [&] {
          warned = true;
          expect_framed(box, path);
          ASSERT_TRUE(focus_inside(box));
          tk::Widget(in(), in().call_str({"focus"})).event_generate("<Key-Escape>");
        });
        field.call("insert", {"end", "no such picture.png"});
        field.event_generate("<Key-Return>");
        ASSERT_TRUE(focus_inside(path));
      }
      tk::Widget(in(), in().call_str({"focus"})).event_generate("<Key-Escape>");
    });
    const std::string chosen = c.kind == file_dialog::Kind::FOLDER ? file_dialog::ask_folder(top, request)
                                                                   : file_dialog::ask_open(top, request);
    EXPECT_TRUE(shown);
    EXPECT_EQ(warned, c.ask_missing);
    EXPECT_EQ(chosen, "");
  }
}

}  // namespace file_dialog_test
