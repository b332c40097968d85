// The classrooms screen on screen, over a small project written here: the roster's tags and the
// week's idle text, the classes held in a room with their locks and capacity tips, an untick and a
// bring-class answer written into the real file (read back with openpyxl), the bring-class dialog
// built directly, and the screen in the main window (status checks, the way in and the way out).
#include "ui/views/classrooms/classrooms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/core/workbook_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/views/class_host_screen.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/shell/app.hpp"
#include "ui/views/class_editing/assign_list.hpp"
#include "ui/views/class_editing/class_panel.hpp"
#include "ui/views/classrooms/bring_class.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"
#include "ui/views/catalog/catalog_subview.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/widgets/message.hpp"

// A named namespace: the test programs join translation units in batches.
namespace classrooms_test {

namespace tk = ui::tk;
namespace fs = std::filesystem;
namespace bc = ui::views::bring_class;
namespace de = ui::dialogs::delete_entity;
using core::i18n::t;
using workbook_fixture::I;
using workbook_fixture::S;
using Strings = std::vector<std::string>;

// Two days of four periods. Rooms R1 and R2 (capacity 30, the homerooms of S1 with 31 students and
// S2 with 30; R2 takes two groups at once), LAB (required by Science) and MUS (capacity 30). M1: S1
// Maths in its homeroom; SC: S1 Science in the lab, 10 periods of the lab's 8; A1: S2 Art brought
// into R1; SP: S2 Physics / Chemistry split, group 1 brought into MUS, group 2 without a room of its
// own. Nothing is placed. `m1_teacher` is M1's teacher cell; `music_groups` how many groups MUS
// takes at once.
fs::path write_rooms(const fs::path& path, const char* m1_teacher = "T1", std::int64_t music_groups = 1) {
  workbook_fixture::Book b;
  b.setting("school_name", S("Escuela")).setting("school_year", I(2026)).setting("school_days", S("mon, tue"));
  for (int i = 0; i < 4; ++i) {
    const std::string id = "P" + std::to_string(i + 1);
    const std::string start = "0" + std::to_string(8 + i / 2) + (i % 2 ? ":45" : ":00");
    const std::string end = "0" + std::to_string(8 + i / 2) + (i % 2 ? ":59" : ":44");
    b.row("periods", 2 + i,
          {{"period_id", S(id.c_str())}, {"order", I(i + 1)}, {"label", S(id.c_str())}, {"start_time", S(start.c_str())},
           {"end_time", S(end.c_str())}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  }
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}, {"subjects_taught", S("MAT, ART")}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}});
  const char* subjects[][2] = {{"MAT", "Maths"}, {"SCI", "Science"}, {"ART", "Art"}, {"PHY", "Physics"}, {"CHE", "Chemistry"}};
  for (int i = 0; i < 5; ++i)
    b.row("subjects", 2 + i, {{"subject_id", S(subjects[i][0])}, {"name", S(subjects[i][1])}, {"abbreviation", S(subjects[i][0])}});
  b.row("subjects", 3, {{"required_room_id", S("LAB")}});
  const char* rooms[][3] = {{"R1", "Room 1", "30"}, {"R2", "Room 2", "30"}, {"LAB", "Lab", ""}, {"MUS", "Music", "30"}};
  for (int i = 0; i < 4; ++i) {
    b.row("rooms", 2 + i, {{"room_id", S(rooms[i][0])}, {"name", S(rooms[i][1])}, {"abbreviation", S(rooms[i][0])},
                           {"type", S("Standard")}, {"simultaneous_groups", I(i == 1 ? 2 : i == 3 ? music_groups : 1)}});
    if (*rooms[i][2]) b.row("rooms", 2 + i, {{"capacity", I(std::stoll(rooms[i][2]))}});
  }
  b.row("sections", 2, {{"section_id", S("S1")}, {"level", S("Primary")}, {"grade_name", S("First")}, {"section", S("A")},
                        {"homeroom_id", S("R1")}, {"student_count", I(31)}});
  b.row("sections", 3, {{"section_id", S("S2")}, {"level", S("Primary")}, {"grade_name", S("First")}, {"section", S("B")},
                        {"homeroom_id", S("R2")}, {"student_count", I(30)}});
  const auto lesson = [&b](std::uint32_t row, const char* id, const char* section, const char* subject, const char* teacher,
                           std::int64_t weekly = 2) {
    b.row("lessons", row, {{"lesson_id", S(id)}, {"section_id", S(section)}, {"subject_id", S(subject)},
                           {"teacher_id", S(teacher)}, {"weekly_periods", I(weekly)}, {"block_length", I(1)},
                           {"is_split", S("No")}});
  };
  lesson(2, "M1", "S1", "MAT", m1_teacher);
  lesson(3, "SC", "S1", "SCI", "T2", 10);
  lesson(4, "A1", "S2", "ART", "T1");
  b.row("lessons", 4, {{"room_id", S("R1")}});
  lesson(5, "SP", "S2", "PHY", "T2");
  b.row("lessons", 5, {{"is_split", S("Yes")}, {"group_1_label", S("Group A")}, {"group_2_label", S("Group B")},
                       {"aux_teacher_id", S("T1")}, {"aux_subject_id", S("CHE")}, {"room_id", S("MUS")}});
  fs::create_directories(path.parent_path());
  b.workbook().save(path);
  return path;
}

