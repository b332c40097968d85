// The settings dialog on a display, built without showing it and driven directly: saving the form
// (and the language switched after the dialog is gone), Cancel and Escape, clearing the recent
// files with Save, a settings file that cannot be written, the number boxes, the attempts of a
// saved workbook, the backups listed and restored, the backups folder opened, the periods page;
// then opened from the main window: from the header's chip, with a screenshot of the solver page
// and a mode's tooltip, and a new export folder reaching the Export tab.
#include "ui/views/settings/settings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/project/recent_files.hpp"
#include "core/solver/solver.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/palette.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/export/export.hpp"
#include "ui/views/export/export_view_of.hpp"
#include "ui/views/settings/settings_logic.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tooltip.hpp"

namespace settings_test {

namespace fs = std::filesystem;
namespace tk = ui::tk;
namespace st = ui::views::settings;
namespace sm = ui::views::settings_logic;
using core::i18n::t;
using test_support::ScopedEnv;
using test_support::TempDir;

class SettingsDialogTest : public gui_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    core::i18n::reset_for_tests();
    ui::widgets::message::responder = [this](const std::string&, const std::string& message,
                                             const std::vector<std::string>& answers) -> std::optional<std::string> {
      messages.push_back(message);
      return answers.empty() ? std::nullopt : std::optional<std::string>(answers.front());
    };
  }
  void TearDown() override {
    if (dialog && dialog->widget().exists()) dialog->destroy();
    dialog.reset();
    st::opener = nullptr;
    st::choose_folder = nullptr;
    ui::widgets::message::responder = nullptr;
    core::i18n::reset_for_tests();
    KitTest::TearDown();
  }

  void build(core::project::Project* project = nullptr, st::OpenBackup open = {}, st::EditPeriods edit = {}) {
    dialog = tk::make<st::SettingsDialog>(
        top, [this](const std::string& code) {
          language_calls.push_back(code);
          dialog_gone_at_call.push_back(!dialog->widget().exists());
        },
        project, std::move(open), std::move(edit));
  }
  core::app_config::Value setting(const std::string& key) {
    const auto r = test_support::run_dev({"settings", "get", key});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::ordered_json::parse(r.out);
  }
  // Runs `fn` once a settings dialog is shown; a dialog still open a second later is closed, so
  // that a failing check never leaves the test waiting.
  void when_shown(std::function<void(st::SettingsDialog&)> fn) {
    poll_ = [this, fn] {
      for (const auto& w : gui_test::descendants(in().root(), "Toplevel")) {
        auto shown = in().owner<st::SettingsDialog>(w.path());
        if (!shown || !shown->widget().viewable() || !in().grab_current()) continue;
        fn(*shown);
        const std::weak_ptr<st::SettingsDialog> left = shown;
        in().after(1000, [left] {
          if (auto d = left.lock(); d && d->widget().exists()) {
            ADD_FAILURE() << "the dialog stayed open";
            d->destroy();
          }
        });
        return;
      }
      in().after(50, poll_);
    };
    in().after(50, poll_);
  }
  std::string stored_file() { return fs::exists(config_file()) ? test_support::read_file(config_file()) : ""; }
  fs::path config_file() { return core::app_config::config_path(); }
  fs::path backups_dir() { return dir.path() / "Pelantro" / "backups"; }
  void backup(const std::string& name, std::size_t bytes = 10) {
    fs::create_directories(backups_dir());
    std::ofstream(backups_dir() / name, std::ios::binary) << std::string(bytes, 'x');
  }

  TempDir dir;
  ScopedEnv appdata{"APPDATA", dir.path().string()};
  ScopedEnv data_dir{"PELANTRO_DATA_DIR", std::nullopt};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  std::shared_ptr<st::SettingsDialog> dialog;
  std::vector<std::string> language_calls;
  std::vector<bool> dialog_gone_at_call;
  std::vector<std::string> messages;
  std::function<void()> poll_;
};

