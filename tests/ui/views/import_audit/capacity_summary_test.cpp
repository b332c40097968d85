// The capacity summary on screen: its blocked, full, tabbed and compact shapes, sorting kept in the
// settings, and opening an entity from a list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/import_audit/capacity_summary.hpp"
#include "ui/look/theme.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tree_sort.hpp"

namespace capacity_summary_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using ui::views::CapacitySummary;

// Drives the real summary in a Tk window: figures go in through set_figures, shapes through
// set_shape, and the results are read back from the widgets, the callbacks and the settings file.
// The school below is shared by most tests. Its lists show two sections, one of them over (31 of
// 30), two teachers, one of them short (18 of 20), and one special room that is complete. Teacher
// t3 and room r2 are there to be left out.
std::shared_ptr<const CapacitySummary::Figures> school() {
  auto figures = std::make_shared<CapacitySummary::Figures>();
  (*figures)["sections"] = {{"sections", "s1", "1 A", 31, 30}, {"sections", "s2", "1 B", 20, 30}};
  (*figures)["teachers"] = {{"teachers", "t1", "Bea", 18, 30, 20}, {"teachers", "t2", "Ada", 30, 30, 30},
                            {"teachers", "t3", "Cy", 0, 30}};
  (*figures)["rooms"] = {{"rooms", "r1", "Lab", 30, 30, std::nullopt, true}, {"rooms", "r2", "Room", 3, 30}};
  return figures;
}

// Two quick clicks on a row, which Tk takes for a double click.
void double_click(const tk::Treeview& tree, const std::string& row) {
  // Tk gives x, y, width and height, or nothing for a row that is not in view. The row must
  // therefore be laid out and visible, and the size check stops the helper before the indexing
  // below.
  const std::vector<std::string> box = tree.call("bbox", {row}).to_strings();
  ASSERT_EQ(box.size(), 4u);
  const int x = std::stoi(box[0]) + 20, y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
  for (int i = 0; i < 2; ++i) {
    tree.event_generate("<ButtonPress-1>", {.x = x, .y = y});
    tree.event_generate("<ButtonRelease-1>", {.x = x, .y = y});
  }
  tree.interp().update();
}

// The name of the geometry manager that holds the widget, or an empty string when none does, which
// is how the tests see that a part is hidden.
std::string manager(const tk::Widget& w) { return w.interp().call({"winfo", "manager", w.path()}).str(); }

// Paths of the widgets that pack or grid manages inside w; how names the manager.
std::vector<std::string> slaves(const tk::Widget& w, const char* how) {
  return w.interp().call({how, "slaves", w.path()}).to_strings();
}

// Gives each test its own toplevel and settings folder, and records what the summary calls back:
// entities opened, clicks on the errors link and clicks on the digest.
class CapacitySummaryTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns from that function alone, so it has to
    // be checked before the interpreter is used.
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::set_language("en");
    win = ui::theme_layer::themed_toplevel(in().root());
    win.set_geometry("1100x400+0+0");
  }
  void TearDown() override {
    // The window may never have been made, if SetUp returned early, or may be gone already. It
    // goes before the base class takes down what it stands on.
    if (win.exists()) win.destroy();
    KitTest::TearDown();
  }
  // The callbacks write to the fixture's members. The summary is packed to fill the window, so the
  // window's size sets the room its lists get.
  std::shared_ptr<CapacitySummary> make() {
    auto s = tk::make<CapacitySummary>(
        win, [this](const std::string& kind, const std::string& id) { opened.emplace_back(kind, id); },
        [this] { ++errors; }, [this] { ++digests; });
    s->widget().pack({.fill = tk::Fill::Both, .expand = true});
    return s;
  }
  // The text as shown, with the sort arrow when the column has one.
  std::string heading(const CapacitySummary& s, const char* kind, const char* column) {
    return s.tree(kind).heading_cget(column, "-text").str();
  }

  // Declared before data_dir, which takes its path while the members are being initialised.
  test_support::TempDir data;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", data.path().string()};
  tk::Toplevel win;
  std::vector<std::pair<std::string, std::string>> opened;
  int errors = 0, digests = 0;
};

