"""Segmentation evaluation on numpy arrays.

The operations of the korvane library (C++), each on numpy arrays with its report returned as data: nothing is
printed, no file is written, no call waits for input. Refusals raise ValueError (bad arguments and arrays),
TypeError (wrong types), MemoryError (sizes that cannot be held) or OSError (files) with the library's message.
Long computations release the GIL.
"""

from __future__ import annotations

import numpy as np

from . import _korvane
from ._korvane import contrast

__all__ = [
    "ContrastReport",
    "contrast",
    "contrast_report",
]

REGION_DTYPE = np.dtype(
    [
        ("label", np.int64),
        ("pixels", np.int64),
        ("boundary", np.int64),
        ("max_grey", np.int32),
        ("internal", np.float64),
        ("external", np.float64),
        ("score", np.float64),
    ]
)


class ContrastReport:
    """The contrast criterion with its per-region table (C++: korvane::ContrastReport).

    value: the criterion, equal to korvane.contrast.
    regions: structured array (REGION_DTYPE) in the library's label order (decreasing pixel count, ties to the
        lower label): label, pixels (A_j), boundary (B_j, boundary pixels), max_grey (V_j, largest grey level),
        internal (CI_j), external (CE_j), score (C_j).
    internal_map, external_map: uint8 (H, W) arrays, per pixel the largest |g(q) - g(p)| over the window cells of
        its own region / of other regions (before the division by V_j - 1), or None.
    label_map: int32 (H + w - 1, W + w - 1) array, the padded map of renumbered labels that the tool saves as
        toto.bmp (padding label 0), or None.
    """

    __slots__ = ("value", "regions", "internal_map", "external_map", "label_map")

    def __init__(self, value, regions, internal_map=None, external_map=None, label_map=None):
        self.value = value
        self.regions = regions
        self.internal_map = internal_map
        self.external_map = external_map
        self.label_map = label_map

    def __repr__(self):
        return f"ContrastReport(value={self.value!r}, regions={len(self.regions)})"


def contrast_report(image, labels, window, *, maps=False, label_map=False):
    """Contrast criterion with its per-region table (C++: korvane::EvaluateContrast with its ContrastReport).

    Same inputs, value and refusals as korvane.contrast; maps=True adds the internal and external contrast maps,
    label_map=True the padded label map. Returns a ContrastReport.
    """
    value, columns, internal_map, external_map, padded = _korvane._contrast_report_data(
        image, labels, window, bool(maps), bool(label_map)
    )
    regions = np.empty(len(columns[0]), dtype=REGION_DTYPE)
    for name, column in zip(REGION_DTYPE.names, columns):
        regions[name] = column
    return ContrastReport(value, regions, internal_map, external_map, padded)
