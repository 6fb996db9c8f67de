#!/usr/bin/env bash
# Builds the Python package and evaluates, with windows 3, 7 and 15, every bundled sample segmentation against its
# photograph and a synthetic set with a known truth (written by examples/make_truth_set.py): build/batch_demo/
# results.csv (one row per case, with the truth's scores and the warnings), regions.csv (one row per region),
# maps/ (a picture per case) and report.html (open it in a browser); then checks the results with verify.
set -euo pipefail
cd "$(dirname "$0")/.."
"./scripts/deps.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target _korvane korvane_python_package >/dev/null
out=build/batch_demo
export PYTHONPATH="$PWD/build/python${PYTHONPATH:+:$PYTHONPATH}"
# The manifest lists the synthetic cases with their truth and the samples of examples/ (coins_slic.bmp is the
# "slic" segmentation of coins.bmp; only the texture mosaic has a truth there).
/usr/bin/python3 examples/make_truth_set.py "$out" --examples examples
/usr/bin/python3 -m korvane batch --manifest "$out/cases.csv" -w 3,7,15 \
  -o "$out/results.csv" --overwrite --regions "$out/regions.csv" --maps "$out/maps" "$@"
/usr/bin/python3 -m korvane batch report "$out/results.csv" -o "$out/report.html"
# Paths in the manifest start from its folder.
/usr/bin/python3 -m korvane batch verify "$out/results.csv" --base "$out" --sample 20
