/*
 * Writes, copies and cleans up files so that a target holds either its old content or the complete
 * new one. New bytes go to a temporary file in the target's own folder, are forced to disk and are
 * then renamed over the target, with the folder synced last. AtomicFile spreads this over write,
 * sync and commit, and its destructor drops whatever was not committed; copy_file_atomic does the
 * same in one call. Default temporary names carry the process id of their maker, so a later write
 * in that folder can recognise and remove what a killed process left.
 */
#include "core/base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <random>
#include <string>
#include <system_error>

#include "core/base/logging.hpp"
#include "core/base/runtime.hpp"

namespace core {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Gives exactly eight characters, the length owner_in cuts off again. The alphabet has no dot, so
// the dots around the process id stay unambiguous. Each thread has its own generator and needs no
// lock.
std::string random_part() {
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::string out;
  for (int i = 0; i < 8; ++i) out += ALPHABET[gen() % (sizeof ALPHABET - 1)];
  return out;
}

std::mutex fault_mutex;
// Guarded by fault_mutex and shared by the whole process; an empty function injects nothing.
std::function<int(atomic_file_testing::Step)> fault_hook;

// The error a test's hook asks for at this step, or 0.
int injected(atomic_file_testing::Step step) {
  std::function<int(atomic_file_testing::Step)> hook;
  {
    std::lock_guard lock(fault_mutex);
    // The hook is copied under the lock and called after its release, so a hook may itself call
    // set_fault without a deadlock.
    hook = fault_hook;
  }
  return hook ? hook(step) : 0;
}

// In a development build, PELANTRO_KILL_AT_TEMP=N kills the process the moment it has created its
// Nth temporary file, as a user or a crash may stop it there: tests of what such a kill leaves.
void temp_created() {
  // Read once, at the first temporary file; an absent value, or text that atol reads as 0, turns
  // the kill off.
  static const long kill_at = [] {
    const auto value = runtime::development_override("PELANTRO_KILL_AT_TEMP");
    return value ? std::atol(value->c_str()) : 0L;
  }();
  if (kill_at <= 0) return;
  static std::atomic<long> made{0};
  // The count is shared by all threads and covers temporary folders and copies as well as files.
  // SIGKILL cannot be caught, so no destructor gets to tidy up.
  if (++made == kill_at) ::raise(SIGKILL);
}

// With `required` false, a failure to open or to sync is passed over in silence.
void fsync_path(const fs::path& path, int flags, bool required) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    if (required) fail("cannot open for syncing", path, errno);
    return;
  }
  const int rc = ::fsync(fd);
  // Kept before the close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename has happened by then, so that is not fatal.
  if (rc != 0 && required) fail("cannot force to disk", path, error);
}

}  // namespace

// Follows links in the last component only, and stops at the first path that is not a link or does
// not exist; a dangling link thus yields the absent file it names. Without this, a rename onto a
// link would replace the link instead of the file behind it.
fs::path resolve_links(const fs::path& path) {
  constexpr int MAX_LINKS = 40;
  fs::path current = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    // Forty links are followed; a path that is still a link after that, as in a cycle, fails with
    // ELOOP.
    if (links == MAX_LINKS) fail("too many symbolic links", path, ELOOP);
    std::error_code ec;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) throw fs::filesystem_error("cannot read the symbolic link", current, ec);
    // A relative link counts from the folder that holds it: "../c/d" read at "/a/b" becomes
    // "/a/../c/d".
    current = next.is_absolute() ? next : (current.has_parent_path() ? current.parent_path() : fs::path(".")) / next;
  }
}

AtomicFile::AtomicFile(fs::path target, TempName temp_name) : target_(resolve_links(target)) {
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw fs::filesystem_error("cannot create the folder", folder, ec);
  // Temporary files named as this one will be that writers killed before they finished left here.
  if (!temp_name) remove_stale_temp_files(folder);

  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = folder / (temp_name ? temp_name(target_, attempt) : default_temp_name(target_));
    // O_EXCL makes the creation fail when the name is already taken, even by a link, so another
    // writer's file is not opened. Only that failure leads to another attempt.
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(candidate);
      temp_created();
      break;
    }
    if (errno != EEXIST) fail("cannot create a temporary file", candidate, errno);
  }
  if (fd_ < 0) fail("cannot create a temporary file", folder, EEXIST);

  // An existing regular target passes its permission bits on to its replacement; a new target
  // keeps 0666 as narrowed by the umask.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

