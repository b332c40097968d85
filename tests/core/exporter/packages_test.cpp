/*
 * Follows an export through its three stages: cleaning text into file names, planning which files
 * hold which sheets, and running the plan. The plan is a plain list of ExportFile values that run
 * works through in order, sending an event at each step and returning the paths it wrote. Most run
 * tests put a small writer in place of the real one, so that a chosen file fails or a cancel
 * arrives at a known moment. Events are collected by a Recorder and compared by position, so the
 * order of emission is part of what is tested.
 */
#include "core/exporter/packages.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/core/exporter/export_school.hpp"
#include "tests/support/support.hpp"

namespace packages_test {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;
using test_support::TempDir;

std::vector<std::string> names(const std::vector<pk::ExportFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.path.filename().string());
  return out;
}

// The key is the id of the section, teacher or room that the sheet shows, so comparing keys checks
// both the choice of sheets and their order.
std::vector<std::string> keys(const std::vector<core::exporter::sheets::SheetRef>& sheets) {
  std::vector<std::string> out;
  for (const auto& s : sheets) out.push_back(s->key);
  return out;
}

// ---- names -----------------------------------------------------------------------------------------

TEST(ExportNames, SanitizeCleansNamesForEverySystem) {
  // Names are cut to 120 characters. The 119 letters plus ".b" make 121, so the cut drops the "b"
  // and leaves a final dot, which must go as well: 119 letters remain.
  const std::string letters130(130, 'a');
  const std::string letters119(119, 'b');
  // Runs of blanks, forbidden characters and underscores become one underscore, and those at the
  // ends are dropped: "report: 2026?" gives "report_2026". A reserved name is recognised in any
  // case by the part before the first dot, after trimming, so "nul " and "Con.txt" get an
  // underscore in front while "console" does not. If nothing is left the name is "_".
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"7° A / Mañana", "7°_A_Mañana"},
      {"report: 2026?", "report_2026"},
      {"...", "_"},
      {"   ", "_"},
      {"nul ", "_nul"},
      {"COM0", "COM0"},
      {"COM1.backup.pdf", "_COM1.backup.pdf"},
      {"Con.txt", "_Con.txt"},
      {"console", "console"},
      {"COM10", "COM10"},
      {"a\tb", "a_b"},
      {"\u00A0x\u00A0y\u00A0", "x_y"},
      {"._", "_"},
      {"a__  __b", "a_b"},
      {"x\x7F", "x\x7F"},
      {letters119 + ".b", letters119},
      {letters130, std::string(120, 'a')},
      // What draws nothing goes: two names that read alike give one file name. A flag's tags stay.
      {"Oak\u00ADhurst", "Oakhurst"},
      {"D\u200BB \u2060A", "DB_A"},
      {"\uFEFFAna\u200D", "Ana"},
      {"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F Scotland",
       "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F_Scotland"},
  };
  for (const auto& c : cases) EXPECT_EQ(pk::sanitize(c.in), c.out) << c.in;
}

TEST(ExportNames, SanitizeHandlesReservedNamesSpacesAndSeparators) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"7° A / Mañana", "7°_A_Mañana"},
      {"report: 2026?", "report_2026"},
      {"...", "_"},
      {"   ", "_"},
      {"", "_"},
      {"nul ", "_nul"},
      {"con", "_con"},
      {"Con.txt", "_Con.txt"},
      {"COM1.backup.pdf", "_COM1.backup.pdf"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"console", "console"},
      {"a\tb", "a_b"},
      {"\u00a0name\u00a0", "name"},
      {"na\u00a0me", "na_me"},
      {"._", "_"},
      {"a__ __b", "a_b"},
      {"../../etc/passwd", "etc_passwd"},
      {".hidden", "hidden"},
      {"-rf now", "rf_now"},
      {"._-.-x-", "x-"},
      {"-", "_"},
      {"line\nbreak\x01", "line_break"},
      {"Plan 2026.", "Plan_2026"},
      // Bidirectional controls go: a right-to-left override would show "fdp.exe" as "exe.pdf".
      {"grade_\u202Efdp.exe", "grade_fdp.exe"},
      {"\u202A\u202B\u202C\u202D\u202Ex\u2066\u2067\u2068\u2069", "x"},
      {"\u2067.hidden", "hidden"},
      {"\u2069", "_"},
      // Beside the bidirectional controls: U+2065 stays, U+206A draws nothing and goes too.
      {"a\u2065b\u206Ac", "a\u2065bc"},
  };
  for (const Case& c : cases) EXPECT_EQ(pk::sanitize(c.name), c.expected) << c.name;
}

