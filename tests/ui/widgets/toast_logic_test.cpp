// The toast's states on a fake clock: plain toasts hide themselves, offers stay and redraw.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/look/palette.hpp"
#include "ui/widgets/toast_logic.hpp"

namespace toast_logic_test {

using namespace ui::widgets;
using ui::palette::TOKENS;

// Draws nothing: records what is on screen and runs timers when the test moves the clock.
class FakeSurface final : public ToastSurface {
 public:
  void draw_toast(const std::string& text, const std::string& accent) override {
    // The model must call remove before it draws again; two frames at once fail the test here.
    EXPECT_FALSE(drawn) << "a frame is already on screen";
    drawn = true;
    shown = text;
    shown_accent = accent;
  }
  void draw_offer(const OfferPage& page) override {
    EXPECT_FALSE(drawn) << "a frame is already on screen";
    drawn = true;
    shown = page.text;
    shown_accent = page.accent;
    labels = page.labels;
    ++offer_drawings;
  }
  void remove() override {
    drawn = false;
    shown.clear();
  }
  std::uint64_t after(int ms, std::function<void()> fn) override {
    // The key is due time, then job number, so the map's first entry is the next to fire and
    // timers due together run in the order they were started.
    timers[{now + ms, next}] = std::move(fn);
    return next++;
  }
  void cancel(std::uint64_t job) override {
    // The job number is the second half of the key, so cancelling has to scan. A job that already
    // ran matches nothing and is ignored.
    std::erase_if(timers, [&](const auto& t) { return t.first.second == job; });
  }
  void advance_to(int ms) {
    while (!timers.empty() && timers.begin()->first.first <= ms) {
      auto it = timers.begin();
      // The clock stands at the timer's own due time while it runs, so a timer started by the
      // callback counts from there and not from ms.
      now = it->first.first;
      auto fn = std::move(it->second);
      // The entry leaves the map before the call, because the callback may itself add or cancel
      // timers.
      timers.erase(it);
      fn();
    }
    now = ms;
  }

