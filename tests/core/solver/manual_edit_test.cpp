#include "core/solver/manual_edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/samples/sample_data.hpp"
#include "tests/core/timetable_fixture.hpp"

namespace manual_edit_test {

using namespace core;
using namespace fixtures;
using constraints::ScheduleState;
using constraints::Violation;
using history::Action;
using history::Change;
using history::Snapshot;
using manual_edit::Target;
using problem::ResourceKind;
namespace me = core::manual_edit;

// Everything a state holds that place and remove change: the assignment, pins, score tracker,
// occupancy masks, who-tables, room counts and the domain of every block. The blocks listed in a
// room at a slot are compared as a set: a block placed again stands last there, by design.
struct Picture {
  std::vector<int> assign;
  int unplaced;
  std::set<int> pinned;
  scoring::ScoreTracker score;
  double quality;
  std::vector<SlotMask> masks;
  std::vector<int> cells;
  std::vector<std::vector<int>> rooms;
  bool operator==(const Picture& o) const {
    return assign == o.assign && unplaced == o.unplaced && pinned == o.pinned && score == o.score &&
           quality == o.quality && masks == o.masks && cells == o.cells && rooms == o.rooms;
  }
};

Picture picture(const ScheduleState& s) {
  const auto& p = s.problem();
  Picture out{s.assign(), s.unplaced(), s.pinned, s.score(), s.score().quality(), {}, {}, {}};
  const int days = static_cast<int>(p.days.size());
  for (int d = 0; d < days; ++d) out.masks.push_back(s.day_mask(d));
  for (std::size_t sec = 0; sec < p.section_ids.size(); ++sec) {
    out.masks.push_back(s.sec_occ(static_cast<int>(sec)));
    for (int slot = 0; slot < p.slot_count(); ++slot) out.cells.push_back(s.sec_who(static_cast<int>(sec), slot));
  }
  for (std::size_t t = 0; t < p.teacher_ids.size(); ++t) {
    const int ti = static_cast<int>(t);
    out.masks.insert(out.masks.end(), {s.t_occ(ti), s.t_full1(ti), s.t_full2(ti)});
    for (int d = 0; d < days; ++d) out.cells.push_back(static_cast<int>(s.t_day(ti, d)));
    for (int slot = 0; slot < p.slot_count(); ++slot) out.cells.push_back(s.t_who(ti, slot));
  }
  for (std::size_t r = 0; r < p.room_ids.size(); ++r) {
    const int ri = static_cast<int>(r);
    out.masks.insert(out.masks.end(), {s.room_full1(ri), s.room_full2(ri)});
    for (int slot = 0; slot < p.slot_count(); ++slot) {
      out.cells.push_back(s.room_count(ri, slot));
      auto who = s.room_who(ri, slot);
      std::sort(who.begin(), who.end());
      out.rooms.push_back(std::move(who));
    }
  }
  for (std::size_t b = 0; b < p.blocks.size(); ++b) out.masks.push_back(s.domain(static_cast<int>(b)));
  return out;
}

std::vector<std::string> kinds(const me::Targets& targets) {
  std::vector<std::string> out;
  for (const auto& [key, t] : targets) out.push_back(t.kind);
  return out;
}

const Target& at(const me::Targets& targets, const std::string& day, const std::string& period) {
  const Target* t = me::find_target(targets, day, period);
  if (!t) throw std::out_of_range(day + " " + period);
  return *t;
}

// A position source over a state, as the project gives one: origins kept beside the state.
struct Positions {
  const ScheduleState& state;
  std::map<std::string, Origin> origin{};
  me::SnapshotOf source() const {
    return [this](const std::string& id) -> std::optional<Snapshot> {
      const auto& p = state.problem();
      const int b = p.index_of.at(id);
      if (state.assign(b) < 0) return std::nullopt;
      const auto [day, period] = p.day_period(state.assign(b));
      const auto found = origin.find(id);
      return Snapshot{day, period, state.pinned.count(b) > 0, found == origin.end() ? Origin::SOLVER : found->second};
    };
  }
};

Snapshot at_slot(std::string day, std::string period, bool pinned = false, Origin origin = Origin::MANUAL) {
  return Snapshot{std::move(day), std::move(period), pinned, origin};
}

// ---- drop targets ----------------------------------------------------------------------------------

TEST(DropTargets, EveryBlockOfASampleSchoolLeavesTheStateAsItWas) {
  SchoolData data = sample_data::s2("en");
  data.placements = sample_data::s2_reference_placements(data, "en");
  // Leave every seventh block on the shelf and pin a few, so that every kind of slot turns up.
  for (std::size_t i = 0; i < data.placements.size(); i += 7) data.placements[i] = nullptr;
  std::erase(data.placements, nullptr);
  for (std::size_t i = 0; i < data.placements.size(); i += 11)
    data.placements[i] = modified(data.placements[i], [](Placement& p) { p.pinned = true; });
  auto loaded = constraints::load_state(data);
  ScheduleState& state = loaded.state;
  const auto& p = state.problem();
  ASSERT_GT(state.unplaced(), 0);
  ASSERT_FALSE(state.pinned.empty());

  const Picture before = picture(state);
  std::map<std::string, int> seen;
  for (const auto& block : p.blocks) {
    for (ResourceKind scope : {ResourceKind::SECTION, ResourceKind::TEACHER, ResourceKind::ROOM}) {
      const auto targets = me::targets(state, block.id, scope);
      ASSERT_EQ(targets.size(), static_cast<std::size_t>(p.slot_count()));
      for (int s = 0; s < p.slot_count(); ++s) {
        const auto& [key, t] = targets[static_cast<std::size_t>(s)];
        ASSERT_EQ(key, p.day_period(s));
        ++seen[t.kind];
        EXPECT_EQ(t.kind == me::BLOCKED, t.violation.has_value()) << block.id << " " << s;
        EXPECT_EQ(t.kind == me::SWAP_TARGET || t.kind == me::REPLACE_TARGET, t.other.has_value());
        EXPECT_EQ(t.kind == me::ORIGIN, state.assign(block.index) == s);
      }
      ASSERT_TRUE(picture(state) == before) << block.id;
    }
  }
  for (auto kind : {me::ORIGIN, me::VALID, me::SWAP_TARGET, me::REPLACE_TARGET, me::BLOCKED})
    EXPECT_GT(seen[std::string(kind)], 0) << kind;
}

TEST(DropTargets, APinnedBlockIsBlockedEverywhereButItsSlot) {
  SchoolData d = two_days();
  add(d, lesson("M1", "A", "M", "T1", 1));
  World w(d);
  w.place("M1#1", "tue", "P2");
  w.state.pinned.insert(w.block("M1#1"));
  const Picture before = picture(w.state);
  const auto targets = me::targets(w.state, "M1#1", ResourceKind::SECTION);
  ASSERT_EQ(targets.size(), 14u);
  for (const auto& [key, t] : targets) {
    if (key == std::pair<std::string, std::string>{"tue", "P2"}) {
      EXPECT_EQ(t, Target{.kind = "origin"});
      continue;
    }
    ASSERT_EQ(t.kind, "blocked");
    EXPECT_EQ(t.violation, targets.front().second.violation);
  }
  const Violation& v = *targets.front().second.violation;
  EXPECT_EQ(v.rule_id, "HARD_09");
  EXPECT_EQ(v.resource, "A");
  EXPECT_EQ(v.slot, (std::pair<std::string, std::string>{"tue", "P2"}));
  EXPECT_EQ(v.message_key, "rule.HARD_09");
  EXPECT_FALSE(v.blocking_block.has_value());
  EXPECT_EQ(v.params.find("resource")->as_text(), "M1#1");
  EXPECT_EQ(v.params.find("block")->as_text(), "M1#1");
  EXPECT_TRUE(picture(w.state) == before);
}

TEST(DropTargets, FreeSlotsAreValidOrWorseByTheirReasonsAlone) {
  SchoolData d = two_days();
  // T1 teaches section A twice; the first block sits at mon P1.
  add(d, lesson("M1", "A", "M", "T1", 2));
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 1; });
  World w(d);
  w.place("M1#1", "mon", "P1");
  const double q = w.state.score().quality();
  const auto targets = me::targets(w.state, "M1#2", ResourceKind::SECTION);
  // No home slot: the block is on the shelf.
  const auto all = kinds(targets);
  EXPECT_EQ(std::count(all.begin(), all.end(), "origin"), 0);
  // Same day beside the first block: the group doubles up on Monday.
  EXPECT_EQ(at(targets, "mon", "P2").reasons, std::vector<std::string>{"same_day"});
  EXPECT_EQ(at(targets, "mon", "P2").kind, "worse");
  // Monday P3 after a free P2: one gap, within the limit, and the same day.
  EXPECT_EQ(at(targets, "mon", "P3").reasons, (std::vector<std::string>{"same_day", "teacher_gap"}));
  // Monday P5: three gaps (P2, P3, P4; the recess does not count), over the limit of one.
  EXPECT_EQ(at(targets, "mon", "P5").reasons, (std::vector<std::string>{"gap_conflict", "same_day"}));
  // Tuesday: nothing against it; the delta is measured, whatever its sign.
  const Target& tue = at(targets, "tue", "P1");
  EXPECT_EQ(tue.kind, "valid");
  w.place("M1#2", "tue", "P1");
  EXPECT_DOUBLE_EQ(tue.delta, w.state.score().quality() - q);
  w.state.remove(w.block("M1#2"));
  // The busy slot of the section holds a block of the same section that fits nowhere else: it
  // would be replaced. A break and a period of another level are blocked with the state's rule.
  EXPECT_EQ(at(targets, "mon", "P1").kind, "replace");
  EXPECT_EQ(at(targets, "mon", "P1").other, "M1#1");
  EXPECT_TRUE(at(targets, "mon", "P1").reasons.empty());
  EXPECT_EQ(at(targets, "mon", "R").violation->rule_id, "HARD_05");
  EXPECT_EQ(at(targets, "mon", "P6").violation->rule_id, "HARD_05");
}