TEST(ExportNames, InvalidAndReservedSets) {
  // The length 11 is needed: without it the string would end at the NUL, and that character would
  // not be tested.
  for (const char32_t c : std::u32string(U"<>:\"/\\|?*\x1F\x00", 11)) EXPECT_TRUE(pk::is_invalid(c)) << int(c);
  EXPECT_FALSE(pk::is_invalid(U' '));
  EXPECT_FALSE(pk::is_invalid(U'\x7F'));
  for (const auto* r : {"CON", "PRN", "AUX", "NUL", "COM1", "COM9", "LPT1", "LPT9"}) EXPECT_TRUE(pk::is_reserved(r));
  // The set is matched in upper case, so "com1" is not found here. Sanitize still turns "con" into
  // "_con", so the folding of case has to happen before the lookup.
  for (const auto* r : {"COM0", "LPT0", "COM10", "CONSOLE", "com1"}) EXPECT_FALSE(pk::is_reserved(r));
}

TEST(ExportNames, LongNamesStayWithinTheByteLimitAtACodePointBoundary) {
  std::string cjk;
  // 120 characters just meet the character limit, so it is the byte limit that cuts here. 66
  // characters take 198 bytes, and a 67th would make 201.
  for (int i = 0; i < 120; ++i) cjk += "漢";  // 3 bytes each: 360 bytes
  const std::string out = pk::sanitize(cjk);
  EXPECT_LE(out.size(), pk::MAX_NAME_BYTES);
  EXPECT_TRUE(core::text::is_valid_utf8(out));
  EXPECT_EQ(core::text::length(out), 66u);  // 198 bytes
  // A cut that leaves a trailing dot removes it as well.
  std::string twos;
  for (int i = 0; i < 99; ++i) twos += "é";  // 198 bytes
  // The input is 101 characters but 198 + 1 + 2 = 201 bytes. Cutting before the last letter leaves
  // the dot at the end, and it goes too.
  EXPECT_EQ(pk::sanitize(twos + ".é"), twos);
}

TEST(ExportNames, FileNameFillsTokensLiterallyInOrder) {
  EXPECT_EQ(pk::file_name("{entity}", "room", "Room 3", "2026", "pdf", "en"), "Room_3.pdf");
  // Each occurrence of a token is filled, not just the first.
  EXPECT_EQ(pk::file_name("{type}-{type}", "teacher", "", "", "xlsx", "en"), "teacher-teacher.xlsx");
  // {grade} is not a token, so it stays as written, braces included.
  EXPECT_EQ(pk::file_name("{grade}-{year}", "grade", "x", "2026", "pdf", "en"), "{grade}-2026.pdf");
  // Tokens are filled one after another over the whole text. The entity goes in before {year} is
  // handled, so an entity that reads "{year}" is itself replaced by 2026. Changing the order of
  // filling would change this name. The kind "grade" is written as "section".
  EXPECT_EQ(pk::file_name("{type}_{entity}", "grade", "{year}", "2026", "pdf", "en"), "section_2026.pdf");
  // Empty entity and year leave "master__", and the cleaning takes off the underscores at the end.
  EXPECT_EQ(pk::file_name(pk::DEFAULT_PATTERN, "master", "", "", "pdf", "en"), "master.pdf");
  EXPECT_EQ(pk::file_name(pk::DEFAULT_PATTERN, "grade", "5.A", "2026", "pdf", "es"), "sección_5.A_2026.pdf");
  // A name that begins with the type's word does not repeat it where the pattern writes the type.
  EXPECT_EQ(pk::file_name(pk::DEFAULT_PATTERN, "room", "Aula 4.A", "2026", "pdf", "es"), "aula_4.A_2026.pdf");
  EXPECT_EQ(pk::file_name(pk::DEFAULT_PATTERN, "room", "Room 101", "2026", "pdf", "en"), "room_101_2026.pdf");
  // The type's word must match as a whole word: "Roomy" begins with "Room" but is kept.
  EXPECT_EQ(pk::file_name(pk::DEFAULT_PATTERN, "room", "Roomy hall", "2026", "pdf", "en"), "room_Roomy_hall_2026.pdf");
  // Here dropping the word would leave no entity at all, so the name keeps both.
  EXPECT_EQ(pk::file_name(pk::DEFAULT_PATTERN, "room", "Aula", "2026", "pdf", "es"), "aula_Aula_2026.pdf");
  EXPECT_EQ(pk::file_name("{entity}_{year}", "room", "Aula 4.A", "2026", "pdf", "es"), "Aula_4.A_2026.pdf")
      << "without the type the name stays whole";
  // The extension is not cleaned and not counted.
  EXPECT_EQ(pk::file_name(std::string(130, 'n'), "grade", "", "", "a:b", "en"), std::string(120, 'n') + ".a:b");
}

