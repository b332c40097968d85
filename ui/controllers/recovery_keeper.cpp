#include "ui/controllers/recovery_keeper.hpp"

#include <pthread.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <vector>

#include "core/base/atomic_file.hpp"
#include "core/base/logging.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/exporter/packages.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/workbook/file_kinds.hpp"
#include "platform/folders.hpp"

namespace ui::recovery_keeper {

namespace fs = std::filesystem;
using core::i18n::t;
using core::project::Changes;

namespace {

auto logger() { return core::logging::get("ui.recovery_keeper"); }

std::string s(std::string_view text) { return std::string(text); }

// The write step with its failure logged: nothing of a failed copy reaches the user.
void write_logged(const WriteStep& write, const Snapshot& snapshot) {
  try {
    write(snapshot);
  } catch (const std::exception& e) {
    logger()->error("Could not write the copy of recovery {}: {}", snapshot.target.string(), e.what());
  } catch (...) {
    logger()->error("Could not write the copy of recovery {}", snapshot.target.string());
  }
}

// Whether `path` is `folder` or lies below it.
bool inside(const fs::path& folder, const fs::path& path) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) return false;
  auto fi = f.begin();
  auto pi = p.begin();
  for (; fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // the trailing empty element of a path ending in a separator
    if (pi == p.end() || *fi != *pi) return false;
  }
  return true;
}

// The demo's name, else the workbook's file name as the user knows it.
std::string shown_name(const core::recovery::Copy& copy) {
  if (copy.demo && !copy.demo->empty()) return t("demos." + *copy.demo + ".name");
  return fs::path(copy.name).filename().string();
}

}  // namespace

// ---- the keeper -------------------------------------------------------------------------------------

struct RecoveryKeeper::Running {
  std::shared_ptr<std::atomic<bool>> done;
  fs::path target;
  std::int64_t number = 0;
  std::int64_t saves = 0;
  std::uint64_t sequence = 0;
};

RecoveryKeeper::RecoveryKeeper(Timer& timer, core::project::Project& project, int interval_ms, bool threaded,
                               WriteStep write)
    : timer_(timer), project_(project), interval_(interval_ms), threaded_(threaded), write_(std::move(write)) {
  if (!write_)
    write_ = [](const Snapshot& s) {
      core::recovery::write(s.target, *s.work, s.name, s.source, s.demo, s.discarded);
    };
  unsubscribe_ = project_.subscribe([this](const Changes& changes) { on_project(changes); });
  arm_tick();
}

RecoveryKeeper::~RecoveryKeeper() {
  if (unsubscribe_) unsubscribe_();
  stopped_ = true;
  if (job_) timer_.cancel(*job_);
  if (poll_job_) timer_.cancel(*poll_job_);
  if (write_thread_.joinable()) write_thread_.join();
}

void RecoveryKeeper::on_project(const Changes& changes) {
  // A save, also one under a new name, holds the work: its copy goes. Only then does a save as
  // count as the next document; an opening or a close keeps the copy of the work left behind.
  const bool saved = changes.contains(core::project::SAVED) ||
                     (changes.contains(core::project::DIRTY) && !changes.contains(core::project::FILE) && !project_.dirty());
  if (saved) {
    ++saves_[number_];
    pending_ = false;
    if (path_) {
      core::recovery::discard(*path_);
      path_.reset();
    }
  }
  if (changes.contains(core::project::FILE)) {
    ++number_;
    path_.reset();
    pending_ = false;
    return;
  }
  if (saved) return;
  if (project_.dirty() &&
      std::any_of(changes.begin(), changes.end(), [](const std::string& kind) { return CHANGES.contains(kind); }))
    pending_ = true;
}

void RecoveryKeeper::arm_tick() {
  if (stopped_) return;
  job_ = timer_.after(interval_, [this] {
    job_.reset();
    tick();
  });
}

void RecoveryKeeper::tick() {
  // The next tick comes whatever this one does, a failure included.
  struct Rearm {
    RecoveryKeeper* keeper;
    ~Rearm() { keeper->arm_tick(); }
  } rearm{this};
  copy_now(false);
}

