/*
 * Builds a school backwards from a solution: a lesson plan is laid out as a weekly timetable
 * without clashes, and the teachers' limits and absences are derived from it, so that the
 * timetable still satisfies them. solve draws a random full layout for each class and lets anneal
 * repair it by swaps; generate then writes the school and the timetable's reference cells. Blocks
 * name lessons, classes, teachers and rooms by index, so the order of the tables carries meaning.
 * One seeded generator serves the whole search, so a change in its draws changes the result.
 */
#include "core/samples/sample_s6.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/base/text.hpp"

namespace core::sample_s6 {

// The first column is the key used by the plan, the second the id written to the school, and the
// final flag selects CognitiveLoad::HIGH. Keys must stay unique, because generate takes the first
// row that matches.
const std::array<SubjectRow, 18> SUBJECTS{{
    {"LEN", "MAT_LEN", "Comunicación y Lenguaje", "Len", "#FF8C00", true},
    {"MAT", "MAT_MAT", "Matemáticas", "Mat", "#2563EB", true},
    {"MSN", "MAT_MSN", "Medio Social y Natural", "Msn", "#84CC16", false},
    {"CNA", "MAT_CNA", "Ciencias Naturales", "Cna", "#22C55E", true},
    {"LAB", "MAT_LAB", "Laboratorio de Ciencias", "Lab", "#059669", false},
    {"CSO", "MAT_CSO", "Ciencias Sociales", "Cso", "#FFC107", false},
    {"FCI", "MAT_FCI", "Formación Ciudadana", "Fci", "#EF4444", false},
    {"ING", "MAT_ING", "Inglés", "Ing", "#A020F0", false},
    {"COM", "MAT_COM", "Computación", "Com", "#0EA5E9", false},
    {"EFI", "MAT_EFI", "Educación Física", "Efi", "#FF3E8A", false},
    {"ART", "MAT_ART", "Expresión Artística", "Art", "#14B8A6", false},
    {"MUS", "MAT_MUS", "Educación Musical", "Mus", "#6366F1", false},
    {"KIC", "MAT_KIC", "Idioma K'iche'", "Kic", "#B45309", false},
    {"PRO", "MAT_PRO", "Productividad y Desarrollo", "Pro", "#78716C", false},
    {"CON", "MAT_CON", "Contabilidad", "Con", "#0D9488", true},
    {"EMP", "MAT_EMP", "Emprendimiento", "Emp", "#DB2777", false},
    {"HOG", "MAT_HOG", "Educación para el Hogar", "Hog", "#F472B6", false},
    {"IND", "MAT_IND", "Artes Industriales", "Ind", "#64748B", false},
}};

// Keyed by the part of a class id before the dot: "B2.A" looks up "B2".
const std::array<std::pair<std::string_view, std::string_view>, 9> GRADE_NAMES{{
    {"1", "Primero Primaria"},
    {"2", "Segundo Primaria"},
    {"3", "Tercero Primaria"},
    {"4", "Cuarto Primaria"},
    {"5", "Quinto Primaria"},
    {"6", "Sexto Primaria"},
    {"B1", "Primero Básico"},
    {"B2", "Segundo Básico"},
    {"B3", "Tercero Básico"},
}};

// The row number is the room's index in the search, and the last column is how many groups may use
// the room at once. Two classes in the gym cost nothing; a third in the same period does.
const std::array<SharedRoomRow, 5> SHARED_ROOMS{{
    {LAB_SCIENCE, "Laboratorio de Ciencias", "LabCi", "lab", 36, 1},
    {LAB_COMPUTING, "Laboratorio de Computación", "LabCo", "lab", 40, 2},
    {GYM, "Gimnasio", "Gim", "sports", 90, 2},
    {WORKSHOP, "Taller de Artes Industriales", "Taller", "special", 36, 1},
    {HOME_ROOM, "Aula de Hogar", "Hogar", "special", 36, 1},
}};

// Matched to SECTIONS by position, so the primary classes must come first there. solve relies on
// the same order when it numbers the homeroom teachers.
const std::array<std::string_view, 9> HOMEROOM_NAMES{
    "Amalia Castellanos", "Bernardo Osorio", "Celia Menchaca", "Darío Figueroa", "Estela Juárez",
    "Flor Herrarte",      "Gonzalo Paiz",    "Irene Sandoval", "Karla Valdez",
};

// Without a day list a teacher may work on every day; otherwise the numbers are day indices from
// 0, so H2 with {1, 3} works on two days. The row order fixes the teacher indices, which follow
// those of the homeroom teachers.
const std::array<SpecialistRow, 17> SPECIALISTS{{
    {"F1", "Rodrigo Alvarado", "RAl", std::nullopt},
    {"F2", "Marta Cifuentes", "MCi", std::nullopt},
    {"F3", "Julio Barrios", "JBa", std::nullopt},
    {"F4", "Elena Quiñónez", "EQu", std::nullopt},
    {"F5", "Sergio Pineda", "SPi", std::nullopt},
    {"F6", "Lucía Echeverría", "LEc", std::nullopt},
    {"F7", "Carmen Ordóñez", "COr", std::nullopt},
    {"F8", "Hugo Monterroso", "HMo", std::nullopt},
    {"F9", "Patricia Samayoa", "PSa", std::nullopt},
    {"F10", "Diego Gramajo", "DGr", std::nullopt},
    {"F11", "Wendy Tzul", "WTz", std::nullopt},
    {"F12", "Fernando Ávila", "FAv", std::nullopt},
    {"F13", "Rosa Xicará", "RXi", std::nullopt},
    {"H1", "Nora Úbeda", "NUb", std::vector<int>{1, 2, 3}},
    {"H2", "Iván Letona", "ILe", std::vector<int>{1, 3}},
    {"H3", "Gabriela Recinos", "GRe", std::vector<int>{0, 2}},
    {"H4", "Tomás Ajcot", "TAj", std::vector<int>{0, 2, 4}},
}};

// Each slot is the (day, first period) index pair of a double held by both classes together. The
// days must suit the part-time teachers: H3, who works on days 0 and 2, takes physical education
// of the B classes on days 0, 2 and 2. These blocks are never moved, so a clash between two of
// them could not be repaired and anneal would throw.
const std::array<SimultaneousGroup, 6> SIMULTANEOUS{{
    {"HOGAR_B1", {{{"B1.A", "IND"}, {"B1.B", "HOG"}}}, {1, 0}},
    {"HOGAR_B2", {{{"B2.A", "IND"}, {"B2.B", "HOG"}}}, {1, 3}},
    {"HOGAR_B3", {{{"B3.A", "IND"}, {"B3.B", "HOG"}}}, {3, 0}},
    {"EFISICA_B1", {{{"B1.A", "EFI"}, {"B1.B", "EFI"}}}, {0, 1}},
    {"EFISICA_B2", {{{"B2.A", "EFI"}, {"B2.B", "EFI"}}}, {2, 0}},
    {"EFISICA_B3", {{{"B3.A", "EFI"}, {"B3.B", "EFI"}}}, {2, 3}},
}};

namespace {

bool is_basic(std::string_view section) {
  return std::find(BASIC.begin(), BASIC.end(), section) != BASIC.end();
}

int section_index(std::string_view section) {
  auto it = std::find(SECTIONS.begin(), SECTIONS.end(), section);
  if (it == SECTIONS.end()) throw std::out_of_range("sixth sample school: unknown section " + std::string(section));
  return static_cast<int>(it - SECTIONS.begin());
}

// Returns the first match and throws when there is none, so a class added to the plan without its
// table entries stops the build instead of getting an empty teacher.
template <class Map>
std::string lookup(const Map& map, std::string_view key) {
  for (const auto& [k, v] : map)
    if (k == key) return std::string(v);
  throw std::out_of_range("sixth sample school: no entry for " + std::string(key));
}

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

struct PairHash {
  std::size_t operator()(const std::pair<std::string, std::string>& p) const noexcept {
    return std::hash<std::string>()(p.first) * 31 + std::hash<std::string>()(p.second);
  }
};

}  // namespace

// Drops the dot: "B1.A" becomes "AULA_B1A". generate cuts off the first five characters to get the
// bare code, so the length of the prefix matters there.
std::string classroom(std::string_view section) {
  std::string out = "AULA_";
  for (char c : section)
    if (c != '.') out += c;
  return out;
}

// The key of the class's own teacher in the plan, numbered from G1 by position in SECTIONS. It can
// be formed for any class, but solve registers these keys for the primary classes only.
std::string homeroom(std::string_view section) { return "G" + std::to_string(section_index(section) + 1); }

// The slots in which the class has no lessons. They must agree with the school and level rows that
// generate writes to the availability, or the reference timetable would use a slot that the school
// forbids.
std::set<Slot> closed(std::string_view section) {
  if (is_basic(section)) return {ASSEMBLY};
  return {ASSEMBLY, EARLY_EXIT};
}

// ---- lesson plan -------------------------------------------------------------------------------

std::vector<Spec> specs() {
  // The position in this list becomes the lesson number and also decides which random draws a
  // lesson's blocks receive, so inserting or moving a line changes the ids after it and the whole
  // timetable. The weekly periods of a class must fill its open slots exactly: 38 for a primary
  // class and 39 for a basic one.
  std::vector<Spec> out;
  auto add = [&out](std::string_view section, std::string_view subject, std::string teacher, int weekly,
                    int length = 1, std::optional<std::string> room = std::nullopt,
                    std::optional<Aux> aux = std::nullopt) {
    out.push_back(Spec{std::string(section), std::string(subject), std::move(teacher), weekly, length,
                       std::move(room), std::move(aux)});
  };
  const std::string gym(GYM), lab_computing(LAB_COMPUTING), lab_science(LAB_SCIENCE);

  const Pairs english_lower{{"1.A", "F8"}, {"2.A", "F8"}, {"3.A", "F9"}};
  const Pairs music{{"1.A", "F12"}, {"2.A", "H3"}, {"3.A", "F8"}};
  for (std::string_view section : LOWER) {
    const std::string own = homeroom(section);
    // These 24 periods stay with the homeroom teacher; the specialist lessons below add 14, which
    // gives 38.
    for (auto [subject, weekly] : {std::pair{"LEN", 8}, {"MAT", 8}, {"MSN", 6}, {"FCI", 2}})
      add(section, subject, own, weekly);
    add(section, "ING", lookup(english_lower, section), 3);
    add(section, "EFI", "F12", 2, 2, gym);
    add(section, "ART", "F13", 2);
    add(section, "MUS", lookup(music, section), 2);
    add(section, "COM", "F11", 2, 2, lab_computing);
    add(section, "KIC", "F13", 3);
  }

  const Pairs english_upper{{"4.A", "F8"}, {"4.B", "F8"}, {"5.A", "F8"},
                            {"5.B", "F9"}, {"6.A", "F9"}, {"6.B", "F9"}};
  const Pairs productivity{{"4.A", "F6"},  {"4.B", "F9"},  {"5.A", "F9"},
                           {"5.B", "F10"}, {"6.A", "F11"}, {"6.B", "F11"}};
  for (std::string_view section : UPPER) {
    const std::string own = homeroom(section);
    const std::string english = lookup(english_upper, section);
    for (auto [subject, weekly] : {std::pair{"LEN", 7}, {"MAT", 7}, {"CNA", 5}, {"CSO", 5}})
      add(section, subject, own, weekly);
    // The two split lessons mirror each other: in this one the English teacher leads and F10 takes
    // the other group in the computing lab, and in the next the roles are exchanged. Each counts
    // two periods for the class but occupies both teachers, so F10 spends four periods a week on
    // each upper class.
    add(section, "ING", english, 2, 1, std::nullopt, Aux{"COM", "F10", lab_computing});
    add(section, "COM", "F10", 2, 1, lab_computing, Aux{"ING", english, classroom(section)});
    // A second English lesson for the same class, taught whole. The pair (class, subject) is
    // therefore not unique among single-period lessons.
    add(section, "ING", english, 2);
    add(section, "EFI", "F12", 2, 2, gym);
    add(section, "ART", "F13", 2);
    add(section, "KIC", "H4", 2);
    add(section, "PRO", lookup(productivity, section), 2);
  }

  const Pairs mathematics{{"B1", "F1"}, {"B2", "F1"}, {"B3", "F2"}};
  const Pairs language{{"B1", "F3"}, {"B2", "F3"}, {"B3", "F4"}};
  const Pairs social{{"B1", "F4"}, {"B2", "F4"}, {"B3", "F6"}};
  const Pairs accounting{{"B1", "F1"}, {"B2", "F2"}, {"B3", "F2"}};
  const Pairs civics{{"B1.A", "F3"}, {"B1.B", "F3"}, {"B2.A", "F3"},
                     {"B2.B", "F5"}, {"B3.A", "F6"}, {"B3.B", "F6"}};
  const Pairs enterprise{{"B1.A", "F2"}, {"B1.B", "F2"}, {"B2.A", "F7"},
                         {"B2.B", "F11"}, {"B3.A", "H2"}, {"B3.B", "H2"}};
  for (std::string_view section : BASIC) {
    const std::size_t dot = section.find('.');
    const std::string_view grade = section.substr(0, dot);
    // The A and B classes of a grade differ in teacher and room for the lessons that SIMULTANEOUS
    // holds together: F12 and H3 share the gym, while H2 uses the workshop and H1 the home room.
    // Giving both classes the same teacher would make those fixed slots clash.
    const bool a = section.substr(dot + 1) == "A";
    add(section, "MAT", lookup(mathematics, grade), 5);
    add(section, "LEN", lookup(language, grade), 5);
    add(section, "CNA", "F5", 2);
    add(section, "LAB", "F5", 2, 2, lab_science);
    add(section, "CSO", lookup(social, grade), 4);
    add(section, "ING", "F7", 4);
    add(section, "EFI", a ? "F12" : "H3", 2, 2, gym);
    add(section, "COM", "F11", 2, 2, lab_computing);
    add(section, "ART", "H1", 2, 2);
    add(section, a ? "IND" : "HOG", a ? "H2" : "H1", 2, 2, std::string(a ? WORKSHOP : HOME_ROOM));
    add(section, "CON", lookup(accounting, grade), 3);
    add(section, "KIC", "F6", 2);
    add(section, "FCI", lookup(civics, section), 2);
    add(section, "EMP", lookup(enterprise, section), 2);
  }
  return out;
}

// ---- search state ------------------------------------------------------------------------------

Search::Search(std::vector<Block> blocks_, std::vector<std::optional<std::vector<int>>> teacher_days_,
               std::vector<int> capacities_, int sections)
    : blocks(std::move(blocks_)),
      teacher_days(std::move(teacher_days_)),
      capacities(std::move(capacities_)),
      grids(static_cast<std::size_t>(sections)) {}

// Zeroes the tallies and the cost, then counts each block at the position it already carries. The
// blocks must have valid days and periods by now, since put uses them as indices.
void Search::start() {
  const std::size_t teachers = teacher_days.size();
  teacher_slot.assign(teachers, {});
  teacher_day.assign(teachers, {});
  room_slot.assign(capacities.size(), {});
  cost = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) put(static_cast<int>(i), blocks[i].day, blocks[i].period);
}

