"""The HTML report of a results file: one self-contained page (styles and plots inline) with a summary per
criterion, algorithm and window, each criterion's paired ranking and agreement with the truth, a plot of the
values, and the table of every case with links to its maps."""

import base64
import csv
import html
import io
import math
import os
import statistics
import urllib.parse
from collections import defaultdict
from typing import Dict, List, Tuple

from . import page_table
from .criteria import GLOBAL_FIELDS
from .decide import CRITERIA_SCORES, agreement_section, ranking_section
from .evaluate import STEP_FIELDS
from .results import read_rows
from .safefiles import replace_file

GROUP_COLUMN = "algorithm"
# The widest plot, in inches at 96 dots an inch (the image format and the viewers take no more than some 65000
# pixels a side).
MAX_PLOT_INCHES = 40.0

STYLE = """
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; font-size: 0.85em; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; }
th { background: #e8eef6; }
tr.error td { background: #fbe3e3; }
td.num { text-align: right; font-family: monospace; }
img.plot { max-width: 100%; border: 1px solid #ddd; }
h3 { margin-bottom: 0.3em; }
span.flag { color: #a33; font-size: 0.85em; }
details { margin: 0.5em 0 1em; }
""" + page_table.STYLE


class ReportError(ValueError):
    """The results file cannot be turned into a report."""


def write_report(results_path: str, output_path: str) -> Tuple[int, int]:
    """Writes the page; returns (cases, failing cases)."""
    try:
        rows = read_rows(results_path)
    except (UnicodeDecodeError, csv.Error):
        rows = []
    if not rows or not ({"value", "global_value"} & set(rows[0])) or "window" not in rows[0]:
        raise ReportError(f"{results_path} is not a results file of korvane-batch")
    header, body = rows[0], [dict(zip(rows[0], row)) for row in rows[1:]]
    base = os.path.dirname(os.path.abspath(results_path))
    target = os.path.dirname(os.path.abspath(output_path))
    failing = sum(1 for row in body if row.get("status") != "ok")
    criteria = [score for score in CRITERIA_SCORES if score.column in header]
    groups = {score.column: _values_by_group(body, score.column) for score in criteria}
    names = " and ".join(score.title.split(" (")[0] for score in criteria)
    page = "\n".join([
        "<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
        f"<title>korvane-batch: {html.escape(os.path.basename(results_path))}</title>",
        f"<style>{STYLE}</style></head><body>",
        f"<h1>{html.escape(names.capitalize())}: {html.escape(os.path.basename(results_path))}</h1>",
        f"<p>{len(body)} cases, {len(body) - failing} evaluated, {failing} failing{_options(body)}.</p>",
        _summary_table(criteria, groups),
        agreement_section(body),
        ranking_section(body),
        *[_plot(groups[score.column], score.title.split(" (")[0]) for score in criteria],
        "<h2>Cases</h2>",
        page_table.filter_bar(header, body),
        _case_table(header, body, base, target),
        f"<script>{page_table.SCRIPT}</script>",
        "</body></html>", ""])
    replace_file(output_path, page)
    return len(body), failing


def _options(body: List[Dict[str, str]]) -> str:
    """The criteria and the global criterion's options of the run, as its rows record them."""
    if not body or "criteria" not in body[0]:
        return ""
    row = body[0]
    text = f"; criteria: {row['criteria']}"
    if row.get("homogeneity_mode"):
        text += f", homogeneity mode {row['homogeneity_mode']}, label levels {row.get('label_levels', '')}"
    return html.escape(text)


def _values_by_group(body: List[Dict[str, str]], column: str) -> Dict[Tuple[str, int], List[float]]:
    """A criterion's values by algorithm and window (cases where it gave a value)."""
    groups = defaultdict(list)
    for row in body:
        try:
            value, window = float(row[column]), int(row["window"])
        except (KeyError, ValueError):
            continue
        groups[(row.get(GROUP_COLUMN) or "(all)", window)].append(value)
    return dict(sorted(groups.items()))


def _summary_table(criteria, groups) -> str:
    if not any(groups.values()):
        return "<p>No evaluated case.</p>"
    lines = ["<h2>Summary</h2><table><tr><th>criterion</th><th>algorithm</th><th>window</th><th>cases</th>"
             "<th>mean</th><th>median</th><th>min</th><th>max</th></tr>"]
    for score in criteria:
        name = html.escape(score.title.split(" (")[0])
        for (group, window), values in groups[score.column].items():
            cells = [len(values), statistics.fmean(values), statistics.median(values), min(values), max(values)]
            numbers = "".join(f'<td class="num">{c if isinstance(c, int) else format(c, ".6g")}</td>' for c in cells)
            lines.append(f"<tr><td>{name}</td><td>{html.escape(group)}</td><td class=\"num\">{window}</td>"
                         f"{numbers}</tr>")
    lines.append("</table>")
    return "\n".join(lines)


