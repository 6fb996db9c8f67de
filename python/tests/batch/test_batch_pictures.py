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


@pytest.mark.parametrize("umask, mode", [(0o022, 0o644), (0o027, 0o640), (0o077, 0o600)])
def test_report_gets_the_mode_of_a_new_file(evaluated, tmp_path, umask, mode):
    """The page is written to a temporary file and put in place: a new page gets what the umask gives any new file,
    as the CSV files and maps do; a page written again keeps its mode."""
    from korvane.batch.report import write_report

    page = tmp_path / "report.html"
    previous = os.umask(umask)
    try:
        write_report(str(evaluated / "out" / "results.csv"), str(page))
        assert os.stat(page).st_mode & 0o777 == mode
        os.chmod(page, 0o604)
        write_report(str(evaluated / "out" / "results.csv"), str(page))
        assert os.stat(page).st_mode & 0o777 == 0o604
    finally:
        os.umask(previous)


def paired_rows(images, algorithms=("felzenszwalb", "slic100", "watershed")):
    return [{"original": f"photos/{image}.png", "algorithm": algorithm, "window": "7", "status": "ok",
             "value": str(0.1 + 0.01 * i + 0.1 * a)}
            for i, image in enumerate(images) for a, algorithm in enumerate(algorithms)]


def test_paired_plot_names_its_images_or_needs_no_names():
    from korvane.batch.decide import NAMED_IMAGES, paired_figure

    images = ["astronaut", "camera", "chelsea", "coffee", "coins", "moon", "mosaic", "rocket"]
    figure, title = paired_figure(paired_rows(images))
    legend = figure.axes[-1].get_legend()
    assert [t.get_text() for t in legend.get_texts()] == [f"{image}.png" for image in images]
    assert len({str(line.get_color()) for line in figure.axes[-1].get_lines()}) == len(images)
    # Too many to tell apart by name: grey lines behind the median, which the legend names.
    many = [f"picture{n:03d}" for n in range(NAMED_IMAGES + 1)]
    figure, title = paired_figure(paired_rows(many))
    assert [t.get_text() for t in figure.axes[-1].get_legend().get_texts()] == ["median"]
    assert f"one grey line per image ({len(many)} images), black: the median" in title


MEASURE = """<script>
window.addEventListener("load", function () {
  var wrap = document.querySelector(".table-wrap");
  document.body.setAttribute("data-measured", [document.documentElement.scrollWidth, window.innerWidth,
    wrap.scrollWidth, wrap.clientWidth].join(" "));
});
</script></body>"""


@pytest.fixture(scope="module")
def researcher_report(tmp_path_factory):
    """A report as a researcher's run makes it: several photographs and algorithms, windows 3, 7 and 15, maps."""
    folder = tmp_path_factory.mktemp("researcher")
    write_dataset(folder / "photos", originals=4, algorithms=("felzenszwalb", "slic2000", "watershed", "multiotsu"))
    done = subprocess.run(batch_command("--originals", "photos", "--segmentations", "photos", "-w", "3,7,15",
                                        "--quiet", "--maps", "maps", "-o", "results.csv"),
                          cwd=folder, env=subprocess_env(), capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    done = subprocess.run(batch_command("report", "results.csv"), cwd=folder, env=subprocess_env(),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return folder


def chromium(*args, tmp_path):
    # The browser is not an instrumented program: keep a sanitizer run's preloaded runtimes away from it.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
    return subprocess.run([find_chromium(), *CHROMIUM_FLAGS, f"--user-data-dir={tmp_path / 'profile'}",
                           "--virtual-time-budget=5000", *args], capture_output=True, text=True, timeout=180,
                          check=True, env=env)


@pytest.mark.skipif(find_chromium() is None, reason="chromium is not installed (scripts/deps.sh installs it)")
@pytest.mark.parametrize("width", [1400, 1920])
def test_report_fits_a_window_of_1400_and_1920_pixels(researcher_report, tmp_path, width):
    """The page in a real browser at both widths: a screenshot that shows the page, and a case table that the
    window holds without scrolling sideways (its detail columns wait behind "every column")."""
    page = researcher_report / "results.html"
    shot = tmp_path / f"report-{width}.png"
    chromium(f"--window-size={width},1600", f"--screenshot={shot}", page.as_uri(), tmp_path=tmp_path)
    pixels = np.asarray(Image.open(shot).convert("RGB")).astype(int)
    assert pixels.shape[:2] == (1600, width)
    assert (pixels < 240).any(axis=2).mean() > 0.02 and len(np.unique(pixels.reshape(-1, 3), axis=0)) > 50
    measured = researcher_report / f"measured-{width}.html"
    measured.write_text(page.read_text(encoding="utf-8").replace("</body>", MEASURE), encoding="utf-8")
    dom = chromium(f"--window-size={width},1600", "--dump-dom", measured.as_uri(), tmp_path=tmp_path).stdout
    page_width, window, table, wrap = map(int, re.search(r'data-measured="([\d ]+)"', dom).group(1).split())
    assert page_width <= window == width
    assert table <= wrap, f"the case table is {table} pixels wide in a frame of {wrap}"
