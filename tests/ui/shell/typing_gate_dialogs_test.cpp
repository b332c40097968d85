// The window's gate before the dialogs that change the document: a value typed into a form, on the
// screen shown or on one not shown, goes in before a dialog opened from a screen reads the school
// (the paste and base-lists dialogs, the delete question, the class panel's, the colours, the
// bring-a-class list, the school day's, the address labels, the import check's fixes, Settings),
// and an answer that goes on or a Cancel loses nothing typed. Undone back to the start, the save
// leaves the file byte for byte as it was opened.
#include "tests/ui/shell/typing_gate_fixture.hpp"

#include <set>

#include "core/catalog/base_file.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "ui/dialogs/base_file.hpp"
#include "ui/dialogs/new_project.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/views/catalog/rename_id.hpp"
#include "ui/views/class_editing/split_class.hpp"
#include "ui/views/classrooms/bring_class.hpp"
#include "ui/views/grades_classes/assign_teachers.hpp"
#include "ui/views/import_audit/triage_table.hpp"
#include "ui/views/school/address_labels.hpp"
#include "ui/views/school_day/generate_periods.hpp"
#include "ui/views/school_day/level_groups.hpp"
#include "ui/views/settings/settings.hpp"
#include "ui/views/subjects/subject_colors.hpp"

namespace typing_gate_dialogs_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
using typing_gate_fixture::bytes_of;
using typing_gate_fixture::press_controls;
using typing_gate_fixture::TypingGateWindow;
using ui::views::CatalogView;

// While this lives, every dialog of the program answers as a user who goes on (`go_on`) or who
// cancels, and each opening is noted: `early` names the dialogs that opened while the value typed
// was neither in the document nor refused. A window of its own with no such hook is handed to
// `on_window` as soon as it shows, and closed unless that took it.
struct Dialogs {
  tk::Interp& interp;
  bool go_on = true;
  std::function<bool(const tk::Widget& window)> on_window;
  std::function<bool()> typed_in;
  std::vector<std::string> opened, early, asked;

  void open(const std::string& name) {
    opened.push_back(name);
    if (typed_in && !typed_in()) early.push_back(name);
  }

