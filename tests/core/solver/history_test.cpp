/*
 * Checks the undo and redo lists of History and the inversion of Action without any schedule state
 * behind them. Recording appends to the done list and empties the undone list, while pop_undo and
 * pop_redo move the last entry of one list to the end of the other and return it. push_back
 * reverses such a move when the caller could not carry the action out. The last test works on
 * Action alone and compares each inverse with one written out by hand.
 */
#include "core/solver/history.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core::history {
namespace history_test {

Action move(const std::string& block, const std::string& from, const std::string& to) {
  return {std::string(MOVE), {{block, Snapshot{"mon", from}, Snapshot{"mon", to}}}};
}

TEST(History, KeepsTheNewestActionsUpToItsLimit) {
  History h;
  // Each action has its own pair of periods, so the front entry tells which one was dropped: with
  // 101 records the one from P0 goes and P1 to P2 becomes the oldest.
  for (int i = 0; i < 101; ++i) h.record(move("L#1", "P" + std::to_string(i), "P" + std::to_string(i + 1)));
  EXPECT_EQ(h.size(), 100u);
  EXPECT_EQ(h.done().front(), move("L#1", "P1", "P2"));  // the first one is gone

  for (int i = 0; i < 3; ++i) h.pop_undo();
  EXPECT_EQ(h.undone().size(), 3u);
  // Three undos leave 97 of the 100 entries; recording adds one, giving 98, and discards the three
  // that could have been redone.
  h.record(move("L#2", "P1", "P2"));
  EXPECT_EQ(h.size(), 98u);
  EXPECT_FALSE(h.can_redo());
}

TEST(History, UndoAndRedoRestoreBothListsExactly) {
  History h;
  const Action a = move("A#1", "P1", "P2"), b = move("B#1", "P1", "P3"), c = move("C#1", "P2", "P3");
  h.record(a);
  h.record(b);
  h.record(c);
  const auto done = h.done();
  EXPECT_EQ(h.pop_undo(), c);
  EXPECT_EQ(h.pop_undo(), b);
  // The entry undone last stands last, so pop_redo takes from the back and returns b before c.
  EXPECT_EQ(h.undone(), (std::vector<Action>{c, b}));
  EXPECT_EQ(h.pop_redo(), b);
  EXPECT_EQ(h.pop_redo(), c);
  EXPECT_EQ(h.done(), done);
  EXPECT_FALSE(h.can_redo());

  h.pop_undo();
  h.clear();
  EXPECT_FALSE(h.can_undo());
  EXPECT_FALSE(h.can_redo());
}

// A block moved there, back and there again gives equal actions; a failed undo or redo must put
// back the very entry it moved, or the redo order would change.
TEST(History, PushBackReturnsTheEntryJustMovedAmongEqualOnes) {
  const Action there = move("A#1", "P1", "P2");
  const Action other = move("B#1", "P1", "P3");

  History h;
  h.record(there);
  h.record(other);
  h.record(there);
  h.pop_undo();
  h.pop_undo();
  const Action failed = h.pop_undo();  // redo list: there, other, there
  h.push_back(failed, true);
  EXPECT_EQ(h.done(), (std::vector<Action>{there}));
  EXPECT_EQ(h.undone(), (std::vector<Action>{there, other}));
  EXPECT_EQ(h.pop_redo(), other);  // the next redo is still the one undone last

  History r;
  r.record(there);
  r.record(other);
  r.record(there);
  r.pop_undo();
  r.pop_undo();
  r.pop_undo();
  r.pop_redo();
  r.pop_redo();
  const Action redo_failed = r.pop_redo();  // undo list: there, other, there
  r.push_back(redo_failed, false);
  EXPECT_EQ(r.done(), (std::vector<Action>{there, other}));
  EXPECT_EQ(r.undone(), (std::vector<Action>{there}));
}

TEST(History, RefusesWhatItCannotDoAndChangesNothing) {
  History h;
  EXPECT_THROW(h.pop_undo(), std::logic_error);
  EXPECT_THROW(h.pop_redo(), std::logic_error);
  h.record(move("A#1", "P1", "P2"));
  h.pop_undo();
  // The redo list holds only the A#1 action, so an entry that was never moved there is refused and
  // both lists keep their sizes.
  EXPECT_THROW(h.push_back(move("Z#1", "P1", "P2"), true), std::logic_error);
  EXPECT_EQ(h.undone().size(), 1u);
  EXPECT_EQ(h.size(), 0u);
  EXPECT_THROW(History(0), std::invalid_argument);
}

TEST(Action, InverseReversesChangesAndSwapsBeforeAndAfter) {
  const Snapshot p1{"mon", "P1"}, p2{"tue", "P2", true, Origin::SOLVER};
  struct Case {
    Action action;
    Action inverse;
  };
  const Case cases[] = {
      {{std::string(PLACE), {{"A#1", std::nullopt, p1}}}, {std::string(PLACE), {{"A#1", p1, std::nullopt}}}},
      {{std::string(SWAP), {{"A#1", p1, p2}, {"B#1", p2, p1}}}, {std::string(SWAP), {{"B#1", p1, p2}, {"A#1", p2, p1}}}},
      {{std::string(PIN), {{"A#1", p1, Snapshot{"mon", "P1", true}}}},
       {std::string(PIN), {{"A#1", Snapshot{"mon", "P1", true}, p1}}}},
      {{std::string(UNASSIGN), {}}, {std::string(UNASSIGN), {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.action.inverse(), c.inverse) << c.action.kind;
    EXPECT_EQ(c.action.inverse().inverse(), c.action) << c.action.kind;
  }
  // The ids come in the order of the changes, not of the inverse.
  EXPECT_EQ(cases[1].action.block_ids(), (std::vector<std::string>{"A#1", "B#1"}));
  EXPECT_TRUE(cases[3].action.block_ids().empty());
}

}  // namespace history_test
}  // namespace core::history
