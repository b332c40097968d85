// The settings dialog without a display: reading the time-limit and attempts boxes, the values
// Save stores, the message of a settings file that could not be written, the attempts shown and
// edited on a project, the number and size texts, and the rows of the periods and backups tables.
#include "ui/views/settings/settings_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/i18n/i18n.hpp"
#include "core/solver/solver.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace settings_logic_test {

namespace sm = ui::views::settings_logic;
namespace pj = core::project;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;

TEST(SettingsModel, ReadsTheTimeLimitAndTheAttempts) {
  const std::string twenty_nines(20, '9');
  const std::pair<std::string, std::optional<std::int64_t>> timeouts[] = {
      {"5", 10},          {"4000", 3600},       {" 90 ", 90},           {"-20", 10},         {"+30", 30},
      {"\u0669\u0660", 90}, {twenty_nines, 3600}, {"-" + twenty_nines, 10}, {"\u00A0120\u3000", 120},
      {"", std::nullopt},  {"90.5", std::nullopt}, {"1e3", std::nullopt}, {"word", std::nullopt}, {"+", std::nullopt},
      {"1 0", std::nullopt}};
  for (const auto& [text, value] : timeouts) EXPECT_EQ(sm::parse_timeout(text), value) << "'" << text << "'";

  const std::pair<std::string, std::optional<std::int64_t>> attempts[] = {
      {" 2 ", 2}, {"0", 1}, {"7", 5}, {std::string(21, '9'), 5}, {"000000000000000000004", 4},
      {"-1", 1}, {"+2", 2}, {"2.0", std::nullopt}, {"\u00B2", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, value] : attempts) EXPECT_EQ(sm::parse_attempts(text), value) << "'" << text << "'";
  // One reading of a sign for both boxes: what one reads as a number, the other does too.
  for (const char* text : {"-30", "-1", "+4", "- 3", "−2", "+-1"})
    EXPECT_EQ(sm::parse_timeout(text).has_value(), sm::parse_attempts(text).has_value()) << text;
}

// A settings file that could not be written is told in the catalogue's words, never the system's.
TEST(SettingsModel, AFailedSettingsWriteIsAKeyedMessage) {
  core::i18n::set_language("es");
  const std::filesystem::path file = "/data/Pelantro/config.json";
  const std::system_error full(ENOSPC, std::generic_category(), "No space left on device");
  EXPECT_EQ(sm::store_failed(full, file),
            t("error.write.disk_full", {{"file", "config.json"}, {"folder", "/data/Pelantro"}}));
  const std::filesystem::filesystem_error folder("cannot read the settings file", file,
                                                 std::error_code(EISDIR, std::generic_category()));
  const std::runtime_error other("bad things");
  for (const std::exception* error : {static_cast<const std::exception*>(&folder), static_cast<const std::exception*>(&other)})
    EXPECT_EQ(sm::store_failed(*error, file), t("settings.save_failed", {{"path", file.string()}})) << error->what();
  EXPECT_EQ(sm::store_failed(full, std::nullopt), t("settings.save_failed", {{"path", ""}}));
  EXPECT_EQ(t("settings.save_failed", {{"path", "x"}}).find("settings could not"), std::string::npos) << "in Spanish";
  core::i18n::set_language("en");
}

// The export folder's note names the folder an export really goes to: the desktop's documents
// folder, whatever its name, in the interface language's text.
TEST(SettingsModel, TheExportFolderNoteNamesTheDocumentsFolderOfThisDesktop) {
  TempDir home;
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv xdg("XDG_CONFIG_HOME", (home / "config").string());
  std::filesystem::create_directories(home / "config");
  test_support::write_file(home / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Escritorio/Papeles\"\n");
  const std::string folder = (home / "Escritorio" / "Papeles" / "Pelantro").string();
  const ui::widgets::Measure six_each = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    // Wide enough: the folder whole on a line of its own.
    const std::string hint = sm::export_folder_hint(six_each, 6000);
    EXPECT_NE(hint.find("\n" + folder), std::string::npos) << language << ": " << hint;
    // Narrow: broken after its separators only, no line wider than the room.
    const std::string narrow = sm::export_folder_hint(six_each, 240);
    std::string rejoined;
    for (std::size_t at = narrow.find('\n'); at != std::string::npos;) {
      const std::size_t next = narrow.find('\n', at + 1);
      const std::string line = narrow.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      if (next != std::string::npos) {
        EXPECT_LE(six_each(line), 240) << line;
        EXPECT_TRUE(line.ends_with('/')) << line;
      }
      rejoined += line;
      at = next;
    }
    EXPECT_GT(std::count(narrow.begin(), narrow.end(), '\n'), 1) << narrow;
    if (rejoined.find("\u2026") == std::string::npos) {  // no part of the folder too long for a line
      EXPECT_TRUE(rejoined.starts_with(folder)) << language << ": " << narrow;
    }
    EXPECT_EQ(hint.find("Document"), std::string::npos) << language << ": " << hint;
  }
  core::i18n::set_language("en");
}

