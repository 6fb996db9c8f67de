#!/usr/bin/python3
"""One timed korvane.contrast call on two 8-bit BMP files, for bench/python_contrast.sh.

Usage: python_contrast.py ORIGINAL SEGMENTATION WINDOW
Prints: call_seconds peak_kib before_call_kib value (the value as the tool prints it, %.20g). Reading the files
(Pillow) is outside the timed call; peak_kib is the process's peak resident memory, files and interpreter included.
"""

import resource
import sys
import time

import numpy as np
from PIL import Image

import korvane


def rss_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main(original, segmentation, window):
    with Image.open(original) as image:
        grey = np.array(image)
    with Image.open(segmentation) as image:
        labels = np.array(image)
    before = rss_kib()
    start = time.perf_counter()
    value = korvane.contrast(grey, labels, int(window))
    elapsed = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"{elapsed:.4f} {peak} {before} {value:.20g}")


if __name__ == "__main__":
    main(*sys.argv[1:4])
