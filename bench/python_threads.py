"""Wall time of two calls of korvane.global_criterion (and of korvane.segment_series) made at once from two Python
threads against the same two calls made one after the other, with the results compared.

Run from a build directory: PYTHONPATH=$PWD/python /usr/bin/python3 ../bench/python_threads.py [examples dir] [runs]
"""

import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

import korvane


def read_bmp8(path):
    data = Path(path).read_bytes()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    row = (width + 3) // 4 * 4
    pixels = np.frombuffer(data, np.uint8, row * abs(height), offset).reshape(abs(height), row)[:, :width]
    return np.ascontiguousarray(pixels[::-1] if height > 0 else pixels)


def timed(calls, threads):
    start = time.perf_counter()
    if threads:
        with ThreadPoolExecutor(max_workers=len(calls)) as pool:
            results = [f.result() for f in [pool.submit(c) for c in calls]]
    else:
        results = [c() for c in calls]
    return time.perf_counter() - start, results


def compare(name, calls, same, runs):
    serial, threaded = [], []
    for _ in range(runs):
        t, expected = timed(calls, False)
        serial.append(t)
        t, results = timed(calls, True)
        threaded.append(t)
        assert all(same(a, b) for a, b in zip(results, expected)), name
    s, p = statistics.median(serial), statistics.median(threaded)
    print(f"{name}: serial {s:.3f} s, two threads {p:.3f} s, ratio {s / p:.2f}")


def main():
    examples = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "examples")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    mosaic = read_bmp8(examples / "mosaic.bmp")
    truth = read_bmp8(examples / "mosaic_truth.bmp")
    series = [read_bmp8(examples / f"series{i}.bmp") for i in (1, 2, 3)]
    compare(
        "global_criterion x2",
        [lambda: korvane.global_criterion(mosaic, mosaic, truth, 15)] * 2,
        lambda a, b: a.value == b.value and a.classes.tobytes() == b.classes.tobytes(),
        runs,
    )
    compare(
        "segment_series x2",
        [lambda: korvane.segment_series(series, 4, 7, 95.0, 95.0, mean=True, deviation=True, runs=True)] * 2,
        lambda a, b: a.labels.tobytes() == b.labels.tobytes(),
        runs,
    )


if __name__ == "__main__":
    main()
