#!/usr/bin/env bash
# Builds Pelantro and runs every test: the release build (GUI tests under Xvfb, worker-thread
# tests under ThreadSanitizer), the AddressSanitizer + UndefinedBehaviorSanitizer build of every
# test that needs no display (the screen logic's tests among them), and a short run of each fuzz
# target built beside them (PELANTRO_FUZZ_SECONDS each, 5 by default). Each build makes its whole
# `all` target, and between them they make every target of the plain build (the benchmarks and the
# developer tool among them), so that a target that stops compiling fails the test command. Each
# phase prints its wall time, and a table of them closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pelantro-ccache}"
export CTEST_OUTPUT_ON_FAILURE=1
CI_FLAG="${PELANTRO_CI:-${CI:-}}"

# ---- phases and their times ------------------------------------------------------------------
PHASES=()
phase_name=""
phase_start=$SECONDS
run_start=$SECONDS
end_phase() {
  if [ -n "$phase_name" ]; then
    local took=$((SECONDS - phase_start))
    PHASES+=("$(printf '%-44s %5d s' "$phase_name" "$took")")
    printf '== %s: %d s\n' "$phase_name" "$took" >&2
  fi
  phase_name=""
}
phase() {
  end_phase
  phase_name=$1
  phase_start=$SECONDS
  echo "== $1" >&2
}
print_phases() {
  end_phase
  echo "== phase times (wall, $JOBS cores)" >&2
  printf '   %s\n' "${PHASES[@]}" >&2
  printf '   %-44s %5d s\n' "total" $((SECONDS - run_start)) >&2
}
trap print_phases EXIT

phase "package check"
./scripts/setup.sh

# ---- release build ------------------------------------------------------------------------------
# The program, the GUI tests and the worker-thread tests under ThreadSanitizer, each module compiled
# once, at -O1, and the translation units joined in batches (PELANTRO_UNITY): the libraries' by 16,
# the test programs' by 32. The GUI tests' own code, which only drives the screens, compiles
# unoptimised (PELANTRO_PLAIN_TESTS), with clang, which takes about a third of g++'s time on it
# (PELANTRO_PLAIN_TESTS_CXX; the program and the libraries stay g++'s). Linked with lld.
# The rest of its `all` target, the benchmarks, compiles beside the GUI tests (below): they are only
# compiled here, their own code unoptimised and with clang too (PELANTRO_PLAIN_BENCH). The developer
# tool and the test program that needs no display are the sanitizer build's: the GUI tests run its
# developer tool (and a build that runs another build's tool leaves its own out of `all`). Both
# builds fail on a warning in the project's own files (PELANTRO_WERROR).
phase "release configure"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELANTRO_RELEASE_OPT=-O1 -DPELANTRO_TSAN_TESTS=ON -DPELANTRO_UNITY=ON -DPELANTRO_TESTS_UNITY_BATCH=32 -DPELANTRO_WERROR=ON \
  -DPELANTRO_PLAIN_TESTS=ON -DPELANTRO_PLAIN_TESTS_CXX=clang++ -DPELANTRO_PLAIN_BENCH=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DPELANTRO_TEST_DEV="$PWD/build-asan/bin/pelantro-dev" -DPELANTRO_CORE_TESTS=OFF >/dev/null
phase "release build: program"
# With the binding's files that use Tk's private headers compiled once more without them: the
# fall-back that runs where the Tk loaded is not the one built for.
cmake --build build -j "$JOBS" --target pelantro pelantro_resources pelantro_tk_plain
phase "release build: GUI tests"
cmake --build build -j "$JOBS" --target pelantro_ui_tests
phase "release build: worker-thread tests (ThreadSanitizer)"
cmake --build build -j "$JOBS" --target pelantro_tsan_tests

