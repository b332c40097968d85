#pragma once
// The class plan seen as classes: one subject taught to one section (or one group of a split
// section) with its weekly periods, double periods, teacher and room, built from the lessons rows;
// the writer through which plan operations describe their effect as raw edits of the lessons sheet;
// the rule that names new lessons rows; and the read-only questions the class screens ask.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/errors.hpp"
#include "core/base/ordered_map.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::class_plan {

using excel_aliases::ExcelAliases;
using excel_io::LoadResult;
using workbook_fixes::RawEdit;

// Forms of a class.
inline constexpr std::string_view SINGLES = "singles";
inline constexpr std::string_view DOUBLES = "doubles";
inline constexpr std::string_view MIXED = "mixed";

// Groups of a class.
inline constexpr int WHOLE = 0;
inline constexpr int GROUP_1 = 1;  // the split lesson's main columns
inline constexpr int GROUP_2 = 2;  // the split lesson's aux columns

// One class: a value, found again by its key after the data changes.
struct SchoolClass {
  std::string section_id;
  std::string subject_id;  // for GROUP_2 the second group's subject
  std::string teacher_id;  // "" no teacher, ANY_TEACHER any
  std::optional<std::string> room_id;
  std::int64_t periods = 0;
  std::int64_t doubles = 0;
  int group = WHOLE;
  std::optional<std::string> singles_row{};
  std::optional<std::string> doubles_row{};
  std::string first_row{};

  // singles_row then doubles_row, none or empty left out.
  std::vector<std::string> rows() const;
  // first_row, else the first row; "/" and the group for a group class. A class without rows (a
  // class not yet written) has the empty key.
  std::string key() const;
  std::int64_t singles() const { return periods - 2 * doubles; }
  std::string_view form() const;
  bool is_split() const { return group != WHOLE; }
  // singles_row#1..#singles, then doubles_row#1..#doubles, from the class's own counts.
  std::vector<std::string> block_ids() const;

  bool operator==(const SchoolClass&) const = default;
};

struct SchoolClassHash {
  std::size_t operator()(const SchoolClass& item) const;
};

// Every class of the data: by subject (list order, missing ones last by id), then section (the
// same), whole before group 1 before group 2, then by the position of the first row.
std::vector<SchoolClass> classes(const SchoolData& data);
std::vector<SchoolClass> of_grade(const SchoolData& data, std::string_view section_id);
// Empty for the empty teacher.
std::vector<SchoolClass> of_teacher(const SchoolData& data, std::string_view teacher_id);
std::optional<SchoolClass> find(const SchoolData& data, std::string_view key);

// ---- the plan writer -----------------------------------------------------------------------------

inline constexpr std::string_view DEFAULT_PREFIX = "LEC_";
inline constexpr std::size_t DEFAULT_WIDTH = 3;

// (lesson id, column key, value) of one cell set through a writer.
using Update = std::tuple<std::string, std::string, FieldValue>;
// (teacher id, subject id).
using Grant = std::pair<std::string, std::string>;

// The effect of a plan operation: its edits in the order of application, and what the screens must
// know about it. Every list but `edits` holds each element once, in order of first recording.
struct Change {
  std::vector<RawEdit> edits;
  std::vector<std::string> lost{};  // blocks the change removes
  std::vector<std::string> late{};  // blocks whose teacher, room or groups change: placed again last
  std::optional<std::string> replaced{};
  bool capability = false;
  std::vector<Update> updates{};
  std::vector<std::string> replaced_all{};
  std::vector<Grant> granted{};
  std::vector<std::string> deleted{};
  std::vector<Grant> kept{};

  bool operator==(const Change&) const = default;
};

struct ChangeHash {
  std::size_t operator()(const Change& change) const;
};

