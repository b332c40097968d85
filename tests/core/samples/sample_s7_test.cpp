/*
 * Checks the generator of one sample school stage by stage: fixed tables, lesson plan, search
 * state, moves and annealing, availability, names, then the assembled school. The search tests
 * build a small Search by hand and call start(), which places the blocks; put, lift, apply and
 * anneal then change that one object, so later expectations depend on earlier calls. Random steps
 * are checked by copying the generator and replaying its draws. The slow tests compare the
 * complete generation with fixed figures and then recheck the reference timetable from the
 * school's own rows, without using the search tables.
 */
#include "core/samples/sample_s7.hpp"

#include "core/samples/sample_data.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace sample_s7_test {

using namespace core::sample_s7;
using core::Level;

// Turns (day, period) pairs, both counted from 0, into the bit set that the tables and
// availability() use. A day takes ten slot numbers: later tests find day 1, period 2 at slot 12
// and day 2, period 3 at slot 23. A repeated pair just sets the same bit again.
SlotSet slots_of(std::initializer_list<Slot> list) {
  SlotSet out;
  for (auto [d, p] : list) out.set(slot_number(d, p));
  return out;
}

// ---- tables, slots and curriculum -----------------------------------------------------------

TEST(SampleS7Tables, SectionsAndLevels) {
  // The order matters beyond this test: lesson plan, search and school refer to a section by its
  // index here. Indexes 0 to 31 are the sections with a homeroom teacher, and B1.A at 32 is the
  // first without one.
  const auto& list = sections();
  ASSERT_EQ(list.size(), 60u);
  EXPECT_EQ(list[0], "K.A");
  EXPECT_EQ(list[32], "B1.A");
  EXPECT_EQ(list[44], "CL4.A");
  EXPECT_EQ(list[59], "MG6.B");

  // "B2" has no section letter and still resolves, so level_of accepts a bare grade as well as a
  // full section key. An unknown grade throws instead of falling back to some level.
  struct Case { const char* section; Level level; };
  const Case cases[] = {{"K.D", Level::PREPRIMARY}, {"6.A", Level::PRIMARY}, {"B3.C", Level::LOWER_SECONDARY},
                        {"PC6.B", Level::UPPER_SECONDARY}, {"B2", Level::LOWER_SECONDARY}};
  for (const auto& c : cases) EXPECT_EQ(level_of(c.section), c.level) << c.section;
  EXPECT_THROW(level_of("X.A"), std::out_of_range);

  // insert() reports false for a key that is already there, so a subject claimed by two
  // departments fails with its name. The 36 keys found against 38 subjects leave two without a
  // department, and neither DES nor MSN may turn up in the departments' lists.
  std::set<std::string_view> listed;
  for (const auto& dep : departments())
    for (auto key : dep.subjects) {
      EXPECT_TRUE(listed.insert(key).second) << key << " in two departments";
      EXPECT_NO_THROW(subject(key));
    }
  EXPECT_EQ(listed.size(), 36u);
  EXPECT_FALSE(listed.count("DES") || listed.count("MSN"));
  EXPECT_EQ(subjects().size(), 38u);
}

TEST(SampleS7Tables, ClosedOpenSlotsAndDoubleStartsPerLevel) {
  struct Case {
    Level level;
    SlotSet closed;
    std::size_t open;
    std::vector<int> starts;
  };
  // The open counts are five days times the day's length, less the closed slots: 5 * 6 - 2 = 28, 5
  // * 8 - 2 = 38, 5 * 9 - 1 = 44 and 5 * 10 - 2 = 48. Starts 2 and 5 are missing because a double
  // from P3 or P6 would run across a recess. The last start is the day's length minus 2, so the
  // second period still fits.
  const Case cases[] = {
      {Level::PREPRIMARY, slots_of({{0, 0}, {4, 5}}), 28, {0, 1, 3, 4}},
      {Level::PRIMARY, slots_of({{0, 0}, {4, 7}}), 38, {0, 1, 3, 4, 6}},
      {Level::LOWER_SECONDARY, slots_of({{0, 0}}), 44, {0, 1, 3, 4, 6, 7}},
      {Level::UPPER_SECONDARY, slots_of({{0, 0}, {2, 9}}), 48, {0, 1, 3, 4, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    const auto name = core::to_text(c.level);
    EXPECT_EQ(closed(c.level), c.closed) << name;
    EXPECT_EQ(double_starts(c.level), c.starts) << name;
    const auto open = open_slots(c.level);
    EXPECT_EQ(open.size(), c.open) << name;
    EXPECT_TRUE(std::is_sorted(open.begin(), open.end())) << name;
    for (auto [d, p] : open) {
      EXPECT_FALSE(c.closed.test(slot_number(d, p))) << name;
      EXPECT_LT(p, day_length(c.level)) << name;
    }
  }
  // Friday's P8 (index 7) is closed for primary, so the last open slot of the week is Friday P7,
  // written {4, 6}.
  const auto primary = open_slots(Level::PRIMARY);
  EXPECT_EQ(primary.back(), (Slot{4, 6}));
}

TEST(SampleS7Curriculum, EachSectionGetsItsLevelsPlan) {
  struct Case { const char* section; std::size_t entries; };
  const Case cases[] = {{"K.A", 7},   {"1.A", 10},  {"3.B", 10},  {"4.B", 11}, {"6.D", 11},
                        {"B1.A", 16}, {"CL4.A", 15}, {"PC6.B", 14}, {"MG4.A", 15}};
  for (const auto& c : cases) {
    const auto list = curriculum(c.section);
    EXPECT_EQ(list.size(), c.entries) << c.section;
    int total = 0;
    for (const auto& spec : list) {
      // The weekly periods of a section add up to exactly its number of open slots, so a section
      // has no free period. The initial layout relies on this to fill the week without holes, and
      // a subject added to the curriculum must take its periods from another one.
      total += spec.weekly;
      EXPECT_EQ(spec.section, c.section);
      // curriculum() names owners, not people; specs() fills in the teachers later.
      EXPECT_TRUE(spec.teacher.empty() && spec.aux_teacher.empty());
      // A lesson is cut into blocks of equal length, so the weekly periods must divide evenly: 4
      // periods of length 2 give two doubles, while 5 would leave a rest.
      EXPECT_EQ(spec.weekly % spec.length, 0) << c.section << " " << spec.subject;
    }
    EXPECT_EQ(total, static_cast<int>(open_slots(level_of(c.section)).size())) << c.section;
  }
  EXPECT_THROW(curriculum("X.A"), std::out_of_range);
}

TEST(SampleS7Curriculum, OwnersRoomsAndSplits) {
  // Pre-primary art is the homeroom teacher's; primary art goes to the arts department.
  auto find = [](const std::vector<Spec>& list, std::string_view subject) {
    // Returns a copy, because the list passed in is often a temporary that is gone after the
    // statement. The subject must occur in the list, since the iterator is dereferenced directly.
    return *std::find_if(list.begin(), list.end(), [&](const Spec& s) { return s.subject == subject; });
  };
  EXPECT_EQ(find(curriculum("K.B"), "ART").owner, HOMEROOM);
  EXPECT_EQ(find(curriculum("2.B"), "ART").owner, "artes");
  EXPECT_EQ(find(curriculum("B2.A"), "CON").owner, "comercio");

  const auto c = curriculum("B3.C"), d = curriculum("B3.D");
  EXPECT_EQ(c[9].subject, "IND");
  EXPECT_EQ(c[9].room, "TALLER");
  EXPECT_EQ(d[9].subject, "HOG");
  EXPECT_EQ(d[9].room, "AULA_HOGAR");
  // Apart from entry 9, the two sections must have the same plan in the same order. Overwriting
  // the section name in a copy lets the whole Spec be compared, so a field added to its comparison
  // is covered too.
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i == 9) continue;
    Spec other = d[i];
    other.section = "B3.C";
    EXPECT_EQ(c[i], other) << i;
  }

  const auto mec = find(curriculum("PC5.B"), "MEC");
  EXPECT_EQ(mec.weekly, 4);
  EXPECT_EQ(mec.length, 2);
  EXPECT_EQ(mec.room, "LAB_COMP_1");
  EXPECT_EQ(curriculum("MG6.A")[5].subject, "PSI");

  // Entries 4 and 5 are a mirrored pair: in one the class has English while its second group has
  // COM in the lab, in the other COM is the main subject in the lab and the second group has ING
  // in the class's own room. Entry 6 is the English taught to the undivided class. An empty room
  // stands for the section's own classroom.
  const auto fourth = curriculum("4.A");
  EXPECT_EQ(fourth[4].aux, (Aux{"COM", "LAB_COMP_2"}));
  EXPECT_EQ(fourth[4].owner, "ingles");
  EXPECT_FALSE(fourth[4].room);
  EXPECT_EQ(fourth[5].aux, (Aux{"ING", std::string(OWN_ROOM)}));
  EXPECT_EQ(fourth[5].room, "LAB_COMP_2");
  EXPECT_EQ(fourth[6].subject, "ING");
  EXPECT_FALSE(fourth[6].aux);
}

