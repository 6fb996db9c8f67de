"""Runs stopped in the middle keep every finished row and no half row; a dead worker loses no case."""

import csv
import os
import signal
import subprocess
import time

import pytest

from batch_support import (batch_command, batch_command_with, read_csv, subprocess_env, take_interrupts_by_default,
                           write_dataset)
from korvane.batch.cases import Case
from korvane.batch.evaluate import Settings
from korvane.batch.local import WORKER_DIED, run_local
from korvane.batch.results import result_columns

import batch_doubles


def wait_for_rows(path, count, process, limit=60.0):
    """Waits until the results file holds `count` complete rows (the header aside) while the run goes on."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if process.poll() is not None:
            pytest.fail(f"the run ended before it could be stopped: {process.stderr.read()}")
        if os.path.exists(path) and open(path).read().count("\n") > count:
            return
        time.sleep(0.02)
    pytest.fail("the run wrote no rows")


def assert_whole_rows(path, width):
    text = open(path, newline="").read()
    assert text.endswith("\n")
    rows = list(csv.reader(text.splitlines()))
    assert all(len(row) == width for row in rows), "a half row"
    return rows[1:]


@pytest.mark.parametrize("how, status", [(signal.SIGKILL, -signal.SIGKILL), (signal.SIGINT, 130),
                                         (signal.SIGTERM, 130)])
def test_stopped_run_keeps_whole_rows_and_resume_completes_it(tmp_path, how, status):
    # Many small cases on one worker, listed in a manifest whose last segmentation is one that the worker never
    # ends (a stand-in evaluation, as a read that blocks would): the run is still going when the signal comes,
    # however loaded the machine is.
    algorithms = ("a", "b", "c", "d")
    names = write_dataset(tmp_path / "data", originals=6, algorithms=algorithms, height=96, width=128)
    last = tmp_path / "data" / f"{names[-1]}_{algorithms[-1]}.png"
    last.rename(tmp_path / "data" / f"held_{last.name}")
    with open(tmp_path / "cases.csv", "w", newline="") as handle:
        manifest = csv.writer(handle)
        manifest.writerow(["original", "segmentation", "algorithm"])
        for name in names:
            for algorithm in algorithms:
                segmentation = f"{name}_{algorithm}.png"
                if name == names[-1] and algorithm == algorithms[-1]:
                    segmentation = "held_" + segmentation
                manifest.writerow([f"data/{name}.png", f"data/{segmentation}", algorithm])
    options = ("--manifest", "cases.csv", "-w", "3,5,7,9,11,13,15", "--jobs", "1", "--regions", "reg.csv")
    process = subprocess.Popen(batch_command_with("hold_on_held", *options), cwd=tmp_path, env=subprocess_env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               preexec_fn=take_interrupts_by_default)
    try:
        wait_for_rows(tmp_path / "results.csv", 3, process)
        process.send_signal(how)
        _, stderr = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
    assert process.returncode == status
    if how != signal.SIGKILL:
        assert "interrupted;" in stderr and "run again with --resume to go on" in stderr
    kept = assert_whole_rows(tmp_path / "results.csv", len(result_columns(["algorithm"], False)))
    assert 3 <= len(kept) < 168
    resumed = subprocess.run(batch_command(*options, "--resume", "--quiet"), cwd=tmp_path, env=subprocess_env(),
                             capture_output=True, text=True, timeout=300)
    assert resumed.returncode == 0, resumed.stderr
    rows = assert_whole_rows(tmp_path / "results.csv", len(result_columns(["algorithm"], False)))
    assert rows[:len(kept)] == kept
    keys = [(r[1], r[3]) for r in rows]
    assert len(keys) == len(set(keys)) == 6 * 4 * 7
    regions = read_csv(tmp_path / "reg.csv")
    assert len(regions) == sum(int(r[5]) for r in rows)


def test_a_worker_that_dies_loses_no_case_and_its_case_becomes_a_failure(tmp_path):
    cases = [Case("o", f"s{i}", "3", (), str(tmp_path / "o"), "crash" if i == 5 else f"s{i}") for i in range(12)]
    outcomes = list(run_local(cases, Settings(), 2, batch_doubles.crash_on_crash))
    assert sorted(o.case.segmentation for o in outcomes) == sorted(c.segmentation for c in cases)
    by_name = {o.case.segmentation: o for o in outcomes}
    assert by_name["s5"].status == "error" and by_name["s5"].message == f"WorkerDied: {WORKER_DIED}"
    assert all(o.status == "ok" for name, o in by_name.items() if name != "s5")