  int now = 0;
  std::uint64_t next = 1;
  std::map<std::pair<int, std::uint64_t>, std::function<void()>> timers;
  bool drawn = false;
  std::string shown, shown_accent;
  std::vector<std::string> labels;
  int offer_drawings = 0;
};

TEST(ToastModel, APlainToastLivesItsFullTimeFromItsOwnStart) {
  FakeSurface s;
  ToastModel toast(s);
  toast.show("Saved");
  EXPECT_EQ(toast.text(), "Saved");
  EXPECT_EQ(s.shown_accent, TOKENS.success);
  // A plain toast lives 3200 ms: still drawn at 3199, gone at 3200.
  s.advance_to(3199);
  EXPECT_TRUE(s.drawn);
  s.advance_to(3200);
  EXPECT_FALSE(s.drawn);
  EXPECT_EQ(toast.text(), "");
  EXPECT_FALSE(toast.timer_pending());

  s.advance_to(10'000);
  toast.show("First");
  // The first toast would end at 13'200. Replaced at 12'000, the second must last until 15'200, so
  // a leftover timer would hide it 2000 ms early.
  s.advance_to(12'000);
  toast.show("Second");
  EXPECT_EQ(s.timers.size(), 1u);  // the first toast's timer is gone
  s.advance_to(15'199);
  EXPECT_EQ(s.shown, "Second");
  s.advance_to(15'200);
  EXPECT_FALSE(s.drawn);
}

TEST(ToastModel, TheLevelPicksTheAccent) {
  struct Case {
    const char* level;
    std::string accent;
  };
  // Levels match by exact case: "ok" is not "OK" and falls to the primary accent like any unknown
  // or empty level.
  const Case cases[] = {{"OK", TOKENS.success}, {"WARN", TOKENS.warning}, {"ERROR", TOKENS.danger},
                        {"ok", TOKENS.primary}, {"INFO", TOKENS.primary}, {"", TOKENS.primary}};
  for (const auto& c : cases) EXPECT_EQ(toast_accent(c.level), c.accent) << c.level;
}

TEST(ToastModel, AnOfferStaysRedrawsInTheNewLanguageAndRunsItsAction) {
  FakeSurface s;
  ToastModel toast(s);
  // The offer's texts are functions that read this variable when called, so a redraw picks up the
  // new language without a new offer.
  std::string language = "en";
  std::vector<std::string> ran;
  toast.offer(Offer{
      .text = [&] { return language == "en" ? "Restore?" : "¿Restaurar?"; },
      .actions = {{[&] { return language == "en" ? "Restore" : "Restaurar"; }, [&] { ran.push_back("restore"); }},
                  {[&] { return language == "en" ? "Later" : "Luego"; },
                   [&] {
                     ran.push_back("later");
                     // This runs inside click. If click removed the offer only after the command
                     // returned, it would take this new toast away with it.
                     toast.show("Kept for later", "INFO");
                   }}},
      .close = [&] { return std::string("×"); },
  });
  EXPECT_EQ(s.shown_accent, TOKENS.primary);
  EXPECT_EQ(toast.action_labels(), (std::vector<std::string>{"Restore", "Later"}));
  s.advance_to(60'000);
  EXPECT_TRUE(toast.showing_offer());  // never expires

  language = "es";
  toast.retranslate();
  EXPECT_EQ(s.offer_drawings, 2);
  EXPECT_EQ(toast.text(), "¿Restaurar?");
  EXPECT_EQ(toast.action_labels(), (std::vector<std::string>{"Restaurar", "Luego"}));

  // The command shows a toast: the offer is gone and the toast stays its full time.
  toast.click(1);
  EXPECT_EQ(ran, std::vector<std::string>{"later"});
  EXPECT_FALSE(toast.showing_offer());
  EXPECT_EQ(toast.text(), "Kept for later");
  // The toast started at 60'000, when the click came, so it ends at 63'200.
  s.advance_to(60'000 + 3199);
  EXPECT_TRUE(s.drawn);
  s.advance_to(60'000 + 3200);
  EXPECT_FALSE(s.drawn);

  // retranslate does not bring a dropped offer back, nor restart a plain toast's timer.
  toast.retranslate();
  EXPECT_FALSE(s.drawn);
  toast.show("Plain");
  toast.retranslate();
  // One timer means retranslate neither dropped the plain toast's timer nor added a second; the
  // unchanged drawing count means no offer was redrawn.
  EXPECT_EQ(s.timers.size(), 1u);
  EXPECT_EQ(s.offer_drawings, 2);
  toast.hide();
  toast.hide();  // nothing shown: no harm
  EXPECT_EQ(toast.text(), "");
}

TEST(ToastModel, CloseRunsNoCommandAndAnOfferMayHaveNoActions) {
  FakeSurface s;
  ToastModel toast(s);
  int runs = 0;
  toast.offer(Offer{.text = [] { return std::string("Note"); }, .actions = {}, .close = [] { return std::string("Close"); }});
  EXPECT_TRUE(toast.action_labels().empty());
  // With no actions even index 0 is out of range; the click is ignored and the offer stays.
  toast.click(0);  // no such action
  EXPECT_TRUE(toast.showing_offer());
  // Offering again replaces the offer on screen without a hide by the caller; the surface's check
  // proves the old frame was removed first.
  toast.offer(Offer{.text = [] { return std::string("Again"); },
                    .actions = {{[] { return std::string("Go"); }, [&] { ++runs; }}},
                    .close = [] { return std::string("Close"); }});
  toast.hide();  // the close link
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(s.drawn);
  // The labels come from the current offer, so they go with it, although the surface still holds
  // the ones it drew last.
  EXPECT_TRUE(toast.action_labels().empty());
}

}  // namespace toast_logic_test