  Dialogs(tk::Interp& in, const std::string& main, const fs::path& base) : interp(in) {
    namespace dl = ui::dialogs;
    namespace vw = ui::views;
    ui::widgets::message::responder = [this](const std::string& title, const std::string&,
                                             const std::vector<std::string>& answers) -> std::optional<std::string> {
      asked.push_back(title);
      if (!go_on) return std::nullopt;
      for (const std::string& answer : answers)
        if (answer != "cancel" && answer != "discard") return answer;
      return answers.empty() ? std::nullopt : std::optional<std::string>(answers.back());
    };
    dl::paste_rows::responder = [this](dl::paste_rows::PasteModel& model) -> std::optional<dl::paste_rows::Answer> {
      open("paste rows");
      if (!go_on) return std::nullopt;
      return dl::paste_rows::Answer{model.columns, true};
    };
    dl::delete_entity::responder = [this](const std::vector<std::string>& modes, const dl::delete_entity::Candidates& to)
        -> std::optional<dl::delete_entity::Answer> {
      open("delete");
      if (!go_on || modes.empty()) return std::nullopt;
      const bool reassign = modes.front() == "reassign" && !to.empty();
      return dl::delete_entity::Answer{modes.front(), reassign ? std::optional<std::string>(to.front().first) : std::nullopt};
    };
    dl::delete_entity::reason_responder = [this](const std::string& current) -> std::optional<std::string> {
      open("reason");
      if (!go_on) return std::nullopt;
      return current + " walked";
    };
    dl::base_file::download_responder = [this](bool) -> std::optional<bool> {
      open("base download");
      return std::nullopt;
    };
    dl::base_file::preview_responder = [this](const core::base_file::ImportPlan&) -> dl::base_file::PreviewAnswer {
      open("base import");
      return go_on;
    };
    ui::file_actions::pick_base = [base] { return std::optional<fs::path>(base); };
    dl::new_project::responder = [this]() -> std::optional<std::string> {
      open("new workbook");
      return std::nullopt;
    };
    ui::widgets::file_dialog::picker = [](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
      return std::string();
    };
    vw::split_class::responder = [this](vw::split_class::SplitDialog& dialog) {
      open("split");
      if (!go_on) return vw::split_class::Answer{};
      dialog.ok_button().call("invoke");
      return dialog.result();
    };
    vw::bring_class::responder = [this](const std::vector<vw::bring_class::Option>& options) -> std::optional<std::string> {
      open("bring a class");
      if (!go_on || options.empty()) return std::nullopt;
      return options.front().key;
    };
    vw::assign_teachers::responder =
        [this](const std::vector<vw::assign_teachers::AssignRow>& rows) -> std::optional<vw::assign_teachers::Answer> {
      open("assign teachers");
      if (!go_on) return std::nullopt;
      vw::assign_teachers::Answer answer;
      for (const auto& row : rows)
        answer[row.key] = !row.teacher_id.empty() ? row.teacher_id : row.options.empty() ? "" : row.options.front().first;
      return answer;
    };
    vw::subject_colors::responder = [this](const vw::subject_colors::ColorChoice& start) -> std::optional<vw::subject_colors::ColorChoice> {
      open("colours");
      if (!go_on) return std::nullopt;
      vw::subject_colors::ColorChoice choice = start;
      choice.scope = std::string(vw::subject_colors::ALL);
      choice.variant = start.variant + 1;
      return choice;
    };
    vw::generate_periods::responder = [this](const vw::generate_periods::Setting& setting) -> std::optional<vw::generate_periods::Setting> {
      open("generate periods");
      if (!go_on) return std::nullopt;
      vw::generate_periods::Setting changed = setting;
      changed.count = setting.count > 1 ? setting.count - 1 : setting.count + 1;
      return changed;
    };
    vw::level_groups::responder = [this](const vw::level_groups::Levels&, const vw::level_groups::Grouping& current)
        -> std::optional<vw::level_groups::Grouping> {
      open("level groups");
      if (!go_on) return std::nullopt;
      return current;
    };
    vw::address_labels::responder = [this](const vw::address_labels::Texts& current) -> std::optional<vw::address_labels::Texts> {
      open("address labels");
      if (!go_on || current.empty()) return std::nullopt;
      vw::address_labels::Texts changed = current;
      changed.front() += " walked";
      return changed;
    };
    vw::rename_id::responder = [this](const std::string& current) -> std::optional<std::string> {
      open("rename id");
      if (!go_on) return std::nullopt;
      return current + "W";
    };
    interp.bind("all", "<Map>", tk::EventHandler([this, main](const tk::Event& e) {
                  const tk::Widget w(interp, e.widget);
                  if (w.exists() && w.path() != main && w.path() != "." && w.winfo_class() != "Menu" &&
                      w.toplevel().path() == w.path() && !interp.call({"wm", "overrideredirect", w.path()}).to_bool() &&
                      !(on_window && on_window(w)) && w.exists())
                    w.destroy();
                  return tk::Flow::Continue;
                }));
  }
  ~Dialogs() {
    namespace dl = ui::dialogs;
    namespace vw = ui::views;
    interp.unbind("all", "<Map>");
    dl::paste_rows::responder = nullptr;
    dl::delete_entity::responder = nullptr;
    dl::delete_entity::reason_responder = nullptr;
    dl::base_file::download_responder = nullptr;
    dl::base_file::preview_responder = nullptr;
    ui::file_actions::pick_base = nullptr;
    dl::new_project::responder = nullptr;
    ui::widgets::file_dialog::picker = nullptr;
    vw::split_class::responder = nullptr;
    vw::bring_class::responder = nullptr;
    vw::assign_teachers::responder = nullptr;
    vw::subject_colors::responder = nullptr;
    vw::generate_periods::responder = nullptr;
    vw::level_groups::responder = nullptr;
    vw::address_labels::responder = nullptr;
    vw::rename_id::responder = nullptr;
  }
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;
};