TEST(ExportNames, DefaultFolderIsInTheDocumentsFolder) {
  TempDir home;
  test_support::ScopedEnv h("HOME", home.path().string());
  // The config folder does not exist yet, so the settings of whoever runs the tests cannot leak
  // into the expected paths.
  test_support::ScopedEnv xdg("XDG_CONFIG_HOME", (home / "config").string());
  // No configured documents folder: the desktop answers with the home folder itself.
  EXPECT_EQ(pk::default_folder(), home / "Documents" / "Pelantro");
  EXPECT_EQ(pk::default_folder(fs::path("/x/North School.pelantro.xlsx")),
            home / "Documents" / "Pelantro" / "North_School");
  EXPECT_EQ(pk::default_folder(fs::path("/x/Nuevo1366.pelantro.xlsx")), home / "Documents" / "Pelantro" / "Nuevo1366")
      << "the folder is named after the workbook, not after its kind ending";
  EXPECT_EQ(pk::default_folder(fs::path("/x/Lists.pelantro-base.xlsx")), home / "Documents" / "Pelantro" / "Lists");
  EXPECT_EQ(pk::default_folder(fs::path("/x/plan.xlsx")), home / "Documents" / "Pelantro" / "plan");
  // The settings file appears after several calls have already answered, so this also shows that
  // the folder is looked up anew and not remembered from the first call.
  fs::create_directories(home / "config");
  test_support::write_file(home / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(pk::default_folder(), home / "Papers" / "Pelantro");
}

// ---- the plan ---------------------------------------------------------------------------------------

class ExportPlan : public ::testing::Test {
 protected:
  pk::ExportOptions options(std::vector<std::string> packages, std::vector<std::string> formats) const {
    pk::ExportOptions o;
    // Planning does not need this folder to exist; most of these tests never create it.
    o.folder = dir.path() / "out";
    o.packages = std::move(packages);
    o.formats = std::move(formats);
    return o;
  }
  // Reads the data member at the time of the call, so a test changes the school first and plans
  // afterwards.
  std::vector<pk::ExportFile> plan(const pk::ExportOptions& o, const std::vector<fs::path>& protect = {}) const {
    return pk::plan(data, data.placements, o, std::nullopt, protect);
  }

  TempDir dir;
  core::SchoolData data = export_fixture::school();
};

TEST_F(ExportPlan, DefaultOptionsGiveEveryPdfInOrder) {
  const pk::ExportOptions defaults{.folder = dir.path()};
  EXPECT_EQ(defaults.packages, (std::vector<std::string>{"master", "grade", "teacher", "room"}));
  EXPECT_EQ(defaults.formats, (std::vector<std::string>{"pdf"}));
  EXPECT_EQ(defaults.paper, "letter");
  EXPECT_TRUE(defaults.color);
  EXPECT_EQ(defaults.pattern, "{type}_{entity}_{year}");

  // All PDFs come first, in the order of the packages, then one workbook for everything. The
  // master PDF is one file with a page per section, while the other kinds get a file per section,
  // teacher or room. The idle teacher and the unused room have no sheet and so no file.
  const auto files = plan(options({"master", "grade", "teacher", "room"}, {"pdf", "xlsx"}));
  EXPECT_EQ(names(files), (std::vector<std::string>{"master_2026.pdf", "section_5.A_2026.pdf", "section_5.B_2026.pdf",
                                                    "teacher_Ana_2026.pdf", "teacher_Bruno_2026.pdf",
                                                    "teacher_Carla_2026.pdf", "room_Lab_2026.pdf",
                                                    "master_2026.xlsx"}));
  EXPECT_EQ(keys(files[0].pages), (std::vector<std::string>{"5.A", "5.B"}));
  EXPECT_EQ(files[3].package, "teacher");
  const auto& book = files.back();
  EXPECT_EQ(book.package, "master");
  EXPECT_FALSE(book.single);
  EXPECT_EQ(keys(book.grades).size(), 2u);
  EXPECT_EQ(keys(book.teachers), (std::vector<std::string>{"T1", "T2", "T3"}));
  EXPECT_EQ(keys(book.rooms), (std::vector<std::string>{"LAB"}));
  EXPECT_EQ(files[0].path.parent_path(), dir.path() / "out");
}

TEST_F(ExportPlan, WorkbookTakesTheTickedKindsOrEveryKind) {
  // "master" and "combined" each stand for every kind of sheet in a workbook. Otherwise it holds
  // just the ticked kinds, yet its package still reads "master".
  const struct {
    std::vector<std::string> packages;
    std::size_t grades, teachers, rooms;
  } cases[] = {{{"teacher"}, 0, 3, 0}, {{"combined"}, 2, 3, 1}, {{"master"}, 2, 3, 1}, {{"grade", "room"}, 2, 0, 1}};
  for (const auto& c : cases) {
    const auto files = plan(options(c.packages, {"xlsx"}));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].package, "master");
    EXPECT_EQ(files[0].grades.size(), c.grades);
    EXPECT_EQ(files[0].teachers.size(), c.teachers);
    EXPECT_EQ(files[0].rooms.size(), c.rooms);
  }
  // Without a package or without a format there is nothing to plan, and that is an empty list, not
  // an error.
  EXPECT_TRUE(plan(options({}, {"pdf", "xlsx"})).empty());
  EXPECT_TRUE(plan(options({"master", "grade"}, {})).empty());

  const auto combined = plan(options({"combined"}, {"pdf"}));
  ASSERT_EQ(combined.size(), 1u);
  EXPECT_EQ(names(combined), std::vector<std::string>{"combined_2026.pdf"});
  // Two sections, three teachers and one room make six pages in one file.
  EXPECT_EQ(combined[0].pages.size(), 6u);
}