def _plot(groups, criterion: str) -> str:
    """A criterion's values of every case, one column per algorithm, one colour per window, as an inline PNG."""
    if not groups:
        return ""
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib.figure import Figure

    algorithms = sorted({group for group, _ in groups})
    windows = sorted({window for _, window in groups})
    # Wider with more algorithms, up to a width that every viewer shows (hundreds of algorithms share it).
    width = min(MAX_PLOT_INCHES, max(6.0, 1.2 * len(algorithms) * max(1, len(windows)) ** 0.5))
    figure = Figure(figsize=(width, 4.5), dpi=96, layout="constrained")
    ax = figure.subplots()
    width = 0.8 / len(windows)
    colours = matplotlib.colormaps["tab10"]
    for w_index, window in enumerate(windows):
        for a_index, algorithm in enumerate(algorithms):
            values = groups.get((algorithm, window), [])
            if not values:
                continue
            centre = a_index - 0.4 + width * (w_index + 0.5)
            offsets = [centre + width * 0.6 * (math.sin(i * 2.399) / 2) for i in range(len(values))]
            ax.scatter(offsets, values, s=14, color=colours(w_index % 10), alpha=0.75, label=f"window {window}")
            ax.hlines(statistics.median(values), centre - width * 0.4, centre + width * 0.4,
                      color=colours(w_index % 10), linewidth=2)
    # Names are text: "cost_$5_to_$10" is no formula to typeset.
    ax.set_xticks(range(len(algorithms)), algorithms, rotation=30 if len(algorithms) > 6 else 0, parse_math=False,
                  fontsize=max(3.0, min(10.0, 900.0 / len(algorithms))))
    ax.set_ylabel(criterion)
    ax.set_title(f"{criterion.capitalize()}: values per algorithm and window (bar: median)")
    ax.grid(axis="y", alpha=0.3)
    handles, labels = ax.get_legend_handles_labels()
    unique = dict(zip(labels, handles))  # one entry per window
    ax.legend(unique.values(), unique.keys(), fontsize=8)
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png")
    data = base64.b64encode(buffer.getvalue()).decode("ascii")
    alt = html.escape(f"{criterion} values per algorithm and window")
    return f'<h2>Values: {html.escape(criterion)}</h2><img class="plot" alt="{alt}" src="data:image/png;base64,{data}">'


def _case_table(header: List[str], body: List[Dict[str, str]], base: str, target: str) -> str:
    numeric = {"window", "value", "regions", "width", "height", "label_width", "label_height", "read_seconds",
               "seconds", *STEP_FIELDS, "small_share", "region_quality", "are", "are_precision", "are_recall",
               "vi_split", "vi_merge", *GLOBAL_FIELDS[:-1], "global_seconds", "homogeneity_mode", "label_levels"}
    number_class = ' class="num"'
    heads = "".join(f'<th data-name="{html.escape(name)}"{number_class if name in numeric else ""}>'
                    f"{html.escape(name)}</th>" for name in header)
    lines = [f'<div class="table-wrap"><table class="cases" id="cases"><thead><tr>{heads}</tr></thead><tbody>']
    for row in body:
        cells = []
        for name in header:
            text = row.get(name, "")
            link = _file_link(text, base, target) if name == "maps" else None
            if link:
                cells.append(f'<td><a href="{html.escape(link)}">maps</a></td>')
            else:
                cells.append(page_table.cell(name, text, name in numeric))
        row_class = "" if row.get("status") == "ok" else ' class="error"'
        lines.append(f"<tr{row_class}>" + "".join(cells) + "</tr>")
    lines.append("</tbody></table></div>")
    return "\n".join(lines)


def _file_link(path: str, base: str, target: str) -> str:
    """The link from the page's folder (target) to a file given relative to the results file's folder (base); ""
    for anything else (an absolute path, an address). Every character that could make the link more than a file
    path (":" of a scheme, "?", "#", "%") is percent-encoded, so the link never leaves the page's files."""
    if not path or os.path.isabs(path) or "\\" in path or "\0" in path:
        return ""
    return urllib.parse.quote(os.path.relpath(os.path.join(base, path), target), safe="/")
