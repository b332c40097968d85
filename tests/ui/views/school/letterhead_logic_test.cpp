/*
 * Renders the letterhead band at a width of 900 and checks its height and its grey rows against
 * fixed numbers. One project goes through three states: nothing open, a one-lesson workbook, and
 * the same workbook after the stored paper becomes A4.
 */
#include "ui/views/school/letterhead_logic.hpp"

#include <gtest/gtest.h>

#include "core/base/logging.hpp"
#include "core/project/app_config.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace letterhead_logic_test {

namespace lh = ui::views::letterhead;

class LetterheadPicture : public ::testing::Test {
 protected:
  void SetUp() override { core::logging::set_stderr_enabled(false); }
  void TearDown() override { core::logging::set_stderr_enabled(true); }
  // Order matters here: data_dir reads dir.path() while it is built, and the project is made after
  // both and destroyed before them.
  test_support::TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  core::project::Project project;
};

TEST_F(LetterheadPicture, TopAndBottomBandsOfTheFirstSectionsPage) {
  EXPECT_FALSE(lh::picture(project, 900));  // nothing open
  project.open(project_fixture::write_school(dir / "school.xlsx", {{"L1#1", "mon", "P1", "R1"}}));
  const auto picture = lh::picture(project, 900);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 900);
  EXPECT_EQ(picture->height, 225);
  // The grey line is six rows thick, 106 to 111; row 105 must differ, which fixes its upper edge.
  for (int y = 106; y < 112; ++y) EXPECT_EQ(picture->at(450, y), (core::image::Pixel{0xB0, 0xB0, 0xB0, 255})) << y;
  EXPECT_NE(picture->at(450, 105), (core::image::Pixel{0xB0, 0xB0, 0xB0, 255}));

  // The stored paper decides the page; an A4 page of the same width is less tall.
  core::app_config::update({{"export_paper", "a4"}});
  // The project is not reopened, so the new height shows that the paper is looked up at this call.
  const auto a4 = lh::picture(project, 900);
  ASSERT_TRUE(a4);
  EXPECT_EQ(a4->width, 900);
  EXPECT_NE(a4->height, 225);
}

}  // namespace letterhead_logic_test
