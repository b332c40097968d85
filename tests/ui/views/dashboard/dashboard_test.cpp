// The dashboard on a display: first against a fake main window (redraw and stale rule, the step
// cards under a solver run, the health and free-periods rows, the activity panel, the height fit,
// the wrap handlers), then in the real main window with screenshots in build/test-artifacts/
// (dashboard_empty.png, dashboard_advanced.png, dashboard_basic.png).
#include "ui/views/dashboard/dashboard.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

#include "core/base/numbers.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/language_switch.hpp"
#include "core/samples/demos.hpp"
#include "core/solver/solver.hpp"
#include "core/solver/timetable_view.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/palette.hpp"
#include "ui/look/relayout.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/views/dashboard/demos_panel.hpp"
#include "ui/views/dashboard/kpi_card.hpp"
#include "ui/widgets/donut_chart.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/step_card.hpp"

namespace dashboard_test {

namespace tk = ui::tk;
namespace pj = core::project;
using core::i18n::t;
using core::i18n::tn;
using core::image::Pixel;
using gui_test::descendants;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::palette::TOKENS;
using ui::solver_controller::Progress;
using ui::views::DashboardView;

// Tk's "winfo manager" gives the name of the geometry manager that holds the widget, such as
// "pack", and an empty string for a widget that exists but is not laid out. The tests use the
// empty answer to tell a hidden widget from a shown one.
std::string manager(const tk::Widget& w) { return w.interp().call({"winfo", "manager", w.path()}).str(); }

// The console's message keys in the order they were written. Comparing keys rather than drawn
// lines keeps the checks free of the language in use.
std::vector<std::string> console_keys(DashboardView& view) {
  std::vector<std::string> keys;
  for (const auto& entry : view.log().model().entries()) keys.push_back(entry.key);
  return keys;
}

// The labels under `w` with exactly this text.
std::vector<tk::Widget> labels_with(const tk::Widget& w, const std::string& text) {
  std::vector<tk::Widget> out;
  // The text is compared as drawn, so callers pass it through t() in the language on screen. A
  // label that was shortened or given line breaks does not match.
  for (const auto& label : descendants(w, "Label"))
    if (label.cget_str("-text") == text) out.push_back(label);
  return out;
}

// Sends a button press at (2, 2), just inside the widget's corner, with no release. The update
// then runs whatever the handler left queued, so the caller sees the finished redraw; the widget
// itself may be gone by then.
void click(const tk::Widget& w) {
  w.event_generate("<ButtonPress-1>", {.x = 2, .y = 2});
  w.interp().update();
}

// Counts the offers and accepts them, so a test can tell one click that reached the guide from
// none or two.
struct FakeGuide : ui::views::GuideOffer {
  int offers = 0;
  bool offer() override {
    ++offers;
    return true;
  }
};

// The main window as the dashboard sees it; every action is recorded as one line of text.
class FakeHost : public ui::views::DashboardDelegate {
 public:
  // Keeps a reference, so the project has to outlive the host; the fixture declares the project
  // first for this reason.
  explicit FakeHost(pj::Project& project) : project_(project) {}

  // Empty means that no tab has been selected yet, a state in which the dashboard redraws at once.
  // A name other than the dashboard's makes it put the redraw off and mark itself stale.
  std::optional<std::string> tab;
  bool unseen = false, stopping = false, trial = false;
  // Null until a test sets it, so guide() can answer "no guide yet" first and a real one later,
  // with the dashboard already built.
  FakeGuide* the_guide = nullptr;
  std::vector<std::string> calls;
  std::vector<LogListener> logs;
  std::vector<ProgressListener> progresses;
  // Runs after each recorded action, as the window's own reaction to it.
  std::function<void()> after_call;

  // The line is stored before after_call runs. The reaction may open a project or redraw the
  // screen, which destroys the widget whose callback is still running, and the action is on record
  // all the same.
  void record(std::string call) {
    calls.push_back(std::move(call));
    if (after_call) after_call();
  }

  // Plays the solver's part: it builds an event with the three fields set here and hands it to the
  // listeners in the order they registered, on the calling thread. The console therefore has its
  // line, if it writes one, when this returns.
  void send_log(const std::string& key, const core::Params& params = {}) {
    core::solver::SolverEvent event;
    event.kind = "log";
    event.key = key;
    event.params = params;
    for (auto& listener : logs) listener(event);
  }
  // A value is a step of the run; nullopt tells the listeners that the run is over. The project's
  // own solving flag is separate and is not touched here.
  void send_progress(const std::optional<Progress>& progress) {
    for (auto& listener : progresses) listener(progress);
  }

  std::optional<std::string> current_tab() const override { return tab; }
  // An empty string means that nothing stands in the way; any other text is the reason shown as
  // the tooltip of a disabled card.
  std::string needs_file_reason() const override { return project_.is_open() ? "" : t("app.needs_file"); }
  // The order of the tests matters. data() is dereferenced after is_open() has been checked, and
  // errors come before the lack of lessons, so a file with both faults reports its errors.
  std::string solver_blocked_reason() const override {
    if (!project_.is_open()) return t("app.needs_file");
    if (project_.error_count() > 0) return tn("solver_ui.blocked_errors", project_.error_count());
    if (project_.data()->lessons.empty()) return t("solver_ui.blocked_empty");
    return {};
  }
  bool result_unseen() const override { return unseen; }
  void run_solver() override { record("run_solver"); }
  void stop_solver() override { record("stop_solver"); }
  void select_tab(const std::string& name) override { record("select_tab " + name); }
  void show_shelf() override { record("show_shelf"); }
  void show_import_audit() override { record("show_import_audit"); }
  void show_in_matrix(const std::string& view, const std::string& key, const std::string& day,
                      const std::string& period_id) override {
    record("show_in_matrix " + view + " " + key + " " + day + " " + period_id);
  }
  void show_entity(const std::string& subtab, const std::string& id) override {
    record("show_entity " + subtab + " " + id);
  }
  void open_dialog() override { record("open_dialog"); }
  void new_timetable() override { record("new_timetable"); }
  void open_demo(const std::string& demo) override { record("open_demo " + demo); }
  ui::views::GuideOffer* guide() override { return the_guide; }
  // Keeps both callbacks for send_log() and send_progress(). They belong to the view that
  // registered them, so a test sends nothing after the view is gone.
  void listen_solver(LogListener on_log, ProgressListener on_progress) override {
    logs.push_back(std::move(on_log));
    progresses.push_back(std::move(on_progress));
  }
  bool solver_stopping() const override { return stopping; }
  bool solver_trial() const override { return trial; }

