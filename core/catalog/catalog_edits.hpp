#pragma once
// Changes to the school's lists (subjects, rooms, teachers, sections, lessons, availability,
// settings, logo) as raw edits of the user's own project workbook, addressed by the sheet titles,
// rows and columns of the workbook as last read, so the user's formatting, extra columns and row
// order survive. Nothing here writes the workbook or changes the school data: every operation is
// a function of a loaded workbook and returns edits in the order in which they must be applied
// (new sheets and columns first, then cells and rows, deleted rows last and bottom-up). Callers
// join the edits of one user action into one batch; every operation sees the workbook as it was
// before that batch.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/base/params.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"
#include "core/school/school_blocks.hpp"
#include "core/workbook/assets.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::catalog_edits {

using excel_aliases::ExcelAliases;
using excel_io::LoadResult;
using excel_io::RowSource;
using excel_io::SheetSource;
using workbook_fixes::RawEdit;

inline constexpr std::string_view SUBJECTS = "subjects";
inline constexpr std::string_view ROOMS = "rooms";
inline constexpr std::string_view TEACHERS = "teachers";
inline constexpr std::string_view SECTIONS = "sections";
inline constexpr std::string_view LESSONS = "lessons";
inline constexpr std::string_view AVAILABILITY = "availability";
inline constexpr std::string_view CONFIG = "config";
inline constexpr std::array<std::string_view, 4> CATALOGS{SUBJECTS, ROOMS, TEACHERS, SECTIONS};

// The sheets whose entities own availability rows, with the entity type those rows name.
inline constexpr std::array<std::pair<std::string_view, EntityType>, 3> ENTITY_TYPE{{
    {TEACHERS, EntityType::TEACHER},
    {ROOMS, EntityType::ROOM},
    {SECTIONS, EntityType::SECTION},
}};
// The entity type of a sheet's availability rows; none for any other sheet.
std::optional<EntityType> entity_type(std::string_view sheet_key);

// Delete modes.
inline constexpr std::string_view CASCADE = "cascade";
inline constexpr std::string_view REASSIGN = "reassign";
inline constexpr std::string_view CLEAR = "clear";

// Availability presets.
inline constexpr std::string_view MORNINGS = "mornings";
inline constexpr std::string_view AFTERNOONS = "afternoons";
inline constexpr std::string_view INVERT = "invert";
inline constexpr std::string_view ALL_FREE = "all_free";
inline constexpr std::array<std::string_view, 4> AVAILABILITY_PRESETS{MORNINGS, AFTERNOONS, INVERT, ALL_FREE};

// ---- rows and identifiers -------------------------------------------------------------------------

// The schema of one column of a sheet; throws std::out_of_range for an unknown sheet or column.
const excel_schema::ColumnSpec& spec_column(std::string_view sheet_key, std::string_view column_key);

// The sheet's data rows (example rows left out) in sheet order; none when the workbook lacks it.
std::vector<const RowSource*> data_rows(const LoadResult& result, std::string_view sheet_key);

// The identifier text of a stored cell, as the reader reads identifiers: "" for an empty cell,
// "7" for a whole number, else the value's text trimmed.
std::string id_text(const xlsx::Value& raw);

// The first data row whose trimmed key cell equals `entity_id` exactly (letter case counts,
// `entity_id` itself is not trimmed); null when none. Throws std::out_of_range for a sheet the
// schema lacks or one without a key column.
const RowSource* row_of(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id);

// The identifiers of the sheet's data rows in sheet order, empty ones skipped, repeats kept.
std::vector<std::string> ids(const LoadResult& result, std::string_view sheet_key);

// ---- column addressing ----------------------------------------------------------------------------

// Where the columns of one sheet stand: as read, plus the sheet and columns that edits already
// returned in the same batch add. A missing sheet is laid out as a new one (schema columns from 1,
// no data rows).
struct SheetColumns {
  std::string key;
  std::string title;
  OrderedMap<std::string, std::int64_t> positions{};
  std::int64_t last_row = 1;
  std::int64_t next = 1;     // the column the next added column takes
  bool exists = true;        // the workbook has the sheet, or an earlier edit of the batch creates it
};

// One column plan for a batch: every operation of one user action that may add sheets or columns
// shares it, so a missing sheet is created once, a missing column added once, and different missing
// columns of one sheet take consecutive columns. A column counts once an edit using it is
// returned. An operation given no plan plans alone.
class ColumnPlan {
 public:
  ColumnPlan(const LoadResult& result, const ExcelAliases& aliases) : result_(&result), aliases_(&aliases) {}

