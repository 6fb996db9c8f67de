#!/usr/bin/python3
"""Side-by-side benchmark of the global criterion, the image series and the labelling, with their peers.

Run by hand with Debian's interpreter, after building the bench programs (-DKORVANE_BUILD_BENCH=ON):
    /usr/bin/python3 bench/peers.py [build dir] [runs]          (defaults: build, 3 runs)

Every row is the median of `runs` runs measured in this one run, next to its target; the peers are
skimage.measure.label on the same 2048 x 2048 array (connectivity 2, every level labelled) and
skimage.feature.graycomatrix/graycoprops over the windows that the global criterion accepts (four angles at
distance 1, symmetric and normed; skimage cannot restrict the pairs to one class, so its matrices count every
pair of the window). The graycomatrix peer is timed on a sample of windows and scaled to the full count ("~").
The machine load (1-minute average) is printed first and last: the machine may be shared.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
import skimage.feature
import skimage.measure

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
BENCH = os.path.join(BUILD, "bench")
EXAMPLES = os.path.join(ROOT, "examples")
ANGLES = [0, np.pi / 4, np.pi / 2, 3 * np.pi / 4]
PROPS = ["contrast", "dissimilarity", "homogeneity", "energy", "correlation", "ASM"]


def load():
    return os.getloadavg()[0]


def run(args, cwd, pattern):
    """Runs a bench program and returns the float groups of `pattern` found in its output."""
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, check=True)
    match = re.search(pattern, done.stdout + done.stderr)
    if not match:
        raise RuntimeError("no timing in the output of " + " ".join(args))
    return [float(g) for g in match.groups()]


def median_of(runs, f):
    values = [f() for _ in range(runs)]
    return [statistics.median(v) for v in zip(*values)]


def accepted_windows(classes, a):
    """Top-left corners (P, R) of the windows the class analysis accepts, over every class."""
    h, w = classes.shape
    values, counts = np.unique(classes, return_counts=True)
    outside = values[np.argmax(counts)]  # outside pixels read as class 0: the most frequent level
    padded = np.full((h + a, w + a), outside, dtype=classes.dtype)
    padded[:h, :w] = classes
    windows = []
    for k in values:
        ys, xs = np.nonzero(classes == k)
        max_y, max_x = max(ys.max(), a), max(xs.max(), a)
        last_p, last_r = int(np.floor(max_y - a / 2)), int(np.floor(max_x - a / 2))
        if ys.min() > last_p or xs.min() > last_r:
            continue
        inside = (padded == k).astype(np.int64)
        sat = np.zeros((h + a + 1, w + a + 1), dtype=np.int64)
        sat[1:, 1:] = inside.cumsum(0).cumsum(1)
        p = np.arange(ys.min(), last_p + 1)[:, None]
        r = np.arange(xs.min(), last_r + 1)[None, :]
        count = sat[p + a, r + a] - sat[p, r + a] - sat[p + a, r] + sat[p, r]
        pp, rr = np.nonzero(count > (a - 1) ** 2)
        windows.extend(zip(pp + ys.min(), rr + xs.min()))
    return windows


def graycoprops_peer(label, classes, a, sample=40):
    """Seconds skimage takes for graycomatrix + graycoprops over every accepted window (scaled from a sample)."""
    windows = accepted_windows(classes, a)
    levels_present, index = np.unique(label, return_inverse=True)
    index = index.reshape(label.shape).astype(np.uint8)
    padded = np.zeros((label.shape[0] + a, label.shape[1] + a), dtype=np.uint8)
    padded[: label.shape[0], : label.shape[1]] = index
    rng = np.random.default_rng(1)
    chosen = rng.choice(len(windows), size=min(sample, len(windows)), replace=False)
    start = time.process_time()
    for c in chosen:
        p, r = windows[c]
        m = skimage.feature.graycomatrix(padded[p : p + a, r : r + a], [1], ANGLES, levels=len(levels_present),
                                         symmetric=True, normed=True)
        for prop in PROPS:
            skimage.feature.graycoprops(m, prop)
    return (time.process_time() - start) * len(windows) / len(chosen), len(windows)


def row(name, seconds, target, note=""):
    ratio = f"{seconds / target:6.2f}" if target else "     -"
    print(f"{name:<58} {seconds:9.3f} {target if target else '-':>8} {ratio} {note}")


def main():
    print(f"load average at start: {load():.2f} ({os.cpu_count()} processors); medians of {RUNS} runs")
    print(f"{'case':<58} {'seconds':>9} {'target':>8} {'ratio':>6}")
    with tempfile.TemporaryDirectory() as work:
        # Global criterion, synthetic 1024 x 1024 of 10 classes, window 7 (processor time of the criterion).
        subprocess.run([os.path.join(BENCH, "global_bench"), "write", "1024", "10", work], check=True)
        synth = os.path.join(work, "synthetic.bmp")
        truth = os.path.join(work, "synthetic_truth.bmp")
        cpu = median_of(RUNS, lambda: run([os.path.join(BENCH, "global_bench"), "files", synth, synth, truth, "7"],
                                         work, r"time ([0-9.e+-]+) s cpu ([0-9.e+-]+) s"))[1]
        row("global criterion 1024 x 1024, 10 classes, w 7 (cpu)", cpu, 3.0)
        peer, count = graycoprops_peer(np.array(Image.open(synth)), np.array(Image.open(truth)), 7)
        row(f"  peer: graycomatrix+graycoprops, {count} windows (cpu)", peer, None,
            f"~ scaled; korvane/peer {cpu / peer:.3f}")

        # Global criterion, the mosaic with its truth, window 15.
        cpu = median_of(RUNS, lambda: run([os.path.join(BENCH, "global_bench"), "mosaic", EXAMPLES, "15"], work,
                                         r"time ([0-9.e+-]+) s cpu ([0-9.e+-]+) s"))[1]
        row("global criterion, mosaic with its truth, w 15 (cpu)", cpu, 0.5)
        mosaic = np.array(Image.open(os.path.join(EXAMPLES, "mosaic.bmp")))
        mosaic_truth = np.array(Image.open(os.path.join(EXAMPLES, "mosaic_truth.bmp")))
        peer, count = graycoprops_peer(mosaic, mosaic_truth, 15)
        row(f"  peer: graycomatrix+graycoprops, {count} windows (cpu)", peer, None,
            f"~ scaled; korvane/peer {cpu / peer:.3f}")

        # Image series: the three bundled images, every feature, window 7.
        cpu = median_of(RUNS, lambda: run([os.path.join(BENCH, "segmentation_bench"), EXAMPLES,
                                           os.path.join(work, "series"), "series"], work,
                                          r"series, every feature, window 7: ([0-9.]+) s \(cpu ([0-9.]+) s\)"))[1]
        row("image series, three images, every feature, w 7 (cpu)", cpu, 0.25)

        # Labelling and the region-count criterion, 2048 x 2048 noise of 4 levels.
        raw = os.path.join(work, "noise.raw")
        timings = run([os.path.join(BENCH, "labelling_bench"), "2048", str(max(RUNS, 3)), raw], work,
                      r"in memory 2048 x 2048: median ([0-9.e+-]+) s \(cpu ([0-9.e+-]+) s\)(?s:.*)"
                      r"EtiqueterRegions \(.*\): median ([0-9.e+-]+) s \(cpu ([0-9.e+-]+) s\)(?s:.*)"
                      r"CritereQualiteRegions: median ([0-9.e+-]+) s \(cpu ([0-9.e+-]+) s\)")
        noise = np.fromfile(raw, dtype=np.uint8).reshape(2048, 2048)
        walls, cpus = [], []
        for _ in range(max(RUNS, 3)):
            w0, c0 = time.perf_counter(), time.process_time()
            skimage.measure.label(noise, connectivity=2, background=-1)
            walls.append(time.perf_counter() - w0)
            cpus.append(time.process_time() - c0)
        ski_wall, ski_cpu = statistics.median(walls), statistics.median(cpus)
        row("labelling in memory 2048 x 2048 noise, 4 levels (wall)", timings[0], ski_wall, "target: skimage")
        row("labelling in memory 2048 x 2048 noise, 4 levels (cpu)", timings[1], ski_cpu, "target: skimage")
        row("  peer: skimage.measure.label (wall)", ski_wall, None)
        row("  peer: skimage.measure.label (cpu)", ski_cpu, None)
        row("EtiqueterRegions, two files and trace (wall)", timings[2], None)
        row("region-count quality criterion (wall)", timings[4], 0.5)
        row("region-count quality criterion (cpu)", timings[5], 0.5)
    print(f"load average at end: {load():.2f}")


if __name__ == "__main__":
    main()
