"""The parts of the report that decide between algorithms: each criterion's paired ranking per image, the images
where the two criteria choose different best segmentations, and the agreement of each criterion with the truth.

Algorithms are compared on the same image and window only (a paired comparison): the images differ far more
from one another than the algorithms do, so a pooled plot hides which algorithm wins where. The batch's flags
stand beside every ranked segmentation: they concern both criteria.
"""

import base64
import html
import io
import math
import os
import statistics
from collections import defaultdict
from typing import Dict, List, Optional, Sequence, Tuple

IMAGE_COLUMN = "original"
GROUP_COLUMN = "algorithm"


class Score:
    """A column of the results that ranks the algorithms, and which way is better."""

    def __init__(self, column: str, title: str, higher_is_better: bool):
        self.column, self.title, self.higher_is_better = column, title, higher_is_better


CONTRAST = Score("value", "contrast criterion (higher is better)", True)
GLOBAL = Score("global_value", "global criterion (higher is better)", True)
CRITERIA_SCORES = (CONTRAST, GLOBAL)
SCORES = (CONTRAST, GLOBAL, Score("region_quality", "region-count quality (lower is better)", False),
          Score("are", "adapted Rand error against the truth (lower is better)", False),
          Score("vi", "variation of information against the truth (lower is better)", False))
TRUTH_SCORES = SCORES[3:]

FONT = {"axes.titlesize": 12, "axes.labelsize": 11, "xtick.labelsize": 10, "ytick.labelsize": 10,
        "legend.fontsize": 10}


def number(row: Dict[str, str], column: str) -> Optional[float]:
    """A score of a row; "vi" is the sum of the two conditional entropies. None when absent (a criterion that was
    not computed or refused the case, a case that failed)."""
    try:
        if column == "vi":
            value = float(row["vi_split"]) + float(row["vi_merge"])
        else:
            value = float(row[column])
    except (KeyError, ValueError):
        return None
    return value if math.isfinite(value) else None


def _window(row: Dict[str, str]) -> Optional[int]:
    try:
        return int(row.get("window", ""))
    except ValueError:
        return None


def algorithm(row: Dict[str, str]) -> str:
    """The name under which a row is ranked: its algorithm, or its segmentation when it has none."""
    return row.get(GROUP_COLUMN) or row.get("segmentation", "")


def paired(body: List[Dict[str, str]], score: Score) -> Dict[Tuple[str, int], List[Tuple[str, float]]]:
    """Per (image, window): the algorithms and their values, best first (ties keep the algorithm order)."""
    groups: Dict[Tuple[str, int], Dict[str, float]] = defaultdict(dict)
    for row in body:
        value, window = number(row, score.column), _window(row)
        if value is None or window is None:
            continue
        groups[(row.get(IMAGE_COLUMN, ""), window)][algorithm(row)] = value
    ranked = {}
    for key, values in groups.items():
        order = sorted(values.items(), key=lambda item: (-item[1] if score.higher_is_better else item[1], item[0]))
        ranked[key] = order
    return dict(sorted(ranked.items()))


def ranks(order: List[Tuple[str, float]]) -> Dict[str, float]:
    """Ranks 1..n of a best-first list; equal values share the mean of their ranks."""
    result, start = {}, 0
    while start < len(order):
        end = start
        while end + 1 < len(order) and order[end + 1][1] == order[start][1]:
            end += 1
        for index in range(start, end + 1):
            result[order[index][0]] = (start + end) / 2 + 1
        start = end + 1
    return result


def short(value: float) -> str:
    return format(value, ".4g")


def ranking_section(body: List[Dict[str, str]]) -> str:
    """Per score present in the results: wins and mean rank per algorithm and window, then the order on each image;
    then the images where the two criteria choose different best segmentations."""
    parts = ['<h2 id="ranking">Paired ranking: which algorithm wins on each image</h2>',
             "<p>Algorithms are compared only with one another on the same image and window. Wins: the images on "
             "which the algorithm ranks first (a tie counts for each). Mean rank: 1 is best. A flag after a name "
             "(fragmented, single-pixel, cropped) is a warning of the batch about that segmentation; it concerns "
             "both criteria.</p>"]
    any_score = False
    flags = _flags(body)
    for score in SCORES:
        ranked = paired(body, score)
        if not any(len(order) > 1 for order in ranked.values()):
            continue
        any_score = True
        parts.append(f"<h3>{html.escape(score.title)}</h3>")
        parts.append(_wins_table(ranked))
        parts.append(_order_table(ranked, flags))
    if not any_score:
        parts.append("<p>No image has two evaluated algorithms to compare.</p>")
    parts.append(disagreement_section(body, flags))
    for score in CRITERIA_SCORES:
        parts.append(paired_plot(body, score))
    return "\n".join(part for part in parts if part)


