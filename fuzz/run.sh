#!/usr/bin/env bash
# Fuzzes one target for a given time with libFuzzer (clang, AddressSanitizer + UndefinedBehaviorSanitizer).
# Usage: fuzz/run.sh <target> <seconds> [extra libFuzzer options...]
#   targets: bmp8, bmp24, bmp24_plain, evaluate
# The committed seeds (fuzz/corpus/<target>) are read, new inputs go to fuzz/out/corpus/<target>, crashing inputs
# to fuzz/out/artifacts/<target>/, the log to fuzz/out/<target>-<time>.log, and one summary line per run is
# appended to fuzz/out/runs.txt. Runs under nice -n 19 on one core.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh <target> <seconds> [libFuzzer options...]" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
[ -f "fuzz/${target}_fuzzer.cpp" ] || { echo "no such target: $target" >&2; exit 2; }

./scripts/deps.sh tool clang libclang-rt-dev
build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S fuzz -B "$build" -DKORVANE_FUZZ_ENGINE=libfuzzer >/dev/null
fi
nice -n 10 cmake --build "$build" -j 2 --target "fuzz_$target" >/dev/null

out=fuzz/out
mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
# Refused inputs print one message each on standard error: -close_fd_mask=3 silences the library's output while
# libFuzzer and the sanitizers keep reporting. Images stay small so that each run is fast; a single allocation
# above 512 MiB is a finding (the readers must refuse a size the file cannot hold before allocating it).
log="$out/$target-$(date +%Y%m%d-%H%M%S).log"
status=0
# Scratch files (the inputs, "toto.bmp") go to memory when it can.
[ -d /dev/shm ] && export TMPDIR="${TMPDIR:-/dev/shm}"
ASAN_OPTIONS="allocator_may_return_null=1:${ASAN_OPTIONS:-}" \
nice -n 19 "$build/fuzz_$target" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=10000 \
  -dict=fuzz/bmp.dict -close_fd_mask=3 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/$target/" "$@" \
  "$out/corpus/$target" "fuzz/corpus/$target" tests/data/bmpsuite >"$log" 2>&1 || status=$?
# The summary: start and end lines, final statistics, any finding.
grep -E '^#[0-9]+ +(INITED|DONE)|^stat::|ERROR|SUMMARY|Test unit written' "$log" || true
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
echo "$(date +%F.%T) $target seconds=$seconds execs=${execs:-?} ${last:-} status=$status" >>"$out/runs.txt"
exit "$status"
