// The window's gate for what is being typed, from the timetable, the dashboard and the export
// screens: a value typed on the teachers' form and left there while another screen is shown goes
// into the record its form was loaded for before a hand edit of the timetable (a drag, a key, a
// button or a row of the menu, the move-to dialog, the shelf), a solver run, a tick of the print
// content or a command of the dashboard changes the document; or, when it cannot go in, the
// command changes nothing and says nothing of its own.
#include "tests/ui/shell/typing_gate_fixture.hpp"

#include "core/project/app_config.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/solver.hpp"
#include "ui/matrix/canvas_grid.hpp"
#include "ui/matrix/inspector.hpp"
#include "ui/matrix/interaction.hpp"
#include "ui/matrix/shelf.hpp"
#include "ui/views/export/export.hpp"
#include "ui/views/export/export_view_of.hpp"
#include "ui/views/timetable/move_to.hpp"
#include "ui/views/timetable/timetable.hpp"
#include "ui/views/timetable/timetable_view_of.hpp"

namespace typing_gate_timetable_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
namespace me = core::manual_edit;
using typing_gate_fixture::bytes_of;
using typing_gate_fixture::DialogsClosed;
using typing_gate_fixture::TypingGateWindow;
using ui::views::CatalogView;

// A link: a widget showing the hand that answers a click of its own.
bool is_link(const tk::Widget& w) {
  return w.cget_str("-cursor") == "hand2" && !w.interp().call({"bind", w.path(), "<Button-1>"}).str().empty();
}

// Whether the control takes a press: a themed one not disabled, a classic one whose state is not.
bool enabled(const tk::Widget& w) {
  if (!w.exists()) return false;
  if (w.winfo_class().starts_with("T")) return !w.instate("disabled");
  const std::string options = w.call("configure").str();
  return options.find("-state") == std::string::npos || w.cget_str("-state") != "disabled";
}

// Every button, check box and link of a screen as the user sees it, in the order of the widget tree.
void press_controls(const tk::Widget& w, std::vector<tk::Widget>& out) {
  for (const tk::Widget& child : w.children()) {
    if (!child.viewable()) continue;
    const std::string cls = child.winfo_class();
    if (cls == "Toplevel" || cls == "Menu") continue;
    const bool control = cls == "TButton" || cls == "Button" || cls == "TCheckbutton" || cls == "Checkbutton";
    if ((control || is_link(child)) && enabled(child) && !gui_test::covered_by_sibling(child))
      out.push_back(child);
    press_controls(child, out);
  }
}

// A value typed into the teachers' form and left there, its screen no longer shown.
struct Typed {
  std::string id, column, value;
};

class TypingGateOtherScreens : public TypingGateWindow, public ::testing::WithParamInterface<std::string> {
 protected:
  // The window in the language of the case, on the basic demo with a timetable made and saved:
  // the file every walk comes back to.
  void SetUp() override {
    TypingGateWindow::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    app->set_language(GetParam());
    in().update();
    pj::Project& project = app->project;
    core::solver::SolverConfig config = core::solver::SolverConfig::for_mode("fast", 7);
    config.attempts = 1;
    project.audit_before_solve();
    project.begin_solve();
    project.apply_solution(core::solver::solve(*project.data(), config));
    project.end_solve();
    ASSERT_TRUE(project.has_timetable());
    ASSERT_TRUE(app->files->save());
    opened = bytes_of(path);
    start = project.batches().size();
    for (const auto key : core::excel_schema::PRINT_KEYS)
      printed.emplace_back(std::string(key), *project.meta()->print_options.find(std::string(key)));
  }

  ui::views::TimetableView& timetable() { return *ui::views::timetable_view_of(app->view("matrix")); }
  std::shared_ptr<CatalogView> teachers() {
    auto* sub = dynamic_cast<ui::views::CatalogSubview*>(setup().subview("teachers"));
    return sub ? sub->screen() : nullptr;
  }