// Writes the block over whatever the grid holds there, without clearing the slots it leaves. This
// works because a set of moves only exchanges slots within one class, so another block of the same
// set fills them.
void Search::put(int index, int day, int period) {
  Block& block = blocks[static_cast<std::size_t>(index)];
  block.day = day;
  block.period = period;
  Grid& grid = grids[static_cast<std::size_t>(block.section)];
  for (int offset = 0; offset < block.length; ++offset) {
    const int slot = day * PERIODS + period + offset;
    // Only a slot not used before enters the sorted key list. After start the list stays the same,
    // and moves can draw from it by position.
    if (grid.cell[static_cast<std::size_t>(slot)] < 0)
      grid.keys.insert(std::lower_bound(grid.keys.begin(), grid.keys.end(), slot), slot);
    grid.cell[static_cast<std::size_t>(slot)] = index;
  }
  count(block, +1);
}

// Takes the block out of the tallies at its current position but leaves the grid as it is. It must
// come before the put that gives the block its new position, or the wrong slots would be
// uncounted.
void Search::lift(int index) { count(blocks[static_cast<std::size_t>(index)], -1); }

// Adds (sign +1) or removes (sign -1) one block and keeps the cost in step. The cost is 3 for each
// period on a day the teacher does not work, 1 for each period above DAILY_LIMIT, and 4 for each
// lesson too many in a teacher's slot or a shared room. It is 0 exactly when none of these rules
// is broken.
void Search::count(const Block& block, int sign) {
  const int day = block.day;
  const int length = block.length;
  const int period = block.period;
  for (int teacher : block.teachers) {
    const auto& days = teacher_days[static_cast<std::size_t>(teacher)];
    if (days && std::find(days->begin(), days->end(), day) == days->end()) cost += sign * length * 3;
    int& today = teacher_day[static_cast<std::size_t>(teacher)][static_cast<std::size_t>(day)];
    const int before = today;
    const int after = before + sign * length;
    today = after;
    // Charges only the change in the excess. With a limit of 6, going from 5 to 7 periods adds 1,
    // and lifting the same double takes that 1 away again.
    cost += std::max(0, after - DAILY_LIMIT) - std::max(0, before - DAILY_LIMIT);
    auto& row = teacher_slot[static_cast<std::size_t>(teacher)];
    for (int offset = 0; offset < length; ++offset) {
      int& cell = row[static_cast<std::size_t>(day * PERIODS + period + offset)];
      const int was = cell;
      cell = was + sign;
      // One lesson in a slot is free. A second gives max(0, 1) - max(0, 0) = 1 and adds 4; lifting
      // it again subtracts 4.
      cost += 4 * (std::max(0, was + sign - 1) - std::max(0, was - 1));
    }
  }
  for (int room : block.rooms) {
    auto& row = room_slot[static_cast<std::size_t>(room)];
    const int capacity = capacities[static_cast<std::size_t>(room)];
    for (int offset = 0; offset < length; ++offset) {
      int& cell = row[static_cast<std::size_t>(day * PERIODS + period + offset)];
      const int was = cell;
      cell = was + sign;
      // Same scheme as for teachers, with the room's capacity in place of 1: in a room for two
      // groups the third one adds 4.
      cost += 4 * (std::max(0, was + sign - capacity) - std::max(0, was - capacity));
    }
  }
}

