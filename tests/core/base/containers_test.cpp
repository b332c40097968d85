/*
 * Exercises the small containers and helpers: an insertion-ordered map, typed message parameters,
 * a 256-bit slot mask, a queue between threads, and log capture. The map tests get the most room,
 * because its lookup changes with size and each change of entries must leave both ways of lookup
 * in agreement. The mask tests place bits on either side of the 64-bit word edges, where shifts
 * and scans have to carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/base/errors.hpp"
#include "core/base/event_queue.hpp"
#include "core/base/logging.hpp"
#include "core/base/ordered_map.hpp"
#include "core/base/params.hpp"
#include "core/base/slot_mask.hpp"

namespace containers_test {

TEST(OrderedMap, KeepsInsertionOrderAndPositionOnReplace) {
  core::OrderedMap<std::string, int> m{{"b", 1}, {"a", 2}};
  m.insert_or_assign("c", 3);
  // Replacing a value keeps the key's place, so b stays in front of a and c.
  m.insert_or_assign("b", 10);
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(m.at("b"), 10);
  EXPECT_FALSE(m.insert("a", 5));
  EXPECT_EQ(m.at("a"), 2);
  EXPECT_TRUE(m.erase("b"));
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(m.at("c"), 3);  // index rebuilt after the erase
  m["d"] = 4;
  EXPECT_EQ(m.keys().back(), "d");
  EXPECT_THROW(m.at("zz"), std::out_of_range);
}

// Small maps look keys up along their entries and larger ones through an index: both must agree
// as a map grows past that size, has entries erased on either side of it, and is copied or cleared.
TEST(OrderedMap, LooksUpAlikeWhenSmallAndWhenLarge) {
  core::OrderedMap<std::string, int> m;
  std::vector<std::string> order;
  for (int i = 0; i < 100; ++i) {
    // 37 and 100 share no factor, so this yields each of key0 to key99 once in scattered order:
    // key0, key37, key74, key11. Insertion order therefore differs from sorted order.
    const std::string key = "key" + std::to_string((i * 37) % 100);
    ASSERT_TRUE(m.insert(key, i));
    order.push_back(key);
    // The refused insert must not store -1; the loop below would find it, as it checks every entry
    // so far.
    ASSERT_FALSE(m.insert(key, -1));
    for (int j = 0; j <= i; ++j) ASSERT_EQ(m.at(order[j]), j) << "after " << i + 1 << " entries";
    ASSERT_FALSE(m.contains("key" + std::to_string(100 + i)));
  }
  // Erasing from the front moves every later entry's place.
  for (int i = 0; i < 90; ++i) {
    ASSERT_TRUE(m.erase(order[i]));
    ASSERT_FALSE(m.erase(order[i]));
    ASSERT_FALSE(m.contains(order[i]));
    for (int j = i + 1; j < 100; ++j) ASSERT_EQ(m.at(order[j]), j);
  }
  EXPECT_EQ(m.keys(), std::vector<std::string>(order.begin() + 90, order.end()));
  // Grown again after shrinking, and a copy that changes on its own.
  for (int i = 0; i < 50; ++i) m.insert_or_assign(order[i], 1000 + i);
  core::OrderedMap<std::string, int> copy = m;
  copy.insert_or_assign(order[95], 7);
  copy["new"] = 8;
  EXPECT_EQ(m.at(order[95]), 95);
  EXPECT_EQ(copy.at(order[95]), 7);
  // order[10] was erased above and inserted again with 1000 + 10.
  EXPECT_EQ(copy.at(order[10]), 1010);
  EXPECT_EQ(copy.keys().back(), "new");
  EXPECT_FALSE(m.contains("new"));
  // Ten entries survived the erasures and fifty were put back.
  EXPECT_EQ(m.size(), 60u);
  EXPECT_FALSE(m == copy);
  m.clear();
  EXPECT_FALSE(m.contains(order[95]));
  m["x"] = 1;
  EXPECT_EQ(m.keys(), std::vector<std::string>{"x"});
  EXPECT_EQ(m.at("x"), 1);
}

// Keys of one hash must still be told apart once a map is indexed: through inserts past the
// reserved room, erasures, a key inserted again after its erasure, and a copy that changes.
struct OneHash {
  std::size_t operator()(int) const { return 7; }
};

TEST(OrderedMap, IndexTellsApartKeysOfOneHash) {
  core::OrderedMap<int, int, OneHash> m;
  m.reserve(10);
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(m.insert(i * 3, i));
  for (int i = 0; i < 80; ++i) {
    ASSERT_EQ(m.at(i * 3), i);
    // i * 3 + 1 is never a key yet has the same hash as all of them, so only comparing the keys
    // themselves can rule it out.
    ASSERT_FALSE(m.contains(i * 3 + 1));
  }
  ASSERT_TRUE(m.erase(0));
  // 120 is the key of i = 40, which is why the loop below skips that index.
  ASSERT_TRUE(m.erase(120));
  ASSERT_FALSE(m.erase(120));
  ASSERT_EQ(m.size(), 78u);
  for (int i = 1; i < 80; ++i) {
    if (i != 40) {
      ASSERT_EQ(m.at(i * 3), i);
    }
  }
  EXPECT_FALSE(m.contains(0));
  EXPECT_TRUE(m.insert(0, 100));
  // A key inserted after its erasure counts as new and goes to the back, not to its old first
  // place.
  EXPECT_EQ(m.keys().back(), 0);
  EXPECT_EQ(m.at(0), 100);
  core::OrderedMap<int, int, OneHash> copy = m;
  copy.insert_or_assign(3, -1);
  copy.insert(1000, 5);
  EXPECT_EQ(m.at(3), 1);
  EXPECT_EQ(copy.at(3), -1);
  EXPECT_EQ(copy.at(1000), 5);
  EXPECT_FALSE(m.contains(1000));
}

// A map of texts is looked up by a view or a literal as by a string, small or indexed, whether its
// room was reserved before the index was made or after.
TEST(OrderedMap, TextKeysAreFoundByViews) {
  // With 0 the room is first reserved when 41 entries are already in; with 100 it is there from
  // the start and grows again at that point.
  for (const std::size_t reserved : {0u, 100u}) {
    core::OrderedMap<std::string, int> m;
    m.reserve(reserved);
    std::vector<std::string> keys;
    for (int i = 0; i < 70; ++i) {
      keys.push_back("a key long enough to need memory " + std::to_string(i));
      m.insert_or_assign(keys.back(), i);
      if (i == 40) m.reserve(200);
      for (int j = 0; j <= i; ++j) {
        const std::string_view view = keys[j];
        // The same address must come back for a view and for a string, so both reach the one
        // stored value. The view is made anew in each round because push_back may move the strings
        // it points into.
        ASSERT_EQ(m.find(view), &m.at(keys[j])) << reserved << " " << i << " " << j;
        ASSERT_EQ(*m.find(view), j);
      }
      // Dropping the first letter leaves a text that differs from the key only at its start, so a
      // match on the tail alone would fail here.
      ASSERT_FALSE(m.contains(std::string_view(keys.back()).substr(1)));
    }
    EXPECT_TRUE(m.contains("a key long enough to need memory 69"));
    EXPECT_FALSE(m.contains("a key long enough to need memory 70"));
    EXPECT_TRUE(m.erase(std::string_view(keys[5])));
    EXPECT_FALSE(m.contains(keys[5]));
    EXPECT_EQ(m.at(keys[6]), 6);
  }
}

TEST(Params, ConstructionKeepsTypesAndOrder) {
  core::Params p{{"file", "x.xlsx"}, {"count", 3}, {"ratio", 0.5}, {"ok", true}, {"none", std::nullopt}};
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p.find("file")->is_text());  // a string literal never decays to bool
  EXPECT_EQ(p.find("count")->as_int(), 3);
  EXPECT_TRUE(p.find("ratio")->is_double());
  EXPECT_TRUE(p.find("ok")->as_bool());
  EXPECT_TRUE(p.find("none")->is_none());
  p.set("count", 4);
  // Setting an existing name replaces its value in place, so count remains the second entry.
  EXPECT_EQ(p.entries()[1].first, "count");
  EXPECT_EQ(p.find("count")->as_int(), 4);
  core::UserError e("error.workbook_locked", {{"file", "a.xlsx"}});
  EXPECT_STREQ(e.what(), "error.workbook_locked");
  EXPECT_EQ(e.params.find("file")->as_text(), "a.xlsx");
}

TEST(SlotMask, BitsAcrossWordBoundaries) {
  core::SlotMask m;
  for (int i : {0, 63, 64, 127, 128, 255}) m.set(i);
  EXPECT_EQ(m.count(), 6);
  EXPECT_EQ(m.first(), 0);
  std::vector<int> seen;
  m.for_each([&](int s) { seen.push_back(s); });
  EXPECT_EQ(seen, (std::vector<int>{0, 63, 64, 127, 128, 255}));
  std::vector<int> via_next;
  // next looks strictly after the given bit and returns -1 when none is left, which ends the loop.
  for (int s = m.first(); s >= 0; s = m.next(s)) via_next.push_back(s);
  EXPECT_EQ(via_next, seen);
  m.reset(0);
  EXPECT_EQ(m.first(), 63);
  EXPECT_EQ(m.next(255), -1);
}

TEST(SlotMask, ShiftsCarryAcrossWords) {
  struct Case { int bit, shift, expected; };
  // Negative shifts go right: 200 - 137 = 63 crosses two word edges. Bits pushed past either end
  // are dropped, so 255 + 1 and 3 - 4 leave an empty mask whose first is -1. A shift of 0 must
  // change nothing.
  const Case cases[] = {{0, 64, 64}, {63, 1, 64}, {62, 67, 129}, {200, -137, 63}, {255, 1, -1}, {3, -4, -1}, {5, 0, 5}};
  for (const auto& c : cases) {
    core::SlotMask m;
    m.set(c.bit);
    core::SlotMask shifted = c.shift >= 0 ? m << c.shift : m >> -c.shift;
    EXPECT_EQ(shifted.first(), c.expected) << c.bit << " by " << c.shift;
    // A carry that left the bit behind in its old word would count 2; a bit shifted out counts 0.
    EXPECT_LE(shifted.count(), 1);
  }
  // The low bit of the word lands on slot 62, so 0b1011 sets 62, 63 and 65 and spans two words of
  // the mask.
  auto day = core::SlotMask::from_word(0b1011, 62);
  EXPECT_TRUE(day.test(62) && day.test(63) && day.test(65) && !day.test(64));
  EXPECT_EQ(day.extract(62), 0b1011u);
  // The end of a range is left out: slots 60 to 69.
  EXPECT_EQ(core::SlotMask::range(60, 70).count(), 10);
}

TEST(SlotMask, SetOperations) {
  // a holds slots 0 to 99 and b 50 to 149, so they overlap in 50 to 99. The complement counts 256
  // - 100 = 156, so it stays within the mask's 256 slots.
  auto a = core::SlotMask::range(0, 100), b = core::SlotMask::range(50, 150);
  EXPECT_EQ((a & b).count(), 50);
  EXPECT_EQ((a | b).count(), 150);
  EXPECT_EQ((a ^ b).count(), 100);
  EXPECT_EQ((a - b).count(), 50);
  EXPECT_EQ((~a).count(), 156);
  EXPECT_TRUE(a.intersects(b));
  EXPECT_FALSE((a - b).intersects(b));
}

TEST(EventQueue, DeliversInOrderAcrossThreads) {
  core::EventQueue<int> q;
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) q.push(i);
  });
  // Joining first means all 1000 items are queued, which makes the counts exact: 40 drained, one
  // popped, 959 left.
  producer.join();
  auto first = q.drain(40);
  ASSERT_EQ(first.size(), 40u);
  EXPECT_EQ(first.front(), 0);
  EXPECT_EQ(q.try_pop().value(), 40);
  EXPECT_EQ(q.drain().size(), 959u);
  EXPECT_FALSE(q.try_pop().has_value());
}

TEST(Logging, CaptureSeesNamedLoggers) {
  core::logging::Capture capture;
  core::logging::set_stderr_enabled(false);
  core::logging::get("core.test")->warn("Missing i18n key: {}", "a.b");
  core::logging::get("core.other")->info("unrelated");
  // Switched back on before the first ASSERT, which would leave the test early and keep stderr off
  // for later tests in the process.
  core::logging::set_stderr_enabled(true);
  EXPECT_EQ(capture.count("Missing i18n key: a.b"), 1);
  // The second argument limits the count to one logger; the matching text came from core.test, so
  // core.other has none.
  EXPECT_EQ(capture.count("Missing", "core.other"), 0);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].logger, "core.test");
  EXPECT_EQ(records[0].level, spdlog::level::warn);
}

}  // namespace containers_test
