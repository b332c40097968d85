// What the window commits before a command reads or replaces the document: with nothing typed, not
// one cell changes and nothing is asked, whatever the lists' selection and whatever was done on them
// before; what is typed goes in, into the record it was typed for, on every road (save, close,
// Generate), from a screen shown or not; a value held with a problem stops the command and brings
// the user to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/catalog/color_picker.hpp"
#include "ui/views/class_editing/class_editing.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/school_day/school_day.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"

namespace pending_commits_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
using ui::app::App;
using ui::views::CatalogView;

class PendingCommits : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::widgets::message::responder = [this](const std::string& title, const std::string& message,
                                             const std::vector<std::string>&) -> std::optional<std::string> {
      questions.push_back(title + "\n" + message);
      return std::nullopt;
    };
    ui::dialogs::paste_rows::responder = [](ui::dialogs::paste_rows::PasteModel& model) {
      return std::optional<ui::dialogs::paste_rows::Answer>({model.columns, true});
    };
    ui::dialogs::delete_entity::responder = [](const std::vector<std::string>& keys,
                                               const ui::dialogs::delete_entity::Candidates&) {
      for (const char* mode : {"cascade", "clear"})
        if (std::find(keys.begin(), keys.end(), mode) != keys.end())
          return std::optional<ui::dialogs::delete_entity::Answer>({mode, std::nullopt});
      return std::optional<ui::dialogs::delete_entity::Answer>();
    };
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1280x680+0+0");
    path = core::demos::write("basic", "en", dir.path() / "basic.pelantro.xlsx");
    app = std::make_unique<App>(window);
    ASSERT_TRUE(app->files->open_path(path, false));
    unsubscribe = app->project.subscribe([this](const pj::Changes& changes) {
      if (changes.contains(pj::DATA)) ++data_changes;
    });
  }
  void TearDown() override {
    if (unsubscribe) unsubscribe();
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    ui::dialogs::paste_rows::responder = nullptr;
    ui::dialogs::delete_entity::responder = nullptr;
    GuiTest::TearDown();
    core::i18n::reset_for_tests();
  }

  ui::views::SchoolSetupView& setup() {
    auto* view = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    EXPECT_NE(view, nullptr);
    return *view;
  }
  std::shared_ptr<CatalogView> list(const std::string& subtab) {
    auto* sub = dynamic_cast<ui::views::CatalogSubview*>(setup().subview(subtab));
    return sub ? sub->screen() : nullptr;
  }
  // The list's sub-tab in front, its rows made.
  std::shared_ptr<CatalogView> show_list(const std::string& subtab) {
    app->select_tab("school_setup");
    setup().select_subtab(subtab);
    in().update();
    return list(subtab);
  }
  // What the workbook on disk holds now, as the school's data.
  core::SchoolData stored() const {
    pj::Project read;
    read.open(path);
    return *read.data();
  }
  // The commit the window makes before a command: nothing typed, nothing changes and, with the work
  // saved, no question comes.
  void settle_changes_nothing(const std::string& where) {
    const int before = data_changes;
    const bool dirty = app->project.dirty();
    EXPECT_TRUE(app->files->settled()) << where;
    EXPECT_EQ(data_changes, before) << where;
    EXPECT_EQ(app->project.dirty(), dirty) << where;
    if (dirty) return;
    questions.clear();
    EXPECT_TRUE(app->files->confirm_discard()) << where;
    EXPECT_TRUE(questions.empty()) << where << ": " << (questions.empty() ? "" : questions[0]);
  }
  // Selects `rows` in the list as the mouse does (one click, or a click and a Shift-click).
  void click_rows(CatalogView& screen, const std::vector<std::string>& rows) {
    screen.tree().selection_set(rows);
    screen.tree().event_generate("<<TreeviewSelect>>");
    in().update();
  }

  tk::Toplevel window;
  test_support::TempDir dir;
  fs::path path;
  std::unique_ptr<App> app;
  pj::Unsubscribe unsubscribe;
  int data_changes = 0;
  std::vector<std::string> questions;
};

