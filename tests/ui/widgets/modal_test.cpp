// The modal dialog base and the message dialogs on a real display: placement, blocking, answers,
// Escape, the responder hook and quiet shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "core/i18n/i18n.hpp"
#include "platform/monitors.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace modal_test {

using gui_test::KitTest;
using gui_test::when_shown;
namespace tk = ui::tk;
namespace message = ui::widgets::message;
using ui::widgets::Modal;

// A dialog whose content asks for exactly `width` × `height` pixels.
std::shared_ptr<Modal> sized_dialog(const tk::Widget& parent, int width, int height) {
  auto dialog = tk::make<Modal>(parent, "Sized");
  const int pad = 2 * ui::widgets::BODY_PADDING;
  tk::Widget::create(dialog->body(), "frame", {{"-width", width - pad}, {"-height", height - pad}}).pack();
  return dialog;
}

// Sets the responder hook for the life of the object.
struct ScopedResponder {
  explicit ScopedResponder(message::Responder r) { message::responder = std::move(r); }
  ~ScopedResponder() { message::responder = nullptr; }
};

class ModalTest : public KitTest {
 protected:
  // Places `top` at a geometry and waits until the display has it.
  void place_parent(std::string_view geometry, int x, int y, int w, int h) {
    top.set_geometry(geometry);
    gui_test::pump_until([&] { return top.rootx() == x && top.rooty() == y && top.width() == w && top.height() == h; });
  }
  // Shows a sized dialog over `top` and returns where it came up.
  std::pair<int, int> shown_at(int width, int height) {
    auto dialog = sized_dialog(top, width, height);
    std::pair<int, int> at{-1, -1};
    when_shown([&](const tk::Toplevel& d) {
      at = {d.rootx(), d.rooty()};
      EXPECT_EQ(d.width(), width);
      EXPECT_EQ(d.height(), height);
      d.destroy();
    });
    dialog->show();
    EXPECT_FALSE(dialog->widget().exists());
    return at;
  }
};

TEST_F(ModalTest, ComesUpCentredOverItsParentAThirdOfTheWayDown) {
  place_parent("1200x800+100+50", 100, 50, 1200, 800);
  EXPECT_EQ(shown_at(400, 200), (std::pair{500, 250}));
}

TEST_F(ModalTest, StaysOnTheScreenNearItsEdges) {
  // Centred over this parent it would run 3 pixels past the screen's bottom and 130 past its right.
  place_parent("300x150+1700+900", 1700, 900, 300, 150);
  EXPECT_EQ(shown_at(400, 200), (std::pair{1520, 880}));
}

TEST_F(ModalTest, IsAFixedSizeTransientWindowHiddenUntilShown) {
  auto dialog = sized_dialog(top, 300, 120);
  const tk::Toplevel& w = dialog->widget();
  EXPECT_EQ(w.title(), "Sized");
  EXPECT_EQ(w.state(), "withdrawn");
  EXPECT_EQ(in().call_str({"wm", "transient", w.path()}), top.path());
  EXPECT_EQ(in().call_str({"wm", "resizable", w.path()}), "0 0");
  EXPECT_EQ(in().call_str({"wm", "attributes", w.path(), "-type"}), "dialog");
  EXPECT_EQ(dialog->body().winfo_class(), "TFrame");
  in().update();
  EXPECT_FALSE(w.ismapped());
  bool grabbed = false;
  when_shown([&](const tk::Toplevel& d) {
    grabbed = ui::widgets::input_grabbed(in());
    EXPECT_EQ(d.state(), "normal");
    d.destroy();
  });
  dialog->show();
  EXPECT_TRUE(grabbed);
  EXPECT_FALSE(ui::widgets::input_grabbed(in()));
}

