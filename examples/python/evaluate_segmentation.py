#!/usr/bin/env python3
"""Evaluates a segmentation stored as a PNG (or any image Pillow reads) with the korvane Python package and prints
the contrast criterion with its per-region table.

Usage: python3 examples/python/evaluate_segmentation.py [image] [segmentation] [window]
with an interpreter that imports korvane (the venv of a pip install, or Debian's /usr/bin/python3 with
PYTHONPATH=build/python). Defaults: the bundled examples/camera.bmp, its SLIC segmentation camera_slic.png (beside
this file) and window 7. The segmentation's pixel values are region labels (an 8- or 16-bit grey PNG, or a palette
PNG whose indices are the labels).
"""

import pathlib
import sys

import numpy as np
from PIL import Image

import korvane

HERE = pathlib.Path(__file__).resolve().parent


def read_labels(path):
    with Image.open(path) as image:
        if image.mode in ("L", "P", "I", "I;16"):
            return np.array(image)
        raise SystemExit(f"{path}: a grey or palette image of labels is expected (mode {image.mode})")


def read_grey(path):
    with Image.open(path) as image:
        # An 8-bit BMP with a grey palette opens in palette mode: its indices are the grey levels.
        return np.array(image if image.mode in ("L", "P") else image.convert("L"), dtype=np.uint8)


def main(argv):
    image_path = argv[1] if len(argv) > 1 else HERE.parent / "camera.bmp"
    labels_path = argv[2] if len(argv) > 2 else HERE / "camera_slic.png"
    window = int(argv[3]) if len(argv) > 3 else 7
    grey = read_grey(image_path)
    labels = read_labels(labels_path)
    try:
        report = korvane.contrast_report(grey, labels, window)
    except (ValueError, TypeError, MemoryError) as refusal:
        raise SystemExit(f"refused: {refusal}")
    print(f"Korvane = {report.value:.20g}  ({len(report.regions)} regions, window {window})")
    print(f"{'label':>8} {'pixels':>8} {'boundary':>8} {'max grey':>8} {'internal':>10} {'external':>10} {'score':>10}")
    for r in report.regions:
        print(f"{r['label']:>8} {r['pixels']:>8} {r['boundary']:>8} {r['max_grey']:>8} "
              f"{r['internal']:>10.6f} {r['external']:>10.6f} {r['score']:>10.6f}")


if __name__ == "__main__":
    main(sys.argv)
