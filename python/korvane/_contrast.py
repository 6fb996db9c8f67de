"""The contrast criterion on numpy arrays: its value and its per-region report."""

from __future__ import annotations

import numpy as np
import numpy.typing as npt

from . import _korvane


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

# The table of uint64 labels: the same columns, the label in the labels' own type.
_UINT64_REGION_DTYPE = np.dtype([("label", np.uint64)] + [(n, REGION_DTYPE[n]) for n in REGION_DTYPE.names[1:]])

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
        ``label`` (the caller's label value: uint64 for uint64 labels, all 64 bits; int64 otherwise), ``pixels``
        (A_j), ``boundary`` (B_j, boundary pixels), ``max_grey`` (V_j, largest grey level), ``internal`` (CI_j),
        ``external`` (CE_j), ``score`` (C_j).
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
    dtype = REGION_DTYPE
    if labels.dtype.kind == "u" and labels.dtype.itemsize == 8:
        # uint64 labels keep their own type: labels of 2^63 and above have no int64 value.
        dtype = _UINT64_REGION_DTYPE
        columns = (np.asarray(columns[0]).view(np.uint64),) + tuple(columns[1:])
    regions = np.empty(len(columns[0]), dtype=dtype)
    for name, column in zip(dtype.names, columns):
        regions[name] = column
    return ContrastReport(value, regions, internal_map, external_map, padded)
