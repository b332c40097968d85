// The triage table on screen: rows, severity colours, and the fix editor laid over a fix cell
// (build/test-artifacts/audit_widgets.png shows the table beside a capacity summary).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/i18n/i18n.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/import_audit/capacity_summary.hpp"
#include "ui/views/import_audit/triage_table.hpp"
#include "ui/widgets/table_fit.hpp"

namespace triage_table_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace at = core::audit_types;
using core::image::Pixel;
using ui::views::TriageTable;

struct Call {
  at::AuditIssue issue;
  at::Value value;
};

at::AuditIssue finding(std::string code, std::string_view severity, std::optional<at::Fix> fix) {
  at::AuditIssue issue;
  issue.code = std::move(code);
  issue.severity = std::string(severity);
  issue.message_key = "audit.E05.required";
  issue.sheet = "teachers";
  issue.row = 3;
  issue.params = {{"sheet_name", "Teachers"}, {"column_name", "Name"}};
  issue.fix = std::move(fix);
  return issue;
}

class TriageTableTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    win = ui::theme_layer::themed_toplevel(in().root());
    win.set_geometry("1300x330+0+0");
    table = tk::make<TriageTable>(win, [this](at::AuditIssue issue, at::Value value) {
      calls.push_back({std::move(issue), std::move(value)});
    });
    table->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
    at::AuditIssue edit = finding("AUD-E05", at::ERROR, at::Fix{std::string(at::FIX_EDIT)});
    edit.current_value = 0;
    issues = {edit, finding("AUD-W01", at::WARNING, at::Fix{std::string(at::FIX_CHOOSE), {"Lab", "Gym", "Hall"}}),
              finding("AUD-I01", at::INFO, at::Fix{std::string(at::FIX_CREATE_SHEET)})};
    table->set_issues(issues);
    ASSERT_TRUE(win.wait_viewable(std::chrono::seconds(5)));
    in().update();
  }
  void TearDown() override {
    if (win.exists()) win.destroy();
    KitTest::TearDown();
  }

  const tk::Treeview& tree() const { return table->tree(); }
  std::vector<int> cell(const std::string& row, const std::string& column = "#6") const {
    std::vector<int> box;
    for (const auto& v : tree().call("bbox", {row, column}).to_strings()) box.push_back(std::stoi(v));
    return box;
  }
  // A press at the centre of a row's cell.
  void press(const std::string& row, const std::string& column = "#6") {
    const std::vector<int> box = cell(row, column);
    ASSERT_EQ(box.size(), 4u);
    tree().event_generate("<ButtonPress-1>", {.x = box[0] + box[2] / 2, .y = box[1] + box[3] / 2});
    in().update();
  }
  std::vector<tk::Widget> editors(std::string_view cls) const { return gui_test::descendants(tree(), cls); }

  tk::Toplevel win;
  std::shared_ptr<TriageTable> table;
  std::vector<at::AuditIssue> issues;
  std::vector<Call> calls;
};

// Whether the rectangle (x, y, w, h) of the picture holds a pixel of exactly this colour.
bool has_pixel(const core::image::Rgba& shot, const std::vector<int>& box, Pixel colour) {
  for (int y = box[1]; y < box[1] + box[3] && y < shot.height; ++y)
    for (int x = box[0]; x < box[0] + box[2] && x < shot.width; ++x)
      if (shot.at(x, y) == colour) return true;
  return false;
}

