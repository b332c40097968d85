// The export tab on a display, over the small solved school: the preview page and its pixels, the
// export of everything through the summary, the stored settings and ticks, the language change,
// the debounce, the wheel and the timer on destroy.
#include "ui/views/export/export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/base/image.hpp"
#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/controllers/export_seams.hpp"
#include "ui/look/colors.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/log_console.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/toast.hpp"

namespace export_test {

namespace fs = std::filesystem;
namespace tk = ui::tk;
using core::i18n::t;
using core::image::Pixel;
using test_support::ScopedEnv;
using test_support::TempDir;

// Three lessons placed in one room: L1 on Monday and Tuesday in P1, L2 on Monday in P2. No two
// share a day and period, so the room is not booked twice.
const std::vector<project_fixture::GridRow> FULL{
    {"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}};

// Lets a test say whether the tab is the one on show. With current true a project change reloads
// the view at once; with false it marks the model stale until on_show().
struct Host : ui::views::ExportDelegate {
  bool current = true;
  int school = 0;
  bool export_tab_current() const override { return current; }
  void show_school() override { ++school; }
};

// Builds a real view over a school written afresh for each test. Project, toast, controller and
// view are joined by reference, so the order in which they are made and released matters.
class ExportTab : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or skip in the base SetUp returns from that function alone, so it is asked
    // for here; going on would build widgets without a usable display.
    if (HasFatalFailure() || IsSkipped()) return;
    // The language is global state, and tests here switch it; both SetUp and TearDown put it back
    // so that the order of tests does not matter.
    core::i18n::reset_for_tests();
    project_fixture::Variant v;
    v.grid = FULL;
    project.open(project_fixture::write_school(dir.path() / "school.pelantro.xlsx", v));
    top.set_geometry("1400x820+0+0");
    toast = std::make_unique<ui::widgets::Toast>(top);
    // The controller is given the toast and the view is given the controller, hence this order.
    controller = std::make_unique<ui::export_controller::ExportController>(project, ui::export_seams::make(top, *toast));
    view = tk::make<ui::views::ExportView>(top, project, *controller, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    // Stands in for the folder dialog, which would wait for a user. Browsing then gives "out"
    // under the test's own directory; a test that wants the real dialog sets this to null.
    view->folder_chooser = [this](const std::string&) { return std::optional<std::string>((dir.path() / "out").string()); };
  }
  void TearDown() override {
    ui::views::export_summary::responder = nullptr;
    ui::widgets::message::responder = nullptr;
    // A test may have destroyed the widget itself, and view is null if SetUp stopped early, so
    // both are checked. Then view, controller and toast go in the reverse of the order they were
    // made, each before what it refers to.
    if (view && view->widget().exists()) view->widget().destroy();
    view.reset();
    controller.reset();
    toast.reset();
    core::i18n::reset_for_tests();
    KitTest::TearDown();
  }

  // Waits for the pending preview render.
  bool rendered() {
    // Handles the waiting events first, since a resize among them can ask for a new render. The
    // result says that nothing is pending, not that a page was drawn: a failed render gives true
    // as well.
    in().update();
    return gui_test::pump_until([&] { return !view->preview_pending(); });
  }
  // Reads a pixel by its place in the widget from a shot of the whole window. With the canvas 300
  // to the right of the window's edge, x 2 is read at 302.
  Pixel at(const core::image::Rgba& shot, const tk::Widget& w, int x, int y) {
    return shot.at(w.rootx() - top.rootx() + x, w.rooty() - top.rooty() + y);
  }

  // Declared first because the members below use its path while they are initialised; members are
  // destroyed in reverse, so it also outlives them.
  TempDir dir;
  // Set as a member, before the project and the view exist, so that what they look up through
  // these variables lies under this test's directory.
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  core::project::Project project;
  std::unique_ptr<ui::widgets::Toast> toast;
  std::unique_ptr<ui::export_controller::ExportController> controller;
  Host host;
  // Shared, so a test can destroy the widget and still read the view's counters.
  std::shared_ptr<ui::views::ExportView> view;
};

// The folder button opens the desktop's folder dialog with its list in the theme's field colour,
// in the nearest folder that exists of the export folder shown (one not made yet: its parent), and
// a cancelled dialog changes nothing.
TEST_F(ExportTab, TheFolderDialogIsThemedAndStartsInTheFolderLastUsed) {
  ASSERT_TRUE(top.wait_viewable(std::chrono::seconds(5)));
  // With no chooser set, the browse button opens the real dialog.
  view->folder_chooser = nullptr;
  const fs::path used = dir.path() / "timetables";
  fs::create_directories(used);
  // Neither "2027" nor "term 1" is created, so the search for a folder that exists climbs two
  // levels, to "timetables".
  const std::string shown = (used / "2027" / "term 1").string();
  view->folder_var.set(shown);
  std::string started;
  std::optional<Pixel> list;
  gui_test::when_shown([&](const tk::Toplevel& dialog) {
    in().update();
    // On X11 Tk builds this dialog from ordinary widgets: the canvas holds the list, and the
    // menubutton shows the current folder.
    const auto canvases = gui_test::descendants(dialog, "Canvas");
    const auto menus = gui_test::descendants(dialog, "TMenubutton");
    if (!canvases.empty() && !menus.empty()) {
      const tk::Widget& canvas = canvases[0];
      const auto shot = tk::capture(dialog);
      // Four pixels in from the lower right corner is clear of the border and of the entries,
      // which start at the upper left; in an empty folder it shows the plain background.
      list = shot.at(canvas.rootx() - dialog.rootx() + canvas.width() - 4,
                     canvas.rooty() - dialog.rooty() + canvas.height() - 4);
      started = menus[0].cget_str("-text");
      tk::capture_png(dialog, fs::path(PELANTRO_BINARY_DIR) / "test-artifacts" / "folder_dialog.png");
    }
    // Stands outside the check above so that the dialog is cancelled even when its parts were not
    // found; otherwise the invoke below would never return.
    for (const tk::Widget& button : gui_test::descendants(dialog, "TButton"))
      if (button.path().ends_with(".cancel")) button.call("invoke");
  });
  view->browse_button.call("invoke");
  EXPECT_EQ(started, used.string());
  // Taken from the theme in use, not written as a fixed colour, so the test holds when the theme's
  // palette changes.
  const auto rgb = ui::colors::hex_to_rgb(ui::theme_layer::StyleEngine::instance()->current().colors.get("inputbg"));
  // Has no value if the handler did not reach the list; the assert stops the test before it is
  // dereferenced.
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (Pixel{static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                          static_cast<std::uint8_t>(rgb[2]), 255}));
  EXPECT_EQ(view->folder_var.get(), shown);
}

TEST_F(ExportTab, ThePageShowsAfterItsDelayOnTheCanvas) {
  ASSERT_TRUE(top.wait_viewable(std::chrono::seconds(5)));
  EXPECT_TRUE(view->photo().is_null());  // nothing drawn before the delay
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->photo().is_null(); }));
  // The first photo may have been drawn before the layout settled, so a render asked for since
  // then is waited for too.
  ASSERT_TRUE(rendered());
  in().update();
  const auto& canvas = view->canvas;
  // The page was drawn for the canvas as it is now, not for an earlier size; the positions
  // computed next depend on that.
  ASSERT_EQ(view->preview_size, std::make_pair(canvas.width(), canvas.height()));
  const auto place = ui::views::export_logic::place_page(canvas.width(), view->photo().width(), view->photo().height());

  const auto dir_out = fs::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir_out);
  tk::capture_png(top, dir_out / "export_view.png");
  const auto shot = tk::capture(top);
  // The offsets are relative to the page's corner: 3 inwards lands in the white margin, and 1
  // outwards lands on the thin edge line drawn around the page.
  EXPECT_EQ(at(shot, canvas, place.x + 3, place.y + 3), (Pixel{255, 255, 255, 255}));      // the page's margin
  EXPECT_EQ(at(shot, canvas, 2, 2), (Pixel{0x1C, 0x1F, 0x26, 255}));                       // around the page
  EXPECT_EQ(at(shot, canvas, place.x - 1, place.y + 40), (Pixel{0x2A, 0x2E, 0x37, 255}));  // its edge
  EXPECT_EQ(at(shot, canvas, place.x + 40, place.y - 1), (Pixel{0x2A, 0x2E, 0x37, 255}));

  // The same page as the exported PDF draws it.
  ui::widgets::message::responder = [](const std::string&, const std::string&, const std::vector<std::string>&) {
    return std::optional<std::string>("overwrite");
  };
  // True means that the export was started; the file can be looked for once running() is false.
  ASSERT_TRUE(view->export_this());
  ASSERT_TRUE(gui_test::pump_until([&] { return !controller->running(); }, std::chrono::seconds(20)));
  std::vector<fs::path> pdfs;
  for (const auto& entry : fs::directory_iterator(*controller->last_folder)) pdfs.push_back(entry.path());
  ASSERT_EQ(pdfs.size(), 1u);
  const auto page = view->photo().read();
  const auto raster = dir.path() / "page";
  // Scaling to the preview's exact width and height lets the two images be compared byte by byte.
  // With -singlefile the output name gets no page number, so it is the given path plus ".png".
  const auto made = test_support::run({"pdftoppm", "-png", "-singlefile", "-scale-to-x", std::to_string(page.width),
                                       "-scale-to-y", std::to_string(page.height), pdfs[0].string(), raster.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto pdf = core::image::read(raster.string() + ".png");
  ASSERT_EQ(pdf.width, page.width);
  ASSERT_EQ(pdf.height, page.height);
  double total = 0;
  for (std::size_t i = 0; i < page.pixels.size(); ++i) {
    // Pixels are stored as red, green, blue, alpha, so bytes 3, 7, 11 and so on are alpha and are
    // left out.
    if (i % 4 == 3) continue;
    total += std::abs(static_cast<int>(page.pixels[i]) - static_cast<int>(pdf.pixels[i]));
  }
  // Three of four bytes are colour: a 100 by 100 page has 40000 bytes, and the sum is divided by
  // 30000. Two renderers smooth edges differently, so a small mean is allowed where equality would
  // fail.
  const double mean = total / (static_cast<double>(page.pixels.size()) * 3 / 4);
  EXPECT_LT(mean, 3.0) << "mean difference per channel";
  const auto& entries = view->log().model().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().key, "export_view.log.started");
}