// A gap of the section's day over the school's limit is told as the section's, not a teacher's: the
// two teachers of section A have one lesson each on Monday and no gap of their own.
TEST(DropTargets, ASectionsGapOverItsLimitIsNotBlamedOnATeacher) {
  SchoolData d = two_days();
  d.meta.global_max_section_gaps = 0;
  add(d, lesson("M1", "A", "M", "T1", 1));
  add(d, lesson("X1", "A", "X", "T2", 1));
  World w(d);
  w.place("M1#1", "mon", "P1");
  const auto targets = me::targets(w.state, "X1#1", ResourceKind::SECTION);
  EXPECT_EQ(at(targets, "mon", "P3").reasons, std::vector<std::string>{"section_gap_conflict"});
  EXPECT_EQ(at(targets, "mon", "P3").kind, "worse");
  EXPECT_TRUE(at(targets, "mon", "P2").reasons.empty());

  // A teacher's own gap over their limit keeps the teacher's reason.
  set_teacher(d, "T1", [](Teacher& t) { t.max_gaps_day = 0; });
  add(d, lesson("M2", "B", "M", "T1", 1));
  World v(d);
  v.place("M1#1", "mon", "P1");
  const auto theirs = me::targets(v.state, "M2#1", ResourceKind::SECTION);
  EXPECT_EQ(at(theirs, "mon", "P3").reasons, std::vector<std::string>{"gap_conflict"});
}

