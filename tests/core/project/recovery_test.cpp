/*
 * Exercises the recovery copies of unsaved work, each a workbook with a JSON note beside it under
 * the same stem. The session name and time parsing are checked alone; the folder tests then either
 * plant notes by hand or go through write, and look at the result with read and leftovers. They
 * share a temporary data folder set up through the environment, so the real one is not touched.
 * Times are mostly passed in as a fixed now, which lets the ageing rules be tested without
 * waiting.
 */
#include "core/project/recovery.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/samples/sample_data.hpp"
#include "tests/support/support.hpp"

namespace recovery_test {

namespace fs = std::filesystem;
namespace recovery = core::recovery;
using namespace std::chrono;
using nlohmann::json;

// Member order matters: tmp must be built before appdata, whose initializer takes its path, and it
// is destroyed after the environment is restored. With PELANTRO_DATA_DIR given no value, APPDATA
// leads the code under test to the path folder() returns.
struct RecoveryFolder : ::testing::Test {
  test_support::TempDir tmp;
  test_support::ScopedEnv appdata{"APPDATA", tmp.path().string()};
  test_support::ScopedEnv over{"PELANTRO_DATA_DIR", std::nullopt};
  fs::path folder() const { return tmp.path() / "Pelantro" / "recovery"; }

  // Returns the path of the note, not of the workbook. The workbook holds just the bytes "wb", so
  // a test that succeeds with it shows that the workbook's content was not needed. Passing false
  // doesn't remove a workbook planted earlier under the same stem.
  fs::path plant(const std::string& stem, const std::string& note, bool workbook = true) {
    fs::create_directories(folder());
    test_support::write_file(folder() / (stem + ".pelantro.json"), note);
    if (workbook) test_support::write_file(folder() / (stem + ".pelantro.xlsx"), "wb");
    return folder() / (stem + ".pelantro.json");
  }
};

// Builds the time by plain addition on the local calendar day, with no time zone involved, so the
// expected values are the same on any machine.
recovery::LocalTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
  return recovery::LocalTime{local_days{year{y} / mo / d}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                             microseconds{us}};
}

TEST(Recovery, SessionIsTheProcessIdAndALocalTimeStamp) {
  const std::string& session = recovery::session();
  EXPECT_TRUE(std::regex_match(session, std::regex(std::to_string(::getpid()) + "_[0-9]{14}"))) << session;
  // Comparing addresses shows that one stored string is handed out; a stamp made anew on a later
  // call would give one run several sessions.
  EXPECT_EQ(&session, &recovery::session());
}