TEST_F(ExportTab, ExportAllWritesThePlannedFilesThroughTheSummary) {
  // Goes through the fixture's chooser; the folder has to reach both the line on the tab and the
  // stored setting.
  view->browse();
  EXPECT_EQ(view->folder_var.get(), (dir.path() / "out").string());
  EXPECT_EQ(core::app_config::get("export_folder"), (dir.path() / "out").string());
  // The workbook is not among the default formats, so this press ticks it. The count is read
  // afterwards because the formats decide it.
  view->format_checks.at("xlsx").call("invoke");
  const auto planned = view->model().planned_files();
  ASSERT_EQ(planned, 6);

  std::vector<ui::views::export_summary::Summary> asked;
  ui::views::export_summary::responder = [&](const ui::views::export_summary::Summary& s) {
    asked.push_back(s);
    // The summary is added before the answer is worked out: on the first call the size is 1, which
    // gives false, and on the second it is 2, which gives true.
    return asked.size() > 1;  // the first is declined
  };
  EXPECT_FALSE(view->generate());
  // A declined summary leaves no run behind, so the next generate() starts from the same state.
  EXPECT_FALSE(controller->running());
  ASSERT_TRUE(view->generate());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].total, planned);
  // While a run goes on, the export button offers to stop it, and it gets its own text back at the
  // end.
  EXPECT_EQ(view->generate_button.cget_str("-text"), t("export_view.stop"));
  ASSERT_TRUE(gui_test::pump_until([&] { return !controller->running(); }, std::chrono::seconds(30)));
  EXPECT_EQ(view->generate_button.cget_str("-text"), t("export_view.export_all"));
  EXPECT_EQ(view->open_button.cget_str("-state"), "normal");

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir.path() / "out")) files.push_back(entry.path());
  // Equality catches a file written too many as well as one missing, and two files that fell on
  // the same name.
  EXPECT_EQ(static_cast<std::int64_t>(files.size()), planned);
  const auto book = std::find_if(files.begin(), files.end(), [](const fs::path& p) { return p.extension() == ".xlsx"; });
  ASSERT_NE(book, files.end());
  // The workbook is opened by a separate library, so the check does not rest on the program's own
  // reader.
  const auto opened = test_support::run_python("import sys, openpyxl\nprint(len(openpyxl.load_workbook(sys.argv[1]).sheetnames))",
                                               {book->string()});
  EXPECT_EQ(opened.status, 0) << opened.err;

  std::vector<std::string> keys;
  for (const auto& entry : view->log().model().entries()) keys.push_back(entry.key);
  // One entry for the start, one per file and one for the end: with 6 files there are 8 keys, the
  // files at 1 to 6 and the end at 7.
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(planned) + 2);
  EXPECT_EQ(keys.front(), "export_view.log.started");
  for (std::size_t i = 1; i <= static_cast<std::size_t>(planned); ++i) EXPECT_EQ(keys[i], "export_view.log.file");
  EXPECT_EQ(keys.back(), "export_view.log.finished_all");
}

