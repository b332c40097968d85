#include "ui/shell/app.hpp"

#include <algorithm>
#include <chrono>

#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/exporter/print_job.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/recent_files.hpp"
#include "core/samples/demos.hpp"
#include "platform/monitors.hpp"
#include "ui/controllers/export_seams.hpp"
#include "ui/controllers/file_names.hpp"
#include "ui/controllers/solver_seams.hpp"
#include "ui/look/relayout.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/window_guide.hpp"
#include "ui/views/dashboard/dashboard_screen.hpp"
#include "ui/views/export/export_screen.hpp"
#include "ui/views/help/help_screen.hpp"
#include "ui/views/host/edit_keys_logic.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/views/placeholder/placeholder_screen.hpp"
#include "ui/views/rules/rules_screen.hpp"
#include "ui/views/settings/settings.hpp"
#include "ui/views/setup/setup_screen.hpp"
#include "ui/views/timetable/timetable_screen.hpp"
#include "ui/widgets/file_gate.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/page_stack.hpp"

namespace ui::app {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
namespace nav_ids = views::navigation;

namespace {

// The wait before each screen made ahead of its first show, once the loop went idle.
constexpr int SCREEN_AHEAD_MS = 50;
// The wait before the recovery offer looks again while an opening reads its workbook.
constexpr int OFFER_RETRY_MS = 50;

// What the screens ask of the window, answered by the window.
class WindowHost final : public views::ScreenHost, private views::FileCommands {
 public:
  explicit WindowHost(App& app) : app_(app) {}

  core::project::Project& project() override { return app_.project; }
  bool screens_hear_the_open() const override { return app_.screens_hear_the_open(); }

  std::optional<std::string> current_tab() const override { return app_.current_tab(); }
  void select_tab(const std::string& tab) override { app_.select_tab(tab); }
  Screen* made_view(std::string_view tab) const override { return app_.made_view(tab); }
  void show_import_audit() override { app_.show_import_audit(); }
  void show_school() override { app_.show_school(); }
  void show_periods() override { app_.show_periods(); }
  bool show_entity(const std::string& subtab, const std::string& entity_id) override {
    return app_.show_entity(subtab, entity_id);
  }
  bool show_class(const std::string& section_id, const std::string& class_key) override {
    return app_.show_class(section_id, class_key);
  }
  void show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                      const std::string& period_id) override {
    app_.show_in_matrix(view_key, key, day, period_id);
  }
  void show_shelf() override { app_.show_shelf(); }
  bool show_export(const std::string& kind, const std::string& key) override { return app_.show_export(kind, key); }
  void open_settings() override { app_.open_settings(); }

  void toast(const std::string& text, std::string_view level) override { app_.toast->show(text, level); }
  void refresh_status_checks() override { app_.refresh_status_checks(); }
  void after_data_edit() override { app_.after_data_edit(); }
  std::string needs_file_reason() const override { return app_.needs_file_reason(); }

  views::FileCommands& files() override { return *this; }
  views::TypingGate* gate() override { return &app_.files->gate(); }

  views::SolverRun& solver() override { return *app_.solver; }
  std::string solver_blocked_reason() const override { return app_.solver_blocked_reason(); }
  bool run_solver() override { return app_.run_solver(); }
  void stop_solver() override { app_.stop_solver(); }
  bool result_unseen() const override { return app_.result_unseen; }

  views::ExportRun& exporter() override { return *app_.exporter; }

  views::GuideOffer* guide() override { return app_.guide.get(); }

 private:
  // ---- views::FileCommands ----
  bool changed_outside() override { return app_.files->changed_outside(); }
  bool save() override { return app_.files->save(); }
  bool open_dialog() override { return app_.files->open_dialog(); }
  bool new_timetable() override { return app_.files->new_timetable(); }
  bool download_template() override { return app_.files->download_template(); }
  bool open_demo(std::string_view demo_id) override { return app_.files->open_demo(demo_id); }
  bool settled() override { return app_.files->settled(); }
  std::optional<std::filesystem::path> download_base() override { return app_.files->download_base(); }
  bool import_base(const std::optional<std::filesystem::path>& path, const std::optional<std::string>& sheet) override {
    return app_.files->import_base(path, sheet);
  }

  App& app_;
};

}  // namespace

