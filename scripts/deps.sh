#!/usr/bin/env bash
# Installs the Debian packages that a command needs, when they are missing: only those of the groups named (each
# group includes the ones above it), plus any package named.
#   tool    the command-line tool and the C++ library: a C++ compiler, make and CMake   (scripts/demo.sh)
#   python  the Python module: Debian's python3 with its headers, pybind11 and numpy
#   batch   korvane-batch and the Python example: image readers, progress bar, pictures, SciPy and scikit-image
#           (flags, and the scores against a truth)                                    (scripts/batch_demo.sh)
#   tests   every test: GoogleTest, pytest, hypothesis, Dask (the batch's cluster tests) and the browser that opens
#           the batch's report                                                           (scripts/test.sh)
# Usage: scripts/deps.sh [group | package]...   (no argument: tests, that is everything)
set -euo pipefail
[ $# -gt 0 ] || set -- tests

tool=(cmake g++ make)
python=(python3 python3-dev pybind11-dev python3-numpy)
batch=(python3-pil python3-tifffile python3-zarr python3-tqdm python3-matplotlib python3-scipy python3-skimage)
tests=(libgtest-dev python3-pytest python3-hypothesis python3-dask python3-distributed chromium)

wanted=()
for arg in "$@"; do
  case "$arg" in
    tool) wanted+=("${tool[@]}") ;;
    python) wanted+=("${tool[@]}" "${python[@]}") ;;
    batch) wanted+=("${tool[@]}" "${python[@]}" "${batch[@]}") ;;
    tests) wanted+=("${tool[@]}" "${python[@]}" "${batch[@]}" "${tests[@]}") ;;
    *) wanted+=("$arg") ;;
  esac
done

installed() {
  case "$1" in
    # A compiler or CMake that is not Debian's (/usr/local, a toolchain on PATH) serves as well.
    cmake | make) command -v "$1" >/dev/null 2>&1 && return 0 ;;
    g++) command -v g++ >/dev/null 2>&1 && return 0 ;;
  esac
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

need=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || [[ " ${need[*]} " == *" $pkg "* ]] || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
echo "Installing: ${need[*]}"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