// Collects the edits of one or more plan operations on one loaded workbook. Row numbers and new
// identifiers refer to the workbook as loaded; operations recorded earlier are invisible to later
// ones, except for new identifiers and added columns (one column plan for everything written).
class Writer {
 public:
  // `plan`, when given, is the column plan of a larger batch the writer's edits join; it must
  // outlive the writer.
  Writer(const LoadResult& result, const ExcelAliases& aliases, catalog_edits::ColumnPlan* plan = nullptr);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Sets one cell of a lesson's row (no edit when the lesson has no loaded row); the triple is
  // recorded either way.
  void set(std::string_view lesson_id, std::string_view column, const FieldValue& value);
  // Appends a new lessons row below the last one (and those this writer added) and returns its
  // identifier. `fields` must not hold `lesson_id`.
  std::string add(const OrderedMap<std::string, FieldValue>& fields);
  // Deletes a lesson's row; nothing for a lesson without a row.
  void delete_lesson(std::string_view lesson_id);
  // Cell edits (none on deleted rows), new rows, then deletions bottom-up; none without edits.
  std::optional<Change> change() const;
  // The one column plan of everything this writer records.
  catalog_edits::ColumnPlan& plan() { return *plan_; }

  const LoadResult& result;
  const ExcelAliases& aliases;
  std::vector<RawEdit> cells{};
  std::vector<RawEdit> added{};
  std::set<std::int64_t> deleted{};
  std::vector<std::string> lost{};
  std::vector<std::string> late{};
  std::vector<Update> updates{};
  std::vector<std::string> replaced{};
  std::vector<Grant> capability{};
  std::vector<std::string> gone{};
  std::vector<Grant> kept{};
  std::vector<std::string> new_ids{};

 private:
  std::optional<catalog_edits::ColumnPlan> own_plan_;
  catalog_edits::ColumnPlan* plan_;
  std::vector<std::string> sheet_ids_;  // the lessons sheet's identifiers as loaded
};

// An operation's result: the writer's change when it made its own writer, else none.
std::optional<Change> done(const Writer& writer, const Writer* into);

// `count` new lesson identifiers in the form the lessons use (prefix and zero-padded number; the
// most common prefix, ties by code point; "LEC_" and three digits when no identifier ends in
// digits), skipping, letter case aside, every lesson id, the lesson part of every placement and
// every id of `taken`. Ascending; a larger count extends a smaller one's list.
std::vector<std::string> new_lesson_ids(const SchoolData& data, std::int64_t count,
                                        const std::vector<std::string>& taken = {});

// The distinct items in order of first occurrence.
template <class T>
std::vector<T> unique(const std::vector<T>& items) {
  std::vector<T> out;
  for (const auto& item : items) {
    bool seen = false;
    for (const auto& kept : out) {
      if (kept == item) {
        seen = true;
        break;
      }
    }
    if (!seen) out.push_back(item);
  }
  return out;
}

// The first lesson with exactly this id; null for none or "".
Ref<Lesson> lesson_of(const SchoolData& data, const std::optional<std::string>& lesson_id);

// The columns of a new row of the class: section, subject, teacher ("" left empty), periods,
// block length, room, not split.
OrderedMap<std::string, FieldValue> fields(const SchoolClass& item, std::int64_t periods, std::int64_t length);

// ---- teacher and room of a class ---------------------------------------------------------------------
//
// Plan operations take the loaded workbook and its vocabulary and record into `into` when given
// (returning none), else into a writer of their own whose change they return. A refused or empty
// request records nothing, not even into `into`.

// Gives the class another teacher, ANY_TEACHER or none (""): every row of the class (the aux
// column for a second group), its blocks placed again last. A teacher taken off for ANY_TEACHER
// keeps the subject in its list; a new real teacher is granted it unless `add_capability` is false.
// Throws GroupsError, recording nothing, when the new teacher leaves a group's split row as
// split_fault refuses it (as split and edit_groups refuse such groups).
std::optional<Change> set_teacher(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                                  std::string_view teacher_id, bool add_capability = true, Writer* into = nullptr);
// Gives the class another room of its own, or none. Throws GroupsError, recording nothing, when the
// new room leaves a group's split row as split_fault refuses it.
std::optional<Change> set_room(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                               const std::optional<std::string>& room_id, Writer* into = nullptr);
// Writes the teacher into every row of the class and marks its blocks late.
void write_teacher(Writer& writer, const SchoolClass& item, std::string_view teacher_id);
// Adds the subject to the list of a teacher who cannot teach it yet; whether the list was written.
bool grant(Writer& writer, std::string_view teacher_id, std::string_view subject_id);
// Writes into a teacher's list a subject the list does not declare (kept as well); whether written.
bool declare(Writer& writer, std::string_view teacher_id, std::string_view subject_id);

// ---- weekly periods and lesson form -------------------------------------------------------------------

