#!/usr/bin/python3
"""korvane.window_cooccurrence from Python: one whole image, and many small windows one call each.

Run by hand with Debian's interpreter after building the module:
    PYTHONPATH=build/python /usr/bin/python3 bench/cooccurrence_calls.py [runs]        (default 3 runs)

Rows (medians of `runs` runs in this one run, processor time, the 1-minute load average before and after each):
- the whole 4096 x 4096 image as one window (angle 0, distance 1, one class) against scikit-image's
  graycomatrix + graycoprops over the same pairs (distance 1, angle 0, 256 levels, symmetric, normed, every
  property), the target being no slower than scikit-image;
- 7 x 7 windows on a 1024 x 1024 image, one call each, in windows a second: with the level table given
  (levels=np.unique(image), listed once) and without it (the image scanned for its levels on every call); the
  target is 50,000 windows a second;
- korvane.cooccurrence_features on a 512 x 512 image (window 7, the four angles pooled, one thread) in windows a
  second, beside a scikit-image user's loop over the same windows (graycomatrix of the window at distance 1 and
  the four angles, symmetric, then graycoprops of every property; timed on a sample of windows and scaled).
"""
import os
import statistics
import sys
import time

import numpy as np
import skimage.feature

import korvane

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 3
ANGLES = [0, np.pi / 4, np.pi / 2, 3 * np.pi / 4]
PROPS = ["contrast", "dissimilarity", "homogeneity", "energy", "correlation", "ASM"]


def load() -> str:
    return f"{os.getloadavg()[0]:.2f}"


def cpu_median(fn) -> float:
    times = []
    for _ in range(RUNS):
        start = time.process_time()
        fn()
        times.append(time.process_time() - start)
    return statistics.median(times)


def texture(side: int, seed: int) -> np.ndarray:
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:side, 0:side]
    image = 128 + 60 * np.sin((x + 2 * y) * 0.05) + rng.normal(0, 20, (side, side))
    return np.clip(image, 0, 255).astype(np.uint8)


def main() -> None:
    print(f"{os.cpu_count()} processors; medians of {RUNS} runs; processor seconds; load before -> after")
    image = texture(4096, 1)
    classes = np.zeros_like(image)
    before = load()
    ours = cpu_median(lambda: korvane.window_cooccurrence(image, classes, 0, 0, 0, 4096, angle=0, distance=1))

    def peer():
        m = skimage.feature.graycomatrix(image, [1], [0], levels=256, symmetric=True, normed=True)
        for prop in PROPS:
            skimage.feature.graycoprops(m, prop)

    theirs = cpu_median(peer)
    print(f"window_cooccurrence, whole 4096 x 4096, angle 0: {ours:.3f} s; graycomatrix + graycoprops: "
          f"{theirs:.3f} s; ratio {ours / theirs:.2f} (target <= 1)   load {before} -> {load()}")

    image = texture(1024, 2)
    classes = np.zeros_like(image)
    rng = np.random.default_rng(3)
    corners = rng.integers(0, 1024 - 7, size=(20000, 2)).tolist()
    levels = np.unique(image)
    before = load()

    def given():
        for x0, y0 in corners:
            korvane.window_cooccurrence(image, classes, 0, x0, y0, 7, levels=levels)

    rate = len(corners) / cpu_median(given)
    few = corners[:200]

    def scanned():
        for x0, y0 in few:
            korvane.window_cooccurrence(image, classes, 0, x0, y0, 7)

    scanned_rate = len(few) / cpu_median(scanned)
    print(f"7 x 7 windows on 1024 x 1024, one call each: {rate:,.0f} windows/s with levels given (target >= 50,000), "
          f"{scanned_rate:,.0f} windows/s scanning the image per call   load {before} -> {load()}")
    feature_maps()


def feature_maps() -> None:
    image = texture(512, 4)
    before = load()
    ours = cpu_median(lambda: korvane.cooccurrence_features(image, 7, threads=1))
    levels = np.unique(image)
    index = np.searchsorted(levels, image).astype(np.uint8)
    sample = [(int(x), int(y)) for x, y in np.random.default_rng(5).integers(0, 512 - 7, size=(500, 2))]

    def peer():
        for x0, y0 in sample:
            m = skimage.feature.graycomatrix(index[y0 : y0 + 7, x0 : x0 + 7], [1], ANGLES, levels=len(levels),
                                             symmetric=True)
            for prop in PROPS:
                skimage.feature.graycoprops(m, prop)

    theirs = cpu_median(peer) / len(sample)
    print(f"cooccurrence_features 512 x 512, w 7, pooled, 1 thread: {image.size / ours:,.0f} windows/s per core; "
          f"graycomatrix + graycoprops loop: {1 / theirs:,.0f} windows/s; ratio {theirs * image.size / ours:.1f}"
          f"   load {before} -> {load()}")


if __name__ == "__main__":
    main()
