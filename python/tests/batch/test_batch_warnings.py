"""The warnings from the library's own computation give the same columns, to the last bit, as the first numpy and
scipy computation (flags_reference) on the bundled samples and on random maps of every label type."""

import numpy as np
import pytest

import korvane
from conftest import read_bmp_bytes, sample_pairs
from flags_reference import connected_pieces, reference_warnings
from korvane.batch.flags import warnings

pytest.importorskip("scipy.sparse.csgraph")


def sample_cases():
    for original, segmentation in sample_pairs():
        grey, labels = read_bmp_bytes(original), read_bmp_bytes(segmentation)
        for window in (3, 7, 15):
            yield pytest.param(grey, labels, window, id=f"{segmentation.name} w{window}")
        # The same map with labels of other types and values: pieces do not depend on them.
        wide = labels.astype(np.int64) * 7919 - 10**12
        yield pytest.param(grey, wide, 7, id=f"{segmentation.name} int64")
        yield pytest.param(grey, labels[: labels.shape[0] * 2 // 3, :].astype(np.uint16), 5,
                           id=f"{segmentation.name} cropped uint16")


def random_cases():
    rng = np.random.default_rng(32)
    for H, W in ((40, 57), (256, 300)):
        grey = rng.integers(0, 256, size=(H, W), dtype=np.uint8)
        yield pytest.param(grey, rng.integers(0, 4, size=(H, W)).astype(np.uint8), 3, id=f"noise of 4 {H}x{W}")
        # More than 256 labels: the reference colours the pieces into 8-bit marks.
        blocks = (np.arange(H)[:, None] // 3) * 1000 + np.arange(W)[None, :] // 5
        yield pytest.param(grey, blocks.astype(np.int32), 7, id=f"blocks {H}x{W}")
        yield pytest.param(grey, blocks.astype(np.uint64) + np.uint64(2**63), 3, id=f"blocks uint64 {H}x{W}")
        salted = np.repeat((np.arange(W)[None, :] >= W // 2).astype(np.int16), H, axis=0)
        salted[rng.random((H, W)) < 0.02] = -7
        yield pytest.param(grey, salted, 3, id=f"salt int16 {H}x{W}")
        yield pytest.param(grey, salted[: H - 3, : W - 1].astype(np.int8), 15, id=f"salt int8 cropped {H}x{W}")


@pytest.mark.parametrize("grey, labels, window", [*sample_cases(), *random_cases()])
def test_warnings_match_the_reference_computation(grey, labels, window):
    regions = korvane.contrast_report(grey, labels, window).regions
    found = warnings(grey, labels, window, regions, threads=2)
    expected = reference_warnings(grey, labels, window, regions)
    assert found["flags"] == expected["flags"]
    assert found["small_share"].hex() == expected["small_share"].hex()
    assert found["region_quality"].hex() == expected["region_quality"].hex()


def test_piece_sizes_are_the_areas_of_the_region_criterion_on_every_thread_count():
    rng = np.random.default_rng(4)
    grey = rng.integers(0, 256, size=(300, 260), dtype=np.uint8)
    labels = rng.integers(0, 3, size=(300, 260)).astype(np.uint32) * 4000000000
    count, pieces = connected_pieces(labels)
    # Both number the pieces in the order a row-by-row scan meets them.
    _, first = np.unique(pieces.ravel(), return_index=True)
    order = np.argsort(first)
    expected = np.bincount(pieces.ravel(), minlength=count)[order]
    for threads in (1, 2, 3):
        quality = korvane.region_quality(grey, labels, threads=threads)
        assert quality.regions == count
        assert quality.areas.tolist() == expected.tolist()
