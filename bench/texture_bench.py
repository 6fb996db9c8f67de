#!/usr/bin/python3
"""Texture rows: the global criterion and the image series, on 1 and 2 threads, processor time and wall.

Run by hand with Debian's interpreter, after building the bench programs (-DKORVANE_BUILD_BENCH=ON):
    /usr/bin/python3 bench/texture_bench.py [build dir] [runs]          (defaults: build, 3 runs)

Rows (each the median of `runs` runs measured in this one run, next to its target):
- the global criterion of a synthetic 1024 x 1024 image of 10 classes with its truth, window 7;
- the global criterion of the bundled mosaic with its truth, window 15;
- the image series of the three bundled images, every feature, window 7.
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
    print(f"load averages at the end: {load()}")


if __name__ == "__main__":
    main()
