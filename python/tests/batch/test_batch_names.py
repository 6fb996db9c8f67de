"""Names as they are: every character of a file name round-trips through the results (so --resume knows the case),
cells that spreadsheets would evaluate are written as text, and the report links only to files."""

import csv
import html
import html.parser
import io
import os
import shutil
import urllib.parse

import pytest

from batch_support import read_csv, run_in_process, write_dataset
from korvane.batch.report import write_report
from korvane.batch.results import csv_line, parse_records, plain_text, result_columns, spreadsheet_text

ODD_NAMES = ["line\nbreak", "next\x85line", "para\u2028graph", "carriage\rreturn", "=1+2", "+cmd", "-2+3",
             "@SUM(A1)", "\ttab", "'=quoted", "''=twice", "'plain", "-3.5", "-inf", "a,b \"c\"", ""]


@pytest.mark.parametrize("text, cell", [("=1+2", "'=1+2"), ("+cmd", "'+cmd"), ("-2+3", "'-2+3"),
                                        ("@SUM(A1)", "'@SUM(A1)"), ("\ttab", "'\ttab"), ("\rx", "'\rx"),
                                        ("'=quoted", "''=quoted"), ("'plain", "'plain"), ("-3.5", "-3.5"),
                                        ("+1e5", "+1e5"), ("-inf", "-inf"), ("plain", "plain"), ("", "")])
def test_cells_that_spreadsheets_evaluate_get_an_apostrophe_that_reading_removes(text, cell):
    assert spreadsheet_text(text) == cell
    assert plain_text(cell) == text


def test_every_name_round_trips_through_a_csv_record():
    text = csv_line(ODD_NAMES) + csv_line(["after", 1.5, None, -0.25])
    assert parse_records(text) == [ODD_NAMES, ["after", "1.5", "", "-0.25"]]


def test_names_with_line_breaks_and_formula_starts_are_recorded_once(tmp_path, monkeypatch, capsys):
    # Each run with --resume ran these cases again: their names were recorded with spaces for the line breaks.
    write_dataset(tmp_path / "data", originals=1, algorithms=("a",))
    monkeypatch.chdir(tmp_path)
    stems = ["line\nbreak", "next\x85line", "para\u2028graph", "=1+2", "carriage\rreturn"]
    for stem in stems:
        shutil.copy("data/img0.png", f"data/{stem}.png")
        shutil.copy("data/img0_a.png", f"data/{stem}_a.png")
    manifest = io.StringIO()
    writer = csv.writer(manifest, lineterminator="\n", quoting=csv.QUOTE_ALL)
    writer.writerow(["original", "segmentation", "note"])
    writer.writerows([(f"data/{stem}.png", f"data/{stem}_a.png", stem) for stem in stems])
    writer.writerow(["data/img0.png", "data/img0_a.png", "@note"])
    (tmp_path / "cases.csv").write_text(manifest.getvalue(), newline="")
    args = ("--manifest", "cases.csv", "-w", "3", "--quiet", "--regions", "reg.csv", "--jsonl", "res.jsonl")
    for _ in range(3):
        assert run_in_process(capsys, *args, "--resume") == (0, "")
    with open("results.csv", newline="", encoding="utf-8") as handle:
        raw = list(csv.reader(handle))
    assert raw[0] == result_columns(["note"], False)
    assert sorted(row[2] for row in raw[1:]) == sorted(spreadsheet_text(s) for s in stems + ["@note"])
    assert sorted(row[0] for row in raw[1:]) == sorted(f"data/{stem}.png" for stem in stems + ["img0"])
    status = raw[0].index("status")
    assert all(row[status] == "ok" for row in raw[1:])
    assert len(read_csv("reg.csv")) == sum(int(row[5]) for row in raw[1:])
    assert len(open("res.jsonl").read().splitlines()) == len(stems) + 1


