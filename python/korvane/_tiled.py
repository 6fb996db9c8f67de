"""The contrast criterion of an image too large for memory, evaluated block by block.

Every pixel's window maxima depend only on the pixels within the window's reach, so each block is read with the
halo the window needs and gives its core's maxima exactly as the whole image would. The criterion's sums then run
over those maxima in their own order (each region's interior pixels column after column from the left, then its
boundary pixels), carried from one strip of columns to the next: the value equals korvane.contrast on the whole
image to the last bit, whatever the tile size. The labels are ranked first from a census of every block.
"""

from __future__ import annotations

import itertools
from collections import deque
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Protocol

import numpy as np

from . import _korvane


class ArrayLike(Protocol):
    """A 2-D array-like: numpy arrays and memmaps, zarr and Dask arrays, tifffile's zarr stores opened as arrays."""

    shape: tuple[int, ...]

    def __getitem__(self, key: Any) -> Any: ...


class Scheduler(Protocol):
    """Anything with submit(fn, *args) returning futures with result(): concurrent.futures executors, a
    dask.distributed Client."""

    def submit(self, fn: Any, *args: Any) -> Any: ...


def _read(array: ArrayLike, y0: int, y1: int, x0: int, x1: int) -> np.ndarray:
    block = np.asarray(array[y0:y1, x0:x1])
    if block.shape != (y1 - y0, x1 - x0):
        raise ValueError(f"reading rows {y0}:{y1}, columns {x0}:{x1} gave a block of shape {block.shape}")
    if block.dtype.kind in "biu":
        # An array sent between processes may carry a copy of its type object; the module wants numpy's own.
        block = block.view(np.dtype(block.dtype.str))
    return block


def _census_task(image: ArrayLike, labels: ArrayLike, y0: int, y1: int, x0: int, x1: int):
    return _korvane._census_block(_read(image, y0, y1, x0, x1), _read(labels, y0, y1, x0, x1))


def _whole_task(image: ArrayLike, labels: ArrayLike, height: int, width: int, window: int,
                threads: int) -> tuple[float, int]:
    grey, marks = _read(image, 0, height, 0, width), _read(labels, 0, height, 0, width)
    value = _korvane.contrast(grey, marks, window, threads=threads)
    return value, len(_korvane._census_block(grey, marks)[0])


def _maxima_task(image, labels, ranks, width, height, block, core, window):
    bx0, by0, bx1, by1 = block
    cx0, cy0, cw, ch = core
    return _korvane._block_maxima(
        _read(image, by0, by1, bx0, bx1),
        _read(labels, by0, by1, bx0, bx1),
        ranks,
        width,
        height,
        bx0,
        by0,
        cx0,
        cy0,
        cw,
        ch,
        window,
        1,
    )


def _halo(window: int) -> tuple[int, int]:
    r = (window - 1) // 2
    return max(r, 1), max(window - 1 - r, 1)


def _check_int(value: Any, name: str, low: int) -> int:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name}: an int is expected")
    if value < low:
        raise ValueError(f"{name}: {low} or more is expected")
    return int(value)


def _pool_size(threads: int) -> int:
    """The threads of the local pool for a requested count (0: the library's default), bounded as the library bounds
    its own: at most its limit of parts, and no more than the machine runs at once (more would only hold more blocks
    in memory)."""
    requested = threads or _korvane.default_threads()
    return max(1, min(requested, _korvane._thread_limit, _korvane.machine_threads()))


def contrast_tiled(
    image: ArrayLike,
    labels: ArrayLike,
    window: int,
    *,
    tile: int = 2048,
    scheduler: Scheduler | None = None,
    threads: int = 0,
) -> float:
    """The contrast criterion of an image read block by block, equal to `contrast` to the last bit (C++:
    ``korvane::Contrast`` for a single tile, the steps of ``korvane::EvaluateContrastTiled`` for more).

    Labels that fit in one tile are read once and evaluated whole by `contrast`, the criterion's one entry point.
    Larger ones are read block by block, each block three times: once for the census of the labels, once for the
    interior pixels' sums and once for the boundary pixels' sums (the sums of a region run over all its interior
    pixels first). At most one strip of `tile` columns of the full height is held at once (7 bytes a pixel), with the
    blocks in flight (two a thread of the local pool; a strip's worth on a `scheduler`).

    Parameters
    ----------
    image : array-like, 2-D, uint8
        Grey levels. Any object with a ``shape`` and 2-D slicing (``array[y0:y1, x0:x1]`` giving something
        ``numpy.asarray`` turns into an array): a numpy array or memmap, a zarr or Dask array,
        ``tifffile.imread(path, aszarr=True)`` opened with ``zarr.open``.
    labels : array-like, 2-D, integer
        Region labels, at most the image's size (the top-left part of the image is evaluated, as `contrast` does).
    window : int
        The window size w, 1 or more.
    tile : int, optional
        Side of the blocks read (plus the halo the window needs), 1 or more.
    scheduler : object with ``submit(fn, *args)``, optional
        Where the blocks are read and evaluated: a ``concurrent.futures`` executor or a ``dask.distributed.Client``
        (its workers must be able to read the arrays: on a cluster, pass arrays that pickle cheaply, such as zarr
        arrays). None runs them on a pool of `threads` threads.
    threads : int, optional
        Threads of the pool when `scheduler` is None; 0 (the default) takes ``default_threads()``. As everywhere in
        the library, a larger count than the machine runs at once (or than 64) runs as the machine allows.

    Returns
    -------
    float
        The criterion; every tile size, scheduler and thread count gives the same value.

    Raises
    ------
    ValueError
        A window below 1, an empty segmentation, labels larger than the image (the messages of `contrast`).
    TypeError
        Arrays that are not 2-D, or blocks that are not uint8 grey levels and integer labels.

    See Also
    --------
    contrast : the same value for arrays held in memory.

    Examples
    --------
    >>> import numpy as np
    >>> import korvane
    >>> image = np.array([[90, 100, 110, 190, 200, 210]] * 4, dtype=np.uint8)
    >>> labels = (image > 150).astype(np.uint8)
    >>> korvane.contrast_tiled(image, labels, 3, tile=2)
    0.6875
    >>> korvane.contrast_tiled(image, labels, 3, tile=2) == korvane.contrast(image, labels, 3)
    True
    """
    return value_and_regions(image, labels, window, tile, scheduler, threads)[0]


