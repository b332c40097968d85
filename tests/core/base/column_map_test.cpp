/*
 * Checks a string-keyed map that keeps insertion order and shares its entries between copies until
 * one of them changes. Most tests start from the same three-entry map and compare against a
 * freshly built one, so a change leaking through shared entries shows up as an inequality. The
 * later tests cover the ways sharing ends: by writing, by assignment, by moving, and by dropping
 * copies on several threads.
 */
#include "core/base/column_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace column_map_test {

using core::ColumnKey;
using core::ColumnMap;

ColumnMap<std::string> sample() {
  ColumnMap<std::string> map;
  map.insert("id", "L1");
  map.insert("notes", std::string(40, 'x'));  // longer than any short-string buffer
  map.insert("section", "1A");
  return map;
}

TEST(ColumnMap, KeepsInsertionOrderAndLooksUpByText) {
  ColumnMap<std::string> map = sample();
  EXPECT_FALSE(map.insert("id", "other"));  // an existing key is left alone
  EXPECT_TRUE(map.insert_or_assign("room", "R1"));
  EXPECT_FALSE(map.insert_or_assign("id", "L2"));
  // Indexing a missing key adds it at the back with an empty value, which the key list and the
  // size check below rely on.
  map["extra"];
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "notes", "section", "room", "extra"}));
  EXPECT_EQ(map.at("id"), "L2");
  EXPECT_EQ(map.find("extra")->size(), 0u);
  EXPECT_EQ(map.find("missing"), nullptr);
  EXPECT_THROW(static_cast<void>(map.at("missing")), std::out_of_range);
  EXPECT_TRUE(map.erase("notes"));
  EXPECT_FALSE(map.erase("notes"));
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "section", "room", "extra"}));
  EXPECT_EQ(map.at("room"), "R1");
}

TEST(ColumnMap, GrowsPastItsFirstRoomWithoutLosingEntries) {
  ColumnMap<std::string> map;
  // Lengths run from 0 to 39, so k0 maps to an empty string and a value that moved to the wrong
  // key would differ in length.
  for (int i = 0; i < 40; ++i) map.insert(ColumnKey("k" + std::to_string(i)), std::string(i, 'v'));
  ASSERT_EQ(map.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(map.at("k" + std::to_string(i)), std::string(i, 'v'));
}

TEST(ColumnMap, CopiesShareUntilEitherSideChanges) {
  const ColumnMap<std::string> original = sample();
  // Every way of changing a copy leaves the original as it was, and the copy stops sharing.
  const std::vector<void (*)(ColumnMap<std::string>&)> changes = {
      [](ColumnMap<std::string>& m) { *m.find("id") = "changed"; },
      [](ColumnMap<std::string>& m) { m.at("notes") = "changed"; },
      [](ColumnMap<std::string>& m) { m["section"] = "changed"; },
      [](ColumnMap<std::string>& m) { m.insert_or_assign("id", "changed"); },
      [](ColumnMap<std::string>& m) { m.insert("new", "added"); },
      [](ColumnMap<std::string>& m) { m.erase("section"); },
      [](ColumnMap<std::string>& m) {
        // Iterating a non-const map hands out writable values, so the loop itself has to end the
        // sharing before the first write.
        for (auto& [key, value] : m) value += "!";
      },
      [](ColumnMap<std::string>& m) { m.clear(); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    ColumnMap<std::string> copy = original;
    EXPECT_TRUE(copy.shares_with(original)) << i;
    EXPECT_EQ(copy, original);
    changes[i](copy);
    EXPECT_FALSE(copy.shares_with(original)) << i;
    EXPECT_NE(copy, original) << i;
    // Compared with a new sample, since a copy that still shared would change together with the
    // original and hide the damage.
    EXPECT_EQ(original, sample()) << i;
  }
}

TEST(ColumnMap, ReadingThroughAConstCopyDoesNotUnshare) {
  const ColumnMap<std::string> original = sample();
  const ColumnMap<std::string> copy = original;
  std::string seen;
  for (const auto& [key, value] : copy) seen += key.str() + "=" + value.substr(0, 2) + ";";
  EXPECT_EQ(seen, "id=L1;notes=xx;section=1A;");
  // Equal pointers mean one stored entry; lookups here are const, while a non-const find ends
  // sharing, as the test above requires.
  EXPECT_EQ(copy.find("section"), original.find("section"));  // the very same entry
  EXPECT_TRUE(copy.shares_with(original));
}

TEST(ColumnMap, MovedFromMapIsEmptyAndAssignmentsReleaseWhatTheyReplace) {
  ColumnMap<std::string> a = sample();
  ColumnMap<std::string> b = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
  EXPECT_EQ(b, sample());
  ColumnMap<std::string> c;
  c = b;
  // Going through a reference makes the self-assignment reach the operator without a compiler
  // warning about it.
  const ColumnMap<std::string>& same = c;
  c = same;  // self-assignment keeps the entries
  EXPECT_EQ(c, sample());
  c = std::move(b);
  EXPECT_EQ(c, sample());
  a.insert("only", "this");
  EXPECT_EQ(a.keys(), std::vector<std::string>{"only"});
}

TEST(ColumnMap, CopiesMadeAndDroppedOnSeveralThreadsLeaveTheOriginalIntact) {
  const ColumnMap<std::string> original = sample();
  std::vector<std::thread> threads;
  // Each thread writes to 667 of its 2000 copies (i = 0, 3, ..., 1998) and drops the others while
  // they still share. The lambdas hold the original by reference, so the joins must come before it
  // goes out of scope.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&original] {
      for (int i = 0; i < 2000; ++i) {
        ColumnMap<std::string> copy = original;
        if (i % 3 == 0) copy["notes"] = "mine";
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(original, sample());
}

}  // namespace column_map_test
