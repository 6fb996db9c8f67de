"""Segmentation evaluation on numpy arrays.

The operations of the korvane library (C++), each on numpy arrays with its report returned as data: nothing is
printed, no file is written, no call waits for input. Refusals raise ValueError (bad arguments and arrays),
TypeError (wrong types), MemoryError (sizes that cannot be held) or OSError (files) with the library's message.
Long computations release the GIL.
"""

from __future__ import annotations

import functools
import warnings

from typing import Sequence

import numpy as np
import numpy.typing as npt

from . import _korvane
from ._korvane import default_threads, machine_threads, set_threads
from .tiled import contrast_tiled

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


def _renamed_keywords(**renames: str):
    """Accepts the former name of a keyword argument, with a DeprecationWarning, for callers written before it was
    renamed (renames: former name -> name)."""

    def decorate(function):
        @functools.wraps(function)
        def wrapper(*args, **kwargs):
            for former, name in renames.items():
                if former in kwargs:
                    if name in kwargs:
                        raise TypeError(f"{function.__name__}() got both {former!r} and its new name {name!r}")
                    warnings.warn(f"{function.__name__}(): the keyword {former!r} is now {name!r}", DeprecationWarning,
                                  stacklevel=2)
                    kwargs[name] = kwargs.pop(former)
            return function(*args, **kwargs)

        return wrapper

    return decorate


# ----------------------------------------------------------------------------------------------------------------
# The contrast criterion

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


def contrast(image: npt.NDArray[np.uint8], labels: npt.NDArray[np.integer], window: int, *, threads: int = 0) -> float:
    """Contrast criterion of a segmentation, without ground truth (C++: ``korvane::Contrast``); higher is better.

    Regions that are even inside and stand out sharply from their neighbours score high. The value is, to the last
    bit, what the command-line tool prints for the same pixels.

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H0, W0)
        Grey levels of the photograph.
    labels : numpy.ndarray of any integer dtype, shape (H, W)
        Region labels, any strides; at most the image's size (the image's top-left part is used).
    window : int
        Side w of the square analysis window, 1 or more (odd sizes are centred; an even size reaches one pixel
        further to the right and below).
    threads : int, optional
        Worker threads of the evaluation; 0 (the default) takes the library's default, that of the tool. Every
        count gives the same value to the last bit; 1 suits a program that runs one evaluation per core.

    Returns
    -------
    float
        sum(A_j C_j) / (W H) over the regions j, summed by decreasing pixel count (ties to the lower label), with
        A_j the region's pixel count and C_j its score (see Notes).

    Raises
    ------
    ValueError
        An empty segmentation, a window below 1, labels larger than the image, threads below 0, an array that is
        not 2-D.
    TypeError
        An image that is not uint8, labels that are not integers, a window or threads that is not an int.
    MemoryError
        A window too large for the padded label map to be held.

    See Also
    --------
    contrast_report : the same value with the per-region table and the contrast maps.

    Notes
    -----
    For every pixel p, m_in(p) is the largest ``|g(q) - g(p)|`` over the window cells q of its own region and
    m_out(p) the same over the cells of other regions. With V_j the largest grey level of region j and B_j its
    boundary pixel count: CI_j is the mean of m_in / (V_j - 1) over the region, CE_j the mean of m_out / (V_j - 1)
    over its boundary pixels, and C_j = 1 - CI_j / CE_j when 0 < CI_j < CE_j, CE_j when CI_j = 0, else 0. The value
    can exceed 1 for dark regions with strong edges. Labels of at most 256 distinct values take the tool's 8-bit route.
    Nothing is written or printed; the GIL is released during the evaluation.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.array([[90, 100, 110, 190, 200, 210]] * 4, dtype=np.uint8)
    >>> labels = (image > 150).astype(np.uint8)
    >>> korvane.contrast(image, labels, 3)
    0.6875
    >>> korvane.contrast(image, np.zeros_like(labels), 3)  # a single region: no external contrast
    0.0
    """
    return _korvane.contrast(image, labels, window, threads=threads)