 private:
  pj::Project& project_;
};

// Puts a DashboardView in a bare toplevel with a real project and the fake host. Tests change the
// project directly, speak for the solver through the host, and read the result from the widgets
// and from the view's own counters of redraws, fits and readings.
class Dashboard : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure or a skip inside the base SetUp() leaves only that function, so it has to be
    // tested here before in() and top are used.
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    top.set_geometry("1366x820+0+0");
    // The view is built after the look and the language are set, because its first draw already
    // uses both. It is then packed to fill the window, so the window's geometry decides the view's
    // width and height.
    view = tk::make<DashboardView>(top, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    in().update();
  }
  void TearDown() override {
    // The view goes first, while the interpreter and the window that hold its widgets are still
    // up.
    view.reset();
    GuiTest::TearDown();
  }

  // Lets Tk lay the screen out and runs the fits that it asked for.
  void settle() {
    // The first update delivers the size changes, and these ask for the fits. Flushing runs the
    // waiting fits now instead of after their delay, and the last update lays out what they
    // changed. Without the first update there might be nothing to flush.
    in().update();
    view->fit_runner().flush();
    view->activity_runner().flush();
    view->warnings_runner().flush();
    in().update();
  }

  // A whole run on the test's own thread: audit, solving flag on, solution applied, flag off. The
  // host sends no progress, so the solve card does not pass through its running state here.
  void solve_basic() {
    project.open_demo("basic", "en");
    project.audit_before_solve();
    project.begin_solve();
    project.apply_solution(
        core::solver::solve(*project.data(), core::solver::SolverConfig::for_mode("fast", project.next_seed())));
    project.end_solve();
    in().update();
  }

  // The order of these members is a rule. The environment variables point into the temporary
  // folder before the project is built, and the project exists before the host that refers to it.
  // Destruction runs the other way round, so the folder is removed last.
  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  pj::Project project;
  FakeHost host{project};
  std::shared_ptr<DashboardView> view;
};

// Checks the screen before any file is open: dashes for the figures, one card that can be used,
// and the empty state's buttons. It ends by opening a project from inside a button's own callback.
TEST_F(Dashboard, WithoutProjectShowsNoFiguresAndLeadsToAFile) {
  const std::string dash = t("dashboard.kpi.none");
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ui::widgets::elided::full_text(view->kpi(i).value_label), dash) << i;
    EXPECT_EQ(view->kpi(i).caption(), t("dashboard.kpi.no_file")) << i;
    // With no figure there is nothing to measure, so the bar is not laid out at all, rather than
    // drawn at zero.
    EXPECT_EQ(manager(view->kpi(i).bar), "") << i;
  }
  auto& load = view->action_card("load");
  auto& review = view->action_card("review");
  auto& solve = view->action_card("solve");
  EXPECT_TRUE(load.enabled());
  EXPECT_EQ(load.state(), "primary");
  EXPECT_EQ(ui::widgets::elided::full_text(load.title_label), t("dashboard.steps.load"));
  EXPECT_FALSE(review.enabled());
  EXPECT_EQ(review.tooltip_text(), t("app.needs_file"));
  EXPECT_FALSE(solve.enabled());
  EXPECT_EQ(solve.state(), "pending");  // waits for a file: not filled as ready
  EXPECT_EQ(ui::widgets::elided::full_text(solve.subtitle_label), t("dashboard.steps.pending"));
  EXPECT_FALSE(solve.link_shown());
  // The link under the card and the card itself are two separate actions. The expected list fixes
  // which is which: the link starts a new timetable and the card opens the file dialog.
  load.invoke_link();
  load.invoke();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"new_timetable", "open_dialog"}));

  // Health without a timetable: no figures, border dots, no list head.
  EXPECT_EQ(view->conflict_value().cget_str("-text"), dash);
  EXPECT_EQ(view->soft_dot().itemcget(tk::Tag("dot"), "-fill").str(), TOKENS.border);
  EXPECT_EQ(manager(view->warn_head()), "");
  EXPECT_TRUE(view->warnings_frame().children().empty());

  // The empty state: the guide link works once the window has a guide, looked up at the click.
  const auto buttons = descendants(view->activity_frame(), "TButton");
  // The buttons are then told apart by their text, so their order in the frame may change without
  // breaking the test. The check for null below catches a text that matched none.
  ASSERT_EQ(buttons.size(), 3u);
  tk::Widget guide, open, create;
  for (const auto& b : buttons) {
    const std::string text = b.cget_str("-text");
    if (text == t("dashboard.empty.guide")) guide = b;
    if (text == t("dashboard.empty.open")) open = b;
    if (text == t("dashboard.empty.new")) create = b;
  }
  ASSERT_FALSE(guide.is_null() || open.is_null() || create.is_null());
  host.calls.clear();
  // The host has no guide at this point, so the click must do nothing: no crash on the null
  // pointer and no other action in its place.
  guide.call("invoke");
  EXPECT_TRUE(host.calls.empty());
  FakeGuide offered;
  host.the_guide = &offered;
  guide.call("invoke");
  open.call("invoke");
  create.call("invoke");
  EXPECT_EQ(offered.offers, 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"open_dialog", "new_timetable"}));

  // The button whose project opening redraws the panel away under it.
  host.after_call = [&] { project.open_demo("basic", "en"); };
  // invoke calls open_dialog() on the host, which opens the demo before it returns. The panel is
  // thus redrawn while the button's command is still on the stack, and the command must not use
  // the button afterwards.
  open.call("invoke");
  host.after_call = nullptr;
  in().update();
  EXPECT_FALSE(open.exists());
  EXPECT_TRUE(descendants(view->activity_frame(), "TButton").empty());
  EXPECT_EQ(ui::widgets::elided::full_text(view->action_card("load").title_label), t("dashboard.steps.loaded"));
}

// Follows the wrap length of the empty state's hint from the first draw through redraws to two
// narrower windows.
TEST_F(Dashboard, EmptyStateHintStartsAtTheFrameWidthAndFollowsIt) {
  settle();
  const int width = view->activity_frame().width();
  ASSERT_GT(width - 32, 200);
  view->retranslate();
  // update_idletasks runs idle callbacks but does not deliver queued window events. The length
  // checked below therefore has to come from the draw itself, which already knows the frame's
  // width, and not from a later resize event.
  in().update_idletasks();
  auto hints = labels_with(view->activity_frame(), t("dashboard.empty.hint"));
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].pixels(hints[0].cget("-wraplength")), width - 32);
  // A resize of the frame sets it to the frame's width, through one handler however many redraws.
  for (int i = 0; i < 5; ++i) view->retranslate();
  hints = labels_with(view->activity_frame(), t("dashboard.empty.hint"));
  ASSERT_EQ(hints.size(), 1u);
  // Narrower than the hint's one line, inside the frame's padding: the hint wraps within the room
  // it is given, never past it.
  for (const int narrow : {1200, 700}) {
    SCOPED_TRACE(narrow);
    top.set_geometry(std::to_string(narrow) + "x820+0+0");
    settle();
    // Three bounds hold the length: below the frame's width, a label that asks for no more than it
    // is given, and a length at most 40 pixels short of the label. For a label 668 pixels wide, a
    // wrap length under 628 would fail as too narrow.
    const int wrap = hints[0].pixels(hints[0].cget("-wraplength"));
    EXPECT_LT(wrap, view->activity_frame().width());
    EXPECT_LE(hints[0].reqwidth(), hints[0].width());
    EXPECT_GE(wrap + 40, hints[0].width());
  }
}