// Weighs the free periods between a teacher's first and last lesson of each day, for the given
// teachers or, without a list, for all. Clashing lessons in one slot count as one busy period.
long long Search::gaps(const std::optional<std::vector<int>>& teachers) const {
  auto one = [this](int teacher) {
    long long total = 0;
    const auto& row = teacher_slot[static_cast<std::size_t>(teacher)];
    for (int day = 0; day < DAYS; ++day) {
      int first = -1, last = -1, busy = 0;
      for (int q = 0; q < PERIODS; ++q) {
        if (row[static_cast<std::size_t>(day * PERIODS + q)] == 0) continue;
        if (first < 0) first = q;
        last = q;
        ++busy;
      }
      if (busy == 0) continue;
      // Lessons in periods 0, 3 and 4 give 4 - 0 + 1 - 3 = 2 gaps. The line below charges these 2
      // and GAP_EXCESS once more, so several gaps on one day weigh more than the same number
      // spread over the week.
      const int found = last - first + 1 - busy;
      total += found + GAP_EXCESS * std::max(0, found - 1);
    }
    return total;
  };
  long long total = 0;
  if (teachers) {
    for (int t : *teachers) total += one(t);
  } else {
    for (std::size_t t = 0; t < teacher_slot.size(); ++t) total += one(static_cast<int>(t));
  }
  return total;
}