def _flags(body: List[Dict[str, str]]) -> Dict[Tuple[str, int, str], str]:
    """The flags of each (image, window, algorithm) that has any."""
    return {(row.get(IMAGE_COLUMN, ""), _window(row), algorithm(row)): row["flags"] for row in body
            if row.get("flags")}


def _named(name: str, flags: str) -> str:
    """An algorithm's name in a ranking, with its flags when it has any."""
    mark = f' <span class="flag">[{html.escape(flags)}]</span>' if flags else ""
    return f"{html.escape(name)}{mark}"


def disagreement_section(body: List[Dict[str, str]], flags: Dict[Tuple[str, int, str], str]) -> str:
    """The images and windows where the contrast and the global criterion choose different best segmentations,
    with the truth's best (lowest adapted Rand error) where there is a truth."""
    contrast, global_ = paired(body, CONTRAST), paired(body, GLOBAL)
    truth = paired(body, TRUTH_SCORES[0])
    both = [key for key in contrast if key in global_ and len(contrast[key]) > 1 and len(global_[key]) > 1]
    if not both:
        return ""
    differ = [key for key in both if _best(contrast[key]) != _best(global_[key])]
    with_truth = any(key in truth for key in differ)
    lines = ['<h3 id="disagreement">Where the two criteria choose differently</h3>',
             f"<p>The contrast and the global criterion choose different best segmentations on {len(differ)} of "
             f"the {len(both)} images and windows that both ranked (ties: every best is named).</p>"]
    if not differ:
        return "\n".join(lines)
    truth_head = "<th>best by the truth (adapted Rand error)</th>" if with_truth else ""
    lines.append('<table class="disagreement"><thead><tr><th>image</th><th>window</th><th>best by the contrast</th>'
                 f"<th>best by the global criterion</th>{truth_head}</tr></thead><tbody>")
    for image, window in differ:
        cells = [_best_cell(contrast[(image, window)], image, window, flags),
                 _best_cell(global_[(image, window)], image, window, flags)]
        if with_truth:
            order = truth.get((image, window))
            cells.append(_best_cell(order, image, window, flags) if order else "<td></td>")
        lines.append(f'<tr><td>{html.escape(image)}</td><td class="num">{window}</td>{"".join(cells)}</tr>')
    lines.append("</tbody></table>")
    return "\n".join(lines)


def _best(order: List[Tuple[str, float]]) -> List[str]:
    """The names that share the first place of a best-first list."""
    return [name for name, value in order if value == order[0][1]]


def _best_cell(order: List[Tuple[str, float]], image: str, window: int, flags) -> str:
    names = ", ".join(_named(name, flags.get((image, window, name), "")) for name in _best(order))
    return f"<td>{names} <small>{short(order[0][1])}</small></td>"


def _wins_table(ranked) -> str:
    windows = sorted({window for _, window in ranked})
    algorithms = sorted({name for order in ranked.values() for name, _ in order})
    wins = defaultdict(int)
    rank_sum, rank_count = defaultdict(float), defaultdict(int)
    for (image, window), order in ranked.items():
        if len(order) < 2:
            continue
        rank_of = ranks(order)
        for name, rank in rank_of.items():
            rank_sum[(name, window)] += rank
            rank_count[(name, window)] += 1
            if rank_of[name] == min(rank_of.values()):
                wins[(name, window)] += 1
    head = "".join(f"<th>window {w}: wins</th><th>mean rank</th>" for w in windows)
    lines = [f'<table class="wins"><thead><tr><th>algorithm</th>{head}</tr></thead><tbody>']
    for name in algorithms:
        cells = []
        for window in windows:
            count = rank_count[(name, window)]
            mean = f"{rank_sum[(name, window)] / count:.2f}" if count else ""
            cells.append(f'<td class="num">{wins[(name, window)]} of {count}</td><td class="num">{mean}</td>')
        lines.append(f"<tr><td>{html.escape(name)}</td>{''.join(cells)}</tr>")
    lines.append("</tbody></table>")
    return "\n".join(lines)


