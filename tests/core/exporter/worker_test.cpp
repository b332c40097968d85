/*
 * Runs the export worker on its real thread and reads its events from the queue, as a caller
 * would. Stub writers or a stub runner stand in for the PDF work, so the tests can hold, slow down
 * or break a run at a chosen point. They check that a run ends with one closing event, whether it
 * finishes, is cancelled or throws, and that the thread can be waited for or joined. Variables
 * captured by a writer are declared before the worker, since its thread may use them until the
 * worker is destroyed.
 */
#include "core/exporter/worker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace worker_test {

namespace fs = std::filesystem;
namespace pk = core::exporter::packages;
namespace wk = core::exporter::worker;

// A folder of its own under the temporary folder (this test builds without the test helpers).
struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "pelantro-worker-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so it needs a writable string.
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Only lists paths, f0.pdf upwards; nothing is created on disk.
std::vector<pk::ExportFile> files(const fs::path& folder, int n) {
  std::vector<pk::ExportFile> out;
  for (int i = 0; i < n; ++i)
    out.push_back({.path = folder / ("f" + std::to_string(i) + ".pdf"), .format = "pdf", .package = "grade"});
  return out;
}

pk::RunHooks small_writer() {
  return {.writer = [](const pk::ExportFile&, const pk::ExportOptions&, core::AtomicFile& t) { t.write("x"); },
          .protected_paths = {}};
}

// Every event until the closing one, polled as the GUI does; fails after ten seconds.
std::vector<pk::ExportEvent> poll_all(wk::ExportWorker& worker) {
  std::vector<pk::ExportEvent> out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& e : worker.events.drain(40)) {
      out.push_back(std::move(e));
      // The event was moved into the list, so its kind is read from there and not from e.
      if (wk::is_closing(out.back().kind)) {
        // The closing event can be seen before the thread has ended; waiting here lets callers
        // check running() straight afterwards.
        EXPECT_TRUE(worker.wait(5.0));
        return out;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // This failure does not stop the test; the callers' size checks do that when events are lacking.
  ADD_FAILURE() << "no closing event";
  return out;
}

TEST(ExportWorker, CancelledBeforeStartTouchesNothing) {
  Folder dir;
  wk::ExportWorker worker(files(dir.path / "new", 3), {.folder = dir.path / "new"}, small_writer());
  worker.cancel();
  // A second cancel must not add a second event.
  worker.cancel();
  worker.start();
  const auto events = poll_all(worker);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "cancelled");
  EXPECT_EQ(events[0].index, 0);
  EXPECT_EQ(events[0].total, 3);
  EXPECT_TRUE(events[0].written.empty());
  EXPECT_FALSE(fs::exists(dir.path / "new"));
  EXPECT_FALSE(worker.running());
  worker.cancel();  // after the end: no effect
  EXPECT_TRUE(worker.events.empty());
  // A worker serves one run only; starting it again throws.
  EXPECT_THROW(worker.start(), std::logic_error);
}

TEST(ExportWorker, RunsTheWholeExportOnItsThreadFromItsOwnCopy) {
  Folder dir;
  auto list = files(dir.path, 3);
  wk::ExportWorker worker(list, {.folder = dir.path}, small_writer());
  // Changing the list after construction shows that the worker holds a copy: with a reference it
  // would write other.pdf.
  list.clear();
  list.push_back({.path = dir.path / "other.pdf", .format = "pdf", .package = "grade"});
  worker.start();
  const auto events = poll_all(worker);
  // Two events for each of the three files, start and done, plus the closing one.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events.back().kind, "finished");
  EXPECT_EQ(events.back().written.size(), 3u);
  EXPECT_FALSE(fs::exists(dir.path / "other.pdf"));

  wk::ExportWorker empty({}, {.folder = dir.path});
  empty.start();
  const auto none = poll_all(empty);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].kind, "finished");
  EXPECT_EQ(none[0].total, 0);
}

TEST(ExportWorker, AnEscapingFailureStillClosesTheRun) {
  Folder dir;
  const wk::ExportWorker::Runner failing = [](const std::vector<pk::ExportFile>& list, const pk::ExportOptions&,
                                              const pk::Emit& emit, const std::atomic<bool>*) {
    emit({.kind = "file_start", .index = 1, .total = static_cast<std::int64_t>(list.size()), .path = list[0].path});
    emit({.kind = "file_done", .index = 1, .total = static_cast<std::int64_t>(list.size()), .path = list[0].path});
    throw std::runtime_error("disk on fire");
    // Never reached; it gives the lambda a vector as return type, where the throw alone would make
    // it void.
    return std::vector<fs::path>{};
  };
  wk::ExportWorker worker(files(dir.path, 4), {.folder = dir.path}, {}, failing);
  worker.start();
  const auto events = poll_all(worker);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].kind, "finished");
  // The closing event reports no files although one file_done went out before the throw: the
  // runner's result is lost with the exception, whose text arrives under "detail".
  EXPECT_EQ(events[2].index, 0);
  EXPECT_EQ(events[2].total, 4);
  EXPECT_TRUE(events[2].written.empty());
  EXPECT_EQ(events[2].key, "export.error.failed");
  ASSERT_EQ(events[2].params.size(), 2u);
  ASSERT_TRUE(events[2].params.contains("detail"));
  EXPECT_NE(events[2].params.find("detail")->as_text().find("disk on fire"), std::string::npos);
}

TEST(ExportWorker, DestructorCancelsAndJoinsARunningExport) {
  Folder dir;
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  {
    wk::ExportWorker worker(
        files(dir.path, 50), {.folder = dir.path},
        {.writer =
             [&](const pk::ExportFile&, const pk::ExportOptions&, core::AtomicFile& t) {
               t.write("x");
               {
                 std::lock_guard lock(m);
                 ++started;
               }
               cv.notify_all();
               // At 2 ms a file the 50 files need at least 100 ms, so the destructor meets a run
               // still in progress.
               std::this_thread::sleep_for(std::chrono::milliseconds(2));
             },
         .protected_paths = {}});
    worker.start();
    // Declared after the worker, so the lock is released first at the end of the block. The other
    // way round, the destructor would wait for a thread that is itself waiting for this mutex.
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started >= 1; });
  }
  // The worker is gone and its thread joined: no file is written any more.
  const int seen = started;
  // Long enough for several more files at 2 ms each, had the thread gone on.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started, seen);
  // Fewer than 50 shows that the run was cut short and not merely waited for.
  EXPECT_LT(seen, 50);
}

TEST(ExportWorker, ShutdownIsBounded) {
  Folder dir;
  std::atomic<bool> writing{false};
  std::atomic<bool> release{false};
  wk::ExportWorker worker(files(dir.path, 2), {.folder = dir.path},
                          {.writer =
                               [&](const pk::ExportFile&, const pk::ExportOptions&, core::AtomicFile& t) {
                                 t.write("x");
                                 writing = true;
                                 while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               },
                           .protected_paths = {}});
  worker.start();
  while (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Shutdown asks for a cancel and waits 50 ms at most; false means the thread is still busy. The
  // checks up to the release must not leave the test early, or the writer would loop on while the
  // destructor waits for it.
  EXPECT_FALSE(worker.shutdown(0.05));  // the file being written holds the thread
  EXPECT_TRUE(worker.running());
  release = true;
  EXPECT_TRUE(worker.wait(5.0));
  const auto events = worker.events.drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, "cancelled");
  // The file in progress is completed and counted after the release; the second is never begun.
  EXPECT_EQ(events.back().index, 1);
}

}  // namespace worker_test