// (Room ID, Group 2 room ID) of a class-plan row, as openpyxl reads the saved file ("" for empty).
std::pair<std::string, std::string> rooms_of(const fs::path& path, const std::string& lesson) {
  const auto run = test_support::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Class plan"]
col = {c.value: i for i, c in enumerate(ws[1])}
for r in ws.iter_rows(min_row=2, values_only=True):
    if r[col["Class ID"]] == sys.argv[2]:
        print(r[col["Room ID"]] or "")
        print(r[col["Group 2 room ID"]] or "")
)",
                                            {path.string(), lesson});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto cut = run.out.find('\n');
  if (cut == std::string::npos) return {"?", "?"};
  return {run.out.substr(0, cut), run.out.substr(cut + 1, run.out.find('\n', cut + 1) - cut - 1)};
}

// The screen with the members the tests drive opened.
class Screen : public ui::views::ClassroomsView {
 public:
  using ClassroomsView::choose_room;
  using ClassroomsView::delete_entity;
  using ClassroomsView::ClassroomsView;
  using ClassroomsView::idle_detail;
  using ClassroomsView::row_tags;
};

class ClassroomsTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    path = write_rooms(files.path() / "rooms.pelantro.xlsx", m1_teacher(), music_groups());
    project.open(path);
    top.set_geometry("1400x800+0+0");
    screen = ui::views::make_screen<Screen>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    ASSERT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == 1400; }));
    in().update();
  }
  void TearDown() override {
    bc::responder = nullptr;
    ui::widgets::message::responder = nullptr;
    screen.reset();
    KitTest::TearDown();
  }
  virtual const char* m1_teacher() const { return "T1"; }
  virtual std::int64_t music_groups() const { return 1; }

  void select(const std::string& room) {
    screen->tree().selection_set({room});
    in().update();
  }
  ui::views::assign_list::ListModel& list() { return screen->panel()->list().model(); }
  Strings shown() { return list().visible(); }
  // The hover tip of a shown row.
  std::string tip(const std::string& key) {
    const Strings rows = shown();
    const auto at = std::find(rows.begin(), rows.end(), key);
    if (at == rows.end()) return "(not shown)";
    const int row = list().row_px();
    return list().tip_text(static_cast<double>(at - rows.begin()) * row + row / 2.0, 2000,
                           [](std::string_view, std::string_view text) { return static_cast<int>(text.size()) * 7; });
  }

  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  fs::path path;
  core::project::Project project;
  class_host::Host host;
  std::shared_ptr<Screen> screen;
};

