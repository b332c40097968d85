// The Tk binding under a real display: hostile texts, events, errors, lifetimes, timers, modal grabs.
#include <gtest/gtest.h>
#include <tcl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/logging.hpp"
#include "tests/ui/gui_test.hpp"
#include "ui/tk/error_guards.hpp"
#include "ui/tk/input_context.hpp"
#include "ui/tk/tk_private.hpp"

namespace interp_test {

using gui_test::GuiTest;
using gui_test::pump_until;
using namespace ui::tk;
using namespace std::chrono_literals;

// Exercises the C++ binding to Tcl and Tk on a real display, through one interpreter reached by
// in(). Texts that Tcl could mistake for code travel through widgets, events and the clipboard,
// and the global ::canary, looked up here, betrays any that was evaluated. Other tests count
// callbacks and timers around creation and destruction, let handlers destroy their own widgets,
// and hold input back while work runs. As events and timers are served only when the loop turns,
// the tests pump it themselves and wait on a condition with a time limit.
bool canary_set(Interp& in) { return in.call({"info", "exists", "::canary"}).to_bool(); }

// Built once and shared by the tests that loop over it. The texts try command and variable
// substitution, unbalanced braces and quotes, words that look like options, percent codes of
// bindings, a character outside the basic plane and an embedded NUL. The NUL text is given its
// length of 10, since a plain C string would end at the zero byte.
const std::vector<std::string>& hostile_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t{
        "[exit 3]",
        "$::env(HOME)",
        "{braces} { unbalanced",
        "back\\slash\\",
        "\"quoted\"",
        "\";set ::canary 1\"",
        "[set ::canary 1]",
        "-displayof",
        "--",
        "%W %x",
        "emoji \xF0\x9F\x98\x80",
        std::string("nul\0inside", 10),
    };
    std::string big;
    // Runs until the text has at least 10 KiB. Each line opens a brace that is not closed, so a
    // text pasted into a script would break its parsing.
    for (int i = 0; big.size() < 10 * 1024; ++i) big += "line " + std::to_string(i) + " [set ::canary 1] {\n";
    t.push_back(big);
    return t;
  }();
  return texts;
}

TEST_F(GuiTest, HostileTextsComeBackByteIdenticalEverywhere) {
  Widget label = Widget::create(top, "ttk::label");
  Widget classic = Widget::create(top, "label");
  Menu menu = Menu::create(top);
  Combobox combo = Combobox::create(top);
  Treeview tree = Treeview::create(top, {{"-columns", Obj::list({"name"})}});
  Entry entry = Entry::create(top);
  for (const std::string& text : hostile_texts()) {
    SCOPED_TRACE(text.substr(0, 40));
    label.configure("-text", text);
    EXPECT_EQ(label.cget_str("-text"), text);
    classic.configure("-text", text);
    EXPECT_EQ(classic.cget_str("-text"), text);
    top.set_title(text);
    EXPECT_EQ(top.title(), text);
    // Emptied for each text, so that index 0 below is the entry just added.
    menu.delete_all();
    menu.add_command(text, [] {});
    EXPECT_EQ(menu.entrycget(0, "-label").str(), text);
    combo.set_values({text, "other"});
    combo.set(text);
    EXPECT_EQ(combo.get(), text);
    EXPECT_EQ(combo.values().at(0), text);
    // Index 0 shows that the text went into the list as one element: had it been split at its
    // spaces or braces, the current value would match no entry.
    EXPECT_EQ(combo.current(), 0);
    tree.heading("name", {{"-text", text}});
    EXPECT_EQ(tree.heading_cget("name", "-text").str(), text);
    std::string row = tree.insert("", -1, text, {text});
    EXPECT_EQ(tree.item_cget(row, "-text").str(), text);
    EXPECT_EQ(tree.value(row, "name"), text);
    entry.set(text);
    EXPECT_EQ(entry.get(), text);
    // Lets Tk do its deferred work with this text, so that an evaluation put off until drawing
    // would also have set the canary by the check at the end.
    in().update();
  }
  EXPECT_FALSE(canary_set(in()));
}