// The name a window manager draws over a dialog (_NET_WM_NAME of the wrapper Tk gives it): one line,
// and an emoji beyond the Basic Multilingual Plane in UTF-8, whole.
TEST_F(ModalTest, ItsTitleIsOneLineAndKeepsAnEmojiWhole) {
  auto dialog = tk::make<Modal>(top, "Delete English\nLanguage \U0001F600\tnow");
  const std::string expected = "Delete English Language \U0001F600 now";
  EXPECT_EQ(dialog->widget().title(), expected);
  std::string named;
  when_shown([&](const tk::Toplevel& d) {
    Display* display = in().display();
    ::Window root = 0, wrapper = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, static_cast<::Window>(std::stoul(in().call_str({"winfo", "id", d.path()}), nullptr, 0)),
                           &root, &wrapper, &children, &count));
    if (children) XFree(children);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, wrapper, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False, utf8, &type,
                           &format, &items, &after, &data) == Success &&
        data && type == utf8)
      named.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    d.destroy();
  });
  dialog->show();
  EXPECT_EQ(named, expected);
}

// The window types a dialog declares follow the window manager the root names: Openbox frames a
// dialog with minimise and maximise buttons and leaves them out only on helper windows.
TEST_F(ModalTest, DeclaresItselfADialogInTheWayTheRunningWindowManagerFramesOne) {
  Display* display = in().display();
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Window manager = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
  const Window stranger = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
  struct Case {
    const char* what;
    const char* manager_name;  // nullptr: no manager on the root
    bool names_itself;         // the check window holds the check property too
    const char* types;
  };
  const Case cases[] = {
      {"no window manager", nullptr, true, "dialog"},
      {"Openbox", "Openbox", true, "toolbar dialog"},
      {"another manager", "Xfwm4", true, "dialog"},
      {"a stale check property", "Openbox", false, "dialog"},
  };
  for (const Case& c : cases) {
    XDeleteProperty(display, root, check);
    XDeleteProperty(display, manager, check);
    if (c.manager_name) {
      XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&manager), 1);
      if (c.names_itself)
        XChangeProperty(display, manager, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&manager), 1);
      else
        XChangeProperty(display, manager, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&stranger), 1);
      XChangeProperty(display, manager, name, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.manager_name), static_cast<int>(std::strlen(c.manager_name)));
    }
    XSync(display, False);
    auto dialog = sized_dialog(top, 200, 100);
    EXPECT_EQ(in().call_str({"wm", "attributes", dialog->widget().path(), "-type"}), c.types) << c.what;
    dialog->destroy();
  }
  XDeleteProperty(display, root, check);
  XDestroyWindow(display, manager);
  XDestroyWindow(display, stranger);
  XSync(display, False);
}

TEST_F(ModalTest, AsksTheWindowManagerForADarkFrameOnTheScreensWorkArea) {
  // The display's one screen is the one, primary monitor (Xvfb has no panels).
  const auto monitors = platform::monitors(in().display());
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0], (platform::Monitor{0, 0, top.screenwidth(), top.screenheight(), true}));

  auto dialog = sized_dialog(top, 200, 100);
  Display* display = in().display();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, dialog->widget().frame_id(), XInternAtom(display, "_GTK_THEME_VARIANT", False), 0,
                               16, False, AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "dark");
  XFree(data);
  dialog->destroy();
}

TEST_F(ModalTest, AskReturnsTheButtonPressedAndReadsLeftToRight) {
  std::vector<std::string> order;
  std::vector<int> gaps;
  when_shown([&](const tk::Toplevel& d) {
    auto buttons = gui_test::descendants(d, "TButton");
    std::sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) { return a.rootx() < b.rootx(); });
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      order.push_back(buttons[i].cget_str("-text"));
      if (i) gaps.push_back(buttons[i].rootx() - buttons[i - 1].rootx() - buttons[i - 1].width());
    }
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2].cget_str("-style"), "primary.TButton");
    EXPECT_EQ(buttons[0].cget_str("-style"), "secondary.TButton");
    // The group sits at the right edge of the dialog's padded body.
    EXPECT_EQ(d.rootx() + d.width() - (buttons[2].rootx() + buttons[2].width()), ui::widgets::BODY_PADDING);
    // The default answer's button is the window's focus widget as it comes up.
    EXPECT_TRUE(gui_test::wait_focus_widget(d, buttons[2].path()));
    buttons[2].call("invoke");
  });
  auto answer = message::ask(top, "Unsaved changes", "Save the changes to the timetable?",
                             {{"cancel", "Cancel", "secondary"},
                              {"discard", "Discard", "danger-outline"},
                              {"save", "Save", "primary"}},
                             "save");
  EXPECT_EQ(answer, "save");
  EXPECT_EQ(order, (std::vector<std::string>{"Cancel", "Discard", "Save"}));
  EXPECT_EQ(gaps, (std::vector<int>{8, 8}));

  // Return chooses the default wherever the focus is.
  when_shown([&](const tk::Toplevel& d) {
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Key-Return>");
  });
  EXPECT_EQ(message::ask(top, "Go?", "Move the class?", {{"cancel", "Cancel", "secondary"}, {"go", "Go", "primary"}},
                         "cancel"),
            "cancel");
}

