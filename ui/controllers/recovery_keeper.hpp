#pragma once
// Crash protection of unsaved work: while the open project has unsaved changes, the keeper writes a
// recovery copy (workbook and note, core/project/recovery: the workbook the project holds with the
// work written in as a save writes it) every two minutes on a background thread from a snapshot
// taken on the GUI thread, deletes it again once the project is saved, and writes one last
// copy before unsaved work is discarded. At start-up `offer` proposes the copies that ended runs
// left behind and saves a chosen one under a new name.
//
// Screen logic: the timer and the write step are seams (the program passes Tk's timer, tests a fake
// one). Every member runs on the GUI thread; the background thread gets only the snapshot.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "core/i18n/date_format.hpp"
#include "core/project/project.hpp"
#include "core/project/recovery.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/controllers/file_actions.hpp"

namespace ui::recovery_keeper {

// The change kinds that make a copy pending while the project is dirty.
inline const std::set<std::string, std::less<>> CHANGES{"data", "placements", "solution", "meta", "dirty"};
// How often the end of a background write is looked for.
inline constexpr int POLL_MS = 200;
// The longest the GUI thread waits for a running write (at close, and before a last copy).
inline constexpr std::chrono::milliseconds WAIT_LIMIT{10000};

// The timer of the GUI thread: `after` runs the function once, on the GUI thread, `ms` later.
class Timer {
 public:
  using Job = std::uint64_t;
  virtual ~Timer() = default;
  virtual Job after(int ms, std::function<void()> fn) = 0;
  // Cancels a job that has not run; nothing otherwise.
  virtual void cancel(Job job) = 0;
};

// What one copy is written from: plain values and the work as the project gives it for a copy (a
// workbook of its own, records nobody changes).
struct Snapshot {
  std::filesystem::path target;
  std::shared_ptr<core::excel_io::WorkCopy> work;  // used up by the write
  std::string name;  // the demo identifier, else the workbook's file name
  std::optional<std::filesystem::path> source;
  std::string language;
  std::optional<std::string> demo;
  std::int64_t number = 0;
  std::int64_t saves = 0;
  bool discarded = false;  // the last copy before the user discards the work
};

// Writes the copy; runs on the background thread for a threaded copy, so it may read nothing but
// the snapshot. The default calls core::recovery::write.
using WriteStep = std::function<void(const Snapshot&)>;

class RecoveryKeeper {
 public:
  RecoveryKeeper(Timer& timer, core::project::Project& project, int interval_ms = core::recovery::INTERVAL_S * 1000,
                 bool threaded = true, WriteStep write = {});
  // Joins a write that is still running (the program ends without destroying the keeper when
  // `stop` had to leave one behind).
  ~RecoveryKeeper();
  RecoveryKeeper(const RecoveryKeeper&) = delete;
  RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

  // Takes a copy now when one is due; true when a copy was started or written. With `wait`, a
  // running write is waited for (at most `wait_limit`) and the copy is written on this thread.
  bool copy_now(bool wait = false);
  // Before unsaved work is dropped: writes a last copy of a dirty project and waits for it.
  void let_go();
  // Cancels the timer and waits at most `wait_limit` for a running write.
  void stop();

  // The copy of the project now open, none when there is none or it was given up.
  const std::optional<std::filesystem::path>& path() const { return path_; }
  // The project has changes that no copy holds yet.
  bool pending() const { return pending_; }
  // The running number of the project now open (1 for the first opened).
  std::int64_t number() const { return number_; }
  // A background write was started and has not been joined yet.
  bool writing() const { return write_thread_.joinable(); }

  // The bound of the waits of `let_go`, `copy_now(true)` and `stop`.
  std::chrono::milliseconds wait_limit = WAIT_LIMIT;

 private:
  struct Running;

  void on_project(const core::project::Changes& changes);
  void tick();
  void arm_tick();
  void poll(std::uint64_t sequence);
  void arm_poll(std::uint64_t sequence);
  void settle(const std::filesystem::path& target, std::int64_t number, std::int64_t saves, std::uint64_t sequence);
  Snapshot snapshot() const;
  // Waits for the running write to end (at most `limit`) and joins and settles it; false when it
  // still runs.
  bool finish_running(std::chrono::milliseconds limit);

  Timer& timer_;
  core::project::Project& project_;
  int interval_;
  bool threaded_;
  WriteStep write_;
  std::int64_t number_ = 0;
  bool discarding_ = false;
  std::optional<std::filesystem::path> path_;
  bool pending_ = false;
  std::map<std::int64_t, std::int64_t> saves_;
  // The newest write begun for each target.
  std::map<std::filesystem::path, std::uint64_t> newest_;
  std::uint64_t sequence_ = 0;
  std::optional<Timer::Job> job_;
  std::optional<Timer::Job> poll_job_;
  bool stopped_ = false;
  std::thread write_thread_;
  std::unique_ptr<Running> running_;
  core::project::Unsubscribe unsubscribe_;
};

// ---- the start-up offer of recovery copies ----------------------------------------------------------

inline constexpr std::string_view RECOVER = "recover";
inline constexpr std::string_view DISCARD = "discard";
inline constexpr std::string_view LATER = "later";
// The most copies offered in one run.
inline constexpr std::size_t OFFERED = 3;

// Stands in for the save dialog of the offer when set: (suggested folder, suggested name) -> the
// chosen path or none.
inline file_actions::SaveHook save_as;

// Asks about the copies of ended runs in turn, newest first (at most OFFERED), with a line saying so
// when the source workbook was changed after the copy, and one when the copy was rebuilt from the
// school's data; each copy asked about is marked offered.
// Recover saves the copy under a name the user picks and opens it through `open_path`. 1 when a
// copy was recovered and opened, else 0.
int offer(file_actions::Port& port, const std::function<bool(const std::filesystem::path&)>& open_path);

// The name offered for the recovered work of the file or demo shown as `name`, saved at `when`: the
// name without its kind endings, the recovery words and the timetable suffix, once.
std::string recovered_name(const std::string& name, const core::date_format::DateTime& when);

// Recovers one copy shown under `name`; true when the project was opened from the saved file.
bool recover(file_actions::Port& port, const core::recovery::Copy& item, const std::string& name,
             const std::function<bool(const std::filesystem::path&)>& open_path);

}  // namespace ui::recovery_keeper