TEST_F(ExportPlan, SheetsBuiltOnceGiveTheSamePlan) {
  // Building the sheets once lets several plans share them. The school year has to be passed
  // beside them, since this form of plan is not given the school data it would otherwise come
  // from.
  const auto built = pk::build_all(data, data.placements);
  auto only = options({}, {"pdf", "xlsx"});
  only.only = std::make_pair("teacher", "T2");
  auto clashing = options({"master", "grade"}, {"pdf", "xlsx"});
  // With this pattern each file wants the name "2026", and the protected path takes "2026.pdf" as
  // well, so numbering must agree between both forms too.
  clashing.pattern = "{year}";
  const std::vector<fs::path> protect{dir.path() / "out" / "2026.pdf"};
  for (const auto& o : {options({"master", "grade", "teacher", "room", "combined"}, {"pdf", "xlsx"}),
                        options({"teacher"}, {"xlsx"}), only, clashing}) {
    const auto fresh = plan(o, protect);
    const auto kept = pk::plan(built, data.config.school_year, o, protect);
    EXPECT_EQ(names(kept), names(fresh)) << o.pattern;
    // The sizes must match before the loop, which indexes both lists with one counter.
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].package, fresh[i].package);
      EXPECT_EQ(keys(kept[i].pages), keys(fresh[i].pages));
      EXPECT_EQ(keys(kept[i].teachers), keys(fresh[i].teachers));
    }
  }
}

TEST_F(ExportPlan, MasterWithoutSectionsMakesNoMasterPdf) {
  data.sections.clear();
  data.lessons.clear();
  // L9 points to a section that is gone but still names a teacher and a room. The master PDF is
  // made of section pages and drops out, while the workbook is planned without grade sheets.
  data.lessons.push_back(core::make_ref(core::Lesson{.id = "L9", .section_id = "5.A", .subject_id = "MAT",
                                                     .teacher_id = "T1", .weekly_periods = 1, .room_id = "LAB"}));
  const auto files = plan(options({"master"}, {"pdf", "xlsx"}));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].format, "xlsx");
  EXPECT_TRUE(files[0].grades.empty());
}