// ---- lesson plan ----------------------------------------------------------------------------

TEST(SampleS7Plan, HomeroomAndDepartmentTeachers) {
  const Plan plan = specs();
  ASSERT_EQ(plan.specs.size(), 734u);
  // teachers and days are parallel lists: the same index means the same person. An empty entry in
  // days marks a full-time teacher, a filled one lists the days an hourly teacher works.
  ASSERT_EQ(plan.days.size(), plan.teachers.size());
  for (int i = 0; i < 32; ++i) EXPECT_EQ(plan.teachers[i], "G_" + sections()[i]);
  EXPECT_EQ(plan.teachers[32].rfind("ciencias_", 0), 0u);

  // Collects weekly periods per teacher. A split lesson counts in full for both teachers, since
  // both teach during the same periods. The loop over the specs has to finish before the working
  // days are checked, because these depend on the complete load.
  std::map<std::string, int> load;
  std::map<std::string, std::set<std::string>> subjects_of;
  for (const auto& spec : plan.specs) {
    if (spec.owner == HOMEROOM) {
      EXPECT_EQ(spec.teacher, "G_" + spec.section);
      EXPECT_FALSE(spec.aux);
    } else {
      EXPECT_EQ(spec.teacher.rfind(spec.owner + "_", 0), 0u) << spec.section << " " << spec.subject;
    }
    load[spec.teacher] += spec.weekly;
    if (spec.aux) {
      // The second group's teacher comes from the department of the second subject.
      const std::string aux_dep = spec.aux->subject == "COM" ? "computacion" : "ingles";
      EXPECT_EQ(spec.aux_teacher.rfind(aux_dep + "_", 0), 0u) << spec.section;
      load[spec.aux_teacher] += spec.weekly;
    } else {
      EXPECT_TRUE(spec.aux_teacher.empty());
    }
  }

  int hourly = 0;
  for (std::size_t t = 0; t < plan.teachers.size(); ++t) {
    const std::string& key = plan.teachers[t];
    // Looking up a key that no spec used inserts a load of 0, so a teacher created without lessons
    // fails here.
    ASSERT_GT(load[key], 0) << key << " teaches nothing";
    const auto& days = plan.days[t];
    // Splits at the last underscore: "fisica_2" gives department "fisica" and number 2. Homeroom
    // keys start with "G_" and end in a section name that std::stoi could not read, so they get
    // number 0 instead.
    const auto cut = key.rfind('_');
    const int number = key.rfind("G_", 0) == 0 ? 0 : std::stoi(key.substr(cut + 1));
    if (!days) continue;
    ++hourly;
    const std::string dep = key.substr(0, cut);
    const auto& deps = departments();
    const auto it = std::find_if(deps.begin(), deps.end(), [&](const Department& d) { return d.key == dep; });
    ASSERT_NE(it, deps.end());
    EXPECT_TRUE(it->hourly) << key;
    EXPECT_EQ(number % 2, 0) << key << ": odd-numbered teachers are full-time";
    // More than 12 weekly periods need three days, Monday, Wednesday and Friday; up to 12 fit on
    // Monday and Thursday. A load of 12 therefore still gives {0, 3} and 13 gives {0, 2, 4}.
    const std::vector<int> expected = load[key] > 12 ? std::vector<int>{0, 2, 4} : std::vector<int>{0, 3};
    EXPECT_EQ(*days, expected) << key << " load " << load[key];
  }
  EXPECT_EQ(hourly, HOURLY);

  // A second call must give the same plan in the same order. Teacher indexes, later ids and the
  // fixed figures of the slow tests all depend on that order.
  const Plan again = specs();
  EXPECT_EQ(again.specs, plan.specs);
  EXPECT_EQ(again.teachers, plan.teachers);
  EXPECT_EQ(again.days, plan.days);
}

// ---- search bookkeeping ---------------------------------------------------------------------

Block block(int section, int length, std::vector<int> teachers, std::vector<int> rooms, int day, int period) {
  // The lesson field is not set: the tests using this helper refer to blocks by their index in
  // Search::blocks.
  Block b;
  b.section = section;
  b.length = length;
  b.teachers = std::move(teachers);
  b.rooms = std::move(rooms);
  b.day = day;
  b.period = period;
  return b;
}