TEST_F(ExportTab, SettingsTicksAndLanguage) {
  // Without colour the grayscale choice has nothing to decide, so it is disabled, and it comes
  // back with colour.
  view->color_switch->invoke("false");
  EXPECT_EQ(core::app_config::get("export_color"), false);
  EXPECT_TRUE(view->grayscale_check.instate("disabled"));
  view->color_switch->invoke("true");
  EXPECT_FALSE(view->grayscale_check.instate("disabled"));

  // Tick all from the defaults: only the teacher's contact changes.
  const auto before = project.meta()->print_options;
  view->all_link.call("invoke");
  const auto after = project.meta()->print_options;
  // Goes through the options as they were, so a key lost by ticking all makes at() throw and fails
  // the test.
  for (const auto& [key, value] : before) {
    if (key == "print_teacher_contact") {
      EXPECT_TRUE(after.at(key));
    } else {
      EXPECT_EQ(after.at(key), value) << key;
    }
  }
  EXPECT_EQ(view->all_link.cget_str("-text"), t("export_view.content.untick_all"));

  // A pattern typed, an entity, zoom and paper chosen; then the language changes.
  view->pattern_var.set(ui::views::export_logic::ExportViewModel::shown_pattern("{entity}-{year}"));
  EXPECT_EQ(core::app_config::get("export_pattern"), "{entity}-{year}");
  ASSERT_TRUE(view->show_entity("teacher", "T2"));
  view->zoom_choice->set_value("fit");
  view->paper_choice->set_value("a4");
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->photo().is_null(); }));
  ASSERT_TRUE(rendered());
  // Page, count and settings file are noted only after rendered(), so a render left over from the
  // choices above is not counted against the language change.
  const tk::Photo page = view->photo();
  const int renders = view->render_count;
  const std::string stored = test_support::read_file(core::app_config::config_path());

  core::i18n::set_language("es");
  view->retranslate();
  ASSERT_TRUE(rendered());
  EXPECT_EQ(view->pattern_var.get(), "{nombre}-{año}");
  EXPECT_EQ(view->kind_choice->value(), "teacher");
  EXPECT_EQ(view->entity_choice->value(), "T2");
  EXPECT_EQ(view->zoom_choice->value(), "fit");
  EXPECT_EQ(view->paper_choice->value(), "a4");
  EXPECT_EQ(view->color_switch->value(), "true");
  EXPECT_EQ(view->pattern_choice->value(), "custom");
  EXPECT_EQ(core::app_config::get("export_pattern"), "{entity}-{year}");
  // Compares the whole file: refilling the choices in the new language must not fire their
  // handlers and store anything.
  EXPECT_EQ(test_support::read_file(core::app_config::config_path()), stored);
  EXPECT_EQ(view->generate_button.cget_str("-text"), core::i18n::t("export_view.export_all"));
  // The export language followed the interface's: the page is drawn again, in Spanish.
  EXPECT_EQ(view->language_choice->value(), "es");
  EXPECT_FALSE(view->photo() == page);
  // Retranslating touches many choices, yet they must add up to a single render.
  EXPECT_EQ(view->render_count, renders + 1);
}

