#!/usr/bin/env bash
# Builds the tool and evaluates the bundled sample segmentations (window 7). The "toto.bmp" that every
# evaluation writes goes to build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
"./scripts/deps.sh" tool
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target korvane >/dev/null
mkdir -p build/demo
cd build/demo
for name in camera coins cell; do
  for seg in otsu2 otsu4 slic; do
    printf '%-8s %-6s ' "$name" "$seg"
    # Keep the result line only; the pause lines follow it.
    out="$(../korvane "../../examples/$name.bmp" "../../examples/${name}_$seg.bmp" 7 </dev/null)"
    printf '%s\n' "${out%%$'\n'*}"
  done
done
