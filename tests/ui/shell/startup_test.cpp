// The start-up entry: a failure while the window is built is logged, shown once, and ends with 1.
#include "ui/shell/startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "core/base/app_info.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "tests/support/support.hpp"
#include "ui/widgets/message.hpp"

namespace startup_test {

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
        ui::widgets::message::responder = [&](const std::string& title, const std::string& message,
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

// A normal start: the stored language titles the window, and closing it ends the run with 0.
TEST(StartupDeathTest, StartsInTheStoredLanguageAndEndsWithZeroWhenTheWindowCloses) {
  PELANTRO_REQUIRE_DISPLAY();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const test_support::TempDir dir;
  const test_support::ScopedEnv home{"HOME", dir.path().string()};
  const test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / ".config").string()};
  const test_support::ScopedEnv data{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  EXPECT_EXIT(
      {
        core::app_config::update({{"language", "es"}});
        bool titled = false;
        const int status = ui::startup::run([&](ui::tk::Toplevel root) {
          auto app = ui::startup::make_app(root);
          titled = core::i18n::current_language() == "es" &&
                   root.title() == core::i18n::t("app.window_title", {{"app", std::string(core::app_info::PRODUCT_NAME)}}) &&
                   app->nav->label("matrix") == core::i18n::t("nav.matrix");
          ui::app::App* window = app.get();
          // After the recovery offer (nothing to offer here), as the user would.
          root.after(800, [window] { window->request_close(); });
          return app;
        });
        std::exit(titled ? status : 7);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace startup_test
