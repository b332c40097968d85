#pragma once
// Counting questions the catalog screens and the dashboard ask of the class plan (weekly periods per
// teacher, subject and section, lessons per field value, the uses of a subject, free periods of the
// sections), and of the timetable (the slots an entity uses, how full each room is). Plain
// functions of the data they are given; nothing is kept between calls.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"
#include "core/school/school_blocks.hpp"

namespace core::catalog_stats {

// Key -> count; a key with nothing counted is absent (read as 0). Keys in order of first meeting.
using Counts = OrderedMap<std::string, std::int64_t>;

// One lesson that uses a subject.
struct SubjectUse {
  std::string lesson_id;
  std::string section_id;
  std::vector<std::string> teacher_ids;  // who teaches the subject in it; may be empty
  std::int64_t weekly_periods;
  bool is_double;  // block length 2
  bool split;

  bool operator==(const SubjectUse&) const = default;
};

// Weekly periods per teacher: the main teacher, and the aux teacher of a split lesson (one teacher
// in both groups counts twice); empty teachers and ANY_TEACHER count for nobody.
Counts teacher_load(const SchoolData& data);

// Lessons per value of the named lesson field; empty values ("", none, false, 0) are skipped.
// Throws std::invalid_argument for a name that is not a lesson field.
Counts lesson_counts(const SchoolData& data, std::string_view attribute);

// Weekly periods per subject: the subject, and a split lesson's own second-group subject (a subject
// standing in both fields counts once).
Counts subject_periods(const SchoolData& data);

// The lessons in which the subject is taught, in lesson order.
std::vector<SubjectUse> subject_uses(const SchoolData& data, std::string_view subject_id);

// Planned weekly periods per section id (every lesson once; the empty id is a key too).
Counts section_periods(const SchoolData& data);

// Free teaching slots of the week minus planned periods, per section in section order; only
// sections that have planned periods and still have free slots.
Counts free_periods(const SchoolData& data);

// ---- the timetable -------------------------------------------------------------------------------

using school_blocks::Slot;

// Where the sheet's entity ("rooms", "teachers" or "sections"; any other key gives none) has a
// placed block: each block covers its start period and the next rows of the day order (breaks
// included), cut at the end of the day.
std::set<Slot> slots_in_use(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                            std::string_view sheet_key, std::string_view entity_id);

// How full one room is.
struct Occupancy {
  std::int64_t used;       // room periods the class plan asks of the room, whatever the timetable holds
  std::int64_t available;  // free teaching slots of the week times the groups it holds at once
  bool placed;             // whether the timetable holds placements, and `in_timetable` counts them
  std::int64_t in_timetable = 0;  // room periods the placed blocks take

  // used / available, at most 1.0; 0.0 when nothing is available.
  double fraction() const;
  bool operator==(const Occupancy&) const = default;
};

// One entry per room of the rooms list, in that order. `used` sums the planned weekly periods of
// the lessons whose effective room or effective aux room it is; with placements, `in_timetable`
// sums the durations of the placed blocks in the room (and in the aux room of a split lesson).
OrderedMap<std::string, Occupancy> room_occupancy(const SchoolData& data,
                                                  const std::vector<Ref<Placement>>& placements);

}  // namespace core::catalog_stats
