#pragma once
// The recently used project workbooks, newest first, kept in the settings store under
// "recent_files".
#include <cstddef>
#include <filesystem>

namespace core::recent_files {

inline constexpr std::size_t MAX_RECENT = 10;

// Puts the workbook's absolute canonical path first, dropping an earlier entry of the same file and
// keeping the newest MAX_RECENT. A file-system error while storing the list is logged ("Could not
// update the recent-workbook list") and not raised.
void add(const std::filesystem::path& path);

}  // namespace core::recent_files
