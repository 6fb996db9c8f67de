#!/usr/bin/env python3
"""Where the contrast criterion misleads, measured again: run it and compare with the README's figures.

    PYTHONPATH=build/python /usr/bin/python3 bench/criterion_facts.py [--examples examples] [--size 128]

1. Random labels: on each photograph of examples/, a map of one random label 0..255 per pixel against about
   twenty segmentations by standard algorithms (the bundled ones, scikit-image's SLIC at 50 to 5000 segments,
   Felzenszwalb, multi-Otsu, watershed): its value and its rank.
2. Over-segmentation: SLIC at 50, 100, 200, 500, 1000, 2000 and 5000 segments; the rank correlation of the value
   with the number of segments per photograph.
3. Truth: synthetic shapes (clean, noisy, very noisy) and textures with a known truth (examples/make_truth_set.py),
   eight segmentations each; Spearman's correlation of the value with the truth scores (adapted Rand error,
   variation of information; sign turned so that +1 is agreement), per family and window.
4. Boundaries 3 pixels off: the value of the truth and that of the truth moved by 3 pixels.
5. The batch's flags (korvane.batch.flags) on all of these: which ones they name.

Needs scikit-image and scipy (Debian: python3-skimage). Takes a few minutes on one core; no figure is timed.
"""

import argparse
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = ("camera", "coins", "cell", "brick", "gravel", "grass")
SLIC_COUNTS = (50, 100, 200, 500, 1000, 2000, 5000)


def candidates(photo: np.ndarray, examples: str, name: str, rng) -> dict:
    from skimage.filters import sobel, threshold_multiotsu
    from skimage.segmentation import felzenszwalb, slic, watershed

    result = {}
    for algorithm in ("otsu2", "otsu4", "slic"):
        path = os.path.join(examples, f"{name}_{algorithm}.bmp")
        if os.path.exists(path):
            result[f"bundled {algorithm}"] = np.asarray(Image.open(path))
    for count in SLIC_COUNTS:
        result[f"slic {count}"] = slic(photo, n_segments=count, compactness=0.1, channel_axis=None, start_label=0)
    for scale in (50, 200, 800):
        result[f"felzenszwalb {scale}"] = felzenszwalb(photo, scale=scale, sigma=0.8, min_size=20)
    for classes in (2, 3, 4, 5):
        result[f"multi-otsu {classes}"] = np.digitize(photo, threshold_multiotsu(photo, classes))
    for markers in (50, 250):
        result[f"watershed {markers}"] = watershed(sobel(photo), markers=markers, compactness=0.001)
    result["random"] = rng.integers(0, 256, photo.shape)
    return {key: np.ascontiguousarray(labels, dtype=np.int32) for key, labels in result.items()}


def flags_of(picture: np.ndarray, labels: np.ndarray, window: int) -> str:
    import korvane
    from korvane.batch.flags import warnings

    return warnings(picture, labels, window, korvane.contrast_report(picture, labels, window).regions)["flags"]


def spearman(a, b) -> float:
    from scipy.stats import spearmanr

    return float(spearmanr(a, b)[0])