TEST(SettingsModel, NumberAndSizeTexts) {
  EXPECT_EQ(sm::group3(50000), "50,000");
  EXPECT_EQ(sm::group3(1500000), "1,500,000");
  EXPECT_EQ(sm::group3(300000), "300,000");
  EXPECT_EQ(sm::group3(999), "999");
  EXPECT_EQ(sm::group3(1000), "1,000");
  // Spanish groups with its own mark: a comma there is a decimal one.
  core::i18n::set_language("es");
  EXPECT_EQ(sm::group3(1500000), "1\u00a0500\u00a0000");
  core::i18n::set_language("en");
  const std::pair<std::uintmax_t, std::int64_t> sizes[] = {{0, 1},    {500, 1},  {1536, 2},
                                                           {2560, 2}, {3584, 4}, {1048576, 1024}};
  for (const auto& [bytes, kb] : sizes) EXPECT_EQ(sm::size_kb(bytes), kb) << bytes;

  core::i18n::reset_for_tests();
  EXPECT_EQ(sm::mode_tooltip("thorough"),
            t("settings.solver.iterations_tip", {{"count", t("format.thousands", {{"value", "1,500,000"}})}}));
  EXPECT_NE(sm::mode_tooltip("fast").find("50,000"), std::string::npos);
  EXPECT_EQ(sm::mode_of("thorough"), "exhaustive");
  EXPECT_EQ(sm::sensitivity_of("exhaustive"), "thorough");
  EXPECT_EQ(sm::sensitivity_of("fast"), "fast");
}

// A number box that shows another value than the one typed says why, with the bound it met; a
// value used as typed (written otherwise too) has no note.
TEST(SettingsModel, ANumberChangedFromWhatWasTypedSaysWhy) {
  core::i18n::set_language("en");
  struct Case { const char* typed; const char* kept; const char* note; };
  const Case timeouts[] = {
      {"5", "120", "5 is below the least allowed: 10 is used."},
      {"-30", "120", "-30 is below the least allowed: 10 is used."},
      {"99999", "120", "99999 is above the most allowed: 3600 is used."},
      {"abc", "120", "\"abc\" is not a whole number: 120 is kept."},
      {"90.5", "300", "\"90.5\" is not a whole number: 300 is kept."},
      {" 300 ", "120", ""}, {"090", "120", ""}, {"10", "120", ""}, {"3600", "120", ""},
  };
  for (const Case& c : timeouts)
    EXPECT_EQ(sm::timeout_note(c.typed, sm::timeout_used(c.typed, c.kept)), c.note) << c.typed;
  const Case attempts[] = {
      {"0", "3", "0 is below the least allowed: 1 is used."},
      {"7", "3", "7 is above the most allowed: 5 is used."},
      {"-1", "3", "-1 is below the least allowed: 1 is used."},
      {"x", "3", "\"x\" is not a whole number: 3 is kept."},
      {"4", "3", ""},
  };
  for (const Case& c : attempts)
    EXPECT_EQ(sm::attempts_note(c.typed, sm::attempts_used(c.typed, std::stoll(c.kept))), c.note) << c.typed;
  core::i18n::set_language("es");
  EXPECT_EQ(sm::timeout_note("5", "10"), "5 es menos de lo permitido: se usa 10.");
  core::i18n::set_language("en");
}

TEST(SettingsModel, SaveValuesInOrderAndOnlyAChangedLanguage) {
  auto v = sm::save_values("thorough", "  /tmp/x  ", "4000", std::string("en"), "en");
  EXPECT_EQ(v.dump(), R"({"solver_mode":"exhaustive","export_folder":"/tmp/x","solver_timeout_s":3600})");
  v = sm::save_values("fast", " ", "1.5", std::string("es"), "en");
  EXPECT_EQ(v.dump(), R"({"solver_mode":"fast","export_folder":"","language":"es"})");
  v = sm::save_values("normal", "", "90", std::nullopt, "en");
  EXPECT_FALSE(v.contains("language"));
  EXPECT_EQ(sm::changed_language(std::string("es"), "en"), "es");
  EXPECT_EQ(sm::changed_language(std::string("en"), "en"), std::nullopt);
  EXPECT_EQ(sm::changed_language(std::nullopt, "en"), std::nullopt);
}

class OnProject : public ::testing::Test {
 protected:
  void SetUp() override { core::i18n::reset_for_tests(); }
  void TearDown() override { core::i18n::reset_for_tests(); }
  void open(std::optional<std::int64_t> attempts) {
    project_fixture::Variant v;
    if (attempts)
      v.tweak = [attempts](workbook_fixture::Book& b) { b.setting("solver_attempts", workbook_fixture::I(*attempts)); };
    project.open(project_fixture::write_school(dir.path() / "Plan.pelantro.xlsx", v));
  }

  TempDir dir;
  ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  pj::Project project;
};

