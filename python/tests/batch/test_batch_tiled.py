"""--tile: each case evaluated block by block (TIFF files read a block at a time), the same value as in memory."""

import numpy as np
import pytest
import tifffile
from PIL import Image

from batch_support import make_image, make_labels, read_csv, run_batch  # noqa: F401 (fixture)
from korvane.batch.cases import Case
from korvane.batch.criteria import RunCriteria
from korvane.batch.evaluate import Settings, evaluate_case

CONTRAST = RunCriteria("contrast")


def write_pair(folder, tiled):
    image = make_image(5, 70, 90)
    labels = make_labels(image, 4).astype(np.uint16) * 300
    if tiled:
        tifffile.imwrite(folder / "o.tif", image, tile=(32, 32))
        tifffile.imwrite(folder / "s.tif", labels, tile=(32, 32))
        return str(folder / "o.tif"), str(folder / "s.tif")
    Image.fromarray(image).save(folder / "o.png")
    Image.fromarray(labels.astype(np.int32)).save(folder / "s.png")
    return str(folder / "o.png"), str(folder / "s.png")


@pytest.mark.parametrize("tiled_tiff", [True, False])
def test_the_value_is_the_in_memory_value(tmp_path, tiled_tiff):
    original, segmentation = write_pair(tmp_path, tiled_tiff)
    case = Case("o", "s", "7", (), original, segmentation)
    whole = evaluate_case(case, Settings(criteria=CONTRAST))
    assert whole.status == "ok", whole.message
    for tile in (5, 32, 50, 1000):
        outcome = evaluate_case(case, Settings(tile=tile, criteria=CONTRAST))
        assert outcome.status == "ok", outcome.message
        assert np.float64(outcome.value).tobytes() == np.float64(whole.value).tobytes()
        assert (outcome.width, outcome.height, outcome.regions) == (90, 70, [])


def test_the_option_from_the_command_line(tmp_path, run_batch):
    original, segmentation = write_pair(tmp_path, True)
    (tmp_path / "cases.csv").write_text(f"original,segmentation,window\n{original},{segmentation},5\n")
    whole = run_batch("--manifest", "cases.csv", "-o", "whole.csv", "-q", "--criteria", "contrast")
    assert whole.returncode == 0, whole.stderr
    tiled = run_batch("--manifest", "cases.csv", "-o", "tiled.csv", "--tile", "24", "-q")
    assert tiled.returncode == 0, tiled.stderr
    assert read_csv(tmp_path / "tiled.csv")[0]["value"] == read_csv(tmp_path / "whole.csv")[0]["value"]
    refused = run_batch("--manifest", "cases.csv", "-o", "r.csv", "--tile", "24", "--maps", "maps", "-q")
    assert refused.returncode == 2 and "--tile" in refused.stderr


def test_a_colour_or_float_tiff_is_a_failing_case(tmp_path):
    tifffile.imwrite(tmp_path / "o.tif", np.zeros((20, 20, 3), np.uint8), tile=(16, 16))
    tifffile.imwrite(tmp_path / "s.tif", np.zeros((20, 20), np.float32), tile=(16, 16))
    tifffile.imwrite(tmp_path / "g.tif", np.zeros((20, 20), np.uint8), tile=(16, 16))
    for original, segmentation in (("o.tif", "s.tif"), ("g.tif", "s.tif")):
        case = Case(original, segmentation, "3", (), str(tmp_path / original), str(tmp_path / segmentation))
        outcome = evaluate_case(case, Settings(tile=8, criteria=CONTRAST))
        assert outcome.status == "error" and "pixels" in outcome.message, outcome.message
