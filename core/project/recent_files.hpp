#pragma once
// The recently used project workbooks, newest first, kept in the settings store under
// "recent_files". Nothing is cached: every call reads the stored list, every change writes it back.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace core::recent_files {

inline constexpr std::size_t MAX_RECENT = 10;

// The stored entries, in stored order, that name an existing regular file; the list is not changed.
std::vector<std::filesystem::path> recent();

// Puts the workbook's absolute canonical path first, dropping every earlier entry of the same file
// and keeping the newest MAX_RECENT. A file-system error while storing the list is logged ("Could
// not update the recent-workbook list") and not raised; the same holds for remove and clear.
void add(const std::filesystem::path& path);

// Stores the list without every entry of the same file, the others in their order.
void remove(const std::filesystem::path& path);

// Stores an empty list.
void clear();

}  // namespace core::recent_files