template <class Records>
auto& by_id(const Records& records, const std::string& id) {
  const auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r->id == id; });
  EXPECT_NE(found, records.end()) << id;
  return **found;
}

// Rows to paste into each list, with a header row: names the school does not have yet.
std::string paste_text(const std::string& subtab, int round) {
  const std::string n = std::to_string(round);
  if (subtab == "teachers") return "Name\tEmail\nTom Walsh" + n + "\ttom" + n + "@school.test\nUna Ray" + n + "\t\nVic Moss" + n + "\t";
  if (subtab == "subjects") return "Name\nAstronomy " + n + "\nBotany " + n + "\nCeramics " + n;
  if (subtab == "classrooms") return "Name\nRoom X" + n + "\nRoom Y" + n + "\nRoom Z" + n;
  return "Grade\tSection\tStudents\n" + std::to_string(1 + round % 5) + "\tQ" + n + "\t30\n" +
         std::to_string(1 + round % 5) + "\tR" + n + "\t29\n" + std::to_string(1 + round % 5) + "\tS" + n + "\t28";
}

// Every list × any sequence of clicks (one row, several, none), pastes, adds, deletes, undos, sorts,
// searches and saves, in seeded random order: with nothing typed, a save or a close first commits
// nothing, and after a save asks nothing.
TEST_F(PendingCommits, NothingTypedCommitsNothingWhateverTheListsSelectionAndHistory) {
  for (const std::string subtab : {"teachers", "grades_classes", "subjects", "classrooms"}) {
    std::shared_ptr<CatalogView> screen = show_list(subtab);
    ASSERT_NE(screen, nullptr) << subtab;
    const bool multi = screen->settings().MULTI;
    std::mt19937 random(static_cast<unsigned>(subtab.size()) * 7919u);
    int pasted = 0;
    for (int step = 0; step < 40; ++step) {
      const std::vector<std::string> rows = screen->tree().children("");
      const auto any_row = [&] { return rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(random)]; };
      std::string what;
      switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
          what = "one row";
          if (!rows.empty()) click_rows(*screen, {any_row()});
          break;
        case 1:
        case 2:
          what = "several rows";
          if (rows.size() >= 2) {
            std::vector<std::string> several{any_row(), any_row()};
            if (several[0] == several[1]) several.pop_back();
            // In the list's order, as a Shift-click leaves them.
            std::sort(several.begin(), several.end(), [&](const std::string& a, const std::string& b) {
              return std::find(rows.begin(), rows.end(), a) < std::find(rows.begin(), rows.end(), b);
            });
            click_rows(*screen, multi ? several : std::vector<std::string>{several.front()});
          }
          break;
        case 3:
          what = "no row";
          click_rows(*screen, {});
          break;
        case 4: {
          what = "a paste";
          const std::size_t before = rows.size();
          in().clipboard_set(paste_text(subtab, step));
          screen->tree().focus_force();
          screen->tree().event_generate("<Control-v>");
          in().update();
          if (screen->tree().children("").size() > before) ++pasted;
          break;
        }
        case 5:
          what = "an add";
          screen->add_button().call("invoke");
          in().update();
          break;
        case 6:
          what = "a delete";
          if (!rows.empty()) {
            click_rows(*screen, {any_row()});
            screen->delete_button().call("invoke");
            in().update();
          }
          break;
        case 7:
          what = "an undo";
          screen->undo_button().call("invoke");
          in().update();
          break;
        case 8:
          what = "a sort";
          in().call({"eval", screen->tree().heading_cget("#0", "-command")});
          in().update();
          break;
        case 9:
          what = "a search";
          screen->search_var().set(std::uniform_int_distribution<int>(0, 1)(random) ? "a" : "");
          in().update();
          break;
      }
      settle_changes_nothing(subtab + " after " + what + " (step " + std::to_string(step) + ")");
      if (step % 9 == 8) {
        ASSERT_TRUE(app->files->save()) << subtab;
        settle_changes_nothing(subtab + " after a save");
      }
    }
    if (subtab == "teachers") {
      EXPECT_GT(pasted, 0) << "the sequence pasted rows";
    }
  }
}