class TypingGateDialogWalk : public typing_gate_fixture::TypingGateWindowIn {
 protected:
  // A value typed into a field and not left.
  struct Typed {
    std::string where;
    std::function<bool()> in_document;
    std::function<bool()> still_typed;
    // Puts the field back as its form was loaded.
    std::function<void()> drop;
  };
  // A control of a screen: pressed once by its own hand, `by_key` telling whether by Space.
  struct Control {
    std::string name;
    std::function<void(bool by_key)> act;
    bool stop = false;
    // Pressed with every way of typing even when it asks nothing.
    bool always = false;
  };

  // The first row of a list screen selected, the first class of its panel in focus where it has one.
  std::shared_ptr<CatalogView> list_ready(const std::string& subtab) {
    std::shared_ptr<CatalogView> screen = show_list(subtab);
    if (!screen) return nullptr;
    const std::vector<std::string> rows = screen->tree().children("");
    if (!rows.empty() && screen->tree().selection() != std::vector<std::string>{rows.front()})
      click_rows(*screen, {rows.front()});
    if (auto editing = std::dynamic_pointer_cast<ui::views::ClassEditing>(screen)) {
      for (const auto& row : editing->rows())
        if (!row.plan_classes.empty()) {
          editing->focus_class_row(row.key);
          break;
        }
      in().update();
    }
    return screen;
  }

  // A text (or, with `number`, a whole number) typed into the form of a list screen: with `shown`
  // the screen is in front and the field has the focus; else the screen was shown with its first
  // row, left for the screen walked (`showing`), and only its field holds the text.
  Typed type_on_list(const std::string& subtab, bool number, int round, bool shown) {
    std::shared_ptr<CatalogView> screen = list_ready(subtab);
    if (!shown && showing) showing();
    EXPECT_NE(screen, nullptr) << subtab;
    if (!screen || !screen->selected()) return {};
    const std::string sheet = screen->settings().SHEET;
    // A screen without a number field takes a text.
    std::string column;
    for (const std::string_view kind : {number ? ui::views::catalog::INTEGER : ui::views::catalog::TEXT, ui::views::catalog::TEXT})
      for (const auto& field : screen->settings().FIELDS)
        if (column.empty() && field.kind == kind) column = field.column;
    if (column.empty()) return {};
    number = std::find_if(screen->settings().FIELDS.begin(), screen->settings().FIELDS.end(), [&](const auto& f) {
               return f.column == column;
             })->kind == ui::views::catalog::INTEGER;
    const std::string id = ui::views::catalog::entity_id(*screen->selected());
    std::string value = number ? std::to_string(3 + round % 5) : "Walked " + std::to_string(round);
    if (held(sheet, id, column) == value) value = number ? std::to_string(9 + round % 5) : value + " again";
    if (shown)
      type(*screen, column, value);
    else
      screen->field_var(column).set(value);
    const std::weak_ptr<CatalogView> weak = screen;
    Typed typed;
    typed.where = subtab + (shown ? "" : " (not shown)") + " " + column;
    typed.in_document = [this, sheet, id, column, value] {
      return app->project.data() != nullptr && text_of(*app->project.data(), sheet, id, column) == value;
    };
    typed.still_typed = [weak, id, column, value] {
      const auto s = weak.lock();
      return s && s->field_var(column).get() == value && s->selected() && ui::views::catalog::entity_id(*s->selected()) == id;
    };
    typed.drop = [this, weak, sheet, id, column, shown] {
      const auto s = weak.lock();
      if (!s) return;
      if (shown && s->field_input(column).widget.exists()) s->field_input(column).widget.event_generate("<Escape>");
      const std::optional<std::string> now = app->project.data() ? text_of(*app->project.data(), sheet, id, column) : std::nullopt;
      if (s->selected() && ui::views::catalog::entity_id(*s->selected()) == id && now) s->field_var(column).set(*now);
    };
    return typed;
  }