class ContrastReport:
    """The contrast criterion with its per-region table and, on request, its maps (C++: ``korvane::ContrastReport``).

    Returned by `contrast_report`.

    Attributes
    ----------
    value : float
        The criterion, equal to `contrast`.
    regions : numpy.ndarray of REGION_DTYPE, shape (R,)
        One row per region in the library's label order (decreasing pixel count, ties to the lower label):
        ``label`` (the caller's label value), ``pixels`` (A_j), ``boundary`` (B_j, boundary pixels), ``max_grey``
        (V_j, largest grey level), ``internal`` (CI_j), ``external`` (CE_j), ``score`` (C_j).
    internal_map, external_map : numpy.ndarray of uint8, shape (H, W), or None
        Per pixel the largest ``|g(q) - g(p)|`` over the window cells of its own region / of other regions (before
        the division by V_j - 1); None unless asked for with ``maps=True``.
    label_map : numpy.ndarray of int32, shape (H + w - 1, W + w - 1), or None
        The padded map of renumbered labels that the tool saves as toto.bmp (padding label 0); None unless asked
        for with ``label_map=True``.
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


def contrast_report(
    image: npt.NDArray[np.uint8],
    labels: npt.NDArray[np.integer],
    window: int,
    *,
    maps: bool = False,
    label_map: bool = False,
    threads: int = 0,
) -> ContrastReport:
    """Contrast criterion with its per-region table (C++: ``korvane::ContrastDetails``).

    Parameters
    ----------
    image, labels, window, threads
        As for `contrast`.
    maps : bool, optional
        Also return the per-pixel internal and external contrast maps.
    label_map : bool, optional
        Also return the padded label map of the tool's toto.bmp.

    Returns
    -------
    ContrastReport
        ``value`` (equal to ``contrast(image, labels, window)``), ``regions`` (structured array, one row per
        region), ``internal_map``, ``external_map`` and ``label_map`` (None unless asked for).

    Raises
    ------
    ValueError, TypeError, MemoryError
        As for `contrast`.

    See Also
    --------
    contrast : the value alone.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.array([[90, 100, 110, 190, 200, 210]] * 4, dtype=np.uint8)
    >>> labels = (image > 150).astype(np.uint8)
    >>> report = korvane.contrast_report(image, labels, 3, maps=True)
    >>> report
    ContrastReport(value=0.6875, regions=2)
    >>> report.regions[["label", "pixels", "boundary", "max_grey"]].tolist()
    [(0, 12, 10, 110), (1, 12, 10, 210)]
    >>> report.external_map[0]
    array([ 0,  0, 80, 80,  0,  0], dtype=uint8)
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


# ----------------------------------------------------------------------------------------------------------------
# Regions

def label_regions(segmentation: npt.NDArray[np.uint8], *, threads: int = 0) -> npt.NDArray[np.int32]:
    """Connected regions of a segmentation (C++: ``korvane::ConnectedRegions``).

    Two pixels share a region when they have the same grey level and are joined by a chain of 8-adjacent pixels of
    that level.

    Parameters
    ----------
    segmentation : numpy.ndarray of uint8, shape (H, W)
        Grey levels as region marks.
    threads : int, optional
        Worker threads; 0 (the default) takes the library's default (`default_threads`). Every count gives the same
        labels.

    Returns
    -------
    numpy.ndarray of int32, shape (H, W)
        Labels 0..R-1, in the order a row-by-row scan meets the regions.

    Raises
    ------
    ValueError
        An array that is not 2-D or is empty, threads below 0.
    TypeError
        An array that is not uint8, threads that is not an int.

    Notes
    -----
    Writes no file.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> segmentation = np.array([[5, 5, 9, 5],
    ...                          [5, 5, 9, 5]], dtype=np.uint8)
    >>> korvane.label_regions(segmentation)
    array([[0, 0, 1, 2],
           [0, 0, 1, 2]], dtype=int32)
    """
    return _korvane.label_regions(segmentation, threads=threads)


class RegionQuality(_Report):
    """Region-count quality criterion with its terms (C++: ``korvane::RegionQualityReport``); lower is better.

    Returned by `region_quality`.

    Attributes
    ----------
    value : float
        Q = sqrt(R) / (10000 A) x sum(terms).
    regions : int
        R, the connected regions.
    areas : numpy.ndarray of int64, shape (R,)
        A_i by region label (the order of `label_regions`).
    squared_errors : numpy.ndarray of float64, shape (R,)
        e_i, the squared deviations from the single-precision region mean.
    terms : numpy.ndarray of float64, shape (R,)
        e_i / (1 + ln A_i) + (m_i / A_i)^2, m_i the number of regions of area A_i.
    """

    __slots__ = ("value", "regions", "areas", "squared_errors", "terms")


