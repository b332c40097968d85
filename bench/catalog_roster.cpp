// A catalog screen's roster over the large demo's teachers, drawn on a display (run under
// xvfb-run): one search keystroke (the refill with the sort, the column fit and the count line)
// on a screen with four columns, and one roster fit with its cell clipping in a roster 300 px wide
// whose columns are all dragged narrow, so that nearly every cell is cut. Counters: the rows and
// the cells cut.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/widgets/tree_sort.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace tk = ui::tk;
namespace catalog = ui::views::catalog;

// The teachers with four columns of their own; `long_texts` repeats each text so that it is cut.
class Screen : public ui::views::CatalogView {
 public:
  static inline const catalog::CatalogSettings* settings = nullptr;
  static inline bool long_texts = false;
  Screen(Key key, const tk::Widget& parent, core::project::Project& project, catalog::CatalogDelegate& host)
      : CatalogView(key, parent, project, host, *settings) {}
  using CatalogView::_fit_roster;
  // Every column at `width` px, as if the user had dragged each one there.
  void narrow(int width) {
    for (const std::string key : {"#0", "abbreviation", "email", "subjects", "contract_hours"}) _user_widths[key] = width;
  }

 protected:
  FirstCell first_cell(const catalog::Entity& entity) override { return {stretch(*catalog::entity_name(entity))}; }
  std::vector<std::string> row_cells(const catalog::Entity& entity) override {
    const auto& teacher = std::get<core::Ref<core::Teacher>>(entity);
    std::string subjects;
    for (const auto& id : teacher->subjects_taught) subjects += (subjects.empty() ? "" : ", ") + id;
    return {stretch(teacher->abbreviation), stretch(teacher->email.empty() ? teacher->name : teacher->email),
            stretch(subjects), teacher->contract_hours ? std::to_string(*teacher->contract_hours) : ""};
  }

 private:
  static std::string stretch(const std::string& text) { return long_texts ? text + " " + text + " " + text : text; }
};

const catalog::CatalogSettings& settings() {
  static const catalog::CatalogSettings s{
      .SHEET = "teachers",
      .NAME = "bench",
      .FIRST = {"id", 170, true},
      .COLUMNS = {{"abbreviation", 70}, {"email", 120}, {"subjects", 120}, {"contract_hours", 60, false, "e"}}};
  return s;
}

struct Fixture : bench::CatalogDemo {
  Fixture() : CatalogDemo("catalog", {}) { Screen::settings = &settings(); }
};

Fixture& fixture() { return bench::once<Fixture>(); }

std::shared_ptr<Screen> screen(Fixture& f, const std::string& geometry) {
  f.window.set_geometry(geometry);
  return bench::show_screen<Screen>(f.window, f.project, f.host);
}

void BM_SearchKeystroke(benchmark::State& st) {
  Fixture& f = fixture();
  Screen::long_texts = false;
  auto view = screen(f, "1366x900+0+0");
  view->sorter().toggle("subjects");  // sorted, as a user leaves it
  const std::vector<std::string> typed{"a", "an", "a", ""};
  std::size_t i = 0;
  for (auto _ : st) {
    view->search_var().set(typed[i++ % typed.size()]);
    f.interp->update_idletasks();
  }
  st.counters["teachers"] = static_cast<double>(view->entities().size());
  view->widget().destroy();
  f.interp->update();
}

void BM_FitNarrowRoster(benchmark::State& st) {
  Fixture& f = fixture();
  Screen::long_texts = true;
  // The roster takes 11/20 of the screen: about 300 px of tree, five columns of 60 px each.
  auto view = screen(f, "600x700+0+0");
  view->narrow(60);
  view->_fit_roster();
  for (auto _ : st) view->_fit_roster();
  double cut = 0;
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  for (const auto& row : view->tree().children("")) {
    cut += view->tree().item_cget(row, "-text").str().ends_with(ellipsis);
    for (const auto& value : view->tree().item_cget(row, "-values").to_strings()) cut += value.ends_with(ellipsis);
  }
  st.counters["cells_cut"] = cut;
  st.counters["tree_width"] = view->tree().width();
  st.counters["rows"] = static_cast<double>(view->tree().children("").size());
  view->widget().destroy();
  f.interp->update();
}

BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FitNarrowRoster)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