TEST_F(CapacitySummaryTest, StartsBlockedAndShowsItsListsOnceItHasFigures) {
  auto s = make();
  in().update();
  // The lists have their least height from the start, before any figures arrive.
  for (const char* kind : {"sections", "teachers", "rooms"}) EXPECT_EQ(s->tree(kind).cget("-height").to_int(), 2);
  EXPECT_EQ(s->tabs().value(), "sections");
  EXPECT_EQ(s->tabs().model().options()[1].label, "Teachers");
  EXPECT_TRUE(s->blocked());
  // While the summary is blocked the lists exist but are not managed; the head shows the reason
  // and the link to the errors instead.
  EXPECT_EQ(manager(s->lists()), "");
  const auto head = slaves(s->head(), "pack");
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[1], s->blocked_text().path());
  EXPECT_EQ(head[2], s->errors_link().path());
  s->errors_link().call("invoke");
  EXPECT_EQ(errors, 1);

  s->set_figures(school(), {{"s2", "First B"}});
  EXPECT_FALSE(s->blocked());
  EXPECT_EQ(manager(s->lists()), "pack");
  EXPECT_EQ(slaves(s->lists(), "grid").size(), 3u);
  const auto sections = s->row_values("sections");
  ASSERT_EQ(sections.size(), 2u);
  // The section over its limit comes first. It has no entry in the labels, so it keeps its own
  // name, while s2 takes the label given.
  EXPECT_EQ(sections[0], (std::array<std::string, 3>{"1 A", "31 / 30", "Over the limit"}));
  EXPECT_EQ(sections[1][0], "First B");
  EXPECT_EQ(s->row_values("teachers").size(), 2u);  // no demand and no contract: not listed
  EXPECT_EQ(s->row_values("rooms").size(), 1u);     // the standard room is not listed

  // Opening: nothing selected, then a double click and Return on a selected row.
  EXPECT_FALSE(s->open_selected("rooms"));
  // Lets Tk lay out the new rows, because the double click asks for a row's position.
  in().update();
  // Row 1 is t2: the short teacher t1 is listed before the complete one.
  double_click(s->tree("teachers"), s->tree("teachers").children("")[1]);
  in().update();
  // One double click opens the entity once, not once per press.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::pair<std::string, std::string>{"teachers", "t2"}));
  s->select_row("sections", 0);
  // Tk sends key events to the widget that has the focus, so the list must have it before Return
  // is generated.
  s->tree("sections").focus_force();
  s->tree("sections").event_generate("<Key-Return>");
  in().update();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], (std::pair<std::string, std::string>{"sections", "s1"}));
  // The rooms list has one row, so 1 is just past its end and -1 before its start.
  EXPECT_THROW(s->select_row("rooms", 1), std::out_of_range);
  EXPECT_THROW(s->select_row("rooms", -1), std::out_of_range);
}

