// The developer tool's file-lifecycle subcommands (names, recent, backups, recovery,
// process-running), end to end, checked against independent readers.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/project/recovery.hpp"
#include "tests/support/support.hpp"

namespace lifecycle_test {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::read_file;
using test_support::run_dev;
using test_support::run_python;
using test_support::write_file;

// A nonzero exit only records a failure with the tool's error text. Parsing still runs, and output
// that is not JSON throws, which ends the calling test.
json parse(const test_support::RunResult& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

// Hidden names count too, since directory_iterator skips only "." and "..". A forgotten temporary
// file therefore breaks the exact set comparisons below. Subfolders are not entered.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Sets the file's modification time with touch -d, as another program would leave it.
void touch(const fs::path& file, const std::string& when) {
  // touch reads a time without a zone as local time. A failed assertion leaves only this helper,
  // and the calling test goes on.
  const auto r = test_support::run({"touch", "-d", when, file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
}

// tmp has to stay the first member: members are initialised in declaration order, and appdata
// reads its path. The folder data() names is not created here, so a test that plants files there
// creates it first.
struct DataDir {
  test_support::TempDir tmp;
  test_support::ScopedEnv appdata{"APPDATA", tmp.path().string()};
  test_support::ScopedEnv over{"PELANTRO_DATA_DIR", std::nullopt};
  fs::path data() const { return tmp.path() / "Pelantro"; }
};

TEST(DevNames, StemPrintsThePartsTable) {
  // Endings are matched without regard to case and removed repeatedly, so
  // "Plan.pelantro-base.pelantro.xlsx" shrinks to "Plan". Removal stops before a name would become
  // empty: ".pelantro.xlsx" loses ".xlsx" but keeps ".pelantro". An unknown last ending such as
  // ".bak" protects everything before it.
  const std::vector<std::pair<std::string, std::string>> table{
      {"Plan 2025.pelantro.xlsx", "Plan 2025"},
      {"Plan.PELANTRO.XLSX", "Plan"},
      {"Lists.pelantro-base.xlsx", "Lists"},
      {"Plan.xlsx.xlsx", "Plan"},
      {"Plan.xlsx.pelantro", "Plan"},
      {"Plan.pelantro-base.pelantro.xlsx", "Plan"},
      {"Plan.pelantro", "Plan"},
      {"Planpelantro.xlsx", "Planpelantro"},
      {"Plan.csv", "Plan.csv"},
      {"Plan.pelantro.xlsx.bak", "Plan.pelantro.xlsx.bak"},
      {".xlsx", ".xlsx"},
      {".pelantro.xlsx", ".pelantro"},
      {"", ""},
  };
  // All names go through one run, so the answers must come back in argument order. The empty name
  // has to produce an entry as well, and the size check guards the indexing that follows.
  std::vector<std::string> args{"names", "stem"};
  for (const auto& [name, stem] : table) args.push_back(name);
  const json out = parse(run_dev(args));
  ASSERT_EQ(out.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(out[i]["name"], table[i].first);
    EXPECT_EQ(out[i]["stem"], table[i].second) << table[i].first;
  }
  // The folder part of a path survives, and a "-base" ending is replaced, not extended. The base
  // name gets its ending in lower case even when the input had capitals.
  const json timetable = parse(run_dev({"names", "timetable", "Lists.pelantro-base.xlsx", "a/b/notes.xlsx"}));
  EXPECT_EQ(timetable[0]["timetable"], "Lists.pelantro.xlsx");
  EXPECT_EQ(timetable[1]["timetable"], "a/b/notes.pelantro.xlsx");
  EXPECT_EQ(parse(run_dev({"names", "base", "Plan.PELANTRO.XLSX"}))[0]["base"], "Plan.pelantro-base.xlsx");
}

TEST(DevRecent, KeepsTenNewestFirstAndOneEntryPerFile) {
  DataDir dir;
  const fs::path books = dir.tmp / "books";
  fs::create_directories(books / "sub");
  std::vector<std::string> paths;
  // Eleven additions against a limit of ten push out exactly one entry, the oldest, w0.
  for (int i = 0; i < 11; ++i) {
    paths.push_back((books / ("w" + std::to_string(i) + ".pelantro.xlsx")).string());
    write_file(paths.back(), "x");
    ASSERT_EQ(run_dev({"recent", "add", paths.back()}).status, 0);
  }
  const fs::path config = dir.data() / "config.json";
  const auto py = run_python("import json,sys; print(json.dumps(json.load(open(sys.argv[1]))['recent_files']))",
                             {config.string()});
  const json stored = json::parse(py.out);
  ASSERT_EQ(stored.size(), 10u) << py.out << py.err;
  // The order is reversed: stored[0] is w10 and stored[9] is w1.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stored[i], paths[10 - i]);

  // Another spelling of a stored file replaces its entry: through ".." and through a linked folder.
  fs::create_directory_symlink(books, dir.tmp / "link");
  // Joining paths with "/" does not normalise them, so the tool receives the ".." as written. The
  // folder "sub" exists so that this spelling resolves on disk.
  const json via_dots = parse(run_dev({"recent", "add", (books / "sub" / ".." / "w5.pelantro.xlsx").string()}));
  EXPECT_EQ(via_dots[0], paths[5]);
  const json via_link = parse(run_dev({"recent", "add", (dir.tmp / "link" / "w7.pelantro.xlsx").string()}));
  // Still ten entries, because w7 moved to the front and was not added a second time. w5, moved
  // just before, is now second.
  EXPECT_EQ(via_link.size(), 10u);
  EXPECT_EQ(via_link[0], paths[7]);
  EXPECT_EQ(via_link[1], paths[5]);

  // A deleted file is not listed but keeps its place.
  fs::remove(paths[5]);
  const json listed = parse(run_dev({"recent", "list"}));
  EXPECT_EQ(listed.size(), 9u);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), paths[5]), 0);
  const json kept = json::parse(read_file(config))["recent_files"];
  EXPECT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept[1], paths[5]);