TEST_F(OnProject, AttemptsShownAndEdited) {
  EXPECT_EQ(sm::attempts(nullptr), (sm::Attempts{3, false}));
  EXPECT_EQ(sm::attempts(&project), (sm::Attempts{3, false}));  // nothing open
  open(4);
  EXPECT_EQ(sm::attempts(&project), (sm::Attempts{4, true}));
  // The value shown, or a text that does not read, makes no edit.
  for (const char* text : {"4", " 4 ", "", "+4", "two"}) EXPECT_FALSE(sm::attempts_edit(&project, text, 4)) << text;
  // A minus reads as the time limit's does: below the least, so the least.
  EXPECT_EQ(sm::attempts_edit(&project, "-1", 4), sm::attempts_edit(&project, "1", 4));
  const auto edits = sm::attempts_edit(&project, "2", 4);
  ASSERT_TRUE(edits);
  ASSERT_TRUE(project.apply_data_edit(*edits));
  EXPECT_EQ(core::solver::attempts_of(*project.data()), 2);
  EXPECT_TRUE(project.dirty());
  ASSERT_TRUE(project.undo_data());
  EXPECT_EQ(core::solver::attempts_of(*project.data()), 4);

  // During a run the workbook's value is shown, and nothing is edited.
  project.begin_solve();
  EXPECT_EQ(sm::attempts(&project), (sm::Attempts{4, false}));
  EXPECT_FALSE(sm::attempts_edit(&project, "2", 4));
  project.end_solve();
}

TEST_F(OnProject, AStoredValueOutOfRangeIsShownInRangeAndAnUntouchedSaveWritesNothing) {
  open(9);
  const sm::Attempts shown = sm::attempts(&project);
  EXPECT_GE(shown.shown, 1);
  EXPECT_LE(shown.shown, core::MAX_SOLVER_ATTEMPTS);
  EXPECT_FALSE(sm::attempts_edit(&project, std::to_string(shown.shown), shown.shown));
}

TEST_F(OnProject, PeriodRowsAndDays) {
  open(std::nullopt);
  const auto rows = sm::period_rows(*project.data());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::array<std::string, 5>{"1", "Period 1", "08:00", "08:45", t("settings.periods.kind_lesson")}));
  core::SchoolConfig config;
  config.school_days = {"mon", "wed", "fri"};
  const std::string sep = t("settings.periods.day_separator");
  EXPECT_EQ(sm::days_text(config), t("day.mon") + sep + t("day.wed") + sep + t("day.fri"));
  EXPECT_EQ(sm::backups_filter(&project), "Plan");
  EXPECT_EQ(sm::backups_filter(nullptr), std::nullopt);
}

TEST(SettingsModel, BackupRows) {
  core::i18n::reset_for_tests();
  core::backups::Backup b;
  b.path = "/b/Plan_20250301_090530.xlsx";
  b.workbook = "Plan";
  b.when = std::chrono::local_days(std::chrono::year(2025) / 3 / 1) + std::chrono::hours(9) + std::chrono::minutes(5) +
           std::chrono::seconds(30);
  b.size = 1536;
  const auto rows = sm::backup_rows({b});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, b.path);
  EXPECT_EQ(rows[0].cells, (std::array<std::string, 4>{"Plan", "2025-03-01", "09:05", t("settings.backups.backup_kb", {{"size", 2}})}));
}

// The page lists the backups of every workbook, the open one's first, each part newest first.
TEST(SettingsModel, BackupsOfEveryWorkbookWithTheOpenOnesFirst) {
  const auto backup = [](const char* workbook, int hour) {
    core::backups::Backup b;
    b.workbook = workbook;
    b.path = std::string("/b/") + workbook + "_" + std::to_string(hour) + ".xlsx";
    b.when = std::chrono::local_days(std::chrono::year(2025) / 3 / 1) + std::chrono::hours(hour);
    return b;
  };
  const std::vector<core::backups::Backup> listing{backup("Other", 12), backup("plan", 11), backup("Third", 10),
                                                   backup("Plan", 9), backup("Other", 8)};
  const auto order = [](const std::vector<core::backups::Backup>& listed) {
    std::vector<std::string> out;
    for (const auto& b : listed) out.push_back(b.path.filename().string());
    return out;
  };
  const struct {
    std::optional<std::string> open;
    std::vector<std::string> expected;
  } cases[] = {
      {"Plan", {"plan_11.xlsx", "Plan_9.xlsx", "Other_12.xlsx", "Third_10.xlsx", "Other_8.xlsx"}},
      {std::nullopt, {"Other_12.xlsx", "plan_11.xlsx", "Third_10.xlsx", "Plan_9.xlsx", "Other_8.xlsx"}},
      // A workbook never saved has no backups yet: the others' are still listed.
      {"New", {"Other_12.xlsx", "plan_11.xlsx", "Third_10.xlsx", "Plan_9.xlsx", "Other_8.xlsx"}},
  };
  for (const auto& c : cases) EXPECT_EQ(order(sm::backups_listed(listing, c.open)), c.expected) << c.open.value_or("none");
}

}  // namespace settings_logic_test