// Teachers: a record shown, then three pasted with a header row, then Ctrl+S: the pasted rows are
// saved as pasted. Two rows clicked: the save writes neither over the other. A name typed with a
// refused number beside it: the save stops, and neither is in the document.
TEST_F(PendingCommits, AFormWritesOnlyWhatWasTypedIntoTheRecordItWasLoadedFor) {
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  ASSERT_NE(teachers, nullptr);
  const std::vector<std::string> rows = teachers->tree().children("");
  ASSERT_GE(rows.size(), 3u);
  click_rows(*teachers, {rows[0]});
  const std::string shown = teachers->field_var("name").get();
  in().clipboard_set("Name\tEmail\tPhone\nTom Walsh\ttom@school.test\t555 0101\nUna Ray\t\t\nVic Moss\t\t");
  teachers->tree().focus_force();
  teachers->tree().event_generate("<Control-v>");
  in().update();
  ASSERT_TRUE(app->files->save());
  const core::SchoolData after_paste = stored();
  const auto tom = std::find_if(after_paste.teachers.begin(), after_paste.teachers.end(),
                                [](const auto& t) { return t->name == "Tom Walsh"; });
  ASSERT_NE(tom, after_paste.teachers.end()) << "the pasted teacher keeps his name";
  EXPECT_EQ((*tom)->email, "tom@school.test");
  EXPECT_EQ(std::count_if(after_paste.teachers.begin(), after_paste.teachers.end(),
                          [&](const auto& t) { return t->name == shown; }),
            1);

  // Miguel clicked, Laura Shift-clicked: the save and the close write nothing and ask nothing.
  click_rows(*teachers, {rows[1]});
  click_rows(*teachers, {rows[0], rows[1]});
  const core::SchoolData before = stored();
  settle_changes_nothing("two teachers selected");
  ASSERT_TRUE(app->files->save());
  for (const std::string& id : {rows[0], rows[1]}) {
    EXPECT_EQ(by_id(stored().teachers, id).name, by_id(before.teachers, id).name);
    EXPECT_EQ(by_id(stored().teachers, id).max_periods_day, by_id(before.teachers, id).max_periods_day);
  }

  // All or nothing: a new name with a refused number beside it stops the save and changes neither.
  click_rows(*teachers, {rows[2]});
  const std::string name = teachers->field_var("name").get();
  teachers->field_var("name").set(name + " Jr");
  teachers->field_var("contract_hours").set("abc");
  EXPECT_FALSE(app->files->save());
  EXPECT_EQ(by_id(app->project.data()->teachers, rows[2]).name, name);
  EXPECT_FALSE(app->project.dirty());
  // Put right, the save writes both fields into that teacher.
  teachers->field_var("contract_hours").set("20");
  ASSERT_TRUE(app->files->save());
  EXPECT_EQ(by_id(stored().teachers, rows[2]).name, name + " Jr");
  EXPECT_EQ(by_id(stored().teachers, rows[2]).contract_hours, 20);
}

