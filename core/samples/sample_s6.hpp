#pragma once
// The sixth sample school: a primary and lower-secondary school of 15 sections, generated around
// a hidden clash-free timetable that a seeded simulated annealing finds first. The teachers'
// daily maxima, contract hours and unavailable slots are then read off that timetable, so the
// school is known to be solvable but tight.
//
// `build` is the entry point. The tables, the lesson plan, the search and the availability
// derivation are declared here too, so that the tests can check each step on its own.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/samples/reference_cells.hpp"
#include "core/samples/sample_random.hpp"
#include "core/school/models.hpp"

namespace core::sample_s6 {

// ---- tables ------------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 5> WEEK{"mon", "tue", "wed", "thu", "fri"};
inline constexpr std::uint64_t SEED = 20261011;
inline constexpr int DAYS = 5;
inline constexpr int PERIODS = 8;
inline constexpr std::array<std::string_view, PERIODS> PERIOD_IDS{"P1", "P2", "P3", "P4",
                                                                   "P5", "P6", "P7", "P8"};
inline constexpr std::array<int, 5> DOUBLE_STARTS{0, 1, 3, 4, 6};
inline constexpr int GAP_EXCESS = 6;
inline constexpr int DAILY_LIMIT = 6;
inline constexpr int TIDY_STEPS = 120000;
inline constexpr double LOW = 0.85;
inline constexpr double HIGH = 0.95;

// A slot of the generator: (day index 0..4, teaching period index 0..7).
using Slot = std::pair<int, int>;
inline constexpr Slot ASSEMBLY{0, 0};
inline constexpr std::string_view ASSEMBLY_REASON = "Acto cívico";
inline constexpr Slot EARLY_EXIT{4, 7};
inline constexpr std::string_view EARLY_EXIT_REASON = "Salida temprana";

struct SubjectRow {
  std::string_view key, id, name, abbreviation, color;
  bool high;  // cognitive load high, else normal
};
extern const std::array<SubjectRow, 18> SUBJECTS;

inline constexpr std::array<std::string_view, 3> LOWER{"1.A", "2.A", "3.A"};
inline constexpr std::array<std::string_view, 6> UPPER{"4.A", "4.B", "5.A", "5.B", "6.A", "6.B"};
inline constexpr std::array<std::string_view, 6> BASIC{"B1.A", "B1.B", "B2.A", "B2.B", "B3.A", "B3.B"};
inline constexpr std::array<std::string_view, 15> SECTIONS{
    "1.A", "2.A", "3.A", "4.A", "4.B", "5.A", "5.B", "6.A", "6.B",
    "B1.A", "B1.B", "B2.A", "B2.B", "B3.A", "B3.B"};

// Grade key of a section to the grade name its record carries.
extern const std::array<std::pair<std::string_view, std::string_view>, 9> GRADE_NAMES;

inline constexpr std::string_view LAB_SCIENCE = "LAB_CIENCIAS";
inline constexpr std::string_view LAB_COMPUTING = "LAB_COMP";
inline constexpr std::string_view GYM = "GIMNASIO";
inline constexpr std::string_view WORKSHOP = "TALLER";
inline constexpr std::string_view HOME_ROOM = "AULA_HOGAR";

struct SharedRoomRow {
  std::string_view id, name, abbreviation;
  std::string_view room_type;  // value text of the room type
  int capacity;
  int simultaneous_groups;
};
extern const std::array<SharedRoomRow, 5> SHARED_ROOMS;

// Names of the homeroom teachers of the primary sections, in section order.
extern const std::array<std::string_view, 9> HOMEROOM_NAMES;

struct SpecialistRow {
  std::string_view key, name, abbreviation;
  std::optional<std::vector<int>> working_days;  // none: every day
};
extern const std::array<SpecialistRow, 17> SPECIALISTS;

struct SimultaneousGroup {
  std::string_view name;
  std::array<std::pair<std::string_view, std::string_view>, 2> members;  // (section, subject key)
  Slot slot;
};
extern const std::array<SimultaneousGroup, 6> SIMULTANEOUS;

// "AULA_" and the section id without its dots.
std::string classroom(std::string_view section);
// "G" and the section's position in SECTIONS plus one; throws std::out_of_range for others.
std::string homeroom(std::string_view section);
// The slots in which the section never has a lesson.
std::set<Slot> closed(std::string_view section);

// ---- lesson plan -------------------------------------------------------------------------------

struct Aux {
  std::string subject, teacher;
  std::optional<std::string> room;
  bool operator==(const Aux&) const = default;
};

struct Spec {
  std::string section, subject, teacher;
  int weekly = 0;
  int length = 1;
  std::optional<std::string> room;
  std::optional<Aux> aux;
  bool operator==(const Spec&) const = default;
};

// The class plan in plan order: 180 specifications.
std::vector<Spec> specs();

// ---- search state and moves --------------------------------------------------------------------

struct Block {
  int lesson = 0;
  int section = 0;
  int length = 1;
  std::vector<int> teachers;
  std::vector<int> rooms;
  bool fixed = false;
  int day = -1;
  int period = -1;
};

// A move puts block `index` with its first period at (day, period).
struct Move {
  int index, day, period;
  auto operator<=>(const Move&) const = default;
};

class Search {
 public:
  static constexpr int SLOTS = DAYS * PERIODS;

