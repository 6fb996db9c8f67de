#!/usr/bin/env bash
# korvane.contrast (Python) against the tool on generated inputs, side by side in one run.
#
# Usage: bench/python_contrast.sh [runs] [size] [window]        (defaults: 5 runs, 4096, w = 7)
#        PYTHON_BUILD=<build dir> takes the Python module from another build (to compare two versions).
# Environment: BENCH_DIR and BUILD_DIR as for bench/run.sh (the inputs are shared with it).
#
# Per segmentation (K = 2, 16, 256 grey levels), runs alternate between the tool, the I/O floor (reads the two
# files and writes a file of the size of "toto.bmp": the tool's file work) and one Python process that reads the
# files with Pillow and times the korvane.contrast call alone. Printed: medians of the tool's wall time, of the tool
# less the I/O floor, of the Python call, their ratio; peak resident memory of the tool and of the Python process
# (interpreter, numpy and the decoded images included) and the Python process's growth during the call.
# Then, per label type (uint8, int32, int64), the call's peak memory beyond the caller's arrays in bytes per
# pixel (the resident memory the call adds at its highest, divided by the pixel count; medians).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
n="${2:-4096}"
w="${3:-7}"
bench="${BENCH_DIR:-${TMPDIR:-/tmp}/korvane-bench}"
build="${BUILD_DIR:-build-bench}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON -DKORVANE_BUILD_TESTS=OFF \
  -DKORVANE_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" -j 2 --target korvane make_inputs io_floor _korvane >/dev/null
tool="$PWD/$build/korvane"
floor="$PWD/$build/bench/io_floor"
script="$PWD/bench/python_contrast.py"
export PYTHONPATH="$PWD/${PYTHON_BUILD:-$build}/python"
mkdir -p "$bench/work"
[ -f "$bench/seg_${n}_k256.bmp" ] || "$build/bench/make_inputs" "$bench" "$n" 2 16 256

median() { sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

printf '%-5s %4s %3s | %8s %8s %8s %6s | %9s %9s %9s | %s\n' size K w tool_s tool-io python python/ \
  tool_MiB py_MiB py_call equal
for k in 2 16 256; do
  orig="$bench/original_${n}.bmp"
  seg="$bench/seg_${n}_k${k}.bmp"
  toolT=() netT=() pyT=() toolPeak=0 pyPeak=0 pyGrowth=0 same=yes
  for ((i = 0; i < runs; i++)); do
    (cd "$bench/work" && /usr/bin/time -o "$bench/time.txt" -f "%e %M" "$tool" "$orig" "$seg" "$w" \
      </dev/null >"$bench/tool.txt" 2>/dev/null) || true
    read -r t kib < "$bench/time.txt"
    (cd "$bench/work" && /usr/bin/time -o "$bench/time.txt" -f "%e %M" "$floor" "$orig" "$seg" "$w" \
      </dev/null >/dev/null 2>&1) || true
    read -r f _ < "$bench/time.txt"
    read -r p pkib before value < <(cd "$bench/work" && /usr/bin/python3 "$script" "$orig" "$seg" "$w")
    toolT+=("$t")
    netT+=("$(awk -v t="$t" -v f="$f" 'BEGIN { print t - f }')")
    pyT+=("$p")
    [ "$kib" -gt "$toolPeak" ] && toolPeak="$kib"
    [ "$pkib" -gt "$pyPeak" ] && pyPeak="$pkib"
    [ $((pkib - before)) -gt "$pyGrowth" ] && pyGrowth=$((pkib - before))
    grep -q "^Korvane = ${value}\$" "$bench/tool.txt" || same=NO
  done
  tm=$(printf '%s\n' "${toolT[@]}" | median)
  nm=$(printf '%s\n' "${netT[@]}" | median)
  pm=$(printf '%s\n' "${pyT[@]}" | median)
  awk -v n="$n" -v k="$k" -v w="$w" -v t="$tm" -v nt="$nm" -v p="$pm" -v tp="$toolPeak" -v pp="$pyPeak" \
    -v pg="$pyGrowth" -v s="$same" \
    'BEGIN { printf "%-5s %4s %3s | %8.3f %8.3f %8.3f %6.2f | %9.1f %9.1f %9.1f | %s\n",
             n, k, w, t, nt, p, (nt > 0 ? p / nt : 0), tp / 1024, pp / 1024, pg / 1024, s }'
done

echo
printf '%-5s %4s %3s | %-6s %10s %10s | %s\n' size K w labels call_s B/px equal
for k in 2 16 256; do
  orig="$bench/original_${n}.bmp"
  seg="$bench/seg_${n}_k${k}.bmp"
  expected=$(cd "$bench/work" && /usr/bin/python3 "$script" "$orig" "$seg" "$w" uint8 | awk '{ print $4 }')
  for dtype in uint8 int32 int64; do
    times=() perPixel=() same=yes
    for ((i = 0; i < runs; i++)); do
      read -r p _ _ value bpp < <(cd "$bench/work" && /usr/bin/python3 "$script" "$orig" "$seg" "$w" "$dtype")
      times+=("$p")
      perPixel+=("$bpp")
      [ "$value" = "$expected" ] || same=NO
    done
    tm=$(printf '%s\n' "${times[@]}" | median)
    bm=$(printf '%s\n' "${perPixel[@]}" | median)
    printf '%-5s %4s %3s | %-6s %10.3f %10.2f | %s\n' "$n" "$k" "$w" "$dtype" "$tm" "$bm" "$same"
  done
done
