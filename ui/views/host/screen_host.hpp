#pragma once
// What a screen may ask of the main window that holds it: the open project, navigation between
// the tabs and into them, the status line, the file commands, the solver run with its log, the
// exports, and the guide. The window is the one host of its screens; tests and benchmarks give
// screens hosts of their own.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/project/project.hpp"
#include "ui/views/host/export_run_logic.hpp"
#include "ui/views/host/screen.hpp"
#include "ui/views/host/solver_run_logic.hpp"
#include "ui/views/host/typing_gate_logic.hpp"

namespace ui::views {

// The file commands a screen offers (the window's file actions carry them out); each is true when
// it did what it was asked, and tells the user why not otherwise.
class FileCommands {
 public:
  virtual ~FileCommands() = default;
  // The question after the workbook changed on disk: Cancel / Reload / Save a copy.
  virtual bool changed_outside() = 0;
  virtual bool save() = 0;
  virtual bool open_dialog() = 0;
  virtual bool new_timetable() = 0;
  virtual bool download_template() = 0;
  virtual bool open_demo(std::string_view demo_id) = 0;
  // Commits what is being typed anywhere in the window before a command reads the document; false,
  // with the reason told and the user brought to it, when something typed stands in the way.
  virtual bool settled() = 0;
  // Writes a base lists workbook where the user says; its path, or none when a step was cancelled
  // or writing failed (shown).
  virtual std::optional<std::filesystem::path> download_base() = 0;
  // Previews a filled-in base lists workbook (`path`, else one the user picks), opened on `sheet`,
  // and adds the rows the user keeps; true only when rows were added.
  virtual bool import_base(const std::optional<std::filesystem::path>& path = std::nullopt,
                           const std::optional<std::string>& sheet = std::nullopt) = 0;
};

// The step-by-step guide as a screen's links offer it.
class GuideOffer {
 public:
  virtual ~GuideOffer() = default;
  // Offers the guide; true when it was started.
  virtual bool offer() = 0;
};

class ScreenHost {
 public:
  virtual ~ScreenHost() = default;

  // ---- the open project ----
  virtual core::project::Project& project() = 0;
  // Whether a screen made now hears, once made, every kind of change an opening tells (a school is
  // open and the window heard a change): it may leave showing the school until then.
  virtual bool screens_hear_the_open() const = 0;

  // ---- navigation ----
  virtual std::optional<std::string> current_tab() const = 0;
  virtual void select_tab(const std::string& tab) = 0;
  // The screen of a tab when it is made; null otherwise.
  virtual Screen* made_view(std::string_view tab) const = 0;
  virtual void show_import_audit() = 0;
  virtual void show_school() = 0;
  virtual void show_periods() = 0;
  // Selects the entity in a School setup sub-tab; false when it lists no such entity.
  virtual bool show_entity(const std::string& subtab, const std::string& entity_id) = 0;
  // The section's class of `class_key` focused in the grades screen; false when the section is not
  // shown.
  virtual bool show_class(const std::string& section_id, const std::string& class_key) = 0;
  virtual void show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                              const std::string& period_id) = 0;
  virtual void show_shelf() = 0;
  virtual bool show_export(const std::string& kind, const std::string& key) = 0;
  // The settings dialog over the window; returns once it is closed.
  virtual void open_settings() = 0;

  // ---- the status line ----
  // A transient message at a level ("OK", "WARN", "ERROR").
  virtual void toast(const std::string& text, std::string_view level) = 0;
  virtual void refresh_status_checks() = 0;
  // After a screen's data edit: a warning when placements no longer fit.
  virtual void after_data_edit() = 0;
  // Why a screen that needs a file is locked; empty while a file is open.
  virtual std::string needs_file_reason() const = 0;

  // ---- the file commands ----
  virtual FileCommands& files() = 0;
  // The window's gate that commits what is typed on every screen before a change of the document
  // or of what a form shows; none in a host without a window.
  virtual TypingGate* gate() { return nullptr; }
  // Asks the gate: true once what is typed went in, and always in a host without one.
  bool pass_gate() {
    TypingGate* typing = gate();
    return typing == nullptr || typing->pass();
  }

  // ---- the solver run and its log ----
  virtual SolverRun& solver() = 0;
  // Why a run cannot start; empty when it can.
  virtual std::string solver_blocked_reason() const = 0;
  virtual bool run_solver() = 0;
  virtual void stop_solver() = 0;
  // Whether a run's result waits unseen in the timetable.
  virtual bool result_unseen() const = 0;

  // ---- exports and printing ----
  virtual ExportRun& exporter() = 0;

  // ---- the guide ----
  // The guide, once the window has made it; null before.
  virtual GuideOffer* guide() = 0;
};

}  // namespace ui::views
