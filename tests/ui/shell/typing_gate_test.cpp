// The window's gate for what is being typed: a value typed into a form goes into the record the
// form was loaded for before any command changes the document and before the form shows another
// record, whichever control asked (a Ctrl-click in the list, a swatch, a slider, a tick, a form
// of the class panel, "Add"); a value committed and then undone is not written again by a save.
#include "tests/ui/shell/typing_gate_fixture.hpp"
#include "ui/views/catalog/rename_id.hpp"

namespace typing_gate_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
using typing_gate_fixture::bytes_of;
using typing_gate_fixture::DialogsClosed;
using typing_gate_fixture::press_controls;
using typing_gate_fixture::TypingGateWindow;

// The walks, run in English and in Spanish.
class TypingGateWalk : public typing_gate_fixture::TypingGateWindowIn {};
using ui::app::App;
using ui::views::CatalogView;

// A value typed, left by a click on another sub-tab (it goes in), then undone there: the screen
// left does not write it again at the save, and the close then asks nothing.
TEST_F(TypingGateWindow, AValueCommittedThenUndoneIsNotWrittenAgainByASave) {
  struct Case {
    std::string subtab, sheet, column, typed;
  };
  for (const Case& c : {Case{"teachers", "teachers", "name", "Zed Ashcombe"},
                        Case{"teachers", "teachers", "contract_hours", ""},
                        Case{"subjects", "subjects", "name", "Zed Studies"},
                        Case{"grades_classes", "sections", "student_count", "29"}}) {
    SCOPED_TRACE(c.subtab + " " + c.column);
    std::shared_ptr<CatalogView> screen = show_list(c.subtab);
    ASSERT_NE(screen, nullptr);
    const std::string first = screen->tree().children("").front();
    click_rows(*screen, {first});
    const std::string before = held(c.sheet, first, c.column);
    ASSERT_NE(before, c.typed);
    type(*screen, c.column, c.typed);
    setup().select_subtab(c.subtab == "subjects" ? "classrooms" : "subjects");
    ASSERT_TRUE(gui_test::pump_until([&] { return held(c.sheet, first, c.column) == c.typed; }));
    ASSERT_TRUE(app->project.undo_data());
    in().update();
    ASSERT_EQ(held(c.sheet, first, c.column), before);
    EXPECT_FALSE(app->project.dirty());
    ASSERT_TRUE(app->files->save());
    EXPECT_EQ(saved(c.sheet, first, c.column), before);
    EXPECT_FALSE(app->project.dirty());
    questions.clear();
    EXPECT_TRUE(app->files->confirm_discard());
    EXPECT_TRUE(questions.empty());
    // Shown again, the form holds what the document holds.
    setup().select_subtab(c.subtab);
    in().update();
    EXPECT_EQ(screen->field_var(c.column).get(), before);
  }
}

