#pragma once
// The export's background thread: one worker performs one export run on its own thread named
// "pelantro-export" and reports every event through its queue, ending with exactly one closing
// event, also when a failure escapes the run. The owner polls the queue and stops a run only
// through `cancel`, which the run reads before each file. The thread is never left behind: the
// owner joins it once it has read the closing event (`wait`), the destructor cancels and joins,
// and `shutdown` offers a bounded wait for the program's exit.
#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/event_queue.hpp"
#include "core/exporter/packages.hpp"

namespace core::exporter::worker {

using packages::ExportEvent;
using packages::ExportFile;
using packages::ExportOptions;

inline constexpr std::string_view THREAD_NAME = "pelantro-export";
// The kinds of event that end a run; nothing follows one of them.
inline constexpr std::array<std::string_view, 2> CLOSING_EVENTS{packages::FINISHED, packages::CANCELLED};
bool is_closing(std::string_view kind);

class ExportWorker {
 public:
  // The body of a run; tests replace it. The default is packages::run with the worker's hooks.
  using Runner = std::function<std::vector<std::filesystem::path>(
      const std::vector<ExportFile>&, const ExportOptions&, const packages::Emit&, const std::atomic<bool>*)>;

  // A worker for its own copy of the planned files. Starts nothing.
  ExportWorker(std::vector<ExportFile> files, ExportOptions options, packages::RunHooks hooks = {},
               Runner runner = {});
  // Cancels a run still working and waits for its thread to end.
  ~ExportWorker();
  ExportWorker(const ExportWorker&) = delete;
  ExportWorker& operator=(const ExportWorker&) = delete;

  // Starts the thread; once per worker (a second call throws std::logic_error).
  void start();
  // Asks the run to stop before its next file; any thread, any time, any number of times.
  void cancel() { cancel_.store(true); }
  // Waits up to `timeout_s` seconds for the run to end; true when it has ended (or was never
  // started), the thread then joined.
  bool wait(double timeout_s);
  // Cancels, then waits as `wait` does.
  bool shutdown(double timeout_s) {
    cancel();
    return wait(timeout_s);
  }
  // Whether the thread has been started and has not yet ended its run.
  bool running() const;

  const std::vector<ExportFile>& files() const { return files_; }
  const ExportOptions& options() const { return options_; }

  // Every event of the run in order; the last one is of a CLOSING_EVENTS kind.
  EventQueue<ExportEvent> events;

 private:
  void body();
  void join();

  const std::vector<ExportFile> files_;
  const ExportOptions options_;
  const packages::RunHooks hooks_;
  const Runner runner_;
  std::atomic<bool> cancel_{false};

  mutable std::mutex mutex_;  // guards started_, done_
  std::condition_variable ended_;
  bool started_ = false;
  bool done_ = false;
  std::mutex join_mutex_;  // guards thread_
  std::thread thread_;
};

}  // namespace core::exporter::worker
