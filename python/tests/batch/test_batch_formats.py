"""Reading originals and segmentations in every format the batch takes, and the rules for what it refuses."""

import glob
import os

import numpy as np
import pytest
import tifffile
from PIL import Image

import korvane
from batch_support import make_image, make_labels
from korvane.batch.cases import Case
from korvane.batch.evaluate import Settings, evaluate_case
from korvane.batch.imagefiles import ImageFileError, read_labels, read_original

BMPSUITE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tests", "data", "bmpsuite", "g")

IMAGE = make_image(3, 30, 44)
LABELS = make_labels(IMAGE, 4)


def same_partition(a: np.ndarray, b: np.ndarray) -> bool:
    """True when both label arrays cut the image into the same regions, whatever the label values."""
    if a.shape != b.shape:
        return False
    pairs = np.unique(np.stack([a.ravel().astype(np.int64), b.ravel().astype(np.int64)]), axis=1)
    return len(np.unique(pairs[0])) == pairs.shape[1] == len(np.unique(pairs[1]))


def save_pillow(path, array, mode=None, **options):
    Image.fromarray(array, mode).save(path, **options) if mode else Image.fromarray(array).save(path, **options)
    return str(path)


def save_tiff(path, array, **options):
    tifffile.imwrite(str(path), array, **options)
    return str(path)


def grey_rgb(array):
    return np.repeat(array[:, :, None], 3, axis=2)


ORIGINAL_WRITERS = {
    "png": lambda p: save_pillow(p / "o.png", IMAGE),
    "tiff": lambda p: save_tiff(p / "o.tif", IMAGE),
    "bmp 8-bit": lambda p: save_pillow(p / "o.bmp", IMAGE),
    "bmp 24-bit grey": lambda p: save_pillow(p / "o24.bmp", grey_rgb(IMAGE)),
    "pgm": lambda p: save_pillow(p / "o.pgm", IMAGE),
    "png 16-bit within 0..255": lambda p: save_pillow(p / "o16.png", IMAGE.astype(np.uint16)),
    "tiff 16-bit within 0..255": lambda p: save_tiff(p / "o16.tif", IMAGE.astype(np.uint16)),
    "tiff rgb grey": lambda p: save_tiff(p / "orgb.tif", grey_rgb(IMAGE), photometric="rgb"),
    "png grey palette": lambda p: _palette_png(p / "op.png", IMAGE),
}


def _palette_png(path, array):
    image = Image.fromarray(array).convert("P")  # the grey levels as a palette of greys
    image.save(path)
    return str(path)


@pytest.mark.parametrize("kind", list(ORIGINAL_WRITERS))
def test_originals_read_as_their_grey_levels(tmp_path, kind):
    read = read_original(ORIGINAL_WRITERS[kind](tmp_path))
    assert read.dtype == np.uint8 and np.array_equal(read, IMAGE)


def test_jpeg_original_reads_as_its_decoded_grey_levels(tmp_path):
    path = save_pillow(tmp_path / "o.jpg", IMAGE, quality=95)
    read = read_original(path)
    assert read.dtype == np.uint8 and read.shape == IMAGE.shape
    assert np.abs(read.astype(int) - IMAGE).mean() < 3  # lossy, but the same picture