// A long state ("35 periodos libres" in Spanish) widens its column to show whole, the names giving
// up the room.
TEST_F(CapacitySummaryTest, AStateShowsWholeInItsColumn) {
  core::i18n::set_language("es");
  // A narrow window, so that the columns have to compete for room.
  win.set_geometry("420x300+0+0");
  auto s = make();
  auto figures = std::make_shared<CapacitySummary::Figures>();
  (*figures)["sections"] = {{"sections", "s1", "1.º Prim. A", 3, 38}, {"sections", "s2", "2.º Prim. A", 38, 38}};
  // The tabbed shape, with a single list in view and four rows.
  s->set_shape(false, true, 4);
  s->set_figures(figures, {});
  in().update();
  const tk::Treeview& tree = s->tree("sections");
  std::string row;
  for (const std::string& id : tree.children(""))
    if (ui::widgets::table_fit::full_text(tree, id, "figures") == "3 / 38") row = id;
  // 38 - 3 = 35 free periods. The row is found by its figures, not its position, because the
  // complete section is listed first.
  const std::string whole = "35 periodos libres";
  // full_text gives the uncut text and value gives what the cell shows; both being whole means
  // nothing was cut.
  EXPECT_EQ(ui::widgets::table_fit::full_text(tree, row, "state"), whole);
  EXPECT_EQ(tree.value(row, "state"), whole);
  // Its cells are padded: the column gives the text that room too.
  EXPECT_GE(tree.column_cget("state", "-width").to_int(),
            ui::theme::font("small").measure(whole) + ui::theme::px(ui::widgets::table_fit::CELL_INSET) + 2 * ui::theme::px(4));
  // The list still fits its box, without a bar.
  EXPECT_LE(tree.column_cget("#0", "-width").to_int() + tree.column_cget("figures", "-width").to_int() +
                tree.column_cget("state", "-width").to_int(),
            tree.width());

  // A column too narrow for the state cuts it with "…" and shows it whole in the tip over it.
  tree.column("state", {{"-width", 60}, {"-minwidth", 60}});
  // The width was set directly on the tree, so the cell texts have to be fitted again.
  ui::widgets::table_fit::refit(tree);
  ASSERT_TRUE(tree.value(row, "state").ends_with("\u2026")) << tree.value(row, "state");
  std::vector<int> box;
  for (const std::string& v : tree.call("bbox", {row, "state"}).to_strings()) box.push_back(std::stoi(v));
  ASSERT_EQ(box.size(), 4u);
  const int x = box[0] + box[2] / 2, y = box[1] + box[3] / 2;
  // Puts the pointer over the middle of the state cell, giving its place both within the tree and
  // on the screen.
  tree.event_generate("<Enter>", {.x = x, .y = y, .x_root = tree.rootx() + x, .y_root = tree.rooty() + y});
  tree.event_generate("<Motion>", {.x = x, .y = y, .x_root = tree.rootx() + x, .y_root = tree.rooty() + y});
  std::string tip;
  // The tip does not have to be there as soon as the events are sent, so the loop is pumped until
  // a toplevel under the tree holds a label with text.
  EXPECT_TRUE(gui_test::pump_until([&] {
    for (const tk::Widget& w : gui_test::descendants(tree, "Toplevel"))
      for (const tk::Widget& l : gui_test::descendants(w, "Label")) tip = l.cget_str("-text");
    return !tip.empty();
  }));
  EXPECT_EQ(tip, whole);
  tree.event_generate("<Leave>", {.x = x, .y = y});
  // The language is shared by the process, so it is put back.
  core::i18n::set_language("en");
}

