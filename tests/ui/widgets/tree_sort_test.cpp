// Sortable list columns on a real Treeview, with the sort kept in a store of the test's own.
#include <gtest/gtest.h>

#include <map>

#include "tests/ui/kit_fixture.hpp"
#include "ui/widgets/tree_sort.hpp"

namespace tree_sort_test {

using gui_test::KitTest;
namespace tk = ui::tk;
using namespace ui::widgets::tree_sort;

class TreeSortTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    tree = tk::Treeview::create(top, {{"-columns", tk::Obj::list({"capacity"})}});
    tree.heading("#0", {{"-text", "Name"}});
    tree.heading("capacity", {{"-text", "Capacity"}});
    for (auto [name, capacity] : std::vector<std::pair<std::string, std::string>>{
             {"Room 10", "30"}, {"Lab", "24"}, {"", ""}, {"room 10", "30"}, {"lab B", "8"}, {"Room 2", "30"}}) {
      std::string id = tree.insert("", -1, name, {capacity});
      ids[id] = name;
    }
    child = tree.insert(tree.children("")[1], -1, "Bench", {"2"});
  }

  std::shared_ptr<TreeSort> sorter(std::function<void()> on_sorted = {}) {
    return TreeSort::create(
        tree, "catalog.rooms",
        [this](const std::string& row, const std::string& column) {
          return text_key(column == "#0" ? tree.item_cget(row, "-text").str() : tree.value(row, column));
        },
        store(), std::move(on_sorted));
  }
  // The states kept by list name, and every save in order.
  SortStore store() {
    return {.load = [this](const std::string& name) { return kept.contains(name) ? kept.at(name) : SortState{}; },
            .save = [this](const std::string& name, const SortState& state) {
              kept[name] = state;
              saves.emplace_back(name, state);
            }};
  }
  // What a click on a heading runs: the command the heading carries.
  void click(const std::string& column) {
    std::vector<tk::Obj> words = tree.heading_cget(column, "-command").to_list();
    in().call(std::span<const tk::Obj>(words));
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& id : tree.children("")) out.push_back(ids.at(id));
    return out;
  }
  std::string heading(const std::string& column) { return tree.heading_cget(column, "-text").str(); }

  std::map<std::string, SortState> kept;
  std::vector<std::pair<std::string, SortState>> saves;
  tk::Treeview tree;
  std::map<std::string, std::string> ids;
  std::string child;
};

TEST_F(TreeSortTest, HeadingClicksSortNaturallyAndMoveTheArrow) {
  int sorted = 0;
  auto sort = sorter([&] { ++sorted; });
  sort->decorate();
  sort->apply();
  EXPECT_EQ(heading("#0"), "Name");  // unsorted: no arrow, no move
  EXPECT_EQ(names(), (std::vector<std::string>{"Room 10", "Lab", "", "room 10", "lab B", "Room 2"}));

  click("#0");
  EXPECT_EQ(names(), (std::vector<std::string>{"Room 2", "Room 10", "room 10", "Lab", "lab B", ""}));
  EXPECT_EQ(heading("#0"), "Name ▲");
  click("#0");
  EXPECT_EQ(names(), (std::vector<std::string>{"", "lab B", "Lab", "Room 10", "room 10", "Room 2"}));
  EXPECT_EQ(heading("#0"), "Name ▼");
  click("capacity");
  EXPECT_EQ(heading("#0"), "Name");
  EXPECT_EQ(heading("capacity"), "Capacity ▲");
  // Equal capacities keep the order they had.
  EXPECT_EQ(names(), (std::vector<std::string>{"lab B", "Lab", "Room 10", "room 10", "Room 2", ""}));
  EXPECT_EQ(sorted, 3);
  // Children stay under their row.
  bool found = false;
  for (const auto& id : tree.children(""))
    if (tree.children(id) == std::vector<std::string>{child}) found = ids.at(id) == "Lab";
  EXPECT_TRUE(found);
}

TEST_F(TreeSortTest, TheSortIsKeptInTheStoreUnderTheListsName) {
  auto first = sorter();
  EXPECT_TRUE(saves.empty());  // reading the state keeps nothing
  click("capacity");
  click("capacity");
  EXPECT_EQ(saves, (std::vector<std::pair<std::string, SortState>>{{"catalog.rooms", {"capacity", false}},
                                                                   {"catalog.rooms", {"capacity", true}}}));

  // The list built again later starts from the saved state: apply and decorate reproduce it.
  EXPECT_EQ(names(), (std::vector<std::string>{"", "Room 10", "room 10", "Room 2", "Lab", "lab B"}));
  for (const auto& id : tree.children("")) tree.move(id, "", 0);  // reversed
  auto again = sorter();
  EXPECT_EQ(again->column(), "capacity");
  EXPECT_TRUE(again->reverse());
  tree.heading("capacity", {{"-text", "Capacidad"}});  // texts set anew carry no arrow
  again->decorate();
  again->decorate();
  again->apply();
  EXPECT_EQ(heading("capacity"), "Capacidad ▼");
  // The rooms of equal capacity keep the (reversed) order they had.
  EXPECT_EQ(names(), (std::vector<std::string>{"", "Room 2", "room 10", "Room 10", "Lab", "lab B"}));
}

TEST_F(TreeSortTest, ASavedColumnTheListLacksChangesNothing) {
  kept["catalog.rooms"] = {"#0", true};
  auto sort = sorter();
  sort->decorate();
  sort->apply();
  EXPECT_EQ(heading("#0"), "Name ▼");
  EXPECT_EQ(names().front(), "");

  kept["catalog.rooms"] = {"gone", false};
  tree.heading("#0", {{"-text", "Name ▼"}});
  auto stale = sorter();
  const auto before = names();
  stale->decorate();
  stale->apply();
  EXPECT_EQ(heading("#0"), "Name");
  EXPECT_EQ(names(), before);
}

}  // namespace tree_sort_test