// A character beyond the Basic Multilingual Plane (an emoji, a flag's letters) is two for Tcl 8.6:
// the arrow keys step over it whole, and Backspace and Delete take it whole, in every kind of entry.
TEST_F(GuiTest, AnEntryMovesOverAndDeletesACharacterBeyondTheBasicPlaneWhole) {
  // Woman, joiner and school can be drawn as one picture, and the two letters as one flag, but the
  // keys go by single characters: the picture counts as three and the flag as two.
  const std::string woman = "\xF0\x9F\x91\xA9", school = "\xF0\x9F\x8F\xAB", joiner = "\xE2\x80\x8D";
  const std::string e = "\xF0\x9F\x87\xAA", s = "\xF0\x9F\x87\xB8";
  for (const char* kind : {"ttk::entry", "entry", "ttk::combobox", "ttk::spinbox"}) {
    SCOPED_TRACE(kind);
    Widget entry = Widget::create(top, kind);
    entry.pack();
    entry.call("insert", {0, "A" + woman + joiner + school + "B" + e + s});
    ASSERT_TRUE(in().wait_until([&] { return entry.viewable(); }, std::chrono::seconds(5)));
    in().call({"focus", "-force", entry.path()});
    // Keys are delivered to the window that has the focus, and taking it needs the window
    // manager's cooperation, so the focus is awaited before the first key.
    ASSERT_TRUE(in().wait_until([&] { return in().call({"focus"}).str() == entry.path(); }, std::chrono::seconds(10)));
    const auto insert = [&] { return entry.call("index", {"insert"}).to_int(); };
    const auto key = [&](const char* sequence) {
      entry.event_generate(sequence);
      in().update();
    };
    const auto text = [&] { return entry.call("get").str(); };
    // Tcl's indices: A 0, the woman 1-2, the joiner 3, the school 4-5, B 6, the flag's letters 7-8 and 9-10.
    entry.call("icursor", {"end"});
    // Starting at the end, index 11, each press crosses one character: two indices for an emoji or
    // a flag letter, one for A, the joiner and B. A stop at 10, 8, 5 or 2 would be the middle of a
    // character.
    const std::vector<long long> lefts{9, 7, 6, 4, 3, 1, 0};
    for (const long long at : lefts) {
      key("<Left>");
      EXPECT_EQ(insert(), at);
    }
    const std::vector<long long> rights{1, 3, 4, 6, 7, 9, 11};
    for (const long long at : rights) {
      key("<Right>");
      EXPECT_EQ(insert(), at);
    }
    key("<BackSpace>");
    EXPECT_EQ(text(), "A" + woman + joiner + school + "B" + e);
    // Index 3 lies just behind the woman at 1-2. Taking both halves leaves the insertion mark at
    // 1.
    entry.call("icursor", {3});
    key("<BackSpace>");
    EXPECT_EQ(text(), "A" + joiner + school + "B" + e);
    EXPECT_EQ(insert(), 1);
    // With the woman gone the joiner is at 1 and the school at 2-3, so Delete at 2 has to remove
    // two indices.
    entry.call("icursor", {2});
    key("<Delete>");
    EXPECT_EQ(text(), "A" + joiner + "B" + e);
    // A selection that ends inside a character takes that character whole.
    entry.call("selection", {"range", 3, 4});
    // The text is now A 0, joiner 1, B 2 and the last letter 3-4. The range from 3 to 4 covers the
    // first half of that letter alone, yet both halves must go.
    entry.call("icursor", {3});
    key("<BackSpace>");
    EXPECT_EQ(text(), "A" + joiner + "B");

    // Scrolled to the end of a row of emoji, a themed entry's view starts on a second half (Tk
    // draws it as a box); once the focus leaves, the entry shows its text from the start.
    if (std::string_view(kind) == "entry") {
      entry.destroy();
      continue;
    }
    std::string row;
    for (int i = 0; i < 40; ++i) row += woman;
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, row});
    // Names the half that stands at the left edge of the view: @0 is the index at pixel 0, and
    // "low" means the second half of a character.
    const auto first_half = [&] {
      const long long left = entry.call("index", {"@0"}).to_int();
      return in().call({"::pelantro::half", entry.call("get"), left}).str();
    };
    // (Where the view starts depends on the entry's width in pixels: one of a few widths does.)
    for (int width = 8; width < 14 && first_half() != "low"; ++width) {
      // Tries widths 8 to 13 until the view, scrolled to its end, begins in the middle of an
      // emoji. Without such a start the check after the focus leaves would prove nothing, hence
      // the assertion behind the loop.
      entry.configure("-width", width);
      in().update();
      entry.call("icursor", {"end"});
      entry.call("xview", {"end"});
      in().update();
    }
    ASSERT_EQ(first_half(), "low") << "the view starts on a whole character: nothing to show";
    Widget other = Widget::create(top, "ttk::button");
    other.pack();
    in().call({"focus", "-force", other.path()});
    // Waited for, because the change of focus reaches the entry through the event loop and not
    // within the call that asks for it.
    EXPECT_TRUE(in().wait_until([&] { return entry.call("index", {"@0"}).to_int() == 0; }, std::chrono::seconds(10)))
        << entry.call("index", {"@0"}).str();
    other.destroy();
    entry.destroy();
  }
}

TEST_F(GuiTest, ClipboardKeepsAnyText) {
  for (const std::string& text : hostile_texts()) {
    in().clipboard_set(text);
    EXPECT_EQ(in().clipboard_get(), text) << text.substr(0, 40);
  }
  EXPECT_FALSE(canary_set(in()));
}

TEST_F(GuiTest, ClickReachesTheHandlerWithItsCoordinates) {
  Widget frame = Widget::create(top, "frame", {{"-width", 200}, {"-height", 150}});
  frame.place({.x = 30, .y = 20});
  in().update();
  std::vector<Event> seen;
  frame.bind("<Button-1>", [&](const Event& e) { seen.push_back(e); });
  frame.event_generate("<Button-1>", {.x = 17, .y = 23, .x_root = frame.rootx() + 17, .y_root = frame.rooty() + 23});
  // No update is needed before this: Tk handles a generated event at once unless it is told to
  // queue it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].widget, frame.path());
  EXPECT_EQ(seen[0].x, 17);
  EXPECT_EQ(seen[0].y, 23);
  EXPECT_EQ(seen[0].x_root, frame.rootx() + 17);
  EXPECT_EQ(seen[0].y_root, frame.rooty() + 23);
  EXPECT_EQ(seen[0].button, 1);
}

TEST_F(GuiTest, VirtualEventsCarryTheirData) {
  std::string got;
  top.bind("<<Picked>>", [&](const Event& e) { got = e.data; });
  // The data holds a command in brackets and a percent code, either of which would be changed if
  // the binding's script pasted it in as text.
  top.event_generate("<<Picked>>", {.data = "[set ::canary 1] %W"});
  EXPECT_EQ(got, "[set ::canary 1] %W");
  EXPECT_FALSE(canary_set(in()));
}

TEST_F(GuiTest, HeldInputIsServedInItsOrderOnceTheHoldGoesWhileTimersRunMeanwhile) {
  Widget frame = Widget::create(top, "frame", {{"-width", 50}, {"-height", 50}});
  frame.pack();
  in().update();
  in().call({"focus", "-force", frame.path()});
  in().update();
  std::vector<std::string> seen;
  frame.bind("<Button-1>", [&](const Event&) { seen.push_back("click"); });
  frame.bind("<Key>", [&](const Event& e) { seen.push_back(e.keysym + " " + e.text); });
  frame.bind("<<Picked>>", [&](const Event&) { seen.push_back("picked"); });
  frame.event_generate("<KeyPress-b>");
  // Shows the normal case first: without a hold a key is in the list as soon as it has been
  // generated.
  ASSERT_EQ(seen, std::vector<std::string>{"b b"});
  seen.clear();
  {
    // The hold lasts as long as this object, so the closing brace of the block ends it.
    const auto hold = in().hold_input();
    frame.event_generate("<Button-1>", {.x = 5, .y = 5});
    frame.event_generate("<KeyPress-a>");
    frame.event_generate("<<Picked>>");  // no input: served at once
    bool ticked = false;
    // A timer rather than a pause: it shows that the loop keeps turning during the hold, and gives
    // the held click and key a chance to slip through if they were not held.
    in().after(1, [&] { ticked = true; });
    ASSERT_TRUE(pump_until([&] { return ticked; }));
    EXPECT_EQ(seen, std::vector<std::string>{"picked"});
  }
  ASSERT_TRUE(pump_until([&] { return seen.size() >= 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"picked", "click", "a a"}));
}

