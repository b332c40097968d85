// The import-audit page on screen over a damaged workbook, with a fake main window: the counters'
// dots, the ring, a fix from the table and its undo, a file changed on disk, and redraws owed while
// the page is hidden (build/test-artifacts/audit_page.png shows the page).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/i18n.hpp"
#include "core/project.hpp"
#include "tests/support/support.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/theme_layer.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/import_audit.hpp"

namespace {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace at = core::audit_types;
namespace pj = core::project;
using ui::views::ImportAuditView;
using core::image::Pixel;

// Stands in for the main window. It answers whether the page is in view and counts the calls about
// a file changed outside; the other requests do nothing and leave no trace, so a test cannot tell
// from this host that they were made.
struct FakeHost : ui::views::ImportAuditHost {
  bool in_view = true;
  int changed = 0;
  bool audit_page_in_view() const override { return in_view; }
  void download_template() override {}
  void open_dialog() override {}
  void download_base() override {}
  void import_base() override {}
  void save() override {}
  void changed_outside() override { ++changed; }
  void show_entity(const std::string&, const std::string&) override {}
  void generate() override {}
};

// Each test starts from its own damaged copy of the demo school, opened in a real page. The tests
// drive the page by events on its widgets and calls on the project, then read the result from the
// table, the log, the project or the saved file.
class ImportAuditViewTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A failed or skipped base SetUp only returns to this point, so without this check the code
    // below would go on without a usable display.
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    {
      // The inner scope ends the demo project before the script rewrites the same file.
      pj::Project demo;
      demo.open_demo("basic", "en");
      demo.save_copy_as(path);
    }
    // The word in D3, where a number belongs, and the unknown room in G2 are the two errors that a
    // later test repairs and reads back from these cells.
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
    win = ui::theme_layer::themed_toplevel(in().root());
    win.set_geometry("1366x900+0+0");
    // The page is built before the project opens the file, so it has to fill itself from the
    // project's own notice of the opening; no test code hands it the report.
    view = tk::make<ImportAuditView>(win, project, host);
    view->widget().pack({.fill = tk::Fill::Both, .expand = true});
    project.open(path);
    ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
    in().update();
  }
  void TearDown() override {
    // SetUp may have returned before the window was made, so its existence is checked first.
    if (win.exists()) win.destroy();
    KitTest::TearDown();
  }

  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& issue : view->table().issues()) out.push_back(issue.code);
    return out;
  }
  // Turns a code into a row id by its position in the table. With several findings of one code the
  // first is taken; an empty string means there is none, which the tests also use to show that a
  // finding has gone.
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
    // Tk gives an empty box for a row that is scrolled out of view, so the row is brought into
    // view and the layout updated before the box is read.
    tree.see(row);
    in().update();
    std::vector<int> box;
    for (const auto& v : tree.call("bbox", {row, "#6"}).to_strings()) box.push_back(std::stoi(v));
    // A failed assertion here leaves only this helper, and the calling test runs on.
    ASSERT_EQ(box.size(), 4u);
    tree.event_generate("<ButtonPress-1>", {.x = box[0] + box[2] / 2, .y = box[1] + box[3] / 2});
    in().update();
  }
  std::string last_log() const {
    const std::string text = view->log().as_text();
    // Skips the newlines at the end, then cuts from the newline before: for "a\nbc\n" end is 3 and
    // start is 1, which gives "bc". On an empty log end is npos, the length wraps round to 0 and
    // the result is empty.
    const auto end = text.find_last_not_of('\n');
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }

  // The order of the members matters: path is built from dir, and as members are destroyed in
  // reverse, the view goes before the window, the host and the project it was given.
  test_support::TempDir dir;
  std::filesystem::path path = dir / "school.xlsx";
  pj::Project project;
  FakeHost host;
  tk::Toplevel win;
  std::shared_ptr<ImportAuditView> view;
};