Snapshot RecoveryKeeper::snapshot() const {
  Snapshot s;
  s.number = number_;
  s.target = core::recovery::target(number_);
  s.work = std::make_shared<core::excel_io::WorkCopy>(project_.work_copy());
  const auto& demo = project_.demo();
  const auto path = project_.path();
  s.demo = demo;
  s.name = demo ? *demo : (path ? path->filename().string() : std::string());
  if (!demo) s.source = path;
  s.language = project_.result()->source.language;
  const auto saves = saves_.find(number_);
  s.saves = saves == saves_.end() ? 0 : saves->second;
  s.discarded = discarding_;
  return s;
}

bool RecoveryKeeper::finish_running(std::chrono::milliseconds limit) {
  if (!write_thread_.joinable()) return true;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!running_->done->load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  write_thread_.join();
  // The write is settled here: its poll must not outlive it, or it would be the one left armed
  // when a later write takes `poll_job_` and could reach a destroyed keeper.
  if (poll_job_) {
    timer_.cancel(*poll_job_);
    poll_job_.reset();
  }
  const Running ended = *running_;
  running_.reset();
  settle(ended.target, ended.number, ended.saves, ended.sequence);
  return true;
}

bool RecoveryKeeper::copy_now(bool wait) {
  if (!pending_ || !project_.is_open() || !project_.dirty() || project_.solving()) return false;
  if (write_thread_.joinable()) {
    if (!finish_running(wait ? wait_limit : std::chrono::milliseconds(0))) {
      if (!wait) return false;
      // Both writes would use the one temporary file of the target: the running one still lands.
      if (running_->target == core::recovery::target(number_)) {
        logger()->warn("A copy of recovery is still being written to {}; no further copy now",
                       running_->target.string());
        return false;
      }
    }
  }

  if (project_.text_over_save_limit()) {
    // A copy obeys the bound of a save: none is made of work with more text than a save writes.
    logger()->warn("No copy of recovery: the workbook holds more text than a save writes");
    pending_ = false;
    return false;
  }
  Snapshot snap = snapshot();
  path_ = snap.target;
  pending_ = false;
  const std::uint64_t sequence = ++sequence_;
  newest_[snap.target] = sequence;

  if (wait || !threaded_) {
    write_logged(write_, snap);
    settle(snap.target, snap.number, snap.saves, sequence);
    return true;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  running_ = std::make_unique<Running>(Running{done, snap.target, snap.number, snap.saves, sequence});
  write_thread_ = std::thread([write = write_, snap = std::move(snap), done] {
    ::pthread_setname_np(::pthread_self(), "recovery-copy");
    write_logged(write, snap);
    done->store(true);
  });
  arm_poll(sequence);
  return true;
}

void RecoveryKeeper::arm_poll(std::uint64_t sequence) {
  poll_job_ = timer_.after(POLL_MS, [this, sequence] {
    poll_job_.reset();
    poll(sequence);
  });
}

void RecoveryKeeper::poll(std::uint64_t sequence) {
  if (!running_ || running_->sequence != sequence) return;  // already joined and settled
  if (!running_->done->load()) {
    arm_poll(sequence);
    return;
  }
  finish_running(std::chrono::milliseconds(0));
}

void RecoveryKeeper::settle(const fs::path& target, std::int64_t number, std::int64_t saves, std::uint64_t sequence) {
  const auto now = saves_.find(number);
  const std::int64_t current = now == saves_.end() ? 0 : now->second;
  // Saved while the copy was written: the copy is stale, unless a newer write to the same target
  // began meanwhile (that one holds the newer work).
  if (current != saves && newest_[target] == sequence) core::recovery::discard(target);
}

void RecoveryKeeper::let_go() {
  pending_ = pending_ || project_.dirty();
  const core::ScopedFlag discarding(discarding_);
  copy_now(true);
}

void RecoveryKeeper::stop() {
  stopped_ = true;
  if (job_) {
    timer_.cancel(*job_);
    job_.reset();
  }
  if (write_thread_.joinable() && !finish_running(wait_limit))
    logger()->warn("A copy of recovery is still being written to {}; leaving it to finish", running_->target.string());
}

// ---- the start-up offer -----------------------------------------------------------------------------

std::string recovered_name(const std::string& name, const core::date_format::DateTime& when) {
  return core::file_kinds::timetable_name(
      t("recovery.file_name", {{"name", core::exporter::packages::sanitize(core::file_kinds::stem(name))},
                               {"date", core::date_format::format("%Y-%m-%d", when)},
                               {"time", core::date_format::format("%H%M", when)}}));
}

bool recover(file_actions::Port& port, const core::recovery::Copy& item, const std::string& name,
             const std::function<bool(const fs::path&)>& open_path) {
  const std::string suggested = recovered_name(name, core::date_format::date_time(item.saved));
  std::error_code ec;
  fs::path folder = platform::documents_dir();
  if (item.source && fs::is_directory(item.source->parent_path(), ec)) folder = item.source->parent_path();

  std::optional<std::string> picked;
  if (save_as) {
    if (auto answer = save_as(folder, suggested)) picked = answer->string();
  } else {
    picked = port.ask_save({t("recovery.save_title"),
                            {{t("file.type_timetable"), "*" + s(core::file_kinds::TIMETABLE_SUFFIX)},
                             {t("file.type_workbook"), "*.xlsx"}},
                            ".xlsx",
                            folder.string(),
                            suggested});
  }
  const auto target = file_actions::as_timetable(port, picked);
  if (!target) return false;
  // Writing there would truncate the copy being recovered or a file the scan deletes.
  if (inside(core::recovery::folder(), *target) || fs::equivalent(*target, item.workbook, ec)) {
    port.inform(t("file.error_title"), t("recovery.inside_folder"), t("dialog.ok"));
    return false;
  }
  try {
    core::copy_file_atomic(item.workbook, *target, true);
  } catch (const std::system_error& e) {
    logger()->error("Could not copy the recovered work to {}: {}", target->string(), e.what());
    return false;
  }
  if (!open_path(*target)) return false;
  core::recovery::discard(item.workbook);
  port.toast(t("recovery.recovered", {{"file", target->filename().string()}}), "OK");
  return true;
}

int offer(file_actions::Port& port, const std::function<bool(const fs::path&)>& open_path) {
  std::vector<core::recovery::Copy> copies = core::recovery::leftovers();
  if (copies.size() > OFFERED) copies.resize(OFFERED);
  for (const auto& copy : copies) {
    const std::string name = shown_name(copy);
    const std::string when = core::date_format::format(t("format.datetime"), core::date_format::date_time(copy.saved));
    std::string message = t(copy.discarded ? "recovery.message_discarded" : "recovery.message",
                            {{"name", name}, {"when", when}});
    // The workbook may hold other work now (a later save, a sync client): the copy is still offered.
    if (core::recovery::source_changed(copy))
      message += "\n\n" + t("recovery.changed_since", {{"file", copy.source->filename().string()}});
    // Made from the school's data alone: what the workbook held besides is not in it.
    if (copy.rebuilt) message += "\n\n" + t("recovery.rebuilt");
    const auto answer = port.ask(t("recovery.title"), message,
                                 {{s(LATER), t("recovery.later"), "secondary"},
                                  {s(DISCARD), t("recovery.discard"), "danger-outline"},
                                  {s(RECOVER), t("recovery.recover"), "primary"}},
                                 s(RECOVER));
    if (!copy.offered && answer != DISCARD) core::recovery::mark_offered(copy);
    if (answer == DISCARD) {
      core::recovery::discard(copy.workbook);
    } else if (answer == RECOVER) {
      if (recover(port, copy, name, open_path)) return 1;
    } else {
      break;
    }
  }
  return 0;
}

}  // namespace ui::recovery_keeper
