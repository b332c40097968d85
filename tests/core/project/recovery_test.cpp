#include "core/project/recovery.hpp"

#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/samples/sample_data.hpp"
#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace recovery = core::recovery;
using namespace std::chrono;
using nlohmann::json;

struct RecoveryFolder : ::testing::Test {
  test_support::TempDir tmp;
  test_support::ScopedEnv appdata{"APPDATA", tmp.path().string()};
  test_support::ScopedEnv over{"PELANTRO_DATA_DIR", std::nullopt};
  fs::path folder() const { return tmp.path() / "Pelantro" / "recovery"; }

  fs::path plant(const std::string& stem, const std::string& note, bool workbook = true) {
    fs::create_directories(folder());
    test_support::write_file(folder() / (stem + ".pelantro.json"), note);
    if (workbook) test_support::write_file(folder() / (stem + ".pelantro.xlsx"), "wb");
    return folder() / (stem + ".pelantro.json");
  }
};

recovery::LocalTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
  return recovery::LocalTime{local_days{year{y} / mo / d}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                             microseconds{us}};
}

TEST(Recovery, SessionIsTheProcessIdAndALocalTimeStamp) {
  const std::string& session = recovery::session();
  EXPECT_TRUE(std::regex_match(session, std::regex(std::to_string(::getpid()) + "_[0-9]{14}"))) << session;
  EXPECT_EQ(&session, &recovery::session());
}

TEST(Recovery, ParseTimeAcceptsDatesAndLocalTimesOnly) {
  struct Case {
    const char* text;
    std::optional<recovery::LocalTime> expected;
  };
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
  EXPECT_FALSE(recovery::read(plant("3_20250301093015_1", good, false))) << "no workbook beside it";
  EXPECT_FALSE(recovery::read(plant("4_20250301093015_1", "\xEF\xBB\xBF" + good)));
  EXPECT_FALSE(recovery::read(plant("5_20250301093015_1", "[" + good + "]")));
  EXPECT_FALSE(recovery::read(plant("6_20250301093015_1", R"({"name": "\xff", "saved": "2025-03-01", "pid": 1})")));
  EXPECT_FALSE(recovery::read(folder() / "missing.pelantro.json"));
}

TEST_F(RecoveryFolder, WriteGoesOnlyToTheRecoveryFolderAndReplacesTheEarlierCopy) {
  const core::SchoolData data = core::sample_data::s1("en");
  EXPECT_THROW(recovery::write(tmp / "Plan.pelantro.xlsx", data, "en", "Plan", std::nullopt, std::nullopt),
               std::invalid_argument);
  EXPECT_THROW(recovery::write(folder() / "sub" / "x.pelantro.xlsx", data, "en", "Plan", std::nullopt, std::nullopt),
               std::invalid_argument);
  EXPECT_THROW(recovery::write(folder() / ".." / "x.pelantro.xlsx", data, "en", "Plan", std::nullopt, std::nullopt),
               std::invalid_argument);
  EXPECT_FALSE(fs::exists(folder()));

  const fs::path target = recovery::target(3);
  EXPECT_EQ(target, folder() / (recovery::session() + "_3.pelantro.xlsx"));
  recovery::write(target, data, "en", "first", std::nullopt, std::nullopt);
  recovery::write(target, data, "es", "second", fs::path("/x/Plan.pelantro.xlsx"), std::string("basic"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{recovery::session() + "_3.pelantro.json",
                                             recovery::session() + "_3.pelantro.xlsx"}));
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
  plant("9_20200101000000_2", note(::getpid()));
  plant("9_20200101000000_1", note(::getpid()));
  const auto copies = recovery::leftovers(at(2025, 3, 12));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].workbook.filename(), "9_20200101000000_1.pelantro.xlsx");
  EXPECT_EQ(copies[1].workbook.filename(), "9_20200101000000_2.pelantro.xlsx");
  // A later now makes the same copies old.
  EXPECT_TRUE(recovery::leftovers(at(2025, 3, 24, 9, 0, 1)).empty());
  EXPECT_TRUE(fs::is_empty(folder()));
}

}  // namespace
