// Tables that cut their long cells with an ellipsis and keep their columns as wide as their
// headings, on a real display.
#include "ui/widgets/table_fit.hpp"

#include <gtest/gtest.h>

#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"

namespace table_fit_test {

namespace tk = ui::tk;
namespace tf = ui::widgets::table_fit;
using gui_test::KitTest;

TEST_F(KitTest, TableCellsAreCutToTheirColumnAndWholeAgainWhenItWidens) {
  tk::Treeview tree = tk::Treeview::create(top, {{"-columns", tk::Obj::list({"state", "note"})}, {"-show", "headings"}});
  tree.column("state", {{"-width", 80}, {"-stretch", false}});
  tree.column("note", {{"-width", 200}, {"-stretch", false}});
  tree.pack();
  tf::watch(tree, "TkDefaultFont");
  const std::string long_state = "Over the capacity of the room";
  const std::string item = tree.insert("", -1, "", {long_state, "ok"});
  tf::set_row(tree, item, {long_state, "ok"});
  in().update();
  const tk::Font font = tk::Font::named(in(), "TkDefaultFont");
  const std::string shown = tree.call("set", {item, "state"}).str();
  EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
  EXPECT_LE(font.measure(shown), 80 - ui::theme::px(tf::CELL_INSET));
  EXPECT_EQ(tree.call("set", {item, "note"}).str(), "ok");
  EXPECT_EQ(tf::full_text(tree, item, "state"), long_state);

  tree.column("state", {{"-width", 400}});
  tf::refit(tree);
  EXPECT_EQ(tree.call("set", {item, "state"}).str(), long_state);

  // A new set of rows forgets the old ones.
  tree.delete_all();
  tf::clear(tree);
  EXPECT_EQ(tf::full_text(tree, item, "state"), "");
}

// A cell given shorter forms shows its whole text where it fits, else the longest shorter form
// that fits whole, and cuts only the last; the whole text stays what the cell holds.
TEST_F(KitTest, ACellTooNarrowForItsTextShowsItsLongestShorterFormThatFits) {
  tk::Treeview tree = tk::Treeview::create(top, {{"-columns", tk::Obj::list({"levels"})}, {"-show", "headings"}});
  tree.column("levels", {{"-stretch", false}});
  tree.pack();
  tf::watch(tree, "TkDefaultFont");
  const tk::Font font = tk::Font::named(in(), "TkDefaultFont");
  const int inset = tf::cell_inset(tree);
  const std::string whole = "Primary, Lower secondary, Upper secondary";
  const std::string middle = "Primary, L. sec., U. sec.";
  const std::string brief = "Pri., L. sec., U. sec.";
  const std::string item = tree.insert("", -1, "", {whole});
  tf::set_row(tree, item, {whole}, {}, {{middle, brief}});
  const struct {
    const char* what;
    int room;
    std::string shown;
  } cases[] = {
      {"room for the whole text", font.measure(whole), whole},
      {"room for the middle form", font.measure(middle), middle},
      {"room for the shortest form only", font.measure(brief) + 1, brief},
  };
  for (const auto& c : cases) {
    tree.column("levels", {{"-width", c.room + inset}});
    tf::refit(tree);
    EXPECT_EQ(tree.call("set", {item, "levels"}).str(), c.shown) << c.what;
    EXPECT_EQ(tf::full_text(tree, item, "levels"), whole) << c.what;
  }
  tree.column("levels", {{"-width", font.measure(brief) / 2 + inset}});
  tf::refit(tree);
  const std::string cut = tree.call("set", {item, "levels"}).str();
  EXPECT_TRUE(cut.starts_with("Pri.") && cut.ends_with("\u2026")) << cut;
}

// Cells that their style pads draw their texts inside the padding: a text that would fit the column
// without it is cut to the room left, and a column as wide as the text and the whole inset shows it.
TEST_F(KitTest, PaddedCellsCutTheirTextsToTheRoomInsideThePadding) {
  tk::Style(in()).configure("Padded.Treeview.Cell", {{"-padding", tk::Obj::list({10, 0})}});
  tk::Treeview tree =
      tk::Treeview::create(top, {{"-columns", tk::Obj::list({"state"})}, {"-show", "headings"}, {"-style", "Padded.Treeview"}});
  tree.pack();
  tf::watch(tree, "TkDefaultFont");
  EXPECT_EQ(tf::cell_inset(tree), ui::theme::px(tf::CELL_INSET) + 20);
  const tk::Font font = tk::Font::named(in(), "TkDefaultFont");
  const std::string state = "5 periodos libres";
  const int width = font.measure(state) + ui::theme::px(tf::CELL_INSET) + 5;
  tree.column("state", {{"-width", width}, {"-stretch", false}});
  const std::string item = tree.insert("", -1, "", {state});
  tf::set_row(tree, item, {state});
  const std::string shown = tree.call("set", {item, "state"}).str();
  EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
  EXPECT_LE(font.measure(shown), width - tf::cell_inset(tree));

  tree.column("state", {{"-width", font.measure(state) + tf::cell_inset(tree)}});
  tf::refit(tree);
  EXPECT_EQ(tree.call("set", {item, "state"}).str(), state);
}

TEST_F(KitTest, CoveredCellsStayEmptyThroughARefitAndComeBackFitted) {
  tk::Treeview tree = tk::Treeview::create(top, {{"-columns", tk::Obj::list({"start", "note"})}, {"-show", "headings"}});
  tree.column("start", {{"-width", 60}, {"-stretch", false}});
  tree.column("note", {{"-width", 80}, {"-stretch", false}});
  tree.pack();
  tf::watch(tree, "TkDefaultFont");
  const std::string note = "A note far longer than its column";
  const std::string item = tree.insert("", -1, "", {"", ""});
  tf::set_row(tree, item, {"08:00", note}, {"start"});
  const auto cells = [&] { return tree.item_cget(item, "-values").to_strings(); };
  const std::string cut = cells().at(1);
  EXPECT_EQ(cells().at(0), "");
  EXPECT_TRUE(cut.ends_with("\u2026")) << cut;
  EXPECT_EQ(tf::full_text(tree, item, "start"), "08:00");

  // A change of width fits the shown cells again and leaves the covered one empty.
  tree.column("note", {{"-width", 400}});
  tf::refit(tree);
  EXPECT_EQ(cells(), (std::vector<std::string>{"", note}));

  EXPECT_TRUE(tf::cover(tree, item, {}));
  EXPECT_EQ(cells(), (std::vector<std::string>{"08:00", note}));
  EXPECT_FALSE(tf::cover(tree, item, {}));
  EXPECT_TRUE(tf::cover(tree, item, {"start", "note"}));
  EXPECT_EQ(cells(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(tf::full_text(tree, item, "note"), note);
  EXPECT_FALSE(tf::cover(tree, "no such row", {}));
}

TEST_F(KitTest, TableColumnsWidenToTheirHeadingsOnly) {
  tk::Treeview tree = tk::Treeview::create(top, {{"-columns", tk::Obj::list({"minutes", "levels"})}, {"-show", "headings"}});
  tree.column("minutes", {{"-width", 20}, {"-minwidth", 10}});
  tree.column("levels", {{"-width", 300}, {"-minwidth", 10}});
  tree.heading("minutes", {{"-text", "Minutos"}});
  tree.heading("levels", {{"-text", "Niveles"}});
  tf::fit_headings(tree, "TkHeadingFont");
  const int need = tk::Font::named(in(), "TkHeadingFont").measure("Minutos") + ui::theme::px(tf::HEADING_PAD);
  EXPECT_EQ(tree.call("column", {"minutes", "-width"}).to_int(), need);
  EXPECT_EQ(tree.call("column", {"minutes", "-minwidth"}).to_int(), need);
  EXPECT_EQ(tree.call("column", {"levels", "-width"}).to_int(), 300);
}

// A table whose stretching column takes its width from the window: its cells fit the widths the
// columns get once the table has its size, whether it first shows at that size (the table was
// laid out hidden, with the columns at their first widths) or the window changes size after.
TEST_F(KitTest, CellsFitTheColumnsTheTableHasOnceItShows) {
  top.set_geometry("900x160+0+0");
  tk::Widget holder = tk::Widget::create(top, "frame");
  tk::Treeview tree = tk::Treeview::create(holder, {{"-columns", tk::Obj::list({"code", "text"})}, {"-show", "headings"}});
  tree.column("code", {{"-width", 60}, {"-stretch", false}});
  tree.column("text", {{"-width", 200}, {"-stretch", true}});
  tree.pack({.fill = tk::Fill::Both, .expand = true});
  tf::watch(tree, "TkDefaultFont");
  const std::string text = "A finding whose description is far wider than the first width of its column";
  const tk::Font font = tk::Font::named(in(), "TkDefaultFont");
  ASSERT_LT(font.measure(text) + ui::theme::px(tf::CELL_INSET), 800);
  const std::string item = tree.insert("", -1, "", {"AUD-E01", text});
  tf::set_row(tree, item, {"AUD-E01", text});
  const auto shown = [&] { return tree.call("set", {item, "text"}).str(); };
  EXPECT_TRUE(shown().ends_with("\u2026")) << shown();

  holder.pack({.fill = tk::Fill::Both, .expand = true});
  EXPECT_TRUE(gui_test::pump_until([&] { return shown() == text; })) << shown();

  top.set_geometry("360x160");
  EXPECT_TRUE(gui_test::pump_until([&] { return shown().ends_with("\u2026"); })) << shown();
  top.set_geometry("900x160");
  EXPECT_TRUE(gui_test::pump_until([&] { return shown() == text; })) << shown();
  holder.destroy();
}

}  // namespace table_fit_test
