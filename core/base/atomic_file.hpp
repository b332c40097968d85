#pragma once
// Replacing a file safely: the new content goes to a temporary file created exclusively in the
// target's folder, is forced to disk, and is moved over the target in one step, after which the
// folder itself is forced to disk. A reader sees the old file or the new one, never a partial one,
// and the temporary file is removed on every failure path. A target that is a symbolic link is
// written through it: the file the link leads to is replaced, beside it, and the link stays.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The file a write of `path` replaces: `path` itself, or the file the symbolic link at `path`
// leads to, followed link by link (a relative link read from the link's own folder), whether or
// not that file exists yet. Throws std::filesystem::filesystem_error for a link that cannot be read
// or a chain of more than 40 links.
std::filesystem::path resolve_links(const std::filesystem::path& path);

class AtomicFile {
 public:
  // The file name of the temporary file for the given attempt (0, 1, ...); a later attempt is made
  // when the name of an earlier one is taken.
  using TempName = std::function<std::string(const std::filesystem::path& target, int attempt)>;

  // Creates the target's folder (with parents) and a new temporary file beside the target (a link
  // resolved first: resolve_links), named
  // by `temp_name`, by default default_temp_name() (and then the stale temporary files of that
  // naming go from the folder first: remove_stale_temp_files). The file is created
  // exclusively, so an existing file or link of that name is never reused. When the target exists,
  // the temporary file takes its permissions. Throws std::filesystem::filesystem_error on failure.
  explicit AtomicFile(std::filesystem::path target, TempName temp_name = {});
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The file replaced: the target given, its links resolved.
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
  // Forces the target's folder to disk (commit() does so itself); for a writer that moves the
  // temporary file into place by other means.
  void sync_folder();

 private:
  void close_fd() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool synced_ = false;
  bool committed_ = false;
};

// The name a temporary file for `target` takes unless its writer names it: "." + the target's file
// name + "." + this process's id + "." + 8 random letters or digits + ".tmp".
std::string default_temp_name(const std::filesystem::path& target);

// The process that made a temporary file named by default_temp_name() (any target), or nullopt
// for any other name.
std::optional<long> default_temp_owner(std::string_view name);

// The name of a TempFolder for `target`: "." + the target's file name + "." + this process's id +
// "." + 8 random letters or digits + ".tmpdir".
std::string default_temp_folder_name(const std::filesystem::path& target);

// The process that made a folder named by default_temp_folder_name(), or nullopt for any other name.
std::optional<long> default_temp_folder_owner(std::string_view name);

// A private folder beside a target for the temporary files of a library that makes its own (the
// workbook writers'), so that none goes to the system's temporary folder or shows in the user's:
// created exclusively (never an existing folder or link) beside `target` (its links resolved),
// named by default_temp_folder_name(); removed with the files in it when it goes. One a killed
// process left goes with the stale temporary files (remove_stale_temp_files). Throws
// std::filesystem::filesystem_error when it cannot be made.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& target);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// How old a temporary file must be to go even when a process of the id in its name runs (process
// ids are reused).
inline constexpr std::chrono::hours STALE_TEMP_AGE{1};

// Recognises a temporary file's name and gives the process id in it.
using TempOwner = std::function<std::optional<long>(std::string_view name)>;

// Whether a process of that id runs (this process included).
bool process_alive(long pid);

// Removes the temporary files that writers killed before they finished left in `folder`: regular
// files whose name `owner` recognises, when their process no longer runs or they were last written
// more than STALE_TEMP_AGE ago; and on the same terms the folders named by
// default_temp_folder_name(), with the regular files in them. Links, other folders and every other
// name are never touched. Returns how many files and folders went; failures are logged, never
// thrown.
int remove_stale_temp_files(const std::filesystem::path& folder, const TempOwner& owner = default_temp_owner);

// Replaces `target` with `bytes` through an AtomicFile.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Copies the file `source` to `target` (with `replace`, a link there resolved: resolve_links) with
// its content, permission bits and time stamps: the copy
// is made in a temporary file created exclusively beside the target, forced to disk and then moved
// onto the target in one step, so the target is at every moment absent, the old file or the
// complete copy. The temporary file is named by default_temp_name(), and stale ones of that naming
// go from the folder first. With `replace` false an existing target is never replaced: the copy fails with
// std::errc::file_exists. The target's folder must exist. Throws std::filesystem::filesystem_error;
// the temporary file is removed on every failure.
void copy_file_atomic(const std::filesystem::path& source, const std::filesystem::path& target, bool replace = true);

namespace atomic_file_testing {
// Steps of every AtomicFile at which a test can make the system fail.
enum class Step {
  Write,  // appending bytes to the temporary file
  Sync,   // forcing the complete temporary file to disk
};
// Installs a hook that returns an error number to fail that step with, or 0 to let it run (an
// empty function removes it). Not for use outside tests.
void set_fault(std::function<int(Step)> hook);
}  // namespace atomic_file_testing

}  // namespace core
