"""The truth beside the score, the warnings, and results that can be checked again (verify)."""

import csv
import os

import numpy as np
import pytest
from PIL import Image

from batch_support import make_image, make_labels, read_csv, run_batch, write_dataset  # noqa: F401
from flags_reference import connected_pieces, region_marks
from korvane.batch.flags import warnings
from korvane.batch.truth import region_overlaps, truth_scores

skimage_metrics = pytest.importorskip("skimage.metrics")


TRUTH_CASES = [
    # truth, segmentation
    ([[0, 0, 1, 1], [0, 0, 1, 1]], [[0, 0, 1, 1], [0, 0, 1, 1]]),
    ([[0, 0, 1, 1], [0, 0, 1, 1]], [[5, 5, 5, 5], [5, 5, 5, 5]]),
    ([[0, 0, 1, 1], [2, 2, 1, 1]], [[7, 3, 3, 3], [7, 7, 9, 9]]),
    ([[3, 3, 3, 1], [3, 0, 0, 1]], [[0, 1, 2, 3], [4, 5, 6, 7]]),
]


@pytest.mark.parametrize("truth, labels", TRUTH_CASES)
def test_truth_scores_are_scikit_images_own_with_every_truth_label_counted(truth, labels):
    truth, labels = np.array(truth), np.array(labels)
    scores = truth_scores(truth, labels)
    with np.errstate(invalid="ignore", divide="ignore"):
        expected = skimage_metrics.adapted_rand_error(truth, labels, ignore_labels=())
        split, merge = skimage_metrics.variation_of_information(truth, labels, ignore_labels=())
    got = (scores["are"], scores["are_precision"], scores["are_recall"])
    np.testing.assert_array_equal(got, expected)  # the same bits, nan where scikit-image gives nan
    assert (scores["vi_split"], scores["vi_merge"]) == (split, merge)


def test_truth_scores_refuse_a_truth_of_another_size():
    with pytest.raises(ValueError, match="the truth is 3 x 2 pixels, the segmentation 2 x 2"):
        truth_scores(np.zeros((2, 3), int), np.zeros((2, 2), int))


def test_region_overlap_names_the_truth_label_that_covers_most_of_each_region():
    truth = np.array([[1, 1, 2, 2], [1, 4, 4, 2]])
    labels = np.array([[9, 9, 9, 0], [9, 9, 0, 0]])
    # 9: five pixels, three of truth 1; 0: truth 2 twice, truth 4 once; 5 is no region of the map.
    assert region_overlaps(truth, labels, [9, 0, 5]) == [(1, 0.6), (2, 2 / 3), (None, None)]


def test_pieces_are_8_connected_pixels_of_one_label():
    labels = np.array([[1, 0, 1], [0, 1, 0], [2, 0, 2]])
    count, pieces = connected_pieces(labels)
    # The 1s touch diagonally (one piece), the 0s as well, each 2 stands alone.
    assert count == 4 and len(np.unique(pieces[labels == 1])) == 1 and pieces[2, 0] != pieces[2, 2]


def test_marks_keep_the_connected_regions_of_more_than_256_labels():
    labels = np.arange(20 * 20).reshape(20, 20) // 1  # 400 single-pixel labels
    labels[5:9, 5:9] = 1000
    marks = region_marks(labels, connected_pieces(labels))
    assert marks.dtype == np.uint8
    import korvane

    regions = korvane.label_regions(marks)
    _, pieces = connected_pieces(labels)
    # Same partition: each piece is one region and each region one piece.
    pairs = set(zip(regions.ravel().tolist(), pieces.ravel().tolist()))
    assert len(pairs) == len(set(regions.ravel().tolist())) == len(set(pieces.ravel().tolist()))