TEST_F(SettingsDialogTest, SaveStoresTheFormAndSwitchesALanguageOnlyOnceTheDialogIsGone) {
  build();
  EXPECT_EQ(dialog->page_var.get(), "general");
  // Browse starts in the folder typed; a cancelled choice keeps the text.
  std::vector<std::string> initial;
  std::string answer = "/tmp/chosen";
  st::choose_folder = [&](const tk::Widget&, const std::string&, const std::string& from) {
    initial.push_back(from);
    return answer;
  };
  dialog->export_folder.set("/tmp/typed");
  dialog->browse_export_folder();
  EXPECT_EQ(dialog->export_folder.get(), "/tmp/chosen");
  answer.clear();
  dialog->browse_export_folder();
  EXPECT_EQ(dialog->export_folder.get(), "/tmp/chosen");
  EXPECT_EQ(initial, (std::vector<std::string>{"/tmp/typed", "/tmp/chosen"}));

  dialog->timeout.set("4000");
  dialog->mode_buttons.at("thorough").call("invoke");
  dialog->export_folder.set("  /tmp/x  ");
  // A time limit over its bound is first shown at the bound with a note, on its page brought to the
  // front from the one shown; Save again stores it.
  dialog->page_var.set(std::string(sm::GENERAL));
  dialog->show_page();
  ASSERT_FALSE(dialog->save());
  EXPECT_EQ(dialog->timeout.get(), "3600");
  EXPECT_FALSE(dialog->timeout_note.cget_str("-text").empty());
  EXPECT_EQ(dialog->page_var.get(), sm::SOLVER);
  ASSERT_TRUE(dialog->save());
  EXPECT_FALSE(dialog->widget().exists());
  EXPECT_EQ(setting("solver_timeout_s"), 3600);
  EXPECT_EQ(setting("solver_mode"), "exhaustive");
  EXPECT_EQ(setting("export_folder"), "/tmp/x");
  EXPECT_EQ(stored_file().find("\"language\""), std::string::npos) << stored_file();
  EXPECT_TRUE(language_calls.empty());

  // Another language: stored, then switched to once, after the window is gone.
  build();
  dialog->language_choice->set_value("es");
  dialog->timeout.set("1.5");
  ASSERT_FALSE(dialog->save());  // the unreadable time limit is first shown as the one kept
  EXPECT_TRUE(language_calls.empty());
  ASSERT_TRUE(dialog->save());
  EXPECT_EQ(language_calls, (std::vector<std::string>{"es"}));
  EXPECT_EQ(dialog_gone_at_call, (std::vector<bool>{true}));
  EXPECT_EQ(setting("language"), "es");
  EXPECT_EQ(setting("solver_timeout_s"), 3600);  // an unreadable time limit keeps the stored one
}

TEST_F(SettingsDialogTest, CancelAndEscapeWriteNothingAndTheRecentFilesGoOnlyWithSave) {
  test_support::write_file(dir.path() / "a.pelantro.xlsx", "x");
  core::recent_files::add(dir.path() / "a.pelantro.xlsx");
  ASSERT_FALSE(core::recent_files::recent().empty());
  const std::string before = stored_file();
  build();
  dialog->timeout.set("500");
  dialog->language_choice->set_value("es");
  dialog->cancel_button.call("invoke");
  EXPECT_FALSE(dialog->widget().exists());
  EXPECT_EQ(stored_file(), before);

  // Escape in a dialog shown by show_settings.
  bool pressed = false;
  when_shown([&](st::SettingsDialog& shown) {
    shown.timeout.set("500");
    ASSERT_TRUE(gui_test::focus_for_keys(shown.widget()));
    shown.widget().event_generate("<Key-Escape>");
    pressed = true;
  });
  st::show_settings(top, [this](const std::string& code) { language_calls.push_back(code); });
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(gui_test::descendants(top, "Toplevel").empty());
  EXPECT_EQ(stored_file(), before);

  // Clearing the recent files waits for Save, as every other setting does.
  build();
  dialog->clear_recent_button.call("invoke");
  EXPECT_TRUE(dialog->clear_recent_button.instate("disabled"));
  EXPECT_TRUE(dialog->clear_recent_note.managed());
  EXPECT_FALSE(core::recent_files::recent().empty()) << "not at the click";
  dialog->cancel_button.call("invoke");
  EXPECT_FALSE(core::recent_files::recent().empty());
  EXPECT_EQ(stored_file(), before);
  build();
  EXPECT_FALSE(dialog->clear_recent_note.managed());
  dialog->clear_recent_button.call("invoke");
  ASSERT_TRUE(dialog->save());
  EXPECT_TRUE(core::recent_files::recent().empty());
  EXPECT_EQ(setting("recent_files"), nlohmann::ordered_json::array());
  EXPECT_TRUE(language_calls.empty());
}

