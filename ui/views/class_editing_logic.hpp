#pragma once
// The class editor of the class screens without a display: the class rows of a centre list and the
// classes a focused row stands for, the detail record of those classes with its room and teacher
// options, the wording of the lessons a change takes from the timetable, the week cells that glow
// for a focused class and the row a picked lesson selects, and the write path of one class-plan
// change (question, edit, toast and flash) over a port that the screen fills. Display-free;
// ui/views/class_editing is the screen side that carries it out.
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
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/entity_week.hpp"
#include "core/school/models.hpp"
#include "ui/widgets/availability_grid_model.hpp"
#include "ui/widgets/class_panel_model.hpp"
#include "ui/widgets/pick_list_model.hpp"

namespace ui::views::class_editing {

using core::class_plan::Change;
using core::class_plan::SchoolClass;
using widgets::class_panel::Detail;
using widgets::pick_list::PickOption;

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
  widgets::pick_list::Options other{};
  widgets::pick_list::Value other_value = std::string(widgets::class_panel::SEVERAL);
  widgets::pick_list::Legend legend{};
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
std::vector<std::pair<widgets::pick_list::Value, std::string>> room_options(const core::SchoolData& data,
                                                                            const std::vector<SchoolClass>& targets);
std::string room_meaning(const core::SchoolData& data, const std::vector<SchoolClass>& targets);
// A teacher option showing the load before and after `added` periods against the contract.
PickOption teacher_option(const core::Teacher& teacher, const core::catalog_stats::Counts& load, std::int64_t added = 0);
widgets::pick_list::Legend load_legend();
SplitState split_state(const std::vector<SchoolClass>& targets);

// ---- the lessons a change takes away ---------------------------------------------------------------
std::string _ordinal(std::int64_t number);
std::string _slot_text(const std::string& day, const std::string& period_id, std::int64_t length,
                       const std::vector<std::string>& teaching);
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
  std::set<std::string> late_blocks;
};

// Asks (unless `asked`) before placed blocks are removed or shelved, writes the change with its
// late and lost blocks placed last (the set the question predicted with), then toasts the kept
// capabilities when no question showed them and flashes where the lost blocks stood. Neither
// `project.data` nor `week` is read once the edit is written.
bool apply_class_change(const ProjectView& project, const Week& week, const std::optional<Change>& change, bool asked,
                        const ApplyPort& port);

}  // namespace ui::views::class_editing
