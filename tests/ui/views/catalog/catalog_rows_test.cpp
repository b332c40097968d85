// The catalog screen's row commands on screen, through a teachers screen (the shipped catalogues)
// and a fake host: adding, the add menu, pasting rows from the clipboard and deleting an entity
// with its references, each checked in the saved workbook with openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog/bulk.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/scripted_port.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/widgets/message.hpp"

namespace catalog_rows_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace pj = core::project;
namespace catalog = ui::views::catalog;
namespace edits = core::catalog_edits;
using core::i18n::t;
using core::i18n::tn;
using ui::views::CatalogView;

class RowsHost : public catalog::CatalogDelegate {
 public:
  bool in_view(std::string_view) const override { return true; }
  void after_data_edit() override {}
  void changed_outside() override {
    if (files) files->changed_outside();
  }
  void download_base() override { calls.push_back("download"); }
  void import_base(const std::string& sheet) override { calls.push_back("import " + sheet); }
  void toast(const std::string& text, std::string_view level) override {
    toasts.emplace_back(text, std::string(level));
  }
  void show_in_matrix(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool show_export(const std::string&, const std::string&) override { return false; }

  ui::file_actions::FileActions* files = nullptr;
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::string>> toasts;
};

// A catalog screen of the sheet given, named as the program's screen of that sheet. A new teacher
// starts with the two texts a teacher row needs (name and abbreviation): a row without them is no
// teacher of the school data, and the name gives the name entry a text to select.
class RowsScreen : public CatalogView {
 public:
  static inline const catalog::CatalogSettings* next_settings = nullptr;
  RowsScreen(Key key, const tk::Widget& parent, pj::Project& project, catalog::CatalogDelegate& host)
      : CatalogView(key, parent, project, host, *next_settings) {}
  using CatalogView::add;
  using CatalogView::delete_entity;
  using CatalogView::paste;

 protected:
  std::optional<core::OrderedMap<std::string, std::string>> new_fields() override {
    core::OrderedMap<std::string, std::string> fields;
    if (settings().SHEET != "teachers") return fields;
    fields.insert_or_assign("name", "New teacher");
    fields.insert_or_assign("abbreviation", "NT");
    return fields;
  }
};

catalog::CatalogSettings screen_settings(const std::string& sheet, const std::string& name) {
  return {.SHEET = sheet, .NAME = name, .FIRST = {"name", 120}, .FIELDS = {{.column = "name", .span = 2}, {.column = "abbreviation"}}};
}

// Every cell of every sheet of a workbook, as python's repr, one line per row ("sheet!row: ...").
const char* DUMP = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    for r, row in enumerate(ws.iter_rows(values_only=True), 1):
        print("%s!%d: %r" % (ws.title, r, row))
)py";

class CatalogRowsTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }
  void TearDown() override {
    ui::widgets::message::responder = nullptr;
    ui::dialogs::paste_rows::responder = nullptr;
    ui::dialogs::delete_entity::responder = nullptr;
    host.files = nullptr;
    KitTest::TearDown();
    core::i18n::reset_for_tests();
  }

  fs::path open_school(const project_fixture::Variant& variant = {}) {
    path = project_fixture::write_school(files.path() / "school.pelantro.xlsx", variant);
    project.open(path);
    return path;
  }

  std::shared_ptr<RowsScreen> make(const std::string& sheet = "teachers", const std::string& name = "teachers",
                                   bool multi = false) {
    own_settings = screen_settings(sheet, name);
    own_settings.MULTI = multi;
    RowsScreen::next_settings = &own_settings;
    top.set_geometry("1100x700");
    auto screen = ui::views::make_screen<RowsScreen>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    EXPECT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == 1100; }));
    in().update();
    return screen;
  }

  std::vector<std::string> dump(const fs::path& file) {
    const auto result = test_support::run_python(DUMP, {file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::string line;
    for (char c : result.out) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }

  // The lines of `after` that `before` lacks, and whether every line of `before` is still there.
  static std::vector<std::string> added_lines(const std::vector<std::string>& before, const std::vector<std::string>& after,
                                              bool* kept) {
    std::vector<std::string> out;
    for (const auto& line : after)
      if (std::find(before.begin(), before.end(), line) == before.end()) out.push_back(line);
    *kept = std::all_of(before.begin(), before.end(), [&](const std::string& line) {
      return std::find(after.begin(), after.end(), line) != after.end();
    });
    return out;
  }

  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  fs::path path;
  pj::Project project;
  RowsHost host;
  catalog::CatalogSettings own_settings;
};

TEST_F(CatalogRowsTest, AddGivesNewIdsFocusesTheNameAndWaitsWhileSolving) {
  open_school();
  auto screen = make();
  const std::size_t depth = project.batches().size();

  // While solving, neither the add button nor the menu button does anything.
  project.begin_solve();
  screen->add_button().call("invoke");
  screen->add_menu_button().call("invoke");
  EXPECT_FALSE(screen->add());
  EXPECT_TRUE(screen->add_menu().is_null());
  EXPECT_EQ(project.batches().size(), depth);
  project.end_solve();

  // A search hiding every row but Luis's: the add empties it and shows the new row.
  screen->search_var().set("T2");
  ASSERT_EQ(screen->tree().children(""), (std::vector<std::string>{"T2"}));
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(screen->add());
    in().update();
    ASSERT_TRUE(screen->selected_id);
    ids.push_back(*screen->selected_id);
    EXPECT_EQ(screen->search_var().get(), "");
    EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{ids.back()});
    const tk::Widget& entry = screen->field_input("name").widget;
    EXPECT_EQ(in().call({"focus", "-lastfor", top.path()}).str(), entry.path());
    EXPECT_EQ(screen->field_var("name").get(), "New teacher");
    EXPECT_TRUE(entry.call("selection", {"present"}).to_bool());
    EXPECT_EQ(entry.call("index", {"sel.first"}).to_int(), 0);
    EXPECT_EQ(entry.call("index", {"sel.last"}).to_int(), static_cast<long long>(std::string("New teacher").size()));
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(project.batches().size(), depth + 2);
  std::vector<std::string> stored;
  for (const auto& teacher : project.data()->teachers) stored.push_back(teacher->id);
  EXPECT_EQ(stored, (std::vector<std::string>{"T1", "T2", ids[0], ids[1]}));
}

TEST_F(CatalogRowsTest, AddMenuEntriesAndItsPlace) {
  open_school();
  auto screen = make();
  screen->add_menu_button().call("invoke");
  const tk::Menu& menu = screen->add_menu();
  ASSERT_FALSE(menu.is_null());
  ASSERT_TRUE(gui_test::pump_until([&] { return menu.viewable(); }));
  struct Entry {
    std::string type, label, accelerator;
  };
  const std::vector<Entry> expected{{"command", t("bulk.menu.add_single"), ""},
                                    {"command", t("bulk.menu.paste"), "Ctrl+V"},
                                    {"separator", "", ""},
                                    {"command", t("bulk.menu.base_download"), ""},
                                    {"command", t("bulk.menu.base_import"), ""}};
  ASSERT_EQ(menu.call("index", {"end"}).to_int(), 4);
  for (int i = 0; i < 5; ++i) {
    const Entry& e = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(menu.call("type", {i}).str(), e.type) << i;
    if (e.type == "separator") continue;
    EXPECT_EQ(menu.entrycget(i, "-label").str(), e.label) << i;
    EXPECT_EQ(menu.entrycget(i, "-accelerator").str(), e.accelerator) << i;
  }
  // Below the add button, at its left edge.
  EXPECT_EQ(menu.rootx(), screen->add_button().rootx());
  EXPECT_EQ(menu.rooty(), screen->add_button().rooty() + screen->add_button().height());
  menu.invoke(4);
  menu.invoke(3);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"import teachers", "download"}));
  menu.unpost();
  in().call({"grab", "release", menu.path()});
  in().update();
}