def value_and_regions(image: ArrayLike, labels: ArrayLike, window: int, tile: int, scheduler: Scheduler | None,
                      threads: int) -> tuple[float, int]:
    """`contrast_tiled`'s value and the number of regions (distinct labels) of the segmentation, counted in its
    census: what ``contrast_report`` gives as the value and the length of its region table."""
    window = _check_int(window, "window", 1)
    tile = _check_int(tile, "tile", 1)
    threads = _check_int(threads, "threads", 0)
    label_shape = tuple(getattr(labels, "shape", ()))
    image_shape = tuple(getattr(image, "shape", ()))
    if len(label_shape) != 2 or len(image_shape) != 2:
        raise TypeError("image and labels: 2-D array-likes (with a shape) are expected")
    height, width = (int(n) for n in label_shape)
    if height > image_shape[0] or width > image_shape[1]:
        raise ValueError(f"contrast_tiled: the segmentation ({width} x {height}) is larger than the image "
                         f"({image_shape[1]} x {image_shape[0]})")
    if height < 1 or width < 1:
        raise ValueError(f"contrast_tiled: the segmentation ({width} x {height}) has no pixel")
    if width <= tile and height <= tile:
        if scheduler is None:
            return _whole_task(image, labels, height, width, window, threads)
        return scheduler.submit(_whole_task, image, labels, height, width, window, threads).result()
    own = scheduler is None
    workers = _pool_size(threads)
    pool = ThreadPoolExecutor(workers) if own else scheduler
    try:
        # A local pool keeps two blocks a thread in flight; a scheduler elsewhere gets a strip's worth.
        return _evaluate(image, labels, window, tile, pool, width, height, 2 * workers if own else None)
    finally:
        if own:
            pool.shutdown(wait=True, cancel_futures=True)


class _Strip:
    """The per-pixel maps of one strip of columns, full height, column-major, filled block by block."""

    def __init__(self, columns: int, height: int) -> None:
        self.ranks = np.empty((columns, height), np.int32)
        self.maps = [np.empty((columns, height), np.uint8) for _ in range(3)]

    def put(self, y0: int, y1: int, block: tuple) -> None:
        self.ranks[:, y0:y1] = block[0]
        for target, values in zip(self.maps, block[1:]):
            target[:, y0:y1] = values


def _evaluate(image, labels, window, tile, pool, width, height, in_flight) -> tuple[float, int]:
    rows = [(y0, min(height, y0 + tile)) for y0 in range(0, height, tile)]
    strips = [(x0, min(width, x0 + tile)) for x0 in range(0, width, tile)]
    census = None
    futures = [pool.submit(_census_task, image, labels, y0, y1, x0, x1) for (x0, x1) in strips for (y0, y1) in rows]
    for future in futures:
        part = future.result()
        census = part if census is None else _korvane._merge_census(census, part)
    ranks = _korvane._rank_census(census)
    regions = len(ranks[0])
    shared = pool.scatter(ranks, broadcast=True) if hasattr(pool, "scatter") else ranks
    before, after = _halo(window)
    sums = _korvane._OrderedSums(ranks)

    # Every block of both passes in the order it is summed. A bounded queue of blocks runs ahead of the one being
    # copied into its strip, and each block's maps are let go once copied, so that memory holds one strip and the
    # blocks in flight (not a second strip).
    order = ((p, x0, x1, y0, y1) for p in (0, 1) for (x0, x1) in strips for (y0, y1) in rows)
    queue: deque = deque()

    def submit_next() -> None:
        for p, x0, x1, y0, y1 in itertools.islice(order, 1):
            block = (max(0, x0 - before), max(0, y0 - before), min(width, x1 + after), min(height, y1 + after))
            core = (x0, y0, x1 - x0, y1 - y0)
            queue.append((p, x0, x1, y0, y1, pool.submit(_maxima_task, image, labels, shared, width, height, block,
                                                         core, window)))

    for _ in range(in_flight or len(rows)):
        submit_next()
    strip = None
    while queue:
        p, x0, x1, y0, y1, future = queue.popleft()
        if y0 == 0:
            strip = _Strip(x1 - x0, height)
        strip.put(y0, y1, future.result())
        del future
        submit_next()
        if y1 == height:
            sums.add(p, strip.ranks, *strip.maps)
            strip = None
    return sums.value(width), regions
