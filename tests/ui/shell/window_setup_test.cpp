// The root window's set-up at 96 dpi and its showing where it was left.
#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/project/app_config.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/shell/window_setup.hpp"
#include "ui/widgets/logo.hpp"

namespace window_setup_test {

using gui_test::KitTest;
namespace tk = ui::tk;
namespace window_setup = ui::window_setup;

// Takes one root window through its whole start: created hidden at scale 1.0, then shown from
// remembered settings, then saved and read back by Python. The data directory is redirected before
// anything is stored, so the settings written here land in a temporary folder.
TEST_F(KitTest, RootIsSetUpHiddenThenShownWhereItWasLeft) {
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", dir.path().string()};
  core::logging::set_stderr_enabled(false);
  EXPECT_DOUBLE_EQ(window_setup::ui_scale(in()), 1.0);
  tk::Toplevel root = window_setup::create_root(in(), "Pelantro 2027");
  EXPECT_EQ(root.path(), ".");
  EXPECT_EQ(root.state(), "withdrawn");
  EXPECT_EQ(root.title(), "Pelantro 2027");
  // Tk's scaling counts pixels per point, a point being 1/72 inch, so 96 dpi gives 96 / 72 = 4/3.
  EXPECT_NEAR(in().call({"tk", "scaling"}).to_double(), 4.0 / 3.0, 1e-9);
  EXPECT_EQ(ui::theme::scale(), 1.0);
  EXPECT_EQ(root.cget_str("-background"), "#0D0D0D");
  EXPECT_EQ(in().call_str({"wm", "minsize", "."}), "1280 680");
  EXPECT_EQ(ui::widgets::logo::window_icons(root).size(), 5u);
  EXPECT_EQ(window_setup::min_size(), (std::pair<int, int>{1280, 680}));

  // Remembered normal geometry on the screen's display: shown there, not maximised.
  core::app_config::update({{"window_geometry", "1300x700+20+30"}, {"window_zoomed", false},
                            {"window_monitor", window_setup::TkWindowHost(root).monitors().front().box()}});
  // The settings must be stored before this call, which takes its geometry and its zoomed flag
  // from them.
  auto state = window_setup::show_maximized(root);
  EXPECT_FALSE(state->zoomed());
  EXPECT_TRUE(root.wait_viewable(std::chrono::seconds(5)));
  EXPECT_EQ(root.state(), "normal");
  state->save();
  const auto read = test_support::run_python(
      "import json,sys; d=json.load(open(sys.argv[1])); print(d['window_geometry'], d['window_zoomed'], len(d['window_monitor']))",
      {core::app_config::config_path().string()});
  // Compared with what the state holds rather than with the text stored above, as a window manager
  // may adjust the placement. The display is saved as four numbers.
  EXPECT_EQ(read.out, state->normal() + " False 4\n");
  root.withdraw();
  in().update();
  core::logging::set_stderr_enabled(true);
}

}  // namespace window_setup_test
