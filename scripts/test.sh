#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs all tests. Fails on any test failure or
# sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${TRESSELON_TEST_BUILD:-build/test}
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRESSELON_SANITIZE=ON -DTRESSELON_TESTS=ON
cmake --build "$build" --parallel "$jobs"

# The ThreadSanitizer and RelWithDebInfo folders below build while the tests run, at the lowest
# priority: the tests keep the processor they need, and their waits (chart drying, timers, child
# programs) go to the builds instead of being idle.
#
# The tests whose code runs threads, again under ThreadSanitizer (which cannot share a build with
# AddressSanitizer). Only their targets are built, in a folder of their own, and only the tests that
# start threads run, so that CI pays for a few targets, not a second whole build and run.
tsan=${TRESSELON_TSAN_BUILD:-build/tsan}
# An optimised build links differently from the Debug one: the generation tests once failed to link
# there (the scripted link classes came before engine_core on the link line, and the optimiser left
# no earlier call that kept them). Only those link-sensitive targets are built in a RelWithDebInfo
# folder of its own and run, so that CI checks that configuration without a second whole build.
release=${TRESSELON_RELEASE_BUILD:-build/relwithdebinfo}
release_tests=(engine_generations_tests engine_generations_cntrl_tests engine_cntrl_gq01_tests)
mkdir -p "$tsan" "$release"
(
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRESSELON_TSAN=ON -DTRESSELON_TESTS=ON &&
    # The worker identity test prints one small job through every rasterizer plug-in on 1 to 8
    # halftone workers, so it brings the plug-ins into this build.
    nice -n 19 cmake --build "$tsan" --parallel "$jobs" --target platform_tests workflow_tests \
      engine_control_tests kernels1_tests engine_tests halftone_a1_tests halftone_a5_tests \
      raster_worker_identity_tests
) >"$tsan/build.log" 2>&1 &
tsan_build=$!
(
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSELON_TESTS=ON &&
    nice -n 19 cmake --build "$release" --parallel "$jobs" --target "${release_tests[@]}"
) >"$release/build.log" 2>&1 &
release_build=$!
# A failure ends the script: the builds still running in the background end with it.
kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'for job in $(jobs -p); do kill_tree "$job"; done' EXIT

# Waits for a background build and shows its log when it failed.
finish_build() {
  local pid=$1 log=$2
  if ! wait "$pid"; then
    cat "$log"
    echo "the build of $(dirname "$log") failed" >&2
    exit 1
  fi
}

# Any sanitizer report ends the test with a failure.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# The black-box calibration spends most of its quarter of an hour waiting for the chart to dry, so it
# runs beside the others instead of holding one of their slots (on two cores, half of them).
sleeper='^program_blackbox_calibration$'
ctest --test-dir "$build" --output-on-failure --timeout 300 --no-tests=error -R "$sleeper" \
  >"$build/blackbox_calibration.log" 2>&1 &
sleeper_pid=$!
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 -E "$sleeper" || status=$?
sleeper_status=0
wait "$sleeper_pid" || sleeper_status=$?
cat "$build/blackbox_calibration.log"
[[ $status -eq 0 && $sleeper_status -eq 0 ]] || exit 1

finish_build "$tsan_build" "$tsan/build.log"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error \
  -R '^(Named(Event|Mutex|Semaphore|SyncAcrossProcesses)Test|PrintRoadTest|PrintQueueTest|CalculationRoadTest|EngineMaintenance(Lifetime)?|Workers|HtBandPipeline|Plugins/WorkerIdentityTest)\.|/Halftone(A1|A5)WorkersTest\.'

finish_build "$release_build" "$release/build.log"
for test in "${release_tests[@]}"; do
  "$release/engine/generations/$test" --gtest_brief=1
done
