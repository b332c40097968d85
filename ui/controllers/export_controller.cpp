/*
 * Runs exports and printing for the interface. start checks the project, plans the files, asks
 * about warnings and overwriting, then hands the plan to a worker. From there a timer drives
 * _poll, which passes the worker's events to the listeners until the closing one, then drops the
 * worker and records the result in the project. print_now writes its document directly and gives
 * it to the viewer, with no worker. Callbacks that may run later hold a weak reference to alive_,
 * so they do nothing once the controller is gone.
 */
#include "ui/controllers/export_controller.hpp"

#include <chrono>
#include <ctime>
#include <system_error>

#include "core/base/logging.hpp"
#include "core/exporter/print_job.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "platform/process.hpp"

namespace ui::export_controller {

namespace {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;
namespace pj = core::exporter::print_job;
namespace wk = core::exporter::worker;
using core::i18n::t;
using core::i18n::tn;

auto log() { return core::logging::get("ui.export_controller"); }

using Clock = std::chrono::steady_clock;

// Collects an opener's child from the timer and reports once: a failure when it ends with a
// non-zero status, success when it ends well or still runs after the grace time (it stays with
// the program it started). The child is collected for at most OPENER_REAP_S.
struct Reaper {
  std::function<void(int, std::function<void()>)> after;
  std::int64_t pid;
  Clock::time_point started;
  // Shared because each timer call gets a copy of the Reaper: a report made by one copy must be
  // seen by the next.
  std::shared_ptr<Opened> done;  // emptied once reported
  void report(bool ok) const {
    if (!*done) return;
    // The callback is taken out and the shared slot emptied before the call, so a callback that
    // leads back here finds nothing left to report.
    const Opened call = std::move(*done);
    *done = nullptr;
    call(ok);
  }
  void operator()() const {
    // A value means the child has ended and been collected, so no further timer call is set. A
    // non-zero status that comes after success was reported is still logged, but report then does
    // nothing.
    if (const auto status = platform::reap_child_status(pid)) {
      if (*status != 0) log()->warn("The desktop opener ended with status {}", *status);
      report(*status == 0);
      return;
    }
    const double ran = std::chrono::duration<double>(Clock::now() - started).count();
    // The two limits are separate: past the grace time the caller hears of success, yet the timer
    // goes on collecting until OPENER_REAP_S so that a child ending later is still picked up.
    if (ran >= OPENER_GRACE_S) report(true);
    if (ran < OPENER_REAP_S) after(OPENER_REAP_MS, *this);
  }
};

// A setting that is not a string counts as empty, so a wrongly typed value in the settings falls
// back to the default instead of throwing.
std::string text_of(const core::app_config::Value& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

// With a total of 5, written 0 gives the "none" text, 5 the plain one and 3 the "part" one. The
// plural follows the total in the first case and the written count in the others.
std::string done_text(std::int64_t written, std::int64_t total) {
  if (written == 0) return tn("export_view.done_none", total);
  return tn(written == total ? "export_view.done" : "export_view.done_part", written, {{"total", total}});
}

ExportController::ExportController(core::project::Project& project, Seams host)
    : project_(project), host_(std::move(host)) {
  // The desktop's opener; its child is collected from the timer, which tells how it went.
  const auto open = [after = host_.after](const fs::path& path, Opened done) {
    const std::int64_t pid = platform::open_with_default_program(path);
    Reaper reaper{after, pid, Clock::now(), std::make_shared<Opened>(std::move(done))};
    if (after) after(OPENER_REAP_MS, reaper);
  };
  // Both start with the same behaviour but are separate members, so folders and printed documents
  // can be given different openers.
  opener = open;
  viewer = open;
}

ExportController::~ExportController() { shutdown(SHUTDOWN_S); }

bool ExportController::shutdown(double timeout_s) {
  // With no worker there is nothing to wait for, which counts as success.
  if (!worker_) return true;
  return worker_->shutdown(timeout_s);
}

// An empty text means that exporting and printing may go ahead. start and print_now both rely on
// it before they dereference the project's data, and start also its state. The order decides which
// reason is shown when several apply.
std::string ExportController::blocked_reason() const {
  if (!project_.is_open()) return t("app.needs_file");
  if (!project_.state()) return t("export_view.blocked_errors");
  if (!project_.has_timetable()) return t("app.needs_timetable");
  if (project_.solving()) return t("export_view.blocked_solving");
  return "";
}

std::optional<fs::path> ExportController::workbook_path() const {
  // A path supplied by the host takes precedence over the project's own. It serves for default
  // names and folders; the file protected from overwriting is taken from the project itself.
  if (host_.workbook_path) return host_.workbook_path();
  return project_.path();
}

std::optional<fs::path> ExportController::base_dir() const {
  const auto path = project_.path();
  if (!path) return std::nullopt;
  // "./plan.xlsx" is in the folder itself, not in "<folder>/.".
  return fs::absolute(*path).lexically_normal().parent_path();
}

fs::path ExportController::folder() const {
  const std::string stored = text_of(core::app_config::get("export_folder"));
  // A folder typed into the settings by hand must be absolute: a relative one would depend on the
  // working folder of the program.
  if (!stored.empty() && fs::path(stored).is_absolute()) return stored;
  return pk::default_folder(workbook_path());
}

core::date_format::DateTime ExportController::now() const {
  if (host_.now) return host_.now();
  const std::time_t clock = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&clock, &local);
  // tm counts years from 1900 and months from 0, so 125 and 8 stand for September 2025.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// Returns true once the worker has been started, not when the export is done; a refusal, an empty
// plan or a declined question gives false and leaves last_folder and counted_ untouched. The
// caller may pass sheets it has already built, which must stay valid during the call.
bool ExportController::start(const ExportOptions& options, bool summarized, const pk::KindSheets* built) {
  if (running() || !blocked_reason().empty()) return false;
  ExportOptions stamped = options;
  // Time and folder are fixed once on a copy, so both plans below and the worker use the same
  // values even if the clock or the settings change meanwhile.
  stamped.generated = now();
  stamped.folder = fs::absolute(stamped.folder.empty() ? folder() : stamped.folder);
  std::vector<fs::path> protect;
  if (const auto path = project_.path()) protect.push_back(fs::absolute(*path));
  // The sheets are built once for both plans: this run's, and the whole export's that it is part of.
  std::optional<pk::KindSheets> own;
  // own keeps the sheets alive for the rest of the function when the caller gave none; built then
  // points into it.
  if (!built) built = &own.emplace(pk::build_all(*project_.data(), project_.placements(), base_dir()));
  const auto files = pk::plan(*built, project_.data()->config.school_year, stamped, protect);
  if (files.empty()) {
    host_.toast(t("export_view.nothing_selected"), "WARN");
    return false;
  }

  const std::int64_t pending = project_.total_blocks() - project_.placed_blocks();
  const auto conflicts = static_cast<std::int64_t>(project_.state()->conflicts().size());
  // summarized skips this question for a caller that has already shown the counts. Pending blocks
  // and conflicts each add their own line, and pending ones decide the title when both exist.
  if ((pending > 0 || conflicts > 0) && !summarized) {
    std::string message;
    if (pending > 0) message += tn("export_view.warn_pending", pending) + "\n";
    if (conflicts > 0) message += tn("export_view.warn_conflicts", conflicts) + "\n";
    message += t("export_view.warn_question");
    const auto answer = host_.ask(t(pending > 0 ? "export_view.warn_title" : "export_view.warn_title_conflicts"), message,
                                  {{"cancel", t("dialog.cancel"), "secondary"},
                                   {"export", t("export_view.warn_continue"), "primary"}},
                                  std::string("cancel"));
    // Any answer other than the export button, closing the dialog included, ends the start here.
    if (answer != "export") return false;
  }

  // Asked after the plan is final, since the names that may collide depend on the folder, pattern
  // and formats. The check looks at the whole plan, while the dialog names at most
  // OVERWRITE_LISTED files.
  const auto present = pk::existing(files);
  if (!present.empty()) {
    std::string names;
    for (std::size_t i = 0; i < present.size() && i < OVERWRITE_LISTED; ++i)
      names += (i ? "\n" : "") + present[i].filename().string();
    // A list cut short says how many it leaves out.
    if (present.size() > OVERWRITE_LISTED)
      names += "\n" + tn("dialog.more", static_cast<std::int64_t>(present.size() - OVERWRITE_LISTED));
    const auto answer =
        host_.ask(t("export_view.overwrite_title"),
                  tn("export_view.overwrite_message", static_cast<std::int64_t>(present.size()),
                     {{"folder", stamped.folder.string()}, {"files", names}}),
                  {{"cancel", t("dialog.cancel"), "secondary"}, {"overwrite", t("export_view.overwrite"), "primary"}},
                  std::string("cancel"));
    if (answer != "overwrite") return false;
  }

  // Set after the last question, so a cancelled start keeps the folder of the previous export for
  // open_folder.
  last_folder = stamped.folder;
  // A one-timetable export writes one of the files the export of every file writes: what the
  // project counts as exported is that whole export.
  counted_.clear();
  if (stamped.only) {
    ExportOptions whole = stamped;
    // Clearing only widens the plan to every file of the same packages and formats. Those paths
    // are kept for note_export; the worker below still gets the narrow list.
    whole.only.reset();
    for (const auto& file : pk::plan(*built, project_.data()->config.school_year, whole, protect))
      counted_.push_back(file.path);
  } else {
    for (const auto& file : files) counted_.push_back(file.path);
  }
  // The worker is stored before the listeners are told, so a listener that asks for the state
  // already finds the run in place.
  worker_ = std::make_unique<wk::ExportWorker>(files, stamped, pk::RunHooks{.writer = {}, .protected_paths = protect},
                                               runner);
  _notify_state();
  worker_->start();
  schedule_poll();
  return true;
}

void ExportController::stop() {
  // This is a request: the worker stays until _poll receives its closing event, so the files
  // written before the stop are still recorded.
  if (worker_) worker_->cancel();
}

// Handles at most EVENTS_PER_TICK events per call, so a burst cannot hold up the interface; the
// rest wait in the queue for the next timer call.
void ExportController::_poll() {
  if (!worker_) return;
  std::optional<ExportEvent> closing;
  for (std::size_t n = 0; n < EVENTS_PER_TICK; ++n) {
    auto event = worker_->events.try_pop();
    if (!event) break;
    // A copy, because a listener may add or remove listeners while it is being called, which would
    // invalidate the iteration.
    const auto listeners = on_event;
    for (const auto& listener : listeners) listener(*event);
    if (wk::is_closing(event->kind)) {
      // Moved out of the loop so that the result outlives the worker, which is destroyed below.
      closing = std::move(event);
      break;
    }
  }
  if (!closing) {
    schedule_poll();
    return;
  }
  // The run posts nothing after its closing event, so its thread is ending: join it.
  worker_->wait(SHUTDOWN_S);
  worker_.reset();
  const auto written = static_cast<std::int64_t>(closing->written.size());
  const std::int64_t total = closing->total;
  // The project may have been closed while the files were being written; then there is nothing to
  // record, but the state change and the message still go out.
  if (project_.is_open())
    project_.note_export(written, total, last_folder ? last_folder->string() : std::string(), closing->written,
                         counted_);
  // Sent after the worker is gone and the export noted, so listeners see the finished state.
  _notify_state();
  // A run that finished with fewer files than planned is shown as a warning, and so is a cancelled
  // one.
  const bool complete = written == total && closing->kind == pk::FINISHED;
  host_.toast(done_text(written, total), complete ? "OK" : "WARN");
}

// Returns the number of sheets handed to the viewer, or 0 when nothing was. Whether the viewer
// really opened them is known later, through the callback, so a positive result can still be
// followed by a failure dialog.
int ExportController::print_now(const ExportOptions& options,
                                const std::optional<std::pair<std::string, std::string>>& shown) {
  if (running() || !blocked_reason().empty()) return 0;
  const auto sheets = pj::pages(*project_.data(), project_.placements(), options, shown, base_dir());
  if (sheets.empty()) {
    host_.toast(t("export_view.nothing_selected"), "WARN");
    return 0;
  }
  try {
    const auto path = workbook_path();
    // The document takes the workbook's name without its suffix, so "plan.xlsx" gives "plan", or
    // "timetable" when there is no path.
    last_print = fs::absolute(pj::write(sheets, options, path ? path->stem().string() : std::string("timetable")));
  } catch (const std::system_error& e) {
    log()->error("Could not print: {}", e.what());
    host_.inform(t("file.error_title"), t("export_view.print_failed", {{"detail", e.what()}}), t("dialog.ok"));
    return 0;
  }
  const auto count = static_cast<std::int64_t>(sheets.size());
  // Copied, since last_print may point to a newer document by the time the callback runs.
  const fs::path file = *last_print;
  const auto failed = [this, file] {
    host_.inform(t("file.error_title"), t("export_view.print_open_failed", {{"path", file.string()}}), t("dialog.ok"));
  };
  try {
    viewer(file, [this, alive = std::weak_ptr<int>(alive_), count, failed](bool ok) {
      // Must come first: failed and host_ both go through this, which is valid only while alive_
      // exists.
      if (alive.expired()) return;
      if (!ok) {
        failed();
        return;
      }
      host_.toast(tn("export_view.print_opened", count), "OK");
      const auto listeners = on_printed;
      for (const auto& listener : listeners) listener(static_cast<int>(count));
    });
  } catch (const std::system_error& e) {
    log()->error("Could not show {}: {}", file.string(), e.what());
    failed();
    return 0;
  }
  return static_cast<int>(count);
}

bool ExportController::open_folder() {
  std::error_code ec;
  // With an error code, is_directory returns false instead of throwing, so a folder removed since
  // the export is reported to the caller without a dialog.
  if (!last_folder || !fs::is_directory(*last_folder, ec)) return false;
  const fs::path folder = *last_folder;
  const auto failed = [this, folder] {
    host_.inform(t("file.error_title"), t("export_view.folder_open_failed", {{"path", folder.string()}}),
                 t("dialog.ok"));
  };
  try {
    opener(folder, [alive = std::weak_ptr<int>(alive_), failed](bool ok) {
      if (!alive.expired() && !ok) failed();
    });
  } catch (const std::system_error& e) {
    log()->error("Could not open {}: {}", folder.string(), e.what());
    failed();
    return false;
  }
  return true;
}

// Sets a single timer call. _poll asks for the next one itself until it meets the closing event,
// so each run must begin with one call from start.
void ExportController::schedule_poll() {
  host_.after(POLL_MS, [this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) _poll();
  });
}

void ExportController::_notify_state() {
  // Copied for the same reason as in _poll: a listener may change on_state during the loop.
  const auto listeners = on_state;
  for (const auto& listener : listeners) listener();
}

}  // namespace ui::export_controller
