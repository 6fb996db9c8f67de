#!/usr/bin/env python3
"""Where the contrast criterion misleads and where the global criterion does not, measured again: run it and compare
with the README's figures. Every figure is printed for both criteria on the same segmentations.

    PYTHONPATH=build/python /usr/bin/python3 bench/criterion_facts.py [--examples examples] [--size 128] [--jobs N]

1. Truth: synthetic shapes (clean, noisy, very noisy) and textures with a known truth (examples/make_truth_set.py),
   eight segmentations each; Spearman's correlation of each criterion's value with the truth scores (adapted Rand
   error, variation of information; sign turned so that +1 is agreement), per family and window.
2. Boundaries 3 pixels off: the value of the truth and that of the truth moved by 3 pixels, under each criterion.
3. Random labels: on each photograph of examples/, a map of one random label 0..255 per pixel against about
   twenty segmentations by standard algorithms (the bundled ones, scikit-image's SLIC at 50 to 5000 segments,
   Felzenszwalb, multi-Otsu, watershed): its value and its rank under each criterion.
4. Over-segmentation: SLIC at 50, 100, 200, 500, 1000, 2000 and 5000 segments; the rank correlation of each
   criterion's value with the number of segments per photograph.
5. The batch's flags (korvane.batch.flags) on all of these: which ones they name.

The global criterion is computed as korvane-batch computes it (korvane.batch.criteria: the label image is the
original, homogeneity mode 0); a segmentation that it refuses is named and left out of its ranks and correlations.
Needs scikit-image and scipy (Debian: python3-skimage). Takes some minutes on one core (--jobs N: N processes, the
same figures); no figure is timed.
"""

import argparse
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = ("camera", "coins", "cell", "brick", "gravel", "grass")
SLIC_COUNTS = (50, 100, 200, 500, 1000, 2000, 5000)


def candidates(photo: np.ndarray, examples: str, name: str, random: np.ndarray) -> dict:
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
    result["random"] = random
    return {key: np.ascontiguousarray(labels, dtype=np.int32) for key, labels in result.items()}


def flags_of(picture: np.ndarray, labels: np.ndarray, window: int) -> str:
    import korvane
    from korvane.batch.flags import warnings

    return warnings(picture, labels, window, korvane.contrast_report(picture, labels, window).regions)["flags"]


def spearman(a, b) -> float:
    from scipy.stats import spearmanr

    return float(spearmanr(a, b)[0])


def both_values(picture: np.ndarray, labels: np.ndarray, window: int) -> dict:
    """{"contrast": value, "global": value or None when the global criterion refuses the segmentation}."""
    import korvane
    from korvane.batch.criteria import global_value

    return {"contrast": korvane.contrast(picture, labels, window), "global": global_value(picture, labels, window)}


CRITERIA = ("contrast", "global")


def random_ranks(name: str, values: dict, tally: dict) -> None:
    """Prints the random map's value and rank under each criterion on one photograph; counts first and last."""
    parts = []
    for criterion in CRITERIA:
        scored = {k: v[criterion] for k, v in values.items() if v[criterion] is not None}
        refused = len(values) - len(scored)
        order = sorted(scored, key=scored.get, reverse=True)
        best_other = next(k for k in order if k != "random")
        rank = order.index("random") + 1
        tally[criterion]["first"] += rank == 1
        tally[criterion]["last"] += rank == len(order)
        tally[criterion]["values"].append(scored["random"])
        note = f" ({refused} refused)" if refused else ""
        parts.append(f"{criterion} {scored['random']:.3f}, rank {rank} of {len(order)}{note}, best other "
                     f"{best_other} {scored[best_other]:.3f}")
    print(f"   {name:7s} random: " + "; ".join(parts))


def truth_rhos(rows: list, criterion: str) -> tuple:
    """Spearman's correlations of a criterion's values with the two truth scores (sign turned), over the scored rows."""
    scored = [r for r in rows if r[criterion] is not None]
    finite = [r for r in scored if np.isfinite(r["are"])]
    return (spearman([r[criterion] for r in finite], [-r["are"] for r in finite]),
            spearman([r[criterion] for r in scored], [-r["vi"] for r in scored]))


