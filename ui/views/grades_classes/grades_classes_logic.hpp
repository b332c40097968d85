#pragma once
// The grades and classes screen without its window: the screen's settings, the roster's figures and
// cells, what a new section is given, the week grid's locked slots and the status checks; and the
// centre pane: the class rows of the selected sections with their ticks, notes, warnings and tips,
// the title and the load label, the teacher pick list of the detail, and what a tick on or off
// writes. Plain data in (the school data, the loaded workbook, ids), plain data out; the Tk screen
// (ui/views/grades_classes/grades_classes) only executes it.
#include <cstddef>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/bulk.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/models.hpp"
#include "ui/dialogs/paste_rows_logic.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/views/catalog/catalog_rows_logic.hpp"
#include "ui/views/class_editing/assign_list_logic.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/views/class_editing/class_panel_logic.hpp"
#include "ui/views/class_editing/pick_list_logic.hpp"
#include "ui/widgets/status_bar_logic.hpp"

namespace ui::views::grades_classes {

using core::class_plan::SchoolClass;
using Counts = core::catalog_stats::Counts;
using pick_list::Options;
using pick_list::PickOption;

// The section letters offered to a new section, tried in this order.
inline constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Values of the teacher pick list's other-teachers entry and of the separator in front of them.
inline constexpr std::string_view OTHERS = "__others__";
inline constexpr std::string_view OTHERS_SEPARATOR = "__separator__";
// Key prefix of a row that stands for a subject rather than for one class.
using class_editing::SUBJECT;

// The screen's settings: the sections sheet, its roster columns and form fields, a week grid, a
// centre pane, several rows selectable.
const catalog::CatalogSettings& settings();

// ---- the roster ------------------------------------------------------------------------------------

// The figures of one roster fill, looked up by the cells and tags.
struct Roster {
  Counts periods;                                       // planned weekly periods per section id
  core::OrderedMap<std::string, std::string> rooms;     // room id -> name (the first room of an id)
  core::OrderedMap<std::string, std::string> teachers;  // teacher id -> name (the first teacher of an id)
  Counts slots;                                         // free slots of each section's week
};

// The roster's figures; all empty without data. One slot index for the whole fill.
Roster fill_roster(const core::SchoolData* data);
// Free slots of every section's week, in sheet order: over the school days, the teaching periods of
// the section's level not blocked for it (its own entries, school-wide and level blocks).
Counts free_slots(const core::SchoolData& data);
// Plans more weekly periods than its week has free slots (absent figures count 0).
bool over(const Roster& roster, const core::Section& section);
// The seven cells after the id: short name, level, grade name, students, homeroom, homeroom
// teacher, periods.
std::vector<std::string> row_cells(const Roster& roster, const core::Section& section);
// {"warn"} for a section that is over, else none.
std::vector<std::string> row_tags(const Roster& roster, const core::Section& section);

// ---- new sections ------------------------------------------------------------------------------------

// The section a new one copies: the one the inspector shows, else the sheet's last, else none.
core::Ref<core::Section> template_section(const core::SchoolData* data, const core::Ref<core::Section>& shown);
// The first letter not used (letter case aside) by the sections of the template's grade name
// (compared exactly); "A" when all are used or without a template.
std::string next_letter(const core::SchoolData& data, const core::Section* tmpl);
// The template's id with its part after the last "." replaced by the next letter, when that id is
// free (letter case aside) in the sections sheet; else the sheet's generic suggestion.
std::string new_id(const core::excel_io::LoadResult& result, const core::SchoolData& data, const core::Section* tmpl);
// What a new section is given: "level", "grade_name", "section", "homeroom_id", "short_name", and
// how many sections already have that homeroom.
struct NewSection {
  core::OrderedMap<std::string, std::string> fields;
  std::int64_t sharing = 0;
  bool operator==(const NewSection&) const = default;
};
// A new section, its homeroom (letter case and spacing aside) the first ordinary classroom that is
// no section's homeroom yet; when every ordinary classroom is one, the ordinary classroom homing
// the fewest sections (the first of them), as two sections of a school in shifts share one. A room
// of another kind is proposed only in a school without ordinary classrooms: the first free one, else
// the one homing the fewest sections. None without any room (the screen then says to add one,
// "catalog.grades_classes.need_room", and adds nothing).
std::optional<NewSection> new_section(const core::SchoolData& data, const core::Section* tmpl);
// What the screen says once a new section is added on a homeroom that others have: "" for a free
// homeroom.
std::string shared_homeroom_note(const core::SchoolData& data, const NewSection& added);
// The tooltip of a form field: "catalog.grades_classes.short_name_hint" for the short name, else none.
std::string field_tooltip(const catalog::Field& field);
// Every (school day, period) whose period, break or not, is reserved to other levels.
std::set<catalog::Slot> locked_slots(const core::SchoolData& data, const core::Section& section);
// Sections configured (ok), sections over (ok at 0), sections with free periods (ok at 0); the
// figures are fixed here, the texts rendered when a check is called.
std::vector<widgets::status_bar::Check> status_checks(const core::SchoolData& data);

// ---- the centre: rows ----------------------------------------------------------------------------------

// One row of the class list: a subject ("subject:" + id) or one class (its key), as the class
// editor knows it.
using class_editing::ClassRow;

// What the centre takes from the class-editing layer: the label of a class among its siblings (the
// section's classes of the same subject) and the hover tip of a class (empty for none).
struct ClassTexts {
  std::function<std::string(const SchoolClass& item, const std::vector<SchoolClass>& siblings)> class_label;
  std::function<std::string(const SchoolClass& item)> row_tip;
};

// The class editor's label and tip of a class, as the screen shows them.
ClassTexts class_texts(const core::SchoolData& data);

// The rows for the sections: the subjects sheet's subjects (each id once, the first of an id), then
// the ids the sections' classes use that no subject has, sorted; one section gets a row per class
// (a subject it lacks: one subject row), several sections one row per subject.
std::vector<ClassRow> class_rows(const core::SchoolData& data, const std::vector<std::string>& grades,
                                 const ClassTexts& texts);
// Planned weekly periods of the section (0 for none) and free slots of its week (0 for none).
std::int64_t periods_of(const core::SchoolData& data, std::string_view grade);
std::int64_t slots_of(const core::SchoolData& data, std::string_view grade);
// The subject's abbreviation and id; an id no subject has stands alone.
std::string search_text(const core::SchoolData& data, std::string_view subject_id);
// "catalog.grades_classes.center_title" for none or one section, else the counted "center_many".
std::string center_title(std::size_t grades);
// The section's short name, else its id; the id for an unknown section.
std::string grade_label(const core::SchoolData& data, std::string_view grade);
// The first subject's or teacher's name with the id; the id itself when none has it.
std::string subject_name(const core::SchoolData& data, std::string_view subject_id);
std::string teacher_name(const core::SchoolData& data, std::string_view teacher_id);

// Everything a centre refresh shows. The list is enabled when `enabled`; `reason` is its disabled
// reason. Without data or sections `active` is false and everything but the title and reason is
// empty: the screen drops its focused row.
struct Center {
  std::string title;
  bool enabled = false;
  std::string reason;
  bool active = false;
  std::string label;  // the load label: "catalog.grades_classes.foot" with one section, else empty
  std::vector<ClassRow> rows;
  std::vector<assign_list::Element> elements;
  std::map<std::string, std::string> states;
  std::map<std::string, assign_list::Note> notes;
  std::vector<std::string> warnings;
  std::map<std::string, std::string> tips;
};
// `data` none: no project open; `blocked_reason`: the screen's (empty when editing is allowed).
Center center(const core::SchoolData* data, const std::vector<std::string>& grades, const std::string& blocked_reason,
              const ClassTexts& texts);

// ---- the centre: the detail's title and teacher list -------------------------------------------------

// "classes.title" (subject, grade label) with one section, else the counted "classes.title_many".
std::string detail_title(const core::SchoolData& data, const std::vector<std::string>& grades, const ClassRow& row);
// The targets' one teacher id ("" and "*" included); none when they differ or there are none.
std::optional<std::string> current_teacher(const std::vector<SchoolClass>& targets);
// The class-editing layer's option of a teacher with its load and the periods it would gain.
using TeacherOption =
    std::function<PickOption(const core::Teacher& teacher, const Counts& loads, std::int64_t added)>;
// The teacher pick list for the targets: a held teacher who cannot teach the subject first, the able
// teachers, any teacher, no teacher, then the others folded into OTHERS or, with `show_others`,
// behind the separator. Teachers sorted by name (case-folded), then id.
Options teacher_options(const core::SchoolData& data, const std::vector<SchoolClass>& targets,
                        const std::optional<std::string>& current, bool show_others, const Counts& loads,
                        const TeacherOption& option);

// What the class detail shows for the focused row: "classes.select_row" without data or while
// editing is blocked (`blocked_reason` not empty), the targets' message, else the targets' detail
// with the teacher list above, the load legend and the targets' one teacher (else SEVERAL).
class_panel::Detail detail(const core::SchoolData* data, const std::vector<std::string>& grades,
                           const std::vector<ClassRow>& rows, const std::optional<std::string>& focus_key,
                           const std::string& blocked_reason, bool show_others, const Counts& loads);

// ---- the centre: ticks and the teacher choice -------------------------------------------------------

// A question to ask before writing.
struct Question {
  std::string title, text, ok;
  bool operator==(const Question&) const = default;
};

// Ticking the row on: records into `writer` one suggested class of the row's subject (periods,
// doubles, teacher; no room) for each section of `grades` that has none.
void tick_on(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
             const std::vector<std::string>& grades, const ClassRow& row, core::class_plan::Writer& writer);
// The row the list selects after an applied tick on a subject row with one section: the first row
// of the refreshed rows of that subject with classes; none otherwise.
std::optional<std::string> focus_after_tick(const std::vector<ClassRow>& rows, std::string_view key,
                                            std::size_t grades, bool applied);
// Ticking the row off: every class of the row, section after section.
std::vector<SchoolClass> tick_off_items(const ClassRow& row);
// The question before removing them when one is split (it names the subject and the first split
// class's section label); none without a split class.
std::optional<Question> split_question(const core::SchoolData& data, const ClassRow& row,
                                       const std::vector<SchoolClass>& items);
// Records the removal of the items into `writer`.
void tick_off(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
              const std::vector<SchoolClass>& items, core::class_plan::Writer& writer);

// Whether choosing `value` for classes of the subject asks the capability question first: only a
// real teacher id that cannot teach it. No teacher ("") and any teacher ("*") never ask.
bool asks_capability(const core::SchoolData& data, std::string_view value, std::string_view subject_id);
Question capability_question(const core::SchoolData& data, std::string_view value, std::string_view subject_id);

// ---- the class plan paste and its example workbook ---------------------------------------------------

// The further keys whose texts, in every language, a pasted heading may use for a plan column
// besides "catalog.field." + the column: (column, key), in order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> PLAN_HEADINGS{{
    {"plan_grade", "catalog.column.section_id"},
    {"plan_grade", "catalog.column.short_name"},
    {"plan_grade", "catalog.column.grade_name"},
    {"plan_subject", "catalog.column.subject"},
    {"plan_teacher", "catalog.column.teacher"},
    {"plan_room", "catalog.column.room"},
    {"plan_form", "classes.form"},
    {"plan_periods", "classes.periods"},
}};

