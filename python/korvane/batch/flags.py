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
- region_quality: the library's region-count quality criterion (korvane.region_quality) of the same segmentation,
  lower is better, which grows with the number of regions;
- flags: "fragmented" when small_share is at least FRAGMENTED_SHARE; "single-pixel" when the regions of a single
  pixel (labels that name one pixel: no internal contrast, so each scores its external contrast, which grows
  without bound as its grey level nears 1) add at least SINGLE_PIXEL_PART to the contrast value (only when the run
  computes the contrast); "cropped" when the segmentation is smaller than its original (both criteria then look at
  the top-left part of the original only).

A case evaluated block by block (--tile) gets "cropped" alone: the other warnings need the whole segmentation in
memory, and their columns stay empty.
"""

from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

WARNING_FIELDS = ("small_share", "region_quality", "flags")
FRAGMENTED_SHARE = 0.25
SINGLE_PIXEL_PART = 0.01


def connected_pieces(labels: np.ndarray) -> Tuple[int, np.ndarray]:
    """The connected pieces of a label map: 8-adjacent pixels of one label share a piece. Returns the number of
    pieces and an int32 map of piece numbers 0..n-1."""
    from scipy.sparse import coo_matrix
    from scipy.sparse.csgraph import connected_components

    height, width = labels.shape
    index = np.arange(height * width, dtype=np.int64).reshape(height, width)
    sources, targets = [], []
    for a, b in _neighbour_slices():
        same = labels[a] == labels[b]
        sources.append(index[a][same])
        targets.append(index[b][same])
    rows = np.concatenate(sources) if sources else np.empty(0, np.int64)
    cols = np.concatenate(targets) if targets else np.empty(0, np.int64)
    graph = coo_matrix((np.ones(len(rows), dtype=np.int8), (rows, cols)), shape=(height * width,) * 2)
    count, pieces = connected_components(graph.tocsr(), directed=False)
    return int(count), pieces.reshape(height, width).astype(np.int32)


def _neighbour_slices():
    """Slice pairs (a, b) of the four 8-neighbour directions that cover every adjacent pixel pair once."""
    yield (slice(None), slice(0, -1)), (slice(None), slice(1, None))  # right
    yield (slice(0, -1), slice(None)), (slice(1, None), slice(None))  # down
    yield (slice(0, -1), slice(0, -1)), (slice(1, None), slice(1, None))  # down right
    yield (slice(0, -1), slice(1, None)), (slice(1, None), slice(0, -1))  # down left


def region_marks(labels: np.ndarray, pieces: Tuple[int, np.ndarray]) -> np.ndarray:
    """uint8 marks with the same connected regions as ``labels`` (what korvane.region_quality takes): the labels
    renumbered when there are at most 256, otherwise the pieces coloured so that touching pieces differ."""
    values, inverse = np.unique(labels.ravel(), return_inverse=True)
    if len(values) <= 256:
        return inverse.reshape(labels.shape).astype(np.uint8)
    count, piece_map = pieces
    neighbours: List[set] = [set() for _ in range(count)]
    for a, b in _neighbour_slices():
        differ = piece_map[a] != piece_map[b]
        pairs = np.unique(np.stack([piece_map[a][differ], piece_map[b][differ]], axis=1), axis=0)
        for p, q in pairs.tolist():
            neighbours[p].add(q)
            neighbours[q].add(p)
    colours = np.zeros(count, dtype=np.int32)
    for piece in range(count):
        taken = {int(colours[q]) for q in neighbours[piece] if q < piece}
        colour = next(c for c in range(count + 1) if c not in taken)
        if colour > 255:
            raise ValueError("more than 256 pieces touch one another: no 8-bit marks for the region criterion")
        colours[piece] = colour
    return colours.astype(np.uint8)[piece_map]


def warnings(image: np.ndarray, labels: np.ndarray, window: int, regions: Optional[np.ndarray]) -> Dict[str, object]:
    """small_share, region_quality and flags of one case (labels as the batch read them, regions: the table of
    korvane.contrast_report, None when the contrast was not computed: then no "single-pixel" flag)."""
    import korvane

    height, width = labels.shape
    pieces = connected_pieces(labels)
    sizes = np.bincount(pieces[1].ravel(), minlength=pieces[0])
    total = height * width
    small_share = float(sizes[sizes < window * window].sum()) / total
    single_part = 0.0
    if regions is not None:
        single_part = float(np.sum(regions["score"][regions["pixels"] == 1])) / total
    quality = korvane.region_quality(image, region_marks(labels, pieces)).value
    flags = []
    if small_share >= FRAGMENTED_SHARE:
        flags.append("fragmented")
    if single_part >= SINGLE_PIXEL_PART:
        flags.append("single-pixel")
    if cropped(image.shape, labels.shape):
        flags.append("cropped")
    return {"small_share": small_share, "region_quality": float(quality), "flags": " ".join(flags)}


def cropped(image_shape: Sequence[int], label_shape: Sequence[int]) -> bool:
    """True when the segmentation is smaller than its original (the criterion then looks at its top-left part)."""
    return label_shape[0] < image_shape[0] or label_shape[1] < image_shape[1]


def tiled_warnings(image_shape: Sequence[int], label_shape: Sequence[int]) -> Dict[str, object]:
    """The warnings of a case evaluated block by block: "cropped" alone, from the sizes. small_share and
    region_quality (and with them "fragmented" and "single-pixel") need the whole segmentation and its region
    table in memory: they stay empty."""
    return {"small_share": None, "region_quality": None,
            "flags": "cropped" if cropped(tuple(image_shape), tuple(label_shape)) else ""}
