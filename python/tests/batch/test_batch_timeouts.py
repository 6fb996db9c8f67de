"""Cases that never end: files whose reading blocks are refused, and --case-timeout ends a case that overruns."""

import csv
import os
import subprocess
import time

import pytest

import batch_doubles
from batch_support import batch_command, batch_command_with, read_csv, run_batch, subprocess_env, write_dataset  # noqa: F401
from korvane.batch.cases import Case
from korvane.batch.evaluate import Settings
from korvane.batch.local import run_local


def test_files_that_are_not_regular_are_failing_cases_and_the_batch_goes_on(tmp_path, run_batch):
    # A named pipe blocked the worker that opened it for ever, and the cases behind it never ran.
    write_dataset(tmp_path / "data", originals=1, algorithms=("a",))
    os.mkfifo(tmp_path / "data" / "pipe.png")
    os.mkdir(tmp_path / "data" / "folder.png")
    rows = [("data/pipe.png", "data/img0_a.png", "named pipe"),
            ("data/img0.png", "data/pipe.png", "named pipe"),
            ("data/folder.png", "data/img0_a.png", "folder"),
            ("data/img0.png", "/dev/zero", "device"),
            ("data/img0.png", "data/img0_a.png", "ok")]
    (tmp_path / "cases.csv").write_text("original,segmentation,why\n" + "".join(",".join(r) + "\n" for r in rows))
    done = run_batch("--manifest", "cases.csv", "-w", "3", "--quiet", "--jobs", "2", timeout=120)
    assert (done.returncode, done.stderr) == (1, "")
    found = {row["why"]: row for row in read_csv(tmp_path / "results.csv")}
    assert found["ok"]["status"] == "ok"
    for why in ("named pipe", "folder", "device"):
        row = found[why]
        assert row["status"] == "error", why
        assert f"a {why}, refused: an image must be a regular file" in row["message"], row["message"]


@pytest.mark.parametrize("jobs, held", [(1, 0), (2, 3), (3, 5)])
def test_a_case_over_the_time_limit_is_stopped_and_the_others_run(jobs, held):
    cases = [Case("o", "held" if i == held else f"s{i}", "3") for i in range(6)]
    start = time.monotonic()
    outcomes = list(run_local(cases, Settings(case_timeout=1.0), jobs, batch_doubles.hold_or_value))
    assert time.monotonic() - start < 60
    by_name = {o.case.segmentation: o for o in outcomes}
    assert sorted(by_name) == sorted(c.segmentation for c in cases) and len(outcomes) == len(cases)
    assert by_name["held"].status == "error"
    assert by_name["held"].message == ("CaseTimeout: the case took longer than 1 s (--case-timeout); its worker "
                                       "process was stopped")
    assert all(o.status == "ok" for name, o in by_name.items() if name != "held")


def test_case_timeout_from_the_command_line(tmp_path):
    names = write_dataset(tmp_path / "data", originals=2, algorithms=("a",))
    (tmp_path / "data" / "img0_a.png").rename(tmp_path / "data" / "held.png")
    with open(tmp_path / "cases.csv", "w", newline="") as handle:
        manifest = csv.writer(handle)
        manifest.writerow(["original", "segmentation"])
        manifest.writerows([("data/img0.png", "data/held.png"), ("data/img1.png", "data/img1_a.png")])
    done = subprocess.run(batch_command_with("hold_on_held", "--manifest", "cases.csv", "-w", "3,5", "--quiet",
                                             "--case-timeout", "5"),
                          cwd=tmp_path, env=subprocess_env(), capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stderr) == (1, "")
    rows = read_csv(tmp_path / "results.csv")
    assert len(rows) == 4 and len(names) == 2
    for row in rows:
        if row["segmentation"] == "data/held.png":
            assert row["status"] == "error" and row["message"].startswith(
                "CaseTimeout: the case took longer than 5 s (--case-timeout)")
        else:
            assert row["status"] == "ok", row["message"]


@pytest.mark.parametrize("seconds", ["2147484", "1e9", "1e300"])
def test_a_time_limit_of_any_length_is_taken(tmp_path, seconds):
    # From about 24.8 days on, the wait for the workers ended in an OverflowError traceback and no row.
    write_dataset(tmp_path / "data", originals=1, algorithms=("a",))
    for jobs in ("1", "2"):
        done = subprocess.run(batch_command("--originals", "data", "--segmentations", "data", "-w", "3,5", "--quiet",
                                            "--case-timeout", seconds, "--jobs", jobs, "-o", f"r{jobs}.csv"),
                              cwd=tmp_path, env=subprocess_env(), capture_output=True, text=True, timeout=120)
        assert (done.returncode, done.stderr) == (0, "")
        assert [row["status"] for row in read_csv(tmp_path / f"r{jobs}.csv")] == ["ok", "ok"]


def test_a_limit_of_any_length_on_a_worker_that_cannot_be_stopped():
    from korvane.batch.evaluate import evaluate_within_limit

    outcome = evaluate_within_limit(Case("o", "s", "3"), Settings(case_timeout=1e300), batch_doubles.hold_or_value)
    assert (outcome.status, outcome.value) == ("ok", 1.0)
