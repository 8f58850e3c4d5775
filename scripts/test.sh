#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs all tests; then the threaded tests under ThreadSanitizer and the link-sensitive ones in
# RelWithDebInfo. Fails on any test failure or sanitizer report. Ends with a table of each phase's
# wall and processor time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phase_times.sh

# A failure ends the script: the builds and tests still running in the background end with it.
kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
finish() {
  local job
  for job in $(jobs -p); do kill_tree "$job"; done
  print_phase_times
}
trap finish EXIT

phase "setup" bash scripts/setup.sh

build=${TRESSELON_TEST_BUILD:-build/test}
jobs=$(nproc)
# The sanitizer builds compile with clang, which takes about a third less processor time for them than g++;
# the program the run command builds and the RelWithDebInfo step below stay with g++. Line tables
# are all the sanitizers' reports need, and each test program compiles the test framework's headers
# once. The test builds make no benchmarks: nothing here runs them.
sanitizer_build=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
  -DTRESSELON_TESTS=ON -DTRESSELON_BENCHMARKS=OFF -DTRESSELON_TEST_PCH=ON)

# Any sanitizer report ends the test with a failure.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

phase "asan configure" cmake -S . -B "$build" "${sanitizer_build[@]}" -DTRESSELON_SANITIZE=ON >/dev/null
# The program folder, the simulated devices and the tools come first: the black-box calibration, which
# spends most of its quarter of an hour waiting for its chart to dry, then runs while the test programs
# compile, at a lower priority than it so that its windows answer in time.
phase "asan build: program and devices" cmake --build "$build" --parallel "$jobs" --target runnable
sleeper='^program_blackbox_calibration$'
phase "asan black-box calibration" \
  ctest --test-dir "$build" --output-on-failure --timeout 1800 --no-tests=error -R "$sleeper" \
  >"$build/blackbox_calibration.log" 2>&1 &
sleeper_pid=$!
phase "asan build: tests" nice -n 10 cmake --build "$build" --parallel "$jobs"

# The ThreadSanitizer and RelWithDebInfo folders build while the tests run, at the lowest priority: the
# tests keep the processor they need, and their waits (timers, child programs) go to the builds.
#
# The tests whose code runs threads, again under ThreadSanitizer (which cannot share a build with
# AddressSanitizer). Only their targets are built, in a folder of their own, and only the tests that
# start threads run, so that CI pays for a few targets, not a second whole build and run. The worker
# identity test prints one small job through every rasterizer plug-in on 1 to 8 halftone workers, so
# it brings the plug-ins into this build.
tsan=${TRESSELON_TSAN_BUILD:-build/tsan}
tsan_targets=(platform_tests workflow_tests engine_control_tests kernels1_tests engine_tests halftone_a1_tests
  halftone_a5_tests raster_worker_identity_tests)
# An optimised build links differently from the Debug one: the generation tests once failed to link
# there (the scripted link classes came before engine_core on the link line, and the optimiser left
# no earlier call that kept them). Only those link-sensitive targets are built in a RelWithDebInfo
# folder of its own, with g++, and run, so that CI checks that configuration without a second whole
# build.
release=${TRESSELON_RELEASE_BUILD:-build/relwithdebinfo}
release_tests=(engine_generations_tests engine_generations_cntrl_tests engine_cntrl_gq01_tests)
mkdir -p "$tsan" "$release"
build_tsan() {
  cmake -S . -B "$tsan" "${sanitizer_build[@]}" -DTRESSELON_TSAN=ON &&
    nice -n 19 cmake --build "$tsan" --parallel "$jobs" --target "${tsan_targets[@]}"
}
build_release() {
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSELON_TESTS=ON \
    -DTRESSELON_BENCHMARKS=OFF &&
    nice -n 19 cmake --build "$release" --parallel "$jobs" --target "${release_tests[@]}"
}
phase "tsan build" build_tsan >"$tsan/build.log" 2>&1 &
tsan_build=$!
phase "relwithdebinfo build" build_release >"$release/build.log" 2>&1 &
release_build=$!

# Waits for a background build and shows its log when it failed.
finish_build() {
  local pid=$1 log=$2
  if ! wait "$pid"; then
    cat "$log"
    echo "the build of $(dirname "$log") failed" >&2
    exit 1
  fi
}

# Limits on a test's time catch a hang; they are far above what a test takes on a busy two-core
# machine, so that no result depends on how busy the machine is.
status=0
phase "asan tests" ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 1500 \
  -E "$sleeper" || status=$?
sleeper_status=0
wait "$sleeper_pid" || sleeper_status=$?
cat "$build/blackbox_calibration.log"
[[ $status -eq 0 && $sleeper_status -eq 0 ]] || exit 1

finish_build "$tsan_build" "$tsan/build.log"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  phase "tsan tests" ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" --timeout 1500 \
  --no-tests=error \
  -R '^(Named(Event|Mutex|Semaphore|SyncAcrossProcesses)Test|PrintRoadTest|PrintQueueTest|CalculationRoadTest|EngineMaintenance(Lifetime)?|Workers|HtBandPipeline|Plugins/WorkerIdentityTest)\.|/Halftone(A1|A5)WorkersTest\.'

finish_build "$release_build" "$release/build.log"
run_release_tests() {
  local test
  for test in "${release_tests[@]}"; do
    "$release/engine/generations/$test" --gtest_brief=1 || return 1
  done
}
phase "relwithdebinfo tests" run_release_tests