TEST_F(GuiTest, WheelArrivesAsDeltaFromEitherForm) {
  Widget frame = Widget::create(top, "frame", {{"-width", 50}, {"-height", 50}});
  frame.pack();
  in().update();
  std::vector<int> deltas;
  frame.bind_wheel([&](const Event& e) {
    deltas.push_back(e.delta);
    return Flow::Continue;
  });
  // On X11 the wheel may come as presses of buttons 4 and 5, which are reported as 120 and -120. A
  // real wheel event keeps its own delta, here -240.
  frame.event_generate("<Button-4>");
  frame.event_generate("<Button-5>");
  frame.event_generate("<MouseWheel>", {.delta = -240});
  EXPECT_EQ(deltas, (std::vector<int>{120, -120, -240}));
}

TEST_F(GuiTest, BreakFromAHandlerStopsTheClassBinding) {
  // TButton's class binding puts the button in the "pressed" state on a press.
  for (Flow flow : {Flow::Continue, Flow::Break}) {
    // A fresh button for each flow, so that the pressed state left by Continue cannot carry over
    // into the Break case.
    Widget button = Widget::create(top, "ttk::button", {{"-text", "press"}});
    button.pack();
    in().update();
    int calls = 0;
    button.bind("<ButtonPress-1>", EventHandler([&](const Event&) {
                  ++calls;
                  return flow;
                }));
    button.event_generate("<ButtonPress-1>", {.x = 5, .y = 5});
    EXPECT_EQ(calls, 1);
    // A widget's own binding runs before that of its class. Break ends the chain there, so TButton
    // never sees the press and the state stays clear.
    EXPECT_EQ(button.instate("pressed"), flow == Flow::Continue);
    button.destroy();
  }
}

TEST_F(GuiTest, AThrowingHandlerReachesTheHookOnceAndTheLoopGoesOn) {
  top.bind("<<Fail>>", [](const Event&) { throw std::runtime_error("handler failed"); });
  // Queued at the tail, so that the handler throws inside a later turn of the loop and not inside
  // this call.
  top.event_generate("<<Fail>>", {.when = "tail"});
  bool later = false;
  in().after(10, [&] { later = true; });
  ASSERT_TRUE(pump_until([&] { return later; }));
  EXPECT_EQ(take_errors(), std::vector<std::string>{"handler failed"});

  in().after(0, [] { throw std::logic_error("timer failed"); });
  in().call({"after", 0, Obj::list({"error", "tcl failed"})});
  ASSERT_TRUE(pump_until([&] { return gui_test::reported_errors().size() == 3; }));
  auto errors = take_errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), "timer failed"), errors.end());
  EXPECT_NE(std::find(errors.begin(), errors.end(), "tcl failed"), errors.end());
}

TEST_F(GuiTest, AFailingErrorHookDoesNotRecurse) {
  int hook_calls = 0;
  in().set_error_handler([&](std::exception_ptr) {
    ++hook_calls;
    throw std::runtime_error("hook failed");
  });
  top.bind("<<Fail>>", [](const Event&) { throw std::runtime_error("handler failed"); });
  top.event_generate("<<Fail>>");
  top.event_generate("<<Fail>>");
  // Two events, two calls: what the hook itself throws is not handed to the hook again, which
  // would loop without end.
  EXPECT_EQ(hook_calls, 2);
  // The failing hook refers to the local counter, so it has to be replaced before the test
  // returns.
  in().set_error_handler(&gui_test::record_error);
}

// An object whose destruction can be observed from outside: the destructor sets the caller's flag,
// which must therefore outlive it.
struct Tracked : Object {
  explicit Tracked(bool* gone) : gone(gone) {}
  ~Tracked() override { *gone = true; }
  bool* gone;
};

TEST_F(GuiTest, DestroyingAWidgetDropsItsCallbacksTimersAndState) {
  const std::size_t callbacks_before = in().callback_count();
  const std::size_t timers_before = in().timer_count();
  Widget frame = Widget::create(top, "frame");
  Widget button = Widget::create(frame, "ttk::button");
  frame.pack();
  button.pack();
  bool fired = false, object_gone = false;
  frame.bind("<Button-1>", [](const Event&) {});
  frame.bind("<Button-1>", [](const Event&) {}, Bind::Add);
  frame.bind_wheel([](const Event&) { return Flow::Continue; });
  button.set_command([] {});
  button.set_command([] {});  // replaces and releases the first
  Timer timer = frame.after(150, [&] { fired = true; });
  Timer idle = button.after_idle([&] { fired = true; });
  in().adopt(frame.path(), std::make_shared<Tracked>(&object_gone));
  in().attribute<std::string>(button.path()) = "gate state";
  // The count is exact on purpose. Had the first command of the button been kept beside its
  // replacement, it would be one higher.
  EXPECT_EQ(in().callback_count(), callbacks_before + 6);
  EXPECT_TRUE(timer.pending());

  // Destroying the frame takes the button inside it along, so the callbacks, timers and attributes
  // of both have to go, though only the frame is named.
  frame.destroy();
  EXPECT_EQ(in().callback_count(), callbacks_before);
  EXPECT_EQ(in().timer_count(), timers_before);
  EXPECT_FALSE(timer.pending());
  EXPECT_FALSE(idle.pending());
  EXPECT_TRUE(object_gone);
  EXPECT_EQ(in().find_attribute<std::string>(button.path()), nullptr);
  bool waited = false;
  // Waits 250 ms, longer than the 150 ms of the dropped timer, so a timer that had survived would
  // have set the flag by now.
  in().after(250, [&] { waited = true; });
  ASSERT_TRUE(pump_until([&] { return waited; }));
  EXPECT_FALSE(fired);

  EXPECT_FALSE(button.exists());
  // From here on the handles name windows that are gone. Using one throws, while asking whether it
  // exists and destroying it a second time are allowed.
  EXPECT_THROW(button.configure("-text", "x"), Error);
  EXPECT_THROW(button.cget("-text"), Error);
  EXPECT_THROW(frame.bind("<Button-1>", [](const Event&) {}), Error);
  EXPECT_THROW(frame.after(10, [] {}), Error);
  EXPECT_THROW(frame.pack(), Error);
  EXPECT_THROW(frame.event_generate("<<X>>"), Error);
  EXPECT_THROW(frame.width(), Error);
  EXPECT_THROW(in().attribute<int>(frame.path()), Error);
  EXPECT_NO_THROW(frame.destroy());
}