  // The walk: for every control, for every way of typing, by a click and by Space where it is a
  // stop, with every dialog answered to go on and then cancelled: the typed value went in (before
  // any dialog opened), or it is still in its field for the record it was typed for. Back to the
  // start after each press. A control that asks nothing when first clicked is not pressed again
  // (the walks of the screens press every control in every way with their dialogs closed).
  void walk(Dialogs& dialogs, const std::function<void()>& show, const std::vector<Control>& controls,
            const std::vector<std::function<Typed(int round)>>& typers, std::size_t start) {
    int round = 0;
    showing = show;
    std::set<std::string> asking;
    for (const Control& control : controls)
      for (const bool go_on : {true, false})
        for (const auto& typer : typers)
          for (const bool by_key : {false, true}) {
            const bool first = go_on && by_key == false && &typer == &typers.front();
            if ((by_key && !control.stop) || !(first || asking.contains(control.name) || (control.always && go_on))) continue;
            dialogs.go_on = go_on;
            show();
            const Typed typed = typer(round++);
            if (!typed.in_document) continue;
            const std::string where = control.name + (by_key ? " by Space" : "") + (go_on ? "" : ", cancelled") +
                                      ", typed in " + typed.where;
            bool went_in = false;
            const pj::Unsubscribe heard = app->project.subscribe([&](const pj::Changes&) {
              if (typed.in_document()) went_in = true;
            });
            dialogs.typed_in = [&] { return typed.in_document() || !app->toast->text().empty(); };
            dialogs.early.clear();
            app->toast->hide();
            const std::size_t opened = dialogs.opened.size() + dialogs.asked.size();
            control.act(by_key);
            in().update();
            if (dialogs.opened.size() + dialogs.asked.size() > opened) asking.insert(control.name);
            heard();
            dialogs.typed_in = nullptr;
            ++pressed;
            EXPECT_TRUE(went_in || typed.still_typed()) << where << ": the value typed is lost";
            EXPECT_TRUE(dialogs.early.empty())
                << where << ": " << (dialogs.early.empty() ? "" : dialogs.early.front()) << " opened before the value typed went in";
            typed.drop();
            while (app->project.batches().size() > start && app->project.undo_data()) {
            }
            in().update();
          }
  }

  void expect_back_at_start(const std::string& opened) {
    EXPECT_FALSE(app->project.dirty());
    ASSERT_TRUE(app->files->save());
    EXPECT_TRUE(bytes_of(path) == opened) << "undone back to the start, the save changed the file";
  }

  // A base lists file with the school's lists and one subject more.
  fs::path base_file() {
    auto rows = core::base_file::current_rows(*app->project.data(), language);
    auto& subjects = rows.at(core::base_file::SUBJECTS);
    if (subjects.size() >= 2) {
      subjects.push_back(subjects[1]);
      subjects.back()[0] = "Walked Studies";
    }
    const fs::path base = dir.path() / "lists.pelantro-base.xlsx";
    core::base_file::write(base, language, {}, &rows);
    return base;
  }

  int pressed = 0;
  // Shows the screen walked.
  std::function<void()> showing;
};

