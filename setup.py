"""Builds the korvane._korvane extension with the project's CMake build (pybind11 and numpy from the system).

Metadata and the pure Python package are described in pyproject.toml. Install without any package index, with the
interpreter's own packages (Debian: python3-numpy, pybind11-dev, python3-dev, cmake, g++):
    python3 -m venv --system-site-packages venv && venv/bin/pip install --no-build-isolation .
"""

import os
import pathlib
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project with only the module switched on and copies the module into the package."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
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
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_korvane", "-j", jobs], check=True)
        built = next((build_dir / "python" / "korvane").glob("_korvane*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(ext_modules=[CMakeExtension("korvane._korvane")], cmdclass={"build_ext": CMakeBuild})
