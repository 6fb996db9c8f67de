"""Segmentation: multi-thresholding, texture features, image series, relaxation, separability, neighbours."""

from __future__ import annotations

from typing import Sequence

import numpy as np
import numpy.typing as npt

from . import _korvane
from ._common import _Report, _renamed_keywords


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