// ---- moves -------------------------------------------------------------------------------------

std::optional<std::vector<Move>> moves(const Search& search, SampleRandom& rng) {
  // Proposes an exchange within one randomly drawn class, or nothing when the draw does not allow
  // one. The search state is not touched, but the generator advances either way. Because slots are
  // only exchanged, a class stays full and never enters a slot that is closed to it.
  const Search::Grid& grid = search.grids[static_cast<std::size_t>(rng.pick(static_cast<int>(search.grids.size())))];
  const std::vector<int>& slots = grid.keys;
  const int count = static_cast<int>(slots.size());
  // Draws a slot and takes the block in it, so a double is twice as likely to be chosen as a
  // single.
  const int index = grid.cell[static_cast<std::size_t>(slots[static_cast<std::size_t>(rng.pick(count))])];
  const Block& first = search.blocks[static_cast<std::size_t>(index)];
  if (first.fixed) return std::nullopt;

  if (first.length == 1) {
    const int other_index = grid.cell[static_cast<std::size_t>(slots[static_cast<std::size_t>(rng.pick(count))])];
    const Block& other = search.blocks[static_cast<std::size_t>(other_index)];
    // Singles swap only with other singles. A double in the second slot is refused here and moves
    // only when it is drawn first.
    if (other.fixed || other.length != 1 || other_index == index) return std::nullopt;
    return std::vector<Move>{{index, other.day, other.period}, {other_index, first.day, first.period}};
  }

  const int day = rng.pick(DAYS);
  // Doubles land only on the listed starts. The start they leave is also a listed one, so another
  // double sent back there keeps this rule.
  const int period = DOUBLE_STARTS[static_cast<std::size_t>(rng.pick(static_cast<int>(DOUBLE_STARTS.size())))];
  // A slot that is closed to the class is not in its grid, which rules out the target.
  if (!grid.has(day, period) || !grid.has(day, period + 1)) return std::nullopt;
  const int left = grid.at(day, period);
  const int right = grid.at(day, period + 1);
  const Block& left_block = search.blocks[static_cast<std::size_t>(left)];
  const Block& right_block = search.blocks[static_cast<std::size_t>(right)];
  // Refuses a target that overlaps the block's own position. A double in periods 0 and 1 cannot go
  // to start 1, for period 1 would have to be given up and taken at once.
  if (index == left || index == right || left_block.fixed || right_block.fixed) return std::nullopt;
  // The same block in both target slots is a double that starts exactly there, so the two doubles
  // change places.
  if (left == right) return std::vector<Move>{{index, day, period}, {left, first.day, first.period}};
  // Half of another double at the target would tear that double apart. Only two singles remain
  // possible, and they take over the two slots of the moving double in order.
  if (left_block.length != 1 || right_block.length != 1) return std::nullopt;
  return std::vector<Move>{{index, day, period}, {left, first.day, first.period}, {right, first.day, first.period + 1}};
}

// Carries out a set of moves and returns the moves that reverse it. Applying the returned list
// restores the grid, the tallies and the cost, which is how anneal takes back a rejected proposal.
std::vector<Move> apply_moves(Search& search, const std::vector<Move>& moves) {
  std::vector<Move> undo;
  undo.reserve(moves.size());
  for (const Move& m : moves) {
    const Block& b = search.blocks[static_cast<std::size_t>(m.index)];
    // Old positions are saved before anything changes, since put overwrites day and period in the
    // block.
    undo.push_back({m.index, b.day, b.period});
  }
  for (const Move& m : moves) search.lift(m.index);
  for (const Move& m : moves) search.put(m.index, m.day, m.period);
  return undo;
}

// ---- hidden timetable --------------------------------------------------------------------------