def photo_task(name: str, examples: str, random: np.ndarray, window: int) -> dict:
    """Both criteria and the flags of every candidate segmentation of one photograph."""
    photo = np.asarray(Image.open(os.path.join(examples, f"{name}.bmp")).convert("L"))
    segs = candidates(photo, examples, name, random)
    return {key: dict(both_values(photo, labels, window), flags=flags_of(photo, labels, window))
            for key, labels in segs.items()}


def synthetic_task(family: str, noise, number: int, size: int, window: int) -> dict:
    """Per window: each segmentation's values under both criteria and its truth scores; the flags at `window`."""
    from korvane.batch.truth import truth_scores

    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    import make_truth_set as synthetic

    local = np.random.default_rng(100 + number)
    truth = synthetic.shapes_truth(size, local)
    picture = synthetic.texture_picture(truth, local) if noise is None else synthetic.shapes_picture(truth, noise, local)
    segs = synthetic.segmentations(picture, truth, local)
    result = {"flags": {}, "rows": {}}
    for key, labels in segs.items():
        labels = labels.astype(np.int32)
        scores = truth_scores(truth, labels)
        for test_window in WINDOWS:
            row = both_values(picture, labels, test_window)
            row.update(are=scores["are"], vi=scores["vi_split"] + scores["vi_merge"])
            result["rows"].setdefault(test_window, {})[key] = row
        result["flags"][key] = bool(flags_of(picture, labels, window))
    return result


WINDOWS = (3, 7, 15)
FAMILIES = {"clean": 4.0, "noisy": 25.0, "very noisy": 60.0, "texture": None}


def print_synthetic(synthetic: dict, flagged: dict, refused: list) -> None:
    """Parts 1 and 2: the agreement of each criterion with the truth, the truth and the truth moved."""
    print("1. Synthetic truth: Spearman's correlation of each value with the truth scores (+1: agreement)")
    shift_gaps = {(c, w): [] for c in CRITERIA for w in WINDOWS}
    every = {c: [] for c in CRITERIA}
    for family in FAMILIES:
        for test_window in WINDOWS:
            rhos = {c: ([], []) for c in CRITERIA}
            for number in range(4):
                found = synthetic[(family, number)]
                by_key = found["rows"][test_window]
                refused += [f"{family} {number} {k} window {test_window}" for k, r in by_key.items()
                            if r["global"] is None]
                if family == "clean":
                    for c in CRITERIA:
                        shift_gaps[(c, test_window)] += [by_key["truth"][c], by_key["shifted"][c]]
                for c in CRITERIA:
                    are_rho, vi_rho = truth_rhos(list(by_key.values()), c)
                    rhos[c][0].append(are_rho)
                    rhos[c][1].append(vi_rho)
                    every[c] += [are_rho, vi_rho]
            for c in CRITERIA:
                are_rhos, vi_rhos = rhos[c]
                print(f"   {c:8s} {family:10s} window {test_window:2d}: adapted Rand error {np.mean(are_rhos):+.2f} "
                      f"(images {min(are_rhos):+.2f} to {max(are_rhos):+.2f}), variation of information "
                      f"{np.mean(vi_rhos):+.2f} ({min(vi_rhos):+.2f} to {max(vi_rhos):+.2f})")
    for found in synthetic.values():
        for key, mark in found["flags"].items():
            flagged.setdefault(f"synthetic {key}", []).append(mark)
    for c in CRITERIA:
        values = every[c]
        print(f"   {c}: every picture and window, both scores: {min(values):+.2f} to {max(values):+.2f}, "
              f"{sum(v > 0 for v in values)} of {len(values)} above 0")

    print("2. The truth and the truth moved 3 pixels (value of each), clean shapes")
    for (criterion, test_window), values in shift_gaps.items():
        pairs = [" / ".join("-" if v is None else f"{v:.3f}" for v in values[i:i + 2]) for i in range(0, len(values), 2)]
        print(f"   {criterion:8s} window {test_window:2d}: " + ", ".join(pairs))


