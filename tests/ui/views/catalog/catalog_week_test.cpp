// The catalog screen's week panel on screen, through teachers and sections screens with a fake
// host: painting availability and taking it back (checked in the saved file), a refused edit, the
// presets, undo and redo with the edit keys, the detail line in both modes, the names switch, and
// the ways to the matrix and the export screen.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/scripted_port.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace catalog_week_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace catalog = ui::views::catalog;
namespace ag = ui::widgets::availability_grid;
using ui::views::CatalogView;
using workbook_fixture::S;

class WeekHost : public catalog::CatalogDelegate {
 public:
  bool in_view(std::string_view name) const override { return name == "test"; }
  void after_data_edit() override { ++after_edits; }
  void changed_outside() override {
    if (files) files->changed_outside();
  }
  void download_base() override {}
  void import_base(const std::string&) override {}
  void toast(const std::string&, std::string_view) override {}
  void show_in_matrix(const std::string& view, const std::string& key, const std::string& day,
                      const std::string& period) override {
    matrix.emplace_back(view, key, day, period);
  }
  bool show_export(const std::string& kind, const std::string& key) override {
    exports.emplace_back(kind, key);
    return export_answer;
  }
  ui::file_actions::FileActions* files = nullptr;
  int after_edits = 0;
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> matrix;
  std::vector<std::pair<std::string, std::string>> exports;
  bool export_answer = true;
};

class WeekScreen : public CatalogView {
 public:
  static inline const catalog::CatalogSettings* next_settings = nullptr;
  static inline std::set<catalog::Slot> locked{};

  WeekScreen(Key key, const tk::Widget& parent, pj::Project& project, catalog::CatalogDelegate& host)
      : CatalogView(key, parent, project, host, *next_settings) {}
  using CatalogView::apply_preset;
  using CatalogView::export_timetable;
  using CatalogView::redo;
  using CatalogView::show_in_matrix;
  using CatalogView::undo;

 protected:
  std::set<catalog::Slot> locked_slots(const catalog::Entity&) override { return locked; }
};

catalog::CatalogSettings teachers() {
  return {.SHEET = "teachers", .NAME = "test", .FIELDS = {{.column = "name", .span = 2}}, .HAS_AVAILABILITY = true};
}

// The small school's first teacher with a blocked slot that the screen locks and a blocked one it
// does not: Monday P3 "Training" and Tuesday P1 "Dentist".
void two_blocked_slots(workbook_fixture::Book& b) {
  b.row("availability", 2, {{"entity_type", S("Teacher")}, {"entity_id", S("T1")}, {"day", S("Mon")},
                            {"period_id", S("P3")}, {"reason", S("Training")}});
  b.row("availability", 3, {{"entity_type", S("Teacher")}, {"entity_id", S("T1")}, {"day", S("Tue")},
                            {"period_id", S("P1")}, {"reason", S("Dentist")}});
}

// A two-period lesson of the first teacher: L3, Language for section A, placed on Tuesday P2-P3.
void double_lesson(workbook_fixture::Book& b) {
  b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("A")}, {"subject_id", S("LEN")}, {"teacher_id", S("T1")},
                       {"weekly_periods", workbook_fixture::I(2)}, {"block_length", workbook_fixture::I(2)},
                       {"is_split", S("No")}});
}

class CatalogWeekTest : public gui_test::KitTest {
 protected:
  void TearDown() override {
    host.files = nullptr;
    WeekScreen::locked.clear();
    KitTest::TearDown();
  }

  std::filesystem::path open_school(const project_fixture::Variant& variant = {}) {
    const auto path = project_fixture::write_school(files.path() / "school.xlsx", variant);
    project.open(path);
    return path;
  }