TEST_F(GuiTest, ExistsAnswersAsTkDoesAndLeavesNoResult) {
  Widget frame = Widget::create(in().root(), "frame");
  Widget label = Widget::create(frame, "label");
  for (const std::string& path : {std::string("."), frame.path(), label.path(), frame.path() + ".nothing",
                                  std::string(".nothing"), std::string("nothing"), std::string()}) {
    const bool exists = in().exists(path);
    // A failed look-up leaves no error message behind for the next command.
    EXPECT_STREQ(Tcl_GetStringResult(in().raw()), "") << path;
    // Asked only after the result was checked, because this call sets the interpreter's result
    // itself.
    EXPECT_EQ(exists, in().call({"winfo", "exists", path}).to_bool()) << path;
  }
  // While it is being destroyed a window no longer exists, for its own and its parent's bindings.
  std::vector<bool> seen;
  // A plain Tcl binding: the widget's own handlers are dropped before Tk runs its <Destroy> ones.
  const Obj probe = in().command([&, path = label.path()] {
    // Both answers are taken inside the label's destruction, the binding's and Tk's own, which
    // must agree that the window is already gone. The path is captured by value and needs no live
    // widget.
    seen.push_back(in().exists(path));
    seen.push_back(in().call({"winfo", "exists", path}).to_bool());
  });
  in().call({"bind", label.path(), "<Destroy>", probe});
  frame.destroy();
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  EXPECT_FALSE(label.exists());
}

TEST_F(GuiTest, ACallbackMayDestroyItsOwnWidget) {
  struct Panel : Object {
    explicit Panel(Widget w) : frame(std::move(w)) {}
    const Widget& widget() const { return frame; }
    Widget frame;
    std::string name = "panel";
  };
  auto panel = make<Panel>(Widget::create(top, "frame"));
  panel->frame.pack();
  in().update();
  // Observes the panel without keeping it alive, so its expiry shows that the interpreter let go
  // of the last reference.
  std::weak_ptr<Panel> weak = panel;
  Panel* raw = panel.get();
  panel.reset();  // only the interpreter keeps it now
  std::string seen;
  // Captures a plain pointer: a shared one would keep the panel alive by itself and hide whether
  // the binding does so during the call.
  raw->frame.bind("<<Close>>", [raw, &seen](const Event&) {
    raw->frame.destroy();  // drops the panel's registry entry and this callback
    seen = raw->name;      // still alive until the callback returns
  });
  raw->frame.event_generate("<<Close>>");
  EXPECT_EQ(seen, "panel");
  EXPECT_TRUE(weak.expired());
}

TEST_F(GuiTest, ACallbackOnAPartMayDestroyTheWholeWidget) {
  // A compound widget's object stands behind its outer frame; the handler sits on an inner part.
  struct Compound : Object {
    explicit Compound(Widget w) : frame(std::move(w)), part(Widget::create(frame, "label")) {
      frame.pack();
      part.pack();
    }
    // Overwrites the name, so that an object destroyed too early is noticed by the handler that
    // compares it.
    ~Compound() override { name = "gone"; }
    const Widget& widget() const { return frame; }
    // The order matters: part is created inside frame, and members are initialised in the order of
    // their declaration.
    Widget frame, part;
    std::string name = "compound";
  };
  auto compound = make<Compound>(Widget::create(top, "frame"));
  std::weak_ptr<Compound> weak = compound;
  Compound* raw = compound.get();
  compound.reset();
  std::string seen;
  raw->part.bind("<<Pick>>", [raw, &seen](const Event&) {
    raw->frame.destroy();
    seen = raw->name;  // the object behind the outer frame lives until the handler returns
  });
  bool timer_seen = false;
  auto other = make<Compound>(Widget::create(top, "frame"));
  std::weak_ptr<Compound> weak_other = other;
  Compound* raw_other = other.get();
  other.reset();
  // The same rule for a timer on the inner part: it destroys the outer frame and still reads the
  // object behind it.
  raw_other->part.after(0, [raw_other, &timer_seen] {
    raw_other->frame.destroy();
    timer_seen = raw_other->name == "compound";
  });
  in().update();
  raw->part.event_generate("<<Pick>>");
  EXPECT_EQ(seen, "compound");
  EXPECT_TRUE(weak.expired());
  gui_test::pump_until([&] { return timer_seen; });
  EXPECT_TRUE(timer_seen);
  EXPECT_TRUE(weak_other.expired());
}

TEST_F(GuiTest, TimersRunOnceAndCancelledOnesNever) {
  int runs = 0, cancelled_runs = 0, idle_runs = 0;
  Timer t = in().after(5, [&] { ++runs; });
  Timer c = in().after(5, [&] { ++cancelled_runs; });
  in().after_idle([&] { ++idle_runs; });
  c.cancel();
  // Cancelling twice is allowed, and so is cancelling a timer that has run, as further down.
  c.cancel();
  EXPECT_FALSE(c.pending());
  ASSERT_TRUE(pump_until([&] { return runs == 1 && idle_runs == 1; }));
  EXPECT_FALSE(t.pending());
  t.cancel();  // after it ran: nothing
  in().update();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(cancelled_runs, 0);
}

