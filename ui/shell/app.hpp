// The main window: the header, the navigation bar, the status bar, the toast, the six top-level
// screens stacked in one cell and the controllers the screens share (file actions, recovery keeper,
// solver run controller). It routes tabs, shortcuts and the file menu, keeps the chrome in step
// with the project and the language, and closes the window safely.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/i18n/language_switch.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "ui/controllers/export_controller.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/controllers/file_actions_port.hpp"
#include "ui/controllers/recovery_keeper.hpp"
#include "ui/controllers/recovery_timer.hpp"
#include "ui/controllers/solver_controller.hpp"
#include "ui/shell/app_logic.hpp"
#include "ui/shell/window_state.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/host/screen.hpp"
#include "ui/views/host/screen_host.hpp"
#include "ui/widgets/header.hpp"
#include "ui/widgets/nav_bar.hpp"
#include "ui/widgets/status_bar.hpp"
#include "ui/widgets/toast.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class LogConsole;
}
namespace ui::window_guide {
class WindowGuide;
}

namespace ui::app {

using views::Screen;
using views::ScreenFactory;

// Tab id -> factory: each tab's adapter (`<folder>_screen()`) for the dashboard, the school setup,
// the rules, the timetable, the export and the help centre; any other tab is a placeholder page.
std::map<std::string, ScreenFactory, std::less<>> default_screens();

class App : public Translatable {
  // Declared first: it outlives every member that holds the project.
  std::unique_ptr<core::project::Project> project_holder_;

 public:
  // Builds the window into `root` (which stays hidden); `project` is used when given, else a new
  // empty one is made. `screens` overrides entries of the screen table.
  App(tk::Toplevel root, core::project::Project* project = nullptr,
      std::map<std::string, ScreenFactory, std::less<>> screens = {});
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  tk::Toplevel root;
  core::project::Project& project;
  std::shared_ptr<window_state::WindowState> window_state;
  std::unique_ptr<widgets::Toast> toast;
  std::unique_ptr<file_actions::TkPort> port;
  std::unique_ptr<file_actions::FileActions> files;
  std::unique_ptr<recovery_keeper::TkTimer> recovery_timer;
  std::unique_ptr<recovery_keeper::RecoveryKeeper> recovery;
  std::unique_ptr<solver_controller::SolverController> solver;
  std::unique_ptr<export_controller::ExportController> exporter;
  std::shared_ptr<widgets::Header> header;
  std::shared_ptr<widgets::NavBar> nav;
  std::shared_ptr<widgets::StatusBar> status_bar;
  // Every tab in the order of the navigation bar with its screen. A screen is made when it is first
  // asked for (shown, routed to, reached by `view`), else at the project's first change, so that it
  // hears every change from the first; until then it is null. Only the dashboard and the screens
  // given to the constructor are made at once.
  std::vector<std::pair<std::string, std::unique_ptr<Screen>>> views;
  // The step-by-step guide; made after the first screen, so null while that is built.
  std::unique_ptr<window_guide::WindowGuide> guide;
  bool result_unseen = false;

  // The screen of a tab, made now when it is not yet; null for an unknown tab.
  Screen* view(std::string_view tab);
  // The screen of a tab when it is made; null otherwise.
  Screen* made_view(std::string_view tab) const;
  // Whether a screen made now hears, once made, every kind of change an opening tells (a school is
  // open and the window heard a change): it may leave showing the school until then.
  bool screens_hear_the_open() const { return assembled_ && changed_ && project.is_open(); }
  // Makes the screens not made yet, one at a time, each after the loop went idle once, the first
  // once the window is drawn: the window shows first and answers between them, and a file opened
  // later finds them made.
  void make_screens_ahead();
  // How many turns of the screens made ahead were put off because work ran aside.
  int ahead_turns_put_off() const { return ahead_turns_put_off_; }
  // Whether every screen is made, with nothing left that one made ahead put off for later.
  bool screens_made_ahead() const;

  // ---- tabs ----
  std::optional<std::string> current_tab() const { return nav->selected(); }
  void select_tab(const std::string& tab);

  // ---- chrome ----
  void retranslate() override;
  std::string needs_file_reason() const;
  void refresh_status_checks();
  bool export_locked() const { return export_locked_; }
  // After a screen's data edit: a warning toast when placements no longer fit.
  void after_data_edit();
  void set_language(const std::string& code);
  // The settings dialog over the window; returns once it is closed.
  void open_settings();

