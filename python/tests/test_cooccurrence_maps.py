"""Texture feature maps and one-window co-occurrence calls."""

import numpy as np
import pytest
from conftest import EXAMPLES, read_bmp_bytes

import korvane


def corner(side=40):
    return read_bmp_bytes(EXAMPLES / "mosaic.bmp")[100 : 100 + side, 80 : 80 + side].copy()


@pytest.mark.parametrize(
    "window, angle, distance, levels, threads",
    [(5, 0, 1, None, 1), (7, 45, 2, None, 2), (4, 90, 1, 16, 3), (9, 135, 3, None, 2), (1, 0, 1, None, 1)],
)
def test_every_pixel_is_the_window_call(window, angle, distance, levels, threads):
    image = corner()
    classes = (np.arange(image.size).reshape(image.shape) % 40 // 13).astype(np.uint8)
    reach = (window - 1) // 2
    h, w = image.shape
    levels_image = image if levels is None else (image.astype(np.int64) * levels // 256).astype(np.uint8)
    table = np.unique(image) if levels is None else np.arange(levels)
    for class_map in (None, classes):
        maps = korvane.cooccurrence_features(
            image, window, levels=levels, angle=angle, distance=distance, classes=class_map, threads=threads
        )
        assert maps.shape == (h, w, 14) and maps.dtype == np.float64
        owner = np.zeros_like(image) if class_map is None else class_map
        for y in range(0, h, 3):
            for x in range(0, w, 2):
                x0, y0 = min(max(x - reach, 0), w - window), min(max(y - reach, 0), h - window)
                _, expected = korvane.window_cooccurrence(
                    levels_image, owner, int(owner[y, x]), x0, y0, window, angle, distance, levels=table
                )
                assert maps[y, x].tobytes() == expected.tobytes(), (x, y)


def test_pooled_angles_and_threads():
    image = corner(64)
    labels = (np.arange(64)[None, :] // 20 + 5 * (np.arange(64)[:, None] // 30)).astype(np.int64) * 1000
    one = korvane.cooccurrence_features(image, 7, classes=labels, threads=1)
    for threads in (2, 3):
        assert korvane.cooccurrence_features(image, 7, classes=labels, threads=threads).tobytes() == one.tobytes()
    # Renaming the classes in another integer type changes nothing.
    assert korvane.cooccurrence_features(image, 7, classes=(labels // 1000).astype(np.int8)).tobytes() == one.tobytes()


def test_refusals():
    image = corner(8)
    with pytest.raises(ValueError, match="CooccurrenceFeatureMap: window must be 1 to the image's smaller side"):
        korvane.cooccurrence_features(image, 9)
    with pytest.raises(ValueError, match="levels must be 0"):
        korvane.cooccurrence_features(image, 3, levels=300)
    with pytest.raises(ValueError, match="angle must be"):
        korvane.cooccurrence_features(image, 3, angle=30)
    with pytest.raises(ValueError):
        korvane.cooccurrence_features(image, 3, classes=np.zeros((4, 4), np.int32))
    with pytest.raises(TypeError):
        korvane.cooccurrence_features(image.astype(np.int16), 3)


def test_window_call_with_levels_given():
    image = corner(32)
    classes = (image > 120).astype(np.uint8)
    table = np.unique(image)
    for args in [(0, 0, 0, 32, 0, 1), (1, 3, 5, 9, 45, 2), (0, 10, 2, 7, 135, 1), (1, 0, 0, 32, 90, 4)]:
        pairs, attributes = korvane.window_cooccurrence(image, classes, *args)
        given = korvane.window_cooccurrence(image, classes, *args, levels=table)
        assert given[0] == pairs and given[1].tobytes() == attributes.tobytes()
    for bad, error in [([], ValueError), ([0, 256], ValueError), (np.zeros((2, 2), int), TypeError)]:
        with pytest.raises(error):
            korvane.window_cooccurrence(image, classes, 0, 0, 0, 4, levels=bad)