// Idle calls and timers of a short delay are work still to come until they run or are cancelled;
// a timer of a longer delay is not, however soon it falls due.
TEST_F(GuiTest, ShortTimersAndIdleCallsArePendingWorkAndSlowerTimersAreNot) {
  const auto longest = std::chrono::milliseconds(300);
  // Waits for leftover idle calls and short timers first, as any of them would make the answers
  // below true for the wrong reason.
  ASSERT_TRUE(pump_until([&] { return !in().short_timer_pending(longest); }));
  Timer slow = in().after(5000, [] {});
  EXPECT_FALSE(in().short_timer_pending(longest));
  in().after_idle([] {});
  EXPECT_TRUE(in().short_timer_pending(longest));
  in().update_idletasks();
  EXPECT_FALSE(in().short_timer_pending(longest));
  // The limit itself counts as short: a delay of 300 ms is reported when asked for up to 300.
  Timer at_the_limit = in().after(300, [] {});
  EXPECT_TRUE(in().short_timer_pending(longest));
  at_the_limit.cancel();
  EXPECT_FALSE(in().short_timer_pending(longest));
  bool ran = false;
  in().after(20, [&] { ran = true; });
  EXPECT_TRUE(in().short_timer_pending(longest));
  ASSERT_TRUE(pump_until([&] { return ran; }));
  EXPECT_FALSE(in().short_timer_pending(longest));
  EXPECT_TRUE(slow.pending());
  slow.cancel();
}

TEST_F(GuiTest, AnUpdateWithoutTimersHandlesTheDisplaysAnswersAndLeavesDueTimers) {
  // Shared with the callbacks rather than captured by reference, so they stay usable if a callback
  // is served after this function has been left.
  auto timer_runs = std::make_shared<int>(0);
  auto sizes = std::make_shared<std::vector<int>>();
  const Widget frame = Widget::create(top, "frame", {{"-width", 50}, {"-height", 40}});
  frame.pack();
  in().update();
  frame.bind("<Configure>", [sizes](const Event& e) { sizes->push_back(e.width); });
  Timer t = in().after(1, [timer_runs] { ++*timer_runs; });
  for (int width : {60, 70, 80}) {
    frame.configure("-width", width);
    // Served after each change: several changes in one go could arrive as a single <Configure>
    // with the last width, and the list would be shorter than three.
    in().update_without_timers();
  }
  // Each new size reached the frame before the next, and the timer, due all along, waited.
  EXPECT_EQ(*sizes, (std::vector<int>{60, 70, 80}));
  EXPECT_EQ(*timer_runs, 0);
  EXPECT_TRUE(t.pending());
  // An ordinary turn of the loop then runs the timer, so it was only put off and not lost.
  ASSERT_TRUE(pump_until([&] { return *timer_runs == 1; }));
}

TEST_F(GuiTest, ModalGrabWaitsUntilTheDialogIsShown) {
  Toplevel dialog = Toplevel::create(top);
  dialog.withdraw();
  dialog.set_transient(top);
  Widget button = Widget::create(dialog, "ttk::button", {{"-text", "OK"}});
  button.pack();
  bool closed = false;
  button.set_command([&] {
    closed = true;
    dialog.destroy();
  });
  dialog.after(50, [&] { dialog.deiconify(); });
  // Tk refuses a grab on a window that is not viewable. The dialog is still withdrawn here and is
  // shown by the 50 ms timer above, so this call can succeed only by serving the loop while it
  // waits.
  dialog.grab_set();
  EXPECT_TRUE(dialog.viewable());
  ASSERT_TRUE(in().grab_current().has_value());
  EXPECT_EQ(in().grab_current()->path(), dialog.path());
  // Scheduled before wait_window, which returns only once the dialog is gone; the press that
  // closes it has to come from the loop.
  top.after(30, [&] { button.call("invoke"); });
  dialog.wait_window();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(in().grab_current().has_value());
}

TEST_F(GuiTest, GrabOnAWindowThatIsNeverShownFails) {
  Toplevel dialog = Toplevel::create(top);
  dialog.withdraw();
  // The limit keeps the call from waiting without end for a window that nothing will show.
  EXPECT_THROW(dialog.grab_set(100ms), Error);
}

TEST_F(GuiTest, ReplacedAndReleasedCallbacksLeaveTheTable) {
  const std::size_t before = in().callback_count();
  Menu menu = Menu::create(top);
  for (int i = 0; i < 3; ++i) menu.add_command("entry", [] {});
  menu.add_separator();
  // Three entries give three callbacks; the separator has no command and adds none.
  EXPECT_EQ(in().callback_count(), before + 3);
  menu.delete_all();
  EXPECT_EQ(in().callback_count(), before);

  Treeview tree = Treeview::create(top, {{"-columns", Obj::list({"a"})}});
  int clicks = 0;
  tree.heading_command("a", [&] { clicks += 1; });
  tree.heading_command("a", [&] { clicks += 10; });
  EXPECT_EQ(in().callback_count(), before + 1);
  in().call({"eval", tree.heading_cget("a", "-command")});
  // The value tells which handler ran: 10 is the second alone, while 1 would be the replaced one
  // and 11 both.
  EXPECT_EQ(clicks, 10);

  in().bind("TestTag", "<<X>>", [](const Event&) {});
  in().bind("TestTag", "<<X>>", [](const Event&) {});
  EXPECT_EQ(in().callback_count(), before + 2);
  in().unbind("TestTag", "<<X>>");
  // One callback remains above the start, the heading's; binding the same tag and sequence twice
  // had left one, which unbind has now released.
  EXPECT_EQ(in().callback_count(), before + 1);

  Obj script = in().command(Command([] {}));
  in().release(script);
  EXPECT_EQ(in().callback_count(), before + 1);
}