TEST(Recovery, ParseTimeAcceptsDatesAndLocalTimesOnly) {
  struct Case {
    const char* text;
    std::optional<recovery::LocalTime> expected;
  };
  // Seconds and a fraction of up to six digits are optional, and .5 means 500000 microseconds, not
  // 5. An offset or Z is refused because the result is a local time. 2025-02-29 fails since 2025
  // is no leap year, and an hour without minutes is incomplete.
  const Case cases[] = {
      {"2025-03-01T09:30:15", at(2025, 3, 1, 9, 30, 15)},
      {"2025-03-01 09:30", at(2025, 3, 1, 9, 30)},
      {"2025-03-01", at(2025, 3, 1)},
      {"2025-03-01T09:30:15.5", at(2025, 3, 1, 9, 30, 15, 500000)},
      {"2024-02-29T23:59:59.123456", at(2024, 2, 29, 23, 59, 59, 123456)},
      {"2025-03-01T09:30:15+01:00", std::nullopt},
      {"2025-03-01T09:30:15Z", std::nullopt},
      {"2025-02-29", std::nullopt},
      {"2025-03-01T24:00", std::nullopt},
      {"2025-03-01T09:30:15.1234567", std::nullopt},
      {"2025-03-01T09", std::nullopt},
      {"25-03-01", std::nullopt},
      {"2025-03-01x", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(recovery::parse_time(c.text), c.expected) << c.text;
}

TEST_F(RecoveryFolder, ReadTakesEachMemberAsTheNoteFormatSays) {
  struct Case {
    const char* members;  // JSON members besides "name"
    bool readable;
    std::optional<std::string> source = std::nullopt;
    std::optional<std::string> demo = std::nullopt;
    std::int64_t pid = 0;
  };
  // A fractional pid is cut toward zero (-4812.9 gives -4812), and a string may have a sign and
  // leading zeros ("+0012" gives 12) but no spaces or non-ASCII digits. 2147483648 is one past the
  // 32-bit maximum and is refused although the field here is 64 bits wide. Empty values of source,
  // such as false, 0, [] or {}, mean no source, while true, 3 or a filled array make the whole
  // note unreadable.
  const Case cases[] = {
      {R"("saved": "2025-03-01T09:30:15", "pid": 4812, "source": "/home/a/Plan.pelantro.xlsx", "demo": "large")",
       true, "/home/a/Plan.pelantro.xlsx", "large", 4812},
      {R"("saved": "2025-03-01", "pid": "4812", "source": "")", true, std::nullopt, std::nullopt, 4812},
      {R"("saved": "2025-03-01", "pid": "-17", "source": false)", true, std::nullopt, std::nullopt, -17},
      {R"("saved": "2025-03-01", "pid": 4812.9, "source": 0, "demo": null)", true, std::nullopt, std::nullopt, 4812},
      {R"("saved": "2025-03-01", "pid": -4812.9, "source": [])", true, std::nullopt, std::nullopt, -4812},
      {R"("saved": "2025-03-01", "pid": "+0012", "source": {})", true, std::nullopt, std::nullopt, 12},
      {R"("saved": "2025-03-01", "pid": true)", false},
      {R"("saved": "2025-03-01", "pid": "12a")", false},
      {R"("saved": "2025-03-01", "pid": " 12")", false},
      {R"("saved": "2025-03-01", "pid": "٤٨")", false},
      {R"("saved": "2025-03-01", "pid": 2147483648)", false},
      {R"("saved": "2025-03-01", "pid": 1e300)", false},
      {R"("saved": "2025-03-01", "pid": null)", false},
      {R"("saved": "2025-03-01", "pid": 1, "source": true)", false},
      {R"("saved": "2025-03-01", "pid": 1, "source": 3)", false},
      {R"("saved": "2025-03-01", "pid": 1, "source": ["a"])", false},
      {R"("saved": "2025-03-01", "pid": 1, "demo": 5)", false},
      {R"("saved": "2025-03-01", "pid": 1, "demo": "tiny")", false},
      {R"("saved": "2025-03-01T09:30:15+00:00", "pid": 1)", false},
      {R"("saved": 20250301, "pid": 1)", false},
      {R"("pid": 1)", false},
      {R"("saved": "2025-03-01")", false},
  };
  for (const auto& c : cases) {
    // The same stem is used each round, so a case overwrites the one before. Its leading 1 differs
    // from most of the pids in the notes, which shows that read takes the pid from the JSON.
    const fs::path note = plant("1_20250301093015_1", std::string(R"({"name": "Plan", )") + c.members + "}");
    const auto copy = recovery::read(note);
    ASSERT_EQ(copy.has_value(), c.readable) << c.members;
    if (!copy) continue;
    EXPECT_EQ(copy->workbook, folder() / "1_20250301093015_1.pelantro.xlsx");
    EXPECT_EQ(copy->note(), note);
    EXPECT_EQ(copy->name, "Plan");
    EXPECT_EQ(copy->source, c.source ? std::optional<fs::path>(*c.source) : std::nullopt) << c.members;
    EXPECT_EQ(copy->demo, c.demo) << c.members;
    EXPECT_EQ(copy->pid, c.pid) << c.members;
  }
  const std::string good = R"({"name": 7, "saved": "2025-03-01", "pid": 1})";
  EXPECT_EQ(recovery::read(plant("2_20250301093015_1", good))->name, "7");
  // Needs a stem not used before, or a workbook left by an earlier plant would make the note
  // readable.
  EXPECT_FALSE(recovery::read(plant("3_20250301093015_1", good, false))) << "no workbook beside it";
  EXPECT_FALSE(recovery::read(plant("4_20250301093015_1", "\xEF\xBB\xBF" + good)));
  EXPECT_FALSE(recovery::read(plant("5_20250301093015_1", "[" + good + "]")));
  // In a raw literal the backslash stays, so the note holds \xff as text, an escape that JSON does
  // not have.
  EXPECT_FALSE(recovery::read(plant("6_20250301093015_1", R"({"name": "\xff", "saved": "2025-03-01", "pid": 1})")));
  EXPECT_FALSE(recovery::read(folder() / "missing.pelantro.json"));
}

TEST_F(RecoveryFolder, WriteGoesOnlyToTheRecoveryFolderAndReplacesTheEarlierCopy) {
  const core::SchoolData data = core::sample_data::s1("en");
  EXPECT_THROW(recovery::write(tmp / "Plan.pelantro.xlsx", data, "en", "Plan", std::nullopt, std::nullopt),
               std::invalid_argument);
  EXPECT_THROW(recovery::write(folder() / "sub" / "x.pelantro.xlsx", data, "en", "Plan", std::nullopt, std::nullopt),
               std::invalid_argument);
  // This path begins with the recovery folder but leads out of it, so comparing prefixes would not
  // be enough to refuse it.
  EXPECT_THROW(recovery::write(folder() / ".." / "x.pelantro.xlsx", data, "en", "Plan", std::nullopt, std::nullopt),
               std::invalid_argument);
  // The refusals must come before any folder is created.
  EXPECT_FALSE(fs::exists(folder()));

  const fs::path target = recovery::target(3);
  EXPECT_EQ(target, folder() / (recovery::session() + "_3.pelantro.xlsx"));
  recovery::write(target, data, "en", "first", std::nullopt, std::nullopt);
  recovery::write(target, data, "es", "second", fs::path("/x/Plan.pelantro.xlsx"), std::string("basic"));
  // Directory order is unspecified, hence the sort. Comparing the full list also shows that the
  // second write left no temporary or extra file behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{recovery::session() + "_3.pelantro.json",
                                             recovery::session() + "_3.pelantro.xlsx"}));
  // Only the last extension is swapped, so _3.pelantro.xlsx becomes _3.pelantro.json. The change
  // is made on a copy because target is still needed for discard.
  const auto copy = recovery::read(fs::path(target).replace_extension(".json"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "second");
  EXPECT_EQ(copy->demo, "basic");
  EXPECT_EQ(copy->pid, ::getpid());

  // The scan never lists this run's own copies; discarding twice is quiet.
  EXPECT_TRUE(recovery::leftovers().empty());
  recovery::discard(target);
  recovery::discard(target);
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(RecoveryFolder, LeftoversOfAMissingFolderAreNoneAndCreateNothing) {
  EXPECT_TRUE(recovery::leftovers().empty());
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(RecoveryFolder, LeftoversListTheOwnIdOfAnotherRunAndKeepEqualTimesInNoteOrder) {
  const auto note = [](std::int64_t pid) {
    return json{{"name", "n"}, {"saved", "2025-03-10T09:00:00"}, {"pid", pid}}.dump();
  };
  // The pid is that of this living process, but the stem is not this session's, as when the system
  // reuses an id; such copies must still be listed. The second is planted first so that creation
  // order can't pass for note order.
  plant("9_20200101000000_2", note(::getpid()));
  plant("9_20200101000000_1", note(::getpid()));
  const auto copies = recovery::leftovers(at(2025, 3, 12));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].workbook.filename(), "9_20200101000000_1.pelantro.xlsx");
  EXPECT_EQ(copies[1].workbook.filename(), "9_20200101000000_2.pelantro.xlsx");
  // A later now makes the same copies old, but a copy the user was never asked about stays.
  const auto later = at(2025, 3, 24, 9, 0, 1);
  // Here now is 14 days and one second after the saved time. Age alone removes nothing: both
  // copies stay until they are marked as offered.
  ASSERT_EQ(recovery::leftovers(later).size(), 2u);
  recovery::mark_offered(copies[0]);
  const auto marked = recovery::read(copies[0].note());
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->offered);
  // Marking must keep the saved time, or the copy's age would start again.
  EXPECT_EQ(marked->saved, copies[0].saved);
  EXPECT_EQ(marked->name, "n");
  // The listing itself deletes a copy that is both old and offered, workbook and note together,
  // and leaves the unoffered one.
  const auto left = recovery::leftovers(later);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], copies[1]);
  EXPECT_FALSE(fs::exists(copies[0].workbook));
  EXPECT_FALSE(fs::exists(copies[0].note()));
  recovery::mark_offered(copies[1]);
  EXPECT_TRUE(recovery::leftovers(later).empty());
  EXPECT_TRUE(fs::is_empty(folder()));
}

