#pragma once
// Putting a workbook on disk safely: the file at the target is at every moment the complete old
// workbook or the complete new one; a target held open by another program (or one that may not be
// written) is refused; the file being replaced is kept in a backups folder, the newest 20 copies
// of each workbook.
#include <chrono>
#include <concepts>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/errors.hpp"
#include "core/base/file_fingerprint.hpp"

namespace core::excel_safe_write {

// Backups kept per workbook.
inline constexpr int BACKUPS_KEPT = 20;

// A local date and time without time zone, to the second.
using LocalTime = std::chrono::local_seconds;

// The target of a save is held by another program or refuses to be written.
// Key "error.workbook_locked" with the parameter "file" (the file name with all its extensions).
class WorkbookLockedError : public UserError {
 public:
  explicit WorkbookLockedError(std::filesystem::path path, std::exception_ptr cause = nullptr);
  // "Workbook is open in another program: " and the whole path.
  const char* what() const noexcept override { return message_.c_str(); }

  std::filesystem::path path;
  std::exception_ptr cause;  // the permission error behind it, when there was one

 private:
  std::string message_;
};

// The workbook on disk is no longer the one that was read: another program changed, moved or
// deleted it. Key "error.workbook_changed" with the parameter "file" (the file's name).
class WorkbookChangedError : public UserError {
 public:
  explicit WorkbookChangedError(std::filesystem::path path);
  // "Workbook changed on disk: " and the path.
  const char* what() const noexcept override { return message_.c_str(); }

  std::filesystem::path path;

 private:
  std::string message_;
};

// A save onto a file other than the one read found that file changed, made or deleted by another
// program while it was written over: it was not replaced. Key "error.target_changed" with the
// parameter "file" (the file's name).
class TargetChangedError : public UserError {
 public:
  explicit TargetChangedError(std::filesystem::path path);
  // "File changed on disk while saving over it: " and the path.
  const char* what() const noexcept override { return message_.c_str(); }

  std::filesystem::path path;

 private:
  std::string message_;
};

// The disk holding a folder that a save writes to (the workbook's folder or the backups folder)
// is full, or the user's quota on it is used up. Key "error.disk_full" (an exceeded quota:
// "error.quota_exceeded") with the parameter "folder" (the folder's absolute path).
class DiskFullError : public UserError {
 public:
  DiskFullError(std::filesystem::path folder, bool quota, std::exception_ptr cause = nullptr);

  std::filesystem::path folder;
  bool quota = false;
  std::exception_ptr cause;  // the error of the write
};

// The file being replaced could not be copied to the backups folder for a reason other than a
// full disk. Key "error.backup_failed" with the parameters "folder" (the backups folder's absolute
// path) and "detail" (the system's description of the error).
class BackupFailedError : public UserError {
 public:
  BackupFailedError(std::filesystem::path folder, std::string detail, std::exception_ptr cause = nullptr);