// A Ctrl- or Shift-click leaves the focus in the field typed in: the value still goes into the
// record the form was loaded for, before the form shows several rows, none, or another.
TEST_F(TypingGateWindow, AClickThatSelectsOtherRowsFirstCommitsWhatWasTyped) {
  struct Case {
    std::string subtab, sheet, column, typed, selection;
  };
  for (const Case& c : {Case{"teachers", "teachers", "name", "Celia Xoak", "two"},
                        Case{"teachers", "teachers", "name", "Celia Yoak", "none"},
                        Case{"teachers", "teachers", "max_periods_day", "3", "other"},
                        Case{"grades_classes", "sections", "student_count", "29", "two"},
                        Case{"subjects", "subjects", "name", "Zed Studies", "none"}}) {
    SCOPED_TRACE(c.subtab + " " + c.column + " " + c.selection);
    std::shared_ptr<CatalogView> screen = show_list(c.subtab);
    ASSERT_NE(screen, nullptr);
    const std::vector<std::string> rows = screen->tree().children("");
    ASSERT_GE(rows.size(), 2u);
    click_rows(*screen, {rows[0]});
    ASSERT_NE(held(c.sheet, rows[0], c.column), c.typed);
    const std::string other = held(c.sheet, rows[1], c.column);
    type(*screen, c.column, c.typed);
    const std::vector<std::string> chosen = c.selection == "two"    ? std::vector<std::string>{rows[0], rows[1]}
                                            : c.selection == "none" ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{rows[1]};
    click_rows(*screen, chosen);
    EXPECT_EQ(held(c.sheet, rows[0], c.column), c.typed);
    EXPECT_EQ(held(c.sheet, rows[1], c.column), other) << "written into another record";
    std::vector<std::string> selected = screen->tree().selection();
    std::vector<std::string> wanted = chosen;
    std::sort(selected.begin(), selected.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(selected, wanted) << "the rows the user chose stay selected";
    ASSERT_TRUE(app->files->save());
    EXPECT_EQ(saved(c.sheet, rows[0], c.column), c.typed);
  }
}

// A value typed, then a plain press on another row, through the list's own bindings: the press
// takes the focus, so the field commits while the press's selection event is still queued, and
// the list filled again by that commit keeps the row pressed, whose form then shows.
TEST_F(TypingGateWindow, APlainPressOnAnotherRowCommitsWhatWasTypedAndShowsThatRow) {
  struct Case {
    std::string subtab, sheet, column, typed;
  };
  for (const Case& c : {Case{"teachers", "teachers", "contract_hours", "12"},
                        Case{"teachers", "teachers", "name", "Celia Xoak"},
                        Case{"grades_classes", "sections", "student_count", "29"}}) {
    SCOPED_TRACE(c.subtab + " " + c.column);
    std::shared_ptr<CatalogView> screen = show_list(c.subtab);
    ASSERT_NE(screen, nullptr);
    const std::vector<std::string> rows = screen->tree().children("");
    ASSERT_GE(rows.size(), 2u);
    click_rows(*screen, {rows[0]});
    ASSERT_NE(held(c.sheet, rows[0], c.column), c.typed);
    const std::string other = held(c.sheet, rows[1], c.column);
    type(*screen, c.column, c.typed);
    press_row(*screen, rows[1]);
    EXPECT_TRUE(gui_test::pump_until([&] {
      return screen->selected() && ui::views::catalog::entity_id(*screen->selected()) == rows[1];
    })) << "the row pressed is the one shown";
    EXPECT_EQ(held(c.sheet, rows[0], c.column), c.typed);
    EXPECT_EQ(held(c.sheet, rows[1], c.column), other) << "written into another record";
    EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{rows[1]});
    EXPECT_EQ(screen->field_var(c.column).get(), other) << "the form shows the row pressed";
    // The list filled again moves on from that row by the keys.
    if (rows.size() > 2) {
      screen->tree().event_generate("<KeyPress>", {.keysym = "Down"});
      EXPECT_TRUE(gui_test::pump_until([&] { return screen->tree().selection() == std::vector<std::string>{rows[2]}; }))
          << "Down after the list was filled again";
    }
    ASSERT_TRUE(app->files->save());
    EXPECT_EQ(saved(c.sheet, rows[0], c.column), c.typed);
  }
}

// A row the user pressed, then its record given another ID: the record stays selected under its
// new ID with its form, as one the screen selected itself does.
TEST_F(TypingGateWindow, ARecordPressedAndGivenAnotherIdStaysSelectedWithItsForm) {
  answer = "rename";
  std::shared_ptr<CatalogView> screen = show_list("teachers");
  ASSERT_NE(screen, nullptr);
  const std::vector<std::string> rows = screen->tree().children("");
  ASSERT_GE(rows.size(), 3u);
  const std::string id = rows[2], name = held("teachers", id, "name");
  press_row(*screen, id);
  ASSERT_TRUE(gui_test::pump_until([&] {
    return screen->selected() && ui::views::catalog::entity_id(*screen->selected()) == id;
  }));
  ui::views::rename_id::responder = [](const std::string&) { return std::optional<std::string>("DOC_T9"); };
  struct Unset {
    ~Unset() { ui::views::rename_id::responder = nullptr; }
  } unset;
  press_control(screen->id_link(), false);
  in().update();
  EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{"DOC_T9"});
  ASSERT_TRUE(screen->selected().has_value());
  EXPECT_EQ(ui::views::catalog::entity_id(*screen->selected()), "DOC_T9");
  EXPECT_EQ(screen->field_var("name").get(), name) << "the form shows the record renamed";
}

// A refused value typed, then a Ctrl-click: the form keeps its record with the value and its note,
// and nothing changes.
TEST_F(TypingGateWindow, ARefusedValueKeepsItsRecordSelectedThroughAClickOnOthers) {
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  const std::vector<std::string> rows = teachers->tree().children("");
  click_rows(*teachers, {rows[0]});
  type(*teachers, "contract_hours", "abc");
  const std::size_t batches = app->project.batches().size();
  click_rows(*teachers, {rows[0], rows[1]});
  EXPECT_EQ(app->project.batches().size(), batches);
  EXPECT_EQ(teachers->tree().selection(), std::vector<std::string>{rows[0]});
  EXPECT_EQ(teachers->field_var("contract_hours").get(), "abc");
  EXPECT_FALSE(app->toast->text().empty());
}

