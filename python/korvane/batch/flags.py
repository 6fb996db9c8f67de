"""Warnings beside the values: facts about a segmentation that tell when a criterion may over-rate it.

The contrast criterion looks at each pixel's window: a pixel whose window holds no other pixel of its region has
no internal contrast, and a region whose pixels all do scores its external contrast alone, which is near 1 at
every strong edge. A map cut into pieces smaller than the window (a random label per pixel, salt noise,
superpixels far smaller than the objects) therefore scores high whatever it shows. The global criterion does not
reward such maps (a random label per pixel scores near 0 with it), but a fragmented map is still one to look at
before trusting either value. The
warnings are facts about the segmentation, computed whatever the criteria of the run, and the report shows them
beside both criteria's rankings. Per case:

- small_share: the share of the pixels that lie in connected pieces (8-adjacent pixels of one label) of fewer
  pixels than the window has cells (w x w);
- region_quality: the library's region-count quality criterion (korvane.region_quality) of the same segmentation
  (its regions: the connected pieces), lower is better, which grows with the number of regions;
- flags: "fragmented" when small_share is at least FRAGMENTED_SHARE; "single-pixel" when the regions of a single
  pixel (labels that name one pixel: no internal contrast, so each scores its external contrast, which grows
  without bound as its grey level nears 1) add at least SINGLE_PIXEL_PART to the contrast value (only when the run
  computes the contrast); "cropped" when the segmentation is smaller than its original (both criteria then look at
  the top-left part of the original only).

A case evaluated block by block (--tile) gets "cropped" alone: the other warnings need the whole segmentation in
memory, and their columns stay empty.
"""

from typing import Dict, Optional, Sequence

import numpy as np

WARNING_FIELDS = ("small_share", "region_quality", "flags")
FRAGMENTED_SHARE = 0.25
SINGLE_PIXEL_PART = 0.01


def warnings(image: np.ndarray, labels: np.ndarray, window: int, regions: Optional[np.ndarray],
             threads: int = 0) -> Dict[str, object]:
    """small_share, region_quality and flags of one case (labels as the batch read them, regions: the table of
    korvane.contrast_report, None when the contrast was not computed: then no "single-pixel" flag).

    One library call gives both the connected pieces and the region criterion: korvane.region_quality splits the
    labels, of any integer type, into their connected pieces on `threads` threads (0: the library's default), and
    its areas are the pieces' pixel counts."""
    import korvane

    height, width = labels.shape
    quality = korvane.region_quality(image, labels, threads=threads)
    sizes = quality.areas
    total = height * width
    small_share = float(sizes[sizes < window * window].sum()) / total
    single_part = 0.0
    if regions is not None:
        single_part = float(np.sum(regions["score"][regions["pixels"] == 1])) / total
    flags = []
    if small_share >= FRAGMENTED_SHARE:
        flags.append("fragmented")
    if single_part >= SINGLE_PIXEL_PART:
        flags.append("single-pixel")
    if cropped(image.shape, labels.shape):
        flags.append("cropped")
    return {"small_share": small_share, "region_quality": float(quality.value), "flags": " ".join(flags)}


def cropped(image_shape: Sequence[int], label_shape: Sequence[int]) -> bool:
    """True when the segmentation is smaller than its original (the criterion then looks at its top-left part)."""
    return label_shape[0] < image_shape[0] or label_shape[1] < image_shape[1]


def tiled_warnings(image_shape: Sequence[int], label_shape: Sequence[int]) -> Dict[str, object]:
    """The warnings of a case evaluated block by block: "cropped" alone, from the sizes. small_share and
    region_quality (and with them "fragmented" and "single-pixel") need the whole segmentation and its region
    table in memory: they stay empty."""
    return {"small_share": None, "region_quality": None,
            "flags": "cropped" if cropped(tuple(image_shape), tuple(label_shape)) else ""}
