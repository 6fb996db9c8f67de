#!/usr/bin/python3
"""Every row of the speed and memory targets, measured side by side in one run, run by hand:

    /usr/bin/python3 bench/targets.py [build dir] [--runs N] [--huge] [--work DIR]
    (defaults: build, 3 runs, ${TMPDIR:-/tmp}/korvane-bench)

The build dir needs the bench programs and the Python module (-DKORVANE_BUILD_BENCH=ON). Each row prints today's
figure (medians of N runs), the target, met or missed, and the machine's 1-minute load average at the start and
the end of the row: the machine may be shared, and a loaded machine shows in the wall times and the thread
ratios. Inputs are generated once under the work dir (bench/make_inputs, global_bench write). About 5 minutes on
an idle two-core machine. --huge adds the 60000 x 60000 tiled TIFF (bench/tiled_tiff.py at two tile sizes: the
files, 2.9 GB, take about 7 minutes to write once on a busy two-core machine, each evaluation about 5 minutes).

Rows that another program measures call it (the tool, io_floor, regions_bench, contrast_vs_numpy.py,
global_bench, segmentation_bench, python_contrast.py, tiled_tiff.py); a row whose program fails or prints
something unexpected shows "n/a" with the reason, and the other rows still run.
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, "examples")


class Bench:
    def __init__(self, build, runs, work):
        self.build = os.path.abspath(build)
        self.runs = runs
        self.work = os.path.abspath(work)
        self.scratch = os.path.join(self.work, "work")
        os.makedirs(self.scratch, exist_ok=True)
        self.tool = os.path.join(self.build, "korvane")
        self.programs = os.path.join(self.build, "bench")
        self.env = dict(os.environ, PYTHONPATH=os.path.join(self.build, "python"), BENCH_DIR=self.work)
        self.env.pop("KORVANE_THREADS", None)

    def program(self, name):
        return os.path.join(self.programs, name)

    def input(self, name):
        return os.path.join(self.work, name)

    def make_inputs(self):
        for size, levels in ((4096, ("16", "256")), (2048, ("256",))):
            if not all(os.path.exists(self.input(f"seg_{size}_k{k}.bmp")) for k in levels):
                subprocess.run([self.program("make_inputs"), self.work, str(size), *levels], check=True,
                               stdout=subprocess.DEVNULL)
        if not os.path.exists(self.input("synthetic_truth.bmp")):
            subprocess.run([self.program("global_bench"), "write", "1024", "10", self.work], check=True)

    def process(self, args, threads=None, stdin=b"\n"):
        """Runs a program to its end; returns (wall seconds, processor seconds, standard output and error)."""
        env = dict(self.env)
        if threads:
            env["KORVANE_THREADS"] = str(threads)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        done = subprocess.run(args, input=stdin, capture_output=True, cwd=self.scratch, env=env)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        text = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
        if done.returncode != 0:
            raise RuntimeError(f"{os.path.basename(args[0])} ended with status {done.returncode}: {text[-300:]}")
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        return wall, cpu, text

    def medians(self, *cases):
        """Runs each case (a function returning a tuple of numbers) `runs` times, alternated so that they see the
        same load; returns the medians of every field, case by case."""
        results = [[] for _ in cases]
        for _ in range(self.runs):
            for i, case in enumerate(cases):
                results[i].append(case())
        return [tuple(statistics.median(field) for field in zip(*rows)) for rows in results]


def parse(pattern, text):
    match = re.search(pattern, text)
    if not match:
        raise RuntimeError(f"no match for {pattern!r} in: {text[-300:]}")
    return [float(g) for g in match.groups()]


def load():
    return os.getloadavg()[0]


def row(name, measure, target, met):
    """Measures one row (measure() returns (value, detail)) and prints it with the target and the loads."""
    start = load()
    try:
        value, detail = measure()
        figure = f"{value:.3g}"
        status = "met" if met(value) else "missed"
    except Exception as error:  # a row that cannot be measured does not stop the others
        figure, detail, status = "n/a", str(error).strip().splitlines()[-1][:200], "-"
    print(f"{name:<58} {figure:>8}  {target:<10} {status:<7} load {start:5.2f} -> {load():5.2f}  {detail}",
          flush=True)


# ----- The rows


def tool_floor(b):
    original, segmentation = b.input("original_4096.bmp"), b.input("seg_4096_k256.bmp")
    (tool,), (floor,) = b.medians(lambda: b.process([b.tool, original, segmentation, "7"])[:1],
                                  lambda: b.process([b.program("io_floor"), original, segmentation, "7"])[:1])
    return tool / floor, f"tool {tool:.3f} s, I/O floor {floor:.3f} s (wall)"


def window_cost(b, k):
    original, segmentation = b.input("original_4096.bmp"), b.input(f"seg_4096_k{k}.bmp")
    (w3,), (w15,) = b.medians(lambda: b.process([b.tool, original, segmentation, "3"])[1:2],
                              lambda: b.process([b.tool, original, segmentation, "15"])[1:2])
    return w15 / w3, f"w15 {w15:.3f} s, w3 {w3:.3f} s (processor)"


def many_regions(b):
    _, _, text = b.process([b.program("regions_bench"), b.input("original_4096.bmp"), b.input("seg_4096_k256.bmp"),
                            "7", str(b.runs)])
    ratio, cpu_ratio = parse(r"cells / levels: ([0-9.]+) x wall, ([0-9.]+) x processor", text)
    return ratio, f"wall; processor {cpu_ratio:.2f}; regions_bench, medians of {b.runs}"


def against_numpy(b, levels=256, window=7, processor=False):
    _, _, text = b.process([sys.executable, os.path.join(ROOT, "bench", "contrast_vs_numpy.py"), b.build,
                            b.program("make_inputs"), "2048", str(levels), str(window), str(max(b.runs, 5))],
                           stdin=None)
    ours, theirs, ratio, cpu_ratio = parse(r"korvane median ([0-9.]+) s wall.*numpy median ([0-9.]+) s wall.*"
                                           r"ratio numpy / korvane: ([0-9.]+) x wall, ([0-9.]+) x cpu", text)
    difference = re.search(r"difference (\S+); (values agree|VALUES DIFFER)", text)
    if processor:
        return cpu_ratio, (f"numpy / korvane.contrast processor time (korvane on its default threads), wall "
                           f"{ratio:.2f}; {difference.group(2)}")
    return ratio, (f"numpy {theirs:.3f} s / korvane.contrast {ours:.3f} s (wall, in process, medians of "
                   f"{max(b.runs, 5)}); processor {cpu_ratio:.2f}; {difference.group(2)} ({difference.group(1)})")


def in_python(b, body):
    """Runs `body` (Python source that prints numbers) in a child interpreter with the module built."""
    _, _, text = b.process([sys.executable, "-c", body], stdin=None)
    return [float(v) for v in text.split()]


PYTHON_SETUP = """
import statistics, time, numpy as np, korvane
def timed(f):
    start = time.perf_counter(); f(); return time.perf_counter() - start
