#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The Python module and its tests: pybind11 and numpy from Debian, for Debian's interpreter /usr/bin/python3.
# korvane-batch and its tests: image readers, progress bar, Dask cluster, pictures, scikit-image's supervised scores
# against a truth (with SciPy's rank correlation), and the browser that opens its report.
for pkg in python3 python3-dev pybind11-dev python3-numpy python3-pytest python3-hypothesis python3-pil \
  python3-tifffile python3-tqdm python3-dask python3-distributed python3-matplotlib python3-skimage python3-scipy \
  chromium "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
echo "Installing: ${need[*]}"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