// Controls that change the document without taking the focus from the field typed in: the value
// typed goes in with their change.
TEST_F(TypingGateWindow, AControlThatTakesNoFocusChangesTheDocumentAfterWhatWasTyped) {
  // A swatch of the subject's colour.
  std::shared_ptr<CatalogView> subjects = show_list("subjects");
  const std::string subject = subjects->tree().children("").front();
  click_rows(*subjects, {subject});
  type(*subjects, "name", "Zed Studies");
  auto picker = subjects->field_input("color_hex").picker;
  ASSERT_NE(picker, nullptr);
  const std::string colour = held("subjects", subject, "color_hex") == "#123456" ? "#654321" : "#123456";
  picker->choose(colour);
  in().update();
  EXPECT_EQ(held("subjects", subject, "name"), "Zed Studies");
  EXPECT_EQ(held("subjects", subject, "color_hex"), colour);

  // A tick in a teacher's "Classes and subjects", and a form of the class panel.
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  auto editing = std::dynamic_pointer_cast<ui::views::ClassEditing>(teachers);
  ASSERT_NE(editing, nullptr);
  const std::string teacher = teachers->tree().children("").back();
  click_rows(*teachers, {teacher});
  type(*teachers, "name", "Tom Walsh T");
  ui::views::AssignList& list = editing->panel()->list();
  std::string off;
  for (const std::string& key : list.model().visible())
    if (off.empty() && list.model().state(key) == "off") off = key;
  ASSERT_FALSE(off.empty());
  ASSERT_TRUE(list.model().toggle(off));
  in().update();
  EXPECT_EQ(held("teachers", teacher, "name"), "Tom Walsh T");
  EXPECT_EQ(list.model().state(off), "on");

  std::string key;
  for (const auto& row : editing->rows())
    if (key.empty())
      for (const auto& [section, items] : row.plan_classes)
        if (items.size() == 1 && items.front().periods >= 2 && items.front().doubles == 0) key = row.key;
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(editing->focus_class_row(key));
  in().update();
  type(*teachers, "name", "Xena Quill");
  const std::size_t batches = app->project.batches().size();
  ui::views::ClassDetail& detail = editing->panel()->detail();
  detail.form().button("doubles").event_generate("<Button-1>");
  in().update();
  EXPECT_EQ(held("teachers", teacher, "name"), "Xena Quill");
  EXPECT_GT(app->project.batches().size(), batches + 1) << "the form was not changed";

  // A weight's slider and the closed slots of the rules, a limit typed and not left.
  app->select_tab("constraints");
  in().update();
  ui::views::RulesView* rules = ui::views::rules_view_of(app->view("constraints"));
  ASSERT_NE(rules, nullptr);
  const std::string gaps = "global_max_gaps_day";
  const auto typed_gaps = [&](const std::string& text) {
    const tk::Widget box = rules->limit_boxes.at(gaps);
    box.focus_force();
    in().update();
    rules->limit_vars.at(gaps).set(text);
  };
  const std::string stored = std::to_string(app->project.rule_setting(gaps).value_or(-1));
  typed_gaps(stored == "3" ? "2" : "3");
  const std::string want = rules->limit_vars.at(gaps).get();
  const std::string rule = rules->weight_scales.begin()->first;
  const double at = std::stod(rules->weight_scales.at(rule).call("get").str());
  rules->weight_scales.at(rule).call("set", {at > 50 ? at - 20 : at + 20});
  ASSERT_TRUE(rules->commit_weight(rule));
  in().update();
  EXPECT_EQ(std::to_string(app->project.rule_setting(gaps).value_or(-1)), want);
  EXPECT_EQ(rules->limit_vars.at(gaps).get(), want);
  // A slot closed on the week, the limit typed again.
  typed_gaps(want == "3" ? "2" : "3");
  const std::string again = rules->limit_vars.at(gaps).get();
  ui::widgets::availability_grid::SlotTexts closed = rules->grid_widget->model().blocked();
  closed.insert_or_assign({"fri", "P4"}, "");
  ASSERT_TRUE(rules->set_blocks(closed));
  in().update();
  EXPECT_EQ(std::to_string(app->project.rule_setting(gaps).value_or(-1)), again);
  EXPECT_EQ(rules->limit_vars.at(gaps).get(), again);
}

// A press on the closed slots of the rules with a limit typed and not left: the typed value goes
// in, and the press then closes or opens the slot under the pointer on the grid as that commit
// left it.
TEST_F(TypingGateWindow, APressOnTheClosedSlotsAfterTypingBothCommitsAndToggles) {
  namespace ag = ui::widgets::availability_grid;
  app->select_tab("constraints");
  in().update();
  ui::views::RulesView* rules = ui::views::rules_view_of(app->view("constraints"));
  ASSERT_NE(rules, nullptr);
  const std::string key = "global_max_periods_day";
  ASSERT_TRUE(rules->limit_vars.contains(key));
  const std::string want = std::to_string(app->project.rule_setting(key).value_or(-1)) == "4" ? "5" : "4";
  rules->limit_boxes.at(key).focus_force();
  in().update();
  rules->limit_vars.at(key).set(want);
  ui::widgets::AvailabilityGrid& grid = *rules->grid_widget;
  const ag::Slot first{"mon", "P1"};
  const bool was_closed = grid.model().blocked().contains(first);
  const ag::Box box = grid.model().cell_box(first.day, first.period);
  const int x = static_cast<int>((box.x0 + box.x1) / 2), y = static_cast<int>((box.y0 + box.y1) / 2);
  grid.widget().event_generate("<ButtonPress-1>", {.x = x, .y = y, .button = 1});
  in().update();
  grid.widget().event_generate("<ButtonRelease-1>", {.x = x, .y = y, .button = 1});
  in().update();
  EXPECT_EQ(std::to_string(app->project.rule_setting(key).value_or(-1)), want);
  EXPECT_EQ(rules->grid_widget->model().blocked().contains(first), !was_closed);
}