AnnealFigures anneal(Search& search, SampleRandom& rng) {
  // Works in two phases of simulated annealing: the first removes the clashes, and the second
  // closes gaps in the teachers' days while the cost stays 0. The second phase depends on the
  // first, because it rejects any state whose cost is not 0.
  AnnealFigures figures;
  figures.initial_cost = search.cost;

  double temperature = 2.0;
  for (int repetition = 0; repetition < 400000; ++repetition) {
    if (search.cost == 0) break;
    ++figures.phase1_repetitions;
    auto proposed = moves(search, rng);
    // A refused proposal uses up a repetition but skips the cooling step, so the temperature
    // depends on the real proposals only.
    if (!proposed) continue;
    const long long before = search.cost;
    const auto undo = apply_moves(search, *proposed);
    const long long delta = search.cost - before;
    if (delta > 0) {
      const double u = rng.random();
      // A worse state is kept with probability exp(-delta / temperature). One new clash (delta 4)
      // passes about 13.5 % of the time at temperature 2.0 and practically never at the floor. The
      // random number is drawn only for a worse state, so the sequence of draws depends on the
      // path taken.
      if (u >= std::exp(-static_cast<double>(delta) / temperature)) apply_moves(search, undo);
    }
    // Cools from 2.0 to the floor of 0.15 in about 86,000 proposals. The floor keeps the divisor
    // above zero and still lets the search leave a small dip.
    temperature = std::max(0.15, temperature * 0.99997);
  }
  // A timetable with a clash left in it is useless as a reference, so the build stops here. A
  // change to the plan, the tables or the seed can lead to this.
  if (search.cost != 0)
    throw std::runtime_error("S6: the hidden timetable still has clashes (cost " + std::to_string(search.cost) + ")");
  figures.gaps_after_phase1 = search.gaps();

  temperature = 1.0;
  std::vector<int> teachers;
  for (int repetition = 0; repetition < TIDY_STEPS; ++repetition) {
    auto proposed = moves(search, rng);
    if (!proposed) continue;
    teachers.clear();
    for (const Move& m : *proposed)
      for (int t : search.blocks[static_cast<std::size_t>(m.index)].teachers) teachers.push_back(t);
    std::sort(teachers.begin(), teachers.end());
    // A teacher who appears in several moved blocks must be listed once, or that teacher's gaps
    // would count double in the difference.
    teachers.erase(std::unique(teachers.begin(), teachers.end()), teachers.end());
    const std::optional<std::vector<int>> examined{teachers};
    const long long before = search.gaps(examined);
    // Only teachers of the moved blocks can gain or lose gaps, so comparing their sums before and
    // after gives the change for the whole school without scanning everyone.
    const auto undo = apply_moves(search, *proposed);
    const long long delta = search.gaps(examined) - before;
    // A new clash is undone at once, whatever it does for the gaps and without a random draw. The
    // cost is thus 0 again at the start of each repetition.
    if (search.cost != 0) {
      apply_moves(search, undo);
    } else if (delta > 0) {
      const double u = rng.random();
      if (u >= std::exp(-static_cast<double>(delta) / temperature)) apply_moves(search, undo);
    }
    // Reaches the floor of 0.05 after about 150,000 proposals. This phase has no early end and
    // runs through all TIDY_STEPS repetitions.
    temperature = std::max(0.05, temperature * 0.99998);
  }
  figures.gaps_after_tidy = search.gaps();
  return figures;
}

Solved solve(const std::vector<Spec>& plan) {
  // Teacher index order: the primary homeroom teachers, then the specialists.
  std::vector<std::string> teacher_keys;
  // The index order set here must be the order in which generate fills teacher_ids, because the
  // teacher numbers in the solved blocks are used there to look up keys.
  for (std::size_t s = 0; s < LOWER.size() + UPPER.size(); ++s) teacher_keys.push_back(homeroom(SECTIONS[s]));
  for (const auto& row : SPECIALISTS) teacher_keys.emplace_back(row.key);
  auto teacher_index = [&teacher_keys](const std::string& key) {
    auto it = std::find(teacher_keys.begin(), teacher_keys.end(), key);
    if (it == teacher_keys.end()) throw std::out_of_range("sixth sample school: unknown teacher key " + key);
    return static_cast<int>(it - teacher_keys.begin());
  };
  // Gives -1 for a lesson without a named room and for a class's own room. Neither is shared, so
  // the search does not count them.
  auto room_index = [](const std::optional<std::string>& room) {
    if (!room) return -1;
    for (std::size_t r = 0; r < SHARED_ROOMS.size(); ++r)
      if (SHARED_ROOMS[r].id == *room) return static_cast<int>(r);
    return -1;
  };

  std::vector<Block> blocks;
  for (std::size_t n = 0; n < plan.size(); ++n) {
    const Spec& spec = plan[n];
    Block block;
    block.lesson = static_cast<int>(n);
    block.section = section_index(spec.section);
    block.length = spec.length;
    block.teachers.push_back(teacher_index(spec.teacher));
    if (spec.aux) block.teachers.push_back(teacher_index(spec.aux->teacher));
    if (int r = room_index(spec.room); r >= 0) block.rooms.push_back(r);
    if (spec.aux)
      if (int r = room_index(spec.aux->room); r >= 0) block.rooms.push_back(r);
    // A lesson of five single periods gives five blocks, and one of two periods with length 2
    // gives one. weekly must be a multiple of length, or the remainder would be lost.
    for (int k = 0; k < spec.weekly / spec.length; ++k) blocks.push_back(block);
  }

  // Matches by class and subject, which is enough because it is asked about doubles only, and a
  // class has at most one double of a subject.
  auto fixed_slot = [&plan](const Block& block) -> std::optional<Slot> {
    const Spec& spec = plan[static_cast<std::size_t>(block.lesson)];
    for (const auto& group : SIMULTANEOUS)
      for (const auto& [section, subject] : group.members)
        if (section == spec.section && subject == spec.subject) return group.slot;
    return std::nullopt;
  };

  // This generator also drives anneal, so the draws of the first layout shift all later ones.
  SampleRandom rng(SEED);

  // Lays out each class by itself so that it fills its open slots exactly, without regard to
  // teachers or rooms. Clashes between classes are left to anneal. The order is fixed doubles,
  // other doubles, then singles, since the doubles have the fewest places to go.
  for (int s = 0; s < static_cast<int>(SECTIONS.size()); ++s) {
    const std::set<Slot> shut = closed(SECTIONS[static_cast<std::size_t>(s)]);
    std::vector<Slot> free;
    for (int d = 0; d < DAYS; ++d)
      for (int p = 0; p < PERIODS; ++p)
        if (!shut.count({d, p})) free.emplace_back(d, p);
    // Throws when the slot is not free, which catches a fixed double placed on a closed slot or
    // over another fixed double of the class.
    auto take = [&free](Slot slot) {
      auto it = std::find(free.begin(), free.end(), slot);
      if (it == free.end())
        throw std::logic_error("sixth sample school: slot taken twice in the first layout");
      free.erase(it);
    };
    auto is_free = [&free](Slot slot) { return std::find(free.begin(), free.end(), slot) != free.end(); };

    // Pointers into blocks stay valid because the vector does not grow during the layout.
    std::vector<Block*> mine;
    for (Block& block : blocks)
      if (block.section == s) mine.push_back(&block);

    for (Block* block : mine) {
      if (block->length != 2) continue;
      if (auto slot = fixed_slot(*block)) {
        block->day = slot->first;
        block->period = slot->second;
        block->fixed = true;
        take({slot->first, slot->second});
        take({slot->first, slot->second + 1});
      }
    }
    for (Block* block : mine) {
      if (block->length != 2 || block->fixed) continue;
      std::vector<Slot> candidates;
      for (int d = 0; d < DAYS; ++d)
        for (int p : DOUBLE_STARTS)
          if (is_free({d, p}) && is_free({d, p + 1})) candidates.emplace_back(d, p);
      // The doubles are drawn one after another, and earlier ones may leave only isolated slots
      // behind. There is no retry, so a changed plan can end here.
      if (candidates.empty())
        throw std::logic_error("sixth sample school: no start left for a double of section " +
                               std::string(SECTIONS[static_cast<std::size_t>(s)]));
      const Slot chosen = candidates[static_cast<std::size_t>(rng.pick(static_cast<int>(candidates.size())))];
      block->day = chosen.first;
      block->period = chosen.second;
      take(chosen);
      take({chosen.first, chosen.second + 1});
    }
    std::size_t singles = 0;
    for (Block* block : mine) singles += block->length == 1 ? 1 : 0;
    // Equality is needed on both sides: with too many singles some would find no place, and with
    // too few the class would have holes that the swaps can never reach. A basic class has five
    // doubles and 29 singles for its 39 slots.
    if (singles != free.size())
      throw std::logic_error("sixth sample school: section " + std::string(SECTIONS[static_cast<std::size_t>(s)]) +
                             " has " + std::to_string(singles) + " single periods for " +
                             std::to_string(free.size()) + " free slots");
    for (Block* block : mine) {
      if (block->length != 1) continue;
      const auto at = static_cast<std::ptrdiff_t>(rng.pick(static_cast<int>(free.size())));
      const Slot slot = free[static_cast<std::size_t>(at)];
      // Removing the slot keeps the list as long as the number of singles still to place, so pick
      // is never called with 0 here.
      free.erase(free.begin() + at);
      block->day = slot.first;
      block->period = slot.second;
    }
  }

  std::vector<std::optional<std::vector<int>>> teacher_days;
  for (const std::string& key : teacher_keys) {
    std::optional<std::vector<int>> days;
    // Homeroom teachers have no row in SPECIALISTS; they keep an empty optional and may work on
    // every day.
    for (const auto& row : SPECIALISTS)
      if (row.key == key) days = row.working_days;
    teacher_days.push_back(days);
  }
  std::vector<int> capacities;
  for (const auto& row : SHARED_ROOMS) capacities.push_back(row.simultaneous_groups);

  Search search(std::move(blocks), std::move(teacher_days), std::move(capacities), static_cast<int>(SECTIONS.size()));
  search.start();
  Solved solved;
  solved.figures = anneal(search, rng);
  solved.blocks = std::move(search.blocks);
  return solved;
}