std::map<std::string, ScreenFactory, std::less<>> default_screens() {
  std::map<std::string, ScreenFactory, std::less<>> table;
  for (const auto& [id, icon] : nav_ids::LEVEL1_TABS) table[std::string(id)] = views::placeholder_screen();
  table[std::string(nav_ids::DASHBOARD)] = views::dashboard_screen();
  table[std::string(nav_ids::SCHOOL_SETUP)] = views::setup_screen();
  table[std::string(nav_ids::EXPORT)] = views::export_screen();
  table[std::string(nav_ids::MATRIX)] = views::timetable_screen();
  table[std::string(nav_ids::CONSTRAINTS)] = views::rules_screen();
  table[std::string(nav_ids::HELP)] = views::help_screen();
  return table;
}

App::App(tk::Toplevel root_window, core::project::Project* given,
         std::map<std::string, ScreenFactory, std::less<>> screens)
    : project_holder_(given ? nullptr : std::make_unique<core::project::Project>()),
      root(std::move(root_window)),
      project(given ? *given : *project_holder_) {
  tk::Interp& interp = root.interp();
  toast = std::make_unique<widgets::Toast>(root);
  port = std::make_unique<file_actions::TkPort>(root, *toast);
  files = std::make_unique<file_actions::FileActions>(*port, project);
  recovery_timer = std::make_unique<recovery_keeper::TkTimer>(interp);
  recovery = std::make_unique<recovery_keeper::RecoveryKeeper>(*recovery_timer, project);
  files->on_discard = [this] { recovery->let_go(); };
  files->on_new = [this] { on_new_timetable(); };
  // Every screen made, the one in front first: a value refused or a draft held with a problem stays
  // on a screen the user left, and what stands in the way there brings the user to it.
  files->commit_pending = [this] {
    std::vector<std::string> tabs;
    for (const auto& [id, screen] : views) tabs.push_back(id);
    const std::optional<std::string> shown = current_tab();
    for (const std::string& tab : views::edit_keys::commit_order(shown, tabs)) {
      auto* pending = views::target_of<views::PendingEditTarget>(made_view(tab));
      if (pending == nullptr) continue;
      std::string reason = pending->commit_pending();
      if (reason.empty()) continue;
      if (tab != shown) select_tab(tab);
      return reason;
    }
    return std::string();
  };
  // A step the gate held under a question runs once the handler that answered it is done.
  files->defer = [this, alive = std::weak_ptr<int>(alive_)](std::function<void()> step) {
    root.interp().after_idle([alive, step = std::move(step)] {
      if (!alive.expired()) step();
    });
  };
  // Every change of the school passes the gate first, whichever control asked for it.
  project.set_gate([this] { return files->gate().pass(); });
  solver = std::make_unique<solver_controller::SolverController>(project, solver_seams::make(root, *toast));
  auto export_seams = export_seams::make(root, *toast);
  export_seams.workbook_path = [this]() -> std::optional<std::filesystem::path> {
    if (!project.is_open()) return std::nullopt;
    return file_names::workbook_path(project);
  };
  exporter = std::make_unique<export_controller::ExportController>(project, std::move(export_seams));
  try {
    core::exporter::print_job::clean();
  } catch (const std::exception& e) {
    core::logging::get("ui.app")->warn("Could not clean the print folder: {}", e.what());
  }

  widgets::Header::Callbacks callbacks;
  callbacks.on_file = [this] { show_file_menu(); };
  callbacks.on_save = [this] { files->save_in_background(); };
  callbacks.on_seed = [this] { toggle_seed_lock(); };
  callbacks.on_new = [this] { files->new_timetable(); };
  callbacks.on_save_as = [this] { files->save_as_in_background(); };
  callbacks.on_settings = [this] { open_settings(); };
  header = tk::make<widgets::Header>(root, callbacks);
  header->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  theme::make_line(root).pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  tk::Widget nav_frame = tk::Widget::create(root, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(12)}, {"-pady", px(6)}});
  nav_frame.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  widgets::NavBar::Tabs tabs;
  for (const auto& [id, icon] : nav_ids::LEVEL1_TABS) tabs.emplace_back(std::string(id), std::string(icon));
  nav = tk::make<widgets::NavBar>(nav_frame, tabs, [this](const std::string& tab) { select_tab(tab); },
                                  nav_ids::tab_colors());
  nav->widget().pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  theme::make_line(root).pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  status_bar = tk::make<widgets::StatusBar>(root);
  status_bar->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X});
  content_ = tk::Widget::create(root, "frame", {{"-bg", TOKENS.bg}});
  content_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  content_.grid_rowconfigure(0, {.weight = 1});
  content_.grid_columnconfigure(0, {.weight = 1});
  // The screens that do not show take the content frame's size with it.
  content_.bind("<Configure>", [this](const tk::Event& e) { size_hidden_screens(e.width, e.height); }, tk::Bind::Add);

  unsubscribe_.push_back(project.subscribe([this](const core::project::Changes& changes) { unlock_screens(changes); }));
  solver->on_done.push_back([this](bool applied) { on_generated(applied); });

  screen_host_ = std::make_unique<WindowHost>(*this);
  factories_ = default_screens();
  std::vector<std::string> caller_tabs;
  for (auto& [id, factory] : screens) {
    factories_[id] = std::move(factory);
    caller_tabs.push_back(id);
  }
  for (const auto& [id, icon] : nav_ids::LEVEL1_TABS) views.emplace_back(std::string(id), nullptr);
  // The screens hear each change here, however late they are made; a change makes those that keep
  // a log of them, the others catch up when they are made.
  screens_place_ = project.make_listener_place();
  unsubscribe_.push_back(
      project.subscribe([this](const core::project::Changes& changes) { make_screens_for(changes); }));
  // The first screen shown and those the caller gave are made at once.
  for (const auto& [id, icon] : nav_ids::LEVEL1_TABS)
    if (id == nav_ids::DASHBOARD || std::find(caller_tabs.begin(), caller_tabs.end(), id) != caller_tabs.end())
      view(id);

  file_menu_ = theme::make_menu(root);
  recent_menu_ = theme::make_menu(file_menu_);

  // Before the shortcuts and the window's own listener: the guide hears each change first.
  guide = std::make_unique<window_guide::WindowGuide>(*this, content_);
  bind_shortcuts();
  unsubscribe_.push_back(project.subscribe([this](const core::project::Changes& changes) { on_project(changes); }));
  retranslate();
  language_token_ = core::language_switch::subscribe(std::weak_ptr<const void>(alive_), [this] { retranslate(); });
  assembled_ = true;
  select_tab(std::string(nav_ids::DASHBOARD));
  root.set_protocol("WM_DELETE_WINDOW", [this] { request_close(); });
  // Laid out whole before it shows: the window maps with every widget in its place, and a click on
  // it reaches the widget under the pointer from its first frame.
  interp.update_idletasks();
}

