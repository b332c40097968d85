/*
 * Exports one invented school through the timetable-xlsx command and judges the workbook from
 * outside: by the JSON summary the command prints, by a Python script that reads the file and, in
 * the slow test, by a conversion with soffice. school() supplies the data, run_export() writes it
 * into the test's temporary folder and runs the command, and expect_checked() hands the result to
 * the script with the names of the scenarios to apply. The error test calls the command directly,
 * because run_export() expects status 0.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace timetable_xlsx_test {

using json = nlohmann::ordered_json;

// Twelve sections over five days of eight rows (six periods, a labelled and an unlabelled break):
// a double on Monday, a lesson named "=1+1" in a room with an apostrophe, a double running into a
// break, a school-wide closed slot and a block left unplaced.
json school() {
  // L1 has four weekly periods in blocks of two, so it makes two blocks, and placing L1#1 alone
  // leaves the other unplaced. L3#1 starts at P2 with length 2, and the row after P2 is the break
  // B1.
  json doc = json::parse(R"({
    "config": {"school_name": "Escuela 0042", "city": "Antigua", "school_year": "2027",
               "school_days": ["mon", "tue", "wed", "thu", "fri"]},
    "periods": [
      {"id": "P1", "order": 1, "label": "1", "start_time": "07:30", "end_time": "08:15"},
      {"id": "P2", "order": 2, "label": "2", "start_time": "08:15", "end_time": "09:00"},
      {"id": "B1", "order": 3, "label": "Recess", "start_time": "09:00", "end_time": "09:20", "is_break": true},
      {"id": "P3", "order": 4, "label": "3", "start_time": "09:20", "end_time": "10:05"},
      {"id": "P4", "order": 5, "label": "", "start_time": "10:05", "end_time": "10:50"},
      {"id": "B2", "order": 6, "label": "", "start_time": "10:50", "end_time": "11:00", "is_break": true},
      {"id": "P5", "order": 7, "label": "5", "start_time": "11:00", "end_time": "11:45"},
      {"id": "P6", "order": 8, "label": "6", "start_time": "11:45", "end_time": "12:30"}
    ],
    "teachers": [{"id": "T1", "name": "Ana", "abbreviation": "AN"},
                 {"id": "T2", "name": "Bo", "abbreviation": "BO"}],
    "subjects": [{"id": "MAT", "name": "Maths", "abbreviation": "Mat", "color_hex": "#FF0000"},
                 {"id": "EQ", "name": "=1+1", "abbreviation": "=1"},
                 {"id": "SCI", "name": "Science", "abbreviation": "Sci", "color_hex": "#1F77B4"}],
    "rooms": [{"id": "LAB", "name": "Lab's annex", "abbreviation": "LA"}],
    "lessons": [
      {"id": "L1", "section_id": "0042", "subject_id": "MAT", "teacher_id": "T1", "weekly_periods": 4,
       "block_length": 2},
      {"id": "L2", "section_id": "0042", "subject_id": "EQ", "teacher_id": "T2", "weekly_periods": 1,
       "room_id": "LAB"},
      {"id": "L3", "section_id": "S03", "subject_id": "SCI", "teacher_id": "T2", "weekly_periods": 2,
       "block_length": 2}
    ],
    "availability": [{"entity_type": "school", "entity_id": "*", "day": "fri", "period_id": "P5",
                      "reason": "Assembly"}],
    "placements": [{"block_id": "L1#1", "day": "mon", "period_id": "P1", "room_id": ""},
                   {"block_id": "L2#1", "day": "tue", "period_id": "P3", "room_id": "LAB"},
                   {"block_id": "L3#1", "day": "mon", "period_id": "P2", "room_id": ""}]
  })");
  json sections = json::array();
  for (int i = 0; i < 12; ++i) {
    // Eight bytes are ample: "S%02d" with 1 to 12 gives three characters and the terminator.
    char id[8];
    std::snprintf(id, sizeof id, "S%02d", i + 1);
    // The first id is digits with leading zeros, which a spreadsheet would lose if it took the
    // text for a number. Index 0 gives "0042" with letter A and index 2 gives "S03" with letter C,
    // the two ids the lessons refer to.
    sections.push_back({{"id", i == 0 ? std::string("0042") : std::string(id)},
                        {"level", "primary"},
                        {"grade_name", "First"},
                        {"section", std::string(1, static_cast<char>('A' + i))},
                        {"homeroom_id", ""}});
  }
  doc["sections"] = sections;
  return doc;
}

// Returns the script's text, not its path; the source folder is fixed at build time, so the
// working directory does not matter.
std::string check_script() {
  return test_support::read_file(std::filesystem::path(PELANTRO_SOURCE_DIR) / "tests/tools/check_xlsx.py");
}

// A failed run is recorded without stopping the caller and gives a null value, so output that may
// not be JSON is not parsed.
json run_export(const std::filesystem::path& dir, const std::vector<std::string>& extra,
                const std::string& name) {
  test_support::write_file(dir / "school.json", school().dump());
  std::vector<std::string> args{"timetable-xlsx", (dir / "school.json").string(), "-o", (dir / name).string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json();
}

// The script must print exactly "ok", so extra output fails the check even when the exit status is
// 0.
void expect_checked(const std::filesystem::path& file, const std::vector<std::string>& scenarios) {
  std::vector<std::string> args{file.string()};
  args.insert(args.end(), scenarios.begin(), scenarios.end());
  const auto r = test_support::run_python(check_script(), args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok\n") << r.err;
}

TEST(DevTimetableXlsx, FullWorkbookPassesTheIndependentCheck) {
  test_support::TempDir dir;
  const json out = run_export(dir.path(), {"--generated", "2027-03-01T10:30"}, "full.xlsx");
  // Stops here after a failed export, before the null result is indexed.
  ASSERT_TRUE(out.is_object());
  // index, master, 12 sections, 2 teachers, 1 room
  EXPECT_EQ(out["sheets"], 2 + 12 + 2 + 1);
  EXPECT_EQ(out["titles"][0], "Index");
  // An apostrophe is legal inside a sheet title but has to be doubled in a quoted reference to
  // that sheet, which makes this room a useful last entry.
  EXPECT_EQ(out["titles"].back(), "Room Lab's annex");
  expect_checked(dir / "full.xlsx", {"full"});
}

TEST(DevTimetableXlsx, WithoutColourOrGenerationMoment) {
  test_support::TempDir dir;
  run_export(dir.path(), {"--no-color"}, "plain.xlsx");
  expect_checked(dir / "plain.xlsx", {"plain", "nocolor"});
}

TEST(DevTimetableXlsx, SingleSheetWorkbook) {
  test_support::TempDir dir;
  // The sheet is chosen by kind and id, here the room with id LAB.
  const json out = run_export(dir.path(), {"--single", "room:LAB"}, "single.xlsx");
  EXPECT_EQ(out["sheets"], 1);
  expect_checked(dir / "single.xlsx", {"single"});
}

TEST(DevTimetableXlsx, ErrorsAreReportedWithoutAFile) {
  test_support::TempDir dir;
  test_support::write_file(dir / "school.json", school().dump());
  // The unknown paper size must be refused before the output file is created.
  const auto paper = test_support::run_dev(
      {"timetable-xlsx", (dir / "school.json").string(), "--paper", "b5", "-o", (dir / "x.xlsx").string()});
  EXPECT_NE(paper.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.xlsx"));
  // The parent folder does not exist, so the write itself fails, and the message has to name the
  // file.
  const auto folder = test_support::run_dev(
      {"timetable-xlsx", (dir / "school.json").string(), "-o", (dir / "missing" / "x.xlsx").string()});
  EXPECT_NE(folder.status, 0);
  EXPECT_NE(folder.err.find("x.xlsx"), std::string::npos) << folder.err;
}

TEST(DevTimetableXlsxSlow, SpreadsheetProgramConvertsTheWorkbook) {
  test_support::TempDir dir;
  run_export(dir.path(), {"--generated", "2027-03-01T10:30"}, "full.xlsx");
  // A profile inside the temporary folder keeps the conversion apart from the user's own settings
  // and from an instance already running.
  const auto r = test_support::run({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(),
                                    "--headless", "--convert-to", "pdf", "--outdir", dir.path().string(),
                                    (dir / "full.xlsx").string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "full.pdf")) << r.out << r.err;
}

}  // namespace timetable_xlsx_test