// "Add" with two rows selected: the record added is the one selected, its form has the focus, and
// what is typed there goes into it.
TEST_F(TypingGateWindow, ARecordAddedOverSeveralSelectedIsTheOneSelectedAndTypedInto) {
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  const std::vector<std::string> rows = teachers->tree().children("");
  ASSERT_GE(rows.size(), 2u);
  click_rows(*teachers, {rows[rows.size() - 2], rows.back()});
  const std::size_t count = app->project.data()->teachers.size();
  teachers->add_button().call("invoke");
  in().update();
  ASSERT_EQ(app->project.data()->teachers.size(), count + 1);
  const std::string added = app->project.data()->teachers.back()->id;
  EXPECT_EQ(teachers->tree().selection(), std::vector<std::string>{added});
  const tk::Widget& name = teachers->field_input("name").widget;
  ASSERT_TRUE(gui_test::pump_until([&] {
    const auto focus = in().focus();
    return focus && focus->path() == name.path();
  }));
  name.call("delete", {0, "end"});
  name.call("insert", {0, "Zed Quill"});
  name.event_generate("<Return>");
  in().update();
  EXPECT_EQ(app->project.data()->teachers.size(), count + 1);
  EXPECT_EQ(held("teachers", added, "name"), "Zed Quill");
}

// A field loaded for another record keeps no selection of the last one's text.
TEST_F(TypingGateWindow, AFieldLoadedForAnotherRecordKeepsNoSelection) {
  std::shared_ptr<CatalogView> subjects = show_list("subjects");
  subjects->add_button().call("invoke");
  in().update();
  const tk::Widget& name = subjects->field_input("name").widget;
  ASSERT_TRUE(name.call("selection", {"present"}).to_bool()) << "an added record's name is selected to type over";
  click_rows(*subjects, {subjects->tree().children("").front()});
  EXPECT_FALSE(name.call("selection", {"present"}).to_bool());
}

// In Spanish, the window worded anew: a Ctrl-click on another teacher and "Add" over two rows keep
// what was typed, as in English.
TEST_F(TypingGateWindow, InSpanishAClickOnOtherRowsAndAddKeepWhatWasTyped) {
  core::i18n::set_language("es");
  in().update();
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  const std::vector<std::string> rows = teachers->tree().children("");
  click_rows(*teachers, {rows[2]});
  type(*teachers, "name", "Celia Xoak");
  click_rows(*teachers, {rows[2], rows[3]});
  EXPECT_EQ(held("teachers", rows[2], "name"), "Celia Xoak");
  teachers->add_button().call("invoke");
  in().update();
  const std::string added = app->project.data()->teachers.back()->id;
  EXPECT_EQ(teachers->tree().selection(), std::vector<std::string>{added});
  type(*teachers, "name", "Zed Quill");
  teachers->field_input("name").widget.event_generate("<Return>");
  in().update();
  EXPECT_EQ(held("teachers", added, "name"), "Zed Quill");
  ASSERT_TRUE(app->files->save());
  EXPECT_EQ(saved("teachers", rows[2], "name"), "Celia Xoak");
  EXPECT_EQ(saved("teachers", added, "name"), "Zed Quill");
}