  // Types into the first teacher's name (even rounds) or daily limit (odd ones) and shows `tab`,
  // leaving the value typed and not gone in.
  // Showing another screen commits what its field holds (the focus leaves it): the value is typed
  // into the form once its screen is no longer shown, as it stays when its commit was held.
  Typed type_elsewhere(const std::string& tab, int round, std::optional<std::string> value = std::nullopt) {
    std::shared_ptr<CatalogView> screen = show_list("teachers");
    EXPECT_NE(screen, nullptr);
    if (!screen) return {};
    const std::string id = screen->tree().children("").front();
    if (screen->tree().selection() != std::vector<std::string>{id}) click_rows(*screen, {id});
    Typed typed{id, round % 2 == 0 ? "name" : "max_periods_day", ""};
    typed.value = value ? *value : round % 2 == 0 ? "Alina Ashcombe " + std::to_string(round) : std::to_string(3 + round % 3);
    if (held("teachers", id, typed.column) == typed.value) typed.value = typed.column == "name" ? typed.value + " X" : "2";
    app->select_tab(tab);
    in().update();
    const tk::Widget& entry = screen->field_input(typed.column).widget;
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, typed.value});
    in().update();
    EXPECT_NE(held("teachers", id, typed.column), typed.value) << "the value went in before any control";
    return typed;
  }
  bool went_in(const Typed& typed) { return held("teachers", typed.id, typed.column) == typed.value; }
  // Runs a press and tells whether the typed value went in, and whether the document changed while
  // it was still typed (its timetable, its school, its settings, or a solver run begun on it).
  struct Pressed {
    bool went_in = false, changed_before = false;
  };
  Pressed watch(const Typed& typed, const std::function<void()>& act) {
    Pressed out;
    const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes& changes) {
      if (!app->project.is_open()) return;
      if (went_in(typed)) {
        out.went_in = true;
        return;
      }
      for (const std::string_view kind : {pj::DATA, pj::SOLUTION, pj::META, pj::PLACEMENTS, pj::SOLVER})
        if (changes.contains(kind)) out.changed_before = true;
    });
    act();
    in().update();
    heard();
    out.went_in = out.went_in || went_in(typed);
    return out;
  }
  bool still_typed(const Typed& typed) {
    std::shared_ptr<CatalogView> screen = teachers();
    return screen && screen->field_var(typed.column).get() == typed.value && screen->selected() &&
           ui::views::catalog::entity_id(*screen->selected()) == typed.id;
  }
  // Back to the file opened: what is still typed given up (the field shows what its record holds),
  // the timetable's edits taken back, then the school's. The form shows the record afresh once its
  // screen shows again.
  void back_to_start(const Typed& typed) {
    if (std::shared_ptr<CatalogView> screen = teachers()) {
      const std::string stored = held("teachers", typed.id, typed.column);
      const tk::Widget& entry = screen->field_input(typed.column).widget;
      if (screen->field_var(typed.column).get() != stored) {
        entry.call("delete", {0, "end"});
        entry.call("insert", {0, stored});
      }
    }
    // The print content ticked on the export screen is kept in the document with no undo.
    for (const auto& [key, value] : printed) app->project.set_print_option(key, value);
    while (app->project.history().can_undo() && app->project.undo()) {
    }
    while (app->project.batches().size() > start && app->project.undo_data()) {
    }
    in().update();
    EXPECT_EQ(app->project.batches().size(), start);
  }
  void expect_file_as_opened() {
    EXPECT_FALSE(app->project.dirty());
    ASSERT_TRUE(app->files->save());
    EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
  }

  // A block on the timetable that may move, and a slot of its row it may be dropped on (free, or
  // held by a block that then takes its place: the demo's week is full).
  struct Move {
    std::string block;
    int row = 0;
    me::SlotKey from, to;
  };
  std::optional<Move> movable() {
    ui::matrix::MatrixGrid& grid = *timetable().grid_widget();
    grid.finish_drawing();
    for (const auto& p : app->project.placements()) {
      if (p->pinned || p->displaced) continue;
      const auto cells = grid.cells_of(p->block_id);
      if (cells.empty()) continue;
      const me::Targets targets = me::targets(*app->project.state(), p->block_id, core::problem::ResourceKind::SECTION);
      for (const auto& [slot, target] : targets)
        if (target.kind == me::VALID || target.kind == me::SWAP_TARGET) return Move{p->block_id, cells.front().row, {p->day, p->period_id}, slot};
    }
    return std::nullopt;
  }
  // The point in the middle of a cell of the grid: in the canvas's window, and on the screen.
  std::pair<int, int> local(int row, const me::SlotKey& slot) {
    ui::matrix::MatrixGrid& grid = *timetable().grid_widget();
    const auto box = grid.grid_layout().cell_box(row, slot.first, slot.second);
    return {static_cast<int>((box.x0 + box.x1) / 2.0 - grid.body.canvasx(0)),
            static_cast<int>((box.y0 + box.y1) / 2.0 - grid.body.canvasy(0))};
  }
  // A drag as the pointer makes it: pressed on `from`, moved in steps, released at the screen
  // point `to_root`.
  void drag(const tk::Widget& from, int x, int y, int to_x_root, int to_y_root) {
    const int x_root = from.rootx() + x, y_root = from.rooty() + y;
    from.event_generate("<ButtonPress-1>", {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1});
    in().update();
    for (int step = 1; step <= 4; ++step) {
      const int mx = x_root + (to_x_root - x_root) * step / 4, my = y_root + (to_y_root - y_root) * step / 4;
      from.event_generate("<B1-Motion>", {.x = mx - from.rootx(), .y = my - from.rooty(), .x_root = mx, .y_root = my,
                                          .state = 1u << 8});
      in().update();
    }
    from.event_generate("<ButtonRelease-1>", {.x = to_x_root - from.rootx(), .y = to_y_root - from.rooty(),
                                              .x_root = to_x_root, .y_root = to_y_root, .button = 1, .state = 1u << 8});
    in().update();
  }
  // A click on a block of the grid, which selects it and gives the grid the keyboard.
  void click_block(int row, const me::SlotKey& slot) {
    const tk::Canvas& body = timetable().grid_widget()->body;
    const auto [x, y] = local(row, slot);
    const int x_root = body.rootx() + x, y_root = body.rooty() + y;
    body.event_generate("<ButtonPress-1>", {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1});
    body.event_generate("<ButtonRelease-1>",
                        {.x = x, .y = y, .x_root = x_root, .y_root = y_root, .button = 1, .state = 1u << 8});
    in().update();
  }
  void key(const std::string& keysym) {
    const tk::Canvas& body = timetable().grid_widget()->body;
    gui_test::pump_until([&] { return in().call({"focus"}).str() == body.path(); });
    body.event_generate("<KeyPress>", {.keysym = keysym});
    body.event_generate("<KeyRelease>", {.keysym = keysym});
    in().update();
  }

  // Presses a button or a check box (its command, or Space on it), or a link (a click, or Return
  // on it).
  void press(const tk::Widget& control, bool by_key) {
    if (!control.exists() || !control.viewable() || !enabled(control)) return;
    if (!is_link(control)) return press_control(control, by_key);
    if (by_key) {
      control.focus_force();
      in().update();
      control.event_generate("<KeyPress>", {.keysym = "Return"});
    } else {
      control.event_generate("<Button-1>", {.x = 2, .y = 2, .button = 1});
    }
  }

  std::string opened;
  std::size_t start = 0;
  std::vector<std::pair<std::string, bool>> printed;
};

