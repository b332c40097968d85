// The school form reloaded over the large demo with a 512-pixel stored logo, drawn on a display
// (run under xvfb-run). Every data edit, on any screen, reloads the form even while it is hidden:
// one reload fills the 28 fields, the address block and the school days, and draws the logo
// preview (the decoded, reduced picture is kept while the stored bytes stay the same).
#include <benchmark/benchmark.h>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "ui/shell/app.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/school.hpp"
#include "ui/views/school_setup.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;

// A picture of colour bands with some detail, 1600×900 before it is prepared as the logo.
std::string picture() {
  core::image::Rgba image(1600, 900);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.set(x, y, {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>((x + y) / 5), 255});
  return core::image::encode_png(image);
}

struct Fixture {
  std::unique_ptr<tk::Interp> interp;
  tk::Toplevel window;
  std::unique_ptr<ui::app::App> app;
  ui::views::SchoolView* form = nullptr;

  Fixture() {
    interp = themed_interp();
    core::i18n::set_language("en");
    window = tk::Toplevel::create(interp->root());
    window.set_geometry("1366x768+0+0");
    app = std::make_unique<ui::app::App>(window);
    app->files->open_demo("large");
    auto& project = app->project;
    const auto logo = core::assets::prepare_logo_bytes(picture());
    project.apply_data_edit(core::catalog_edits::set_logo(logo));
    auto* setup = dynamic_cast<ui::views::SchoolSetupView*>(app->view("school_setup"));
    form = dynamic_cast<ui::views::SchoolView*>(setup->subview("school"));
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

BENCHMARK_MAIN();