TEST_F(ImportAuditViewTest, ShowsTheReportAndItsColours) {
  // Errors come before the warning and the info finding, but the codes are not sorted: E05 stands
  // ahead of E04.
  EXPECT_EQ(codes(), (std::vector<std::string>{"AUD-E05", "AUD-E04", "AUD-W01", "AUD-I01"}));
  // Errors block the capacity area, yet the workbook can still be saved.
  EXPECT_TRUE(view->capacity().blocked());
  EXPECT_TRUE(view->button("save").instate("!disabled"));

  const std::array<Pixel, 3> expected{{{239, 68, 68, 255}, {250, 204, 21, 255}, {30, 136, 229, 255}}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto shot = tk::capture(view->dots()[i]);
    // The middle pixel lies away from the dot's smoothed edge, so its colour can be compared
    // exactly.
    const Pixel p = shot.at(shot.width / 2, shot.height / 2);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{expected[i][0], expected[i][1], expected[i][2]}))
        << i;
  }
  // Health 100 - 2 x 15 - 3 = 67: the ring at half past twelve is drawn in the danger colour.
  const auto& donut = view->donut();
  const auto ring = tk::capture(donut.widget());
  const double c = donut.center();
  const double radius = c - donut.thickness() / 2.0;  // the middle of the ring
  // The angle runs clockwise from the top, hence sine for x and minus cosine for y, as y grows
  // downwards. With a centre of 50 and a thickness of 10 the radius is 45 and the pixel is (61,
  // 6).
  const double angle = 15.0 * 3.14159265358979 / 180.0;
  const Pixel p = ring.at(static_cast<int>(c + radius * std::sin(angle)), static_cast<int>(c - radius * std::cos(angle)));
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{239, 68, 68}));

  // Eight sheet cells, "rooms" heading the second column.
  const auto cells = view->sheets_frame().children();
  ASSERT_EQ(cells.size(), 8u);
  // Tk answers with a flat list of option names and values, so each value is the item right after
  // its name. The fifth cell at row 0, column 1 means that the cells run down the columns, four to
  // each.
  const auto info = in().call({"grid", "info", cells[4].path()}).to_strings();
  EXPECT_EQ(info.at(std::find(info.begin(), info.end(), "-row") - info.begin() + 1), "0");
  EXPECT_EQ(info.at(std::find(info.begin(), info.end(), "-column") - info.begin() + 1), "1");

  const auto artifacts = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  tk::capture_png(win, artifacts / "audit_page.png");
}

TEST_F(ImportAuditViewTest, FixFromTheTableIsOneUndoableBatch) {
  // The message is rendered before the press, because the fix takes the finding out of the report.
  const std::string message = at::render(project.report()->with_code("AUD-W01").front());
  press_fix("AUD-W01");
  EXPECT_TRUE(project.dirty());
  EXPECT_EQ(row_of("AUD-W01"), "");
  EXPECT_NE(last_log().find(message), std::string::npos) << last_log();
  // A single undo must bring back the whole fix. Nothing was saved, so the file still holds the
  // starting state, and a fresh project opened from it is the measure for the undone data.
  ASSERT_TRUE(project.undo_data());
  in().update();
  EXPECT_NE(row_of("AUD-W01"), "");
  pj::Project fresh;
  fresh.open(path);
  EXPECT_EQ(*project.data(), *fresh.data());
}