// The headings a pasted plan may give each plan column, in plan column order: per language given
// (in order), "catalog.field." + the column, then its PLAN_HEADINGS keys, in that language.
core::bulk::ShownNames plan_shown_names(const std::vector<std::string>& languages);

// The rows read of a clipboard text: a heading row and one more than the checks look at, so that a
// huge clipboard costs no more than a full paste and the check still knows it was cut.
inline constexpr std::size_t PLAN_READ_LIMIT = core::bulk::MAX_ROWS + 2;

// The plan rows of clipboard text with their guessed columns (headings in any of `languages`);
// none when it holds no rows. At most MAX_ROWS + 1 data rows are kept.
std::optional<dialogs::paste_rows::Paste> plan_paste(std::string_view text,
                                                     const core::excel_aliases::ExcelAliases& aliases,
                                                     const std::vector<std::string>& languages);

// The toast after a plan paste wrote the new rows of `found`: the classes added, and at level
// "WARN" the repeated and wrong rows skipped.
catalog_rows::Toast plan_toast(const core::bulk::Check& found);

// What the "file.create_failed" message says of a failed write of the example workbook: a failure
// the user can act on in its catalogue words, a system error in the system's words.
std::string write_failure(const std::exception& error);

}  // namespace ui::views::grades_classes