// Drives wrap_to_width() with made-up resize events, so that the arithmetic can be checked to the
// pixel.
TEST_F(Dashboard, WrapHandlerKeepsLengthBelowMinimumAndIgnoresDeadLabels) {
  // The wrap length leaves out the frame's padding and the label's own border and padding.
  tk::Widget box = tk::Widget::create(top, "frame", {{"-padx", 10}});
  box.place({.x = 0, .y = 0, .width = 200, .height = 20});
  // The frame's real resize event is handled before the labels are bound; otherwise it could set
  // their lengths and spoil the first check.
  in().update();
  tk::Widget label = tk::Widget::create(box, "label", {{"-wraplength", 120}, {"-padx", 0}, {"-bd", 0}});
  tk::Widget other = tk::Widget::create(box, "label", {{"-wraplength", 120}, {"-padx", 3}, {"-bd", 1}});
  ui::views::wrap_to_width(box, label);
  ui::views::wrap_to_width(box, other);
  const auto configure = [&](int width) {
    // The event carries its own width while the frame stays 200 wide. A result that follows the
    // event's number shows that the handler reads the event and not the widget.
    in().call({"event", "generate", box.path(), "<Configure>", "-width", width, "-height", 20});
  };
  // 99 less the frame's padding of 2 x 10 leaves 79, too little to wrap at, so the length set at
  // creation, 120, stays.
  configure(99);
  EXPECT_EQ(label.pixels(label.cget("-wraplength")), 120);
  // For the first label 300 - 20 = 280. The second also loses its own padding of 2 x 3 and border
  // of 2 x 1, so 280 - 8 = 272.
  configure(300);
  EXPECT_EQ(label.pixels(label.cget("-wraplength")), 280);
  EXPECT_EQ(other.pixels(other.cget("-wraplength")), 272);
  // The destroyed label is still on the container's list of labels to serve. The next event must
  // pass over it and still reach the living one: 250 - 20 = 230.
  other.destroy();
  configure(250);
  EXPECT_EQ(label.pixels(label.cget("-wraplength")), 230);
  // One binding on the container, not one per label.
  EXPECT_EQ(in().call({"bind", box.path(), "<Configure>"}).str().find('\n'), std::string::npos);
}

// The console and the drawn cards follow different rules: lines are written at once even behind
// another tab, while the redraw waits for on_show().
TEST_F(Dashboard, ChangesBehindAnotherTabWriteLinesAndRedrawOnceWhenShown) {
  host.tab = "matrix";
  const int before = view->redraws();
  project.open_demo("advanced", "en");
  in().update();
  EXPECT_EQ(view->redraws(), before);
  EXPECT_TRUE(view->stale());
  EXPECT_EQ(console_keys(*view), (std::vector<std::string>{"log.active_demo", "log.audit_summary", "log.blocks_placed"}));
  view->on_show();
  EXPECT_EQ(view->redraws(), before + 1);
  // The first on_show() cleared the stale mark, so showing the screen again with nothing changed
  // costs no redraw.
  view->on_show();
  EXPECT_EQ(view->redraws(), before + 1);
  // Before any tab is selected a change redraws at once; closing empties the console.
  host.tab.reset();
  project.close();
  EXPECT_EQ(view->redraws(), before + 2);
  EXPECT_EQ(view->log().entry_count(), 0u);
  EXPECT_FALSE(view->stale());
}

// Takes the solve card through a whole run in the order in which the controller reports it:
// progress, stop request, log lines, result, cleared flag, end of progress, and last the mark for
// an unseen result.
TEST_F(Dashboard, SolverRunShowsOnTheSolveCardAndEndsInTheControllersOrder) {
  project.open_demo("basic", "en");
  project.audit_before_solve();
  in().update();
  auto& solve = view->action_card("solve");
  // 10 of 40 is a quarter, given again as 0.25; the card's title must show it as 25 percent.
  const Progress quarter{"construct", 10, 40, 0.0, 0.25, 1, 1};

  // A test run's progress changes nothing; nor does an end while nothing runs.
  host.trial = true;
  host.send_progress(quarter);
  host.send_progress(std::nullopt);
  EXPECT_FALSE(solve.running());
  host.trial = false;

  project.begin_solve();
  EXPECT_FALSE(view->action_card("load").enabled());
  EXPECT_EQ(view->action_card("load").tooltip_text(), t("app.busy_generating"));
  EXPECT_FALSE(view->demos().enabled());
  host.send_progress(quarter);
  EXPECT_TRUE(solve.running());
  EXPECT_EQ(ui::widgets::elided::full_text(solve.title_label), t("dashboard.steps.generating", {{"percent", 25}}));
  EXPECT_TRUE(solve.stop_button.instate("!disabled"));
  // Pressing stop passes the request to the host and no more. The card shows "stopping" once
  // solver_stopping() answers true and the next progress arrives, which is why the same progress
  // is sent again below.
  solve.stop_button.call("invoke");
  EXPECT_EQ(host.calls.back(), "stop_solver");
  host.stopping = true;
  host.send_progress(quarter);
  EXPECT_EQ(ui::widgets::elided::full_text(solve.subtitle_label), t("solver_ui.stopping"));
  EXPECT_TRUE(solve.stop_button.instate("disabled"));
  host.stopping = false;

  // Two solver lines with different fates: the console leaves out attempt_kept and writes run_info
  // once, as the counts at the end of the test check.
  host.send_log("solver.log.attempt_kept", {{"attempt", 1}});
  host.send_log("solver.log.run_info", {{"mode", "fast"}, {"seed", 7}, {"attempt", 1}, {"attempts", 1}, {"fingerprint", "x"}});
  // The result applied and the solving flag cleared: the card keeps showing the run.
  project.apply_solution(core::solver::solve(*project.data(), core::solver::SolverConfig::for_mode("fast", 7)));
  project.end_solve();
  EXPECT_TRUE(solve.running());
  EXPECT_EQ(ui::widgets::elided::full_text(solve.title_label), t("dashboard.steps.generating", {{"percent", 25}}));
  host.send_progress(std::nullopt);
  EXPECT_FALSE(solve.running());
  EXPECT_EQ(ui::widgets::elided::full_text(solve.title_label), t("dashboard.steps.generated"));
  EXPECT_TRUE(view->demos().enabled());
  host.unseen = true;  // the controller's done callbacks: the window marks the result unseen
  // The host's flag is a plain value that notifies nobody, so a redraw is asked for by hand to
  // make the card read it.
  view->retranslate();
  EXPECT_EQ(ui::widgets::elided::full_text(solve.title_label), t("dashboard.steps.see_matrix"));
  solve.invoke();
  EXPECT_EQ(host.calls.back(), "select_tab matrix");

  const auto keys = console_keys(*view);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "solver.log.attempt_kept"), 0);
  ASSERT_EQ(std::count(keys.begin(), keys.end(), "solver.log.run_info"), 1);
  // run_info was sent before the solution was applied, and the quality line follows from applying
  // it. The console must keep that order.
  EXPECT_LT(std::find(keys.begin(), keys.end(), "solver.log.run_info") - keys.begin(),
            std::find(keys.begin(), keys.end(), "log.quality_score") - keys.begin());
}