def alternated(runs, *cases):
    times = [[] for _ in cases]
    for _ in range(runs):
        for i, case in enumerate(cases):
            times[i].append(timed(case))
    return [statistics.median(t) for t in times]
noise = np.random.default_rng(2048).integers(0, 4, (2048, 2048)).astype(np.uint8) * 64
"""


def python_threads(b, name, call, setup=""):
    body = PYTHON_SETUP + setup + f"""
def run(threads):
    korvane.set_threads(threads)
    {call}
one, two = alternated({b.runs}, lambda: run(1), lambda: run(2))
print(one, two)
"""
    one, two = in_python(b, body)
    return one / two, f"{name}: 1 thread {one:.3f} s, 2 threads {two:.3f} s (wall)"


def contrast_threads(b):
    setup = f"""
from PIL import Image
grey = np.asarray(Image.open({b.input('original_4096.bmp')!r}))
labels = np.asarray(Image.open({b.input('seg_4096_k256.bmp')!r}))
"""
    return python_threads(b, "korvane.contrast 4096², K = 256, w = 7", "korvane.contrast(grey, labels, 7)", setup)


def many_region_threads(b):
    setup = f"""
from PIL import Image
grey = np.asarray(Image.open({b.input('original_4096.bmp')!r}))
side = 4096 // 316 + 1
labels = (np.arange(4096)[:, None] // 13 * side + np.arange(4096)[None, :] // 13).astype(np.int32)
"""
    return python_threads(b, "korvane.contrast 4096², about 100,000 square regions, w = 7",
                          "korvane.contrast(grey, labels, 7)", setup)


def labelling_threads(b):
    return python_threads(b, "korvane.label_regions 2048² noise", "korvane.label_regions(noise)")


def quality_threads(b):
    setup = "original = np.random.default_rng(7).integers(0, 256, (2048, 2048)).astype(np.uint8)\n"
    return python_threads(b, "korvane.region_quality 2048² noise", "korvane.region_quality(original, noise)", setup)


def program_threads(b, args, pattern, what):
    """Wall at 1 and 2 threads (KORVANE_THREADS) of a bench program, and its processor time at 2 threads."""
    (one,), (two, cpu) = b.medians(lambda: tuple(parse(pattern, b.process(args, threads=1)[2])[:1]),
                                   lambda: tuple(parse(pattern, b.process(args, threads=2)[2])[:2]))
    return one / two, cpu, f"{what}: 1 thread {one:.3f} s, 2 threads {two:.3f} s (wall)"


GLOBAL_TIME = r"time ([0-9.e+-]+) s cpu ([0-9.e+-]+) s"
SERIES_TIME = r"series, every feature, window 7: ([0-9.]+) s \(cpu ([0-9.]+) s\)"


def labelling_against_skimage(b):
    body = PYTHON_SETUP + f"""
import skimage.measure
ours = korvane.label_regions(noise)
theirs = skimage.measure.label(noise, connectivity=2, background=-1)
same = int(np.array_equal(ours, theirs - 1))
k, s = alternated({b.runs}, lambda: korvane.label_regions(noise),
                  lambda: skimage.measure.label(noise, connectivity=2, background=-1))
print(k, s, same, int(ours.max()) + 1)
"""
    ours, theirs, same, regions = in_python(b, body)
    labels = "same labels" if same else "LABELS DIFFER"
    return ours / theirs, (f"korvane {ours:.4f} s / skimage {theirs:.4f} s (wall, {korvane_threads(b)} threads); "
                           f"{int(regions)} regions, {labels}")


def korvane_threads(b):
    return int(in_python(b, "import korvane; print(korvane.default_threads())")[0])


def peak_memory(b):
    script = os.path.join(ROOT, "bench", "python_contrast.py")
    (per_pixel,) = b.medians(lambda: (float(b.process([sys.executable, script, b.input("original_4096.bmp"),
                                                       b.input("seg_4096_k256.bmp"), "7", "int32"],
                                                      stdin=None)[2].split()[4]),))
    return per_pixel[0], "korvane.contrast 4096², K = 256, w = 7, int32 labels"


def huge_tiff(b):
    script = os.path.join(ROOT, "bench", "tiled_tiff.py")
    found = []
    for tile in (1024, 3000):
        _, _, text = b.process([sys.executable, script, b.build, "60000", str(tile), "7", b.work], stdin=None)
        value = re.search(r"value (\S+),", text).group(1)
        wall, cpu, gib = parse(r"wall ([0-9.]+) s, cpu ([0-9.]+) s, peak ([0-9.]+) GiB", text)
        found.append((tile, value, wall, cpu, gib))
    same = "same value" if found[0][1] == found[1][1] else "VALUES DIFFER"
    detail = "; ".join(f"tile {t}: {g:.2f} GiB, {c:.0f} s processor, {w:.0f} s wall" for t, _, w, c, g in found)
    return max(f[4] for f in found), f"{detail}; {same} ({found[0][1]})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--huge", action="store_true", help="also the 60000 x 60000 tiled TIFF (long)")
    parser.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "korvane-bench"))
    options = parser.parse_args()
    b = Bench(options.build, max(1, options.runs), options.work)
    print(f"load average {os.getloadavg()} on {os.cpu_count()} processors; medians of {b.runs} runs", flush=True)
    b.make_inputs()
    print(f"{'row':<58} {'measured':>8}  {'target':<10} {'status':<7}", flush=True)

    row("tool 4096², K = 256, w = 7: wall / I/O floor", lambda: tool_floor(b), "<= 2", lambda v: v <= 2)
    for k in (16, 256):
        row(f"tool 4096², K = {k}: w15 / w3 processor time", lambda k=k: window_cost(b, k), "<= 1.1",
            lambda v: v <= 1.1)
    row("100,000 regions / K = 256, 4096², w = 7", lambda: many_regions(b), "<= 1.3", lambda v: v <= 1.3)
    row("contrast vs vectorised numpy, 2048², K = 256 (x faster)", lambda: against_numpy(b), ">= 30",
        lambda v: v >= 30)

    for levels, window in ((256, 7), (16, 7), (256, 15)):
        row(f"contrast vs numpy, processor, 2048², K = {levels}, w = {window} (x)",
            lambda levels=levels, window=window: against_numpy(b, levels, window, processor=True), ">= 4",
            lambda v: v >= 4)

    at_least = (">= 1.7", lambda v: v >= 1.7)
    row("2 threads vs 1, wall: contrast", lambda: contrast_threads(b), ">= 1.8", lambda v: v >= 1.8)
    row("2 threads vs 1, wall: contrast, 100,000 regions", lambda: many_region_threads(b), ">= 1.8",
        lambda v: v >= 1.8)
    row("2 threads vs 1, wall: labelling", lambda: labelling_threads(b), *at_least)
    row("2 threads vs 1, wall: region-count quality", lambda: quality_threads(b), *at_least)
    figures = {}

    def threads_and_cpu(key, args, pattern, what):
        ratio, cpu, detail = program_threads(b, args, pattern, what)
        figures[key] = cpu
        return ratio, detail

    mosaic = [b.program("global_bench"), "mosaic", EXAMPLES, "15"]
    row("2 threads vs 1, wall: global criterion (mosaic, w = 15)",
        lambda: threads_and_cpu("mosaic", mosaic, GLOBAL_TIME, "global_bench mosaic 15"), *at_least)
    series = [b.program("segmentation_bench"), EXAMPLES, os.path.join(b.scratch, "series"), "series"]
    row("2 threads vs 1, wall: image series", lambda: threads_and_cpu("series", series, SERIES_TIME,
                                                                       "segmentation_bench series"), *at_least)

    row("labelling 2048² noise, 4 levels / skimage", lambda: labelling_against_skimage(b), "<= 0.5",
        lambda v: v <= 0.5)
    synthetic = [b.program("global_bench"), "files", b.input("synthetic.bmp"), b.input("synthetic.bmp"),
                 b.input("synthetic_truth.bmp"), "7"]
    row("global criterion 1024² x 10 classes, w = 7, processor s",
        lambda: (b.medians(lambda: tuple(parse(GLOBAL_TIME, b.process(synthetic, threads=2)[2])[1:2]))[0][0],
                 "global_bench files, 2 threads"), "<= 2", lambda v: v <= 2)

    def measured(key):
        if key not in figures:
            raise RuntimeError("not measured: see its thread row above")
        return figures[key], "from the 2-thread runs above"

    row("global criterion, mosaic with its truth, w = 15, processor s", lambda: measured("mosaic"), "<= 0.5",
        lambda v: v <= 0.5)
    row("image series, three images, every feature, w = 7, processor s", lambda: measured("series"), "<= 0.2",
        lambda v: v <= 0.2)
    row("Python contrast, int32 labels, peak beyond the arrays, B/px", lambda: peak_memory(b), "<= 3",
        lambda v: v <= 3)
    if options.huge:
        row("60000² tiled TIFF, w = 7, peak memory GiB", lambda: huge_tiff(b), "<= 2", lambda v: v <= 2)
    else:
        print(f"{'60000² tiled TIFF, w = 7, peak memory GiB':<58} {'-':>8}  {'<= 2':<10} {'-':<7} (with --huge)")
    print(f"load average at the end {os.getloadavg()}")


if __name__ == "__main__":
    main()
