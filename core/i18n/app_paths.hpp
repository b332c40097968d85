#pragma once
// Where the program's files are: the resource folder beside the executable and the per-user data
// folder.
#include <filesystem>
#include <string_view>

namespace core::app_paths {

// `relative` (forward slashes allowed, e.g. "i18n" or "assets/icons") inside the folder that holds
// the executable, where the build and the installation put the shipped resources. The result is
// absolute; whether it exists is not checked.
std::filesystem::path resource_path(std::string_view relative);

namespace testing {
// Has resource_path look in `folder` instead of the executable's folder (empty: the executable's
// folder again), so that a test may change resources on copies of its own.
void set_resource_folder(std::filesystem::path folder);
}  // namespace testing

// The per-user data folder, created (with its parents) on every call. A development build honours
// PELANTRO_DATA_DIR (that folder itself); otherwise it is "Pelantro" inside the desktop's
// application-data folder. Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path data_dir();

}  // namespace core::app_paths