// (periods, doubles).
using Shape = std::pair<std::int64_t, std::int64_t>;

// At least one period, doubles within the periods; a split class all singles or all doubles.
bool valid_shape(const SchoolClass* item, std::int64_t periods, std::int64_t doubles);
// Writes a new class: its doubles row first, then its singles row, then grants the teacher the subject.
std::optional<Change> add(const LoadResult& result, const ExcelAliases& aliases, std::string_view section_id,
                          std::string_view subject_id, std::int64_t periods, std::int64_t doubles = 0,
                          std::string_view teacher_id = "", const std::optional<std::string>& room_id = std::nullopt,
                          Writer* into = nullptr);
// Turns the class into another shape, rewriting, converting, adding or deleting its rows; the
// blocks that go away are lost.
std::optional<Change> reshape(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                              std::int64_t periods, std::int64_t doubles, Writer* into = nullptr);
// row#1..row#count.
std::vector<std::string> blocks(std::string_view row, std::int64_t count);
// The shape of new weekly periods in the class's present form.
std::optional<Shape> periods_shape(const SchoolClass& item, std::int64_t periods);
std::optional<Change> set_periods(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                                  std::int64_t periods, Writer* into = nullptr);
// The shape of a form, keeping the periods (a mixed form takes 1 double unless told).
std::optional<Shape> form_shape(const SchoolClass& item, std::string_view form,
                                std::optional<std::int64_t> doubles = std::nullopt);
std::optional<Change> set_form(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                               std::string_view form, std::optional<std::int64_t> doubles = std::nullopt,
                               Writer* into = nullptr);

// ---- removing, giving and moving classes ----------------------------------------------------------------

// Deletes every row of the class (both groups go with a split lesson's row); its blocks are lost.
std::optional<Change> remove(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                             Writer* into = nullptr);
// Makes the teacher teach the subject in the section: the first class there without a teacher (else
// the first class) is taken, its teacher recorded as replaced; with none, a new class shaped like
// `like` (unless a group) or as suggested, else of one period. None when the teacher already teaches it.
// Throws GroupsError, recording nothing, when the class taken is a group and the teacher already
// teaches the other group of its split row (as set_teacher refuses it).
std::optional<Change> give(const LoadResult& result, const ExcelAliases& aliases, std::string_view teacher_id,
                           std::string_view subject_id, std::string_view section_id,
                           const SchoolClass* like = nullptr, Writer* into = nullptr);
// Gives the class's teacher the same subject in another section, as give does, and clears the
// class's teacher. None for a class without a teacher, into its own section, into a section where
// the teacher teaches the subject, or when no valid class can be planned there. Throws GroupsError,
// recording nothing, where give would.
std::optional<Change> move(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                           std::string_view section_id, Writer* into = nullptr);

// ---- group split ------------------------------------------------------------------------------------

// The two groups of a split row.
struct Groups {
  std::string label_1{};
  std::string label_2{};
  std::string subject_1{};
  std::string teacher_1{};              // "" no teacher
  std::optional<std::string> room_1{};  // none: the required room, else the homeroom
  std::string subject_2{};              // equal to subject_1 for one subject
  std::string teacher_2{};              // "" no teacher
  std::optional<std::string> room_2{};  // none: group 1's room

  bool operator==(const Groups&) const = default;
};

// Not split and kept in exactly one row.
bool can_split(const SchoolClass& item);
// The stored groups of a split class's row; none for a class not split or a row not found.
std::optional<Groups> groups_of(const SchoolData& data, const SchoolClass& item);
// The most used (label 1, label 2) of the split lessons naming both, ties by code point.
std::optional<std::pair<std::string, std::string>> usual_labels(const SchoolData& data);
// The room both groups would share when it takes one group at a time.
std::optional<std::string> room_clash(const SchoolData& data, const SchoolClass& item, const Groups& groups);
// Groups that no timetable can hold: the school would stop being one that can be scheduled.
class GroupsError : public UserError {
 public:
  using UserError::UserError;
};

