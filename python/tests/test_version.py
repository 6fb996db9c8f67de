"""One version everywhere: cmake/KorvaneVersion.cmake gives it to the CMake package, korvane.pc, the manual page,
the Python package's metadata (setup.py), korvane.__version__ and korvane-batch --version."""

import os
import re
import subprocess
import sys

import pytest

import korvane
from conftest import REPO


def project_version():
    text = (REPO / "cmake" / "KorvaneVersion.cmake").read_text()
    match = re.search(r"^set\(KORVANE_VERSION ([0-9]+\.[0-9]+\.[0-9]+)\)$", text, re.MULTILINE)
    assert match, "cmake/KorvaneVersion.cmake: no set(KORVANE_VERSION x.y.z)"
    return match.group(1)


def test_the_module_and_the_batch_carry_the_project_version():
    version = project_version()
    assert korvane.__version__ == version
    assert korvane._korvane.__version__ == version
    result = subprocess.run([sys.executable, "-m", "korvane", "batch", "--version"], capture_output=True, text=True,
                            check=False, timeout=120, env=dict(os.environ))
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == f"korvane-batch {version}"


def test_the_python_package_metadata_takes_the_project_version():
    pyproject = (REPO / "pyproject.toml").read_text()
    assert not re.search(r"^version\s*=", pyproject, re.MULTILINE), "pyproject.toml must not hold a version of its own"
    assert re.search(r'^dynamic = \["version"\]', pyproject, re.MULTILINE)
    result = subprocess.run([sys.executable, "setup.py", "--version"], cwd=REPO, capture_output=True, text=True,
                            check=False, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip().splitlines()[-1] == project_version()


@pytest.mark.parametrize(
    "name, pattern",
    [
        ("korvane.1", r'^\.TH KORVANE 1 "[^"]*" "korvane {}"'),
        ("korvane.pc", r"^Version: {}$"),
        ("korvaneConfigVersion.cmake", r'^set\(PACKAGE_VERSION "{}"\)$'),
    ],
)
def test_the_build_gives_the_project_version_to_the_installed_files(tool, name, pattern):
    path = tool.parent / name
    if not path.exists():
        pytest.skip(f"not configured: {path}")
    text = path.read_text()
    assert re.search(pattern.format(re.escape(project_version())), text, re.MULTILINE), f"{path}:\n{text[:300]}"
