"""Calls from several Python threads at once give the results of the same calls made one after another."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import korvane
from conftest import EXAMPLES, read_bmp_bytes


def workload():
    """A mix of calls: the contrast (worker threads of its own), operations that print in C++ (silenced and
    serialised) and ones that use the clustering and the principal component analysis."""
    camera = read_bmp_bytes(EXAMPLES / "camera.bmp")
    segmentation = read_bmp_bytes(EXAMPLES / "camera_otsu4.bmp")
    series = [read_bmp_bytes(EXAMPLES / f"series{i}.bmp")[:48, :48].copy() for i in (1, 2, 3)]
    mosaic = read_bmp_bytes(EXAMPLES / "mosaic.bmp")[96:160, 96:160].copy()
    truth = read_bmp_bytes(EXAMPLES / "mosaic_truth.bmp")[96:160, 96:160].copy()
    rng = np.random.default_rng(3)
    labels = np.ones((10, 10), int)
    labels[:, 5:] = 2
    features = rng.normal(size=(100, 2)) + (labels.reshape(-1, 1) == 2) * 3
    jobs = []
    for window in (3, 5, 7):
        jobs.append(lambda w=window: korvane.contrast(camera, segmentation, w))
        jobs.append(lambda w=window: korvane.contrast_report(camera, segmentation, w, maps=True).external_map)
    jobs += [
        lambda: korvane.region_quality(camera, segmentation).terms,
        lambda: korvane.multi_threshold(camera),
        lambda: korvane.global_criterion(mosaic, mosaic, truth, 8).classes,
        lambda: korvane.segment_series(series, 3, 3, 90.0, 90.0, mean=True, deviation=True).labels,
        lambda: korvane.relaxation(labels, features, np.array([2, 2]), 2),
        lambda: korvane.label_regions(segmentation),
    ]
    return jobs


def same(a, b):
    if isinstance(a, np.ndarray):
        return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()
    return a == b


def test_thread_pool_gives_the_serial_results():
    jobs = workload()
    serial = [job() for job in jobs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(2):
            futures = [pool.submit(job) for job in jobs + jobs[::-1]]
            results = [f.result() for f in futures]
            expected = serial + serial[::-1]
            assert all(same(r, e) for r, e in zip(results, expected))


def test_long_calls_release_the_gil():
    # While a contrast runs on a large image, another thread keeps running Python code.
    import threading
    import time

    image = np.random.default_rng(0).integers(0, 256, size=(1500, 1500), dtype=np.uint8)
    labels = image // 32
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    start = time.perf_counter()
    korvane.contrast(image, labels, 9)
    end = time.perf_counter()
    done.set()
    counter.join()
    during = [t for t in ticks if start < t < end]
    assert len(during) >= 2, (end - start, len(during))


def reporting_jobs():
    """Two global criteria and two series segmentations: the operations whose C++ counterparts print reports."""
    mosaic = read_bmp_bytes(EXAMPLES / "mosaic.bmp")[64:192, 64:192].copy()
    truth = read_bmp_bytes(EXAMPLES / "mosaic_truth.bmp")[64:192, 64:192].copy()
    series = [read_bmp_bytes(EXAMPLES / f"series{i}.bmp")[:64, :64].copy() for i in (1, 2, 3)]
    return [
        lambda: korvane.global_criterion(mosaic, mosaic, truth, 8),
        lambda: korvane.global_criterion(mosaic, mosaic, truth, 12, homogeneity_mode=1),
        lambda: korvane.segment_series(series, 3, 3, 90.0, 90.0, mean=True, deviation=True),
        lambda: korvane.segment_series(series[:2], 4, 5, 95.0, 95.0, mean=True, runs=True),
    ]


def outcome(result):
    """The comparable content of a global criterion or series segmentation result."""
    if hasattr(result, "classes"):
        return (result.value.hex(), result.inter.hex(), result.intra.hex(), result.classes.tobytes())
    return (result.class_map.tobytes(), result.labels.tobytes())


def test_reporting_operations_run_at_once_with_the_serial_results(capfd):
    jobs = reporting_jobs()
    serial = [outcome(job()) for job in jobs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(2):
            futures = [pool.submit(job) for job in jobs]
            assert [outcome(f.result()) for f in futures] == serial
    # Nothing reached the console: the core prints nothing.
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def pairs_of_calls(threads, series_side=64):
    """A global criterion and a series segmentation, each call with the given thread count."""
    mosaic = read_bmp_bytes(EXAMPLES / "mosaic.bmp")[96:160, 96:160].copy()
    truth = read_bmp_bytes(EXAMPLES / "mosaic_truth.bmp")[96:160, 96:160].copy()
    series = [read_bmp_bytes(EXAMPLES / f"series{i}.bmp")[:series_side, :series_side].copy() for i in (1, 2, 3)]
    return {
        "global_criterion": lambda: korvane.global_criterion(mosaic, mosaic, truth, 8, threads=threads),
        "segment_series": lambda: korvane.segment_series(series, 3, 3, 90.0, 90.0, mean=True, deviation=True,
                                                         threads=threads),
    }


@pytest.mark.parametrize("threads", [1, 0])
@pytest.mark.parametrize("name", ["global_criterion", "segment_series"])
def test_two_threads_running_one_operation_get_the_serial_results(name, threads):
    call = pairs_of_calls(threads)[name]
    serial = [outcome(call()), outcome(call())]
    # Every thread count gives the same bits.
    assert serial[0] == outcome(pairs_of_calls(1)[name]())
    start = threading.Barrier(2)

    def together():
        start.wait()
        return outcome(call())

    with ThreadPoolExecutor(max_workers=2) as pool:
        for _ in range(2):
            futures = [pool.submit(together) for _ in range(2)]
            assert [f.result() for f in futures] == serial


@pytest.mark.parametrize("name", ["global_criterion", "segment_series"])
def test_the_operation_lets_another_python_thread_run(name):
    # The GIL is released for the whole computation: a thread that keeps running Python code moves on meanwhile.
    call = pairs_of_calls(1, series_side=128)[name]
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.0005)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        start = time.perf_counter()
        call()
        end = time.perf_counter()
    finally:
        done.set()
        counter.join()
    assert sum(start < t < end for t in ticks) >= 2, (end - start, len(ticks))
