#!/usr/bin/env bash
# Builds the Python package and evaluates every bundled sample segmentation against its photograph with windows
# 3, 7 and 15: build/batch_demo/results.csv (one row per case), regions.csv (one row per region), maps/ (a
# picture per case) and report.html (open it in a browser).
set -euo pipefail
cd "$(dirname "$0")/.."
"./scripts/deps.sh" batch
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target _korvane korvane_python_package >/dev/null
out=build/batch_demo
export PYTHONPATH="$PWD/build/python${PYTHONPATH:+:$PYTHONPATH}"
# Originals and segmentations share examples/: coins_slic.bmp is the "slic" segmentation of coins.bmp.
/usr/bin/python3 -m korvane batch --originals examples --segmentations examples -w 3,7,15 \
  -o "$out/results.csv" --overwrite --regions "$out/regions.csv" --maps "$out/maps" "$@"
/usr/bin/python3 -m korvane batch report "$out/results.csv" -o "$out/report.html"