TEST(DropTargets, ExchangesAndReplacementsFollowTheScope) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1, 1));
  add(d, lesson("A2", "A", "M", "T2", 1, 1));
  add(d, lesson("B1", "B", "M", "T1", 1, 1));  // section B, teacher T1, homeroom R2
  add(d, lesson("B2", "B", "M", "T3", 1, 1));
  Lesson in_r1 = lesson("B3", "B", "M", "T3", 1, 1);
  in_r1.room_id = "R1";  // shares room R1 with section A's lessons
  add(d, in_r1);
  d.availability.push_back(closed(EntityType::TEACHER, "T2", "mon", "P3"));
  World w(d);
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  w.place("B1#1", "tue", "P1");
  w.place("B3#1", "tue", "P2");
  const Picture before = picture(w.state);

  auto section = me::targets(w.state, "A1#1", ResourceKind::SECTION);
  // A2 can take A1's slot: an exchange, measured over both groups.
  EXPECT_EQ(at(section, "mon", "P2").kind, "swap");
  EXPECT_EQ(at(section, "mon", "P2").other, "A2#1");
  // B1 holds T1 on tuesday P1 but belongs to another section: blocked by the teacher rule.
  EXPECT_EQ(at(section, "tue", "P1").kind, "blocked");
  EXPECT_EQ(at(section, "tue", "P1").violation->rule_id, "HARD_01");
  EXPECT_EQ(at(section, "tue", "P2").kind, "blocked");
  EXPECT_EQ(at(section, "tue", "P2").violation->rule_id, "HARD_02");

  // By teacher, B1 shares T1 and can take mon P1: an exchange across sections.
  auto teacher = me::targets(w.state, "A1#1", ResourceKind::TEACHER);
  EXPECT_EQ(at(teacher, "tue", "P1").kind, "swap");
  EXPECT_EQ(at(teacher, "tue", "P1").other, "B1#1");
  // By classroom, B3 shares room R1 with A1.
  auto room = me::targets(w.state, "A1#1", ResourceKind::ROOM);
  EXPECT_EQ(at(room, "tue", "P2").kind, "swap");
  EXPECT_EQ(at(room, "tue", "P2").other, "B3#1");
  EXPECT_EQ(at(room, "tue", "P1").kind, "blocked");

  // A2 cannot go back to mon P3 (T2 is away): from there A1 would replace it, not exchange.
  w.state.remove(w.block("A1#1"));
  w.state.remove(w.block("A2#1"));
  w.place("A1#1", "mon", "P3");
  w.place("A2#1", "mon", "P2");
  auto replace = me::targets(w.state, "A1#1", ResourceKind::SECTION);
  EXPECT_EQ(at(replace, "mon", "P2").kind, "replace");
  EXPECT_EQ(at(replace, "mon", "P2").other, "A2#1");
  EXPECT_TRUE(at(replace, "mon", "P2").reasons.empty());

  // A pinned block in the way is never exchanged: the first rule of the slot (room R1 full).
  w.state.pinned.insert(w.block("A2#1"));
  auto pinned = me::targets(w.state, "A1#1", ResourceKind::SECTION);
  EXPECT_EQ(at(pinned, "mon", "P2").kind, "blocked");
  EXPECT_EQ(at(pinned, "mon", "P2").violation->rule_id, "HARD_02");
  EXPECT_EQ(at(pinned, "mon", "P2").violation->blocking_block, "A2#1");
  w.state.pinned.clear();
  w.state.remove(w.block("A1#1"));
  w.state.remove(w.block("A2#1"));
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  EXPECT_TRUE(picture(w.state) == before);
}

