# Signatures of the korvane package for editors and type checkers.
from typing import Any, Optional, Sequence

import numpy as np
import numpy.typing as npt

__version__: str

REGION_DTYPE: np.dtype
GLOBAL_CLASS_DTYPE: np.dtype

class ContrastReport:
    value: float
    regions: np.ndarray  # structured, REGION_DTYPE
    internal_map: Optional[npt.NDArray[np.uint8]]
    external_map: Optional[npt.NDArray[np.uint8]]
    label_map: Optional[npt.NDArray[np.int32]]
    def __init__(
        self,
        value: float,
        regions: np.ndarray,
        internal_map: Optional[npt.NDArray[np.uint8]] = ...,
        external_map: Optional[npt.NDArray[np.uint8]] = ...,
        label_map: Optional[npt.NDArray[np.int32]] = ...,
    ) -> None: ...

class RegionQuality:
    value: float
    regions: int
    areas: npt.NDArray[np.int64]
    squared_errors: npt.NDArray[np.float64]
    terms: npt.NDArray[np.float64]

class GlobalCriterion:
    value: float
    inter: float
    intra: float
    classes: np.ndarray  # structured, GLOBAL_CLASS_DTYPE

class SeriesSegmentation:
    labels: npt.NDArray[np.int32]
    class_map: npt.NDArray[np.uint8]

def contrast(
    image: npt.NDArray[np.uint8], labels: npt.NDArray[np.integer], window: int, *, threads: int = ...
) -> float: ...
def contrast_report(
    image: npt.NDArray[np.uint8],
    labels: npt.NDArray[np.integer],
    window: int,
    *,
    maps: bool = ...,
    label_map: bool = ...,
    threads: int = ...,
) -> ContrastReport: ...
def label_regions(segmentation: npt.NDArray[np.uint8], *, threads: int = ...) -> npt.NDArray[np.int32]: ...
def region_quality(
    image: npt.NDArray[np.uint8], segmentation: npt.NDArray[np.integer], *, threads: int = ...
) -> RegionQuality: ...
def overlap(labels: npt.NDArray[np.uint8], other: npt.NDArray[np.uint8]) -> float: ...
def pair_labels(reference: npt.NDArray[np.integer], labels: npt.NDArray[np.integer]) -> npt.NDArray[np.int32]: ...
def internal_contrast(
    labels: npt.NDArray[np.uint8], image: npt.NDArray[np.uint8], label: int, window: int
) -> float: ...
def region_means(labels: npt.NDArray[np.uint8], image: npt.NDArray[np.uint8]) -> npt.NDArray[np.uint8]: ...
def cooccurrence_attributes(matrix: npt.ArrayLike) -> npt.NDArray[np.float64]: ...
def window_cooccurrence(
    label_image: npt.NDArray[np.uint8],
    class_image: npt.NDArray[np.uint8],
    class_number: int,
    x0: int,
    y0: int,
    size: int,
    angle: int = ...,
    distance: int = ...,
    *,
    levels: npt.ArrayLike | None = ...,
) -> tuple[int, npt.NDArray[np.float64]]: ...
def uniformity_test(image: npt.NDArray[np.uint8], class_image: npt.NDArray[np.uint8], class_number: int) -> bool: ...
def cooccurrence_features(
    image: npt.NDArray[np.uint8],
    window: int,
    *,
    levels: int | None = ...,
    angle: int | None = ...,
    distance: int = ...,
    classes: npt.NDArray[np.integer] | None = ...,
    threads: int = ...,
) -> npt.NDArray[np.float64]: ...
def global_criterion(
    image: npt.NDArray[np.uint8],
    label_image: npt.NDArray[np.uint8],
    class_image: npt.NDArray[np.integer],
    window: int,
    *,
    homogeneity_mode: int = ...,
    threads: int = ...,
) -> GlobalCriterion: ...
def multi_threshold(image: npt.NDArray[np.uint8], radius: int = ...) -> npt.NDArray[np.uint8]: ...
def run_length_features(image: npt.NDArray[np.uint8], direction: int, max_length: int) -> npt.NDArray[np.float64]: ...
def autocorrelation_profile(
    image: npt.NDArray[np.uint8], row: int, column: int, size: int
) -> npt.NDArray[np.float64]: ...
def segment_series(
    images: Sequence[npt.NDArray[np.uint8]],
    classes: int,
    window: int,
    image_variance_percent: float,
    feature_variance_percent: float,
    *,
    mean: bool = ...,
    deviation: bool = ...,
    runs: bool = ...,
    cooccurrence: bool = ...,
    radial_profile: bool = ...,
    grey_level: bool = ...,
    multi_threshold: bool = ...,
    multi_threshold_radius: int = ...,
    threads: int = ...,
) -> SeriesSegmentation: ...
def contrast_tiled(
    image: Any, labels: Any, window: int, *, tile: int = ..., scheduler: Any | None = ..., threads: int = ...
) -> float: ...
def set_threads(count: int) -> None: ...
def default_threads() -> int: ...
def machine_threads() -> int: ...
def relaxation(
    labels: npt.NDArray[np.integer], features: npt.ArrayLike, dims: npt.NDArray[np.integer], iterations: int
) -> npt.NDArray[np.int32]: ...
def separability(
    labels: npt.NDArray[np.integer],
    classes: int,
    descriptors: npt.ArrayLike,
    features: npt.ArrayLike,
    textured: npt.NDArray[np.integer],
) -> float: ...
def neighbour_classification(
    items: npt.ArrayLike,
    item_classes: npt.NDArray[np.integer],
    queries: npt.ArrayLike,
    classes: int,
    k: int,
) -> npt.NDArray[np.int32]: ...
