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
        assert outcome.regions_counted() == len(whole.regions) == 4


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


@pytest.mark.parametrize("tiled_tiff, crop", [(True, False), (True, True), (False, True)])
def test_tiled_rows_count_the_regions_flag_a_crop_and_verify(tmp_path, run_batch, tiled_tiff, crop):
    # --tile recorded regions=0 and no "cropped" flag, and verify then reported every tiled case as differing.
    original, segmentation = write_pair(tmp_path, tiled_tiff)
    if crop:
        labels = (make_labels(make_image(5, 70, 90), 4).astype(np.uint16) * 300)[:60, :80]
        if tiled_tiff:
            tifffile.imwrite(segmentation, labels, tile=(32, 32))
        else:
            Image.fromarray(labels.astype(np.int32)).save(segmentation)
    (tmp_path / "cases.csv").write_text(f"original,segmentation,window\n{original},{segmentation},5\n")
    whole = run_batch("--manifest", "cases.csv", "-o", "whole.csv", "-q", "--criteria", "contrast")
    tiled = run_batch("--manifest", "cases.csv", "-o", "tiled.csv", "--tile", "24", "-q")
    # Every --tile run of a TIFF ended with a "leaked semaphore" warning of the resource tracker.
    assert (whole.returncode, whole.stderr, tiled.returncode, tiled.stderr) == (0, "", 0, "")
    [row], [reference] = read_csv(tmp_path / "tiled.csv"), read_csv(tmp_path / "whole.csv")
    assert (row["value"], row["regions"]) == (reference["value"], reference["regions"])
    assert int(row["regions"]) == 4 and reference["flags"].count("cropped") == crop
    assert (row["small_share"], row["region_quality"], row["flags"]) == ("", "", "cropped" if crop else "")
    checked = run_batch("verify", "tiled.csv")
    assert (checked.returncode, checked.stdout, checked.stderr) == (
        0, "", "korvane-batch verify: 1 cases checked, 0 differing\n")
