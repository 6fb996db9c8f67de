#!/usr/bin/env bash
# Times the tool on large generated inputs against the I/O floor and the straightforward implementation.
#
# Usage: bench/run.sh [runs] [sizes...]          (defaults: 5 runs, sizes 2048 4096)
# Environment: BENCH_DIR (inputs and scratch, default ${TMPDIR:-/tmp}/korvane-bench), BUILD_DIR (default
# build-bench), STRAIGHTFORWARD_MAX (largest size at which the straightforward implementation is timed, default
# 2048; larger sizes are extrapolated from it by the pixel ratio and marked "~") and STRAIGHTFORWARD_W (the
# window sizes at which it is timed, default 7: it takes minutes per case).
#
# Every figure is a whole process (start-up, reading, "toto.bmp", exit) measured by /usr/bin/time: the median of
# the wall times over the runs, and the largest peak resident memory. Inputs are deterministic (make_inputs).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2048 4096)
bench="${BENCH_DIR:-${TMPDIR:-/tmp}/korvane-bench}"
build="${BUILD_DIR:-build-bench}"
straightMax="${STRAIGHTFORWARD_MAX:-2048}"
straightW=" ${STRAIGHTFORWARD_W:-7} "

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target korvane make_inputs io_floor straightforward_tool >/dev/null
tool="$PWD/$build/korvane"
floor="$PWD/$build/bench/io_floor"
straight="$PWD/$build/bench/straightforward_tool"
mkdir -p "$bench/work"
for n in "${sizes[@]}"; do
  [ -f "$bench/seg_${n}_k256.bmp" ] || "$build/bench/make_inputs" "$bench" "$n" 2 16 256
done

# measure PROGRAM ARGS... -> "median_wall_seconds peak_kib median_cpu_seconds"
measure() {
  local i out times=() peak=0
  for ((i = 0; i < runs; i++)); do
    (cd "$bench/work" && /usr/bin/time -o "$bench/time.txt" -f "%e %M %U %S" "$@" </dev/null >/dev/null 2>&1) || true
    read -r wall kib user sys < <(tail -n 1 "$bench/time.txt")
    times+=("$wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
    [ "$kib" -gt "$peak" ] && peak="$kib"
  done
  local wallMedian cpuMedian
  wallMedian=$(printf '%s\n' "${times[@]}" | cut -d' ' -f1 | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  cpuMedian=$(printf '%s\n' "${times[@]}" | cut -d' ' -f2 | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  echo "$wallMedian $peak $cpuMedian"
}

printf '%-5s %4s %3s | %7s %7s %9s %6s | %7s %7s %6s | %10s %8s\n' size K w tool_s cpu_s peak_MiB B/px \
  floor_s f_cpu_s xfloor straight_s speedup
declare -A toolTime toolCpu straightTime
for n in "${sizes[@]}"; do
  for k in 2 16 256; do
    for w in 3 7 15; do
      orig="$bench/original_${n}.bmp"
      seg="$bench/seg_${n}_k${k}.bmp"
      read -r t peak c < <(measure "$tool" "$orig" "$seg" "$w")
      read -r f _ fc < <(measure "$floor" "$orig" "$seg" "$w")
      toolTime[$n,$k,$w]=$t
      toolCpu[$n,$k,$w]=$c
      if [[ "$straightW" != *" $w "* ]]; then
        s="" shown="-"
      elif [ "$n" -le "$straightMax" ]; then
        read -r s _ < <(runs=1 measure "$straight" "$orig" "$seg" "$w")
        straightTime[$n,$k,$w]=$s
        shown="$s"
      elif [ -n "${straightTime[$straightMax,$k,$w]:-}" ]; then
        s=$(awk -v s="${straightTime[$straightMax,$k,$w]}" -v a="$n" -v b="$straightMax" \
          'BEGIN { printf "%.2f", s * (a * a) / (b * b) }')
        shown="~$s"
      else
        s="" shown="-"
      fi
      padded=$(( (n + w - 1) * (n + w - 1) ))
      awk -v n="$n" -v k="$k" -v w="$w" -v t="$t" -v c="$c" -v p="$peak" -v px="$padded" -v f="$f" -v fc="$fc" \
        -v s="$s" -v sh="$shown" \
        'BEGIN { sp = (s == "" || t == 0) ? "-" : sprintf("%.0fx", s / t);
                 printf "%-5s %4s %3s | %7.3f %7.3f %9.1f %6.2f | %7.3f %7.3f %6.2f | %10s %8s\n",
                        n, k, w, t, c, p / 1024, p * 1024 / px, f, fc, (f > 0 ? t / f : 0), sh, sp }'
    done
  done
done

echo
big="${sizes[${#sizes[@]} - 1]}"
small="${sizes[0]}"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "K = 256 / K = 2 at ${big}, w = 7:        $(ratio "${toolTime[$big,256,7]}" "${toolTime[$big,2,7]}") (target <= 1.3)"
echo "w = 15 / w = 3 at ${big}, K = 16:        $(ratio "${toolTime[$big,16,15]}" "${toolTime[$big,16,3]}") (target <= 2)"
echo "${big} / ${small} at K = 256, w = 7:      $(ratio "${toolTime[$big,256,7]}" "${toolTime[$small,256,7]}")" \
  "(target <= 4.6 for 2x the side)"
# The window's cost: processor time of window 15 over window 3, for every size and K.
for n in "${sizes[@]}"; do
  for k in 2 16 256; do
    awk -v n="$n" -v k="$k" -v a="${toolCpu[$n,$k,3]}" -v b="${toolCpu[$n,$k,15]}" \
      'BEGIN { printf "%-5s K = %3s: processor time w15 / w3 = %.2f\n", n, k, (a > 0 ? b / a : 0) }'
  done
done
echo "load: $(uptime)"
