"""The command line itself: how it is reached and what it refuses before any case runs."""

import shutil
import subprocess
import sys

import pytest

from batch_support import read_csv, run_batch, subprocess_env, write_dataset  # noqa: F401 (fixture)


def test_module_entry_needs_the_batch_word():
    done = subprocess.run([sys.executable, "-m", "korvane"], env=subprocess_env(), capture_output=True, text=True,
                          timeout=120)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == "usage: python3 -m korvane batch [options]   (python3 -m korvane batch --help)\n"


def test_help_lists_the_options(run_batch):
    done = run_batch("--help")
    assert done.returncode == 0
    for option in ("--manifest", "--originals", "--segmentations", "--windows", "--resume", "--regions", "--jsonl",
                   "--maps", "--jobs", "--scheduler", "--quiet", "--colour-originals", "--case-timeout"):
        assert option in done.stdout


def test_help_shows_every_command_in_its_usage(run_batch):
    done = run_batch("--help")
    usage = done.stdout.split("\n\n")[0].splitlines()
    assert usage == ["usage: korvane-batch [run] [options]   (evaluate a dataset: the options below)",
                     "       korvane-batch report [-h] [-o HTML] RESULTS.csv",
                     "       korvane-batch verify [-h] [--sample N] [--seed SEED] [--base DIR] RESULTS.csv"]
    # A usage error of the run shows the same.
    done = run_batch("--jobs", "x")
    assert done.returncode == 2 and done.stderr.startswith("usage: korvane-batch [run] [options]")
    assert "korvane-batch verify [-h]" in done.stderr


@pytest.mark.parametrize("args, message", [
    (["-w", "3", "--resume", "--overwrite"], "--resume and --overwrite exclude each other"),
    (["-w", "3", "--jobs", "0"], "argument --jobs/-j: give 1 or more"),
    (["-w", "3", "--jobs", "2", "--scheduler", "tcp://127.0.0.1:1"], "give one of them"),
    (["-w", "3", "--manifest", "m.csv"], "give either --manifest or --originals with --segmentations"),
    ([], "give the windows with -w"),
])
def test_usage_errors(tmp_path, run_batch, args, message):
    write_dataset(tmp_path / "data", originals=1)
    done = run_batch("--originals", "data", "--segmentations", "data", *args)
    assert done.returncode == 2 and message in done.stderr and done.stdout == ""
    assert not (tmp_path / "results.csv").exists()


@pytest.mark.parametrize("jobs, cases, threads", [(2, 3, 1), (3, 9, 1), (1, 3, 0), (4, 1, 0)])
def test_several_local_workers_evaluate_on_one_thread_each(monkeypatch, jobs, cases, threads):
    # Two workers on two cores, each evaluating on the library's threads, would compete for the cores; one process
    # alone keeps the library's default.
    from korvane.batch import cli, local
    from korvane.batch.evaluate import Settings

    started = {}

    def run_local(todo, settings, worker_count):
        started.update(jobs=worker_count, threads=settings.threads)
        return iter(())

    monkeypatch.setattr(local, "run_local", run_local)
    cli._runner(cli.run_parser().parse_args(["--jobs", str(jobs)]), [object()] * cases, Settings())
    assert started == {"jobs": min(jobs, cases), "threads": threads}


@pytest.mark.parametrize("args, message", [
    (["--connect-timeout", "nan"], "argument --connect-timeout: 'nan': give a number of seconds above 0"),
    (["--connect-timeout", "-1"], "argument --connect-timeout: '-1': give a number of seconds above 0"),
    (["--case-timeout", "0"], "argument --case-timeout: '0': give a number of seconds above 0"),
    (["--case-timeout", "inf"], "argument --case-timeout: 'inf': give a number of seconds above 0"),
    (["--case-timeout", "soon"], "argument --case-timeout: 'soon' is not a number of seconds"),
    (["--scheduler", "tls://127.0.0.1:9"], "--scheduler tls://127.0.0.1:9: only tcp://HOST:PORT addresses are taken"),
    (["--scheduler", "ucx://127.0.0.1:9"], "--scheduler ucx://127.0.0.1:9: only tcp://HOST:PORT addresses are taken"),
    (["--scheduler", "tcp://127.0.0.1:notaport", "--connect-timeout", "1"],
     "cannot reach the scheduler tcp://127.0.0.1:notaport: "),
    (["report", "picture.png"], "korvane-batch report: error: picture.png is not a results file of korvane-batch"),
])
def test_refusals_are_one_clear_line(tmp_path, run_batch, args, message):
    write_dataset(tmp_path / "data", originals=1)
    shutil.copy(tmp_path / "data" / "img0.png", tmp_path / "picture.png")
    source = [] if args[0] == "report" else ["--originals", "data", "--segmentations", "data", "-w", "3"]
    done = run_batch(*source, *args)
    assert done.returncode == 2 and done.stdout == ""
    lines = [line for line in done.stderr.splitlines() if not line.startswith(("usage:", " "))]
    assert len(lines) == 1 and message in lines[0], done.stderr


def test_manifest_saved_with_a_byte_order_mark(tmp_path, run_batch):
    write_dataset(tmp_path / "data", originals=1, algorithms=("a",))
    (tmp_path / "cases.csv").write_text("original,segmentation\ndata/img0.png,data/img0_a.png\n", encoding="utf-8-sig")
    done = run_batch("--manifest", "cases.csv", "-w", "3", "--quiet")
    assert (done.returncode, done.stderr) == (0, "")
    assert [row["original"] for row in read_csv(tmp_path / "results.csv")] == ["data/img0.png"]
