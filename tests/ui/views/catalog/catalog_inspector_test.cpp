// The catalog screen's inspector on screen, through a teachers screen with a week and a fake host:
// loading one entity, blocked editing, visibility and deferred reloads, the week grid's reason
// question, a change of language, and the edit path: field commits with their checks, a workbook
// changed on disk, and an identifier change over a real file.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "tests/ui/scripted_port.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/color_picker.hpp"
#include "ui/views/catalog/rename_id.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"

namespace catalog_inspector_test {

namespace tk = ui::tk;
namespace pj = core::project;
namespace catalog = ui::views::catalog;
namespace ag = ui::widgets::availability_grid;
using ui::views::CatalogView;

class InspectorHost : public catalog::CatalogDelegate {
 public:
  bool in_view(std::string_view name) const override {
    return ui::views::catalog_inspector::in_view(tab, subtab, name);
  }
  void after_data_edit() override { ++after_edits; }
  void changed_outside() override {
    if (files) files->changed_outside();
  }
  void download_base() override {}
  void import_base(const std::string&) override {}
  void toast(const std::string&, std::string_view) override {}
  void show_in_matrix(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool show_export(const std::string&, const std::string&) override { return false; }
  ui::file_actions::FileActions* files = nullptr;
  int after_edits = 0;
  std::optional<std::string> tab = "school_setup";
  std::optional<std::string> subtab = "test";
};

struct InspectorCounters {
  int fills = 0;
};

// A teachers screen: name and abbreviation on the main tab, hours and a colour on the main tab,
// e-mail on the second tab, and the week panel.
class InspectorScreen : public CatalogView {
 public:
  static inline const catalog::CatalogSettings* next_settings = nullptr;
  static inline InspectorCounters* counters = nullptr;

  InspectorScreen(Key key, const tk::Widget& parent, pj::Project& project, catalog::CatalogDelegate& host)
      : CatalogView(key, parent, project, host, *next_settings), counts_(counters) {}
  using CatalogView::_on_reason;
  using CatalogView::change_id;
  using CatalogView::commit;

 protected:
  FirstCell first_cell(const catalog::Entity& entity) override {
    return {catalog::entity_name(entity).value_or(catalog::entity_id(entity))};
  }
  std::vector<std::string> row_cells(const catalog::Entity& entity) override {
    return {catalog::entity_abbreviation(entity).value_or("")};
  }
  void _fill_roster() override {
    ++counts_->fills;
    CatalogView::_fill_roster();
  }

 private:
  InspectorCounters* counts_;
};

catalog::CatalogSettings inspector_settings() {
  return {.SHEET = "teachers",
          .NAME = "test",
          .COLUMNS = {{"abbreviation", 60}},
          .FIELDS = {{.column = "name", .span = 2},
                     {.column = "abbreviation"},
                     {.column = "contract_hours", .kind = "integer"},
                     {.column = "color_hex", .kind = "color_button"},
                     {.column = "email", .span = 2}},
          .MORE = {"email"},
          .HAS_AVAILABILITY = true};
}

const char* EN = R"json({
  "_meta": {"language_name": "English"},
  "app": {"needs_file": "Open a project first"},
  "export_view": {"blocked_solving": "The solver is running"},
  "format": {"ellipsis": "\u2026", "empty": "(none)"},
  "availability": {"title": "Week", "names_full": "Full", "names_short": "Short", "mode_view": "View",
                   "mode_edit": "Edit", "preset": {"mornings": "Mornings", "afternoons": "Afternoons",
                   "invert": "Invert", "all_free": "All free"}},
  "catalog": {
    "inspector": "Inspector", "id_text": "ID {id}", "tab": {"main": "Main", "more": "More"},
    "delete": {"button": "Delete"}, "week": {"show_in_matrix": "Show in timetable", "export": "Export"},
    "rule": {"case_id": "Like {other}", "duplicate_abbreviation": "Used: {value}", "required": "Required",
             "invisible_id": "Holds a character that does not show",
             "integer": "Type a whole number of hours, in digits, with no letters or signs.",
             "cell_limit": "A cell holds at most {maximum:,} characters and this text has {count:,}: it was not stored, and the field shows what the workbook holds."},
    "rename": {"link": "Change ID", "intro": "Rename {old} to {new}?", "rows_one": "{count} row in {sheet}",
               "rows_other": "{count} rows in {sheet}"},
    "column": {"id": "Name", "abbreviation": "Abbr."},
    "field": {"name": "Name", "abbreviation": "Abbreviation", "contract_hours": "Hours", "color_hex": "Colour",
              "email": "E-mail"},
    "test": {"title": "Teachers", "add": "Add teacher", "none_selected": "No teacher selected",
             "count_one": "{shown} of {count}", "count_other": "{shown} of {count}"}
  }
})json";

