#pragma once
// The names under which the open project is shown and its outputs are named. An open demo school is
// shown under its translated name, never under its working copy's file name. Read anew at every
// call, so the names follow the interface language.
#include <filesystem>
#include <string>

#include "core/project/project.hpp"

namespace ui::file_names {

// The translated name of the open demo ("demos.<id>.name"), or "".
std::string demo_name(const core::project::Project& project);

// The name in the header and the window title: "" when nothing is open, t("header.demo", name) for a
// demo, else the open workbook's file name with all its suffixes.
std::string shown_name(const core::project::Project& project);

// The path after which outputs are named: the workbook's own path, or for a demo the working copy's
// folder with the file name sanitize(demo_name) plus the copy's last suffix. Only while open.
std::filesystem::path workbook_path(const core::project::Project& project);

}  // namespace ui::file_names
