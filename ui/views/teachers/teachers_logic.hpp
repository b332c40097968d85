#pragma once
// The teachers screen without its window: the screen's settings; the roster's figures (planned
// loads and avatar colours, computed once per fill), cells and warning tag; a new teacher's fields,
// the form's hints and tooltips, the warning shown while the classes of a deleted teacher are given
// to another one, and the status checks; and the centre pane: the classes and subjects of the
// selected teachers with their ticks, notes and tips, the title and the load label, what the class
// detail shows for the focused row, where a tick, a remove-all or an opened row leads, and the
// question before a teacher leaves a class. Plain data in, plain data out; the Tk screen
// (ui/views/teachers/teachers) only executes it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/models.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/views/class_editing/assign_list_logic.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/widgets/status_bar_logic.hpp"

namespace core::excel_io {
struct LoadResult;
}

namespace ui::views::teachers {

using core::class_plan::SchoolClass;
using Counts = core::catalog_stats::Counts;
using class_editing::ClassRow;
using class_editing::SUBJECT;

// The size of the roster's avatar, in design px, and how many letters of the abbreviation it shows.
inline constexpr int AVATAR_SIZE = 22;
inline constexpr std::size_t AVATAR_LETTERS = 3;

// The teachers sheet, its roster columns and form fields, a week grid, a centre pane, several rows
// selectable.
const catalog::CatalogSettings& settings();

// ---- the roster -----------------------------------------------------------------------------------

// The figures of one roster fill, looked up by the cells, tags, hints and warnings.
struct Roster {
  Counts load{};                                        // planned weekly periods per teacher id
  core::OrderedMap<std::string, std::string> colors{};  // teacher id -> avatar colour
};

// The teachers' planned loads and colours; both empty without data.
Roster fill_roster(const core::SchoolData* data);
// Teacher id -> its own colour, else the palette colour of its position. The first teacher of a
// repeated id decides, as the inspector's default colour does.
core::OrderedMap<std::string, std::string> colors(const std::vector<core::Ref<core::Teacher>>& teachers);
// The position of the first teacher with the id (0 when none has it) and its palette colour.
std::size_t color_position(const std::vector<core::Ref<core::Teacher>>& teachers, std::string_view teacher_id);
std::string default_color(const std::vector<core::Ref<core::Teacher>>& teachers, std::string_view teacher_id);

std::int64_t load_of(const Counts& load, std::string_view teacher_id);
// Contract hours set and different from the planned load (above or below).
bool unbalanced(const Counts& load, const core::Teacher& teacher);
// The load cell: unset, pending, extra or plain, in that order of tests.
std::string load_text(const Counts& load, const core::Teacher& teacher);
// Identifier, abbreviation and load text.
std::vector<std::string> row_cells(const Roster& roster, const core::Teacher& teacher);
// {"warn"} for an unbalanced teacher, else none.
std::vector<std::string> row_tags(const Roster& roster, const core::Teacher& teacher);
// The avatar of the first cell: its letters (the abbreviation's first three code points) and its
// colour (none: the theme's neutral colour).
std::string avatar_letters(std::string_view abbreviation);
std::optional<std::string> avatar_color(const Roster& roster, std::string_view teacher_id);

// ---- the inspector and the commands ---------------------------------------------------------------

// "name" and "abbreviation" of a new teacher, in the language of the moment.
core::OrderedMap<std::string, std::string> new_fields();
// The hint line under a field and its colour (the theme's muted or warning colour); an empty text
// hides the line.
std::pair<std::string, std::string> field_hint(const catalog::Field& field, const core::SchoolData* data,
                                               const core::Teacher* teacher, const Counts& load);
// "constraints.limits.gaps_note" for the two gap limits, else none.
std::string field_tooltip(const catalog::Field& field);
// The caution line, or lines, while the deleted teacher `old_id`'s classes are to go to `new_id`:
// how many of the old teacher's placed slots the new one is blocked or busy in, then whether the
// two loads together pass the new one's contract. Empty for no warning or an unknown new teacher.
std::string reassign_warning(const core::SchoolData& data, const core::excel_io::LoadResult& result,
                             const std::vector<core::Ref<core::Placement>>& placements, const Counts& load,
                             const std::string& old_id, const std::string& new_id);
// Teachers balanced (of all), teachers without planned periods (ok at 0); figures fixed here, texts
// rendered when a check is called.
std::vector<widgets::status_bar::Check> status_checks(const core::SchoolData& data);

// ---- the centre -----------------------------------------------------------------------------------

// The subject's abbreviation, a blank and its id; the id alone for an unknown subject.
std::string search_text(const core::SchoolData& data, std::string_view subject_id);
// "catalog.teachers.center_title" for none or one teacher, else the counted "center_many".
std::string center_title(std::size_t teachers);

// Everything a centre refresh shows. Without data or teachers `active` is false and everything but
// the title and the reason is empty: the screen drops its focused row.
struct Center {
  std::string title;
  bool enabled = false;
  std::string reason;
  bool active = false;
  std::string label;  // the load label: one teacher's load against the contract, else empty
  std::vector<ClassRow> rows;
  std::vector<assign_list::Element> elements;
  std::map<std::string, std::string> states;
  std::map<std::string, assign_list::Note> notes;
  std::vector<std::string> quiet;
  std::map<std::string, std::string> tips;
};
// One teacher: its classes under the catalogue's subjects, and a row for each subject it has no
// class of (ticked when it can teach it). Several: a row per subject, ON, MIXED or OFF, noting the
// sections where any of them teaches it. `blocked_reason` is the screen's ("" when editing is allowed).
Center center(const core::SchoolData* data, const std::vector<std::string>& ids, const std::string& blocked_reason);

// ---- the class detail -----------------------------------------------------------------------------

// What the detail shows for the focused row: a message; the grade pick list alone (a teachable
// subject without a class); or the focused class (the screen builds the class detail with the
// grade options). `another_grade` enables the another-grade link.
struct DetailPlan {
  enum Kind { MESSAGE, SUBJECT_ROW, CLASS_ROW };
  Kind kind = MESSAGE;
  std::string message{};
  std::string title{};
  std::optional<SchoolClass> item{};
  bool another_grade = false;
};
// `row_state` is the focused row's tick state in the list; `targets` what the class editor's
// class_targets gives for the row (read only for a class row).
DetailPlan detail_plan(const core::SchoolData* data, const std::string& blocked_reason,
                       const std::vector<std::string>& ids, const std::optional<ClassRow>& row,
                       const std::string& row_state, const std::function<class_editing::Targets()>& targets);

// ---- ticks, remove-all and opening a row -----------------------------------------------------------

// Where a tick of a row goes: the subjects of the selected teachers ({subject: ticked}), or the one
// teacher leaving the row's class.
struct CenterTick {
  std::string subject_id;
  bool ticked = false;
};
struct Leave {
  std::string teacher_id;
  SchoolClass item;
};
using CheckRoute = std::variant<std::monostate, CenterTick, Leave>;
// Nothing (monostate) without teachers or for an unknown row; only the first change counts.
CheckRoute route_check(const std::vector<std::string>& ids, const std::vector<ClassRow>& rows,
                       const std::map<std::string, bool>& changes);
// The subjects of the rows with these keys, each once, in row order.
std::vector<std::string> remove_all_subjects(const std::vector<ClassRow>& rows, const std::vector<std::string>& keys);
// The first section, in section order, where any of the teachers teaches the subject; none for none.
std::optional<std::string> first_section_teaching(const core::SchoolData& data, const std::vector<std::string>& ids,
                                                  std::string_view subject_id);
// The question before the teacher leaves the class: "catalog.teachers.leave_class", wrapped in
// "catalog.teachers.without_placed" when `placed` (the lessons the change takes from the
// timetable, as words) is not empty.
std::string leave_question(const core::SchoolData& data, const std::string& teacher_id, const SchoolClass& item,
                           const std::string& placed);

}  // namespace ui::views::teachers
