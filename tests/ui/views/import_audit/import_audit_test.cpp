// The import-audit page in the main window over a damaged workbook: the counters' dots, the ring, a
// fix from the table and its undo, a file changed on disk, redraws owed while another tab is
// current, a fit missed while the page was hidden, the file gate, the errors link, the capacity
// dialog and the routing to an entity (build/test-artifacts/audit_page.png shows the window).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/dialogs/base_file.hpp"
#include "ui/look/relayout.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/import_audit/capacity.hpp"
#include "ui/views/import_audit/import_audit.hpp"
#include "ui/views/setup/setup.hpp"
#include "ui/widgets/file_gate.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/table_fit.hpp"

namespace import_audit_test {

namespace tk = ui::tk;
namespace at = core::audit_types;
namespace pj = core::project;
using core::image::Pixel;
using test_support::ScopedEnv;
using test_support::TempDir;
using ui::app::App;
using ui::views::ImportAuditView;

class ImportAuditViewTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gui_test::ensure_look(in());
    core::i18n::reset_for_tests();
    core::i18n::set_language("en");
    ui::widgets::message::responder = [this](const std::string& title, const std::string&,
                                             const std::vector<std::string>&) -> std::optional<std::string> {
      questions.push_back(title);
      return "cancel";
    };
    {
      pj::Project demo;
      demo.open_demo("basic", "en");
      demo.save_copy_as(path);
    }
    std::filesystem::copy_file(path, clean);
    const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb['Teachers']['H2'] = None
wb['Teachers']['D3'] = 'four'
wb['Class plan']['G2'] = 'NO_SUCH_ROOM'
wb.save(sys.argv[1])
)",
                                            {path.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    window = tk::Toplevel::create(in().root());
    window.set_geometry("1366x900+0+0");
    app = std::make_unique<App>(window);
    ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
    auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    ASSERT_NE(setup, nullptr);
    view = in().owner<ImportAuditView>(setup->subview("import_audit")->frame().path());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app->files->open_path(path, false));
    app->show_import_audit();
    in().update();
  }
  void TearDown() override {
    app.reset();
    if (window.exists()) window.destroy();
    ui::widgets::message::responder = nullptr;
    ui::views::capacity::presenter = nullptr;
    GuiTest::TearDown();
  }

  pj::Project& project() { return app->project; }
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& issue : view->table().issues()) out.push_back(issue.code);
    return out;
  }
  std::string row_of(std::string_view code) const {
    const auto all = codes();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == code) return "issue" + std::to_string(i);
    return "";
  }
  void press_fix(std::string_view code) {
    const std::string row = row_of(code);
    ASSERT_NE(row, "") << code;
    const auto& tree = view->table().tree();
    tree.see(row);
    in().update();
    std::vector<int> box;
    for (const auto& v : tree.call("bbox", {row, "#6"}).to_strings()) box.push_back(std::stoi(v));
    ASSERT_EQ(box.size(), 4u);
    tree.event_generate("<ButtonPress-1>", {.x = box[0] + box[2] / 2, .y = box[1] + box[3] / 2});
    in().update();
  }
  std::string last_log() const {
    const std::string text = view->log().as_text();
    const auto end = text.find_last_not_of('\n');
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }
  // The window's own focus (the test program need not hold the display's focus).
  std::string focused() { return in().call({"focus", "-lastfor", window.path()}).str(); }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "home" / ".config").string()};
  std::filesystem::path path = dir / "school.xlsx";
  std::filesystem::path clean = dir / "clean.xlsx";
  tk::Toplevel window;
  std::unique_ptr<App> app;
  std::shared_ptr<ImportAuditView> view;
  std::vector<std::string> questions;
};