def region_quality(
    image: npt.NDArray[np.uint8], segmentation: npt.NDArray[np.uint8], *, threads: int = 0
) -> RegionQuality:
    """Region-count quality criterion of a segmentation (C++: ``korvane::RegionQuality``); lower is better.

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H0, W0)
        Original grey levels (read as 0 outside its size).
    segmentation : numpy.ndarray of uint8, shape (H, W)
        Grey levels as region marks, split into connected regions as `label_regions` does.
    threads : int, optional
        Worker threads; 0 (the default) takes the library's default (`default_threads`). Every count gives the same
        bits.

    Returns
    -------
    RegionQuality
        The value with the regions' areas, squared errors and terms.

    Raises
    ------
    ValueError
        An empty segmentation, an array that is not 2-D, threads below 0.
    TypeError
        An array that is not uint8, threads that is not an int.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.array([[10, 12, 200, 202],
    ...                   [11, 13, 201, 203]], dtype=np.uint8)
    >>> quality = korvane.region_quality(image, (image > 100).astype(np.uint8))
    >>> quality
    RegionQuality(value=8.291883854679417e-05, regions=2)
    >>> quality.areas
    array([4, 4])
    """
    value, regions, areas, errors, terms = _korvane._region_quality(image, segmentation, threads)
    return RegionQuality(value=value, regions=regions, areas=areas, squared_errors=errors, terms=terms)


def overlap(labels: npt.NDArray[np.uint8], other: npt.NDArray[np.uint8]) -> float:
    """Label-overlap criterion of two label maps (C++: ``korvane::LabelOverlap``).

    Both maps are renumbered by frequency (on copies: the arrays are not changed).

    Parameters
    ----------
    labels : numpy.ndarray of uint8, shape (H, W)
        The label map that is scored.
    other : numpy.ndarray of uint8, shape (H1, W1)
        The label map it is compared with (read as 0 outside its own size).

    Returns
    -------
    float
        1 - (P - S) / P, with P the pixel count of `labels` and S the sum over its labels of the largest overlap
        with one label of `other`: 1 when every label of `labels` lies within one label of `other`.

    Raises
    ------
    ValueError
        An empty `labels` map, an array that is not 2-D.
    TypeError
        An array that is not uint8.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> labels = np.array([[0, 0, 1, 1]], dtype=np.uint8)
    >>> korvane.overlap(labels, np.array([[3, 3, 4, 4]], dtype=np.uint8))
    1.0
    >>> korvane.overlap(labels, np.array([[3, 4, 4, 4]], dtype=np.uint8))
    0.75
    """
    return _korvane.overlap(labels, other)


def pair_labels(reference: npt.NDArray[np.integer], labels: npt.NDArray[np.integer]) -> npt.NDArray[np.int32]:
    """Pairs the labels of a map with those of a reference map (C++: ``korvane::PairedLabels``).

    A greedy one-to-one pairing by largest overlap (the first in scan order on ties).

    Parameters
    ----------
    reference : numpy.ndarray of integers, shape (H, W)
        The reference labels, in 0..16777215.
    labels : numpy.ndarray of integers, shape (H, W)
        The labels to pair, in 0..16777215.

    Returns
    -------
    numpy.ndarray of int32, shape (H, W)
        At every pixel the reference label paired with the label there (0 for a label left without partner).

    Raises
    ------
    ValueError
        Maps of different shapes, labels outside 0..16777215, an array that is not 2-D.
    TypeError
        Arrays that are not integers.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> reference = np.array([[1, 1, 2, 2]])
    >>> korvane.pair_labels(reference, np.array([[7, 7, 7, 9]]))
    array([[1, 1, 1, 2]], dtype=int32)
    """
    return _korvane.pair_labels(reference, labels)