// The walk: on every list screen, for every button and check box, a value typed (into a text
// field, then a number field, in turn) and not left, then the control pressed (its command run, and
// Space on it where it is a stop): the typed value went into the document, or it is still in its
// field for the record it was typed for. A dialog a control opens is closed unanswered. Undone
// back to the start, the save leaves the file byte for byte as it was opened.
TEST_P(TypingGateWalk, EveryControlOfTheListsKeepsWhatWasTypedBeforeItActs) {
  answer = "cancel";
  ui::dialogs::delete_entity::responder = [](const std::vector<std::string>&, const ui::dialogs::delete_entity::Candidates&) {
    return std::optional<ui::dialogs::delete_entity::Answer>();
  };
  // A dialog of its own that a control opens goes unanswered: closed as soon as it shows.
  const std::string main = window.path();
  in().bind("all", "<Map>", tk::EventHandler([this, main](const tk::Event& e) {
              const tk::Widget w(in(), e.widget);
              if (w.exists() && w.path() != main && w.path() != "." && w.winfo_class() != "Menu" &&
                  w.toplevel().path() == w.path() && !in().call({"wm", "overrideredirect", w.path()}).to_bool())
                w.destroy();
              return tk::Flow::Continue;
            }));
  struct Unbind {
    tk::Interp& interp;
    ~Unbind() { interp.unbind("all", "<Map>"); }
  } unbind{in()};
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  int round = 0;
  int pressed = 0;
  for (const std::string subtab : {"teachers", "subjects", "classrooms", "grades_classes"}) {
    std::shared_ptr<CatalogView> screen = show_list(subtab);
    ASSERT_NE(screen, nullptr);
    const std::string sheet = screen->settings().SHEET;
    // A field of each kind typed into: a text, a whole number.
    std::vector<std::string> typed_columns;
    for (const std::string_view kind : {ui::views::catalog::TEXT, ui::views::catalog::INTEGER})
      for (const auto& field : screen->settings().FIELDS)
        if (field.kind == kind) {
          typed_columns.push_back(field.column);
          break;
        }
    ASSERT_FALSE(typed_columns.empty()) << subtab;
    click_rows(*screen, {screen->tree().children("").front()});
    std::vector<tk::Widget> controls;
    press_controls(screen->widget(), controls);
    for (std::size_t i = 0; i < controls.size(); ++i)
      for (const bool by_key : {false, true}) {
        screen = show_list(subtab);
        const std::vector<std::string> rows = screen->tree().children("");
        ASSERT_FALSE(rows.empty()) << subtab;
        if (screen->tree().selection() != std::vector<std::string>{rows.front()}) click_rows(*screen, {rows.front()});
        const tk::Widget& control = controls[i];
        if (!control.exists() || !control.viewable() || control.instate("disabled")) continue;
        const std::string id = rows.front();
        const std::string column = typed_columns[static_cast<std::size_t>(round) % typed_columns.size()];
        const bool number = std::find_if(screen->settings().FIELDS.begin(), screen->settings().FIELDS.end(),
                                         [&](const auto& f) { return f.column == column; })
                                ->kind == ui::views::catalog::INTEGER;
        const std::string value = number ? std::to_string(3 + round % 5) : "Walked " + std::to_string(round);
        ++round;
        if (held(sheet, id, column) == value) continue;
        type(*screen, column, value);
        bool went_in = false;
        const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes&) {
          const core::SchoolData* data = app->project.data();
          if (data == nullptr) return;
          if (TypingGateWindow::text_of(*data, sheet, id, column) == value) went_in = true;
        });
        const std::string where = subtab + ": " + control.path() + (by_key ? " by Space" : " clicked") + ", " + column;
        press_control(control, by_key);
        ++pressed;
        in().update();
        heard();
        const bool still_typed = screen->field_var(column).get() == value && screen->selected() &&
                                 ui::views::catalog::entity_id(*screen->selected()) == id;
        EXPECT_TRUE(went_in || still_typed) << where << ": the value typed is lost";
        // Back to the start for the next control.
        screen->field_input(column).widget.event_generate("<Escape>");
        while (app->project.batches().size() > start && app->project.undo_data()) {
        }
        in().update();
      }
  }
  EXPECT_GT(pressed, 20) << "the walk pressed the lists' controls";
  EXPECT_FALSE(app->project.dirty());
  ASSERT_TRUE(app->files->save());
  EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
}