  // One section map per section; the maps start empty.
  Search(std::vector<Block> blocks, std::vector<std::optional<std::vector<int>>> teacher_days,
         std::vector<int> capacities, int sections);

  std::vector<Block> blocks;
  std::vector<std::optional<std::vector<int>>> teacher_days;
  std::vector<int> capacities;

  // A section's map from slot number to the index of the block covering it (-1: no entry),
  // with its keys kept ascending.
  struct Grid {
    std::array<int, SLOTS> cell;
    std::vector<int> keys;
    Grid() { cell.fill(-1); }
    bool has(int day, int period) const {
      return day >= 0 && day < DAYS && period >= 0 && period < PERIODS && cell[day * PERIODS + period] >= 0;
    }
    int at(int day, int period) const { return cell[day * PERIODS + period]; }
  };
  std::vector<Grid> grids;

  std::vector<std::array<int, SLOTS>> teacher_slot;
  std::vector<std::array<int, DAYS>> teacher_day;
  std::vector<std::array<int, SLOTS>> room_slot;
  long long cost = 0;

  void start();
  void put(int index, int day, int period);
  void lift(int index);
  void count(const Block& block, int sign);
  // The gap measure of the given teachers, or of every teacher.
  long long gaps(const std::optional<std::vector<int>>& teachers = std::nullopt) const;
};

// One random move, or none; draws 2, 3 or 4 times whatever comes of it.
std::optional<std::vector<Move>> moves(const Search& search, SampleRandom& rng);
// Carries the moves out (all lifts, then all puts) and returns the moves that undo them.
std::vector<Move> apply_moves(Search& search, const std::vector<Move>& moves);

// ---- hidden timetable --------------------------------------------------------------------------

struct AnnealFigures {
  long long initial_cost = 0;
  int phase1_repetitions = 0;  // repetitions run before the cost reached 0
  long long gaps_after_phase1 = 0;
  long long gaps_after_tidy = 0;
};

// Both phases on a started search; throws std::runtime_error when clashes remain after phase 1.
AnnealFigures anneal(Search& search, SampleRandom& rng);

struct Solved {
  std::vector<Block> blocks;
  AnnealFigures figures;
};
// Lays the plan out and anneals it from SEED.
Solved solve(const std::vector<Spec>& plan);

// ---- teacher availability ----------------------------------------------------------------------

// Day index to the periods a teacher teaches that day.
using Taught = std::map<int, std::set<int>>;

int supply(const std::set<Slot>& blocked, const std::set<Slot>& closed, int limit);
// The teacher's daily maximum and blocked slots; throws std::invalid_argument for an empty `taught`.
std::pair<int, std::set<Slot>> availability(const Taught& taught, const std::optional<std::vector<int>>& days,
                                            const std::set<Slot>& closed);
// Rows (day key, period id or "*") of the blocked slots, in week and day order.
std::vector<std::pair<std::string, std::string>> rows(const std::set<Slot>& blocked);

// ---- assembly ----------------------------------------------------------------------------------

struct Result {
  SchoolData school;
  reference_cells::ReferenceCells cells;                     // every lesson, one cell per block
  OrderedMap<std::string, std::vector<std::string>> groups;  // group name -> lesson ids
  AnnealFigures figures;                                     // how the hidden timetable was found
};

// The whole generation, every time it is called.
Result generate();
// The generation of the first successful call, kept for the life of the process; callers must not
// change it. A failed generation is not kept: the next call tries again.
const Result& build();

}  // namespace core::sample_s6