// Tab on from the default and Return: the button that holds the focus answers, not the default.
TEST_F(ModalTest, ReturnOnAFocusedButtonGivesThatButtonsAnswer) {
  when_shown([&](const tk::Toplevel& d) {
    auto buttons = gui_test::descendants(d, "TButton");
    ASSERT_EQ(buttons.size(), 3u);
    const auto discard = std::find_if(buttons.begin(), buttons.end(),
                                      [](const tk::Widget& b) { return b.cget_str("-text") == "Discard"; });
    ASSERT_NE(discard, buttons.end());
    ASSERT_TRUE(gui_test::focus_for_keys(*discard));
    discard->event_generate("<Key-Return>");
  });
  EXPECT_EQ(message::ask(top, "Unsaved changes", "Save the changes to the timetable?",
                         {{"cancel", "Cancel", "secondary"},
                          {"discard", "Discard", "danger-outline"},
                          {"save", "Save", "primary"}},
                         "save"),
            "discard");
}

TEST_F(ModalTest, EscapeClosesWithoutAnAnswerWhereverTheFocusIs) {
  when_shown([](const tk::Toplevel& d) {
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Key-Escape>");
  });
  EXPECT_EQ(message::ask(top, "Question", "Pick one", {{"a", "A", "primary"}}, "a"), std::nullopt);

  // Without buttons only Escape ends it; a long message wraps at 420 pixels and stays flush left.
  const std::string long_text(60, 'x');
  std::string words;
  for (int i = 0; i < 30; ++i) words += long_text.substr(0, 9) + " ";
  when_shown([&](const tk::Toplevel& d) {
    auto labels = gui_test::descendants(d, "TLabel");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].cget("-wraplength").to_int(), 420);
    EXPECT_LE(labels[0].width(), 420);
    EXPECT_GT(labels[0].height(), 3 * ui::theme::font().metrics().linespace);
    EXPECT_EQ(labels[0].rootx() - d.rootx(), ui::widgets::BODY_PADDING);
    EXPECT_TRUE(gui_test::descendants(d, "TButton").empty());
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Key-Escape>");
  });
  EXPECT_EQ(message::ask(top, "Note", words, {}), std::nullopt);

  // A dialog of its own: Escape in its entry closes it and leaves its result unset.
  struct NameDialog : Modal {
    NameDialog(const tk::Widget& parent) : Modal(parent, "Name") {
      entry = tk::Entry::create(body());
      entry.pack();
    }
    tk::Entry entry;
    std::optional<std::string> result;
  };
  auto dialog = tk::make<NameDialog>(top);
  when_shown([&](const tk::Toplevel&) {
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->entry));
    dialog->entry.event_generate("<Key-Escape>");
  });
  dialog->show();
  EXPECT_FALSE(dialog->widget().exists());
  EXPECT_EQ(dialog->result, std::nullopt);
}

