#pragma once
// The school day: its rows (teaching periods and breaks), times of day, validation, period numbers,
// labels and new identifiers, generated days and templates, the day of one level inside the shared
// list, the shared and per-level recess schemes, and level groups.
//
// Everything is a free function over values: no argument is changed, a changed row is a copy.
// Times of day are "HH:MM" texts and are compared as texts (text order is time order for that
// form). Rows are addressed by their 0-based position in the list the caller passes; -1 stands
// for the whole day.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::school_day {

// ---- constants ---------------------------------------------------------------------------------

inline constexpr std::string_view END_BEFORE_START = "end_before_start";
inline constexpr std::string_view OVERLAP = "overlap";
inline constexpr std::string_view OTHER_LEVEL = "other_level";
inline constexpr std::string_view NO_TEACHING = "no_teaching";

inline constexpr std::string_view SPLIT_BREAK_LENGTH = "break_length";
inline constexpr std::string_view JOIN_DIFFERENT = "different_breaks";

// The periods sheet's key, and the columns of a period row that a day edit writes, in that order.
inline constexpr std::string_view PERIODS = "periods";
inline constexpr std::array<std::string_view, 6> COLUMNS{"order", "label", "start_time", "end_time", "is_break",
                                                         "applies_to"};

// The catalogue keys of the generated and renewed labels.
inline constexpr std::string_view PERIOD_LABEL_KEY = "school_day.label.period";  // parameter "number"
inline constexpr std::string_view BREAK_LABEL_KEY = "school_day.label.break";
inline constexpr std::string_view LUNCH_LABEL_KEY = "school_day.label.lunch";

using Levels = std::vector<Level>;  // a row's levels, in the order given; empty: every level

// ---- records -----------------------------------------------------------------------------------

// One row of the day as edited. A value: equal when all six fields are equal (`applies_to` in its
// order), hashable, changed by copying.
struct Draft {
  std::optional<std::string> id;  // none: not stored yet
  std::string label;
  std::string start;  // "HH:MM"
  std::string end;
  bool is_break = false;
  Levels applies_to{};

  // True when the row serves the level (an empty `applies_to` serves every level).
  bool applies(Level level) const;
  // True when either row serves every level or the two have a level in common.
  bool shares_level(const Draft& other) const;
  bool operator==(const Draft&) const = default;
};

// What is wrong with one row, or (key -1) with the whole day.
struct Problem {
  std::string kind;
  std::optional<int> other{};     // the row overlapped, for OVERLAP and OTHER_LEVEL
  std::optional<Level> level{};   // the shared level for OVERLAP; the level without teaching
  bool operator==(const Problem&) const = default;
};

// The per-level recesses: for each level, the ids of the periods that are its recesses. A level
// without recesses has no entry, which reads like an empty list; entries come in level order.
using RecessMap = std::map<Level, std::vector<std::string>>;

// ---- times, rows, validation -------------------------------------------------------------------

// The typed text as "HH:MM", or none. Accepts "7", "730", "7:30", "7.30", "7h30" with digits of any
// script and blanks around; the result is written with ASCII digits.
std::optional<std::string> parse_time(std::string_view text);
// Minutes after midnight of "H:M": exactly two integers joined by one colon, no range check.
// Throws std::invalid_argument for anything else.
std::int64_t minutes(std::string_view time);
// "HH:MM" of a number of minutes, clamped to 00:00..23:59.
std::string clock(std::int64_t total);

// The school's periods as rows, breaks included, in period order, times as stored.
std::vector<Draft> drafts(const SchoolData& data);
// The rows in canonical order: start, end, teaching before break, level value texts, id ("~" for a
// missing or empty id). Stable.
std::vector<Draft> ordered(const std::vector<Draft>& rows);
// The problems of a day, by row position; -1 carries NO_TEACHING for the first of `levels` (in level
// order) that no teaching row serves. At most one problem per row.
std::map<int, Problem> problems(const std::vector<Draft>& rows, const Levels& levels);
// A level's position in level order, 0 to 3.
int level_order(Level level);

