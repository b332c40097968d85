// The start-up entry: a failure while the window is built is logged, shown once, and ends with 1.
#include "ui/startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/support.hpp"
#include "ui/dialogs/message.hpp"

namespace {

TEST(StartupDeathTest, ThrowingFactoryIsReportedAndEndsWithOne) {
  PELANTRO_REQUIRE_DISPLAY();
  // The child starts the program afresh, so that it creates the one interpreter itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const test_support::TempDir dir;
  const test_support::ScopedEnv home{"HOME", dir.path().string()};
  const test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / ".config").string()};
  EXPECT_EXIT(
      {
        int boxes = 0;
        std::string shown;
        ui::dialogs::message::responder = [&](const std::string& title, const std::string& message,
                                              const std::vector<std::string>&) -> std::optional<std::string> {
          ++boxes;
          shown = title + "|" + message;
          return "ok";
        };
        const int status = ui::startup::run([](ui::tk::Toplevel) -> std::unique_ptr<ui::app::App> {
          throw std::runtime_error("no window today");
        });
        // The box named the error's type and message, once, titled with the program's name.
        const bool box_ok = boxes == 1 && shown.rfind("Pelantro|", 0) == 0 &&
                            shown.find("std::runtime_error: no window today") != std::string::npos;
        std::exit(box_ok ? status : 7);
      },
      ::testing::ExitedWithCode(1), "[^ ]+ [^ ]+ ERROR pelantro: Unhandled error: std::runtime_error: no window today");
}

}  // namespace
