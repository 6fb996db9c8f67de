"""Segmentation evaluation on numpy arrays.

The operations of the korvane library (C++), each on numpy arrays with its report returned as data: nothing is
printed, no file is written, no call waits for input. Refusals raise ValueError (bad arguments and arrays),
TypeError (wrong types), MemoryError (sizes that cannot be held) or OSError (files) with the library's message.
Long computations release the GIL.
"""

from __future__ import annotations

from . import _korvane
from ._contrast import REGION_DTYPE, ContrastReport, contrast, contrast_report
from ._korvane import default_threads, machine_threads, set_threads
from ._regions import (
    RegionQuality,
    internal_contrast,
    label_regions,
    overlap,
    pair_labels,
    region_means,
    region_quality,
)
from ._segmentation import (
    SeriesSegmentation,
    autocorrelation_profile,
    multi_threshold,
    neighbour_classification,
    relaxation,
    run_length_features,
    segment_series,
    separability,
)
from ._texture import (
    GLOBAL_CLASS_DTYPE,
    GlobalCriterion,
    cooccurrence_attributes,
    cooccurrence_features,
    global_criterion,
    uniformity_test,
    window_cooccurrence,
)
from ._tiled import contrast_tiled

__version__: str = _korvane.__version__

__all__ = [
    "ContrastReport",
    "GlobalCriterion",
    "RegionQuality",
    "SeriesSegmentation",
    "autocorrelation_profile",
    "contrast",
    "contrast_report",
    "contrast_tiled",
    "cooccurrence_attributes",
    "cooccurrence_features",
    "default_threads",
    "global_criterion",
    "internal_contrast",
    "label_regions",
    "machine_threads",
    "multi_threshold",
    "neighbour_classification",
    "overlap",
    "pair_labels",
    "region_means",
    "region_quality",
    "relaxation",
    "run_length_features",
    "segment_series",
    "separability",
    "set_threads",
    "uniformity_test",
    "window_cooccurrence",
]
