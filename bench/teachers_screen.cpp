// The teachers screen over the large demo (121 teachers), drawn on a display (run under xvfb-run):
// one roster fill with the avatars and load cells (the loads and colours computed once, the avatar
// photos from the icon cache as after the first fill, and once more with the cache emptied first),
// and selecting one teacher (the inspector, the centre's class and subject rows and the detail),
// alternating between two teachers. Counters: the rows and the centre's rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/look/icons.hpp"
#include "ui/views/teachers/teachers.hpp"

#include "bench/demo_fixture.hpp"

namespace {

class Screen : public ui::views::TeachersView {
 public:
  using TeachersView::TeachersView;
  using TeachersView::_fill_roster;
};

using Fixture = bench::ScreenDemo<Screen>;

Fixture& fixture() { return bench::once<Fixture>("teachers", "1600x900+0+0", false); }

void fill(benchmark::State& st, bool cold) {
  Fixture& f = fixture();
  for (auto _ : st) {
    if (cold) ui::icons::reset_cache();
    f.view->_fill_roster();
    f.interp->update_idletasks();
  }
  st.counters["rows"] = static_cast<double>(f.view->tree().children("").size());
}

void BM_RosterFill(benchmark::State& st) { fill(st, false); }
void BM_RosterFillNewAvatars(benchmark::State& st) { fill(st, true); }

void BM_SelectTeacher(benchmark::State& st) {
  Fixture& f = fixture();
  const auto& teachers = f.project.data()->teachers;
  const std::vector<std::string> ids{teachers.at(0)->id, teachers.at(teachers.size() / 2)->id};
  std::size_t i = 0;
  for (auto _ : st) {
    f.view->select(ids[i++ % ids.size()]);
    f.interp->update_idletasks();
  }
  st.counters["teachers"] = static_cast<double>(teachers.size());
  st.counters["centre_rows"] = static_cast<double>(f.view->rows().size());
}

BENCHMARK(BM_RosterFill)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RosterFillNewAvatars)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectTeacher)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::run_benchmarks<Fixture>(argc, argv); }
