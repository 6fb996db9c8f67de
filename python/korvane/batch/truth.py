"""A reference segmentation beside the score: scikit-image's supervised scores and each region's overlap with it.

The scores are scikit-image's own functions, called as they stand (``skimage.metrics.adapted_rand_error`` and
``skimage.metrics.variation_of_information``), with the truth first. Every label of the truth counts, 0
included (scikit-image's adapted Rand error would otherwise leave the truth's label 0 out as "unlabelled").

Truths come from a manifest's ``truth`` column or from a truth folder: the truth of the original ``NAME.ext`` is
the file ``NAME.ext`` or ``NAME_ANYTHING.ext`` there (any extension), the pairing rule of the segmentations.
"""

import os
from dataclasses import replace
from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

from .cases import Case, CaseError, image_files

# The columns of the results file when the run has truths, in output order.
TRUTH_FIELDS = ("are", "are_precision", "are_recall", "vi_split", "vi_merge")
# The columns that a truth adds to the region table.
REGION_TRUTH_FIELDS = ("truth_label", "truth_share")


def truth_scores(truth: np.ndarray, labels: np.ndarray) -> Dict[str, float]:
    """scikit-image's scores of ``labels`` against ``truth`` (arrays of one shape).

    are, are_precision, are_recall: adapted_rand_error(truth, labels), lower error is better; vi_split,
    vi_merge: variation_of_information(truth, labels), the conditional entropies H(labels | truth) (extra
    splits) and H(truth | labels) (merges), in bits, lower is better.
    """
    from skimage.metrics import adapted_rand_error, variation_of_information

    if truth.shape != labels.shape:
        raise ValueError(f"the truth is {truth.shape[1]} x {truth.shape[0]} pixels, the segmentation "
                         f"{labels.shape[1]} x {labels.shape[0]}: they must have one size")
    truth_ids, labels_ids = _dense(truth), _dense(labels)
    with np.errstate(invalid="ignore", divide="ignore"):
        error, precision, recall = adapted_rand_error(truth_ids, labels_ids, ignore_labels=())
        split, merge = variation_of_information(truth_ids, labels_ids, ignore_labels=())
    return {"are": float(error), "are_precision": float(precision), "are_recall": float(recall),
            "vi_split": float(split), "vi_merge": float(merge)}


def region_overlaps(truth: np.ndarray, labels: np.ndarray,
                    region_labels: Sequence[int]) -> List[Tuple[Optional[int], Optional[float]]]:
    """For each region (by its label in ``labels``): the truth label that covers most of it (the lower label on
    a tie) and the share of the region's pixels that it covers."""
    seg_values, seg_ids = np.unique(labels.ravel(), return_inverse=True)
    truth_values, truth_ids = np.unique(truth.ravel(), return_inverse=True)
    pairs = seg_ids.astype(np.int64) * len(truth_values) + truth_ids
    pair_values, counts = np.unique(pairs, return_counts=True)
    seg_of_pair, truth_of_pair = np.divmod(pair_values, len(truth_values))
    # By region, then largest count, then lower truth label: the first pair of each region is its best match.
    order = np.lexsort((truth_of_pair, -counts, seg_of_pair))
    regions_in_order = seg_of_pair[order]
    _, first = np.unique(regions_in_order, return_index=True)
    best_truth = truth_of_pair[order][first]
    best_count = counts[order][first]
    sizes = np.bincount(seg_ids, minlength=len(seg_values))
    index_of = {value: index for index, value in enumerate(seg_values.tolist())}
    result = []
    for label in region_labels:
        index = index_of.get(int(label))
        if index is None:
            result.append((None, None))
            continue
        result.append((int(truth_values[best_truth[index]]), int(best_count[index]) / int(sizes[index])))
    return result


def _dense(labels: np.ndarray) -> np.ndarray:
    """The labels renumbered 0..K-1 (same partition): scikit-image's contingency table takes non-negative ints
    and sizes itself by the largest label."""
    _, inverse = np.unique(labels.ravel(), return_inverse=True)
    return inverse.reshape(labels.shape).astype(np.int64)


def attach_folder_truths(cases: List[Case], truths: str, segmentations: str) -> List[Case]:
    """Gives each case from folders its truth from the truth folder (a ``truth`` column after ``algorithm``).

    A case whose original has no truth there, or several, keeps an empty truth or fails with the reason."""
    if os.path.realpath(truths) == os.path.realpath(segmentations):
        raise CaseError("the truth folder must not be the segmentation folder: its files would pair as both")
    names = image_files(truths)
    result = []
    for case in cases:
        stem = os.path.splitext(os.path.basename(case.original))[0] if case.original else ""
        found = [n for n in names if stem and (os.path.splitext(n)[0] == stem or n.startswith(stem + "_"))]
        # A longer original name takes its own truths: coins_big_truth.png is not a truth of coins.png.
        found = [n for n in found if not _belongs_to_longer(n, stem, cases)]
        problem = case.problem
        truth = os.path.join(truths, found[0]) if len(found) == 1 else ""
        if len(found) > 1 and not problem:
            problem = f"several truths in {truths} for {case.original}: {', '.join(found)}"
        extra = case.extra + (("truth", truth),)
        result.append(replace(case, extra=extra, truth_path=os.path.abspath(truth) if truth else "",
                              problem=problem))
    return result


def _belongs_to_longer(name: str, stem: str, cases: List[Case]) -> bool:
    truth_stem = os.path.splitext(name)[0]
    for case in cases:
        other = os.path.splitext(os.path.basename(case.original))[0] if case.original else ""
        if len(other) > len(stem) and (truth_stem == other or truth_stem.startswith(other + "_")):
            return True
    return False
