"""Times korvane-batch on generated cases (see bench/batch_bench.sh, which builds what this needs).

With --photographs, the processor time of each step of a case instead, on photographs (see photograph_steps).

Every measure is the wall time of a whole run, repeated --runs times in turn (so that a change of machine load
touches every measure alike) and summarised by its median:
  batch j1, batch j2   python3 -m korvane batch --manifest ... --jobs 1 / --jobs 2, quiet, to a fresh CSV;
  shell loop           bash reading the same case list and running the tool once per case (its "toto.bmp"
                       goes to a scratch folder, its pause ends on /dev/null);
  in-process loop      one Python process reading each case and calling korvane.contrast_report: the floor the
                       batch adds its work to;
  tool start loop      the same shell loop running the tool without arguments (it prints its usage and ends):
                       the cost of starting a process per case;
  I/O floor loop       with --floor, the shell loop running bench/io_floor (reads both files, writes a file of the
                       size of "toto.bmp"): the tool's start and file work without the evaluation.
The overhead per case is (batch j1 - in-process loop) / cases, and also batch j1's wall time less the reading and
evaluation times that its own CSV records, per case. Last, the machinery alone: the local runner and the results
writer over --cases cases whose evaluation does nothing (no file read, no evaluation), per case. Then the stages of one case, timed one by one in
this process over the first --profile cases: reading each file, the evaluation with the library's default threads
and with one thread, the row (outcome, CSV line) and the hand-over between processes (pickling both ways).
"""

import argparse
import csv
import os
import pickle
import resource
import statistics
import subprocess
import sys
import time

import numpy as np
from PIL import Image

ORIGINALS_PER_SET = 10  # each original gets cases / 10 segmentations: fewer files, same number of cases