TEST_F(GuiTest, ValueAndArgsCommandsTalkToTk) {
  Entry entry = Entry::create(top, {{"-validate", "key"}});
  std::vector<std::string> proposed;
  // The returned value is Tk's answer to whether the edit may happen. "abc" has three characters
  // and passes; "abcd" has four and is refused, yet it was proposed and so appears in the list.
  entry.set_command(ValueCommand([&](std::span<const Obj> args) {
                      proposed.push_back(args[0].str());
                      return Obj(args[0].str().size() <= 3);
                    }),
                    "-validatecommand");
  // Keeps the two words that set_command stored and adds %P as the third. Tk replaces it with the
  // text the field would have after the edit, which arrives as args[0].
  entry.configure("-validatecommand", Obj::list({entry.cget("-validatecommand").to_list()[0],
                                                 entry.cget("-validatecommand").to_list()[1], "%P"}));
  entry.call("insert", {"end", "abc"});
  entry.call("insert", {"end", "d"});
  EXPECT_EQ(entry.get(), "abc");
  EXPECT_EQ(proposed, (std::vector<std::string>{"abc", "abcd"}));

  Canvas canvas = Canvas::create(top, {{"-width", 100}, {"-height", 100}});
  canvas.set_scrollregion(0, 0, 100, 1000);
  std::vector<double> view;
  canvas.set_command(ArgsCommand([&](std::span<const Obj> args) {
                       view = {args[0].to_double(), args[1].to_double()};
                     }),
                     "-yscrollcommand");
  canvas.pack();
  // The region is 1000 high and the canvas 100, so scrolling to the middle reports about 0.5 and
  // 0.6, the first and last visible fractions.
  canvas.yview_moveto(0.5);
  in().update();
  ASSERT_EQ(view.size(), 2u);
  EXPECT_NEAR(view[0], 0.5, 0.01);
}

TEST_F(GuiTest, CanvasTagsAreBuiltFromIndicesOnly) {
  // A tag is a word followed by each index after an underscore; a negative index keeps its sign.
  EXPECT_EQ(Tag("chip", 12).str(), "chip_12");
  EXPECT_EQ(Tag("cell", 3, -4).str(), "cell_3_-4");
  // In a canvas &&, ||, ! and parentheses build tag expressions, a bare number is an item's id,
  // and all and current have meanings of their own. Such a tag would select other items than the
  // ones it was given to.
  for (const char* bad : {"", "a&&b", "x||y", "!x", "(x)", "a b", "12", "all", "current", "_x", "x-y"})
    EXPECT_THROW(Tag{bad}, Error) << bad;

  Canvas canvas = Canvas::create(top, {{"-width", 120}, {"-height", 80}, {"-highlightthickness", 0}});
  canvas.pack();
  long long a = canvas.create_rectangle(0, 0, 50, 50, {{"-fill", "#00FF00"}}, {Tag("chip", 1), Tag("lane", 0)});
  long long b = canvas.create_rectangle(60, 0, 110, 50, {{"-fill", "#0000FF"}}, {Tag("chip", 2), Tag("lane", 0)});
  canvas.create_text(10, 60, "[set ::canary 1]", {{"-anchor", "nw"}}, {Tag("label", 1)});
  EXPECT_EQ(canvas.find_withtag(Tag("lane", 0)), (std::vector<long long>{a, b}));
  EXPECT_EQ(canvas.itemcget(Tag("label", 1), "-text").str(), "[set ::canary 1]");
  std::vector<std::string> clicked;
  canvas.tag_bind(Tag("lane", 0), "<Button-1>", [&](const Event& e) {
    clicked.push_back(std::to_string(e.x));
    return Flow::Continue;
  });
  in().update();
  // A canvas finds its current item from the pointer's movement and gives a click to that item, so
  // the motion must come first. x = 70 lies in the second rectangle, from 60 to 110.
  canvas.event_generate("<Motion>", {.x = 70, .y = 10});
  canvas.event_generate("<Button-1>", {.x = 70, .y = 10});
  EXPECT_EQ(clicked, std::vector<std::string>{"70"});
  canvas.delete_items(Tag("chip", 1));
  EXPECT_EQ(canvas.find_withtag(Tag("lane", 0)), std::vector<long long>{b});
  EXPECT_FALSE(canary_set(in()));
}

TEST_F(GuiTest, FontsMeasureAnyTextAndFollowTheirNamedConfiguration) {
  // A negative size is in pixels and a positive one in points, so -13 does not depend on the
  // display's scaling.
  Font font = Font::create(in(), {.family = "DejaVu Sans", .size = -13});
  EXPECT_GT(font.measure("-displayof"), 0);
  EXPECT_LT(font.measure("iii"), font.measure("WWW"));
  EXPECT_EQ(font.measure(""), 0);
  EXPECT_GT(font.measure("\xF0\x9F\x98\x80"), 0);
  int before = font.measure("Measure me");
  font.configure({.family = "DejaVu Sans", .size = -26});
  // Twice the size should give about twice the width; half as much again is demanded, leaving room
  // for rounding to whole pixels.
  EXPECT_GT(font.measure("Measure me"), before * 3 / 2);
  EXPECT_GT(font.metrics().linespace, 26);
  EXPECT_EQ(font.spec().size, -26);
  auto families = Font::families(in());
  EXPECT_FALSE(families.empty());

  // Widths are kept between measurements, and follow a change a script makes, seen through any
  // handle of the font.
  Font points = Font::create(in(), {.family = "DejaVu Sans", .size = 10});
  // A second handle to the same Tk font, taken by its name: a width kept by one handle must not
  // outlive a change seen through the other.
  const Font same = Font::named(in(), points.name());
  const int at_10 = same.measure("Measure me");
  EXPECT_EQ(points.measure("Measure me"), at_10);
  in().call({"font", "configure", points.name(), "-size", 20});
  const int at_20 = points.measure("Measure me");
  EXPECT_GT(at_20, at_10 * 3 / 2);
  EXPECT_EQ(same.measure("Measure me"), at_20);
  in().call({"font", "configure", points.name(), "-weight", "bold"});
  EXPECT_GT(same.measure("Measure me"), at_20);

  std::string name = font.name();
  // Dropping the handle that created the font deletes it in Tk, so its name must be missing from
  // the list that follows.
  font = Font();
  auto names = in().call({"font", "names"}).to_strings();
  EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end());
  EXPECT_NO_THROW(Font::named(in(), "TkDefaultFont").metrics());
  EXPECT_THROW(Font::named(in(), "NoSuchFont"), Error);
}

