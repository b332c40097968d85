#pragma once
// Reading PDFs back with poppler-utils for the printing tests.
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
  const std::string text = "\n" + r.out;
  const auto at = text.find(key);
  if (at == std::string::npos) return "";
  auto start = text.find_first_not_of(' ', at + key.size());
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace pdf_support
