#!/usr/bin/python3
"""Peak memory and time of korvane.contrast_tiled on a large tiled TIFF pair, run by hand:
    /usr/bin/python3 bench/tiled_tiff.py [build dir] [side] [tile] [window] [work dir]
    (defaults: build, 60000, 1024, 7, ${TMPDIR:-/tmp}/korvane-bench)

Writes (once) a side x side 8-bit grey TIFF and a matching 8-bit label TIFF, both in 512 x 512 tiles (deflate),
built tile by tile so that the writer never holds the image (2.9 GB at 60000 a side); then evaluates the criterion
from the two files through tifffile's zarr stores in a child process under /usr/bin/time -v, on
korvane.default_threads() threads (KORVANE_THREADS sets them), and prints wall and processor time, the peak
resident memory and that memory per pixel, with the machine load before and after. At sides up to 8192 it also
checks the value against korvane.contrast on the images in memory (to the last bit).
"""
import os
import re
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
SIDE = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
TILE = int(sys.argv[3]) if len(sys.argv) > 3 else 1024
WINDOW = int(sys.argv[4]) if len(sys.argv) > 4 else 7
WORK = sys.argv[5] if len(sys.argv) > 5 else os.path.join(os.environ.get("TMPDIR", "/tmp"), "korvane-bench")
CHUNK = 512


def label_tile(y0, x0):
    """Warped blocks of about 90 x 70 pixels, 256 levels. A pixel's block row is (y + a whole shift that follows
    x) // 90 and its block column (x + a whole shift that follows y) // 70; both come from small tables looked up
    with 16-bit indices, and the level is a multiplicative hash of the two, all in bytes (wrapping is the modulo
    256). About a tenth of the cost of doing the same per pixel in 64-bit integers."""
    y = np.arange(y0, y0 + CHUNK)
    x = np.arange(x0, x0 + CHUNK)
    row_shift = np.floor(9 * np.sin(x / 23.0)).astype(np.int16)  # -9 .. 8
    col_shift = np.floor(7 * np.cos(y / 19.0)).astype(np.int16)  # -7 .. 7
    block_rows = (np.arange(y0 - 9, y0 + CHUNK + 9) // 90 * 7919 % 256).astype(np.uint8)
    block_cols = (np.arange(x0 - 7, x0 + CHUNK + 7) // 70 % 256).astype(np.uint8)
    local = np.arange(CHUNK, dtype=np.int16)
    cell = block_rows[(local[:, None] + 9) + row_shift[None, :]] + block_cols[(local[None, :] + 7) + col_shift[:, None]]
    return cell * np.uint8(2654435761 % 256)


def grey_tile(labels, y0, x0):
    """Each region a level of its own (so that regions stand out from their neighbours), with a texture and noise;
    16-bit integers throughout: 34 + 3 * 45 + 12 + 12 stays inside a byte, so nothing needs clipping."""
    rng = np.random.default_rng(y0 * 1_000_003 + x0)
    across = np.rint(96 * np.sin(np.arange(x0, x0 + CHUNK) / 7.0)).astype(np.int16)
    down = np.rint(8 * np.cos(np.arange(y0, y0 + CHUNK) / 9.0)).astype(np.int16)
    grey = across[None, :] * down[:, None]
    grey >>= 6  # texture in -12 .. 12
    grey += (labels & 3).astype(np.int16) * 45
    grey += rng.integers(0, 13, (CHUNK, CHUNK), dtype=np.int16)
    grey += 34
    return grey.astype(np.uint8)


def write(path, make):
    """Writes a tiled TIFF tile by tile (make(labels, y0, x0) gives a tile from its label tile), never holding the
    image; the file appears under its name only once complete."""
    import tifffile

    if os.path.exists(path):
        return

    def tiles():
        for y0 in range(0, SIDE, CHUNK):
            for x0 in range(0, SIDE, CHUNK):
                yield make(label_tile(y0, x0), y0, x0)

    tifffile.imwrite(path + ".part", tiles(), shape=(SIDE, SIDE), dtype=np.uint8, tile=(CHUNK, CHUNK),
                     compression="zlib", compressionargs={"level": 1}, bigtiff=True)
    os.replace(path + ".part", path)


CHILD = """
import sys, time, tifffile, zarr, korvane
grey = zarr.open(tifffile.imread(sys.argv[1], aszarr=True), mode="r")
labels = zarr.open(tifffile.imread(sys.argv[2], aszarr=True), mode="r")
start = time.perf_counter(); cpu = time.process_time()
value = korvane.contrast_tiled(grey, labels, int(sys.argv[3]), tile=int(sys.argv[4]))
print(repr(value), time.perf_counter() - start, time.process_time() - cpu, korvane.default_threads())
"""


def main():
    os.makedirs(WORK, exist_ok=True)
    grey_path = os.path.join(WORK, f"tiled_{SIDE}_grey.tif")
    label_path = os.path.join(WORK, f"tiled_{SIDE}_labels.tif")
    print(f"load before: {os.getloadavg()[0]:.2f}  ({os.cpu_count()} processors)")
    start = time.perf_counter()
    write(grey_path, grey_tile)
    write(label_path, lambda labels, y0, x0: labels)
    print(f"inputs: {SIDE} x {SIDE}, tiles {CHUNK} (written in {time.perf_counter() - start:.1f} s)")
    env = dict(os.environ, PYTHONPATH=os.path.join(BUILD, "python"))
    done = subprocess.run(["/usr/bin/time", "-v", sys.executable, "-c", CHILD, grey_path, label_path, str(WINDOW),
                           str(TILE)], capture_output=True, text=True, env=env, check=True)
    value, wall, cpu, threads = done.stdout.split()
    peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))
    pixels = SIDE * SIDE
    print(f"contrast_tiled w={WINDOW} tile={TILE} threads={threads}: value {value}, wall {float(wall):.1f} s, "
          f"cpu {float(cpu):.1f} s, peak {peak_kib / 1048576:.3f} GiB ({peak_kib * 1024 / pixels:.3f} B/px), "
          "target <= 2 GiB")
    if SIDE <= 8192:
        sys.path.insert(0, os.path.join(BUILD, "python"))
        import tifffile
        import korvane

        whole = korvane.contrast(tifffile.imread(grey_path), tifffile.imread(label_path), WINDOW)
        print(f"in memory: {whole!r} ({'same bits' if repr(whole) == value else 'DIFFERENT'})")
    print(f"load after: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
