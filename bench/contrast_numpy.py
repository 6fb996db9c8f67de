"""The contrast criterion in vectorised numpy, written as a numpy user who wants it fast would: the peer that
bench/contrast_vs_numpy.py times the library against.

One pass over the window offsets, not one per region. A pixel p's internal contrast is the largest |g(q) - g(p)|
over the pixels q of its window in its own region, its external contrast the largest over the pixels of other
regions. Both are symmetric in p and q, so each pair of offsets +o and -o is visited once: the differences of the
pair are computed on two shifted views of the image (bytes throughout), split into the same-region and the
other-region part by the label comparison, and folded into the running maxima of both ends. The image is swept
in strips of rows small enough to stay in the processor's cache between offsets. The 3 x 3 offsets mark the
boundary pixels on the way. The per-region sums are np.bincount.

The sums run in numpy's order (integer sums divided by V - 1 once, instead of the library's left-to-right sum
of the divided terms), so the value agrees with the library's to about 1e-12, not to the last bit.

    value = contrast_numpy(grey, labels, w)      # 2-D arrays, labels at most the grey image's size
"""
import numpy as np

# Rows per strip: the strip's bytes (about ten arrays of strip x width) stay in a 1-2 MiB cache at 2048 columns.
STRIP_BYTES = 1 << 17


def dense_labels(labels):
    """Labels as small non-negative integers (bytes when they fit) and their count; the criterion does not depend
    on how regions are numbered."""
    if labels.dtype == np.uint8:
        return labels, 256
    _, inverse = np.unique(labels, return_inverse=True)
    count = int(inverse.max()) + 1
    dtype = np.uint8 if count <= 256 else np.uint16 if count <= 65536 else np.int32
    return inverse.reshape(labels.shape).astype(dtype), count


def half_offsets(w):
    """The offsets (dy, dx) > (0, 0) in row-major order, one of each pair +o, -o, that the window or the 3 x 3
    neighbourhood (which tells interior from boundary pixels) reaches, with whether o and -o are window offsets.
    The window reaches (w - 1) // 2 cells up and left, the rest down and right: for odd w it holds -o exactly when
    it holds o; for even w some offsets are in it one way only."""
    low, high = -((w - 1) // 2), w - 1 - (w - 1) // 2
    reach = max(-low, high, 1)
    pairs = []
    for dy in range(0, reach + 1):
        for dx in range(-reach, reach + 1):
            if (dy, dx) <= (0, 0):
                continue
            forward = low <= dy <= high and low <= dx <= high
            backward = low <= -dy <= high and low <= -dx <= high
            if forward or backward or max(dy, abs(dx)) == 1:
                pairs.append((dy, dx, forward, backward))
    return pairs


def fold(target, values, rows, cols):
    np.maximum(target[rows, cols], values, out=target[rows, cols])


def window_maxima(grey, labels, w):
    """Internal and external contrast of every pixel (bytes), and the boundary mask."""
    H, W = labels.shape
    internal = np.zeros((H, W), np.uint8)
    external = np.zeros((H, W), np.uint8)
    boundary = np.zeros((H, W), bool)
    boundary[0, :] = boundary[-1, :] = boundary[:, 0] = boundary[:, -1] = True
    strip = max(1, STRIP_BYTES // max(W, 1))
    offsets = half_offsets(w)
    for y0 in range(0, H, strip):
        for dy, dx, forward, backward in offsets:
            # Pairs (p, q = p + o) with p in rows y0 .. y1 - 1 and both ends in the image.
            y1 = min(y0 + strip, H - dy)
            if y1 <= y0 or abs(dx) >= W:
                continue
            p_rows, q_rows = slice(y0, y1), slice(y0 + dy, y1 + dy)
            p_cols, q_cols = slice(max(0, -dx), W - max(0, dx)), slice(max(0, dx), W - max(0, -dx))
            a, b = grey[p_rows, p_cols], grey[q_rows, q_cols]
            difference = np.maximum(a, b)
            difference -= np.minimum(a, b)
            same = labels[p_rows, p_cols] == labels[q_rows, q_cols]
            own = difference * same.view(np.uint8)
            difference -= own  # what is left is the contrast towards another region
            # q is in p's window when o is a window offset (forward); p in q's when -o is (backward).
            for end, rows, cols in ((forward, p_rows, p_cols), (backward, q_rows, q_cols)):
                if end:
                    fold(internal, own, rows, cols)
                    fold(external, difference, rows, cols)
            if max(abs(dy), abs(dx)) == 1:
                np.logical_not(same, out=same)
                boundary[p_rows, p_cols] |= same
                boundary[q_rows, q_cols] |= same
    return internal, external, boundary


# Above this many regions the per-region histograms (256 counts each) would outweigh the image: plain weighted
# sums and a sort for the maxima instead.
HISTOGRAM_REGIONS = 4096


def histograms(keys, values, count):
    """Per region, how many of its pixels hold each byte value: one np.bincount over label * 256 + value."""
    return np.bincount((keys | values).ravel(), minlength=count * 256).reshape(count, 256)


def region_figures(grey, labels, count, internal, external, boundary):
    """Per region: pixel count, largest grey level, sum of internal contrasts, boundary pixel count, sum of the
    boundary pixels' external contrasts (all exact integers)."""
    if count <= HISTOGRAM_REGIONS:
        keys = labels.astype(np.uint16 if count <= 256 else np.int32) << 8
        levels = np.arange(256)
        grey_counts = histograms(keys, grey, count)
        top = 255 - np.argmax(grey_counts[:, ::-1] > 0, axis=1)
        edge_counts = histograms(keys[boundary], external[boundary], count)
        return (grey_counts.sum(axis=1), top, histograms(keys, internal, count) @ levels, edge_counts.sum(axis=1),
                edge_counts @ levels)
    flat = labels.ravel()
    order = np.argsort(flat, kind="stable")
    ordered = flat[order]
    starts = np.flatnonzero(np.r_[True, ordered[1:] != ordered[:-1]])
    top = np.zeros(count, np.int64)
    top[ordered[starts]] = np.maximum.reduceat(grey.ravel()[order], starts)
    on_edge = flat[boundary.ravel()]
    return (np.bincount(flat, minlength=count), top, np.bincount(flat, weights=internal.ravel(), minlength=count),
            np.bincount(on_edge, minlength=count), np.bincount(on_edge, weights=external[boundary], minlength=count))


def contrast_numpy(grey, labels, w):
    labels = np.asarray(labels)
    H, W = labels.shape
    grey = np.ascontiguousarray(np.asarray(grey)[:H, :W], dtype=np.uint8)
    labels, count = dense_labels(labels)
    labels = np.ascontiguousarray(labels)
    internal, external, boundary = window_maxima(grey, labels, w)
    size, top, inside, edge, outside = region_figures(grey, labels, count, internal, external, boundary)
    scale = top.astype(np.float64) - 1
    live = scale > 0  # a region whose largest grey level is 0 or 1 adds nothing to either sum
    inside = np.where(live, inside / np.where(live, scale, 1), 0.0)
    outside = np.where(live, outside / np.where(live, scale, 1), 0.0)
    present = size > 0
    ci = inside[present] / size[present]
    ce = np.where(edge[present] > 0, outside[present] / np.maximum(edge[present], 1), 1.0)
    score = np.where((ci > 0) & (ci < ce), 1 - ci / np.where(ce > 0, ce, 1), np.where(ci == 0, ce, 0.0))
    return float(np.sum(size[present] * score) / (float(W) * float(H)))