// ---- numbers, labels, identifiers --------------------------------------------------------------

// The teaching periods' numbers per level. Items are filed under their id; an item without id (or
// with an empty one) under its position in the sequence numbered.
struct Numbering {
  std::map<std::string, int> by_id;
  std::map<std::size_t, int> by_position;

  // The number of the item at `position` with `id`; none for a break.
  std::optional<int> number(const std::optional<std::string>& id, std::size_t position) const;
  bool operator==(const Numbering&) const = default;
};

// Counts each teaching item for each of its levels (an empty `applies_to` for all four levels); an
// item's number is the most frequent of its counts, the smallest on a tie, raised where need be
// above the number of every earlier item that shares a level with it, so that no level's day
// numbers two periods alike. Items are not sorted. With per-level recesses, a level counts its own
// periods only: not the items that are its recesses, and an item that is a recess of every level
// it serves among the known ones (`present`, or all four when empty) has no number.
Numbering numbering(const std::vector<Draft>& items, const RecessMap& recess = {}, const Levels& present = {});
Numbering numbering(const std::vector<Ref<Period>>& items);
// Period id -> number, over the school's periods in period order.
std::map<std::string, int> numbers(const SchoolData& data);

// True when the label, trimmed, is empty or is the period label of an available language with
// every number placeholder filled by digits (any script, leading zeros allowed), case ignored.
bool is_auto_label(std::string_view label);
// The number written in an automatic period label ("Period 4" -> 4, its first run of digits, at
// most 9999); none for a blank label or any other.
std::optional<int> auto_label_number(std::string_view label);
// True when the label, trimmed, is empty or exactly a break text the program writes, in any
// available language ("Break", "Receso"): a label the user typed otherwise ("Recess", "break",
// "Recreo") is the school's, kept wherever the row goes.
bool is_auto_break_label(std::string_view label);
// The row with its break box flipped. A teaching row becomes a break and drops an automatic period
// label (the break text takes its place); a break with an automatic break label becomes a teaching
// row without label, numbered with the others; any other label is kept as typed.
Draft toggled_break(const Draft& row);
// Copies of the rows in canonical order with their final labels in `language`: breaks trimmed (or
// the break text when empty), automatic period labels renumbered (numbering with the per-level
// recesses given: each level's own periods; a recess of every level it serves takes the break
// text, which is as automatic on a teaching period as its number), other labels kept as typed.
std::vector<Draft> labelled(const std::vector<Draft>& rows, std::string_view language, const RecessMap& recess = {},
                            const Levels& present = {});
// The rows with a new id for each row whose id is absent ("P" + n for teaching, "REC_" + n for a
// break, the first n from 1 not in use, compared case-folded); an empty id is kept.
std::vector<Draft> new_ids(const std::vector<Draft>& rows, const std::vector<std::string>& taken);
// `new_ids` with every identifier the workbook still uses taken: the periods sheet's ids, the
// start periods of stored placements and the periods named by availability rows.
std::vector<Draft> with_ids(const excel_io::LoadResult& result, const std::vector<Draft>& rows);

// ---- applying an edited day --------------------------------------------------------------------

// What started at `old_id` for `level` (for every level when none) now starts at `new_id`.
struct PeriodMove {
  std::optional<Level> level;
  std::optional<std::string> old_id;  // none matches nothing
  std::string new_id;
  bool operator==(const PeriodMove&) const = default;
};

// A stored placement whose start period changes.
struct MovedBlock {
  std::string block_id;
  std::string old_id;
  std::string new_id;
  bool operator==(const MovedBlock&) const = default;
};