App::~App() {
  project.set_gate(nullptr);
  // A screen's view is held by its widgets and uses the project, the controllers and its screen:
  // take every screen's widgets down while all of them still exist.
  for (auto& [id, screen] : views)
    if (screen && screen->frame().exists()) screen->frame().destroy();
  core::language_switch::unsubscribe(language_token_);
  for (auto& unsubscribe : unsubscribe_) {
    if (unsubscribe) unsubscribe();
  }
}

Screen* App::view(std::string_view tab) {
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].first == tab) return make_screen(i);
  }
  return nullptr;
}

Screen* App::made_view(std::string_view tab) const {
  for (const auto& [id, screen] : views) {
    if (id == tab) return screen.get();
  }
  return nullptr;
}

Screen* App::make_screen(std::size_t index, bool ahead) {
  auto& [id, screen] = views[index];
  // A screen that asks for itself while it is made gets nothing.
  if (screen || (making_ & (std::size_t{1} << index)) != 0) return screen.get();
  making_ |= std::size_t{1} << index;
  core::project::Project::ListenAt place(project, screens_place_);
  std::unique_ptr<Screen> made = factories_.at(id)(content_, *screen_host_, id, nav_ids::LEVEL1_TABS[index].second);
  if (!ahead)
    while (made->make_ahead_step()) {
    }
  making_ &= ~(std::size_t{1} << index);
  if (current_tab() == id)
    page_stack::show(made->frame());
  else
    hold_hidden(made->frame());
  screen = std::move(made);
  if (!assembled_) return screen.get();
  Screen* const made_now = screen.get();
  catch_up(id, *made_now);
  // Made after the window heard a change, with a school open: the screen hears, at its place, what
  // it would have heard had it been made before the school opened (see screens_hear_the_open).
  if (changed_ && project.is_open() && !made_now->made_current()) place.tell(views::catch_up_changes());
  return made_now;
}

void App::catch_up(const std::string& tab, Screen& screen) {
  screen.retranslate();
  if (app_logic::is_gated(tab)) {
    if (!project.is_open())
      file_gate::lock(screen.frame(), needs_file_reason());
    else if (tab == nav_ids::EXPORT && export_locked_)
      file_gate::lock(screen.frame(), t("app.needs_timetable"));
  }
  if (tab == nav_ids::SCHOOL_SETUP && guide) guide->setup_made();
}