TEST_F(SettingsDialogTest, AttemptsOfASavedWorkbook) {
  const fs::path path = project_fixture::write_school(dir.path() / "plan.pelantro.xlsx", {}, false,
                                                      [](workbook_fixture::Book& b) {
                                                        b.setting("solver_attempts", workbook_fixture::I(4));
                                                      });
  core::project::Project project;
  project.open(path);
  build(&project);
  EXPECT_EQ(dialog->attempts_text.get(), "4");
  dialog->attempts_text.set("2");
  ASSERT_TRUE(dialog->save());
  EXPECT_TRUE(project.dirty());
  EXPECT_EQ(project.batches().size(), 1u);
  ASSERT_TRUE(project.undo_data());
  EXPECT_EQ(core::solver::attempts_of(*project.data()), 4);
  ASSERT_TRUE(project.redo_data());
  project.save();
  const auto read = test_support::run_python(R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for row in book[sys.argv[2]].iter_rows():
    if row[0].value in ("solver_attempts", sys.argv[3]):
        print(row[1].value)
)", {path.string(), t("excel.sheets.config"), t("excel.config_keys.solver_attempts")});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "2\n");

  // An untouched Save leaves the saved project clean.
  build(&project);
  ASSERT_TRUE(dialog->save());
  EXPECT_FALSE(project.dirty());

  // During a run: the workbook's value, disabled; Save edits nothing.
  project.begin_solve();
  build(&project);
  EXPECT_EQ(dialog->attempts_text.get(), "2");
  EXPECT_TRUE(dialog->attempts_box.instate("disabled"));
  dialog->attempts_text.set("3");
  ASSERT_TRUE(dialog->save());
  project.end_solve();
  EXPECT_FALSE(project.dirty());

  // The workbook changed on disk: the message, nothing stored, the dialog open.
  build(&project);
  dialog->attempts_text.set("5");
  dialog->timeout.set("700");
  std::ofstream(path, std::ios::app) << "touched";
  const std::string before = stored_file();
  EXPECT_FALSE(dialog->save());
  EXPECT_TRUE(dialog->widget().exists());
  EXPECT_EQ(stored_file(), before);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(t("error.workbook_changed", {{"file", path.filename().string()}}).substr(0, 12)),
            std::string::npos)
      << messages[0];
  EXPECT_FALSE(project.dirty());
}

// A settings file that can be neither read nor replaced (a folder in its place): Save says so in the
// interface's language, leaves the workbook as it was and stays open; Saving again adds no step.
TEST_F(SettingsDialogTest, ASettingsFileThatCannotBeWrittenLeavesTheWorkbookAlone) {
  const fs::path path = project_fixture::write_school(dir.path() / "plan.pelantro.xlsx", {}, false,
                                                      [](workbook_fixture::Book& b) {
                                                        b.setting("solver_attempts", workbook_fixture::I(4));
                                                      });
  core::project::Project project;
  project.open(path);
  core::i18n::set_language("es");
  fs::remove(config_file());
  fs::create_directory(config_file());
  build(&project);
  dialog->attempts_text.set("2");
  dialog->timeout.set("700");
  const std::string expected =
      core::i18n::translate("es", "settings.save_failed", {{"path", config_file().string()}});
  for (int press = 1; press <= 2; ++press) {
    EXPECT_FALSE(dialog->save()) << press;
    EXPECT_TRUE(dialog->widget().exists()) << press;
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(press));
    EXPECT_EQ(messages.back(), expected);
    EXPECT_TRUE(project.batches().empty()) << press;
    EXPECT_EQ(core::solver::attempts_of(*project.data()), 4);
    EXPECT_FALSE(project.dirty());
  }
  // Once the file can be written, one Save stores both, as one undo step.
  fs::remove(config_file());
  EXPECT_TRUE(dialog->save());
  EXPECT_EQ(project.batches().size(), 1u);
  EXPECT_EQ(core::solver::attempts_of(*project.data()), 2);
  EXPECT_EQ(setting("solver_timeout_s"), 700);
}

