/*
 * Drives core::app_config against a real config.json in a temporary folder: a test puts raw bytes
 * on disk, calls get, get_many or update, then checks the value returned or the bytes left behind.
 * Reading and writing follow different rules. Reads judge each member on its own and fall back to
 * its default, while update merges into the stored object and accepts values a later read will
 * reject. The tests also pin what happens to the file itself when it is missing, unparsable,
 * unreadable or cannot be written.
 */
#include "core/project/app_config.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace app_config_test {

namespace fs = std::filesystem;
using core::app_config::Value;
using test_support::read_file;
using test_support::write_file;

class AppConfig : public testing::Test {
 protected:
  // Must stay the first member: the initialisers below call tmp.path(), and members are built in
  // declaration order.
  test_support::TempDir tmp;
  test_support::ScopedEnv appdata{"APPDATA", tmp.path().string()};
  // Given no value because dir below assumes the folder is derived from APPDATA.
  test_support::ScopedEnv override_dir{"PELANTRO_DATA_DIR", std::nullopt};
  fs::path dir = tmp.path() / "Pelantro";
  fs::path file = dir / "config.json";
  fs::path corrupt = dir / "config.json.corrupt";

  void store(const std::string& bytes) {
    fs::create_directories(dir);
    write_file(file, bytes);
  }
  // Needs dir to exist, since directory_iterator throws on a missing folder; call it after store()
  // or after a call that creates the folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".tmp") out.push_back(e.path().filename().string());
    return out;
  }
  // Python's own rendering of the file's content, for a byte-for-byte comparison.
  std::string python_form() const {
    // The script writes encoded bytes to sys.stdout.buffer, so neither the console encoding nor
    // newline translation can alter what is compared.
    auto r = test_support::run_python(
        "import json,sys\n"
        "sys.stdout.buffer.write(json.dumps(json.loads(open(sys.argv[1], encoding='utf-8').read()),"
        " indent=2, ensure_ascii=False).encode('utf-8'))",
        {file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

TEST_F(AppConfig, NoFileGivesDefaultsAndCreatesOnlyTheFolder) {
  EXPECT_EQ(core::app_config::get("language"), "en");
  EXPECT_EQ(core::app_config::get("recent_files"), Value::array());
  EXPECT_EQ(core::app_config::get("solver_timeout_s"), 120);
  // Even a plain get creates the folder, but it must not write the defaults out as a file.
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(core::app_config::defaults().size(), 18u);
}

TEST_F(AppConfig, StoredValuesAreHandedOutOnlyWhenTheyPassTheirTest) {
  // Both columns are JSON text. stored is spliced as it stands into the file, so a string carries
  // its own escaped quotes; expected is parsed first, so its spacing does not matter.
  struct Case { const char* key; const char* stored; const char* expected; };
  // Limits are inclusive: 10 and 3600 come back as stored, 9 and 3601 give 120. Containers are
  // judged whole, so the single 1 in ["a", 1] discards the entire list. window_monitor takes
  // either no numbers or exactly four integers, and a pattern made only of blanks, the no-break
  // space included, counts as empty.
  const Case cases[] = {
      {"solver_timeout_s", "10", "10"},
      {"solver_timeout_s", "3600", "3600"},
      {"solver_timeout_s", "9", "120"},
      {"solver_timeout_s", "3601", "120"},
      {"solver_timeout_s", "120.0", "120"},
      {"solver_timeout_s", "true", "120"},
      {"solver_timeout_s", "18446744073709551615", "120"},
      {"window_monitor", "[-1920, 0, 0, 1080]", "[-1920, 0, 0, 1080]"},
      {"window_monitor", "[]", "[]"},
      {"window_monitor", "[1, 2, 3]", "[]"},
      {"window_monitor", "[1, 2, 3, 4, 5]", "[]"},
      {"window_monitor", "[1, 2, 3, 4.5]", "[]"},
      {"window_monitor", "[1, 2, 3, true]", "[]"},
      {"export_color", "1", "true"},
      {"export_color", "false", "false"},
      {"export_grayscale", "\"yes\"", "false"},
      {"export_pattern", "\" \\u00a0\\t\"", "\"{type}_{entity}_{year}\""},
      {"export_pattern", "\"{entity}\"", "\"{entity}\""},
      {"language", "\"\"", "\"en\""},
      {"language", "\"es\"", "\"es\""},
      {"recent_files", "[\"a\", 1]", "[]"},
      {"recent_files", "[\"a\", \"b\"]", "[\"a\", \"b\"]"},
      {"solver_mode", "\"Fast\"", "\"normal\""},
      {"solver_mode", "\"exhaustive\"", "\"exhaustive\""},
      {"export_paper", "\"oficio\"", "\"oficio\""},
      {"export_paper", "\"A4\"", "\"\""},
      {"guide_progress", "{\"p\": {\"step\": 2}, \"q\": {}}", "{\"p\": {\"step\": 2}, \"q\": {}}"},
      {"guide_progress", "{\"p\": {}, \"q\": 3}", "{}"},
      {"list_sort", "{\"teachers\": [\"name\", true], \"x\": 5}", "{\"teachers\": [\"name\", true], \"x\": 5}"},
      {"guide_strip", "\"folded\"", "\"folded\""},
      {"guide_strip", "\"closed\"", "\"\""},
      {"subject_palette", "\"gray\"", "\"gray\""},
      {"grid_names", "null", "\"short\""},
  };
  for (const auto& c : cases) {
    // Each round replaces the file within one process, so get has to notice the new content rather
    // than answer from an earlier read.
    store(std::string("{\"") + c.key + "\": " + c.stored + "}");
    EXPECT_EQ(core::app_config::get(c.key), Value::parse(c.expected)) << c.key << " = " << c.stored;
  }
}

TEST_F(AppConfig, OneBadMemberDoesNotAffectTheOthers) {
  store(R"({"language": "", "solver_mode": "fast", "solver_timeout_s": 5})");
  const Value got = core::app_config::get_many({"solver_timeout_s", "language", "solver_mode", "language"});
  // Comparing the dumped text also pins the order: members follow the request, and the repeated
  // "language" appears once, at its first place.
  EXPECT_EQ(got.dump(), R"({"solver_timeout_s":120,"language":"en","solver_mode":"fast"})");
  EXPECT_EQ(core::app_config::get_many({}), Value::object());
}

TEST_F(AppConfig, UnreadableContentIsSetAsideAndDefaultsAreUsed) {
  // The first two entries are valid JSON; they are set aside because the top level is not an
  // object.
  const std::string cases[] = {
      "[]",
      "42",
      "{\"language\": \"es\", ",
      "\xEF\xBB\xBF{\"language\": \"es\"}",  // byte-order mark
      "{\"language\": \"\xE9s\"}",           // not UTF-8
      "",
  };
  for (const auto& bytes : cases) {
    store(bytes);
    EXPECT_EQ(core::app_config::get("language"), "en") << testing::PrintToString(bytes);
    EXPECT_FALSE(fs::exists(file)) << testing::PrintToString(bytes);
    ASSERT_TRUE(fs::exists(corrupt)) << testing::PrintToString(bytes);
    EXPECT_EQ(read_file(corrupt), bytes) << "a second unreadable file replaces the first";
  }
  // The next update writes only what it brings.
  core::app_config::update({{"solver_mode", "fast"}});
  // The last round left no config.json, so the merge starts from an empty object: no defaults are
  // written and nothing returns from the .corrupt file.
  EXPECT_EQ(read_file(file), "{\n  \"solver_mode\": \"fast\"\n}");
}

TEST_F(AppConfig, AFileThatCannotBeReadStaysAndUpdateRefusesToReplaceIt) {
  // A folder where the file should be: opening works, reading fails, like an I/O error would.
  fs::create_directories(file / "inner");
  EXPECT_EQ(core::app_config::get("solver_mode"), "normal");
  EXPECT_EQ(core::app_config::get_many({"language"})["language"], "en");
  EXPECT_FALSE(fs::exists(corrupt));
  // Reads may fall back to defaults here, but an update that did so would replace members it never
  // managed to read.
  EXPECT_THROW(core::app_config::update({{"language", "es"}}), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(file / "inner"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AppConfig, UpdateMergesKeepsForeignMembersAndWritesPythonsJsonForm) {
  // The values are ones JSON writers tend to render differently: 1.0 keeps its fraction, 1e-05 its
  // two-digit exponent, and U+007F and U+2028 come out raw because Python escapes only quotes,
  // backslashes and characters below U+0020.
  store("{\"zeta\": {\"n\": [1.0, 1e-05, 1e16, -0.0, 18446744073709551615, {}, []]},\n"
        " \"language\": \"es\", \"note\": \"tab\\t q\\\" \\\\ \\u0001 \\u007f \\u2028 ñ 😀\"}");
  core::app_config::update({{"solver_mode", "fast"}, {"language", "pt"}, {"recent_files", Value::array({"/tmp/Ünï.xlsx"})}});
  const std::string written = read_file(file);
  EXPECT_EQ(written, python_form());
  const Value back = Value::parse(written);
  std::vector<std::string> order;
  for (auto it = back.begin(); it != back.end(); ++it) order.push_back(it.key());
  // "language" is replaced where it stood, while new keys go to the end in the order of the
  // update.
  EXPECT_EQ(order, (std::vector<std::string>{"zeta", "language", "note", "solver_mode", "recent_files"}));
  EXPECT_NE(written.find("/tmp/Ünï.xlsx"), std::string::npos) << "non-ASCII is written raw";
  EXPECT_EQ(core::app_config::get("recent_files"), Value::array({"/tmp/Ünï.xlsx"}));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AppConfig, UpdateStoresInvalidValuesWhichThenReadAsDefaults) {
  core::app_config::update({{"solver_timeout_s", 5}});
  EXPECT_EQ(read_file(file), "{\n  \"solver_timeout_s\": 5\n}");
  EXPECT_EQ(core::app_config::get("solver_timeout_s"), 120);
  core::app_config::update(Value::object());
  EXPECT_EQ(read_file(file), "{\n  \"solver_timeout_s\": 5\n}");
  fs::remove(file);
  // An empty update is still a write: with no file present it creates one holding an empty object.
  core::app_config::update(Value::object());
  EXPECT_EQ(read_file(file), "{}");
}

TEST_F(AppConfig, UnknownKeysFailBeforeAnythingIsTouched) {
  try {
    core::app_config::get("colour");
    FAIL() << "no error";
  } catch (const core::app_config::KeyError& e) {
    EXPECT_STREQ(e.what(), "Unknown config key: colour");
  }
  try {
    core::app_config::get_many({"language", "colour"});
    FAIL() << "no error";
  } catch (const core::app_config::KeyError& e) {
    // get_many reports the bare key, whereas get and update put "Unknown config key: " before it.
    EXPECT_STREQ(e.what(), "colour");
  }
  store("{\"language\": \"es\"}");
  try {
    core::app_config::update({{"language", "fr"}, {"zz", 1}, {"colour", 2}});
    FAIL() << "no error";
  } catch (const core::app_config::KeyError& e) {
    // The first unknown key in the update's order is named. The valid "language" before it must
    // not reach the disk either, so all keys are checked before writing.
    EXPECT_STREQ(e.what(), "Unknown config key: zz");
  }
  EXPECT_EQ(read_file(file), "{\"language\": \"es\"}");
}

TEST_F(AppConfig, AFailedWriteLeavesThePreviousFileAndNoTemporaryFile) {
  store("{\"language\": \"es\"}");
  // A file-size limit makes the write fail with EFBIG, as a full disk would with ENOSPC.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Exceeding the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write return an error instead. It has to be in place before the limit drops.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowering only the soft limit lets an unprivileged process raise it again. The 500-character
  // value cannot fit in 64 bytes.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    core::app_config::update({{"export_folder", std::string(500, 'x')}});
  } catch (const fs::filesystem_error&) {
    threw = true;
  }
  // Restored before the expectations run, because the limit covers the whole process, including
  // test output redirected to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(read_file(file), "{\"language\": \"es\"}");
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace app_config_test