void App::make_screens_for(const core::project::Changes&) {
  changed_ = true;
  for (std::size_t i = 0; i < views.size(); ++i)
    if (!views[i].second && factories_.at(views[i].first).made_at_first_change()) make_screen(i);
}

void App::make_screens_ahead() { make_screen_ahead(false, SCREEN_AHEAD_MS); }

bool App::screens_made_ahead() const {
  return !steps_left_ && std::all_of(views.begin(), views.end(), [](const auto& v) { return v.second != nullptr; });
}

bool App::shown_screen_viewable() const {
  if (!root.exists() || !root.ismapped()) return false;
  const auto tab = current_tab();
  const Screen* shown = tab ? made_view(*tab) : nullptr;
  return shown != nullptr && shown->frame().viewable();
}

void App::make_screen_ahead(bool window_drawn, int wait_ms) {
  const auto missing = [this] {
    return std::find_if(views.begin(), views.end(), [](const auto& v) { return !v.second; });
  };
  if (missing() == views.end() && !steps_left_) return;
  // Idle first (what waits to be drawn is drawn), then a short wait, in which the loop serves what
  // came meanwhile: neither an update of the idle tasks nor a whole update makes the next one.
  const std::string owner = root.path();
  root.interp().after_idle(
      [this, missing, owner, window_drawn, wait_ms, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        root.interp().after(
            wait_ms,
            [this, missing, window_drawn, alive] {
              if (alive.expired() || !root.exists()) return;
              // Not while the loop waits for work run aside (a workbook read for an opening): the
              // work's end is handled at once then, not after a screen made meanwhile.
              if (root.interp().running_aside()) {
                ++ahead_turns_put_off_;
                make_screen_ahead(window_drawn, SCREEN_AHEAD_MS);
                return;
              }
              // Not before the window is drawn: once the screen that shows is mapped, one more
              // round lets the loop serve its exposure and draw it, and its first layout pass
              // (made a relayout's delay after its first size) go first, before a screen is made.
              if (!window_drawn) {
                if (shown_screen_viewable())
                  make_screen_ahead(true, relayout::DELAY_MS + SCREEN_AHEAD_MS);
                else
                  make_screen_ahead(false, SCREEN_AHEAD_MS);
                return;
              }
              // A screen that the opening of a school makes comes first: still missing then, the
              // opening would make it, while the window waits. Otherwise what the screens made
              // so far left for later comes before the next screen.
              const auto urgent = std::find_if(views.begin(), views.end(), [this](const auto& v) {
                return !v.second && factories_.at(v.first).made_at_first_change();
              });
              if (urgent != views.end()) {
                make_screen(static_cast<std::size_t>(urgent - views.begin()), true);
                steps_left_ = true;
                make_screen_ahead(true, SCREEN_AHEAD_MS);
                return;
              }
              const auto step = [](const auto& v) { return v.second && v.second->make_ahead_step(); };
              steps_left_ = steps_left_ && std::any_of(views.begin(), views.end(), step);
              if (!steps_left_) {
                const auto next = missing();
                if (next != views.end()) {
                  make_screen(static_cast<std::size_t>(next - views.begin()), true);
                  steps_left_ = true;
                }
              }
              make_screen_ahead(true, SCREEN_AHEAD_MS);
            },
            owner);
      },
      owner);
}

void App::hold_hidden(const tk::Widget& frame) {
  // Under the screen that shows, should it ever be mapped.
  frame.lower();
  // Before the window is put together its size is not known yet: the screen is laid out once the
  // content frame has its size.
  if (assembled_) page_stack::size_hidden(frame, content_.width(), content_.height());
}

void App::size_hidden_screens(int width, int height) {
  for (const auto& [id, screen] : views)
    if (screen) page_stack::size_hidden(screen->frame(), width, height);
}

void App::select_tab(const std::string& tab) {
  // A disabled tab's screen is not made for nothing.
  const bool known = std::any_of(views.begin(), views.end(), [&](const auto& v) { return v.first == tab; });
  if (!known || !nav->is_enabled(tab)) return;
  Screen* screen = view(tab);
  if (screen == nullptr) return;
  nav->select(tab);
  if (tab == nav_ids::MATRIX && result_unseen) {
    result_unseen = false;
    nav->set_dot(tab, false);
    refresh_dashboard_steps();
  }
  if (tab == nav_ids::EXPORT && export_texts_.pending()) {
    export_texts_.cancel();
    screen->retranslate();
  }
  const tk::Widget& shown = screen->frame();
  page_stack::show(shown);
  // The screen that shows is mapped only at the next layout pass: the focus of a field left behind
  // goes to the content frame.
  for (auto& [other, made] : views)
    if (made && made.get() != screen) page_stack::hide(made->frame(), content_);
  screen->on_show();
  refresh_status_checks();
}

