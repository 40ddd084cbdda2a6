#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer under ASan/UBSan and runs each for a
# bounded time from its committed seed corpus. Any crash, leak or sanitizer report fails.
#   KIV_FUZZ_SECONDS  seconds per target (default 60)
#   KIV_FUZZ_DIR      build and work folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
seconds="${KIV_FUZZ_SECONDS:-60}"
out="${KIV_FUZZ_DIR:-build-fuzz}"
cxx="${KIV_FUZZ_CXX:-clang++-14}"
command -v "$cxx" >/dev/null || cxx=clang++
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -Wall -Wextra)
core_sources=(src/ecl/EclFormat.cpp src/ecl/EclColumns.cpp)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
for target in ecl etc; do
  source="tests/fuzz/$(tr '[:lower:]' '[:upper:]' <<<"${target:0:1}")${target:1}Fuzz.cpp"
  binary="$out/fuzz_$target"
  echo "== building $binary"
  "$cxx" "${flags[@]}" "$source" "${core_sources[@]}" -o "$binary"
  # The committed corpus stays as it is; new inputs go to a work folder.
  work="$out/corpus_$target"
  rm -rf "$work"
  mkdir -p "$work"
  echo "== running $binary for ${seconds}s"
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