// One control of a walk: `prepare` makes the document one the control acts on, before the value is
// typed; `act` presses it, by Space or Return where `by_key`.
struct Control {
  std::string name;
  std::function<void(bool by_key)> act;
  bool stop = false;
  std::function<void()> prepare = [] {};
};

// The walk on the timetable: a value typed on the teachers' form and left there, then a hand edit
// made (a block dragged onto another slot, onto the shelf, from the shelf; Delete and L on a block
// clicked; the inspector's buttons; every row of the menu; the move-to dialog) or a button of the
// screen pressed (clicked and by Space): the typed value went into the document, or it is still in
// its field. Undone back to the start, the save leaves the file byte for byte as it was opened.
TEST_P(TypingGateOtherScreens, EveryControlOfTheTimetableKeepsWhatWasTypedElsewhere) {
  answer = "cancel";
  const DialogsClosed closed{in(), window.path()};
  ui::views::TimetableView& view = timetable();
  app->select_tab("matrix");
  in().update();
  std::optional<Move> move = movable();
  ASSERT_TRUE(move);

  std::vector<Control> controls;
  controls.push_back({"a block dragged onto another slot", [&](bool) {
                        const tk::Canvas& body = view.grid_widget()->body;
                        const auto [x, y] = local(move->row, move->from);
                        const auto [tx, ty] = local(move->row, move->to);
                        drag(body, x, y, body.rootx() + tx, body.rooty() + ty);
                      }});
  controls.push_back({"a block dragged onto the shelf", [&](bool) {
                        const tk::Canvas& body = view.grid_widget()->body;
                        const auto [x, y] = local(move->row, move->from);
                        const tk::Widget& shelf = view.shelf().widget();
                        drag(body, x, y, shelf.rootx() + shelf.width() / 2, shelf.rooty() + shelf.height() / 2);
                      }});
  controls.push_back({"a block dragged from the shelf", [&](bool) {
                        ASSERT_FALSE(view.shelf().chips().empty());
                        const tk::Widget chip = view.shelf().chips().begin()->second;
                        const tk::Canvas& body = view.grid_widget()->body;
                        const auto [tx, ty] = local(move->row, move->from);
                        drag(chip, 4, 4, body.rootx() + tx, body.rooty() + ty);
                      },
                      false, [&] {
                        ASSERT_TRUE(view.unassign(move->block));
                        in().update();
                      }});
  controls.push_back({"Delete on a block clicked", [&](bool) {
                        click_block(move->row, move->from);
                        key("Delete");
                      }});
  controls.push_back({"L on a block clicked", [&](bool) {
                        click_block(move->row, move->from);
                        key("l");
                      }});
  const auto inspector = [&] {
    if (!view.inspector_shown()) view.toggle_inspector();
    view.select_block(move->block);
    in().update();
  };
  controls.push_back({"the inspector's pin", [&](bool by_key) { press_control(view.inspector().pin_button(), by_key); },
                      true, inspector});
  controls.push_back({"the inspector's take-off",
                      [&](bool by_key) { press_control(view.inspector().unassign_button(), by_key); }, true, inspector});
  view.select_block(move->block);
  const std::size_t rows = view.open_menu(-1, -1).size();
  view.menu().unpost();
  ASSERT_GT(rows, 0u);
  for (std::size_t i = 0; i < rows; ++i)
    controls.push_back({"row " + std::to_string(i) + " of the menu", [&, i](bool) {
                          view.select_block(move->block);
                          const auto entries = view.open_menu(-1, -1);
                          view.menu().unpost();
                          if (i < entries.size() && entries[i].second == "normal") view.menu().invoke(static_cast<int>(i));
                        }});
  controls.push_back({"the move-to dialog", [&](bool) {
                        ui::views::move_to::responder = [&](const ui::views::move_to::Targets&) {
                          return std::optional<ui::views::move_to::SlotKey>(move->to);
                        };
                        view.select_block(move->block);
                        view.move_selected();
                        ui::views::move_to::responder = nullptr;
                      }});
  // The screen's buttons; Undo acts once a hand edit stands before the value is typed.
  std::vector<tk::Widget> buttons;
  press_controls(view.widget(), buttons);
  for (const tk::Widget& button : buttons)
    controls.push_back({button.path(), [&, button](bool by_key) { press(button, by_key); },
                        true, [&] {
                          ASSERT_TRUE(view.unassign(move->block));
                          in().update();
                        }});

  int round = 0, went = 0, edits = 0;
  for (const Control& control : controls)
    for (const bool by_key : {false, true}) {
      if (by_key && !control.stop) continue;
      SCOPED_TRACE(control.name + (by_key ? " by key" : ""));
      app->select_tab("matrix");
      in().update();
      control.prepare();
      if (HasFatalFailure()) return;
      const std::size_t hand_edits = app->project.history().done().size();
      const Typed typed = type_elsewhere("matrix", round++);
      if (HasFatalFailure()) return;
      const Pressed pressed = watch(typed, [&] { control.act(by_key); });
      EXPECT_TRUE(pressed.went_in || still_typed(typed)) << "the value typed is lost";
      EXPECT_FALSE(pressed.changed_before) << "the document changed before the value typed went in";
      if (pressed.went_in) ++went;
      if (app->project.history().done().size() > hand_edits) ++edits;
      back_to_start(typed);
      if (HasFatalFailure()) return;
      app->select_tab("matrix");
      in().update();
      ASSERT_TRUE(move = movable());
    }
  EXPECT_GT(went, 0);
  EXPECT_GT(edits, 0) << "no control edited the timetable";
  expect_file_as_opened();
}