// A run's start changes only the solving state: the cards and the demos show it without a full
// redraw. Its end is one change of the project, then the controller clears the progress and the
// window marks the result unseen: the three share one reading of the project, and what they draw is
// what a fresh reading gives. The next idle turn drops the reading.
TEST_F(Dashboard, ARunRedrawsAndReadsTheProjectOnlyAsOftenAsItChanges) {
  project.open_demo("basic", "en");
  project.audit_before_solve();
  in().update();
  const int redraws = view->redraws();
  project.begin_solve();
  EXPECT_EQ(view->redraws(), redraws);
  EXPECT_FALSE(view->action_card("load").enabled());
  EXPECT_EQ(view->action_card("load").tooltip_text(), t("app.busy_generating"));
  EXPECT_FALSE(view->action_card("solve").enabled());
  EXPECT_FALSE(view->demos().enabled());
  host.send_progress(Progress{"construct", 10, 40, 0.0, 0.25, 1, 1});
  // An idle turn drops any reading of the project still held, so the count taken next starts from
  // nothing kept.
  in().update();
  const int before = view->views_read();
  // The last argument closes the run within the same change: no end_solve() follows, yet the load
  // card and the demos are enabled again below. That is how one redraw is enough for the result
  // and the end of the run.
  project.apply_solution(core::solver::solve(*project.data(), core::solver::SolverConfig::for_mode("fast", 7)), nullptr,
                         true);
  host.send_progress(std::nullopt);
  host.unseen = true;
  view->refresh_steps();
  // The applied solution, the end of progress and refresh_steps() all came without an idle turn
  // between them, so one reading served the three of them.
  EXPECT_EQ(view->views_read(), before + 1);
  auto& solve = view->action_card("solve");
  EXPECT_FALSE(solve.running());
  EXPECT_EQ(ui::widgets::elided::full_text(solve.title_label), t("dashboard.steps.see_matrix"));
  EXPECT_TRUE(view->action_card("load").enabled());
  EXPECT_TRUE(view->demos().enabled());
  EXPECT_EQ(view->redraws(), redraws + 1);

  // The idle turn drops the shared reading. The next refresh has to read the project again, even
  // though nothing in it changed, which makes the second reading.
  in().update();
  view->refresh_steps();
  EXPECT_EQ(view->views_read(), before + 2);
}

// The audit before a run that finds nothing changed writes the lines a new audit writes, and leaves
// what is drawn as it is.
TEST_F(Dashboard, AnAuditBeforeARunThatChangesNothingLogsAsAnAuditAndRedrawsNothing) {
  solve_basic();
  settle();
  using Line = std::tuple<std::string, std::string, core::Params>;
  // Runs an audit and returns only the lines it added, found by the console's length beforehand.
  // Key, level and parameters are compared, so two audits count as equal when they say the same
  // thing.
  const auto lines_of = [&](const std::function<void()>& audit) {
    const std::size_t from = view->log().model().entries().size();
    audit();
    const auto& entries = view->log().model().entries();
    std::vector<Line> out;
    for (std::size_t i = from; i < entries.size(); ++i) out.emplace_back(entries[i].key, entries[i].level, entries[i].params);
    return out;
  };
  const int redraws = view->redraws();
  // The audit that changes nothing has to come first. rerun_audit() redraws the screen, and the
  // redraw count is checked between the two.
  const std::vector<Line> kept = lines_of([&] { project.audit_before_solve(); });
  EXPECT_EQ(view->redraws(), redraws);
  EXPECT_FALSE(view->stale());
  const std::vector<Line> audited = lines_of([&] { project.rerun_audit(); });
  EXPECT_EQ(view->redraws(), redraws + 1);
  ASSERT_EQ(kept.size(), 3u);  // the audit's summary, the blocks placed and the quality
  EXPECT_EQ(std::get<0>(kept.back()), "log.quality_score");
  EXPECT_EQ(kept, audited);
}

// While a run goes on, the rows its warnings will fill are made blank: no text and no lines show.
// The run's end gives those same rows the warnings, and takes down the ones it does not need.
TEST_F(Dashboard, RowsMadeAheadDuringARunShowNothingAndTakeTheRunsWarnings) {
  project.open_demo("basic", "en");
  project.audit_before_solve();
  settle();
  ASSERT_TRUE(view->warnings_frame().children().empty());
  project.begin_solve();
  // The blank rows are made in the background after the run begins, not within begin_solve(), so
  // the test pumps events for up to five seconds until the first one appears.
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->warnings_frame().children().empty(); }, std::chrono::seconds(5)));
  const auto ahead = descendants(view->warnings_frame(), "Label");
  ASSERT_FALSE(ahead.empty());
  for (const auto& label : ahead) EXPECT_EQ(label.cget_str("-text"), "") << label.path();
  // The lines between rows exist as children too but have no geometry manager yet. Counting packed
  // children therefore gives the number of rows alone.
  int packed = 0;
  for (const auto& child : view->warnings_frame().children()) packed += manager(child) == "pack" ? 1 : 0;
  EXPECT_EQ(packed, view->warning_capacity());  // the rows, none of the lines between them

  project.apply_solution(
      core::solver::solve(*project.data(), core::solver::SolverConfig::for_mode("fast", project.next_seed())), nullptr,
      true);
  settle();
  const auto warnings = core::timetable_view::gap_warnings(*project.state());
  const auto links = labels_with(view->warnings_frame(), t("dashboard.health.resolve"));
  // The list shows as many warnings as fit; with fewer warnings than room, the spare rows are
  // taken down. The smaller of the two numbers covers both cases.
  ASSERT_EQ(links.size(), std::min<std::size_t>(warnings.size(), static_cast<std::size_t>(view->warning_capacity())));
  for (const auto& link : links)
    EXPECT_TRUE(std::any_of(ahead.begin(), ahead.end(), [&](const tk::Widget& w) { return w.path() == link.path(); }))
        << link.path() << " was made at the run's end";
  packed = 0;
  for (const auto& child : view->warnings_frame().children()) packed += manager(child) == "pack" ? 1 : 0;
  // The first row has no line above it, so three rows give 2 x 3 - 1 = 5 packed children. A spare
  // blank row left packed would raise the count.
  EXPECT_EQ(packed, static_cast<int>(2 * links.size() - 1));  // each row with the line above it
  // The rows were made before any warning existed, so the click shows that a reused row was given
  // a working target along with its text.
  click(links.front());
  EXPECT_EQ(host.calls.back().rfind("show_in_matrix ", 0), 0u);
}

