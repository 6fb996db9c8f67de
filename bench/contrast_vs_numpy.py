"""The library's contrast criterion (through the built tool) against the numpy/scipy version of
bench/contrast_numpy.py, side by side in one run.

1. Checks that both give the same value, printed to 20 digits, on small random cases (odd and even windows).
2. Times both on a size x size segmentation of K levels (default 2048, 256, window 7): the tool as a whole
   process (reading, "toto.bmp", exit), the numpy version in memory (inputs already loaded). Prints the medians
   of the wall and processor times and their ratio.

Usage: /usr/bin/python3 bench/contrast_vs_numpy.py <tool> <make_inputs> [size] [K] [w] [runs]
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from contrast_numpy import contrast_numpy  # noqa: E402


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run_tool(tool, original, segmentation, w, workdir):
    out = subprocess.run([tool, original, segmentation, str(w)], input=b"\n", stdout=subprocess.PIPE,
                         cwd=workdir, check=True).stdout.decode()
    return out.splitlines()[0].split(" = ")[1]


def check_small_cases(tool, workdir):
    rng = np.random.default_rng(15)
    for trial in range(12):
        H, W = rng.integers(3, 40, size=2)
        K = int(rng.integers(1, 12))
        w = int(rng.integers(1, 12))
        labels = rng.integers(0, K, size=(H, W)) * 20
        if trial % 2:  # blocks instead of noise
            labels = (np.arange(H)[:, None] // 5 * 7 + np.arange(W)[None, :] // 4) % K * 20
        grey = rng.integers(0, 256, size=(H, W)).astype(np.uint8)
        Image.fromarray(labels.astype(np.uint8)).save(os.path.join(workdir, "seg.bmp"))
        Image.fromarray(grey).save(os.path.join(workdir, "orig.bmp"))
        ours = run_tool(tool, os.path.join(workdir, "orig.bmp"), os.path.join(workdir, "seg.bmp"), w, workdir)
        theirs = "%.20g" % contrast_numpy(grey, labels, w)
        status = "same" if ours == theirs else "DIFFERENT"
        print(f"check {W:3d} x {H:3d} K={K:2d} w={w:2d}: tool {ours} numpy {theirs} {status}")
        if ours != theirs:
            sys.exit(1)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    tool, make_inputs = sys.argv[1], sys.argv[2]
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 2048
    K = int(sys.argv[4]) if len(sys.argv) > 4 else 256
    w = int(sys.argv[5]) if len(sys.argv) > 5 else 7
    runs = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    bench = os.environ.get("BENCH_DIR", os.path.join(tempfile.gettempdir(), "korvane-bench"))
    work = os.path.join(bench, "work")
    os.makedirs(work, exist_ok=True)
    check_small_cases(tool, work)
    original = os.path.join(bench, f"original_{size}.bmp")
    segmentation = os.path.join(bench, f"seg_{size}_k{K}.bmp")
    if not os.path.exists(segmentation):
        subprocess.run([make_inputs, bench, str(size), str(K)], check=True)
    grey = np.asarray(Image.open(original))
    labels = np.asarray(Image.open(segmentation))
    print(f"load: {os.getloadavg()}")
    tool_wall, tool_cpu, np_wall, np_cpu = [], [], [], []
    for _ in range(runs):  # alternated, so that both see the same machine load
        c0, t0 = children_cpu(), time.perf_counter()
        ours = run_tool(tool, original, segmentation, w, work)
        tool_wall.append(time.perf_counter() - t0)
        tool_cpu.append(children_cpu() - c0)
        c0, t0 = time.process_time(), time.perf_counter()
        theirs = "%.20g" % contrast_numpy(grey, labels, w)
        np_wall.append(time.perf_counter() - t0)
        np_cpu.append(time.process_time() - c0)
        print(f"run: tool {tool_wall[-1]:.3f} s wall {tool_cpu[-1]:.3f} s cpu = {ours}; "
              f"numpy {np_wall[-1]:.3f} s wall {np_cpu[-1]:.3f} s cpu = {theirs}")
    print(f"{size} x {size}, K = {K}, w = {w}, {runs} runs: tool median {median(tool_wall):.3f} s wall "
          f"{median(tool_cpu):.3f} s cpu; numpy median {median(np_wall):.3f} s wall {median(np_cpu):.3f} s cpu; "
          f"ratio numpy / tool: {median(np_wall) / median(tool_wall):.1f} x wall, "
          f"{median(np_cpu) / median(tool_cpu):.1f} x cpu; values {'equal' if ours == theirs else 'DIFFER'}")
    print(f"load: {os.getloadavg()}")


if __name__ == "__main__":
    main()