TEST(SampleS7Search, PricesTeacherAndRoomClashes) {
  // Three blocks of teacher 0 in one slot: 2 extra occupants cost 8; lifting one saves 4.
  Search s({block(0, 1, {0}, {}, 1, 2), block(1, 1, {0}, {}, 1, 2), block(2, 1, {0}, {}, 1, 2)}, {std::nullopt},
           {}, 3);
  // start() places the blocks in index order and so builds occupant lists, cost and `hot`. The
  // blocks sit in three different sections, which keeps the section grids out of the picture: the
  // price comes from the shared teacher alone.
  s.start();
  EXPECT_EQ(s.cost, 8);
  EXPECT_TRUE(s.clashing(0));
  s.lift(1);
  EXPECT_EQ(s.cost, 4);
  // Slot 12 is day 1, period 2. Lifting takes out just the named block and keeps the others in
  // their order, which matters because `hot` lists occupants in that order.
  EXPECT_EQ(s.teacher_who[0][12], (std::vector<int>{0, 2}));

  // A room that takes two groups: the third block costs 4 and puts all three on `hot`.
  Search r({block(0, 1, {}, {0}, 0, 0), block(1, 1, {}, {0}, 0, 0)}, {}, {2}, 3);
  r.start();
  EXPECT_EQ(r.cost, 0);
  EXPECT_FALSE(r.clashing(0));
  // Appending to blocks after start() changes no table; the block counts only once put() is called
  // with its index. The section count given to the constructor must already cover it, here section
  // 2 of 3.
  r.blocks.push_back(block(2, 1, {}, {0}, 0, 0));
  r.put(2, 0, 0);
  EXPECT_EQ(r.cost, 4);
  EXPECT_EQ(r.hot, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(r.clashing(0));

  // A double on a day the teacher does not work costs 6 and clashes.
  Search d({block(0, 2, {0}, {}, 2, 3)}, {std::vector<int>{0, 3}}, {}, 1);
  d.start();
  // The day off is priced per period, 3 each, so a double costs 2 * 3 = 6. `hot` still receives
  // the block once, not once per period.
  EXPECT_EQ(d.cost, 6);
  EXPECT_TRUE(d.clashing(0));
  EXPECT_EQ(d.hot, (std::vector<int>{0}));

  // A block without teachers and shared rooms counts for nothing.
  Search e({block(0, 2, {}, {}, 4, 8)}, {}, {}, 1);
  e.start();
  EXPECT_EQ(e.cost, 0);
  EXPECT_FALSE(e.clashing(0));
}

// Covers the limit of 7 periods per teacher and day and the exact contents of `hot`. The limit is
// charged by the period: 8 periods cost 1 and 9 cost 2. Since start() places blocks in index
// order, block 3 is the one that crosses the limit and the one put on `hot`; the earlier doubles
// are not added.
TEST(SampleS7Search, DailyOverloadAndHotOrder) {
  // Four doubles on Monday: 8 periods, one over the limit.
  std::vector<Block> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(block(i, 2, {0}, {}, 0, 2 * i));
  Search t(blocks, {std::nullopt}, {}, 5);
  t.start();
  EXPECT_EQ(t.cost, 1);
  EXPECT_EQ(t.hot, (std::vector<int>{3}));
  EXPECT_TRUE(t.clashing(0));
  t.blocks.push_back(block(4, 1, {0}, {}, 0, 8));
  // `hot` collects entries from one put() to the next, so it is emptied first to show what placing
  // block 4 adds by itself.
  t.hot.clear();
  t.put(4, 0, 8);
  EXPECT_EQ(t.cost, 2);
  EXPECT_EQ(t.hot, (std::vector<int>{4}));
  t.lift(4);
  EXPECT_EQ(t.cost, 1);

  // Order of `hot`: day off, then overload, then slot clashes; teachers in list order; rooms last.
  Search o({block(0, 1, {0, 1}, {0}, 1, 0), block(1, 1, {1}, {0}, 1, 0)}, {std::vector<int>{0}, std::nullopt}, {1},
           2);
  // Duplicates are kept in `hot`: block 0 enters for its day off, then blocks 0 and 1 for the
  // shared teacher, then both again for the shared room. The exact sequence matters when a random
  // draw picks from the list, because another order would lead the same draw to another block.
  o.start();
  // Block 0: day off for teacher 0. Block 1: clashes with 0 for teacher 1, then in room 0.
  EXPECT_EQ(o.hot, (std::vector<int>{0, 0, 1, 0, 1}));
  EXPECT_EQ(o.cost, 3 + 4 + 4);
}

TEST(SampleS7Search, PutAndLiftKeepTablesAndGrid) {
  Search s({block(0, 2, {0}, {1}, 2, 3), block(0, 1, {0}, {}, 0, 5), block(0, 1, {0}, {}, 1, 5)},
           {std::nullopt}, {1, 1}, 1);
  s.start();
  // The grid keeps its slots in the order they were first written: the double takes 23 and 24,
  // then come 5 for Monday P6 and 15 for Tuesday P6. It is not sorted by slot number.
  EXPECT_EQ(s.grids[0].order(), (std::vector<int>{23, 24, 5, 15}));
  EXPECT_EQ(s.teacher_who[0][23], (std::vector<int>{0}));
  EXPECT_EQ(s.teacher_who[0][24], (std::vector<int>{0}));
  EXPECT_EQ(s.room_who[1][24], (std::vector<int>{0}));
  EXPECT_EQ(s.teacher_day[0][2], 2);

  // These are copies, not references, so they keep the state before the lift for the comparison
  // below.
  const auto who = s.teacher_who;
  const auto rooms = s.room_who;
  const auto days = s.teacher_day;
  const auto cost = s.cost;
  s.lift(0);
  // lift() takes the block out of the teacher and room tables and the cost, but leaves its day,
  // period and grid cell as they were. It is the first half of a move and has to be followed by a
  // put(); until then the grid shows a block that no longer counts.
  EXPECT_TRUE(s.teacher_who[0][23].empty());
  EXPECT_EQ(s.grids[0].at(23), 0);  // the grid still names the lifted block
  EXPECT_EQ(s.blocks[0].day, 2);
  EXPECT_EQ(s.blocks[0].period, 3);
  s.put(0, 2, 3);
  EXPECT_EQ(s.teacher_who, who);
  EXPECT_EQ(s.room_who, rooms);
  EXPECT_EQ(s.teacher_day, days);
  EXPECT_EQ(s.cost, cost);

  // Two singles exchange places: same keys in the same order, values exchanged.
  const Move undo = apply(s, {{1, 1, 5}, {2, 0, 5}});
  // A move is a list of (block, day, period) targets, and apply() returns the list that restores
  // the old places. Block 1 came from Monday P6 and block 2 from Tuesday P6, so the undo sends
  // them back there. This is how a rejected step can be taken back exactly.
  EXPECT_EQ(undo, (Move{{1, 0, 5}, {2, 1, 5}}));
  // Swapping must not reorder the grid's slots. moves() draws a position in this order, so a
  // changed order would make the same random numbers pick other cells.
  EXPECT_EQ(s.grids[0].order(), (std::vector<int>{23, 24, 5, 15}));
  EXPECT_EQ(s.grids[0].at(5), 2);
  EXPECT_EQ(s.grids[0].at(15), 1);
  apply(s, undo);
  EXPECT_EQ(s.grids[0].at(5), 1);
  EXPECT_EQ(s.cost, cost);

  // Lifting a block that is not counted is refused.
  s.lift(1);
  // After the first lift the block is in no occupant list. Throwing on the second one keeps its
  // cost from being subtracted twice.
  EXPECT_THROW(s.lift(1), std::logic_error);
}

TEST(SampleS7Search, GapsWeighIdlePeriods) {
  std::vector<Block> blocks;
  for (int p : {0, 1, 4, 8}) blocks.push_back(block(0, 1, {0}, {}, 3, p));
  blocks.push_back(block(0, 1, {0}, {}, 1, 6));  // one lesson alone: no gap
  Search s(blocks, {std::nullopt, std::nullopt}, {}, 1);
  s.start();
  EXPECT_EQ(s.gaps({}), 0);
  // Lessons at periods 0, 1, 4 and 8 leave 2 and 3 idle, then 5, 6 and 7, five in total. Time
  // before the first and after the last lesson does not count, which is why the single lesson on
  // day 1 adds nothing.
  EXPECT_EQ(s.gaps({0}), 29);    // 5 idle periods: 5 + 6 * 4
  EXPECT_EQ(s.gaps({0, 0}), 58);  // a repeated teacher counts again
  EXPECT_EQ(s.gaps({1}), 0);
}

// ---- moves and annealing --------------------------------------------------------------------

TEST(SampleS7Moves, SinglesSwapWithTheCellAtTheDrawnPosition) {
  // Section 0 holds singles 0, 1, 2 and a double 3; the grid's order is the order of first writes.
  Search s({block(0, 1, {0}, {}, 0, 1), block(0, 1, {1}, {}, 0, 4), block(0, 1, {2}, {}, 1, 0),
            block(0, 2, {3}, {}, 2, 0)},
           {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}, 1);
  s.start();
  // One list of allowed double starts per section. A single block's move makes no draw for it.
  const std::vector<std::vector<int>> starts{{0, 1, 3}};
  core::SampleRandom rng(7);
  int seen_swap = 0, seen_none = 0;
  for (int i = 0; i < 60; ++i) {
    // The copy repeats the draw that moves() is about to make, so the test knows which cell will
    // be picked. The grid's order has five entries, slots 1, 4, 10, 20 and 21, holding blocks 0,
    // 1, 2, 3 and 3. Nothing is applied to s, so this stays true for all 60 rounds.
    core::SampleRandom probe = rng;
    const int other = s.grids[0].at(s.grids[0].order()[probe.pick(5)]);
    const auto move = moves(s, rng, 0, starts);
    // Both generators must give the same next value, which shows that moves() used as many draws
    // as the probe. That holds when no move results, too: a draw more or less would shift the rest
    // of the generation.
    EXPECT_EQ(rng.random(), probe.random()) << "a single block's move draws once";
    if (other == 0 || other == 3) {
      EXPECT_FALSE(move) << "own cell or a double";
      ++seen_none;
    } else {
      ASSERT_TRUE(move);
      const Block& o = s.blocks[other];
      // The moving block comes first with the other's place, then the other block with the vacated
      // cell, Monday P2. Both keep within the section, so its covered slots stay the same.
      EXPECT_EQ(*move, (Move{{0, o.day, o.period}, {other, 0, 1}}));
      ++seen_swap;
    }
  }
  EXPECT_GT(seen_swap, 0);
  EXPECT_GT(seen_none, 0);
}

// A double draws a day and then a start, in that order. Of the 15 possible targets two give a
// move: Monday start 3 covers singles 1 and 2, which take over P1 and P2 in order, and Tuesday
// start 0 exchanges the two doubles. Tuesday start 3, for example, meets single 4 in slot 13 but a
// slot 14 the section never had, so nothing is returned.
TEST(SampleS7Moves, DoublesMoveOntoTwoSinglesOrSwapWithADouble) {
  // Monday: double 0 at P1-P2, singles 1 and 2 at P4, P5; Tuesday: double 3 at P1-P2, single 4 at P4.
  Search s({block(0, 2, {0}, {}, 0, 0), block(0, 1, {1}, {}, 0, 3), block(0, 1, {2}, {}, 0, 4),
            block(0, 2, {3}, {}, 1, 0), block(0, 1, {4}, {}, 1, 3)},
           std::vector<std::optional<std::vector<int>>>(5), {}, 1);
  s.start();
  const std::vector<std::vector<int>> starts{{0, 1, 3}};
  core::SampleRandom rng(11);
  std::set<std::string> outcomes;
  for (int i = 0; i < 200; ++i) {
    core::SampleRandom probe = rng;
    const int day = probe.pick(DAYS);
    const int period = starts[0][probe.pick(3)];
    const auto move = moves(s, rng, 0, starts);
    EXPECT_EQ(rng.random(), probe.random()) << "a double block's move draws twice";
    if (day == 0 && period == 3) {
      ASSERT_TRUE(move);
      EXPECT_EQ(*move, (Move{{0, 0, 3}, {1, 0, 0}, {2, 0, 1}}));
      outcomes.insert("singles");
    } else if (day == 1 && period == 0) {
      ASSERT_TRUE(move);
      EXPECT_EQ(*move, (Move{{0, 1, 0}, {3, 0, 0}}));
      outcomes.insert("double");
    } else {
      // Its own cells, one period off, a double and a single, or cells the section never had.
      EXPECT_FALSE(move) << day << " " << period;
      outcomes.insert("none");
    }
  }
  // Guards the loop itself: both kinds of move and the refusal must each have come up, or the
  // checks in a branch would have passed without running.
  EXPECT_EQ(outcomes.size(), 3u);
}

TEST(SampleS7Anneal, CleanStartDrawsNothingInRepair) {
  // The two lessons of teacher 0 lie in different periods, so the cost is 0 from the start. Repair
  // must then leave the generator untouched, which the comparison with a fresh one of the same
  // seed shows. The empty inner list suffices because the section has no doubles.
  Search s({block(0, 1, {0}, {}, 0, 1), block(0, 1, {0}, {}, 0, 2)}, {std::nullopt}, {}, 1);
  s.start();
  core::SampleRandom rng(3), fresh(3);
  const auto stats = anneal(s, rng, {{}}, 100, 0);
  EXPECT_EQ(stats.repair_steps, 0);
  EXPECT_EQ(rng.random(), fresh.random());
}

TEST(SampleS7Anneal, RepairsClashesAndKeepsThemOutWhileTidying) {
  // Two sections of four singles each; teacher 0 teaches two lessons in each section and starts
  // double-booked, teacher 1 the rest.
  std::vector<Block> blocks;
  // Teacher 0 has periods 0 and 1 in both sections, which makes two clashes at 4 each, a starting
  // cost of 8. Teacher 0 has four lessons and the sections have just four slots, so a solution
  // must spread these lessons over all of them. The last two periods belong to teacher 1 in
  // section 0 and teacher 2 in section 1.
  for (int sec = 0; sec < 2; ++sec)
    for (int p = 0; p < 4; ++p) blocks.push_back(block(sec, 1, {p < 2 ? 0 : 1 + sec}, {}, 0, p));
  Search s(blocks, {std::nullopt, std::nullopt, std::nullopt}, {}, 2);
  s.start();
  ASSERT_GT(s.cost, 0);
  core::SampleRandom rng(5);
  const auto stats = anneal(s, rng, {{}, {}}, 10'000, 2'000);
  EXPECT_EQ(s.cost, 0);
  // The cost alone does not show the state is consistent: `hot` must have been emptied as well,
  // and clashing() is asked again for each block from the occupant tables.
  EXPECT_TRUE(s.hot.empty());
  EXPECT_GT(stats.repair_steps, 0);
  for (int i = 0; i < static_cast<int>(s.blocks.size()); ++i) EXPECT_FALSE(s.clashing(i)) << i;
}

TEST(SampleS7Anneal, FailsWhenAClashCannotBeRepaired) {
  // A lone block on a day its teacher does not work: no move can help.
  Search s({block(0, 1, {0}, {}, 0, 0)}, {std::vector<int>{1}}, {}, 1);
  // The grid holds the block's own cell and nothing else, so a draw can find only the block itself
  // and no move results. After the 50 permitted steps the cost is still 3, one period on a day
  // off, and anneal() reports it by throwing instead of returning a timetable with clashes.
  s.start();
  core::SampleRandom rng(1);
  try {
    anneal(s, rng, {{}}, 50, 0);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "S7: the hidden timetable still has clashes (cost 3)");
  }
}