// The list screens: every button and check box (the class panel's with a class in focus), and every
// entry of the add menu (paste rows, the base lists' download and import), with a text or a number
// typed on the screen or a name typed on another list not shown.
TEST_P(TypingGateDialogWalk, EveryDialogOfTheListsTakesWhatWasTypedFirst) {
  Dialogs dialogs{in(), window.path(), base_file()};
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  for (const std::string subtab : {"teachers", "subjects", "classrooms", "grades_classes"}) {
    const std::string other = subtab == "teachers" ? "subjects" : "teachers";
    list_ready(other);
    std::shared_ptr<CatalogView> screen = list_ready(subtab);
    ASSERT_NE(screen, nullptr);
    std::vector<Control> controls;
    std::vector<tk::Widget> buttons;
    press_controls(screen->widget(), buttons);
    for (const tk::Widget& button : buttons) {
      if (button.path() == screen->add_menu_button().path()) continue;
      controls.push_back({button.path(), [this, button](bool by_key) {
                            if (button.exists() && button.viewable() && !button.instate("disabled")) press_control(button, by_key);
                          },
                          true});
    }
    // The add menu, posted and then an entry of it chosen.
    screen->add_menu_button().call("invoke");
    ASSERT_TRUE(gui_test::pump_until([&] { return !screen->add_menu().is_null() && screen->add_menu().viewable(); }));
    in().call({"tk::MenuUnpost", screen->add_menu().path()});
    in().update();
    const int last = static_cast<int>(screen->add_menu().call("index", {"end"}).to_int());
    for (int i = 0; i <= last; ++i) {
      if (screen->add_menu().call("type", {i}).str() != "command") continue;
      const std::string label = screen->add_menu().entrycget(i, "-label").str();
      controls.push_back({subtab + " add menu: " + label, [this, subtab, i](bool) {
                            in().call({"clipboard", "clear"});
                            in().call({"clipboard", "append", "Walked Pasted One\nWalked Pasted Two\n"});
                            std::shared_ptr<CatalogView> s = show_list(subtab);
                            s->add_menu_button().call("invoke");
                            if (!gui_test::pump_until([&] { return !s->add_menu().is_null() && s->add_menu().viewable(); })) {
                              ADD_FAILURE() << "the add menu did not open";
                              return;
                            }
                            in().call({"tk::MenuUnpost", s->add_menu().path()});
                            s->add_menu().invoke(i);
                          }});
    }
    walk(dialogs, [&] { list_ready(subtab); }, controls,
         {[&](int round) { return type_on_list(subtab, round % 4 == 2, round, true); },
          [&](int round) { return type_on_list(other, false, round, false); }},
         start);
  }
  EXPECT_GT(pressed, 40) << "the walk pressed the lists' controls";
  for (const std::string name : {"paste rows", "delete", "base import", "split", "bring a class", "colours"})
    EXPECT_NE(std::find(dialogs.opened.begin(), dialogs.opened.end(), name), dialogs.opened.end())
        << "no control of the lists opened the " << name << " dialog";
  expect_back_at_start(opened);
}