def test_colour_original_is_converted_by_the_luma_rule_or_refused(tmp_path):
    rgb = np.stack([IMAGE, 255 - IMAGE, IMAGE // 2], axis=2)
    path = save_pillow(tmp_path / "c.png", rgb)
    expected = np.round(rgb[:, :, 0] * 0.299 + rgb[:, :, 1] * 0.587 + rgb[:, :, 2] * 0.114)
    assert np.abs(read_original(path).astype(int) - expected).max() <= 1
    with pytest.raises(ImageFileError, match="colour original refused"):
        read_original(path, "refuse")
    assert np.array_equal(read_original(save_pillow(tmp_path / "g.png", grey_rgb(IMAGE)), "refuse"), IMAGE)


LABEL_WRITERS = {
    "png 8-bit": lambda p: save_pillow(p / "s.png", LABELS),
    "bmp 8-bit": lambda p: save_pillow(p / "s.bmp", LABELS),
    "pgm": lambda p: save_pillow(p / "s.pgm", LABELS),
    "tiff 8-bit": lambda p: save_tiff(p / "s.tif", LABELS),
    "png 16-bit": lambda p: save_pillow(p / "s16.png", LABELS.astype(np.uint16) * 251 + 1000),
    "pgm 16-bit": lambda p: _pgm16(p / "s16.pgm", LABELS.astype(np.uint16) * 251 + 1000),
    "tiff 16-bit": lambda p: save_tiff(p / "s16.tif", LABELS.astype(np.uint16) * 300),
    "tiff 32-bit": lambda p: save_tiff(p / "s32.tif", LABELS.astype(np.uint32) * 16_000_000 + 7),
    "tiff 32-bit signed": lambda p: save_tiff(p / "s32s.tif", LABELS.astype(np.int32) - 100),
    "png colour-coded": lambda p: save_pillow(p / "sc.png", _colour_coded(LABELS)),
    "tiff colour-coded": lambda p: save_tiff(p / "sc.tif", _colour_coded(LABELS), photometric="rgb"),
    "png colour-coded with alpha": lambda p: save_pillow(p / "sa.png", _colour_coded(LABELS, alpha=True)),
    "png palette": lambda p: _palette_png(p / "sp.png", LABELS),
    "bmp 1-bit": lambda p: _one_bit(p),
}


def _pgm16(path, array):
    """A 16-bit binary PGM (Pillow writes only 8-bit ones): big-endian samples after the header."""
    header = f"P5\n{array.shape[1]} {array.shape[0]}\n65535\n".encode("ascii")
    path.write_bytes(header + array.astype(">u2").tobytes())
    return str(path)


def _one_bit(path):
    two = (LABELS > 60)
    Image.fromarray(two).convert("1").save(path / "s1.bmp")
    return str(path / "s1.bmp")


def _colour_coded(labels, alpha=False):
    """Each label its own colour; two labels share the red channel, so that a single channel would not do."""
    colours = {0: (200, 10, 10), 40: (200, 120, 10), 80: (10, 120, 200), 120: (90, 90, 90)}
    out = np.zeros(labels.shape + (4 if alpha else 3,), dtype=np.uint8)
    for label, colour in colours.items():
        out[labels == label, :3] = colour
    if alpha:
        out[:, :, 3] = 255
    return out


@pytest.mark.parametrize("kind", list(LABEL_WRITERS))
def test_segmentations_read_as_the_same_regions(tmp_path, kind):
    read = read_labels(LABEL_WRITERS[kind](tmp_path))
    assert np.issubdtype(read.dtype, np.integer)
    expected = (LABELS > 60) if kind == "bmp 1-bit" else LABELS
    assert same_partition(read, expected)


def test_sixteen_and_thirty_two_bit_labels_keep_their_values(tmp_path):
    wide = LABELS.astype(np.uint32) * 16_000_000 + 7
    read = read_labels(save_tiff(tmp_path / "w.tif", wide))
    assert np.array_equal(read, wide)
    sixteen = LABELS.astype(np.uint16) * 251 + 1000
    assert np.array_equal(read_labels(save_pillow(tmp_path / "w.png", sixteen)), sixteen)


@pytest.mark.parametrize("group", [
    ["pal8.bmp", "pal8-0.bmp", "pal8os2.bmp", "pal8rle.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp"],
    ["rgb24.bmp", "rgb24pal.bmp", "rgb32.bmp", "rgb32bfdef.bmp"],
    ["rgb16.bmp", "rgb16bfdef.bmp"],
])
def test_bmp_suite_depths_give_the_same_regions_and_grey_levels(group):
    first_labels = read_labels(os.path.join(BMPSUITE, group[0]))
    first_grey = read_original(os.path.join(BMPSUITE, group[0]))
    for name in group[1:]:
        assert same_partition(read_labels(os.path.join(BMPSUITE, name)), first_labels), name
        assert np.array_equal(read_original(os.path.join(BMPSUITE, name)), first_grey), name


def test_every_good_bmp_suite_file_is_read_or_refused_with_a_message():
    for path in sorted(glob.glob(os.path.join(BMPSUITE, "*.bmp"))):
        try:
            labels = read_labels(path)
            image = read_original(path)
        except ImageFileError as error:
            assert os.path.basename(path) in str(error)
            continue
        assert labels.ndim == 2 and image.dtype == np.uint8 and image.shape == labels.shape


@pytest.mark.parametrize("make, reader, message", [
    (lambda p: save_pillow(p / "s.jpg", LABELS), read_labels, "JPEG segmentation is refused"),
    (lambda p: save_pillow(p / "o16.png", IMAGE.astype(np.uint16) * 4), read_original, "above 255"),
    (lambda p: save_tiff(p / "f.tif", LABELS.astype(np.float32)), read_labels, "labels must be integers"),
    (lambda p: save_tiff(p / "f.tif", IMAGE.astype(np.float32)), read_original, "integer grey levels"),
    (lambda p: save_tiff(p / "pages.tif", np.stack([LABELS] * 5)), read_labels, "several images"),
    (lambda p: _write_bytes(p / "bad.png", b"\x89PNG\r\n\x1a\n-broken"), read_original, "bad.png"),
    (lambda p: _write_bytes(p / "bad.tif", b"II*\x00garbage"), read_labels, "not a readable TIFF"),
    (lambda p: _write_bytes(p / "empty.bmp", b""), read_labels, "empty.bmp"),
])
def test_refused_files_say_why(tmp_path, make, reader, message):
    with pytest.raises(ImageFileError, match=message):
        reader(make(tmp_path))


def _write_bytes(path, data):
    path.write_bytes(data)
    return str(path)


def test_missing_file_is_an_os_error(tmp_path):
    with pytest.raises(OSError):
        read_original(str(tmp_path / "none.png"))


@pytest.mark.parametrize("original_kind", ["png", "tiff", "bmp 24-bit grey", "pgm"])
@pytest.mark.parametrize("label_kind", ["png 16-bit", "tiff 32-bit", "png colour-coded", "bmp 8-bit"])
def test_case_value_equals_the_module_on_the_arrays(tmp_path, original_kind, label_kind):
    case = Case("o", "s", "5", (), ORIGINAL_WRITERS[original_kind](tmp_path), LABEL_WRITERS[label_kind](tmp_path))
    outcome = evaluate_case(case, Settings())
    # The contrast's value; the global criterion refuses the colour-coded labels (above 255).
    assert outcome.columns["contrast_message"] == "", outcome.message
    assert outcome.value == korvane.contrast(IMAGE, LABELS, 5)
    assert len(outcome.regions) == 4