  std::filesystem::path folder;
  std::exception_ptr cause;  // the error of the copy
};

// The "backups" folder inside the per-user data folder (the data folder is created, this one not).
std::filesystem::path default_backups_dir();

// Whether the file at `path` is held by another program or may not be written: opening it for
// reading and writing (without creating or truncating it) is refused for lack of permission (or
// because the file system is read-only).
// A missing file is not locked; any other error of the opening is thrown.
bool is_locked(const std::filesystem::path& path);

// The name of a backup: stem of the workbook's file name, "_", the time stamp "%Y%m%d_%H%M%S",
// "_" and `number` when it is 2 or more, and ".pelantro.xlsx".
std::string backup_name(const std::filesystem::path& path, LocalTime when, int number = 1);

// Copies the workbook file into `backups_dir` (created when missing) under a free backup name,
// with its content, time stamps and permission bits, then keeps only the newest `keep` backups of
// that workbook. Returns the new backup, or nullopt when no file exists at `path`. `now` defaults
// to the current local time. A full disk or quota throws DiskFullError, any other failure of the
// copy BackupFailedError; an old backup that cannot be deleted is logged and left.
std::optional<std::filesystem::path> backup(const std::filesystem::path& path,
                                            const std::filesystem::path& backups_dir,
                                            std::optional<LocalTime> now = std::nullopt, int keep = BACKUPS_KEPT);

// Deletes all but the newest `keep` backups of the workbook at `path` in `backups_dir`. Backups are
// the files named exactly like backup_name() names them for this workbook's stem (letter case
// ignored); the oldest time stamp goes first, and within one second the names compare as text.
void rotate(const std::filesystem::path& backups_dir, const std::filesystem::path& path, int keep);

struct SaveOptions {
  std::optional<std::filesystem::path> backups_dir;  // default: default_backups_dir()
  std::optional<LocalTime> now;                      // default: the current local time
  bool make_backup = true;
  // Checks the complete temporary file (given by its path) before anything else happens; an
  // exception it throws fails the save like any other failure, so a file that does not read back
  // never replaces the target.
  std::function<void(const std::filesystem::path& temp)> verify{};
  // The same check given, besides the temporary file's path, the very bytes just written to it,
  // which it may take over: the file need not be read back from the disk. Without `verify` it runs
  // while the file is forced to disk, and the save goes on only once both are done; when both
  // checks are given it is called after `verify`, once the file is on disk.
  std::function<void(const std::filesystem::path& temp, std::string&& written)> verify_written{};
  // The file the save replaces as it must still be: what was read from it. Checked before anything
  // is written, against the backup copy, and last against the very file the save puts aside as it
  // replaces it; a difference at any of them refuses the save with WorkbookChangedError.
  std::optional<FileFingerprint> expected{};
  // For a save onto a file other than the one read: the target may be replaced only as it is when
  // the save begins. Its fingerprint is taken then and checked as `expected` is; a target that was
  // absent must still be absent when the new file is put in place (the new file never replaces one
  // another program made meanwhile). Ignored when `expected` is given.
  bool replace_as_found = false;
  // When given, receives the fingerprint of the file the save put in place.
  FileFingerprint* written = nullptr;
};

// Produces the complete workbook file.
using Contents = std::function<std::string()>;

// Saves a workbook at `path` and returns the backup this save made (nullopt when none: backups
// off, or no file at the path yet).
//
// A `path` that is a symbolic link is saved through: the file it leads to (resolve_links) is the
// target in every step below, its folder holds the temporary file and its name the backups' names,
// and the link stays as it was.
//
// Steps: a locked target is refused with WorkbookLockedError before anything happens; temporary
// files that earlier saves of this workbook left behind are removed (see remove_stale_temps); the
// workbook is written into a temporary file created exclusively beside the target (".<name without
// its last extension>.<process id>@<machine>.tmp<last extension>", with a counter after the process
// id when that name is taken),
// forced to disk and checked by `options.verify` and `options.verify_written` when given; only
// then is the file being replaced copied to the backups; the temporary file is moved over the
// target in one step and the folder forced to disk; last, the backups are rotated. With
// `options.expected`, the target is checked before anything is written and the backup copy is
// checked against it; the new file then trades places with the target in one step, and the file
// taken out is checked once more: when it is not the one expected, it is put back and the save is
// refused (should putting it back fail, it stays among the backups and the save stands). On any
// failure the target keeps its old content, the temporary file is removed, and a backup copied by
// this save is removed again, so failed saves never push older backups out of the rotation.
// With `options.replace_as_found`, the target found when the save begins is the one expected, and
// a target found absent is put in place only while nothing is there; a change found refuses the
// save with TargetChangedError instead of WorkbookChangedError.
// A target on a disk mounted read-only is refused with a write_errors::WriteError of the read-only
// kind rather than as locked. A full disk or quota in the workbook's folder becomes DiskFullError
// naming that folder; a permission error or a read-only disk while writing or moving the temporary
// file (the folder's refusal), an input/output error or a file too large for the disk a
// write_errors::WriteError naming the workbook; the backup copy fails as backup() does; any other
// error is thrown unchanged. No error names the temporary file.
std::optional<std::filesystem::path> atomic_save(const Contents& contents, const std::filesystem::path& path,
                                                 const SaveOptions& options = {});

// The same for any workbook object that can give its file's bytes.
template <class W>
  requires requires(W& w) {
    { w.save_to_bytes() } -> std::convertible_to<std::string>;
  }
std::optional<std::filesystem::path> atomic_save(W& workbook, const std::filesystem::path& path,
                                                 const SaveOptions& options = {}) {
  return atomic_save(Contents([&workbook] { return std::string(workbook.save_to_bytes()); }), path, options);
}

// This machine's name as the temporary file of a save carries it after "@": letters in lower case,
// digits and "-", any other character "_" ("" when the system gives none).
const std::string& machine_tag();

// How old a temporary file of an interrupted save must be to go even when the process named in it
// runs (process ids are reused).
inline constexpr std::chrono::hours STALE_TEMP_AGE{1};

// Removes the temporary files that interrupted saves of the workbook at `path` left in its folder:
// regular files named exactly as a save names its temporary file (any process id, any attempt)
// whose process no longer runs on this machine, or that were last written more than STALE_TEMP_AGE
// ago. A file of a process that still runs is kept while it is younger, and so is one of another
// machine or without a machine's name (an older version's), whose process cannot be looked for;
// links, folders and every other name are never touched. Returns how many files went; failures are logged, never thrown.
int remove_stale_temps(const std::filesystem::path& path);

namespace testing {
// Points of a save at which a test can make it fail: a hook that throws there fails the save as
// the real step would.
enum class Step {
  TempWritten,  // the temporary file is complete and on disk
  Backup,       // in place of copying the file being replaced to the backups
  Rename,       // after the last check of the target, in place of moving the temporary file over it
};
// Installs the hook (an empty function removes it). Not for use outside tests.
void set_fault_hook(std::function<void(Step)> hook);
}  // namespace testing

}  // namespace core::excel_safe_write