// Everything needed to commit an edited day.
struct Change {
  std::vector<workbook_fixes::RawEdit> edits;  // period rows, school days, level rows moved, deletions last
  std::set<std::string> shelved{};             // placed blocks that would not fit back
  std::set<std::string> pinned{};              // the pinned ones among them
  std::vector<std::string> grades{};           // sections owning a shelved block, section order
  std::int64_t availability = 0;               // teacher, room and section entries removed
  std::int64_t blocks = 0;                     // school and level entries removed
  std::vector<MovedBlock> moved{};
  std::optional<SchoolData> data{};            // the school data as it reads after the edit
};

// The edit that makes the workbook hold `rows` (renumbered in time order, automatic labels renewed
// in the workbook's language, new rows given ids) on `days` (put in week order, unknown texts
// dropped), with the availability entries of vanished periods, days and levels removed; none when
// nothing changes. Labels number each level's own periods under `recess`, the per-level recesses
// the workbook holds once the edit is made (none: those it holds now). With `placed` blocks, also
// what would leave the timetable. Throws problem::ProblemTooLargeError for a week beyond the slot limits and
// UserError "school_day.repeated_period_id" while the stored periods repeat an id.
std::optional<Change> change(const excel_io::LoadResult& result, const excel_aliases::ExcelAliases& aliases,
                             const std::vector<std::string>& days, const std::vector<Draft>& rows,
                             const std::set<std::string>& placed = {}, const std::vector<PeriodMove>& moves = {},
                             const std::optional<RecessMap>& recess = std::nullopt);

// ---- generation and templates ------------------------------------------------------------------

// One recess of a day to generate, after the ordinary period numbered `after`.
struct Recess {
  int after;
  int length;  // minutes
  bool lunch = false;
  bool by_level = false;  // one more ordinary period, later made a recess of every level
  bool operator==(const Recess&) const = default;
};

// A built-in day.
struct Template {
  std::string key;
  std::string start;
  int length;
  int count;
  std::vector<Recess> recesses;
  std::optional<std::vector<std::string>> days{};  // the school days it sets; none keeps them
  bool operator==(const Template&) const = default;
};

// The built-in days, in the order the screens list them.
inline const std::array<Template, 4> TEMPLATES{{
    {"morning", "07:00", 40, 8, {{4, 20}}},
    {"afternoon", "13:00", 40, 8, {{4, 20}}},
    {"extended", "07:30", 40, 10, {{3, 20}, {7, 45, true}}},
    {"weekend", "07:00", 45, 11, {{3, 20}, {7, 45, true}}, std::vector<std::string>{"sat"}},
}};

// The rows of a generated day (no ids, every level), labelled in `language`. A recess with a
// repeated `after` replaces the earlier one; a recess after the last period or outside 1..count
// adds nothing. Throws std::invalid_argument when `start` is not two integers joined by a colon.
std::vector<Draft> generate(std::string_view start, int length, int count, const std::vector<Recess>& recesses,
                            std::string_view language);
// The 0-based positions, among the non-break rows that `generate` makes from the same arguments, of
// the periods that by-level recesses added; only recesses that `generate` realises count.
std::vector<int> by_level_positions(int count, const std::vector<Recess>& recesses);

// ---- one level's day ---------------------------------------------------------------------------

// (level, old period id, index in the returned rows of the row that takes that period over).
struct Move {
  Level level;
  std::optional<std::string> old_id;
  std::size_t index;
  bool operator==(const Move&) const = default;
};

struct LevelDay {
  std::vector<Draft> rows;
  std::vector<Move> moves;
  bool operator==(const LevelDay&) const = default;
};