TEST_F(TriageTableTest, RowsCarryTheirIdsAndSeverityColours) {
  EXPECT_EQ(tree().children(""), (std::vector<std::string>{"issue0", "issue1", "issue2"}));
  table->set_issues({issues[2], issues[0]});
  EXPECT_EQ(tree().children(""), (std::vector<std::string>{"issue0", "issue1"}));
  EXPECT_EQ(table->row_values(0)[1], "AUD-I01");
  EXPECT_THROW(table->row_values(2), std::out_of_range);
  EXPECT_THROW(table->row_values(-1), std::out_of_range);
  table->set_issues(issues);
  EXPECT_EQ(table->row_values(0)[4], "0");
  EXPECT_EQ(table->row_values(0)[2], "Teachers, row 3");
  EXPECT_EQ(tree().call("tag", {"configure", "error", "-foreground"}).str(), "#EF4444");
  // Whole rows that fit: the tree's height less its heading, by 24 px; none while unmapped.
  EXPECT_EQ(table->visible_rows(), (tree().height() - cell("issue0", "#1")[1]) / 24);
  auto hidden = tk::make<TriageTable>(win, [](at::AuditIssue, at::Value) {});
  hidden->set_issues(issues);
  EXPECT_EQ(hidden->visible_rows(), 0);
  hidden->widget().destroy();

  // Resizing widens only the description column.
  const int fix_width = tree().column_cget("fix", "-width").to_int();
  const int description = tree().column_cget("description", "-width").to_int();
  win.set_geometry("1500x330+0+0");
  in().update();
  EXPECT_GT(tree().column_cget("description", "-width").to_int(), description);
  EXPECT_EQ(tree().column_cget("fix", "-width").to_int(), fix_width);
  win.set_geometry("1300x330+0+0");

  // The selected row draws in the text colour, the others in their severity's.
  tree().selection_set({"issue1"});
  tk::Widget side = tk::Widget::create(win, "frame", {{"-bg", ui::theme::TOKENS.bg}});
  side.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  auto summary = tk::make<ui::views::CapacitySummary>(side, [](const std::string&, const std::string&) {}, [] {});
  auto figures = std::make_shared<ui::views::CapacitySummary::Figures>();
  (*figures)["sections"] = {{"sections", "s1", "1 A", 31, 30}, {"sections", "s2", "1 B", 20, 30}};
  (*figures)["teachers"] = {{"teachers", "t1", "Ada", 18, 30, 20}};
  (*figures)["rooms"] = {{"rooms", "r1", "Lab", 30, 30, std::nullopt, true}};
  summary->set_figures(figures);
  summary->widget().pack({.fill = tk::Fill::X});
  in().update();
  const core::image::Rgba shot = tk::capture(tree());
  EXPECT_TRUE(has_pixel(shot, cell("issue0", "#1"), Pixel{239, 68, 68, 255}));
  EXPECT_TRUE(has_pixel(shot, cell("issue1", "#1"), Pixel{230, 232, 235, 255}));
  EXPECT_FALSE(has_pixel(shot, cell("issue1", "#1"), Pixel{250, 204, 21, 255}));
  EXPECT_TRUE(has_pixel(shot, cell("issue2", "#1"), Pixel{138, 147, 163, 255}));
  const auto dir = std::filesystem::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(dir);
  tk::capture_png(win, dir / "audit_widgets.png");
}

TEST_F(TriageTableTest, AChooseCellOpensAListWhosePickIsApplied) {
  press("issue1");
  auto boxes = editors("TCombobox");
  ASSERT_EQ(boxes.size(), 1u);
  tk::Combobox box(boxes[0]);
  EXPECT_EQ(box.cget_str("-state"), "readonly");
  EXPECT_EQ(box.values(), (std::vector<std::string>{"Lab", "Gym", "Hall"}));
  EXPECT_EQ(box.current(), -1);
  const std::vector<int> fix = cell("issue1");
  const auto place = in().call({"place", "info", box.path()}).to_strings();
  const auto width = std::find(place.begin(), place.end(), "-width");
  ASSERT_NE(width, place.end());
  EXPECT_EQ(std::stoi(*(width + 1)), std::max(fix[2], ui::theme::px(150)));
  EXPECT_TRUE(calls.empty());

  box.set_current(1);
  box.event_generate("<<ComboboxSelected>>");
  in().update();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].issue, issues[1]);
  EXPECT_EQ(calls[0].value, "Gym");
  EXPECT_FALSE(box.exists());
  EXPECT_FALSE(table->editor());
}

