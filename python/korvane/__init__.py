"""Segmentation evaluation on numpy arrays.

The operations of the korvane library (C++), each on numpy arrays with its report returned as data: nothing is
printed, no file is written, no call waits for input. Refusals raise ValueError (bad arguments and arrays),
TypeError (wrong types), MemoryError (sizes that cannot be held) or OSError (files) with the library's message.
Long computations release the GIL.
"""

from __future__ import annotations

import numpy as np

from . import _korvane
from ._korvane import (
    autocorrelation_profile,
    contrast,
    cooccurrence_attributes,
    internal_contrast,
    label_regions,
    multi_threshold,
    neighbour_classification,
    overlap,
    pair_labels,
    region_means,
    relaxation,
    run_length_features,
    separability,
    uniformity_test,
    window_cooccurrence,
)

__version__: str = _korvane.__version__

__all__ = [
    "ContrastReport",
    "GlobalCriterion",
    "RegionQuality",
    "SeriesSegmentation",
    "autocorrelation_profile",
    "contrast",
    "contrast_report",
    "cooccurrence_attributes",
    "global_criterion",
    "internal_contrast",
    "label_regions",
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
    "uniformity_test",
    "window_cooccurrence",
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


def contrast_report(image, labels, window, *, maps=False, label_map=False, threads=0):
    """Contrast criterion with its per-region table (C++: korvane::ContrastDetails with its ContrastReport).

    Same inputs, value and refusals as korvane.contrast; maps=True adds the internal and external contrast maps,
    label_map=True the padded label map. threads: worker threads of the evaluation (ContrastOptions.threads), 0 for
    the library's default; every count gives the same report to the last bit; ValueError below 0. Returns a
    ContrastReport.
    """
    value, columns, internal_map, external_map, padded = _korvane._contrast_report_data(
        image, labels, window, bool(maps), bool(label_map), threads
    )
    regions = np.empty(len(columns[0]), dtype=REGION_DTYPE)
    for name, column in zip(REGION_DTYPE.names, columns):
        regions[name] = column
    return ContrastReport(value, regions, internal_map, external_map, padded)


class _Report:
    """A small read-only record with a readable repr."""

    __slots__ = ()

    def __init__(self, **fields):
        for name in self.__slots__:
            object.__setattr__(self, name, fields[name])

    def __setattr__(self, name, value):
        raise AttributeError(f"{type(self).__name__} is read-only")

    def __repr__(self):
        shown = ", ".join(f"{n}={getattr(self, n)!r}" for n in self.__slots__ if np.ndim(getattr(self, n)) == 0)
        return f"{type(self).__name__}({shown})"


class RegionQuality(_Report):
    """Region-count quality criterion (C++: korvane::RegionQualityReport); lower is better.

    value: Q = sqrt(R) / (10000 A) x sum(terms); regions: R, the connected regions; areas: int64 (R,) A_i by
    region label (korvane.label_regions order); squared_errors: float64 (R,) e_i, the squared deviations from the
    single-precision region mean; terms: float64 (R,) e_i / (1 + ln A_i) + (m_i / A_i)^2, m_i the number of
    regions of area A_i.
    """

    __slots__ = ("value", "regions", "areas", "squared_errors", "terms")


def region_quality(image, segmentation):
    """Region-count quality criterion (C++: korvane::RegionQuality; ImageGris::CritereQualiteRegions).

    image: 2-D uint8 original grey levels (0 outside its size); segmentation: 2-D uint8, grey levels as region
    marks, split into connected regions as korvane.label_regions does. Returns a RegionQuality; prints nothing
    and writes no file. ValueError for an empty segmentation.
    """
    value, regions, areas, errors, terms = _korvane._region_quality(image, segmentation)
    return RegionQuality(value=value, regions=regions, areas=areas, squared_errors=errors, terms=terms)


GLOBAL_CLASS_DTYPE = np.dtype(
    [
        ("level", np.int32),
        ("pixels", np.float64),
        ("mean", np.float64),
        ("variance", np.float64),
        ("textured", np.bool_),
        ("windows", np.int32),
        ("intra", np.float64),
        ("disparity", np.float64),
    ]
)


class GlobalCriterion(_Report):
    """Global criterion with its per-class table (C++: korvane::GlobalCriterionReport).

    value: G = (1 + inter - intra) / 2 (0 with fewer than two classes); inter: sum n_k D_k / N; intra:
    sum n_k H_k / N; classes: structured array (GLOBAL_CLASS_DTYPE), one row per class by decreasing pixel
    count: level (grey level in the class image), pixels (n_k), mean and variance of the image over the class,
    textured (the verdict: True textured, False uniform), windows (analysis windows accepted), intra (H_k),
    disparity (D_k).
    """

    __slots__ = ("value", "inter", "intra", "classes")


def global_criterion(image, label_image, class_image, window, *, homogeneity_mode=0):
    """Global criterion of a segmentation (C++: korvane::GlobalCriterion; Critere_Global).

    image: 2-D uint8 original; label_image: 2-D uint8 grey levels of the window co-occurrence matrices (and of the
    internal contrast when homogeneity_mode != 0); class_image: 2-D uint8 classes; all of one shape. window: the
    analysis window's side a (1 up to the image's sides). homogeneity_mode 0: a uniform class's H_k is its
    standard deviation / 127.5; otherwise its internal contrast in label_image with window 3. The arrays are not
    changed; nothing is printed. Returns a GlobalCriterion.
    """
    value, inter, intra, columns = _korvane._global_criterion(image, label_image, class_image, window, homogeneity_mode)
    classes = np.empty(len(columns[0]), dtype=GLOBAL_CLASS_DTYPE)
    for name, column in zip(GLOBAL_CLASS_DTYPE.names, columns):
        classes[name] = column
    return GlobalCriterion(value=value, inter=inter, intra=intra, classes=classes)


class SeriesSegmentation(_Report):
    """Result of korvane.segment_series.

    labels: int32 (H, W) class of every pixel, 1..K; class_map: uint8 (H, W), the class map that the C++
    operation saves: class l at grey level (l - 1) x s, the last class (K - 1) x (s - 1), s = 256 // (K - 1).
    """

    __slots__ = ("labels", "class_map")


def segment_series(
    images,
    classes,
    window,
    b,
    c,
    *,
    mean=False,
    deviation=False,
    runs=False,
    cooccurrence=False,
    radial_profile=False,
    grey_level=False,
    multi_threshold=False,
    multi_threshold_radius=0,
):
    """Segmentation of a series of registered images into one class map (C++: korvane::SegmentImageSeries;
    Segmenter_Serie).

    images: a list of 2-D uint8 arrays of one shape (1 to 74); classes: K, 2..19; window: odd side w of the feature
    window, at most the images' sides; b, c: percentages (above 0) of the eigenvalue mass that the kept images and
    the kept feature components must reach. Feature switches: mean (1 value), deviation (1), runs (5 run-length
    attributes), cooccurrence (14, needs w >= 3), radial_profile (w), grey_level (1); at least one. multi_threshold
    first simplifies every image with korvane.multi_threshold(image, multi_threshold_radius). No file is read or
    written. Returns a SeriesSegmentation. ValueError for bad arguments (the library's "Segmenter_Serie : ..."
    messages; classes, window or the image count equal to 0: "Segmenter_Serie : Données erronées !").
    """
    if not isinstance(images, (list, tuple)):
        raise TypeError("images: a list of 2-D uint8 arrays is expected")
    class_map, labels = _korvane._segment_series(
        list(images),
        classes,
        window,
        b,
        c,
        bool(mean),
        bool(deviation),
        bool(runs),
        bool(cooccurrence),
        bool(radial_profile),
        bool(grey_level),
        bool(multi_threshold),
        multi_threshold_radius,
    )
    return SeriesSegmentation(labels=labels, class_map=class_map)