// Checks that a row leads to its own warning, even after a redraw and even when the answer to the
// click destroys the row.
TEST_F(Dashboard, HealthRowsEachResolveTheirOwnWarning) {
  solve_basic();
  settle();
  const auto warnings = core::timetable_view::gap_warnings(*project.state());
  ASSERT_GE(warnings.size(), 2u);
  EXPECT_EQ(view->warnings(), warnings);
  // However many rows it holds, the list asks for two rows' height: the page's height stays put.
  EXPECT_EQ(view->warnings_frame().reqheight(), 2 * 46);
  EXPECT_EQ(view->warn_count().cget_str("-text"), tn("dashboard.health.items", static_cast<std::int64_t>(warnings.size())));
  EXPECT_EQ(manager(view->warn_head()), "pack");
  auto links = labels_with(view->warnings_frame(), t("dashboard.health.resolve"));
  ASSERT_EQ(links.size(), static_cast<std::size_t>(std::min<std::int64_t>(view->warning_capacity(), warnings.size())));
  ASSERT_GE(links.size(), 2u);
  // A redraw between building and clicking must not shift the rows' targets.
  view->retranslate();
  in().update();
  // The redraw replaced the rows, so the links are looked up again; the old handles would point at
  // destroyed widgets.
  links = labels_with(view->warnings_frame(), t("dashboard.health.resolve"));
  // The window's answer redraws the dashboard, destroying the clicked row.
  const int redraws = view->redraws();
  host.after_call = [&] { view->retranslate(); };
  // The second row is clicked on purpose: a target that slipped to the first or the last row would
  // show up in the recorded call. The redraw in after_call then destroys this link inside its own
  // handler.
  click(links[1]);
  host.after_call = nullptr;
  EXPECT_EQ(view->redraws(), redraws + 1);
  EXPECT_FALSE(links[1].exists());
  ASSERT_FALSE(host.calls.empty());
  const auto& second = warnings[1];
  // A conflict within a section opens the view by grade, any other kind the view by teacher. The
  // teacher_id field is passed as the key in both cases, so it must not be read as a teacher's id
  // without looking at the kind.
  const std::string view_key = second.kind == "section_conflict" ? "by_grade" : "by_teacher";
  EXPECT_EQ(host.calls.back(), "show_in_matrix " + view_key + " " + second.teacher_id + " " + second.day + " " + second.period_id);

  // The lessons card and the counters follow the warnings.
  std::int64_t conflicts = 0;
  for (const auto& w : warnings) conflicts += w.is_conflict() ? 1 : 0;
  EXPECT_EQ(view->conflict_value().cget_str("-text"), std::to_string(conflicts));
  EXPECT_EQ(view->soft_value().cget_str("-text"), std::to_string(warnings.size() - conflicts));
}

// Rows are reused when one entry is added: the windows stay and the texts move up by one. Only a
// full redraw makes new windows.
TEST_F(Dashboard, ANewActivityEntryMovesTheTextsThroughTheRowsAlreadyDrawn) {
  project.open_demo("basic", "en");
  project.audit_before_solve();
  // Nine entries with different counts are more than the panel holds, so its rows are all in use
  // and any shift of the texts can be seen.
  for (int i = 0; i < 9; ++i) project.note_export(i + 1, 10, "exports");
  in().update();
  settle();
  const auto rows = [&] {
    std::vector<std::string> out;
    for (const auto& child : view->activity_frame().children()) out.push_back(child.path());
    return out;
  };
  // The sentence of an entry is the label in the bold body font, one to a row, so the font picks
  // it out from the row's other labels. full_text() gives the sentence even where the label shows
  // it shortened.
  const auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& label : descendants(view->activity_frame(), "Label"))
      if (label.cget_str("-font") == ui::theme::font("body_bold").name())
        out.push_back(ui::widgets::elided::full_text(label));
    return out;
  };
  // The window paths stand for the rows' identity. Tk keeps a widget's path for as long as it
  // lives, so equal lists before and after mean that the rows were reused.
  const auto drawn = rows();
  const auto shown = texts();
  ASSERT_GE(shown.size(), 2u);
  ASSERT_EQ(static_cast<std::int64_t>(shown.size()), view->activity_capacity());
  project.note_export(9, 10, "exports");
  in().update();
  // The same windows, each showing the entry after the one it showed.
  EXPECT_EQ(rows(), drawn);
  const auto now = texts();
  ASSERT_EQ(now.size(), shown.size());
  // The newest entry is at the bottom. With room for three rows, the counts 7, 8, 9 become 8, 9,
  // 9: the oldest leaves at the top, and the added entry repeats the count of 9.
  EXPECT_TRUE(std::equal(shown.begin() + 1, shown.end(), now.begin()));
  EXPECT_EQ(now.back(), ui::views::dashboard::activity_row(project.activity().back(), ui::views::dashboard::catalogue_texts()).text);
  // The full redraw (a new language, a new look) draws them anew.
  view->retranslate();
  in().update();
  EXPECT_NE(rows(), drawn);
  EXPECT_EQ(texts(), now);
}

// Clearing acts on what the panel shows: the entries present at the click are hidden, and a later
// one appears alone.
TEST_F(Dashboard, ActivityShowsTheNewestRowsAndClearHidesOnlyWhatWasThere) {
  project.open_demo("basic", "en");
  project.audit_before_solve();
  for (int i = 0; i < 3; ++i) project.note_export(1, 1, "exports");
  in().update();
  settle();
  const auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& row : view->activity_frame().children())
      if (row.winfo_class() == "Frame")
        for (const auto& label : descendants(row, "Label"))
          if (label.cget_str("-font") == ui::theme::font("body_bold").name()) out.push_back(label.cget_str("-text"));
    return out;
  };
  const auto shown = texts();
  // That is 92 pixels, the same height that the list of warnings asks for, so the two panels can
  // stand side by side without one stretching the other.
  EXPECT_EQ(view->activity_frame().reqheight(), 2 * 42 + 8);
  ASSERT_EQ(static_cast<std::int64_t>(shown.size()), std::min<std::int64_t>(view->activity_capacity(), project.activity().size()));
  click(view->clear_link());
  EXPECT_EQ(labels_with(view->activity_frame(), t("dashboard.activity.empty")).size(), 1u);
  project.note_export(1, 1, "more");
  in().update();
  // One row and not two: the new entry must not bring back those hidden by the clear.
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0], ui::views::dashboard::activity_row(project.activity().back(), ui::views::dashboard::catalogue_texts()).text);
}

