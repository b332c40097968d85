// The developer tool's demo subcommand: the six demo workbooks as an independent reader sees them,
// and their figures.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace demo_test {

namespace fs = std::filesystem;
using nlohmann::json;

// Writes every pair of demo and language first, then has openpyxl read all the files in one run.
// The file names carry id and language, and the script goes by them: it adds extra fields to the
// lines of the errors, advanced, basic_es and large_en books.
TEST(DevDemo, BuildWritesEveryDemoInBothLanguages) {
  test_support::TempDir tmp;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", tmp.path().string());
  const std::vector<std::pair<std::string, int>> demos{{"basic", 4},   {"intermediate", 24}, {"advanced", 33},
                                                       {"complex", 26}, {"large", 121},       {"errors", 5}};
  std::vector<std::string> files;
  for (const auto& [id, teachers] : demos)
    for (const std::string language : {"en", "es"}) {
      const fs::path out = tmp / (id + "_" + language + ".xlsx");
      const auto r = test_support::run_dev({"demo", "build", id, language, out.string()});
      ASSERT_EQ(r.status, 0) << id << " " << language << ": " << r.err;
      // The paths become the script's arguments, so it prints one line for each file in this
      // order.
      files.push_back(out.string());
    }
  // Sheets by position: teachers, subjects, sections, class plan, periods.
  const auto py = test_support::run_python(R"(
import sys, openpyxl
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets
    teachers = [r for r in ws[3].iter_rows(min_row=2, values_only=True) if r[0] is not None]
    line = [path.rsplit('/', 1)[1], str(len(teachers))]
    if 'errors' in path:
        line.append(type(teachers[1][3]).__name__)
    if 'advanced' in path:
        lab = [r for r in ws[7].iter_rows(min_row=2, values_only=True) if r[6] == 'COMP_D']
        line.append(str(sum(1 for r in teachers if r[0] == 'DOC_DAUX')))
        line.append(str(len(lab) > 0 and all(r[9] == 'DOC_DAUX' for r in lab)))
    if 'basic_es' in path or 'large_en' in path:
        line.append(wb.worksheets[1]['B2'].value or '')
        line.append('|'.join(str(r[1]) for r in ws[4].iter_rows(min_row=2, max_row=4, values_only=True)))
        line.append('|'.join(str(r[1]) for r in teachers[:2]))
        shorts = [r[7] for r in ws[6].iter_rows(min_row=2, values_only=True) if r[0] is not None]
        line.append(str(len(shorts) == len(set(shorts)) and all(shorts)))
        line.append(str(ws[2]['C2'].value))
    print(';'.join(line))
)",
                                           files);
  ASSERT_EQ(py.status, 0) << py.err;
  const std::string& o = py.out;
  // Each entry is looked for anywhere in the output, and one that ends in a newline also fixes the
  // end of its line. basic_es and large_en are checked in two pieces, since the text of cell B2
  // stands between them: the basic_es line runs name;4;B2;subjects;teachers;True;Periodo 1. That
  // True means the eighth column of the sections sheet is filled in every row and has no repeats.
  for (const char* expected :
       {"basic_en.xlsx;4\n", "basic_es.xlsx;4;", "intermediate_en.xlsx;24\n", "intermediate_es.xlsx;24\n",
        "advanced_en.xlsx;33;1;True\n", "advanced_es.xlsx;33;1;True\n", "complex_en.xlsx;26\n", "complex_es.xlsx;26\n",
        "large_en.xlsx;121;", "large_es.xlsx;121\n", "errors_en.xlsx;5;str\n", "errors_es.xlsx;5;str\n",
        ";Matemáticas|Comunicación y Lenguaje|Ciencias Naturales;Adela Albarracín|Bruno Hontoria;True;Periodo 1\n",
        ";Learning Skills|Language and Communication|Mathematics;Alina Ashcombe|Bram Harrowgate;True;Period 1\n"})
    EXPECT_NE(o.find(expected), std::string::npos) << expected << "\n" << o;
}

// Compares chosen figures of each demo with fixed values, then audits the errors workbook itself.
// The second part needs the first, since the figures commands are what put that workbook under the
// data directory.
TEST(DevDemo, FiguresMatchTheDemosAndOnlyTheErrorsDemoHasAuditErrors) {
  test_support::TempDir tmp;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", tmp.path().string());
  struct Case {
    const char* id;
    // Only the figures listed here are compared by value; the rest are covered by the check for 14
    // entries alone.
    json expected;
  };
  const Case cases[] = {
      {"basic", {{"teachers", 4}, {"subjects", 4}, {"sections", 2}, {"rooms", 2}, {"classes", 40}, {"seconds", 1}}},
      {"intermediate", {{"teachers", 24}, {"subjects", 12}, {"sections", 8}, {"rooms", 12}, {"classes", 304}, {"seconds", 1}}},
      {"advanced", {{"teachers", 33}, {"classes", 576}, {"splits", 8}, {"seconds", 1}}},
      {"complex", {{"teachers", 26}, {"subjects", 18}, {"sections", 15}, {"rooms", 20}, {"classes", 534}, {"doubles", 42}, {"seconds", 1}}},
      {"large", {{"teachers", 121}, {"subjects", 38}, {"sections", 60}, {"rooms", 69}, {"classes", 2276}, {"doubles", 156}, {"splits", 24}, {"seconds", 1}}},
      {"errors", {{"teachers", 5}}},  // the repeated id counted as the row it is
  };
  for (const auto& c : cases) {
    const auto r = test_support::run_dev({"demo", "figures", c.id});
    ASSERT_EQ(r.status, 0) << c.id << ": " << r.err;
    const json got = json::parse(r.out);
    EXPECT_EQ(got.size(), 14u);
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(got[key], value) << c.id << " " << key;
    // Compares two booleans: the errors demo must have an error count other than 0, and the other
    // five exactly 0.
    EXPECT_EQ(got["errors"] == 0, std::string(c.id) != "errors") << c.id << " " << got["errors"];
  }

  // Searched for by file name at any depth, so the test doesn't depend on the folder the tool
  // picks under the data directory.
  fs::path errors_book;
  for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
    if (e.path().filename() == "demo_5_errors.xlsx") errors_book = e.path();
  // The path stays empty when no file matched; stopping here keeps the audit from running on an
  // empty name.
  ASSERT_FALSE(errors_book.empty());
  const auto audit = test_support::run_dev({"audit", errors_book.string()});
  // Being a set, it counts repeated findings of one code once. Findings of other severities are
  // passed over, while an error code beyond the three expected fails the test.
  std::set<std::string> codes;
  const json report = json::parse(audit.out);
  for (const auto& f : report["findings"])
    if (f["severity"] == "error") codes.insert(f["code"].get<std::string>());
  EXPECT_EQ(codes, (std::set<std::string>{"AUD-E03", "AUD-E04", "AUD-E05"})) << audit.out;  // duplicate id, unknown room, text in a number cell
}

}  // namespace demo_test