// The window switches the interface language live as Settings' Save does: the language set, then
// every screen retranslated.
TEST_F(ExportTab, TheExportFollowsALiveLanguageSwitchUnlessALanguageWasPickedOnTheTab) {
  // The language is set first because retranslate() reads its texts from the language in force;
  // the update then handles the events this leaves.
  const auto switch_to = [this](const std::string& code) {
    core::i18n::set_language(code);
    view->retranslate();
    in().update();
  };
  ASSERT_EQ(view->language_choice->value(), "en");
  switch_to("es");
  EXPECT_EQ(view->language_choice->value(), "es");

  view->browse();
  view->format_checks.at("xlsx").call("invoke");
  ui::views::export_summary::responder = [](const ui::views::export_summary::Summary&) { return true; };
  ASSERT_TRUE(view->generate());
  ASSERT_TRUE(gui_test::pump_until([&] { return !controller->running(); }, std::chrono::seconds(30)));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir.path() / "out")) files.push_back(entry.path());
  ASSERT_EQ(static_cast<std::int64_t>(files.size()), view->model().planned_files());
  // Every name begins with the Spanish word of its kind.
  const auto& kinds = ui::views::export_logic::PACKAGE_ORDER;
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    const bool spanish = std::any_of(kinds.begin(), kinds.end(), [&](std::string_view kind) {
      // The language is passed by name, so the expected prefix is Spanish whatever the interface
      // is set to at that moment.
      return name.starts_with(core::i18n::translate("es", "report.file." + std::string(kind)) + "_");
    });
    EXPECT_TRUE(spanish) << name;
  }
  const auto book = std::find_if(files.begin(), files.end(), [](const fs::path& p) { return p.extension() == ".xlsx"; });
  ASSERT_NE(book, files.end());
  // Collects the cell values of all sheets as words. "True False" means that the Spanish day name
  // is there and the English one is not, so the contents follow the language as well as the file
  // names.
  const auto days = test_support::run_python(R"(
import sys, openpyxl
words = {str(c.value) for ws in openpyxl.load_workbook(sys.argv[1]).worksheets for row in ws.iter_rows() for c in row}
print("Lunes" in words, "Monday" in words)
)",
                                             {book->string()});
  ASSERT_EQ(days.status, 0) << days.err;
  EXPECT_EQ(days.out, "True False\n");

  // English picked on the tab: it stays through the next switches.
  const auto& options = view->language_choice->model().options();
  // Looked up by value, since the combobox is set by position and the order of the options may
  // change.
  const auto english = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.value == "en"; });
  ASSERT_NE(english, options.end());
  // Setting the position from code does not make Tk send the selection event, so it is sent by
  // hand to run what a user's pick would.
  view->language_choice->widget().call("current", {static_cast<int>(english - options.begin())});
  view->language_choice->widget().event_generate("<<ComboboxSelected>>");
  EXPECT_EQ(view->model().language, "en");
  // The switch to "en" agrees with the pick and must not end it; the one to "es" shows that the
  // pick still holds.
  switch_to("en");
  switch_to("es");
  EXPECT_EQ(view->language_choice->value(), "en");
  EXPECT_EQ(view->model().options().language, "en");
}