std::string App::needs_file_reason() const { return project.is_open() ? std::string() : t("app.needs_file"); }

void App::refresh_status_checks() {
  if (!status_bar) return;
  if (!project.is_open()) {
    status_bar->set_checks({});
    return;
  }
  std::vector<widgets::StatusBar::Check> checks;
  if (current_tab() == nav_ids::SCHOOL_SETUP) {
    if (Screen* setup = view(nav_ids::SCHOOL_SETUP)) checks = setup->status_checks();
  }
  // A screen's own checks come before the timetable's state; without them the project's counts.
  auto own = app_logic::project_checks(project);
  if (checks.empty())
    checks = std::move(own);
  else
    checks.push_back(std::move(own.back()));
  if (undo_note_) checks.insert(checks.begin(), [note = *undo_note_] { return widgets::status_bar::unchecked(note); });
  status_bar->set_checks(std::move(checks));
}

void App::after_data_edit() {
  if (const std::string text = app_logic::displaced_text(project); !text.empty()) toast->show(text, "WARN");
}

void App::set_language(const std::string& code) { core::language_switch::set_language(code); }

void App::open_settings() {
  // What is typed goes in first: the dialog shows, and may store, what the workbook holds.
  if (!files->gate().pass()) return;
  views::settings::show_settings(
      root, [this](const std::string& code) { set_language(code); }, &project,
      [this](const std::filesystem::path& backup) { return files->restore_backup(backup); }, [this] { show_periods(); },
      [this] {
        // A screen still to be made reads the settings when it is.
        if (auto* exporter = views::target_of<views::ExportTarget>(made_view(nav_ids::EXPORT)))
          exporter->settings_saved();
      });
}

void App::retranslate() {
  if (!nav || !nav->widget().exists()) return;
  Translatable::retranslate();
  for (const auto& [id, icon] : nav_ids::LEVEL1_TABS) nav->set_label(std::string(id), t("nav." + std::string(id)));
  header->retranslate();
  status_bar->retranslate();
  toast->retranslate();
  for (auto& [id, screen] : views)
    if (screen) screen->retranslate();
  if (guide) guide->controller().retranslate();
  refresh_chrome();
  lock_screens();
}

void App::on_project(const core::project::Changes& changes) {
  if (!nav || !nav->widget().exists()) return;
  // The audit before a run found nothing changed: the chrome and the locks stand.
  if (core::project::only_audit_kept(changes)) return;
  const core::i18n::Institution current = core::i18n::institution();
  if (institution_ && *institution_ != current) {
    institution_ = current;
    core::language_switch::set_language(core::i18n::current_language());
  }
  institution_ = current;
  // Ctrl+Z takes back the newest change of the one list, whichever screen made it: the status bar
  // says what it took back.
  const bool file = changes.count(core::project::FILE) > 0;
  if (file) {
    undo_note_.reset();
  } else if (const app_logic::UndoMark now = app_logic::undo_mark(project); now != undo_mark_) {
    undo_note_ = app_logic::undo_note(project, undo_mark_);
  }
  undo_mark_ = app_logic::undo_mark(project);
  refresh_chrome();
  lock_screens();
  if (file && result_unseen) {
    result_unseen = false;
    nav->set_dot(std::string(nav_ids::MATRIX), false);
  }
  if (file && !project.is_open()) select_tab(std::string(nav_ids::DASHBOARD));
}

std::vector<Screen*> App::gated_views() const {
  std::vector<Screen*> out;
  for (const auto& [id, screen] : views) {
    if (screen && app_logic::is_gated(id)) out.push_back(screen.get());
  }
  return out;
}

void App::unlock_screens(const core::project::Changes& changes) {
  if (!changes.count(core::project::FILE) || !project.is_open() || !nav || !nav->widget().exists()) return;
  for (Screen* screen : gated_views()) file_gate::unlock(screen->frame());
}