WARNING_CASES = [
    # name, labels (from a 24 x 24 picture), window, flags, small_share
    ("two halves", lambda: np.repeat([[0] * 12 + [1] * 12], 24, axis=0), 3, "", 0.0),
    ("random labels", lambda: np.random.default_rng(3).integers(0, 256, (24, 24)), 3, "fragmented single-pixel",
     None),
    ("salt on a half", lambda: _salted(), 3, "single-pixel", 11 / 576),
    ("top-left part", lambda: np.zeros((20, 24), int), 3, "cropped", 0.0),
    ("blocks of 2 x 2 at window 7", lambda: (np.arange(24)[:, None] // 2) * 12 + np.arange(24)[None, :] // 2, 7,
     "fragmented", 1.0),
]


def _salted():
    labels = np.repeat([[0] * 12 + [1] * 12], 24, axis=0)
    labels[2:24:2, 3] = np.arange(100, 111)  # eleven regions of one pixel
    return labels


@pytest.mark.parametrize("name, make, window, flags, small_share", WARNING_CASES, ids=[c[0] for c in WARNING_CASES])
def test_warnings_name_the_maps_that_the_criterion_over_rates(name, make, window, flags, small_share):
    image = make_image(5, 24, 24)
    labels = make()
    if name == "salt on a half":
        image[labels >= 100] = 3  # dark lone pixels: each scores its external contrast, far above 1
    import korvane

    found = warnings(image, labels, window, korvane.contrast_report(image, labels, window).regions)
    assert found["flags"] == flags
    if small_share is not None:
        assert found["small_share"] == small_share
    assert found["region_quality"] > 0


def test_region_quality_column_is_the_librarys_criterion():
    import korvane

    image = make_image(2)
    labels = make_labels(image, 3)
    regions = korvane.contrast_report(image, labels, 3).regions
    assert warnings(image, labels, 3, regions)["region_quality"] == korvane.region_quality(image, labels).value


def write_truths(folder, names):
    os.makedirs(folder, exist_ok=True)
    for index, name in enumerate(names):
        Image.fromarray(make_labels(make_image(index), 3)).save(os.path.join(folder, f"{name}.png"))


@pytest.fixture
def truth_run(tmp_path, run_batch):
    names = write_dataset(tmp_path / "data", originals=2)
    write_truths(tmp_path / "truth", names)
    done = run_batch("--originals", "data", "--segmentations", "data", "--truths", "truth", "-w", "3,5", "--quiet",
                     "-o", "results.csv", "--regions", "regions.csv", "--jobs", "1")
    assert done.returncode == 0, done.stderr
    return tmp_path


def test_a_truth_folder_adds_the_truth_scores_flags_version_and_digests(truth_run):
    import hashlib

    import korvane

    rows = read_csv(truth_run / "results.csv")
    assert list(rows[0]) == [
        "original", "segmentation", "algorithm", "truth", "window", "value", "regions", "contrast_message",
        "global_value", "global_inter", "global_intra", "global_classes", "global_textured", "global_message",
        "small_share", "region_quality", "flags", "are", "are_precision", "are_recall", "vi_split", "vi_merge",
        "width", "height", "label_width", "label_height", "read_seconds", "seconds", "global_seconds",
        "seconds_read", "seconds_criteria", "seconds_warnings", "seconds_truth", "seconds_maps", "status",
        "message", "criteria", "homogeneity_mode", "label_levels", "version", "original_sha256",
        "segmentation_sha256", "truth_sha256"]
    assert len(rows) == 8
    for row in rows:
        assert row["truth"] == os.path.join("truth", os.path.basename(row["original"]))
        truth = np.asarray(Image.open(truth_run / row["truth"]))
        labels = np.asarray(Image.open(truth_run / row["segmentation"]))
        scores = truth_scores(truth, labels)
        assert {k: float(row[k]) for k in scores} == scores
        assert row["version"] == korvane.__version__ and row["flags"] == ""
        for name in ("original", "segmentation", "truth"):
            digest = hashlib.sha256((truth_run / row[name]).read_bytes()).hexdigest()
            assert row[f"{name}_sha256"] == digest
    # The otsu3 segmentation of img1 is its truth: no error at all.
    same = next(r for r in rows if r["segmentation"].endswith("img1_otsu3.png") and r["window"] == "3")
    assert (same["are"], same["vi_split"], same["vi_merge"]) == ("0", "0", "0")
    regions = read_csv(truth_run / "regions.csv")
    assert list(regions[0])[-2:] == ["truth_label", "truth_share"]
    assert all(r["truth_share"] == "1" for r in regions if r["segmentation"].endswith("img1_otsu3.png"))


def test_a_manifest_truth_column_and_an_empty_truth(tmp_path, run_batch):
    names = write_dataset(tmp_path / "data", originals=1)
    write_truths(tmp_path / "data" / "truth", names)
    (tmp_path / "cases.csv").write_text("original,segmentation,truth\n"
                                        "data/img0.png,data/img0_otsu2.png,data/truth/img0.png\n"
                                        "data/img0.png,data/img0_otsu3.png,\n")
    done = run_batch("--manifest", "cases.csv", "-w", "3", "-q", "-o", "out.csv")
    assert done.returncode == 0, done.stderr
    rows = read_csv(tmp_path / "out.csv")
    with_truth, without = sorted(rows, key=lambda r: r["segmentation"])
    assert float(with_truth["are"]) > 0 and with_truth["truth_sha256"]
    assert without["are"] == without["truth_sha256"] == "" and without["value"]


def test_truth_problems_are_case_errors_or_clean_refusals(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    os.makedirs(tmp_path / "truth")
    Image.fromarray(np.zeros((10, 10), np.uint8)).save(tmp_path / "truth" / "img0.png")
    done = run_batch("--originals", "data", "--segmentations", "data", "--truths", "truth", "-w", "3", "-q")
    assert done.returncode == 1
    assert all("the truth is 10 x 10 pixels" in r["message"] for r in read_csv(tmp_path / "results.csv"))
    Image.fromarray(np.zeros((10, 10), np.uint8)).save(tmp_path / "truth" / "img0_b.png")
    done = run_batch("--originals", "data", "--segmentations", "data", "--truths", "truth", "-w", "3", "-q",
                     "--overwrite")
    assert done.returncode == 1
    assert all("several truths in truth for data/img0.png: img0.png, img0_b.png" in r["message"]
               for r in read_csv(tmp_path / "results.csv"))
    for args, message in ((("--truths", "data"), "the truth folder must not be the segmentation folder"),
                          (("--truths", "nowhere"), "cannot list the folder nowhere")):
        done = run_batch("--originals", "data", "--segmentations", "data", *args, "-w", "3", "-o", "x.csv")
        assert done.returncode == 2 and message in done.stderr and not (tmp_path / "x.csv").exists()


def test_resuming_a_results_file_of_an_older_batch_is_refused_clearly(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    old = ("original,segmentation,algorithm,window,value,regions,width,height,label_width,label_height,"
           "read_seconds,seconds,status,message\n")
    (tmp_path / "results.csv").write_text(old)
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3", "--resume")
    assert done.returncode == 2
    assert "results.csv was written by an older korvane-batch" in done.stderr
    assert (tmp_path / "results.csv").read_text() == old


def _alter_last_digit(path, column):
    """Changes the last digit of the column in the second data row (an empty cell gets a flag); returns that row
    and the file's old text."""
    old = path.read_text(encoding="utf-8")
    rows = list(csv.reader(old.splitlines()))
    index = rows[0].index(column)
    text = rows[2][index]
    rows[2][index] = text[:-1] + ("1" if text[-1:] != "1" else "2") if text else "fragmented"
    with open(path, "w", newline="", encoding="utf-8") as handle:
        csv.writer(handle, lineterminator="\n").writerows(rows)
    return rows[2], old


def test_verify_passes_on_a_run_and_finds_one_altered_digit(truth_run, run_batch):
    done = run_batch("verify", "results.csv", cwd=truth_run)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout == "" and done.stderr == "korvane-batch verify: 8 cases checked, 0 differing\n"
    done = run_batch("verify", "results.csv", "--sample", "3", "--seed", "4", cwd=truth_run)
    assert done.returncode == 0 and "3 cases checked (sample of 8, --seed 4), 0 differing" in done.stderr
    results = truth_run / "results.csv"
    for column in ("value", "vi_merge", "small_share", "flags"):
        altered, old = _alter_last_digit(results, column)
        done = run_batch("verify", "results.csv", cwd=truth_run)
        assert done.returncode == 1
        row = f"row 3 ({altered[0]}, {altered[1]}, {altered[4]})"
        assert done.stdout.startswith(f"{row}: {column}: recorded ") and done.stdout.count("\n") == 1
        assert "8 cases checked, 1 differing" in done.stderr
        results.write_text(old, encoding="utf-8")


def test_verify_names_an_input_file_that_changed(truth_run, run_batch):
    picture = make_image(1)
    picture[0, 0] ^= 1
    Image.fromarray(picture).save(truth_run / "data" / "img1.png")
    done = run_batch("verify", "results.csv", cwd=truth_run)
    assert done.returncode == 1 and "4 differing" in done.stderr
    assert done.stdout.count("original file changed: SHA-256 recorded ") == 4


def test_verify_refuses_files_it_cannot_check(tmp_path, run_batch):
    (tmp_path / "other.csv").write_text("a,b\n1,2\n")
    (tmp_path / "old.csv").write_text("original,segmentation,window,value,status\n")
    for name, message in (("other.csv", "other.csv is not a results file of korvane-batch"),
                          ("old.csv", "old.csv was written by an older korvane-batch"),
                          ("missing.csv", "is not a results file")):
        done = run_batch("verify", name)
        assert done.returncode == 2 and message in done.stderr


def test_verify_names_each_missing_input_once_with_the_base_that_finds_it(tmp_path, run_batch):
    """A manifest run checked from another folder: its relative paths start from the manifest's folder, not from
    where verify runs. Each missing file is one line that names it and the --base that finds it; no case counts as
    differing."""
    names = write_dataset(tmp_path / "set", originals=2)
    lines = ["original,segmentation,window"] + [f"./{name}.png,./{name}_{algorithm}.png,{window}"
                                                for name in names for algorithm in ("otsu2", "otsu3")
                                                for window in (3, 7)]
    (tmp_path / "set" / "manifest.csv").write_text("\n".join(lines) + "\n")
    assert run_batch("--manifest", "manifest.csv", "-o", "results.csv", "--quiet",
                     cwd=tmp_path / "set").returncode == 0
    done = run_batch("verify", "set/results.csv", cwd=tmp_path)
    assert done.returncode == 2, done.stdout + done.stderr
    printed = done.stdout.splitlines()
    assert len(printed) == 6  # two originals and four segmentations, each named once
    found = os.path.join(str(tmp_path), "set")
    for line in printed:
        assert "input file not found: ./img" in line
        assert line.endswith(f"(relative paths start from --base, now {tmp_path}); it is in the results file's "
                             f"folder: give --base {found}")
    assert done.stderr == ("korvane-batch verify: 0 cases checked, 0 differing; 8 not checked, an input file not "
                           "found (see --base)\n")
    done = run_batch("verify", "set/results.csv", "--base", "set", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (0, "")
    assert done.stderr == "korvane-batch verify: 8 cases checked, 0 differing\n"