// The walk on the dashboard and on the export screen: a value typed on the teachers' form and left
// there, then every button, check box and link pressed (clicked and by key): the typed value went
// into the document, or it is still in its field; a dialog a control opens goes unanswered. Undone
// back to the start, the save leaves the file byte for byte as it was opened.
TEST_P(TypingGateOtherScreens, EveryControlOfTheDashboardAndTheExportKeepsWhatWasTypedElsewhere) {
  answer = "cancel";
  const DialogsClosed closed{in(), window.path()};
  ui::views::ExportView& exporter = *ui::views::export_view_of(app->view("export"));
  exporter.folder_chooser = [](const std::string&) { return std::optional<std::string>(); };
  int round = 0, went = 0, pressed = 0;
  for (const std::string tab : {"dashboard", "export"}) {
    app->select_tab(tab);
    in().update();
    std::vector<tk::Widget> controls;
    press_controls(app->view(tab)->frame(), controls);
    for (const tk::Widget& control : controls) {
      // These leave the window for the system: a file manager, a printer, an export written out.
      if (tab == "export" && (control.path() == exporter.open_button.path() || control.path() == exporter.print_button.path() ||
                              control.path() == exporter.this_button.path()))
        continue;
      for (const bool by_key : {false, true}) {
        SCOPED_TRACE(tab + ": " + control.path() + (by_key ? " by key" : ""));
        app->select_tab(tab);
        in().update();
        if (!control.exists() || !control.viewable() || !enabled(control)) continue;
        const Typed typed = type_elsewhere(tab, round++);
        if (HasFatalFailure()) return;
        const Pressed outcome = watch(typed, [&] { press(control, by_key); });
        ++pressed;
        ASSERT_TRUE(app->project.is_open()) << "the document was closed";
        EXPECT_TRUE(outcome.went_in || still_typed(typed)) << "the value typed is lost";
        EXPECT_FALSE(outcome.changed_before) << "the document changed before the value typed went in";
        if (outcome.went_in) ++went;
        back_to_start(typed);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(pressed, 10);
  EXPECT_GT(went, 0);
  expect_file_as_opened();
}

// "Generate timetable" with a name typed and left on the teachers' form: the run starts from the
// school holding the name, and the name is in the document the run's timetable is taken into.
TEST_P(TypingGateOtherScreens, ASolverRunStartsFromTheSchoolWithWhatWasTyped) {
  answer = "replace";
  core::app_config::update({{"solver_mode", "fast"}});
  app->select_tab("matrix");
  in().update();
  const Typed typed = type_elsewhere("matrix", 0);
  ASSERT_FALSE(HasFatalFailure());
  std::optional<std::string> read;
  const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes& changes) {
    if (changes.contains(std::string(pj::SOLVER)) && app->project.solving() && !read)
      read = held("teachers", typed.id, typed.column);
  });
  press_control(timetable().run_button(), false);
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(60)));
  heard();
  EXPECT_EQ(read, typed.value) << "the run began before the name went in";
  EXPECT_EQ(held("teachers", typed.id, typed.column), typed.value);
  EXPECT_TRUE(app->project.has_timetable());
}