# ---- sanitizer build --------------------------------------------------------------------------
# Line tables only: enough for the sanitizers' reports, and much lighter to compile and link. -O1:
# the instrumented tests run in less than half the time they take unoptimised, for a little more
# compiling. The code under test is instrumented; the code that only drives it (the test code, the
# developer tool's own commands) is not, and only the libraries the fuzz targets link carry their
# coverage. Linked with lld, much quicker than ld on programs of this size. Built with clang, whose
# coverage the fuzz targets need, so that they link against this build's libraries (and the GUI
# build above keeps the tree compiling with g++). The batches of its libraries, developer tool and
# tests join their files in the opposite order (PELANTRO_UNITY_REVERSE), and the libraries' by 8
# where the release build joins them by 16: a file that compiles only after a neighbour that
# brings in a header it needs meets other neighbours there, which catches some such files (the
# plain build, file by file, catches them all; see the README). (Joined by 16, the unoptimised
# screen logic takes about a fifth less of clang's time; the optimised core saves less. The test code, unoptimised, is joined by 32, as in the release build, in the
# opposite order.) The screen logic is instrumented but not optimised (PELANTRO_UI_LOGIC_OPT): it
# compiles in half the time, and the tests spend little of their time in it. So do the core's
# modules outside the .xlsx layer, the workbook's reading and audit, the project, the solver, the
# sample schools and the base utilities (PELANTRO_CORE_COLD_OPT), where the tests spend most of
# their time in the core and which stay at -O1 (see CMakeLists.txt).
HAVE_FUZZ=OFF
if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then HAVE_FUZZ=ON; fi
phase "sanitizer configure"
# A sanitizer build left by an older test command was configured with g++: start it afresh.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DPELANTRO_SANITIZE=ON -DPELANTRO_PLAIN_TESTS=ON -DPELANTRO_FUZZ=$HAVE_FUZZ -DPELANTRO_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" -DPELANTRO_UNITY=ON -DPELANTRO_UNITY_BATCH=8 \
  -DPELANTRO_TESTS_UNITY_BATCH=32 -DPELANTRO_UI_LOGIC_OPT=-O0 -DPELANTRO_CORE_COLD_OPT=-O0 -DPELANTRO_UNITY_REVERSE=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DPELANTRO_GUI=OFF -DPELANTRO_BENCH=OFF >/dev/null
phase "sanitizer build: developer tool"
cmake --build build-asan -j "$JOBS" --target pelantro-dev pelantro_resources

# ---- the GUI tests, beside the rest of both builds ----------------------------------------------
# The GUI tests spend about half their time waiting on the display and their own timers, so the
# rest of both builds' `all` targets compiles beside them, at a lower priority: it takes the cores
# whenever the GUI tests leave them, and those tests still pass on a busy machine. First the
# sanitizer build's test program and fuzz targets, which the phases after this one run, then the
# release build's benchmarks. Neither rewrites the resources beside the programs that the tests read
# (cmake/CopyResources.cmake copies only the files that changed).
phase "GUI tests, beside the rest of both builds"
build_start=$SECONDS
rm -f build-asan/tests-build.took build/rest-build.took
(
  nice -n 10 cmake --build build-asan -j "$JOBS" --target all > build-asan/tests-build.log 2>&1 || exit 1
  echo $((SECONDS - build_start)) > build-asan/tests-build.took
  nice -n 10 cmake --build build -j "$JOBS" --target all > build/rest-build.log 2>&1 || exit 2
  echo $((SECONDS - build_start)) > build/rest-build.took
) &
build_pid=$!
# Grabs and focus belong to a display, so a display runs its tests one at a time; the tests are
# dealt out to several displays (every Nth test to each), each with a settings folder of its own.
DISPLAYS=$((JOBS < 4 ? JOBS : 4))
# Listing the tests once first has ctest discover them once: displays discovering them at the same
# time could read a half-written list and skip tests.
GUI_TESTS=$(ctest --test-dir build -L gui -N | sed -n 's/^Total Tests: //p')
pids=() logs=()
for i in $(seq 1 "$DISPLAYS"); do
  home="$PWD/build/gui-home-$i"
  rm -rf "$home" && mkdir -p "$home"
  xvfb-run -a -n $((90 + 10 * i)) -s "-screen 0 1920x1080x24 -dpi 96" \
    env PELANTRO_CI="$CI_FLAG" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" \
    ctest --test-dir build -L gui --no-tests=error -I "$i,,$DISPLAYS" > "build/gui-$i.log" 2>&1 &
  pids+=($!)
  logs+=("build/gui-$i.log")
