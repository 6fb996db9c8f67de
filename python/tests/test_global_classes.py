"""The global criterion on class maps of every integer type and of any number of classes."""

import numpy as np
import pytest
from conftest import EXAMPLES, read_bmp_bytes

import korvane

INTEGER_TYPES = [np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64]


def mosaic_corner(top=64, side=96):
    image = read_bmp_bytes(EXAMPLES / "mosaic.bmp")[top : top + side, top : top + side].copy()
    truth = read_bmp_bytes(EXAMPLES / "mosaic_truth.bmp")[top : top + side, top : top + side].copy()
    return image, truth


def same_bits(a, b):
    """Two reports equal to the last bit, but for the labels of their classes."""
    assert a.value.hex() == b.value.hex()
    assert a.inter.hex() == b.inter.hex() and a.intra.hex() == b.intra.hex()
    for name in a.classes.dtype.names:
        if name != "level":
            assert a.classes[name].tobytes() == b.classes[name].tobytes(), name


def order_preserving(classes, dtype):
    """The classes relabelled in `dtype` by an increasing map that spreads them over the type's range."""
    values, inverse = np.unique(classes, return_inverse=True)
    info = np.iinfo(dtype)
    step = max(1, min((int(info.max) - int(info.min)) // (len(values) + 1), 2**40))
    labels = np.array([int(info.min) + step * (i + 1) for i in range(len(values))], dtype=object)
    if dtype == np.uint64:
        labels = np.minimum(labels, 2**63 - 1)
    return np.array(labels[inverse.reshape(classes.shape)].tolist(), dtype=dtype), labels


def voronoi_classes(side, count, seed):
    rng = np.random.default_rng(seed)
    centres = rng.integers(0, side, size=(count, 2))
    y, x = np.mgrid[0:side, 0:side]
    distance = (y[..., None] - centres[:, 0]) ** 2 + (x[..., None] - centres[:, 1]) ** 2
    return np.argmin(distance, axis=2)


def frequency_order(classes):
    """The labels by decreasing pixel count, equal counts the lower label first."""
    values, counts = np.unique(classes, return_counts=True)
    order = np.lexsort((values, -counts))
    return values[order], counts[order]


def accepted_windows(classes, label, a):
    """Windows of the class analysis, counted straight from the definition (outside pixels are class 0)."""
    H, W = classes.shape
    ys, xs = np.nonzero(classes == label)
    min_y, max_y, min_x, max_x = ys.min(), max(ys.max(), a), xs.min(), max(xs.max(), a)
    last_p, last_r = int(np.floor(max_y - a / 2)), int(np.floor(max_x - a / 2))
    if min_y > max_y - a / 2 or min_x > max_x - a / 2:
        return 0
    padded = np.zeros((last_p + a + 1, last_r + a + 1), bool)
    inside = (classes == label)[: padded.shape[0], : padded.shape[1]]
    padded[: inside.shape[0], : inside.shape[1]] = inside
    count = 0
    for p in range(min_y, last_p + 1):
        for r in range(min_x, last_r + 1):
            count += int(padded[p : p + a, r : r + a].sum() > (a - 1) ** 2)
    return count


@pytest.mark.parametrize("dtype", INTEGER_TYPES)
def test_every_integer_type_gives_the_bits_of_uint8_classes(dtype):
    image, truth = mosaic_corner()
    reference = korvane.global_criterion(image, image, truth, 7)
    classes, labels = order_preserving(truth, dtype)
    report = korvane.global_criterion(image, image, classes, 7)
    same_bits(report, reference)
    ranks = np.searchsorted(np.unique(truth), reference.classes["level"])
    assert report.classes["level"].tolist() == [int(labels[r]) for r in ranks]


def test_equal_counts_rank_the_lower_label_first():
    image = (np.arange(64 * 64).reshape(64, 64) * 37 % 251).astype(np.uint8)
    classes = np.zeros((64, 64), np.int16)
    for i, label in enumerate([300, -2, 7, 5]):  # four quarters of equal size
        classes[(i // 2) * 32 : (i // 2 + 1) * 32, (i % 2) * 32 : (i % 2 + 1) * 32] = label
    classes[0, 0] = 7  # 7 now has one pixel more than the others, 300 one less
    report = korvane.global_criterion(image, image, classes, 5)
    assert report.classes["level"].tolist() == [7, -2, 5, 300]
    assert report.classes["pixels"].tolist() == [1025, 1024, 1024, 1023]


@pytest.mark.parametrize("count", [300, 1200])
def test_many_classes(count):
    side = 96
    image, _ = mosaic_corner(side=side)
    classes = voronoi_classes(side, count, seed=count).astype(np.int32) * 3 - 1000
    report = korvane.global_criterion(image, image, classes, 3)
    table = report.classes
    values, counts = frequency_order(classes)
    assert table["level"].tolist() == values.tolist()
    assert table["pixels"].tolist() == counts.tolist()
    for row in table[:: max(1, len(table) // 40)]:
        grey = image[classes == row["level"]].astype(np.float64)
        assert row["mean"] == pytest.approx(grey.mean(), rel=1e-12)
        assert row["variance"] == pytest.approx(grey.var(), rel=1e-9, abs=1e-9)
        assert row["windows"] == accepted_windows(classes, row["level"], 3)
        if not row["textured"]:
            assert row["intra"] == np.sqrt(row["variance"]) * (1 / 127.5)
    # Any increasing relabelling, in any type wide enough, and any thread count give the same bits.
    wide = classes.astype(np.int64) * 2**33 + 2**40
    same_bits(korvane.global_criterion(image, image, wide, 3, threads=1), report)
    same_bits(korvane.global_criterion(image, image, (classes + 1000).astype(np.uint16), 3, threads=2), report)
    assert report.value == ((report.inter - report.intra) + 1) * 0.5


def test_uint64_labels_beyond_the_int64_range_are_refused():
    image = np.zeros((8, 8), np.uint8)
    classes = np.zeros((8, 8), np.uint64)
    classes[:, 4:] = 2**63
    with pytest.raises(ValueError):
        korvane.global_criterion(image, image, classes, 3)
    with pytest.raises(TypeError):
        korvane.global_criterion(image, image, classes.astype(np.float64), 3)