  // ---- file menu ----
  void show_file_menu();
  // The pixels a recent workbook's label may take beside the file menu posted under `chip`.
  int recent_room(const tk::Widget& chip) const;
  const tk::Menu& file_menu() const { return file_menu_; }
  const tk::Menu& recent_menu() const { return recent_menu_; }

  // ---- routing ----
  void show_import_audit();
  void show_school();
  void show_periods();
  bool show_entity(const std::string& subtab, const std::string& entity_id);
  bool show_section(const std::string& section_id) {
    return show_entity(std::string(views::navigation::GRADES_CLASSES), section_id);
  }
  // show_section, then the class of `class_key` focused in the grades screen's centre. False when
  // the section is not shown; true once it is, also when no class row can take the focus.
  bool show_class(const std::string& section_id, const std::string& class_key);
  void show_matrix_view(const std::string& view_key);
  void show_shelf();
  void show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                      const std::string& period_id);
  bool show_export(const std::string& kind, const std::string& key);
  void show_demos();
  bool matrix_key(const std::string& key);
  void help_search();

  // ---- solver ----
  // Why a run cannot start; empty when it can.
  std::string solver_blocked_reason() const;
  bool run_solver();
  void stop_solver();
  void toggle_seed_lock();
  // Times the matrix tab pulses when a result waits unseen there.
  static constexpr int MATRIX_PULSES = 7;

  // ---- closing and recovery ----
  void request_close();
  int offer_recovery();
  // Has the demos panel read the demos' figures on a thread of its own from now on; `started`, when
  // given, is the reader that start-up set to work before the window was made.
  void read_demos_ahead(std::unique_ptr<core::demos::FiguresReader> started = nullptr);

 private:
  void bind_shortcuts();
  void on_project(const core::project::Changes& changes);
  void unlock_screens(const core::project::Changes& changes);
  void lock_screens();
  std::vector<Screen*> gated_views() const;
  void refresh_chrome();
  void on_generated(bool completed_and_applied);
  void refresh_dashboard_steps();
  void on_new_timetable();
  void show_subtab(const std::string& subtab);
  // Made `ahead`, the screen may leave views to its make_ahead_step; else it is made whole.
  Screen* make_screen(std::size_t index, bool ahead = false);
  // The next view a screen left for later or the next screen still missing, made after an idle
  // pass and `wait_ms`; until the window is drawn (`window_drawn`), the rounds only watch for the
  // shown screen to be mapped.
  void make_screen_ahead(bool window_drawn, int wait_ms);
  // Whether the window and the screen it shows are mapped.
  bool shown_screen_viewable() const;
  // Notes that the window heard a change and makes the screens still missing that keep a log of
  // the changes (they catch up on the open school as they are made).
  void make_screens_for(const core::project::Changes& changes);
  // What a screen made after the window was put together takes from it: texts, locks, marks.
  void catch_up(const std::string& tab, Screen& screen);
  // A screen that does not show is not mapped (see page_stack): what changes in it is laid out, at
  // the content frame's size, but not drawn. `hold_hidden` gives a screen made behind the one that
  // shows its X windows and that size; `size_hidden_screens` keeps the hidden ones at the size of
  // the content frame.
  void hold_hidden(const tk::Widget& frame);
  void size_hidden_screens(int width, int height);

  std::unique_ptr<views::ScreenHost> screen_host_;
  std::map<std::string, ScreenFactory, std::less<>> factories_;
  // Whether a screen made ahead may still have views to make (see Screen::make_ahead_step).
  bool steps_left_ = false;
  int ahead_turns_put_off_ = 0;
  core::project::Project::ListenerPlace screens_place_;
  bool assembled_ = false;
  // Whether the window heard a change of the project since it was put together.
  bool changed_ = false;
  std::size_t making_ = 0;
  tk::Widget content_;
  tk::Menu file_menu_;
  tk::Menu recent_menu_;
  bool export_locked_ = false;
  // The lengths of the data's undo lists as last heard, and the status bar's word of the change
  // taken back or made again by the last of them, kept until the data changes otherwise.
  app_logic::UndoMark undo_mark_{};
  std::optional<std::string> undo_note_;
  // The Export tab's texts, owed since it was unlocked behind another tab.
  tk::Timer export_texts_;
  std::optional<core::i18n::Institution> institution_;
  std::optional<std::chrono::steady_clock::time_point> close_waiting_since_;
  std::vector<core::project::Unsubscribe> unsubscribe_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  core::language_switch::Token language_token_{};
};

}  // namespace ui::app
