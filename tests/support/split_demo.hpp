#pragma once
// The advanced demo with one split class as a coordinator would enter it in a spreadsheet program
// (openpyxl): a new subject Robotics (MAT_ROB); LEC_0107 of D4.A split into Computing taught by
// Kira Lowther and Robotics taught by Mira Fenwright, who is given the subject; and a Robotics class
// of Kira's in another section (LEC_9001), so that her Robotics has somewhere to move from. Made
// with pelantro-dev; the tests that hand classes over read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace split_demo {

inline constexpr const char* LESSON = "LEC_0107";
inline constexpr const char* SECTION = "D4.A";
inline constexpr const char* ROBOTICS = "MAT_ROB";
inline constexpr const char* MOVED = "LEC_9001";

// The ids the fixture found by name.
struct Ids {
  std::string kira, mira, computing, other_section;
};

inline const char* const FILL = R"PY(
import sys, json, openpyxl
path, lesson, section, robotics, moved = sys.argv[1:]
wb = openpyxl.load_workbook(path)
def table(title):
    ws = wb[title]
    return ws, {c.value: c.column for c in ws[1] if c.value}
def rows(ws, head, key):
    return [r for r in range(2, ws.max_row + 1) if ws.cell(r, head[key]).value]
def find(ws, head, column, value):
    return next(r for r in rows(ws, head, column) if ws.cell(r, head[column]).value == value)
subjects, sh = table("Subjects")
computing = subjects.cell(find(subjects, sh, "Name", "Computing"), sh["Subject ID"]).value
row = max(rows(subjects, sh, "Subject ID")) + 1
for key, value in (("Subject ID", robotics), ("Name", "Robotics"), ("Abbreviation", "Ro")):
    subjects.cell(row, sh[key]).value = value
teachers, th = table("Teachers")
ids = {}
for name in ("Kira Lowther", "Mira Fenwright"):
    r = find(teachers, th, "Name", name)
    ids[name] = teachers.cell(r, th["Teacher ID"]).value
    taught = teachers.cell(r, th["Subjects taught"]).value or ""
    teachers.cell(r, th["Subjects taught"]).value = (taught + ", " if taught else "") + robotics
sections, ch = table("Sections")
other = next(sections.cell(r, ch["Section ID"]).value for r in rows(sections, ch, "Section ID")
             if sections.cell(r, ch["Section ID"]).value != section)
lessons, lh = table("Class plan")
r = find(lessons, lh, "Class ID", lesson)
assert lessons.cell(r, lh["Section ID"]).value == section
for key, value in (("Subject ID", computing), ("Teacher ID", ids["Kira Lowther"]), ("Split in two groups", "Yes"),
                   ("Group 2 subject ID", robotics), ("Group 2 teacher ID", ids["Mira Fenwright"])):
    lessons.cell(r, lh[key]).value = value
row = max(rows(lessons, lh, "Class ID")) + 1
for key, value in (("Class ID", moved), ("Section ID", other), ("Subject ID", robotics),
                   ("Teacher ID", ids["Kira Lowther"]), ("Periods per week", 1), ("Block length", 1),
                   ("Split in two groups", "No")):
    lessons.cell(row, lh[key]).value = value
wb.save(path)
print(json.dumps({"kira": ids["Kira Lowther"], "mira": ids["Mira Fenwright"], "computing": computing,
                  "other_section": other}))
)PY";

// Writes the fixture at `path` and returns the ids it found.
inline Ids make(const std::filesystem::path& path) {
  const auto built = test_support::run_dev({"demo", "build", "advanced", "en", path.string()});
  EXPECT_EQ(built.status, 0) << built.err;
  const auto filled = test_support::run_python(FILL, {path.string(), LESSON, SECTION, ROBOTICS, MOVED});
  EXPECT_EQ(filled.status, 0) << filled.err;
  if (filled.status != 0) return {};
  const auto ids = nlohmann::json::parse(filled.out);
  return {ids["kira"].get<std::string>(), ids["mira"].get<std::string>(), ids["computing"].get<std::string>(),
          ids["other_section"].get<std::string>()};
}

}  // namespace split_demo
