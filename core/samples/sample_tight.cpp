/*
 * Builds a school with at least one known solution: it first deals a clash-free week, then writes
 * out teachers, limits, availability and lessons that this week satisfies. generate() has
 * deal_timetable walk the slots in time order, with deal_slot filling one slot per call; all
 * working state sits in a single Deal, and a double already occupies the slot after it. After the
 * dealing, the Deal is only read. The start cells of the blocks go into result.cells, and
 * hidden_placements turns them back into placements. All random choices come from one generator in
 * a fixed sequence, so adding, dropping or moving a draw changes the school that a seed gives.
 */
#include "core/samples/sample_tight.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/samples/sample_random.hpp"
#include "core/school/short_names.hpp"

namespace core::sample_tight {

namespace {

// Slots count teaching periods only, numbered day * PERIODS + period; the recess has no slot, so
// neighbouring numbers can lie on either side of it or on two different days.
constexpr int SLOTS = DAYS * PERIODS;
constexpr int NO_ROOM = -1;

struct SubjectRow {
  std::string_view id, name, color;
  CognitiveLoad load;
  int room;  // a shared room's position in ROOMS, or NO_ROOM for the class's own room
};

struct SharedRoom {
  std::string_view id, name;
  RoomType type;
  // How many blocks the room takes at once; deal_slot keeps room_used at or below it in every
  // slot.
  int groups;
};

// SUBJECTS refers to these rows by position (0 LAB, 1 GIM, 2 COMP), and room_used is indexed the
// same way, so reordering them means changing both tables together.
constexpr std::array<SharedRoom, 3> ROOMS{{{"LAB", "Laboratorio", RoomType::LAB, 1},
                                           {"GIM", "Gimnasio", RoomType::SPORTS, 2},
                                           {"COMP", "Sala de computación", RoomType::SPECIAL, 1}}};

// Row order matters: teacher t below ten takes row t, so in a school with fewer than ten teachers
// the last rows have no teacher.
constexpr std::array<SubjectRow, 10> SUBJECTS{{{"MAT", "Matemáticas", "#1F77B4", CognitiveLoad::HIGH, NO_ROOM},
                                               {"LEN", "Lenguaje", "#FF7F0E", CognitiveLoad::HIGH, NO_ROOM},
                                               {"CIE", "Ciencias", "#2CA02C", CognitiveLoad::HIGH, 0},
                                               {"SOC", "Estudios sociales", "#D62728", CognitiveLoad::NORMAL, NO_ROOM},
                                               {"ING", "Inglés", "#9467BD", CognitiveLoad::NORMAL, NO_ROOM},
                                               {"EDF", "Educación física", "#8C564B", CognitiveLoad::NORMAL, 1},
                                               {"ART", "Artes", "#E377C2", CognitiveLoad::NORMAL, NO_ROOM},
                                               {"TEC", "Computación", "#7F7F7F", CognitiveLoad::NORMAL, 2},
                                               {"MUS", "Música", "#BCBD22", CognitiveLoad::NORMAL, NO_ROOM},
                                               {"ETI", "Ética", "#17BECF", CognitiveLoad::NORMAL, NO_ROOM}}};

// Pads with zeros on the left but never cuts: 7 with three digits gives "007", while 1234 with
// three digits stays "1234".
std::string padded(int number, int digits) {
  std::string text = std::to_string(number);
  return std::string(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(text.size()))), '0') + text;
}

std::string period_id(int period) { return "P" + std::to_string(period + 1); }

// Whether a double may start at the period: both periods on the same side of the recess.
bool double_fits(int period) { return period + 1 < PERIODS && period != PERIODS / 2 - 1; }

// Both the dealing and the room list size themselves with this, so a dealt aux_room always has a
// room written for it. 20 sections give 2 rooms, 5 sections still give 1.
int group_rooms(int sections) { return std::max(1, sections / 8); }
std::string group_room_id(int room) { return "SALA_" + std::to_string(room + 1); }