TEST_F(CatalogRowsTest, PasteAddsTheNewRowsAndSaysWhatItSkipped) {
  open_school();
  // The school's first teacher gets a name the pasted rows do not repeat, saved as the baseline.
  ASSERT_TRUE(project.apply_data_edit(
      edits::set_field(*project.result(), "teachers", "T1", "name", std::string("Eva"), project.aliases())));
  ASSERT_TRUE(project.apply_data_edit(
      edits::set_field(*project.result(), "teachers", "T1", "abbreviation", std::string("EV"), project.aliases())));
  project.save();
  const std::vector<std::string> before = dump(path);
  auto screen = make();

  // An empty clipboard: the box, and no paste dialog.
  std::vector<std::string> titles;
  ui::widgets::message::responder = [&](const std::string& title, const std::string& message,
                                        const std::vector<std::string>& answers) {
    titles.push_back(title);
    EXPECT_EQ(message, t("bulk.empty"));
    EXPECT_EQ(answers, std::vector<std::string>{"ok"});
    return std::optional<std::string>("ok");
  };
  int asked = 0;
  ui::dialogs::paste_rows::responder = [&](ui::dialogs::paste_rows::PasteModel& model) {
    ++asked;
    return std::optional<ui::dialogs::paste_rows::Answer>({model.columns, true});
  };
  in().call({"clipboard", "clear"});
  EXPECT_FALSE(screen->paste());
  EXPECT_EQ(titles, std::vector<std::string>{t("bulk.title.teachers")});
  EXPECT_EQ(asked, 0);

  // A header row, two new teachers and a repeat of the first.
  in().clipboard_set("Name\tAbbreviation\nAna\tAN\nBo\tBO\nAna\tAN");
  screen->tree().focus_force();
  screen->tree().event_generate("<Control-v>");
  in().update();
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(project.data()->teachers.size(), 4u);
  const std::string ana = project.data()->teachers[2]->id;
  EXPECT_EQ(project.data()->teachers[2]->name, "Ana");
  EXPECT_EQ(project.data()->teachers[3]->name, "Bo");
  ASSERT_EQ(host.toasts.size(), 1u);
  EXPECT_EQ(host.toasts[0].first, t("bulk.done.skipped", {{"text", tn("bulk.done.teachers", 2)},
                                                          {"skipped", tn("bulk.done.rows", 1)}}));
  EXPECT_EQ(host.toasts[0].second, "WARN");
  EXPECT_EQ(screen->selected_id, ana);
  EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{ana});
  EXPECT_EQ(screen->field_var("name").get(), "Ana");

  // Saved: two more teacher rows, every other row as it was.
  project.save();
  bool kept = false;
  const std::vector<std::string> added = added_lines(before, dump(path), &kept);
  EXPECT_TRUE(kept);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_NE(added[0].find("'Ana', 'AN'"), std::string::npos) << added[0];
  EXPECT_NE(added[1].find("'Bo', 'BO'"), std::string::npos) << added[1];
  EXPECT_EQ(added[0].substr(0, added[0].find('!')), project.result()->source.sheets.find("teachers")->title);

  // Pasted again from the dialog: the rows added are those of the second read.
  in().clipboard_set("Cy\tCY");
  ui::dialogs::paste_rows::responder = [&](ui::dialogs::paste_rows::PasteModel& model) {
    in().clipboard_set("Di\tDI\nEd\tED");
    const auto again = model.reread();
    EXPECT_TRUE(again.has_value());
    if (again) {
      model.rows = again->rows;
      model.columns = again->columns;
      model.header = again->header;
    }
    return std::optional<ui::dialogs::paste_rows::Answer>({model.columns, true});
  };
  EXPECT_TRUE(screen->paste());
  ASSERT_EQ(project.data()->teachers.size(), 6u);
  EXPECT_EQ(project.data()->teachers[4]->name, "Di");
  EXPECT_EQ(project.data()->teachers[5]->name, "Ed");
  EXPECT_EQ(host.toasts.back(), (std::pair<std::string, std::string>{tn("bulk.done.teachers", 2), "OK"}));

  // 502 rows: the first 500 are added, the two never checked count as skipped.
  ui::dialogs::paste_rows::responder = [](ui::dialogs::paste_rows::PasteModel& model) {
    return std::optional<ui::dialogs::paste_rows::Answer>({model.columns, true});
  };
  std::string text;
  for (int i = 1; i <= 502; ++i) text += "Pasted " + std::to_string(i) + "\tP" + std::to_string(i) + "\n";
  in().clipboard_set(text);
  EXPECT_TRUE(screen->paste());
  EXPECT_EQ(project.data()->teachers.size(), 506u);
  ASSERT_EQ(host.toasts.size(), 3u);
  EXPECT_EQ(host.toasts[2].first, t("bulk.done.skipped", {{"text", tn("bulk.done.teachers", 500)},
                                                          {"skipped", tn("bulk.done.rows", 2)}}));
  EXPECT_EQ(host.toasts[2].second, "WARN");
}

