// The letterhead preview dialog on a real display: the presenter hook, the picture in its ring,
// the focus on Close and Return closing it, and a screenshot (build/test-artifacts).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/logging.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/screenshot.hpp"
#include "ui/views/school/letterhead.hpp"

namespace letterhead_test {

namespace fs = std::filesystem;
namespace tk = ui::tk;
namespace lh = ui::views::letterhead;
using gui_test::KitTest;
using gui_test::when_shown;

// create_directories accepts a folder that already exists, so repeated runs can share it.
fs::path artifacts() {
  const auto dir = fs::path(PELANTRO_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

TEST_F(KitTest, LetterheadPreviewShowsThePictureInARing) {
  core::logging::set_stderr_enabled(false);
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  core::project::Project project;
  int presented = 0;
  // The hook receives the picture, so the calls made while it is set can be checked by counting,
  // with no key press needed to end them.
  lh::presenter = [&](const core::image::Rgba&) { ++presented; };
  EXPECT_FALSE(lh::show(top, project));  // nothing open: no picture, no presenter
  EXPECT_EQ(presented, 0);
  project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  core::image::Rgba given;
  lh::presenter = [&](const core::image::Rgba& p) {
    ++presented;
    given = p;
  };
  EXPECT_TRUE(lh::show(top, project));
  // Cleared for two reasons: the lambda holds references to locals of this test, and the second
  // show below must open the real dialog.
  lh::presenter = nullptr;
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(given.width, ui::theme::px(900));
  // The fixed height and the grey row hold just at a scale of one; row 108 lies within the line's
  // rows 106 to 111.
  if (ui::theme::px(900) == 900) {
    EXPECT_EQ(given.height, 225);
    EXPECT_EQ(given.at(10, 108), (core::image::Pixel{0xB0, 0xB0, 0xB0, 255}));
  }

  bool ring = false, focused = false;
  // Registered before show, because the Return key sent at its end is what closes the dialog and
  // lets show come back.
  when_shown([&](const tk::Toplevel& d) {
    tk::capture_png(d, artifacts() / "letterhead_dialog.png");
    const auto shot = tk::capture(d);
    for (const auto& label : gui_test::descendants(d, "Label")) {
      if (label.cget_str("-image").empty()) continue;
      // Subtracting the dialog's root position turns screen coordinates into positions in the
      // capture. The ring is probed five rows down, in the label's first and last columns.
      const int x = label.rootx() - d.rootx(), y = label.rooty() - d.rooty();
      ring = shot.at(x, y + 5) == core::image::Pixel{0x2A, 0x2E, 0x37, 255} &&
             shot.at(x + label.width() - 1, y + 5) == core::image::Pixel{0x2A, 0x2E, 0x37, 255};
    }
    // With -lastfor, Tk names the window that gets the focus when this toplevel has it, so the
    // answer does not depend on which application is active now.
    const auto focus = in().call_str({"focus", "-lastfor", d.path()});
    for (const auto& b : gui_test::descendants(d, "TButton")) focused = focused || b.path() == focus;
    ASSERT_TRUE(gui_test::focus_for_keys(focus));
    in().call({"event", "generate", focus, "<Key-Return>"});
  });
  EXPECT_TRUE(lh::show(top, project));
  EXPECT_TRUE(ring);
  EXPECT_TRUE(focused);
  core::logging::set_stderr_enabled(true);
}

}  // namespace letterhead_test
