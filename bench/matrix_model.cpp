// The timetable grid's model of the large sample school (s7, about 2300 blocks) with its known
// timetable, in each view: the screen rebuilds it after every change of the project, a manual
// move included, so one build should stay within about 10 ms.
#include <benchmark/benchmark.h>

#include "core/samples/sample_data.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/timetable_view.hpp"
#include "ui/matrix/view_logic.hpp"

namespace {

using namespace core;
namespace vm = ui::matrix::view_logic;

struct School {
  SchoolData data;
  std::vector<timetable_view::TeacherGap> gaps;
};

const School& s7() {
  static const School school = [] {
    School s;
    s.data = sample_data::s7();
    s.data.placements = sample_data::s7_reference_placements(s.data);
    s.gaps = timetable_view::teacher_gaps(constraints::load_state(s.data).state);
    return s;
  }();
  return school;
}

void build(benchmark::State& st, std::string_view view) {
  const School& s = s7();
  const std::vector<timetable_view::TeacherGap> none;
  const auto& gaps = view == vm::BY_TEACHER ? s.gaps : none;
  std::size_t chips = 0;
  for (auto _ : st) {
    const vm::GridModel model = vm::build_model(s.data, s.data.placements, view, std::nullopt, gaps);
    chips = model.badges.size();
    benchmark::DoNotOptimize(chips);
  }
  st.counters["chips"] = static_cast<double>(chips);
}

void BM_BuildModelByGrade(benchmark::State& st) { build(st, vm::BY_GRADE); }
void BM_BuildModelByTeacher(benchmark::State& st) { build(st, vm::BY_TEACHER); }
void BM_BuildModelByClassroom(benchmark::State& st) { build(st, vm::BY_CLASSROOM); }
BENCHMARK(BM_BuildModelByGrade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModelByTeacher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModelByClassroom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
