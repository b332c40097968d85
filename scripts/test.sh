#!/usr/bin/env bash
# Builds Pelantro and runs every test: the release build (GUI tests under Xvfb), the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the non-GUI tests, the ThreadSanitizer
# build of the thread tests, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

JOBS=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pelantro-ccache}"
export CTEST_OUTPUT_ON_FAILURE=1

echo "== release build" >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$JOBS"

echo "== tests (GUI tests under Xvfb)" >&2
xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" \
  env PELANTRO_CI="${PELANTRO_CI:-${CI:-}}" ctest --test-dir build -j "$JOBS" --no-tests=error

echo "== sanitizer build" >&2
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELANTRO_SANITIZE=ON \
  -DPELANTRO_GUI=OFF -DPELANTRO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS" --target pelantro_tests pelantro-dev pelantro_resources
# One process per shard (sanitizer start-up is slow); tests named *Slow* run in the release build only.
pids=()
for i in $(seq 0 $((JOBS - 1))); do
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 GTEST_TOTAL_SHARDS=$JOBS GTEST_SHARD_INDEX=$i \
    ./build-asan/bin/pelantro_tests --gtest_brief=1 --gtest_filter='-*Slow*' \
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

# ThreadSanitizer over the tests of the threads only (the core library and one small test program).
echo "== thread sanitizer build" >&2
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELANTRO_TSAN=ON \
  -DPELANTRO_GUI=OFF -DPELANTRO_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$JOBS" --target pelantro_tsan_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build-tsan/bin/pelantro_tsan_tests --gtest_brief=1

if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzz smoke" >&2
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELANTRO_FUZZ=ON \
    -DPELANTRO_GUI=OFF -DPELANTRO_TESTS=OFF -DPELANTRO_BENCH=OFF >/dev/null
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    cmake --build build-fuzz -j "$JOBS" --target "fuzz_$name"
    corpus="fuzz/corpus/$name"
    mkdir -p "build-fuzz/corpus-$name"
    ./build-fuzz/bin/"fuzz_$name" -max_total_time=10 -rss_limit_mb=1024 -timeout=5 \
      "build-fuzz/corpus-$name" $( [ -d "$corpus" ] && echo "$corpus" )
  done
fi
echo "== all tests passed" >&2