TEST_F(ExportPlan, OnlyPlansOneTimetable) {
  // No package is ticked: the choice in "only" decides by itself and gives one file per format,
  // named after the timetable and not after the master.
  auto o = options({}, {"pdf", "xlsx"});
  o.only = std::make_pair("teacher", "T3");
  const auto files = plan(o);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(names(files), (std::vector<std::string>{"teacher_Carla_2026.pdf", "teacher_Carla_2026.xlsx"}));
  EXPECT_EQ(files[0].package, "teacher");
  EXPECT_EQ(keys(files[0].pages), std::vector<std::string>{"T3"});
  EXPECT_TRUE(files[1].single);
  EXPECT_EQ(keys(files[1].teachers), std::vector<std::string>{"T3"});
  EXPECT_TRUE(files[1].grades.empty());

  o.only = std::make_pair("teacher", "T4");  // no lessons: no sheet
  EXPECT_TRUE(plan(o).empty());
  // "master" is not a kind of single timetable, so this gives nothing even though 5.A is a real
  // section.
  o.only = std::make_pair("master", "5.A");
  EXPECT_TRUE(plan(o).empty());
}

TEST_F(ExportPlan, ClashingNamesGetNumbers) {
  auto o = options({"grade", "teacher"}, {"pdf"});
  o.pattern = "timetable";
  // Two sections and three teachers want one name. The first keeps it and numbering starts at 2.
  EXPECT_EQ(names(plan(o)), (std::vector<std::string>{"timetable.pdf", "timetable_2.pdf", "timetable_3.pdf",
                                                      "timetable_4.pdf", "timetable_5.pdf"}));

  // A section's id equal to a teacher's name; names that differ only in case or fold alike.
  data = export_fixture::school("5.a");
  o.pattern = "{entity}_{year}";
  // Teacher "5.a" comes after the sections, so it is the one that gets the number. The comparison
  // folds case, because on a file system that ignores case the second file would replace the
  // first.
  EXPECT_EQ(names(plan(o)), (std::vector<std::string>{"5.A_2026.pdf", "5.B_2026.pdf", "5.a_2026_2.pdf",
                                                      "Ana_2026.pdf", "Carla_2026.pdf"}));
  data = export_fixture::school("Straße");
  data.teachers[0] = core::make_ref(core::Teacher{.id = "T1", .name = "STRASSE", .abbreviation = "AN"});
  o.pattern = "{entity}";
  o.packages = {"teacher"};
  // Both names fold to "strasse", so the ids decide the order: T1 comes first and keeps the plain
  // name, and T2 becomes "Straße_2".
  EXPECT_EQ(names(plan(o)), (std::vector<std::string>{"Carla.pdf", "STRASSE.pdf", "Straße_2.pdf"}));

  // A suffix form already taken is passed over.
  data = export_fixture::school();
  data.config.school_year = "";
  o.pattern = "{type}";
  o.packages = {"master", "grade"};
  EXPECT_EQ(names(plan(o)), (std::vector<std::string>{"master.pdf", "section.pdf", "section_2.pdf"}));
}

TEST_F(ExportPlan, ProtectedFilesAreNamedAround) {
  fs::create_directories(dir / "out");
  const fs::path workbook = dir / "out" / "School.xlsx";
  test_support::write_file(workbook, "project");
  auto o = options({"master"}, {"pdf", "xlsx"});
  o.pattern = "school";
  // The comparison includes the extension, so "school.pdf" is free while "school.xlsx" folds like
  // the protected "School.xlsx" and moves on to 2.
  EXPECT_EQ(names(plan(o, {workbook})), (std::vector<std::string>{"school.pdf", "school_2.xlsx"}));
  // The same folder reached through another spelling, or the same file under another name.
  o.folder = dir / "out" / ".." / "out" / "";
  EXPECT_EQ(names(plan(o, {workbook})).back(), "school_2.xlsx");
  // A hard link gives one file two names. Writing to either path must count as touching the
  // protected file.
  fs::create_hard_link(workbook, dir / "out" / "school.xlsx");
  o.folder = dir / "out";
  o.pattern = "School";
  EXPECT_EQ(names(plan(o, {dir / "out" / "school.xlsx"})).back(), "School_2.xlsx");
  // Elsewhere it does not clash.
  o.folder = dir / "other";
  EXPECT_EQ(names(plan(o, {workbook})).back(), "School.xlsx");
}

TEST_F(ExportPlan, ExistingReportsPathsTakenOnDisk) {
  const auto files = plan(options({"master", "grade"}, {"pdf"}));
  EXPECT_TRUE(pk::existing(files).empty());
  fs::create_directories(files[1].path);  // a folder in the way counts
  test_support::write_file(files[2].path, "x");
  // The paths come back in the order of the plan. The master PDF, which is not on disk, is left
  // out.
  EXPECT_EQ(pk::existing(files), (std::vector<fs::path>{files[1].path, files[2].path}));
}