// A program killed from a launcher that has not collected it yet still answers kill(): its copy is
// offered all the same.
TEST_F(RecoveryFolder, LeftoversListTheCopyOfAKilledRunBeforeItsParentCollectsIt) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  plant("9_20200101000000_1", json{{"name", "n"}, {"saved", "2025-03-10T09:00:00"}, {"pid", child}}.dump());
  EXPECT_TRUE(recovery::leftovers(at(2025, 3, 12)).empty()) << "the copy of a run that goes on is its own";
  ::kill(child, SIGKILL);
  siginfo_t ended{};
  // Waits until the child has really died, but WNOWAIT leaves it uncollected, so its pid still
  // exists when leftovers runs. Without the wait the child might still be running; with a plain
  // waitpid the state under test would be gone.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT), 0);
  const auto copies = recovery::leftovers(at(2025, 3, 12));
  ::waitpid(child, nullptr, 0);
  // Checked after the child is collected, so a failed assertion leaves no zombie behind.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].pid, child);
}

TEST_F(RecoveryFolder, ASourceChangedAfterTheCopyIsToldToTheSecond) {
  const fs::path source = tmp / "plan.pelantro.xlsx";
  test_support::write_file(source, "wb");
  const auto note = plant("9_20200101000000_1", json{{"name", "plan.pelantro.xlsx"}, {"source", source.string()},
                                                     {"saved", "2025-03-10T09:00:00.700"}, {"pid", 1}}
                                                    .dump());
  const auto copy = recovery::read(note);
  ASSERT_TRUE(copy);
  // The source's time as the file system keeps it, for a local time.
  const auto set_mtime = [&](recovery::LocalTime when) {
    // The local time is counted as if it were UTC, so that gmtime_r only splits it into calendar
    // fields; mktime then reads those fields in the machine's zone and gives the true instant.
    const auto local = floor<seconds>(when).time_since_epoch().count();
    std::tm tm{};
    const std::time_t as_utc = static_cast<std::time_t>(local);
    ::gmtime_r(&as_utc, &tm);
    // Lets mktime work out whether summer time applies; a fixed value could shift the result by an
    // hour.
    tm.tm_isdst = -1;
    const auto sys = system_clock::from_time_t(::mktime(&tm));
    fs::last_write_time(source, file_clock::from_sys(sys));
  };
  // The copy was saved at 09:00:00.700. A source time of 09:00:00 is no change, while 09:00:01 is
  // one, though only 300 milliseconds later.
  struct Case { recovery::LocalTime mtime; bool changed; };
  for (const Case c : {Case{at(2025, 3, 10, 8, 59, 59), false}, Case{at(2025, 3, 10, 9, 0, 0), false},
                       Case{at(2025, 3, 10, 9, 0, 1), true}, Case{at(2025, 3, 11), true}}) {
    set_mtime(c.mtime);
    EXPECT_EQ(recovery::source_changed(*copy), c.changed) << c.mtime.time_since_epoch().count();
  }
  fs::remove(source);
  EXPECT_FALSE(recovery::source_changed(*copy)) << "a source that is gone changed nothing";
  auto unsourced = *copy;
  unsourced.source.reset();
  EXPECT_FALSE(recovery::source_changed(unsourced));
}

}  // namespace recovery_test
