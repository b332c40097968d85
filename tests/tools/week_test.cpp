// pelantro-dev week: one teacher's week on the solved intermediate demo, checked against the solved
// grid and the class plan as openpyxl reads them from the saved copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace week_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(WeekCommand, CellsAreTheTeachersPlacedBlocks) {
  test_support::TempDir tmp;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", tmp.path().string());
  const fs::path book = tmp / "intermediate.xlsx";
  // The demo ships without a timetable: solved once, as the program would, and saved as a copy.
  const auto saved = test_support::run_dev(
      {"project", "--demo", "intermediate", "--solve", "--seed", "7", "--save-copy", book.string()});
  ASSERT_EQ(saved.status, 0) << saved.err;

  // The teacher of the first placed block, and that teacher's blocks: "day/period/length" each,
  // a split lesson's second group counting for its own teacher.
  const auto py = test_support::run_python(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
plan = wb["Class plan"]
head = [c.value for c in plan[1]]
col = {k: head.index(k) for k in ("Class ID", "Teacher ID", "Block length", "Group 2 teacher ID")}
lessons = {}
for row in plan.iter_rows(min_row=2, values_only=True):
    if row[col["Class ID"]]:
        lessons[str(row[col["Class ID"]])] = row
grid = [r for r in wb["_PELANTRO_SOLVED_GRID"].iter_rows(min_row=2, values_only=True) if r[0]]
first = lessons[str(grid[0][0]).split("#")[0]]
teacher = first[col["Teacher ID"]]
out = []
for block, day, period, room in (r[:4] for r in grid):
    lesson = lessons[str(block).split("#")[0]]
    if teacher in (lesson[col["Teacher ID"]], lesson[col["Group 2 teacher ID"]]):
        out.append("%s/%s/%d" % (day, period, int(lesson[col["Block length"]])))
print(teacher)
print(" ".join(sorted(out)))
)py",
                                           {book.string()});
  ASSERT_EQ(py.status, 0) << py.err;
  std::istringstream lines(py.out);
  std::string teacher, blocks;
  std::getline(lines, teacher);
  std::getline(lines, blocks);
  ASSERT_FALSE(teacher.empty());
  ASSERT_FALSE(blocks.empty());

  for (const char* names : {"short", "full"}) {
    const auto r = test_support::run_dev({"week", book.string(), "teachers", teacher, "--names", names});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json week = Json::parse(r.out);
    std::set<std::string> found;
    for (const Json& cell : week["cells"]) {
      found.insert(cell["day"].get<std::string>() + "/" + cell["period"].get<std::string>() + "/" +
                   std::to_string(cell["span"].get<int>()));
      EXPECT_FALSE(cell["parts"].empty());
      for (const Json& part : cell["parts"]) EXPECT_FALSE(part["text"].get<std::string>().empty());
      // A lesson's slot is described as a lesson, never as free.
      const std::string words = week["details"][cell["day"].get<std::string>() + "/" + cell["period"].get<std::string>()];
      EXPECT_EQ(words.find("Free"), std::string::npos) << words;
    }
    std::string joined;
    for (const std::string& f : found) joined += (joined.empty() ? "" : " ") + f;
    EXPECT_EQ(joined, blocks) << names;
  }

  // Spanish words; a slot without a lesson is free unless blocked.
  const auto es = test_support::run_dev({"week", book.string(), "teachers", teacher, "--lang", "es"});
  ASSERT_EQ(es.status, 0) << es.err;
  const Json week = Json::parse(es.out);
  bool some_free = false;
  for (const auto& [slot, words] : week["details"].items()) some_free = some_free || words.get<std::string>().ends_with("\nLibre");
  EXPECT_TRUE(some_free);
  EXPECT_EQ(test_support::run_dev({"week", book.string(), "lessons", teacher}).status, 2);
  EXPECT_EQ(test_support::run_dev({"week", book.string(), "teachers", teacher, "--names", "long"}).status, 2);
}

}  // namespace week_test