// ---- the run ----------------------------------------------------------------------------------------

struct Recorder {
  std::vector<pk::ExportEvent> events;
  // The callback holds a pointer to this Recorder, so the Recorder must stay in place and outlive
  // the run.
  pk::Emit emit() {
    return [this](pk::ExportEvent e) { events.push_back(std::move(e)); };
  }
  // Puts an event into one text, such as "file_error:2/3" for the second of three files, so a
  // whole run can be compared as a list.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.kind + ":" + std::to_string(e.index) + "/" + std::to_string(e.total));
    return out;
  }
};

// The failing "b" stands in the middle, so a run shows that files both before and after it are
// written. With one failure the events are start, done, start, error, start, done, finished, which
// puts the error at index 3.
std::vector<pk::ExportFile> three_files(const fs::path& folder) {
  return {{.path = folder / "a.pdf", .format = "pdf", .package = "grade"},
          {.path = folder / "b.pdf", .format = "pdf", .package = "grade"},
          {.path = folder / "c.xlsx", .format = "xlsx", .package = "master"}};
}

// Writes the file's name as its content; fails on the file "b" with the given error.
pk::FileWriter writer_failing_on_b(std::error_code code) {
  return [code](const pk::ExportFile& item, const pk::ExportOptions&, core::AtomicFile& temp) {
    // Content is written before the throw, so the failure leaves a half-written temporary file
    // that has to be cleaned up. The exception carries the temporary path, which must not reach
    // the user.
    temp.write(item.path.filename().string());
    if (item.path.stem() == "b") throw fs::filesystem_error("cannot write", temp.temp_path(), code);
  };
}

TEST(ExportRun, OneFailingFileDoesNotEndTheRun) {
  const struct {
    int error;
    std::string key;
  } cases[] = {{EACCES, "error.write.denied"},   {EPERM, "error.write.denied"},
               {EROFS, "error.write.read_only"}, {ENOSPC, "error.write.disk_full"},
               {EINVAL, "export.error.failed"}};
  for (const auto& c : cases) {
    TempDir dir;
    // Neither folder exists, so the run has to create both levels itself.
    const auto files = three_files(dir / "x" / "y");
    Recorder r;
    const auto written =
        pk::run(files, {.folder = dir.path()}, r.emit(), nullptr,
                {.writer = writer_failing_on_b(std::error_code(c.error, std::generic_category())), .protected_paths = {}});
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"file_start:1/3", "file_done:1/3", "file_start:2/3",
                                                   "file_error:2/3", "file_start:3/3", "file_done:3/3",
                                                   "finished:3/3"}));
    // The returned list holds the files that succeeded, in plan order. The last event carries the
    // same list, and its index is 3 of 3 although one file failed.
    EXPECT_EQ(written, (std::vector<fs::path>{files[0].path, files[2].path}));
    EXPECT_EQ(r.events.back().written, written);
    const auto& error = r.events[3];
    EXPECT_EQ(error.key, c.key);
    EXPECT_EQ(error.path, files[1].path);
    ASSERT_TRUE(error.params.contains("file"));
    EXPECT_EQ(error.params.find("file")->as_text(), "b.pdf");
    // A write error names the folder too, a failure of another kind gives the system's detail.
    EXPECT_EQ(error.params.size(), c.key == "export.error.locked" ? 1u : 2u);
    // The user knows the target's name, not the temporary one, so no parameter of the message may
    // contain ".tmp".
    for (const auto& [name, value] : error.params) EXPECT_EQ(value.as_text().find(".tmp"), std::string::npos);
    // Only the targets remain: no temporary file, nothing for the failed one.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "x" / "y")) left.push_back(e.path().filename().string());
    // A directory iterator gives entries in no fixed order, so they are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.pdf", "c.xlsx"}));
    EXPECT_EQ(test_support::read_file(files[2].path), "c.xlsx");
  }
}