// What is wrong with a split lesson as it stands: one teacher for both groups
// ("classes.error.same_teacher", {teacher}) or both groups in a room that holds one group at a time
// ("classes.error.one_group_room", {room}); none when it is not split or neither holds. Teacher and
// room are named as the screens show them: by name ("catalog.reference", name and id, when another
// one has the same name), by id when nameless.
std::optional<GroupsError> split_fault(const SchoolData& data, const Lesson& lesson);
// The split lesson of the class's row with these groups written into it; none for a row not found.
std::optional<Lesson> with_groups(const SchoolData& data, const SchoolClass& item, const Groups& groups);
// Writes the groups into the row, only the cells that differ from what was read; the row's blocks late.
void write_groups(Writer& writer, std::string_view row, const Groups& groups, bool is_split);
// Splits a class of one row into two groups, granting the second group's teacher its subject.
// Throws GroupsError, recording nothing, for groups split_fault refuses.
std::optional<Change> split(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                            const Groups& groups, Writer* into = nullptr);
// Rewrites the groups of a split class, granting both teachers their subjects. Throws GroupsError,
// recording nothing, for groups split_fault refuses.
std::optional<Change> edit_groups(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                                  const Groups& groups, Writer* into = nullptr);
// The groups exchanged (nothing recorded); none for a class not split or a row not found.
std::optional<Groups> swap_groups(const SchoolData& data, const SchoolClass& item);
// Joins a split class: not split, the aux columns and labels emptied; group 1 becomes the class.
std::optional<Change> join(const LoadResult& result, const ExcelAliases& aliases, const SchoolClass& item,
                           Writer* into = nullptr);

// ---- placements a change leaves behind -----------------------------------------------------------------

// The placed blocks (those of data less `displaced_now`) that the change removes from the plan, and
// those that still exist but can no longer keep their slot when the stored placements are applied
// again to the edited school with apply_late(change, late) placed last.
struct Leaving {
  std::set<std::string> removed;
  std::set<std::string> shelved;
  bool operator==(const Leaving&) const = default;
};

// The blocks placed last when a change is applied: `late`, the change's late and its lost blocks.
std::set<std::string> apply_late(const Change& change, const std::set<std::string>& late = {});
Leaving leaving(const SchoolData& data, const Change& change, const std::set<std::string>& displaced_now = {},
                const std::set<std::string>& late = {});
std::set<std::string> would_leave(const SchoolData& data, const Change& change,
                                  const std::set<std::string>& displaced_now = {}, const std::set<std::string>& late = {});

// ---- queries ------------------------------------------------------------------------------------

inline constexpr std::string_view OWN = "own";
inline constexpr std::string_view FREE = "free";
inline constexpr std::string_view TAKEN = "taken";
inline constexpr std::string_view MISSING = "missing";

// How one section stands for a teacher and a subject.
struct GradeChoice {
  std::string section_id;
  std::string kind;
  std::string teacher_id{};  // the asking teacher for OWN, the class's teacher for TAKEN

  bool operator==(const GradeChoice&) const = default;
};

struct GradeChoiceHash {
  std::size_t operator()(const GradeChoice& choice) const;
};

// What a new class of a subject is given by default.
struct Suggestion {
  std::int64_t periods = 1;
  std::int64_t doubles = 0;
  std::string teacher_id{};

  bool operator==(const Suggestion&) const = default;
};

// The class's own room, else its usual room.
std::optional<std::string> room_of(const SchoolData& data, const SchoolClass& item);
// The room a class has without a room of its own: a second group the whole lesson's room, any
// other class its subject's required room, else its section's homeroom.
std::optional<std::string> usual_room(const SchoolData& data, const SchoolClass& item);
std::vector<SchoolClass> in_room(const SchoolData& data, std::string_view room_id);
// Periods and doubles of the first section of the same grade (by id) teaching the subject as one
// whole class, else (1, 0); the one capable teacher, else "".
Suggestion suggestion(const SchoolData& data, std::string_view section_id, std::string_view subject_id);
// The teachers, in list order, who can teach the subject.
std::vector<std::string> capable(const SchoolData& data, std::string_view subject_id);
// Whether the teacher cannot teach the subject (an unknown teacher can teach nothing).
bool lacks(const SchoolData& data, std::string_view teacher_id, std::string_view subject_id);
// One record per section: OWN, FREE, TAKEN, MISSING, each by section id.
std::vector<GradeChoice> grade_choices(const SchoolData& data, std::string_view teacher_id,
                                       std::string_view subject_id);

}  // namespace core::class_plan