def main() -> None:
    import korvane
    from korvane.batch.truth import truth_scores

    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--examples", default=os.path.join(HERE, "..", "examples"))
    parser.add_argument("--size", type=int, default=128, help="side of the synthetic pictures")
    parser.add_argument("--window", type=int, default=7, help="window of parts 1, 2 and 5")
    args = parser.parse_args()
    rng = np.random.default_rng(7)
    window = args.window
    flagged = {}
    named = []  # flagged segmentations of the photographs, other than the random maps

    print(f"1. Random labels against standard segmentations, window {window}")
    random_first, random_values, photos = 0, [], []
    sweeps = {}
    for name in PHOTOS:
        path = os.path.join(args.examples, f"{name}.bmp")
        if not os.path.exists(path):
            continue
        photo = np.asarray(Image.open(path).convert("L"))
        segs = candidates(photo, args.examples, name, rng)
        values = {key: korvane.contrast(photo, labels, window) for key, labels in segs.items()}
        order = sorted(values, key=values.get, reverse=True)
        rank = order.index("random") + 1
        random_first += rank == 1
        random_values.append(values["random"])
        photos.append(name)
        best_other = next(k for k in order if k != "random")
        print(f"   {name:7s} random {values['random']:.3f}, rank {rank} of {len(values)}; best other: "
              f"{best_other} {values[best_other]:.3f}")
        sweeps[name] = [values[f"slic {count}"] for count in SLIC_COUNTS]
        for key, labels in segs.items():
            flags = flags_of(photo, labels, window)
            flagged.setdefault(key.split(" ")[0] if key != "random" else "random", []).append(bool(flags))
            if flags and key != "random":
                named.append(f"{name} {key} ({flags})")
    print(f"   random ranks first on {random_first} of {len(photos)} photographs; values "
          f"{min(random_values):.3f} to {max(random_values):.3f}")

    print(f"2. SLIC segments {SLIC_COUNTS}, window {window}")
    rising = 0
    for name, values in sweeps.items():
        rho = spearman(SLIC_COUNTS, values)
        rising += rho > 0
        print(f"   {name:7s} " + " ".join(f"{v:.3f}" for v in values) + f"  (rank correlation with count {rho:+.2f})")
    print(f"   the value rises with the count (correlation > 0) on {rising} of {len(sweeps)} photographs")

    print("3. Synthetic truth: Spearman's correlation of the value with the truth scores (+1: agreement)")
    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    import make_truth_set as synthetic

    families = {"clean": 4.0, "noisy": 25.0, "very noisy": 60.0, "texture": None}
    shift_gaps = {3: [], 7: [], 15: []}
    for family, noise in families.items():
        for test_window in (3, 7, 15):
            are_rhos, vi_rhos = [], []
            for number in range(4):
                local = np.random.default_rng(100 + number)
                truth = synthetic.shapes_truth(args.size, local)
                picture = (synthetic.texture_picture(truth, local) if noise is None
                           else synthetic.shapes_picture(truth, noise, local))
                segs = synthetic.segmentations(picture, truth, local)
                rows = []
                for key, labels in segs.items():
                    labels = labels.astype(np.int32)
                    scores = truth_scores(truth, labels)
                    value = korvane.contrast(picture, labels, test_window)
                    rows.append((value, scores["are"], scores["vi_split"] + scores["vi_merge"]))
                    if family == "clean" and key in ("truth", "shifted"):
                        shift_gaps[test_window].append(value)
                    if test_window == window:
                        flagged.setdefault(f"synthetic {key}", []).append(bool(flags_of(picture, labels, window)))
                finite = [r for r in rows if np.isfinite(r[1])]
                are_rhos.append(spearman([r[0] for r in finite], [-r[1] for r in finite]))
                vi_rhos.append(spearman([r[0] for r in rows], [-r[2] for r in rows]))
            print(f"   {family:10s} window {test_window:2d}: adapted Rand error {np.mean(are_rhos):+.2f} "
                  f"(images {min(are_rhos):+.2f} to {max(are_rhos):+.2f}), variation of information "
                  f"{np.mean(vi_rhos):+.2f} ({min(vi_rhos):+.2f} to {max(vi_rhos):+.2f})")

    print("4. The truth and the truth moved 3 pixels (value of each), clean shapes")
    for test_window, values in shift_gaps.items():
        pairs = [f"{values[i]:.3f} / {values[i + 1]:.3f}" for i in range(0, len(values), 2)]
        print(f"   window {test_window:2d}: " + ", ".join(pairs))

    print(f"5. Flagged by the batch (window {window}): share of the segmentations of each kind")
    for key, marks in sorted(flagged.items()):
        print(f"   {key:24s} {sum(marks)} of {len(marks)}")
    print("   flagged segmentations of the photographs: " + ", ".join(named))


if __name__ == "__main__":
    main()
