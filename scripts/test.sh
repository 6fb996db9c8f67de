#!/usr/bin/env bash
# Builds the library, the tool, the Python module and every test program, then runs all tests: the C++ ones (ctest),
# then the Python ones (pytest, with Debian's interpreter /usr/bin/python3, which has Debian's numpy).
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
"./scripts/deps.sh" tests
build="${1:-build}"
shift || true
jobs="$(nproc 2>/dev/null || echo 2)"
# A compiler cache, where the machine has one, makes a rebuild of unchanged files nearly free.
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# The Python tests run on the module just built. In a sanitizer build the module needs the sanitizer runtimes loaded
# before the interpreter starts (the interpreter itself is not instrumented); leak detection is off because the
# interpreter keeps its objects until exit.
repo="$PWD"
build_dir="$(cd "$build" && pwd)"
python_env=(PYTHONPATH="$build_dir/python" KORVANE_TOOL="$build_dir/korvane")
if grep -q '^KORVANE_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt"; then
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
  python_env+=(LD_PRELOAD="$("$cxx" -print-file-name=libasan.so):$("$cxx" -print-file-name=libubsan.so)"
               ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
fi
(cd "$build_dir" && env "${python_env[@]}" /usr/bin/python3 -m pytest -q -p no:cacheprovider "$repo/python/tests")
