// The relayout scheduler: coalescing on a fake clock and the loop guard.
#include <gtest/gtest.h>

#include <map>

#include "core/base/logging.hpp"
#include "ui/look/relayout.hpp"

namespace relayout_test {

using namespace ui::relayout;

// Timers and a clock under the test's control: time moves only through advance().
class FakeHost final : public Host {
 public:
  // Kept apart from the host because the Relayout owns its host: through this shared state the
  // test moves the clock and reads the timers, even after the Relayout is gone.
  struct Shared {
    int now_ms = 10'000;
    bool exists = true;
    // Ordered by due time and then by id, so begin() is the next timer to run, and timers due at
    // the same moment run in the order they were set.
    std::map<std::pair<int, std::uint64_t>, std::function<void()>> timers;
    std::uint64_t next = 1;
  };
  explicit FakeHost(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  std::uint64_t after(int ms, std::function<void()> fn) override {
    std::uint64_t id = s_->next++;
    s_->timers[{s_->now_ms + ms, id}] = std::move(fn);
    return id;
  }
  void cancel(std::uint64_t job) override {
    // The id is only the second half of the key, so the whole map is searched. An id that has
    // already run matches nothing.
    std::erase_if(s_->timers, [&](const auto& t) { return t.first.second == job; });
  }
  bool exists() override { return s_->exists; }
  double now() override { return s_->now_ms / 1000.0; }

 private:
  std::shared_ptr<Shared> s_;
};

// The members above `relayout` must stay above it: its initialiser uses the clock. Its callbacks
// hold `this`, so a Rig must stay where it was built.
struct Rig {
  std::shared_ptr<FakeHost::Shared> clock = std::make_shared<FakeHost::Shared>();
  int works = 0, probes = 0;
  Size size{500};
  Relayout relayout{std::make_unique<FakeHost>(clock), "test.fit", [this] { ++works; }, [this] {
                      ++probes;
                      return size;
                    }};

  void advance(int ms) {
    int until = clock->now_ms + ms;
    // The map is looked at afresh in each round, so a timer set by a callback also runs if it
    // falls due within this same advance.
    while (!clock->timers.empty() && clock->timers.begin()->first.first <= until) {
      auto it = clock->timers.begin();
      // The clock stands at the timer's due time while its callback runs, so what the callback
      // sets or measures counts from there.
      clock->now_ms = it->first.first;
      auto fn = std::move(it->second);
      // Removed before it is called, so the callback can set or cancel timers without touching the
      // entry that is running.
      clock->timers.erase(it);
      fn();
    }
    clock->now_ms = until;
  }
  // One run, `gap_ms` after the previous one.
  void run_after(int gap_ms) {
    // A gap_ms below DELAY_MS would turn the clock back, so callers keep to at least that much.
    advance(gap_ms - DELAY_MS);
    relayout.request();
    advance(DELAY_MS);
  }
};

TEST(Relayout, TenRequests20MsApartGiveOneRun100MsAfterTheLast) {
  Rig rig;
  for (int i = 0; i < 10; ++i) {
    rig.relayout.request();
    EXPECT_TRUE(rig.relayout.pending());
    rig.advance(20);
  }
  EXPECT_EQ(rig.works, 0);
  // The last request came at 180 ms and the loop left the clock at 200, so this reaches 99 ms
  // after it and the next step exactly 100.
  rig.advance(79);
  EXPECT_EQ(rig.works, 0);
  rig.advance(1);
  EXPECT_EQ(rig.works, 1);
  EXPECT_FALSE(rig.relayout.pending());
  rig.advance(1000);
  EXPECT_EQ(rig.works, 1);
}

TEST(Relayout, FlushRunsAPendingRunOnce) {
  Rig rig;
  rig.relayout.flush();
  EXPECT_EQ(rig.works, 0);
  rig.relayout.request();
  rig.relayout.flush();
  EXPECT_EQ(rig.works, 1);
  EXPECT_FALSE(rig.relayout.pending());
  rig.advance(500);
  EXPECT_EQ(rig.works, 1);
}

TEST(Relayout, ALoopAtOneSizeIsCutAfterSixPasses) {
  // The list of cut layouts is shared by the whole test program, so only its growth is checked.
  const auto before = tripped().size();
  core::logging::Capture log;
  Rig rig;
  for (int run = 1; run <= 10; ++run) rig.run_after(100);
  EXPECT_EQ(rig.works, 6);
  EXPECT_TRUE(rig.relayout.cut());
  ASSERT_EQ(tripped().size(), before + 1);
  EXPECT_EQ(tripped().back(), "test.fit");
  EXPECT_EQ(log.count("Layout loop cut: test.fit was asked to fit the same size 500 more than 6 times in a row",
                      "ui.relayout"),
            1);

  rig.run_after(400);  // a pause of 0.4 s starts a new streak
  EXPECT_EQ(rig.works, 7);
  EXPECT_EQ(rig.relayout.repeats(), 1);
  EXPECT_FALSE(rig.relayout.cut());

  // The run after the pause was the first of this streak. Five more do their work and the sixth is
  // cut.
  for (int run = 0; run < 6; ++run) rig.run_after(100);
  EXPECT_TRUE(rig.relayout.cut());
  EXPECT_EQ(tripped().size(), before + 2);  // the same object, cut in a second streak
  rig.size = {400, 300};
  rig.run_after(100);  // another size: works at once
  EXPECT_FALSE(rig.relayout.cut());
  EXPECT_EQ(rig.works, 7 + 5 + 1);  // the run after the pause was the first of its streak
}

TEST(Relayout, RunsHalfASecondApartNeverCountUp) {
  Rig rig;
  // Each gap is longer than the pause that ends a streak, so the count starts again at 1 every
  // time.
  for (int run = 0; run < 12; ++run) rig.run_after(500);
  EXPECT_EQ(rig.works, 12);
  EXPECT_EQ(rig.relayout.repeats(), 1);
}

TEST(Relayout, AGoneWidgetIsNeitherProbedNorLaidOut) {
  Rig rig;
  rig.relayout.request();
  // The widget goes between the request and its timer, so the check has to come when the run is
  // due, and before the size is probed.
  rig.clock->exists = false;
  rig.advance(200);
  EXPECT_EQ(rig.probes, 0);
  EXPECT_EQ(rig.works, 0);
  EXPECT_FALSE(rig.relayout.pending());
}

TEST(Relayout, ADestroyedRelayoutLeavesNoTimerBehind) {
  auto clock = std::make_shared<FakeHost::Shared>();
  int works = 0;
  std::function<void()> request;
  {
    Relayout r(std::make_unique<FakeHost>(clock), "x", [&] { ++works; }, [] { return Size{1}; });
    request = r.requester();
    r.request();
  }
  // The test still holds the clock, so it can see that the destructor cancelled the pending timer.
  EXPECT_TRUE(clock->timers.empty());
  request();  // harmless once the object is gone
  EXPECT_TRUE(clock->timers.empty());
  EXPECT_EQ(works, 0);
}

}  // namespace relayout_test