def internal_contrast(
    labels: npt.NDArray[np.uint8], image: npt.NDArray[np.uint8], label: int, window: int
) -> float:
    """Internal contrast of one region (C++: ``korvane::RegionInternalContrast``).

    Parameters
    ----------
    labels : numpy.ndarray of uint8, shape (H, W)
        Label image.
    image : numpy.ndarray of uint8, shape (H, W)
        Grey levels.
    label : int
        The region's level in `labels`.
    window : int
        Window size w; the window reaches h = w // 2 columns on each side and h rows above, h - 1 below.

    Returns
    -------
    float
        The mean over the region's pixels p of max ``|g(p) - g(n)|`` / M over the pixels n of the region in the
        window, M the region's largest grey level (0 when M is 0); 0.0 for a label without pixels.

    Raises
    ------
    ValueError
        Arrays of different shapes or not 2-D, a window below 1.
    TypeError
        Arrays that are not uint8, a label or window that is not an int.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.array([[10, 12, 200, 202],
    ...                   [11, 13, 201, 203]], dtype=np.uint8)
    >>> labels = (image > 100).astype(np.uint8)
    >>> korvane.internal_contrast(labels, image, 1, 3)
    0.011083743842364532
    """
    return _korvane.internal_contrast(labels, image, label, window)


def region_means(labels: npt.NDArray[np.uint8], image: npt.NDArray[np.uint8]) -> npt.NDArray[np.uint8]:
    """Map of region means (C++: ``korvane::RegionMeans``).

    Parameters
    ----------
    labels : numpy.ndarray of uint8, shape (H, W)
        Label image; only the labels 221..255 are regions here.
    image : numpy.ndarray of uint8, shape (H0, W0)
        Grey levels (read as 0 outside its size).

    Returns
    -------
    numpy.ndarray of uint8, shape (H, W)
        The pixels of labels 221..255 take the truncated mean grey level of their label, all others 0.

    Raises
    ------
    ValueError
        An array that is not 2-D or is empty.
    TypeError
        Arrays that are not uint8.

    Notes
    -----
    Writes no file.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> labels = np.array([[230, 230, 0]], dtype=np.uint8)
    >>> korvane.region_means(labels, np.array([[10, 21, 99]], dtype=np.uint8))
    array([[15, 15,  0]], dtype=uint8)
    """
    return _korvane.region_means(labels, image)


# ----------------------------------------------------------------------------------------------------------------
# Co-occurrence and the global criterion

def cooccurrence_attributes(matrix: npt.ArrayLike) -> npt.NDArray[np.float64]:
    """The 14 attributes of a normalised co-occurrence matrix (C++: ``korvane::CooccurrenceAttributes``).

    Parameters
    ----------
    matrix : array_like of real numbers, shape (N, N)
        P, rows indexed by the first pixel's level index, finite values, read as given (not rescaled).

    Returns
    -------
    numpy.ndarray of float64, shape (14,)
        Energy, contrast, correlation, variance, inverse difference moment, sum mean, sum variance, sum entropy,
        entropy, difference variance, difference entropy, information measures of correlation 1 and 2, diagonal
        sum. Logarithms are log10(x + 1e-5).

    Raises
    ------
    ValueError
        A matrix that is not square, empty, or holds NaN or infinities.
    TypeError
        A matrix that is not of real numbers.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> attributes = korvane.cooccurrence_attributes(np.eye(4) / 4)  # pairs of equal levels only
    >>> attributes[:2].tolist()  # energy, contrast
    [0.25, 0.0]
    """
    return _korvane.cooccurrence_attributes(matrix)