// On a 1280×680 work area: a question listing 600 lessons shows its first lines and the count of
// the rest; one whose few lines wrap over thousands of pixels scrolls. Neither window is taller
// than the area, and their buttons stay in sight and answer.
TEST_F(ModalTest, ALongMessageFitsTheWorkAreaWithItsButtonsInSight) {
  const platform::Monitor small{.left = 0, .top = 0, .right = 1280, .bottom = 680, .primary = true};
  std::string lessons, wide;
  for (int i = 1; i <= 600; ++i) lessons += (i > 1 ? "\n" : "") + ("Lesson L" + std::to_string(i) + " leaves the timetable");
  for (int i = 0; i < 12; ++i) {
    if (i > 0) wide += "\n";
    for (int w = 0; w < 300; ++w) wide += "placed ";
  }
  struct Case {
    const std::string* text;
    bool scrolls;
  };
  for (const Case& c : {Case{&lessons, false}, Case{&wide, true}}) {
    auto question = tk::make<message::Question>(
        top, "Lessons leave the timetable", *c.text,
        std::vector<message::Button>{{"cancel", "Cancel", "secondary"}, {"go", "Change anyway", "primary"}},
        std::string("cancel"), small);
    when_shown([&](const tk::Toplevel& d) {
      EXPECT_LE(d.height(), small.height() - ui::theme::px(message::FRAME_ALLOWANCE));
      EXPECT_EQ(question->scroll().bar_shown(), c.scrolls);
      const std::string shown = question->text().cget_str("-text");
      if (c.text == &lessons)
        EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), core::i18n::tn("dialog.more", 600 - (message::MAX_LINES - 1)));
      else
        EXPECT_EQ(shown, wide);
      ASSERT_EQ(question->buttons().size(), 2u);
      for (const tk::Widget& button : question->buttons()) {
        // The window can show a moment before its last children are mapped.
        EXPECT_TRUE(in().wait_until([&] { return button.ismapped(); }, std::chrono::seconds(5)));
        EXPECT_GE(button.rooty(), d.rooty());
        EXPECT_LE(button.rooty() + button.height(), d.rooty() + d.height() - ui::widgets::BODY_PADDING);
      }
      question->buttons()[1].call("invoke");
    });
    question->show();
    EXPECT_EQ(question->answer(), "go");
  }
}

// A file's name wider than the message's line breaks only after the marks that part it, as a
// toast's and a tip's do; the words that fit stay as they are.
TEST_F(ModalTest, AQuestionBreaksALongFileNameOnlyAfterItsMarks) {
  const std::string name = "/home/ana/Documentos/Horarios_del_colegio/Horario_Colegio_Internacional_del_segundo_"
                           "trimestre_con_los_cambios_de_la_plantilla.recovery.pelantro.xlsx";
  auto question = tk::make<message::Question>(top, "Recovery", "Open the copy kept of " + name + " now?",
                                              std::vector<message::Button>{{"cancel", "Cancel", "secondary"}},
                                              std::string("cancel"));
  const std::string shown = question->text().cget_str("-text");
  std::string joined;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\n') {
      ASSERT_GT(i, 0u);
      EXPECT_NE(std::string_view("/\\._-").find(shown[i - 1]), std::string_view::npos) << shown;
      continue;
    }
    joined += shown[i];
  }
  EXPECT_EQ(joined, "Open the copy kept of " + name + " now?");
  const tk::Font font = tk::Font::named(in(), "TkDefaultFont");
  const int wrap = static_cast<int>(question->text().cget("-wraplength").to_int());
  std::size_t start = 0;
  for (std::size_t end = shown.find('\n'); ; end = shown.find('\n', start)) {
    const std::string line = shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::stringstream words(line);
    for (std::string word; words >> word;) EXPECT_LE(font.measure(word), wrap) << word;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

TEST_F(ModalTest, AQuestionTakesTheKeyboardBackAndReturnGivesItsDefault) {
  using Buttons = std::vector<message::Button>;
  const Buttons cancel_first{{"cancel", "Cancel", "secondary"}, {"replace", "Replace", "primary"}};
  const struct {
    Buttons buttons;
    std::optional<std::string> given;
    std::string answer;
  } cases[] = {
      {cancel_first, "replace", "replace"},
      {cancel_first, std::nullopt, "cancel"},
      {{{"replace", "Replace", "primary"}, {"cancel", "Cancel", "secondary"}}, "no such answer", "cancel"},
      {{{"yes", "Yes", "primary"}, {"no", "No", "secondary"}}, std::nullopt, "yes"},
  };
  for (const auto& c : cases) {
    when_shown([&](const tk::Toplevel& d) {
      const auto in_dialog = [&] {
        const std::optional<tk::Widget> keyboard = in().focus();
        return keyboard && keyboard->path().rfind(d.path() + ".", 0) == 0;
      };
      ASSERT_TRUE(in().wait_until(in_dialog, std::chrono::seconds(10))) << "the question took the keyboard";
      // The main window takes the keyboard, as a window manager gives it on the second click of
      // a double click: the question takes it back.
      in().call({"focus", "-force", top.path()});
      ASSERT_TRUE(in().wait_until(in_dialog, std::chrono::seconds(10)));
      in().focus()->event_generate("<Key-Return>");
    });
    EXPECT_EQ(message::ask(top, "Generate again", "Replace the timetable?", c.buttons, c.given), c.answer) << c.answer;
  }
}

// The window a window manager focuses for a toplevel: the wrapper Tk puts around its window.
Window wrapper_of(const tk::Widget& toplevel) {
  Display* display = toplevel.interp().display();
  const Window own = std::stoul(toplevel.interp().call_str({"winfo", "id", toplevel.path()}), nullptr, 16);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, own, &root, &parent, &children, &count);
  if (children) XFree(children);
  return parent;
}