// ---- teacher availability ----------------------------------------------------------------------

int supply(const std::set<Slot>& blocked, const std::set<Slot>& closed_slots, int limit) {
  // The number of periods a teacher could teach in a week: on each day the open slots, capped by
  // the daily limit. With limit 6 and days of 8, 8, 8, 8 and 2 open slots it is 26.
  int total = 0;
  for (int d = 0; d < DAYS; ++d) {
    int open = 0;
    for (int p = 0; p < PERIODS; ++p)
      if (!blocked.count({d, p}) && !closed_slots.count({d, p})) ++open;
    total += std::min(limit, open);
  }
  return total;
}

// Derives a daily limit and the blocked slots of one teacher from the periods taught in the hidden
// timetable. The limit starts at the busiest day, and only slots without a lesson are blocked on
// working days, so the hidden timetable stays possible. Blocking goes on until the load is at
// least the share LOW of the supply.
std::pair<int, std::set<Slot>> availability(const Taught& taught, const std::optional<std::vector<int>>& days,
                                            const std::set<Slot>& closed_slots) {
  if (taught.empty()) throw std::invalid_argument("sixth sample school: a teacher without lessons has no busiest day");
  int load = 0, limit = 0;
  for (const auto& [day, periods] : taught) {
    load += static_cast<int>(periods.size());
    limit = std::max(limit, static_cast<int>(periods.size()));
  }
  auto works = [&days](int d) { return !days || std::find(days->begin(), days->end(), d) != days->end(); };

  std::set<Slot> blocked;
  for (int d = 0; d < DAYS; ++d)
    if (!works(d))
      for (int p = 0; p < PERIODS; ++p) blocked.insert({d, p});

  // When the load already takes more than the share HIGH of the supply, the limit is raised by one
  // to leave some room. This happens once at most and never goes beyond the periods of a day.
  if (load > HIGH * supply(blocked, closed_slots, limit) && limit < PERIODS) ++limit;

  auto taught_on = [&taught](int d) -> const std::set<int>* {
    auto it = taught.find(d);
    return it == taught.end() || it->second.empty() ? nullptr : &it->second;
  };
  std::vector<int> order;
  for (int d = 0; d < DAYS; ++d)
    if (works(d)) order.push_back(d);
  // Days with the fewest lessons are cut first, and ties go to the earlier day, so the result does
  // not depend on chance.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const auto* ta = taught_on(a);
    const auto* tb = taught_on(b);
    const std::size_t na = ta ? ta->size() : 0, nb = tb ? tb->size() : 0;
    return na != nb ? na < nb : a < b;
  });

  for (int d : order) {
    const auto* periods = taught_on(d);
    // A day without lessons gets first = PERIODS and last = -1, so the whole day counts as edge
    // and can be blocked.
    const int first = periods ? *periods->begin() : PERIODS;
    const int last = periods ? *periods->rbegin() : -1;
    std::vector<int> edge;
    // Late periods go first, from the end of the day backwards, then the early ones. Free periods
    // between two lessons are not offered, so no absence splits a teacher's day.
    for (int p = PERIODS - 1; p > last; --p) edge.push_back(p);
    for (int p = 0; p < first; ++p) edge.push_back(p);
    for (int p : edge) {
      // Checked before each slot, because a blocked slot does not always lower the supply: with
      // limit 5 and 8 open slots the first three leave it at 5 and the fourth brings it to 4. If
      // the edges run out first, the function ends below LOW.
      if (load >= LOW * supply(blocked, closed_slots, limit)) return {limit, blocked};
      if (!closed_slots.count({d, p})) blocked.insert({d, p});
    }
  }
  return {limit, blocked};
}

