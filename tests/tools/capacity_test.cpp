// The developer tool's capacity subcommand: the capacity summary of a workbook as the import-audit
// page lists it, against an independent reading of the workbook.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "tests/support/support.hpp"

namespace dev_capacity_test {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(DevCapacity, SectionDemandsAreTheSumsOfTheirLessonsPeriods) {
  test_support::TempDir tmp;
  // Gives the tool a data folder of its own for the length of the test.
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", tmp.path().string());
  const fs::path book = tmp / "intermediate.xlsx";
  const auto saved = test_support::run_dev({"project", "--demo", "intermediate", "--save-copy", book.string()});
  ASSERT_EQ(saved.status, 0) << saved.err;

  const auto r = test_support::run_dev({"capacity", book.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const json got = json::parse(r.out);
  EXPECT_EQ(got["blocked"], false);
  EXPECT_TRUE(got["digest"].is_string());
  ASSERT_EQ(got["sections"].size(), 8u);

  // The lessons sheet found by its headers, as written in the workbook's language.
  const auto py = test_support::run_python(R"(
import sys, openpyxl
from collections import OrderedDict
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    head = [c.value for c in ws[1]]
    if 'Section ID' in head and 'Periods per week' in head:
        s, n = head.index('Section ID'), head.index('Periods per week')
        sums = OrderedDict()
        for row in ws.iter_rows(min_row=2, values_only=True):
            if row[s] is None:
                continue
            sums[row[s]] = sums.get(row[s], 0) + int(row[n])
        for k, v in sums.items():
            print(f"{k}={v}")
)",
                                           {book.string()});
  ASSERT_EQ(py.status, 0) << py.err;
  std::map<std::string, std::int64_t> expected;
  std::istringstream lines(py.out);
  // The script prints id=sum for each section, in the order the sheet first names them; the line
  // is cut at its first equals sign.
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    expected[line.substr(0, eq)] = std::stoll(line.substr(eq + 1));
  }
  // Both sides must hold eight sections, so looking up the distinct ids printed by the tool also
  // shows that it left none out.
  ASSERT_EQ(expected.size(), 8u) << py.out;
  for (const auto& row : got["sections"]) {
    const std::string id = row["id"];
    ASSERT_TRUE(expected.count(id)) << id;
    EXPECT_EQ(row["demand"], expected[id]) << id;
    EXPECT_FALSE(row["figures"].get<std::string>().empty());
    EXPECT_FALSE(row["state_text"].get<std::string>().empty());
  }
  // Shown order: by state, most urgent first.
  const std::vector<std::string> states{"over", "tight", "short", "no_contract", "complete", "free"};
  for (const char* kind : {"sections", "teachers", "rooms"}) {
    // A state counts as its place in the list, from over at 0 to free at 5, and the number may
    // only stay or grow: 0, 1, 1, 4 passes and 1, 0 fails. It starts again for each kind, because
    // the three lists are ordered separately.
    int last = 0;
    for (const auto& row : got[kind]) {
      const int at = static_cast<int>(std::find(states.begin(), states.end(), row["state"]) - states.begin());
      EXPECT_GE(at, last) << kind << " " << row;
      last = at;
    }
  }
}

TEST(DevCapacity, StructuralErrorsBlockTheFigures) {
  test_support::TempDir tmp;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", tmp.path().string());
  const fs::path book = tmp / "errors.xlsx";
  ASSERT_EQ(test_support::run_dev({"demo", "build", "errors", "es", book.string()}).status, 0);
  const auto r = test_support::run_dev({"capacity", book.string(), "--lang", "es"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json got = json::parse(r.out);
  // A workbook with structural errors is still a successful run: the status is 0, blocked is true,
  // the digest is null and the three lists are present but empty, so a reader of the JSON finds
  // the same keys in both outcomes.
  EXPECT_EQ(got["blocked"], true);
  EXPECT_TRUE(got["digest"].is_null());
  for (const char* kind : {"sections", "teachers", "rooms"}) EXPECT_EQ(got[kind], json::array()) << kind;
  // A --lang value that names no language ends the run with an error.
  EXPECT_NE(test_support::run_dev({"capacity", book.string(), "--lang", "../x"}).status, 0);
}

}  // namespace dev_capacity_test