AtomicFile::~AtomicFile() {
  close_fd();
  // After a commit the temporary name has been renamed away and is no longer this object's to
  // delete.
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::close_fd() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AtomicFile::write(std::string_view bytes) {
  synced_ = false;
  // A sync closes the descriptor, so later bytes are appended through a new one, and the cleared
  // synced_ makes commit sync again. Without O_CREAT, a write after the commit fails instead of
  // starting a stray file.
  if (fd_ < 0) fd_ = ::open(temp_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) fail("cannot write", temp_, errno);
  if (const int error = injected(atomic_file_testing::Step::Write)) fail("cannot write", temp_, error);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", temp_, errno);
    }
    // The system may accept fewer bytes than offered: if it takes 4 of 10, the loop goes on with
    // the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::sync() {
  if (synced_ || committed_) return;
  if (const int error = injected(atomic_file_testing::Step::Sync)) fail("cannot force to disk", temp_, error);
  if (fd_ >= 0) {
    const int rc = ::close(fd_);
    const int error = errno;
    // Cleared before any throw, so the destructor cannot close the same number again after another
    // thread has been given it.
    fd_ = -1;
    if (rc != 0 && error != EINTR) fail("cannot write", temp_, error);
  }
  // Sync through the path rather than a descriptor: a library may have replaced the file.
  fsync_path(temp_, O_RDONLY, true);
  synced_ = true;
}

void AtomicFile::commit() {
  if (committed_) return;
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content. If either step fails, the old target stays and the destructor
  // removes the temporary file.
  sync();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot replace", target_, errno);
  // Set before the folder is synced, because the temporary name is gone from the moment the rename
  // succeeds.
  committed_ = true;
  sync_folder();
}

void AtomicFile::sync_folder() {
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  fsync_path(folder, O_RDONLY | O_DIRECTORY, false);
}

// For "plan.xlsx" in process 4321 this gives a name such as ".plan.xlsx.4321.ab12cd_9.tmp".
// owner_in parses this form, so the two must change together.
std::string default_temp_name(const fs::path& target) {
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." + random_part() + ".tmp";
}

namespace {

// The process id in a name "." name "." pid "." 8 letters `tail`.
std::optional<long> owner_in(std::string_view name, std::string_view tail) {
  // The sum is the shortest possible name: dot, one character, dot, one digit, dot, eight random
  // characters and the tail. With ".tmp" that is 17, as in ".a.7.abcdefgh.tmp". It also keeps the
  // cuts below within the text.
  if (name.size() < 1 + 1 + 1 + 1 + 1 + 8 + tail.size() || name.front() != '.' ||
      name.substr(name.size() - tail.size()) != tail)
    return std::nullopt;
  std::string_view rest = name.substr(0, name.size() - tail.size());
  const std::string_view random = rest.substr(rest.size() - 8);
  for (char c : random)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
  rest.remove_suffix(8);
  if (rest.empty() || rest.back() != '.') return std::nullopt;
  rest.remove_suffix(1);
  // Searched from the end, since the file name may contain dots: ".plan.v2.4321" gives 4321.
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view digits = rest.substr(dot + 1);
  // Nine digits fit a 32-bit long without overflow, and std::to_string writes no leading zero.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

constexpr std::string_view FOLDER_TAIL = ".tmpdir";

// Whether an entry, not followed if it is a link, was last written more than STALE_TEMP_AGE ago or
// by a process that no longer runs; `kind` is the type it must have (S_IFREG, S_IFDIR).
bool is_stale(const fs::path& path, long pid, mode_t kind, std::chrono::system_clock::time_point now) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != kind) return false;
  const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
  // The age limit covers a process id that the system has since given to another process, which
  // would make the leftover look owned for as long as that one runs.
  return now - written > STALE_TEMP_AGE || !process_alive(pid);
}

// Removes a private temporary folder with the regular files in it; true when it went.
bool remove_temp_folder(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
  // Subfolders and links are not deleted above, so a folder holding one fails here and stays. A
  // folder that someone else has already removed counts as gone.
  if (::rmdir(folder.c_str()) == 0 || errno == ENOENT) return true;
  logging::get("core.atomic_file")->warn("Could not remove temporary folder {}", folder.string());
  return false;
}

}  // namespace

std::optional<long> default_temp_owner(std::string_view name) { return owner_in(name, ".tmp"); }

std::string default_temp_folder_name(const fs::path& target) {
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." + random_part() +
         std::string(FOLDER_TAIL);
}

std::optional<long> default_temp_folder_owner(std::string_view name) { return owner_in(name, FOLDER_TAIL); }

