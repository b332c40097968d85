/*
 * Finds the shipped resources beside the running executable, read from /proc and remembered after
 * the first call, and creates the per-user data folder on demand. The resource folder can be
 * replaced for tests; that replacement is shared state behind a mutex and is looked up on each
 * call, so it takes effect at once.
 */
#include "core/i18n/app_paths.hpp"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

#include "core/base/app_info.hpp"
#include "core/base/runtime.hpp"
#include "platform/folders.hpp"

namespace core::app_paths {

namespace {

namespace fs = std::filesystem;

fs::path executable_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // The working folder stands in when the link cannot be read, so the result then depends on where
  // the program was started.
  if (ec || exe.empty()) return fs::current_path();
  // Links are already resolved by the kernel; canonical form removes any "." or "..".
  return fs::weakly_canonical(exe, ec).parent_path();
}

std::mutex resource_folder_lock;
fs::path resource_folder_override;

}  // namespace

fs::path resource_path(std::string_view relative) {
  // The executable's folder cannot change while the program runs.
  static const fs::path base = executable_folder();
  fs::path folder = base;
  {
    std::lock_guard lock(resource_folder_lock);
    if (!resource_folder_override.empty()) folder = resource_folder_override;
  }
  // relative_path drops a leading slash: joining "/i18n" as it stands would replace the folder
  // instead of extending it.
  return folder / fs::path(std::string(relative)).relative_path();
}

namespace testing {
void set_resource_folder(fs::path folder) {
  std::lock_guard lock(resource_folder_lock);
  resource_folder_override = std::move(folder);
}
}  // namespace testing

fs::path data_dir() {
  fs::path dir;
  if (auto over = runtime::development_override(app_info::DATA_DIR_ENV))
    dir = *over;
  else
    dir = platform::app_data_dir() / std::string(app_info::DATA_DIR_NAME);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw fs::filesystem_error("cannot create the data folder", dir, ec);
  if (!fs::is_directory(dir, ec)) throw fs::filesystem_error("the data folder is not a folder", dir,
                                                            std::make_error_code(std::errc::not_a_directory));
  return dir;
}

}  // namespace core::app_paths
