#pragma once
// The large generated sample school "s7": 60 sections from pre-primary to three upper-secondary
// tracks, built around a hidden clash-free timetable that a seeded annealing finds first. The
// teachers' daily maxima, contract hours and unavailable slots are read off that timetable, so the
// school is known to be solvable but tight. Everything is deterministic (MT19937, fixed seeds).
//
// The generator's inner steps (tables, lesson plan, search, annealing, availability) are declared
// here too, in the order they run, so that tests can check each one on its own.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/samples/reference_cells.hpp"
#include "core/samples/sample_random.hpp"
#include "core/school/models.hpp"

namespace core::sample_s7 {

// ---- tables ---------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 5> WEEK{"mon", "tue", "wed", "thu", "fri"};
inline constexpr int DAYS = 5;
inline constexpr int PERIODS = 10;
inline constexpr int SLOTS = DAYS * PERIODS;
inline constexpr std::array<std::string_view, PERIODS> PERIOD_IDS{"P1", "P2", "P3", "P4", "P5",
                                                                  "P6", "P7", "P8", "P9", "P10"};
inline constexpr std::array<int, 2> BREAK_AFTER{3, 6};
inline constexpr std::uint64_t SEED = 20261013;
inline constexpr std::pair<int, int> ASSEMBLY{0, 0};
inline constexpr int DAILY_LIMIT = 7;
inline constexpr int REPAIR_STEPS = 6'000'000;
inline constexpr int TIDY_STEPS = 400'000;
inline constexpr double LOW = 0.85;
inline constexpr double HIGH = 0.95;
inline constexpr int HOURLY = 20;
inline constexpr std::string_view HOMEROOM = "homeroom";
inline constexpr std::string_view OWN_ROOM = "own_room";

int day_length(Level level);

struct ClosedSlot {
  int day;
  int period;
  std::string_view reason;
};
// The level's own closed slots (the assembly slot is closed for every level besides).
const std::vector<ClosedSlot>& level_closed(Level level);

struct SubjectRow {
  std::string_view key, id, name, abbreviation, color;
  CognitiveLoad load;
};
const std::vector<SubjectRow>& subjects();
const SubjectRow& subject(std::string_view key);  // throws std::out_of_range

struct Department {
  std::string_view key;
  std::vector<std::string_view> subjects;
  bool hourly;  // hourly posts may be created here
};
const std::vector<Department>& departments();

struct Grade {
  std::string_view key, name;
  Level level;
  std::vector<std::string_view> letters;
};
const std::vector<Grade>& grades();
// Section ids "K.A" ... "MG6.B" in grade order; the position is the section index.
const std::vector<std::string>& sections();
int section_index(std::string_view section);  // throws std::out_of_range

struct SharedRoom {
  std::string_view id, name, abbreviation;
  RoomType type;
  int capacity;
  int groups;  // simultaneous groups: how many blocks the room takes in one slot
};
const std::vector<SharedRoom>& shared_rooms();
int shared_room_index(std::string_view id);  // -1 when not a shared room

const std::vector<std::string_view>& given_names();
const std::vector<std::string_view>& family_names();

// The level of a section id: the grade key before the first full stop. Throws std::out_of_range.
Level level_of(std::string_view section);

// ---- slots, curriculum and lesson plan ------------------------------------------------------

// A slot inside the generator: (day index, teaching-period index); its number is day * PERIODS + period.
using Slot = std::pair<int, int>;
using SlotSet = std::bitset<SLOTS>;
inline constexpr int slot_number(int day, int period) { return day * PERIODS + period; }

SlotSet closed(Level level);
std::vector<Slot> open_slots(Level level);
std::vector<int> double_starts(Level level);

struct Aux {
  std::string subject;
  std::optional<std::string> room;  // a shared room, OWN_ROOM, or none
  bool operator==(const Aux&) const = default;
};

// One lesson of the school as the plan gives it.
struct Spec {
  std::string section;
  std::string subject;
  int weekly = 0;
  int length = 1;
  std::optional<std::string> room;  // a shared room; none: the section's own classroom
  std::string owner;                // HOMEROOM or a department key
  std::optional<Aux> aux;           // second group of a split lesson
  std::string teacher;
  std::string aux_teacher;
  bool operator==(const Spec&) const = default;
};

// The section's lessons in plan order. Throws std::logic_error when they do not fill the level's
// open week exactly.
std::vector<Spec> curriculum(std::string_view section);

struct Plan {
  std::vector<Spec> specs;
  std::vector<std::string> teachers;  // teacher keys; the position is the teacher index
  // Working days per teacher, aligned with `teachers`; none means every day.
  std::vector<std::optional<std::vector<int>>> days;
};

// The lesson plan with its teachers: homeroom keys "G_<section>", then "<department>_<n>".
Plan specs();

// ---- hidden-timetable search ----------------------------------------------------------------

struct Block {
  int lesson = 0;   // position of the spec in the plan
  int section = 0;  // section index
  int length = 1;
  std::vector<int> teachers;  // teacher indices: main, then the second group's
  std::vector<int> rooms;     // shared-room indices
  int day = -1;
  int period = -1;
};

// A section's week: which block covers each slot, with the slots in the order they were first
// written (moves pick a slot by its position in that order).
class Grid {
 public:
  Grid() { at_.fill(-1); }
  bool contains(int slot) const { return at_[slot] >= 0; }
  int at(int slot) const { return at_[slot]; }
  const std::vector<int>& order() const { return order_; }
  void set(int slot, int block) {
    if (at_[slot] < 0) order_.push_back(slot);
    at_[slot] = block;
  }

