#pragma once
// The two kinds of workbook file told apart by their double suffix, and the stem of a file name.
#include <filesystem>
#include <string>
#include <string_view>

namespace core::file_kinds {

// Suffix of a timetable project workbook.
inline constexpr std::string_view TIMETABLE_SUFFIX = ".pelantro.xlsx";
// Suffix of a base lists workbook.
inline constexpr std::string_view BASE_SUFFIX = ".pelantro-base.xlsx";

// The file name (not a path) without its kind endings ".xlsx", ".pelantro-base" and ".pelantro",
// each compared after case folding and removed as often as they appear ("Plan.PELANTRO.XLSX" ->
// "Plan", "Plan.xlsx.xlsx" -> "Plan"). The rest keeps its letter case; a name that is nothing but
// an ending keeps it (".xlsx" stays ".xlsx").
std::string stem(std::string_view name);

// The stem of the name followed by TIMETABLE_SUFFIX ("Lists.pelantro-base.xlsx" ->
// "Lists.pelantro.xlsx").
std::string timetable_name(std::string_view name);
// The same folder with the file name replaced by timetable_name of it.
std::filesystem::path timetable_path(const std::filesystem::path& path);
// The stem of the name followed by BASE_SUFFIX.
std::string base_name(std::string_view name);
// The same folder with the file name replaced by base_name of it.
std::filesystem::path base_path(const std::filesystem::path& path);

}  // namespace core::file_kinds
