/*
 * Covers the path of a print job: choosing the sheets, naming the file, writing it into the print
 * folder and cleaning that folder later. The clock is passed in where a result depends on the
 * time, so names can be compared exactly. The last test works on real files, and its steps build
 * on each other: each clean call counts on what the one before it left behind.
 */
#include "core/exporter/print_job.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "tests/core/exporter/export_school.hpp"
#include "tests/support/support.hpp"

namespace print_job_test {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;
namespace pj = core::exporter::print_job;
using Clock = std::chrono::system_clock;

// Flattens sheets to "kind:key" in their given order, so a comparison also catches a wrong order
// or a repeated sheet.
std::vector<std::string> keys(const std::vector<core::exporter::sheets::SheetRef>& sheets) {
  std::vector<std::string> out;
  for (const auto& s : sheets) out.push_back(std::string(core::exporter::sheets::to_text(s->kind)) + ":" + s->key);
  return out;
}

TEST(PrintJob, TickedPackagesWinOverTheShownSheet) {
  const auto data = export_fixture::school();
  const std::pair<std::string, std::string> shown{"teacher", "T2"};
  // Packages that overlap or repeat give each sheet once: "combined" with "grade" lists the grades
  // a single time, and "room" twice gives one LAB. The shown sheet counts only when no package is
  // ticked.
  const struct {
    std::vector<std::string> packages;
    std::optional<std::pair<std::string, std::string>> shown;
    std::vector<std::string> keys;
  } cases[] = {
      {{"combined", "grade"}, std::nullopt,
       {"grade:5.A", "grade:5.B", "teacher:T1", "teacher:T2", "teacher:T3", "room:LAB"}},
      {{"master"}, shown, {"grade:5.A", "grade:5.B"}},
      {{}, std::nullopt, {}},
      {{}, shown, {"teacher:T2"}},
      {{}, std::make_pair("teacher", "T4"), {}},  // no lessons, no sheet
      {{"room", "room"}, shown, {"room:LAB"}},
  };
  for (const auto& c : cases) {
    pk::ExportOptions o{.folder = "."};
    o.packages = c.packages;
    EXPECT_EQ(keys(pj::pages(data, data.placements, o, c.shown)), c.keys);
  }
  auto roomless = data;
  // Without the first lesson the room package yields no sheet, and the shown sheet is printed
  // instead, although a package is ticked.
  roomless.lessons.erase(roomless.lessons.begin());
  pk::ExportOptions o{.folder = "."};
  o.packages = {"room"};
  EXPECT_EQ(keys(pj::pages(roomless, roomless.placements, o, shown)), std::vector<std::string>{"teacher:T2"});
}

TEST(PrintJob, NamesCarryTheLocalTimeAndAShortWorkbookName) {
  // Years count from 1900 and months from 0, so 2 is March. mktime reads the fields as local time,
  // and -1 lets it work out daylight saving, so the expected text holds in any time zone.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  const auto when = Clock::from_time_t(std::mktime(&t));
  EXPECT_EQ(pj::print_name("timetable_2026", when), "Pelantro_timetable_2026_20260305_140709.pdf");
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "ñ";  // 200 bytes
  // Everything after the hundredth ñ is dropped, and the cut leaves no half character behind.
  const std::string cut = pj::print_name(long_name + "ñ/x", when);
  EXPECT_EQ(cut, "Pelantro_" + long_name + "_20260305_140709.pdf");
  // The last literal is split because a hex escape takes every hex digit that follows, and "b" is
  // one.
  for (const char* name : {"a/b", "a\nb", "a\tb", "a\rb", "a\x7f" "b"})
    EXPECT_EQ(pj::print_name(name, when), "Pelantro_a_b_20260305_140709.pdf") << name;
  // The length is given because a plain C string would end at the zero byte.
  EXPECT_EQ(pj::print_name(std::string("a\0b", 3), when), "Pelantro_a_b_20260305_140709.pdf");
  // The controls of bidirectional text go, as from exported files' names: "gpj.exe" stays in the
  // order it is stored in.
  for (const char* name : {"\u202Egpj.exe", "\u202Agpj\u202C.exe", "gpj\u2066.exe\u2069", "\u202B\u202D\u2067\u2068gpj.exe"})
    EXPECT_EQ(pj::print_name(name, when), "Pelantro_gpj.exe_20260305_140709.pdf") << name;
  EXPECT_EQ(pj::print_name("\u202E", when), "Pelantro__20260305_140709.pdf");
}

TEST(PrintJob, WritesIntoThePrintFolderAndCleansOnlyOldPrints) {
  test_support::TempDir data_dir;
  // The print folder is looked up through this variable, which keeps the writing and cleaning
  // below inside the temporary folder.
  test_support::ScopedEnv env("PELANTRO_DATA_DIR", data_dir.path().string());
  const auto data = export_fixture::school();
  pk::ExportOptions o{.folder = "."};
  o.packages = {"grade"};
  const auto now = Clock::now();
  const auto path = pj::write(pj::pages(data, data.placements, o), o, "school", [now] { return now; });
  EXPECT_EQ(path.parent_path(), data_dir / "print");
  EXPECT_EQ(test_support::read_file(path).substr(0, 5), "%PDF-");
  EXPECT_EQ(pj::print_name("school", now), path.filename().string());
  // The same second replaces the file; no temporary file is left.
  EXPECT_EQ(pj::write(pj::pages(data, data.placements, o), o, "school", [now] { return now; }), path);
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

  const fs::path dir = pj::folder();
  // Sets access and modification time to the given number of seconds ago; a negative number dates
  // the file in the future. The time is split into whole seconds and remaining nanoseconds, as
  // timespec wants.
  const auto set_age = [](const fs::path& p, double seconds) {
    const auto t = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec times[2]{{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  test_support::write_file(dir / "Pelantro_old.pdf", "x");
  set_age(dir / "Pelantro_old.pdf", 7200);
  test_support::write_file(dir / "Pelantro_future.pdf", "x");
  set_age(dir / "Pelantro_future.pdf", -3600);
  // These two are fresh, and each breaks one half of the name rule, the prefix or the extension.
  // The folder below has a fitting name and age but is no file.
  test_support::write_file(dir / "Other.pdf", "x");
  test_support::write_file(dir / "Pelantro_notes.txt", "x");
  fs::create_directory(dir / "Pelantro_folder.pdf");
  set_age(dir / "Pelantro_folder.pdf", 7200);

  EXPECT_EQ(pj::clean(3600), 1);  // the old one only
  EXPECT_FALSE(fs::exists(dir / "Pelantro_old.pdf"));
  EXPECT_TRUE(fs::exists(path));
  // With no age given even a print just written goes, while the future-dated file stays because
  // its age is negative.
  EXPECT_EQ(pj::clean(), 1);  // the fresh print
  EXPECT_FALSE(fs::exists(path));
  for (const auto* kept : {"Pelantro_future.pdf", "Other.pdf", "Pelantro_notes.txt", "Pelantro_folder.pdf"})
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  // A clock an hour later reaches the future-dated file.
  EXPECT_EQ(pj::clean(0, [] { return Clock::now() + std::chrono::hours(2); }), 1);
}

}  // namespace print_job_test