 private:
  std::array<int, SLOTS> at_;
  std::vector<int> order_;
};

class Search {
 public:
  Search(std::vector<Block> blocks, std::vector<std::optional<std::vector<int>>> teacher_days,
         std::vector<int> capacities, int sections);

  std::vector<Block> blocks;
  std::vector<std::optional<std::vector<int>>> teacher_days;
  std::vector<int> capacities;
  int sections = 0;
  std::vector<Grid> grids;
  std::vector<std::array<std::vector<int>, SLOTS>> teacher_who;
  std::vector<std::array<int, DAYS>> teacher_day;
  std::vector<std::array<std::vector<int>, SLOTS>> room_who;
  long long cost = 0;
  std::vector<int> hot;  // blocks seen in a clash when some block was put; repeats and stale entries allowed

  // Fresh tables, then every block put at its stored place. Leaves `hot` as it was, plus what the puts add.
  void start();
  void put(int index, int day, int period);
  // Withdraws the block from the tables and the cost; its place and grid cells stay.
  void lift(int index);
  // Adds (sign > 0) or withdraws the block's contribution at its stored place.
  void count(int index, int sign);
  bool clashing(int index) const;
  // Weighted idle periods: k idle periods of a teacher's day cost 7k - 6.
  long long gaps(const std::vector<int>& teachers) const;
};

struct Placement {
  int index, day, period;
  bool operator==(const Placement&) const = default;
};
using Move = std::vector<Placement>;

// A move for block `index` (one or two draws), or none.
std::optional<Move> moves(const Search& search, SampleRandom& rng, int index,
                          const std::vector<std::vector<int>>& starts);
// Performs the move and returns the placement that undoes it.
Move apply(Search& search, const Move& move);

struct AnnealStats {
  long long repair_steps = 0;     // steps of the repair phase, up to the one that found cost 0
  long long repair_coolings = 0;  // of those, the steps that had a move
  long long gaps_after_repair = 0;
  long long gaps_after_tidy = 0;
};

// Repairs every clash, then tidies the teachers' idle periods. Throws std::runtime_error
// "S7: the hidden timetable still has clashes (cost N)" when the repair fails.
AnnealStats anneal(Search& search, SampleRandom& rng, const std::vector<std::vector<int>>& starts,
                   int repair_steps = REPAIR_STEPS, int tidy_steps = TIDY_STEPS);

struct SolveResult {
  std::vector<Block> blocks;  // in creation order, every one at its final place
  long long initial_cost = 0;
  AnnealStats stats;
};

// The blocks of the plan, dealt over every section's open week, then annealed.
std::vector<Block> make_blocks(const Plan& plan);
void lay_out(std::vector<Block>& blocks, SampleRandom& rng);
SolveResult solve(const Plan& plan);

// ---- teacher availability -------------------------------------------------------------------

// Taught periods per day (bit p of day d: period p is taught).
using Taught = std::array<std::bitset<PERIODS>, DAYS>;

int supply(const SlotSet& blocked, const SlotSet& closed, int limit, int length);

struct TeacherAvailability {
  int limit = 0;
  SlotSet blocked;
};
// Throws std::invalid_argument when nothing is taught.
TeacherAvailability availability(const Taught& taught, const std::optional<std::vector<int>>& days,
                                 const SlotSet& closed, int length);

// Day key and period id, or "*" for a day blocked throughout the teacher's day.
using Row = std::pair<std::string, std::string>;
std::vector<Row> rows(const SlotSet& blocked, int length);

// ---- names and assembly ---------------------------------------------------------------------

// `count` distinct (full name, four-character abbreviation) pairs drawn with SEED + 1. Throws
// std::invalid_argument when the pools cannot give that many distinct names.
std::vector<std::pair<std::string, std::string>> names(int count);

std::string lesson_id(int lesson);  // LEC_0001 for lesson 0
std::string teacher_id(int index);  // DOC_001 for teacher 0

struct Result {
  SchoolData school;
  reference_cells::ReferenceCells cells;  // every lesson, one start cell per block, by day then period
  Plan plan;                          // the lesson plan with its teacher keys and working days
  long long initial_cost = 0;         // clash cost of the first layout
  AnnealStats figures;                // how the hidden timetable was found
};

// The whole generation, every time it is called.
Result generate();
// The generation of the first successful call, kept for the life of the process; callers must not
// change it. A failed generation is not kept: the next call tries again.
const Result& build();

}  // namespace core::sample_s7
