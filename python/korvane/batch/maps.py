"""Pictures of one case: the internal and external contrast maps and the regions coloured by their score."""

import hashlib
import os
import re

import numpy as np

from .cases import Case


def map_file_name(case: Case) -> str:
    """A file name that tells the case and cannot collide: both stems, the window and a short digest."""
    stems = [os.path.splitext(os.path.basename(p))[0] for p in (case.original, case.segmentation)]
    digest = hashlib.sha1(repr(case.key()).encode("utf-8")).hexdigest()[:8]
    readable = re.sub(r"[^A-Za-z0-9_.-]+", "-", f"{stems[0]}__{stems[1]}__w{case.window}")
    return f"{readable[:80]}__{digest}.png"


def region_boundaries(labels: np.ndarray) -> np.ndarray:
    """True on every pixel that has a 4-neighbour with another label."""
    edge = np.zeros(labels.shape, dtype=bool)
    vertical = labels[1:, :] != labels[:-1, :]
    horizontal = labels[:, 1:] != labels[:, :-1]
    edge[1:, :] |= vertical
    edge[:-1, :] |= vertical
    edge[:, 1:] |= horizontal
    edge[:, :-1] |= horizontal
    return edge


def score_image(label_map: np.ndarray, regions: np.ndarray) -> np.ndarray:
    """Each pixel gets the score of its region. The label map holds the library's renumbered labels, which are
    the row numbers of the region table (the table's label column keeps the caller's labels)."""
    return np.asarray(regions["score"], dtype=float)[label_map]


def save_maps(case: Case, report, window: int, maps_dir: str, results_dir: str) -> str:
    """Writes the case's PNG into maps_dir; returns its path relative to results_dir."""
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib.figure import Figure

    height, width = report.internal_map.shape
    pad = (window - 1) // 2
    labels = np.asarray(report.label_map)[pad:pad + height, pad:pad + width]
    scores = np.ma.masked_invalid(score_image(labels, report.regions))
    figure = Figure(figsize=(15, 4.6), dpi=80)
    axes = figure.subplots(1, 3)
    # Fixed margins (a layout engine would take longer than the drawing), the right one wide enough for the last
    # colour bar's ticks and label.
    figure.subplots_adjust(left=0.01, right=0.945, bottom=0.03, top=0.88, wspace=0.14)
    # One scale for every case of a run, so that maps side by side compare: grey-level differences 0..255, region
    # scores 0..1 (a score above 1, a dark region with strong edges, takes the top colour).
    panels = ((report.internal_map, "internal contrast", "magma", 255, "largest grey difference, own region"),
              (report.external_map, "external contrast", "magma", 255, "largest grey difference, other regions"),
              (scores, "region score", "viridis", 1, "region score $C_j$"))
    for ax, (data, title, colours, top, label) in zip(axes, panels):
        shown = ax.imshow(data, cmap=colours, interpolation="nearest", vmin=0, vmax=top)
        bar = figure.colorbar(shown, ax=ax, fraction=0.046, pad=0.03, extend="max" if top == 1 else "neither")
        bar.set_label(label, fontsize=10)
        ax.set_title(title, fontsize=12)
        ax.set_axis_off()
    edges = np.ma.masked_where(~region_boundaries(labels), np.ones(labels.shape))
    axes[2].imshow(edges, cmap="gray_r", vmin=0, vmax=1, interpolation="nearest")
    figure.suptitle(f"{case.segmentation}  (window {window}, value {report.value:.6g})", fontsize=10)
    os.makedirs(maps_dir, exist_ok=True)
    path = os.path.join(maps_dir, map_file_name(case))
    temporary = path + ".part"
    figure.savefig(temporary, format="png")
    os.replace(temporary, path)
    return os.path.relpath(os.path.abspath(path), os.path.abspath(results_dir))