const char* ES = R"json({
  "_meta": {"language_name": "Espa\u00F1ol"},
  "availability": {"names_full": "Completos", "names_short": "Cortos", "mode_view": "Ver", "mode_edit": "Editar"},
  "catalog": {
    "tab": {"main": "Principal", "more": "M\u00E1s"},
    "column": {"id": "Nombre", "abbreviation": "Abrev."},
    "field": {"name": "Nombre", "abbreviation": "Abreviatura", "contract_hours": "Horas", "color_hex": "Color",
              "email": "Correo"}
  }
})json";

class CatalogInspectorTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    test_support::write_file(texts.path() / "en.json", EN);
    test_support::write_file(texts.path() / "es.json", ES);
    core::i18n::reset_for_tests(texts.path());
    core::i18n::set_language("en");
    InspectorScreen::counters = &counts;
  }
  void TearDown() override {
    ui::dialogs::delete_entity::reason_responder = nullptr;
    ui::widgets::message::responder = nullptr;
    ui::views::rename_id::responder = nullptr;
    host.files = nullptr;
    KitTest::TearDown();
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
  }

  void open_school() { project.open(project_fixture::write_school(files.path() / "school.xlsx", project_fixture::Variant{})); }

  std::shared_ptr<InspectorScreen> make(const catalog::CatalogSettings& s) {
    own_settings = s;
    InspectorScreen::next_settings = &own_settings;
    top.set_geometry("1200x760");
    auto screen = ui::views::make_screen<InspectorScreen>(top, project, host);
    screen->widget().pack({.fill = tk::Fill::Both, .expand = true});
    EXPECT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == 1200; }));
    in().update();
    return screen;
  }

  std::vector<std::string> roster(const CatalogView& screen) {
    std::vector<std::string> out;
    for (const auto& row : screen.tree().children("")) out.push_back(screen.tree().item_cget(row, "-text").str());
    return out;
  }

  bool disabled(const tk::Widget& w) { return w.instate("disabled"); }

  test_support::TempDir texts, files, data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  pj::Project project;
  InspectorHost host;
  InspectorCounters counts;
  catalog::CatalogSettings own_settings;
};

TEST_F(CatalogInspectorTest, OneEntityLoadsItsValuesAndEditingFollowsTheProject) {
  open_school();
  auto screen = make(inspector_settings());
  ASSERT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(screen->title_full(), "Ana");
  EXPECT_EQ(screen->inspector_panel().title_label().cget_str("-text"), "Ana");
  EXPECT_EQ(screen->id_label().cget_str("-text"), "ID T1");
  EXPECT_EQ(screen->field_var("name").get(), "Ana");
  EXPECT_EQ(screen->field_var("abbreviation").get(), "AN");
  EXPECT_EQ(screen->field_var("contract_hours").get(), "2");
  EXPECT_EQ(screen->field_var("email").get(), "");
  EXPECT_EQ(screen->field_label("contract_hours").cget_str("-text"), "Hours");
  EXPECT_TRUE(screen->form().managed());
  EXPECT_FALSE(screen->blocked_label().managed());
  EXPECT_FALSE(disabled(screen->field_input("name").widget));
  EXPECT_TRUE(screen->field_input("color_hex").button->enabled());
  EXPECT_FALSE(disabled(screen->delete_button()));
  // The e-mail lies on the second tab, the rest on the main one; the week rows follow R = 1.
  EXPECT_EQ(screen->field_input("email").widget.parent().parent(), screen->more_tab());
  EXPECT_FALSE(screen->more_tab().managed());
  const auto row_of = [&](const tk::Widget& w) {
    const auto info = in().call({"grid", "info", w.path()}).to_list();
    for (std::size_t i = 0; i + 1 < info.size(); i += 2)
      if (info[i].str() == "-row") return static_cast<int>(info[i + 1].to_int());
    return -1;
  };
  // Each row of fields takes the grid's rows 2R (the fields) and 2R + 1 (their problems' strip).
  EXPECT_EQ(row_of(screen->field_input("name").widget.parent()), 0);
  EXPECT_EQ(row_of(screen->field_input("color_hex").widget.parent()), 2);
  EXPECT_EQ(row_of(screen->field_problem_label("name").parent()), 1);
  EXPECT_EQ(row_of(screen->extra_frame()), 4);
  EXPECT_EQ(row_of(screen->week_header()), 5);
  EXPECT_EQ(row_of(screen->availability_grid()->widget()), 6);
  EXPECT_EQ(row_of(screen->week_foot()), 7);
  // The small school's teachers have no availability rows; the grid has its two days.
  EXPECT_EQ(screen->availability_grid()->model().days(), (std::vector<std::string>{"mon", "tue"}));
  EXPECT_TRUE(screen->availability_grid()->model().enabled);

  std::filesystem::create_directories(PELANTRO_BINARY_DIR "/test-artifacts");
  tk::capture_png(top, PELANTRO_BINARY_DIR "/test-artifacts/catalog_inspector.png");

  // A solver run: the notification reloads the shown screen, everything is read-only and a grid
  // left in edit mode goes back to view.
  screen->mode_switch()->set_value(std::string(ag::EDIT));
  project.begin_solve();
  EXPECT_EQ(screen->blocked_reason(), "The solver is running");
  for (const char* column : {"name", "abbreviation", "contract_hours", "email"})
    EXPECT_TRUE(disabled(screen->field_input(column).widget)) << column;
  EXPECT_FALSE(screen->field_input("color_hex").button->enabled());
  EXPECT_EQ(screen->mode_switch()->value(), std::string(ag::VIEW));
  EXPECT_TRUE(screen->mode_switch()->disabled_values().contains(std::string(ag::EDIT)));
  EXPECT_FALSE(screen->availability_grid()->model().enabled);
  EXPECT_TRUE(disabled(screen->delete_button()));
  EXPECT_TRUE(disabled(screen->id_link()));
  EXPECT_TRUE(disabled(screen->add_button()));
  EXPECT_TRUE(screen->form().managed());
  project.end_solve();
  EXPECT_FALSE(disabled(screen->field_input("name").widget));
  EXPECT_FALSE(screen->mode_switch()->disabled_values().contains(std::string(ag::EDIT)));

  // No project: the reason in place of the form, no add button.
  project.close();
  EXPECT_EQ(screen->selected_id, std::nullopt);
  EXPECT_FALSE(screen->form().managed());
  EXPECT_TRUE(screen->blocked_label().managed());
  EXPECT_EQ(screen->blocked_label().cget_str("-text"), "Open a project first");
  in().update();
  EXPECT_FALSE(screen->empty_add().ismapped());
  EXPECT_TRUE(disabled(screen->add_button()));
  EXPECT_EQ(screen->title_full(), "Inspector");
  EXPECT_EQ(screen->id_label().cget_str("-text"), "");
}