TEST_F(ImportAuditViewTest, ChosenRoomAndTypedNumberAreSaved) {
  press_fix("AUD-E04");
  ASSERT_TRUE(view->table().editor());
  tk::Combobox box(*view->table().editor());
  // The name is read while the list is open, since the pick closes it.
  const std::string room = box.values().at(0);
  box.set_current(0);
  // Setting the current item from code does not raise this event in Tk, so the test sends it as a
  // user's pick would.
  box.event_generate("<<ComboboxSelected>>");
  in().update();
  EXPECT_EQ(row_of("AUD-E04"), "");

  press_fix("AUD-E05");
  ASSERT_TRUE(view->table().editor());
  tk::Entry entry(*view->table().editor());
  // The blanks are typed on purpose: the text reaches the fix with them and must still end up as
  // the number 5.
  entry.set(" 5 ");
  entry.focus_force();
  entry.event_generate("<Key-Return>");
  in().update();
  EXPECT_EQ(project.report()->errors(), 0);
  EXPECT_FALSE(view->capacity().blocked());

  project.save();
  // The type is printed along with the value, because a cell holding the text "5" would otherwise
  // look the same as one holding the number.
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

TEST_F(ImportAuditViewTest, FileChangedOnDiskAsksAndLogsNothing) {
  // The workbook is changed behind the open project's back. The fix must then go to the host as a
  // question and add no line to the log.
  const auto r = test_support::run_python(
      "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\nwb['Teachers']['B5'] = 'Renamed'\nwb.save(sys.argv[1])\n",
      {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Counted before the press, so that any entry the refused fix wrote would show.
  const std::size_t entries = view->log().entry_count();
  press_fix("AUD-W01");
  EXPECT_EQ(host.changed, 1);
  EXPECT_EQ(view->log().entry_count(), entries);
}

TEST_F(ImportAuditViewTest, HiddenPageOwesOneRedrawAndStopsDuringARun) {
  host.in_view = false;
  const int before = view->redraws();
  const std::size_t entries = view->log().entry_count();
  // Three audits while hidden write three log entries but draw nothing. Showing the page then
  // draws once for all of them, and showing it again draws nothing, as no redraw is owed any more.
  for (int i = 0; i < 3; ++i) project.rerun_audit();
  EXPECT_EQ(view->redraws(), before);
  EXPECT_EQ(view->log().entry_count(), entries + 3);
  host.in_view = true;
  view->on_show();
  EXPECT_EQ(view->redraws(), before + 1);
  view->on_show();
  EXPECT_EQ(view->redraws(), before + 1);

  // While a solve runs, each button but the template's is disabled, and a press on a fix cell that
  // would normally open an entry opens nothing.
  project.begin_solve();
  in().update();
  for (const auto name : ui::views::import_audit::BUTTONS)
    EXPECT_EQ(view->button(name).instate("disabled"), name != "template") << name;
  press_fix("AUD-E05");
  EXPECT_FALSE(view->table().editor());
  project.end_solve();
}

TEST_F(ImportAuditViewTest, ManyFindingsPinTheBottomAreaToTheHeightFitWorksOut) {
  // Damages 16 cells, two for each of four teachers and one for each of eight lessons, to get the
  // table past eight findings.
  const auto r = test_support::run_python(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for row in range(2, 6):
    wb['Teachers'].cell(row, 4).value = 'many'
    wb['Teachers'].cell(row, 8).value = None
for row in range(2, 10):
    wb['Class plan'].cell(row, 7).value = 'NO_SUCH_ROOM'
wb.save(sys.argv[1])
)",
                                          {path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  project.open(path);
  in().update();
  // The update before gives the widgets their real sizes for the fit to work from; the one after
  // applies the new height before it is read.
  view->fit();
  in().update();
  ASSERT_GT(view->table().issues().size(), 8u);
  EXPECT_TRUE(view->many());
  // Tk names no geometry manager for a widget that is not laid out, so the empty answer means the
  // block is off the page.
  EXPECT_EQ(view->clean_block().interp().call_str({"winfo", "manager", view->clean_block().path()}), "");

  namespace ia = ui::views::import_audit;
  // Reads the sizes from the live widgets at each call, since they change when the window is
  // resized below. Passing them to the same fit function checks that the page applies its result,
  // not that the arithmetic is right.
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
  const ia::FitResult expected = ia::fit(measures());
  EXPECT_EQ(view->bottom().height(), expected.bottom_height);
  EXPECT_EQ(view->capacity().compact(), expected.compact);

  // Without the main window's header around it, a 500 px page is what a 600 px window leaves.
  win.set_geometry("1366x500+0+0");
  in().update();
  view->fit();
  in().update();
  EXPECT_TRUE(view->capacity().compact());
  EXPECT_EQ(view->bottom().height(), ia::fit(measures()).bottom_height);
}

}  // namespace
