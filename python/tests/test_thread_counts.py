"""Thread counts: every count gives the same bits, the default comes from the machine (KORVANE_THREADS and
korvane.set_threads override it), and a huge count is bounded instead of starting a thread per band."""

import os
import subprocess
import sys

import numpy as np
import pytest

import korvane
from conftest import EXAMPLES, read_bmp_bytes

COUNTS = (1, 2, 3, 7, 10**9)


def cases():
    camera = read_bmp_bytes(EXAMPLES / "camera.bmp")
    segmentation = read_bmp_bytes(EXAMPLES / "camera_otsu4.bmp")
    series = [read_bmp_bytes(EXAMPLES / f"series{i}.bmp")[:40, :48].copy() for i in (1, 2, 3)]
    mosaic = read_bmp_bytes(EXAMPLES / "mosaic.bmp")[96:160, 96:160].copy()
    truth = read_bmp_bytes(EXAMPLES / "mosaic_truth.bmp")[96:160, 96:160].copy()
    # Noise of 3 levels over 300 x 300 pixels: labelled in bands whose regions cross the borders.
    noise = np.random.default_rng(5).integers(0, 3, (300, 300)).astype(np.uint8)
    grey = np.random.default_rng(6).integers(200, 256, (300, 300)).astype(np.uint8)

    def quality(t):
        report = korvane.region_quality(grey, noise, threads=t)
        return np.concatenate([[report.value], report.squared_errors, report.terms])

    return {
        "label_regions": lambda t: korvane.label_regions(noise, threads=t),
        "region_quality": quality,
        "contrast": lambda t: korvane.contrast(camera, segmentation, 7, threads=t),
        "contrast_report": lambda t: korvane.contrast_report(camera, segmentation.astype(np.int32), 5, threads=t).regions,
        "global_criterion": lambda t: korvane.global_criterion(mosaic, mosaic, truth, 7, threads=t).classes,
        "segment_series": lambda t: korvane.segment_series(
            series, 3, 5, 95.0, 95.0, runs=True, cooccurrence=True, radial_profile=True, threads=t
        ).labels,
    }


def as_bytes(result):
    return np.asarray(result).tobytes() if not isinstance(result, float) else np.float64(result).tobytes()


@pytest.mark.parametrize("name", sorted(cases()))
def test_every_count_gives_the_same_bits(name):
    run = cases()[name]
    one = as_bytes(run(1))
    for count in COUNTS:
        assert as_bytes(run(count)) == one, (name, count)


@pytest.mark.parametrize("name", sorted(cases()))
def test_negative_counts_are_refused(name):
    with pytest.raises(ValueError, match="threads"):
        cases()[name](-1)


def test_the_default_comes_from_the_machine_and_the_option():
    assert korvane.machine_threads() >= 1
    try:
        korvane.set_threads(3)
        assert korvane.default_threads() == 3
        korvane.set_threads(10**12)
        assert korvane.default_threads() == 64
    finally:
        korvane.set_threads(0)
    with pytest.raises(ValueError):
        korvane.set_threads(-2)


@pytest.mark.parametrize(
    "value, expected",
    [("3", "3"), ("1000000000000", "64"), ("zero", "machine"), ("-1", "machine"), (None, "machine")],
)
def test_the_environment_variable(value, expected):
    environment = dict(os.environ)
    environment.pop("KORVANE_THREADS", None)
    if value is not None:
        environment["KORVANE_THREADS"] = value
    code = "import korvane; print(korvane.default_threads(), korvane.machine_threads())"
    done = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True, text=True, check=True)
    default, machine = done.stdout.split()
    assert default == (str(min(int(machine), 64)) if expected == "machine" else expected)
