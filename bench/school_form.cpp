// The school form reloaded over the large demo with a 512-pixel stored logo, drawn on a display
// (run under xvfb-run). Every data edit, on any screen, reloads the form even while it is hidden:
// one reload fills the 28 fields, the address block and the school days, and draws the logo
// preview (the decoded, reduced picture is kept while the stored bytes stay the same).
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/image.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/workbook/assets.hpp"
#include "ui/views/school/school.hpp"

#include "bench/main_window.hpp"

namespace {

// A picture of colour bands with some detail, 1600×900 before it is prepared as the logo.
std::string picture() {
  core::image::Rgba image(1600, 900);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.set(x, y, {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>((x + y) / 5), 255});
  return core::image::encode_png(image);
}

struct Fixture : bench::MainWindow {
  ui::views::SchoolView* form = nullptr;

  Fixture() : MainWindow("school-form") {
    app->files->open_demo("large");
    const auto logo = core::assets::prepare_logo_bytes(picture());
    project.apply_data_edit(core::catalog_edits::set_logo(logo));
    form = setup_page<ui::views::SchoolView>("school");
    interp->update();
  }
};

Fixture& fixture() { return bench::once<Fixture>(); }

void BM_ReloadLargeDemoWithLogo(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) f.form->reload();
  st.counters["logo_width"] = f.form->logo_size() ? f.form->logo_size()->first : 0;
}
BENCHMARK(BM_ReloadLargeDemoWithLogo)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Fixture>(argc, argv); }