void App::lock_screens() {
  if (!project.is_open()) {
    const std::string reason = needs_file_reason();
    for (Screen* screen : gated_views()) file_gate::lock(screen->frame(), reason);
    return;
  }
  Screen* exporter = made_view(nav_ids::EXPORT);
  const bool locked = app_logic::export_locked(project.state() != nullptr, project.has_timetable(), project.solving());
  // A screen still to be made takes the lock when it is made.
  switch (exporter ? app_logic::export_lock_action(locked, export_locked_) : app_logic::ExportLockAction::None) {
    case app_logic::ExportLockAction::Lock:
      export_texts_.cancel();  // the next unlock brings them up to date
      file_gate::lock(exporter->frame(), t("app.needs_timetable"));
      break;
    case app_logic::ExportLockAction::Unlock:
      file_gate::unlock(exporter->frame());
      // Behind another tab (a run's start), the texts are brought up to date on a later turn of
      // their own, or when the tab shows first.
      if (current_tab() == std::optional<std::string>(std::string(nav_ids::EXPORT))) {
        exporter->retranslate();
      } else {
        export_texts_.cancel();
        export_texts_ = root.interp().after_idle([this, alive = std::weak_ptr<int>(alive_)] {
          if (alive.expired()) return;
          export_texts_ = root.interp().after(0, [this, alive] {
            if (alive.expired()) return;
            if (Screen* screen = made_view(nav_ids::EXPORT)) screen->retranslate();
          });
        });
      }
      break;
    case app_logic::ExportLockAction::None:
      break;
  }
  export_locked_ = locked;
}

void App::refresh_chrome() {
  std::optional<std::string> name;
  if (std::string shown = file_names::shown_name(project); !shown.empty()) name = shown;
  header->set_file(name, project.dirty(), project.demo() ? t("header.demo_tip") : std::string());
  header->set_save_as(project.is_open() && !project.solving());
  const auto* meta = project.meta();
  // The chip's click locks or unlocks the seed: with no file open, or while a run goes, it does nothing.
  header->set_seed(meta ? meta->seed : std::nullopt, meta && meta->seed_locked, project.is_open() && !project.solving());
  const std::string app_name(core::app_info::PRODUCT_NAME);
  if (name) {
    root.set_title(t("app.window_title_file",
                     {{"app", app_name}, {"file", *name}, {"dirty", project.dirty() ? t("app.dirty_mark") : ""}}));
  } else {
    root.set_title(t("app.window_title", {{"app", app_name}}));
  }
  for (const auto& [id, icon] : nav_ids::LEVEL1_TABS) nav->set_enabled(std::string(id), app_logic::tab_enabled(id, project.is_open()));
  refresh_status_checks();
  std::optional<core::date_format::DateTime> saved;
  if (const auto& when = project.last_saved()) saved = core::date_format::date_time(*when);
  status_bar->set_last_saved(saved, project.is_open());
  status_bar->set_state(app_logic::status_state(project));
}

void App::show_file_menu() {
  const auto recent = core::recent_files::recent();
  file_menu_.delete_all();
  recent_menu_.delete_all();
  for (const auto& entry : app_logic::file_menu(project.is_open(), project.solving(), !recent.empty())) {
    const std::string accelerator = entry.accelerator;
    switch (entry.kind) {
      case app_logic::MenuKind::Separator:
        file_menu_.add_separator();
        break;
      case app_logic::MenuKind::Cascade:
        file_menu_.add_cascade(t(entry.label_key), recent_menu_, {{"-state", entry.state}});
        break;
      case app_logic::MenuKind::Command: {
        std::function<void()> command;
        switch (entry.action) {
          case app_logic::MenuAction::Open: command = [this] { files->open_dialog(); }; break;
          case app_logic::MenuAction::New: command = [this] { files->new_timetable(); }; break;
          case app_logic::MenuAction::Demos: command = [this] { show_demos(); }; break;
          case app_logic::MenuAction::Save: command = [this] { files->save_in_background(); }; break;
          case app_logic::MenuAction::SaveAs: command = [this] { files->save_as_in_background(); }; break;
          case app_logic::MenuAction::Close: command = [this] { files->close(); }; break;
          case app_logic::MenuAction::None: break;
        }
        if (accelerator.empty()) {
          file_menu_.add_command(t(entry.label_key), command, {{"-state", entry.state}});
        } else {
          file_menu_.add_command(t(entry.label_key), command, {{"-state", entry.state}, {"-accelerator", accelerator}});
        }
        break;
      }
    }
  }
  const tk::Widget& chip = header->file_chip->widget();
  // The recent workbooks whole where the screen leaves room for them beside the file menu.
  const tk::Font font = tk::Font::named(root.interp(), recent_menu_.cget_str("-font").empty() ? std::string("TkMenuFont")
                                                                                  : recent_menu_.cget_str("-font"));
  const int room = recent_room(chip);
  for (const auto& path : recent)
    recent_menu_.add_command(app_logic::recent_label(path, [&font](std::string_view s) { return font.measure(s); }, room),
                             [this, path] { files->open_path(path); });
  file_menu_.popup(chip.rootx(), chip.rooty() + chip.height());
}

