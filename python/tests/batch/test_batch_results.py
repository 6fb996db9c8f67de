"""The results files as a user gets them: one row per case, failures as rows, exit status, resume."""

import json
import os
import shutil

import numpy as np
import pytest
from PIL import Image

from batch_support import make_image, make_labels, read_csv, run_batch, write_dataset  # noqa: F401 (fixture)
from korvane.batch.results import case_columns, csv_line, result_columns

COLUMNS = result_columns(["algorithm"], False)


def test_folder_run_writes_one_row_per_case_with_regions_and_json_lines(tmp_path, run_batch):
    write_dataset(tmp_path / "data")
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3,7", "--quiet",
                     "--regions", "regions.csv", "--jsonl", "results.jsonl")
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")
    rows = read_csv(tmp_path / "results.csv")
    assert list(rows[0]) == COLUMNS
    assert sorted((os.path.basename(r["segmentation"]), r["window"]) for r in rows) == sorted(
        (f"img{i}_{a}.png", w) for i in range(2) for a in ("otsu2", "otsu3") for w in ("3", "7"))
    assert all(r["status"] == "ok" and r["message"] == "" for r in rows)
    assert {r["algorithm"] for r in rows} == {"otsu2", "otsu3"}
    assert all((r["width"], r["height"], r["label_width"], r["label_height"]) == ("40", "32", "40", "32")
               for r in rows)
    regions = read_csv(tmp_path / "regions.csv")
    key = case_columns(["algorithm"])
    for row in rows:
        mine = [g for g in regions if all(g[k] == row[k] for k in key)]
        assert len(mine) == int(row["regions"]) == (2 if row["algorithm"] == "otsu2" else 3)
        assert sum(int(g["pixels"]) for g in mine) == 40 * 32
    records = [json.loads(line) for line in (tmp_path / "results.jsonl").read_text().splitlines()]
    assert len(records) == len(rows)
    by_key = {tuple(r[k] for k in key): r for r in records}
    for row in rows:
        record = by_key[tuple(row[k] for k in key)]
        assert format(record["value"], ".20g") == row["value"]  # the CSV keeps every bit
        assert len(record["region_table"]) == int(row["regions"])


def write_failing_dataset(folder):
    """One good case and one case for each way in which a case can fail."""
    os.makedirs(folder)
    image = make_image(1)
    Image.fromarray(image).save(folder / "good.png")
    Image.fromarray(make_labels(image, 3)).save(folder / "good_seg.png")
    big = make_image(2, 40, 50)
    Image.fromarray(make_labels(big, 3)).save(folder / "big.png")
    (folder / "broken.png").write_bytes(b"not an image")
    rows = [("good.png", "good_seg.png", "7", "ok"),
            ("good.png", "big.png", "7", "larger segmentation"),
            ("broken.png", "good_seg.png", "7", "unreadable original"),
            ("good.png", "missing.png", "7", "missing segmentation"),
            ("good.png", "good_seg.png", "0", "window 0"),
            ("good.png", "good_seg.png", "seven", "window not a number"),
            ("good.png", "good_seg.jpg", "3", "jpeg segmentation")]
    Image.fromarray(image).save(folder / "good_seg.jpg")
    (folder / "manifest.csv").write_text(
        "original,segmentation,window,why\n" + "".join(",".join(r) + "\n" for r in rows))
    return rows


def test_failing_cases_are_rows_and_the_exit_status_says_so(tmp_path, run_batch):
    cases = write_failing_dataset(tmp_path / "d")
    done = run_batch("--manifest", "d/manifest.csv", "--quiet", "-o", "out.csv")
    assert (done.returncode, done.stdout, done.stderr) == (1, "", "")
    rows = {r["why"]: r for r in read_csv(tmp_path / "out.csv")}
    assert set(rows) == {why for *_, why in cases}
    assert rows["ok"]["status"] == "ok" and float(rows["ok"]["value"]) >= 0
    # The library's refusals are recorded in its English, naming the C++ call (korvane::ContrastDetails).
    expected = {"larger segmentation": "ValueError: the segmentation is 50 x 40 pixels, larger than its original "
                                       "(40 x 32)",
                "unreadable original": "broken.png", "missing segmentation": "missing.png",
                "window 0": "ValueError: ContrastDetails: window must be at least 1 (got 0)",
                "window not a number": "window 'seven' is not an integer",
                "jpeg segmentation": "JPEG segmentation is refused"}
    for why, part in expected.items():
        row = rows[why]
        assert row["status"] == "error" and part in row["message"], (why, row["message"])
        assert row["value"] == "" and row["regions"] == ""
        assert "\n" not in row["message"]


def test_summary_line_counts_the_failures(tmp_path, run_batch):
    write_failing_dataset(tmp_path / "d")
    done = run_batch("--manifest", "d/manifest.csv", "-o", "out.csv")
    assert done.returncode == 1
    assert done.stderr == "korvane-batch: 7 cases in out.csv (7 new, 0 already there), 6 failing\n"