// A refusal to write in the folder says so, in the words a save uses, in both languages; only a
// file there that refuses to be opened for writing while the folder may be written is "held open".
TEST(ExportRun, ARefusedFolderIsNotWritableAndARefusingFileIsLocked) {
  TempDir dir;
  const auto files = three_files(dir / "out");
  const auto denied = std::error_code(EACCES, std::generic_category());
  Recorder r;
  // b.pdf does not exist yet at this point, so no file can be the one refusing, and the error is
  // put down to the folder.
  pk::run(files, {.folder = dir.path()}, r.emit(), nullptr, {.writer = writer_failing_on_b(denied), .protected_paths = {}});
  const auto& error = r.events[3];
  ASSERT_EQ(error.key, "error.write.denied");
  const std::string folder = (dir / "out").string();
  const std::string en = core::i18n::translate("en", error.key, error.params);
  const std::string es = core::i18n::translate("es", error.key, error.params);
  EXPECT_EQ(en, "Writing in the folder \"" + folder +
                    "\" is not permitted, so \"b.pdf\" was not written. Nothing was changed: choose another folder, "
                    "or ask for permission to write there.");
  EXPECT_EQ(es, "No se permite escribir en la carpeta «" + folder +
                    "», así que «b.pdf» no se escribió. No se cambió nada: elija otra carpeta o pida permiso para "
                    "escribir allí.");

  // Permission bits do not hold root back, so the remaining checks would fail for a reason that
  // has nothing to do with the code.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any file for writing, so no file refuses";
  test_support::write_file(files[1].path, "old");
  // Now the target exists and refuses writing while its folder allows it. The writer throws the
  // same EACCES as before, so the different key comes from the state on disk and not from the
  // error code.
  fs::permissions(files[1].path, fs::perms::owner_read);
  Recorder again;
  pk::run(files, {.folder = dir.path()}, again.emit(), nullptr,
          {.writer = writer_failing_on_b(denied), .protected_paths = {}});
  EXPECT_EQ(again.events[3].key, "export.error.locked");

  // A real folder that may not be written: every file is refused as the folder's doing.
  fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
  Recorder readonly;
  // The default writer is used here, and the refusal comes from the file system. b.pdf is still
  // read-only, yet the folder's refusal is reported first, so the two checks must stay in that
  // order.
  pk::run(files, {.folder = dir.path()}, readonly.emit(), nullptr, {});
  // Permissions are restored before the checks, because the temporary folder cannot be emptied
  // while "out" refuses writing.
  fs::permissions(dir / "out", fs::perms::owner_all);
  // Each file gives a start and an error, so the errors are at 1, 3 and 5. Using at() makes a
  // missing event throw instead of reading past the end.
  for (const std::size_t at : {1u, 3u, 5u}) EXPECT_EQ(readonly.events.at(at).key, "error.write.denied") << at;
}

TEST(ExportRun, FailedFileKeepsTheOldTarget) {
  TempDir dir;
  const auto files = three_files(dir.path());
  test_support::write_file(files[1].path, "old");
  Recorder r;
  pk::run(files, {.folder = dir.path()}, r.emit(), nullptr,
          {.writer = writer_failing_on_b(std::error_code(EINVAL, std::generic_category())), .protected_paths = {}});
  // The writer fills a temporary file that replaces the target on success, so a failure midway
  // leaves the old content whole.
  EXPECT_EQ(test_support::read_file(files[1].path), "old");
  ASSERT_TRUE(r.events[3].params.contains("detail"));
  // The detail is the plain message of the error code. The exception's own text could include the
  // temporary path.
  EXPECT_EQ(r.events[3].params.find("detail")->as_text(), std::error_code(EINVAL, std::generic_category()).message());
}

TEST(ExportRun, CancelIsReadBeforeEachFile) {
  TempDir dir;
  const auto files = three_files(dir / "never");
  std::atomic<bool> cancel{true};
  Recorder before;
  // With the flag set from the start, the run ends before the first file: a single event, and not
  // even the target folder is created.
  EXPECT_TRUE(pk::run(files, {.folder = dir.path()}, before.emit(), &cancel).empty());
  EXPECT_EQ(before.kinds(), std::vector<std::string>{"cancelled:0/3"});
  EXPECT_FALSE(fs::exists(dir / "never"));

  for (int k = 1; k <= 3; ++k) {
    cancel = false;
    Recorder during;
    const auto written = pk::run(files, {.folder = dir.path()}, during.emit(), &cancel,
                                 {.writer =
                                      [&](const pk::ExportFile& item, const pk::ExportOptions&, core::AtomicFile& t) {
                                        t.write("x");
                                        // The flag is raised while file k is being written. That
                                        // file is still completed, and the flag takes effect at
                                        // the check before the next one.
                                        if (item.path == files[static_cast<std::size_t>(k - 1)].path) cancel = true;
                                      },
                                  .protected_paths = {}});
    EXPECT_EQ(written.size(), static_cast<std::size_t>(k));
    const auto& last = during.events.back();
    // For k = 2 the events are start, done, start, done, cancelled: 2 * 2 + 1 = 5, with two files
    // written. For k = 3 no file is left before which the flag could be read, so the run counts as
    // finished.
    EXPECT_EQ(last.kind, k < 3 ? "cancelled" : "finished") << k;
    EXPECT_EQ(last.index, k);
    EXPECT_EQ(last.written.size(), static_cast<std::size_t>(k));
    EXPECT_EQ(during.events.size(), static_cast<std::size_t>(2 * k + 1));
  }

  Recorder empty;
  // An empty plan is a finished run of zero files. The cancel pointer is left out here, so it is
  // optional.
  EXPECT_TRUE(pk::run({}, {.folder = dir.path()}, empty.emit()).empty());
  EXPECT_EQ(empty.kinds(), std::vector<std::string>{"finished:0/0"});
  EXPECT_TRUE(empty.events[0].params.empty());
}

