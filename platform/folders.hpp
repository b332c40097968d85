#pragma once
// The user's folders as the desktop defines them.
#include <filesystem>

namespace platform {

// The per-user application-data folder: $APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path app_data_dir();

// The user's home folder ($HOME, else the password database).
std::filesystem::path home_dir();

// The user's Documents folder as the desktop names it (`xdg-user-dir DOCUMENTS`; an answer equal
// to the home folder counts as none), else "Documents" in the home folder. Never created.
std::filesystem::path documents_dir();

}  // namespace platform
