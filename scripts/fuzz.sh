#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer under ASan/UBSan and runs each for a
# bounded time from its committed seed corpus. Any crash, leak, time-out or sanitizer report fails.
#   KIV_FUZZ_SECONDS  seconds per target (default 60)
#   KIV_FUZZ_DIR      build and work folder (default build-fuzz)
#   KIV_FUZZ_TARGETS  the targets to run (default all)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/deps.sh
seconds="${KIV_FUZZ_SECONDS:-60}"
out="${KIV_FUZZ_DIR:-build-fuzz}"
targets=(${KIV_FUZZ_TARGETS:-ecl etc mdd bmp ini vlan fileinfo})
cc="${KIV_FUZZ_CC:-clang-14}"
cxx="${KIV_FUZZ_CXX:-clang++-14}"
command -v "$cc" >/dev/null || cc=clang
command -v "$cxx" >/dev/null || cxx=clang++
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== configuring $out"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" -DKIV_SANITIZE=fuzzer -DKIV_BENCH=OFF >/dev/null
build_targets=()
for target in "${targets[@]}"; do build_targets+=("fuzz_$target"); done
echo "== building ${build_targets[*]}"
cmake --build "$out" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-8}" --target "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
# Only leaks the libraries below us own are suppressed (see the file).
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# The readers that take a path get their input through a scratch file: keep it in memory.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

status=0
for target in "${targets[@]}"; do
  binary="$out/tests/fuzz/fuzz_$target"
  # The committed corpus stays as it is; new inputs go to a work folder.
  work="$out/corpus_$target"
  rm -rf "$work"
  mkdir -p "$work"
  echo "== running fuzz_$target for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=10 \
       -print_final_stats=1 -artifact_prefix="$out/crash_${target}_" "$work" "tests/fuzz/corpus/$target" \
       >"$out/fuzz_$target.log" 2>&1; then
    echo "fuzz target $target failed:"
    tail -n 60 "$out/fuzz_$target.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$out/fuzz_$target.log" || true
  fi
done
exit $status
