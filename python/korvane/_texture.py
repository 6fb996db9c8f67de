"""Texture: co-occurrence matrices and their attributes, the uniformity test and the global criterion."""

from __future__ import annotations

import numpy as np
import numpy.typing as npt

from . import _korvane
from ._common import _Report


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
    *,
    levels: npt.ArrayLike | None = None,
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
    levels : array_like of int, optional
        The levels that index the matrix, 1 to 256 grey levels (a level's index is its first position there, the
        last index for a level missing from it). By default the increasing distinct levels of `label_image`, found
        by a scan of the whole image on every call; ``np.unique(label_image)`` gives the same list once for many
        windows, and nothing outside the window is then read.

    Returns
    -------
    pair_count : int
        The number of pairs counted.
    attributes : numpy.ndarray of float64, shape (14,)
        The attributes of the normalised matrix, as `cooccurrence_attributes` gives them.

    Raises
    ------
    ValueError
        Images of different shapes or not 2-D, a window outside the image, `levels` empty, longer than 256 or
        outside 0..255.
    TypeError
        Images that are not uint8, an argument that is not an int, `levels` not a 1-D integer array.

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
    >>> same = korvane.window_cooccurrence(levels, np.zeros_like(levels), 0, 0, 0, 4, levels=np.unique(levels))
    >>> bool(np.array_equal(same[1], attributes))
    True
    """
    return _korvane.window_cooccurrence(
        label_image, class_image, class_number, x0, y0, size, angle, distance, levels=levels
    )


def cooccurrence_features(
    image: npt.NDArray[np.uint8],
    window: int,
    *,
    levels: int | None = None,
    angle: int | None = None,
    distance: int = 1,
    classes: npt.NDArray[np.integer] | None = None,
    threads: int = 0,
) -> npt.NDArray[np.float64]:
    """Texture feature maps: the co-occurrence attributes of every pixel's window (C++:
    ``korvane::CooccurrenceFeatureMap``).

    Parameters
    ----------
    image : numpy.ndarray of uint8, shape (H, W)
        Grey levels.
    window : int
        Side of every pixel's window, 1 up to the image's smaller side. The window of pixel (x, y) starts at
        (x - (window - 1) // 2, y - (window - 1) // 2), moved the least that puts it inside the image.
    levels : int, optional
        Quantisation: grey level g becomes g * levels // 256 of a levels x levels matrix (2 to 256). By default
        the image's own distinct levels index the matrix, in increasing order.
    angle : int, optional
        One direction of the pairs, 0, 45, 90 or 135 degrees; by default the pairs of the four directions are
        pooled in one matrix.
    distance : int, optional
        Offset between the two pixels of a pair, 1 or more.
    classes : numpy.ndarray of any integer type, shape (H, W), optional
        A class map: a pixel's matrix then counts only the pairs whose two pixels are of its own class.
    threads : int, optional
        Worker threads; 0 (the default) takes the library's default. Every count gives the same bits.

    Returns
    -------
    numpy.ndarray of float64, shape (H, W, 14)
        The attributes of each pixel's window matrix, in the order of `cooccurrence_attributes`; every pair is
        met from both ends, as in `window_cooccurrence`, which gives the same bits window by window.

    Raises
    ------
    ValueError
        An empty image, a window, levels, angle or distance out of range, classes of another shape.
    TypeError
        An image that is not uint8, classes not of integers.

    Notes
    -----
    Rows of windows run side by side on the library's threads. Besides the output, the working memory is
    8 bytes a pixel (the level and the class of every pixel).

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.tile(np.array([0, 0, 255, 255], dtype=np.uint8), (8, 2))
    >>> maps = korvane.cooccurrence_features(image, 4, angle=90)
    >>> maps.shape
    (8, 8, 14)
    >>> float(maps[0, 0, 13])  # vertical pairs only pair equal levels: the diagonal holds everything
    1.0
    >>> pairs, attributes = korvane.window_cooccurrence(image, np.zeros_like(image), 0, 0, 0, 4, angle=90)
    >>> bool(np.array_equal(maps[1, 1], attributes))
    True
    """
    return _korvane.cooccurrence_features(
        image, window, levels=levels, angle=angle, distance=distance, classes=classes, threads=threads
    )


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
        ("level", np.int64),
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
        One row per class by decreasing pixel count, equal counts the lower label first: ``level`` (the class's
        label in the class image), ``pixels`` (n_k),
        ``mean`` and ``variance`` of the image over the class, ``textured`` (True textured, False uniform),
        ``windows`` (analysis windows accepted), ``intra`` (H_k), ``disparity`` (D_k).
    """

    __slots__ = ("value", "inter", "intra", "classes")


def global_criterion(
    image: npt.NDArray[np.uint8],
    label_image: npt.NDArray[np.uint8],
    class_image: npt.NDArray[np.integer],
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
    class_image : numpy.ndarray of any integer type, shape (H, W)
        The classes of the segmentation, any number of them (int8 ... uint64; uint64 labels up to the int64
        range). They are ranked by decreasing pixel count, equal counts the lower label first; uint8 classes and
        any classes that rank the same give the same bits.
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
        `image` or `label_image` not uint8, `class_image` not of integers.
    MemoryError
        Tables too large to be held.

    Notes
    -----
    The arrays are not changed; nothing is printed. The working memory grows with the pixels, not with the number
    of classes.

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
