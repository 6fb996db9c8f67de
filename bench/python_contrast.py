#!/usr/bin/python3
"""One timed korvane.contrast call on two 8-bit BMP files, for bench/python_contrast.sh.

Usage: python_contrast.py ORIGINAL SEGMENTATION WINDOW [LABEL_DTYPE]     (LABEL_DTYPE: uint8 (default), int32, ...)
Prints: call_seconds peak_kib before_call_kib value bytes_per_pixel. The value is printed as the tool prints it
(%.20g). Reading the files (Pillow) and converting the labels to LABEL_DTYPE are outside the timed call; peak_kib
is the process's peak resident memory, files and interpreter included; bytes_per_pixel is the call's own peak:
the resident memory it added at its highest beyond what the process held before it (the caller's arrays
included), divided by the pixel count.
"""

import resource
import sys
import time

import numpy as np
from PIL import Image

import korvane


def status_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak():
    """Sets the peak resident size (VmHWM) to the current one (Linux 4.0 and later)."""
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")


def main(original, segmentation, window, dtype="uint8"):
    with Image.open(original) as image:
        grey = np.array(image)
    with Image.open(segmentation) as image:
        labels = np.array(image).astype(dtype)
    peak_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    reset_peak()
    before = status_kib("VmRSS")
    start = time.perf_counter()
    value = korvane.contrast(grey, labels, int(window))
    elapsed = time.perf_counter() - start
    call_peak = status_kib("VmHWM") - before
    peak = max(peak_before, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
    print(f"{elapsed:.4f} {peak} {before} {value:.20g} {call_peak * 1024 / labels.size:.3f}")


if __name__ == "__main__":
    main(*sys.argv[1:5])