TEST_F(ImportAuditViewTest, ShowsTheReportAndItsColours) {
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(codes(), (std::vector<std::string>{"AUD-E05", "AUD-E04", "AUD-W01", "AUD-I01"}));
  EXPECT_TRUE(view->capacity().blocked());
  EXPECT_TRUE(view->button("save").instate("!disabled"));

  const std::array<Pixel, 3> expected{{{239, 68, 68, 255}, {250, 204, 21, 255}, {30, 136, 229, 255}}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto shot = tk::capture(view->dots()[i]);
    const Pixel p = shot.at(shot.width / 2, shot.height / 2);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{expected[i][0], expected[i][1], expected[i][2]}))
        << i;
  }
  // Health 100 - 2 x 15 - 3 = 67: the ring at half past twelve is drawn in the danger colour.
  const auto& donut = view->donut();
  const auto ring = tk::capture(donut.widget());
  const double c = donut.center();
  const double radius = c - donut.thickness() / 2.0;  // the middle of the ring
  const double angle = 15.0 * 3.14159265358979 / 180.0;
  const Pixel p = ring.at(static_cast<int>(c + radius * std::sin(angle)), static_cast<int>(c - radius * std::cos(angle)));
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{239, 68, 68}));

  // Eight sheet cells, "rooms" heading the second column.
  const auto cells = view->sheets_frame().children();
  ASSERT_EQ(cells.size(), 8u);
  const auto info = in().call({"grid", "info", cells[4].path()}).to_strings();
  EXPECT_EQ(info.at(std::find(info.begin(), info.end(), "-row") - info.begin() + 1), "0");
  EXPECT_EQ(info.at(std::find(info.begin(), info.end(), "-column") - info.begin() + 1), "1");
  view->retranslate();  // a later render gives the cells made by the first their texts again
  const auto again = view->sheets_frame().children();
  ASSERT_EQ(again.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(again[i].path(), cells[i].path()) << i;

  const auto artifacts = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  tk::capture_png(window, artifacts / "audit_page.png");
}

TEST_F(ImportAuditViewTest, FixFromTheTableIsOneUndoableBatch) {
  const std::string message = at::render(project().report()->with_code("AUD-W01").front());
  press_fix("AUD-W01");
  EXPECT_TRUE(project().dirty());
  EXPECT_EQ(row_of("AUD-W01"), "");
  EXPECT_NE(last_log().find(message), std::string::npos) << last_log();
  ASSERT_TRUE(project().undo_data());
  in().update();
  EXPECT_NE(row_of("AUD-W01"), "");
  pj::Project fresh;
  fresh.open(path);
  EXPECT_EQ(*project().data(), *fresh.data());
}

TEST_F(ImportAuditViewTest, ChosenRoomAndTypedNumberAreSaved) {
  press_fix("AUD-E04");
  ASSERT_TRUE(view->table().editor());
  tk::Combobox box(*view->table().editor());
  // The list shows the rooms by name; the key of the one chosen is what is written.
  const auto finding = project().report()->with_code("AUD-E04");
  ASSERT_FALSE(finding.empty());
  ASSERT_TRUE(finding.front().fix);
  const std::string room = finding.front().fix->options.at(0);
  const core::Room* named = nullptr;
  for (const auto& r : project().data()->rooms)
    if (r->id == room) named = r.get();
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(box.values().at(0), named->name);
  EXPECT_NE(named->name, room);
  box.set_current(0);
  box.event_generate("<<ComboboxSelected>>");
  in().update();
  EXPECT_EQ(row_of("AUD-E04"), "");

  press_fix("AUD-E05");
  ASSERT_TRUE(view->table().editor());
  tk::Entry entry(*view->table().editor());
  entry.set(" 5 ");
  entry.focus_force();
  entry.event_generate("<Key-Return>");
  in().update();
  EXPECT_EQ(project().report()->errors(), 0);
  EXPECT_FALSE(view->capacity().blocked());

  view->button("save").call("invoke");
  in().update();
  EXPECT_FALSE(project().dirty());
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
v = wb['Teachers']['D3'].value
print(wb['Class plan']['G2'].value, type(v).__name__, v)
)",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, room + " int 5\n");
}

TEST_F(ImportAuditViewTest, TheInlineEditorHasTheKeyboardAsSoonAsItShows) {
  // The window has the keyboard, as the user's would; the press opens the editor, and the keys
  // typed at once go where the keyboard is: no click into the editor first.
  ASSERT_TRUE(gui_test::focus_for_keys(view->table().tree()));
  press_fix("AUD-E05");
  ASSERT_TRUE(view->table().editor());
  const std::optional<tk::Widget> keyboard = in().focus();
  ASSERT_TRUE(keyboard);
  EXPECT_EQ(*keyboard, *view->table().editor());
  for (const char* key : {"4", "Return"}) in().call({"event", "generate", keyboard->path(), "<KeyPress>", "-keysym", key});
  in().update();
  EXPECT_EQ(row_of("AUD-E05"), "");
  EXPECT_EQ(project().report()->errors(), 1);
  ASSERT_TRUE(project().undo_data());
  in().update();
  EXPECT_NE(row_of("AUD-E05"), "");
}

