// pelantro-dev draw-assets: the program's own icon and mascot pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/image.hpp"
#include "tests/support/support.hpp"

namespace draw_assets_test {

// A run reports what it drew as JSON on its output, and the loops below take their names from that
// listing, so a picture that is listed but not written fails when it is read.
TEST(DrawAssets, DrawsEveryIconAtEachSizeAndEveryPose) {
  test_support::TempDir dir;
  auto result = test_support::run_dev({"draw-assets", dir.path().string()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto listing = nlohmann::json::parse(result.out);
  ASSERT_GE(listing["icons"].size(), 40u);
  for (const auto& name : listing["icons"]) {
    for (const std::string suffix : {".png", "@16.png", "@18.png", "@20.png", "@24.png"}) {
      auto img = core::image::read(dir / ("icons/" + name.get<std::string>() + suffix));
      EXPECT_EQ(img.width, img.height);
      EXPECT_TRUE(core::image::alpha_bbox(img).has_value()) << name << suffix;
    }
  }
  EXPECT_EQ(listing["poses"].size(), 6u);
  for (const auto& pose : listing["poses"])
    EXPECT_TRUE(core::image::alpha_bbox(core::image::read(dir / ("tavi/tavi_" + pose.get<std::string>() + ".png"))));
  // Without a target folder the tool must end with status 2.
  EXPECT_EQ(test_support::run_dev({"draw-assets"}).status, 2);
}

}  // namespace draw_assets_test
