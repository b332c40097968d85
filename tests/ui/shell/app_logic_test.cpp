// The main window's display-free decisions: tab states, shortcuts, file menu, export lock, closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"
#include "ui/shell/app_logic.hpp"
#include "ui/views/host/navigation.hpp"

namespace app_logic_test {

using namespace ui::app_logic;
namespace nav = ui::views::navigation;

TEST(AppLogicTabs, OnlyDashboardSetupAndHelpStayEnabledWithoutProject) {
  const struct {
    std::string_view tab;
    bool without_project;
  } cases[] = {{nav::DASHBOARD, true}, {nav::SCHOOL_SETUP, true}, {nav::CONSTRAINTS, false},
               {nav::MATRIX, false},   {nav::EXPORT, false},      {nav::HELP, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(tab_enabled(c.tab, false), c.without_project) << c.tab;
    EXPECT_TRUE(tab_enabled(c.tab, true)) << c.tab;
    EXPECT_EQ(is_gated(c.tab), c.tab != nav::DASHBOARD && c.tab != nav::HELP) << c.tab;
  }
  EXPECT_FALSE(nav::is_tab("import_audit"));
  EXPECT_FALSE(is_gated("import_audit"));
  for (const auto& [id, icon] : nav::LEVEL1_TABS) EXPECT_TRUE(nav::tab_colors().count(std::string(id))) << id;
}

const Shortcut* find(std::string_view sequence) {
  const auto& table = shortcuts();
  auto it = std::find_if(table.begin(), table.end(), [&](const Shortcut& s) { return s.sequence == sequence; });
  return it == table.end() ? nullptr : &*it;
}

// Every tab and setup sub-tab is labelled in each shipped language ("nav." / "setup." and its id).
TEST(AppLogicTabs, EveryTabAndSubTabHasItsLabelInEnglishAndSpanish) {
  for (const char* code : {"en", "es"}) {
    const auto texts = core::i18n::flatten(core::i18n::Catalog::parse(
        test_support::read_file(std::filesystem::path(PELANTRO_SOURCE_DIR) / "i18n" / (std::string(code) + ".json"))));
    std::vector<std::string> keys;
    for (const auto& [id, icon] : nav::LEVEL1_TABS) keys.push_back("nav." + std::string(id));
    for (const auto& [id, icon] : nav::SETUP_SUBTABS) keys.push_back("setup." + std::string(id));
    for (const auto& key : keys) {
      const auto* text = texts.find(key);
      EXPECT_TRUE(text && text->is_string() && !text->get<std::string>().empty()) << code << " " << key;
    }
  }
}

TEST(AppLogicShortcuts, TableBindsEachKeyToItsTarget) {
  const struct {
    const char* sequence;
    Command command;
    const char* argument;
    bool add;
  } cases[] = {
      {"<Control-Key-1>", Command::SelectTab, "dashboard", false},
      {"<Control-Key-4>", Command::SelectTab, "matrix", false},
      {"<Control-Key-6>", Command::SelectTab, "help", false},
      {"<Control-O>", Command::Open, "", false},
      {"<Control-s>", Command::Save, "", false},
      {"<Control-F>", Command::HelpSearch, "", true},
      {"<F5>", Command::RunSolver, "", false},
      {"<Shift-F5>", Command::StopSolver, "", false},
      {"<Control-Z>", Command::MatrixKey, "undo", true},  // Ctrl+Shift+Z undoes too
      {"<Control-Y>", Command::MatrixKey, "redo", true},
      {"<Key-L>", Command::MatrixKey, "pin", true},
      {"<Delete>", Command::MatrixKey, "unassign", true},
      {"<Control-t>", Command::MatrixView, "by_teacher", false},
      {"<Control-R>", Command::MatrixView, "by_classroom", false},
  };
  for (const auto& c : cases) {
    const Shortcut* s = find(c.sequence);
    ASSERT_NE(s, nullptr) << c.sequence;
    EXPECT_EQ(s->command, c.command) << c.sequence;
    EXPECT_EQ(s->argument, c.argument) << c.sequence;
    EXPECT_EQ(s->add, c.add) << c.sequence;
  }
  EXPECT_EQ(find("<Control-Key-7>"), nullptr);
  for (const auto& s : shortcuts()) EXPECT_EQ(std::count(shortcuts().begin(), shortcuts().end(), s), 1) << s.sequence;
}

TEST(AppLogicShortcuts, EditKeysGoOnlyToEditingScreens) {
  EXPECT_EQ(edit_key_tab(nav::MATRIX), "matrix");
  EXPECT_EQ(edit_key_tab(nav::CONSTRAINTS), "constraints");
  EXPECT_EQ(edit_key_tab(nav::SCHOOL_SETUP), "school_setup");
  for (auto tab : {nav::DASHBOARD, nav::EXPORT, nav::HELP}) EXPECT_FALSE(edit_key_tab(tab)) << tab;
}

TEST(AppLogicFileMenu, StatesFollowProjectAndRun) {
  const struct {
    bool open, solving, recent;
    const char* expected;  // states of open, recent, new, demo, save, save as, close
  } cases[] = {
      {false, false, true, "NNNNDDD"},  {false, false, false, "NDNNDDD"}, {true, false, true, "NNNNNNN"},
      {true, true, true, "DDDDDDD"},    {false, true, true, "DDDDDDD"},
  };
  for (const auto& c : cases) {
    std::string states;
    std::vector<std::string> keys;
    for (const auto& entry : file_menu(c.open, c.solving, c.recent)) {
      if (entry.kind == MenuKind::Separator) continue;
      states += entry.state == "normal" ? 'N' : 'D';
      keys.push_back(entry.label_key);
    }
    EXPECT_EQ(states, c.expected) << c.open << c.solving << c.recent;
    EXPECT_EQ(keys, (std::vector<std::string>{"file.menu.open", "file.menu.recent", "file.menu.new", "file.menu.demo",
                                              "file.menu.save", "file.save_as", "file.menu.close"}));
  }
  const auto menu = file_menu(true, false, true);
  EXPECT_EQ(menu[0].accelerator, "Ctrl+O");
  EXPECT_EQ(menu[6].accelerator, "Ctrl+S");
  EXPECT_EQ(menu[1].kind, MenuKind::Cascade);
}

TEST(AppLogicFileMenu, ShortNameKeepsTheEndAndCountsCodePoints) {
  const std::string sixty = "/" + std::string(54, 'a') + ".xlsx";
  ASSERT_EQ(sixty.size(), 60u);
  EXPECT_EQ(short_name(sixty), sixty);
  const std::string sixty_one = "/b" + sixty.substr(1);
  const std::string cut = short_name(sixty_one);
  EXPECT_EQ(cut, "\u2026" + sixty_one.substr(2));
  // Accented letters count once each: 60 of them with "ñ" is still whole, and a cut never splits one.
  std::string accented;
  for (int i = 0; i < 60; ++i) accented += "\u00f1";
  EXPECT_EQ(short_name(accented), accented);
  const std::string longer = "x" + accented;
  EXPECT_EQ(short_name(longer), "\u2026" + accented.substr(2));
}

TEST(AppLogicExportLock, LocksOnlyAScheduleWithoutBlocksWhileIdle) {
  EXPECT_TRUE(export_locked(true, false, false));
  EXPECT_FALSE(export_locked(true, false, true));
  EXPECT_FALSE(export_locked(true, true, false));
  EXPECT_FALSE(export_locked(false, false, false));
  EXPECT_EQ(export_lock_action(true, true), ExportLockAction::Lock);
  EXPECT_EQ(export_lock_action(true, false), ExportLockAction::Lock);
  EXPECT_EQ(export_lock_action(false, true), ExportLockAction::Unlock);
  EXPECT_EQ(export_lock_action(false, false), ExportLockAction::None);
}

TEST(AppLogicClose, WaitsForTheRunThenEndsItAfterTheBound) {
  EXPECT_EQ(close_step(false, 0.0), CloseStep::Proceed);
  EXPECT_EQ(close_step(false, 30.0), CloseStep::Proceed);
  EXPECT_EQ(close_step(true, 0.0), CloseStep::StopAndRetry);
  EXPECT_EQ(close_step(true, 9.9), CloseStep::StopAndRetry);
  EXPECT_EQ(close_step(true, 10.0), CloseStep::Shutdown);
}

}  // namespace app_logic_test