// An entry that names a long file (recovered work) reads whole in its row: its sentence wraps onto
// more lines, a name too wide for a line broken after its marks, and the oldest entries give up
// their rows so that the newest stays in view, in the smallest window and in Spanish.
TEST_F(Dashboard, AnEntryNamingALongFileWrapsWholeAndKeepsTheNewestInView) {
  core::i18n::set_language("es");
  top.set_geometry("1280x680+0+0");
  const auto path = dir.path() / "recuperado_Colegio_con_errores_de_la_jornada_2026-12-28_2240.pelantro.xlsx";
  core::demos::write("basic", "es", path);
  pj::OpenRead read = project.read_for_open(path);
  // The key is replaced between reading and opening, so the first activity entry is the sentence
  // for recovered work, with the long file name in it, and not the one for a file opened in the
  // usual way.
  read.activity_key = "activity.work_recovered";
  project.open(std::move(read));
  project.note_export(1, 1, "exports");
  settle();
  const std::string whole = t("activity.work_recovered", {{"file", path.filename().string()}});
  const tk::Widget frame = view->activity_frame();
  const auto titles = [&] {
    std::vector<tk::Widget> out;
    for (const auto& label : descendants(frame, "Label"))
      if (label.cget_str("-font") == ui::theme::font("body_bold").name()) out.push_back(label);
    return out;
  };
  // Two conditions in one: the label was given at least the size it asks for, so no text is cut,
  // and its whole rectangle lies within the frame on the screen. Both positions are root
  // coordinates, so the depth of nesting does not matter.
  const auto inside = [&](const tk::Widget& label) {
    return label.width() >= label.reqwidth() && label.height() >= label.reqheight() && label.rootx() >= frame.rootx() &&
           label.rootx() + label.width() <= frame.rootx() + frame.width() &&
           label.rooty() + label.height() <= frame.rooty() + frame.height();
  };
  // Wrapping changes the height of a row, which can ask for another fit, so the layout is settled
  // again and again until it holds. The newline in the text shows that the first entry really was
  // broken onto more lines.
  ASSERT_TRUE(gui_test::pump_until([&] {
    settle();
    const auto shown = titles();
    return shown.size() == 2 && shown[0].cget_str("-text").find('\n') != std::string::npos && inside(shown[0]) &&
           inside(shown[1]);
  })) << (titles().empty() ? std::string("no entry") : titles()[0].cget_str("-text"));
  // Every word of the sentence and the file's whole name, on the label's lines.
  const std::string lines = titles()[0].cget_str("-text");
  std::string shown = lines, expected = whole;
  // A break may take the place of a space or fall inside the file name, where there was none. With
  // newlines and spaces removed from both sides, the comparison asks whether every other character
  // is there, in order.
  std::erase(shown, '\n');
  std::erase(shown, ' ');
  std::erase(expected, ' ');
  EXPECT_EQ(shown, expected) << lines;
  // The character looked for is the ellipsis, which would mean that the sentence was shortened
  // instead of wrapped.
  EXPECT_EQ(lines.find("\u2026"), std::string::npos) << lines;
  // More entries than the frame holds with the wrapped one: the newest is the last row, in view.
  for (int i = 0; i < 2 * view->activity_capacity(); ++i) {
    project.note_export(i + 1, 99, "exports");
    settle();
    const auto rows = titles();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(inside(rows.back())) << i << ": " << rows.back().cget_str("-text");
  }
  core::i18n::set_language("en");
}

// Covers the fit by height: the step at which the demos panel turns compact, bursts of resizes, a
// long run of them, and a console folded by hand.
TEST_F(Dashboard, HeightFitsTheDemosPanelAndTheConsole) {
  top.set_geometry("1366x759+0+0");
  settle();
  // The view must be as tall as the window for the step to be tested to the pixel: at 759 the
  // panel is compact, at 760 it is not.
  ASSERT_EQ(view->widget().height(), 759);
  EXPECT_TRUE(view->demos().compact());
  top.set_geometry("1366x760+0+0");
  settle();
  EXPECT_FALSE(view->demos().compact());

  // Ten resizes with no timer run in between make one fit (once the fits that the last one chained
  // have run): one burst, however slowly the machine goes.
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->fit_runner().pending(); }));
  const int fits = view->fits();
  for (int i = 0; i < 10; ++i) {
    top.set_geometry("1366x" + std::to_string(700 + 10 * i) + "+0+0");
    // Window events are handled but timers are held back, so the delayed fit cannot run between
    // two resizes, not even on a slow machine. The count must still be unchanged after the loop.
    in().update_without_timers();
  }
  EXPECT_EQ(view->fits(), fits);
  // Waits for a fit and for an empty queue as well. Looking at the count alone could miss a second
  // fit still on its way, and the next line asks for one in all.
  ASSERT_TRUE(gui_test::pump_until([&] { return view->fits() > fits && !view->fit_runner().pending(); }));
  EXPECT_EQ(view->fits(), fits + 1);

  // A soak of resizes trips no layout loop.
  const std::size_t tripped = ui::relayout::tripped().size();
  for (int i = 0; i < 30; ++i) {
    // The heights climb from 400 to 570 in steps of 17 and then drop back to 400, so the fit meets
    // both slow growth and sudden shrinking.
    top.set_geometry("1366x" + std::to_string(400 + 17 * (i % 11)) + "+0+0");
    // The condition is never true, so this just runs the event loop for 30 milliseconds, timers
    // included, and lets fits start between the resizes.
    gui_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->fit_runner().pending(); }));
  // GoogleTest evaluates the streamed message only when the check fails, so back() is not reached
  // while the list of tripped loops is still empty.
  EXPECT_EQ(ui::relayout::tripped().size(), tripped) << ui::relayout::tripped().back();

  // Folded by hand, the console ignores resizes.
  view->log().toggle_button().call("invoke");
  // Whichever way the button turned it, the state after the click is the one that must hold. The
  // window then becomes very low and very high, which would otherwise call for different console
  // heights.
  const bool folded = view->log().collapsed();
  const int lines = view->log().visible_lines();
  top.set_geometry("1366x420+0+0");
  settle();
  top.set_geometry("1366x1000+0+0");
  settle();
  EXPECT_EQ(view->log().collapsed(), folded);
  EXPECT_EQ(view->log().visible_lines(), lines);
}

// Each redraw registers new Tcl callbacks for its buttons and bindings. A hundred changes of
// language show whether those of the previous draw are released.
TEST_F(Dashboard, LanguageChangesWithoutProjectLeaveNoCallbacksBehind) {
  // The main window redraws every screen after a change of language.
  const auto change_language = [&](int i) {
    core::i18n::set_language(i % 2 ? "en" : "es");
    view->retranslate();
    in().update();
  };
  // The first change is made before counting, so that one-time callbacks are already included. It
  // sets Spanish; odd rounds set English and even ones Spanish, and the last round, 99, ends in
  // English.
  change_language(0);
  settle();
  const std::size_t callbacks = in().callback_count();
  for (int i = 1; i < 100; ++i) change_language(i);
  settle();
  EXPECT_EQ(in().callback_count(), callbacks);
  core::i18n::set_language("en");
}