  const LoadResult& result() const { return *result_; }
  const ExcelAliases& aliases() const { return *aliases_; }
  // The state of a sheet as planned so far (laid out from the workbook on first use).
  const SheetColumns& sheet(std::string_view sheet_key);

 private:
  friend class Columns;
  const LoadResult* result_;
  const ExcelAliases* aliases_;
  OrderedMap<std::string, SheetColumns> sheets_;
};

// The column addressing of one sheet for one operation: what the plan (or the workbook) says, plus
// the sheet and columns this operation adds, which reach the plan only on commit().
class Columns {
 public:
  // Throws std::out_of_range for a sheet key the schema lacks, std::logic_error for a plan made
  // for another workbook.
  Columns(const LoadResult& result, std::string_view sheet_key, const ExcelAliases& aliases,
          ColumnPlan* plan = nullptr);

  const std::string& title() const { return state_.title; }
  std::int64_t last_row() const { return state_.last_row; }
  const std::string& language() const;
  // The structural edits this operation adds: a create_sheet, then add_columns, in order made.
  const std::vector<RawEdit>& edits() const { return edits_; }
  // The 1-based column of a column key, adding the column (header in the workbook's language)
  // right of the last used one when the sheet lacks it. Throws std::out_of_range for a column the
  // sheet's schema lacks.
  std::int64_t index(std::string_view column_key);
  // The cell written for a model value in the workbook's language (absent and "" empty it).
  xlsx::Value cell(std::string_view column_key, const FieldValue& value) const;
  // Hands the sheet and columns added to the plan; call when the operation returns its edits.
  void commit();

 private:
  const LoadResult* result_;
  const ExcelAliases* aliases_;
  ColumnPlan* plan_;
  SheetColumns state_;
  std::vector<RawEdit> edits_;
};

// ---- field edits ---------------------------------------------------------------------------------

// Sets one field of one entity: [add_column?, set_cell]; nothing when the entity has no row.
std::vector<RawEdit> set_field(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                               std::string_view column_key, const FieldValue& value, const ExcelAliases& aliases,
                               ColumnPlan* plan = nullptr);

// Sets one column for several entities, in the map's order: the structural edits (returned even
// when nothing is written), then one set_cell per identifier that has a row.
std::vector<RawEdit> set_field_many(const LoadResult& result, std::string_view sheet_key,
                                    std::string_view column_key, const OrderedMap<std::string, FieldValue>& values_by_id,
                                    const ExcelAliases& aliases, ColumnPlan* plan = nullptr);

// ---- new rows and identifiers ----------------------------------------------------------------------

// Appends one row below the sheet's last row as read (+ `offset`, the rows earlier edits of the
// batch append there): the structural edits, then one set_row of the given fields by ascending
// column. Absent fields are neither written nor added; identifiers are not checked.
std::vector<RawEdit> add_entity(const LoadResult& result, std::string_view sheet_key,
                                const OrderedMap<std::string, FieldValue>& fields, const ExcelAliases& aliases,
                                std::int64_t offset = 0, ColumnPlan* plan = nullptr);

// A free identifier for a new subject, room, teacher or section: the most common prefix (up to the
// first "_", "-" or "."; ties by code point; else the sheet's default) and the first number from
// the count of distinct identifiers + 1 that is free, letter case aside. Throws
// std::invalid_argument for any other sheet.
std::string suggest_id(const LoadResult& result, std::string_view sheet_key);

// ---- references and renaming -----------------------------------------------------------------------

// One cell that names a catalog entity.
struct Reference {
  std::string sheet;   // key of the sheet holding the cell
  std::int64_t row = 0;
  std::string column;  // key of the column holding the identifier
  bool required = false;
  std::string owner;   // the referring row's identifier; "" without a key column
  std::vector<std::string> listed{};  // the items of an identifier list; empty otherwise

  bool operator==(const Reference&) const = default;
};

// Every cell naming the entity: sheet by sheet (TABLE_SHEETS order), reference columns before
// identifier lists, by row; the entity's availability rows last.
std::vector<Reference> references(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id);

// Sheet key -> distinct referring rows, sheets in order of first occurrence.
OrderedMap<std::string, std::int64_t> reference_counts(const std::vector<Reference>& found);

// The identifier-list cell after replacing `old` by `replacement` (none removes it): repeats
// dropped (the first kept), empty items dropped, joined by ", "; none when nothing is left.
std::optional<std::string> listed(const Reference& reference, std::string_view old,
                                  const std::optional<std::string>& replacement);

