// The catalog analytics on the large sample school (s7) with its known timetable: the catalog
// screens and the dashboard ask them again on every refill, together well under 20 ms.
#include <benchmark/benchmark.h>

#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/samples/sample_data.hpp"
#include "core/school/capabilities.hpp"

namespace {

using namespace core;
namespace cs = core::catalog_stats;

// Built on the first call and then shared by the benchmarks as const, so a benchmark that needs
// other lessons must change a copy.
const SchoolData& school() {
  static const SchoolData data = [] {
    SchoolData d = sample_data::s7();
    // The placements are derived from the school itself, so `d` has to be filled before this call.
    d.placements = sample_data::s7_reference_placements(d);
    return d;
  }();
  return data;
}

void BM_AllAnalytics(benchmark::State& state) {
  const SchoolData& data = school();
  // Copied ahead of the loop so that making the string is not timed; `front()` needs at least one
  // teacher.
  const std::string teacher = data.teachers.front()->id;
  for (auto _ : state) {
    // DoNotOptimize keeps each result alive, as the compiler could otherwise drop a call whose
    // value nobody reads.
    benchmark::DoNotOptimize(cs::teacher_load(data));
    benchmark::DoNotOptimize(cs::lesson_counts(data, "subject_id"));
    benchmark::DoNotOptimize(cs::subject_periods(data));
    benchmark::DoNotOptimize(cs::section_periods(data));
    benchmark::DoNotOptimize(cs::free_periods(data));
    benchmark::DoNotOptimize(cs::subject_uses(data, data.subjects.front()->id));
    benchmark::DoNotOptimize(cs::slots_in_use(data, data.placements, "teachers", teacher));
    benchmark::DoNotOptimize(cs::room_occupancy(data, data.placements));
    benchmark::DoNotOptimize(capabilities::effective(data));
    benchmark::DoNotOptimize(capabilities::sections_teaching(data, teacher, data.subjects.front()->id));
    benchmark::DoNotOptimize(teacher_assign::pending(data));
    benchmark::DoNotOptimize(teacher_assign::propose(data));
  }
}
BENCHMARK(BM_AllAnalytics)->Unit(benchmark::kMillisecond);

// Times on its own one of the calls that BM_AllAnalytics sums up, so its share of the total can be
// told.
void BM_RoomOccupancy(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cs::room_occupancy(school(), school().placements));
}
BENCHMARK(BM_RoomOccupancy)->Unit(benchmark::kMillisecond);

void BM_Propose(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(teacher_assign::propose(school()));
}
BENCHMARK(BM_Propose)->Unit(benchmark::kMillisecond);

// Every class of the school without a teacher: one proposal per section and subject.
void BM_ProposeForEveryClass(benchmark::State& state) {
  // A copy, because the other benchmarks measure the shared school with its teachers.
  SchoolData data = school();
  for (auto& lesson : data.lessons) {
    // `lesson` is a reference into the vector, so the assignment replaces the element that
    // `propose` will read.
    lesson = modified(lesson, [](Lesson& l) {
      l.teacher_id = std::string(ANY_TEACHER);
      // Only a split lesson has its second teacher replaced; elsewhere `aux_teacher_id` stays as
      // it was.
      if (l.is_split) l.aux_teacher_id = std::string(ANY_TEACHER);
    });
  }
  for (auto _ : state) benchmark::DoNotOptimize(teacher_assign::propose(data));
}
BENCHMARK(BM_ProposeForEveryClass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
