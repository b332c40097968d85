#include "core/workbook/excel_safe_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/atomic_file.hpp"
#include "core/base/digest.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/workbook/file_kinds.hpp"
#include "platform/process.hpp"

namespace core::excel_safe_write {

namespace {

namespace fs = std::filesystem;

auto log() { return logging::get("core.excel_safe_write"); }

std::mutex hook_mutex;
std::function<void(testing::Step)> fault_hook;

void fault(testing::Step step) {
  std::function<void(testing::Step)> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = fault_hook;
  }
  if (hook) hook(step);
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

using write_errors::Kind;
using write_errors::shown_folder;

bool is_quota_error(const std::error_code& code) { return write_errors::kind_of(code) == Kind::Quota; }

// Refused for lack of permission; a file on a read-only file system may not be written either.
bool is_permission_error(const std::error_code& code) {
  const auto kind = write_errors::kind_of(code);
  return kind == Kind::Denied || kind == Kind::ReadOnly;
}

bool is_space_error(const std::error_code& code) {
  const auto kind = write_errors::kind_of(code);
  return kind == Kind::DiskFull || kind == Kind::Quota;
}

fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Whether the folder lies on a file system mounted read-only.
bool on_read_only_disk(const fs::path& folder) {
  struct statvfs st {};
  return ::statvfs(folder.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

LocalTime current_local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  using namespace std::chrono;
  const local_days day{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
  return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

std::string time_stamp(LocalTime when) {
  using namespace std::chrono;
  const local_days day = floor<days>(when);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{when - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u_%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `rest` (what follows "<stem>_" in a case-folded file name) is a backup's time stamp,
// optional number and suffix: "YYYYmmdd_HHMMSS[_N].pelantro.xlsx".
bool is_backup_tail(std::string_view rest) {
  if (rest.size() < 15 || !all_digits(rest.substr(0, 8)) || rest[8] != '_' || !all_digits(rest.substr(9, 6)))
    return false;
  std::string_view tail = rest.substr(15);
  if (!tail.empty() && tail.front() == '_') {
    const std::size_t end = tail.find('.');
    if (end == std::string_view::npos || !all_digits(tail.substr(1, end - 1))) return false;
    tail.remove_prefix(end);
  }
  return tail == file_kinds::TIMETABLE_SUFFIX;
}

// Copies the workbook into the backups folder under a free name; nullopt when there is no file.
std::optional<fs::path> copy_to_backups_raw(const fs::path& path, const fs::path& backups_dir,
                                            std::optional<LocalTime> now) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  fs::create_directories(backups_dir, ec);
  if (ec) throw fs::filesystem_error("cannot create the backups folder", backups_dir, ec);
  const LocalTime when = now ? *now : current_local_time();
  for (int number = 1;; ++number) {
    const fs::path candidate = backups_dir / backup_name(path, when, number);
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    try {
      copy_file_atomic(path, candidate, false);
      return candidate;
    } catch (const fs::filesystem_error& e) {
      // Another backup took the name in the meantime: try the next number.
      if (e.code() != std::errc::file_exists) throw;
    }
  }
}

// The same, with its failures as the user's errors about the backups folder.
std::optional<fs::path> copy_to_backups(const fs::path& path, const fs::path& backups_dir,
                                        std::optional<LocalTime> now) {
  try {
    fault(testing::Step::Backup);
    return copy_to_backups_raw(path, backups_dir, now);
  } catch (const std::system_error& e) {
    if (is_space_error(e.code()))
      throw DiskFullError(shown_folder(backups_dir), is_quota_error(e.code()), std::current_exception());
    throw BackupFailedError(shown_folder(backups_dir), e.code().message(), std::current_exception());
  }
}

// What a temporary file's name of a save of `target` holds before and after its numbers:
// "." + the name without its last extension + "." and ".tmp" + the last extension.
std::pair<std::string, std::string> temp_name_frame(const fs::path& target) {
  const std::string name = target.filename().string();
  // The last extension, with its dot; a dot that begins the name does not count.
  const std::size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
  const std::string base = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  return {"." + base + ".", ".tmp" + ext};
}

// This machine's name as a temporary file's name carries it: letters (lower case), digits and "-",
// any other character written "_", at most 63 of them; "" when the system gives none.
const std::string& host_tag() {
  static const std::string tag = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    std::string out;
    for (const char* c = name; *c != '\0' && out.size() < 63; ++c) {
      const char ch = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
      out += (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ? ch : '_';
    }
    return out;
  }();
  return tag;
}

bool is_host_tag(std::string_view text) {
  return !text.empty() && text.size() <= 63 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The name a temporary file beside `target` takes for an attempt: the process id, the attempt
// from the second on, and "@" with the machine's name, so that a folder shared by several machines
// tells whose process the id is.
std::string temp_name(const fs::path& target, int attempt) {
  const auto [head, tail] = temp_name_frame(target);
  std::string out = head + std::to_string(::getpid());
  if (attempt > 0) out += "." + std::to_string(attempt + 1);
  if (const std::string& host = host_tag(); !host.empty()) out += "@" + host;
  return out + tail;
}

// A whole number as the program writes one: digits without a leading zero, at most `max`.
std::optional<std::int64_t> plain_number(std::string_view text, std::int64_t max) {
  if (!all_digits(text) || text.size() > 18 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value > max) return std::nullopt;
  return value;
}

// What the name of a temporary file of a save of `target` tells: the numbers in it (the process
// id, and the attempt when there is one) and the machine named after "@" ("" in a name of an
// older version, which names none); nullopt when the name is not one temp_name() gives.
struct TempNameParts {
  std::vector<std::int64_t> numbers;
  std::string host;
};
std::optional<TempNameParts> temp_name_parts(const fs::path& target, std::string_view name) {
  const auto [head, tail] = temp_name_frame(target);
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail)
    return std::nullopt;
  std::string_view middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  std::string host;
  if (const std::size_t at = middle.find('@'); at != std::string_view::npos) {
    if (!is_host_tag(middle.substr(at + 1))) return std::nullopt;
    host = std::string(middle.substr(at + 1));
    middle = middle.substr(0, at);
  }
  const std::size_t dot = middle.find('.');
  const auto process = plain_number(middle.substr(0, dot), std::numeric_limits<pid_t>::max());
  if (!process || *process == 0) return std::nullopt;
  if (dot == std::string_view::npos) return TempNameParts{{*process}, std::move(host)};
  // A later attempt: temp_name() numbers it from 2.
  const auto attempt = plain_number(middle.substr(dot + 1), std::numeric_limits<int>::max());
  if (!attempt || *attempt < 2) return std::nullopt;
  return TempNameParts{{*process, *attempt}, std::move(host)};
}

void remove_leftover(const fs::path& temp) {
  std::error_code ec;
  if (temp.empty() || !fs::exists(fs::symlink_status(temp, ec))) return;
  if (!fs::remove(temp, ec) || ec) log()->warn("Could not remove temporary file {}", temp.string());
}

}  // namespace

const std::string& machine_tag() { return host_tag(); }

WorkbookChangedError::WorkbookChangedError(fs::path p)
    : UserError("error.workbook_changed", {{"file", p.filename().string()}}),
      path(std::move(p)),
      message_("Workbook changed on disk: " + path.string()) {}

TargetChangedError::TargetChangedError(fs::path p)
    : UserError("error.target_changed", {{"file", p.filename().string()}}),
      path(std::move(p)),
      message_("File changed on disk while saving over it: " + path.string()) {}

DiskFullError::DiskFullError(fs::path folder_, bool quota_, std::exception_ptr cause_)
    : UserError(quota_ ? "error.quota_exceeded" : "error.disk_full", Params{{"folder", folder_.string()}}),
      folder(std::move(folder_)),
      quota(quota_),
      cause(std::move(cause_)) {}

BackupFailedError::BackupFailedError(fs::path folder_, std::string detail, std::exception_ptr cause_)
    : UserError("error.backup_failed", Params{{"folder", folder_.string()}, {"detail", std::move(detail)}}),
      folder(std::move(folder_)),
      cause(std::move(cause_)) {}

WorkbookLockedError::WorkbookLockedError(fs::path path_, std::exception_ptr cause_)
    : UserError("error.workbook_locked", Params{{"file", path_.filename().string()}}),
      path(std::move(path_)),
      cause(std::move(cause_)),
      message_("Workbook is open in another program: " + path.string()) {}

fs::path default_backups_dir() { return app_paths::data_dir() / "backups"; }

bool is_locked(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  const int error = errno;
  if (is_permission_error(std::error_code(error, std::generic_category()))) return true;
  fail("cannot open the workbook", path, error);
}

std::string backup_name(const fs::path& path, LocalTime when, int number) {
  std::string name = file_kinds::stem(path.filename().string()) + "_" + time_stamp(when);
  if (number >= 2) name += "_" + std::to_string(number);
  return name + std::string(file_kinds::TIMETABLE_SUFFIX);
}

std::optional<fs::path> backup(const fs::path& path, const fs::path& backups_dir, std::optional<LocalTime> now,
                               int keep) {
  auto made = copy_to_backups(path, backups_dir, now);
  if (made) rotate(backups_dir, path, keep);
  return made;
}

void rotate(const fs::path& backups_dir, const fs::path& path, int keep) {
  const std::string prefix = text::casefold(file_kinds::stem(path.filename().string()) + "_");
  struct Candidate {
    std::string stamp;
    std::string name;
    fs::path path;
  };
  std::vector<Candidate> candidates;
  std::error_code ec;
  for (fs::directory_iterator it(backups_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string folded = text::casefold(name);
    if (folded.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(folded).substr(prefix.size());
    if (!is_backup_tail(rest)) continue;
    candidates.push_back({std::string(rest.substr(0, 15)), name, it->path()});
  }
  if (ec) {
    log()->warn("Could not list the backups in {}: {}", backups_dir.string(), ec.message());
    return;
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.stamp, a.name) < std::tie(b.stamp, b.name);
  });
  const std::size_t excess =
      candidates.size() > static_cast<std::size_t>(std::max(keep, 0)) ? candidates.size() - std::max(keep, 0) : 0;
  for (std::size_t i = 0; i < excess; ++i) {
    if (::unlink(candidates[i].path.c_str()) != 0) log()->warn("Could not remove old backup {}", candidates[i].path.string());
  }
}

int remove_stale_temps(const fs::path& path) {
  const fs::path folder = folder_of(path);
  const auto now = std::chrono::system_clock::now();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto parts = temp_name_parts(path, name);
    if (!parts) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
    const bool old = now - written > STALE_TEMP_AGE;
    // Only a process of this machine can be looked for: a file another machine's save writes into a
    // shared folder, or one an older version wrote with no machine's name, goes only once it is old.
    // A name with an attempt number could also be the first attempt of a workbook whose name ends
    // in that process id: it stays while any process it may belong to runs.
    const bool here = !parts->host.empty() && parts->host == host_tag();
    const bool running = !here || std::any_of(parts->numbers.begin(), parts->numbers.end(),
                                              [](std::int64_t pid) { return platform::process_running(pid); });
    if (!old && running) continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      log()->info("Removed the temporary file {} of an interrupted save", name);
    } else if (errno != ENOENT) {
      log()->warn("Could not remove temporary file {}", it->path().string());
    }
  }
  if (ec && ec != std::errc::no_such_file_or_directory)
    log()->warn("Could not look for temporary files in {}: {}", folder.string(), ec.message());
  return removed;
}

namespace {

// Copies the file at `from`, which holds a version of the workbook `target`, into the backups as
// one of that workbook's backups.
void keep_among_backups(const fs::path& from, const fs::path& target, const SaveOptions& options) {
  const fs::path dir = options.backups_dir ? *options.backups_dir : default_backups_dir();
  std::error_code ec;
  fs::create_directories(dir, ec);
  const LocalTime when = options.now ? *options.now : current_local_time();
  for (int number = 1; number < 1000; ++number) {
    const fs::path candidate = dir / backup_name(target, when, number);
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    try {
      copy_file_atomic(from, candidate, false);
      log()->warn("Another program's version of {} is kept as {}", target.filename().string(), candidate.string());
      return;
    } catch (const fs::filesystem_error& e) {
      if (e.code() != std::errc::file_exists) throw;
    }
  }
}

bool exchange(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Puts the complete temporary file in place of a target that must still be `expected`. The two
// trade places in one step, so whatever was at the target at that moment is in hand afterwards
// and can be checked: another program's version goes back where it was and the save is refused.
// Where the file system cannot trade places, a hard link keeps the target's file while it is
// checked and replaced; where it has no hard links either, the target is checked just before
// the plain replacement.
void replace_checked(AtomicFile& file, const fs::path& target, const FileFingerprint& expected,
                     const SaveOptions& options) {
  const fs::path& temp = file.temp_path();
  file.sync();
  if (exchange(temp, target)) {
    // `temp` now names the file that was at the target; the AtomicFile removes it at the end.
    const fs::path folder = folder_of(target);
    if (file_holds(temp, expected)) {
      file.sync_folder();
      return;
    }
    if (exchange(temp, target)) {
      file.sync_folder();
      throw WorkbookChangedError(target);
    }
    // It cannot go back: it stays among the backups, and the new file stands.
    keep_among_backups(temp, target, options);
    file.sync_folder();
    return;
  }
  const int error = errno;
  if (error == ENOENT) throw WorkbookChangedError(target);
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) fail("cannot replace", target, error);

  fs::path held;
  for (int attempt = 1; attempt < 100 && held.empty(); ++attempt) {
    const fs::path candidate = folder_of(target) / temp_name(target, attempt);
    if (::link(target.c_str(), candidate.c_str()) == 0) held = candidate;
    else if (errno != EEXIST) break;
  }
  struct Unlink {
    const fs::path& path;
    ~Unlink() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } unlink_held{held};
  if (!file_holds(held.empty() ? target : held, expected)) throw WorkbookChangedError(target);
  file.commit();
}

// Puts the complete temporary file at a target that must still be absent: a file another program
// made there meanwhile is never replaced, and the save is refused.
void place_new(AtomicFile& file, const fs::path& target) {
  const fs::path& temp = file.temp_path();
  file.sync();
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    file.sync_folder();
    return;
  }
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    // A file system without the no-replace rename: a hard link is just as exclusive, and the
    // AtomicFile removes the temporary name at the end.
    if (::link(temp.c_str(), target.c_str()) == 0) {
      file.sync_folder();
      return;
    }
    error = errno;
  }
  if (error == EEXIST) throw WorkbookChangedError(target);
  fail("cannot replace", target, error);
}

// Forces the complete temporary file to disk, then runs the checks of `options` on it and on its
// `bytes`; the file's digest is returned when `options.written` asks for one.
std::string sync_then_check(AtomicFile& file, std::string&& bytes, const SaveOptions& options) {
  file.sync();
  std::string digest = options.written ? digest::sha256_hex(bytes) : std::string();
  fault(testing::Step::TempWritten);
  if (options.verify) options.verify(file.temp_path());
  if (options.verify_written) options.verify_written(file.temp_path(), std::move(bytes));
  return digest;
}

// The same, but the check given the bytes needs nothing from the disk, so it runs while a thread
// of its own waits for the disk, which on a busy disk takes longer than the check. Neither is over
// before both are: the sync's failure is thrown before the check's, as when they ran one after the
// other. With a check of the file on disk too, or no thread to be had, they do run so.
std::string sync_and_check(AtomicFile& file, std::string&& bytes, const SaveOptions& options) {
  if (options.verify || !options.verify_written) return sync_then_check(file, std::move(bytes), options);
  std::exception_ptr sync_failed;
  std::thread syncing;
  try {
    syncing = std::thread([&file, &sync_failed] {
      try {
        file.sync();
      } catch (...) {
        sync_failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return sync_then_check(file, std::move(bytes), options);
  }
  struct Join {
    std::thread& thread;
    ~Join() { thread.join(); }
  };
  std::string digest;
  std::exception_ptr check_failed;
  {
    const Join join{syncing};
    try {
      digest = options.written ? digest::sha256_hex(bytes) : std::string();
      options.verify_written(file.temp_path(), std::move(bytes));
    } catch (...) {
      check_failed = std::current_exception();
    }
  }
  if (sync_failed) std::rethrow_exception(sync_failed);
  if (check_failed) std::rethrow_exception(check_failed);
  fault(testing::Step::TempWritten);
  return digest;
}

std::optional<fs::path> save_checked(const Contents& contents, const fs::path& path, const SaveOptions& options) {
  // Through a symbolic link the save replaces the file it leads to, and the link stays.
  const fs::path target = resolve_links(path);
  if (is_locked(target)) {
    // A disk that may only be read is no other program's doing.
    if (on_read_only_disk(folder_of(target))) throw write_errors::WriteError(Kind::ReadOnly, target);
    throw WorkbookLockedError(target);
  }
  std::optional<FileFingerprint> expected = options.expected;
  bool expect_absent = false;
  if (!expected && options.replace_as_found) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) expect_absent = true;
    else expected = current_fingerprint(target);
  }
  if (expected && !file_holds(target, *expected)) throw WorkbookChangedError(target);
  remove_stale_temps(target);

  fs::path temp;
  std::optional<fs::path> made;
  try {
    AtomicFile file(target, &temp_name);
    temp = file.temp_path();
    std::string bytes = contents();
    file.write(bytes);
    std::string written_digest = sync_and_check(file, std::move(bytes), options);
    std::string().swap(bytes);  // whatever the check left of it is not needed any more

    // The new file is complete: only now is the old one copied to the backups.
    if (options.make_backup)
      made = copy_to_backups(target, options.backups_dir ? *options.backups_dir : default_backups_dir(),
                             options.now);
    try {
      // The copy must be the version that was read: one taken from a changed file is no backup of it.
      if (made && expected && !file_holds(*made, *expected)) throw WorkbookChangedError(target);
      fault(testing::Step::Rename);
      if (expected) replace_checked(file, target, *expected, options);
      else if (expect_absent) place_new(file, target);
      else file.commit();
    } catch (...) {
      // The target keeps the content just copied, so that copy must not count as a backup.
      if (made) {
        std::error_code ec;
        fs::remove(*made, ec);
        if (ec) log()->warn("Could not remove backup {} of a failed save", made->string());
      }
      throw;
    }
    if (options.written) {
      struct stat st {};
      if (::stat(target.c_str(), &st) == 0) {
        *options.written = fingerprint_of(st, {});
        options.written->sha256 = std::move(written_digest);
      } else {
        *options.written = FileFingerprint{};
      }
    }
  } catch (const std::system_error& e) {
    remove_leftover(temp);
    log()->warn("Saving {} failed: {}", target.string(), e.code().message());
    // The message names the user's file or the folder the user can free space in, never the hidden
    // temporary file.
    const auto kind = write_errors::kind_of(e.code());
    if (is_space_error(e.code()))
      throw DiskFullError(shown_folder(folder_of(target)), is_quota_error(e.code()), std::current_exception());
    // The target itself could be written (see above): a refusal now is the folder's or the disk's.
    if (kind) throw write_errors::WriteError(*kind, target, std::current_exception());
    throw;
  } catch (...) {
    remove_leftover(temp);
    throw;
  }
  if (made) rotate(options.backups_dir ? *options.backups_dir : default_backups_dir(), target, BACKUPS_KEPT);
  return made;
}

}  // namespace

std::optional<fs::path> atomic_save(const Contents& contents, const fs::path& path, const SaveOptions& options) {
  try {
    return save_checked(contents, path, options);
  } catch (const WorkbookChangedError& e) {
    // The target is not the workbook read: the message must not say it was opened.
    if (options.replace_as_found && !options.expected) throw TargetChangedError(e.path);
    throw;
  }
}

namespace testing {
void set_fault_hook(std::function<void(Step)> hook) {
  std::lock_guard lock(hook_mutex);
  fault_hook = std::move(hook);
}
}  // namespace testing

}  // namespace core::excel_safe_write
