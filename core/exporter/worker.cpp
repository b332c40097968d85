/*
 * Runs one export on a background thread and turns its outcome into queued events. start()
 * launches body(), which gives the run a callback that pushes into the queue and a pointer to the
 * cancel flag, and turns an escaping exception into the closing event. One mutex covers the
 * started and done flags, a second one the thread object.
 */
#include "core/exporter/worker.hpp"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/exception_type.hpp"
#include "core/base/logging.hpp"

namespace core::exporter::worker {

namespace {

// Call it only inside a catch handler: the bare throw needs an exception in flight, otherwise the
// program terminates.
std::string current_failure() {
  const std::string type = current_exception_type();
  try {
    throw;
  } catch (const std::exception& e) {
    return type + ": " + e.what();
  } catch (...) {
    return type;
  }
}

}  // namespace

bool is_closing(std::string_view kind) {
  for (const auto k : CLOSING_EVENTS)
    if (k == kind) return true;
  return false;
}

ExportWorker::ExportWorker(std::vector<ExportFile> files, ExportOptions options, packages::RunHooks hooks,
                           Runner runner)
    : files_(std::move(files)), options_(std::move(options)), hooks_(std::move(hooks)), runner_(std::move(runner)) {}

ExportWorker::~ExportWorker() {
  cancel();
  join();
}

void ExportWorker::start() {
  {
    std::lock_guard lock(mutex_);
    if (started_) throw std::logic_error("an export worker runs once");
    started_ = true;
  }
  // The new thread can finish before this assignment does; with the lock held, a wait() that
  // already sees done_ cannot find thread_ still empty.
  std::lock_guard lock(join_mutex_);
  thread_ = std::thread([this] { body(); });
}

bool ExportWorker::wait(double timeout_s) {
  {
    std::unique_lock lock(mutex_);
    if (!started_) return true;
    if (!ended_.wait_for(lock, std::chrono::duration<double>(timeout_s), [this] { return done_; })) return false;
  }
  join();
  return true;
}

void ExportWorker::join() {
  std::lock_guard lock(join_mutex_);
  // The test makes a repeated join harmless, as when the destructor follows a successful wait().
  if (thread_.joinable()) thread_.join();
}

bool ExportWorker::running() const {
  std::lock_guard lock(mutex_);
  return started_ && !done_;
}

void ExportWorker::body() {
  pthread_setname_np(pthread_self(), std::string(THREAD_NAME).c_str());
  const auto emit = [this](ExportEvent e) { events.push(std::move(e)); };
  try {
    if (runner_)
      runner_(files_, options_, emit, &cancel_);
    else
      packages::run(files_, options_, emit, &cancel_, hooks_);
  } catch (...) {
    // A failure is reported as the run's end, never thrown out of the thread.
    try {
      const std::string failure = current_failure();
      logging::get("core.exporter.worker")->error("Export failed: {}", failure);
      ExportEvent closing{.kind = std::string(packages::FINISHED),
                          .total = static_cast<std::int64_t>(files_.size()),
                          .key = std::string(packages::ERROR_FAILED),
                          .params = {{"file", options_.folder.string()}, {"detail", failure}}};
      events.push(std::move(closing));
    } catch (...) {
      // Out of memory while reporting: nothing more can be said.
    }
  }
  // Set after the run's events are pushed, so an owner whose wait() returns true for a started run
  // finds them in the queue.
  std::lock_guard lock(mutex_);
  done_ = true;
  ended_.notify_all();
}

}  // namespace core::exporter::worker