// Changes an identifier in its own cell and in every cell that names it; nothing when the entity
// has no row, `new_id` is empty or equal to `old`. Whether `new_id` is free is the caller's check.
std::vector<RawEdit> rename_id(const LoadResult& result, std::string_view sheet_key, std::string_view old,
                               std::string_view new_id, const ExcelAliases& aliases);

// ---- dependents and deletion ----------------------------------------------------------------------

// Whether a lessons column belongs to a split lesson's second group: a lesson naming an entity
// only there keeps its row when the entity goes and loses only that reference.
bool second_group_column(std::string_view column_key);

struct Dependents {
  std::vector<std::string> lessons{};  // lessons a cascade deletes (naming the entity as the lesson's own), first order
  std::vector<std::string> changed{};  // lessons naming it only for their second group: kept, that cell emptied
  std::int64_t availability = 0;       // the entity's availability rows
  std::vector<Reference> optional{};   // other references whose cell may be emptied
  std::vector<Reference> blocking{};   // other references in required columns

  bool any() const {
    return !lessons.empty() || !changed.empty() || availability != 0 || !optional.empty() || !blocking.empty();
  }
  bool safe() const { return blocking.empty(); }
};

Dependents dependents(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id);

// The delete modes allowed: none when not safe; cascade alone without lessons (deleted or changed);
// teachers reassign, cascade; rooms reassign, clear; others cascade.
std::vector<std::string_view> modes(std::string_view sheet_key, const Dependents& found);

// Deletes an entity in one mode: its references cascaded, reassigned or cleared, its availability
// rows and its own row deleted (own sheet, lessons, availability; each bottom-up, after every cell
// edit). A cascade deletes the lessons that name the entity as their own and empties the second
// group's cell of those that name it only there. Nothing when there is no row, the mode is not
// allowed, or reassign lacks a replacement. Throws class_plan::GroupsError, giving no edit, when
// the deletion would leave a split lesson that was sound as class_plan::split_fault refuses it (one
// teacher for both groups, or both groups in a room that holds one group at a time), as every
// other edit of a class refuses it.
std::vector<RawEdit> delete_entity(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                   const ExcelAliases& aliases, std::string_view mode = CASCADE,
                                   const std::optional<std::string>& replacement = std::nullopt);

// The school as delete_entity in this mode leaves it, worked out in memory from the records as
// read (the school the workbook gives when read again with the deletion's edits): the entity's
// record, the lessons and availability rows deleted with it gone, and every other record that
// refers to it rewritten as the deletion writes its cell. The school as read when the entity has
// no row; the mode is not checked against those allowed.
SchoolData deleted_school(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                          std::string_view mode, const std::optional<std::string>& replacement = std::nullopt);

// The blocks of the lessons that deleting the entity in this mode keeps but rewrites (given to the
// replacement, their room or second group emptied) or sends to another room (a homeroom or a
// subject's room given to the replacement): placed last when the deletion is applied, so
// that the classes it leaves untouched keep their slots, as a class given another teacher is.
std::set<std::string> moved_blocks(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                   std::string_view mode, const std::optional<std::string>& replacement = std::nullopt);

// The placed blocks (the school's placements, less the blocks of `displaced_now`) that deleting
// the entity in this mode takes off the timetable: those whose lesson is deleted, and those that
// can no longer keep their slot when the stored placements are applied again to deleted_school,
// the moved_blocks placed last (as the open project does after the edit).
std::set<std::string> placements_lost(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                      std::string_view mode, const std::optional<std::string>& replacement = std::nullopt,
                                      const std::set<std::string>& displaced_now = {});

// ---- what the window refuses ------------------------------------------------------------------------

// The reason an edit is refused, as the window and the developer tool's window checks give it: a
// catalogue key and its parameters (a plural key with a "count"), the column concerned when there
// is one.
struct Refusal {
  std::string key;
  Params params{};
  std::string column{};
  bool operator==(const Refusal&) const = default;
};

// Why an identifier is refused for a new or renamed row of the sheet: the first error
// catalog_rules::check finds in it against the sheet's other identifiers (those but `own`).
std::optional<Refusal> id_refusal(const LoadResult& result, std::string_view sheet_key, std::string_view id,
                                  const std::optional<std::string>& own = std::nullopt);
// Why renaming `old` to `new_id` is refused: the identifier it has, or id_refusal.
std::optional<Refusal> rename_refusal(const LoadResult& result, std::string_view sheet_key, std::string_view old,
                                      std::string_view new_id);
// Why adding a row of these fields is refused: a required column (the key and every other the
// sheet needs) left without a text, a text column given a value that is no text, a field's text
// check refuses, or an identifier id_refusal refuses.
std::optional<Refusal> add_refusal(const LoadResult& result, std::string_view sheet_key,
                                   const OrderedMap<std::string, FieldValue>& fields);
