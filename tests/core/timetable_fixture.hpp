#pragma once
// A small two-day school for the schedule-state, view and solver tests, with helpers that place
// blocks by id and (day, period).
//
// Rows of a day: P1 P2 P3 R(break) P4 P5 P6(upper secondary only): 7 rows, slots mon 0-6, tue 7-13.
// Teachers T1-T3, rooms R1 (1 group), R2 (2 groups), GYM (3 groups, sports), sections A and B
// (primary, homerooms R1 and R2) and U (upper secondary, homeroom R2).
#include <algorithm>
#include <memory>
#include <string>

#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "tests/core/school_fixtures.hpp"

namespace fixtures {

inline SchoolData two_days() {
  SchoolData d;
  d.config.school_days = {"mon", "tue"};
  d.periods = {period("P1", 1), period("P2", 2), period("P3", 3), period("R", 4, true),
               period("P4", 5), period("P5", 6), period("P6", 7, false, {Level::UPPER_SECONDARY})};
  d.teachers = {teacher("T1"), teacher("T2"), teacher("T3")};
  d.subjects = {subject("M"), subject("X", true)};
  d.rooms = {room("R1", 1), room("R2", 2), room("GYM", 3)};
  d.rooms[2] = modified(d.rooms[2], [](Room& r) { r.room_type = RoomType::SPORTS; });
  d.sections = {section("A", Level::PRIMARY, "R1"), section("B", Level::PRIMARY, "R2"),
                section("U", Level::UPPER_SECONDARY, "R2")};
  return d;
}

inline void add(SchoolData& d, Lesson l) { d.lessons.push_back(make_ref(std::move(l))); }

inline void set_teacher(SchoolData& d, const std::string& id, auto&& change) {
  for (auto& t : d.teachers)
    if (t->id == id) t = modified(t, change);
}

// A problem and a state over it.
struct World {
  explicit World(const SchoolData& data, std::optional<SoftWeights> weights = std::nullopt)
      : problem(problem::build_problem(data)), state(problem, std::move(weights)) {}
  problem::ProblemRef problem;
  constraints::ScheduleState state;

  int block(const std::string& id) const { return problem->index_of.at(id); }
  int room(const std::string& id) const {
    const auto& ids = problem->room_ids;
    return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
  }
  int slot(const std::string& day, const std::string& period) const { return problem->slot(day, period).value(); }
  void place(const std::string& id, const std::string& day, const std::string& period) {
    state.place(block(id), slot(day, period));
  }
};

}  // namespace fixtures