// A demo's default export folder is named in the interface's language, as the window names it: after
// a switch the folder line and the folder an export writes to follow it, so that two languages'
// files never land in one folder.
TEST_F(ExportTab, ADemosFolderFollowsTheLanguageThatNamesIt) {
  // The seams are fixed when the controller is made, so the fixture's pair is replaced. The view
  // goes first because it refers to the controller that the assignment below destroys.
  view->widget().destroy();
  view.reset();
  auto seams = ui::export_seams::make(top, *toast);
  // The name is looked up on each call, not once, so the path changes with the language. The file
  // itself is not created.
  seams.workbook_path = [this]() -> std::optional<fs::path> {
    return dir.path() / (t("demos.intermediate.name") + ".pelantro.xlsx");
  };
  controller = std::make_unique<ui::export_controller::ExportController>(project, std::move(seams));
  view = tk::make<ui::views::ExportView>(top, project, *controller, host);
  view->widget().pack({.fill = tk::Fill::Both, .expand = true});
  in().update();
  const auto switch_to = [this](const std::string& code) {
    core::i18n::set_language(code);
    view->retranslate();
    in().update();
  };
  const std::string english = view->folder_var.get();
  ASSERT_EQ(fs::path(english).filename(), "Intermediate_school");
  switch_to("es");
  const fs::path spanish = controller->folder();
  EXPECT_NE(spanish.filename(), "Intermediate_school");
  EXPECT_EQ(view->folder_var.get(), spanish.string());
  // The line on the tab and the folder in the export's options are checked apart, since a view
  // could update one and leave the other behind.
  EXPECT_EQ(view->model().options().folder, spanish);
  switch_to("en");
  // Going back gives exactly the first path, so the Spanish folder was not kept as if the user had
  // chosen it.
  EXPECT_EQ(view->folder_var.get(), english);
  EXPECT_EQ(view->model().options().folder, fs::path(english));
}