TEST_F(ImportAuditViewTest, FileChangedOnDiskAsksAndLogsNothing) {
  const auto r = test_support::run_python(
      "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\nwb['Teachers']['B5'] = 'Renamed'\nwb.save(sys.argv[1])\n",
      {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t entries = view->log().entry_count();
  press_fix("AUD-W01");
  EXPECT_EQ(questions, (std::vector<std::string>{core::i18n::t("file.changed_title")}));
  EXPECT_EQ(view->log().entry_count(), entries);
  EXPECT_FALSE(project().dirty());
}

TEST_F(ImportAuditViewTest, PageBehindAnotherTabOwesOneRedrawAndStopsDuringARun) {
  app->select_tab("matrix");
  const int before = view->redraws();
  const std::size_t entries = view->log().entry_count();
  for (int i = 0; i < 3; ++i) project().rerun_audit();
  EXPECT_EQ(view->redraws(), before);
  EXPECT_EQ(view->log().entry_count(), entries + 3);
  EXPECT_NE(last_log().find(core::i18n::t("audit_view.log.audited", {{"health", 67}, {"errors", 2}, {"warnings", 1},
                                                                     {"infos", 1}})),
            std::string::npos)
      << last_log();
  app->show_import_audit();
  EXPECT_EQ(app->current_tab(), "school_setup");
  EXPECT_EQ(view->redraws(), before + 1);
  view->on_show();
  EXPECT_EQ(view->redraws(), before + 1);
  // The audit before a run that finds nothing changed leaves the log and the page as they are:
  // its figures are the last line's.
  project().audit_before_solve();
  EXPECT_EQ(view->redraws(), before + 1);
  EXPECT_EQ(view->log().entry_count(), entries + 3);
  EXPECT_NE(last_log().find(core::i18n::t("audit_view.log.audited", {{"health", 67}, {"errors", 2}, {"warnings", 1},
                                                                     {"infos", 1}})),
            std::string::npos)
      << last_log();

  project().begin_solve();
  in().update();
  for (const auto name : ui::views::import_audit::BUTTONS)
    EXPECT_EQ(view->button(name).instate("disabled"), name != "template") << name;
  press_fix("AUD-E05");
  EXPECT_FALSE(view->table().editor());
  project().end_solve();
}

TEST_F(ImportAuditViewTest, FileGateLocksThePageWithoutAWorkbook) {
  const auto generate = gui_test::descendants(view->clean_block(), "TButton");
  ASSERT_EQ(generate.size(), 1u);
  const std::string reason = core::i18n::t("app.needs_file");
  ASSERT_TRUE(app->files->close());
  in().update();
  for (const auto name : ui::views::import_audit::BUTTONS) {
    const bool needs_file = name == "base_import" || name == "save" || name == "rerun";
    EXPECT_EQ(view->button(name).instate("disabled"), needs_file) << name;
    EXPECT_EQ(ui::file_gate::reason(view->button(name)), needs_file ? reason : "") << name;
  }
  EXPECT_TRUE(generate[0].instate("disabled"));
  EXPECT_EQ(ui::file_gate::reason(generate[0]), reason);

  // Opened again while another tab shows: the gate lets go before the page redraws.
  ASSERT_TRUE(app->files->open_path(clean, false));
  in().update();
  EXPECT_EQ(app->current_tab(), "dashboard");
  for (const auto name : ui::views::import_audit::BUTTONS) EXPECT_EQ(ui::file_gate::reason(view->button(name)), "") << name;
  app->show_import_audit();
  for (const auto name : ui::views::import_audit::BUTTONS) EXPECT_TRUE(view->button(name).instate("!disabled")) << name;
  EXPECT_TRUE(generate[0].instate("!disabled"));
  EXPECT_FALSE(view->capacity().blocked());
}

TEST_F(ImportAuditViewTest, ErrorsLinkSelectsTheFirstError) {
  const auto& tree = view->table().tree();
  tree.selection_set({row_of("AUD-W01")});
  view->capacity().errors_link().call("invoke");
  in().update();
  EXPECT_EQ(tree.selection(), (std::vector<std::string>{row_of("AUD-E05")}));
  EXPECT_EQ(focused(), tree.path());

  // Without errors the selection stays.
  ASSERT_TRUE(app->files->open_path(clean, false));
  app->show_import_audit();
  ASSERT_EQ(project().report()->errors(), 0);
  const auto rows = tree.children();
  const std::vector<std::string> kept = rows.empty() ? std::vector<std::string>{} : std::vector<std::string>{rows.back()};
  if (!kept.empty()) tree.selection_set(kept);
  view->show_errors();
  EXPECT_EQ(tree.selection(), kept);
}

TEST_F(ImportAuditViewTest, CapacityDialogAndEntitiesGoThroughTheWindow) {
  std::vector<std::shared_ptr<const ui::views::capacity::Figures>> shown;
  ui::views::capacity::presenter = [&](const ui::views::capacity::Figures& figures) {
    shown.push_back(std::make_shared<const ui::views::capacity::Figures>(figures));
  };
  // Blocked figures: no dialog.
  EXPECT_FALSE(view->show_capacity());
  EXPECT_TRUE(shown.empty());

  ASSERT_TRUE(app->files->open_path(clean, false));
  app->show_import_audit();
  ASSERT_FALSE(view->capacity().blocked());
  view->capacity().digest_link().call("invoke");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(*shown[0], *view->capacity().figures());

  // A teacher opened from the summary while another tab shows brings the window to school setup.
  app->select_tab("matrix");
  view->capacity().select_row("teachers", 0);
  EXPECT_TRUE(view->capacity().open_selected("teachers"));
  EXPECT_EQ(app->current_tab(), "school_setup");
}

TEST_F(ImportAuditViewTest, GenerateShowsTheTimetableAndStartsARun) {
  ASSERT_TRUE(app->files->open_path(clean, false));
  app->show_import_audit();
  const auto generate = gui_test::descendants(view->clean_block(), "TButton");
  ASSERT_EQ(generate.size(), 1u);
  ASSERT_NE(in().call_str({"winfo", "manager", generate[0].path()}), "");  // clean and no timetable yet
  generate[0].call("invoke");
  EXPECT_EQ(app->current_tab(), "matrix");
  EXPECT_TRUE(project().solving() || app->solver->running());
  app->stop_solver();
  ASSERT_TRUE(gui_test::pump_until([&] { return !project().solving() && !app->solver->running(); },
                                   std::chrono::seconds(30)));
}

TEST_F(ImportAuditViewTest, TheImportButtonReachesThePreview) {
  const auto base = dir / "lists.pelantro-base.xlsx";
  const auto written = test_support::run_dev({"base-write", "--lang", "en", base.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb.worksheets[0]['A4'] = 'Astronomy'
wb.save(sys.argv[1])
)",
                                          {base.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ui::file_actions::pick_base = [&] { return std::optional<std::filesystem::path>(base); };
  int previews = 0;
  ui::dialogs::base_file::preview_responder = [&](const core::base_file::ImportPlan& plan) {
    ++previews;
    EXPECT_EQ(plan.count(core::bulk::NEW), 1);
    return ui::dialogs::base_file::PreviewAnswer(false);
  };
  view->button("base_import").call("invoke");
  ui::file_actions::pick_base = nullptr;
  ui::dialogs::base_file::preview_responder = nullptr;
  EXPECT_EQ(previews, 1);
  EXPECT_FALSE(project().can_undo_data());
}

// The workbook damaged into twenty findings, which pin the bottom area's height.
void write_many_findings(const std::filesystem::path& path) {
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for row in range(2, 6):
    wb['Teachers'].cell(row, 4).value = 'many'
    wb['Teachers'].cell(row, 8).value = None
for row in range(2, 5):
    wb['Teachers'].cell(row, 5).value = 'many'
for row in range(2, 10):
    wb['Class plan'].cell(row, 7).value = 'NO_SUCH_ROOM'
wb.save(sys.argv[1])
)",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST_F(ImportAuditViewTest, ManyFindingsPinTheBottomAreaToTheHeightFitWorksOut) {
  ASSERT_NO_FATAL_FAILURE(write_many_findings(path));
  ASSERT_TRUE(app->files->open_path(path, false));
  in().update();
  ASSERT_EQ(view->table().issues().size(), 20u) << ::testing::PrintToString(codes());
  EXPECT_TRUE(view->many());
  EXPECT_EQ(view->clean_block().interp().call_str({"winfo", "manager", view->clean_block().path()}), "");

  namespace ia = ui::views::import_audit;
  const auto measures = [&] {
    ia::Measures m;
    m.page_width = view->widget().width();
    m.page_height = view->widget().height();
    m.table_y = view->table().widget().y();
    m.issues = static_cast<int>(view->table().issues().size());
    m.many = true;
    m.log_header_width = view->log().header_width();
    m.log_header_height = view->log().header_height();
    m.capacity_width = view->capacity().widget().width();
    m.chrome = view->capacity().chrome_height();
    m.row = view->capacity().row_height();
    return m;
  };
  // The page lays itself out after the change, on its relayout timer.
  const auto fitted = [&] {
    const ia::FitResult expected = ia::fit(measures());
    return view->bottom().height() == expected.bottom_height && view->capacity().compact() == expected.compact;
  };
  EXPECT_TRUE(gui_test::pump_until(fitted)) << view->bottom().height() << " " << ia::fit(measures()).bottom_height;
  EXPECT_FALSE(view->capacity().compact());

  const int tall = view->widget().height();
  window.set_geometry("1366x600+0+0");
  EXPECT_TRUE(gui_test::pump_until([&] { return view->widget().height() < tall && fitted(); }))
      << view->widget().height() << " " << view->bottom().height() << " " << ia::fit(measures()).bottom_height;
  EXPECT_TRUE(view->capacity().compact());
}

// Out of view the page is not mapped and its fit waits; shown again at the same size it gets no
// <Configure>, and the fit it missed is done all the same.
TEST_F(ImportAuditViewTest, AFitMissedWhileThePageWasHiddenIsDoneWhenItShowsAgain) {
  namespace ia = ui::views::import_audit;
  const auto fitted = [&] {
    ia::Measures m;
    m.page_width = view->widget().width();
    m.page_height = view->widget().height();
    m.table_y = view->table().widget().y();
    m.issues = static_cast<int>(view->table().issues().size());
    m.many = view->many();
    m.bottom_height = view->bottom().height();
    m.log_header_width = view->log().header_width();
    m.log_header_height = view->log().header_height();
    m.capacity_width = view->capacity().widget().width();
    m.chrome = view->capacity().chrome_height();
    m.row = view->capacity().row_height();
    const ia::FitResult expected = ia::fit(m);
    return view->bottom().height() == expected.bottom_height && view->capacity().compact() == expected.compact;
  };
  ASSERT_TRUE(gui_test::pump_until(fitted));
  const int width = view->widget().width(), height = view->widget().height();
  const int bottom = view->bottom().height();
  app->show_school();
  in().update();
  ASSERT_FALSE(view->widget().ismapped());

  // The twenty findings come in while the page is hidden: it is redrawn in an idle turn, and the
  // fit that redraw asks for comes on the relayout timer, with the page still out of view.
  ASSERT_NO_FATAL_FAILURE(write_many_findings(path));
  ASSERT_TRUE(app->files->open_path(path, false));
  ASSERT_TRUE(gui_test::pump_until([&] { return view->many() && !view->redraw_pending(); }));
  in().wait_until([] { return false; }, std::chrono::milliseconds(4 * ui::relayout::DELAY_MS));
  ASSERT_FALSE(view->widget().ismapped());

  app->show_import_audit();
  EXPECT_TRUE(gui_test::pump_until(fitted)) << view->bottom().height();
  EXPECT_EQ(view->widget().width(), width);
  EXPECT_EQ(view->widget().height(), height);
  EXPECT_NE(view->bottom().height(), bottom);
}

// A window too short for the page (the guide strip open over a small window) scrolls it: the log
// keeps its lines and the bottom area its usable height, and the bar goes once the window is tall
// again.
TEST_F(ImportAuditViewTest, AShortWindowScrollsThePageAndTheLogKeepsItsLines) {
  const tk::Widget& log_text = view->log().text_widget();
  const auto log_whole = [&] { return log_text.ismapped() && log_text.height() >= log_text.reqheight(); };
  window.set_geometry("1280x420");
  EXPECT_TRUE(gui_test::pump_until([&] { return view->scroll().bar_shown() && log_whole(); }))
      << "log " << log_text.height() << " of " << log_text.reqheight() << ", bottom " << view->bottom().height();
  // Scrolled to its foot, the page shows the log whole inside the window.
  view->scroll().canvas().call("yview", {"moveto", 1.0});
  in().update();
  EXPECT_LE(log_text.rooty() + log_text.height(), view->widget().rooty() + view->widget().height());
  window.set_geometry("1366x900");
  EXPECT_TRUE(gui_test::pump_until([&] { return !view->scroll().bar_shown() && log_whole(); }));
  EXPECT_GT(view->bottom().height(), view->log().widget().reqheight());
}

// A long workbook name stays on one line, cut in its middle where the card is too narrow (its
// extension kept), never broken inside; the pointer on it shows it whole.
TEST_F(ImportAuditViewTest, TheWorkbookNameStaysOnOneLine) {
  const std::string name = "Horario del Colegio Nacional Mixto de Educacion Basica 2027 version final.pelantro.xlsx";
  std::filesystem::copy_file(clean, dir / name);
  ASSERT_TRUE(app->files->open_path(dir / name, false));
  window.set_geometry("1280x800");
  const tk::Widget& label = view->file_name_label();
  const int line = tk::Font::named(in(), label.cget_str("-font")).metrics().linespace;
  EXPECT_TRUE(gui_test::pump_until([&] {
    const std::string shown = label.cget_str("-text");
    return label.width() > 1 && shown.find("\u2026") != std::string::npos && shown.ends_with(".pelantro.xlsx");
  })) << label.cget_str("-text");
  EXPECT_LT(label.height(), 2 * line);
  EXPECT_EQ(label.cget_str("-text").find('\n'), std::string::npos);
  const int x = label.width() / 2, y = label.height() / 2;
  label.event_generate("<Enter>", {.x = x, .y = y});
  label.event_generate("<Motion>", {.x = x, .y = y, .x_root = label.rootx() + x, .y_root = label.rooty() + y});
  std::string tip;
  EXPECT_TRUE(gui_test::pump_until([&] {
    for (const tk::Widget& w : gui_test::descendants(label, "Toplevel"))
      for (const tk::Widget& l : gui_test::descendants(w, "Label")) tip = l.cget_str("-text");
    return !tip.empty();
  }));
  EXPECT_EQ(tip, name);
  label.event_generate("<Leave>", {.x = x, .y = y});
}

// The capacity lists of the Advanced demo in Spanish, in a maximised window at 1366x768: the list
// is tabbed, and each state ("5 periodos libres") is drawn whole inside its padded cell, its last
// letter not cut at the column's edge.
TEST_F(ImportAuditViewTest, ACapacityStateIsDrawnWholeInItsColumn) {
  core::i18n::set_language("es");
  app->retranslate();
  {
    pj::Project demo;
    demo.open_demo("advanced", "es");
    demo.save_copy_as(dir / "advanced.xlsx");
  }
  window.set_geometry("1366x747");
  ASSERT_TRUE(app->files->open_path(dir / "advanced.xlsx", false));
  app->show_import_audit();
  const tk::Treeview& tree = view->capacity().tree("sections");
  ASSERT_TRUE(gui_test::pump_until([&] { return view->capacity().tabbed() && !tree.children("").empty(); }));
  in().update();
  const std::string row = tree.children("")[0];
  const std::string whole = ui::widgets::table_fit::full_text(tree, row, "state");
  ASSERT_EQ(whole, "5 periodos libres");
  ASSERT_EQ(tree.value(row, "state"), whole);
  std::vector<int> box;
  for (const std::string& v : tree.call("bbox", {row, "state"}).to_strings()) box.push_back(std::stoi(v));
  ASSERT_EQ(box.size(), 4u);
  // The cell lies within the tree's picture.
  const core::image::Rgba shot = ui::tk::capture(tree);
  ASSERT_LE(box[0] + box[2], shot.width);
  // The ink of the text: the pixels of the cell that stand out from its background.
  const Pixel ground = shot.at(box[0] + 1, box[1] + 1);
  int left = shot.width, right = -1;
  for (int x = box[0]; x < box[0] + box[2]; ++x)
    for (int y = box[1]; y < box[1] + box[3]; ++y) {
      const Pixel p = shot.at(x, y);
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference += std::abs(int(p[c]) - int(ground[c]));
      if (difference > 120) left = std::min(left, x), right = std::max(right, x);
    }
  const int font_width = tk::Font::named(in(), tk::Style(in()).lookup(tree.cget_str("-style"), "-font"))
                             .measure(whole);
  // A glyph's edges may fall a pixel inside its advance; a cut letter takes several.
  EXPECT_GE(right - left + 1, font_width - 3) << "ink " << left << ".." << right << " in the cell at " << box[0] << "+" << box[2];
}

}  // namespace import_audit_test