  // The command prints the list as "list" does, without missing files: ten stored less w7 makes
  // nine, and the deleted w5 is hidden, which leaves eight.
  EXPECT_EQ(parse(run_dev({"recent", "remove", paths[7]})).size(), 8u);
  EXPECT_EQ(json::parse(read_file(config))["recent_files"].size(), 9u);
  EXPECT_TRUE(parse(run_dev({"recent", "clear"})).empty());
  EXPECT_TRUE(json::parse(read_file(config))["recent_files"].empty());
}

TEST(DevRecent, AReadOnlyDataFolderLeavesTheListAsItWas) {
  DataDir dir;
  const fs::path book = dir.tmp / "w.pelantro.xlsx";
  write_file(book, "x");
  ASSERT_EQ(run_dev({"recent", "add", book.string()}).status, 0);
  const fs::path config = dir.data() / "config.json";
  const auto digest = [&] { return test_support::run({"sha256sum", config.string()}).out; };
  const std::string before = digest();

  // Root may write anywhere: run the tool as an unprivileged user then.
  std::vector<std::string> argv{PELANTRO_DEV_PATH, "recent", "add", (dir.tmp / "other.xlsx").string()};
  if (::geteuid() == 0) {
    // The mode set further down grants access to the owner alone, so the data folder must belong
    // to the user the tool runs as. Owning config.json as well means that only the folder's mode
    // stands in the way of an update.
    for (const fs::path& p : {dir.tmp.path(), dir.data(), config})
      ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
    const std::vector<std::string> as_nobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // A TMPDIR inside a folder closed to others (mode 700, say) keeps that user out of the test's own.
    std::vector<std::string> reach = as_nobody;
    // This probe must run before the folder is closed. At this point a failure can only come from
    // the way to the file, not from the mode under test.
    reach.insert(reach.end(), {"test", "-w", config.string()});
    if (test_support::run(reach).status != 0)
      GTEST_SKIP() << "an unprivileged user cannot reach " << dir.tmp.path() << " under this TMPDIR";
    // The prefix goes in front of the tool's path, so setpriv drops the user and groups and then
    // runs the unchanged command.
    argv.insert(argv.begin(), as_nobody.begin(), as_nobody.end());
  }
  // Without write permission on the folder no file can be created, renamed or removed in it, while
  // config.json can still be read. The file itself stays writable, so the digest also covers an
  // overwrite in place.
  fs::permissions(dir.data(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto r = test_support::run(argv);
  // Write access comes back before the checks, because removing config.json later needs it on the
  // folder.
  fs::permissions(dir.data(), fs::perms::owner_all);
  // A list that cannot be saved is a warning on the error stream, and the command still succeeds.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Could not update the recent-workbook list"), std::string::npos) << r.err;
  EXPECT_EQ(digest(), before);
}

TEST(DevBackups, ListsNewestFirstAndLeavesOutWhatIsNoBackup) {
  test_support::TempDir tmp;
  const fs::path folder = tmp / "backups";
  fs::create_directories(folder / "Plan_20250301_101500_7.pelantro.xlsx");  // a folder, not a file
  // Each file holds its own name as content, which gives the size check a known value. The names
  // left out have a month 13, no time stamp, two counters or a foreign ending; the ending in
  // capitals is accepted.
  for (const char* name : {"Plan_20250301_101500_9.pelantro.xlsx", "Plan_20250301_101500_2.pelantro.xlsx",
                           "Plan_20250301_101500_10.pelantro.xlsx", "Plan_20250301_101500.pelantro.xlsx",
                           "Alpha_20250301_101500.pelantro.xlsx", "Plan_20250228_235959.PELANTRO.XLSX",
                           "Plan_20251301_101500.pelantro.xlsx", "notes.txt", "Plan.pelantro.xlsx",
                           "Plan_20250301_101500_2_3.pelantro.xlsx"})
    write_file(folder / name, name);
  const json all = parse(run_dev({"backups", "list", "--folder", folder.string()}));
  std::vector<std::string> order;
  for (const auto& b : all) order.push_back(fs::path(b["path"].get<std::string>()).filename().string());
  // Entries with the same time stamp follow in descending text order, not by counter value: "_9"
  // comes before "_2", and "_2" before "_10". The name without a counter follows these because "."
  // sorts below "_".
  EXPECT_EQ(order, (std::vector<std::string>{
                       "Plan_20250301_101500_9.pelantro.xlsx", "Plan_20250301_101500_2.pelantro.xlsx",
                       "Plan_20250301_101500_10.pelantro.xlsx", "Plan_20250301_101500.pelantro.xlsx",
                       "Alpha_20250301_101500.pelantro.xlsx", "Plan_20250228_235959.PELANTRO.XLSX"}));
  EXPECT_EQ(all[0]["workbook"], "Plan");
  EXPECT_EQ(all[0]["when"], "2025-03-01T10:15:00");
  EXPECT_EQ(all[0]["size"], std::string("Plan_20250301_101500_9.pelantro.xlsx").size());
  // The workbook filter ignores case, so "alpha" finds "Alpha". A folder that does not exist gives
  // an empty list and exit status 0, not an error.
  EXPECT_EQ(parse(run_dev({"backups", "list", "--folder", folder.string(), "--workbook", "alpha"})).size(), 1u);
  EXPECT_TRUE(parse(run_dev({"backups", "list", "--folder", (tmp / "none").string()})).empty());
}

TEST(DevBackups, RestoreRefusesTheBackupsFolderAndCopiesEverythingElse) {
  test_support::TempDir tmp;
  const fs::path folder = tmp / "backups";
  const fs::path backup = folder / "Plan_20250301_101500.pelantro.xlsx";
  fs::create_directories(folder);
  write_file(backup, "old plan");
  // A read-only mode and an old date are values a fresh copy would hardly get by itself, so the
  // comparison further down shows that restoring carries both over.
  fs::permissions(backup, fs::perms::owner_read | fs::perms::group_read);
  touch(backup, "2024-05-06 07:08:09");
  fs::create_directory_symlink(folder, tmp / "alias");
  // The targets reach the backups folder directly, through subfolders that do not exist yet,
  // through a link, and through ".." after a missing folder "x". Comparing the text of the paths
  // alone would let the link pass.
  for (const fs::path& target : {backup, folder / "Plan.pelantro.xlsx", folder / "deep" / "er" / "Plan.pelantro.xlsx",
                                 tmp / "alias" / "Plan.pelantro.xlsx", folder / "x" / ".." / "y.xlsx"}) {
    const auto r = run_dev({"backups", "restore", backup.string(), target.string(), "--folder", folder.string()});
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_NE(r.err.find("\"backups.inside_folder\""), std::string::npos) << r.err;
  }
  // The refusal must come before any work on disk: neither "deep" nor a temporary file may appear.
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"Plan_20250301_101500.pelantro.xlsx"}));

  const fs::path target = tmp / "new" / "nested" / "Plan.pelantro.xlsx";
  const json out = parse(run_dev({"backups", "restore", backup.string(), target.string(), "--folder", folder.string()}));
  EXPECT_EQ(out["restored"], target.string());
  EXPECT_EQ(test_support::run({"cmp", backup.string(), target.string()}).status, 0);
  // Prints the modification time in whole seconds and the permission bits in octal.
  const auto stat_of = [](const fs::path& p) { return test_support::run({"stat", "-c", "%Y %a", p.string()}).out; };
  EXPECT_EQ(stat_of(target), stat_of(backup));
  EXPECT_EQ(names_in(target.parent_path()), (std::set<std::string>{"Plan.pelantro.xlsx"}));

  // A file already at the target is replaced; a backup deleted after listing is reported missing.
  fs::permissions(target, fs::perms::owner_all);
  write_file(target, "newer work that is given up");
  EXPECT_EQ(run_dev({"backups", "restore", backup.string(), target.string(), "--folder", folder.string()}).status, 0);
  EXPECT_EQ(read_file(target), "old plan");
  const auto missing = run_dev({"backups", "restore", (folder / "Gone_20250301_101500.pelantro.xlsx").string(),
                                target.string(), "--folder", folder.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(R"("file":"Gone_20250301_101500.pelantro.xlsx")"), std::string::npos) << missing.err;
}