// Numbers out of range or unreadable show, once the box is left, the value Save uses; the range
// stands beside each box.
TEST_F(SettingsDialogTest, NumberBoxesShowTheValueThatWillBeUsed) {
  const fs::path path = project_fixture::write_school(dir.path() / "plan.pelantro.xlsx", {}, false,
                                                      [](workbook_fixture::Book& b) {
                                                        b.setting("solver_attempts", workbook_fixture::I(3));
                                                      });
  core::project::Project project;
  project.open(path);
  build(&project);
  EXPECT_EQ(dialog->timeout_range.cget_str("-text"), t("settings.solver.range", {{"min", 10}, {"max", 3600}}));
  EXPECT_EQ(dialog->attempts_range.cget_str("-text"), t("settings.solver.range", {{"min", 1}, {"max", 5}}));
  const std::string kept = dialog->timeout.get();
  ASSERT_EQ(kept, "120");
  struct Case {
    const char* timeout;
    const char* timeout_used;
    const char* attempts;
    const char* attempts_used;
  };
  const Case cases[] = {
      {"abc", "120", "x", "3"},    {"90.5", "120", "2.0", "3"}, {"5", "10", "7", "5"},
      {"99999", "3600", "0", "1"}, {" 300 ", "300", "4", "4"},
  };
  for (const Case& c : cases) {
    dialog->timeout.set(c.timeout);
    dialog->attempts_text.set(c.attempts);
    dialog->settle_numbers();
    EXPECT_EQ(dialog->timeout.get(), c.timeout_used) << c.timeout;
    EXPECT_EQ(dialog->attempts_text.get(), c.attempts_used) << c.attempts;
    // Under each box, why it shows another value than the one typed; nothing when it shows that.
    EXPECT_EQ(dialog->timeout_note.cget_str("-text"), sm::timeout_note(c.timeout, c.timeout_used)) << c.timeout;
    EXPECT_EQ(dialog->attempts_note.cget_str("-text"), sm::attempts_note(c.attempts, c.attempts_used)) << c.attempts;
  }
  // The note stays while the box shows the value it explains, and goes with a value used as typed.
  dialog->timeout.set("5");
  dialog->settle_numbers();
  dialog->settle_numbers();
  EXPECT_EQ(dialog->timeout_note.cget_str("-text"), sm::timeout_note("5", "10"));
  dialog->timeout.set("60");
  dialog->settle_numbers();
  EXPECT_EQ(dialog->timeout_note.cget_str("-text"), "");
  // Leaving the box by the keyboard does the same, and Save stores what was shown.
  when_shown([&](st::SettingsDialog& shown) {
    shown.page_var.set("solver");
    shown.show_page();
    shown.timeout.set("99999");
    ASSERT_TRUE(gui_test::focus_for_keys(shown.timeout_box));
    shown.timeout_box.event_generate("<Return>");
    EXPECT_EQ(shown.timeout.get(), "3600");
    shown.attempts_text.set("7");
    ASSERT_TRUE(gui_test::focus_for_keys(shown.attempts_box));
    ASSERT_TRUE(gui_test::focus_for_keys(shown.timeout_box));
    // The box that lost the keyboard settles on its focus-out event.
    ASSERT_TRUE(in().wait_until([&] { return shown.attempts_text.get() != "7"; }, std::chrono::seconds(5)));
    EXPECT_EQ(shown.attempts_text.get(), "5") << "the attempts box was left";
    // Typed and saved at once: the dialog stays with the value it would use and says why; a
    // second Save stores it.
    shown.timeout.set("5");
    shown.save_button.call("invoke");
    ASSERT_TRUE(shown.widget().exists());
    EXPECT_EQ(shown.timeout.get(), "10");
    EXPECT_EQ(shown.timeout_note.cget_str("-text"), sm::timeout_note("5", "10"));
    EXPECT_NE(setting("solver_timeout_s"), 10) << "nothing stored yet";
    shown.timeout.set("99999");
    shown.timeout_box.event_generate("<Return>");
    // The note the box just got is shown first; Save again stores the value.
    shown.save_button.call("invoke");
    ASSERT_TRUE(shown.widget().exists());
    EXPECT_EQ(shown.timeout_note.cget_str("-text"), sm::timeout_note("99999", "3600"));
    shown.save_button.call("invoke");
  });
  st::show_settings(top, {}, &project);
  EXPECT_EQ(setting("solver_timeout_s"), 3600);
  EXPECT_EQ(core::solver::attempts_of(*project.data()), 5);
}

