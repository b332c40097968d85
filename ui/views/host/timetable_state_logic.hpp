#pragma once
// The open project's timetable told in words, as the window's status bar, the dashboard, the import
// check and the timetable screen show it: a full sentence, a short form for the status bar, a line
// of placed blocks (counting periods too where they differ from blocks), what a school with nothing
// to place lacks first, and whether the timetable is fine. Reads the project anew at every call.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/params.hpp"
#include "core/project/project.hpp"

namespace ui::views::timetable_state {

// A stored timetable that the workbook's errors keep from being read against its data: neither
// current nor stale until they are fixed.
inline constexpr std::string_view UNCHECKED = "unchecked";

// The timetable's state: the project's timetable status ("none" with no project open), or
// UNCHECKED for placements stored in a workbook whose data could not be read into a timetable.
std::string status(const core::project::Project& project);
// The sentence of the timetable's status; a complete timetable with conflicts says how many, and
// which rule they break, as the dashboard and the export do.
std::string sentence(const core::project::Project& project);
// The conflicts of a current timetable (days over a hard gap limit); 0 for any other status.
std::int64_t conflicts(const core::project::Project& project);
// The state in a few words (the status bar's): the short text of a stale, incomplete or current
// timetable or of one with conflicts; the sentence of none.
std::string short_text(const core::project::Project& project);
// What a school with nothing to place lacks first, as a sentence that names where to enter it: the
// school day's teaching periods (and school days), then the subjects, the teachers, the sections
// and the class plan. None once the school has lessons to place and periods to place them in.
std::optional<std::string> first_to_enter(const core::SchoolData& data);
std::optional<std::string> first_to_enter(const core::project::Project& project);
// The same in a few words, for a line too short for the whole sentence (which goes in its tip).
std::optional<std::string> first_to_enter_short(const core::project::Project& project);
// True exactly when the timetable is current and has no conflict.
bool is_fine(const core::project::Project& project);
// The text of `key` with `placed` and `total` (blocks), or of key + "_periods" with `periods` and
// `total_periods` as well when the periods outnumber the blocks; `params` follow.
std::string placed(const core::project::Project& project, std::string_view key, const core::Params& params = {});

}  // namespace ui::views::timetable_state
