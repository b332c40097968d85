// The developer tool's settings subcommand, end to end.
#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace dev_settings_test {

namespace fs = std::filesystem;

TEST(DevSettings, UpdateWritesPythonsFormAndGetAppliesTheValidators) {
  test_support::TempDir tmp;
  // Clearing PELANTRO_DATA_DIR lets APPDATA decide the folder; a value inherited from the caller's
  // environment could send config.json elsewhere.
  test_support::ScopedEnv appdata("APPDATA", tmp.path().string()), over("PELANTRO_DATA_DIR", std::nullopt);
  const auto up = test_support::run_dev(
      {"settings", "update", R"({"recent_files":["/tmp/Ünï.xlsx"],"solver_timeout_s":5})"});
  ASSERT_EQ(up.status, 0) << up.err;
  const fs::path file = tmp / "Pelantro" / "config.json";
  const std::string written = test_support::read_file(file);
  // Python parses the text and dumps it again with an indent of 2 and unescaped letters. Only an
  // identical string passes, so spacing, key order and the lack of a final line feed all count.
  const auto py = test_support::run_python(
      "import json,sys\n"
      "t = open(sys.argv[1], encoding='utf-8').read()\n"
      "sys.stdout.write('same' if json.dumps(json.loads(t), indent=2, ensure_ascii=False) == t else 'differs')",
      {file.string()});
  EXPECT_EQ(py.out, "same") << written << py.err;
  EXPECT_NE(written.find("Ünï"), std::string::npos);
  for (const auto& e : fs::directory_iterator(tmp / "Pelantro"))
    EXPECT_EQ(e.path().filename(), "config.json") << "left behind: " << e.path();

  const auto get = test_support::run_dev({"settings", "get", "solver_timeout_s"});
  EXPECT_EQ(get.status, 0) << get.err;
  // The update above accepted 5, yet reading the key back prints 120.
  EXPECT_EQ(get.out, "120\n");
}

TEST(DevSettings, CorruptFilesAreSetAsideAndUnknownKeysFail) {
  test_support::TempDir tmp;
  test_support::ScopedEnv appdata("APPDATA", tmp.path().string()), over("PELANTRO_DATA_DIR", std::nullopt);
  fs::create_directories(tmp / "Pelantro");
  // The first content is valid JSON but no object; the second is a good object behind a UTF-8 byte
  // order mark. Both count as corrupt, so the stored "es" is ignored. On the second pass
  // config.json.corrupt already exists, and the absence of config.json is the telling check.
  for (const std::string& bytes : {std::string("[]"), std::string("\xEF\xBB\xBF{\"language\": \"es\"}")}) {
    test_support::write_file(tmp / "Pelantro" / "config.json", bytes);
    const auto get = test_support::run_dev({"settings", "get", "language"});
    EXPECT_EQ(get.out, "\"en\"\n");
    EXPECT_TRUE(fs::exists(tmp / "Pelantro" / "config.json.corrupt"));
    EXPECT_FALSE(fs::exists(tmp / "Pelantro" / "config.json"));
  }
  const auto bad = test_support::run_dev({"settings", "get", "colour"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("Unknown config key: colour"), std::string::npos) << bad.err;
}

}  // namespace dev_settings_test
