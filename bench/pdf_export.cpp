// PDF pages of the large sample school with its known timetable: every grade, teacher and room
// sheet as one document in memory (with and without a school logo), and the two pictures the GUI
// thread draws, one page at the preview's "page" zoom of a 1000 x 700 canvas and the 900-pixel
// letterhead preview.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/image.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/exporter/preview.hpp"
#include "core/exporter/sheets.hpp"
#include "core/samples/sample_data.hpp"

namespace {

namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;
namespace pv = core::exporter::preview;

// A 1200 x 800 logo with a soft edge, so it is shrunk and drawn with its transparency.
std::vector<std::uint8_t> logo() {
  core::image::Rgba picture(1200, 800, {0, 0, 0, 0});
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x) {
      const int edge = std::min(std::min(x, 1199 - x), std::min(y, 799 - y));
      picture.set(x, y, {static_cast<std::uint8_t>(x % 256), 90, static_cast<std::uint8_t>(y % 256),
                         static_cast<std::uint8_t>(std::min(255, edge * 4))});
    }
  const std::string bytes = core::image::encode_png(picture);
  return {bytes.begin(), bytes.end()};
}

std::vector<sh::SheetRef> all_sheets(bool with_logo) {
  auto data = core::sample_data::s7("en");
  const auto placements = core::sample_data::s7_reference_placements(data, "en");
  if (with_logo) data.logo = logo();
  std::vector<sh::SheetRef> out;
  for (const auto kind : sh::KINDS)
    for (auto& s : sh::build_sheets(data, placements, kind)) out.push_back(std::move(s));
  return out;
}

void BM_S7AllSheetsOnePdf(benchmark::State& state) {
  const auto sheets = all_sheets(state.range(0) != 0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = pdf::render_bytes(sheets).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages"] = static_cast<double>(sheets.size());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.SetLabel(state.range(0) ? "with a logo" : "without a logo");
}
BENCHMARK(BM_S7AllSheetsOnePdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The busiest grade sheet, as the preview shows it.
sh::SheetRef busiest_grade() {
  auto data = core::sample_data::s7("en");
  const auto placements = core::sample_data::s7_reference_placements(data, "en");
  data.logo = logo();
  auto grades = sh::build_sheets(data, placements, sh::SheetKind::GRADE);
  return *std::max_element(grades.begin(), grades.end(),
                           [](const auto& a, const auto& b) { return a->cells.size() < b->cells.size(); });
}

void BM_PreviewPageZoom(benchmark::State& state) {
  const auto sheet = busiest_grade();
  const pdf::PdfOptions options;
  const auto [w, h] = pv::page_size(options);
  const double scale = std::min((1000.0 - 16) / w, (700.0 - 16) / h);
  for (auto _ : state) benchmark::DoNotOptimize(pv::render_page(*sheet, options, scale));
  state.SetLabel("letter page at " + std::to_string(scale));
}
BENCHMARK(BM_PreviewPageZoom)->Unit(benchmark::kMillisecond);

void BM_PreviewLetterhead900(benchmark::State& state) {
  const auto sheet = busiest_grade();
  const pdf::PdfOptions options;
  for (auto _ : state) benchmark::DoNotOptimize(pv::render_letterhead(*sheet, options, pv::scale_to_fit(options, 900)));
  state.SetLabel("900 pixels wide");
}
BENCHMARK(BM_PreviewLetterhead900)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
