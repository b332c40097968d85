// The top-level tabs of the main window: their ids, order, icons and colour roles, and the sub-tabs
// of the school setup screen. Every loop over the tabs (navigation bar, screens, Ctrl+digit keys)
// follows LEVEL1_TABS.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace ui::views::navigation {

inline constexpr std::string_view DASHBOARD = "dashboard";
inline constexpr std::string_view SCHOOL_SETUP = "school_setup";
inline constexpr std::string_view CONSTRAINTS = "constraints";
inline constexpr std::string_view MATRIX = "matrix";
inline constexpr std::string_view EXPORT = "export";
inline constexpr std::string_view HELP = "help";

// (tab id, icon name), in the order of the navigation bar.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> LEVEL1_TABS{{
    {DASHBOARD, "home"},
    {SCHOOL_SETUP, "school"},
    {CONSTRAINTS, "sliders"},
    {MATRIX, "grid"},
    {EXPORT, "file-output"},
    {HELP, "help-circle"},
}};

// Tab id -> colour role of the theme's tokens.
const std::map<std::string, std::string>& tab_colors();

inline constexpr std::string_view IMPORT_AUDIT = "import_audit";
inline constexpr std::string_view SCHOOL = "school";
inline constexpr std::string_view SCHOOL_DAY = "school_day";
inline constexpr std::string_view SUBJECTS = "subjects";
inline constexpr std::string_view CLASSROOMS = "classrooms";
inline constexpr std::string_view TEACHERS = "teachers";
inline constexpr std::string_view GRADES_CLASSES = "grades_classes";

// (sub-tab id, icon name) of the school setup screen, in order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> SETUP_SUBTABS{{
    {IMPORT_AUDIT, "database"},
    {SCHOOL, "school"},
    {SCHOOL_DAY, "clock"},
    {SUBJECTS, "book"},
    {CLASSROOMS, "door-open"},
    {TEACHERS, "users"},
    {GRADES_CLASSES, "graduation-cap"},
}};

// True when `id` is one of the six top-level tab ids.
bool is_tab(std::string_view id);

}  // namespace ui::views::navigation