// The colour's hex field and a number typed, never left: the save, the close and Generate take them
// first.
TEST_F(PendingCommits, TheHexFieldAndATypedNumberGoInBeforeASaveACloseAndGenerate) {
  std::shared_ptr<CatalogView> subjects = show_list("subjects");
  ASSERT_NE(subjects, nullptr);
  subjects->show_tab(std::string(ui::views::catalog::MORE_TAB));
  const std::string first = subjects->tree().children("").front();
  click_rows(*subjects, {first});
  auto picker = subjects->field_input("color_hex").picker;
  ASSERT_NE(picker, nullptr);
  picker->hex_var().set("#123456");
  ASSERT_TRUE(app->files->save());
  EXPECT_EQ(by_id(stored().subjects, first).color_hex, "#123456");
  // Typed again: the close asks about it; a refused hex stops the close.
  picker->hex_var().set("#654321");
  app->request_close();
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_TRUE(window.exists());
  EXPECT_EQ(by_id(app->project.data()->subjects, first).color_hex, "#654321");
  ASSERT_TRUE(app->files->save());
  picker->hex_var().set("#12");
  questions.clear();
  // The refusal shows the field it names: from the form's other tab, its own comes to the front.
  subjects->show_tab(std::string(ui::views::catalog::MAIN_TAB));
  app->request_close();
  EXPECT_TRUE(questions.empty());
  ASSERT_TRUE(window.exists());
  ASSERT_NE(subjects->tab_switch(), nullptr);
  EXPECT_EQ(subjects->tab_switch()->value(), std::optional<std::string>(ui::views::catalog::MORE_TAB));
  picker->hex_var().set("#654321");

  // Generate (F5) on a workbook never solved: the number typed is in the school it solves.
  std::shared_ptr<CatalogView> teachers = show_list("teachers");
  const std::string teacher = teachers->tree().children("").front();
  click_rows(*teachers, {teacher});
  const auto day_limit = teachers->field_var("max_periods_day").get();
  const std::string typed = day_limit == "3" ? "4" : "3";
  teachers->field_var("max_periods_day").set(typed);
  app->run_solver();
  EXPECT_EQ(std::to_string(by_id(app->project.data()->teachers, teacher).max_periods_day.value_or(-1)), typed);
  app->stop_solver();
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving(); }));
}

// A school day held with a problem, the user gone to Teachers: the close, a save, a demo and
// Generate all stop, and bring the user back to the school day; the level switch keeps it too.
TEST_F(PendingCommits, ASchoolDayHeldWithAProblemStopsEveryCommandFromAnyTab) {
  app->show_periods();
  in().update();
  auto* day = dynamic_cast<ui::views::SchoolDayView*>(setup().subview("school_day"));
  ASSERT_NE(day, nullptr);
  ASSERT_TRUE(day->edit(1, "start"));
  day->editor()->call("delete", {0, "end"});
  day->editor()->call("insert", {0, "25:99"});
  day->commit_pending();
  ASSERT_FALSE(day->presenter.held_problem().empty());
  const auto back_on_the_day = [&](const std::string& road) {
    EXPECT_EQ(app->current_tab(), "school_setup") << road;
    EXPECT_EQ(setup().current_subtab(), "school_day") << road;
    EXPECT_TRUE(day->presenter.draft().has_value()) << road;
    EXPECT_TRUE(app->project.is_open()) << road;
  };
  const auto go_elsewhere = [&] {
    show_list("teachers");
    app->select_tab("dashboard");
    in().update();
  };
  go_elsewhere();
  app->request_close();
  ASSERT_TRUE(window.exists());
  back_on_the_day("the close box");
  go_elsewhere();
  EXPECT_FALSE(app->files->save());
  back_on_the_day("a save");
  go_elsewhere();
  EXPECT_FALSE(app->files->open_demo("basic"));
  back_on_the_day("a demo");
  go_elsewhere();
  EXPECT_FALSE(app->run_solver());
  EXPECT_FALSE(app->project.solving());
  back_on_the_day("Generate");
}