TEST_F(ClassroomsTest, RoomsListTheirClassesWithLocksAndCapacityTips) {
  // The roster: R1 holds M1, A1 (4 periods) of its 8: no tag; the week's idle text leads with the
  // room's sentence.
  select("R1");
  EXPECT_TRUE(screen->row_tags(ui::views::catalog::Entity(project.data()->rooms.front())).empty());
  EXPECT_EQ(screen->occupancy().find("R1")->used, 4);
  const std::string sentence = t("catalog.classrooms.occupancy_demand", {{"used", 4}, {"available", 8}, {"percent", 50}});
  EXPECT_EQ(screen->idle_detail(), sentence + "\n" + t("catalog.week.select_hint"));
  EXPECT_EQ(screen->usage().cget_str("-text"), t("catalog.classrooms.usage", {{"used", 4}, {"available", 8}}));

  // In its homeroom: locked with the homeroom tip; 31 students in 30 places: the capacity tip. A1
  // was brought here: free to untick, and its 30 students fit.
  EXPECT_EQ(shown(), (Strings{"A1", "M1"}));
  EXPECT_FALSE(list().toggle("M1"));
  const std::string m1 = tip("M1");
  EXPECT_NE(m1.find(t("catalog.classrooms.usual_homeroom_tip", {{"grade", "S1"}})), std::string::npos) << m1;
  EXPECT_NE(m1.find(t("catalog.classrooms.over_capacity_tip", {{"grade", "S1"}, {"students", 31}, {"capacity", 30}})),
            std::string::npos)
      << m1;
  EXPECT_EQ(tip("A1").find(t("catalog.classrooms.over_capacity_tip", {{"grade", "S2"}, {"students", 30}, {"capacity", 30}})),
            std::string::npos);

  // The lab: Science by its subject's requirement, locked with that tip.
  select("LAB");
  EXPECT_EQ(shown(), Strings{"SC"});
  EXPECT_FALSE(list().toggle("SC"));
  EXPECT_NE(tip("SC").find(t("catalog.classrooms.usual_required_tip", {{"subject", "Science"}})), std::string::npos);
  EXPECT_EQ(screen->bring_button().cget_str("-state"), "normal");
}

TEST_F(ClassroomsTest, UntickingABroughtClassSendsItHome) {
  select("R1");
  ASSERT_TRUE(list().toggle("A1"));
  in().update();
  EXPECT_EQ(host.edits, 1);
  EXPECT_EQ(shown(), Strings{"M1"});
  project.save();
  EXPECT_EQ(rooms_of(path, "A1"), (std::pair<std::string, std::string>{"", ""}));
  // Listed, locked, under its homeroom.
  select("R2");
  EXPECT_NE(std::find(shown().begin(), shown().end(), "A1"), shown().end());
  EXPECT_FALSE(list().toggle("A1"));
}

TEST_F(ClassroomsTest, UntickingGroupOneTakesGroupTwoAlong) {
  select("MUS");
  // By subject name: group 2's Chemistry before group 1's Physics.
  ASSERT_EQ(shown(), (Strings{"SP/2", "SP/1"}));
  EXPECT_FALSE(list().toggle("SP/2"));  // it follows group 1
  EXPECT_NE(tip("SP/2").find(t("catalog.classrooms.usual_group_1_tip")), std::string::npos);
  ASSERT_TRUE(list().toggle("SP/1"));
  in().update();
  EXPECT_TRUE(shown().empty());
  project.save();
  EXPECT_EQ(rooms_of(path, "SP"), (std::pair<std::string, std::string>{"", ""}));
  select("R2");
  const Strings home = shown();
  EXPECT_NE(std::find(home.begin(), home.end(), "SP/1"), home.end());
  EXPECT_NE(std::find(home.begin(), home.end(), "SP/2"), home.end());
}