TEST(ExportRun, RealFilesReplaceTargetsWholeAndNeverTheProjectWorkbook) {
  TempDir dir;
  core::SchoolData data = export_fixture::school();
  pk::ExportOptions o{.folder = dir / "a" / "b"};
  o.formats = {"pdf", "xlsx"};
  o.packages = {"master", "room"};
  o.pattern = "{entity}";
  auto files = pk::plan(data, data.placements, o);
  // The master has no entity, so "{entity}" becomes empty and is cleaned to "_". The PDF and the
  // workbook may share that name, as their extensions differ.
  ASSERT_EQ(names(files), (std::vector<std::string>{"_.pdf", "Lab.pdf", "_.xlsx"}));
  // The finished file cannot take the place of a folder, so this target fails after the plan
  // accepted it.
  fs::create_directories(files[1].path);  // a folder where a file goes
  const fs::path project = dir / "a" / "b" / "project.xlsx";
  test_support::write_file(project, "project");
  // This goes round the plan's own avoidance of protected files, so the refusal has to come from
  // the run, which is given the path again.
  files[2].path = project;  // as though the plan had been told nothing
  Recorder r;
  pk::run(files, o, r.emit(), nullptr, {.writer = {}, .protected_paths = {project}});
  EXPECT_EQ(r.kinds(), (std::vector<std::string>{"file_start:1/3", "file_done:1/3", "file_start:2/3",
                                                 "file_error:2/3", "file_start:3/3", "file_error:3/3",
                                                 "finished:3/3"}));
  EXPECT_EQ(r.events[3].key, "export.error.failed");
  EXPECT_EQ(test_support::read_file(project), "project");
  // PDF files begin with "%PDF-", so the real writer produced this one.
  EXPECT_EQ(test_support::read_file(files[0].path).substr(0, 5), "%PDF-");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir / "a" / "b")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // Lab.pdf is the folder made above. No temporary file remains from either failure.
  EXPECT_EQ(left, (std::vector<std::string>{"Lab.pdf", "_.pdf", "project.xlsx"}));
}

TEST(ExportRun, TemporaryNameFollowsTheTarget) {
  const std::string pid = std::to_string(::getpid());
  // The temporary name keeps the target's extension at the end and starts with a dot, which hides
  // it on Unix. The process id keeps two running programs from choosing the same name, and a
  // number above follows it as "-2".
  EXPECT_EQ(pk::temp_name("/f/grade_5A_2026.pdf"), ".grade_5A_2026." + pid + ".tmp.pdf");
  EXPECT_EQ(pk::temp_name("/f/book.xlsx", 2), ".book." + pid + "-2.tmp.xlsx");
  // A file planted at the temporary name is never written through.
  TempDir dir;
  const fs::path target = dir / "t.pdf";
  const fs::path victim = dir / "victim";
  test_support::write_file(victim, "keep");
  // The link sits at exactly the name that would be tried first. Simply opening that path for
  // writing would follow the link and overwrite the victim.
  fs::create_symlink(victim, dir / pk::temp_name(target));
  pk::write_file({.path = target, .format = "pdf", .package = "grade"}, {.folder = dir.path()},
                 {.writer = [](const pk::ExportFile&, const pk::ExportOptions&, core::AtomicFile& t) { t.write("new"); },
                  .protected_paths = {}});
  EXPECT_EQ(test_support::read_file(victim), "keep");
  // The planted link does not stop the export either: the target still gets its new content.
  EXPECT_EQ(test_support::read_file(target), "new");
}

}  // namespace packages_test