TEST_F(ExportTab, ChangesInABurstRenderOnceAndTheWheelScrolls) {
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->photo().is_null(); }));
  ASSERT_TRUE(rendered());
  // Counts Tk's images with one page on show, as the measure for the check after the next render.
  const int images = static_cast<int>(in().call({"image", "names"}).to_list().size());
  const int renders = view->render_count;
  view->zoom_choice->set_value("150");
  for (int i = 0; i < 5; ++i) {
    view->schedule_preview();
    // The condition is never true, so this waits the full 30 ms while events and timers run. The
    // five rounds cover about 150 ms, and since a new request puts the render off again, the count
    // has not moved by then.
    in().wait_until([] { return false; }, std::chrono::milliseconds(30));
  }
  EXPECT_EQ(view->render_count, renders);
  ASSERT_TRUE(rendered());
  // Leaves time for a second render to show itself, which would make the count below 2 higher.
  in().wait_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(view->render_count, renders + 1);
  EXPECT_EQ(static_cast<int>(in().call({"image", "names"}).to_list().size()), images);  // the old photo went

  // At 150 % the page is taller than the canvas: the wheel scrolls it, both ways Tk delivers it.
  ASSERT_LT(view->canvas.yview().second, 1.0);
  // On X11 button 5 is the wheel turned down; a positive delta in the second event is the wheel
  // turned up, so the view moves back.
  view->canvas.event_generate("<Button-5>", {.x = 20, .y = 20});
  in().update();
  const double down = view->canvas.yview().first;
  EXPECT_GT(down, 0.0);
  view->canvas.event_generate("<MouseWheel>", {.x = 20, .y = 20, .delta = 120});
  in().update();
  EXPECT_LT(view->canvas.yview().first, down);

  // A render still pending when the tab goes never runs.
  view->schedule_preview();
  // Only the widget goes; the view object is kept by the fixture, so its count can be read after
  // the time of the pending render has passed.
  view->widget().destroy();
  in().wait_until([] { return false; }, std::chrono::milliseconds(350));
  EXPECT_EQ(view->render_count, renders + 1);
}

TEST_F(ExportTab, APageThatCannotBeDrawnSaysSoOnce) {
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->photo().is_null(); }));
  // Started after the first good page, so the count below covers the failing renders alone.
  core::logging::Capture capture;
  view->model().paper = "tabloid";  // no paper of the program: the page has no size
  // Two failing renders in a row, with one log line expected: the failure is reported when it
  // begins, not on each attempt.
  for (int i = 0; i < 2; ++i) {
    view->schedule_preview();
    ASSERT_TRUE(rendered());
    in().wait_until([] { return false; }, std::chrono::milliseconds(300));
  }
  // The old page is removed, so that it is not taken for the result of the present settings.
  EXPECT_TRUE(view->photo().is_null());
  EXPECT_EQ(view->canvas.itemcget(view->message_item, "-text").str(), t("export_view.preview.failed"));
  EXPECT_EQ(capture.count("Could not draw the preview"), 1);
  EXPECT_TRUE(take_errors().empty());  // no error box

  // Setting the model directly does not ask for a render, hence the explicit request. A good page
  // has to clear the message as well as bring the photo back.
  view->model().paper = "letter";
  view->schedule_preview();
  ASSERT_TRUE(rendered());
  in().wait_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(view->photo().is_null());
  EXPECT_EQ(view->canvas.itemcget(view->message_item, "-text").str(), "");
}

