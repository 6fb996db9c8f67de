"""Regions: connected regions, the region-count criterion, overlap, label pairing, internal contrast, region means."""

from __future__ import annotations

import numpy as np
import numpy.typing as npt

from . import _korvane
from ._common import _Report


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
    image: npt.NDArray[np.uint8], segmentation: npt.NDArray[np.integer], *, threads: int = 0
) -> RegionQuality:
    """Region-count quality criterion of a segmentation (C++: ``korvane::RegionQuality``); lower is better.

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H0, W0)
        Original grey levels (read as 0 outside its size).
    segmentation : numpy.ndarray of any integer dtype, shape (H, W)
        Region marks (grey levels or labels of any integer type, any strides), split into connected regions as
        `label_regions` does: 8-adjacent pixels of one mark share a region. uint8 marks give the bits they always
        gave; wider labels need no renumbering to 256 marks first (`areas` are then the connected pieces' sizes).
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
        An image that is not uint8, a segmentation that is not of integers, threads that is not an int.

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
