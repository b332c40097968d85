/*
 * Checks which listeners a language switch calls, in what order and with which language already
 * active. The fixture points the i18n engine at a temporary folder with an English and a Spanish
 * catalogue, and each Screen appends its name and the current language to one shared list, which
 * the tests compare with the expected calls. Subscriptions hang on an owner held by shared_ptr, so
 * the tests end them by token or by dropping the owner.
 */
#include "core/i18n/language_switch.hpp"

#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace language_switch_test {

namespace fs = std::filesystem;
namespace ls = core::language_switch;

struct Screen {
  std::vector<std::string>* log;
  std::string name;
  // Reads the language when called, so an entry such as "a:es" shows that the engine had switched
  // before the listener ran.
  void retranslate() { log->push_back(name + ":" + core::i18n::current_language()); }
};

class LanguageSwitch : public testing::Test {
 protected:
  test_support::TempDir tmp;
  std::vector<std::string> calls;
  core::logging::Capture capture;

  void SetUp() override {
    fs::create_directories(tmp / "i18n");
    test_support::write_file(tmp.path() / "i18n" / "en.json", R"({"a": "A"})");
    test_support::write_file(tmp.path() / "i18n" / "es.json", R"({"a": "Á"})");
    core::i18n::reset_for_tests(tmp.path() / "i18n");
    core::logging::set_stderr_enabled(false);
  }
  void TearDown() override {
    // Runs before tmp is destroyed, so the engine has left the folder by then.
    core::i18n::reset_for_tests();
    core::logging::set_stderr_enabled(true);
  }
  std::shared_ptr<Screen> screen(const std::string& name) {
    return std::make_shared<Screen>(Screen{&calls, name});
  }
};

TEST_F(LanguageSwitch, CallsEveryLiveListenerInOrderAfterSwitching) {
  ls::set_language("es");  // no listeners: only the engine switches
  EXPECT_EQ(core::i18n::current_language(), "es");

  auto a = screen("a"), b = screen("b");
  const auto ta = ls::subscribe(a, &Screen::retranslate);
  const auto tb1 = ls::subscribe(b, &Screen::retranslate);
  const auto tb2 = ls::subscribe(b, &Screen::retranslate);  // twice: called twice
  ls::set_language("xx");  // no catalogue: "en", listeners still called
  EXPECT_EQ(calls, (std::vector<std::string>{"a:en", "b:en", "b:en"}));

  calls.clear();
  ls::set_language("en");  // the same language again: called again
  EXPECT_EQ(calls.size(), 3u);

  calls.clear();
  ls::unsubscribe(tb1);
  ls::unsubscribe(12345);  // unknown: ignored
  ls::set_language("es");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:es", "b:es"}));
  ls::unsubscribe(ta);
  ls::unsubscribe(tb2);
  EXPECT_EQ(ls::listener_count(), 0u);
}

TEST_F(LanguageSwitch, DestroyedOwnersAreNeitherCalledNorKept) {
  auto a = screen("a");
  auto gone = screen("gone");
  ls::subscribe(a, &Screen::retranslate);
  ls::subscribe(gone, &Screen::retranslate);
  EXPECT_EQ(ls::listener_count(), 2u);
  gone.reset();
  ls::set_language("es");
  EXPECT_EQ(calls, std::vector<std::string>{"a:es"});
  EXPECT_EQ(ls::listener_count(), 1u);
  a.reset();
  // No broadcast ran since the owner died, so the count itself must leave out expired owners.
  EXPECT_EQ(ls::listener_count(), 0u);

  std::shared_ptr<Screen> none;
  EXPECT_THROW(ls::subscribe(none, &Screen::retranslate), std::invalid_argument);
  auto live = screen("live");
  EXPECT_THROW(ls::subscribe(std::weak_ptr<const void>(live), nullptr), std::invalid_argument);
}

TEST_F(LanguageSwitch, AFailingListenerIsLoggedAndStaysSubscribed) {
  auto owner = screen("owner");
  int failures = 0;
  ls::subscribe(std::weak_ptr<const void>(owner), [&] {
    ++failures;
    throw std::runtime_error("boom");
  });
  // Subscribed after the throwing listener: its entries prove that an exception does not end the
  // broadcast.
  ls::subscribe(owner, &Screen::retranslate);
  ls::set_language("es");
  ls::set_language("en");
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"owner:es", "owner:en"}));
  EXPECT_EQ(capture.count("retranslate failed: boom", "ui.i18n"), 2);
  EXPECT_EQ(ls::listener_count(), 2u);
}

TEST_F(LanguageSwitch, ListenersMaySubscribeAndUnsubscribeDuringABroadcast) {
  auto owner = screen("owner");
  auto late = screen("late");
  ls::Token victim = 0;
  bool subscribed = false;
  ls::subscribe(std::weak_ptr<const void>(owner), [&] {
    calls.push_back("first");
    // victim is captured by reference and gets its token only after this subscription. In the
    // second broadcast that token is already gone and the call changes nothing.
    ls::unsubscribe(victim);
    // Without this guard each broadcast would add another subscription for late.
    if (!subscribed) {
      subscribed = true;
      ls::subscribe(late, &Screen::retranslate);
    }
  });
  victim = ls::subscribe(std::weak_ptr<const void>(owner), [&] { calls.push_back("victim"); });
  ls::subscribe(owner, &Screen::retranslate);
  ls::set_language("es");
  // A listener removed before its turn is skipped, and one added during the broadcast is still
  // called in it, after the others.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "owner:es", "late:es"}));
  calls.clear();
  ls::set_language("en");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "owner:en", "late:en"}));
}

}  // namespace language_switch_test
