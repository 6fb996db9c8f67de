"""Inputs read as the README says: colour labels, palette originals, 16-bit originals, names of two roles, crops."""

import numpy as np
import pytest
from PIL import Image

import korvane
from batch_support import make_image, make_labels, read_csv, run_batch, write_dataset  # noqa: F401
from conftest import run_tool
from korvane.batch.cases import Case, from_folders
from korvane.batch.evaluate import Settings, evaluate_case
from korvane.batch.results import format_value
from korvane.batch.imagefiles import ImageFileError, packed_colours, read_labels, read_original

IMAGE = make_image(11)
LABELS = make_labels(IMAGE, 4)
COLOURS = {0: (200, 10, 10, 255), 40: (200, 120, 10, 255), 80: (10, 120, 200, 128), 120: (90, 90, 90, 0)}


def colour_coded(channels):
    out = np.zeros(LABELS.shape + (channels,), dtype=np.uint8)
    for label, colour in COLOURS.items():
        out[LABELS == label] = colour[:channels]
    return out


@pytest.mark.parametrize("channels, mode, expected", [
    (3, "RGB", {0: 200 * 65536 + 10 * 256 + 10, 80: 10 * 65536 + 120 * 256 + 200}),
    (4, "RGBA", {0: (200 << 24) + (10 << 16) + (10 << 8) + 255, 80: (10 << 24) + (120 << 16) + (200 << 8) + 128}),
])
def test_a_colour_label_is_its_packed_colour_and_the_batch_gives_the_modules_bits(tmp_path, channels, mode,
                                                                                   expected):
    path = tmp_path / "s.png"
    Image.fromarray(colour_coded(channels), mode).save(path)
    labels = read_labels(str(path))
    assert np.array_equal(labels, packed_colours(colour_coded(channels)))
    for label, packed in expected.items():
        assert set(labels[LABELS == label].tolist()) == {packed}
    Image.fromarray(IMAGE).save(tmp_path / "o.png")
    outcome = evaluate_case(Case("o", "s", "5", (), str(tmp_path / "o.png"), str(path)), Settings())
    assert outcome.value == korvane.contrast(IMAGE, packed_colours(colour_coded(channels)), 5)
    assert sorted(r[0] for r in outcome.regions) == sorted(set(expected.values()) | set(labels.ravel().tolist()))


def test_a_palette_original_is_read_by_its_indices_as_the_tool_reads_it(tmp_path, tool):
    # A grey palette that is not the identity: index i shows grey 255 - i.
    original = Image.fromarray(IMAGE, "P")
    original.putpalette([v for i in range(256) for v in (255 - i,) * 3])
    original.save(tmp_path / "o.bmp")
    Image.fromarray(LABELS, "L").save(tmp_path / "s.bmp")
    assert np.array_equal(read_original(str(tmp_path / "o.bmp")), IMAGE)
    outcome = evaluate_case(Case("o", "s", "5", (), str(tmp_path / "o.bmp"), str(tmp_path / "s.bmp")), Settings())
    # The tool prints 20 significant digits: the same text is the same double.
    assert format_value(outcome.value) == run_tool(tool, tmp_path / "o.bmp", tmp_path / "s.bmp", 5, tmp_path)
    assert outcome.value == korvane.contrast(IMAGE, LABELS, 5)
    assert outcome.value != korvane.contrast(255 - IMAGE, LABELS, 5)  # the palette's greys would differ


@pytest.mark.parametrize("suffix", [".png", ".pgm"])
def test_a_16_bit_original_above_255_is_refused_as_16_bit(tmp_path, suffix):
    path = tmp_path / f"o16{suffix}"
    wide = IMAGE.astype(np.uint16) * 4
    if suffix == ".pgm":  # Pillow writes no 16-bit PGM: header, then big-endian samples
        height, width = wide.shape
        path.write_bytes(f"P5\n{width} {height}\n1023\n".encode() + wide.astype(">u2").tobytes())
    else:
        Image.fromarray(wide).save(path)
    with pytest.raises(ImageFileError, match="16-bit grey levels above 255"):
        read_original(str(path))


def test_a_name_that_could_be_an_original_or_a_segmentation_is_reported(tmp_path, run_batch):
    folder = tmp_path / "data"
    folder.mkdir()
    for name, array in (("coins", IMAGE), ("coins_crop", IMAGE), ("coins_crop_slic", LABELS), ("coins_slic", LABELS)):
        Image.fromarray(array).save(folder / f"{name}.png")
    cases, _ = from_folders(str(folder), str(folder), [3])
    problems = {c.segmentation.rsplit("/", 1)[-1]: c.problem for c in cases}
    reason = ("coins_crop.png could be an original (coins_crop_slic.png pairs with it) or a segmentation of "
              "coins.png: not guessed")
    assert problems["coins_crop.png"].startswith(reason) and problems["coins_crop_slic.png"].startswith(reason)
    assert problems["coins_slic.png"] == ""
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3", "-q")
    assert done.returncode == 1
    rows = {r["segmentation"]: r for r in read_csv(tmp_path / "results.csv")}
    assert rows["data/coins_slic.png"]["status"] == "ok"
    assert reason in rows["data/coins_crop.png"]["message"] and reason in rows["data/coins_crop_slic.png"]["message"]


def test_a_segmentation_smaller_than_its_original_is_flagged_in_its_row(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    Image.fromarray(LABELS[:20, :30]).save(tmp_path / "data" / "img0_crop.png")
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3", "-q")
    assert done.returncode == 0, done.stderr
    flags = {r["algorithm"]: r["flags"] for r in read_csv(tmp_path / "results.csv")}
    assert flags == {"crop": "cropped", "otsu2": "", "otsu3": ""}
