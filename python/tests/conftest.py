"""Shared fixtures: the bundled samples, the command-line tool (to compare with) and scratch directories.

The package under test is the one on PYTHONPATH (scripts/test.sh points it at <build>/python); the tool at
$KORVANE_TOOL (default: <repo>/build/korvane).
"""

import os
import pathlib
import subprocess

import numpy as np
import pytest
from PIL import Image

REPO = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = REPO / "examples"


def read_bmp_bytes(path):
    """The stored bytes of an 8-bit BMP (palette indices), as the library reads them."""
    with Image.open(path) as image:
        assert image.mode in ("L", "P"), image.mode
        return np.array(image)


def sample_pairs():
    """(original, segmentation) file pairs bundled in examples/: X.bmp with every X_*.bmp."""
    pairs = []
    for seg in sorted(EXAMPLES.glob("*_*.bmp")):
        original = EXAMPLES / (seg.stem.split("_")[0] + ".bmp")
        if original.exists():
            pairs.append((original, seg))
    return pairs


@pytest.fixture(scope="session")
def tool():
    path = pathlib.Path(os.environ.get("KORVANE_TOOL", REPO / "build" / "korvane"))
    if not path.exists():
        pytest.skip(f"tool not built: {path}")
    return path


def run_tool(tool, original, segmentation, window, cwd):
    """The value the tool prints (as the exact text) for two BMP files."""
    result = subprocess.run(
        [str(tool), str(original), str(segmentation), str(window)],
        input=b"\n",
        capture_output=True,
        cwd=cwd,
        timeout=600,
        check=False,
    )
    assert result.returncode == 0, result
    line = result.stdout.decode().splitlines()[0]
    assert line.startswith("Korvane = "), line
    return line[len("Korvane = "):]


def write_bmp(path, pixels):
    """An 8-bit grey BMP (grey-ramp palette) holding `pixels`."""
    Image.fromarray(np.ascontiguousarray(pixels, dtype=np.uint8), mode="L").save(path, format="BMP")