TEST(DropTargets, UnknownBlockThrows) {
  World w(two_days());
  EXPECT_THROW(me::targets(w.state, "NOPE#1", ResourceKind::SECTION), std::out_of_range);
}

TEST(Restore, PutsBlocksAndPinsBackWhenAnErrorEscapes) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1));
  add(d, lesson("A2", "A", "M", "T2", 1));
  World w(d);
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  w.state.pinned.insert(w.block("A1#1"));
  const Picture before = picture(w.state);
  try {
    me::Restore restore(w.state);
    restore.track(w.block("A1#1"));
    restore.track(w.block("A2#1"));
    // Exchange the two blocks and unpin, then fail half-way.
    w.state.pinned.clear();
    w.state.remove(w.block("A1#1"));
    w.state.remove(w.block("A2#1"));
    w.place("A2#1", "mon", "P1");
    w.place("A1#1", "mon", "P2");
    throw std::runtime_error("evaluation failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(picture(w.state) == before);

  {
    me::Restore kept(w.state);
    kept.track(w.block("A2#1"));
    w.state.remove(w.block("A2#1"));
    kept.release();
  }
  EXPECT_EQ(w.state.assign(w.block("A2#1")), -1);
}

// ---- actions -----------------------------------------------------------------------------------------

TEST(DropAction, BuildsTheActionOfEachDroppableKind) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1));
  add(d, lesson("A2", "A", "M", "T2", 1));
  add(d, lesson("A3", "A", "M", "T3", 1));
  World w(d);
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  Positions pos{w.state};
  const auto source = pos.source();
  const me::Home home = me::SlotKey{"mon", "P1"};
  const Snapshot a1_before = at_slot("mon", "P1", false, Origin::SOLVER);
  const Snapshot a2_before = at_slot("mon", "P2", false, Origin::SOLVER);

  struct Case {
    const char* name;
    std::string block;
    Target target;
    me::Home home;
    std::optional<Action> expected;
  };
  const Case cases[] = {
      {"origin", "A1#1", Target{.kind = "origin"}, home, std::nullopt},
      {"blocked", "A1#1", Target{.kind = "blocked"}, home, std::nullopt},
      {"shelf on valid", "A3#1", Target{.kind = "valid"}, std::nullopt,
       Action{"place", {Change{"A3#1", std::nullopt, at_slot("tue", "P3")}}}},
      {"placed on worse", "A1#1", Target{.kind = "worse"}, home,
       Action{"move", {Change{"A1#1", a1_before, at_slot("tue", "P3")}}}},
      {"swap", "A1#1", Target{.kind = "swap", .other = "A2#1"}, home,
       Action{"swap", {Change{"A1#1", a1_before, at_slot("tue", "P3")},
                       Change{"A2#1", a2_before, at_slot("mon", "P1")}}}},
      {"swap from the shelf", "A3#1", Target{.kind = "swap", .other = "A2#1"}, std::nullopt,
       Action{"place", {Change{"A3#1", std::nullopt, at_slot("tue", "P3")}}}},
      {"shelf on replace", "A3#1", Target{.kind = "replace", .other = "A2#1"}, std::nullopt,
       Action{"replace", {Change{"A3#1", std::nullopt, at_slot("tue", "P3")},
                          Change{"A2#1", a2_before, std::nullopt}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(me::drop_action(c.block, "tue", "P3", c.target, source, c.home), c.expected) << c.name;
}

TEST(UnassignAndPin, BuildFromTheCurrentPosition) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1));
  add(d, lesson("A2", "A", "M", "T2", 1));
  add(d, lesson("A3", "A", "M", "T3", 1));
  World w(d);
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  w.state.pinned.insert(w.block("A2#1"));
  Positions pos{w.state, {{"A1#1", Origin::MANUAL}}};
  const auto source = pos.source();

  EXPECT_FALSE(me::unassign_action("A2#1", source));  // pinned
  EXPECT_FALSE(me::unassign_action("A3#1", source));  // on the shelf
  EXPECT_FALSE(me::pin_action("A3#1", source));
  const auto unassign = me::unassign_action("A1#1", source);
  EXPECT_EQ(unassign, (Action{"unassign", {Change{"A1#1", at_slot("mon", "P1"), std::nullopt}}}));

  const auto pin = me::pin_action("A1#1", source);
  EXPECT_EQ(pin, (Action{"pin", {Change{"A1#1", at_slot("mon", "P1"), at_slot("mon", "P1", true)}}}));
  const auto unpin = me::pin_action("A2#1", source);
  EXPECT_EQ(unpin, (Action{"unpin", {Change{"A2#1", at_slot("mon", "P2", true, Origin::SOLVER),
                                            at_slot("mon", "P2", false, Origin::SOLVER)}}}));

  EXPECT_TRUE(me::apply(w.state, *unpin).empty());
  EXPECT_EQ(w.state.assign(w.block("A2#1")), w.slot("mon", "P2"));
  EXPECT_FALSE(w.state.pinned.count(w.block("A2#1")));
  EXPECT_TRUE(me::apply(w.state, *pin).empty());
  EXPECT_TRUE(w.state.pinned.count(w.block("A1#1")));
  EXPECT_TRUE(me::apply(w.state, *unassign).empty());
  EXPECT_EQ(w.state.assign(w.block("A1#1")), -1);
  EXPECT_FALSE(w.state.pinned.count(w.block("A1#1")));
}

