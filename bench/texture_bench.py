#!/usr/bin/python3
"""Texture rows: the global criterion and the image series, on 1 and 2 threads, processor time and wall.

Run by hand with Debian's interpreter, after building the bench programs (-DKORVANE_BUILD_BENCH=ON):
    /usr/bin/python3 bench/texture_bench.py [build dir] [runs]          (defaults: build, 3 runs)

Rows (each the median of `runs` runs measured in this one run, next to its target):
- the global criterion of a synthetic 1024 x 1024 image of 10 classes with its truth, window 7;
- the global criterion of the bundled mosaic with its truth, window 15;
- the image series of the three bundled images, every feature, window 7;
- the core call of the global criterion on 1024 x 1024 pictures of 10 and of 2,000 Voronoi classes (int32
  labels), window 7, beside the contrast on the same picture (global_bench voronoi), with the working memory
  per pixel and the global criterion's processor time over the contrast's.
Each row gives the processor time and the wall time at KORVANE_THREADS=1 and 2, and the wall ratio 1 / 2
threads (target at least 1.7). The load averages are printed before and after every row: the machine may be
shared, and both processor time and wall grow with its load.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
BENCH = os.path.join(BUILD, "bench")
EXAMPLES = os.path.join(ROOT, "examples")
GLOBAL_TIME = r"time ([0-9.e+-]+) s cpu ([0-9.e+-]+) s"
SERIES_TIME = r"series, every feature, window 7: ([0-9.]+) s \(cpu ([0-9.]+) s\)"


def load() -> str:
    """The 1, 5 and 15 minute load averages."""
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def timed(args: list, cwd: str, pattern: str, threads: int) -> tuple:
    """Runs a bench program with `threads` threads; returns (wall, processor) seconds from its output."""
    env = dict(os.environ, KORVANE_THREADS=str(threads))
    done = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, check=True)
    match = re.search(pattern, done.stdout + done.stderr)
    if not match:
        raise RuntimeError("no timing in the output of " + " ".join(args))
    return float(match.group(1)), float(match.group(2))


def measure(name: str, args: list, cwd: str, pattern: str, target: float) -> None:
    """Prints one row: medians of RUNS runs at 1 and 2 threads, runs of both counts alternating."""
    before = load()
    runs = {1: [], 2: []}
    for _ in range(RUNS):
        for threads in (1, 2):
            runs[threads].append(timed(args, cwd, pattern, threads))
    wall = {t: statistics.median(r[0] for r in runs[t]) for t in runs}
    cpu = {t: statistics.median(r[1] for r in runs[t]) for t in runs}
    print(f"{name:<44} {cpu[1]:8.3f} {cpu[2]:8.3f} {wall[1]:8.3f} {wall[2]:8.3f} {wall[1] / wall[2]:7.2f} "
          f"{target:7.2f}   {before} -> {load()}", flush=True)


def voronoi_row(global_bench: str, cwd: str, classes: int, target: float) -> None:
    """The Voronoi picture: processor times (median of RUNS at 1 thread), its ratio to the contrast, the memory
    per pixel, and the wall times at 1 and 2 threads."""
    before = load()
    pattern = r"^time ([0-9.e+-]+) s cpu ([0-9.e+-]+) s(?s:.*)memory ([0-9.e+-]+) per pixel(?s:.*)" \
              r"contrast time ([0-9.e+-]+) s cpu ([0-9.e+-]+) s"
    runs = {1: [], 2: []}
    for _ in range(RUNS):
        for threads in (1, 2):
            env = dict(os.environ, KORVANE_THREADS=str(threads))
            done = subprocess.run([global_bench, "voronoi", "1024", str(classes), "7"], cwd=cwd, env=env,
                                  capture_output=True, text=True, check=True)
            match = re.search(pattern, done.stderr, re.M)
            runs[threads].append([float(g) for g in match.groups()])
    med = {t: [statistics.median(r[i] for r in runs[t]) for i in range(5)] for t in runs}
    cpu, memory, contrast_cpu = med[1][1], med[1][2], med[1][4]
    print(f"global criterion core, 1024^2 x {classes} Voronoi, w 7: cpu {cpu:.3f} s, contrast cpu "
          f"{contrast_cpu:.4f} s, ratio {cpu / contrast_cpu:.0f} (target <= {target:.0f}), memory {memory:.1f} "
          f"B/pixel (target <= 64), cpu per pixel {cpu / 1024 ** 2 * 1e9:.0f} ns, wall 1t {med[1][0]:.3f} 2t "
          f"{med[2][0]:.3f} ratio {med[1][0] / med[2][0]:.2f} (target >= 1.8)   {before} -> {load()}", flush=True)


def main() -> None:
    print(f"{os.cpu_count()} processors; medians of {RUNS} runs; load averages (1, 5, 15 min) before -> after")
    print(f"{'case':<44} {'cpu 1t':>8} {'cpu 2t':>8} {'wall 1t':>8} {'wall 2t':>8} {'1t/2t':>7} "
          f"{'target':>7}   load")
    global_bench = os.path.join(BENCH, "global_bench")
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([global_bench, "write", "1024", "10", work], check=True)
        synth = os.path.join(work, "synthetic.bmp")
        truth = os.path.join(work, "synthetic_truth.bmp")
        measure("global criterion 1024^2 x 10 classes, w 7", [global_bench, "files", synth, synth, truth, "7"],
                work, GLOBAL_TIME, 2.0)
        measure("global criterion, mosaic with truth, w 15", [global_bench, "mosaic", EXAMPLES, "15"], work,
                GLOBAL_TIME, 0.5)
        measure("image series, 3 images, every feature, w 7",
                [os.path.join(BENCH, "segmentation_bench"), EXAMPLES, os.path.join(work, "series"), "series"], work,
                SERIES_TIME, 0.2)
        for classes, target in ((10, 40.0), (2000, 40.0)):
            voronoi_row(global_bench, work, classes, target)
    print(f"load averages at the end: {load()}")


if __name__ == "__main__":
    main()
