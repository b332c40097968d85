// The sortable lists' store in the settings: what it reads, what a save keeps, and a save that
// cannot be written.
#include "ui/views/host/saved_sorts_logic.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/project/app_config.hpp"
#include "tests/support/support.hpp"

namespace saved_sorts_logic_test {

namespace fs = std::filesystem;
using core::app_config::Value;
using ui::widgets::tree_sort::SortState;

class SavedSorts : public testing::Test {
 protected:
  test_support::TempDir tmp;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", tmp.path().string()};
};

TEST_F(SavedSorts, LoadsTheEntryOfTheListsNameAndNothingElse) {
  core::app_config::update({{"list_sort", {{"catalog.rooms", {"capacity", true}}, {"catalog.teachers", {"#0", false}}}}});
  const auto store = ui::views::saved_sorts::settings();
  EXPECT_EQ(store.load("catalog.rooms"), (SortState{"capacity", true}));
  EXPECT_EQ(store.load("catalog.teachers"), (SortState{"#0", false}));
  EXPECT_EQ(store.load("capacity.sections"), SortState{});
  // An entry the settings hold in another form reads as unsorted.
  core::app_config::update({{"list_sort", {{"catalog.rooms", "capacity"}}}});
  EXPECT_EQ(store.load("catalog.rooms"), SortState{});
}

TEST_F(SavedSorts, ASaveKeepsTheEntriesOtherListsWroteMeanwhile) {
  const auto store = ui::views::saved_sorts::settings();
  store.save("catalog.rooms", {"capacity", false});
  // Written by another list after this store was made.
  Value all = core::app_config::get("list_sort");
  all["capacity.teachers"] = Value::array({"load", true});
  core::app_config::update({{"list_sort", all}});

  store.save("catalog.rooms", {"capacity", true});
  EXPECT_EQ(core::app_config::get("list_sort"),
            (Value{{"catalog.rooms", {"capacity", true}}, {"capacity.teachers", {"load", true}}}));
  // A store made later, as after a restart, reads the same.
  EXPECT_EQ(ui::views::saved_sorts::settings().load("catalog.rooms"), (SortState{"capacity", true}));
}

TEST_F(SavedSorts, ASaveThatCannotBeWrittenThrowsAndLeavesTheSettings) {
  // A folder where the settings file should be: it cannot be read, so nothing replaces it.
  const fs::path file = core::app_config::config_path();
  fs::create_directories(file / "inner");
  const auto store = ui::views::saved_sorts::settings();
  EXPECT_EQ(store.load("catalog.rooms"), SortState{});
  EXPECT_THROW(store.save("catalog.rooms", {"capacity", true}), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(file / "inner"));
}

}  // namespace saved_sorts_logic_test
