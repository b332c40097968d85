/*
 * Runs the developer tool's colors and short-name commands and checks what they print. For colors,
 * the tool and an embedded Python script get the same index and variant bounds, and their outputs
 * are split into lines and compared one by one, so a difference in order, rounding or format fails
 * at a numbered line. For short-name, the JSON reply is compared with fixed values. Both commands
 * must also answer a wrong number of arguments with status 2.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace dev_colors_test {

// The same palettes computed independently: Python's colorsys for HLS -> RGB and Python's round()
// (half to even) for the channels.
constexpr const char* PYTHON_PALETTES = R"PY(
import colorsys, sys
lo, hi, vlo, vhi = map(int, sys.argv[1:5])
tones = {"vivid": (0.85, 0.5), "normal": (0.62, 0.48), "soft": (0.55, 0.72)}
greys = [0.28, 0.72, 0.42, 0.86, 0.35, 0.6, 0.22, 0.78, 0.5, 0.66]
def hexa(r, g, b):
    return "#%02X%02X%02X" % (round(r * 255), round(g * 255), round(b * 255))
for palette in ("vivid", "normal", "soft", "gray"):
    for v in range(vlo, vhi + 1):
        for i in range(lo, hi + 1):
            if palette == "gray":
                level = greys[(i + v) % 10]
                c = hexa(level, level, level)
            else:
                s, l = tones[palette]
                hue = ((i + 3 * v) * 137.508 + 47.0 * v) % 360.0
                c = hexa(*colorsys.hls_to_rgb(hue / 360.0, l, s))
            print(palette, i, v, c)
)PY";

// A final newline adds no empty entry: "a\nb\n" gives a and b, since start then equals the size
// and the loop ends.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    // Without this break, start would become npos + 1, which wraps to 0, and the loop would never
    // end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

TEST(DevColors, MatchesAnIndependentHlsComputationLineForLine) {
  struct Range { const char *lo, *hi, *vlo, *vhi; };
  // The first range gives 120 indices x 9 variants x 4 palettes = 4320 lines and takes in negative
  // sums, where Python's % still yields 0 to 9 for the greys: -20 - 3 = -23 gives 7.
  const Range ranges[] = {{"-20", "99", "-3", "5"}, {"999990", "1000009", "-1000", "-998"}};
  for (const auto& r : ranges) {
    const auto ours = test_support::run_dev({"colors", "--from", r.lo, "--to", r.hi, "--variant-from", r.vlo,
                                             "--variant-to", r.vhi});
    ASSERT_EQ(ours.status, 0) << ours.err;
    const auto theirs = test_support::run_python(PYTHON_PALETTES, {r.lo, r.hi, r.vlo, r.vhi});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    const auto a = lines(ours.out), b = lines(theirs.out);
    ASSERT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i + 1;
  }
  // The default ranges are the first of the table above.
  EXPECT_EQ(test_support::run_dev({"colors"}).out,
            test_support::run_dev({"colors", "--from", "-20", "--to", "99", "--variant-from", "-3",
                                   "--variant-to", "5"}).out);
  EXPECT_EQ(test_support::run_dev({"colors", "extra"}).status, 2);
}

TEST(DevShortName, PrintsTheProposalAndItsLengthInCodePoints) {
  const auto r = test_support::run_dev({"short-name", "Primero Básico", "Única"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(j.at("short_name"), "1.º Bás. Única");
  // The text has 14 code points but 17 bytes in UTF-8, as º, á and Ú take two bytes each, so a
  // byte count would fail here.
  EXPECT_EQ(j.at("length"), 14);
  EXPECT_EQ(test_support::run_dev({"short-name", "Primero"}).status, 2);
}

}  // namespace dev_colors_test