TEST(DevRecovery, WriteMakesTheCopyAndItsNoteInPythonsForm) {
  DataDir dir;
  const fs::path wb = dir.tmp / "Plan.pelantro.xlsx";
  ASSERT_EQ(run_dev({"template", wb.string()}).status, 0);
  const json out = parse(run_dev({"recovery", "write", wb.string(), "--number", "2", "--name", "Horário.pelantro.xlsx",
                                  "--source", wb.string()}));
  const fs::path folder = dir.data() / "recovery";
  const std::set<std::string> files = names_in(folder);
  ASSERT_EQ(files.size(), 2u);
  // The last number is the one passed with --number. Together with the count of two, the pattern
  // rules out temporary files left in the folder.
  const std::regex pattern(R"(^[0-9]+_[0-9]{14}_2\.pelantro\.(xlsx|json)$)");
  for (const auto& name : files) EXPECT_TRUE(std::regex_match(name, pattern)) << name;
  EXPECT_EQ(fs::path(out["workbook"].get<std::string>()).parent_path(), folder);

  const std::string note = out["note"];
  // Python writes the parsed note again and compares the whole text, so key order, indentation,
  // unescaped accents and the missing final newline all count. If openpyxl cannot open the copy,
  // the script ends before printing and the comparison fails.
  const auto py = run_python(
      "import json,sys\n"
      "t = open(sys.argv[1], encoding='utf-8').read()\n"
      "o = json.loads(t)\n"
      "ok = json.dumps(o, indent=1, ensure_ascii=False) == t and list(o) == ['name','source','demo','saved','pid']\n"
      "import openpyxl\n"
      "openpyxl.load_workbook(sys.argv[2])\n"
      "print('same' if ok else 'differs', o['name'], o['demo'], type(o['pid']).__name__)",
      {note, out["workbook"].get<std::string>()});
  EXPECT_EQ(py.out, "same Horário.pelantro.xlsx None int\n") << read_file(note) << py.err;

  // The copy belongs to the run that wrote it and has ended, so a later scan lists it.
  const json left = parse(run_dev({"recovery", "leftovers"}));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["name"], "Horário.pelantro.xlsx");
  EXPECT_EQ(left[0]["source"], wb.string());
}