// The day held with a problem on a sub-tab not shown, or behind another tab: the command it stops
// brings School day to the front with the field at fault open, holding the value, and the focus in
// it, so that Escape there puts the stored day back as the message says.
TEST_F(PendingCommits, ACommandStoppedByADayHeldOutOfSightOpensTheFieldAtFault) {
  app->show_periods();
  in().update();
  auto* day = dynamic_cast<ui::views::SchoolDayView*>(setup().subview("school_day"));
  ASSERT_NE(day, nullptr);
  const auto stored_rows = day->presenter.rows();
  const std::vector<std::pair<std::string, std::function<void()>>> roads{
      {"another sub-tab", [&] { show_list("teachers"); }},
      {"another tab", [&] { app->select_tab("dashboard"); }},
      {"another tab over another sub-tab", [&] {
         show_list("teachers");
         app->select_tab("matrix");
       }},
  };
  for (const auto& [road, go_elsewhere] : roads) {
    SCOPED_TRACE(road);
    app->show_periods();
    in().update();
    ASSERT_TRUE(day->edit(1, "start"));
    day->editor()->call("delete", {0, "end"});
    day->editor()->call("insert", {0, "25:99"});
    day->commit_pending();
    ASSERT_FALSE(day->presenter.held_problem().empty());
    // The field the stop opened holds the keyboard, as it would after the user typed in it.
    ASSERT_TRUE(day->editor());
    ASSERT_TRUE(gui_test::focus_for_keys(*day->editor()));
    go_elsewhere();
    in().update();
    ASSERT_FALSE(day->editor());
    EXPECT_FALSE(app->files->save());
    in().update();
    EXPECT_EQ(app->current_tab(), "school_setup");
    EXPECT_EQ(setup().current_subtab(), "school_day");
    ASSERT_TRUE(day->editor()) << "no field opened";
    ASSERT_TRUE(gui_test::pump_until([&] { return in().focus() && in().focus()->path() == day->editor()->path(); }));
    EXPECT_EQ(day->editor()->get(), "25:99");
    day->editor()->event_generate("<Key-Escape>");
    in().update();
    EXPECT_FALSE(day->editor());
    EXPECT_FALSE(day->presenter.draft());
    EXPECT_EQ(day->presenter.rows(), stored_rows);
  }
}

