/*
 * Checks ew::week, which takes school data, placements, a view and an entity id and gives a map
 * from day and start period to the cells that entity has there. One set of placements, mixing
 * split and unsplit lessons, is read through sections, rooms, teachers and subjects. A final case
 * starts a two-period block on the day's last row.
 */
#include "core/school/entity_week.hpp"

#include <gtest/gtest.h>

#include "tests/core/timetable_fixture.hpp"

namespace entity_week_test {

using namespace core;
using namespace fixtures;
namespace ew = core::entity_week;

// Pinned and MANUAL are set so the test can see both carried over into the cells.
Ref<Placement> at(std::string block, std::string day, std::string period, std::string room,
                  std::optional<std::string> aux = std::nullopt) {
  return make_ref(Placement{.block_id = std::move(block), .day = std::move(day), .period_id = std::move(period),
                            .room_id = std::move(room), .aux_room_id = std::move(aux), .pinned = true,
                            .origin = Origin::MANUAL});
}

TEST(EntityWeek, ShowsTheGroupsEachEntityHas) {
  SchoolData d = two_days();
  Lesson split = lesson("S", "A", "M", "T1", 2, 2);
  split.is_split = true;
  split.aux_teacher_id = "T2";
  add(d, split);
  Lesson bare = lesson("B", "B", "M", "T3", 1);
  bare.is_split = true;  // no second teacher, no second subject
  add(d, bare);
  add(d, lesson("L10", "B", "X", "T3", 1));
  add(d, lesson("L2", "B", "X", "T1", 1));
  // GONE#1 belongs to no lesson added above, and L2#1 stands before L10#1, so the order checked
  // for X below cannot come from this list.
  const std::vector<Ref<Placement>> placements = {
      at("S#1", "mon", "P1", "R1", "GYM"), at("B#1", "tue", "P1", "R2"),  at("L2#1", "mon", "P6", "R2"),
      at("L10#1", "mon", "P6", "R2"),      at("GONE#1", "mon", "P1", "R2"), at("B#1", "tue", "P9", "R2")};

  // The double S#1 covers P1 and P2 yet gives one entry, keyed by its start; both periods are
  // listed inside the cell.
  const auto section = ew::week(d, placements, ew::SECTIONS, "A");
  ASSERT_EQ(section.size(), 1u);
  const auto& cell = section.at({"mon", "P1"});
  ASSERT_EQ(cell.size(), 2u);
  EXPECT_EQ(cell[0].group, 1);
  EXPECT_EQ(cell[0].group_label, "G1");
  EXPECT_EQ(cell[1].group, 2);
  EXPECT_EQ(cell[1].group_label, "G2");
  EXPECT_EQ(cell[1].room_id, "GYM");
  EXPECT_EQ(cell[0].period_ids, (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(cell[0].duration(), 2);
  EXPECT_EQ(cell[0].count, 1);
  EXPECT_TRUE(cell[0].pinned);
  EXPECT_EQ(cell[0].origin, Origin::MANUAL);

  EXPECT_EQ(ew::week(d, placements, ew::ROOMS, "GYM").at({"mon", "P1"}).size(), 1u);
  const auto r2 = ew::week(d, placements, ew::ROOMS, "R2");
  EXPECT_EQ(r2.at({"tue", "P1"}).size(), 2u);  // no second room: both groups in the first
  const auto t2 = ew::week(d, placements, ew::TEACHERS, "T2");
  EXPECT_EQ(t2.at({"mon", "P1"}).at(0).group, 2);
  // B#1 is placed on P1 and on P9, but one cell comes back: the P9 placement yields none.
  EXPECT_EQ(ew::week(d, placements, ew::TEACHERS, "").size(), 1u);  // the bare second group
  // Without a second subject, group 2 stays under M as well.
  EXPECT_EQ(ew::week(d, placements, ew::SUBJECTS, "M").at({"tue", "P1"}).size(), 2u);
  const auto x = ew::week(d, placements, ew::SUBJECTS, "X").at({"mon", "P6"});
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].block_id, "L10#1");  // text order of block ids
  EXPECT_EQ(x[0].group, 0);
  EXPECT_EQ(x[0].group_label, "");
  // An unknown view gives an empty map, not an exception.
  EXPECT_TRUE(ew::week(d, placements, "lessons", "A").empty());
  EXPECT_TRUE(ew::week(d, placements, ew::TEACHERS, "T9").empty());

  // A double at the last row of the day keeps the one period there is.
  const auto last = ew::week(d, {at("S#1", "mon", "P6", "R1")}, ew::SECTIONS, "A").at({"mon", "P6"});
  EXPECT_EQ(last[0].period_ids, std::vector<std::string>{"P6"});
}

}  // namespace entity_week_test
