/*
 * Runs the preview command on a one-lesson school and checks the pixel size it reports for pages
 * and letterheads, then looks into the PNG for its colour type. The cases share one school file
 * and write to the same picture path, so each picture must be read before the next run replaces
 * it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_preview_test {

using json = nlohmann::ordered_json;

TEST(DevPreview, PagesAndLetterheadsAsRgbPictures) {
  test_support::TempDir dir;
  test_support::write_file(dir / "school.json", R"({
    "config": {"school_name": "Escuela Norte", "city": "Antigua", "school_year": "2026",
               "school_days": ["mon", "tue", "wed", "thu", "fri"]},
    "periods": [{"id": "P1", "order": 1, "label": "1", "start_time": "07:30", "end_time": "08:15"}],
    "teachers": [{"id": "T1", "name": "Ana", "abbreviation": "AN"}],
    "subjects": [{"id": "MAT", "name": "Maths", "abbreviation": "Mat", "color_hex": "#FF0000"}],
    "rooms": [],
    "sections": [{"id": "5A", "level": "primary", "grade_name": "Fifth", "section": "A", "homeroom_id": ""}],
    "lessons": [{"id": "L1", "section_id": "5A", "subject_id": "MAT", "teacher_id": "T1", "weekly_periods": 1}],
    "placements": [{"block_id": "L1#1", "day": "mon", "period_id": "P1", "room_id": ""}]
  })");
  // Fractions of a pixel round up: A4 is about 841.89 by 595.28 points and gives 842 by 596, and a
  // width of 900 gives 612 * 900 / 792 = 695.45, so 696. A letterhead asked for at 79 comes out 80
  // wide.
  const struct {
    std::vector<std::string> extra;
    int width, height;
  } cases[] = {{{"--scale", "1"}, 792, 612},
               {{"--paper", "a4"}, 842, 596},
               {{"--width", "900"}, 900, 696},
               {{"--letterhead"}, 792, 199},
               {{"--letterhead", "--width", "79"}, 80, 9 + 2 + 10}};
  for (const auto& c : cases) {
    std::vector<std::string> args{"preview", (dir / "school.json").string(), "--kind", "grade", "--key", "5A",
                                  "-o", (dir / "p.png").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = test_support::run_dev(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = json::parse(r.out);
    EXPECT_EQ(out["width"], c.width);
    EXPECT_EQ(out["height"], c.height);
    const std::string png = test_support::read_file(dir / "p.png");
    // The colour type is at offset 25, after the 8-byte signature, the 8-byte chunk header, width,
    // height and bit depth (8 + 8 + 4 + 4 + 1), so the file must be longer than that before it is
    // indexed.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 2);  // colour type: RGB
  }
  // A kind without --key is bad use, which exits with 2.
  EXPECT_EQ(test_support::run_dev({"preview", (dir / "school.json").string(), "--kind", "grade", "-o",
                                   (dir / "p.png").string()}).status,
            2);
}

}  // namespace dev_preview_test
