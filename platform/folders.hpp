#pragma once
// The user's folders as the desktop defines them.
#include <filesystem>

namespace platform {

// The per-user application-data folder: $APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path app_data_dir();

// The user's home folder ($HOME, else the password database).
std::filesystem::path home_dir();

// The user's documents folder: what `xdg-user-dir DOCUMENTS` answers, unless that is empty,
// relative or the home folder itself (its answer when no folder is configured), else ~/Documents.
std::filesystem::path documents_dir();

// The user's pictures folder, found as the documents folder is (`xdg-user-dir PICTURES`), else
// ~/Pictures. Neither is created.
std::filesystem::path pictures_dir();

}  // namespace platform