// Turns blocked slots into (day, period id) rows in day and period order. A day blocked in full
// becomes one row with "*", which generate compares with WILDCARD to choose the reason. A working
// day with a closed slot is listed period by period, since availability leaves closed slots out.
std::vector<std::pair<std::string, std::string>> rows(const std::set<Slot>& blocked) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int d = 0; d < DAYS; ++d) {
    std::vector<int> periods;
    for (int p = 0; p < PERIODS; ++p)
      if (blocked.count({d, p})) periods.push_back(p);
    if (static_cast<int>(periods.size()) == PERIODS) {
      out.emplace_back(std::string(WEEK[static_cast<std::size_t>(d)]), "*");
      continue;
    }
    for (int p : periods)
      out.emplace_back(std::string(WEEK[static_cast<std::size_t>(d)]),
                       std::string(PERIOD_IDS[static_cast<std::size_t>(p)]));
  }
  return out;
}

// ---- assembly ----------------------------------------------------------------------------------

namespace {

// Numbers start at 1, so plan index 0 gives "LEC_001". Lesson creation and the read-out of the
// blocks both add 1 and must agree.
std::string lesson_id(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "LEC_%03d", n);
  return buf;
}

RoomType room_type(std::string_view text) {
  if (auto type = from_text<RoomType>(text)) return *type;
  throw std::out_of_range("sixth sample school: unknown room type " + std::string(text));
}

}  // namespace

