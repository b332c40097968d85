#pragma once
// The class editor of the class screens without a display: the class rows of a centre list and the
// classes a focused row stands for, the detail record of those classes with its room and teacher
// options, the wording of the lessons a change takes from the timetable, the week cells that glow
// for a focused class and the row a picked lesson selects, and the write path of one class-plan
// change (question, edit, toast and flash) over a port that the screen fills. Display-free;
// ui/views/class_editing/class_editing is the screen side that carries it out.
//
// Everything here reads plain data handed in and keeps nothing: a row, a target class or an id is
// a value, because writing an edit reloads the screen and replaces its rows and week.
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
#include "core/base/params.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/entity_week.hpp"
#include "core/school/models.hpp"
#include "ui/views/class_editing/class_panel_logic.hpp"
#include "ui/views/class_editing/pick_list_logic.hpp"
#include "ui/views/class_editing/split_class_logic.hpp"
#include "ui/widgets/availability_grid_logic.hpp"

namespace ui::views::class_editing {

using class_panel::Detail;
using core::class_plan::Change;
using core::class_plan::GradeChoice;
using core::class_plan::Groups;
using core::class_plan::SchoolClass;
using pick_list::PickOption;

// Key prefix of the rows that stand for a subject.
inline constexpr std::string_view SUBJECT = "subject:";
// The room choice that means the class's usual room: no room of its own.
inline constexpr std::string_view ROOM_DEFAULT = "__default__";
// Teacher option states: the planned load equals the contract, or exceeds it.
inline constexpr std::string_view FULL = "full";
inline constexpr std::string_view OVER = "over";
// Only the first three lesson parts of a week cell ever glow.
inline constexpr int GLOW_PARTS = 3;

// One row of a class screen's centre list. `plan_classes` maps a section id (a teacher id on the
// subjects and teachers screens) to the row's classes there, in insertion order; empty for a row
// that holds no class yet.
struct ClassRow {
  std::string key;
  std::string label;
  std::string subject_id;
  core::OrderedMap<std::string, std::vector<SchoolClass>> plan_classes{};
  bool operator==(const ClassRow&) const = default;
};

// The classes a focused row stands for, or the message the detail shows instead.
using Targets = std::variant<std::vector<SchoolClass>, std::string>;

// The week of the inspected entity: (day, start period) -> the lessons placed there.
using Week = std::map<core::entity_week::Slot, std::vector<core::entity_week::Occupant>>;

// ---- shared lookups --------------------------------------------------------------------------------
// The display label of a section (short name, else id); the id itself for an unknown one.
std::string grade_name_of(const core::SchoolData* data, const std::string& section_id);
// The name of a teacher; "" for an unknown id.
std::string teacher_of(const core::SchoolData* data, const std::string& teacher_id);
// The name of a subject; the id itself for an unknown one.
std::string subject_name(const core::SchoolData* data, const std::string& subject_id);
// The selected ids that are ids of records of `sheet` (rooms, subjects, teachers or sections), in
// selection order: the entities whose classes a screen's centre shows. None without data or for a
// sheet that is no catalog.
std::vector<std::string> class_entities(const core::SchoolData* data, std::string_view sheet,
                                        const std::vector<std::string>& selected);
// The school's teachers by name (case folded, each name once), those of one name by id: the order
// the teacher lists of the class editing show them in.
std::vector<core::Ref<core::Teacher>> teachers_by_name(const core::SchoolData& data);

// ---- rows, labels and targets -------------------------------------------------------------------
// The class's weekly periods in words: singles, doubles or both.
std::string shape_words(const SchoolClass& item);
// The label of a class's row; `siblings` is how many classes the screen lists for the same subject
// and section, the class included.
std::string class_label(const core::SchoolData* data, const SchoolClass& item, std::size_t siblings);
// The words of `label` from the first one in which it differs from `other` (case folded), keeping
// at least its last word; a label without words is returned unchanged.
std::string _apart(const std::string& label, const std::string& other);
// The row of a key; none for none or "".
std::optional<ClassRow> class_row(const std::vector<ClassRow>& rows, const std::optional<std::string>& key);
// The row holding the other group of the row's one split class; none otherwise.
std::optional<std::string> partner_of(const std::vector<ClassRow>& rows, const std::optional<std::string>& key);
// The targets of the focused row: "classes.select_row", the screen's unticked message (asked only
// when needed), "classes.several_classes" for a section with two classes, else one class per entry.
Targets class_targets(const core::SchoolData* data, const std::vector<ClassRow>& rows,
                      const std::optional<std::string>& focus_key, const std::function<std::string()>& unticked_message);
// The screen's default unticked message.
std::string default_unticked_message();

// ---- the detail of the focused classes ------------------------------------------------------------
// The fields of a Detail that the caller passes through unchanged; class_detail computes the rest.
struct DetailExtras {
  std::string message{};
  pick_list::Options other{};
  pick_list::Value other_value = std::string(class_panel::SEVERAL);
  pick_list::Legend legend{};
  bool other_only = false;
  std::string other_prompt{};
  std::string other_label{};
  std::string other_icon{};
  std::string info{};
};

struct SplitState {
  std::string text;
  bool enabled = false;
  std::string tip;
  bool operator==(const SplitState&) const = default;
};

// Needs at least one target.
Detail class_detail(const core::SchoolData& data, const std::string& title, const std::vector<SchoolClass>& targets,
                    const DetailExtras& extras = {});
// (ROOM_DEFAULT, what the usual room is), then (id, name) of every room.
std::vector<std::pair<pick_list::Value, std::string>> room_options(const core::SchoolData& data,
                                                                   const std::vector<SchoolClass>& targets);
std::string room_meaning(const core::SchoolData& data, const std::vector<SchoolClass>& targets);
// A teacher option showing the load before and after `added` periods against the contract.
PickOption teacher_option(const core::Teacher& teacher, const core::catalog_stats::Counts& load, std::int64_t added = 0);
pick_list::Legend load_legend();
SplitState split_state(const std::vector<SchoolClass>& targets);

// ---- the lessons a change takes away ---------------------------------------------------------------
// The period's label, its id where it has none.
std::string _period_name(const core::SchoolData& data, const std::string& period_id);
std::string _slot_text(const core::SchoolData& data, const std::string& day, const std::string& period_id,
                       std::int64_t length, const std::vector<std::string>& teaching);
// One sentence per class (in the order of each class's earliest slot), joined with one space.
std::string _blocks_line(const core::SchoolData& data, const std::string& key, const std::set<std::string>& blocks);
std::string leaving_text(const core::SchoolData& data, const std::set<std::string>& removed,
                         const std::set<std::string>& shelved = {});
// "", the item, or "first, … and last".
std::string joined(const std::vector<std::string>& items);
// One cell per week slot: the first occupant whose block is among `blocks`.
std::vector<widgets::availability_grid::FlashCell> _cells_of(const Week& week, const std::set<std::string>& blocks);

// ---- focus and the week grid ----------------------------------------------------------------------
// The glow of one focused class over one entity's week: the first three parts of each slot whose
// lesson is the class's and whose group is the class's or whole. Empty unless `targets` is one class
// and `entities` is 1. Slots for which `shown` answers false are left out (the grid lacks them).
widgets::availability_grid::Highlight highlight_cells(const Week& week, const Targets& targets, std::size_t entities,
                                                      const std::function<bool(const core::entity_week::Slot&)>& shown = {});
// The row a pick of `part` in the week cell `slot` selects: the occupant at min(part, n - 1), then
// the first row with a class of its lesson and group (or a whole class of it); none otherwise.
std::optional<std::string> pick_row(const std::vector<ClassRow>& rows, const Week& week,
                                    const core::entity_week::Slot& slot, int part);

// ---- the write path -------------------------------------------------------------------------------
// Weekly periods after one step of the stepper: a doubles class moves by a double.
std::int64_t stepped_periods(const SchoolClass& item, int step);

// What apply_class_change needs of its screen.
struct ApplyPort {
  // The lost-lessons question; true to go on.
  std::function<bool(const std::string& title, const std::string& text, const std::string& ok)> ask;
  // The one undoable data edit; true when written. The screen reloads inside it.
  std::function<bool(std::vector<core::class_plan::RawEdit> edits, std::set<std::string> late)> apply;
  std::function<void(const std::string& text)> toast;
  // Empty on a screen without a week grid.
  std::function<void(std::vector<widgets::availability_grid::FlashCell> cells)> flash{};
};

// What the project holds about the current timetable, read before the edit.
struct ProjectView {
  const core::SchoolData& data;
  std::set<std::string> displaced;  // block ids of the stored placements the timetable leaves out
};

// Asks (unless `asked`) before placed blocks are removed or shelved, writes the change with its
// late and lost blocks placed last (the set the question predicted with), then toasts the kept
// capabilities when no question showed them and flashes where the lost blocks stood. Neither
// `project.data` nor `week` is read once the edit is written.
bool apply_class_change(const ProjectView& project, const Week& week, const std::optional<Change>& change, bool asked,
                        const ApplyPort& port);

// ---- splitting a class from the catalog ------------------------------------------------------------
// The value of the separator row that heads the teachers who cannot teach the subject.
inline constexpr std::string_view SEPARATOR_VALUE = "__separator__";

// What the split dialog's callbacks read of the project: the loaded workbook with its aliases, and
// the placements the timetable leaves out (for the lessons a split would lose).
struct SplitSource {
  const core::class_plan::LoadResult& result;
  const core::class_plan::ExcelAliases& aliases;
  std::set<std::string> displaced{};
};

// The teacher options of a group taught `subject_id`, without the teacher `other`: the capable
// teachers sorted by (case-folded name, id) in code-point order, the no-teacher option, then, only
// when some teachers cannot teach the subject, the separator and those teachers in the same order.
// The class's own teachers are offered with their load unchanged, the others with its periods added.
std::vector<PickOption> _split_teachers(const core::SchoolData& data, const SchoolClass& item,
                                        const std::string& subject_id, const std::string& other,
                                        const core::catalog_stats::Counts& loads);
// The teacher options of a class's detail: _split_teachers for its subject, with the any-teacher
// entry before the no-teacher option when the class's teacher is ANY_TEACHER, so that the list can
// show the teacher the class has.
std::vector<PickOption> detail_teachers(const core::SchoolData& data, const SchoolClass& item, const std::string& other,
                                        const core::catalog_stats::Counts& loads);
// The room options of group 1 (`group` 1) or group 2 (any other number): the default option (no
// value) saying what no room means for that group, then every room.
std::vector<PickOption> _split_rooms(const core::SchoolData& data, const SchoolClass& item, int group,
                                     const Groups& groups);
// The room group 1 would use: the class's first lesson with group 1's subject and room.
std::optional<std::string> _first_room(const core::SchoolData& data, const SchoolClass& item, const Groups& groups);
// (notes, warning) of the groups as they stand: the same teacher or a room clash as the warning,
// else the lessons the split or edit would take from the timetable and the subjects it grants.
std::pair<std::string, std::string> _split_preview(const SplitSource& source, const SchoolClass& item,
                                                   const Groups& groups);
// The groups exchanged; a room group 1 only had implicitly becomes explicit.
Groups _swapped(const core::SchoolData& data, const SchoolClass& item, const Groups& groups);
// The tooltip of a class row: both groups of a split class, "" for a whole class with a teacher,
// the no-teacher tip otherwise.
std::string row_tip(const core::SchoolData& data, const SchoolClass& item);
// The groups the dialog starts from: the stored ones of a split class, the usual (or default) labels
// over the class for one that can be split; none for any other class.
std::optional<Groups> split_start(const core::SchoolData& data, const SchoolClass& item);
// The dialog's texts, groups, subjects, presets and legend; the caller adds the four callbacks.
split_class_logic::SplitModel split_model(const core::SchoolData& data, const SchoolClass& item,
                                                 const Groups& start);
// The join question's text, naming the groups the dialog was opened with.
std::string join_text(const core::SchoolData& data, const SchoolClass& item, const Groups& start);

// ---- handing classes between teachers by grade ------------------------------------------------------
// (position in the school's sections, first occurrence counted from 0; id). Unknown ids take the
// number of sections as position, so they sort last, among themselves by id.
using SectionKey = std::pair<std::size_t, std::string>;
class SectionOrder {
 public:
  explicit SectionOrder(const core::SchoolData& data);
  SectionKey operator()(const std::string& section_id) const;
  // Sorts section ids by their key.
  void sort(std::vector<std::string>& section_ids) const;