// The walk on the rules: a limit typed into its box and not left (each limit in turn), then a
// control of the tab pressed (every button clicked and by Space, every weight's slider moved and
// released, a slot closed on the week's grid): the typed limit went into the document, or it is
// still in its box with the reason under it. Undone back to the start, the save leaves the file
// byte for byte as it was opened.
TEST_P(TypingGateWalk, EveryControlOfTheRulesKeepsTheLimitTypedBeforeItActs) {
  answer = "cancel";
  const DialogsClosed closed{in(), window.path()};
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  app->select_tab("constraints");
  in().update();
  ui::views::RulesView* rules = ui::views::rules_view_of(app->view("constraints"));
  ASSERT_NE(rules, nullptr);
  std::vector<std::string> limits;
  for (const auto& [key, var] : rules->limit_vars) limits.push_back(key);
  ASSERT_FALSE(limits.empty());

  // The controls: each one acts once by its own hand, `by_key` telling whether by Space; `prepare`
  // makes the document one the control acts on, before the limit is typed.
  struct Control {
    std::string name;
    std::function<void(bool by_key)> act;
    bool stop = false;
    std::function<void()> prepare = [] {};
  };
  const auto press = [this](const tk::Widget& button, bool by_key) {
    if (!button.exists() || !button.viewable() || button.instate("disabled")) return;
    press_control(button, by_key);
  };
  std::vector<Control> controls;
  // "Restore defaults" acts once a weight differs from its default.
  const std::string moved = rules->weight_scales.begin()->first;
  controls.push_back({"restore defaults", [&](bool by_key) { press(rules->defaults_button, by_key); }, true, [&] {
                        const tk::Widget& s = rules->weight_scales.at(moved);
                        const double at = std::stod(s.call("get").str());
                        s.call("set", {at > 50 ? at - 30 : at + 30});
                        ASSERT_TRUE(rules->commit_weight(moved));
                        in().update();
                        ASSERT_FALSE(rules->defaults_button.instate("disabled"));
                      }});
  std::vector<tk::Widget> buttons;
  press_controls(rules->widget(), buttons);
  for (const tk::Widget& button : buttons) {
    // A test run changes nothing in the document and runs the solver: left out to keep the walk cheap.
    if (button.path() == rules->trial_button.path() || button.path() == rules->defaults_button.path()) continue;
    controls.push_back({button.path(), [press, button](bool by_key) { press(button, by_key); }, true});
  }
  for (const auto& [rule, scale] : rules->weight_scales)
    controls.push_back({"the slider of " + rule, [rules, rule = rule](bool) {
                          const tk::Widget& s = rules->weight_scales.at(rule);
                          const double at = std::stod(s.call("get").str());
                          s.call("set", {at > 50 ? at - 20 : at + 20});
                          rules->commit_weight(rule);
                        }});
  controls.push_back({"a slot closed on the week", [rules](bool) {
                        ui::widgets::availability_grid::SlotTexts blocked = rules->grid_widget->model().blocked();
                        blocked.insert_or_assign({"fri", blocked.contains({"fri", "P4"}) ? "P3" : "P4"}, "");
                        rules->set_blocks(blocked);
                      }});

  int round = 0;
  int went = 0;
  for (const Control& control : controls)
    for (const bool by_key : {false, true}) {
      if (by_key && !control.stop) continue;
      app->select_tab("constraints");
      in().update();
      control.prepare();
      if (HasFatalFailure()) return;
      const std::string key = limits[static_cast<std::size_t>(round++) % limits.size()];
      const std::int64_t stored = app->project.rule_setting(key).value_or(0);
      const std::string value = std::to_string(stored == 3 ? 2 : 3);
      const tk::Widget box = rules->limit_boxes.at(key);
      box.focus_force();
      in().update();
      box.call("delete", {0, "end"});
      box.call("insert", {0, value});
      in().update();
      bool went_in = false;
      const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes&) {
        if (app->project.data() != nullptr && app->project.rule_setting(key) == std::stoll(value)) went_in = true;
      });
      control.act(by_key);
      in().update();
      heard();
      const std::string where = control.name + (by_key ? " by Space" : "") + ", " + key;
      const bool still_typed = rules->limit_vars.at(key).get() == value;
      EXPECT_TRUE(went_in || still_typed) << where << ": the limit typed is lost";
      if (went_in) ++went;
      // Beside "Restore defaults", which puts every limit back after taking the one typed, the
      // control leaves the typed limit where it went.
      if (went_in && control.name != "restore defaults") {
        EXPECT_EQ(app->project.rule_setting(key), std::stoll(value)) << where << ": the limit typed was put back";
      }
      // Back to the start for the next control.
      if (rules->limit_boxes.at(key).exists()) rules->limit_boxes.at(key).event_generate("<Escape>");
      while (app->project.batches().size() > start && app->project.undo_data()) {
      }
      in().update();
    }
  EXPECT_GT(went, 0) << "no control of the rules changed the document";
  EXPECT_FALSE(app->project.dirty());
  ASSERT_TRUE(app->files->save());
  EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
}

