/*
 * Checks the printing side of the tool: print colours, timetable sheets, PDF output and text
 * widths. The tests run the commands and judge their output from outside where they can, with
 * Python recomputing the colours and the sort order and qpdf counting the pages. Nothing is shared
 * between the tests but the line splitter and the Python script, so they can run in any order. Bad
 * options are expected to exit with 2.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace print_sheets_test {

// The print colour arithmetic computed independently, with Python's round() (half to even).
constexpr const char* PYTHON_PRINT_COLORS = R"PY(
import sys
count, state = int(sys.argv[1]), int(sys.argv[2])
def rgb(c):
    c = c.lstrip("#")
    return [int(c[i:i + 2], 16) for i in (0, 2, 4)]
def hexa(ch):
    return "#%02X%02X%02X" % tuple(ch)
def lin(c):
    v = c / 255
    return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
def lum(c):
    r, g, b = (lin(x) for x in rgb(c))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b
def contrast(a, b):
    la, lb = lum(a), lum(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)
def tint(c):
    return hexa(round(255 - (255 - x) * 0.3) for x in rgb(c))
def grey(c):
    v = round(255 * lum(c) ** 0.45454545454545453)
    return hexa((v, v, v))
def text_on(c):
    return "#000000" if contrast(c, "#000000") >= contrast(c, "#FFFFFF") else "#FFFFFF"
def mix(a, b, t):
    return hexa(round(x + (y - x) * t) for x, y in zip(rgb(a), rgb(b)))
def line(c):
    print(c, tint(c), grey(c), text_on(c), mix(c, "#FFFFFF", 0.35), mix(c, "#000000", 0.5), "%.17g" % lum(c))
for v in range(256):
    line("#%02X%02X%02X" % (v, v, v))
for i in range(count):
    state = (state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
    rgbv = (state >> 40) & 0xFFFFFF
    line(("#%06x" if i % 2 else "#%06X") % rgbv)
)PY";

// A final newline adds no empty line, so "a\nb\n" gives two lines and an empty text gives none. A
// last line without a newline is kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

TEST(DevPrintColors, AgreesWithAnIndependentComputationLineForLine) {
  // The count and seed must match those given to the Python script, since both sides draw their
  // colours from the same generator sequence.
  const auto ours = test_support::run_dev({"print-colors", "--count", "1000", "--seed", "7"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  const auto theirs = test_support::run_python(PYTHON_PRINT_COLORS, {"1000", "7"});
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  const auto a = lines(ours.out), b = lines(theirs.out);
  // The 256 greys come first and the 1000 drawn colours follow. Checking both sizes before the
  // loop keeps the indexing of b in range.
  ASSERT_EQ(a.size(), 1256u);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i + 1;
  // The text colour of the greys flips between 117 and 118.
  auto text_on = [&](std::size_t grey) { return a[grey].substr(8 * 3, 7); };
  // The first 256 lines are the greys in order, so the grey value is also the line index. Each
  // colour takes 7 characters and a space, which puts the fourth one, the text colour, at offset
  // 24. Black and white contrast equally at a luminance of about 0.179; grey 117 lies just below
  // it and 118 just above.
  EXPECT_EQ(text_on(117), "#FFFFFF");
  EXPECT_EQ(text_on(118), "#000000");
}

TEST(DevSheetsSlow, SampleS7GradeAndTeacherSheets) {
  const auto g = test_support::run_dev({"sheets", "--sample", "s7", "--kind", "grade"});
  ASSERT_EQ(g.status, 0) << g.err;
  const auto grades = nlohmann::ordered_json::parse(g.out);
  ASSERT_EQ(grades.size(), 60u);
  std::size_t cells = 0;
  for (const auto& s : grades) {
    EXPECT_TRUE(s.at("pending").empty()) << s.at("key");
    cells += s.at("cells").size();
    // Unavailable slots come sorted.
    auto u = s.at("unavailable");
    EXPECT_TRUE(std::is_sorted(u.begin(), u.end())) << s.at("key");
  }
  // A lower bound on the total, so that sheets with no cells cannot pass.
  EXPECT_GT(cells, 2000u);

  const auto t = test_support::run_dev({"sheets", "--sample", "s7", "--kind", "teacher"});
  ASSERT_EQ(t.status, 0) << t.err;
  // Python sorts the (name, key) pairs by code point; the sheets must already be in that order.
  const auto teachers = nlohmann::ordered_json::parse(t.out);
  EXPECT_EQ(teachers.size(), 121u);
  // The tool's JSON goes to Python on standard input. Pairs compare by name first, and the key
  // decides between equal names.
  const auto sorted = test_support::run({PELANTRO_PYTHON3, "-c",
                                         "import json,sys\n"
                                         "s=json.load(sys.stdin)\n"
                                         "p=[(x['name'],x['key']) for x in s]\n"
                                         "print(len(p), p==sorted(p))\n"},
                                        t.out);
  ASSERT_EQ(sorted.status, 0) << sorted.err;
  EXPECT_EQ(sorted.out, "121 True\n");
}

TEST(DevSheets, KeysAndErrors) {
  EXPECT_EQ(test_support::run_dev({"sheets", "--sample", "s1", "--key", "x"}).status, 2);  // --key needs --kind
  EXPECT_EQ(test_support::run_dev({"sheets", "--sample", "s1", "--kind", "class"}).status, 2);
  EXPECT_EQ(test_support::run_dev({"sheets", "--sample", "nope"}).status, 2);
  // A key that matches no room is not an error: it still gives one sheet, named after the key and
  // without cells.
  const auto one = test_support::run_dev({"sheets", "--sample", "s2", "--kind", "room", "--key", "nowhere"});
  ASSERT_EQ(one.status, 0) << one.err;
  const auto j = nlohmann::ordered_json::parse(one.out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].at("name"), "nowhere");
  EXPECT_TRUE(j[0].at("cells").empty());
}

}  // namespace print_sheets_test

namespace print_sheets_test {

// The same options are run twice into two files, which must agree byte for byte, so anything that
// varies between runs would fail here if it reached the PDF.
TEST(DevPdf, RendersTheSelectedSheetsReproducibly) {
  test_support::TempDir dir;
  const std::string a = (dir / "a.pdf").string(), b = (dir / "b.pdf").string();
  const auto r = test_support::run_dev({"pdf", "--sample", "s1", "--kind", "grade", "--mode", "grey", "-o", a});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(j.at("pages"), 2);
  // 792 points is 11 inches, the long side of a Letter page, so the page lies on its side.
  EXPECT_NEAR(j.at("page_pt")[0].get<double>(), 792.0, 1e-9);
  EXPECT_EQ(j.at("table_text_size").size(), 2u);
  ASSERT_EQ(test_support::run_dev({"pdf", "--sample", "s1", "--kind", "grade", "--mode", "grey", "-o", b}).status, 0);
  EXPECT_EQ(test_support::read_file(a), test_support::read_file(b));
  EXPECT_EQ(test_support::run({"qpdf", "--show-npages", a}).out, "2\n");

  // Three kinds of bad use: an unknown mode, no output path, and a generation time that cannot be
  // read.
  EXPECT_EQ(test_support::run_dev({"pdf", "--sample", "s1", "--mode", "sepia", "-o", a}).status, 2);
  EXPECT_EQ(test_support::run_dev({"pdf", "--sample", "s1"}).status, 2);
  EXPECT_EQ(test_support::run_dev({"pdf", "--sample", "s1", "--generated", "tomorrow", "-o", a}).status, 2);
}

TEST(DevTextWidth, MeasuresInThePageFonts) {
  auto width = [](std::vector<std::string> args) {
    args.insert(args.begin(), "text-width");
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::ordered_json::parse(r.out).at("width").get<double>();
  };
  const double regular = width({"Timetable", "--size", "10"});
  EXPECT_GT(regular, 30.0);
  // Width grows in proportion to the font size, so twice the size must give twice the width, with
  // no rounding to whole units on the way.
  EXPECT_DOUBLE_EQ(width({"Timetable", "--size", "20"}), 2 * regular);
  EXPECT_GT(width({"Timetable", "--font", "bold", "--size", "10"}), regular);
  EXPECT_EQ(test_support::run_dev({"text-width", "x", "--font", "italic"}).status, 2);
}

}  // namespace print_sheets_test
