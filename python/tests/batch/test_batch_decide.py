"""The report that decides: paired ranking, agreement with the truth, a table that sorts and filters, in a browser."""

import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

from batch_support import batch_command, read_csv, run_batch, subprocess_env  # noqa: F401
from korvane.batch.decide import CONTRAST, Score, paired, ranks
from korvane.batch.page_table import short_number
from test_batch_pictures import CHROMIUM_FLAGS, find_chromium

pytest.importorskip("skimage")
EXAMPLES = pathlib.Path(__file__).resolve().parents[3] / "examples"


def test_paired_ranking_orders_the_algorithms_of_each_image_and_window():
    body = [{"original": image, "algorithm": algorithm, "window": window, "status": "ok", "value": value,
             "region_quality": quality}
            for image, algorithm, window, value, quality in (
                ("a", "x", "3", "0.5", "2"), ("a", "y", "3", "0.7", "1"), ("a", "z", "3", "0.5", "3"),
                ("b", "x", "3", "0.9", "4"), ("b", "y", "3", "0.1", "5"), ("b", "x", "7", "0.2", "1"))]
    body.append({"original": "b", "algorithm": "z", "window": "3", "status": "error", "value": ""})
    ranked = paired(body, CONTRAST)
    assert ranked == {("a", 3): [("y", 0.7), ("x", 0.5), ("z", 0.5)], ("b", 3): [("x", 0.9), ("y", 0.1)],
                      ("b", 7): [("x", 0.2)]}
    assert ranks(ranked[("a", 3)]) == {"y": 1, "x": 2.5, "z": 2.5}
    lower = paired(body, Score("region_quality", "", False))
    assert [name for name, _ in lower[("a", 3)]] == ["y", "x", "z"]


@pytest.mark.parametrize("text, shown", [("0.12345678901234567891", "0.123457"), ("3", "3"), ("-12", "-12"),
                                         ("1.0000000000000000208e-05", "1e-05"), ("nan", "nan"), ("ok", "ok"),
                                         ("", "")])
def test_page_numbers_are_short(text, shown):
    assert short_number(text) == shown