TEST_F(CatalogInspectorTest, HiddenScreenWaitsForItsShowing) {
  open_school();
  host.subtab = "other";
  auto screen = make(inspector_settings());
  EXPECT_EQ(screen->selected_id, std::nullopt);  // never picks a first row by itself
  EXPECT_TRUE(screen->blocked_label().managed());
  EXPECT_EQ(screen->blocked_label().cget_str("-text"), "No teacher selected");
  EXPECT_TRUE(screen->empty_add().managed());
  EXPECT_EQ(screen->empty_add().cget_str("-text"), "Add teacher");

  // A data change while another sub-tab shows: the roster stays, a reload is due.
  const int fills = counts.fills;
  ASSERT_TRUE(project.apply_data_edit(core::catalog_edits::set_field(
      *project.result(), "teachers", "T2", "name", core::FieldValue{std::string("Pedro")}, project.aliases())));
  EXPECT_EQ(roster(*screen), (std::vector<std::string>{" Ana", " Luis"}));
  EXPECT_EQ(counts.fills, fills);
  EXPECT_TRUE(screen->pending_reload());

  // Shown: one reload, and the first row selected and loaded.
  host.subtab = "test";
  screen->on_show();
  EXPECT_EQ(counts.fills, fills + 1);
  EXPECT_FALSE(screen->pending_reload());
  EXPECT_EQ(roster(*screen), (std::vector<std::string>{" Ana", " Pedro"}));
  EXPECT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(screen->field_var("name").get(), "Ana");
  screen->on_show();
  EXPECT_EQ(counts.fills, fills + 1);

  // A file change on a hidden screen empties the search and the grid's selected cell at once.
  screen->search_var().set("an");
  screen->availability_grid()->select(ag::Slot{"mon", "P1"});
  ASSERT_TRUE(screen->availability_grid()->model().selected());
  host.subtab = "other";
  project.close();
  EXPECT_EQ(screen->search_var().get(), "");
  EXPECT_EQ(screen->availability_grid()->model().selected(), std::nullopt);
  EXPECT_EQ(screen->selected_id, std::nullopt);
  EXPECT_TRUE(screen->pending_reload());
}

