// The loader fuzz target's work per input, outside libFuzzer and without sanitizers: each saved
// input (files, or every file of the folders given) is run through the target's own code, and the
// program prints the processor time and the allocations an input takes on average. The allocation
// count does not depend on the machine or its load, so it shows a change's effect where timings of
// an instrumented build are too noisy; under AddressSanitizer each allocation and its release cost
// about a microsecond, most of what an input costs beyond its own work.
//
//   ./build/bin/bench_fuzz_loader_inputs fuzz/corpus/project_loader [more folders or files]
//
// A folder left by a fuzzing run (the evolved corpus) gives figures much closer to what the fuzzer
// spends its time on than the few seeds do.
#include <stddef.h>  // before the target: its input reader uses size_t unqualified
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/counting_heap.hpp"
#include "fuzz/project_loader.cpp"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::string> inputs(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path path(argv[i]);
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else if (fs::is_regular_file(path)) {
      files.push_back(path);
    } else {
      std::fprintf(stderr, "not a file or folder: %s\n", argv[i]);
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

void run_all(const std::vector<std::string>& all) {
  for (const auto& input : all)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all = inputs(argc, argv);
  if (all.empty()) {
    std::fprintf(stderr, "usage: %s FOLDER_OR_FILE...\n", argv[0]);
    return 2;
  }
  int fuzz_argc = 1;
  char* fuzz_args[] = {argv[0], nullptr};
  char** fuzz_argv = fuzz_args;
  LLVMFuzzerInitialize(&fuzz_argc, &fuzz_argv);
  run_all(all);  // every lazily built table made before anything is counted

  constexpr int PASSES = 5;
  double best = 0;
  std::size_t allocations = 0;
  for (int pass = 0; pass < PASSES; ++pass) {
    const std::size_t count_before = heap::count.load();
    const double start = cpu_seconds();
    run_all(all);
    const double took = cpu_seconds() - start;
    allocations = heap::count.load() - count_before;
    if (pass == 0 || took < best) best = took;
  }
  const double n = static_cast<double>(all.size());
  std::printf("inputs: %zu\n", all.size());
  std::printf("cpu_us_per_input: %.1f (fastest of %d passes)\n", best / n * 1e6, PASSES);
  std::printf("allocations_per_input: %.1f\n", static_cast<double>(allocations) / n);
  return 0;
}