TEST_F(SettingsDialogTest, BackupsOfEveryWorkbookTheOpenOnesFirstAndTheirRestore) {
  backup("Plan_20250301_090530.xlsx", 1536);
  backup("plan_20250301_090530_2.xlsx");
  backup("Other_20240101_000000.xlsx");
  backup("junk.xlsx");
  const fs::path path = project_fixture::write_school(dir.path() / "Plan.pelantro.xlsx");
  core::project::Project project;
  project.open(path);
  std::vector<fs::path> asked;
  bool answer = false;
  build(&project, [&](const fs::path& p) {
    asked.push_back(p);
    return answer;
  });
  auto rows = dialog->backups_table.children();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(dialog->backups.at(rows[0]).filename(), "plan_20250301_090530_2.xlsx");
  EXPECT_EQ(dialog->backups.at(rows[2]).filename(), "Other_20240101_000000.xlsx");
  EXPECT_TRUE(dialog->no_backups_label.is_null() || !dialog->no_backups_label.exists());
  EXPECT_EQ(dialog->backups_table.value(rows[1], "date"), "2025-03-01");
  EXPECT_EQ(dialog->backups_table.value(rows[1], "time"), "09:05");
  EXPECT_EQ(dialog->backups_table.value(rows[1], "size"), t("settings.backups.backup_kb", {{"size", 2}}));
  EXPECT_TRUE(dialog->restore_button.instate("disabled"));
  dialog->backups_table.selection_set({rows[1]});
  in().update();
  EXPECT_FALSE(dialog->restore_button.instate("disabled"));
  EXPECT_FALSE(dialog->restore_backup());
  EXPECT_TRUE(dialog->widget().exists());
  EXPECT_EQ(dialog->backups_table.selection(), (std::vector<std::string>{rows[1]}));
  answer = true;
  EXPECT_TRUE(dialog->restore_backup());
  EXPECT_FALSE(dialog->widget().exists());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].filename(), "Plan_20250301_090530.xlsx");

  // Without a project every workbook's backups; without a callback no restore.
  build();
  rows = dialog->backups_table.children();
  EXPECT_EQ(rows.size(), 3u);
  dialog->backups_table.selection_set({rows[0]});
  in().update();
  EXPECT_TRUE(dialog->restore_button.instate("disabled"));
  EXPECT_FALSE(dialog->restore_backup());
  EXPECT_TRUE(dialog->widget().exists());
}