// The school's form, the school day and Settings: every button of the form and of the school day
// (the address labels, the generate and level-group dialogs), and Settings stored with another
// number of solver attempts, with a text typed on the school's form, a start time typed on the
// school day, or a name typed on a list not shown.
TEST_P(TypingGateDialogWalk, EveryDialogOfTheSchoolScreensAndSettingsTakesWhatWasTypedFirst) {
  Dialogs dialogs{in(), window.path(), base_file()};
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  list_ready("teachers");
  const auto not_shown = [&](int round) { return type_on_list("teachers", false, round, false); };

  // The school's form.
  const auto school = [&] {
    app->select_tab("school_setup");
    setup().select_subtab("school");
    in().update();
    return dynamic_cast<ui::views::SchoolView*>(setup().subview("school"));
  };
  ASSERT_NE(school(), nullptr);
  std::vector<Control> controls;
  std::vector<tk::Widget> buttons;
  press_controls(school()->frame(), buttons);
  for (const tk::Widget& button : buttons)
    controls.push_back({button.path(), [this, button](bool by_key) {
                          if (button.exists() && button.viewable() && !button.instate("disabled")) press_control(button, by_key);
                        },
                        true});
  controls.push_back({"the address labels", [&](bool) { school()->edit_labels(); }});
  const auto on_form = [&](int round) {
    ui::views::SchoolView* form = school();
    std::string key;
    for (const auto& [k, f] : form->fields())
      if (key.empty() && f.kind == ui::views::school::FieldKind::ENTRY && f.input.viewable() && !f.input.instate("disabled") &&
          !f.input.instate("readonly"))
        key = k;
    if (key.empty()) return Typed{};
    const std::string value = "Walked " + std::to_string(round);
    const tk::Widget& entry = form->field(key).input;
    entry.focus_force();
    in().update();
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, value});
    in().update();
    return Typed{"the school's " + key,
                 [this, key, value] {
                   return app->project.data() != nullptr && ui::views::school::display(key, app->project.data(), true).text == value;
                 },
                 [&school, key, value] { return school()->field(key).var.get() == value || !school()->hint_text(key).empty(); },
                 [&school, key] { school()->field(key).input.event_generate("<Escape>"); }};
  };
  walk(dialogs, [&] { school(); }, controls, {on_form, not_shown}, start);

  // The school day.
  const auto day = [&] {
    app->select_tab("school_setup");
    setup().select_subtab("school_day");
    in().update();
    return dynamic_cast<ui::views::SchoolDayView*>(setup().subview("school_day"));
  };
  ASSERT_NE(day(), nullptr);
  controls.clear();
  buttons.clear();
  press_controls(day()->frame(), buttons);
  for (const tk::Widget& button : buttons) {
    // The template and copy buttons only post a menu.
    if (button.path() == day()->template_button.path() || button.path() == day()->copy_button.path()) continue;
    controls.push_back({button.path(), [this, button](bool by_key) {
                          if (button.exists() && button.viewable() && !button.instate("disabled")) press_control(button, by_key);
                        },
                        true});
  }
  const auto on_day = [&](int) {
    ui::views::SchoolDayView* d = day();
    const std::vector<core::school_day::Draft> rows = d->presenter.rows();
    if (rows.empty() || !rows.front().id || !d->edit(0, "start") || !d->editor()) return Typed{};
    const std::string id = *rows.front().id;
    const int at = std::stoi(rows.front().start.substr(0, 2)) * 60 + std::stoi(rows.front().start.substr(3, 2)) - 5;
    const std::string value = (at / 60 < 10 ? "0" : "") + std::to_string(at / 60) + ":" + (at % 60 < 10 ? "0" : "") +
                              std::to_string(at % 60);
    d->editor()->focus_force();
    in().update();
    d->editor()->call("delete", {0, "end"});
    d->editor()->call("insert", {0, value});
    in().update();
    return Typed{"the school day's first start",
                 [this, id, value] {
                   if (app->project.data() == nullptr) return false;
                   for (const auto& period : app->project.data()->periods)
                     if (period->id == id) return period->start_time == value;
                   return false;
                 },
                 [&day, value] {
                   ui::views::SchoolDayView* now = day();
                   return (now->editor() && now->editor()->exists() && now->editor()->call("get").str() == value) ||
                          !now->problem_label.cget("-text").str().empty();
                 },
                 [&day] {
                   ui::views::SchoolDayView* now = day();
                   if (now->editor() && now->editor()->exists()) now->editor()->event_generate("<Escape>");
                 }};
  };
  walk(dialogs, [&] { day(); }, controls, {on_day, not_shown}, start);

  // Settings, stored with another number of attempts (or cancelled).
  dialogs.on_window = [&](const tk::Widget& w) {
    const auto found = in().owner<ui::views::settings::SettingsDialog>(w.path());
    if (!found) return false;
    dialogs.open("settings");
    if (!dialogs.go_on) return false;
    const std::string attempts = found->attempts_text.get();
    found->attempts_text.set(attempts == "3" ? "4" : "3");
    return found->save();
  };
  controls = {{"settings", [&](bool) { app->open_settings(); }}};
  walk(dialogs, [&] { list_ready("subjects"); }, controls,
       {[&](int round) { return type_on_list("subjects", false, round, true); }, not_shown}, start);
  dialogs.on_window = nullptr;
  for (const std::string name : {"address labels", "generate periods", "settings"})
    EXPECT_NE(std::find(dialogs.opened.begin(), dialogs.opened.end(), name), dialogs.opened.end())
        << "no control opened the " << name << " dialog";
  expect_back_at_start(opened);
}