// A number typed in a class's Periods field that takes placed blocks off the timetable, and the
// save key: pressed with the number still typed, or while the question that leaving the field
// asked is open (a question drops every other key). Either way, "change anyway" makes the change
// and the save goes on; "cancel" keeps the classes as they were, and the save says it did not
// happen and leaves the number typed, to correct or to drop with Escape.
TEST_F(PendingCommits, APeriodsNumberThatShelvesBlocksAsksThenTheSaveGoesOnOrSaysWhyNot) {
  core::app_config::update({{"solver_mode", "fast"}});
  ASSERT_TRUE(app->run_solver());
  ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.solving() && !app->solver->running(); },
                                   std::chrono::seconds(120)));
  ASSERT_FALSE(app->project.placements().empty());
  ASSERT_TRUE(app->files->save());
  window.focus_force();
  std::string answer;
  bool key_under_question = false;
  ui::widgets::message::responder = [&](const std::string& title, const std::string&,
                                        const std::vector<std::string>&) -> std::optional<std::string> {
    questions.push_back(title);
    if (key_under_question) {
      // The question as a window shows it: it holds the grab and the focus while the key comes.
      tk::Toplevel question = tk::Toplevel::create(window);
      in().update();
      question.focus_force();
      in().call({"grab", "set", question.path()});
      question.event_generate("<Control-s>");
      in().call({"grab", "release", question.path()});
      question.destroy();
    }
    return answer;
  };
  for (const bool leaving : {false, true})
    for (const std::string given : {"go", "cancel"}) {
      SCOPED_TRACE(std::string(leaving ? "the key under the question of leaving, " : "the key on the sub-tab, ") + given);
      answer = given;
      key_under_question = leaving;
      questions.clear();
      app->toast->hide();
      auto classes = std::dynamic_pointer_cast<ui::views::ClassEditing>(show_list("grades_classes"));
      ASSERT_NE(classes, nullptr);
      // A class of single periods whose last block is placed: one period fewer takes it off.
      const core::SchoolData& data = *app->project.data();
      const core::Lesson* found = nullptr;
      for (const auto& p : app->project.placements())
        for (const auto& l : data.lessons)
          if (!found && l->block_length == 1 && l->weekly_periods >= 2 &&
              p->block_id == l->id + "#" + std::to_string(l->weekly_periods))
            found = l.get();
      ASSERT_NE(found, nullptr);
      const std::string lesson = found->id;
      const std::int64_t periods = found->weekly_periods;
      click_rows(*classes, {found->section_id});
      std::string key;
      for (const auto& row : classes->rows())
        for (const auto& [section, items] : row.plan_classes)
          for (const auto& item : items)
            if (item.singles_row == lesson && item.doubles == 0) key = row.key;
      ASSERT_FALSE(key.empty());
      ASSERT_TRUE(classes->focus_class_row(key));
      ASSERT_NE(classes->panel(), nullptr);
      ui::views::ClassDetail& detail = classes->panel()->detail();
      ASSERT_TRUE(detail.edit_periods());
      detail.periods_editor()->call("delete", {0, "end"});
      detail.periods_editor()->call("insert", {0, std::to_string(periods - 1)});
      detail.periods_editor()->focus_force();
      in().update();
      if (leaving) {
        // Another sub-tab: the number loses the focus and asks.
        setup().select_subtab("teachers");
        ASSERT_TRUE(gui_test::pump_until([&] { return !questions.empty(); }));
      } else {
        window.event_generate("<Control-s>");
      }
      ASSERT_EQ(questions.size(), 1u);
      EXPECT_EQ(questions[0], core::i18n::t("classes.lose_title"));
      if (given == "go") {
        ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.saving() && !app->project.dirty(); }));
        EXPECT_EQ(by_id(stored().lessons, lesson).weekly_periods, periods - 1);
        EXPECT_FALSE(detail.periods_editor());
      } else {
        ASSERT_TRUE(gui_test::pump_until([&] { return !app->toast->text().empty(); }));
        EXPECT_NE(app->toast->text().find(core::i18n::t("classes.periods_kept")), std::string::npos)
            << app->toast->text();
        EXPECT_EQ(by_id(app->project.data()->lessons, lesson).weekly_periods, periods);
        EXPECT_EQ(questions.size(), 1u) << "asked again";
        // Brought back to the number, still typed.
        EXPECT_EQ(setup().current_subtab(), "grades_classes");
        EXPECT_TRUE(detail.periods_editor());
        if (detail.periods_editor()) {
          EXPECT_EQ(detail.periods_editor()->get(), std::to_string(periods - 1));
        }
        // Another class of the same section: the number kept for the first one is gone, the field
        // shows the other's own number, and its Return and a save change no class's periods.
        std::string other;
        std::int64_t other_periods = 0;
        for (const auto& row : classes->rows())
          if (other.empty() && row.key != key)
            for (const auto& [section, items] : row.plan_classes)
              if (section == found->section_id && items.size() == 1 && items.front().singles_row &&
                  items.front().periods != periods - 1) {
                other = row.key;
                other_periods = items.front().periods;
              }
        ASSERT_FALSE(other.empty());
        ASSERT_TRUE(classes->focus_class_row(other));
        in().update();
        ASSERT_EQ(detail.shown().periods, std::optional<std::int64_t>(other_periods));
        EXPECT_FALSE(detail.periods_editor()) << "the number typed for another class stays";
        EXPECT_EQ(detail.notice_text(), "") << "a note about another class";
        if (detail.periods_editor()) {
          EXPECT_EQ(detail.periods_editor()->get(), std::to_string(other_periods));
        }
        EXPECT_EQ(detail.periods_value().cget_str("-text"), std::to_string(other_periods));
        detail.edit_periods();
        ASSERT_TRUE(detail.periods_editor());
        detail.periods_editor()->focus_force();
        in().update();
        detail.periods_editor()->event_generate("<Return>");
        in().update();
        EXPECT_FALSE(detail.periods_editor());
        std::map<std::string, std::int64_t> before;
        for (const auto& l : stored().lessons) before[l->id] = l->weekly_periods;
        EXPECT_TRUE(app->files->save());
        ASSERT_TRUE(gui_test::pump_until([&] { return !app->project.saving(); }));
        EXPECT_FALSE(app->project.dirty());
        std::map<std::string, std::int64_t> after;
        for (const auto& l : stored().lessons) after[l->id] = l->weekly_periods;
        EXPECT_EQ(after, before);
        detail.close_periods(false);
      }
    }
}

