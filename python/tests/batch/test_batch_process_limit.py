"""A limit of processes (ulimit -u): the batch goes on with the workers that it could start, or stops with one line
and keeps the cases already recorded; never a traceback."""

import multiprocessing.context
import os
import resource
import shutil
import subprocess
import tempfile

import pytest

import batch_doubles
from batch_support import batch_command, read_csv, run_in_process, subprocess_env, write_dataset
from korvane.batch.cases import Case
from korvane.batch.evaluate import Settings
from korvane.batch.local import WorkerStartError, run_local

NOBODY = 65534
REFUSED = "korvane-batch: error: cannot start a worker process ("


def refuse_processes_after(monkeypatch, started):
    """The system starts `started` worker processes, then refuses every other one as a process limit does."""
    real = multiprocessing.context.ForkServerProcess._Popen
    count = [0]

    def popen(process):
        count[0] += 1
        if count[0] > started:
            raise BlockingIOError(11, os.strerror(11))
        return real(process)

    monkeypatch.setattr(multiprocessing.context.ForkServerProcess, "_Popen", staticmethod(popen))


@pytest.mark.parametrize("jobs, started", [(2, 1), (3, 2), (3, 1)])
def test_the_run_goes_on_with_the_workers_it_could_start(monkeypatch, jobs, started):
    refuse_processes_after(monkeypatch, started)
    cases = [Case("o", f"s{i}", "3") for i in range(6)]
    outcomes = list(run_local(cases, Settings(), jobs, batch_doubles.hold_or_value))
    assert sorted(o.case.segmentation for o in outcomes) == sorted(c.segmentation for c in cases)
    assert all(o.status == "ok" for o in outcomes)


def test_no_worker_at_all_stops_the_run_in_one_line_and_keeps_the_recorded_cases(tmp_path, monkeypatch, capsys):
    # The batch ended in a BlockingIOError traceback, status 1.
    write_dataset(tmp_path / "data", originals=1)
    monkeypatch.chdir(tmp_path)
    args = ("--originals", "data", "--segmentations", "data", "--quiet")
    assert run_in_process(capsys, *args, "-w", "3") == (0, "")
    before = (tmp_path / "results.csv").read_bytes()
    refuse_processes_after(monkeypatch, 0)
    status, stderr = run_in_process(capsys, *args, "-w", "3,5", "--resume")
    assert (status, stderr) == (2, REFUSED + "Resource temporarily unavailable; a limit of processes, such as ulimit "
                                "-u?); 2 cases recorded in results.csv; run again with --resume to go on\n")
    assert (tmp_path / "results.csv").read_bytes() == before
    with pytest.raises(WorkerStartError):
        list(run_local([Case("o", "s", "3")], Settings(), 1, batch_doubles.hold_or_value))


def as_nobody_with(limit):
    def start():
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        resource.setrlimit(resource.RLIMIT_NPROC, (limit, limit))
    return start


@pytest.fixture
def open_folder():
    """A folder that the user nobody may write, with a small dataset."""
    folder = tempfile.mkdtemp(prefix="korvane-nproc-")
    write_dataset(os.path.join(folder, "data"), originals=1)
    for root, folders, files in os.walk(folder):
        for name in [*folders, *files]:
            os.chmod(os.path.join(root, name), 0o777)
    os.chmod(folder, 0o777)
    yield folder
    shutil.rmtree(folder)


@pytest.mark.skipif(os.geteuid() != 0, reason="the process limit is tried as the user nobody, which needs root")
def test_a_real_process_limit_gives_one_line_or_a_complete_run(open_folder):
    # Under ulimit -u: a BlockingIOError or EOFError traceback (status 1, no rows), or a worker's traceback before
    # status 2. The limit counts the processes and threads of the user nobody; each limit either leaves room for a
    # worker (a complete run) or not (one line).
    env = subprocess_env()
    probe = subprocess.run(batch_command("--version"), preexec_fn=as_nobody_with(64), cwd=open_folder, env=env,
                           capture_output=True, text=True, timeout=120)
    if probe.returncode != 0:
        pytest.skip(f"the user nobody cannot run this package: {probe.stderr[-300:]}")
    outcomes = set()
    for limit in (1, 2, 3, 4, 5, 6, 8):
        output = f"r{limit}.csv"
        done = subprocess.run(batch_command("--originals", "data", "--segmentations", "data", "-w", "3,5", "-q",
                                            "--jobs", "2", "-o", output), preexec_fn=as_nobody_with(limit),
                              cwd=open_folder, env=env, capture_output=True, text=True, timeout=120)
        if done.returncode == 0:
            assert done.stderr == "" and len(read_csv(os.path.join(open_folder, output))) == 4, done.stderr
        else:
            assert done.returncode == 2 and done.stderr.startswith(REFUSED), (limit, done.stderr)
            assert done.stderr.count("\n") == 1, (limit, done.stderr)
        outcomes.add(done.returncode)
    assert 2 in outcomes