// Writes a note as another program run would have left it, with a workbook beside it.
void plant(const fs::path& folder, const std::string& stem, const json& note, bool workbook = true) {
  // A note given as a JSON string is written as raw text, which allows cut-off JSON. Any other
  // value is serialised.
  write_file(folder / (stem + ".pelantro.json"), note.is_string() ? note.get<std::string>() : note.dump());
  if (workbook) write_file(folder / (stem + ".pelantro.xlsx"), "wb");
}

TEST(DevRecovery, LeftoversListsEndedRunsAndPrunesWhatIsOldOrBroken) {
  DataDir dir;
  const fs::path folder = dir.data() / "recovery";
  fs::create_directories(folder);

  // The sleeping child supplies the id of a running process other than the tool. It has to outlive
  // the scan and is killed afterwards. If sleep cannot start, _exit keeps the child from running
  // the rest of the test.
  const pid_t live = [] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("sleep", "sleep", "30", nullptr);
      ::_exit(127);
    }
    return pid;
  }();
  // The child must be waited for: until then it remains as a zombie whose id still counts as
  // existing.
  const pid_t dead = [] {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }();
  const auto note = [](const std::string& saved, std::int64_t pid, const json& demo = nullptr) {
    return json{{"name", "Plan.pelantro.xlsx"}, {"source", nullptr}, {"demo", demo}, {"saved", saved}, {"pid", pid}};
  };
  // Passed as --now, so the ages below are measured against this fixed time and not the clock.
  const std::string now = "2025-03-15T12:00:00";
  plant(folder, "11_20250301100000_1", note("2025-03-10T09:00:00", dead));
  plant(folder, "12_20250301100000_1", note("2025-03-10T09:00:00", live));
  plant(folder, "13_20250301100000_1", note("2025-03-01T12:00:00", dead));  // exactly 14 days
  // Its process is still running, yet the pair is removed: once offered, a copy past 14 days goes
  // whatever its process does. Number 24 is 42 days old but stays, because it was never offered.
  auto offered = note("2025-03-01T11:59:59", live);  // one second more, and offered once
  offered["offered"] = true;
  plant(folder, "14_20250301100000_1", offered);
  plant(folder, "24_20250301100000_1", note("2025-02-01T12:00:00", dead));  // far older, never offered
  plant(folder, "15_20250301100000_1", note("2025-03-12T09:00:00", dead, "basic"));
  plant(folder, "16_20250301100000_1", note("2025-03-12T09:00:00", dead, 5));  // unreadable
  plant(folder, "17_20250301100000_1", json("{\"name\": \"cut"));              // unreadable
  plant(folder, "18_20250301100000_1", note("2025-03-12T09:00:00", dead), false);
  // A note that cannot be read is judged by its file time. At 48 hours number 16 goes together
  // with its workbook; at 23 hours number 17 stays on disk but is not listed.
  touch(folder / "16_20250301100000_1.pelantro.json", "2025-03-13 12:00:00");  // two days
  touch(folder / "17_20250301100000_1.pelantro.json", "2025-03-14 13:00:00");  // 23 hours
  touch(folder / "18_20250301100000_1.pelantro.json", "2025-03-13 12:00:00");  // no workbook, two days
  // Temporary files have a limit of about an hour: 59 minutes stays, 61 minutes goes. Workbooks
  // without a note are judged by file time, not by the stamp in the name: number 23's stamp is
  // already 14 days and two hours old, yet it stays.
  for (const auto& [name, when] : std::vector<std::pair<std::string, std::string>>{
           {".19_20250301100000_1.pelantro.tmp.xlsx", "2025-03-15 11:01:00"},
           {".20_20250301100000_1.pelantro.tmp.xlsx", "2025-03-15 10:59:00"},
           {".21_20250301100000_1.pelantro.tmp.json", "2025-03-15 10:59:00"},
           {"22_20250301100000_1.pelantro.xlsx", "2025-02-28 11:59:59"},  // note-less, old
           {"23_20250301100000_1.pelantro.xlsx", "2025-03-01 12:00:00"},  // note-less, exactly 14 days
       }) {
    write_file(folder / name, "x");
    // The time is set after writing, since writing would reset it.
    touch(folder / name, when);
  }

  // The shell leaves a copy under its own id and another run prefix, then becomes the tool: the
  // reader's own id is listed without asking whether that process runs.
  const auto r = test_support::run(
      {"sh", "-c",
       "printf '{\"name\": \"own\", \"saved\": \"2025-03-14T12:00:00\", \"pid\": %s}' $$ "
       "> \"$1/$$_20200101000000_1.pelantro.json\" && printf x > \"$1/$$_20200101000000_1.pelantro.xlsx\" && "
       "exec \"$0\" recovery leftovers --now \"$2\"",
       PELANTRO_DEV_PATH, folder.string(), now});
  const json left = parse(r);
  // exec keeps the process id, so the shell's $$ is also the tool's own id, known here only from
  // the output. The check for an empty list avoids indexing an entry that is not there.
  const std::string own = left.empty() ? "" : std::to_string(left[0]["pid"].get<int>()) + "_20200101000000_1.pelantro.";
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  std::vector<std::string> listed;
  for (const auto& c : left) listed.push_back(fs::path(c["workbook"].get<std::string>()).filename().string());
  // Sorted by the saved time, newest first: 14, 12, 10 and 1 March, then 1 February. Number 12 is
  // absent because its process is running.
  EXPECT_EQ(listed, (std::vector<std::string>{own + "xlsx", "15_20250301100000_1.pelantro.xlsx", "11_20250301100000_1.pelantro.xlsx",
                                              "13_20250301100000_1.pelantro.xlsx", "24_20250301100000_1.pelantro.xlsx"}));
  EXPECT_EQ(left[1]["demo"], "basic");
  // Pairs or single files 14, 16, 18, 20, 21 and 22 are gone. Numbers 12 and 17 show that not
  // being listed does not mean being deleted.
  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{"11_20250301100000_1.pelantro.json", "11_20250301100000_1.pelantro.xlsx",
                                   "12_20250301100000_1.pelantro.json", "12_20250301100000_1.pelantro.xlsx",
                                   "13_20250301100000_1.pelantro.json", "13_20250301100000_1.pelantro.xlsx",
                                   "15_20250301100000_1.pelantro.json", "15_20250301100000_1.pelantro.xlsx",
                                   "17_20250301100000_1.pelantro.json", "17_20250301100000_1.pelantro.xlsx",
                                   ".19_20250301100000_1.pelantro.tmp.xlsx", "23_20250301100000_1.pelantro.xlsx",
                                   "24_20250301100000_1.pelantro.json", "24_20250301100000_1.pelantro.xlsx",
                                   own + "json", own + "xlsx"}));
}

// For kill, 0 and -1 address groups of processes, so a bare existence check with them could
// succeed; the command has to answer false. The last id does not fit in 32 bits and must not be
// cut down to 1215752191, which could be another process's id.
TEST(DevProcessRunning, ZeroIsNotAProcessAndTheCallerIs) {
  EXPECT_EQ(run_dev({"process-running", "0"}).out, "false\n");
  EXPECT_EQ(run_dev({"process-running", "-1"}).out, "false\n");
  EXPECT_EQ(run_dev({"process-running", std::to_string(::getpid())}).out, "true\n");
  EXPECT_EQ(run_dev({"process-running", "99999999999"}).out, "false\n");
}

}  // namespace lifecycle_test
