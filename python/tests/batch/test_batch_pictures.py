"""Pictures: the maps of each case and the HTML report, opened in a headless browser."""

import os
import re
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image

from batch_support import batch_command, read_csv, run_batch, subprocess_env, write_dataset  # noqa: F401
from korvane.batch.maps import region_boundaries, score_image

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def test_boundaries_mark_both_sides_of_a_label_change():
    labels = np.array([[0, 0, 1], [0, 0, 1], [2, 2, 2]])
    assert region_boundaries(labels).astype(int).tolist() == [[0, 1, 1], [1, 1, 1], [1, 1, 1]]
    assert not region_boundaries(np.zeros((3, 4), dtype=int)).any()


def test_score_image_paints_each_region_with_the_score_of_its_row():
    regions = np.array([(7, 2, 2, 9, 0.1, 0.2, 0.5), (3, 4, 4, 9, 0.1, 0.2, 0.25)],
                       dtype=[("label", "i8"), ("pixels", "i8"), ("boundary", "i8"), ("max_grey", "i4"),
                              ("internal", "f8"), ("external", "f8"), ("score", "f8")])
    assert score_image(np.array([[0, 1], [1, 0]]), regions).tolist() == [[0.5, 0.25], [0.25, 0.5]]


@pytest.fixture(scope="module")
def evaluated(tmp_path_factory):
    """A small run with maps and one failing case, shared by the report tests."""
    folder = tmp_path_factory.mktemp("pictures")
    write_dataset(folder / "data", originals=1)
    (folder / "data" / "img0_broken.png").write_bytes(b"no image")

    done = subprocess.run(batch_command("--originals", "data", "--segmentations", "data", "-w", "3,7", "--quiet",
                                        "--maps", "out/maps", "-o", "out/results.csv"),
                          cwd=folder, env=subprocess_env(), capture_output=True, text=True, timeout=300)
    assert done.returncode == 1, done.stderr  # the broken segmentation
    return folder


def test_maps_are_written_for_every_evaluated_case(evaluated):
    rows = read_csv(evaluated / "out" / "results.csv")
    assert len(rows) == 6
    for row in rows:
        if row["status"] != "ok":
            assert row["maps"] == ""
            continue
        path = evaluated / "out" / row["maps"]  # relative to the results file
        picture = np.asarray(Image.open(path).convert("L"))
        assert picture.shape[1] > 600 and picture.std() > 10  # three panels with colour bars, not blank


def test_report_is_a_self_contained_page_with_table_plot_and_map_links(evaluated, run_batch):
    done = run_batch("report", "out/results.csv", "-o", "report.html", cwd=evaluated)
    assert done.returncode == 0 and done.stderr == "korvane-batch report: report.html (6 cases, 2 failing)\n"
    page = (evaluated / "report.html").read_text()
    assert "<table>" in page and 'src="data:image/png;base64,' in page
    assert not re.search(r'(src|href)="(https?:)?//', page)  # nothing fetched from elsewhere
    links = re.findall(r'href="([^"]+)"', page)
    assert len(links) == 4 and all((evaluated / link).is_file() for link in links)
    assert page.count('<tr class="error">') == 2


def test_report_refuses_a_file_that_is_not_a_results_file(tmp_path, run_batch):
    (tmp_path / "other.csv").write_text("a,b\n1,2\n")
    done = run_batch("report", "other.csv")
    assert done.returncode == 2 and "other.csv is not a results file of korvane-batch" in done.stderr
    assert not (tmp_path / "other.html").exists()


def find_chromium():
    return shutil.which("chromium") or shutil.which("chromium-browser")


@pytest.mark.skipif(find_chromium() is None, reason="chromium is not installed (scripts/deps.sh installs it)")
def test_report_renders_in_headless_chromium(evaluated, run_batch, tmp_path):
    assert run_batch("report", "out/results.csv", cwd=evaluated).returncode == 0
    shot = tmp_path / "shot.png"
    # The browser is not an instrumented program: keep a sanitizer run's preloaded runtimes away from it.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
    subprocess.run([find_chromium(), *CHROMIUM_FLAGS, f"--user-data-dir={tmp_path / 'profile'}",
                    "--window-size=1000,1400", f"--screenshot={shot}",
                    (evaluated / "out" / "results.html").as_uri()],
                   capture_output=True, timeout=120, check=True, env=env)
    pixels = np.asarray(Image.open(shot).convert("RGB")).astype(int)
    assert pixels.shape[:2] == (1400, 1000)
    not_white = (pixels < 240).any(axis=2).mean()
    assert not_white > 0.02 and len(np.unique(pixels.reshape(-1, 3), axis=0)) > 50  # text, table and plot