// Saved under another name while the tab shows: the folder line follows the new file, and the
// files planned and the buttons stay as they were.
TEST_F(ExportTab, ASaveUnderAnotherNameMovesOnlyTheFolder) {
  host.current = true;
  // Loads the tab as if it had just been opened, so the texts noted next are the current ones.
  view->on_show();
  const std::string count = view->count_label.cget_str("-text");
  const std::string folder = view->folder_var.get();
  // With an empty text the comparison after the save would pass without showing anything.
  ASSERT_FALSE(count.empty());
  fs::create_directories(dir.path() / "elsewhere");
  // No events are handled between the save and the checks, so the folder line must change within
  // this call.
  project.save_as(dir.path() / "elsewhere" / "copy.pelantro.xlsx");
  EXPECT_NE(view->folder_var.get(), folder);
  EXPECT_EQ(view->folder_var.get(), controller->folder().string());
  EXPECT_EQ(view->count_label.cget_str("-text"), count);
  EXPECT_EQ(view->blocked.cget_str("-text"), "");
  EXPECT_EQ(view->generate_button.cget_str("-state"), "normal");
  // A save under another name leaves the school's data as it was, so it must not count as a change
  // to be read again.
  EXPECT_FALSE(view->model().stale);
}

TEST_F(ExportTab, ProjectChangesWaitForTheTabAndBlockedStatesShow) {
  host.current = false;
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->photo().is_null(); }));
  project.close();
  // Still on the hidden tab, the folder line is cleared at once, while the rest is marked stale
  // and waits for on_show().
  EXPECT_EQ(view->folder_var.get(), "");
  EXPECT_TRUE(view->model().stale);
  view->on_show();
  EXPECT_FALSE(view->model().stale);
  EXPECT_EQ(view->blocked.cget_str("-text"), t("app.needs_file"));
  EXPECT_EQ(view->count_label.cget_str("-text"), "");
  EXPECT_EQ(view->generate_button.cget_str("-state"), "disabled");
  EXPECT_EQ(view->print_button.cget_str("-state"), "disabled");
  // The content ticks are stored in the project, so with none open there is nothing for them to
  // change.
  EXPECT_TRUE(view->content_checks.at("print_logo").instate("disabled"));
  ASSERT_TRUE(rendered());
  EXPECT_TRUE(view->photo().is_null());
  EXPECT_EQ(view->canvas.itemcget(view->message_item, "-text").str(), t("app.needs_file"));
  // "A" is an entity of the school just closed; asking for it now has to be refused instead of
  // selected.
  EXPECT_FALSE(view->show_entity("grade", "A"));

  // Opened again while the tab is shown: reloaded at once, the folder line names the default folder.
  host.current = true;
  project_fixture::Variant v;
  v.grid = FULL;
  project.open(project_fixture::write_school(dir.path() / "again.xlsx", v));
  EXPECT_EQ(view->folder_var.get(), controller->folder().string());
  EXPECT_FALSE(view->model().stale);
  EXPECT_EQ(view->entity_choice->value(), "A");
  EXPECT_EQ(view->blocked.cget_str("-text"), "");
  EXPECT_EQ(view->generate_button.cget_str("-state"), "normal");
}

// A run that starts with no school open (or after the one shown was closed while the tab was
// hidden, its choices not read again yet) draws no page: the preview says a file is needed.
TEST_F(ExportTab, ARunWithNoSchoolOpenDrawsNoPage) {
  host.current = false;
  ASSERT_TRUE(gui_test::pump_until([&] { return !view->photo().is_null(); }));
  project.close();
  ASSERT_TRUE(view->model().entity.has_value());  // read again only when the tab shows
  // Begins a run on the closed project, while the model still holds the entity chosen before. That
  // entity alone must not be taken as proof that there is something to draw.
  project.begin_solve();
  // Called directly, without the delay, so that its answer can be checked: false means that no
  // page was drawn.
  EXPECT_FALSE(view->render_preview());
  EXPECT_TRUE(view->photo().is_null());
  EXPECT_EQ(view->canvas.itemcget(view->message_item, "-text").str(), t("app.needs_file"));
  EXPECT_EQ(view->model().preview_sheet(), nullptr);
  // Matches begin_solve(), so the project is not left in a run when the fixture takes it down.
  project.end_solve();
}

}  // namespace export_test