// Why deleting the entity in this mode is refused: required references keep it ("count",
// "owners"), the mode is not one the question offers for it ("modes"), or reassigning has no
// replacement or names the entity itself.
std::optional<Refusal> delete_refusal(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                      std::string_view mode, const std::optional<std::string>& replacement);

// ---- settings and logo -----------------------------------------------------------------------------

// Sets one configuration key: its value cell when the key has a row, else a new row below the last
// keyed row (+ `offset`, the keys earlier edits of the batch append). A settings sheet without a
// recognised "key" or "value" header gets the missing header first; a missing sheet is created.
// Throws std::out_of_range for an unknown key and std::invalid_argument for a value its kind
// cannot take.
std::vector<RawEdit> set_config(const LoadResult& result, std::string_view key, const FieldValue& value,
                                const ExcelAliases& aliases, std::int64_t offset = 0, ColumnPlan* plan = nullptr);

// One set_asset edit that stores the logo, or removes it when there is none.
std::vector<RawEdit> set_logo(const std::optional<assets::Logo>& logo);

// ---- availability ----------------------------------------------------------------------------------

using school_blocks::Slot;
// The blocked slots of one owner with their reasons (empty text when none was given).
using Blocked = school_blocks::SlotMap<std::string>;

// One availability row in compact form: a day key or "*", a period id or "*", and the reason.
struct CompactRow {
  std::string day;
  std::string period_id;
  std::string reason;
  bool operator==(const CompactRow&) const = default;
};

// The school days and the ids of the non-break periods (in period order) of a school: the grid
// every blocked map lies on.
std::vector<std::string> school_days(const SchoolData& data);
std::vector<std::string> teaching_period_ids(const SchoolData& data);

// The blocked map of a teacher, room or section: every slot of a school day and a non-break
// period that one of its availability records covers (exact id), with the reason of the earliest
// such record. Throws std::invalid_argument for a sheet that owns no availability rows.
Blocked blocked_slots(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id);

// The fewest-rows form of a blocked map over `days` x `periods`: reasons by code point, and per
// reason the whole week, else whole days, whole periods (two days or more) and single slots, so
// no slot is covered twice. Slots outside `days` x `periods` are ignored.
std::vector<CompactRow> compact(const Blocked& blocked, const std::vector<std::string>& days,
                                const std::vector<std::string>& periods);

// One owner of availability rows: its rows are found by (kind, entity_id), written with
// `written_id`, and replaced by the compact rows of `blocked`.
struct Owner {
  EntityType kind;
  std::string entity_id;
  std::string written_id;
  Blocked blocked;
};

// Rewrites the availability rows of several owners (none listed twice): their rows are pooled
// and reused top-down, then rows are appended below the sheet's last row or surplus rows deleted
// bottom-up. A row of an owner whose day is neither "*" nor a school day, or whose period is
// neither "*" nor a non-break period, is not the grid's and is left as it is.
std::vector<RawEdit> set_blocks_many(const LoadResult& result, const std::vector<Owner>& owners,
                                     const ExcelAliases& aliases, ColumnPlan* plan = nullptr);

// Rewrites the availability of one teacher, room or section. Throws std::invalid_argument for
// another sheet.
std::vector<RawEdit> set_availability(const LoadResult& result, std::string_view sheet_key, std::string_view entity_id,
                                      const Blocked& blocked, const ExcelAliases& aliases, ColumnPlan* plan = nullptr);

// Rewrites the blocks of the whole school (no level) or of one level, whose rows are written with
// the level's name in the workbook's language.
std::vector<RawEdit> set_common_blocks(const LoadResult& result, std::optional<Level> level, const Blocked& blocked,
                                       const ExcelAliases& aliases, ColumnPlan* plan = nullptr);

// ---- presets ---------------------------------------------------------------------------------------

// The periods of the morning, in period order: the non-break periods before the longest break
// that is neither the first nor the last period row (the earliest of equal ones), else the first
// half (rounded up) of the non-break periods.
std::vector<std::string> morning_periods(const SchoolData& data);

// The blocked map after a preset on the `editable` slots: MORNINGS or AFTERNOONS block the
// morning or the other slots (new ones with no reason), INVERT swaps blocked and free, ALL_FREE
// frees them; slots outside `editable` never change. An unknown preset acts as AFTERNOONS.
Blocked preset_availability(const SchoolData& data, const Blocked& blocked, std::string_view preset,
                            const std::vector<Slot>& editable);

}  // namespace core::catalog_edits