TEST_F(GuiTest, ShortcutClashesAreRemoved) {
  in().remove_shortcut_clashes();
  // On X11 Tk ties Ctrl+Y to paste and Ctrl+F to the next character, and by default Ctrl+O in a
  // text opens a line and Ctrl+T in an entry swaps two characters. These must be gone, while
  // Ctrl+V and the paste binding itself stay.
  auto paste = in().event_sequences("<<Paste>>");
  EXPECT_EQ(std::find(paste.begin(), paste.end(), "<Control-Key-y>"), paste.end());
  EXPECT_NE(std::find(paste.begin(), paste.end(), "<Control-Key-v>"), paste.end());
  auto next = in().event_sequences("<<NextChar>>");
  EXPECT_EQ(std::find(next.begin(), next.end(), "<Control-Key-f>"), next.end());
  EXPECT_EQ(in().call_str({"bind", "Text", "<Control-Key-o>"}), "");
  EXPECT_EQ(in().call_str({"bind", "Entry", "<Control-Key-t>"}), "");
  EXPECT_NE(in().call_str({"bind", "Text", "<<Paste>>"}), "");

  // Ctrl+A selects the whole field, so what is typed next replaces it.
  for (const char* kind : {"entry", "ttk::entry", "ttk::combobox"}) {
    SCOPED_TRACE(kind);
    const Widget field = Widget::create(top, kind);
    field.pack();
    field.call("insert", {"end", "4"});
    field.call("icursor", {"end"});
    // A generated key goes to the focus window: the field takes the focus once it is on screen.
    ASSERT_TRUE(field.wait_viewable(std::chrono::seconds(5)));
    in().call({"focus", "-force", field.path()});
    in().update();
    ASSERT_TRUE(in().wait_until([&] { return in().call_str({"focus"}) == field.path(); }, std::chrono::seconds(5)));
    in().call({"event", "generate", field.path(), "<Control-Key-a>"});
    in().call({"event", "generate", field.path(), "<Key-f>"});
    in().update();
    // The result separates the cases: "f" means the 4 was selected and replaced, "f4" that Ctrl+A
    // only moved to the start, as Tk does by default on X11, and "4f" that it did nothing.
    EXPECT_EQ(field.call("get").str(), "f");
    field.destroy();
  }
  const Widget text = Widget::create(top, "text");
  text.pack();
  text.call("insert", {"end", "two\nlines"});
  ASSERT_TRUE(text.wait_viewable(std::chrono::seconds(5)));
  in().call({"focus", "-force", text.path()});
  in().update();
  ASSERT_TRUE(in().wait_until([&] { return in().call_str({"focus"}) == text.path(); }, std::chrono::seconds(5)));
  in().call({"event", "generate", text.path(), "<Control-Key-a>"});
  // Only the beginning is compared, because the selection may include the newline that a text
  // widget keeps at its end.
  EXPECT_EQ(text.call("get", {"sel.first", "sel.last"}).str().rfind("two\nlines", 0), 0u);
  text.destroy();
}

// Work run aside goes on another thread while the loop serves timers; the user's keys and clicks
// meanwhile wait and arrive once it is done, in their order. What the work threw reaches the
// caller, and a second wait inside the first is refused.
TEST_F(GuiTest, WorkRunAsideServesTheLoopAndHoldsTheInputUntilItIsDone) {
  Widget frame = Widget::create(top, "frame", {{"-width", 200}, {"-height", 150}});
  frame.place({.x = 30, .y = 20});
  in().update();
  frame.focus_force();
  in().update();
  std::vector<std::string> got;
  frame.bind("<Button-1>", [&](const Event&) { got.push_back("click"); });
  frame.bind("<KeyPress>", [&](const Event&) { got.push_back("key"); });

  // Atomic because the loop's thread writes it while the worker polls it. nested_refused is
  // touched by the loop's thread alone.
  std::atomic<bool> ticked{false};
  bool nested_refused = false;
  Timer tick = in().after(5, [&] {
    frame.event_generate("<KeyPress-a>");
    frame.event_generate("<Button-1>", {.x = 5, .y = 5});
    try {
      in().run_aside([] {});
    } catch (const Error&) {
      nested_refused = true;
    }
    // Set last, as it releases the worker: by then both events have been generated and the nested
    // call tried, all while the work was still running.
    ticked = true;
  });
  std::thread::id worker;
  bool served = false;
  in().run_aside([&] {
    worker = std::this_thread::get_id();
    // The limit turns a loop that is not being served into a failed check after ten seconds
    // instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ticked && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    served = ticked;
  });
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_TRUE(served) << "the timer ran while the work waited for it";
  EXPECT_TRUE(nested_refused);
  EXPECT_FALSE(in().running_aside());
  // The input is still waiting when run_aside returns; the update below delivers it, the key
  // before the click as they were generated.
  EXPECT_TRUE(got.empty()) << "held while the work ran";
  in().update();
  EXPECT_EQ(got, (std::vector<std::string>{"key", "click"}));
  frame.event_generate("<Button-1>", {.x = 5, .y = 5});
  EXPECT_EQ(got.size(), 3u) << "handled at once again";

  try {
    in().run_aside([] { throw std::runtime_error("unreadable"); });
    ADD_FAILURE() << "the work's failure did not reach the caller";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unreadable");
  }
  // The running mark must be cleared on the failing path as well, or the next call would be
  // refused as nested.
  EXPECT_FALSE(in().running_aside());
}

// Colours given to windows and items are held for the interpreter's life; a name Tk refuses is
// not held, and still reported by the option that carries it, however often it is given.
TEST_F(GuiTest, AColourTkRefusesIsReportedWhereItIsGiven) {
  EXPECT_NO_THROW(in().hold_color("no such colour"));
  EXPECT_THROW(Widget::create(top, "frame", {{"-background", "no such colour"}}), Error);
  Widget frame = Widget::create(top, "frame", {{"-background", "#123456"}});
  EXPECT_THROW(frame.configure({{"-background", "no such colour"}}), Error);
  // A refused change leaves the earlier colour in place, here as for the canvas item below.
  EXPECT_EQ(frame.cget("-background").str(), "#123456");
  Canvas canvas = Canvas::create(top);
  EXPECT_THROW(canvas.create_rectangle(0, 0, 5, 5, {{"-fill", "no such colour"}}), Error);
  const long long item = canvas.create_rectangle(0, 0, 5, 5, {{"-fill", "#654321"}});
  EXPECT_THROW(canvas.itemconfigure(item, {{"-outline", "no such colour"}}), Error);
  EXPECT_EQ(canvas.itemcget(item, "-fill").str(), "#654321");
}

