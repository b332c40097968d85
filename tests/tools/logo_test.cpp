// The school logo through pelantro-dev, checked with Python's own Base64, SHA-256, openpyxl and
// Pillow.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_logo_test {

using Json = nlohmann::json;
using test_support::TempDir;

// The photo goes in through "logo set" and comes out through "logo get", while a Python script
// reads the same workbook on its own, so a mistake shared by the two commands would still show.
// The order matters: the template must exist before a logo is set, and the logo file must be
// extracted before Python compares it.
TEST(DevLogoSlow, APhotoRoundTripsThroughTheAssetsSheet) {
  TempDir dir;
  test_support::ScopedEnv data("PELANTRO_DATA_DIR", (dir / "data").string());  // backups go here
  // The blue channel is random for each 4 by 4 block, which makes the picture hard to compress,
  // and the fixed seed draws the same blocks on each run. At 2000 by 1500 it is well over the 512
  // pixel bound checked below.
  const auto photo = test_support::run_python(R"PY(
import sys, random
from PIL import Image
random.seed(3)
im = Image.new("RGB", (2000, 1500))
px = im.load()
for y in range(0, 1500, 4):
    for x in range(0, 2000, 4):
        c = (x * 255 // 2000, y * 255 // 1500, random.randrange(256))
        for dy in range(4):
            for dx in range(4):
                px[x + dx, y + dy] = c
im.save(sys.argv[1], quality=90)
)PY",
                                              {(dir / "photo.jpg").string()});
  ASSERT_EQ(photo.status, 0) << photo.err;
  ASSERT_EQ(test_support::run_dev({"template", (dir / "school.xlsx").string()}).status, 0);
  // A workbook without a logo is an ordinary answer, not a failure: the exit status stays 0 and
  // the JSON says that nothing is present.
  const auto none = test_support::run_dev({"logo", "get", (dir / "school.xlsx").string(), (dir / "none.png").string()});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(Json::parse(none.out), Json::parse(R"({"present": false, "damaged": false})"));

  const auto set = test_support::run_dev({"logo", "set", (dir / "school.xlsx").string(), (dir / "photo.jpg").string(),
                                          (dir / "with_logo.xlsx").string()});
  ASSERT_EQ(set.status, 0) << set.err;
  const Json made = Json::parse(set.out);
  const auto get = test_support::run_dev({"logo", "get", (dir / "with_logo.xlsx").string(), (dir / "logo.png").string()});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(Json::parse(get.out)["sha256"], made["sha256"]);

  // Part 0 of the logo rows holds "mime;size;count;digest" and parts 1 to count hold the Base64
  // text, which must be joined in part order before decoding. With validate=True a stray character
  // fails the script instead of being skipped.
  const auto check = test_support::run_python(R"PY(
import sys, json, base64, hashlib, io, openpyxl
from PIL import Image
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["_PELANTRO_ASSETS"]
rows = [r for r in ws.iter_rows(values_only=True)]
parts = {r[1]: r[2] for r in rows[1:] if r[0] == "logo"}
mime, size, count, digest = parts[0].split(";")
text = "".join(parts[i] for i in range(1, int(count) + 1))
png = base64.b64decode(text, validate=True)
im = Image.open(io.BytesIO(png))
print(json.dumps({
    "state": ws.sheet_state, "header": list(rows[0]), "mime": mime, "size": size, "count": int(count),
    "parts": sorted(parts), "chunks": [len(parts[i]) for i in range(1, int(count) + 1)],
    "digest_ok": digest == "sha256:" + hashlib.sha256(png).hexdigest(),
    "format": im.format, "mode": im.mode, "pixels": list(im.size),
    "same_file": png == open(sys.argv[2], "rb").read(), "sheets": wb.sheetnames[-3:]}))
)PY",
                                              {(dir / "with_logo.xlsx").string(), (dir / "logo.png").string()});
  ASSERT_EQ(check.status, 0) << check.err;
  const Json got = Json::parse(check.out);
  EXPECT_EQ(got["state"], "hidden");
  EXPECT_EQ(got["header"], Json::parse(R"(["asset", "part", "data"])"));
  EXPECT_EQ(got["mime"], "image/png");
  EXPECT_TRUE(got["digest_ok"]);
  EXPECT_TRUE(got["same_file"]);
  EXPECT_EQ(got["format"], "PNG");
  EXPECT_EQ(got["mode"], "RGB");  // a photo has no transparency
  const int w = got["pixels"][0], h = got["pixels"][1];
  EXPECT_LE(std::max(w, h), 512);
  EXPECT_EQ(got["size"], std::to_string(w) + "x" + std::to_string(h));
  EXPECT_EQ(made["width"], w);
  // Width alone can tell of a further reduction only because the photo is wider than high, so its
  // longer side is the width. A portrait picture could be narrower than 512 without one.
  EXPECT_EQ(made["reduced_for_size"], w < 512);
  const int count = got["count"];
  EXPECT_EQ(count, made["parts"]);
  // With a count of 0 the index count - 1 below would be -1, so the test stops here.
  ASSERT_GE(count, 1);
  // Only the last chunk may be short: 70000 characters would give 30000, 30000 and 10000.
  for (int i = 0; i < count - 1; ++i) EXPECT_EQ(got["chunks"][i], 30000);
  EXPECT_LE(got["chunks"][count - 1].get<int>(), 30000);
  // The extra part is the descriptor in part 0, so 3 chunks make 4 parts.
  EXPECT_EQ(got["parts"].size(), static_cast<std::size_t>(count + 1));
  EXPECT_EQ(got["sheets"], Json::parse(R"(["_PELANTRO_META", "_PELANTRO_SOLVED_GRID", "_PELANTRO_ASSETS"])"));

  // A file that is no picture: the error names its key, and nothing is written.
  test_support::write_file(dir / "notes.png", "not a picture");
  const auto bad = test_support::run_dev({"logo", "set", (dir / "school.xlsx").string(), (dir / "notes.png").string(),
                                          (dir / "bad.xlsx").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(Json::parse(bad.err)["error"], "assets.not_an_image");
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.xlsx"));
}

}  // namespace dev_logo_test