def print_photos(photos: list, photo_values: list, window: int, flagged: dict, named: list, refused: list) -> None:
    """Parts 3 and 4: the random maps' ranks and the SLIC sweep on the photographs."""
    print(f"3. Random labels against standard segmentations, window {window}")
    tally = {c: {"first": 0, "last": 0, "values": []} for c in CRITERIA}
    sweeps = {}
    for name, values in zip(photos, photo_values):
        refused += [f"{name} {key}" for key, v in values.items() if v["global"] is None]
        random_ranks(name, values, tally)
        sweeps[name] = {c: [values[f"slic {count}"][c] for count in SLIC_COUNTS] for c in CRITERIA}
        for key, v in values.items():
            flagged.setdefault(key.split(" ")[0] if key != "random" else "random", []).append(bool(v["flags"]))
            if v["flags"] and key != "random":
                named.append(f"{name} {key} ({v['flags']})")
    for criterion in CRITERIA:
        marks = tally[criterion]
        print(f"   {criterion}: random ranks first on {marks['first']} and last on {marks['last']} of {len(photos)} "
              f"photographs; values {min(marks['values']):.3f} to {max(marks['values']):.3f}")
    on_photos = [r for r in refused if "window" not in r]
    if on_photos:
        print("   refused by the global criterion: " + ", ".join(on_photos))

    print(f"4. SLIC segments {SLIC_COUNTS}, window {window}")
    for criterion in CRITERIA:
        rising = 0
        for name, by_criterion in sweeps.items():
            pairs = [(c, v) for c, v in zip(SLIC_COUNTS, by_criterion[criterion]) if v is not None]
            rho = spearman([c for c, _ in pairs], [v for _, v in pairs]) if len(pairs) > 2 else float("nan")
            rising += rho > 0
            shown = " ".join("  -  " if v is None else f"{v:.3f}" for v in by_criterion[criterion])
            print(f"   {criterion:8s} {name:7s} {shown}  (rank correlation with count {rho:+.2f})")
        print(f"   {criterion}: the value rises with the count (correlation > 0) on {rising} of {len(sweeps)} "
              "photographs")



def main() -> None:
    import multiprocessing

    import korvane  # noqa: F401  (fails early without the module)

    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--examples", default=os.path.join(HERE, "..", "examples"))
    parser.add_argument("--size", type=int, default=128, help="side of the synthetic pictures")
    parser.add_argument("--window", type=int, default=7, help="window of parts 3, 4 and 5")
    parser.add_argument("--jobs", type=int, default=1, help="processes that compute at once (same figures)")
    args = parser.parse_args()
    rng = np.random.default_rng(7)
    window = args.window
    flagged = {}
    named = []  # flagged segmentations of the photographs, other than the random maps
    refused = []  # segmentations that the global criterion refuses

    photos = [n for n in PHOTOS if os.path.exists(os.path.join(args.examples, f"{n}.bmp"))]
    # One random map per photograph, drawn in turn from one generator.
    randoms = [rng.integers(0, 256, np.asarray(Image.open(os.path.join(args.examples, f"{n}.bmp"))).shape[:2])
               for n in photos]
    sys.stdout.reconfigure(line_buffering=True)  # each part as soon as it is known
    with multiprocessing.get_context("forkserver").Pool(args.jobs) as pool:
        # The small synthetic pictures first: their figures come out while the photographs are computed.
        synthetic_jobs = {(family, number): pool.apply_async(synthetic_task, (family, noise, number, args.size,
                                                                              window))
                          for family, noise in FAMILIES.items() for number in range(4)}
        photo_jobs = [pool.apply_async(photo_task, (n, args.examples, r, window)) for n, r in zip(photos, randoms)]
        synthetic = {key: job.get() for key, job in synthetic_jobs.items()}
        print_synthetic(synthetic, flagged, refused)
        photo_values = [job.get() for job in photo_jobs]
    print_photos(photos, photo_values, window, flagged, named, refused)

    print(f"5. Flagged by the batch (window {window}): share of the segmentations of each kind")
    for key, marks in sorted(flagged.items()):
        print(f"   {key:24s} {sum(marks)} of {len(marks)}")
    print("   flagged segmentations of the photographs: " + ", ".join(named))
    synthetic_refused = [r for r in refused if "window" in r]
    if synthetic_refused:
        print("   refused by the global criterion on the synthetic set: " + ", ".join(synthetic_refused))


if __name__ == "__main__":
    main()
