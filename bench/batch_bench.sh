#!/usr/bin/env bash
# Speed of korvane-batch on generated cases: --jobs 2 against --jobs 1, the batch against a shell loop that runs
# the tool once per case, and the batch's overhead per case beside reading and evaluating.
#
# Usage: bench/batch_bench.sh [runs] [cases] [size] [window]      (defaults: 3 runs, 500 cases, 512, 7)
#        bench/batch_bench.sh --photographs [runs]      the processor time of each step of a case, on photographs
# Environment: BENCH_DIR (inputs and scratch, default ${TMPDIR:-/tmp}/korvane-batch-bench), BUILD_DIR (default
# build). Run it on an otherwise idle machine; it prints `uptime` before and after.
set -euo pipefail
photographs=()
if [ "${1:-}" = "--photographs" ]; then
  photographs=(--photographs)
  shift
fi
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target korvane _korvane korvane_python_package >/dev/null
# The I/O floor loop when the build has the benchmark programs (-DKORVANE_BUILD_BENCH=ON).
floor=()
if grep -q '^KORVANE_BUILD_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake --build "$build" -j 2 --target io_floor >/dev/null
  floor=(--floor "$PWD/$build/bench/io_floor")
fi
export PYTHONPATH="$PWD/$build/python${PYTHONPATH:+:$PYTHONPATH}"
exec /usr/bin/python3 bench/batch_bench.py --tool "$PWD/$build/korvane" \
  --dir "${BENCH_DIR:-${TMPDIR:-/tmp}/korvane-batch-bench}" --runs "${1:-3}" --cases "${2:-500}" \
  --size "${3:-512}" --window "${4:-7}" "${floor[@]}" "${photographs[@]}"
