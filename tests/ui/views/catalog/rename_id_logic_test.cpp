// What the rename-identifier dialog accepts: a new, non-empty id without problem, stripped; the
// current id is never judged.
#include "ui/views/catalog/rename_id_logic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rename_id_logic_test {

using ui::views::rename_id::check;
using ui::views::rename_id::RenameCheck;

TEST(RenameIdLogic, AcceptsOnlyANewIdWithoutProblem) {
  std::vector<std::string> asked;
  const auto problem = [&](const std::string& id) {
    asked.push_back(id);
    return id == "T2" || id.empty() ? std::string("no") : std::string();
  };
  EXPECT_EQ(check(" T1 ", "T1", problem), (RenameCheck{"T1", "", false}));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(check("T2", "T1", problem), (RenameCheck{"T2", "no", false}));
  EXPECT_EQ(check(" \u00A0", "T1", problem), (RenameCheck{"", "no", false}));
  EXPECT_EQ(check(" NEWID ", "T1", problem), (RenameCheck{"NEWID", "", true}));
  EXPECT_EQ(check("t1", "T1", problem), (RenameCheck{"t1", "", true}));  // letter case only: a new id
  // Even a callback that finds nothing wrong cannot make an empty id acceptable.
  EXPECT_FALSE(check("", "T1", [](const std::string&) { return std::string(); }).acceptable);
  EXPECT_EQ(asked, (std::vector<std::string>{"T2", "", "NEWID", "t1"}));
}

}  // namespace rename_id_logic_test