def window_cooccurrence(
    label_image: npt.NDArray[np.uint8],
    class_image: npt.NDArray[np.uint8],
    class_number: int,
    x0: int,
    y0: int,
    size: int,
    angle: int = 0,
    distance: int = 1,
) -> tuple[int, npt.NDArray[np.float64]]:
    """Co-occurrence matrix of one class in one window, described by its attributes (C++:
    ``korvane::WindowCooccurrence``).

    Parameters
    ----------
    label_image : numpy.ndarray of uint8, shape (H, W)
        Grey levels that are paired; levels are indexed in the increasing list of its distinct levels.
    class_image : numpy.ndarray of uint8, shape (H, W)
        Classes.
    class_number : int
        The class whose pixel pairs are counted.
    x0, y0 : int
        Top-left pixel of the window: x in [x0, x0 + size), y in [y0, y0 + size), inside the image.
    size : int
        Side of the window.
    angle : int, optional
        Direction of the pairs: 0, 45, 90 or 135 (others count no pair).
    distance : int, optional
        Offset between the two pixels of a pair.

    Returns
    -------
    pair_count : int
        The number of pairs counted.
    attributes : numpy.ndarray of float64, shape (14,)
        The attributes of the normalised matrix, as `cooccurrence_attributes` gives them.

    Raises
    ------
    ValueError
        Images of different shapes or not 2-D, a window outside the image.
    TypeError
        Images that are not uint8, an argument that is not an int.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> levels = np.array([[0, 1, 0, 1]] * 4, dtype=np.uint8)
    >>> pairs, attributes = korvane.window_cooccurrence(levels, np.zeros_like(levels), 0, 0, 0, 4)
    >>> pairs  # 3 horizontal pairs in each of the 4 rows, counted both ways
    24
    >>> attributes.shape
    (14,)
    """
    return _korvane.window_cooccurrence(label_image, class_image, class_number, x0, y0, size, angle, distance)


def uniformity_test(image: npt.NDArray[np.uint8], class_image: npt.NDArray[np.uint8], class_number: int) -> bool:
    """Uniformity test of a class (C++: ``korvane::IsUniformClass``).

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H, W)
        Grey levels.
    class_image : numpy.ndarray of uint8, shape (H, W)
        Classes.
    class_number : int
        The class tested.

    Returns
    -------
    bool
        True when the class is uniform (the absolute correlation of its pooled four-direction co-occurrence matrix
        is below 0.1), False when textured.

    Raises
    ------
    ValueError
        A class without pixels, images of different shapes or not 2-D.
    TypeError
        Images that are not uint8.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> stripes = np.array([[0, 0, 255, 255] * 4] * 16, dtype=np.uint8)
    >>> korvane.uniformity_test(stripes, np.zeros_like(stripes), 0)  # textured
    False
    """
    return _korvane.uniformity_test(image, class_image, class_number)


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
    """Global criterion with its per-class table (C++: ``korvane::GlobalCriterionReport``).

    Returned by `global_criterion`.

    Attributes
    ----------
    value : float
        G = (1 + inter - intra) / 2 (0 with fewer than two classes).
    inter : float
        sum n_k D_k / N.
    intra : float
        sum n_k H_k / N.
    classes : numpy.ndarray of GLOBAL_CLASS_DTYPE, shape (K,)
        One row per class by decreasing pixel count: ``level`` (grey level in the class image), ``pixels`` (n_k),
        ``mean`` and ``variance`` of the image over the class, ``textured`` (True textured, False uniform),
        ``windows`` (analysis windows accepted), ``intra`` (H_k), ``disparity`` (D_k).
    """

    __slots__ = ("value", "inter", "intra", "classes")


def global_criterion(
    image: npt.NDArray[np.uint8],
    label_image: npt.NDArray[np.uint8],
    class_image: npt.NDArray[np.uint8],
    window: int,
    *,
    homogeneity_mode: int = 0,
    threads: int = 0,
) -> GlobalCriterion:
    """Global criterion of a segmentation, without ground truth (C++: ``korvane::GlobalCriterion``); higher is
    better.

    Each class is found uniform or textured, gets an intra-class term, and the criterion combines these with the
    disparity between neighbouring classes.

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H, W)
        The original.
    label_image : numpy.ndarray of uint8, shape (H, W)
        Grey levels of the window co-occurrence matrices (and of the internal contrast when `homogeneity_mode` is
        not 0).
    class_image : numpy.ndarray of uint8, shape (H, W)
        The classes of the segmentation.
    window : int
        Side of the analysis window, 1 up to the image's sides.
    homogeneity_mode : int, optional
        0: a uniform class's H_k is its standard deviation / 127.5; otherwise its internal contrast in
        `label_image` with window 3.
    threads : int, optional
        Worker threads; 0 (the default) takes the library's default (`default_threads`). Every count gives the same
        bits.

    Returns
    -------
    GlobalCriterion
        The value, its inter- and intra-class parts and the per-class table.

    Raises
    ------
    ValueError
        Images of different shapes or not 2-D, a window below 1 or larger than the image.
    TypeError
        Images that are not uint8.
    MemoryError
        Tables too large to be held.

    Notes
    -----
    The arrays are not changed; nothing is printed.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> rng = np.random.default_rng(0)
    >>> image = np.concatenate([rng.integers(40, 60, (16, 16)), rng.integers(150, 190, (16, 16))], axis=1)
    >>> image = image.astype(np.uint8)
    >>> classes = (image > 100).astype(np.uint8)
    >>> result = korvane.global_criterion(image, image, classes, 5)
    >>> result
    GlobalCriterion(value=0.7013229329220576, inter=0.4722426470588235, intra=0.06959678121470819)
    >>> result.classes[["level", "pixels", "textured"]].tolist()
    [(0, 256.0, False), (1, 256.0, False)]
    """
    value, inter, intra, columns = _korvane._global_criterion(
        image, label_image, class_image, window, homogeneity_mode, threads
    )
    classes = np.empty(len(columns[0]), dtype=GLOBAL_CLASS_DTYPE)
    for name, column in zip(GLOBAL_CLASS_DTYPE.names, columns):
        classes[name] = column
    return GlobalCriterion(value=value, inter=inter, intra=intra, classes=classes)