TEST(ApplyAction, CarriesOutSwapsReplacementsAndTheirInverses) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1));
  add(d, lesson("A2", "A", "M", "T2", 1));
  add(d, lesson("A3", "A", "M", "T3", 1));
  World w(d);
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  w.state.pinned.insert(w.block("A2#1"));
  const Picture start = picture(w.state);

  // An exchange needs no free slot: the action's own blocks never block one another.
  const Action swap{"swap", {Change{"A1#1", at_slot("mon", "P1"), at_slot("mon", "P2")},
                             Change{"A2#1", at_slot("mon", "P2", true), at_slot("mon", "P1")}}};
  EXPECT_TRUE(me::apply(w.state, swap).empty());
  EXPECT_EQ(w.state.assign(w.block("A1#1")), w.slot("mon", "P2"));
  EXPECT_EQ(w.state.assign(w.block("A2#1")), w.slot("mon", "P1"));
  EXPECT_TRUE(w.state.pinned.empty());  // the after snapshot is not pinned
  EXPECT_TRUE(me::apply(w.state, swap.inverse()).empty());
  EXPECT_TRUE(picture(w.state) == start);

  // A shelf block replaces A1, which leaves the timetable; the inverse puts A1 back first.
  const Action replace{"replace", {Change{"A3#1", std::nullopt, at_slot("mon", "P1")},
                                   Change{"A1#1", at_slot("mon", "P1"), std::nullopt}}};
  EXPECT_TRUE(me::apply(w.state, replace).empty());
  EXPECT_EQ(w.state.assign(w.block("A3#1")), w.slot("mon", "P1"));
  EXPECT_EQ(w.state.assign(w.block("A1#1")), -1);
  EXPECT_TRUE(me::apply(w.state, replace.inverse()).empty());
  EXPECT_TRUE(picture(w.state) == start);

  const Action place{"place", {Change{"A3#1", std::nullopt, at_slot("tue", "P1")}}};
  EXPECT_TRUE(me::apply(w.state, place).empty());
  EXPECT_TRUE(me::apply(w.state, place.inverse()).empty());
  EXPECT_TRUE(picture(w.state) == start);

  EXPECT_TRUE(me::apply(w.state, Action{"move", {}}).empty());
  EXPECT_TRUE(picture(w.state) == start);
}