TEST_F(TriageTableTest, EditorsCloseWithoutACallOnBlankTextEscapeAndTheWheel) {
  // Return with only blanks.
  press("issue0");
  auto entries = editors("TEntry");
  ASSERT_EQ(entries.size(), 1u);
  tk::Entry entry(entries[0]);
  EXPECT_EQ(entry.get(), "0");
  entry.set("   ");
  entry.focus_force();
  entry.event_generate("<Key-Return>");
  in().update();
  EXPECT_FALSE(entry.exists());

  // Escape.
  press("issue1");
  ASSERT_TRUE(table->editor());
  tk::Widget box = *table->editor();
  box.focus_force();
  box.event_generate("<Key-Escape>");
  in().update();
  EXPECT_FALSE(box.exists());

  // The wheel over the tree.
  press("issue1");
  ASSERT_TRUE(table->editor());
  box = *table->editor();
  tree().event_generate("<Button-5>", {.x = 20, .y = 40});
  in().update();
  EXPECT_FALSE(box.exists());

  // A press in another column closes the editor and opens none; a second fix cell closes the first.
  press("issue0");
  tk::Widget first = *table->editor();
  press("issue1");
  EXPECT_FALSE(first.exists());
  ASSERT_TRUE(table->editor());
  press("issue1", "#2");
  EXPECT_FALSE(table->editor());
  EXPECT_TRUE(calls.empty());

  // Return with a number between blanks passes the text as typed.
  press("issue0");
  entry = tk::Entry(*table->editor());
  entry.set(" 7 ");
  entry.focus_force();
  entry.event_generate("<Key-Return>");
  in().update();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, " 7 ");
  EXPECT_EQ(calls[0].issue, issues[0]);
}

TEST_F(TriageTableTest, ButtonFixesApplyAtOnceAndNothingStartsWhileDisabled) {
  press("issue2");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].issue, issues[2]);
  EXPECT_TRUE(calls[0].value.is_null());
  EXPECT_FALSE(table->editor());
  table->set_enabled(false);
  press("issue2");
  press("issue1");
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(table->editor());
  // A press on the heading finds no row.
  table->set_enabled(true);
  tree().event_generate("<ButtonPress-1>", {.x = cell("issue1")[0] + 5, .y = 5});
  in().update();
  EXPECT_FALSE(table->editor());
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TriageTableTest, ADoubleClickAppliesOneFixToTheRowItWasPressedOn) {
  // As the page does, an applied fix takes its row away: the next finding moves under the pointer.
  const at::AuditIssue first = finding("AUD-I01", at::INFO, at::Fix{std::string(at::FIX_CREATE_SHEET)});
  at::AuditIssue second = first;
  second.sheet = "rooms";
  table->widget().destroy();
  table = tk::make<TriageTable>(win, [this](at::AuditIssue issue, at::Value value) {
    calls.push_back({issue, std::move(value)});
    std::vector<at::AuditIssue> rest = table->issues();
    std::erase(rest, issue);
    table->set_issues(rest);
  });
  table->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  table->set_issues({first, second});
  in().update();
  const std::vector<int> box = cell("issue0");
  ASSERT_EQ(box.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    tree().event_generate("<ButtonPress-1>", {.x = box[0] + box[2] / 2, .y = box[1] + box[3] / 2});
    tree().event_generate("<ButtonRelease-1>", {.x = box[0] + box[2] / 2, .y = box[1] + box[3] / 2});
  }
  in().update();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].issue, first);
  EXPECT_EQ(table->issues(), std::vector<at::AuditIssue>{second});
}

