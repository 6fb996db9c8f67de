"""The contrast criterion written with numpy and scipy the way a Python user would: one pass of
scipy.ndimage maximum/minimum filters per region for the window extremes, numpy masks for the interior pixels,
and sums in the criterion's order (np.cumsum adds left to right, so the value is the same to the last bit).

Used by bench/contrast_vs_numpy.py as the peer of the library; importable on its own:
    value = contrast_numpy(grey, labels, w)      # 2-D arrays of the same shape, rows first
"""
import numpy as np
from scipy import ndimage


def window_extremes(values, w, cval, maximum):
    # The window reaches (w - 1) // 2 cells left and above, the rest right and below; cells outside the image
    # hold the neutral value.
    origin = (w - 1) // 2 - w // 2
    f = ndimage.maximum_filter if maximum else ndimage.minimum_filter
    return f(values, size=w, mode="constant", cval=cval, origin=origin)


def contrast_numpy(grey, labels, w):
    grey = np.asarray(grey, dtype=np.int16)
    labels = np.asarray(labels)
    H, W = labels.shape
    # Labels by decreasing pixel count, ties to the lower value.
    values, inverse, counts = np.unique(labels, return_inverse=True, return_counts=True)
    order = np.argsort(-counts, kind="stable")
    rank = np.empty_like(order)
    rank[order] = np.arange(order.size)
    lab = rank[inverse.reshape(labels.shape)]
    K = order.size

    internal = np.zeros((H, W), dtype=np.int16)
    external = np.zeros((H, W), dtype=np.int16)
    for j in range(K):
        mask = lab == j
        own_max = window_extremes(np.where(mask, grey, 0), w, 0, True)
        own_min = window_extremes(np.where(mask, grey, 255), w, 255, False)
        other_max = window_extremes(np.where(mask, 0, grey), w, 0, True)
        other_min = window_extremes(np.where(mask, 255, grey), w, 255, False)
        internal[mask] = np.maximum(own_max - grey, grey - own_min)[mask]
        external[mask] = np.maximum(np.maximum(other_max - grey, grey - other_min), 0)[mask]

    # Interior pixels: off the frame, with the 3 x 3 neighbourhood in the pixel's region.
    interior = np.zeros((H, W), dtype=bool)
    if H >= 3 and W >= 3:
        centre = lab[1:-1, 1:-1]
        same = np.ones_like(centre, dtype=bool)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                same &= lab[1 + dy:H - 1 + dy, 1 + dx:W - 1 + dx] == centre
        interior[1:-1, 1:-1] = same

    # Column-major order (x outer, y inner), pixels grouped by region.
    labT, inT, exT, intT, greyT = (a.T.ravel() for a in (lab, internal, external, interior, grey))
    by_region = np.argsort(labT, kind="stable")
    bounds = np.concatenate(([0], np.cumsum(np.bincount(labT, minlength=K))))
    weighted = np.zeros(K)
    for j in range(K):
        pos = by_region[bounds[j]:bounds[j + 1]]
        inner = intT[pos]
        size, boundary = pos.size, int((~inner).sum())
        v = int(greyT[pos].max())
        s_in = s_out = 0.0
        if v > 1:
            d = float(v - 1)
            terms = np.concatenate((inT[pos][inner], inT[pos][~inner])) / d
            s_in = np.cumsum(terms)[-1]
            if boundary:
                s_out = np.cumsum(exT[pos][~inner] / d)[-1]
        ci = s_in / size
        ce = s_out / boundary if boundary > 0 else 1.0
        if 0 < ci < ce:
            weighted[j] = size * (1 - ci / ce)
        elif ci == 0:
            weighted[j] = size * ce
    return float(np.cumsum(weighted)[-1] / (float(W) * float(H)))
