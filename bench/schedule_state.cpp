// The schedule state's inner-loop operations on the large sample school (s7, about 2300 blocks)
// with its known timetable loaded: the solver asks `domain` and moves blocks with `remove` and
// `place` hundreds of thousands of times a run.
#include <benchmark/benchmark.h>

#include "core/samples/sample_data.hpp"
#include "core/solver/constraints.hpp"

namespace {

using namespace core;

constraints::LoadedState loaded_s7() {
  SchoolData data = sample_data::s7();
  data.placements = sample_data::s7_reference_placements(data);
  return constraints::load_state(data);
}

void BM_Domain(benchmark::State& st) {
  auto loaded = loaded_s7();
  const auto& state = loaded.state;
  const int blocks = static_cast<int>(state.problem().blocks.size());
  int b = 0, total = 0;
  for (auto _ : st) {
    const SlotMask d = state.domain(b);
    benchmark::DoNotOptimize(d);
    total += d.any();
    if (++b == blocks) b = 0;
  }
  benchmark::DoNotOptimize(total);
  st.counters["blocks"] = blocks;
}
BENCHMARK(BM_Domain);

// One remove and one place of the same block at its start (a move's two halves).
void BM_RemovePlace(benchmark::State& st) {
  auto loaded = loaded_s7();
  auto& state = loaded.state;
  const int blocks = static_cast<int>(state.problem().blocks.size());
  int b = 0;
  for (auto _ : st) {
    const int slot = state.remove(b);
    state.place(b, slot);
    if (++b == blocks) b = 0;
  }
  st.counters["blocks"] = blocks;
}
BENCHMARK(BM_RemovePlace);

void BM_CanPlace(benchmark::State& st) {
  auto loaded = loaded_s7();
  const auto& state = loaded.state;
  const int blocks = static_cast<int>(state.problem().blocks.size());
  const int slots = state.problem().slot_count();
  int b = 0, s = 0, total = 0;
  for (auto _ : st) {
    total += state.can_place(b, s);
    if (++b == blocks) b = 0;
    if (++s == slots) s = 0;
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_CanPlace);

}  // namespace

BENCHMARK_MAIN();
