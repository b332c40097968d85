#pragma once
// The six demo schools as project workbooks: each is built once per language from its sample
// school into the data folder (or shipped beside the program), and every opening gets a fresh
// working copy in a folder of the running process, so a demo is never changed in place.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/models.hpp"

namespace core::demos {

inline constexpr std::string_view BASIC = "basic";
inline constexpr std::string_view INTERMEDIATE = "intermediate";
inline constexpr std::string_view ADVANCED = "advanced";
inline constexpr std::string_view COMPLEX = "complex";
inline constexpr std::string_view LARGE = "large";
inline constexpr std::string_view ERRORS = "errors";
// The order in which the demos are offered.
inline constexpr std::array<std::string_view, 6> ORDER{BASIC, INTERMEDIATE, ADVANCED, COMPLEX, LARGE, ERRORS};

// Resource folder of shipped demo workbooks, one sub-folder per language.
inline constexpr std::string_view FOLDER = "assets/demos";
// School year of every demo workbook.
inline constexpr std::int64_t YEAR = 2026;
// Working copies older than this, of program instances that have ended, are swept away.
inline constexpr double MAX_AGE_S = 3600;

// "demo_" + number + "_" + id + ".xlsx"; throws std::out_of_range for an unknown id.
std::string file_name(std::string_view demo_id);

// The demo school in its base language (English, or Spanish for the two generated schools);
// throws std::out_of_range for an unknown id.
SchoolData build(std::string_view demo_id);

// Where a shipped workbook of the demo in that language would lie (not tested for existence).
std::filesystem::path packaged(std::string_view demo_id, std::string_view language);
// Builds the demo school and writes it as a new project workbook in `language` at `path`.
std::filesystem::path write(std::string_view demo_id, std::string_view language, const std::filesystem::path& path);
// The shipped workbook when there is one, else the one built in the data folder (built first when
// missing).
std::filesystem::path pristine(std::string_view demo_id, std::string_view language);
// A fresh copy of the pristine workbook, named like a project workbook, in this process's own
// folder under the data folder's demos work folder (stale folders of ended instances swept first).
// Throws the errors of building, writing and copying.
std::filesystem::path working_copy(std::string_view demo_id, std::string_view language);
// Removes the entries of `work` older than `max_age_s` seconds, except `keep` and the folders of
// running processes; errors on single entries are ignored.
void clean_work(const std::filesystem::path& work, const std::filesystem::path& keep, double max_age_s = MAX_AGE_S);

}  // namespace core::demos