 private:
  std::map<std::string, std::size_t> positions_;
};
SectionOrder _section_order(const core::SchoolData& data);

// The teacher with that id; null for none.
core::Ref<core::Teacher> _teacher(const core::SchoolData& data, const std::string& teacher_id);
// How a teacher is named in a question or label: the name, t("classes.any_teacher") for the any
// teacher mark, else the id itself.
std::string teacher_display(const core::SchoolData& data, const std::string& teacher_id);
// The grade choices of a teacher and subject without the teacher's own sections.
std::vector<GradeChoice> _grade_choices(const core::SchoolData& data, const std::string& teacher_id,
                                        const std::string& subject_id);
std::string _grade_label(const core::SchoolData& data, const GradeChoice& choice);
// The grade pick list: the current grade (when given and not empty), then one option per choice;
// missing sections muted.
std::vector<PickOption> _grade_options(const core::SchoolData& data, const std::string& teacher_id,
                                       const std::string& subject_id, const std::optional<std::string>& current);

// A question with a cancel button and `ok`.
struct Question {
  std::string title;
  std::string text;
  std::string ok;
  bool operator==(const Question&) const = default;
};
// The question before a hand-over: the replace question (wrapped with the lost lessons) when the
// change takes the class from another teacher, the lost-lessons question when it only loses placed
// blocks, none otherwise.
std::optional<Question> take_question(const core::SchoolData& data, const Change& change, const std::string& teacher_id,
                                      const std::string& grade, const core::class_plan::Leaving& leaving);

// ---- centre ticks and classes left without teacher ----------------------------------------------------
inline constexpr std::string_view TEACHER_COLUMN = "teacher_id";
inline constexpr std::string_view AUX_TEACHER_COLUMN = "aux_teacher_id";

// A lesson that would lose a teacher, and the column that holds that teacher.
struct Affected {
  core::Ref<core::Lesson> lesson;
  std::string column;
  bool operator==(const Affected&) const = default;
};
// In lesson order; a split lesson whose both teachers are concerned gives two entries, the
// "teacher_id" one first.
std::vector<Affected> _classes(const core::SchoolData& data, const std::vector<std::string>& ids,
                               const std::set<std::string>& subject_ids);
// A teacher's "subjects_taught" after the ticks: the declared subjects in catalogue order, then the
// entries that name no subject as they stand; none when neither the declared set nor those entries
// change (a list typed in another order stays as typed).
std::optional<std::vector<std::string>> declared_after(const core::SchoolData& data, const core::Teacher& teacher,
                                                       const core::OrderedMap<std::string, bool>& changes);
// The edits of a tick: every changed teacher list (in catalogue order), then one emptied teacher
// cell per affected entry.
std::vector<core::class_plan::RawEdit> center_edits(const core::class_plan::LoadResult& result,
                                                    const core::class_plan::ExcelAliases& aliases,
                                                    const core::OrderedMap<std::string, bool>& changes,
                                                    const std::vector<std::string>& ids,
                                                    const std::vector<Affected>& classes);
// The without-teacher question's text: `key` is rendered with `tn` for `count` and `params`, then
// wrapped in "catalog.teachers.without_placed" when `placed` is not 0.
struct WithoutText {
  std::string key;
  std::int64_t count = 0;
  core::Params params{};
  std::int64_t placed = 0;
  std::string text() const;
};
// `placed_blocks` are the block ids on the timetable; sections are named by their labels.
WithoutText without_text(const core::SchoolData& data, const std::vector<std::string>& ids,
                         const std::set<std::string>& removed, const std::vector<Affected>& classes,
                         const std::set<std::string>& placed_blocks);
// The teacher of the other group of a split class; "" otherwise.
std::string _other_group(const core::SchoolData& data, const SchoolClass& item);
// The question before giving a class a teacher who cannot teach its subject; none otherwise.
std::optional<Question> capability_question(const core::SchoolData& data, const SchoolClass& item,
                                            const std::string& teacher_id);

}  // namespace ui::views::class_editing