  std::shared_ptr<WeekScreen> make(const catalog::CatalogSettings& s) {
    own_settings = s;
    WeekScreen::next_settings = &own_settings;
    top.set_geometry("1200x760");
    auto screen = ui::views::make_screen<WeekScreen>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    EXPECT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == 1200; }));
    in().update();
    return screen;
  }

  // The project's blocked slots of a teacher as "day/period" -> reason.
  std::map<std::string, std::string> stored(const std::string& id) {
    std::map<std::string, std::string> out;
    for (const auto& [slot, reason] : core::catalog_edits::blocked_slots(*project.result(), "teachers", id))
      out[slot.day + "/" + slot.period_id] = reason;
    return out;
  }
  static std::map<std::string, std::string> shown(const CatalogView& screen) {
    std::map<std::string, std::string> out;
    for (const auto& [slot, reason] : screen.availability_grid()->model().blocked()) out[slot.day + "/" + slot.period] = reason;
    return out;
  }

  // Drags over the periods of one day, as a stroke of the pointer.
  static void stroke(CatalogView& screen, const char* day, const std::vector<const char*>& periods) {
    ag::GridModel& grid = screen.availability_grid()->model();
    const auto centre = [&](const char* period) {
      const ag::Box box = grid.cell_box(day, period);
      return std::pair<double, double>{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    };
    grid.press(centre(periods.front()).first, centre(periods.front()).second);
    for (std::size_t i = 1; i < periods.size(); ++i) grid.drag(centre(periods[i]).first, centre(periods[i]).second);
    grid.release();
  }

  test_support::TempDir files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  pj::Project project;
  WeekHost host;
  catalog::CatalogSettings own_settings;
};

