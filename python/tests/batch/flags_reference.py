"""The batch's warnings as they were first computed, in numpy and scipy: connected pieces by a sparse graph, the
region criterion over 8-bit marks that keep the pieces. Slow (half a second on a map of 8,000 pieces), kept as the
reference that the library's computation (korvane.batch.flags.warnings) must match on every case."""

from typing import Dict, List, Tuple

import numpy as np

from korvane.batch.flags import FRAGMENTED_SHARE, SINGLE_PIXEL_PART


def connected_pieces(labels: np.ndarray) -> Tuple[int, np.ndarray]:
    """The number of 8-connected pieces of one label and an int32 map of piece numbers 0..n-1."""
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
    yield (slice(None), slice(0, -1)), (slice(None), slice(1, None))  # right
    yield (slice(0, -1), slice(None)), (slice(1, None), slice(None))  # down
    yield (slice(0, -1), slice(0, -1)), (slice(1, None), slice(1, None))  # down right
    yield (slice(0, -1), slice(1, None)), (slice(1, None), slice(0, -1))  # down left


def region_marks(labels: np.ndarray, pieces: Tuple[int, np.ndarray]) -> np.ndarray:
    """uint8 marks with the same connected regions as ``labels``: the labels renumbered when there are at most
    256, otherwise the pieces coloured so that touching pieces differ (ValueError past 256 colours)."""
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


def reference_warnings(image: np.ndarray, labels: np.ndarray, window: int, regions: np.ndarray) -> Dict[str, object]:
    import korvane

    height, width = labels.shape
    pieces = connected_pieces(labels)
    sizes = np.bincount(pieces[1].ravel(), minlength=pieces[0])
    total = height * width
    small_share = float(sizes[sizes < window * window].sum()) / total
    single = regions["pixels"] == 1
    single_part = float(np.sum(regions["score"][single])) / total
    quality = korvane.region_quality(image, region_marks(labels, pieces)).value
    flags = []
    if small_share >= FRAGMENTED_SHARE:
        flags.append("fragmented")
    if single_part >= SINGLE_PIXEL_PART:
        flags.append("single-pixel")
    if height < image.shape[0] or width < image.shape[1]:
        flags.append("cropped")
    return {"small_share": small_share, "region_quality": float(quality), "flags": " ".join(flags)}