def _order_table(ranked, flags) -> str:
    windows = sorted({window for _, window in ranked})
    images = sorted({image for image, _ in ranked})
    head = "".join(f"<th>window {w}</th>" for w in windows)
    lines = [f'<details><summary>Order on each image</summary><table class="order"><thead><tr><th>image</th>{head}'
             "</tr></thead><tbody>"]
    for image in images:
        cells = []
        for window in windows:
            order = ranked.get((image, window), [])
            text = " &gt; ".join(f"{_named(name, flags.get((image, window, name), ''))} <small>{short(value)}</small>"
                                 for name, value in order)
            cells.append(f"<td>{text}</td>")
        lines.append(f"<tr><td>{html.escape(image)}</td>{''.join(cells)}</tr>")
    lines.append("</tbody></table></details>")
    return "\n".join(lines)


def _figure(width: float, height: float):
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib.figure import Figure

    matplotlib.rcParams.update(FONT)
    return Figure(figsize=(width, height), dpi=96, layout="constrained")


def _inline(figure, alt: str, element_id: str) -> str:
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png")
    data = base64.b64encode(buffer.getvalue()).decode("ascii")
    return f'<img class="plot" id="{element_id}" alt="{html.escape(alt)}" src="data:image/png;base64,{data}">'


# Up to this many images the paired plot names each line in a legend; beyond, names could not be told apart and
# the lines are drawn in grey behind their median, which needs no names.
NAMED_IMAGES = 20


def paired_plot(body: List[Dict[str, str]], score: Score = CONTRAST) -> str:
    """The paired plot (paired_figure) as an inline image; "" when there is nothing to pair."""
    drawn = paired_figure(body, score)
    if drawn is None:
        return ""
    figure, title = drawn
    return _inline(figure, title.lower(), "paired-plot" if score is CONTRAST else "paired-plot-global")