int App::recent_room(const tk::Widget& chip) const {
  const int x = chip.rootx(), y = chip.rooty();
  const auto areas = platform::monitors(chip.interp().display());
  platform::Monitor area{.left = 0, .top = 0, .right = chip.screenwidth(), .bottom = chip.screenheight()};
  for (const platform::Monitor& m : areas)
    if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) area = m;
  // The cascade opens right of the file menu, or left of it where the right has less room; its
  // entries keep a margin, an indicator's room and a border on each side.
  const int menu = std::max(file_menu_.reqwidth(), px(120));
  const int right = area.right - (x + menu), left = x - area.left;
  return std::max(right, left) - px(48);
}

void App::show_demos() {
  select_tab(std::string(nav_ids::DASHBOARD));
  if (auto* target = views::target_of<views::DemoListTarget>(view(nav_ids::DASHBOARD))) target->focus_list();
}

void App::show_subtab(const std::string& subtab) {
  select_tab(std::string(nav_ids::SCHOOL_SETUP));
  if (auto* setup = views::target_of<views::SetupTarget>(view(nav_ids::SCHOOL_SETUP))) setup->select_subtab(subtab);
}

void App::show_import_audit() { show_subtab(std::string(nav_ids::IMPORT_AUDIT)); }
void App::show_school() { show_subtab(std::string(nav_ids::SCHOOL)); }
void App::show_periods() { show_subtab(std::string(nav_ids::SCHOOL_DAY)); }

bool App::show_entity(const std::string& subtab, const std::string& entity_id) {
  select_tab(std::string(nav_ids::SCHOOL_SETUP));
  auto* setup = views::target_of<views::SetupTarget>(view(nav_ids::SCHOOL_SETUP));
  if (setup == nullptr) return false;
  setup->select_subtab(subtab);
  if (setup->current_subtab() != subtab) return false;
  return setup->select_entity(subtab, entity_id);
}

bool App::show_class(const std::string& section_id, const std::string& class_key) {
  if (!show_section(section_id)) return false;
  if (auto* grades = views::target_of<views::ClassRowTarget>(view(nav_ids::SCHOOL_SETUP)))
    grades->focus_class_row(class_key);
  return true;
}

void App::show_matrix_view(const std::string& view_key) {
  select_tab(std::string(nav_ids::MATRIX));
  if (current_tab() != nav_ids::MATRIX) return;
  if (auto* matrix = views::target_of<views::MatrixTarget>(view(nav_ids::MATRIX))) matrix->set_view(view_key);
}

void App::show_shelf() { show_matrix_view("by_grade"); }

void App::show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                         const std::string& period_id) {
  select_tab(std::string(nav_ids::MATRIX));
  if (current_tab() != nav_ids::MATRIX) return;
  if (auto* matrix = views::target_of<views::MatrixTarget>(view(nav_ids::MATRIX)))
    matrix->show_cell(view_key, key, day, period_id);
}

bool App::show_export(const std::string& kind, const std::string& key) {
  select_tab(std::string(nav_ids::EXPORT));
  if (current_tab() != nav_ids::EXPORT) return false;
  auto* exporter = views::target_of<views::ExportTarget>(view(nav_ids::EXPORT));
  return exporter != nullptr && exporter->show_entity(kind, key);
}

void App::on_new_timetable() {
  show_school();
  if (guide) guide->controller().offer();
}

bool App::matrix_key(const std::string& key) {
  const auto tab = current_tab();
  if (!tab) return false;
  const auto target = app_logic::edit_key_tab(*tab);
  if (!target) return false;
  Screen* screen = view(*target);
  return screen != nullptr && screen->handle_key(key);
}

void App::help_search() {
  if (current_tab() != nav_ids::HELP) return;
  if (auto* help = views::target_of<views::HelpSearchTarget>(view(nav_ids::HELP))) help->focus_search();
}