TEST_F(ClassroomsTest, BringingGroupTwoWritesItsOwnRoomColumnAndFocusesIt) {
  select("LAB");
  std::vector<bc::Option> offered;
  bc::responder = [&offered](const std::vector<bc::Option>& options) -> std::optional<std::string> {
    offered = options;
    return "SP/2";
  };
  ASSERT_TRUE(screen->bring_class());
  // The lab's own Science is not offered; every other class is.
  Strings keys;
  for (const auto& option : offered) keys.push_back(option.key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (Strings{"A1", "M1", "SP/1", "SP/2"}));
  EXPECT_EQ(list().focused(), "SP/2");
  EXPECT_EQ(screen->focus_key(), "SP/2");
  project.save();
  EXPECT_EQ(rooms_of(path, "SP"), (std::pair<std::string, std::string>{"MUS", "LAB"}));

  // No answer, or a key of no class: nothing written.
  bc::responder = [](const std::vector<bc::Option>&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_FALSE(screen->bring_class());
  bc::responder = [](const std::vector<bc::Option>&) -> std::optional<std::string> { return "NOPE/1"; };
  EXPECT_FALSE(screen->bring_class());
  EXPECT_EQ(host.edits, 1);
  // Without a room selected, no picker at all.
  screen->tree().selection_set({});
  in().update();
  bc::responder = [](const std::vector<bc::Option>&) -> std::optional<std::string> {
    ADD_FAILURE() << "asked without a room";
    return std::nullopt;
  };
  EXPECT_FALSE(screen->bring_class());
  EXPECT_EQ(screen->bring_button().cget_str("-state"), "disabled");
}

// A room the split class's groups cannot share, picked in the Room list: the keyed reason in a
// message, nothing written, and the list back on the room the workbook holds.
TEST_F(ClassroomsTest, ARefusedRoomSaysWhyAndTheListShowsTheRoomAgain) {
  std::vector<std::pair<std::string, std::string>> told;
  ui::widgets::message::responder = [&told](const std::string& title, const std::string& text,
                                            const std::vector<std::string>&) -> std::optional<std::string> {
    told.emplace_back(title, text);
    return std::nullopt;
  };
  select("MUS");
  screen->panel()->list().select_key("SP/1");
  in().update();
  auto& room = screen->panel()->detail().room();
  ASSERT_EQ(room.value(), "MUS");
  // Group 2 follows group 1: both would meet in Room 1 (R1), which holds one group at a time.
  EXPECT_TRUE(room.choose("R1"));
  in().update();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, t("classes.not_changed_title"));
  EXPECT_EQ(told[0].second, t("classes.error.one_group_room", {{"room", "Room 1"}}));
  EXPECT_EQ(room.value(), "MUS");
  EXPECT_EQ(room.chosen() ? room.chosen()->value : std::nullopt, "MUS");
  EXPECT_EQ(host.edits, 0);
  project.save();
  EXPECT_EQ(rooms_of(path, "SP"), (std::pair<std::string, std::string>{"MUS", ""}));
  // A room both groups may share goes through.
  EXPECT_TRUE(room.choose("R2"));
  in().update();
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(host.edits, 1);
}

class ClassroomsAnyTeacherTest : public ClassroomsTest {
 protected:
  const char* m1_teacher() const override { return "*"; }
};

// A class any teacher may take shows that entry in its teacher list, not an empty field.
TEST_F(ClassroomsAnyTeacherTest, TheTeacherListShowsAnyTeacher) {
  select("R1");
  screen->panel()->list().select_key("M1");
  in().update();
  const auto& other = screen->panel()->detail().other();
  ASSERT_NE(other.chosen(), nullptr);
  EXPECT_EQ(other.chosen()->value, "*");
  EXPECT_EQ(other.chosen()->label, t("classes.any_teacher"));
  EXPECT_EQ(other.text().cget_str("-text"), t("classes.any_teacher"));
  // A class with a teacher of its own is not offered the entry.
  screen->panel()->list().select_key("A1");
  in().update();
  for (const auto& option : other.options()) EXPECT_NE(option.value, "*");
}

// ---- the dialog built directly ----------------------------------------------------------------------

class BringDialogTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
  }
  std::shared_ptr<bc::BringClassDialog> make(std::vector<bc::Option> options) {
    auto dialog = tk::make<bc::BringClassDialog>(top, "Bring", std::move(options));
    dialog->widget().deiconify();
    EXPECT_TRUE(dialog->widget().wait_viewable(std::chrono::seconds(5)));
    in().update();
    return dialog;
  }
  std::size_t rows(const bc::BringClassDialog& dialog) { return dialog.table().children().size(); }
};

