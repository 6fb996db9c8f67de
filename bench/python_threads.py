"""Wall time of two calls of korvane.global_criterion (and of korvane.segment_series) made at once from two Python
threads against the same two calls made one after the other, with the results compared.

Each operation is measured twice: with threads=1 per call (two Python threads of one library thread each, against
two serial calls of one thread each: what the GIL release alone gives) and with the library's default count (each
call already uses every core). Medians of `runs` rounds; the load average is printed before and after, since other
work on the machine changes the figures. Every result must equal the first serial one to the last bit.

Run from a build directory: PYTHONPATH=$PWD/python /usr/bin/python3 ../bench/python_threads.py [examples dir] [runs]
"""

from __future__ import annotations

import os
import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Any, Callable, List, Tuple

import numpy as np

import korvane


def read_bmp8(path: Path) -> np.ndarray:
    data = Path(path).read_bytes()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    row = (width + 3) // 4 * 4
    pixels = np.frombuffer(data, np.uint8, row * abs(height), offset).reshape(abs(height), row)[:, :width]
    return np.ascontiguousarray(pixels[::-1] if height > 0 else pixels)


def timed(calls: List[Callable[[], Any]], together: bool) -> Tuple[float, float, List[Any]]:
    """Wall time, processor time of the whole process (every thread) and the results."""
    start, cpu = time.perf_counter(), time.process_time()
    if together:
        with ThreadPoolExecutor(max_workers=len(calls)) as pool:
            results = [f.result() for f in [pool.submit(c) for c in calls]]
    else:
        results = [c() for c in calls]
    return time.perf_counter() - start, time.process_time() - cpu, results


def load() -> str:
    return "{:.2f} {:.2f} {:.2f}".format(*os.getloadavg())


def compare(name: str, call: Callable[[int], Any], same: Callable[[Any, Any], bool], runs: int) -> None:
    reference = call(1)
    for threads in (1, 0):
        calls = [lambda: call(threads)] * 2
        serial, together, serial_cpu, together_cpu = [], [], [], []
        before = load()
        for _ in range(runs):
            t, cpu, results = timed(calls, False)
            serial.append(t)
            serial_cpu.append(cpu)
            assert all(same(r, reference) for r in results), name
            t, cpu, results = timed(calls, True)
            together.append(t)
            together_cpu.append(cpu)
            assert all(same(r, reference) for r in results), name
        s, p = statistics.median(serial), statistics.median(together)
        label = "threads=1" if threads == 1 else f"threads=default ({korvane.default_threads()})"
        print(f"{name}, {label}: one after the other {s:.3f} s (cpu {statistics.median(serial_cpu):.3f} s), "
              f"two Python threads {p:.3f} s (cpu {statistics.median(together_cpu):.3f} s), ratio {s / p:.2f} "
              f"(load {before} -> {load()}), results identical")


def main() -> None:
    examples = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "examples")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    # A 128 x 128 part of the mosaic with a window of 8: about a second a call on this machine.
    mosaic = read_bmp8(examples / "mosaic.bmp")[64:192, 64:192].copy()
    truth = read_bmp8(examples / "mosaic_truth.bmp")[64:192, 64:192].copy()
    series = [read_bmp8(examples / f"series{i}.bmp") for i in (1, 2, 3)]
    print(f"machine threads {korvane.machine_threads()}, mosaic {mosaic.shape}, series {len(series)} x "
          f"{series[0].shape}, medians of {runs}")
    compare(
        "global_criterion x2",
        lambda threads: korvane.global_criterion(mosaic, mosaic, truth, 8, threads=threads),
        lambda a, b: a.value == b.value and a.classes.tobytes() == b.classes.tobytes(),
        runs,
    )
    compare(
        "segment_series x2",
        lambda threads: korvane.segment_series(series, 4, 7, 95.0, 95.0, mean=True, deviation=True, runs=True,
                                               threads=threads),
        lambda a, b: a.labels.tobytes() == b.labels.tobytes() and a.class_map.tobytes() == b.class_map.tobytes(),
        runs,
    )


if __name__ == "__main__":
    main()