# ----------------------------------------------------------------------------------------------------------------
# Segmentation

def multi_threshold(image: npt.NDArray[np.uint8], radius: int = 0) -> npt.NDArray[np.uint8]:
    """Histogram centroid multi-thresholding (C++: ``korvane::MultiThreshold``).

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H, W)
        Grey levels; not changed.
    radius : int, optional
        The grouping radius m; 0 (the default) chooses it, trying 3, 6 and 9.

    Returns
    -------
    numpy.ndarray of uint8, shape (H, W)
        A new image in which every pixel takes the mode of its grey-level interval.

    Raises
    ------
    ValueError
        An image that is not 2-D or is empty, a radius below 0.
    TypeError
        An image that is not uint8.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.zeros((64, 64), dtype=np.uint8)
    >>> image[:, 32:] = 120
    >>> image += np.random.default_rng(0).integers(0, 8, image.shape, dtype=np.uint8)
    >>> len(np.unique(image)), np.unique(korvane.multi_threshold(image)).tolist()
    (16, [1, 123])
    """
    return _korvane.multi_threshold(image, radius)


def run_length_features(image: npt.NDArray[np.uint8], direction: int, max_length: int) -> npt.NDArray[np.float64]:
    """Run-length attributes of a whole image (C++: ``korvane::RunLengthFeatures``).

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H, W)
        Grey levels.
    direction : int
        Direction of the runs: 0, 45, 90 or 135.
    max_length : int
        M, the longest run counted (1 or more).

    Returns
    -------
    numpy.ndarray of float64, shape (5,)
        Short-run emphasis, long-run emphasis, grey-level non-uniformity, run-length non-uniformity, run
        percentage.

    Raises
    ------
    ValueError
        A direction other than 0, 45, 90 or 135, a max_length below 1, an image that is not 2-D or is empty.
    TypeError
        An image that is not uint8.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.array([[1, 1, 2, 2]] * 2, dtype=np.uint8)
    >>> korvane.run_length_features(image, 0, 4)
    array([0.25, 4.  , 2.  , 4.  , 0.5 ])
    """
    return _korvane.run_length_features(image, direction, max_length)


def autocorrelation_profile(
    image: npt.NDArray[np.uint8], row: int, column: int, size: int
) -> npt.NDArray[np.float64]:
    """Radial autocorrelation profile of a window (C++: ``korvane::AutocorrelationProfile``).

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H, W)
        Grey levels, read as signed 8-bit values (0 outside the image).
    row, column : int
        The window's top-left pixel.
    size : int
        The window's side.

    Returns
    -------
    numpy.ndarray of float64, shape (size + 2,)
        ``profile[0]`` = 1, ``profile[1:size + 1]`` the radial profile of the normalised autocorrelation,
        ``profile[size + 1]`` = 6 / ``profile[1]`` (3 when ``profile[1]`` is 0).

    Raises
    ------
    ValueError
        A size below 1, an image that is not 2-D or is empty.
    TypeError
        An image that is not uint8.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.full((4, 4), 5, dtype=np.uint8)
    >>> korvane.autocorrelation_profile(image, 0, 0, 4)
    array([1., 0., 0., 0., 0., 3.])
    """
    return _korvane.autocorrelation_profile(image, row, column, size)


