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

# Any sanitizer report ends the test with a failure.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