TempFolder::TempFolder(const fs::path& target) {
  const fs::path resolved = resolve_links(target);
  const fs::path folder = resolved.has_parent_path() ? resolved.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    fs::path candidate = folder / default_temp_folder_name(resolved);
    // Creation by mkdir is exclusive, and mode 0700 keeps other users out. The parent folder is
    // not created here, so a missing one is an error.
    if (::mkdir(candidate.c_str(), 0700) == 0) path_ = std::move(candidate);
    else if (errno != EEXIST) fail("cannot create a temporary folder", candidate, errno);
  }
  if (path_.empty()) fail("cannot create a temporary folder", folder, EEXIST);
  temp_created();
}

TempFolder::~TempFolder() { remove_temp_folder(path_); }

bool process_alive(long pid) {
  // Zero and negative numbers address process groups in kill, not a single process.
  if (pid <= 0) return false;
  if (pid == ::getpid()) return true;
  // Signal 0 delivers nothing and only tests for existence; EPERM means that the process exists
  // but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int remove_stale_temp_files(const fs::path& folder, const TempOwner& owner) {
  const auto now = std::chrono::system_clock::now();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const auto maker = default_temp_folder_owner(name)) {
      if (is_stale(it->path(), *maker, S_IFDIR, now) && remove_temp_folder(it->path())) {
        ++removed;
        logging::get("core.atomic_file")->info("Removed the temporary folder {} of an interrupted write", name);
      }
      // Names in the temporary folder form are settled here, whatever `owner` would say of them;
      // `owner` decides for the other names.
      continue;
    }
    const auto pid = owner(name);
    if (!pid || !is_stale(it->path(), *pid, S_IFREG, now)) continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      logging::get("core.atomic_file")->info("Removed the temporary file {} of an interrupted write", name);
    } else if (errno != ENOENT) {
      logging::get("core.atomic_file")->warn("Could not remove temporary file {}", it->path().string());
    }
  }
  // A folder that does not exist has nothing to clean, so it gives no warning.
  if (ec && ec != std::errc::no_such_file_or_directory)
    logging::get("core.atomic_file")->warn("Could not look for temporary files in {}: {}", folder.string(), ec.message());
  return removed;
}

void write_file_atomic(const fs::path& target, std::string_view bytes) {
  // If the write or the commit throws, this object's destructor removes the temporary file.
  AtomicFile file(target);
  file.write(bytes);
  file.commit();
}

void copy_file_atomic(const fs::path& source, const fs::path& given, bool replace) {
  // A copy that may replace goes through a link at the target; one that may not never replaces it.
  const fs::path target = replace ? resolve_links(given) : given;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot read", source, errno);
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    fail("cannot read", source, error);
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  remove_stale_temp_files(folder);
  fs::path temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temp = folder / default_temp_name(target);
    // Readable by its owner alone while it fills; the source's permissions are applied once the
    // content is complete.
    out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) {
      const int error = errno;
      ::close(in);
      fail("cannot create a temporary file", temp, error);
    }
  }
  if (out < 0) {
    ::close(in);
    fail("cannot create a temporary file", folder, EEXIST);
  }
  temp_created();

  int error = 0;
  std::vector<char> buffer(1 << 16);
  while (error == 0) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      // An interrupted read leaves `error` at 0 and is tried again; any other failure ends the
      // loop through its condition.
      if (errno != EINTR) error = errno;
      continue;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno != EINTR) error = errno;
        continue;
      }
      done += w;
    }
  }
  ::close(in);
  if (error == 0 && ::fchmod(out, st.st_mode & 07777) != 0) error = errno;
  // Set after the last write, which would otherwise move the modification time, and before fsync,
  // so that times and permissions are forced to disk with the content.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (error == 0 && ::futimens(out, times) != 0) error = errno;
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0 && errno != EINTR) error = errno;

  const char* what = "cannot copy";
  if (error == 0) {
    what = "cannot replace";
    if (replace) {
      if (::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      // With `replace` false, anything at the target, even a dangling link, makes this fail with
      // EEXIST and stays as it was.
      error = errno;
      // A file system without the no-replace rename: a hard link is just as exclusive.
      if (error == EINVAL || error == ENOSYS) error = ::link(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
      // After the hard link the file has two names, and only the target's is to remain.
      if (error == 0) ::unlink(temp.c_str());
    }
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    fail(what, target, error);
  }
  fsync_path(folder, O_RDONLY | O_DIRECTORY, false);
}

namespace atomic_file_testing {
void set_fault(std::function<int(Step)> hook) {
  std::lock_guard lock(fault_mutex);
  fault_hook = std::move(hook);
}
}  // namespace atomic_file_testing

}  // namespace core
