#!/usr/bin/python3
"""korvane.contrast against the vectorised numpy formulation of bench/contrast_numpy.py, side by side in one
process, run by hand:

    /usr/bin/python3 bench/contrast_vs_numpy.py [build dir] [make_inputs] [size] [K] [w] [runs]
    (defaults: build, <build dir>/bench/make_inputs, 2048, 256, 7, 5)

1. Checks that both give the same value to within TOLERANCE (relative, or absolute below 1) on small random cases:
   noise and blocks, odd and even windows, byte and wide labels, few and many regions, and the peer's two ways of
   summing per region (histograms and sorting). numpy sums in its own order, so the last bits may differ; the
   library's value is exact.
2. Times both on the size x size segmentation with K levels made by bench/make_inputs (the inputs are loaded
   once, outside the timings), alternated run by run so that both see the same load. korvane.contrast runs with
   its default thread count (printed), numpy on one thread as numpy does. Prints every run, the medians of wall
   and processor time, their ratios, both values and their difference, and the machine load before and after.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import contrast_numpy as peer  # noqa: E402
from contrast_numpy import contrast_numpy  # noqa: E402

TOLERANCE = 1e-12


def within(ours, theirs):
    return abs(ours - theirs) <= TOLERANCE * max(1.0, abs(ours))


def small_case(rng, trial):
    height, width = (int(v) for v in rng.integers(1, 40, size=2))
    levels = int(rng.integers(1, 12)) if trial % 4 else int(rng.integers(200, 2000))
    window = int(rng.integers(1, 12))
    labels = rng.integers(0, levels, size=(height, width))
    if trial % 2:  # blocks instead of noise
        labels = (np.arange(height)[:, None] // 5 * 7 + np.arange(width)[None, :] // 4) % levels
    labels = (labels * 20).astype(np.uint8) if levels <= 12 and trial % 3 else labels * 1000 - 7
    grey = rng.integers(0, 256, size=(height, width)).astype(np.uint8)
    if trial % 5 == 0:  # dark regions, whose largest grey level is 0 or 1
        grey //= 128
    return grey, labels, window


def check_small_cases(korvane, cases=60):
    rng = np.random.default_rng(15)
    worst = 0.0
    histogram_regions = peer.HISTOGRAM_REGIONS
    for trial in range(cases):
        grey, labels, window = small_case(rng, trial)
        peer.HISTOGRAM_REGIONS = histogram_regions if trial % 7 else 0
        ours, theirs = korvane.contrast(grey, labels, window), contrast_numpy(grey, labels, window)
        peer.HISTOGRAM_REGIONS = histogram_regions
        if not within(ours, theirs):
            print(f"check {labels.shape} {labels.dtype} w={window}: korvane {ours!r} numpy {theirs!r} DIFFERENT")
            sys.exit(1)
        worst = max(worst, abs(ours - theirs) / max(1.0, abs(ours)))
    print(f"checked {cases} small cases: largest difference {worst:.3g} (tolerance {TOLERANCE:g})")


def timed(call):
    wall, cpu = time.perf_counter(), time.process_time()
    value = call()
    return value, time.perf_counter() - wall, time.process_time() - cpu


def main():
    build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    make_inputs = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "bench", "make_inputs")
    size, levels, window, runs = (int(sys.argv[i]) if len(sys.argv) > i else d for i, d in
                                  ((3, 2048), (4, 256), (5, 7), (6, 5)))
    sys.path.insert(0, os.path.join(build, "python"))
    import korvane

    check_small_cases(korvane)
    bench = os.environ.get("BENCH_DIR", os.path.join(tempfile.gettempdir(), "korvane-bench"))
    original = os.path.join(bench, f"original_{size}.bmp")
    segmentation = os.path.join(bench, f"seg_{size}_k{levels}.bmp")
    if not os.path.exists(segmentation) or not os.path.exists(original):
        subprocess.run([make_inputs, bench, str(size), str(levels)], check=True, stdout=subprocess.DEVNULL)
    grey = np.asarray(Image.open(original))
    labels = np.asarray(Image.open(segmentation))
    print(f"load before: {os.getloadavg()[0]:.2f} ({os.cpu_count()} processors); korvane on "
          f"{korvane.default_threads()} threads, numpy on 1")
    ours, theirs = [], []
    for _ in range(runs):  # alternated, so that both see the same machine load
        ours.append(timed(lambda: korvane.contrast(grey, labels, window)))
        theirs.append(timed(lambda: contrast_numpy(grey, labels, window)))
        print(f"run: korvane {ours[-1][1]:.4f} s wall {ours[-1][2]:.4f} s cpu; "
              f"numpy {theirs[-1][1]:.4f} s wall {theirs[-1][2]:.4f} s cpu")
    k_wall, k_cpu = (statistics.median(r[i] for r in ours) for i in (1, 2))
    n_wall, n_cpu = (statistics.median(r[i] for r in theirs) for i in (1, 2))
    k_value, n_value = ours[-1][0], theirs[-1][0]
    agree = "values agree" if within(k_value, n_value) else "VALUES DIFFER"
    print(f"{size} x {size}, K = {levels}, w = {window}, medians of {runs}: korvane median {k_wall:.4f} s wall "
          f"{k_cpu:.4f} s cpu; numpy median {n_wall:.4f} s wall {n_cpu:.4f} s cpu; ratio numpy / korvane: "
          f"{n_wall / k_wall:.2f} x wall, {n_cpu / k_cpu:.2f} x cpu")
    print(f"values: korvane {k_value!r}, numpy {n_value!r}, difference {n_value - k_value:.3g}; {agree} "
          f"(tolerance {TOLERANCE:g})")
    print(f"load after: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