// Gives the keyboard to an X window as a window manager does, without Tk's part, and lets the
// application see the focus events that brings.
void focus_as_window_manager(tk::Interp& in, Window window) {
  XSetInputFocus(in.display(), window, RevertToParent, CurrentTime);
  XSync(in.display(), False);
  in.update();
}

TEST_F(ModalTest, AQuestionOpenedByADoubleClickTakesBackTheKeyboardTheWindowManagerGaveTheMainWindow) {
  // A double click on a button that asks a question: the first click opens it, the second press
  // lands on the main window, which the grab refuses, and the window manager gives that window
  // the keyboard. Tk does not see that focus: the question must take the keyboard back for
  // Return and Escape to reach it. A window of another program keeps the keyboard it was given.
  const std::vector<message::Button> buttons{{"cancel", "Cancel", "secondary"}, {"replace", "Replace", "primary"}};
  std::vector<std::optional<std::string>> answers;
  tk::Widget button = tk::Widget::create(top, "ttk::button", {{"-text", "Generate again"}});
  button.set_command([&] { answers.push_back(message::ask(top, "Generate again", "Replace the timetable?", buttons, "replace")); });
  button.pack();
  ASSERT_TRUE(top.wait_viewable(std::chrono::seconds(5)));
  in().update();
  Display* display = in().display();
  const Window stranger = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 20, 20, 0, 0, 0);
  XMapWindow(display, stranger);
  XSync(display, False);
  const int x = button.width() / 2, y = button.height() / 2;
  const auto click = [&] {
    button.event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
    button.event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
  };
  for (const char* key : {"Return", "Escape"}) {
    ASSERT_TRUE(gui_test::focus_for_keys(button));
    when_shown([&](const tk::Toplevel& d) {
      const auto dialog_has_keys = [&] {
        const std::optional<tk::Widget> keyboard = in().input_focus_toplevel();
        const std::optional<tk::Widget> focus = in().focus();
        return keyboard && keyboard->path() == d.path() && focus &&
               (focus->path() == d.path() || focus->path().rfind(d.path() + ".", 0) == 0);
      };
      ASSERT_TRUE(in().wait_until(dialog_has_keys, std::chrono::seconds(10))) << "the question took the keyboard";
      click();
      focus_as_window_manager(in(), wrapper_of(top));
      ASSERT_TRUE(in().wait_until(dialog_has_keys, std::chrono::seconds(10))) << "the question took the keyboard back";
      EXPECT_TRUE(d.exists());
      // Another program's window keeps the keyboard; the question takes it once the user is back.
      focus_as_window_manager(in(), stranger);
      in().update();
      EXPECT_FALSE(in().input_focus_toplevel());
      focus_as_window_manager(in(), wrapper_of(top));
      ASSERT_TRUE(in().wait_until(dialog_has_keys, std::chrono::seconds(10)));
      in().focus()->event_generate(std::string("<Key-") + key + ">");
    });
    click();
    in().update();
  }
  XDestroyWindow(display, stranger);
  XSync(display, False);
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"replace", std::nullopt}));
}