// ---- hidden timetable -----------------------------------------------------------------------

TEST(SampleS7Solve, BlocksCarryTeachersAndSharedRooms) {
  const Plan plan = specs();
  const auto blocks = make_blocks(plan);
  ASSERT_EQ(blocks.size(), 2276u);
  // 156 doubles and 2120 singles make up the 2276 blocks. They cover 2 * 156 + 2120 = 2432
  // periods, the weekly total that the assembled school must show as well.
  EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.length == 2; }), 156);
  for (const auto& b : blocks) {
    const Spec& spec = plan.specs[b.lesson];
    // The main teacher comes first and the second group's teacher, if there is one, follows. Both
    // are stored as indexes into plan.teachers, so the two lists must come from the same plan.
    EXPECT_EQ(b.teachers.size(), spec.aux ? 2u : 1u);
    EXPECT_EQ(plan.teachers[b.teachers[0]], spec.teacher);
    if (spec.aux) {
      EXPECT_EQ(plan.teachers[b.teachers[1]], spec.aux_teacher);
    }
    // Day -1 marks a block without a place; lay_out() gives it a day and a period.
    EXPECT_EQ(b.day, -1);
  }
  // 4.A: ING with its second group in LAB_COMP_2, COM in LAB_COMP_2 with its second group at home.
  const int ing = static_cast<int>(std::find_if(plan.specs.begin(), plan.specs.end(),
                                                [](const Spec& s) { return s.section == "4.A" && s.aux; }) -
                                   plan.specs.begin());
  ASSERT_EQ(plan.specs[ing].subject, "ING");
  auto first_block = [&](int lesson) {
    return *std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.lesson == lesson; });
  };
  // rooms holds shared rooms only. Both halves of the split need the computer lab, one for its
  // second group and the other for its main group, so either lesson occupies it. A classroom of
  // one's own leaves the list empty.
  EXPECT_EQ(first_block(ing).rooms, (std::vector<int>{shared_room_index("LAB_COMP_2")}));
  EXPECT_EQ(first_block(ing + 1).rooms, (std::vector<int>{shared_room_index("LAB_COMP_2")}));
  EXPECT_TRUE(first_block(0).rooms.empty());  // K.A language in its own classroom
}