def test_resume_skips_recorded_cases_and_drops_an_incomplete_last_line(tmp_path, run_batch):
    write_dataset(tmp_path / "data")
    args = ("--originals", "data", "--segmentations", "data", "--quiet", "--regions", "reg.csv",
            "--jsonl", "res.jsonl")
    assert run_batch(*args, "-w", "3").returncode == 0
    first = (tmp_path / "results.csv").read_text()
    # What a write cut by a crash of the machine would leave: a JSON line and region rows of a case whose CSV
    # row is not complete.
    with open(tmp_path / "res.jsonl", "a") as handle:
        handle.write(json.dumps({"original": "data/img0.png", "segmentation": "data/img0_otsu2.png",
                                 "algorithm": "otsu2", "window": "7"}) + "\n")
    with open(tmp_path / "reg.csv", "a") as handle:
        handle.write(csv_line(["data/img0.png", "data/img0_otsu2.png", "otsu2", "7", 0, 1, 1, 1, 0.5, 0.5, 0]))
    with open(tmp_path / "results.csv", "a") as handle:
        handle.write("data/img0.png,data/img0_otsu2.png,otsu2,7,0.12")
    done = run_batch(*args, "-w", "3,7", "--resume")
    assert done.returncode == 0, done.stderr
    text = (tmp_path / "results.csv").read_text()
    assert text.startswith(first)
    rows = read_csv(tmp_path / "results.csv")
    keys = [(r["segmentation"], r["window"]) for r in rows]
    assert len(keys) == len(set(keys)) == 8
    jsonl = [json.loads(line) for line in (tmp_path / "res.jsonl").read_text().splitlines()]
    assert sorted((r["segmentation"], r["window"]) for r in jsonl) == sorted(keys)
    regions = read_csv(tmp_path / "reg.csv")
    assert len(regions) == sum(int(r["regions"]) for r in rows)
    again = run_batch(*args, "-w", "3,7", "--resume")
    assert again.returncode == 0 and (tmp_path / "results.csv").read_text() == text


def test_resume_keeps_failures_and_the_exit_status_reports_them(tmp_path, run_batch):
    write_failing_dataset(tmp_path / "d")
    assert run_batch("--manifest", "d/manifest.csv", "--quiet", "-o", "out.csv").returncode == 1
    before = (tmp_path / "out.csv").read_text()
    done = run_batch("--manifest", "d/manifest.csv", "--quiet", "-o", "out.csv", "--resume")
    assert done.returncode == 1 and (tmp_path / "out.csv").read_text() == before


@pytest.mark.parametrize("args, message", [
    (["-w", "3"], "results.csv exists: add --resume to go on with it or --overwrite to replace it"),
    (["-w", "3", "--resume", "--maps", "m"], "results.csv has the columns"),
    (["-w", "3,x"], "window list '3,x': 'x' is not an integer"),
    (["--originals", "nowhere"], "give the cases"),
])
def test_refusals_before_the_run(tmp_path, run_batch, args, message):
    write_dataset(tmp_path / "data", originals=1)
    (tmp_path / "results.csv").write_text(",".join(COLUMNS) + "\n")
    base = [] if "--originals" in args else ["--originals", "data", "--segmentations", "data"]
    done = run_batch(*base, *args)
    assert done.returncode == 2 and message in done.stderr and done.stdout == ""
    assert (tmp_path / "results.csv").read_text() == ",".join(COLUMNS) + "\n"


def test_refused_resume_leaves_every_file_as_it_was(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    args = ("--originals", "data", "--segmentations", "data", "-w", "3", "--quiet", "--regions", "reg.csv",
            "--jsonl", "res.jsonl")
    assert run_batch(*args).returncode == 0
    before = {name: (tmp_path / name).read_text() for name in ("results.csv", "reg.csv", "res.jsonl")}
    done = run_batch(*args, "--resume", "--maps", "maps")  # one column more than the file has
    assert done.returncode == 2 and "results.csv has the columns" in done.stderr
    assert {name: (tmp_path / name).read_text() for name in before} == before


def test_overwrite_replaces_the_results(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    (tmp_path / "results.csv").write_text("old\n")
    assert run_batch("--originals", "data", "--segmentations", "data", "-w", "3", "--overwrite",
                     "--quiet").returncode == 0
    assert len(read_csv(tmp_path / "results.csv")) == 2


def test_values_equal_the_module_on_the_bundled_samples(tmp_path, run_batch):
    import korvane

    examples = os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples")
    for name in ("coins.bmp", "coins_slic.bmp", "mosaic.bmp", "mosaic_truth.bmp"):
        shutil.copy(os.path.join(examples, name), tmp_path / name)
    done = run_batch("--originals", ".", "--segmentations", ".", "-w", "3,15", "--quiet", "--jobs", "2")
    assert done.returncode == 0, done.stderr
    rows = read_csv(tmp_path / "results.csv")
    assert len(rows) == 4
    for row in rows:
        image = np.asarray(Image.open(tmp_path / os.path.basename(row["original"])))
        labels = np.asarray(Image.open(tmp_path / os.path.basename(row["segmentation"])))
        assert row["value"] == format(korvane.contrast(image, labels, int(row["window"])), ".20g")
