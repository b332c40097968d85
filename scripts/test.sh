#!/usr/bin/env bash
# Builds Pelantro and runs every test: the release build (GUI tests under Xvfb, worker-thread
# tests under ThreadSanitizer), the AddressSanitizer + UndefinedBehaviorSanitizer build of every
# test that needs no display (the screen logic's tests among them), and a short fuzz run of each target
# (PELANTRO_FUZZ_SECONDS each, 5 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

JOBS=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pelantro-ccache}"
export CTEST_OUTPUT_ON_FAILURE=1

# The release build makes the program, the GUI tests, the benchmarks (built, not run) and the
# worker-thread tests under ThreadSanitizer. The test program that needs no display and the
# developer tool it drives are compiled in the sanitizer build below, where every such test runs.
echo "== release build" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELANTRO_TSAN_TESTS=ON >/dev/null
release_targets=(pelantro pelantro_resources pelantro_tsan_tests)
if ls tests/ui/*_test.cpp tests/ui/*/*_test.cpp >/dev/null 2>&1; then
  release_targets+=(pelantro_ui_tests)
fi
for src in bench/*.cpp; do
  [ -e "$src" ] && release_targets+=("bench_$(basename "$src" .cpp)")
done
cmake --build build -j "$JOBS" --target "${release_targets[@]}"

echo "== GUI tests under Xvfb" >&2
xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" \
  env PELANTRO_CI="${PELANTRO_CI:-${CI:-}}" ctest --test-dir build -j "$JOBS" -L gui --no-tests=error

echo "== worker-thread tests under ThreadSanitizer" >&2
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build/bin/pelantro_tsan_tests --gtest_brief=1

echo "== sanitizer build" >&2
# Line tables only: enough for the sanitizers' reports, and much lighter to compile and link. The
# code under test is instrumented, the test code itself is not.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELANTRO_SANITIZE=ON -DPELANTRO_PLAIN_TESTS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DPELANTRO_GUI=OFF -DPELANTRO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS" --target pelantro_tests pelantro-dev pelantro_resources
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)" >&2
# One process per shard (sanitizer start-up is slow).
pids=()
for i in $(seq 0 $((JOBS - 1))); do
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 GTEST_TOTAL_SHARDS=$JOBS GTEST_SHARD_INDEX=$i \
    PELANTRO_CI="${PELANTRO_CI:-${CI:-}}" ./build-asan/bin/pelantro_tests --gtest_brief=1 \
    > "build-asan/shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    cat "build-asan/shard-$i.log" >&2
  fi
done
[ "$failed" -eq 0 ] || { echo "sanitizer tests failed" >&2; exit 1; }
tail -n 1 -q build-asan/shard-*.log >&2

if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzz smoke" >&2
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELANTRO_FUZZ=ON \
    -DPELANTRO_GUI=OFF -DPELANTRO_TESTS=OFF -DPELANTRO_BENCH=OFF >/dev/null
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    cmake --build build-fuzz -j "$JOBS" --target "fuzz_$name"
    corpus="fuzz/corpus/$name"
    mkdir -p "build-fuzz/corpus-$name"
    ./build-fuzz/bin/"fuzz_$name" -max_total_time="${PELANTRO_FUZZ_SECONDS:-5}" -rss_limit_mb=1024 -timeout=5 \
      "build-fuzz/corpus-$name" $( [ -d "$corpus" ] && echo "$corpus" )
  done
fi
echo "== all tests passed" >&2
