#pragma once
// What a file held when it was read, so that a later write can tell whether someone else changed
// it since: its size, times and inode, and the digest of the very bytes read. Reading a file for
// this opens it without blocking and refuses anything that is not a regular file, so a named pipe
// or a device never hangs the reader.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct FileFingerprint {
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;  // set by the system on every change; no program can put it back
  std::uint64_t inode = 0;
  std::string sha256;         // of the bytes
  bool operator==(const FileFingerprint&) const = default;
};

// Files up to this size have their digest taken again at every check; larger ones only when their
// size, times or inode changed.
inline constexpr std::int64_t CHEAP_DIGEST_BYTES = 8 << 20;

// The fingerprint of `bytes` read from a file whose status was `st`.
FileFingerprint fingerprint_of(const struct stat& st, std::string_view bytes);

// A regular file's bytes and the fingerprint of exactly those bytes.
struct FileRead {
  std::string bytes;
  FileFingerprint fingerprint;
};

// Reads the regular file at `path` whole. The file is opened without blocking; a named pipe, a
// device, a socket or a folder is refused with std::errc::invalid_argument before anything is
// read, and a file over `max_size` bytes with std::errc::file_too_large. A file that changes while
// it is read is read again (a few times, then refused with std::errc::resource_unavailable_try_again).
// Throws std::filesystem::filesystem_error with the system's error otherwise.
FileRead read_regular_file(const std::filesystem::path& path, std::uint64_t max_size);

// Whether the file at `path` still holds the bytes `expected` was taken from: false when it is
// missing, not a regular file or unreadable. The digest is taken again when the file is small
// (CHEAP_DIGEST_BYTES) or when its size, times or inode differ; a same-size rewrite that puts the
// old modification time back is caught by either.
bool file_holds(const std::filesystem::path& path, const FileFingerprint& expected);

// The fingerprint of the file at `path` as it is now, or nullopt when it cannot be read.
std::optional<FileFingerprint> current_fingerprint(const std::filesystem::path& path);

}  // namespace core
