"""Running on a Dask distributed cluster: two workers on the loopback address, one of them killed mid-run."""

import os
import signal
import subprocess
import sys
import time

import pytest

from batch_support import batch_command, read_csv, run_batch, subprocess_env, write_dataset  # noqa: F401

distributed = pytest.importorskip("distributed")


def start(*args, cwd):
    return subprocess.Popen([sys.executable, "-m", *args], cwd=cwd, env=subprocess_env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """A scheduler and two single-thread workers without nannies (a killed worker stays dead)."""
    folder = tmp_path_factory.mktemp("cluster")
    address_file = folder / "scheduler.json"
    common = ["--host", "127.0.0.1", "--no-dashboard"]
    processes = [start("distributed.cli.dask_scheduler", "--port", "0", "--scheduler-file", str(address_file),
                       *common, cwd=folder)]
    try:
        end = time.monotonic() + 60
        while not address_file.exists() and time.monotonic() < end:
            time.sleep(0.05)
        workers = [start("distributed.cli.dask_worker", "--scheduler-file", str(address_file), "--nthreads", "1",
                         "--no-nanny", *common, cwd=folder) for _ in range(2)]
        processes += workers
        with distributed.Client(scheduler_file=str(address_file), timeout="60s") as client:
            client.wait_for_workers(2, timeout=60)
            address = client.scheduler.address
        yield address, workers
    finally:
        for process in reversed(processes):
            process.kill()
            process.wait(timeout=30)


def test_cluster_run_records_every_case_once_with_failures_as_rows(tmp_path, run_batch, cluster):
    address, _ = cluster
    write_dataset(tmp_path / "data")
    (tmp_path / "data" / "img0_broken.png").write_bytes(b"no image")
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3,7", "--scheduler", address,
                     "--quiet", "--regions", "reg.csv")
    assert (done.returncode, done.stderr) == (1, "")
    rows = read_csv(tmp_path / "results.csv")
    keys = [(r["segmentation"], r["window"]) for r in rows]
    assert len(keys) == len(set(keys)) == 10
    failing = [r for r in rows if r["status"] != "ok"]
    assert [os.path.basename(r["segmentation"]) for r in failing] == ["img0_broken.png"] * 2
    assert len(read_csv(tmp_path / "reg.csv")) == sum(int(r["regions"] or 0) for r in rows)


def test_killed_worker_mid_run_loses_no_case_and_repeats_none(tmp_path, cluster):
    address, workers = cluster
    write_dataset(tmp_path / "data", originals=5, algorithms=("a", "b", "c", "d"), height=96, width=128)
    process = subprocess.Popen(batch_command("--originals", "data", "--segmentations", "data", "-w",
                                             "3,5,7,9", "--scheduler", address, "--quiet"),
                               cwd=tmp_path, env=subprocess_env(), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        results = tmp_path / "results.csv"
        end = time.monotonic() + 120
        while (not results.exists() or results.read_text().count("\n") < 5) and time.monotonic() < end:
            assert process.poll() is None, process.stderr.read()
            time.sleep(0.02)
        workers[0].send_signal(signal.SIGKILL)
        _, stderr = process.communicate(timeout=300)
    finally:
        if process.poll() is None:
            process.kill()
    assert process.returncode == 0, stderr
    rows = read_csv(results)
    keys = [(r["segmentation"], r["window"]) for r in rows]
    assert len(keys) == len(set(keys)) == 5 * 4 * 4
    assert all(r["status"] == "ok" for r in rows)


def test_unreachable_scheduler_is_an_error_before_any_row(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1)
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3", "--quiet",
                     "--scheduler", "tcp://127.0.0.1:9", "--connect-timeout", "1")
    assert done.returncode == 2
    assert done.stderr.startswith("korvane-batch: error: cannot reach the scheduler tcp://127.0.0.1:9: ")
    assert read_csv(tmp_path / "results.csv") == []


def test_case_over_the_time_limit_on_a_cluster_is_a_failing_row(cluster):
    import batch_doubles
    from korvane.batch.cases import Case
    from korvane.batch.distributed_run import run_distributed
    from korvane.batch.evaluate import Settings

    address, _ = cluster
    cases = [Case("o", "held" if i == 1 else f"s{i}", "3") for i in range(4)]
    outcomes = list(run_distributed(cases, Settings(case_timeout=1.0), address, 60, batch_doubles.hold_or_value))
    by_name = {o.case.segmentation: o for o in outcomes}
    assert sorted(by_name) == sorted(c.segmentation for c in cases) and len(outcomes) == 4
    assert by_name["held"].message == ("CaseTimeout: the case took longer than 1 s (--case-timeout); its evaluation "
                                       "was abandoned and may go on in the background of its worker")
    assert all(o.status == "ok" for name, o in by_name.items() if name != "held")