TEST_F(CatalogRowsTest, DeletingATeacherReassignsItsLessons) {
  project_fixture::Variant variant;
  variant.tweak = [](workbook_fixture::Book& b) {
    using workbook_fixture::S;
    b.row("availability", 2, {{"entity_type", S("Teacher")}, {"entity_id", S("T1")}, {"day", S("Mon")},
                              {"period_id", S("P1")}, {"reason", S("Meeting")}});
  };
  open_school(variant);
  auto screen = make();
  ASSERT_EQ(screen->selected_id, "T1");
  std::vector<std::string> modes;
  ui::dialogs::delete_entity::Candidates offered;
  ui::dialogs::delete_entity::responder = [&](const std::vector<std::string>& keys,
                                              ui::dialogs::delete_entity::Candidates candidates) {
    modes = keys;
    offered = std::move(candidates);
    return std::optional<ui::dialogs::delete_entity::Answer>({"reassign", std::string("T2")});
  };
  EXPECT_TRUE(screen->delete_entity());
  EXPECT_EQ(modes, (std::vector<std::string>{"reassign", "cascade"}));
  EXPECT_EQ(offered, (ui::dialogs::delete_entity::Candidates{{"T2", "Luis"}}));
  EXPECT_EQ(screen->selected_id, "T2");

  project.save();
  // Each sheet's title and the column of the identifier looked at, as the workbook holds them.
  std::vector<std::string> args{path.string()};
  for (const auto& [sheet, column] : std::vector<std::pair<std::string, std::string>>{
           {"lessons", "teacher_id"}, {"teachers", "teacher_id"}, {"availability", "entity_id"}}) {
    const auto* source = project.result()->source.sheets.find(sheet);
    ASSERT_NE(source, nullptr) << sheet;
    args.push_back(source->title);
    args.push_back(std::to_string(*source->columns.find(column)));
  }
  const auto result = test_support::run_python(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def ids(title, column):
    rows = wb[title].iter_rows(min_row=2, values_only=True)
    return [r[int(column) - 1] for r in rows if any(v is not None for v in r)]
print(ids(sys.argv[2], sys.argv[3]), ids(sys.argv[4], sys.argv[5]), ids(sys.argv[6], sys.argv[7]))
)py",
                                               args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "['T2', 'T2'] ['T2'] []\n");
}

TEST_F(CatalogRowsTest, DeleteQuestionsFollowTheReferences) {
  project_fixture::Variant variant{.lab = true};
  variant.tweak = [](workbook_fixture::Book& b) {
    using workbook_fixture::S;
    for (auto [row, id] : {std::pair{3u, "C"}, std::pair{4u, "B"}})
      b.row("sections", row, {{"section_id", S(id)}, {"level", S("Primary")}, {"grade_name", S("First")},
                              {"section", S(id)}, {"homeroom_id", S("R1")}});
  };
  open_school(variant);
  std::vector<std::vector<std::string>> answers_given;
  std::vector<std::string> messages;
  std::optional<std::string> reply;
  ui::widgets::message::responder = [&](const std::string&, const std::string& message,
                                        const std::vector<std::string>& answers) {
    messages.push_back(message);
    answers_given.push_back(answers);
    return reply;
  };
  std::vector<std::string> modes;
  ui::dialogs::delete_entity::responder = [&](const std::vector<std::string>& keys,
                                              ui::dialogs::delete_entity::Candidates) {
    modes = keys;
    return std::optional<ui::dialogs::delete_entity::Answer>();
  };

  {
    auto rooms = make("rooms", "classrooms");
    // A homeroom of three sections: the box names them once each, sorted; nothing changes.
    rooms->select("R1");
    reply = "ok";
    EXPECT_FALSE(rooms->delete_entity());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(answers_given[0], std::vector<std::string>{"ok"});
    const std::string last = messages[0].substr(messages[0].rfind('\n') + 1);
    EXPECT_EQ(last, tn("catalog.delete.blocking", 3, {{"owners", "A, B, C"}}));
    EXPECT_TRUE(project.batches().empty());
    EXPECT_EQ(rooms->selected_id, "R1");

    // A room with lessons: reassign or clear; a cancel keeps everything.
    rooms->select("R2");
    EXPECT_FALSE(rooms->delete_entity());
    EXPECT_EQ(modes, (std::vector<std::string>{"reassign", "clear"}));
    EXPECT_TRUE(project.batches().empty());
    EXPECT_EQ(rooms->selected_id, "R2");
    rooms->widget().destroy();
  }

  // A subject with lessons: the plain question, "cancel" first and the default; "delete" takes its
  // lessons along.
  auto subjects = make("subjects", "subjects");
  subjects->select("MAT");
  reply = "cancel";
  EXPECT_FALSE(subjects->delete_entity());
  EXPECT_EQ(answers_given.back(), (std::vector<std::string>{"cancel", "delete"}));
  EXPECT_TRUE(project.batches().empty());
  reply = "delete";
  EXPECT_TRUE(subjects->delete_entity());
  EXPECT_EQ(messages.back().substr(0, messages.back().find('\n')),
            t("catalog.delete.intro", {{"name", "Maths"}, {"id", "MAT"}}));
  std::vector<std::string> lessons;
  for (const auto& lesson : project.data()->lessons) lessons.push_back(lesson->id);
  EXPECT_EQ(lessons, std::vector<std::string>{"L2"});
  EXPECT_EQ(project.data()->subjects.size(), 1u);
  EXPECT_EQ(subjects->selected_id, "LEN");
}

