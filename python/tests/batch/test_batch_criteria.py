"""The criteria of a run: the global criterion beside the contrast, its options recorded, refusals kept per criterion,
resume and verify that never mix runs of other criteria or options."""

import csv
import json
import os

import numpy as np
import pytest
from PIL import Image

import korvane
from batch_support import make_image, make_labels, read_csv, run_batch, write_dataset  # noqa: F401 (fixture)
from korvane.batch.criteria import CLASS_FIELDS, RunCriteria, global_columns, quantised

FOLDERS = ("--originals", "data", "--segmentations", "data", "-q")


@pytest.mark.parametrize("levels, grey, expected", [
    (2, [0, 127, 128, 255], [0, 0, 1, 1]),
    (3, [0, 85, 86, 170, 171, 255], [0, 0, 1, 1, 2, 2]),  # floor(85 * 3 / 256) = 0, floor(86 * 3 / 256) = 1
    (16, [0, 15, 16, 255], [0, 0, 1, 15]),
    (255, [0, 1, 255], [0, 0, 254]),
    (1, [0, 200, 255], [0, 0, 0]),
])
def test_label_levels_map_grey_g_to_floor_g_times_n_over_256(levels, grey, expected):
    image = np.array([grey], dtype=np.uint8)
    assert quantised(image, levels).tolist() == [expected]
    every = np.arange(256, dtype=np.uint8)[None, :]
    assert quantised(every, levels).tolist() == [[g * levels // 256 for g in range(256)]]


def test_256_label_levels_are_the_original_and_other_counts_are_refused():
    image = make_image(3)
    assert quantised(image, 256) is image
    for levels in (0, 257):
        with pytest.raises(ValueError, match=f"label levels must be 1 to 256 \\(got {levels}\\)"):
            quantised(image, levels)


def _global(image, labels, window, mode=0, levels=256):
    return korvane.global_criterion(image, quantised(image, levels), labels, window, homogeneity_mode=mode)


@pytest.mark.parametrize("options, mode, levels", [((), 0, 256), (("--homogeneity-mode", "1"), 1, 256),
                                                   (("--label-levels", "8"), 0, 8),
                                                   (("--criteria", "global", "--homogeneity-mode", "1",
                                                     "--label-levels", "32"), 1, 32)])
def test_the_global_columns_are_korvanes_global_criterion_to_the_bit(tmp_path, run_batch, options, mode, levels):
    names = write_dataset(tmp_path / "data", algorithms=("otsu2", "otsu3", "otsu5"))
    done = run_batch(*FOLDERS, "-w", "3,7", "--classes", "classes.csv", "--jsonl", "r.jsonl", *options)
    assert done.returncode == 0, done.stderr
    rows = read_csv(tmp_path / "results.csv")
    classes = read_csv(tmp_path / "classes.csv")
    records = [json.loads(line) for line in (tmp_path / "r.jsonl").read_text().splitlines()]
    assert len(rows) == len(names) * 3 * 2 == len(records)
    for row, record in zip(rows, records):
        image = np.asarray(Image.open(tmp_path / row["original"]))
        labels = np.asarray(Image.open(tmp_path / row["segmentation"]))
        expected = _global(image, labels, int(row["window"]), mode, levels)
        assert row["global_value"] == format(expected.value, ".20g")
        assert (float(row["global_inter"]), float(row["global_intra"])) == (expected.inter, expected.intra)
        assert int(row["global_classes"]) == len(expected.classes) == len(np.unique(labels))
        assert int(row["global_textured"]) == int(expected.classes["textured"].sum())
        assert (row["criteria"], row["homogeneity_mode"], row["label_levels"]) == (
            "global" if "global" in options else "both", str(mode), str(levels))
        assert record["global_value"] == expected.value and len(record["class_table"]) == len(expected.classes)
        mine = [c for c in classes if (c["segmentation"], c["window"]) == (row["segmentation"], row["window"])]
        assert [int(c["class_level"]) for c in mine] == expected.classes["level"].tolist()
        assert [float(c["disparity"]) for c in mine] == expected.classes["disparity"].tolist()
        assert [int(c["textured"]) for c in mine] == expected.classes["textured"].astype(int).tolist()
        if "global" in options:
            assert "value" not in row and "seconds" not in row
        else:
            assert row["value"] == format(korvane.contrast(image, labels, int(row["window"])), ".20g")
    assert list(classes[0])[-len(CLASS_FIELDS):] == list(CLASS_FIELDS)


def test_a_refusal_of_one_criterion_is_kept_in_its_columns_and_the_other_value_stays(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)  # 40 x 32 pictures
    done = run_batch(*FOLDERS, "-w", "5,33", "--classes", "classes.csv")
    assert done.returncode == 1 and done.stderr == ""
    rows = {(os.path.basename(r["segmentation"]), r["window"]): r for r in read_csv(tmp_path / "results.csv")}
    assert len(rows) == 4
    for (name, window), row in rows.items():
        assert row["value"] != "" and row["contrast_message"] == ""
        if window == "5":
            assert row["status"] == "ok" and row["global_value"] != "" and row["global_message"] == ""
            continue
        # A window of 33 is taller than the picture: the global criterion refuses, the contrast does not.
        assert row["status"] == "error" and row["global_value"] == row["global_classes"] == ""
        assert "33" in row["global_message"] and "\n" not in row["global_message"]
        assert row["message"] == f"global criterion: {row['global_message']}"
        assert row["regions"] != "" and row["small_share"] != ""
    classes = read_csv(tmp_path / "classes.csv")
    assert {c["window"] for c in classes} == {"5"}


def test_a_segmentation_larger_than_its_original_fails_as_a_case(tmp_path):
    from korvane.batch.cases import Case
    from korvane.batch.evaluate import Settings, evaluate_case

    Image.fromarray(make_image(1)).save(tmp_path / "o.png")
    Image.fromarray(np.zeros((33, 40), np.uint8)).save(tmp_path / "s.png")
    outcome = evaluate_case(Case("o", "s", "3", (), str(tmp_path / "o.png"), str(tmp_path / "s.png")), Settings())
    assert outcome.status == "error" and outcome.value is None
    assert outcome.message == "ValueError: the segmentation is 40 x 33 pixels, larger than its original (40 x 32)"


def test_a_cropped_segmentation_is_scored_on_the_top_left_part_by_both_criteria(tmp_path):
    from korvane.batch.cases import Case
    from korvane.batch.evaluate import Settings, evaluate_case

    image = make_image(2)
    labels = make_labels(image, 3)[:20, :30]
    Image.fromarray(image).save(tmp_path / "o.png")
    Image.fromarray(labels).save(tmp_path / "s.png")
    outcome = evaluate_case(Case("o", "s", "5", (), str(tmp_path / "o.png"), str(tmp_path / "s.png")), Settings())
    assert outcome.status == "ok" and "cropped" in outcome.columns["flags"]
    assert outcome.value == korvane.contrast(image, labels, 5)
    assert outcome.columns["global_value"] == _global(image[:20, :30].copy(), labels, 5).value


def test_global_columns_name_a_refusal_and_raise_nothing():
    image = make_image(0)
    columns, rows = global_columns(image, make_labels(image, 2), 0, RunCriteria())
    assert columns["global_value"] is None and rows == []
    assert columns["global_message"].startswith("ValueError: ")


@pytest.mark.parametrize("first, second", [
    ((), ("--criteria", "contrast")),
    ((), ("--homogeneity-mode", "1")),
    (("--label-levels", "16"), ()),
    (("--criteria", "contrast"), ()),
    (("--criteria", "global", "--label-levels", "64"), ("--criteria", "global", "--label-levels", "32")),
])
def test_resume_refuses_a_file_of_other_criteria_or_options(tmp_path, run_batch, first, second):
    write_dataset(tmp_path / "data", originals=1)
    assert run_batch(*FOLDERS, "-w", "3", *first).returncode == 0
    before = (tmp_path / "results.csv").read_bytes()
    done = run_batch(*FOLDERS, "-w", "3,5", "--resume", *second)
    assert done.returncode == 2 and done.stderr.count("\n") == 1, done.stderr
    assert "results.csv holds cases evaluated with --criteria" in done.stderr
    assert "give another results file, or --overwrite" in done.stderr
    assert (tmp_path / "results.csv").read_bytes() == before
    # The same options go on.
    done = run_batch(*FOLDERS, "-w", "3,5", "--resume", *first)
    assert done.returncode == 0, done.stderr
    assert len(read_csv(tmp_path / "results.csv")) == 4


def test_verify_evaluates_again_with_the_recorded_criteria_and_options(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    assert run_batch(*FOLDERS, "-w", "3,33", "--homogeneity-mode", "1", "--label-levels", "8").returncode == 1
    done = run_batch("verify", "results.csv")
    # The rows of window 33 keep their contrast value: they are checked too.
    assert done.returncode == 0 and done.stderr == "korvane-batch verify: 4 cases checked, 0 differing\n"
    rows = read_csv(tmp_path / "results.csv")
    rows[0]["global_value"] = repr(float(rows[0]["global_value"]) + 1e-12)
    rows[0]["label_levels"] = "16"  # another quantisation gives other values: verify evaluates with the row's
    with open(tmp_path / "changed.csv", "w", newline="") as handle:
        writer = csv.DictWriter(handle, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    done = run_batch("verify", "changed.csv")
    assert done.returncode == 1 and "row 2" in done.stdout and "global_value: recorded" in done.stdout
    assert sum(line.startswith("row 2") for line in done.stdout.splitlines()) >= 2, done.stdout  # inter or intra


@pytest.mark.parametrize("args, message", [
    (("--tile", "8", "--criteria", "both"), "--tile evaluates the contrast block by block"),
    (("--tile", "8", "--criteria", "global"), "--tile evaluates the contrast block by block"),
    (("--criteria", "contrast", "--classes", "c.csv"), "--classes writes the global criterion's classes"),
    (("--label-levels", "1"), "give 2 to 256 levels"),
    (("--label-levels", "257"), "give 2 to 256 levels"),
    (("--homogeneity-mode", "2"), "invalid choice: 2"),
    (("--criteria", "texture"), "invalid choice: 'texture'"),
])
def test_criteria_usage_errors(tmp_path, run_batch, args, message):
    write_dataset(tmp_path / "data", originals=1)
    done = run_batch(*FOLDERS, "-w", "3", *args)
    assert done.returncode == 2 and message in done.stderr, done.stderr
    assert not (tmp_path / "results.csv").exists()


def test_tile_alone_runs_the_contrast(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    done = run_batch(*FOLDERS, "-w", "3", "--tile", "16")
    assert done.returncode == 0, done.stderr
    rows = read_csv(tmp_path / "results.csv")
    assert all(r["criteria"] == "contrast" and r["value"] and "global_value" not in r for r in rows)