void App::bind_shortcuts() {
  tk::Interp& interp = root.interp();
  for (const auto& shortcut : app_logic::shortcuts()) {
    std::function<void()> action;
    const std::string argument = shortcut.argument;
    switch (shortcut.command) {
      case app_logic::Command::SelectTab: action = [this, argument] { select_tab(argument); }; break;
      case app_logic::Command::Open: action = [this] { files->open_dialog(); }; break;
      case app_logic::Command::Save: action = [this] { files->save_in_background(); }; break;
      case app_logic::Command::HelpSearch: action = [this] { help_search(); }; break;
      case app_logic::Command::RunSolver: action = [this] { run_solver(); }; break;
      case app_logic::Command::StopSolver: action = [this] { stop_solver(); }; break;
      case app_logic::Command::MatrixKey: action = [this, argument] { matrix_key(argument); }; break;
      case app_logic::Command::MatrixView: action = [this, argument] { show_matrix_view(argument); }; break;
    }
    // The handlers outlive the window on the application-wide tag: they do nothing once it is gone.
    auto guarded = [alive = std::weak_ptr<int>(alive_), action](const tk::Event&) {
      if (!alive.expired()) action();
      return tk::Flow::Continue;
    };
    if (shortcut.add) {
      widgets::bind_shortcut(interp, shortcut.sequence, guarded);
    } else {
      // Takes the place of an earlier application-wide binding of the sequence, and like every
      // shortcut of the window does nothing under an open question.
      // A save asked for under the question of a typed value being committed waits for its answer.
      tk::Interp* in = &interp;
      const bool save = shortcut.command == app_logic::Command::Save;
      interp.bind("all", shortcut.sequence,
                  tk::EventHandler([this, in, guarded, save, alive = std::weak_ptr<int>(alive_)](const tk::Event& e) {
                    if (!widgets::input_grabbed(*in)) return guarded(e);
                    if (save && !alive.expired() && files->gate().question_open())
                      files->gate().hold([this] { files->save_in_background(); });
                    return tk::Flow::Continue;
                  }));
    }
  }
}

std::string App::solver_blocked_reason() const {
  if (!project.is_open()) return t("app.needs_file");
  if (const int errors = project.error_count(); errors > 0) return core::i18n::tn("solver_ui.blocked_errors", errors);
  if (const auto first = ui::views::timetable_state::first_to_enter(project)) return *first;
  return {};
}

bool App::run_solver() {
  // The run reads the school as it stands once what is being typed went in.
  if (!files->settled()) return false;
  return solver->start();
}

void App::stop_solver() { solver->stop(); }

void App::toggle_seed_lock() {
  if (!project.is_open() || project.solving()) return;
  project.set_seed_locked(!project.meta()->seed_locked);
}

void App::on_generated(bool completed_and_applied) {
  if (!completed_and_applied) return;
  const auto tab = current_tab();
  if (tab && *tab == nav_ids::MATRIX) return;
  if (!nav->widget().exists()) return;
  result_unseen = true;
  nav->set_dot(std::string(nav_ids::MATRIX), true);
  nav->pulse(std::string(nav_ids::MATRIX), MATRIX_PULSES);
  refresh_dashboard_steps();
}

void App::refresh_dashboard_steps() {
  // Only the dashboard's step cards read the mark.
  if (auto* steps = views::target_of<views::StepsTarget>(view(nav_ids::DASHBOARD)))
    steps->refresh_steps();
  else if (Screen* screen = view(nav_ids::DASHBOARD))
    screen->retranslate();
}

void App::request_close() {
  const double waited =
      close_waiting_since_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *close_waiting_since_).count()
                           : 0.0;
  switch (app_logic::close_step(project.solving() || solver->running(), waited)) {
    case app_logic::CloseStep::StopAndRetry:
      if (!close_waiting_since_) close_waiting_since_ = std::chrono::steady_clock::now();
      stop_solver();
      root.after(app_logic::CLOSE_RETRY_MS, [this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) request_close();
      });
      return;
    case app_logic::CloseStep::Shutdown:
      solver->shutdown(1.0);
      break;
    case app_logic::CloseStep::Proceed:
      break;
  }
  close_waiting_since_.reset();
  if (!files->confirm_discard()) return;
  if (exporter) exporter->shutdown(export_controller::SHUTDOWN_S);
  if (window_state) window_state->save();
  recovery->stop();
  root.destroy();
}

int App::offer_recovery() {
  // An opening reading its workbook decides, once it is done, whether there is anything to offer.
  if (files->opening()) {
    root.after(OFFER_RETRY_MS, [this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) offer_recovery();
    });
    return 0;
  }
  if (project.is_open()) return 0;
  return recovery_keeper::offer(*port, [this](const std::filesystem::path& path) { return files->open_path(path, false, "activity.work_recovered"); });
}

void App::read_demos_ahead(std::unique_ptr<core::demos::FiguresReader> started) {
  if (auto* demos = views::target_of<views::DemoListTarget>(view(nav_ids::DASHBOARD))) demos->read_ahead(std::move(started));
}

}  // namespace ui::app