// A workbook's name longer than its column, in the dialog on screen in either language: cut with an
// ellipsis, whole in the tip over it; a name shown whole has no tip.
TEST_F(SettingsDialogTest, ALongWorkbookNameIsCutWithAnEllipsisAndWholeInItsTip) {
  const std::string name = "Basic_school_(copy) recuperado 2026-12-28 16.40";
  backup(name + "_20261228_164500.pelantro.xlsx");
  backup("Plan_20261228_090000.pelantro.xlsx");
  for (const char* language : {"en", "es"}) {
    SCOPED_TRACE(language);
    core::i18n::set_language(language);
    build();
    bool checked = false;
    when_shown([&](st::SettingsDialog& shown) {
      shown.page_var.set("backups");
      shown.show_page();
      const tk::Treeview& table = shown.backups_table;
      ASSERT_TRUE(gui_test::pump_until([&] { return table.viewable() && table.width() > 1; }));
      in().update();
      std::string long_row, short_row;
      for (const auto& [row, path] : shown.backups)
        (path.filename().string().starts_with("Plan") ? short_row : long_row) = row;
      ASSERT_FALSE(long_row.empty());
      ASSERT_FALSE(short_row.empty());
      const std::string cut = table.value(long_row, "workbook");
      EXPECT_TRUE(cut.ends_with("\u2026")) << cut;
      EXPECT_TRUE(name.starts_with(cut.substr(0, cut.size() - std::string("\u2026").size()))) << cut;
      EXPECT_LE(tk::Font::named(in(), "TkDefaultFont").measure(cut),
                table.column_cget("workbook", "-width").to_int() - ui::widgets::table_fit::cell_inset(table));
      EXPECT_EQ(table.value(short_row, "workbook"), "Plan");

      // The pointer comes onto the table (under the dialog's grab, Tk sends the motion to the window
      // the pointer entered), then onto a row's name.
      table.event_generate("<Enter>", {.x = 1, .y = 1, .x_root = table.rootx() + 1, .y_root = table.rooty() + 1});
      const auto point_at = [&](const std::string& row) {
        std::vector<int> box;
        for (const std::string& v : table.call("bbox", {row, "workbook"}).to_strings()) box.push_back(std::stoi(v));
        ASSERT_EQ(box.size(), 4u);
        const int x = box[0] + box[2] / 2, y = box[1] + box[3] / 2;
        table.event_generate("<Motion>", {.x = x, .y = y, .x_root = table.rootx() + x, .y_root = table.rooty() + y});
      };
      point_at(long_row);
      EXPECT_TRUE(gui_test::pump_until([&] { return shown.backups_tip->shown(); }));
      EXPECT_EQ(shown.backups_tip->text(), name);
      point_at(short_row);
      EXPECT_FALSE(shown.backups_tip->shown());
      EXPECT_FALSE(shown.backups_tip->pending());
      checked = true;
      shown.cancel_button.call("invoke");
    });
    dialog->show();
    EXPECT_TRUE(checked);
  }
}

TEST_F(SettingsDialogTest, OpenFolderAndThePeriodsPage) {
  // A fake desktop opener first on the PATH records its arguments.
  const fs::path bin = dir.path() / "bin";
  const fs::path log = dir.path() / "opened.txt";
  test_support::fake_opener(bin, ("for a in \"$@\"; do echo \"$a\" >> '" + log.string() + "'; done").c_str());
  {
    ScopedEnv path{"PATH", bin.string() + ":/usr/bin:/bin"};
    build();
    ASSERT_TRUE(dialog->open_backups_folder());
    EXPECT_TRUE(fs::is_directory(backups_dir()));
    gui_test::pump_until([&] { return fs::exists(log) && !test_support::read_file(log).empty(); });
    EXPECT_EQ(test_support::read_file(log), fs::absolute(backups_dir()).string() + "\n");
  }
  {
    ScopedEnv path{"PATH", (dir.path() / "nothing").string()};
    EXPECT_FALSE(dialog->open_backups_folder());
    EXPECT_TRUE(dialog->widget().exists());
    EXPECT_TRUE(messages.empty());
  }

  // The periods page of a demo, its edit link closing the dialog before the callback runs.
  core::project::Project project;
  project.open_demo("basic", "en");
  int edits = 0;
  bool gone = false;
  build(&project, {}, [&] {
    ++edits;
    gone = !dialog->widget().exists();
  });
  const auto periods = project.data()->ordered_periods();
  const auto rows = dialog->periods_table.children();
  ASSERT_EQ(rows.size(), periods.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string label = dialog->periods_table.value(rows[i], "label");
    if (periods[i]->is_break && periods[i]->label.empty())
      EXPECT_EQ(label, t("matrix.break_label")) << i;
    else
      EXPECT_EQ(label, periods[i]->label) << i;
    EXPECT_EQ(dialog->periods_table.value(rows[i], "start"), periods[i]->start_time) << i;
  }
  dialog->language_choice->set_value("es");
  dialog->edit_periods_link.call("invoke");
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(language_calls.empty());

  // Without a project the page holds the note alone.
  build();
  EXPECT_TRUE(dialog->edit_periods_link.is_null());
  EXPECT_TRUE(dialog->periods_table.is_null());
}

