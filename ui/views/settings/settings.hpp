#pragma once
// The settings dialog: a modal window with a navigation column and four stacked pages — general
// (interface language, export folder, recent files), solver (sensitivity, attempts, time limit,
// seed), periods (the open school day, read-only, with a way to its editor) and backups (listed,
// their folder opened, one restored). Only Save stores anything, clearing the recent files too.
// The module has no responder: tests build the dialog without `show` and drive it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/project/project.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class Choice;
class Tooltip;
}

namespace ui::views::settings {

using LanguageChanged = std::function<void(const std::string& code)>;
using OpenBackup = std::function<bool(const std::filesystem::path& backup)>;
using EditPeriods = std::function<void()>;
// Called once Save has stored the settings, after the dialog is gone, before a language switch.
using Saved = std::function<void()>;

// Opens a folder in the desktop's file manager; throws std::system_error when that fails. The
// default starts the desktop's opener on the folder made absolute and collects the child from a
// timer.
inline std::function<void(const std::filesystem::path& folder)> opener;
// Asks for a folder (dialog, title, initial folder or ""); "" when cancelled. The default is Tk's
// folder chooser.
inline std::function<std::string(const tk::Widget& parent, const std::string& title, const std::string& initial)>
    choose_folder;

class SettingsDialog : public widgets::Modal {
 public:
  SettingsDialog(const tk::Widget& parent, LanguageChanged on_language_changed, core::project::Project* project = nullptr,
                 OpenBackup on_open_backup = {}, EditPeriods on_edit_periods = {}, Saved on_saved = {});

  // Raises the page whose id `page_var` holds.
  void show_page();
  void browse_export_folder();
  // Stores the form: the settings in one write (the recent-files list emptied with them when asked),
  // then the attempts edit of the workbook, only once that write succeeded; a workbook changed on
  // disk refuses both beforehand. A failure is shown as a keyed message, nothing stored and the
  // dialog kept open. Then the dialog closes and a new language is switched to. True when it closed.
  bool save();
  // Shows in the attempts and time-limit boxes the values Save would use: clamped into their
  // ranges, or the values in force for a text that does not read, each with a note under its box
  // that says so. Leaving a box does it too. True when it changed what a box showed: Save then
  // stores nothing yet, so that the note is seen before the value is used.
  bool settle_numbers();
  // Marks the recent-files list to be emptied by Save; the button is disabled and says so.
  void clear_recent();
  bool recent_cleared() const { return clear_recent_; }
  // Closes the dialog without saving, then leads to the school-day editor.
  void edit_periods();
  // Creates the backups folder when missing and opens it; false (logged) when that fails.
  bool open_backups_folder();
  void backup_selected();
  // Restores the selected backup through the window; true when it did and the dialog closed.
  bool restore_backup();

  // ---- widgets and variables, for tests ----
  tk::Variable page_var, export_folder, sensitivity, attempts_text, timeout;
  std::map<std::string, tk::Widget, std::less<>> nav_buttons, pages, mode_buttons;
  std::shared_ptr<widgets::Choice> language_choice;
  tk::Widget save_button, cancel_button, clear_recent_button, clear_recent_note, attempts_box, timeout_box, seed_entry;
  tk::Widget attempts_range, timeout_range;  // the allowed range beside each box
  // Under each box, once it is left: why it shows another value than the one typed ("" when it does not).
  tk::Widget attempts_note, timeout_note;
  tk::Widget edit_periods_link, open_folder_button, restore_button, no_backups_label;
  tk::Treeview periods_table, backups_table;
  std::map<std::string, std::filesystem::path, std::less<>> backups;  // row id -> backup file
  std::shared_ptr<widgets::Tooltip> backups_tip;                       // over a name cut short
  std::int64_t attempts_was = 0;

 private:
  void build_general(const tk::Widget& page);
  void build_solver(const tk::Widget& page);
  void build_periods(const tk::Widget& page);
  void build_backups(const tk::Widget& page);
  tk::Widget section(const tk::Widget& parent, const std::string& key) const;
  tk::Widget note(const tk::Widget& parent, const std::string& key, const core::Params& params = {}) const;
  void show_error(const std::string& message) const;
  // A note under a number box, empty until the box changes what was typed.
  tk::Widget number_note(const tk::Widget& page) const;

  LanguageChanged on_language_changed_;
  core::project::Project* project_ = nullptr;
  OpenBackup on_open_backup_;
  EditPeriods on_edit_periods_;
  Saved on_saved_;
  std::string language_;
  std::string timeout_was_;
  // What each box showed when it was last settled: its note stays while it shows that.
  std::string timeout_settled_, attempts_settled_;
  // A note set since the last Save: Save shows it first (a click on Save leaves the box, which
  // settles it, before the button acts).
  bool note_unseen_ = false;
  bool clear_recent_ = false;
  int wrap_ = 0;
};

// Builds the dialog over `parent` and shows it; returns once it is gone.
void show_settings(const tk::Widget& parent, LanguageChanged on_language_changed,
                   core::project::Project* project = nullptr, OpenBackup on_open_backup = {},
                   EditPeriods on_edit_periods = {}, Saved on_saved = {});

}  // namespace ui::views::settings