def test_manifest_cells_are_kept_exactly(tmp_path, monkeypatch, capsys):
    # " c.png" was read as "c.png": the two rows became one case and the file " c.png" was never evaluated.
    write_dataset(tmp_path, originals=1, algorithms=("a",))
    monkeypatch.chdir(tmp_path)
    shutil.copy("img0.png", "c.png")
    shutil.copy("img0.png", " c.png")
    shutil.copy("img0_a.png", "s.png ")
    (tmp_path / "cases.csv").write_text("original, segmentation ,note\nc.png,img0_a.png, x\n c.png,img0_a.png,x \n"
                                        "img0.png,s.png ,\t\n")
    assert run_in_process(capsys, "--manifest", "cases.csv", "-w", "3", "--quiet") == (0, "")
    rows = read_csv("results.csv")
    # Rows are written as the workers finish them: their order is not the manifest's.
    kept = sorted((row["original"], row["segmentation"], row["note"]) for row in rows if row["status"] == "ok")
    assert kept == sorted(
        [("c.png", "img0_a.png", " x"), (" c.png", "img0_a.png", "x "), ("img0.png", "s.png ", "'\t")])


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        self.hrefs += [value for name, value in attrs if name in ("href", "src") and not value.startswith("data:")]


def test_report_links_only_to_files_beside_the_results(tmp_path):
    cells = ["javascript:alert(1)", "JavaScript:alert(1)", "https://example.invalid/x", "//example.invalid/x",
             "/etc/passwd", "data:text/html,<script>alert(1)</script>", "maps/a b#c?.png", "\\\\host\\share"]
    columns = result_columns([], True)
    lines = [csv_line(columns)]
    for number, cell in enumerate(cells):
        row = {"original": f"o{number}.png", "segmentation": "s.png", "window": "3", "value": 0.5, "regions": 2,
               "width": 4, "height": 4, "label_width": 4, "label_height": 4, "status": "ok", "maps": cell}
        lines.append(csv_line([row.get(name, "") for name in columns]))
    (tmp_path / "r.csv").write_text("".join(lines))
    write_report(str(tmp_path / "r.csv"), str(tmp_path / "r.html"))
    links = Links()
    links.feed((tmp_path / "r.html").read_text())
    assert len(links.hrefs) == 5  # the relative ones, every character that could leave the files percent-encoded
    for href in links.hrefs:
        parts = urllib.parse.urlsplit(href)
        assert (parts.scheme, parts.netloc, parts.query, parts.fragment) == ("", "", "", "") and href[:1] != "/"
    assert "maps/a%20b%23c%3F.png" in links.hrefs
    target = urllib.parse.unquote(links.hrefs[-1])
    assert os.path.normpath(os.path.join(tmp_path, target)) == str(tmp_path / "maps" / "a b#c?.png")


def results_of_algorithms(path, algorithms, images=2):
    """A results file of `images` images, each segmented by every algorithm, window 3."""
    columns = result_columns(["algorithm"], False)
    lines = [csv_line(columns)]
    for image in range(images):
        for number, algorithm in enumerate(algorithms):
            row = {"original": f"o{image}.png", "segmentation": f"s{number}.png", "algorithm": algorithm,
                   "window": "3", "value": 0.25 + 0.5 * ((image + number) % 7) / 7, "regions": 2,
                   "small_share": 0.0, "region_quality": 1.5, "width": 4, "height": 4, "label_width": 4,
                   "label_height": 4, "status": "ok"}
            lines.append(csv_line([row.get(name, "") for name in columns]))
    path.write_text("".join(lines))


@pytest.mark.parametrize("algorithms", [
    ["cost_$5_to_$10", "$x$", "a$b", "\\frac{1}{0}", "$\\undefinedmacro$", "plain"],
    [f"algorithm {number}" for number in range(600)],
], ids=["plot formulas", "600 algorithms"])
def test_report_of_any_algorithm_names(tmp_path, capsys, algorithms):
    # Names with $...$ were typeset as plot formulas (a traceback for an unknown one), and 550 algorithms or more
    # asked for a plot 69120 pixels wide: no page either way.
    from korvane.batch import cli

    results_of_algorithms(tmp_path / "r.csv", algorithms)
    status = cli.main(["report", str(tmp_path / "r.csv")])
    assert (status, capsys.readouterr().err) == (0, f"korvane-batch report: {tmp_path / 'r.html'} "
                                                    f"({2 * len(algorithms)} cases, 0 failing)\n")
    page = (tmp_path / "r.html").read_text()
    assert all(html.escape(name) in page for name in algorithms)