TEST_F(CatalogInspectorTest, AHiddenScreenIsReadiedPieceByPieceAsItsShowingWould) {
  open_school();
  host.subtab = "other";
  auto screen = make(inspector_settings());
  const auto rename = [&](const char* id, const char* name) {
    return project.apply_data_edit(core::catalog_edits::set_field(*project.result(), "teachers", id, "name",
                                                                  core::FieldValue{std::string(name)}, project.aliases()));
  };
  ASSERT_TRUE(rename("T2", "Pedro"));
  ASSERT_TRUE(screen->pending_reload());
  const int fills = counts.fills;

  // The reload owed comes alone, then the first row selected and inspected, then the layout.
  EXPECT_TRUE(screen->prepare_step());
  EXPECT_EQ(counts.fills, fills + 1);
  EXPECT_FALSE(screen->pending_reload());
  EXPECT_EQ(roster(*screen), (std::vector<std::string>{" Ana", " Pedro"}));
  EXPECT_EQ(screen->selected_id, std::nullopt);
  EXPECT_TRUE(screen->prepare_step());
  EXPECT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(screen->tree().selection(), std::vector<std::string>{"T1"});
  EXPECT_EQ(screen->field_var("name").get(), "Ana");
  EXPECT_TRUE(screen->form().managed());
  EXPECT_TRUE(screen->prepare_step());
  EXPECT_FALSE(screen->prepare_step());
  EXPECT_EQ(counts.fills, fills + 1);

  // Shown once readied: nothing is filled again and the same row stays inspected.
  host.subtab = "test";
  screen->on_show();
  EXPECT_EQ(counts.fills, fills + 1);
  EXPECT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(screen->field_var("name").get(), "Ana");
  // A shown screen reloads at once and is never readied behind the user's back.
  ASSERT_TRUE(rename("T2", "Luis"));
  EXPECT_FALSE(screen->prepare_step());
  EXPECT_EQ(counts.fills, fills + 2);

  // Shown halfway through: the showing finishes what is left, without filling again.
  host.subtab = "other";
  ASSERT_TRUE(rename("T1", "Eva"));
  ASSERT_TRUE(screen->prepare_step());
  EXPECT_EQ(counts.fills, fills + 3);
  host.subtab = "test";
  screen->on_show();
  EXPECT_EQ(counts.fills, fills + 3);
  EXPECT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(screen->field_var("name").get(), "Eva");
}

