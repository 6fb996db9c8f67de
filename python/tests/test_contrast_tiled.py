"""korvane.contrast_tiled equals korvane.contrast to the last bit for every tiling, array-like and scheduler."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import korvane
from conftest import EXAMPLES, read_bmp_bytes


def scene(seed, height, width, levels, blocks):
    rng = np.random.default_rng(seed)
    grey = rng.integers(0, 256, (height, width), dtype=np.uint8)
    if blocks:
        ys, xs = np.mgrid[0:height, 0:width]
        labels = ((ys // 5) * 1000 + xs // 4) * 7919 % levels - levels // 2
    else:
        labels = rng.integers(0, levels, (height, width))
    return grey, labels.astype(np.int32)


SCENES = {
    "noise": scene(1, 37, 29, 4, False),
    "blocks": scene(2, 45, 61, 500, True),
    "column": scene(3, 40, 1, 3, False),
}


def bits(value):
    return np.float64(value).tobytes()


@pytest.mark.parametrize("name", sorted(SCENES))
@pytest.mark.parametrize("window", [1, 2, 3, 7, 15])
def test_every_tile_size_gives_the_in_memory_bits(name, window):
    grey, labels = SCENES[name]
    whole = bits(korvane.contrast(grey, labels, window))
    for tile in (2, 3, 7, 16, 1000):
        assert bits(korvane.contrast_tiled(grey, labels, window, tile=tile)) == whole, tile


def test_bundled_sample_with_schedulers_and_array_likes(tmp_path):
    grey = read_bmp_bytes(EXAMPLES / "camera.bmp")
    labels = read_bmp_bytes(EXAMPLES / "camera_otsu4.bmp")
    whole = bits(korvane.contrast(grey, labels, 7))
    memmap = np.lib.format.open_memmap(tmp_path / "labels.npy", mode="w+", dtype=np.int16, shape=labels.shape)
    memmap[:] = labels
    memmap.flush()
    with ThreadPoolExecutor(3) as pool:
        assert bits(korvane.contrast_tiled(grey, memmap, 7, tile=100, scheduler=pool)) == whole
    for threads in (1, 2, 7):
        assert bits(korvane.contrast_tiled(grey, labels, 7, tile=64, threads=threads)) == whole


def test_tiled_tiff_through_zarr_and_dask(tmp_path):
    tifffile = pytest.importorskip("tifffile")
    zarr = pytest.importorskip("zarr")
    da = pytest.importorskip("dask.array")
    grey = read_bmp_bytes(EXAMPLES / "camera.bmp")
    labels = read_bmp_bytes(EXAMPLES / "camera_otsu4.bmp")
    whole = bits(korvane.contrast(grey, labels, 5))
    tifffile.imwrite(tmp_path / "grey.tif", grey, tile=(32, 32))
    tifffile.imwrite(tmp_path / "labels.tif", labels.astype(np.uint16), tile=(32, 32))
    grey_store = zarr.open(tifffile.imread(tmp_path / "grey.tif", aszarr=True), mode="r")
    label_store = zarr.open(tifffile.imread(tmp_path / "labels.tif", aszarr=True), mode="r")
    assert bits(korvane.contrast_tiled(grey_store, label_store, 5, tile=96)) == whole
    dask_grey = da.from_array(grey, chunks=(50, 70))
    dask_labels = da.from_array(labels, chunks=(64, 64))
    assert bits(korvane.contrast_tiled(dask_grey, dask_labels, 5, tile=80)) == whole


def test_a_dask_cluster_runs_the_blocks():
    distributed = pytest.importorskip("distributed")
    grey, labels = SCENES["blocks"]
    whole = bits(korvane.contrast(grey, labels, 3))
    with distributed.Client(processes=False, n_workers=2, threads_per_worker=1, dashboard_address=None) as client:
        assert bits(korvane.contrast_tiled(grey, labels, 3, tile=16, scheduler=client)) == whole


class CountingPool(ThreadPoolExecutor):
    """A thread pool that records the most window-maxima blocks submitted and not yet taken: the blocks whose maps
    are held at once besides the strip being filled."""

    most = 0

    def __init__(self, workers):
        super().__init__(workers)
        self.waiting = 0

    def submit(self, fn, *args):
        future = super().submit(fn, *args)
        if fn.__name__ != "_maxima_task":
            return future
        self.waiting += 1
        CountingPool.most = max(CountingPool.most, self.waiting)
        taken = future.result

        def result(*a, **k):
            if not hasattr(future, "taken"):
                future.taken = True
                self.waiting -= 1
            return taken(*a, **k)

        future.result = result
        return future


@pytest.mark.parametrize("threads, tile", [(1, 4), (2, 3), (3, 5)])
def test_blocks_in_flight_stay_bounded(monkeypatch, threads, tile):
    # The 45 rows make 9 to 15 blocks a strip: holding the next strip's blocks while one strip is summed (the
    # memory of two strips on a tall image) shows as more than two blocks a thread.
    monkeypatch.setattr(korvane._tiled, "ThreadPoolExecutor", CountingPool)
    monkeypatch.setattr(CountingPool, "most", 0)
    grey, labels = SCENES["blocks"]
    whole = bits(korvane.contrast(grey, labels, 3))
    assert bits(korvane.contrast_tiled(grey, labels, 3, tile=tile, threads=threads)) == whole
    assert 0 < CountingPool.most <= 2 * threads


@pytest.mark.parametrize("threads", [0, 65, 100_000, 10**9, 10**30])
def test_a_large_thread_count_runs_as_the_machine_allows(monkeypatch, threads):
    # threads=10**9 queued blocks in a loop of 2 * 10**9 turns (about 19 minutes on a 300 x 400 image), and 100000
    # held three times the memory of 2.
    class BoundedPool(CountingPool):
        def __init__(self, workers):
            assert workers <= min(korvane.machine_threads(), 64), workers
            super().__init__(workers)

    monkeypatch.setattr(korvane._tiled, "ThreadPoolExecutor", BoundedPool)
    monkeypatch.setattr(CountingPool, "most", 0)
    grey, labels = SCENES["blocks"]
    whole = bits(korvane.contrast(grey, labels, 3))
    assert bits(korvane.contrast_tiled(grey, labels, 3, tile=4, threads=threads)) == whole
    assert 0 < CountingPool.most <= 2 * min(korvane.machine_threads(), 64)


@pytest.mark.parametrize(
    "args, kwargs, error",
    [
        ((np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.int32), 0), {}, ValueError),
        ((np.zeros((4, 4), np.uint8), np.zeros((5, 4), np.int32), 3), {}, ValueError),
        ((np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.int32), 3), {"tile": 0}, ValueError),
        ((np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.int32), 3), {"threads": -1}, ValueError),
        ((np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.int32), 3.0), {}, TypeError),
        ((np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.float64), 3), {}, TypeError),
        ((np.zeros((4, 4), np.float32), np.zeros((4, 4), np.int32), 3), {}, TypeError),
        ((np.zeros(4, np.uint8), np.zeros(4, np.int32), 3), {}, TypeError),
        ((np.zeros((4, 4), np.uint8), np.zeros((0, 4), np.int32), 3), {}, ValueError),
    ],
)
def test_refusals(args, kwargs, error):
    with pytest.raises(error):
        korvane.contrast_tiled(*args, **kwargs)