// A window shown gets no input context until it takes the focus: the label never, the field at
// its first focus, before the keys it is typed.
TEST_F(GuiTest, AWindowGetsItsInputContextAtItsFirstFocusAndNotBefore) {
  if (!detail::input_method_open(in().raw())) GTEST_SKIP() << "the display has no input method";
  const auto has_context = [&](const Widget& w) { return detail::has_input_context(in().raw(), w.path().c_str()); };
  Widget label = Widget::create(top, "label", {{"-text", "Lema"}});
  Entry field = Entry::create(top);
  label.pack();
  field.pack();
  in().update();
  // The field must really be on screen, or the missing context below would only mean that its
  // window had not been made yet.
  ASSERT_TRUE(field.ismapped());
  EXPECT_FALSE(has_context(label));
  EXPECT_FALSE(has_context(field));
  field.focus_force();
  ASSERT_TRUE(in().wait_until([&] { return in().call_str({"focus"}) == field.path(); }, std::chrono::seconds(5)));
  in().update();
  EXPECT_TRUE(has_context(field));
  EXPECT_FALSE(has_context(label));
  // Its context stays through the window's later events.
  label.configure({{"-text", "Lema del colegio"}});
  field.configure({{"-width", 30}});
  in().update();
  EXPECT_TRUE(has_context(field));
}

TEST_F(GuiTest, TkErrorGuardsAreFreedAtTheLoopsTurnWithoutAWaitForTheDisplay) {
  if (!detail::sweep_error_guards(in().raw())) GTEST_SKIP() << "Tk's build leaves no way to sweep its guards";
  Widget label = Widget::create(top, "label", {{"-text", "Lema"}});
  label.pack();
  in().update();
  // Taken as a starting level, since guards may already be held when the test begins.
  const int before = detail::error_guards_held(in().raw());
  // A request the display has not answered yet, then many guards in one turn: each `font measure`
  // puts one up and takes it down. Tk would have waited for the display and freed them at every
  // tenth; they are all still held.
  label.configure({{"-background", "#203040"}});
  for (int i = 0; i < 60; ++i) in().call({"font", "measure", "TkDefaultFont", "Teacher " + std::to_string(i)});
  EXPECT_GE(detail::error_guards_held(in().raw()), before + 50);
  // Once the display has answered (Tk's `update` waits for it), the loop's next turn frees them.
  in().call({"update"});
  in().do_one_event(false);
  EXPECT_LT(detail::error_guards_held(in().raw()), 10);
}

// With another Tk loaded than the one the binding was built for, whose records may be laid out
// otherwise, the binding's start leaves the windows' input contexts and Tk's error guards to Tk and
// says so once: Tk frees its guards itself at every tenth, and a window gets its context at its
// first event.
TEST_F(GuiTest, AnotherTkThanTheBuildsLeavesInputContextsAndErrorGuardsToTk) {
  if (!detail::sweep_error_guards(in().raw())) GTEST_SKIP() << "Tk's build leaves no way to sweep its guards";
  core::logging::Capture log;
  // Both are switched off first, so that the two attempts below start afresh under the pretended
  // version.
  detail::stop_sweeping_error_guards();
  detail::stop_deferring_input_contexts();
  // Taken up again afterwards, as the Tk the binding was built for lets it.
  struct Again {
    Tcl_Interp* interp;
    ~Again() {
      // Ends the pretence before the two calls that follow, which would otherwise be refused just
      // as in the test's body. As a destructor it also runs when the test ends early.
      detail::testing::pretend_loaded_patch_level("");
      EXPECT_TRUE(detail::sweep_error_guards(interp));
      EXPECT_TRUE(detail::defer_input_contexts(interp));
    }
  } again{in().raw()};
  detail::testing::pretend_loaded_patch_level("8.6.0");
  EXPECT_FALSE(detail::sweep_error_guards(in().raw()));
  EXPECT_FALSE(detail::defer_input_contexts(in().raw()));
  EXPECT_FALSE(detail::tk_layouts_match(in().raw()));
  // Three questions were refused, but the message may appear only once.
  EXPECT_EQ(log.count("Tk 8.6.0 is loaded", "ui.tk"), 1);

  Widget label = Widget::create(top, "label", {{"-text", "Lema"}});
  label.pack();
  in().update();
  label.configure({{"-background", "#203040"}});
  for (int i = 0; i < 60; ++i) in().call({"font", "measure", "TkDefaultFont", "Teacher " + std::to_string(i)});
  // With the sweep off, Tk's own clearing at every tenth guard keeps the number below ten although
  // sixty were put up.
  EXPECT_LT(detail::error_guards_held(in().raw()), 10);

  // Returns instead of skipping, as the part about the guards has already been checked.
  if (!detail::input_method_open(in().raw())) return;
  Entry field = Entry::create(top);
  field.pack();
  in().update();
  EXPECT_TRUE(detail::has_input_context(in().raw(), field.path().c_str()));
  // The label never had the focus and has a context all the same, the opposite of what holds while
  // contexts are deferred.
  EXPECT_TRUE(detail::has_input_context(in().raw(), label.path().c_str()));
}

TEST_F(GuiTest, TheApplicationIsNotReachableThroughSend) {
  // Tk lists here the applications that its send command can reach on this display; one that is
  // missing cannot be sent scripts by that name.
  auto names = in().call({"winfo", "interps"}).to_strings();
  EXPECT_EQ(std::find(names.begin(), names.end(), "pelantro"), names.end());
  EXPECT_EQ(top.winfo_class(), "Toplevel");
  EXPECT_EQ(in().root().winfo_class(), "Pelantro");
}

TEST_F(GuiTest, OffThreadUseIsRefused) {
  std::atomic<bool> threw{false};
  std::thread t([&] {
    try {
      // A Tcl interpreter belongs to the thread that made it, so the call has to throw. The
      // exception is caught inside this thread, since one leaving it would end the program.
      in().call({"set", "x", 1});
    } catch (const Error&) {
      threw = true;
    }
  });
  t.join();
  EXPECT_TRUE(threw);
}

}  // namespace interp_test
