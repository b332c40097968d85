#include "core/base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>
#include <random>
#include <string>
#include <system_error>

namespace core {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

std::string random_part() {
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::string out;
  for (int i = 0; i < 8; ++i) out += ALPHABET[gen() % (sizeof ALPHABET - 1)];
  return out;
}

void fsync_path(const fs::path& path, int flags, bool required) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    if (required) fail("cannot open for syncing", path, errno);
    return;
  }
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename has happened by then, so that is not fatal.
  if (rc != 0 && required) fail("cannot force to disk", path, error);
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, TempName temp_name) : target_(std::move(target)) {
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw fs::filesystem_error("cannot create the folder", folder, ec);

  const std::string stem = target_.stem().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        folder / (temp_name ? temp_name(target_, attempt) : "." + stem + "." + random_part() + ".tmp");
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(candidate);
      break;
    }
    if (errno != EEXIST) fail("cannot create a temporary file", candidate, errno);
  }
  if (fd_ < 0) fail("cannot create a temporary file", folder, EEXIST);

  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

AtomicFile::~AtomicFile() {
  close_fd();
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::close_fd() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AtomicFile::write(std::string_view bytes) {
  synced_ = false;
  if (fd_ < 0) fd_ = ::open(temp_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) fail("cannot write", temp_, errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", temp_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFile::sync() {
  if (synced_ || committed_) return;
  if (fd_ >= 0) {
    const int rc = ::close(fd_);
    const int error = errno;
    fd_ = -1;
    if (rc != 0 && error != EINTR) fail("cannot write", temp_, error);
  }
  // Sync through the path rather than a descriptor: a library may have replaced the file.
  fsync_path(temp_, O_RDONLY, true);
  synced_ = true;
}

void AtomicFile::commit() {
  if (committed_) return;
  sync();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot replace", target_, errno);
  committed_ = true;
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  fsync_path(folder, O_RDONLY | O_DIRECTORY, false);
}

void write_file_atomic(const fs::path& target, std::string_view bytes) {
  AtomicFile file(target);
  file.write(bytes);
  file.commit();
}

void copy_file_atomic(const fs::path& source, const fs::path& target, bool replace) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot read", source, errno);
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    fail("cannot read", source, error);
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + "." + random_part() + ".tmp");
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

  int error = 0;
  std::vector<char> buffer(1 << 16);
  while (error == 0) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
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
      error = errno;
      // A file system without the no-replace rename: a hard link is just as exclusive.
      if (error == EINVAL || error == ENOSYS) error = ::link(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
      if (error == 0) ::unlink(temp.c_str());
    }
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    fail(what, target, error);
  }
  fsync_path(folder, O_RDONLY | O_DIRECTORY, false);
}

}  // namespace core
