#pragma once
// Generated schools without slack, on which the solver is measured where it is hardest. A hidden
// clash-free timetable is dealt first, slot by slot: every class's week is full or nearly full,
// about a third of the blocks are doubles, a few special rooms are shared by several classes, and
// some blocks are split between two teachers, the second group going to a shared group room.
// The school is then read off it: the lessons, each teacher's daily maximum (the most it teaches
// in one day), for most teachers exactly the taught slots as the available ones, and for some a
// limit on consecutive periods equal to their longest run. The hidden timetable proves that the
// school can be solved completely. Everything is deterministic for a given seed and size.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/samples/sample_data.hpp"
#include "core/school/models.hpp"

namespace core::sample_tight {

inline constexpr std::array<std::string_view, 5> WEEK{"mon", "tue", "wed", "thu", "fri"};
inline constexpr int DAYS = 5;
inline constexpr int PERIODS = 8;              // teaching periods a day, a recess after the fourth
inline constexpr int BLOCKS_PER_SECTION = 29;  // about 40 periods, a third of the blocks doubles
inline constexpr int DAILY_CAP = 7;            // most periods a teacher is dealt in one day
inline constexpr int WEEKLY_CAP = 32;          // most periods a teacher is dealt in the week
inline constexpr int POOL = 6;                 // teachers a class is dealt to first
inline constexpr double DOUBLE_SHARE = 0.4;    // chance that a block dealt where a double fits is one
inline constexpr double SPLIT_SHARE = 0.08;    // chance that a block is split between two teachers
inline constexpr int DEFAULT_BLOCKS = 300;

struct Figures {
  int sections = 0;
  int full_sections = 0;   // classes whose week has no free period
  int teachers = 0;
  int exact_teachers = 0;  // teachers available for exactly the periods they teach
  int limited_teachers = 0;  // teachers with a limit on consecutive periods
  int blocks = 0;
  int doubles = 0;
  int split_blocks = 0;  // blocks of split lessons: two teachers, the second group in a group room
  int free_periods = 0;  // free periods of all classes together
};

struct Result {
  SchoolData school;
  sample_data::ReferenceCells cells;  // every lesson, one start cell per block, by day then period
  Figures figures;
};

// The school of this seed with about `blocks` blocks (at least two classes). Throws
// std::invalid_argument when `blocks` is below 1.
Result generate(std::uint64_t seed, int blocks = DEFAULT_BLOCKS);

// The hidden timetable as the school's stored placements, each one pinned when `pinned` is true.
std::vector<Ref<Placement>> hidden_placements(const Result& result, bool pinned);

}  // namespace core::sample_tight
