/*
 * Runs the poppler command-line tools on a finished PDF and turns their output into values a test
 * can compare: words with boxes, single pdfinfo fields, and pixels. Text boxes are in points while
 * raster lookups take millimetres, both from the top-left corner. Nothing is kept between calls
 * except the image file that raster() leaves beside the PDF.
 */
#pragma once
// Reading PDFs back with poppler-utils for the printing tests.
#include <array>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace pdf_support {

struct Word {
  double x_min, y_min, x_max, y_max;
  std::string text;
};

// The words of one page (1-based) with their boxes in points from the top-left corner.
inline std::vector<Word> words(const std::filesystem::path& pdf, int page = 1) {
  const auto r = test_support::run({"pdftotext", "-enc", "UTF-8", "-bbox", "-f", std::to_string(page), "-l",
                                    std::to_string(page), pdf.string(), "-"});
  std::vector<Word> out;
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), word), end; it != end; ++it) {
    // The tool writes XHTML, so the captured text is still escaped: R&amp;D has to become R&D
    // before a test compares it.
    std::string text = (*it)[5];
    for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                            {"&quot;", "\""}, {"&apos;", "'"}})
      for (std::size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, from.size(), to);
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), text});
  }
  return out;
}

// The value of one "Name: value" line of pdfinfo, or "" when the line is absent.
inline std::string info(const std::filesystem::path& pdf, const std::string& name) {
  const auto r = test_support::run({"pdfinfo", "-enc", "UTF-8", pdf.string()});
  const std::string key = "\n" + name + ":";
  // The added newline lets the first line match as well, since the key is tied to a line start.
  // For "Pages:   3" the spaces are skipped and "3" is returned; an empty value gives "".
  const std::string text = "\n" + r.out;
  const auto at = text.find(key);
  if (at == std::string::npos) return "";
  auto start = text.find_first_not_of(' ', at + key.size());
  return text.substr(start, text.find('\n', start) - start);
}

// One page rasterised by pdftoppm (PPM, 8-bit RGB).
struct Raster {
  int width = 0, height = 0;
  double dpi = 72;
  std::string pixels;  // RGB rows, top to bottom

  std::array<int, 3> at_px(int x, int y) const {
    // Three bytes per pixel, row by row; x and y must lie inside the image. The casts keep 255
    // from turning into -1 where char is signed.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
            static_cast<unsigned char>(pixels[i + 2])};
  }
  // The pixel under a point given in millimetres from the top-left corner.
  std::array<int, 3> at_mm(double x, double y) const { return at_px(px(x), px(y)); }
  // Truncates to the pixel that contains the point: 10 mm at 144 dpi is 56.69, so pixel 56.
  int px(double mm) const { return static_cast<int>(mm / 25.4 * dpi); }
};

inline Raster raster(const std::filesystem::path& pdf, int dpi, int page = 1, bool antialias = true) {
  std::vector<std::string> argv{"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                std::to_string(page), "-singlefile"};
  // Without smoothing, thin lines keep their exact colour and can be compared with no tolerance.
  if (!antialias) argv.insert(argv.end(), {"-aa", "no", "-aaVector", "no"});
  // With -singlefile no page number is added, so the name is known in advance. Rasterising the
  // same PDF again overwrites the file, but earlier Raster values hold their own pixels.
  const std::filesystem::path prefix = pdf.parent_path() / (pdf.stem().string() + "-raster");
  argv.insert(argv.end(), {pdf.string(), prefix.string()});
  test_support::run(argv);
  const std::string bytes = test_support::read_file(prefix.string() + ".ppm");
  Raster r;
  r.dpi = dpi;
  std::size_t pos = 0;
  auto token = [&] {
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  // Anything other than a binary PPM gives an empty raster of width 0.
  if (token() != "P6") return r;
  r.width = std::stoi(token());
  r.height = std::stoi(token());
  token();  // 255
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixels whose values
  // happen to be whitespace codes.
  r.pixels = bytes.substr(pos + 1);
  return r;
}

}  // namespace pdf_support