// ---- in the main window -----------------------------------------------------------------------------

// The school setup screen's routing, recorded.
class SetupRecorder : public ui::app::Screen, public ui::views::SetupTarget {
 public:
  // The frame is made inside the window's content area but not laid out here. The screen has two
  // faces: the window handles it as a Screen, and links into the setup reach it as a SetupTarget.
  explicit SetupRecorder(const tk::Widget& content) : frame_(tk::Widget::create(content, "frame")) {}
  const tk::Widget& frame() const override { return frame_; }
  void select_subtab(const std::string& subtab) override { subtab_ = subtab; }
  std::optional<std::string> current_subtab() const override { return subtab_; }
  // Answers that the entity was found and keeps the request as one string, subtab first, so a test
  // can compare the whole route at once.
  bool select_entity(const std::string& subtab, const std::string& id) override {
    entities.push_back(subtab + " " + id);
    return true;
  }
  std::vector<std::string> entities;

 private:
  tk::Widget frame_;
  std::optional<std::string> subtab_;
};

// Runs the dashboard inside the real application window, with the school setup screen replaced by
// a recorder. Here the host, the file actions and the solver controller are the real ones, and
// drawn pixels can be checked.
class DashboardWindow : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    // Message boxes are answered at once with "cancel", since a modal dialog would wait for a user
    // and hang the test. The responder is shared by the whole program, so TearDown() takes it out
    // again.
    ui::widgets::message::responder = [](const std::string&, const std::string&,
                                         const std::vector<std::string>&) -> std::optional<std::string> { return "cancel"; };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1366x768+0+0");
  }
  void TearDown() override {
    // The application is destroyed before the window it was built in. The window may already be
    // gone at this point, hence the check before destroying it.
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    GuiTest::TearDown();
  }

  // Called by each test rather than by SetUp(). It builds the application with the recording setup
  // screen, waits until the window is on the display, since screenshots and root coordinates need
  // that, and then finds the dashboard among the screens.
  void start() {
    std::map<std::string, ui::app::ScreenFactory, std::less<>> screens;
    screens["school_setup"] = [this](const tk::Widget& content, ui::views::ScreenHost&, std::string_view, std::string_view) {
      auto screen = std::make_unique<SetupRecorder>(content);
      // The application owns the screen through the returned pointer; this one is only a way to
      // look at it. It stays null until the factory runs and is valid for as long as the
      // application keeps the screen.
      setup = screen.get();
      return std::unique_ptr<ui::app::Screen>(std::move(screen));
    };
    app = std::make_unique<ui::app::App>(window, nullptr, std::move(screens));
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
    ASSERT_NE(dashboard, nullptr);
    settle();
  }
  void settle() {
    in().update();
    dashboard->fit_runner().flush();
    dashboard->activity_runner().flush();
    dashboard->warnings_runner().flush();
    in().update();
  }
  // Reads the pixel at (x, y) within a widget from a screenshot of the window. Root coordinates
  // are turned into the picture's own: for a widget at 120 in a window at 100, x = 4 is column 24.
  core::image::Pixel at(const core::image::Rgba& shot, const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - window.rootx() + x, w.rooty() - window.rooty() + y);
  }
  std::filesystem::path artifact(const std::string& name) {
    const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    return dir / name;
  }

  // The variables are set when the fixture is built and the application later, in start(), so its
  // data and settings go into the temporary folder and not into the user's home.
  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  DashboardView* dashboard = nullptr;
  SetupRecorder* setup = nullptr;
};

TEST_F(DashboardWindow, EmptyDashboardColoursPaddingAndColumns) {
  start();
  // The first start in either language: every text of the screen shown whole, or cut with an ellipsis.
  const auto hidden = [&](const tk::Widget& w) {
    // Tells the overflow check to skip the screens behind the current tab. Their labels are not on
    // view, so their sizes say nothing about what a user sees.
    for (const auto& [id, screen] : app->views)
      if (id != app->current_tab() && screen && screen->frame() == w) return true;
    return false;
  };
  // English comes last on purpose: the general screenshot and the checks after the loop are then
  // made in English.
  for (const char* language : {"es", "en"}) {
    app->set_language(language);
    settle();
    tk::capture_png(window, artifact(std::string("dashboard_empty_") + language + ".png"));
    for (const auto& problem : gui_test::overflowing_texts(window, hidden)) ADD_FAILURE() << language << ": " << problem;
  }
  tk::capture_png(window, artifact("dashboard_empty.png"));
  const auto shot = tk::capture(window);
  const tk::Widget& load = dashboard->action_card("load").widget();
  const tk::Widget& solve = dashboard->action_card("solve").widget();
  // The point (4, 3) lies just inside the card's corner, where the fill shows and no text reaches.
  EXPECT_EQ(at(shot, load, 4, 3), (Pixel{30, 136, 229, 255}));
  EXPECT_EQ(at(shot, solve, 4, 3), (Pixel{28, 31, 38, 255}));  // waiting for a file: not filled as ready
  EXPECT_EQ(at(shot, dashboard->page(), 5, 3), (Pixel{13, 13, 13, 255}));

  // "grid info" returns a flat list of option names and values in turn, so the value wanted is the
  // element after "-padx". The loop stops one short of the end to keep that step within the list.
  const auto padx = [&](const tk::Widget& w) {
    const auto info = in().call({"grid", "info", w.path()}).to_list();
    for (std::size_t i = 0; i + 1 < info.size(); ++i)
      if (info[i].str() == "-padx") return info[i + 1].str();
    return std::string("?");
  };
  // "8 0" is 8 pixels on the left and none on the right. The gap thus belongs to the card after
  // it, and the first card starts flush with the edge of the page.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(padx(dashboard->kpi(i).widget()), i == 0 ? "0" : "8 0") << i;
  EXPECT_EQ(padx(dashboard->action_card("load").widget()), "0");
  EXPECT_EQ(padx(dashboard->action_card("review").widget()), "8 0");
  EXPECT_EQ(padx(dashboard->action_card("solve").widget()), "8 0");

  for (const int width : {1366, 1800}) {
    window.set_geometry(std::to_string(width) + "x768+0+0");
    gui_test::pump_until([&] { return window.width() == width; });
    settle();
    const auto bbox = [&](int column) {
      // "grid bbox" answers with x, y, width and height, so the element at index 2 is the column's
      // width.
      return in().call({"grid", "bbox", dashboard->middle().path(), column, 0}).to_list()[2].to_int();
    };
    // The three columns share the width as 3 : 3 : 2, eight parts in all. At a total of 1600 a
    // part is 200 and the columns are 600, 600 and 400; the tolerance of 2 allows for rounding to
    // whole pixels.
    const double unit = (bbox(0) + bbox(1) + bbox(2)) / 8.0;
    EXPECT_NEAR(bbox(0), 3 * unit, 2) << width;
    EXPECT_NEAR(bbox(1), 3 * unit, 2) << width;
    EXPECT_NEAR(bbox(2), 2 * unit, 2) << width;
  }
}

