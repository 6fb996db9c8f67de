"""Fixtures of the batch tests: small generated datasets and a runner of the command as a user runs it."""

import csv
import os
import signal
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image


def subprocess_env():
    """The environment of a child interpreter that finds the same korvane package as this one."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    env.pop("PYTHONSTARTUP", None)
    return env


def take_interrupts_by_default():
    """For preexec_fn: a child started from a process that ignores Ctrl-C (a job that a non-interactive shell put in
    the background, as CI runners may) would ignore SIGINT as well; the user's terminal run takes it."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def batch_command(*args):
    return [sys.executable, "-m", "korvane", "batch", *map(str, args)]


@pytest.fixture
def run_batch(tmp_path):
    """Runs `python3 -m korvane batch ARGS` in tmp_path; returns the completed process (text output)."""

    def run(*args, cwd=None, timeout=120):
        return subprocess.run(batch_command(*args), cwd=cwd or tmp_path, env=subprocess_env(),
                              capture_output=True, text=True, timeout=timeout)

    return run


def make_image(seed: int, height: int = 32, width: int = 40) -> np.ndarray:
    """A smooth grey picture with noise, so that every region has inner and outer contrast."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    base = 90 + 60 * np.sin(x / 5.0 + seed) + 40 * np.cos(y / 7.0)
    return np.clip(base + rng.integers(-12, 13, size=(height, width)), 0, 255).astype(np.uint8)


def make_labels(image: np.ndarray, levels: int) -> np.ndarray:
    """A threshold segmentation of the picture into `levels` grey classes (labels 0, 40, 80, ...)."""
    edges = np.quantile(image, np.linspace(0, 1, levels + 1)[1:-1])
    return (np.digitize(image, edges) * 40).astype(np.uint8)


def write_dataset(folder, originals=2, algorithms=("otsu2", "otsu3"), height=32, width=40):
    """Writes NAME.png originals and NAME_ALGO.png segmentations into folder; returns the names."""
    os.makedirs(folder, exist_ok=True)
    names = []
    for index in range(originals):
        name = f"img{index}"
        image = make_image(index, height, width)
        Image.fromarray(image).save(os.path.join(folder, f"{name}.png"))
        for number, algorithm in enumerate(algorithms):
            Image.fromarray(make_labels(image, 2 + number)).save(os.path.join(folder, f"{name}_{algorithm}.png"))
        names.append(name)
    return names


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as handle:
        return list(csv.DictReader(handle))


def batch_command_with(evaluate_name, *args):
    """The command line of korvane-batch whose local workers evaluate with a stand-in of batch_doubles."""
    code = f"import sys, batch_doubles; batch_doubles.main({evaluate_name!r}, sys.argv[1:])"
    return [sys.executable, "-c", code, *map(str, args)]


def run_in_process(capsys, *args):
    """Runs korvane-batch in this process (paths relative to the working folder); returns (status, stderr)."""
    from korvane.batch import cli

    capsys.readouterr()
    status = cli.main([str(a) for a in args])
    return status, capsys.readouterr().err