TEST(ApplyAction, ARefusedActionChangesNothing) {
  SchoolData d = two_days();
  add(d, lesson("A1", "A", "M", "T1", 1));
  add(d, lesson("A2", "A", "M", "T2", 1));
  add(d, lesson("B1", "B", "M", "T2", 1));
  World w(d);
  w.place("A1#1", "mon", "P1");
  w.place("A2#1", "mon", "P2");
  w.place("B1#1", "tue", "P1");
  w.state.pinned.insert(w.block("A2#1"));
  const Picture start = picture(w.state);

  // The second change would put A2 where its teacher is busy with B1.
  const Action clash{"swap", {Change{"A1#1", at_slot("mon", "P1"), at_slot("mon", "P2")},
                              Change{"A2#1", at_slot("mon", "P2", true), at_slot("tue", "P1")}}};
  const auto refused = me::apply(w.state, clash);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused.front().rule_id, "HARD_01");
  EXPECT_EQ(refused.front().blocking_block, "B1#1");
  EXPECT_TRUE(picture(w.state) == start);

  // A day the week does not have: exactly one HARD_05 naming that slot.
  const Action nowhere{"move", {Change{"A1#1", at_slot("mon", "P1"), at_slot("sat", "P1")}}};
  const auto unknown = me::apply(w.state, nowhere);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].rule_id, "HARD_05");
  EXPECT_EQ(unknown[0].resource, "A1#1");
  EXPECT_EQ(unknown[0].slot, (std::pair<std::string, std::string>{"sat", "P1"}));
  EXPECT_EQ(unknown[0].message_key, "rule.HARD_05");
  EXPECT_TRUE(picture(w.state) == start);

  // A block the problem does not know fails before the state is touched.
  const Action stranger{"move", {Change{"A1#1", at_slot("mon", "P1"), at_slot("tue", "P2")},
                                 Change{"ZZ#1", std::nullopt, at_slot("tue", "P3")}}};
  EXPECT_THROW(me::apply(w.state, stranger), std::out_of_range);
  EXPECT_TRUE(picture(w.state) == start);

  // A malformed action naming one block twice makes the state throw half-way; the guard puts
  // everything back first.
  const Action twice{"move", {Change{"A1#1", at_slot("mon", "P1"), at_slot("tue", "P2")},
                              Change{"A1#1", at_slot("mon", "P1"), at_slot("tue", "P3")}}};
  EXPECT_THROW(me::apply(w.state, twice), constraints::StateMisuse);
  EXPECT_TRUE(picture(w.state) == start);
}

}  // namespace manual_edit_test
