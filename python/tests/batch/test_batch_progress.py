"""The progress bar: on a terminal it shows cases, rate and time left; otherwise, or with --quiet, nothing."""

import os
import pty
import subprocess

from batch_support import batch_command, run_batch, subprocess_env, write_dataset  # noqa: F401 (fixture)


def run_on_terminal(cwd, *args):
    """Runs the batch with its standard error on a pseudo-terminal; returns (status, what the terminal got)."""
    leader, follower = pty.openpty()
    process = subprocess.Popen(batch_command(*args), cwd=cwd, env=subprocess_env(), stdout=subprocess.DEVNULL,
                               stderr=follower)
    os.close(follower)
    received = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal is closed once the process ends
            break
        if not chunk:
            break
        received += chunk
    os.close(leader)
    return process.wait(timeout=120), received.decode("utf-8", "replace")


def test_progress_bar_on_a_terminal_and_silent_with_quiet(tmp_path):
    write_dataset(tmp_path / "data")
    args = ("--originals", "data", "--segmentations", "data", "-w", "3,5")
    status, shown = run_on_terminal(tmp_path, *args)
    assert status == 0
    assert "8/8" in shown and "case/s" in shown and "100%" in shown
    assert "korvane-batch: 8 cases in results.csv" in shown
    status, shown = run_on_terminal(tmp_path, *args, "--overwrite", "--quiet")
    assert (status, shown) == (0, "")


def test_no_progress_bar_when_standard_error_is_not_a_terminal(tmp_path, run_batch):
    write_dataset(tmp_path / "data")
    done = run_batch("--originals", "data", "--segmentations", "data", "-w", "3,5")
    assert done.returncode == 0
    assert done.stderr == "korvane-batch: 8 cases in results.csv (8 new, 0 already there), 0 failing\n"
