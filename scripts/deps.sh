#!/usr/bin/env bash
# Installs the Debian packages that a command needs, when they are missing: only those of the groups named (each
# group includes the ones above it), plus any package named; only those, without the packages they merely
# recommend, and quietly (apt's output is shown only when the installation fails).
#   tool    the command-line tool and the C++ library: a C++ compiler, make, CMake, and pkg-config for a program
#           of your own on the installed library                                        (scripts/demo.sh)
#   python  the Python module: Debian's python3 with its headers, pybind11 and numpy
#   batch   korvane-batch and the Python example: image readers (Pillow, tifffile, and zarr for TIFF files read a
#           block at a time), progress bar, pictures, SciPy and scikit-image (the scores against a truth)
#                                                                                        (scripts/batch_demo.sh)
#   tests   every test: GoogleTest, pytest, hypothesis, Dask (the batch's cluster tests), and the browser that opens
#           the batch's report with the fonts it draws the page in (a recommendation of the browser's, named here
#           since recommendations are not installed)                                     (scripts/test.sh)
# Usage: scripts/deps.sh [group | package]...   (no argument: tests, that is everything)
set -euo pipefail
[ $# -gt 0 ] || set -- tests

tool=(cmake g++ make pkg-config)
python=(python3 python3-dev pybind11-dev python3-numpy)
batch=(python3-pil python3-tifffile python3-zarr python3-tqdm python3-matplotlib python3-scipy python3-skimage)
tests=(libgtest-dev python3-pytest python3-hypothesis python3-dask python3-distributed chromium fonts-liberation)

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
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! $sudo_cmd apt-get update -qq >"$log" 2>&1 ||
  ! DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}" >"$log" 2>&1
then
  cat "$log" >&2
  echo "scripts/deps.sh: installing ${need[*]} failed (apt's output above)" >&2
  exit 1
fi
echo "Installed: ${need[*]}"