TEST(SampleS7Solve, InitialLayoutFillsEveryOpenSlotOnce) {
  auto blocks = make_blocks(specs());
  core::SampleRandom rng(SEED);
  lay_out(blocks, rng);
  // One set of covered slots per section. The overlap check below and the final comparison with
  // the open slots together prove an exact fill: no slot used twice, none left empty and none used
  // that is closed. The exchanges made later by the search start from this state.
  std::vector<SlotSet> covered(sections().size());
  for (const auto& b : blocks) {
    const Level level = level_of(sections()[b.section]);
    if (b.length == 2) {
      const auto starts = double_starts(level);
      EXPECT_NE(std::find(starts.begin(), starts.end(), b.period), starts.end());
    }
    for (int p = b.period; p < b.period + b.length; ++p) {
      ASSERT_FALSE(covered[b.section].test(slot_number(b.day, p))) << "overlap in " << sections()[b.section];
      covered[b.section].set(slot_number(b.day, p));
    }
  }
  for (std::size_t s = 0; s < sections().size(); ++s) {
    SlotSet open;
    for (auto [d, p] : open_slots(level_of(sections()[s]))) open.set(slot_number(d, p));
    EXPECT_EQ(covered[s], open) << sections()[s];
  }
}

// ---- teacher availability -------------------------------------------------------------------

Taught taught_of(std::initializer_list<std::pair<int, std::vector<int>>> days) {
  // Days that are not listed stay without lessons. Periods count from 0 here, while the rows
  // further down use labels from P1.
  Taught out;
  for (const auto& [d, periods] : days)
    for (int p : periods) out[d].set(p);
  return out;
}

std::vector<Row> row_list(std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<Row> out;
  for (auto [d, p] : list) out.emplace_back(d, p);
  return out;
}

TEST(SampleS7Availability, TrimsEdgesOfTheLightestDaysFirst) {
  // Length 6; closed Monday P1 and Friday P6 (and periods from 6 on, which change nothing).
  SlotSet shut = slots_of({{0, 0}, {4, 5}});
  // Slots beyond the day's length are closed too, so that the set describes a six-period day
  // within the ten slot numbers of a day.
  for (int d = 0; d < DAYS; ++d)
    for (int p = 6; p < PERIODS; ++p) shut.set(slot_number(d, p));
  const Taught taught =
      taught_of({{0, {1, 2, 3, 4}}, {1, {0, 1, 2}}, {2, {2, 3}}, {3, {0, 1, 2, 3, 4, 5}}, {4, {0, 1}}});
  // 5 * 6 = 30 slots less the two closed ones inside the day. The extra closed slots from period 6
  // on do not lower the figure.
  EXPECT_EQ(supply({}, shut, 6, 6), 28);
  // Wednesday and Friday have two lessons each and lose all their untaught open periods. Tuesday
  // has three and loses just P6, and Monday with four keeps its free P6. Eight slots go, leaving
  // 28 - 8 = 20 for 17 lessons. The rows come out in week order, not in the order of trimming.
  const auto found = availability(taught, std::nullopt, shut, 6);
  EXPECT_EQ(found.limit, 6);
  EXPECT_EQ(rows(found.blocked, 6),
            row_list({{"tue", "P6"}, {"wed", "P1"}, {"wed", "P2"}, {"wed", "P5"}, {"wed", "P6"}, {"fri", "P3"},
                      {"fri", "P4"}, {"fri", "P5"}}));
  EXPECT_FALSE(found.blocked.test(slot_number(4, 5))) << "a closed candidate is never blocked";

  // Length 10, a full week: the limit rises once and nothing is trimmed.
  const Taught busy = taught_of({{0, {1, 2, 3, 4, 5, 6, 7}},
                                 {1, {0, 1, 2, 3, 4, 5, 6}},
                                 {2, {0, 1, 2, 3, 4, 5, 6}},
                                 {3, {0, 1, 2, 3, 4, 5, 6}},
                                 {4, {0, 1, 2, 3, 4, 5, 6}}});
  const auto full = availability(busy, std::nullopt, slots_of({{0, 0}, {2, 9}}), 10);
  // Seven lessons on each day make 35 in the week, and the limit ends one above the busiest day,
  // at 8, still below the day's length of 10.
  EXPECT_EQ(full.limit, 8);
  EXPECT_TRUE(full.blocked.none());
}

TEST(SampleS7Availability, DaysOffLimitsAndErrors) {
  // An hourly teacher of six-period days: each day off is one "*" row, never rows for P7 to P10.
  const Taught taught = taught_of({{0, {1, 2, 3}}, {3, {0, 1, 2, 3}}});
  // rows() sees just the blocked set and the day's length, so it writes "*" when all periods
  // within that length are blocked. The length must match the one given to availability(): days
  // off are blocked up to P6 only, and a longer length would turn them into single rows.
  const auto found = availability(taught, std::vector<int>{0, 3}, slots_of({{0, 0}}), 6);
  const auto list = rows(found.blocked, 6);
  EXPECT_EQ(std::vector<Row>(list.begin(), list.begin() + 3), row_list({{"tue", "*"}, {"wed", "*"}, {"fri", "*"}}))
      << "days off first in week order";
  for (const auto& [day, period] : list) EXPECT_TRUE(period == "*" || std::stoi(period.substr(1)) <= 6);
  for (int d : {1, 2, 4})
    for (int p = 6; p < PERIODS; ++p) EXPECT_FALSE(found.blocked.test(slot_number(d, p)));
  for (int p : {1, 2, 3}) EXPECT_FALSE(found.blocked.test(slot_number(0, p))) << "taught periods stay free";

  // A teacher who teaches the whole day keeps the limit at the day's length.
  const Taught whole = taught_of({{2, {0, 1, 2, 3, 4, 5}}});
  // The day already has as many lessons as it has periods, so the limit stays at 6 and does not
  // rise past the end of the day.
  EXPECT_EQ(availability(whole, std::vector<int>{2}, {}, 6).limit, 6);

  // Enough load already: nothing is blocked and there are no rows.
  const Taught enough = taught_of({{0, {0, 1, 2, 3, 4, 5}}, {1, {0, 1, 2, 3, 4, 5}}, {2, {0, 1, 2, 3, 4, 5}},
                                   {3, {0, 1, 2, 3, 4}}, {4, {0, 1, 2, 3}}});
  // 6 + 6 + 6 + 5 + 4 = 27 lessons in 30 open slots. The three spare slots remain available.
  const auto keep = availability(enough, std::nullopt, {}, 6);
  EXPECT_TRUE(keep.blocked.none());
  EXPECT_TRUE(rows(keep.blocked, 6).empty());

  // Without a single lesson there is no load to measure against, so the call is refused instead of
  // returning an empty week.
  EXPECT_THROW(availability(Taught{}, std::nullopt, {}, 6), std::invalid_argument);
}