// The availability rows of T1 in the saved file, every "*" spread over the days and periods, as
// sorted "day/period=reason" words.
std::string saved_rows(const std::filesystem::path& path) {
  const auto result = test_support::run_python(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Availability"]
head = [c.value for c in ws[1]]
col = {name: head.index(name) for name in ("Applies to", "ID", "Day", "Period ID", "Reason")}
out = []
for row in ws.iter_rows(min_row=2, values_only=True):
    if row[col["Applies to"]] != "Teacher" or row[col["ID"]] != "T1":
        continue
    day, period = row[col["Day"]], row[col["Period ID"]]
    for d in (["mon", "tue"] if day == "*" else [day.lower()[:3]]):
        for p in (["P1", "P2", "P3"] if period == "*" else [period]):
            out.append("%s/%s=%s" % (d, p, row[col["Reason"]] or ""))
print(" ".join(sorted(out)))
)py",
                                               {path.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST_F(CatalogWeekTest, AStrokeIsOneUndoStepAndReachesTheFile) {
  const auto path = open_school();
  auto screen = make(teachers());
  ASSERT_EQ(screen->selected_id, "T1");
  screen->mode_switch()->invoke(std::string(ag::EDIT));
  in().update();

  stroke(*screen, "tue", {"P1", "P2", "P3"});
  const std::map<std::string, std::string> three{{"tue/P1", ""}, {"tue/P2", ""}, {"tue/P3", ""}};
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_EQ(stored("T1"), three);
  EXPECT_EQ(shown(*screen), three);
  EXPECT_EQ(host.after_edits, 1);
  // Taken back and saved: no row of the teacher is left.
  ASSERT_TRUE(screen->undo());
  EXPECT_TRUE(stored("T1").empty());
  EXPECT_TRUE(shown(*screen).empty());
  EXPECT_EQ(host.after_edits, 2);
  EXPECT_FALSE(screen->undo());
  EXPECT_TRUE(screen->redo());
  EXPECT_EQ(shown(*screen), three);
  ASSERT_TRUE(screen->undo());
  project.save();
  EXPECT_EQ(saved_rows(path), "\n");
  // Painted again and saved: the three slots, without reasons.
  stroke(*screen, "tue", {"P1", "P2", "P3"});
  project.save();
  EXPECT_EQ(saved_rows(path), "tue/P1= tue/P2= tue/P3=\n");
}

TEST_F(CatalogWeekTest, ARefusedStrokeShowsTheStoredAvailabilityAgain) {
  const auto path = open_school({.tweak = two_blocked_slots});
  file_actions_test::ScriptedPort port;
  ui::file_actions::FileActions actions(port, project);
  host.files = &actions;
  auto screen = make(teachers());
  screen->mode_switch()->invoke(std::string(ag::EDIT));
  in().update();
  const std::map<std::string, std::string> before{{"mon/P3", "Training"}, {"tue/P1", "Dentist"}};
  ASSERT_EQ(shown(*screen), before);
  auto book = core::xlsx::Workbook::open(path);
  book->sheet_at(0).set_value(200, 20, core::xlsx::Value{std::string("changed elsewhere")});
  book->save(path);

  port.answers = {std::string("cancel")};
  stroke(*screen, "mon", {"P1", "P2"});
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_TRUE(project.batches().empty());
  EXPECT_EQ(host.after_edits, 0);
  EXPECT_EQ(shown(*screen), before);
}

// Three painted slots of Ana, then Luis, whose same three slots are blocked with reasons of their
// own: a right-click on one of his asks about that slot alone, with its reason, and the answer
// changes that slot of his; Ana's slots keep theirs. Her selected lesson goes with her too.
TEST_F(CatalogWeekTest, ARangeAndASelectionStayWithTheTeacherTheyWereMadeOn) {
  open_school({.grid = {{"L1#1", "tue", "P1", "R1"}},
               .tweak = [](workbook_fixture::Book& b) {
                 const char* reasons[][2] = {{"P1", "Course"}, {"P2", "Exam"}, {"P3", "Trip"}};
                 for (int i = 0; i < 3; ++i)
                   b.row("availability", 2 + i, {{"entity_type", S("Teacher")}, {"entity_id", S("T2")}, {"day", S("Mon")},
                                                 {"period_id", S(reasons[i][0])}, {"reason", S(reasons[i][1])}});
               }});
  auto screen = make(teachers());
  ASSERT_EQ(screen->selected_id, "T1");
  ui::widgets::AvailabilityGrid& grid = *screen->availability_grid();
  grid.select(ag::Slot{"tue", "P1"});
  ASSERT_FALSE(screen->matrix_button().instate("disabled"));
  screen->mode_switch()->invoke(std::string(ag::EDIT));
  in().update();
  stroke(*screen, "mon", {"P1", "P2", "P3"});
  const std::map<std::string, std::string> painted{{"mon/P1", ""}, {"mon/P2", ""}, {"mon/P3", ""}};
  ASSERT_EQ(stored("T1"), painted);
  ASSERT_EQ(grid.model().last_range().size(), 3u);

  screen->select("T2");
  in().update();
  EXPECT_TRUE(grid.model().last_range().empty());
  EXPECT_EQ(grid.model().selected(), std::nullopt);
  std::string prompt, prefilled;
  gui_test::when_shown([&](const tk::Toplevel& window) {
    auto dialog = window.interp().owner<ui::dialogs::delete_entity::ReasonDialog>(window.path());
    ASSERT_TRUE(dialog);
    prompt = dialog->prompt().cget_str("-text");
    prefilled = dialog->entry().get();
    dialog->entry().set("Dentist");
    dialog->ok().call("invoke");
  });
  const ag::Box box = grid.model().cell_box("mon", "P2");
  grid.widget().event_generate("<Button-3>", {.x = static_cast<int>((box.x0 + box.x1) / 2),
                                              .y = static_cast<int>((box.y0 + box.y1) / 2)});
  EXPECT_EQ(prompt, core::i18n::t("availability.reason_prompt", {{"count", 1}}));
  EXPECT_EQ(prefilled, "Exam");
  EXPECT_EQ(stored("T2"), (std::map<std::string, std::string>{{"mon/P1", "Course"}, {"mon/P2", "Dentist"}, {"mon/P3", "Trip"}}));
  EXPECT_EQ(stored("T1"), painted);

  // Back on Ana in view mode: no cell of hers is selected until one is picked.
  screen->select("T1");
  screen->mode_switch()->invoke(std::string(ag::VIEW));
  in().update();
  EXPECT_EQ(grid.model().selected(), std::nullopt);
  EXPECT_EQ(screen->detail_label().cget_str("-text"), core::i18n::t("catalog.week.select_hint"));
  EXPECT_TRUE(screen->matrix_button().instate("disabled"));
}

TEST_F(CatalogWeekTest, PresetsUndoAndTheEditKeys) {
  open_school({.tweak = two_blocked_slots});
  WeekScreen::locked = {catalog::Slot{"mon", "P3"}};
  auto screen = make(teachers());
  ASSERT_EQ(screen->selected_id, "T1");
  // In view mode a preset writes nothing.
  EXPECT_FALSE(screen->apply_preset("invert"));
  EXPECT_TRUE(project.batches().empty());
  screen->mode_switch()->invoke(std::string(ag::EDIT));

  // Inverted twice: the same slots, the reasons of the editable ones lost, the locked one kept.
  EXPECT_TRUE(screen->apply_preset("invert"));
  EXPECT_EQ(stored("T1"), (std::map<std::string, std::string>{
                              {"mon/P1", ""}, {"mon/P2", ""}, {"mon/P3", "Training"}, {"tue/P2", ""}, {"tue/P3", ""}}));
  EXPECT_TRUE(screen->apply_preset("invert"));
  EXPECT_EQ(stored("T1"), (std::map<std::string, std::string>{{"mon/P3", "Training"}, {"tue/P1", ""}}));
  EXPECT_EQ(project.batches().size(), 2u);
  EXPECT_EQ(screen->mode_switch()->value(), std::string(ag::EDIT));

  // The edit keys: left to a field being typed in, else undo and redo.
  const tk::Widget name = screen->field_input("name").widget;
  name.focus_force();
  in().update();
  EXPECT_FALSE(screen->handle_key("undo"));
  EXPECT_EQ(project.batches().size(), 2u);
  screen->availability_grid()->widget().focus_force();
  in().update();
  EXPECT_FALSE(screen->handle_key("copy"));
  EXPECT_TRUE(screen->handle_key("undo"));
  EXPECT_TRUE(screen->handle_key("undo"));
  EXPECT_FALSE(screen->handle_key("undo"));
  EXPECT_TRUE(screen->handle_key("redo"));
  EXPECT_TRUE(screen->undo());
  EXPECT_EQ(shown(*screen), (std::map<std::string, std::string>{{"mon/P3", "Training"}, {"tue/P1", "Dentist"}}));

  // Mornings (P1 and P2): blocked with no reason, Tuesday's reason kept, the afternoon untouched.
  EXPECT_TRUE(screen->apply_preset("mornings"));
  const std::map<std::string, std::string> mornings{
      {"mon/P1", ""}, {"mon/P2", ""}, {"mon/P3", "Training"}, {"tue/P1", "Dentist"}, {"tue/P2", ""}};
  EXPECT_EQ(stored("T1"), mornings);
  EXPECT_EQ(shown(*screen), mornings);
  // Again: nothing changes, nothing is written.
  EXPECT_FALSE(screen->apply_preset("mornings"));
  EXPECT_EQ(project.batches().size(), 1u);

  // A teacher with nothing blocked: "all free" writes nothing.
  screen->select("T2");
  EXPECT_FALSE(screen->apply_preset("all_free"));
  EXPECT_EQ(project.batches().size(), 1u);

  // While the solver runs, undo does nothing and says nothing.
  project.begin_solve();
  EXPECT_FALSE(screen->undo());
  EXPECT_FALSE(screen->apply_preset("invert"));
  EXPECT_EQ(project.batches().size(), 1u);
  project.end_solve();
  EXPECT_TRUE(screen->undo());
}

// A cell whose description needs more lines than the detail's room (a long reason here, as a
// period of several lessons at once): every line is there to read, by the wheel or the bar, and
// the next cell's description starts at its first line.
TEST_F(CatalogWeekTest, ADetailLongerThanItsRoomScrolls) {
  std::string reason;
  for (int i = 1; i <= 24; ++i) reason += "Meeting with the parents of class " + std::to_string(i) + ". ";
  reason.pop_back();
  open_school({.tweak = [&reason](workbook_fixture::Book& b) {
    two_blocked_slots(b);
    b.row("availability", 3, {{"entity_type", S("Teacher")}, {"entity_id", S("T1")}, {"day", S("Tue")},
                              {"period_id", S("P1")}, {"reason", S(reason.c_str())}});
  }});
  auto screen = make(teachers());
  ASSERT_EQ(screen->selected_id, "T1");
  ui::widgets::AvailabilityGrid& grid = *screen->availability_grid();
  const tk::Widget& detail = screen->detail_label();
  grid.select(ag::Slot{"tue", "P1"});
  in().update();
  ASSERT_NE(detail.cget_str("-text").find(reason), std::string::npos);
  const ui::widgets::ScrollFrame* scroll = screen->detail_scroll();
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(gui_test::pump_until([&] { return scroll->bar_shown(); })) << "the long detail shows no bar";
  // The label shows each of its lines whole: none is cut off by a height of its own.
  EXPECT_GE(detail.height(), detail.reqheight());
  EXPECT_GT(detail.reqheight(), scroll->canvas().height());
  // The wheel over the detail scrolls it toward its end.
  const auto top_of_view = [&] { return scroll->canvas().call("canvasy", {0}).to_double(); };
  EXPECT_EQ(top_of_view(), 0.0);
  const int x = detail.width() / 2, y = 4;
  detail.event_generate("<Button-5>", {.x = x, .y = y, .x_root = detail.rootx() + x, .y_root = detail.rooty() + y});
  in().update();
  EXPECT_GT(top_of_view(), 0.0);
  // Another cell: its description from the start, no bar where it fits.
  grid.select(ag::Slot{"mon", "P2"});
  in().update();
  EXPECT_EQ(top_of_view(), 0.0);
  EXPECT_TRUE(gui_test::pump_until([&] { return !scroll->bar_shown(); }));
}

TEST_F(CatalogWeekTest, DetailLineButtonsAndNames) {
  open_school({.grid = {{"L1#1", "mon", "P1", "R1"}, {"L3#1", "tue", "P2", "R1"}}, .tweak = double_lesson});
  ASSERT_EQ(project.placements().size(), 2u);
  auto screen = make(teachers());
  ASSERT_EQ(screen->selected_id, "T1");
  ui::widgets::AvailabilityGrid& grid = *screen->availability_grid();
  const tk::Widget& detail = screen->detail_label();
  in().update();
  EXPECT_TRUE(screen->detail_buttons().ismapped());
  EXPECT_FALSE(screen->preset_frame().ismapped());
  EXPECT_EQ(detail.cget_str("-text"), core::i18n::t("catalog.week.select_hint"));
  EXPECT_TRUE(screen->matrix_button().instate("disabled"));
  EXPECT_FALSE(screen->export_button().instate("disabled"));
  // The wrap follows the row, less the buttons' frame, the room of the detail's bar and the gap.
  const int row = screen->week_foot().width();
  const int bar = ui::theme::px(ui::widgets::FlatScrollbar::THICKNESS);
  EXPECT_EQ(detail.cget("-wraplength").to_int(), row - screen->detail_buttons().reqwidth() - bar - ui::theme::px(12));

  // The second period of the two-period lesson: the lesson's start is selected and described.
  grid.select(ag::Slot{"tue", "P3"});
  EXPECT_EQ(grid.model().selected(), (ag::Slot{"tue", "P2"}));
  const std::string description = detail.cget_str("-text");
  EXPECT_EQ(description.substr(0, description.find('\n')),
            core::i18n::t("catalog.week.title",
                          {{"subject", "Language"},
                           {"section", core::i18n::t("availability.grade_whole", {{"grade", "First"}, {"section", "A"}, {"id", "A"}})},
                           {"when", core::i18n::t("catalog.week.when_range",
                                                  {{"day", core::i18n::t("day_header.tue")},
                                                   {"first", core::i18n::t("school_day.short", {{"number", 2}})},
                                                   {"last", core::i18n::t("school_day.short", {{"number", 3}})},
                                                   {"start", "08:45"},
                                                   {"end", "10:15"}})}}));
  EXPECT_EQ(detail.cget_str("-fg"), ui::theme::TOKENS.text);
  ASSERT_FALSE(screen->matrix_button().instate("disabled"));
  screen->matrix_button().call("invoke");
  ASSERT_EQ(host.matrix.size(), 1u);
  EXPECT_EQ(host.matrix[0], std::make_tuple(std::string("by_teacher"), std::string("T1"), std::string("tue"), std::string("P2")));
  // The window may refuse the tab; the request still counts.
  EXPECT_TRUE(screen->show_in_matrix());
  // A free slot: nothing to show in the matrix.
  grid.select(ag::Slot{"mon", "P3"});
  EXPECT_TRUE(screen->matrix_button().instate("disabled"));
  EXPECT_FALSE(screen->show_in_matrix());
  EXPECT_EQ(host.matrix.size(), 2u);

  // Edit mode: the presets beside the legend, the buttons away, no way to the matrix.
  grid.select(ag::Slot{"tue", "P2"});
  screen->mode_switch()->invoke(std::string(ag::EDIT));
  in().update();
  EXPECT_TRUE(screen->preset_frame().ismapped());
  EXPECT_FALSE(screen->detail_buttons().ismapped());
  EXPECT_EQ(detail.cget_str("-text"), core::i18n::t("availability.legend"));
  EXPECT_EQ(detail.cget_str("-fg"), ui::theme::TOKENS.text_muted);
  EXPECT_TRUE(screen->matrix_button().instate("disabled"));
  EXPECT_EQ(detail.cget("-wraplength").to_int(),
            screen->week_foot().width() - screen->preset_frame().reqwidth() - bar - ui::theme::px(12));
  // View again: the selected lesson's description.
  screen->mode_switch()->invoke(std::string(ag::VIEW));
  in().update();
  EXPECT_TRUE(screen->detail_buttons().ismapped());
  EXPECT_FALSE(screen->preset_frame().ismapped());
  EXPECT_EQ(detail.cget_str("-text"), description);
  EXPECT_FALSE(screen->matrix_button().instate("disabled"));

  // Full names: stored in the settings, and the cells redrawn with them.
  EXPECT_EQ(grid.model().cells().find(ag::Slot{"tue", "P2"})->parts.front().text, "LE");
  screen->names_choice()->invoke(std::string(catalog::FULL));
  std::ifstream config(core::app_config::config_path());
  EXPECT_EQ(nlohmann::json::parse(config).value("grid_names", ""), "full");
  EXPECT_EQ(grid.model().cells().find(ag::Slot{"tue", "P2"})->parts.front().text, "Language");
  EXPECT_TRUE(grid.model().full_names);

  // Exporting the teacher's timetable asks the window.
  EXPECT_TRUE(screen->export_timetable());
  host.export_answer = false;
  EXPECT_FALSE(screen->export_timetable());
  EXPECT_EQ(host.exports, (std::vector<std::pair<std::string, std::string>>{{"teacher", "T1"}, {"teacher", "T1"}}));
  screen->widget().destroy();

  // A grade section exports its "grade" sheet.
  host.export_answer = true;
  auto sections = make({.SHEET = "sections", .NAME = "test", .FIELDS = {{.column = "grade_name"}}, .HAS_AVAILABILITY = true});
  ASSERT_EQ(sections->selected_id, "A");
  sections->export_button().call("invoke");
  EXPECT_EQ(host.exports.back(), (std::pair<std::string, std::string>{"grade", "A"}));
  // The section's cells name the teacher.
  EXPECT_EQ(sections->availability_grid()->model().cells().find(ag::Slot{"mon", "P1"})->parts.front().secondary, "Ana");
  sections->widget().destroy();

  // The subjects screen shows only the week: its sheet leads neither to the matrix nor to export.
  auto subjects = make({.SHEET = "subjects", .NAME = "test", .FIELDS = {{.column = "name"}}, .HAS_AVAILABILITY = true,
                        .WEEK_ONLY = true});
  ASSERT_EQ(subjects->selected_id, "MAT");
  subjects->availability_grid()->select(ag::Slot{"mon", "P1"});
  ASSERT_EQ(subjects->availability_grid()->model().selected(), (ag::Slot{"mon", "P1"}));
  EXPECT_FALSE(subjects->show_in_matrix());
  EXPECT_FALSE(subjects->export_timetable());
  EXPECT_EQ(host.matrix.size(), 2u);
  EXPECT_EQ(host.exports.size(), 3u);
}

TEST_F(CatalogWeekTest, NoTimetableNoExport) {
  open_school();
  auto screen = make(teachers());
  EXPECT_TRUE(screen->export_button().instate("disabled"));
  EXPECT_FALSE(screen->export_timetable());
  EXPECT_TRUE(host.exports.empty());
  // A slot without a lesson leads nowhere either.
  screen->availability_grid()->select(ag::Slot{"mon", "P1"});
  EXPECT_TRUE(screen->matrix_button().instate("disabled"));
  EXPECT_FALSE(screen->show_in_matrix());
  EXPECT_TRUE(host.matrix.empty());
}

}  // namespace catalog_week_test