// ---- in the main window ----------------------------------------------------------------------------

class SettingsInWindow : public SettingsDialogTest {};

TEST_F(SettingsInWindow, TheHeaderChipOpensTheDialog) {
  tk::Toplevel window = tk::Toplevel::create(in().root());
  window.set_geometry("1200x760+0+0");
  auto app = std::make_unique<ui::app::App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  bool checked = false;
  when_shown([&](st::SettingsDialog& dialog_shown) {
    st::SettingsDialog* shown = &dialog_shown;
    shown->page_var.set("solver");
    shown->show_page();
    in().update();
    const tk::Widget& nav = shown->nav_buttons.at("solver");
    const auto shot = tk::capture(shown->widget());
    const auto dir = fs::path(PELANTRO_BINARY_DIR) / "test-artifacts";
    fs::create_directories(dir);
    tk::capture_png(shown->widget(), dir / "settings.png");
    const auto pixel = shot.at(nav.rootx() - shown->widget().rootx() + 4, nav.rooty() - shown->widget().rooty() + 4);
    EXPECT_EQ(pixel, (core::image::Pixel{30, 136, 229, 255}));
    EXPECT_EQ(tk::Style(in()).lookup(nav.cget_str("-style"), "-foreground", "selected"),
              ui::theme::TOKENS.on_primary());
    // The thorough choice's tooltip names its iterations.
    const tk::Widget& thorough = shown->mode_buttons.at("thorough");
    thorough.event_generate("<Enter>", {.x_root = thorough.rootx() + 5, .y_root = thorough.rooty() + 5});
    thorough.event_generate("<Motion>", {.x_root = thorough.rootx() + 5, .y_root = thorough.rooty() + 5});
    const auto started = std::chrono::steady_clock::now();
    const bool found = gui_test::pump_until([&] {
      for (const auto& tip : gui_test::descendants(in().root(), "Label"))
        if (tip.cget_str("-text") == sm::mode_tooltip("thorough")) return true;
      return false;
    });
    EXPECT_TRUE(found);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_NE(sm::mode_tooltip("thorough").find("1,500,000"), std::string::npos);
    checked = true;
    shown->cancel_button.call("invoke");
  });
  app->header->settings_chip->widget().event_generate("<Button-1>", {.x = 5, .y = 5});
  EXPECT_TRUE(checked);
  app.reset();
  window.destroy();
}

TEST_F(SettingsInWindow, ANewExportFolderReachesTheOpenProjectsExportTabAtOnce) {
  tk::Toplevel window = tk::Toplevel::create(in().root());
  window.set_geometry("1200x760+0+0");
  auto app = std::make_unique<ui::app::App>(window);
  ASSERT_TRUE(window.wait_viewable(std::chrono::seconds(5)));
  const fs::path school =
      project_fixture::write_school(dir.path() / "plan.pelantro.xlsx", std::vector<project_fixture::GridRow>{});
  ASSERT_TRUE(app->files->open_path(school, false));
  auto* exporter = ui::views::export_view_of(app->view("export"));
  ASSERT_NE(exporter, nullptr);
  const fs::path chosen = dir.path() / "timetables";
  fs::create_directories(chosen);
  ASSERT_NE(exporter->folder_var.get(), chosen.string());
  when_shown([&](st::SettingsDialog& shown) {
    shown.export_folder.set(chosen.string());
    shown.save_button.call("invoke");
  });
  app->open_settings();
  EXPECT_EQ(app->exporter->folder(), chosen);
  EXPECT_EQ(exporter->folder_var.get(), chosen.string());
  EXPECT_EQ(exporter->model().options().folder, chosen);
  app.reset();
  window.destroy();
}

}  // namespace settings_test