// A text that is no number, left in a class's Periods field for another sub-tab: it stays typed
// with its notice, which shows again on the way back; a save refuses it and brings the user to it;
// the stored number is unharmed.
TEST_F(PendingCommits, ATextThatIsNoNumberInAPeriodsFieldLeftForAnotherSubTabIsTold) {
  window.focus_force();
  auto classes = std::dynamic_pointer_cast<ui::views::ClassEditing>(show_list("grades_classes"));
  ASSERT_NE(classes, nullptr);
  click_rows(*classes, {classes->tree().children("").front()});
  std::string key;
  std::int64_t periods = 0;
  for (const auto& row : classes->rows())
    for (const auto& [section, items] : row.plan_classes)
      if (key.empty() && items.size() == 1 && items.front().singles_row) {
        key = row.key;
        periods = items.front().periods;
      }
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(classes->focus_class_row(key));
  ui::views::ClassDetail& detail = classes->panel()->detail();
  ASSERT_TRUE(detail.edit_periods());
  detail.periods_editor()->call("delete", {0, "end"});
  detail.periods_editor()->call("insert", {0, "abc"});
  detail.periods_editor()->focus_force();
  in().update();
  setup().select_subtab("teachers");
  in().update();
  ASSERT_TRUE(detail.periods_editor());
  EXPECT_EQ(detail.periods_editor()->get(), "abc");
  EXPECT_EQ(detail.notice_text(), core::i18n::t("classes.periods_not_number"));
  EXPECT_FALSE(detail.notice_tip().shown() || detail.notice_tip().pending()) << "told out of sight";
  setup().select_subtab("grades_classes");
  EXPECT_TRUE(gui_test::pump_until([&] { return detail.notice_tip().shown(); }));
  EXPECT_EQ(detail.notice_tip().text(), core::i18n::t("classes.periods_not_number"));
  // From elsewhere, a save stops at it.
  show_list("teachers");
  app->select_tab("dashboard");
  in().update();
  EXPECT_FALSE(app->files->save());
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup().current_subtab(), "grades_classes");
  EXPECT_NE(app->toast->text().find(core::i18n::t("classes.periods_not_number")), std::string::npos);
  ASSERT_TRUE(detail.periods_editor());
  EXPECT_EQ(detail.periods_editor()->get(), "abc");
  EXPECT_EQ(detail.shown().periods, std::optional<std::int64_t>(periods));
  EXPECT_FALSE(app->project.dirty());
  // Another class: the text goes with its class, and the field shows the other's own number.
  std::string other;
  std::int64_t other_periods = 0;
  for (const auto& row : classes->rows())
    for (const auto& [section, items] : row.plan_classes)
      if (other.empty() && row.key != key && items.size() == 1 && items.front().singles_row) {
        other = row.key;
        other_periods = items.front().periods;
      }
  ASSERT_FALSE(other.empty());
  ASSERT_TRUE(classes->focus_class_row(other));
  in().update();
  EXPECT_EQ(detail.shown().periods, std::optional<std::int64_t>(other_periods));
  EXPECT_FALSE(detail.periods_editor() && detail.periods_editor()->get() == "abc");
  EXPECT_TRUE(app->files->save());
  EXPECT_FALSE(app->project.dirty());
}

}  // namespace pending_commits_test
