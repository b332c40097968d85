#pragma once
// The reading side of the backups folder: recognising backup files by their names, listing them
// newest first, and restoring one by copying it to a file outside the folder.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/errors.hpp"

namespace core::backups {

// One backup file.
struct Backup {
  std::filesystem::path path;          // as found in the folder
  std::string workbook;                // the workbook's stem as the name spells it
  std::chrono::local_seconds when{};   // the moment of the save
  std::uintmax_t size = 0;             // bytes, when the file was read

  bool operator==(const Backup&) const = default;
};

// A restore refused before anything is written: "backups.inside_folder" (the target is the backup
// itself or lies in the backups folder) or "backups.missing" (parameter "file": the backup's name).
class RestoreError : public UserError {
 public:
  using UserError::UserError;
};

// The backup record of the file, or nullopt when it is not a readable backup: the stem of its name
// must be "<workbook>_YYYYmmdd_HHMMSS" with an optional "_<counter>", the workbook part taking as
// much as it can, the stamp a real date and time, and the last extension ".xlsx" in any case.
std::optional<Backup> read(const std::filesystem::path& path);

// The backups in `folder` (default: the backups folder), of every workbook or of the one whose stem
// equals `workbook` ignoring case; newest first, one second's backups by file name descending.
// A missing folder lists nothing.
std::vector<Backup> listing(const std::optional<std::filesystem::path>& folder = std::nullopt,
                            const std::optional<std::string>& workbook = std::nullopt);

// Copies the backup (content, permission bits, time stamps) to `target`, replacing a file there in
// one step and creating missing folders; returns the target's absolute canonical path. Throws
// RestoreError for a target in `folder` (default: the backups folder) or below, or equal to the
// backup, and then for a backup that is not a regular file; file-system errors pass unchanged.
std::filesystem::path restore(const std::filesystem::path& backup, const std::filesystem::path& target,
                              const std::optional<std::filesystem::path>& folder = std::nullopt);

}  // namespace core::backups