TEST_F(ModalTest, ReturnPressesTheDefaultButtonExceptInATextAndWhileItIsDisabled) {
  struct NoteDialog : Modal {
    NoteDialog(const tk::Widget& parent) : Modal(parent, "Note") {
      entry = tk::Entry::create(body());
      text = tk::Widget::create(body(), "text", {{"-height", 3}, {"-width", 20}});
      ok = tk::Widget::create(body(), "ttk::button", {{"-text", "OK"}});
      ok.set_command([this] {
        ++presses;
        destroy();
      });
      for (const tk::Widget& w : {static_cast<tk::Widget>(entry), text, ok}) w.pack();
      set_default(ok);
    }
    tk::Entry entry;
    tk::Widget text, ok;
    int presses = 0;
  };
  auto dialog = tk::make<NoteDialog>(top);
  when_shown([&](const tk::Toplevel& d) {
    EXPECT_EQ(dialog->ok.cget_str("-default"), "active");
    EXPECT_TRUE(gui_test::wait_focus_widget(d, dialog->ok.path()));
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->text));
    dialog->text.event_generate("<Key-Return>");
    in().update();
    EXPECT_EQ(dialog->presses, 0);
    EXPECT_EQ(dialog->text.call("get", {"1.0", "end"}).str(), "\n\n");
    dialog->ok.configure("-state", "disabled");
    ASSERT_TRUE(gui_test::focus_for_keys(dialog->entry));
    dialog->entry.event_generate("<Key-KP_Enter>");
    in().update();
    EXPECT_EQ(dialog->presses, 0);
    dialog->ok.configure("-state", "normal");
    dialog->entry.event_generate("<Key-KP_Enter>");
  });
  dialog->show();
  EXPECT_EQ(dialog->presses, 1);
  EXPECT_FALSE(dialog->widget().exists());
}

TEST_F(ModalTest, TheResponderAnswersWithoutAWindow) {
  std::vector<std::vector<std::string>> asked;
  std::vector<std::string> titles;
  ScopedResponder hook([&](const std::string& title, const std::string&, const std::vector<std::string>& answers) {
    titles.push_back(title);
    asked.push_back(answers);
    return std::optional<std::string>("maybe");  // none of the answers: passed on as it is
  });
  const auto windows = in().root().children().size();
  EXPECT_EQ(message::ask(top, "Unsaved changes", "Save?",
                         {{"cancel", "Cancel", "secondary"}, {"discard", "Discard", "danger-outline"}, {"save", "Save", "primary"}},
                         "save"),
            "maybe");
  message::inform(top, "Done", "Exported.", "OK");
  EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"cancel", "discard", "save"}, {"ok"}}));
  EXPECT_EQ(titles, (std::vector<std::string>{"Unsaved changes", "Done"}));
  EXPECT_EQ(in().root().children().size(), windows);
  EXPECT_EQ(top.children().size(), 0u);
}

TEST_F(ModalTest, InformShowsOnePrimaryButton) {
  std::vector<std::string> labels;
  when_shown([&](const tk::Toplevel& d) {
    for (const auto& b : gui_test::descendants(d, "TButton")) {
      labels.push_back(b.cget_str("-text") + " " + b.cget_str("-style"));
      b.call("invoke");
    }
  });
  message::inform(top, "Done", "The timetable was exported.", "OK");
  EXPECT_EQ(labels, (std::vector<std::string>{"OK primary.TButton"}));
}

TEST_F(ModalTest, ShortcutsStayQuietWhileADialogHoldsTheGrab) {
  auto fired = std::make_shared<int>(0);
  ui::widgets::bind_shortcut(in(), "<Control-Key-k>", [fired](const tk::Event&) {
    ++*fired;
    return tk::Flow::Continue;
  });
  when_shown([&](const tk::Toplevel& d) {
    ASSERT_TRUE(gui_test::focus_for_keys(d));
    d.event_generate("<Control-Key-k>");
    in().update();
    EXPECT_EQ(*fired, 0);
    d.destroy();
  });
  message::ask(top, "Question", "A shortcut now would act under this question.", {{"ok", "OK", "primary"}});
  ASSERT_TRUE(gui_test::focus_for_keys(top));
  top.event_generate("<Control-Key-k>");
  in().update();
  EXPECT_EQ(*fired, 1);
}

}  // namespace modal_test