TEST_F(CapacitySummaryTest, ShapesChangeOnlyWhatDiffers) {
  auto s = make();
  s->set_figures(school());
  // The chrome and the head's height in each shape.
  std::vector<std::pair<int, int>> chromes;
  // Takes the reading after an update, when the requested height matches the shape just set. It is
  // called once each in the tabbed, the compact and the full shape.
  const auto measure = [&] {
    in().update();
    chromes.emplace_back(s->chrome_height(), s->head().reqheight());
  };
  s->set_shape(false, false, -3);
  EXPECT_EQ(s->tree("teachers").cget("-height").to_int(), 2);
  const auto rows = s->tree("sections").children("");
  s->set_shape(false, false, 12);
  for (const char* kind : {"sections", "teachers", "rooms"}) EXPECT_EQ(s->tree(kind).cget("-height").to_int(), 12);
  EXPECT_EQ(s->tree("sections").children(""), rows);  // no re-render

  s->set_shape(false, true, 12);
  EXPECT_EQ(slaves(s->lists(), "grid"), std::vector<std::string>{s->box("sections").path()});
  // Weight 0 stops the empty second column from taking a share of the width, which leaves it to
  // the one list shown.
  EXPECT_EQ(in().call({"grid", "columnconfigure", s->lists().path(), 1, "-weight"}).to_int(), 0);
  EXPECT_EQ(manager(s->tabs().widget()), "pack");
  const auto tabbed_rows = s->tree("sections").children("");
  s->tabs().invoke("teachers");
  EXPECT_EQ(s->kind(), "teachers");
  EXPECT_EQ(slaves(s->lists(), "grid"), std::vector<std::string>{s->box("teachers").path()});
  EXPECT_EQ(s->tree("sections").children(""), tabbed_rows);  // a tab re-grids, it does not refill
  measure();

  // The compact shape takes away both the lists and the tabs and leaves the digest in the head.
  s->set_shape(true, true, 12);
  EXPECT_EQ(manager(s->lists()), "");
  EXPECT_EQ(manager(s->tabs().widget()), "");
  // Over the limit is s1; to review is t1, two periods short of its contract. Complete and free
  // entries are not counted.
  EXPECT_EQ(s->digest_link().cget_str("-text"), "Periods a week: 1 over the limit, 1 to review.");
  s->digest_link().call("invoke");
  EXPECT_EQ(digests, 1);
  measure();

  // Back to the full shape: the three lists, in order, the first without left padding.
  s->set_shape(false, false, 12);
  const auto grid = slaves(s->lists(), "grid");
  ASSERT_EQ(grid.size(), 3u);
  const auto info = in().call({"grid", "info", s->box("teachers").path()}).to_strings();
  // grid info returns options and values in one flat list, so the value is the element after its
  // option.
  EXPECT_EQ(*(std::find(info.begin(), info.end(), "-column") + 1), "1");

  measure();
  // One chrome whatever the shape, with the head at its tallest: the rows a height holds do not
  // change with the shape they choose.
  int tallest = 0;
  for (const auto& [chrome, head] : chromes) tallest = std::max(tallest, head);
  // The head's own height may differ between shapes, but the chrome is worked out from the
  // tallest. With heads of 30 and 26, both shapes would give 30 + 48 = 78. If it followed the
  // current head, a change of shape could change the row count that had chosen that shape.
  for (const auto& [chrome, head] : chromes) EXPECT_EQ(chrome, tallest + 22 + 14 + 12) << "head " << head;
  EXPECT_EQ(s->row_height(), 22);
}

TEST_F(CapacitySummaryTest, ASortIsKeptPerListAndShownByANewSummary) {
  auto s = make();
  s->set_figures(school());
  const std::vector<tk::Obj> command = s->tree("teachers").heading_cget("figures", "-command").to_list();
  // Runs the heading's own command, as a click on it would, with the command's words passed
  // separately.
  in().call(std::span<const tk::Obj>(command));
  EXPECT_TRUE(heading(*s, "teachers", "figures").ends_with(" \u25B2"));
  EXPECT_EQ(s->row_values("teachers")[0][0], "Bea");  // 18 before 30
  // Sorting the teachers leaves the other lists' headings without an arrow.
  EXPECT_EQ(heading(*s, "sections", "figures"), "Periods");

  const nlohmann::json saved = nlohmann::json::parse(test_support::read_file(core::app_config::config_path()));
  ASSERT_EQ(core::app_config::config_path().parent_path(), data.path());
  // An entry holds the column and a flag. False goes with the upward arrow and with 18 before 30,
  // so it means ascending.
  EXPECT_EQ(saved["list_sort"]["capacity.teachers"], nlohmann::json::parse(R"(["figures", false])"));
  // A list that was never sorted gets no entry.
  EXPECT_FALSE(saved["list_sort"].contains("capacity.sections"));

  // The first summary is destroyed, so the new one can take the sort from the settings alone. It
  // shows the arrow before it has any figures.
  s->widget().destroy();
  auto again = make();
  EXPECT_EQ(heading(*again, "teachers", "figures"), "Periods \u25B2");
  EXPECT_EQ(heading(*again, "rooms", "figures"), "Periods");
  // The language changes the texts, not the sort.
  again->retranslate();
  EXPECT_EQ(heading(*again, "teachers", "figures"), "Periods \u25B2");
}

}  // namespace capacity_summary_test