// The walk on the school's form: a text typed into one of its entries and not left (each entry in
// turn), then every button and link of the form pressed (its command run, and Space on it): the
// typed text went into the document, or it is still in its field, or its field tells why it cannot
// hold it. A dialog a control opens is
// closed unanswered and a file chooser is cancelled. Undone back to the start, the save leaves the
// file byte for byte as it was opened.
TEST_P(TypingGateWalk, EveryControlOfTheSchoolFormKeepsWhatWasTypedBeforeItActs) {
  answer = "cancel";
  const DialogsClosed closed{in(), window.path()};
  ui::widgets::file_dialog::picker = [](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
    return std::string();
  };
  struct NoPicker {
    ~NoPicker() { ui::widgets::file_dialog::picker = nullptr; }
  } no_picker;
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  const auto show = [&] {
    app->select_tab("school_setup");
    setup().select_subtab("school");
    in().update();
    return dynamic_cast<ui::views::SchoolView*>(setup().subview("school"));
  };
  ui::views::SchoolView* form = show();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->blocked_reason().empty()) << form->blocked_reason();
  std::vector<std::string> entries;
  for (const auto& [key, f] : form->fields())
    if (f.kind == ui::views::school::FieldKind::ENTRY && f.input.viewable() && !f.input.instate("disabled") &&
        !f.input.instate("readonly"))
      entries.push_back(key);
  ASSERT_FALSE(entries.empty());
  // The controls: every button and link, pressed by a click and by Space; a pick of another option
  // in each drop-down choice; another date picked.
  struct Control {
    std::string name;
    std::function<void(bool by_key)> act;
    bool stop = false;
  };
  std::vector<Control> controls;
  std::vector<tk::Widget> buttons;
  press_controls(form->frame(), buttons);
  for (const tk::Widget& button : buttons)
    controls.push_back({button.path(), [this, button](bool by_key) {
                          if (!button.exists() || !button.viewable() || button.instate("disabled")) return;
                          press_control(button, by_key);
                        },
                        true});
  int picks = 0;
  for (const auto& [key, f] : form->fields()) {
    if (f.kind == ui::views::school::FieldKind::CHOICE && f.choice) {
      ++picks;
      controls.push_back({"a pick in " + key, [&, key = key](bool) {
                            const ui::views::SchoolView::Field& field = show()->field(key);
                            const std::optional<std::string> now = field.choice->value();
                            for (const auto& option : field.choice->model().options())
                              if (option.value != now.value_or("") && !option.value.empty()) {
                                field.choice->set_value(option.value);
                                show()->picked(key);
                                return;
                              }
                          }});
    } else if (f.kind == ui::views::school::FieldKind::DATE) {
      ++picks;
      controls.push_back({"a date picked in " + key, [&, key = key](bool) {
                            const std::time_t now = std::time(nullptr);
                            const int year = std::gmtime(&now)->tm_year + 1900;
                            const std::string stored = ui::views::school::display(key, app->project.data(), true).text;
                            for (const int y : {year, year - 1, year + 1})
                              if (show()->set_date(key, stored.ends_with("-01") ? 2 : 1, 9, y)) return;
                            ADD_FAILURE() << "no date could be picked in " << key;
                          }});
    }
  }
  ASSERT_GT(picks, 0) << "the form shows no choice and no date";
  int round = 0;
  int pressed = 0;
  int went = 0;
  for (const Control& control : controls)
    for (const bool by_key : {false, true}) {
      if (by_key && !control.stop) continue;
      form = show();
      const std::string key = entries[static_cast<std::size_t>(round) % entries.size()];
      const std::string value = "Walked " + std::to_string(round++);
      const tk::Widget& entry = form->field(key).input;
      entry.focus_force();
      in().update();
      entry.call("delete", {0, "end"});
      entry.call("insert", {0, value});
      in().update();
      const auto in_document = [&] {
        return app->project.data() != nullptr && ui::views::school::display(key, app->project.data(), true).text == value;
      };
      bool went_in = false;
      const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes&) {
        if (in_document()) went_in = true;
      });
      control.act(by_key);
      const std::string where = control.name + (by_key ? " by Space" : "") + ", " + key;
      ++pressed;
      in().update();
      heard();
      form = show();
      if (went_in) ++went;
      // A text the field cannot hold is told under it.
      EXPECT_TRUE(went_in || form->field(key).var.get() == value || !form->hint_text(key).empty())
          << where << ": the text typed is lost";
      // Back to the start for the next control.
      form->field(key).input.event_generate("<Escape>");
      while (app->project.batches().size() > start && app->project.undo_data()) {
      }
      in().update();
    }
  EXPECT_GT(pressed, 4) << "the walk pressed the form's controls";
  EXPECT_GT(went, 0) << "no control of the form changed the document";
  EXPECT_FALSE(app->project.dirty());
  ASSERT_TRUE(app->files->save());
  EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
}

// The import check's fix that asks a value, taken after a teacher's contract was cleared in the form
// and left: the clearing went in, the fix writes the value it offers, the form shows that value and
// no later command writes the cleared text back over it; the save holds the fix. Undone back to the
// start, the save leaves the file byte for byte as it was opened.
TEST_P(TypingGateWalk, TheImportCheckFixOfAClearedContractIsKeptOverWhatWasTyped) {
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  const auto contract_findings = [&] {
    std::vector<core::audit_types::AuditIssue> found;
    if (app->project.report() != nullptr)
      for (const auto& issue : app->project.report()->issues)
        if (issue.code == "AUD-W01") found.push_back(issue);
    return found;
  };
  ASSERT_TRUE(contract_findings().empty()) << "the demo school lacks a contract already";
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  ASSERT_NE(teachers, nullptr);
  const std::string teacher = teachers->tree().children("").front();
  click_rows(*teachers, {teacher});
  ASSERT_FALSE(held("teachers", teacher, "contract_hours").empty());
  type(*teachers, "contract_hours", "");
  // Left for the import check.
  setup().select_subtab(std::string(ui::views::navigation::IMPORT_AUDIT));
  in().update();
  ASSERT_TRUE(gui_test::pump_until([&] { return held("teachers", teacher, "contract_hours").empty(); }))
      << "the contract cleared did not go in";
  ASSERT_TRUE(gui_test::pump_until([&] { return contract_findings().size() == 1; }));
  const core::audit_types::AuditIssue finding = contract_findings().front();
  ASSERT_TRUE(finding.fix && finding.fix->value.is_number_integer()) << "the finding offers no value";
  const std::string offered = std::to_string(finding.fix->value.get<std::int64_t>());
  auto audit = in().owner<ui::views::ImportAuditView>(
      setup().subview(std::string(ui::views::navigation::IMPORT_AUDIT))->frame().path());
  ASSERT_NE(audit, nullptr);
  audit->apply_fix(finding, finding.fix->value);
  in().update();
  EXPECT_EQ(held("teachers", teacher, "contract_hours"), offered) << "the fix did not go in";
  EXPECT_TRUE(contract_findings().empty());
  // Back on the teachers: the form shows the fix, and a command that passes the gate (another
  // sub-tab, then the save) leaves it.
  teachers = show_list("teachers");
  EXPECT_EQ(teachers->field_var("contract_hours").get(), offered);
  setup().select_subtab("subjects");
  in().update();
  EXPECT_EQ(held("teachers", teacher, "contract_hours"), offered) << "the cleared text was written back";
  ASSERT_TRUE(app->files->save());
  EXPECT_EQ(saved("teachers", teacher, "contract_hours"), offered);
  while (app->project.batches().size() > start && app->project.undo_data()) {
  }
  in().update();
  EXPECT_FALSE(held("teachers", teacher, "contract_hours").empty());
  ASSERT_TRUE(app->files->save());
  EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
}

