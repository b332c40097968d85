/*
 * Runs the developer tool's naming, planning, export and print commands and checks the JSON they
 * print together with the files they leave behind. The fixture's tests share one small school,
 * written as JSON into a fresh temporary folder before each test. That school fixes the numbers
 * expected below: two sections, three teachers with lessons and one room, so a change to it shifts
 * file lists, event counts and page totals. Finished PDFs are checked through pdfinfo, and the
 * export test adds qpdf and pdftotext, so these programs must be installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/support/small_disk.hpp"
#include "tests/support/support.hpp"

namespace dev_export_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test_support::TempDir;

// Two sections without homerooms, three teachers with lessons and one without, one room in use.
json school() {
  // T4 has no lesson and must not appear in a plan. Each lesson has one weekly period and one
  // placement, whose block id is the lesson id with "#1" added.
  return json::parse(R"({
    "config": {"school_name": "Escuela Norte", "city": "Antigua", "school_year": "2026",
               "school_days": ["mon", "tue", "wed", "thu", "fri"]},
    "periods": [
      {"id": "P1", "order": 1, "label": "1", "start_time": "07:30", "end_time": "08:15"},
      {"id": "P2", "order": 2, "label": "2", "start_time": "08:15", "end_time": "09:00"}
    ],
    "teachers": [{"id": "T1", "name": "Ana Pérez", "abbreviation": "AP"},
                 {"id": "T2", "name": "Bruno", "abbreviation": "BR"},
                 {"id": "T3", "name": "Carla", "abbreviation": "CA"},
                 {"id": "T4", "name": "Idle", "abbreviation": "ID"}],
    "subjects": [{"id": "MAT", "name": "Maths", "abbreviation": "Mat", "color_hex": "#FF0000"},
                 {"id": "ENG", "name": "English", "abbreviation": "Eng"}],
    "rooms": [{"id": "LAB", "name": "Lab", "abbreviation": "LB"}],
    "sections": [{"id": "5.A", "level": "primary", "grade_name": "Fifth", "section": "A", "homeroom_id": ""},
                 {"id": "5.B", "level": "primary", "grade_name": "Fifth", "section": "B", "homeroom_id": ""}],
    "lessons": [
      {"id": "L1", "section_id": "5.A", "subject_id": "MAT", "teacher_id": "T1", "weekly_periods": 1, "room_id": "LAB"},
      {"id": "L2", "section_id": "5.A", "subject_id": "ENG", "teacher_id": "T2", "weekly_periods": 1},
      {"id": "L3", "section_id": "5.B", "subject_id": "MAT", "teacher_id": "T3", "weekly_periods": 1}
    ],
    "placements": [{"block_id": "L1#1", "day": "mon", "period_id": "P1", "room_id": "LAB"},
                   {"block_id": "L2#1", "day": "tue", "period_id": "P2", "room_id": ""},
                   {"block_id": "L3#1", "day": "wed", "period_id": "P1", "room_id": ""}]
  })");
}

// A failed run is recorded with the tool's error text and gives a null value instead of a parse of
// its output. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value, so the calling test goes on with that null.
json dev(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json();
}

// Directory iteration has no fixed order, so the names are sorted to compare them with a literal
// list. The sort goes by bytes, which puts capitals before small letters. Entries of subfolders
// are not listed, and a folder that does not exist throws.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps the order of the plan unsorted, because that order is itself under test.
std::vector<std::string> names(const json& plan) {
  std::vector<std::string> out;
  for (const auto& f : plan["files"]) out.push_back(f["name"].get<std::string>());
  return out;
}

// GoogleTest builds a new object for each test, so each one has its own folder and its own copy of
// the school, and files written by one test cannot change the result of another.
class ExportTool : public ::testing::Test {
 protected:
  void SetUp() override { test_support::write_file(input, school().dump()); }
  // The input path goes right after the command word: {"export", "--folder", "x"} becomes
  // {"export", ".../school.json", "--folder", "x"}. The list must hold at least the command, since
  // an insert position past the end is undefined.
  std::vector<std::string> with_school(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, input.string());
    return args;
  }

  TempDir dir;
  // Must stay below dir: members are initialised in the order of declaration, and this path is
  // built from the folder.
  fs::path input = dir / "school.json";
};

TEST(ExportNameTool, NamesFilesFromPatterns) {
  const auto name = [](std::vector<std::string> args) {
    args.insert(args.begin(), "export-name");
    return dev(args);
  };
  // The space, slash and space between "A" and "Mañana" become one underscore, not three, while
  // the degree sign and the accented letter are kept.
  EXPECT_EQ(name({"--pattern", "{entity}", "--entity", "7° A / Mañana"})["name"], "7°_A_Mañana.pdf");
  // NUL is a reserved device name on Windows, with or without an extension, so the name gets an
  // underscore in front. The trailing space is dropped.
  EXPECT_EQ(name({"--pattern", "{entity}", "--entity", "nul "})["name"], "_nul.pdf");
  // A placeholder without a value stays in the name as written: no grade is given here, only a
  // year.
  EXPECT_EQ(name({"--pattern", "{grade}-{year}", "--year", "2026"})["name"], "{grade}-2026.pdf");
  // With no pattern the name is made of kind, entity and year. The entity's own text "{year}"
  // comes out as 2026 too, which gives the year twice.
  EXPECT_EQ(name({"--entity", "{year}", "--year", "2026", "--kind", "teacher"})["name"], "teacher_2026_2026.pdf");
  // The limit of 120 characters applies to the stem; the extension is added after the cut, so the
  // whole name has 125.
  EXPECT_EQ(name({"--pattern", std::string(130, 'z'), "--ext", "xlsx"})["name"], std::string(120, 'z') + ".xlsx");
  std::string cjk;
  // This character takes three bytes in UTF-8, so 120 of them meet the character limit but make
  // 360 bytes. The stem may have 200 bytes, which is room for 66 whole characters, and ".pdf" adds
  // the other 4.
  for (int i = 0; i < 120; ++i) cjk += "時";
  const auto long_name = name({"--pattern", cjk});
  EXPECT_LE(long_name["bytes"].get<int>(), 200 + 4);
  // Six bytes are two whole characters, so the start of the name is intact.
  EXPECT_EQ(long_name["name"].get<std::string>().substr(0, 6), "時時");
}

TEST_F(ExportTool, PlansFilesInOrderWithNumberedClashes) {
  const auto out = (dir / "out").string();
  // No packages are named, so this also pins the default choice: master, sections, teachers and
  // rooms. PDF gives one file for the master and one for each entity, 1 + 2 + 3 + 1 = 7, while
  // xlsx gives a single workbook at the end.
  auto plan = dev(with_school({"export-plan", "--folder", out, "--formats", "pdf,xlsx"}));
  EXPECT_EQ(names(plan),
            (std::vector<std::string>{"master_2026.pdf", "section_5.A_2026.pdf", "section_5.B_2026.pdf",
                                      "teacher_Ana_Pérez_2026.pdf", "teacher_Bruno_2026.pdf", "teacher_Carla_2026.pdf",
                                      "room_Lab_2026.pdf", "master_2026.xlsx"}));
  EXPECT_EQ(plan["files"][0]["keys"], json::parse(R"(["5.A", "5.B"])"));
  // The one workbook covers as many keys as there are sections, teachers with lessons and rooms: 2
  // + 3 + 1 = 6.
  EXPECT_EQ(plan["files"][7]["keys"].size(), 6u);
  EXPECT_EQ(plan["existing"].size(), 0u);

  // The formats are given in the opposite order here, and the plan must still put pdf before xlsx.
  plan = dev(with_school({"export-plan", "--folder", out, "--formats", "xlsx,pdf", "--only", "teacher:T2"}));
  ASSERT_EQ(plan["files"].size(), 2u);
  EXPECT_EQ(plan["files"][0]["format"], "pdf");
  EXPECT_EQ(plan["files"][1]["format"], "xlsx");
  EXPECT_EQ(plan["files"][1]["single"], true);
  EXPECT_EQ(plan["files"][1]["package"], "teacher");
  EXPECT_EQ(plan["files"][1]["keys"], json::array({"T2"}));

  // A pattern without placeholders gives the same name to all five files, two sections and three
  // teachers. The first keeps the plain name and the others are numbered from 2.
  plan = dev(with_school({"export-plan", "--folder", out, "--pattern", "timetable", "--packages", "grade,teacher"}));
  EXPECT_EQ(names(plan), (std::vector<std::string>{"timetable.pdf", "timetable_2.pdf", "timetable_3.pdf",
                                                   "timetable_4.pdf", "timetable_5.pdf"}));
}

// The project workbook lies in the export folder itself, so an export name can fall on the file
// being read. The plan must step aside by numbering, and the real export must follow the plan.
TEST(ExportToolWorkbook, NeverReplacesTheProjectWorkbook) {
  TempDir dir;
  const fs::path workbook = dir / "North School.xlsx";
  ASSERT_EQ(test_support::run_dev({"demo", "build", "basic", "en", workbook.string()}).status, 0);
  const std::string before = test_support::read_file(workbook);
  const std::vector<std::string> args{workbook.string(), "--folder", dir.path().string(), "--pattern",
                                      "north school",    "--packages", "master", "--formats", "xlsx"};
  std::vector<std::string> plan_args{"export-plan"};
  plan_args.insert(plan_args.end(), args.begin(), args.end());
  // The spaces of the pattern become underscores, so "north_school.xlsx" differs from "North
  // School.xlsx" and needs no number.
  EXPECT_EQ(names(dev(plan_args)), std::vector<std::string>{"north_school.xlsx"});
  // Index 5 is the value after "--pattern": the command and the workbook path come first, then
  // "--folder" and its value. Reordering args breaks this line.
  plan_args[5] = "North School";
  EXPECT_EQ(names(dev(plan_args)), std::vector<std::string>{"North_School.xlsx"});
  // Now the workbook has the very name that the pattern produces, so the next plan has to move on
  // to "_2".
  fs::rename(workbook, dir / "North_School.xlsx");
  plan_args[1] = (dir / "North_School.xlsx").string();
  EXPECT_EQ(names(dev(plan_args)), std::vector<std::string>{"North_School_2.xlsx"});

  std::vector<std::string> export_args = plan_args;
  // The export takes the same arguments as the plan, so only the command word changes.
  export_args[0] = "export";
  const auto result = dev(export_args);
  EXPECT_EQ(result["written"], json::array({(dir / "North_School_2.xlsx").string()}));
  // The project file must be unchanged byte for byte, not merely still there.
  EXPECT_EQ(test_support::read_file(dir / "North_School.xlsx"), before);
}

// None of the three nested folders exists yet, so the export has to create them all.
TEST_F(ExportTool, ExportsEveryPackageIntoANewNestedFolder) {
  const fs::path out = dir / "a" / "b" / "c";
  const auto result = dev(with_school({"export", "--folder", out.string(), "--packages",
                                       "master,grade,teacher,room,combined", "--formats", "pdf,xlsx"}));
  const auto& events = result["events"];
  // Eight PDFs (master, two sections, three teachers, one room, combined) and one workbook make
  // nine files. Each has a start and an end event, and one closing event follows, 19 in all. The
  // check is an ASSERT because the loop and the lines after it index up to 18.
  ASSERT_EQ(events.size(), 2u * 9 + 1);
  json written = json::array();
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(events[2 * i]["kind"], "file_start");
    EXPECT_EQ(events[2 * i + 1]["kind"], "file_done");
    // Event indexes count files from 1, while the loop counts from 0.
    EXPECT_EQ(events[2 * i]["index"], i + 1);
    EXPECT_EQ(events[2 * i + 1]["path"], events[2 * i]["path"]);
    written.push_back(events[2 * i]["path"]);
  }
  EXPECT_EQ(events[18]["kind"], "finished");
  EXPECT_EQ(events[18]["index"], 9);
  EXPECT_EQ(events[18]["written"], written);
  EXPECT_EQ(result["written"], written);
  // Nothing but the targets: no temporary file is left.
  EXPECT_EQ(listing(out), (std::vector<std::string>{
                              "combined_2026.pdf", "master_2026.pdf", "master_2026.xlsx", "room_Lab_2026.pdf",
                              "section_5.A_2026.pdf", "section_5.B_2026.pdf", "teacher_Ana_Pérez_2026.pdf",
                              "teacher_Bruno_2026.pdf", "teacher_Carla_2026.pdf"}));

  // The master has one page for each section, 2 in all, and the combined file has one for each
  // section, teacher and room: 2 + 3 + 1 = 6.
  const struct {
    std::string file;
    int pages;
    std::vector<std::string> texts;
  } pdfs[] = {{"master_2026.pdf", 2, {"Fifth, section A", "Fifth, section B"}},
              {"section_5.B_2026.pdf", 1, {"Fifth, section B", "Carla"}},
              {"teacher_Ana_Pérez_2026.pdf", 1, {"Ana Pérez", "Lab"}},
              {"room_Lab_2026.pdf", 1, {"Lab", "Ana Pérez"}},
              {"combined_2026.pdf", 6, {"Bruno", "Carla", "Lab"}}};
  for (const auto& p : pdfs) {
    const fs::path file = out / p.file;
    const auto info = test_support::run({"pdfinfo", file.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    // The line break after the number matters: without it an expected 1 would also match 10 or 12.
    EXPECT_NE(info.out.find("Pages:           " + std::to_string(p.pages) + "\n"), std::string::npos) << p.file;
    // Letter paper in landscape, 11 by 8.5 inches at 72 points to the inch.
    EXPECT_NE(info.out.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info.out;
    const auto check = test_support::run({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const auto text = test_support::run({"pdftotext", "-layout", file.string(), "-"});
    ASSERT_EQ(text.status, 0);
    for (const auto& t : p.texts) EXPECT_NE(text.out.find(t), std::string::npos) << p.file << ": " << t;
    for (const auto* day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"})
      EXPECT_NE(text.out.find(day), std::string::npos) << p.file << ": " << day;
  }
}

TEST_F(ExportTool, AFolderInTheWayFailsOneFileOnly) {
  const fs::path out = dir / "out";
  // A folder that is not empty stands where the second file belongs, so no file can be renamed
  // over it.
  fs::create_directories(out / "section_5.A_2026.pdf" / "inside");
  const auto result = dev(with_school({"export", "--folder", out.string()}));
  const auto& events = result["events"];
  ASSERT_EQ(events.size(), 2u * 7 + 1);
  // The master takes events 0 and 1 and the section's start is event 2, so its failure is event 3.
  // The total stays at 15 because an error event takes the place of the done event.
  EXPECT_EQ(events[3]["kind"], "file_error");
  EXPECT_EQ(events[3]["key"], "export.error.failed");
  EXPECT_EQ(events[3]["params"]["file"], "section_5.A_2026.pdf");
  EXPECT_FALSE(events[3]["params"]["detail"].get<std::string>().empty());
  // The other six of the seven files are still written, and the command as a whole ends with
  // status 0, which dev checks.
  EXPECT_EQ(result["written"].size(), 6u);
  EXPECT_TRUE(fs::is_directory(out / "section_5.A_2026.pdf" / "inside"));
  for (const auto& name : listing(out)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(ExportTool, PrintsIntoTheDataFolderAndCleansOnlyPrints) {
  TempDir data;
  // Points the tool at a temporary data folder for this test, so that its prints land there.
  test_support::ScopedEnv env("PELANTRO_DATA_DIR", data.path().string());
  auto printed = dev(with_school({"print", "--packages", "room"}));
  EXPECT_EQ(printed["keys"], json::array({"LAB"}));
  const fs::path path = printed["path"].get<std::string>();
  EXPECT_EQ(path.parent_path(), data / "print");
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("Pelantro_school_[0-9]{8}_[0-9]{6}\\.pdf")));
  const auto info = test_support::run({"pdfinfo", path.string()});
  EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos);

  // With the package set to none, the entity given by --shown is printed; without one, as in the
  // next run, there is nothing to print and the path is null.
  printed = dev(with_school({"print", "--packages", "none", "--shown", "teacher:T3"}));
  EXPECT_EQ(printed["keys"], json::array({"T3"}));
  printed = dev(with_school({"print", "--packages", "none"}));
  EXPECT_TRUE(printed["path"].is_null());

  // Two things the cleaning must leave alone: a folder whose name begins and ends like a print's,
  // and a PDF file with another kind of name.
  fs::create_directory(data / "print" / "Pelantro_keep.pdf");
  test_support::write_file(data / "print" / "notes.pdf", "x");
  const auto cleaned = dev({"print-clean"});
  EXPECT_GE(cleaned["deleted"].get<int>(), 1);
  EXPECT_EQ(listing(data / "print"), (std::vector<std::string>{"Pelantro_keep.pdf", "notes.pdf"}));
  // The earlier cleaning has left just those two entries, so there is nothing to delete.
  EXPECT_EQ(dev({"print-clean", "--max-age", "3600"})["deleted"], 0);
}

// The workbook file of an export on a disk that runs full: a keyed write error naming the user's
// file and its folder, no temporary file named anywhere and none left, the writer's own included.
TEST_F(ExportTool, AWorkbookOnAFullDiskGivesTheKeyedWriteError) {
  const fs::path out = dir / "out";
  // The disk has 64 KiB, 65536 bytes. The filler takes 61440 of them, so at most 4096 are left for
  // the workbook.
  test_support::SmallDisk small(out, 64 << 10);
  // Where such a disk cannot be mounted, the test is skipped and gives the reason, rather than
  // failing.
  if (!small.mounted()) GTEST_SKIP() << "no small disk on this system: " << small.why();
  // Room for the start of the workbook, not for all of it.
  test_support::write_file(out / "filler.bin", std::string((64 << 10) - (4 << 10), 'x'));
  // Calls the tool directly instead of through dev, because the raw output is searched for
  // temporary names further down. A failed file is reported as an event, so the exit status is
  // still 0.
  const auto r = test_support::run_dev(
      with_school({"export", "--folder", out.string(), "--packages", "master", "--formats", "xlsx"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const json result = json::parse(r.out);
  // Stays null when no error event is found, which the check after the loop reports before the
  // fields are read.
  json error;
  for (const auto& e : result["events"])
    if (e["kind"] == "file_error") error = e;
  ASSERT_TRUE(error.is_object()) << r.out;
  EXPECT_EQ(error["key"], "error.write.disk_full");
  // Compares the whole object, so an extra parameter would fail too. This JSON type keeps
  // insertion order and compares by it, so "file" has to come before "folder".
  EXPECT_EQ(error["params"], json({{"file", "master_2026.xlsx"}, {"folder", out.string()}}));
  EXPECT_EQ(r.out.find(".tmp"), std::string::npos) << r.out;
  EXPECT_EQ(result["written"], json::array());
  EXPECT_EQ(listing(out), std::vector<std::string>{"filler.bin"});
}

}  // namespace dev_export_test
