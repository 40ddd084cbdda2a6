#!/usr/bin/env bash
# Builds and runs the core and threaded tests under ASan+UBSan, and the threaded tests under TSan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Only leaks the libraries below us own are suppressed; each entry says why.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp"

KIV_BUILD_DIR="$root/build-asan" KIV_CMAKE_ARGS="-DKIV_SANITIZE=address -DKIV_BENCH=OFF" \
  KIV_CTEST_ARGS="-L core|threaded" bash "$root/scripts/test.sh"
# TSan's fixed memory layout can collide with a randomised address space: the TSan build, whose
# test listing runs the test programs, and its tests run without address randomisation. A race
# report fails its test: nothing is run twice.
KIV_BUILD_DIR="$root/build-tsan" KIV_CMAKE_ARGS="-DKIV_SANITIZE=thread -DKIV_BENCH=OFF" \
  KIV_CTEST_ARGS="-L threaded" setarch "$(uname -m)" -R bash "$root/scripts/test.sh"