class SeriesSegmentation(_Report):
    """Result of `segment_series` (C++: ``korvane::SeriesSegmentationReport``).

    Attributes
    ----------
    labels : numpy.ndarray of int32, shape (H, W)
        The class of every pixel, 1..K.
    class_map : numpy.ndarray of uint8, shape (H, W)
        The class map: class l at grey level (l - 1) x s, the last class at
        (K - 1) x (s - 1), s = 256 // (K - 1).
    """

    __slots__ = ("labels", "class_map")


@_renamed_keywords(b="image_variance_percent", c="feature_variance_percent")
def segment_series(
    images: Sequence[npt.NDArray[np.uint8]],
    classes: int,
    window: int,
    image_variance_percent: float,
    feature_variance_percent: float,
    *,
    mean: bool = False,
    deviation: bool = False,
    runs: bool = False,
    cooccurrence: bool = False,
    radial_profile: bool = False,
    grey_level: bool = False,
    multi_threshold: bool = False,
    multi_threshold_radius: int = 0,
    threads: int = 0,
) -> SeriesSegmentation:
    """Segmentation of a series of registered images into one class map (C++: ``korvane::SegmentImageSeries``).

    The images are reduced by a principal component analysis, window features are computed on the images kept and
    reduced in turn, and the pixels are classified into K classes.

    Parameters
    ----------
    images : sequence of numpy.ndarray of uint8, shape (H, W)
        1 to 74 images of one shape.
    classes : int
        K, 2..19.
    window : int
        Odd side w of the feature window, at most the images' sides.
    image_variance_percent : float
        Percentage (above 0) of the eigenvalue mass that the images kept must reach (formerly ``b``).
    feature_variance_percent : float
        Percentage (above 0) of the eigenvalue mass that the feature components kept must reach (formerly ``c``).
    mean, deviation, runs, cooccurrence, radial_profile, grey_level : bool, optional
        The features, at least one: window mean (1 value), standard deviation (1), the 5 run-length attributes, the
        14 co-occurrence attributes (needs w >= 3), the radial autocorrelation profile (w values), the centre
        pixel's grey level (1).
    multi_threshold : bool, optional
        First simplify every image with ``korvane.multi_threshold(image, multi_threshold_radius)``.
    multi_threshold_radius : int, optional
        The radius given to `multi_threshold`.
    threads : int, optional
        Worker threads of the window features; 0 (the default) takes the library's default. Every count gives the
        same classes.

    Returns
    -------
    SeriesSegmentation
        The class of every pixel and the class map.

    Raises
    ------
    ValueError
        Bad arguments, with the library's "Segmenter_Serie : ..." messages (classes, window or the image count
        equal to 0: "Segmenter_Serie : Données erronées !").
    TypeError
        `images` that is not a list or tuple of uint8 arrays.

    Notes
    -----
    No file is read or written. The former keyword names ``b`` and ``c`` are still accepted, with a
    DeprecationWarning.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.zeros((8, 8), dtype=np.uint8)
    >>> image[:, 4:] = 200
    >>> result = korvane.segment_series([image, 255 - image], 2, 3, 90.0, 90.0, mean=True)
    >>> result.labels[0]
    array([2, 2, 2, 2, 1, 1, 1, 1], dtype=int32)
    """
    if not isinstance(images, (list, tuple)):
        raise TypeError("images: a list of 2-D uint8 arrays is expected")
    images = list(images)
    class_map, labels = _korvane._segment_series(
        images,
        classes,
        window,
        image_variance_percent,
        feature_variance_percent,
        bool(mean),
        bool(deviation),
        bool(runs),
        bool(cooccurrence),
        bool(radial_profile),
        bool(grey_level),
        bool(multi_threshold),
        multi_threshold_radius,
        threads,
    )
    return SeriesSegmentation(labels=labels, class_map=class_map)