def make_cases(folder, cases, size, window):
    """Writes 8-bit BMP originals and segmentations (the tool reads only those) and a manifest; returns it."""
    manifest = os.path.join(folder, f"manifest_{cases}_{size}_{window}.csv")
    if os.path.exists(manifest):
        return manifest
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(2026)
    originals = max(1, cases // ORIGINALS_PER_SET)
    y, x = np.mgrid[0:size, 0:size]
    rows = []
    for o in range(originals):
        picture = 110 + 70 * np.sin(x / (9 + o % 7)) * np.cos(y / (13 + o % 5)) + rng.normal(0, 12, (size, size))
        picture = np.clip(picture, 0, 255).astype(np.uint8)
        original = os.path.join(folder, f"o{o}.bmp")
        Image.fromarray(picture).save(original)
        for s in range(cases // originals + (1 if o < cases % originals else 0)):
            levels = 2 + s % 6
            edges = np.quantile(picture, np.linspace(0, 1, levels + 1)[1:-1])
            segmentation = os.path.join(folder, f"o{o}_s{s}.bmp")
            Image.fromarray((np.digitize(picture, edges) * (255 // levels)).astype(np.uint8)).save(segmentation)
            rows.append((original, segmentation, window))
    with open(manifest, "w", newline="") as handle:
        csv.writer(handle).writerows([("original", "segmentation", "window"), *rows])
    return manifest


def adopt_orphans():
    """Makes this process the parent of the processes that its children leave behind (the batch's fork server and
    its workers), so that waiting for them counts their processor time among this process's children. This
    process starts no long-lived process of its own, so every child it has after a command belongs to it."""
    import ctypes

    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, **options):
    """Wall time and processor time (user + system, of every process it started) of a command."""
    cpu = children_cpu()
    start = time.perf_counter()
    subprocess.run(command, check=True, **options)
    wall = time.perf_counter() - start
    while True:  # the adopted processes, which end once the command has ended
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            break
    return wall, children_cpu() - cpu


def batch(manifest, output, jobs):
    seconds, cpu = timed([sys.executable, "-m", "korvane", "batch", "--manifest", manifest, "-o", output,
                          "--overwrite", "--quiet", "--jobs", str(jobs)])
    with open(output, newline="") as handle:
        rows = list(csv.DictReader(handle))
    assert all(r["status"] == "ok" for r in rows), "a case failed"
    return seconds, cpu, sum(float(r["read_seconds"]) + float(r["seconds"]) for r in rows)


def shell_loop(manifest, tool, scratch, arguments=True):
    """The shell loop that runs `tool` once per case, with the case's arguments or with none."""
    call = '"$2" "$o" "$s" "$w"' if arguments else '"$2"'
    script = f'tail -n +2 "$1" | while IFS=, read -r o s w; do {call} </dev/null >/dev/null 2>&1; done'
    return timed(["bash", "-c", script, "loop", manifest, tool], cwd=scratch)


IN_PROCESS = """
import csv, sys, korvane
from korvane.batch.imagefiles import read_labels, read_original
with open(sys.argv[1], newline="") as handle:
    for row in csv.DictReader(handle):
        image, labels = read_original(row["original"]), read_labels(row["segmentation"])
        korvane.contrast_report(image, labels, int(row["window"]))
"""


def in_process_loop(manifest):
    return timed([sys.executable, "-c", IN_PROCESS, manifest])


def empty_evaluation(case, settings):
    """A case evaluated in no time: what remains is the cost of dispatching it and recording its row."""
    from korvane.batch.evaluate import Outcome

    return Outcome(case, value=0.5, regions=[(0, 1, 1, 9, 0.0, 0.0, 0.5)] * 8)


MACHINERY = """
import sys
sys.path.insert(0, sys.argv[1])
from batch_bench import machinery_run
if __name__ == "__main__":
    machinery_run(int(sys.argv[2]), sys.argv[3])
"""


def machinery_seconds(cases, folder):
    """The machinery in a process of its own (so that its fork server and worker are counted and end with it)."""
    bench = os.path.dirname(os.path.abspath(__file__))
    return timed([sys.executable, "-c", MACHINERY, bench, str(cases), folder])


def machinery_run(cases, folder):
    from korvane.batch.cases import Case
    from korvane.batch.evaluate import Settings
    from korvane.batch.local import run_local
    from korvane.batch.results import ResultsWriter

    work = [Case("o.png", f"s{n}.png", "7", (), "o.png", f"s{n}.png") for n in range(cases)]
    with ResultsWriter(os.path.join(folder, "machinery.csv"), [], overwrite=True) as writer:
        for outcome in run_local(work, Settings(), 1, empty_evaluation):
            writer.write(outcome)


def case_profile(manifest, count, folder):
    """Median milliseconds of each stage of a case, over the first `count` cases, each stage timed alone."""
    import korvane
    from korvane.batch.cases import Case
    from korvane.batch.evaluate import Outcome, Settings
    from korvane.batch.imagefiles import read_labels, read_original
    from korvane.batch.results import ResultsWriter

    with open(manifest, newline="") as handle:
        rows = list(csv.DictReader(handle))[:count]
    stages = {name: [] for name in ("read original", "read segmentation", "evaluate (default threads)",
                                    "evaluate (1 thread)", "row (outcome, CSV line)", "hand-over (pickling)")}

    def clock(name, work):
        start = time.perf_counter()
        result = work()
        stages[name].append(time.perf_counter() - start)
        return result

    settings = Settings(threads=1)
    with ResultsWriter(os.path.join(folder, "profile.csv"), [], overwrite=True) as writer:
        for row in rows:
            case = Case(row["original"], row["segmentation"], row["window"], (), row["original"],
                        row["segmentation"])
            image = clock("read original", lambda: read_original(case.original_path))
            labels = clock("read segmentation", lambda: read_labels(case.segmentation_path))
            window = int(case.window)
            clock("evaluate (default threads)", lambda: korvane.contrast_report(image, labels, window))
            report = clock("evaluate (1 thread)", lambda: korvane.contrast_report(image, labels, window, threads=1))

            def record():
                outcome = Outcome(case, value=float(report.value),
                                  regions=[tuple(r.item()) for r in report.regions])
                outcome.height, outcome.width = image.shape
                outcome.label_height, outcome.label_width = labels.shape
                writer.write(outcome)
                return outcome

            outcome = clock("row (outcome, CSV line)", record)
            clock("hand-over (pickling)", lambda: pickle.loads(pickle.dumps(outcome)) and
                  pickle.loads(pickle.dumps((case, settings))))
    return len(rows), {name: 1000 * statistics.median(times) for name, times in stages.items()}


PHOTOGRAPHS = ("camera", "coins", "moon", "astronaut", "coffee", "chelsea", "rocket")
WINDOWS = (3, 7, 15)


def make_photograph_cases(folder):
    """A researcher's dataset: scikit-image's photographs and the bundled mosaic, six segmentations of each (SLIC
    100, 500 and 2000, Felzenszwalb, watershed, multi-Otsu) as PNG and TIFF of 8 and 16 bits, windows 3, 7, 15."""
    manifest = os.path.join(folder, "manifest_photographs.csv")
    if os.path.exists(manifest):
        return manifest
    import tifffile
    from skimage import color, data, filters, segmentation

    os.makedirs(folder, exist_ok=True)
    pictures = {name: getattr(data, name)() for name in PHOTOGRAPHS}
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    pictures["mosaic"] = np.asarray(Image.open(os.path.join(repo, "examples", "mosaic.bmp")))
    rows = []
    for name, picture in pictures.items():
        grey = picture if picture.ndim == 2 else (color.rgb2gray(picture) * 255).round().astype(np.uint8)
        original = os.path.join(folder, f"{name}.png")
        Image.fromarray(grey).save(original)
        rgb = np.stack([grey] * 3, axis=-1)
        maps = {
            "slic100": segmentation.slic(rgb, n_segments=100, start_label=0),
            "slic500": segmentation.slic(rgb, n_segments=500, start_label=0),
            "slic2000": segmentation.slic(rgb, n_segments=2000, start_label=0),
            "felzenszwalb": segmentation.felzenszwalb(grey, scale=100),
            "watershed": segmentation.watershed(filters.sobel(grey)),
            "otsu": np.digitize(grey, filters.threshold_multiotsu(grey, classes=4)),
        }
        for index, (algorithm, labels) in enumerate(maps.items()):
            wide = index % 2 == 1 or labels.max() > 255
            labels = labels.astype(np.uint16 if wide else np.uint8)
            path = os.path.join(folder, f"{name}_{algorithm}." + ("tif" if index % 3 == 2 else "png"))
            if path.endswith(".tif"):
                tifffile.imwrite(path, labels)
            else:
                Image.fromarray(labels).save(path)
            rows.extend((original, path, algorithm, window) for window in WINDOWS)
    with open(manifest, "w", newline="") as handle:
        csv.writer(handle).writerows([("original", "segmentation", "algorithm", "window"), *rows])
    return manifest


STEPS = ("seconds_read", "seconds_criteria", "seconds_warnings", "seconds_truth", "seconds_maps")


def photograph_steps(args):
    """The processor time of a batch run on the photographs, by step, per case: from the run's own results (the
    worker's time of each step) and from the processes it ran; then the warnings computed the first way (connected
    pieces in scipy, the region criterion over 8-bit marks), timed beside the library's way on the same cases."""
    manifest = make_photograph_cases(os.path.join(args.dir, "photographs"))
    scratch = os.path.join(args.dir, "scratch")
    os.makedirs(scratch, exist_ok=True)
    adopt_orphans()
    for maps in (False,) if args.without_maps else (False, True):
        output = os.path.join(scratch, "photographs.csv")
        extra = ["--maps", os.path.join(scratch, "maps"), "--regions", os.path.join(scratch, "regions.csv")] \
            if maps else []
        runs = []
        for _ in range(args.runs):
            wall, cpu = timed([sys.executable, "-m", "korvane", "batch", "--manifest", manifest, "-o", output,
                               "--overwrite", "--quiet", "--jobs", "1", *extra])
            with open(output, newline="") as handle:
                rows = list(csv.DictReader(handle))
            assert all(r["status"] == "ok" for r in rows), "a case failed"
            runs.append((wall, cpu, rows))
        wall, cpu, rows = sorted(runs, key=lambda r: r[1])[len(runs) // 2]
        n = len(rows)
        # A batch from before the step columns (PYTHONPATH of an older build) records its total alone.
        steps = {name: [float(r[name]) for r in rows if r.get(name)] for name in STEPS}
        criteria = [float(r["seconds"]) for r in rows]
        print(f"batch --jobs 1 {'with --maps and --regions' if maps else 'without maps'}, {n} cases, median of "
              f"{args.runs} runs by processor time: {1000 * cpu / n:.1f} ms processor time per case "
              f"({1000 * wall / n:.1f} ms wall)")
        for name, times in steps.items():
            if times:
                print(f"  {name:18s} mean {1000 * statistics.fmean(times):8.2f} ms   median "
                      f"{1000 * statistics.median(times):8.2f} ms   max {1000 * max(times):8.2f} ms per case")
        if not steps["seconds_criteria"]:
            print(f"  (no step columns) criterion wall time per case: mean {1000 * statistics.fmean(criteria):.2f} ms")
            continue
        floor = statistics.fmean(steps["seconds_criteria"]) + statistics.fmean(steps["seconds_read"])
        print(f"  batch processor time per case / (criteria + reading): {cpu / n / floor:.2f} "
              f"(target: at most 1.5 without maps)")
    from korvane.batch import evaluate

    if not hasattr(evaluate, "STEP_FIELDS"):
        return
    old, new = warnings_side_by_side(manifest)
    print(f"warnings per case, side by side on the same {len(old)} cases (processor time, this process):")
    print(f"  first way (scipy pieces, 8-bit marks): mean {1000 * statistics.fmean(old):8.2f} ms, "
          f"median {1000 * statistics.median(old):8.2f} ms, max {1000 * max(old):8.2f} ms")
    print(f"  the library's way:                     mean {1000 * statistics.fmean(new):8.2f} ms, "
          f"median {1000 * statistics.median(new):8.2f} ms, max {1000 * max(new):8.2f} ms")


def warnings_side_by_side(manifest):
    import korvane
    from korvane.batch.flags import warnings
    from korvane.batch.imagefiles import read_labels, read_original

    tests = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python", "tests", "batch")
    sys.path.insert(0, tests)
    from flags_reference import reference_warnings

    old, new = [], []
    with open(manifest, newline="") as handle:
        for row in csv.DictReader(handle):
            image, labels = read_original(row["original"]), read_labels(row["segmentation"])
            window = int(row["window"])
            regions = korvane.contrast_report(image, labels, window, threads=1).regions
            for times, compute in ((old, lambda: reference_warnings(image, labels, window, regions)),
                                   (new, lambda: warnings(image, labels, window, regions, threads=1))):
                start = time.process_time()
                found = compute()
                times.append(time.process_time() - start)
                if times is old:
                    expected = found
            assert found == expected, (row, found, expected)
    return old, new


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", type=int, default=500)
    parser.add_argument("--size", type=int, default=512)
    parser.add_argument("--window", type=int, default=7)
    parser.add_argument("--floor", default="", help="bench/io_floor, for the I/O floor loop")
    parser.add_argument("--profile", type=int, default=50, help="cases of the per-stage profile")
    parser.add_argument("--photographs", action="store_true",
                        help="instead: the processor time by step of 144 cases of photographs (8 pictures, 6 "
                        "segmentations each, windows 3, 7, 15), with and without maps")
    parser.add_argument("--without-maps", action="store_true", help="with --photographs: skip the run with maps")
    args = parser.parse_args()
    print("before:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    if args.photographs:
        photograph_steps(args)
        print("after:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
        return
    manifest = make_cases(args.dir, args.cases, args.size, args.window)
    scratch = os.path.join(args.dir, "scratch")
    os.makedirs(scratch, exist_ok=True)
    output = os.path.join(scratch, "results.csv")
    adopt_orphans()
    times, cpus = {}, {}  # per measure: wall times, processor times of the processes it ran

    def record(name, wall, cpu):
        times.setdefault(name, []).append(wall)
        cpus.setdefault(name, []).append(cpu)

    work_j1 = []
    for run in range(args.runs):
        seconds, cpu, work = batch(manifest, output, 1)
        record("batch j1", seconds, cpu)
        work_j1.append(work)
        record("batch j2", *batch(manifest, output, 2)[:2])
        record("shell loop", *shell_loop(manifest, args.tool, scratch))
        record("in-process loop", *in_process_loop(manifest))
        record("machinery j1", *machinery_seconds(args.cases, scratch))
        record("tool start loop", *shell_loop(manifest, args.tool, scratch, arguments=False))
        if args.floor:
            record("I/O floor loop", *shell_loop(manifest, args.floor, scratch))
        print(f"run {run + 1}: " + ", ".join(f"{k} {v[-1]:.2f} s ({cpus[k][-1]:.2f} s cpu)" for k, v in times.items()),
              flush=True)
    median = {k: statistics.median(v) for k, v in times.items()}
    median_cpu = {k: statistics.median(v) for k, v in cpus.items()}
    n = args.cases
    print(f"{n} cases of {args.size} x {args.size}, window {args.window}, {args.runs} runs; medians "
          "(wall; processor time, user + system, of every process it ran):")
    for name, seconds in median.items():
        print(f"  {name:16s} {seconds:8.2f} s   {1000 * seconds / n:7.2f} ms per case;   "
              f"cpu {median_cpu[name]:8.2f} s   {1000 * median_cpu[name] / n:7.2f} ms per case")
    print(f"  jobs 2 vs jobs 1:          {median['batch j1'] / median['batch j2']:.2f} x faster")
    print(f"  batch (jobs 2) vs shell:   {median['shell loop'] / median['batch j2']:.2f} x faster")
    print(f"  batch (jobs 1) vs shell:   {median['shell loop'] / median['batch j1']:.2f} x faster")
    print(f"  overhead per case, batch j1 - in-process loop:       "
          f"{1000 * (median['batch j1'] - median['in-process loop']) / n:.2f} ms wall, "
          f"{1000 * (median_cpu['batch j1'] - median_cpu['in-process loop']) / n:.2f} ms cpu")
    overhead = statistics.median((t - w) / n for t, w in zip(times["batch j1"], work_j1))
    print(f"  overhead per case, batch j1 - its reading and evaluation: {1000 * overhead:.2f} ms")
    print(f"  machinery alone (empty evaluations, jobs 1, interpreter and pool start included): "
          f"{1000 * median['machinery j1'] / n:.2f} ms per case wall, "
          f"{1000 * median_cpu['machinery j1'] / n:.2f} ms processor time (batch process, fork server, worker)")
    profiled, stages = case_profile(manifest, args.profile, scratch)
    print(f"  one case, stage by stage (medians over {profiled} cases, ms):")
    for name, ms in stages.items():
        print(f"    {name:30s} {ms:8.3f}")
    # With --jobs 1 the library evaluates on its own threads; --jobs 2 runs two one-thread evaluations at once, so
    # its gain over --jobs 1 is at most 2 / (the library's own gain from its threads).
    gain = stages["evaluate (1 thread)"] / stages["evaluate (default threads)"]
    print(f"  the library's gain from its threads: {gain:.2f} x; so jobs 2 vs jobs 1 at most about {2 / gain:.2f} x")
    tool = median["shell loop"] / n
    start = median["tool start loop"] / n
    print(f"  shell loop per case {1000 * tool:.2f} ms: process start {1000 * start:.2f} ms"
          + (f", start + file work {1000 * median['I/O floor loop'] / n:.2f} ms" if args.floor else ""))
    print("after:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())


if __name__ == "__main__":
    main()
