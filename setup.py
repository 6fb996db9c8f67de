"""Builds the korvane._korvane extension with the project's CMake build (pybind11 and numpy from the system).

Metadata and the pure Python package are described in pyproject.toml; the version is the project's one version, read
from cmake/KorvaneVersion.cmake. Install without any package index, with the interpreter's own packages (Debian:
python3-venv, python3-numpy, pybind11-dev, python3-dev, cmake, g++):
    /usr/bin/python3 -m venv --system-site-packages venv
    venv/bin/pip install -v --no-build-isolation --no-index .
The build happens in build-python/ (never in CMake's build/); -v shows CMake's progress (CMAKE_BUILD_PARALLEL_LEVEL
sets the number of compiler processes, default: the cores).
"""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def korvane_version():
    """The version that CMake gives the library, the tool and the manual page."""
    text = (ROOT / "cmake" / "KorvaneVersion.cmake").read_text()
    match = re.search(r"^set\(KORVANE_VERSION ([0-9]+\.[0-9]+\.[0-9]+)\)", text, re.MULTILINE)
    if not match:
        raise RuntimeError("cmake/KorvaneVersion.cmake: no set(KORVANE_VERSION x.y.z)")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project with only the module switched on and copies the module into the package."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
        print(f"korvane: building the C++ library and the module with CMake in {build_dir} ({jobs} jobs)", flush=True)
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build_dir),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DKORVANE_BUILD_TESTS=OFF",
                "-DKORVANE_BUILD_PYTHON=ON",
                f"-DPython3_EXECUTABLE={sys.executable}",
            ],
            check=True,
        )
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_korvane", "-j", jobs], check=True)
        built = next((build_dir / "python" / "korvane").glob("_korvane*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(
    version=korvane_version(),
    ext_modules=[CMakeExtension("korvane._korvane")],
    cmdclass={"build_ext": CMakeBuild},
    # Its own build folder: CMake's build/ (scripts/test.sh, the README) stays as CMake left it.
    options={"build": {"build_base": "build-python"}},
)