@pytest.fixture(scope="module")
def demo(tmp_path_factory):
    """The demo's flow on a small synthetic set with truth: generate, evaluate, report."""
    folder = tmp_path_factory.mktemp("decide")
    env = subprocess_env()
    subprocess.run([sys.executable, str(EXAMPLES / "make_truth_set.py"), str(folder), "--size", "40"], env=env,
                   check=True, capture_output=True, timeout=300)
    done = subprocess.run(batch_command("--manifest", "cases.csv", "-w", "3,7", "-q", "-o", "results.csv"),
                          cwd=folder, env=env, capture_output=True, text=True, timeout=600)
    # Status 1: the global criterion refuses the SLIC maps of more than 256 segments (their rows say so).
    assert done.returncode in (0, 1), done.stderr
    done = subprocess.run(batch_command("report", "results.csv"), cwd=folder, env=env, capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return folder


def test_demo_results_carry_truth_scores_and_flag_the_random_maps(demo, run_batch):
    rows = read_csv(demo / "results.csv")
    assert len(rows) == 8 * 8 * 2 and all(r["value"] != "" and r["contrast_message"] == "" for r in rows)
    # Both criteria on every case; the global criterion takes class labels up to 255.
    refused = [r for r in rows if r["global_message"]]
    assert all(r["algorithm"] == "slic500" and "0 to 255" in r["global_message"] for r in refused)
    assert all(r["global_value"] != "" and r["status"] == "ok" for r in rows if not r["global_message"])
    assert all(r["are"] != "" and r["vi_merge"] != "" for r in rows)
    assert all("fragmented" in r["flags"] for r in rows if r["algorithm"] == "random")
    assert not any(r["flags"] for r in rows if r["algorithm"] in ("truth", "shifted"))
    assert run_batch("verify", "results.csv", "--sample", "10", cwd=demo).returncode == 0


def test_report_has_the_paired_ranking_and_the_agreement(demo):
    page = (demo / "results.html").read_text(encoding="utf-8")
    assert 'id="ranking"' in page and 'id="agreement"' in page
    assert 'id="paired-plot"' in page and 'id="agreement-plot"' in page
    assert 'id="paired-plot-global"' in page and 'id="disagreement"' in page
    for title in ("contrast criterion (higher is better)", "global criterion (higher is better)",
                  "adapted Rand error against the truth (lower is better)"):
        assert f"<h3>{title}</h3>" in page
    # Side by side: one Spearman cell per criterion, truth score and window, plus every window.
    agreement = page[page.index('<table class="agreement">'):]
    agreement = agreement[:agreement.index("</table>")]
    rows = re.findall(r"<tr><td>(contrast|global) criterion</td><td>([^<]+)</td>(.*?)</tr>", agreement)
    assert [(criterion, len(re.findall(r"[+-]\d\.\d\d <small>", cells))) for criterion, _, cells in rows] == [
        ("contrast", 3), ("contrast", 3), ("global", 3), ("global", 3)]
    assert len(re.findall(r"\(64 cases\)", rows[0][2])) == 2 and "(128 cases)" in rows[0][2]
    # The flags stand beside the ranked segmentations: the random maps are fragmented.
    assert 'random <span class="flag">[fragmented' in page
    # Short numbers in the page, the 20 digits in title and data-v.
    value = read_csv(demo / "results.csv")[0]["value"]
    assert f'data-v="{value}"' in page and f">{short_number(value)}</td>" in page


def _browser(args, tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
    return subprocess.run([find_chromium(), *CHROMIUM_FLAGS, f"--user-data-dir={tmp_path / 'profile'}", *args],
                          capture_output=True, timeout=120, check=True, env=env, text=True)


needs_chromium = pytest.mark.skipif(find_chromium() is None,
                                    reason="chromium is not installed (scripts/deps.sh installs it)")


@needs_chromium
def test_table_sorts_and_filters_in_the_browser(demo, tmp_path):
    url = (demo / "results.html").as_uri() + "#sort=value&order=desc&algorithm=slic50&window=7"
    dom = _browser(["--virtual-time-budget=5000", "--dump-dom", url], tmp_path).stdout
    names = re.findall(r'<th data-name="([^"]+)"', dom)
    table = dom[dom.index("<tbody>", dom.index('id="cases"')):]
    # A row of a failing case (class "error") may carry its class before or after "hidden".
    row_pattern = r"<tr(?: class=\"error\")?( hidden=\"\")?(?: class=\"error\")?>(.*?)</tr>"
    rows = [(hidden, re.findall(r"<td([^>]*)>(.*?)</td>", cells))
            for hidden, cells in re.findall(row_pattern, table, re.S)]
    assert len(rows) == 128
    visible = [cells for hidden, cells in rows if not hidden]
    algorithm, window, value = names.index("algorithm"), names.index("window"), names.index("value")
    assert len(visible) == 8
    assert all(cells[algorithm][1] == "slic50" and cells[window][1] == "7" for cells in visible)
    values = [float(re.search(r'data-v="([^"]+)"', cells[value][0]).group(1)) for cells in visible]
    assert values == sorted(values, reverse=True) and len(set(values)) > 1
    assert 'aria-sort="descending">value' in dom and "8 of 128 cases shown" in dom


@needs_chromium
def test_screenshot_shows_the_agreement_plot(demo, tmp_path):
    shot = tmp_path / "shot.png"
    # A headless screenshot shows the top of the page: the agreement comes right after the summary.
    _browser(["--window-size=1200,2000", "--virtual-time-budget=5000", f"--screenshot={shot}",
              (demo / "results.html").as_uri()], tmp_path)
    pixels = np.asarray(Image.open(shot).convert("RGB")).astype(int)
    assert pixels.shape[:2] == (2000, 1200)
    # The scatter plot's window colours (blue and orange of the tab10 scale) are on the screen.
    blue = (np.abs(pixels - [31, 119, 180]).sum(axis=2) < 60).sum()
    orange = (np.abs(pixels - [255, 127, 14]).sum(axis=2) < 60).sum()
    assert blue > 200 and orange > 200, (blue, orange)