TEST_F(BringDialogTest, SearchDownReturnAndAnEmptyList) {
  auto dialog = make({{"K1", "Straße", "2B", "Music room", "ST"}, {"K2", "Maths", "1A", "Lab", "MA"}});
  EXPECT_EQ(rows(*dialog), 2u);
  EXPECT_EQ(dialog->empty().cget_str("-text"), "");
  EXPECT_TRUE(dialog->ok().instate("disabled"));
  // Tk names the rows; a class key never does.
  for (const auto& id : dialog->table().children()) EXPECT_TRUE(id != "K1" && id != "K2") << id;

  dialog->search_var().set("STRASSE");
  EXPECT_EQ(rows(*dialog), 1u);
  EXPECT_EQ(dialog->table().value(dialog->table().children().front(), "subject"), "Straße");
  dialog->search_var().set("Music");  // a room's name alone
  EXPECT_EQ(rows(*dialog), 0u);
  EXPECT_EQ(dialog->empty().cget_str("-text"), t("bring_class.none"));
  dialog->search_var().set("  \t ");
  EXPECT_EQ(rows(*dialog), 2u);

  // Return with nothing selected keeps the dialog open.
  dialog->search().focus_force();
  in().update();
  dialog->search().event_generate("<Return>");
  in().update();
  ASSERT_TRUE(dialog->widget().exists());
  EXPECT_EQ(dialog->result(), std::nullopt);

  // Down: the first row selected, OK enabled, the entry's own Down left out.
  dialog->search().event_generate("<Down>");
  in().update();
  ASSERT_EQ(dialog->table().selection().size(), 1u);
  EXPECT_EQ(dialog->table().selection().front(), dialog->table().children().front());
  EXPECT_FALSE(dialog->ok().instate("disabled"));
  ASSERT_TRUE(dialog->chosen());
  EXPECT_EQ(dialog->chosen()->key, "K1");
  // A change of the search drops the selection, and OK with it.
  dialog->search_var().set("a");
  EXPECT_TRUE(dialog->ok().instate("disabled"));
  dialog->search().focus_force();
  in().update();
  dialog->search().event_generate("<Down>");
  in().update();
  dialog->table().event_generate("<Return>");
  in().update();
  EXPECT_FALSE(dialog->widget().exists());
  EXPECT_EQ(dialog->result(), "K1");

  // No offers: the empty text, OK disabled, Down does nothing.
  auto none = make({});
  EXPECT_EQ(rows(*none), 0u);
  EXPECT_EQ(none->empty().cget_str("-text"), t("bring_class.none"));
  EXPECT_TRUE(none->ok().instate("disabled"));
  none->search().focus_force();
  in().update();
  none->search().event_generate("<Down>");
  in().update();
  EXPECT_TRUE(none->table().selection().empty());
  none->destroy();
}

// ---- in the main window ---------------------------------------------------------------------------

class ClassroomsWindowTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1600x900+0+0");
    app = std::make_unique<ui::app::App>(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    auto* subview = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("classrooms"));
    ASSERT_NE(subview, nullptr);
    screen = std::dynamic_pointer_cast<ui::views::ClassroomsView>(subview->screen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(app->files->open_path(write_rooms(files.path() / "rooms.pelantro.xlsx"), false));
    in().update();
  }
  void TearDown() override {
    screen.reset();
    app.reset();
    if (window.exists()) window.destroy();
    core::i18n::reset_for_tests();
    GuiTest::TearDown();
  }
  // The texts the status bar shows beside its state.
  Strings bar_texts() {
    Strings out;
    for (const auto& w : gui_test::descendants(app->status_bar->checks_frame(), "Label"))
      if (const std::string text = w.cget_str("-text"); !text.empty()) out.push_back(text);
    return out;
  }

  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::SchoolSetupView* setup = nullptr;
  std::shared_ptr<ui::views::ClassroomsView> screen;
  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
};