TEST_F(CatalogInspectorTest, ReasonQuestionOverPaintedSlots) {
  open_school();
  auto screen = make(inspector_settings());
  ui::widgets::AvailabilityGrid& grid = *screen->availability_grid();
  in().update();
  grid.set_mode(ag::EDIT);
  const auto centre = [&](const char* period) {
    const ag::Box box = grid.model().cell_box("mon", period);
    return std::pair<double, double>{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  };
  const auto [x1, y1] = centre("P1");
  const auto [x3, y3] = centre("P3");
  grid.model().press(x1, y1);
  grid.model().drag(centre("P2").first, centre("P2").second);
  grid.model().drag(x3, y3);
  grid.model().release();
  const std::vector<ag::Slot> painted{{"mon", "P1"}, {"mon", "P2"}, {"mon", "P3"}};
  ASSERT_EQ(grid.model().last_range(), painted);

  std::vector<std::string> asked;
  std::optional<std::string> answer = "Meeting";
  ui::dialogs::delete_entity::reason_responder = [&](const std::string& current) {
    asked.push_back(current);
    return answer;
  };
  const auto reasons = [&] {
    std::vector<std::string> out;
    for (const auto& slot : painted) out.push_back(grid.model().blocked().contains(slot) ? grid.model().blocked().at(slot) : "free");
    return out;
  };
  screen->_on_reason(painted);
  EXPECT_EQ(reasons(), (std::vector<std::string>{"Meeting", "Meeting", "Meeting"}));
  // Cancelled: nothing changes; the question offers the first slot's reason.
  answer.reset();
  screen->_on_reason(painted);
  EXPECT_EQ(reasons(), (std::vector<std::string>{"Meeting", "Meeting", "Meeting"}));
  // An empty answer clears the reasons; the slots stay blocked.
  answer = "";
  screen->_on_reason(painted);
  EXPECT_EQ(reasons(), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(asked, (std::vector<std::string>{"", "Meeting", "Meeting"}));
}

TEST_F(CatalogInspectorTest, LanguageChangeRelabelsAndKeepsEveryChoice) {
  open_school();
  catalog::CatalogSettings s = inspector_settings();
  s.FIRST.anchor = "e";
  auto screen = make(s);
  const tk::Treeview& tree = screen->tree();
  std::vector<tk::Obj> sort_first = tree.heading_cget("#0", "-command").to_list();
  in().call(std::span<const tk::Obj>(sort_first));
  screen->show_tab("more");
  screen->mode_switch()->set_value(std::string(ag::EDIT));
  screen->names_choice()->set_value(std::string(catalog::FULL));
  const auto label = [](const ui::widgets::Segmented& s, const std::string& value) {
    return s.button(value).cget_str("-text");
  };
  EXPECT_EQ(label(*screen->tab_switch(), "more"), "More");

  core::i18n::set_language("es");
  screen->retranslate();
  EXPECT_EQ(tree.heading_cget("#0", "-text").str(), "Nombre \u25B2");
  EXPECT_EQ(tree.heading_cget("abbreviation", "-text").str(), "Abrev.");
  EXPECT_EQ(tree.heading_cget("#0", "-anchor").str(), "w");
  EXPECT_EQ(screen->field_label("contract_hours").cget_str("-text"), "Horas");
  EXPECT_EQ(screen->field_label("email").cget_str("-text"), "Correo");
  EXPECT_EQ(label(*screen->tab_switch(), "main"), "Principal");
  EXPECT_EQ(label(*screen->names_choice(), "full"), "Completos");
  EXPECT_EQ(label(*screen->mode_switch(), "edit"), "Editar");
  // Every choice stays as it was.
  EXPECT_EQ(screen->tab_switch()->value(), "more");
  EXPECT_TRUE(screen->more_tab().managed());
  EXPECT_FALSE(screen->main_tab().managed());
  EXPECT_EQ(screen->mode_switch()->value(), std::string(ag::EDIT));
  EXPECT_EQ(screen->names_choice()->value(), std::string(catalog::FULL));
  // Again: the arrow stands once.
  screen->retranslate();
  EXPECT_EQ(tree.heading_cget("#0", "-text").str(), "Nombre \u25B2");
  screen->widget().destroy();

  // A week-only screen relabels the mode switch it never shows.
  s.WEEK_ONLY = true;
  auto week_only = make(s);
  EXPECT_FALSE(week_only->mode_switch()->widget().managed());
  EXPECT_FALSE(week_only->detail_buttons().managed());
  EXPECT_EQ(label(*week_only->mode_switch(), "view"), "Ver");
  core::i18n::set_language("en");
  week_only->retranslate();
  EXPECT_EQ(label(*week_only->mode_switch(), "view"), "View");
}

// ---- the edit path ------------------------------------------------------------------------------

// A teachers screen whose form edits the id, the name and the abbreviation.
catalog::CatalogSettings commands_settings() {
  return {.SHEET = "teachers",
          .NAME = "test",
          .COLUMNS = {{"abbreviation", 60}},
          .FIELDS = {{.column = "teacher_id"}, {.column = "name", .span = 2}, {.column = "abbreviation"}}};
}

// Types `text` into a typed field as the user would leave it: focus, the text, one key release.
void type_into(CatalogView& screen, const std::string& column, const std::string& text, const std::string& key = "a") {
  const tk::Widget entry = screen.field_input(column).widget;
  entry.focus_force();
  entry.interp().update();
  screen.field_var(column).set(text);
  entry.event_generate("<KeyRelease>", {.keysym = key});
}

void press(const CatalogView& screen, const std::string& column, const char* key) {
  const tk::Widget entry = screen.field_input(column).widget;
  entry.focus_force();
  entry.interp().update();
  entry.event_generate(key);
}

TEST_F(CatalogInspectorTest, FieldsAreCheckedAtEachKeyAndWrittenOnReturn) {
  open_school();
  auto screen = make(commands_settings());
  ASSERT_EQ(screen->selected_id, "T1");
  const tk::Widget& id_hint = screen->field_hint_label("teacher_id");
  const tk::Widget& id_problem = screen->field_problem_label("teacher_id");
  const std::size_t depth = project.batches().size();
  // No hint key and no problem: no hint line.
  EXPECT_FALSE(id_hint.managed());

  // Another teacher's id in other letter case: the case error at every key release.
  type_into(*screen, "teacher_id", "t", "t");
  EXPECT_FALSE(id_problem.managed());
  in().update();
  const tk::Widget id_entry = screen->field_input("teacher_id").widget;
  const int cell_height = id_hint.parent().height(), entry_y = id_entry.rooty();
  type_into(*screen, "teacher_id", "t2", "2");
  EXPECT_EQ(id_problem.cget_str("-text"), "Like T2");
  EXPECT_EQ(id_problem.cget_str("-fg"), ui::theme::TOKENS.danger);
  EXPECT_TRUE(id_problem.managed());
  EXPECT_FALSE(id_hint.managed());
  // Under the field's row, its caption kept: the field and the fields under it stay where they were.
  in().update();
  EXPECT_EQ(id_hint.parent().height(), cell_height);
  EXPECT_EQ(id_entry.rooty(), entry_y);
  EXPECT_GE(id_problem.rooty(), id_entry.rooty() + id_entry.height());
  EXPECT_EQ(screen->field_label("teacher_id").cget_str("-fg"), ui::theme::TOKENS.danger);
  screen->field_input("teacher_id").widget.event_generate("<KeyRelease>", {.keysym = "Left"});
  EXPECT_EQ(id_problem.cget_str("-text"), "Like T2");
  press(*screen, "teacher_id", "<Return>");
  EXPECT_EQ(project.batches().size(), depth);
  EXPECT_EQ(screen->field_var("teacher_id").get(), "t2");
  // Escape: the stored id and the standing hint (none) again.
  press(*screen, "teacher_id", "<Escape>");
  EXPECT_EQ(screen->field_var("teacher_id").get(), "T1");
  EXPECT_FALSE(id_hint.managed());
  EXPECT_FALSE(id_problem.managed());
  EXPECT_EQ(screen->field_label("teacher_id").cget_str("-fg"), ui::theme::TOKENS.text_muted);

  // Unchanged fields: neither Return nor leaving them adds an undo step.
  press(*screen, "name", "<Return>");
  screen->field_input("name").widget.event_generate("<FocusOut>");
  press(*screen, "abbreviation", "<Return>");
  EXPECT_EQ(project.batches().size(), depth);

  // An abbreviation another teacher uses: a warning, and Return stores it.
  type_into(*screen, "abbreviation", "lu");
  const tk::Widget& abbreviation_hint = screen->field_problem_label("abbreviation");
  EXPECT_EQ(abbreviation_hint.cget_str("-text"), "Used: lu");
  EXPECT_EQ(abbreviation_hint.cget_str("-fg"), ui::theme::TOKENS.warning);
  press(*screen, "abbreviation", "<Return>");
  EXPECT_EQ(project.batches().size(), depth + 1);
  EXPECT_EQ(project.data()->teachers[0]->abbreviation, "lu");
  EXPECT_EQ(host.after_edits, 1);
  EXPECT_GT(screen->last_edit_ms, 0.0);
  EXPECT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(screen->field_var("abbreviation").get(), "lu");

  // While the solver runs, Return does nothing and the text stays.
  project.begin_solve();
  screen->field_var("name").set("Zoe");
  press(*screen, "name", "<Return>");
  EXPECT_EQ(screen->field_var("name").get(), "Zoe");
  EXPECT_EQ(project.data()->teachers[0]->name, "Ana");
  EXPECT_EQ(project.batches().size(), depth + 1);
  project.end_solve();
}

// A field shows what its commit stored: the blanks and the characters that draw nothing at its ends
// go from the field too when Tab leaves it, so what is typed after them is not added to them; an
// emoji stays whole. What draws nothing inside a value does not hide a clash, and an identifier
// refuses it.
TEST_F(CatalogInspectorTest, AFieldShowsWhatItsCommitStored) {
  open_school();
  auto screen = make(commands_settings());
  ASSERT_EQ(screen->selected_id, "T1");
  // Types `text`, presses Tab and waits for the field to show `shown` once the focus has left it.
  const auto tab_out = [&](const std::string& column, const std::string& text, const std::string& shown) {
    type_into(*screen, column, text);
    press(*screen, column, "<Tab>");
    const bool left = gui_test::pump_until([&] {
      return in().focus() && in().focus()->path() != screen->field_input(column).widget.path() &&
             screen->field_var(column).get() == shown;
    });
    EXPECT_EQ(screen->field_var(column).get(), shown);
    return left;
  };
  const std::size_t depth = project.batches().size();
  // The name as stored, with a zero-width space and a blank after it: no edit, the field shows the name.
  ASSERT_TRUE(tab_out("name", "Ana\u200b ", "Ana"));
  EXPECT_EQ(screen->field_var("name").get(), "Ana");
  EXPECT_EQ(project.batches().size(), depth);
  // Typed after it, a letter ends the name.
  type_into(*screen, "name", screen->field_var("name").get() + "Q", "Q");
  press(*screen, "name", "<Return>");
  EXPECT_EQ(project.data()->teachers[0]->name, "AnaQ");
  EXPECT_EQ(screen->field_var("name").get(), "AnaQ");
  // A new name with what draws nothing round it.
  ASSERT_TRUE(tab_out("name", "\u200eCelia Oakhurst\u200b", "Celia Oakhurst"));
  EXPECT_EQ(project.data()->teachers[0]->name, "Celia Oakhurst");
  EXPECT_EQ(screen->field_var("name").get(), "Celia Oakhurst");
  // The flag of Wales keeps its tags, in the workbook and in the field.
  const std::string wales = "Wales \U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F";
  ASSERT_TRUE(tab_out("name", wales + "\u200b", wales));
  EXPECT_EQ(project.data()->teachers[0]->name, wales);
  EXPECT_EQ(screen->field_var("name").get(), wales);

  // Another teacher's abbreviation with a zero-width space inside is that abbreviation.
  type_into(*screen, "abbreviation", "l\u200bu");
  EXPECT_EQ(screen->field_problem_label("abbreviation").cget_str("-text"), "Used: l\u200bu");
  press(*screen, "abbreviation", "<Escape>");
  // An identifier with one inside is refused, and the id stays.
  const std::size_t before = project.batches().size();
  type_into(*screen, "teacher_id", "T\u200b9");
  EXPECT_EQ(screen->field_problem_label("teacher_id").cget_str("-text"), "Holds a character that does not show");
  press(*screen, "teacher_id", "<Return>");
  EXPECT_EQ(project.batches().size(), before);
  EXPECT_EQ(project.data()->teachers[0]->id, "T1");
  press(*screen, "teacher_id", "<Escape>");
  // Round it, it is trimmed and the id shown is the one stored.
  ASSERT_TRUE(tab_out("teacher_id", "T1\u200b", "T1"));
  EXPECT_EQ(screen->field_var("teacher_id").get(), "T1");
  EXPECT_EQ(project.batches().size(), before);
}

// A name stored on two lines (a line break typed in a spreadsheet): the roster and the Name field
// show it on one, with a blank; leaving the field, another field's edit and a save keep the break in
// the workbook, and only a text typed into the field replaces it.
TEST_F(CatalogInspectorTest, ANameStoredWithALineBreakShowsOnOneLineAndStaysUntilTyped) {
  const std::filesystem::path path = project_fixture::write_school(files.path() / "school.xlsx", project_fixture::Variant{});
  const std::uint32_t column = workbook_fixture::Book::column("teachers", "name");
  const auto stored_name = [&] {
    auto book = core::xlsx::Workbook::open(path);
    const core::xlsx::Value value = book->find_sheet("Teachers")->value(2, column);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string("(no text)");
  };
  {
    auto book = core::xlsx::Workbook::open(path);
    book->find_sheet("Teachers")->set_value(2, column, core::xlsx::Value{std::string("Ana\nRuiz\tP.")});
    book->save(path);
  }
  ASSERT_EQ(stored_name(), "Ana\nRuiz\tP.");
  project.open(path);
  auto screen = make(commands_settings());
  ASSERT_EQ(screen->selected_id, "T1");
  EXPECT_EQ(roster(*screen), (std::vector<std::string>{" Ana Ruiz P.", " Luis"}));
  EXPECT_EQ(screen->field_var("name").get(), "Ana Ruiz P.");

  // Return and Tab on the field as shown write nothing; an edit of another field neither.
  press(*screen, "name", "<Return>");
  press(*screen, "name", "<Tab>");
  EXPECT_TRUE(project.batches().empty());
  type_into(*screen, "abbreviation", "AR", "R");
  press(*screen, "abbreviation", "<Return>");
  ASSERT_EQ(project.data()->teachers[0]->abbreviation, "AR");
  EXPECT_EQ(project.data()->teachers[0]->name, "Ana\nRuiz\tP.");
  EXPECT_EQ(screen->field_var("name").get(), "Ana Ruiz P.");
  project.save();
  EXPECT_EQ(stored_name(), "Ana\nRuiz\tP.");

  // Typed into, the field's text is the name.
  type_into(*screen, "name", "Ana Ruiz P. Q", "Q");
  press(*screen, "name", "<Return>");
  EXPECT_EQ(project.data()->teachers[0]->name, "Ana Ruiz P. Q");
  EXPECT_EQ(roster(*screen).front(), " Ana Ruiz P. Q");
  project.save();
  EXPECT_EQ(stored_name(), "Ana Ruiz P. Q");
}

// A problem longer than its field's cell, in a narrow inspector: whole and wrapped under the
// field's row, the caption kept, and the rows under it where they were.
TEST_F(CatalogInspectorTest, AProblemShowsWholeUnderItsRowAndMovesNothing) {
  open_school();
  auto screen = make(inspector_settings());
  top.set_geometry("900x760");
  ASSERT_TRUE(gui_test::pump_until([&] { return screen->widget().width() == 900; }));
  const std::string cell_limit = core::i18n::t("catalog.rule.cell_limit", {{"maximum", 32767}, {"count", 40000}});
  const struct {
    const char* column;
    std::string typed, problem;
    bool commit;
  } cases[] = {{"contract_hours", "abc", core::i18n::t("catalog.rule.integer"), false},
               {"name", std::string(40000, 'x'), cell_limit, true}};
  const tk::Widget below = screen->field_input("color_hex").widget;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    in().update();
    const int below_y = below.rooty(), grid_y = screen->availability_grid()->widget().rooty();
    const std::string caption = screen->field_label(c.column).cget_str("-text");
    type_into(*screen, c.column, c.typed);
    if (c.commit) press(*screen, c.column, "<Return>");
    in().update();
    const tk::Widget& label = screen->field_problem_label(c.column);
    EXPECT_EQ(label.cget_str("-text"), c.problem);
    // Longer than the field's cell: on the caption's line it could only be cut.
    const ui::tk::Font font = ui::tk::Font::named(in(), label.cget_str("-font"));
    EXPECT_GT(font.measure(c.problem), screen->field_hint_label(c.column).parent().width());
    EXPECT_EQ(screen->field_label(c.column).cget_str("-text"), caption);
    // Wrapped within its strip, not cut by it.
    const tk::Widget strip = label.parent();
    EXPECT_LE(label.rooty() + label.reqheight(), strip.rooty() + strip.height());
    EXPECT_LE(label.rootx() + label.reqwidth(), strip.rootx() + strip.width());
    EXPECT_EQ(below.rooty(), below_y);
    EXPECT_EQ(screen->availability_grid()->widget().rooty(), grid_y);
    press(*screen, c.column, "<Escape>");
  }
}

TEST_F(CatalogInspectorTest, ACommitOnAWorkbookChangedOnDiskAsksAndWritesNothing) {
  const auto path = project_fixture::write_school(files.path() / "school.xlsx", project_fixture::Variant{});
  project.open(path);
  file_actions_test::ScriptedPort port;
  ui::file_actions::FileActions actions(port, project);
  host.files = &actions;
  auto screen = make(commands_settings());
  auto book = core::xlsx::Workbook::open(path);
  book->sheet_at(0).set_value(200, 20, core::xlsx::Value{std::string("changed elsewhere")});
  book->save(path);

  port.answers = {std::string("cancel")};
  screen->field_var("name").set("Anita");
  EXPECT_FALSE(screen->commit(own_settings.FIELDS[1], std::nullopt));
  ASSERT_EQ(port.asked.size(), 1u);
  EXPECT_EQ(port.asked[0].title, core::i18n::t("file.changed_title"));
  EXPECT_EQ(host.after_edits, 0);
  EXPECT_TRUE(port.toasts.empty());
  EXPECT_TRUE(project.batches().empty());
  EXPECT_EQ(project.data()->teachers[0]->name, "Ana");
  host.files = nullptr;
}

TEST_F(CatalogInspectorTest, RenamingAClassroomReachesEveryReferenceAndUndoes) {
  project_fixture::Variant variant{.grid = {{"L1#1", "mon", "P1", "R1"}, {"L2#1", "tue", "P2", "R1"}}};
  variant.tweak = [](workbook_fixture::Book& b) {
    using workbook_fixture::S;
    b.row("availability", 2, {{"entity_type", S("Room")}, {"entity_id", S("R1")}, {"day", S("Mon")},
                              {"period_id", S("P3")}, {"reason", S("Cleaning")}});
    b.row("subjects", 4, {{"subject_id", S("SCI")}, {"name", S("Science")}, {"abbreviation", S("SC")},
                          {"required_room_id", S("R1")}});
    b.row("lessons", 2, {{"room_id", S("R1")}});
  };
  const auto path = project_fixture::write_school(files.path() / "rename.pelantro.xlsx", variant);
  project.open(path);
  ASSERT_EQ(project.placements().size(), 2u);
  catalog::CatalogSettings rooms{.SHEET = "rooms", .NAME = "test", .FIELDS = {{.column = "room_id"}}};
  auto screen = make(rooms);
  ASSERT_EQ(screen->selected_id, "R1");

  std::vector<std::string> messages;
  ui::widgets::message::responder = [&](const std::string&, const std::string& message, const std::vector<std::string>&) {
    messages.push_back(message);
    return std::optional<std::string>("rename");
  };
  ui::views::rename_id::responder = [](const std::string&) { return std::optional<std::string>("LAB1"); };
  EXPECT_TRUE(screen->change_id());
  ASSERT_EQ(messages.size(), 1u);
  // One line per referring sheet, counting rows, in the order the references are found.
  EXPECT_EQ(messages[0],
            "Rename R1 to LAB1?\n1 row in Subjects\n1 row in Sections\n1 row in Class plan\n1 row in Availability");
  EXPECT_EQ(screen->selected_id, "LAB1");
  EXPECT_EQ(screen->field_var("room_id").get(), "LAB1");
  for (const auto& placement : project.placements()) EXPECT_EQ(placement->room_id, "LAB1");

  // What the saved file holds: the R1/LAB1 cells of three sheets, and the solved grid's rooms.
  const auto saved = [&] {
    project.save();
    const auto result = test_support::run_python(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for title in sys.argv[2:]:
    values = [c.value for row in wb[title].iter_rows(min_row=2) for c in row]
    out.append("%s:%d:%d" % (title, values.count("R1"), values.count("LAB1")))
grid = wb["_PELANTRO_SOLVED_GRID"]
out.append("grid:" + ",".join(str(r[3].value) for r in grid.iter_rows(min_row=2) if r[0].value))
print(" ".join(out))
)py",
                                                 {path.string(), "Class plan", "Availability", "Subjects"});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  // Undone (saving ends the undo history, so the undo comes first): R1 everywhere again.
  ASSERT_TRUE(project.undo_data());
  EXPECT_EQ(screen->selected_id, "R1");
  for (const auto& placement : project.placements()) EXPECT_EQ(placement->room_id, "R1");
  EXPECT_EQ(saved(), "Class plan:1:0 Availability:1:0 Subjects:1:0 grid:R1,R1\n");
  // Renamed again and saved: no R1 left in any of them.
  EXPECT_TRUE(screen->change_id());
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(saved(), "Class plan:0:1 Availability:0:1 Subjects:0:1 grid:LAB1,LAB1\n");
}

}  // namespace catalog_inspector_test