// Compares the screen with the output of the development tool for the same demo, so the window and
// the tool cannot drift apart in figures, texts or log lines.
TEST_F(DashboardWindow, AdvancedDemoFromTheDemosPanelShowsWhatTheToolShows) {
  start();
  dashboard->demos().select("advanced");
  dashboard->demos().open_selected();
  ASSERT_TRUE(app->project.is_open());
  settle();
  tk::capture_png(window, artifact("dashboard_advanced.png"));

  auto r = test_support::run_dev({"dashboard", "--demo", "advanced"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto tool = nlohmann::json::parse(r.out);
  const auto& entries = dashboard->log().model().entries();
  // Equal lengths are required first, because the loop reads the tool's list by the window's
  // index.
  ASSERT_EQ(entries.size(), tool["log"].size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].key, tool["log"][i]["key"]);
    EXPECT_EQ(entries[i].level, tool["log"][i]["level"]);
    for (const auto& [name, value] : entries[i].params) {
      const auto& expected = tool["log"][i]["params"][name];
      // A parameter is an integer, a double or a text, and is compared as what it is. A number
      // that changed its kind on one side would not be taken for equal by way of its printed form.
      if (value.is_int())
        EXPECT_EQ(value.as_int(), expected.get<std::int64_t>()) << name;
      else if (value.is_double())
        EXPECT_EQ(value.as_double(), expected.get<double>()) << name;
      else
        EXPECT_EQ(value.as_text(), expected.get<std::string>()) << name;
    }
  }
  // The demo was opened but no run has been made, so there is no score to report.
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.key == "log.quality_score"; }), 0);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ui::widgets::elided::full_text(dashboard->kpi(i).value_label), tool["kpis"][i]["value"]) << i;
    const std::string caption = dashboard->kpi(i).caption();
    // A card shows the full caption or the short one depending on its room, so either is accepted;
    // which of the two depends on the width of the window.
    EXPECT_TRUE(caption == tool["kpis"][i]["caption"] || caption == tool["kpis"][i]["short"]) << i << caption;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    auto& card = dashboard->action_card(std::string(ui::views::dashboard::STEPS[i]));
    EXPECT_EQ(ui::widgets::elided::full_text(card.title_label), tool["steps"][i]["title"]) << i;
    EXPECT_EQ(ui::widgets::elided::full_text(card.subtitle_label), tool["steps"][i]["subtitle"]) << i;
  }
  EXPECT_EQ(dashboard->warn_title().cget_str("-text"), tool["free"]["heading"]);
  EXPECT_EQ(dashboard->warn_count().cget_str("-text"), tool["free"]["count_text"]);
  const auto& rows = tool["free"]["rows"];
  ASSERT_EQ(rows.size(), 2u);
  // Exactly one label for each title: none would mean a missing row, and two a row drawn twice.
  for (const auto& row : rows) EXPECT_EQ(labels_with(dashboard->warnings_frame(), row["title"]).size(), 1u);

  // The tool lists the first two; the window's list may have room for more.
  auto links = labels_with(dashboard->warnings_frame(), t("dashboard.free.see"));
  ASSERT_EQ(static_cast<std::int64_t>(links.size()), dashboard->warning_capacity());
  ASSERT_GE(links.size(), 2u);
  // Follows a link all the way: the dashboard asks the window for the entity, the window shows the
  // setup screen, and the recorder notes the class's own section. The second row is used so that a
  // wrong row would be noticed.
  click(links[1]);
  ASSERT_NE(setup, nullptr);
  ASSERT_FALSE(setup->entities.empty());
  EXPECT_EQ(setup->entities, (std::vector<std::string>{"grades_classes " + rows[1]["section"].get<std::string>()}));
}

// A real run from the click on the card to the final screen, with the solver working through its
// own controller.
TEST_F(DashboardWindow, BasicDemoSolvedShowsItsScoreCountersAndRing) {
  start();
  app->files->open_demo("basic");
  ASSERT_TRUE(app->project.is_open());
  // A locked seed makes the run repeatable, which the fixed numbers checked below rely on.
  ASSERT_TRUE(app->project.meta()->seed_locked);
  dashboard->action_card("solve").invoke();
  // Both conditions are needed. The project's flag can clear before the controller has finished
  // reporting, and until then the card still shows the run.
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(120)));
  settle();
  ASSERT_TRUE(app->project.has_timetable());
  tk::capture_png(window, artifact("dashboard_basic.png"));

  const auto& entries = dashboard->log().model().entries();
  ASSERT_GE(entries.size(), 2u);
  // The blocks line is the last but one and the quality line the last, so they are read from the
  // end; the number of solver lines before them does not matter.
  const auto& blocks = entries[entries.size() - 2];
  EXPECT_EQ(blocks.key, "log.blocks_placed");
  EXPECT_EQ(blocks.params.find("placed")->as_int(), 40);
  EXPECT_EQ(blocks.params.find("total")->as_int(), 40);
  EXPECT_EQ(entries.back().key, "log.quality_score");
  // The log carries the rounded score, so the project's exact value goes through the same rounding
  // before the two are compared.
  EXPECT_EQ(entries.back().params.find("score")->as_double(), core::numbers::round_one(*app->project.quality()));

  std::int64_t conflicts = 0, soft = 0;
  // Each warning adds one to one of the two counters, so conflicts and soft warnings together make
  // up the whole list.
  for (const auto& w : core::timetable_view::gap_warnings(*app->project.state())) (w.is_conflict() ? conflicts : soft) += 1;
  EXPECT_EQ(dashboard->conflict_value().cget_str("-text"), std::to_string(conflicts));
  EXPECT_EQ(dashboard->soft_value().cget_str("-text"), std::to_string(soft));

  const auto shot = tk::capture(window);
  const auto& ring = dashboard->donut().widget();
  const double c = dashboard->donut().center();
  // The radius to the middle of the ring's band, half a thickness in from its outer edge. Sampling
  // there keeps clear of the blended pixels on both edges.
  const double r = c - dashboard->donut().thickness() / 2.0;
  // A point up and to the right of the centre at 45 degrees; y is subtracted because it grows
  // downwards. With a centre of 60 and a thickness of 12 the radius is 54, its share on each axis
  // about 38.2, and the pixel (98, 21).
  const int x = static_cast<int>(c + r * std::sqrt(0.5));
  const int y = static_cast<int>(c - r * std::sqrt(0.5));
  EXPECT_EQ(at(shot, ring, x, y), (Pixel{34, 197, 94, 255}));
}

}  // namespace dashboard_test
