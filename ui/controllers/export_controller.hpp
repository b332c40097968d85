#pragma once
// The GUI side of exports and printing: says whether output can be made now and why not, proposes
// the export folder, starts an export (stamped with the time, planned around the open workbook,
// with questions about an incomplete timetable and about files it would replace) on one export
// worker, polls the worker's events on the GUI thread with a timer and hands them to its
// listeners, records the finished run in the project and tells the user; prints one PDF of the
// chosen timetables and opens it; opens the folder of the last export.
//
// It holds no widgets: the main window hands it the root's timer, the message dialogs, its toast,
// the project's workbook path and the clock through `Seams`, so the whole logic runs without
// a display. It joins the worker's thread once the closing event is read; its destructor cancels
// a run still going and waits for it a bounded time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/exporter/packages.hpp"
#include "core/exporter/worker.hpp"
#include "core/i18n/date_format.hpp"
#include "core/project/project.hpp"
#include "ui/views/host/export_run_logic.hpp"

namespace ui::export_controller {

using core::exporter::packages::ExportEvent;
using core::exporter::packages::ExportOptions;

inline constexpr int POLL_MS = 50;
inline constexpr std::size_t EVENTS_PER_TICK = 40;
// The files the replace question names; it counts the rest.
inline constexpr std::size_t OVERWRITE_LISTED = 8;
// How long closing the program waits for a running export to stop.
inline constexpr double SHUTDOWN_S = 5.0;

struct Button {
  std::string answer;
  std::string label;
  std::string style;
};

// What the controller needs from the main window.
struct Seams {
  // Runs the callable once after so many milliseconds on the GUI thread (the root's `after`).
  std::function<void(int ms, std::function<void()>)> after;
  // The message dialogs over the root: the answer of the button pressed, nothing when closed.
  std::function<std::optional<std::string>(const std::string& title, const std::string& message,
                                           const std::vector<Button>& buttons,
                                           const std::optional<std::string>& default_answer)>
      ask;
  std::function<void(const std::string& title, const std::string& message, const std::string& button)> inform;
  // The main window's toast: a text at a level ("OK", "WARN", ...).
  std::function<void(const std::string& text, const std::string& level)> toast;
  // The workbook path as files are named after it (a demo's cleaned name); default: the project's path.
  std::function<std::optional<std::filesystem::path>()> workbook_path{};
  // The current local date and time; default: the system clock.
  std::function<core::date_format::DateTime()> now{};
};

// How long the desktop's opener may run before the path counts as handed over: an opener that
// stays with the program it started has taken the path.
inline constexpr double OPENER_GRACE_S = 10.0;
// How often the opener's child is looked at, and for how long it is collected at most.
inline constexpr int OPENER_REAP_MS = 250;
inline constexpr double OPENER_REAP_S = 60.0;

// Called once with whether the opener took the path (false: it ended with a failure).
using Opened = std::function<void(bool)>;
// Hands a file or folder to the desktop's default program and later reports through `done`;
// throws std::system_error when it cannot start at all.
using Opener = std::function<void(const std::filesystem::path&, Opened done)>;

// The toast of a finished run: every file written, some of them, or none.
std::string done_text(std::int64_t written, std::int64_t total);

class ExportController final : public views::ExportRun {
 public:
  ExportController(core::project::Project& project, Seams host);
  // Cancels a running export and waits up to SHUTDOWN_S for its thread.
  ~ExportController() override;
  ExportController(const ExportController&) = delete;
  ExportController& operator=(const ExportController&) = delete;

  bool running() const override { return worker_ != nullptr; }
  std::string blocked_reason() const override;
  std::filesystem::path folder() const override;
  bool start(const ExportOptions& options, bool summarized = false,
             const core::exporter::packages::KindSheets* built = nullptr) override;
  void stop() override;
  // Once the viewer took the file the toast says so and `on_printed` hears the count; when it
  // failed, the error names the file to open by hand.
  int print_now(const ExportOptions& options,
                const std::optional<std::pair<std::string, std::string>>& shown = std::nullopt) override;
  // A failing opener is reported with the folder's path.
  bool open_folder() override;
  // Cancels a running export and waits up to `timeout_s` for its thread; true when none runs.
  bool shutdown(double timeout_s = SHUTDOWN_S);

  // One tick of the poll timer (the timer calls it; tests may too).
  void _poll();

  Opener opener;
  Opener viewer;
  // The body of the export runs; tests replace it (default: the export run itself).
  core::exporter::worker::ExportWorker::Runner runner{};

 private:
  void _notify_state();
  void schedule_poll();
  core::date_format::DateTime now() const;
  std::optional<std::filesystem::path> workbook_path() const;
  std::optional<std::filesystem::path> base_dir() const;

  core::project::Project& project_;
  Seams host_;
  std::unique_ptr<core::exporter::worker::ExportWorker> worker_;
  // Every file of the whole export the running one is part of.
  std::vector<std::filesystem::path> counted_;
  // Timer callbacks hold it weakly and do nothing once the controller is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui::export_controller