TEST_F(ClassroomsWindowTest, ChecksWayInAndWayOut) {
  // The way in: a room shown from elsewhere.
  ASSERT_TRUE(app->show_entity("classrooms", "LAB"));
  EXPECT_EQ(setup->current_subtab(), "classrooms");
  EXPECT_EQ(screen->selected_ids(), Strings{"LAB"});
  EXPECT_FALSE(app->show_entity("classrooms", "NOPE"));

  // The checks: four rooms, and as many over-full rooms as rows tagged "warn" (the lab).
  std::size_t warned = 0;
  for (const auto& id : screen->tree().children())
    if (screen->tree().item_cget(id, "-tags").str().find("warn") != std::string::npos) ++warned;
  EXPECT_EQ(warned, 1u);
  const auto checks = setup->status_checks();
  ASSERT_EQ(checks.size(), 2u);
  const std::string rooms = core::i18n::tn("catalog.classrooms.check_count", 4);
  const std::string over = core::i18n::tn("catalog.classrooms.check_over", static_cast<std::int64_t>(warned));
  EXPECT_EQ(checks[0]().text, rooms);
  EXPECT_EQ(checks[1]().text, over);
  EXPECT_FALSE(checks[1]().ok);
  const Strings shown = bar_texts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), rooms), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), over), shown.end());

  // The way out: the focused class's grade opens the grades screen at its section and row.
  ASSERT_TRUE(app->show_entity("classrooms", "R1"));
  ASSERT_TRUE(screen->focus_class_row("M1"));
  screen->_go_to_grade();
  in().update();
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(setup->current_subtab(), "grades_classes");
  auto* grades_view = dynamic_cast<ui::views::CatalogSubview*>(setup->subview("grades_classes"));
  ASSERT_NE(grades_view, nullptr);
  auto grades = std::dynamic_pointer_cast<ui::views::GradesClassesView>(grades_view->screen());
  ASSERT_NE(grades, nullptr);
  EXPECT_EQ(grades->selected_ids(), Strings{"S1"});
  EXPECT_EQ(grades->focus_key(), "M1");

  // Closing: checks made while the project was open still render their figures, and the status bar
  // renders again without them.
  app->files->close();
  in().update();
  ASSERT_FALSE(app->project.is_open());
  EXPECT_EQ(checks[0]().text, rooms);
  EXPECT_EQ(checks[1]().text, over);
  app->status_bar->retranslate();
  in().update();
  EXPECT_TRUE(screen->status_checks().empty());
}

// The fixture with MUS taking two groups at once: SP's two groups share it soundly.
class ClassroomsSharedMusicTest : public ClassroomsTest {
 protected:
  std::int64_t music_groups() const override { return 2; }
};

// Deleting the room a split class's two groups share: a way that would put both groups in a room
// holding one group at a time says why under the choice and cannot be confirmed, by the button or
// by Return; a way the deletion takes stays open.
TEST_F(ClassroomsSharedMusicTest, ADeleteWayThatWouldBreakASplitClassSaysWhyAndCannotBeConfirmed) {
  select("MUS");
  in().update();
  std::map<std::string, std::pair<bool, std::string>> seen;  // replacement: (confirm on, caution)
  bool clear_on = false;
  bool asked = false;
  gui_test::when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<de::DeleteDialog>(window.path());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->candidate());
    asked = true;
    for (const char* id : {"R1", "R2", "LAB"}) {
      dialog->candidate()->set_value(id);
      dialog->refresh();
      seen[id] = {dialog->ok().instate("!disabled"), dialog->caution().cget_str("-text")};
    }
    // Return (the window's binding) on a refused way leaves the question open.
    dialog->candidate()->set_value("R1");
    dialog->refresh();
    window.event_generate("<Return>");
    in().update();
    EXPECT_TRUE(window.exists());
    dialog->radios().at(1).call("invoke");
    clear_on = dialog->ok().instate("!disabled");
    dialog->cancel().call("invoke");
  });
  EXPECT_FALSE(screen->delete_entity());
  ASSERT_TRUE(asked);
  for (const auto& [id, name] : {std::pair{"R1", "Room 1"}, std::pair{"LAB", "Lab"}})
    EXPECT_EQ(seen[id], (std::pair<bool, std::string>{false, t("classes.error.one_group_room", {{"room", name}})})) << id;
  // Room 2 takes two groups at once; clearing sends both to the section's homeroom, Room 2.
  EXPECT_TRUE(seen["R2"].first) << seen["R2"].second;
  EXPECT_TRUE(clear_on);
  EXPECT_EQ(host.edits, 0);
}

}  // namespace classrooms_test