// Ana's name is typed and not yet committed when Delete is pressed: the question takes the focus
// from the entry, which commits what it holds. The delete still takes her and her class, and says
// first how many placed lessons leave the timetable.
TEST_F(CatalogRowsTest, ADeleteAfterATypedNameTakesTheTeacherAndSaysWhatLeavesTheTimetable) {
  open_school({.grid = {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P2", "R1"}}});
  std::vector<std::string> messages;
  ui::widgets::message::responder = [&](const std::string&, const std::string& message, const std::vector<std::string>&) {
    messages.push_back(message);
    return std::optional<std::string>("ok");
  };
  auto screen = make();
  ASSERT_EQ(screen->selected_id, "T1");
  ASSERT_EQ(project.placements().size(), 2u);
  ASSERT_TRUE(gui_test::focus_for_keys(screen->field_input("name").widget));
  screen->field_var("name").set("Ana María");

  std::string question, outcome;
  gui_test::when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<ui::dialogs::delete_entity::DeleteDialog>(window.path());
    ASSERT_TRUE(dialog);
    // The question is the first text of the body (the buttons' row is packed first, at its foot).
    for (const tk::Widget& child : dialog->body().children())
      if (child.winfo_class() == "TLabel") {
        question = child.cget_str("-text");
        break;
      }
    ASSERT_EQ(dialog->radios().size(), 2u);
    // Under the choice, what it takes off the timetable.
    outcome = dialog->outcomes().at(1).cget_str("-text");
    dialog->radios()[1].call("invoke");  // with the classes that need her
    dialog->ok().call("invoke");
  });
  EXPECT_TRUE(screen->delete_entity());
  EXPECT_TRUE(messages.empty());
  EXPECT_NE(question.find("Ana María"), std::string::npos) << question;
  EXPECT_NE(outcome.find(tn("catalog.delete.outcome_placed", 2)), std::string::npos) << outcome;
  std::vector<std::string> teachers, lessons;
  for (const auto& teacher : project.data()->teachers) teachers.push_back(teacher->id);
  for (const auto& lesson : project.data()->lessons) lessons.push_back(lesson->id);
  EXPECT_EQ(teachers, std::vector<std::string>{"T2"});
  EXPECT_EQ(lessons, std::vector<std::string>{"L2"});
  EXPECT_TRUE(project.placements().empty());
  // Two steps: the name, then the delete.
  ASSERT_EQ(project.batches().size(), 2u);
  ASSERT_TRUE(project.undo_data());
  EXPECT_EQ(project.data()->teachers.front()->name, "Ana María");
  EXPECT_EQ(project.data()->lessons.size(), 2u);
}

// Each delete that is refused, or finds nothing to do once its question is answered, says why in a
// message and changes nothing.
TEST_F(CatalogRowsTest, RefusedDeletesSayWhy) {
  open_school();
  std::vector<std::string> messages;
  ui::widgets::message::responder = [&](const std::string&, const std::string& message, const std::vector<std::string>&) {
    messages.push_back(message);
    return std::optional<std::string>("ok");
  };
  // What the delete question's answer is preceded by: an edit made while the question is open.
  std::function<void()> meanwhile;
  ui::dialogs::delete_entity::responder = [&](const std::vector<std::string>&, ui::dialogs::delete_entity::Candidates) {
    if (meanwhile) meanwhile();
    return std::optional<ui::dialogs::delete_entity::Answer>({"cascade", std::nullopt});
  };
  auto screen = make();
  const auto teachers = [&] { return project.data()->teachers.size(); };

  // Nothing selected (the roster's Delete key): nothing to delete.
  screen->select(std::nullopt);
  EXPECT_FALSE(screen->delete_entity());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.back(), t("catalog.delete.none_selected"));

  // While the solver runs.
  screen->select("T1");
  project.begin_solve();
  EXPECT_FALSE(screen->delete_entity());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.back(), t("catalog.delete.blocked", {{"reason", screen->blocked_reason()}}));
  project.end_solve();

  // Ana gets a blocked slot while the question is open: the question no longer told the truth.
  meanwhile = [&] {
    edits::Blocked blocked;
    blocked.insert_or_assign(core::school_blocks::Slot{"mon", "P3"}, "Course");
    ASSERT_TRUE(project.apply_data_edit(
        edits::set_availability(*project.result(), "teachers", "T1", blocked, project.aliases())));
  };
  EXPECT_FALSE(screen->delete_entity());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages.back(), t("catalog.delete.changed", {{"name", "Ana"}}));
  EXPECT_EQ(teachers(), 2u);
  EXPECT_EQ(project.batches().size(), 1u);

  // Ana is deleted elsewhere while the question is open.
  meanwhile = [&] {
    ASSERT_TRUE(project.apply_data_edit(edits::delete_entity(*project.result(), "teachers", "T1", project.aliases())));
  };
  screen->select("T1");
  EXPECT_FALSE(screen->delete_entity());
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages.back(), t("catalog.delete.gone", {{"name", "Ana"}, {"id", "T1"}}));
  EXPECT_EQ(teachers(), 1u);
  EXPECT_EQ(project.batches().size(), 2u);
  screen->widget().destroy();

  // Two rows selected on a screen that selects several: the Delete key deletes neither.
  auto several = make("teachers", "teachers", true);
  ASSERT_TRUE(project.undo_data());
  in().update();
  several->tree().selection_set({"T1", "T2"});
  in().update();
  ASSERT_EQ(several->tree().selection().size(), 2u);
  EXPECT_FALSE(several->delete_entity());
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages.back(), tn("catalog.delete.several", 2));
  EXPECT_EQ(teachers(), 2u);
}