TEST_F(TriageTableTest, TheWheelOverAnOpenListPicksNothing) {
  // The list has the keyboard, as the table gives it; notches either way leave it open and
  // unpicked (only the wheel over the tree closes it).
  press("issue1");
  ASSERT_TRUE(table->editor());
  tk::Combobox box(*table->editor());
  ASSERT_TRUE(gui_test::focus_for_keys(box));
  for (const char* notch : {"<Button-5>", "<Button-5>", "<Button-4>"}) {
    box.event_generate(notch, {.x = box.width() / 2, .y = box.height() / 2, .x_root = box.rootx() + box.width() / 2,
                               .y_root = box.rooty() + box.height() / 2});
    in().update();
    ASSERT_TRUE(box.exists()) << "the list closed on the notch " << notch;
    ASSERT_TRUE(table->editor());
    EXPECT_EQ(table->editor()->path(), box.path());
    EXPECT_EQ(box.current(), -1) << "after the notch " << notch;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(TriageTableTest, EqualFindingsAreToldApartByTheirRow) {
  // Two findings equal by value: a press on the second row's fix cell opens the editor over that
  // row's cell, and its pick is applied once.
  table->set_issues({issues[1], issues[1]});
  in().update();
  press("issue1");
  ASSERT_TRUE(table->editor());
  const auto place = in().call({"place", "info", table->editor()->path()}).to_strings();
  const auto y = std::find(place.begin(), place.end(), "-y");
  ASSERT_NE(y, place.end());
  EXPECT_EQ(std::stoi(*(y + 1)), cell("issue1")[1]);
  EXPECT_NE(cell("issue1")[1], cell("issue0")[1]);
  tk::Combobox box(*table->editor());
  box.set_current(0);
  box.event_generate("<<ComboboxSelected>>");
  in().update();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "Lab");
}

// A finding's explanation is read whole in its row: a description wider than its column wraps onto
// the lines it needs, every row as tall as the longest needs, and follows the column's width; one
// that needs more lines than a row shows is cut on its last line, whole in the table's tip. The
// other cells keep one line.
TEST_F(TriageTableTest, DescriptionsWrapInTheirRowsAndTheRowsGrowForThem) {
  const std::string words = "the weekly periods of the class plan may belong to another teacher, so no fix is offered";
  at::AuditIssue wide = finding("AUD-W01", at::WARNING, std::nullopt);
  wide.params["column_name"] = "Max periods " + words;
  at::AuditIssue huge = finding("AUD-W02", at::WARNING, std::nullopt);
  std::string many;
  for (int i = 0; i < 12; ++i) many += " " + words;
  huge.params["column_name"] = "Max" + many;
  const int one_line = table->row_height();
  const auto shown = [&](const std::string& row) { return tree().call("set", {row, "description"}).str(); };
  const auto joined = [](std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  for (const char* geometry : {"1300x330+0+0", "1150x330+0+0"}) {
    SCOPED_TRACE(geometry);
    win.set_geometry(geometry);
    table->set_issues({issues[0], wide});
    const std::string whole = table->row_values(1)[3];
    ASSERT_TRUE(gui_test::pump_until([&] {
      in().update();
      return shown("issue1").find('\n') != std::string::npos && cell("issue1", "#4").size() == 4 &&
             cell("issue1", "#4")[3] == table->row_height();
    })) << shown("issue1");
    // Every word is there, on lines within the column; the short row is as tall as the long one.
    EXPECT_EQ(joined(shown("issue1")), whole);
    EXPECT_GT(table->row_height(), one_line);
    EXPECT_EQ(cell("issue0", "#4")[3], table->row_height());
    const tk::Font font = tk::Font::named(in(), "TkDefaultFont");
    std::stringstream lines(shown("issue1"));
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(font.measure(line), cell("issue1", "#4")[2]) << line;
    EXPECT_FALSE(ui::widgets::table_fit::shown_cut(tree(), "issue1", "description"));
    EXPECT_EQ(tree().call("set", {"issue0", "severity"}).str().find('\n'), std::string::npos);
  }
  // Too long for the lines a row shows: its last line is cut, and the tip holds it whole.
  table->set_issues({huge});
  ASSERT_TRUE(gui_test::pump_until([&] {
    in().update();
    return ui::widgets::table_fit::shown_cut(tree(), "issue0", "description");
  })) << shown("issue0");
  const std::string cut = shown("issue0");
  EXPECT_EQ(static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n')) + 1,
            ui::views::triage_table::DESCRIPTION_LINES);
  EXPECT_TRUE(cut.ends_with("\u2026")) << cut;
  // Back to short findings in a wide table, the rows are one line high again.
  win.set_geometry("1300x330+0+0");
  table->set_issues(issues);
  EXPECT_TRUE(gui_test::pump_until([&] { return table->row_height() == one_line; })) << table->row_height();
}

}  // namespace triage_table_test