def relaxation(
    labels: npt.NDArray[np.integer], features: npt.ArrayLike, dims: npt.NDArray[np.integer], iterations: int
) -> npt.NDArray[np.int32]:
    """Probabilistic relaxation of a labelling (C++: ``korvane::RelaxLabels``).

    Parameters
    ----------
    labels : numpy.ndarray of integers, shape (H, W)
        Classes 1..K.
    features : array_like of real numbers, shape (H * W, Dmax)
        Row y * W + x: the feature vector of pixel (x, y); finite.
    dims : numpy.ndarray of integers, shape (K,)
        Class c is modelled on its first ``dims[c - 1]`` components (1..Dmax).
    iterations : int
        Sweeps, 1 or more.

    Returns
    -------
    numpy.ndarray of int32, shape (H, W)
        The refined labels.

    Raises
    ------
    ValueError
        Shapes that do not match, classes outside 1..K, non-finite features, dims outside 1..Dmax, iterations
        below 1.
    TypeError
        Arrays of the wrong kinds.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> labels = np.array([[1, 1, 2, 2]] * 4)
    >>> features = (np.where(labels == 1, 10.0, 50.0) + np.arange(16).reshape(4, 4) % 3).reshape(-1, 1)
    >>> korvane.relaxation(labels, features, np.array([1, 1]), 2)[0]
    array([1, 1, 2, 2], dtype=int32)
    """
    return _korvane.relaxation(labels, features, dims, iterations)


def separability(
    labels: npt.NDArray[np.integer],
    classes: int,
    descriptors: npt.ArrayLike,
    features: npt.ArrayLike,
    textured: npt.NDArray[np.integer],
) -> float:
    """Class separability criterion (C++: ``korvane::ClassSeparability``).

    Parameters
    ----------
    labels : numpy.ndarray of integers, shape (N,)
        Classes 1..K of N pixels.
    classes : int
        K.
    descriptors : array_like of real numbers, shape (K, dim)
        Row c - 1: the descriptor of class c (column 0 the mean grey level of a uniform class).
    features : array_like of real numbers, shape (N, dim)
        The pixels' feature vectors.
    textured : numpy.ndarray of integers, shape (N,)
        A class is textured when one of its pixels has 1.

    Returns
    -------
    float
        S / H, the separation over the heterogeneity weighted by class sizes (+inf when H is 0 and S > 0, 0 when
        both are 0).

    Raises
    ------
    ValueError
        Shapes that do not match, classes outside 1..K, non-finite values.
    TypeError
        Arrays of the wrong kinds.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> labels = np.array([1, 1, 2, 2])
    >>> features = np.array([[10.0], [14.0], [50.0], [52.0]])
    >>> descriptors = np.array([[12.0], [51.0]])
    >>> korvane.separability(labels, 2, descriptors, features, np.ones(4, dtype=int))
    0.20634920634920637
    """
    return _korvane.separability(labels, classes, descriptors, features, textured)


def neighbour_classification(
    items: npt.ArrayLike,
    item_classes: npt.NDArray[np.integer],
    queries: npt.ArrayLike,
    classes: int,
    k: int,
) -> npt.NDArray[np.int32]:
    """Adaptive nearest-neighbour classification (C++: ``korvane::ClassifyByNeighbours``).

    Parameters
    ----------
    items : array_like of real numbers, shape (n, dim)
        Training vectors.
    item_classes : numpy.ndarray of integers, shape (n,)
        Their classes, in 1..K.
    queries : array_like of real numbers, shape (Q, dim)
        The vectors to classify.
    classes : int
        K.
    k : int
        The number of class-mates that set each item's scale.

    Returns
    -------
    numpy.ndarray of int32, shape (Q,)
        The class 1..K of every query: the class with the lowest integer score distance x variability / scale^2
        + scale (the lowest class on ties).

    Raises
    ------
    ValueError
        Shapes that do not match, classes outside 1..K, k out of range, non-finite values.
    TypeError
        Arrays of the wrong kinds.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> items = np.array([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0], [50.0, 50.0], [51.0, 50.0], [50.0, 51.0]])
    >>> item_classes = np.array([1, 1, 1, 2, 2, 2])
    >>> korvane.neighbour_classification(items, item_classes, np.array([[0.5, 0.5], [49.0, 49.0]]), 2, 2)
    array([1, 2], dtype=int32)
    """
    return _korvane.neighbour_classification(items, item_classes, queries, classes, k)