TEST_F(CatalogRowsTest, UndoAfterADeleteGivesBackEveryCell) {
  open_school();
  // Saved once as the program saves it (with its own hidden sheet), as the baseline.
  project.save();
  const fs::path original = files.path() / "before.xlsx";
  fs::copy_file(path, original);
  auto screen = make();
  ui::dialogs::delete_entity::responder = [](const std::vector<std::string>&, ui::dialogs::delete_entity::Candidates) {
    return std::optional<ui::dialogs::delete_entity::Answer>({"cascade", std::nullopt});
  };
  ASSERT_TRUE(screen->delete_entity());
  ASSERT_EQ(project.data()->teachers.size(), 1u);
  ASSERT_TRUE(project.undo_data());
  EXPECT_EQ(project.data()->teachers.size(), 2u);
  project.save();
  const std::vector<std::string> before = dump(original);
  const std::vector<std::string> after = dump(path);
  bool kept = false;
  EXPECT_EQ(added_lines(before, after, &kept), std::vector<std::string>{});
  EXPECT_TRUE(kept);
  EXPECT_EQ(after, before);
}

TEST_F(CatalogRowsTest, RefusedAddOrDeleteKeepsTheEntityShown) {
  open_school();
  file_actions_test::ScriptedPort port;
  ui::file_actions::FileActions actions(port, project);
  host.files = &actions;
  auto screen = make();
  screen->select("T2");
  auto book = core::xlsx::Workbook::open(path);
  book->sheet_at(0).set_value(200, 20, core::xlsx::Value{std::string("changed elsewhere")});
  book->save(path);

  port.answers = {std::string("cancel"), std::string("cancel")};
  EXPECT_FALSE(screen->add());
  ui::dialogs::delete_entity::responder = [](const std::vector<std::string>&, ui::dialogs::delete_entity::Candidates) {
    return std::optional<ui::dialogs::delete_entity::Answer>({"cascade", std::nullopt});
  };
  EXPECT_FALSE(screen->delete_entity());
  EXPECT_EQ(port.asked.size(), 2u);
  EXPECT_TRUE(project.batches().empty());
  in().update();
  // Still Luis in the roster and the inspector: its fields can still be edited.
  EXPECT_EQ(screen->selected_id, "T2");
  EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{"T2"});
  EXPECT_EQ(screen->field_var("name").get(), "Luis");
  EXPECT_TRUE(screen->selected().has_value());
  host.files = nullptr;
}

}  // namespace catalog_rows_test
