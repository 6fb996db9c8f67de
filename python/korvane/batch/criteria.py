"""The criteria of a run and the global criterion's part of a case: its options, its columns, its class table.

A run computes the contrast criterion, the global criterion, or both (the default). The global criterion is
``korvane.global_criterion(original, label image, segmentation, window, homogeneity_mode=...)``: the segmentation
is its class image, passed as read, and the label image (the grey levels of its co-occurrence matrices) is the
original, or the original quantised to N grey levels, level floor(g * N / 256) for the grey level g (N = 256, the
default, leaves the original as it is).

A refusal of one criterion (a window larger than the image, tables too large) is recorded in that criterion's
columns with its message; the other criterion's value is kept.
"""

from dataclasses import dataclass
from typing import Dict, List, Optional, Tuple

import numpy as np

CRITERIA = ("contrast", "global", "both")
DEFAULT_CRITERIA = "both"
# The options of a run that decide its values: recorded in every row, so that a resume or verify never mixes runs.
OPTION_FIELDS = ("criteria",)
GLOBAL_OPTION_FIELDS = ("homogeneity_mode", "label_levels")
# The results columns of the global criterion, in output order.
GLOBAL_FIELDS = ("global_value", "global_inter", "global_intra", "global_classes", "global_textured",
                 "global_message")
# The message column of the contrast criterion's refusal, after its value and region count.
CONTRAST_MESSAGE = "contrast_message"
# The per-class table: one row per class of the segmentation, by decreasing pixel count: its label, its pixel
# count, the mean and variance of the original over it, 1 when textured (0 uniform), its accepted analysis windows,
# its intra-class term and its disparity to its neighbour classes.
CLASS_FIELDS = ("class_level", "pixels", "mean", "variance", "textured", "windows", "intra", "disparity")
FULL_LEVELS = 256


@dataclass(frozen=True)
class RunCriteria:
    """The criteria of a run and the options of the global criterion."""

    criteria: str = DEFAULT_CRITERIA
    homogeneity_mode: int = 0
    label_levels: int = FULL_LEVELS

    @property
    def contrast(self) -> bool:
        return self.criteria in ("contrast", "both")

    @property
    def global_(self) -> bool:
        return self.criteria in ("global", "both")

    def recorded(self) -> Dict[str, object]:
        """The option columns of every row of the run."""
        values: Dict[str, object] = {"criteria": self.criteria}
        if self.global_:
            values.update(homogeneity_mode=self.homogeneity_mode, label_levels=self.label_levels)
        return values

    @staticmethod
    def from_row(row: Dict[str, str]) -> "RunCriteria":
        """The criteria that a results row records; a row of a file without them was a run of the contrast alone.
        Raises ValueError for values that no run writes."""
        criteria = row.get("criteria", "contrast") or "contrast"
        if criteria not in CRITERIA:
            raise ValueError(f"criteria {criteria!r} is none of {', '.join(CRITERIA)}")
        return RunCriteria(criteria, int(row.get("homogeneity_mode") or 0),
                           int(row.get("label_levels") or FULL_LEVELS))


def option_columns(criteria: RunCriteria) -> List[str]:
    return list(OPTION_FIELDS) + (list(GLOBAL_OPTION_FIELDS) if criteria.global_ else [])


def quantised(image: np.ndarray, levels: int) -> np.ndarray:
    """The grey levels g of an 8-bit image mapped to floor(g * levels / 256), for levels 1..256; 256 returns the
    image itself."""
    if not 1 <= levels <= FULL_LEVELS:
        raise ValueError(f"label levels must be 1 to 256 (got {levels})")
    if levels == FULL_LEVELS:
        return image
    return ((image.astype(np.uint16) * levels) >> 8).astype(np.uint8)


def global_columns(image: np.ndarray, labels: np.ndarray, window: int, criteria: RunCriteria,
                   threads: int = 0) -> Tuple[Dict[str, object], List[Tuple]]:
    """The global criterion of one case: its results columns and its class table (empty when refused). A refusal
    of the library (ValueError, TypeError, MemoryError ...) becomes global_message; nothing is raised for it.

    A segmentation smaller than the original is scored against the original's top-left part, as the contrast
    criterion scores it."""
    import korvane

    columns: Dict[str, object] = {name: None for name in GLOBAL_FIELDS}
    try:
        original = image[:labels.shape[0], :labels.shape[1]] if labels.ndim == 2 else image
        report = korvane.global_criterion(original, quantised(original, criteria.label_levels), class_image(labels),
                                          window,
                                          homogeneity_mode=criteria.homogeneity_mode, threads=threads)
    except MemoryError:
        columns["global_message"] = "MemoryError: not enough memory for the global criterion's tables"
        return columns, []
    except Exception as error:  # the criterion refuses the case; the other criterion's value stays
        columns["global_message"] = refusal_text(error)
        return columns, []
    classes = report.classes
    columns.update(global_value=float(report.value), global_inter=float(report.inter),
                   global_intra=float(report.intra), global_classes=class_count(labels, len(classes)),
                   global_textured=int(np.count_nonzero(classes["textured"])), global_message="")
    return columns, [class_row(row) for row in classes]


def class_row(row) -> Tuple:
    """A row of the class table as the results files write it: textured as 1 (textured) or 0 (uniform)."""
    level, pixels, mean, variance, textured, windows, intra, disparity = row.item()
    return (level, pixels, mean, variance, int(textured), windows, intra, disparity)


def class_image(labels: np.ndarray) -> np.ndarray:
    """The segmentation as the global criterion takes it: 8-bit classes. Labels of a wider type that all lie in
    0..255 are the same classes; others are refused."""
    if labels.dtype == np.uint8 or labels.ndim != 2 or not np.issubdtype(labels.dtype, np.integer):
        return labels
    if labels.size and (labels.min() < 0 or labels.max() > 255):
        raise ValueError(f"labels {int(labels.min())} to {int(labels.max())}: the global criterion takes class labels "
                         "0 to 255")
    return labels.astype(np.uint8)


def class_count(labels: np.ndarray, reported: int) -> int:
    """The number of classes: the report's rows, or with fewer than two classes (no rows) the distinct labels."""
    return reported if reported else int(np.unique(labels).size)


def refusal_text(error: BaseException) -> str:
    """One line naming the kind of a refusal and its message."""
    message = " ".join(str(error).split()) or type(error).__name__
    return f"{type(error).__name__}: {message}"


def global_value(image: np.ndarray, labels: np.ndarray, window: int,
                 criteria: Optional[RunCriteria] = None) -> Optional[float]:
    """The global value of a segmentation as the batch computes it; None when the criterion refuses the case."""
    columns, _ = global_columns(image, labels, window, criteria or RunCriteria("global"))
    return columns["global_value"]