// A value the form cannot hold (an empty name) and a hand edit or a solver run asked for: the edit
// is not made and the run does not begin, the timetable keeps every block where it stood and says
// nothing of the edit, and the field shows the empty name with its note.
TEST_P(TypingGateOtherScreens, AHandEditWaitsOnAValueThatCannotGoIn) {
  app->select_tab("matrix");
  in().update();
  ui::views::TimetableView& view = timetable();
  const std::optional<Move> move = movable();
  ASSERT_TRUE(move);
  const std::string logged_before = view.log().as_text();
  struct Case {
    std::string name;
    std::function<void()> act;
  };
  const std::vector<Case> cases{
      {"a drag", [&] {
         app->select_tab("matrix");
         in().update();
         const tk::Canvas& body = view.grid_widget()->body;
         const auto [x, y] = local(move->row, move->from);
         const auto [tx, ty] = local(move->row, move->to);
         drag(body, x, y, body.rootx() + tx, body.rooty() + ty);
       }},
      {"the inspector's pin", [&] {
         if (!view.inspector_shown()) view.toggle_inspector();
         view.select_block(move->block);
         view.toggle_pin();
       }},
      {"the move-to dialog", [&] {
         ui::views::move_to::responder = [&](const ui::views::move_to::Targets&) {
           ADD_FAILURE() << "the dialog opened over a value that cannot go in";
           return std::optional<ui::views::move_to::SlotKey>(move->to);
         };
         view.select_block(move->block);
         view.move_selected();
         ui::views::move_to::responder = nullptr;
       }},
      {"a take-off", [&] { view.unassign(move->block); }},
      {"a solver run", [&] {
         answer = "replace";
         press_control(view.run_button(), false);
         EXPECT_FALSE(app->project.solving()) << "the run began over a value that cannot go in";
         EXPECT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                          std::chrono::seconds(60)));
         answer = "go";
       }},
  };
  const std::vector<core::Ref<core::Placement>> placed = app->project.placements();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Typed typed = type_elsewhere("matrix", 0, std::string());
    ASSERT_FALSE(HasFatalFailure());
    c.act();
    in().update();
    EXPECT_EQ(app->project.history().done().size(), 0u) << "the edit was made";
    EXPECT_EQ(app->project.snapshot(move->block)->day, move->from.first);
    EXPECT_EQ(app->project.snapshot(move->block)->period_id, move->from.second);
    EXPECT_FALSE(app->project.snapshot(move->block)->pinned);
    EXPECT_EQ(view.log().as_text(), logged_before) << "the timetable told of an edit not made";
    EXPECT_TRUE(view.interaction().refusal.empty()) << view.interaction().refusal;
    EXPECT_TRUE(still_typed(typed)) << "the empty name left its field";
    back_to_start(typed);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(app->project.placements().size(), placed.size());
  expect_file_as_opened();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TypingGateOtherScreens, ::testing::Values("en", "es"));

}  // namespace typing_gate_timetable_test
