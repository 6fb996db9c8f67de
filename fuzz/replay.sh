#!/usr/bin/env bash
# Replays every fuzz target once over its committed corpus (no fuzzing: a few seconds), under AddressSanitizer and
# UndefinedBehaviorSanitizer. Uses libFuzzer with clang when it is installed, the plain replay programs otherwise.
# Usage: fuzz/replay.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz-replay}"
if command -v clang++ >/dev/null 2>&1; then
  CXX=clang++ cmake -S fuzz -B "$build" -DKORVANE_FUZZ_ENGINE=libfuzzer
else
  cmake -S fuzz -B "$build" -DKORVANE_FUZZ_ENGINE=replay
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
ctest --test-dir "$build" --output-on-failure
