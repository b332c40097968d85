/*
 * Opens a regular file once and takes both its status and its bytes from that descriptor, so a
 * rename over the path cannot mix two files. A whole read is accepted only when the status before
 * and after it agree; a check compares sizes first and hashes only if it must. Failures travel as
 * filesystem_error, which file_holds and current_fingerprint turn into false and nullopt.
 */
#include "core/base/file_fingerprint.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/base/digest.hpp"

namespace core {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_file(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Two seconds and 5 ns become 2000000005, so times compare as one integer.
std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool same_status(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_ino == b.st_ino && a.st_dev == b.st_dev &&
         nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) && nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

// Closes the descriptor on every path.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens without blocking (a named pipe with no writer would wait forever) and makes sure the file
// is a regular one before anything is read.
int open_regular(const fs::path& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail_file("cannot open", path, errno);
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so the cause of the failure is saved first.
    const int error = errno;
    ::close(fd);
    fail_file("cannot examine", path, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    fail_file("not a regular file", path, EINVAL);
  }
  // Only the open had to be non-blocking; the flag is dropped for the reads that follow.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Leaves in `bytes` what was really read: if the file ends at 60 of an expected 100 bytes, the
// string is cut to 60, and the caller compares that with a fresh status.
void read_all(int fd, const fs::path& path, std::size_t size, std::string& bytes) {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Explicit offsets do not depend on the descriptor's position, so a repeated attempt starts at
    // byte 0 again.
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_file("cannot read", path, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
}

// Hashes in pieces of at most 64 KiB, so memory use does not grow with the file.
std::string file_digest(int fd, const fs::path& path) {
  digest::Sha256 sha;
  std::string buffer(1 << 16, '\0');
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_file("cannot read", path, errno);
    if (n == 0) break;
    sha.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    at += n;
  }
  return sha.hex();
}

}  // namespace

FileFingerprint fingerprint_of(const struct stat& st, std::string_view bytes) {
  return FileFingerprint{static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim),
                         static_cast<std::uint64_t>(st.st_ino), digest::sha256_hex(bytes)};
}

FileRead read_regular_file(const fs::path& path, std::uint64_t max_size) {
  struct stat before {};
  OpenFile file{open_regular(path, before)};
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Checked on every attempt, since the file may have grown during the last one.
    if (static_cast<std::uint64_t>(before.st_size) > max_size) fail_file("the file is too large", path, EFBIG);
    FileRead out;
    read_all(file.fd, path, static_cast<std::size_t>(before.st_size), out.bytes);
    struct stat after {};
    if (::fstat(file.fd, &after) != 0) fail_file("cannot examine", path, errno);
    // Bytes read while another program was writing are not one version of the file.
    if (same_status(before, after) && out.bytes.size() == static_cast<std::size_t>(after.st_size)) {
      out.fingerprint = fingerprint_of(after, out.bytes);
      return out;
    }
    // The newest status becomes the baseline, so the next attempt reads the new size.
    before = after;
  }
  fail_file("the file kept changing while it was read", path, EAGAIN);
}

bool file_holds(const fs::path& path, const FileFingerprint& expected) {
  try {
    struct stat st {};
    OpenFile file{open_regular(path, st)};
    if (static_cast<std::int64_t>(st.st_size) != expected.size) return false;
    const bool same = nanoseconds(st.st_mtim) == expected.mtime_ns && nanoseconds(st.st_ctim) == expected.ctime_ns &&
                      static_cast<std::uint64_t>(st.st_ino) == expected.inode;
    // At exactly 8388608 bytes the digest is still taken; one byte more, and matching times and
    // inode are enough.
    if (same && expected.size > CHEAP_DIGEST_BYTES) return true;
    return file_digest(file.fd, path) == expected.sha256;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

std::optional<FileFingerprint> current_fingerprint(const fs::path& path) {
  try {
    struct stat st {};
    OpenFile file{open_regular(path, st)};
    // The digest of no bytes is only a placeholder, replaced by the file's own on the next line.
    FileFingerprint out = fingerprint_of(st, {});
    out.sha256 = file_digest(file.fd, path);
    return out;
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
}

}  // namespace core