Result generate() {
  const std::vector<Spec> plan = specs();
  // The timetable is solved before the school is written, because the teachers' limits and
  // absences at the end are read from it.
  Solved solved = solve(plan);

  Result result;
  result.figures = solved.figures;
  SchoolData& data = result.school;

  // Eleven boundaries for ten rows: each row ends where the next begins. Teaching periods last 40
  // minutes and the two recesses 20.
  constexpr std::array<std::string_view, 11> times{"07:00", "07:40", "08:20", "09:00", "09:20", "10:00",
                                                   "10:40", "11:20", "11:40", "12:20", "13:00"};
  int number = 0, recess = 0;
  for (int i = 0; i < 10; ++i) {
    Period period{.id = "",
                  .order = i + 1,
                  .label = "",
                  .start_time = std::string(times[static_cast<std::size_t>(i)]),
                  .end_time = std::string(times[static_cast<std::size_t>(i + 1)])};
    // Recesses take a place in the order but not in the numbering, so the ids run from P1 to P8
    // with breaks after P3 and P6. The search counts teaching periods only: index 3 is P4, which
    // starts at 09:20.
    if (i == 3 || i == 7) {
      period.id = "REC_" + std::to_string(++recess);
      period.label = "Receso";
      period.is_break = true;
    } else {
      period.id = "P" + std::to_string(++number);
      period.label = "Periodo " + std::to_string(number);
    }
    data.periods.push_back(make_ref(std::move(period)));
  }

  data.config.school_name = "Colegio Mixto Ziroz Odiz";
  data.config.school_year = "2026";
  data.config.school_days.assign(WEEK.begin(), WEEK.end());
  data.config.city = "Ziroz Odiz del Quiché";
  data.config.principal = "Licda. Ana Cristina Yax";
  data.config.department = "Quiché";
  data.config.shift = "Matutina";
  data.config.institution_type = "Colegio";
  for (const auto& row : SUBJECTS)
    data.subjects.push_back(make_ref(Subject{.id = std::string(row.id),
                                             .name = std::string(row.name),
                                             .abbreviation = std::string(row.abbreviation),
                                             .color_hex = std::string(row.color),
                                             .cognitive_load = row.high ? CognitiveLoad::HIGH : CognitiveLoad::NORMAL}));
  data.meta.seed = static_cast<std::int64_t>(SEED);
  data.meta.seed_locked = true;

  for (const auto& row : SHARED_ROOMS)
    data.rooms.push_back(make_ref(Room{.id = std::string(row.id),
                                       .name = std::string(row.name),
                                       .abbreviation = std::string(row.abbreviation),
                                       .room_type = room_type(row.room_type),
                                       .capacity = row.capacity,
                                       .simultaneous_groups = row.simultaneous_groups}));

  // Teacher key to teacher id, in the search's teacher index order.
  OrderedMap<std::string, std::string> teacher_ids;
  for (std::size_t k = 0; k < SECTIONS.size(); ++k) {
    const std::string_view section = SECTIONS[k];
    const std::string code = classroom(section).substr(5);
    const std::size_t dot = section.find('.');
    const std::string grade(section.substr(0, dot));
    data.rooms.push_back(make_ref(Room{.id = "AULA_" + code,
                                       .name = "Aula " + std::string(section),
                                       .abbreviation = code,
                                       .room_type = RoomType::STANDARD,
                                       .capacity = 36}));
    const bool basic = is_basic(section);
    std::optional<std::string> homeroom_teacher;
    if (!basic) {
      const std::string id = "DOC_" + code;
      // Homeroom teachers enter the map first and in class order, specialists after them, which
      // gives each key the same position as its index in solve.
      teacher_ids.insert_or_assign(homeroom(section), id);
      const std::string_view name = HOMEROOM_NAMES[k];
      std::string abbreviation;
      // Initials followed by the first character of the class code: "Amalia Castellanos" with code
      // "1A" gives "AC1".
      for (const std::string& word : text::split_whitespace(name)) abbreviation += text::left(word, 1);
      abbreviation += text::left(code, 1);
      data.teachers.push_back(make_ref(Teacher{.id = id, .name = std::string(name), .abbreviation = abbreviation}));
      homeroom_teacher = id;
    }
    data.sections.push_back(make_ref(Section{.id = std::string(section),
                                             .level = basic ? Level::LOWER_SECONDARY : Level::PRIMARY,
                                             .grade_name = lookup(GRADE_NAMES, grade),
                                             .section = std::string(section.substr(dot + 1)),
                                             .homeroom_id = "AULA_" + code,
                                             .student_count = 24 + static_cast<std::int64_t>(k * 5 % 11),
                                             .homeroom_teacher_id = homeroom_teacher}));
  }
  for (const auto& row : SPECIALISTS) {
    const std::string id = "DOC_" + std::string(row.key);
    teacher_ids.insert_or_assign(std::string(row.key), id);
    data.teachers.push_back(make_ref(
        Teacher{.id = id, .name = std::string(row.name), .abbreviation = std::string(row.abbreviation)}));
  }

  // Basic classes are led by specialists, whose ids exist only after the loop above; that is why
  // their homeroom teachers are filled in by a second pass.
  const Pairs basic_homeroom{{"B1.A", "F1"}, {"B1.B", "F3"}, {"B2.A", "F4"},
                             {"B2.B", "F5"}, {"B3.A", "F2"}, {"B3.B", "F6"}};
  for (auto& section : data.sections)
    for (const auto& [id, key] : basic_homeroom)
      if (section->id == id)
        section = modified(section, [&, key = key](Section& s) { s.homeroom_teacher_id = teacher_ids.at(std::string(key)); });

  auto subject_id = [](const std::string& key) {
    for (const auto& row : SUBJECTS)
      if (row.key == key) return std::string(row.id);
    throw std::out_of_range("sixth sample school: unknown subject key " + key);
  };
  OrderedMap<std::pair<std::string, std::string>, std::string, PairHash> lesson_of;
  for (std::size_t n = 0; n < plan.size(); ++n) {
    const Spec& spec = plan[n];
    Lesson lesson{.id = lesson_id(static_cast<int>(n) + 1),
                  .section_id = spec.section,
                  .subject_id = subject_id(spec.subject),
                  .teacher_id = teacher_ids.at(spec.teacher),
                  .weekly_periods = spec.weekly,
                  .block_length = spec.length,
                  .room_id = spec.room};
    if (spec.aux) {
      lesson.is_split = true;
      lesson.group_1_label = "Grupo A";
      lesson.group_2_label = "Grupo B";
      lesson.aux_teacher_id = teacher_ids.at(spec.aux->teacher);
      lesson.aux_subject_id = subject_id(spec.aux->subject);
      lesson.aux_room_id = spec.aux->room;
    }
    // Creates the empty entry now, so that the cells keep the order of the plan and the at() in
    // the read-out finds every lesson.
    result.cells[lesson.id];
    // Only doubles are recorded, as the simultaneous groups consist of doubles. The repeated
    // English lessons of the upper classes would otherwise overwrite each other.
    if (spec.length == 2) lesson_of.insert_or_assign({spec.section, spec.subject}, lesson.id);
    data.lessons.push_back(make_ref(std::move(lesson)));
  }

  // Read the hidden timetable out: reference cells and the periods each teacher teaches.
  const std::vector<std::string> keys = teacher_ids.keys();
  std::vector<Taught> taught(keys.size());
  std::vector<Block> blocks = std::move(solved.blocks);
  // Puts the blocks of a lesson in the order of the week, since the reference placements pair a
  // lesson's blocks with its cells by position.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
    return std::tie(a.lesson, a.day, a.period) < std::tie(b.lesson, b.day, b.period);
  });
  for (const Block& block : blocks) {
    result.cells.at(lesson_id(block.lesson + 1))
        .emplace_back(std::string(WEEK[static_cast<std::size_t>(block.day)]),
                      std::string(PERIOD_IDS[static_cast<std::size_t>(block.period)]));
    for (int t : block.teachers)
      for (int offset = 0; offset < block.length; ++offset)
        taught[static_cast<std::size_t>(t)][block.day].insert(block.period + offset);
  }

  // This row and the next state for the school what closed applied during the layout: the assembly
  // shuts a slot for everyone, the early exit one more for the primary level.
  data.availability.push_back(make_ref(Availability{.entity_type = EntityType::SCHOOL,
                                                    .entity_id = std::string(WILDCARD),
                                                    .day = std::string(WEEK[ASSEMBLY.first]),
                                                    .period_id = std::string(PERIOD_IDS[ASSEMBLY.second]),
                                                    .reason = std::string(ASSEMBLY_REASON)}));
  data.availability.push_back(make_ref(Availability{.entity_type = EntityType::LEVEL,
                                                    .entity_id = std::string(to_text(Level::PRIMARY)),
                                                    .day = std::string(WEEK[EARLY_EXIT.first]),
                                                    .period_id = std::string(PERIOD_IDS[EARLY_EXIT.second]),
                                                    .reason = std::string(EARLY_EXIT_REASON)}));

  for (auto& teacher : data.teachers) {
    // Finds the teacher's key by comparing ids. The search ends because each teacher was entered
    // in the map when created.
    std::size_t index = 0;
    while (teacher_ids.at(keys[index]) != teacher->id) ++index;
    const std::string& key = keys[index];
    const SpecialistRow* specialist = nullptr;
    for (const auto& row : SPECIALISTS)
      if (row.key == key) specialist = &row;
    const std::optional<std::vector<int>> days = specialist ? specialist->working_days : std::nullopt;
    // A teacher without any basic class has nobody to teach in the early exit slot, so it counts
    // as closed and not as supply. This holds for H4, who teaches upper primary classes only, but
    // not for F12, who also has basic ones.
    bool only_primary = true;
    if (specialist)
      for (const Spec& spec : plan)
        if ((spec.teacher == key || (spec.aux && spec.aux->teacher == key)) && is_basic(spec.section))
          only_primary = false;
    std::set<Slot> shut{ASSEMBLY};
    if (only_primary) shut.insert(EARLY_EXIT);

    const Taught& mine = taught[index];
    // Throws for a teacher without lessons, so each row of SPECIALISTS needs at least one lesson
    // in the plan.
    const auto [limit, blocked] = availability(mine, days, shut);
    std::int64_t load = 0;
    for (const auto& [day, periods] : mine) load += static_cast<std::int64_t>(periods.size());
    teacher = modified(teacher, [&, limit = limit](Teacher& t) {
      t.max_periods_day = limit;
      // Contract hours equal the periods taught in the hidden timetable, auxiliary teaching
      // included.
      t.contract_hours = load;
    });
    for (const auto& [day, period] : rows(blocked))
      data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                        .entity_id = teacher->id,
                                                        .day = day,
                                                        .period_id = period,
                                                        .reason = period == WILDCARD ? "No labora este día"
                                                                                     : "No disponible"}));
  }

  for (const auto& group : SIMULTANEOUS) {
    auto& ids = result.groups[std::string(group.name)];
    for (const auto& [section, subject] : group.members)
      ids.push_back(lesson_of.at({std::string(section), std::string(subject)}));
  }
  return result;
}

const Result& build() {
  // The lock makes concurrent first callers wait for one build instead of running the long search
  // twice. If generate throws, nothing is kept and the next call tries again. The returned
  // reference stays valid until the program ends.
  static std::mutex lock;
  static std::unique_ptr<const Result> kept;
  std::lock_guard<std::mutex> guard(lock);
  if (!kept) kept = std::make_unique<const Result>(generate());
  return *kept;
}

}  // namespace core::sample_s6