// 0 .. n-1 in a random order.
std::vector<int> shuffled(SampleRandom& rng, int n) {
  std::vector<int> out(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = k;
  // Fisher-Yates from the top: position k - 1 swaps with one of the first k positions, so pick(k)
  // has to stay within 0 to k - 1. It takes n - 1 draws.
  for (int k = n; k > 1; --k) std::swap(out[static_cast<std::size_t>(k - 1)], out[static_cast<std::size_t>(rng.pick(k))]);
  return out;
}

// One dealt block: indices into the Deal, with the day and period where it starts. A length of 2
// also covers the next period, and aux and aux_room are either both set or both -1.
struct Dealt {
  int section, teacher, day, period, length;
  int aux = -1;       // the second group's teacher of a split block
  int aux_room = -1;  // and its group room
};

// The hidden timetable and what the dealing needs to read the school off it.
struct Deal {
  int sections = 0, teachers = 0;
  std::vector<int> subject;                  // per teacher, a position in SUBJECTS
  // Also set by deal_slot when no teacher is left for the class, so a mark does not always come
  // from the initial choice of free periods.
  std::vector<std::vector<char>> planned;    // per class and slot: left free on purpose
  // Holds the main teacher only. The second teacher of a split block appears in teacher_at but not
  // here.
  std::vector<std::vector<int>> section_at;  // per class and slot: the teacher there, or -1
  // Covers main and second teachers alike, so it is the table to ask whether a teacher is busy.
  std::vector<std::vector<int>> teacher_at;  // per teacher and slot: the class there, or -1
  // Periods taught per teacher and day, and below it per week. Both roles count and a double
  // counts 2; these totals later become the teacher's daily maximum and contract hours.
  std::vector<std::array<int, DAYS>> day_load;
  std::vector<int> load;
  std::vector<std::vector<int>> room_used;  // per shared room and slot
  std::vector<std::vector<char>> group_room_used;  // per group room and slot
  // The teachers a class prefers; the matching goes outside the pool only for classes it could not
  // serve from it.
  std::vector<std::vector<int>> pool;       // per class
  std::vector<Dealt> blocks;
  int free_periods = 0;
};

int room_of(const Deal& deal, int teacher) { return SUBJECTS[static_cast<std::size_t>(deal.subject[static_cast<std::size_t>(teacher)])].room; }

// Every class gets a teacher in every slot it does not leave free, by a matching of classes to
// the free teachers (its own pool first, then any teacher), so no teacher is in two places.
void deal_slot(Deal& deal, SampleRandom& rng, int day, int period) {
  const int slot = day * PERIODS + period;
  std::vector<int> waiting;
  // A class may already be seated here by a double that began one period earlier; it must not be
  // dealt a second teacher.
  for (int i = 0; i < deal.sections; ++i) {
    const auto si = static_cast<std::size_t>(i);
    if (deal.section_at[si][static_cast<std::size_t>(slot)] < 0 && !deal.planned[si][static_cast<std::size_t>(slot)])
      waiting.push_back(i);
  }
  // The order decides who goes without when teachers run short, because a class once matched is
  // never dropped for a later one.
  for (std::size_t k = waiting.size(); k > 1; --k)
    std::swap(waiting[k - 1], waiting[static_cast<std::size_t>(rng.pick(static_cast<int>(k)))]);

  // Teachers free here, within their limits; of each shared room's teachers only as many as the
  // room still takes, the least loaded first.
  std::vector<double> tie(static_cast<std::size_t>(deal.teachers));
  // One draw for every teacher, usable or not. The values stay fixed for the whole slot, so
  // lighter orders teachers consistently while sorting.
  for (auto& t : tie) t = rng.random();
  std::vector<char> usable(static_cast<std::size_t>(deal.teachers), 0);
  std::vector<std::vector<int>> by_room(ROOMS.size());
  for (int t = 0; t < deal.teachers; ++t) {
    const auto ti = static_cast<std::size_t>(t);
    // Busy here means held by a double from the previous period, as main or second teacher. Being
    // strictly below both caps guarantees that a single period still fits.
    if (deal.teacher_at[ti][static_cast<std::size_t>(slot)] >= 0 || deal.day_load[ti][static_cast<std::size_t>(day)] >= DAILY_CAP ||
        deal.load[ti] >= WEEKLY_CAP)
      continue;
    // Teachers of shared rooms are held back until the room's remaining places are known; the
    // others are usable at once.
    if (const int r = room_of(deal, t); r != NO_ROOM) by_room[static_cast<std::size_t>(r)].push_back(t);
    else usable[ti] = 1;
  }
  // Reads the loads as they are at the moment of the call, so the choice of a second teacher
  // further down already sees the periods seated for earlier classes.
  auto lighter = [&](int a, int b) {
    return std::tie(deal.load[static_cast<std::size_t>(a)], tie[static_cast<std::size_t>(a)]) <
           std::tie(deal.load[static_cast<std::size_t>(b)], tie[static_cast<std::size_t>(b)]);
  };
  for (std::size_t r = 0; r < ROOMS.size(); ++r) {
    auto& list = by_room[r];
    std::sort(list.begin(), list.end(), lighter);
    // Doubles from the previous period already occupy places: with 2 groups and 1 in use, only one
    // more teacher becomes usable. Since no more teachers than places are let through, the
    // matching itself need not check rooms.
    const int room_left = ROOMS[r].groups - deal.room_used[r][static_cast<std::size_t>(slot)];
    for (int k = 0; k < std::min(room_left, static_cast<int>(list.size())); ++k)
      usable[static_cast<std::size_t>(list[static_cast<std::size_t>(k)])] = 1;
  }

  // Candidate teachers of a class: not yet with it today first, then the least loaded.
  auto candidates = [&](int section, bool pool_only) {
    std::vector<int> out;
    const auto& pool = deal.pool[static_cast<std::size_t>(section)];
    for (int t = 0; t < deal.teachers; ++t) {
      if (!usable[static_cast<std::size_t>(t)]) continue;
      if (pool_only && std::find(pool.begin(), pool.end(), t) == pool.end()) continue;
      out.push_back(t);
    }
    auto seen_today = [&](int t) {
      // Earlier periods of the day are enough, as the later ones are not dealt yet. Having been
      // the class's second teacher counts as well.
      for (int p = 0; p < period; ++p)
        if (deal.teacher_at[static_cast<std::size_t>(t)][static_cast<std::size_t>(day * PERIODS + p)] == section) return 1;
      return 0;
    };
    std::sort(out.begin(), out.end(), [&](int a, int b) {
      const int sa = seen_today(a), sb = seen_today(b);
      if (sa != sb) return sa < sb;
      return lighter(a, b);
    });
    return out;
  };

  // Indexed by teacher, giving the class matched to it or -1, so each teacher can serve one class
  // at most.
  std::vector<int> match(static_cast<std::size_t>(deal.teachers), -1);
  // The second pass keeps the matches of the first and opens every usable teacher to every class.
  // A class therefore stays unmatched only when all usable teachers are taken.
  for (bool pool_only : {true, false}) {
    std::vector<std::vector<int>> edges(static_cast<std::size_t>(deal.sections));
    for (int i : waiting) edges[static_cast<std::size_t>(i)] = candidates(i, pool_only);
    std::vector<char> visited;
    // Searches an augmenting path: if class 3 wants teacher 5, held by class 1, and class 1 can
    // move to teacher 8, then 5 goes to class 3. Classes may change teacher this way but none
    // loses its place. It is a std::function because it calls itself.
    std::function<bool(int)> augment = [&](int i) {
      for (int t : edges[static_cast<std::size_t>(i)]) {
        if (visited[static_cast<std::size_t>(t)]) continue;
        visited[static_cast<std::size_t>(t)] = 1;
        const int holder = match[static_cast<std::size_t>(t)];
        if (holder < 0 || augment(holder)) {
          match[static_cast<std::size_t>(t)] = i;
          return true;
        }
      }
      return false;
    };
    for (int i : waiting) {
      // Classes served by the first pass are skipped; searching for them again would give them a
      // second teacher.
      if (std::find(match.begin(), match.end(), i) != match.end()) continue;
      // Cleared for each search, so that a teacher is tried once per search and the recursion
      // ends.
      visited.assign(static_cast<std::size_t>(deal.teachers), 0);
      augment(i);
    }
  }

  // Updates every table for one period of the main teacher; a double calls it twice, once per
  // slot. The day is that of the enclosing call, so the slot passed must lie on it.
  auto seat = [&](int section, int teacher, int at) {
    const auto si = static_cast<std::size_t>(section), ti = static_cast<std::size_t>(teacher);
    deal.section_at[si][static_cast<std::size_t>(at)] = teacher;
    deal.teacher_at[ti][static_cast<std::size_t>(at)] = section;
    ++deal.day_load[ti][static_cast<std::size_t>(day)];
    ++deal.load[ti];
    if (const int r = room_of(deal, teacher); r != NO_ROOM) ++deal.room_used[static_cast<std::size_t>(r)][static_cast<std::size_t>(at)];
  };
  for (int i : waiting) {
    const auto it = std::find(match.begin(), match.end(), i);
    if (it == match.end()) {
      // No teacher is left, so the slot becomes a free period of the class and is counted with the
      // planned ones.
      deal.planned[static_cast<std::size_t>(i)][static_cast<std::size_t>(slot)] = 1;
      ++deal.free_periods;
      continue;
    }
    const int t = static_cast<int>(it - match.begin());
    const auto ti = static_cast<std::size_t>(t);
    const int r = room_of(deal, t);
    // A double needs the next slot free too. Class and teacher need no check there: only this call
    // writes to that slot, and each is seated once as a main pair. The shared room does, since
    // another class's double may just have taken its last place. double_fits comes first because
    // it guarantees that slot + 1 is on the same day.
    const bool fits = double_fits(period) && !deal.planned[static_cast<std::size_t>(i)][static_cast<std::size_t>(slot + 1)] &&
                      deal.day_load[ti][static_cast<std::size_t>(day)] + 2 <= DAILY_CAP && deal.load[ti] + 2 <= WEEKLY_CAP &&
                      (r == NO_ROOM || deal.room_used[static_cast<std::size_t>(r)][static_cast<std::size_t>(slot + 1)] <
                                           ROOMS[static_cast<std::size_t>(r)].groups);
    // The draw happens only when a double fits, so the number of draws depends on the timetable so
    // far.
    const bool twice = fits && rng.random() < DOUBLE_SHARE;
    const int length = twice ? 2 : 1;
    seat(i, t, slot);
    if (twice) seat(i, t, slot + 1);
    Dealt block{i, t, day, period, length};
    // Some blocks are split: a second teacher, free here and teaching in a class's own room,
    // takes half the class to a free group room.
    if (rng.random() < SPLIT_SHARE) {
      int aux = -1, room = -1;
      for (int u = 0; u < deal.teachers; ++u) {
        const auto ui = static_cast<std::size_t>(u);
        // Matched teachers are excluded even if not seated yet, as their class comes later in this
        // loop. The check of teacher_at catches those already taken as second teacher in this
        // slot, which usable does not reflect.
        if (!usable[ui] || match[ui] >= 0 || room_of(deal, u) != NO_ROOM || deal.teacher_at[ui][static_cast<std::size_t>(slot)] >= 0 ||
            (twice && deal.teacher_at[ui][static_cast<std::size_t>(slot + 1)] >= 0) ||
            deal.day_load[ui][static_cast<std::size_t>(day)] + length > DAILY_CAP || deal.load[ui] + length > WEEKLY_CAP)
          continue;
        if (aux < 0 || lighter(u, aux)) aux = u;
      }
      // Takes the first group room that is free for the whole block, both periods of a double
      // included.
      for (std::size_t k = 0; k < deal.group_room_used.size() && room < 0; ++k)
        if (!deal.group_room_used[k][static_cast<std::size_t>(slot)] &&
            !(twice && deal.group_room_used[k][static_cast<std::size_t>(slot + 1)]))
          room = static_cast<int>(k);
      // Without both a teacher and a room the block simply stays whole; nothing has been written
      // yet, so nothing needs undoing.
      if (aux >= 0 && room >= 0) {
        // seat() is not used here: it would overwrite the main teacher in section_at. Only the
        // second teacher's own tables and the group room change.
        for (int at = slot; at < slot + length; ++at) {
          const auto ai = static_cast<std::size_t>(aux);
          deal.teacher_at[ai][static_cast<std::size_t>(at)] = i;
          ++deal.day_load[ai][static_cast<std::size_t>(day)];
          ++deal.load[ai];
          deal.group_room_used[static_cast<std::size_t>(room)][static_cast<std::size_t>(at)] = 1;
        }
        block.aux = aux;
        block.aux_room = room;
      }
    }
    deal.blocks.push_back(block);
  }
}

Deal deal_timetable(SampleRandom& rng, int sections) {
  Deal deal;
  deal.sections = sections;
  // The free slots have to be marked before any dealing, since deal_slot also looks one slot ahead
  // when it considers a double.
  deal.planned.assign(static_cast<std::size_t>(sections), std::vector<char>(SLOTS, 0));
  // Two classes in three have a full week; the others leave the last period of one or two days free.
  const std::vector<int> by_chance = shuffled(rng, sections);
  int periods = 0;
  for (int k = 0; k < sections; ++k) {
    auto& planned = deal.planned[static_cast<std::size_t>(by_chance[static_cast<std::size_t>(k)])];
    // The rank in a random order picks the classes: with 8 sections, ranks 0 and 1 leave one or
    // two periods free and the other 6 none. With 2 sections the division gives 0 and every class
    // plans a full week.
    const int free = k < sections / 3 ? 1 + rng.pick(2) : 0;
    std::array<int, DAYS> days{0, 1, 2, 3, 4};
    for (int k = DAYS; k > 1; --k) std::swap(days[static_cast<std::size_t>(k - 1)], days[static_cast<std::size_t>(rng.pick(k))]);
    // The days were shuffled, so taking the first ones gives distinct days and no free period is
    // counted twice.
    for (int k = 0; k < free; ++k) planned[static_cast<std::size_t>(days[static_cast<std::size_t>(k)] * PERIODS + PERIODS - 1)] = 1;
    deal.free_periods += free;
    periods += SLOTS - free;
  }
  // 640 class periods over 26 give 24.6, rounded up to 25 teachers; in small schools the class
  // count plus 2 may be larger. There are always more teachers than classes.
  deal.teachers = std::max(sections + 2, static_cast<int>(std::ceil(periods / 26.0)));
  const auto teachers = static_cast<std::size_t>(deal.teachers);
  deal.subject.resize(teachers);
  // The first ten teachers take the subjects in table order, so each shared room gets one
  // teacher; the others take the subjects taught in the classes' own rooms in turn.
  std::vector<int> own_room;
  for (std::size_t k = 0; k < SUBJECTS.size(); ++k)
    if (SUBJECTS[k].room == NO_ROOM) own_room.push_back(static_cast<int>(k));
  // The seven own-room subjects repeat from the eleventh teacher on: t = 10 takes MAT, t = 12
  // takes SOC and t = 17 MAT again. Each shared room thus has one teacher at most.
  for (std::size_t t = 0; t < teachers; ++t)
    deal.subject[t] = t < SUBJECTS.size() ? static_cast<int>(t) : own_room[(t - SUBJECTS.size()) % own_room.size()];
  deal.section_at.assign(static_cast<std::size_t>(sections), std::vector<int>(SLOTS, -1));
  deal.teacher_at.assign(teachers, std::vector<int>(SLOTS, -1));
  deal.day_load.assign(teachers, std::array<int, DAYS>{});
  deal.load.assign(teachers, 0);
  deal.room_used.assign(ROOMS.size(), std::vector<int>(SLOTS, 0));
  deal.group_room_used.assign(static_cast<std::size_t>(group_rooms(sections)), std::vector<char>(SLOTS, 0));

  const std::vector<int> order = shuffled(rng, deal.teachers);
  const int size = std::min(POOL, deal.teachers);
  for (int i = 0; i < sections; ++i) {
    std::vector<int> pool;
    // Pools are successive slices of one shuffled ring, so they spread evenly over the teachers.
    // With pools of 5 and 12 teachers, class 2 gets positions 10, 11, 0, 1 and 2. As size never
    // exceeds the teacher count, a pool holds no one twice.
    for (int k = 0; k < size; ++k) pool.push_back(order[static_cast<std::size_t>((i * size + k) % deal.teachers)]);
    deal.pool.push_back(std::move(pool));
  }

  // Time order is required: a slot relies on the doubles that reach into it and on the earlier
  // lessons of the same day.
  for (int day = 0; day < DAYS; ++day)
    for (int period = 0; period < PERIODS; ++period) deal_slot(deal, rng, day, period);
  return deal;
}

// The longest run of consecutive period rows a teacher teaches on one day.
int longest_run(const std::vector<int>& at, int day) {
  int best = 0, run = 0;
  for (int row = 0; row <= PERIODS; ++row) {
    // The recess row counts as not taught and so ends a run; rows after it are shifted back by one
    // to reach the slot. The recess test comes first, so the table is not read for that row.
    const bool taught = row != PERIODS / 2 && at[static_cast<std::size_t>(day * PERIODS + (row < PERIODS / 2 ? row : row - 1))] >= 0;
    run = taught ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

Result generate(std::uint64_t seed, int blocks) {
  if (blocks < 1) throw std::invalid_argument("a tight school needs at least one block");
  SampleRandom rng(seed);
  // Rounds the number of blocks to the nearest whole class, with two classes as the minimum. The
  // blocks actually dealt depend on the draws; figures.blocks holds the real count.
  const int sections = std::max(2, (blocks + BLOCKS_PER_SECTION / 2) / BLOCKS_PER_SECTION);
  const Deal deal = deal_timetable(rng, sections);

  Result result;
  SchoolData& data = result.school;
  data.config.school_name = "Colegio Ajustado " + std::to_string(seed);
  data.config.school_year = "2026";
  data.config.school_days.assign(WEEK.begin(), WEEK.end());
  data.meta = sample_data::meta();
  // Reduced to 31 bits: seed 2147483650 is stored as 2. The school name above keeps the full seed.
  data.meta.seed = static_cast<std::int64_t>(seed % 2147483648ULL);

  // One row more than there are teaching periods, as the recess takes the middle row. The order
  // follows the row, while number advances on teaching rows only, so ids stay consecutive across
  // the recess.
  for (int row = 0, number = 0; row <= PERIODS; ++row) {
    Period period{.id = "", .order = row + 1, .label = "", .start_time = "", .end_time = ""};
    if (row == PERIODS / 2) {
      period.id = "REC";
      period.label = "Receso";
      period.is_break = true;
    } else {
      period.id = period_id(number);
      period.label = "Periodo " + std::to_string(++number);
    }
    // Rows last 45 minutes from 07:00: row 5 starts 225 minutes in, at 10:45, and ends at 11:30.
    // The recess is as long as a period.
    period.start_time = padded(7 + row * 45 / 60, 2) + ":" + padded(row * 45 % 60, 2);
    period.end_time = padded(7 + (row + 1) * 45 / 60, 2) + ":" + padded((row + 1) * 45 % 60, 2);
    data.periods.push_back(make_ref(std::move(period)));
  }
  for (const auto& row : SUBJECTS)
    data.subjects.push_back(make_ref(Subject{.id = std::string(row.id),
                                             .name = std::string(row.name),
                                             .abbreviation = std::string(row.id),
                                             .color_hex = std::string(row.color),
                                             .cognitive_load = row.load}));
  for (const auto& room : ROOMS)
    data.rooms.push_back(make_ref(Room{.id = std::string(room.id),
                                       .name = std::string(room.name),
                                       .abbreviation = std::string(room.id),
                                       .room_type = room.type,
                                       .capacity = 30,
                                       .simultaneous_groups = room.groups}));
  for (int k = 0; k < group_rooms(sections); ++k)
    data.rooms.push_back(make_ref(Room{.id = group_room_id(k),
                                       .name = "Sala de grupos " + std::to_string(k + 1),
                                       .abbreviation = "SG" + std::to_string(k + 1),
                                       .capacity = 20}));
  // Sections are added in index order because the lessons below look them up by that index. Four
  // letters make a grade: i = 5 is C06, "Grado 2", letter B.
  for (int i = 0; i < sections; ++i) {
    const std::string id = "C" + padded(i + 1, 2);
    data.rooms.push_back(make_ref(Room{.id = "AULA_" + id, .name = "Aula " + id, .abbreviation = id, .capacity = 30}));
    data.sections.push_back(make_ref(Section{.id = id,
                                             .level = Level::LOWER_SECONDARY,
                                             .grade_name = "Grado " + std::to_string(i / 4 + 1),
                                             .section = std::string(1, static_cast<char>('A' + i % 4)),
                                             .homeroom_id = "AULA_" + id,
                                             .student_count = 25}));
  }

  // Teachers who were dealt nothing are left out; the others are numbered in dealing order.
  std::vector<std::string> teacher_ids(static_cast<std::size_t>(deal.teachers));
  Figures& figures = result.figures;
  // Two teachers in three are available exactly when they teach; one in five has a limit on
  // consecutive periods.
  const std::vector<int> exact_rank = shuffled(rng, deal.teachers), limited_rank = shuffled(rng, deal.teachers);
  for (int t = 0, number = 0; t < deal.teachers; ++t) {
    const auto ti = static_cast<std::size_t>(t);
    // With 25 teachers, ranks 0 to 16 are exact (17 teachers) and, on the next line, ranks 0 to 4
    // are limited (5). The ranks include teachers without lessons, so the figures can come out
    // lower.
    const bool exact = 3 * exact_rank[ti] < 2 * deal.teachers;
    const bool limited = 5 * limited_rank[ti] < deal.teachers;
    if (deal.load[ti] == 0) continue;
    teacher_ids[ti] = "D" + padded(++number, 3);
    int most = 0, run = 0;
    // The busiest day and the longest run become the teacher's limits, so the hidden timetable
    // meets them with nothing to spare.
    for (int d = 0; d < DAYS; ++d) {
      most = std::max(most, deal.day_load[ti][static_cast<std::size_t>(d)]);
      run = std::max(run, longest_run(deal.teacher_at[ti], d));
    }
    Teacher teacher{.id = teacher_ids[ti],
                    .name = "Docente " + padded(number, 3),
                    .abbreviation = "D" + padded(number, 3),
                    .max_periods_day = most,
                    .contract_hours = deal.load[ti]};
    // A longest run of one period gives no limit, and the teacher is then not counted as limited.
    if (limited && run >= 2) {
      teacher.max_consecutive = run;
      ++figures.limited_teachers;
    }
    teacher.subjects_taught = {std::string(SUBJECTS[static_cast<std::size_t>(deal.subject[ti])].id)};
    data.teachers.push_back(make_ref(std::move(teacher)));
    ++figures.teachers;
    if (!exact) continue;
    ++figures.exact_teachers;
    // Every period the teacher does not teach is blocked, which leaves exactly as many open
    // periods as taught ones. A day without lessons takes one wildcard entry instead of one per
    // period.
    for (int d = 0; d < DAYS; ++d) {
      if (deal.day_load[ti][static_cast<std::size_t>(d)] == 0) {
        data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                          .entity_id = teacher_ids[ti],
                                                          .day = std::string(WEEK[static_cast<std::size_t>(d)]),
                                                          .period_id = std::string(WILDCARD),
                                                          .reason = "Día libre"}));
        continue;
      }
      for (int p = 0; p < PERIODS; ++p)
        if (deal.teacher_at[ti][static_cast<std::size_t>(d * PERIODS + p)] < 0)
          data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                            .entity_id = teacher_ids[ti],
                                                            .day = std::string(WEEK[static_cast<std::size_t>(d)]),
                                                            .period_id = period_id(p),
                                                            .reason = "No disponible"}));
    }
  }

  // One lesson per class, teacher, block length and split, its blocks by day and period.
  std::map<std::tuple<int, int, int, int, int>, std::vector<std::pair<int, int>>> lessons;
  for (const Dealt& b : deal.blocks) {
    // The second teacher and group room are part of the key because a lesson has a single value
    // for each: the same pair in two group rooms gives two lessons. Unsplit blocks carry -1 in
    // both.
    lessons[{b.section, b.teacher, b.length, b.aux, b.aux_room}].emplace_back(b.day, b.period);
    ++figures.blocks;
    figures.doubles += b.length == 2 ? 1 : 0;
  }
  int number = 0;
  // The map iterates in key order, so lesson numbers run by section, then teacher, whatever order
  // the blocks were dealt in.
  for (auto& [key, cells] : lessons) {
    const auto [section, teacher, length, aux, aux_room] = key;
    std::sort(cells.begin(), cells.end());
    const SubjectRow& subject = SUBJECTS[static_cast<std::size_t>(deal.subject[static_cast<std::size_t>(teacher)])];
    // Weekly periods count periods, not blocks: three doubles give 6. The teacher ids are filled
    // in for everyone who appears here, since being dealt a block, in either role, raises the load
    // above 0.
    Lesson lesson{.id = "L" + padded(++number, 4),
                  .section_id = data.sections[static_cast<std::size_t>(section)]->id,
                  .subject_id = std::string(subject.id),
                  .teacher_id = teacher_ids[static_cast<std::size_t>(teacher)],
                  .weekly_periods = static_cast<std::int64_t>(cells.size()) * length,
                  .block_length = length};
    // For subjects taught in the class's own room, room_id is left unset.
    if (subject.room != NO_ROOM) lesson.room_id = std::string(ROOMS[static_cast<std::size_t>(subject.room)].id);
    if (aux >= 0) {
      lesson.is_split = true;
      lesson.group_1_label = "Grupo A";
      lesson.group_2_label = "Grupo B";
      lesson.aux_teacher_id = teacher_ids[static_cast<std::size_t>(aux)];
      lesson.aux_subject_id = std::string(SUBJECTS[static_cast<std::size_t>(deal.subject[static_cast<std::size_t>(aux)])].id);
      lesson.aux_room_id = group_room_id(aux_room);
      figures.split_blocks += static_cast<int>(cells.size());
    }
    // One start cell per block, already sorted by day and period; for a double only its first
    // period is listed.
    auto& list = result.cells[lesson.id];
    for (const auto& [d, p] : cells) list.emplace_back(std::string(WEEK[static_cast<std::size_t>(d)]), period_id(p));
    data.lessons.push_back(make_ref(std::move(lesson)));
  }

  figures.sections = sections;
  figures.free_periods = deal.free_periods;
  // Counted from the dealt slots and not from the planned ones, so a class that lost a period for
  // want of a teacher is not full.
  for (const auto& at : deal.section_at)
    figures.full_sections += std::all_of(at.begin(), at.end(), [](int t) { return t >= 0; }) ? 1 : 0;
  short_names::fill(data);
  return result;
}

// Rebuilds the hidden timetable from the stored start cells. Each placement is copied before
// pinned is set, so the reference placements themselves stay as they were.
std::vector<Ref<Placement>> hidden_placements(const Result& result, bool pinned) {
  std::vector<Ref<Placement>> out;
  for (const auto& placement : sample_data::reference_placements(result.school, result.cells)) {
    Placement copy = *placement;
    copy.pinned = pinned;
    out.push_back(make_ref(std::move(copy)));
  }
  return out;
}

}  // namespace core::sample_tight