// Positions of the rows that serve the level (every position for none).
std::vector<std::size_t> of_level(const std::vector<Draft>& rows, std::optional<Level> level);
// The levels without `level`, measured against the known levels (`present`, or all four when it is
// empty; an empty `levels` reads as all known levels); none when no level is left.
std::optional<Levels> without(const Levels& levels, Level level, const Levels& present);
// As `without`, with "no level left" given as an empty list.
Levels without_level(const Levels& levels, Level level, const Levels& present);
// The levels with `level` added, in level order; empty (every level) when they cover every known
// level or `levels` was already empty.
Levels with(const Levels& levels, Level level, const Levels& present);
// The day with the rows of `level` (all levels for none) replaced by `new_rows`, reusing rows with
// the same times and kind and the ids of the level's own rows, and the moves of the level's old
// periods onto the new rows. New rows without a match come back without id.
LevelDay for_level(const std::vector<Draft>& rows, std::optional<Level> level, const std::vector<Draft>& new_rows,
                   const Levels& present);
// The most common length in minutes of the teaching rows (the smallest on a tie); none without one.
std::optional<std::int64_t> period_length(const std::vector<Draft>& rows);

// ---- recess schemes and level groups -----------------------------------------------------------

// What a level must share with another to share its day: the ids of its rows in canonical order,
// and its recess ids sorted.
using Scheme = std::pair<std::vector<std::optional<std::string>>, std::vector<std::string>>;

// SPLIT_BREAK_LENGTH when some break is not as long as the usual period (or there is no teaching
// row), else none.
std::optional<std::string> split_blocker(const std::vector<Draft>& rows);
// Breaks turned into teaching rows, and the ids of those former breaks. A label the user wrote is
// kept; an automatic break label is emptied, for the period's number to take its place.
std::pair<std::vector<Draft>, std::vector<std::string>> split_rows(const std::vector<Draft>& rows);
// JOIN_DIFFERENT when the levels do not all have the same recess ids (in any order), else none.
std::optional<std::string> join_blocker(const RecessMap& recess, const Levels& levels);
// The rows whose id is a recess of the first of `levels` made breaks, each keeping a label the user
// wrote; an automatic period or break label is emptied, for the break word to take its place.
std::vector<Draft> join_rows(const std::vector<Draft>& rows, const RecessMap& recess, const Levels& levels);
Scheme scheme(const std::vector<Draft>& rows, const RecessMap& recess, Level level);
// The levels grouped by equal schemes, groups in order of their first member in `levels`.
std::vector<Levels> groups(const std::vector<Draft>& rows, const RecessMap& recess, const Levels& levels);
// The rows and recess map in which every level of each chosen group shares the day and recesses of
// the group's first level in level order; empty recess lists are dropped. Throws
// std::invalid_argument for an empty group.
std::pair<std::vector<Draft>, RecessMap> regroup(const std::vector<Draft>& rows, const RecessMap& recess,
                                                 const std::vector<Levels>& chosen, const Levels& present);

// ---- periods of a level group ------------------------------------------------------------------
// A group's day is the day of its first level in level order. An empty group throws
// std::invalid_argument.

// (position in rows, number) for each row of the group's day in time order; breaks and the lead
// level's recess periods have no number.
std::vector<std::pair<std::size_t, std::optional<int>>> group_numbers(const std::vector<Draft>& rows,
                                                                      const RecessMap& recess, const Levels& group);
// The day with one more period for the group: the earliest teaching row of other levels starting at
// or after the group's end, joined, else a new row (no id, empty label) after the day's last end.
std::vector<Draft> group_added(const std::vector<Draft>& rows, const Levels& group, const Levels& present);
// The day without the group's last teaching period (deleted when it served the group alone); an
// equal copy when the group has at most one teaching period.
std::vector<Draft> group_removed(const std::vector<Draft>& rows, const Levels& group, const Levels& present);

}  // namespace core::school_day

template <>
struct std::hash<core::school_day::Draft> {
  std::size_t operator()(const core::school_day::Draft& row) const noexcept;
};
template <>
struct std::hash<core::school_day::Recess> {
  std::size_t operator()(const core::school_day::Recess& recess) const noexcept;
};
template <>
struct std::hash<core::school_day::Template> {
  std::size_t operator()(const core::school_day::Template& day) const noexcept;
};
