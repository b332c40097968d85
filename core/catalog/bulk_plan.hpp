#pragma once
// Pasting the class plan: the recognisers of written forms, any-teacher words and grade names, the
// check of pasted class-plan lines against the open project, the edits that add the new lines as
// classes in one batch, and the example lines of a class plan. Nothing here keeps state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/catalog/bulk.hpp"
#include "core/catalog/class_plan.hpp"

namespace core::bulk_plan {

using bulk::Check;
using bulk::Rows;
using excel_aliases::ExcelAliases;
using excel_io::LoadResult;
using workbook_fixes::RawEdit;

inline constexpr std::string_view PLAN = bulk::PLAN;
inline constexpr std::string_view GRADE = "plan_grade";
inline constexpr std::string_view SUBJECT = "plan_subject";
inline constexpr std::string_view PERIODS = "plan_periods";
inline constexpr std::string_view FORM = "plan_form";
inline constexpr std::string_view TEACHER = "plan_teacher";
inline constexpr std::string_view ROOM = "plan_room";

// The most weekly periods a class may have when the week has no teaching slots to count.
inline constexpr std::int64_t MAX_PERIODS = 64;

// The form a written text names: blank for singles, a built-in word or a form's catalogue text in
// any language; none otherwise. A word of two forms belongs to the earlier one.
std::optional<std::string_view> form_of(std::string_view text);
// Whether the text is the any-teacher word of some language.
bool is_any_teacher(std::string_view text);
// Folded id, short name, label, "grade section" and the same without spaces -> section id; the
// earlier section keeps a text two share.
std::unordered_map<std::string, std::string> grades_by_name(const SchoolData& data);
// The most weekly periods a new class may have: the week's teaching slots, or MAX_PERIODS when the
// week has none.
std::int64_t period_limit(const SchoolData& data);

// Checks pasted class-plan lines (the header row too when `header`) against the project. New lines
// get the fields section_id, subject_id, periods, doubles, teacher_id ("*" any, "" none) and
// room_id (none when not given). Only the first `most` data rows are checked (a paste's
// bulk::MAX_ROWS; the base lists file, read whole, has no such bound).
Check check(const LoadResult& result, const Rows& rows, const std::vector<std::optional<std::string>>& columns,
            bool header, std::size_t most = bulk::MAX_ROWS);

// The edits that add the NEW lines as classes through one plan writer, and the ids of the sections
// that receive them, each once, in order of first line. `granted`, when given, receives the
// (teacher id, subject id) pairs the edits add to a teacher's subjects, each once.
std::pair<std::vector<RawEdit>, std::vector<std::string>> edits(const LoadResult& result, const Check& found,
                                                                const ExcelAliases& aliases,
                                                                std::vector<std::pair<std::string, std::string>>* granted = nullptr);

// A heading line and an example line of a class plan in a language, six texts each.
std::vector<std::vector<std::string>> example_rows(std::string_view language);

// The title of the example workbook's one sheet.
inline constexpr std::string_view EXAMPLE_SHEET = "Sheet1";

// Writes a new workbook at `target` whose one sheet holds the two example_rows of the language from
// its first cell on, every cell as text. The file is written beside the target and moved over it
// once complete; on failure nothing is left behind and an earlier file stays whole. Throws
// write_errors::WriteError for a failure the user can act on (disk full, no permission, ...),
// else std::filesystem::filesystem_error.
void write_example(const std::filesystem::path& target, std::string_view language);

}  // namespace core::bulk_plan