// The walk on the school day: a start time typed into the table's editor over the first period and
// not left, then every button and check box of the screen pressed (its command run, and Space on
// it): the time typed went into the document, or the editor is still open with it, or the screen
// tells why it cannot take it. Undone back to the start, the save leaves the file byte for byte as
// it was opened.
TEST_P(TypingGateWalk, EveryControlOfTheSchoolDayKeepsTheTimeTypedBeforeItActs) {
  answer = "cancel";
  const DialogsClosed closed{in(), window.path()};
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  const auto show = [&] {
    app->select_tab("school_setup");
    setup().select_subtab("school_day");
    in().update();
    return dynamic_cast<ui::views::SchoolDayView*>(setup().subview("school_day"));
  };
  ui::views::SchoolDayView* day = show();
  ASSERT_NE(day, nullptr);
  std::vector<tk::Widget> controls;
  press_controls(day->frame(), controls);
  // The template and copy buttons only post a menu, which would take the pointer's grab.
  std::erase_if(controls, [&](const tk::Widget& w) {
    return w.path() == day->template_button.path() || w.path() == day->copy_button.path();
  });
  ASSERT_FALSE(controls.empty());
  int pressed = 0;
  int went = 0;
  for (const tk::Widget& control : controls)
    for (const bool by_key : {false, true}) {
      day = show();
      if (!control.exists() || !control.viewable() || control.instate("disabled")) continue;
      const std::vector<core::school_day::Draft> rows = day->presenter.rows();
      ASSERT_FALSE(rows.empty());
      ASSERT_TRUE(rows.front().id);
      const std::string id = *rows.front().id;
      const int at = std::stoi(rows.front().start.substr(0, 2)) * 60 + std::stoi(rows.front().start.substr(3, 2)) - 5;
      const std::string value = (at / 60 < 10 ? "0" : "") + std::to_string(at / 60) + ":" + (at % 60 < 10 ? "0" : "") +
                                std::to_string(at % 60);
      ASSERT_TRUE(day->edit(0, "start"));
      ASSERT_TRUE(day->editor());
      day->editor()->focus_force();
      in().update();
      day->editor()->call("delete", {0, "end"});
      day->editor()->call("insert", {0, value});
      in().update();
      const auto in_document = [&] {
        if (app->project.data() == nullptr) return false;
        for (const auto& period : app->project.data()->periods)
          if (period->id == id) return period->start_time == value;
        return false;
      };
      const std::string problem_before = day->problem_label.cget("-text").str();
      bool went_in = false;
      const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes&) {
        if (in_document()) went_in = true;
      });
      press_control(control, by_key);
      ++pressed;
      in().update();
      heard();
      day = show();
      if (went_in) ++went;
      const bool still_typed = day->editor() && day->editor()->exists() && day->editor()->call("get").str() == value;
      const bool told = day->problem_label.exists() && !day->problem_label.cget("-text").str().empty() &&
                        day->problem_label.cget("-text").str() != problem_before;
      EXPECT_TRUE(went_in || still_typed || told)
          << control.path() << (by_key ? " by Space" : " clicked") << ": the time typed is lost" << " (\"" << control.cget("-text").str() << "\", " << value << " typed, the table holds "
          << day->presenter.rows().front().start << ")";
      // Back to the start for the next control.
      if (day->editor() && day->editor()->exists()) day->editor()->event_generate("<Escape>");
      while (app->project.batches().size() > start && app->project.undo_data()) {
      }
      in().update();
    }
  EXPECT_GT(pressed, 4) << "the walk pressed the school day's controls";
  EXPECT_GT(went, 0) << "no control of the school day changed the document";
  EXPECT_FALSE(app->project.dirty());
  ASSERT_TRUE(app->files->save());
  EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
}

INSTANTIATE_TEST_SUITE_P(Languages, TypingGateWalk, typing_gate_fixture::LANGUAGES, typing_gate_fixture::language_name);

}  // namespace typing_gate_test