def paired_figure(body: List[Dict[str, str]], score: Score = CONTRAST):
    """One panel per window: each image is a line joining a criterion's values of its algorithms, named in a legend
    (up to NAMED_IMAGES images; beyond, grey lines behind the median of each algorithm). Returns (figure, title),
    or None with fewer than two algorithms."""
    import matplotlib

    ranked = paired(body, score)
    windows = sorted({window for _, window in ranked})
    algorithms = sorted({name for order in ranked.values() for name, _ in order})
    if not windows or len(algorithms) < 2:
        return None
    images = sorted({image for image, _ in ranked})
    named = len(images) <= NAMED_IMAGES
    # The file names name the images, unless two folders hold one name.
    shown = {image: os.path.basename(image) or image for image in images}
    if len(set(shown.values())) < len(images):
        shown = {image: image for image in images}
    colours = matplotlib.colormaps["tab10" if len(images) <= 10 else "tab20"]
    style = {image: (colours(index % 20), "os^Dv<>p"[index // 10 % 8]) for index, image in enumerate(images)}
    figure = _figure(min(16.0, 2.0 + 3.2 * len(windows) + (2.2 if named else 0.0)), 4.2)
    axes = figure.subplots(1, len(windows), sharey=True, squeeze=False)[0]
    position = {name: index for index, name in enumerate(algorithms)}
    for ax, window in zip(axes, windows):
        for (image, w), order in ranked.items():
            if w != window:
                continue
            points = sorted((position[name], value) for name, value in order)
            colour, marker = style[image] if named else ("0.6", "o")
            ax.plot([p for p, _ in points], [v for _, v in points], marker=marker, markersize=4, linewidth=1,
                    alpha=0.8 if named else 0.4, color=colour, label=shown[image])
        if not named:
            values = defaultdict(list)
            for (_, w), order in ranked.items():
                for name, value in order if w == window else ():
                    values[name].append(value)
            medians = sorted((position[name], statistics.median(v)) for name, v in values.items())
            ax.plot([p for p, _ in medians], [v for _, v in medians], color="black", linewidth=2.5, marker="o",
                    label="median")
        ax.set_xticks(range(len(algorithms)), algorithms, rotation=45 if len(algorithms) > 3 else 0,
                      ha="right" if len(algorithms) > 3 else "center", parse_math=False)
        ax.set_title(f"window {window}")
        ax.grid(axis="y", alpha=0.3)
    name = _criterion_name(score)
    axes[0].set_ylabel(name)
    handles, labels = axes[-1].get_legend_handles_labels()
    if named:
        axes[-1].legend(handles, labels, title="image", loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize=8)
        title = f"{name.capitalize()} value per algorithm, one line per image"
    else:
        axes[-1].legend(handles[-1:], labels[-1:], loc="best", fontsize=8)
        title = (f"{name.capitalize()} value per algorithm, one grey line per image ({len(images)} images), "
                 "black: the median")
    figure.suptitle(title, fontsize=12)
    return figure, title


def _criterion_name(score: Score) -> str:
    return score.title.split(" (")[0]


def agreement_section(body: List[Dict[str, str]]) -> str:
    """With truths: Spearman's rank correlation of each criterion's value with each truth score, per window and over
    every case, side by side, and a scatter plot."""
    if not any(number(row, "are") is not None for row in body):
        return ""
    windows = sorted({w for w in map(_window, body) if w is not None})
    criteria = [score for score in CRITERIA_SCORES if any(number(row, score.column) is not None for row in body)]
    lines = ['<h2 id="agreement">Agreement with the truth</h2>',
             "<p>Spearman's rank correlation between each criterion's value and each truth score, sign turned so "
             "that +1 means the criterion ranks the cases as the truth does (higher value, lower error) and values "
             "near 0 or below mean that it does not. Cases with a truth and a value of the criterion only.</p>",
             '<table class="agreement"><thead><tr><th>criterion</th><th>truth score</th>'
             + "".join(f"<th>window {w}</th>" for w in windows) + "<th>every window</th></tr></thead><tbody>"]
    for criterion in criteria:
        for score in TRUTH_SCORES:
            cells = [_agreement_cell(body, criterion, score, window) for window in [*windows, None]]
            lines.append(f"<tr><td>{html.escape(_criterion_name(criterion))}</td>"
                         f"<td>{html.escape(score.title)}</td>{''.join(cells)}</tr>")
    lines.append("</tbody></table>")
    lines.append(agreement_plot(body, windows, criteria))
    return "\n".join(lines)


def _agreement_cell(body: List[Dict[str, str]], criterion: Score, score: Score, window: Optional[int]) -> str:
    from scipy.stats import spearmanr

    pairs = [(number(row, criterion.column), number(row, score.column)) for row in body
             if window is None or _window(row) == window]
    pairs = [(a, b) for a, b in pairs if a is not None and b is not None]
    rho = float(spearmanr([a for a, _ in pairs], [-b for _, b in pairs])[0]) if len(pairs) > 2 else math.nan
    text = "" if math.isnan(rho) else f"{rho:+.2f}"
    return f'<td class="num">{text} <small>({len(pairs)} cases)</small></td>'


def agreement_plot(body: List[Dict[str, str]], windows: Sequence[int], criteria: Sequence[Score]) -> str:
    import matplotlib

    figure = _figure(11.0, 4.0 * len(criteria) + 0.4)
    grid = figure.subplots(len(criteria), len(TRUTH_SCORES), squeeze=False)
    colours = matplotlib.colormaps["tab10"]
    for axes, criterion in zip(grid, criteria):
        for ax, score in zip(axes, TRUTH_SCORES):
            for index, window in enumerate(windows):
                points = [(number(row, score.column), number(row, criterion.column)) for row in body
                          if _window(row) == window]
                points = [(a, b) for a, b in points if a is not None and b is not None]
                if points:
                    ax.scatter([a for a, _ in points], [b for _, b in points], s=18, alpha=0.7,
                               color=colours(index % 10), label=f"window {window}")
            ax.set_xlabel(score.title.split(" (")[0])
            ax.set_ylabel(_criterion_name(criterion))
            ax.grid(alpha=0.3)
        axes[0].legend()
    names = " and ".join(_criterion_name(c) for c in criteria)
    figure.suptitle(f"Values of the {names} against the truth's scores (good cases: top left)", fontsize=12)
    return _inline(figure, f"{names} values against the truth scores", "agreement-plot")