// The import check's fixes, every kind the school's findings offer (a value suggested, one accepted,
// a teacher chosen), each taken with a name typed on a list not shown.
TEST_P(TypingGateDialogWalk, EveryFixOfTheImportCheckTakesWhatWasTypedFirst) {
  Dialogs dialogs{in(), window.path(), base_file()};
  // Findings made and saved: a teacher without contract periods, a room for more groups at once
  // than any time holds, a class without its teacher.
  {
    const core::SchoolData& data = *app->project.data();
    std::vector<core::workbook_fixes::RawEdit> edits;
    const auto add = [&](const std::vector<core::workbook_fixes::RawEdit>& more) { edits.insert(edits.end(), more.begin(), more.end()); };
    add(core::catalog_edits::set_field(*app->project.result(), "teachers", data.teachers.front()->id, "contract_hours",
                                       core::FieldValue(), app->project.aliases()));
    add(core::catalog_edits::set_field(*app->project.result(), "rooms", data.rooms.front()->id, "simultaneous_groups",
                                       core::FieldValue(std::int64_t{9}), app->project.aliases()));
    add(core::catalog_edits::set_field(*app->project.result(), "lessons", data.lessons.front()->id, "teacher_id",
                                       core::FieldValue(), app->project.aliases()));
    ASSERT_TRUE(app->project.apply_data_edit(edits));
    ASSERT_TRUE(app->files->save());
  }
  const std::string opened = bytes_of(path);
  const std::size_t start = app->project.batches().size();
  list_ready("subjects");
  list_ready("teachers");
  const auto audit = [&] {
    app->select_tab("school_setup");
    setup().select_subtab(std::string(ui::views::navigation::IMPORT_AUDIT));
    in().update();
    return in().owner<ui::views::ImportAuditView>(
        setup().subview(std::string(ui::views::navigation::IMPORT_AUDIT))->frame().path());
  };
  ASSERT_NE(audit(), nullptr);
  const auto same = [](const core::audit_types::AuditIssue& a, const core::audit_types::AuditIssue& b) {
    return a.code == b.code && a.sheet == b.sheet && a.row == b.row && a.column == b.column;
  };
  std::vector<Control> controls;
  std::set<std::string> kinds;
  ASSERT_TRUE(gui_test::pump_until([&] { return app->project.report() != nullptr; }));
  for (const auto& issue : app->project.report()->issues) {
    if (!issue.fix) continue;
    kinds.insert(issue.fix->kind);
    controls.push_back({"the fix of " + issue.code + " " + issue.sheet.value_or("") + " row " + std::to_string(issue.row.value_or(0)), [&, issue](bool) {
                          auto page = audit();
                          if (!page) return;
                          const std::vector<core::audit_types::AuditIssue> shown = page->table().issues();
                          for (std::size_t i = 0; i < shown.size(); ++i) {
                            if (!same(shown[i], issue)) continue;
                            const core::audit_types::Fix& fix = *shown[i].fix;
                            if (!fix.options.empty())
                              page->apply_fix(shown[i], fix.options.front());
                            else if (!fix.value.is_null())
                              page->apply_fix(shown[i], fix.value);
                            else
                              page->table().start_fix("issue" + std::to_string(i));
                            return;
                          }
                          ADD_FAILURE() << "the finding is not shown";
                        },
                        false, true});
  }
  EXPECT_GE(kinds.size(), 3u) << "the findings offer fixes of fewer kinds";
  walk(dialogs, [&] { audit(); }, controls, {[&](int round) { return type_on_list("subjects", false, round, false); },
                                             [&](int round) { return type_on_list("teachers", false, round, false); }},
       start);
  EXPECT_GT(pressed, 3);
  expect_back_at_start(opened);
}

INSTANTIATE_TEST_SUITE_P(Languages, TypingGateDialogWalk, typing_gate_fixture::LANGUAGES, typing_gate_fixture::language_name);

}  // namespace typing_gate_dialogs_test