done
gui_failed=0
for i in "${!pids[@]}"; do wait "${pids[$i]}" || gui_failed=1; done
# A failed GUI run ends the test command at once, without the builds beside it: the subshell, the
# build it runs and the build's own processes (ninja stops its compilers when it is stopped).
process_tree() {
  echo "$1"
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do process_tree "$child"; done
}
[ "$gui_failed" -eq 0 ] || kill $(process_tree "$build_pid") 2>/dev/null || true
gui_took=$((SECONDS - build_start))
build_failed=0
wait "$build_pid" || build_failed=$?
# When each build beside them was done (-: not done).
printf '   GUI tests: %d s; sanitizer build of the tests: %s s; then the benchmarks: %s s\n' "$gui_took" \
  "$(cat build-asan/tests-build.took 2>/dev/null || echo -)" "$(cat build/rest-build.took 2>/dev/null || echo -)" >&2
if [ "$gui_failed" -ne 0 ]; then
  cat "${logs[@]}" >&2
  echo "GUI tests failed" >&2
  exit 1
fi
grep -h -e 'tests passed' -e 'Total Test time' build/gui-*.log >&2
ran=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' build/gui-*.log | awk '{n += $1} END {print n + 0}')
[ "$ran" -eq "$GUI_TESTS" ] || { echo "GUI tests: $ran of $GUI_TESTS ran" >&2; exit 1; }
if [ "$build_failed" -eq 1 ]; then
  cat build-asan/tests-build.log >&2
  echo "sanitizer build of the tests failed" >&2
  exit 1
elif [ "$build_failed" -ne 0 ]; then
  cat build/rest-build.log >&2
  echo "release build of the benchmarks failed" >&2
  exit 1
fi

phase "worker-thread tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build/bin/pelantro_tsan_tests --gtest_brief=1

phase "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
# One process per shard (sanitizer start-up is slow), three shards a core, run a core's worth at a
# time: a few long tests then fill one shard of many instead of one of a few.
SHARDS=$((JOBS * 3))
run_shard() {
  local rc=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 GTEST_TOTAL_SHARDS=$SHARDS GTEST_SHARD_INDEX=$1 \
    PELANTRO_CI="$CI_FLAG" ./build-asan/bin/pelantro_tests --gtest_brief=1 > "build-asan/shard-$1.log" 2>&1 || rc=$?
  echo "$rc" > "build-asan/shard-$1.rc"
}
rm -f build-asan/shard-*.log build-asan/shard-*.rc
for i in $(seq 0 $((SHARDS - 1))); do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_shard "$i" &
done
wait
failed=0
for i in $(seq 0 $((SHARDS - 1))); do
  if [ "$(cat "build-asan/shard-$i.rc" 2>/dev/null)" != 0 ]; then
    failed=1
    cat "build-asan/shard-$i.log" >&2
  fi
done
[ "$failed" -eq 0 ] || { echo "sanitizer tests failed" >&2; exit 1; }
# Each shard's count (the shards end with the leak checker's report of its suppressions).
grep -h -e '^\[==========\] ' -e '^\[  PASSED  \]' -e '^\[  SKIPPED \]' build-asan/shard-*.log >&2

# ---- fuzzing ----------------------------------------------------------------------------------
if [ "$HAVE_FUZZ" = ON ]; then
  phase "fuzz smoke"
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    corpus="fuzz/corpus/$name"
    mkdir -p "build-asan/corpus-$name"
    ./build-asan/bin/"fuzz_$name" -max_total_time="${PELANTRO_FUZZ_SECONDS:-5}" -rss_limit_mb=1024 -timeout=5 \
      "build-asan/corpus-$name" $( [ -d "$corpus" ] && echo "$corpus" )
  done
fi
end_phase
echo "== all tests passed" >&2