// ---- names ----------------------------------------------------------------------------------

int code_points(const std::string& text) {
  // Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. An
  // accented letter such as "é" is two bytes, 0xC3 and 0xA9, and adds 1. size() would count it
  // twice.
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string first_chars(const std::string& text, int count) {
  // Advances by whole characters: one lead byte, then its continuation bytes, so the cut never
  // falls inside an accented letter. A text shorter than count comes back complete.
  std::size_t end = 0;
  for (int taken = 0; taken < count && end < text.size(); ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

TEST(SampleS7Names, PoolsAndDrawnNames) {
  // In UTF-8 each byte of a non-ASCII letter is 0x80 or above. The cast is needed because plain
  // char may be signed, and such bytes would then compare as negative.
  auto accented = [](std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  struct Pool { const std::vector<std::string_view>* words; std::size_t size; int accented; int min, max; };
  const Pool pools[] = {{&given_names(), 50, 9, 3, 8}, {&family_names(), 43, 14, 3, 10}};
  for (const auto& pool : pools) {
    EXPECT_EQ(pool.words->size(), pool.size);
    EXPECT_EQ(std::set<std::string_view>(pool.words->begin(), pool.words->end()).size(), pool.size);
    EXPECT_EQ(std::count_if(pool.words->begin(), pool.words->end(), accented), pool.accented);
    for (auto word : *pool.words) {
      const int n = code_points(std::string(word));
      EXPECT_TRUE(n >= pool.min && n <= pool.max) << word;
      // A blank inside a word would break the split further down, which takes the first blank as
      // the border between given and family name.
      EXPECT_EQ(word.find(' '), std::string_view::npos);
    }
  }

  EXPECT_TRUE(names(0).empty());
  // 50 given names and 43 family names allow 2150 different pairs. One more could not be unique,
  // so it is refused at once.
  EXPECT_THROW(names(50 * 43 + 1), std::invalid_argument) << "more names than the pools hold";
  const auto list = names(121);
  const auto head = names(20);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), list.begin())) << "a shorter list is a prefix";
  std::set<std::string> full, abbreviations;
  std::map<std::string, int> next_digit;
  for (const auto& [name, abbreviation] : list) {
    EXPECT_TRUE(full.insert(name).second) << name;
    EXPECT_TRUE(abbreviations.insert(abbreviation).second) << abbreviation;
    EXPECT_EQ(code_points(abbreviation), 4) << abbreviation;
    // Digits count up per three-character prefix in drawing order.
    const std::string prefix = abbreviation.substr(0, abbreviation.size() - 1);
    // The first abbreviation with a given prefix ends in '1', the next in '2' and so on. With one
    // digit a prefix can serve nine names, and the four-character check above relies on that.
    EXPECT_EQ(abbreviation.back(), '1' + next_digit[prefix]++) << abbreviation;
    const auto blank = name.find(' ');
    EXPECT_EQ(prefix, first_chars(name.substr(0, blank), 1) + first_chars(name.substr(blank + 1), 2)) << name;
  }
}

// ---- the whole generation (golden values of an independent re-derivation) ------------------

std::string sha256(const std::string& text) {
  // SHA-256 gives 32 bytes, written here as 64 lowercase hex digits. The bytes are unsigned so
  // that "%02x" prints two digits for values from 0x80 on, and buf has room for these two and the
  // terminating zero.
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

TEST(SampleS7Slow, GenerationMatchesTheReferenceFigures) {
  const Result& built = build();
  // build() returns a reference to one stored result, so the long search runs once and later calls
  // in the same process reuse it.
  EXPECT_EQ(&built, &build()) << "the generation is kept";
  // The figures fix the course of the search, not just its outcome. One random draw more, another
  // order of blocks or a different cost weight is enough to change them, even if the resulting
  // timetable is still valid.
  EXPECT_EQ(built.initial_cost, 1754);
  EXPECT_EQ(built.figures.repair_steps, 15773);
  EXPECT_EQ(built.figures.repair_coolings, 3594);
  EXPECT_EQ(built.figures.gaps_after_repair, 4836);
  EXPECT_EQ(built.figures.gaps_after_tidy, 474);

  const core::SchoolData& s = built.school;
  ASSERT_EQ(s.teachers.size(), 121u);
  std::map<std::int64_t, int> limits;
  std::int64_t contract = 0;
  std::string teachers;
  for (const auto& t : s.teachers) {
    ++limits[*t->max_periods_day];
    contract += *t->contract_hours;
    teachers += t->id + "|" + std::to_string(*t->max_periods_day) + "|" + std::to_string(*t->contract_hours) + "\n";
  }
  EXPECT_EQ(limits, (std::map<std::int64_t, int>{{4, 2}, {5, 1}, {6, 39}, {7, 79}}));
  // The 2432 weekly periods of the sections plus 48 that are taught by second teachers of split
  // lessons.
  EXPECT_EQ(contract, 2480);
  EXPECT_EQ(sha256(teachers), "ebcbd24325bb55c66c1a0bd29d4ebd5d84bcfb047fe4383016c28ab6460a05b5");

  int three_days = 0, two_days = 0;
  // An hourly teacher works either three days or two. The 3 and 17 found here make 20 hourly
  // teachers.
  for (const auto& days : built.plan.days)
    if (days) ++(days->size() == 3 ? three_days : two_days);
  EXPECT_EQ(three_days, 3);
  EXPECT_EQ(two_days, 17);
  // Teacher ids count from 1 and list positions from 0, so position 39 becomes DOC_040.
  EXPECT_EQ(built.plan.teachers[39], "fisica_2");  // DOC_040
  EXPECT_EQ(built.plan.days[39], (std::vector<int>{0, 2, 4}));

  std::string availability_text;
  int teacher_rows = 0, whole_days = 0;
  for (const auto& a : s.availability) {
    if (a->entity_type != core::EntityType::TEACHER) continue;
    ++teacher_rows;
    whole_days += a->period_id == "*";
    availability_text += a->entity_id + "|" + a->day + "|" + a->period_id + "|" + a->reason + "\n";
  }
  EXPECT_EQ(s.availability.size(), 1190u);
  EXPECT_EQ(teacher_rows, 1186);
  // Three teachers with 2 days off and 17 with 3 account for 6 + 51 = 57 whole days. The remaining
  // "*" row comes from a day outside those days off.
  EXPECT_EQ(whole_days, 58);
  EXPECT_EQ(sha256(availability_text), "43a7b73fcc2b2343478d74ab92359442d7f518ef0c1a52b9f3ddb03855eb9348");

  std::string plan;
  // One line per lesson in school order. substr(4) drops the "MAT_" prefix, and an absent room or
  // second teacher becomes an empty field, so the separators keep the columns apart. The hash thus
  // reacts to a changed value as well as to a changed order.
  for (const auto& l : s.lessons)
    plan += l->id + "|" + l->section_id + "|" + l->subject_id.substr(4) + "|" + std::to_string(l->weekly_periods) +
            "|" + std::to_string(l->block_length) + "|" + l->room_id.value_or("") + "|" + l->teacher_id + "|" +
            l->aux_teacher_id.value_or("") + "\n";
  EXPECT_EQ(sha256(plan), "456b46cd04b254e4596ed5a5c3592dd4617939365438308dbead41d6b9d9a013");
  const auto& last = *s.lessons.back();
  EXPECT_EQ(last.id, "LEC_0734");
  EXPECT_EQ(last.section_id, "MG6.B");
  EXPECT_EQ(last.subject_id, "MAT_KIC");
  EXPECT_EQ(last.teacher_id, "DOC_107");

  std::string cells;
  for (const auto& [lesson, list] : built.cells) {
    cells += lesson + ":";
    // Puts a comma before each cell but the first, for example "tue.P3,thu.P1".
    for (std::size_t i = 0; i < list.size(); ++i) cells += (i ? "," : "") + list[i].first + "." + list[i].second;
    cells += "\n";
  }
  EXPECT_EQ(sha256(cells), "9c0b726279e338a74c1f37826327da76e79ffd9c197a7dd4c397f956f61704db");
  EXPECT_EQ(built.cells.at("LEC_0001"),
            (std::vector<core::sample_data::Cell>{
                {"tue", "P3"}, {"thu", "P1"}, {"thu", "P4"}, {"thu", "P6"}, {"fri", "P3"}, {"fri", "P4"}}));
}

TEST(SampleS7Slow, AssemblesTheSchool) {
  const core::SchoolData s = core::sample_data::s7();
  EXPECT_EQ(s.config.school_name, "Colegio Internacional Vivaz Ivivu");
  EXPECT_EQ(s.config.school_days, (std::vector<std::string>{"mon", "tue", "wed", "thu", "fri"}));
  EXPECT_EQ(s.meta.seed, 20261013);
  EXPECT_TRUE(s.meta.seed_locked);
  EXPECT_EQ(s.meta.global_max_gaps_day, 1);
  EXPECT_EQ(s.meta.global_max_consecutive_gaps, 1);
  EXPECT_EQ(s.meta.global_max_section_gaps, 0);
  EXPECT_TRUE(s.placements.empty());

  // Twelve rows; each teaching period serves the levels whose day reaches it.
  struct Row { const char* id; const char* start; const char* end; bool is_break; std::vector<Level> applies; };
  // P7 and P8 exist for levels with at least eight periods a day, P9 for those with nine or more.
  // An empty list means that the period applies to all levels, as with P1 to P6, since the
  // shortest day has six.
  const std::vector<Level> p7{Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  const std::vector<Level> p9{Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  const Row rows_expected[] = {
      {"P1", "07:00", "07:40", false, {}},  {"P2", "07:40", "08:20", false, {}}, {"P3", "08:20", "09:00", false, {}},
      {"REC_1", "09:00", "09:20", true, {}}, {"P4", "09:20", "10:00", false, {}}, {"P5", "10:00", "10:40", false, {}},
      {"P6", "10:40", "11:20", false, {}},  {"REC_2", "11:20", "11:40", true, {}}, {"P7", "11:40", "12:20", false, p7},
      {"P8", "12:20", "13:00", false, p7},  {"P9", "13:00", "13:40", false, p9},
      {"P10", "13:40", "14:20", false, {Level::UPPER_SECONDARY}}};
  ASSERT_EQ(s.periods.size(), 12u);
  for (std::size_t i = 0; i < s.periods.size(); ++i) {
    const auto& p = *s.periods[i];
    const auto& e = rows_expected[i];
    EXPECT_EQ(p.id, e.id);
    // Recesses count in the order, so P4 is fifth and P10 twelfth. The search numbers teaching
    // periods without recesses, so the two must not be mixed.
    EXPECT_EQ(p.order, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(p.label, e.is_break ? std::string("Receso") : "Periodo " + p.id.substr(1));
    EXPECT_EQ(p.start_time, e.start);
    EXPECT_EQ(p.end_time, e.end);
    EXPECT_EQ(p.is_break, e.is_break);
    EXPECT_EQ(p.applies_to, e.applies) << p.id;
  }

  EXPECT_EQ(s.subjects.size(), 38u);
  EXPECT_EQ(s.subjects.front()->id, "MAT_DES");
  EXPECT_EQ(s.subjects.back()->id, "MAT_PRA");
  // Nine shared rooms come first, followed by one classroom for each of the 60 sections in section
  // order. Room 9 therefore belongs to K.A.
  ASSERT_EQ(s.rooms.size(), 69u);
  EXPECT_EQ(s.rooms[0]->id, "GIMNASIO");
  EXPECT_EQ(s.rooms[1]->simultaneous_groups, 3);
  EXPECT_EQ(s.rooms[9]->id, "AULA_KA");
  EXPECT_EQ(s.rooms.back()->id, "AULA_MG6B");
  EXPECT_EQ(*s.rooms.back(), (core::Room{.id = "AULA_MG6B", .name = "Aula MG6.B", .abbreviation = "MG6B",
                                          .room_type = core::RoomType::STANDARD, .capacity = 36}));
  ASSERT_EQ(s.sections.size(), 60u);
  const auto& prc = *s.sections[6];
  // The short name is copied from the value under test, so this comparison says nothing about it;
  // the checks that follow do. The other fields not named here must have their defaults.
  EXPECT_EQ(prc, (core::Section{.id = "PR.C", .level = Level::PREPRIMARY, .grade_name = "Preparatoria",
                                .section = "C", .homeroom_id = "AULA_PRC", .student_count = 25,
                                .homeroom_teacher_id = "DOC_007", .short_name = prc.short_name}));
  // The stored generation has no short names; s7() fills them into the copy it returns.
  EXPECT_TRUE(build().school.sections[6]->short_name.empty());
  std::set<std::string> short_names;
  for (const auto& sec : s.sections) EXPECT_TRUE(short_names.insert(sec->short_name).second) << sec->id;
  EXPECT_FALSE(short_names.count("")) << "every class gets its short name";
  EXPECT_FALSE(s.sections[32]->homeroom_teacher_id) << "B1.A has no homeroom teacher";
  EXPECT_EQ(s.sections[32]->student_count, 25);
  EXPECT_EQ(s.sections[59]->student_count, 32);

  ASSERT_EQ(s.lessons.size(), 734u);
  std::int64_t blocks = 0, doubles = 0, weekly = 0, splits = 0;
  for (const auto& l : s.lessons) {
    blocks += l->block_count();
    doubles += l->block_length == 2 ? l->block_count() : 0;
    weekly += l->weekly_periods;
    splits += l->is_split;
  }
  EXPECT_EQ(blocks, 2276);
  EXPECT_EQ(doubles, 156);
  EXPECT_EQ(weekly, 2432);
  EXPECT_EQ(splits, 24);
  EXPECT_EQ(*s.lessons[0], (core::Lesson{.id = "LEC_0001", .section_id = "K.A", .subject_id = "MAT_LEN",
                                         .teacher_id = "DOC_001", .weekly_periods = 6}));
  // 4.A: English with its second group in the computer lab, computing with its second group at home.
  const auto split = std::find_if(s.lessons.begin(), s.lessons.end(),
                                  [](const auto& l) { return l->section_id == "4.A" && l->is_split; });
  ASSERT_NE(split, s.lessons.end());
  EXPECT_EQ((*split)->group_1_label, "Grupo A");
  EXPECT_EQ((*split)->group_2_label, "Grupo B");
  EXPECT_EQ((*split)->aux_subject_id, "MAT_COM");
  EXPECT_EQ((*split)->aux_room_id, "LAB_COMP_2");
  // The lesson after the English one is its computing counterpart. Its second group stays at home,
  // and the own-room marker from the plan has been replaced by the real id AULA_4A.
  EXPECT_EQ((*(split + 1))->room_id, "LAB_COMP_2");
  EXPECT_EQ((*(split + 1))->aux_room_id, "AULA_4A");

  // School and level rows come before the teacher rows and mirror the closed slots of the tables.
  // Lower secondary has no row of its own, because its one closed slot, Monday P1, is covered by
  // the school row.
  const std::vector<std::array<std::string, 5>> first_rows{
      {"school", "*", "mon", "P1", "Acto cívico"},
      {"level", "preprimary", "fri", "P6", "Salida temprana"},
      {"level", "primary", "fri", "P8", "Salida temprana"},
      {"level", "upper_secondary", "wed", "P10", "Orientación de carrera"}};
  for (std::size_t i = 0; i < first_rows.size(); ++i) {
    const auto& a = *s.availability[i];
    EXPECT_EQ((std::array<std::string, 5>{std::string(core::to_text(a.entity_type)), a.entity_id, a.day,
                                          a.period_id, a.reason}),
              first_rows[i]);
  }
  for (std::size_t i = first_rows.size(); i < s.availability.size(); ++i)
    EXPECT_EQ(s.availability[i]->reason, s.availability[i]->period_id == "*" ? "No labora este día" : "No disponible");

  // Fresh copies: the language is not used, and changing one copy leaves the next one alone.
  core::SchoolData changed = core::sample_data::s7("en");
  EXPECT_EQ(changed.lessons.size(), s.lessons.size());
  EXPECT_EQ(changed.teachers.front()->name, s.teachers.front()->name);
  // The lists hold pointers, so copying the lists alone would share the lessons between callers.
  // Different addresses show that the lessons themselves are copied.
  EXPECT_NE(changed.lessons.front().get(), s.lessons.front().get());
  changed.meta.global_max_section_gaps = 3;
  changed.lessons.pop_back();
  EXPECT_EQ(core::sample_data::s7().meta.global_max_section_gaps, 0);
  EXPECT_EQ(core::sample_data::s7().lessons.size(), 734u);
}

TEST(SampleS7Slow, ReferencePlacementsAreClashFreeAndInsideAvailability) {
  // An independent check of the reference timetable: every block placed once, no section, teacher or
  // room over-booked, nothing on a closed or blocked slot, no teacher above its daily maximum.
  const core::SchoolData s = core::sample_data::s7();
  const auto placements = core::sample_data::s7_reference_placements(s);
  ASSERT_EQ(placements.size(), 2276u);

  // Lookup tables by id. The pointers refer to objects owned by s, which stays unchanged to the
  // end of the test.
  std::map<std::string, const core::Lesson*> lessons;
  for (const auto& l : s.lessons) lessons[l->id] = l.get();
  std::map<std::string, const core::Teacher*> teachers;
  for (const auto& t : s.teachers) teachers[t->id] = t.get();
  std::map<std::string, std::int64_t> groups;
  for (const auto& r : s.rooms) groups[r->id] = r->simultaneous_groups;
  std::map<std::string, Level> level;
  for (const auto& sec : s.sections) level[sec->id] = sec->level;
  std::vector<std::string> teaching;  // period ids in day order, recesses left out
  for (const auto& p : s.periods)
    if (!p->is_break) teaching.push_back(p->id);
  // An id that is not a teaching period, such as a recess, yields teaching.size(), which the range
  // check in the loop below then rejects.
  auto position = [&](const std::string& id) {
    return static_cast<int>(std::find(teaching.begin(), teaching.end(), id) - teaching.begin());
  };
  auto blocked = [&](core::EntityType type, const std::string& entity, const std::string& day,
                     const std::string& period) {
    for (const auto& a : s.availability)
      if (a->entity_type == type && (a->entity_id == entity || a->entity_id == "*") &&
          (a->day == day || a->day == "*") && (a->period_id == period || a->period_id == "*"))
        return true;
    return false;
  };

  std::map<std::string, int> placed;
  std::map<std::tuple<std::string, std::string, std::string>, int> section_use, teacher_use, room_use;
  std::map<std::pair<std::string, std::string>, int> teacher_day;
  for (const auto& p : placements) {
    // A block id is the lesson id, a '#' and a suffix, so the part before '#' leads back to the
    // lesson.
    const std::string lesson_id = p->block_id.substr(0, p->block_id.find('#'));
    const core::Lesson& l = *lessons.at(lesson_id);
    ++placed[lesson_id];
    std::vector<std::string> rooms{p->room_id};
    std::vector<std::string> who{l.teacher_id};
    if (l.is_split) {
      rooms.push_back(*p->aux_room_id);
      who.push_back(*l.aux_teacher_id);
    }
    const int first = position(p->period_id);
    if (l.block_length == 2) {
      // Index 2 is P3 and index 5 is P6, the last periods before the two recesses. A double
      // starting there would be interrupted.
      EXPECT_TRUE(first != 2 && first != 5) << p->block_id << " runs across a recess";
    }
    for (int k = first; k < first + l.block_length; ++k) {
      ASSERT_LT(k, static_cast<int>(teaching.size()));
      const std::string& period = teaching[k];
      const Level lv = level.at(l.section_id);
      const auto row = std::find_if(s.periods.begin(), s.periods.end(), [&](const auto& r) { return r->id == period; });
      EXPECT_TRUE((*row)->applies_to_level(lv)) << p->block_id << " after its level's day";
      EXPECT_FALSE(blocked(core::EntityType::SCHOOL, "*", p->day, period)) << p->block_id;
      EXPECT_FALSE(blocked(core::EntityType::LEVEL, std::string(core::to_text(lv)), p->day, period)) << p->block_id;
      // A new key starts at 0, so the first use gives 1 and a second block of the section in the
      // same slot gives 2 and fails. Rooms are compared with their number of groups instead, as
      // some take several at once.
      EXPECT_EQ(++section_use[std::make_tuple(l.section_id, p->day, period)], 1) << l.section_id << " double-booked";
      for (const auto& room : rooms) {
        EXPECT_LE(++room_use[std::make_tuple(room, p->day, period)], groups.at(room)) << room << " over-booked";
      }
      for (const auto& t : who) {
        EXPECT_EQ(++teacher_use[std::make_tuple(t, p->day, period)], 1) << t << " double-booked";
        EXPECT_FALSE(blocked(core::EntityType::TEACHER, t, p->day, period)) << t << " blocked at " << p->day << period;
        // Counts periods, not blocks, and includes the second teacher of a split lesson. Both the
        // daily maximum and the contract hours are compared with these counts.
        ++teacher_day[{t, p->day}];
      }
    }
  }
  // A lesson without placements reads as 0 here and fails, so missing blocks are noticed as well
  // as surplus ones.
  for (const auto& l : s.lessons) EXPECT_EQ(placed[l->id], l->block_count()) << l->id;
  std::map<std::string, std::int64_t> load;
  for (const auto& [key, n] : teacher_day) {
    EXPECT_LE(n, *teachers.at(key.first)->max_periods_day) << key.first << " on " << key.second;
    load[key.first] += n;
  }
  for (const auto& t : s.teachers) EXPECT_EQ(load[t->id], t->contract_hours) << t->id;
}

}  // namespace sample_s7_test
