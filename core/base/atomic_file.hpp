#pragma once
// Replacing a file safely: the new content goes to a temporary file created exclusively in the
// target's folder, is forced to disk, and is moved over the target in one step, after which the
// folder itself is forced to disk. A reader sees the old file or the new one, never a partial one,
// and the temporary file is removed on every failure path.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace core {

class AtomicFile {
 public:
  // The file name of the temporary file for the given attempt (0, 1, ...); a later attempt is made
  // when the name of an earlier one is taken.
  using TempName = std::function<std::string(const std::filesystem::path& target, int attempt)>;

  // Creates the target's folder (with parents) and a new temporary file beside the target, named
  // by `temp_name`, by default "." + stem + "." + random part + ".tmp". The file is created
  // exclusively, so an existing file or link of that name is never reused. When the target exists,
  // the temporary file takes its permissions. Throws std::filesystem::filesystem_error on failure.
  explicit AtomicFile(std::filesystem::path target, TempName temp_name = {});
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // The temporary file; a library that writes by path may write it (replacing it is fine).
  const std::filesystem::path& temp_path() const { return temp_; }

  // Appends bytes to the temporary file.
  void write(std::string_view bytes);
  // Closes the temporary file and forces it to disk; after this it is complete.
  void sync();
  // Forces the temporary file to disk (unless sync() did), moves it over the target and forces
  // the folder to disk.
  void commit();

 private:
  void close_fd() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool synced_ = false;
  bool committed_ = false;
};

// Replaces `target` with `bytes` through an AtomicFile.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Copies the file `source` to `target` with its content, permission bits and time stamps: the copy
// is made in a temporary file created exclusively beside the target, forced to disk and then moved
// onto the target in one step, so the target is at every moment absent, the old file or the
// complete copy. With `replace` false an existing target is never replaced: the copy fails with
// std::errc::file_exists. The target's folder must exist. Throws std::filesystem::filesystem_error;
// the temporary file is removed on every failure.
void copy_file_atomic(const std::filesystem::path& source, const std::filesystem::path& target, bool replace = true);

}  // namespace core
