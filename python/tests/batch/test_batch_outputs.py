"""Outputs guarded: a file that the batch did not write is never cut or rewritten, outputs never name one file or an
input, one run at a time per results file, and a write that fails is a clean stop that --resume repairs."""

import errno
import json
import os

import pytest

from batch_support import read_csv, run_in_process, write_dataset
from korvane.batch.results import ResultsWriter, result_columns

BMP_BYTES = b"BM" + bytes(range(256)) * 3
HEADER = ",".join(result_columns(["algorithm"], False)) + "\n"


@pytest.fixture
def dataset(tmp_path, monkeypatch):
    """One original with two segmentations in tmp_path/data, and the working folder at tmp_path."""
    write_dataset(tmp_path / "data", originals=1)
    (tmp_path / "cases.csv").write_text("original,segmentation,algorithm\ndata/img0.png,data/img0_otsu2.png,x\n"
                                        "data/img0.png,data/img0_otsu3.png,y\n")
    monkeypatch.chdir(tmp_path)
    return tmp_path


FOLDERS = ("--originals", "data", "--segmentations", "data", "-w", "3", "--quiet")

# A file that this tool did not write, given as an output to --resume: refused, and left byte for byte.
FOREIGN = [
    (("-o", "photo.bmp"), "photo.bmp", BMP_BYTES, "is not a file of korvane-batch (not UTF-8 text)"),
    (("-o", "notes.txt"), "notes.txt", b"first line\nsecond line", "notes.txt has the columns first line"),
    (("-o", "notes.txt"), "notes.txt", b"one line without its end", "is not a CSV file of korvane-batch"),
    (("--regions", "r.csv"), "r.csv", b"a,b\n1,2\n3,", "r.csv has the columns a,b"),
    (("--jsonl", "notes.txt"), "notes.txt", b"free text\nmore\n", "is not a JSON lines file of korvane-batch"),
    (("--jsonl", "notes.txt"), "notes.txt", b'{"a": 1}\n', "is not a JSON lines file of korvane-batch"),
    (("--jsonl", "notes.txt"), "notes.txt", b"no line end", "is not a JSON lines file of korvane-batch"),
]


@pytest.mark.parametrize("option, name, content, message", FOREIGN,
                         ids=["picture", "text", "one line", "other csv", "text as jsonl", "other json",
                              "one line as jsonl"])
def test_resume_refuses_a_file_it_did_not_write_and_leaves_it_as_it_was(dataset, capsys, option, name, content,
                                                                        message):
    (dataset / name).write_bytes(content)
    status, stderr = run_in_process(capsys, *FOLDERS, *option, "--resume")
    assert status == 2 and message in stderr and stderr.count("\n") == 1, stderr
    assert (dataset / name).read_bytes() == content


def test_resume_goes_on_with_a_results_file_cut_inside_its_header(dataset, capsys):
    (dataset / "results.csv").write_text(HEADER[:25])
    assert run_in_process(capsys, *FOLDERS, "--resume")[0] == 0
    assert len(read_csv(dataset / "results.csv")) == 2


def link(target, name, hard=False):
    (os.link if hard else os.symlink)(target, name)
    return name


def truth_manifest(folder):
    """A manifest whose case reads data/t.png as its truth (a copy of the segmentation)."""
    (folder / "data" / "t.png").write_bytes((folder / "data" / "img0_otsu2.png").read_bytes())
    (folder / "truth.csv").write_text("original,segmentation,truth\ndata/img0.png,data/img0_otsu2.png,data/t.png\n")
    return ["--manifest", "truth.csv"]


def truth_folder(folder):
    """A truth folder whose file truths/img0.png is the truth of the cases of img0."""
    (folder / "truths").mkdir()
    (folder / "truths" / "img0.png").write_bytes((folder / "data" / "img0_otsu2.png").read_bytes())
    return ["--truths", "truths"]


COLLISIONS = [
    (lambda d: ["-o", "out.csv", "--regions", "out.csv"], "--regions out.csv is the same file as -o out.csv"),
    (lambda d: ["-o", "out.csv", "--jsonl", "./out.csv"], "--jsonl ./out.csv is the same file as -o out.csv"),
    (lambda d: ["--regions", "r.csv", "--jsonl", link("r.csv", "j.jsonl")], "is the same file as --regions r.csv"),
    (lambda d: ["--regions", "r.csv", "--jsonl", link("r.csv", "j.jsonl", hard=True)],
     "is the same file as --regions r.csv"),
    (lambda d: ["-o", "data/img0.png", "--overwrite"], "-o data/img0.png is the original of a case"),
    (lambda d: ["-o", link("data/img0_otsu2.png", "keep.png", hard=True), "--overwrite"],
     "-o keep.png is the segmentation of a case"),
    (lambda d: ["-o", link("data/img0.png", "keep.bmp"), "--overwrite"], "-o keep.bmp is the original of a case"),
    (lambda d: ["--manifest", "cases.csv", "-o", "cases.csv", "--resume"], "-o cases.csv is the manifest"),
    (lambda d: ["--manifest", "cases.csv", "--jsonl", "cases.csv", "--resume"], "--jsonl cases.csv is the manifest"),
    # A truth is read by its case as much as the original: --overwrite replaced the truth image by the CSV.
    (lambda d: [*truth_manifest(d), "-o", "data/t.png", "--overwrite"], "-o data/t.png is the truth of a case"),
    (lambda d: [*truth_manifest(d), "--jsonl", link("data/t.png", "t.jsonl"), "--overwrite"],
     "--jsonl t.jsonl is the truth of a case"),
    (lambda d: [*truth_folder(d), "-o", "truths/img0.png", "--overwrite"],
     "-o truths/img0.png is the truth of a case"),
    (lambda d: [*truth_folder(d), "--regions", "truths/img0.png", "--overwrite"],
     "--regions truths/img0.png is the truth of a case"),
]


@pytest.mark.parametrize("arguments, message", COLLISIONS,
                         ids=["regions", "jsonl", "symbolic link", "hard link", "original", "segmentation by hard link",
                              "original by symbolic link", "manifest", "manifest as jsonl", "truth of a manifest",
                              "truth of a manifest by symbolic link", "file of --truths", "file of --truths as regions"])
def test_outputs_that_collide_are_refused_before_any_file_is_touched(dataset, capsys, arguments, message):
    (dataset / "r.csv").touch()
    options = arguments(dataset)
    before = {p: p.read_bytes() for p in dataset.rglob("*") if p.is_file()}
    source = [] if "--manifest" in options else ["--originals", "data", "--segmentations", "data"]
    status, stderr = run_in_process(capsys, *source, "-w", "3", "--quiet", *options)
    assert status == 2 and message in stderr and stderr.count("\n") == 1, stderr
    assert {p: p.read_bytes() for p in dataset.rglob("*") if p.is_file()} == before


@pytest.mark.parametrize("output", ["r.csv", "./r.csv", "r-link.csv"])
def test_report_refuses_to_replace_its_results_file(dataset, capsys, output):
    from korvane.batch import cli

    assert run_in_process(capsys, *FOLDERS, "-o", "r.csv")[0] == 0
    os.symlink("r.csv", "r-link.csv")
    before = (dataset / "r.csv").read_bytes()
    status = cli.main(["report", "r.csv", "-o", output])
    stderr = capsys.readouterr().err
    assert status == 2 and "is the results file (r.csv): an output may not replace an input" in stderr
    assert (dataset / "r.csv").read_bytes() == before


def test_a_results_file_in_use_by_another_run_is_refused(dataset, capsys):
    assert run_in_process(capsys, *FOLDERS, "-w", "3")[0] == 0
    before = (dataset / "results.csv").read_bytes()
    other_run = ResultsWriter("results.csv", ["algorithm"], resume=True)
    try:
        for mode in ("--resume", "--overwrite"):
            status, stderr = run_in_process(capsys, *FOLDERS, "-w", "3,5", mode)
            assert status == 2 and stderr == ("korvane-batch: error: results.csv is in use by another run (it holds "
                                              "the file's lock); wait for it to end or give another file\n")
            assert (dataset / "results.csv").read_bytes() == before
    finally:
        other_run.close()
    assert run_in_process(capsys, *FOLDERS, "-w", "3,5", "--resume")[0] == 0
    assert len(read_csv(dataset / "results.csv")) == 4


def test_a_full_disk_is_a_clean_stop_and_resume_goes_on(dataset, capsys):
    status, stderr = run_in_process(capsys, *FOLDERS, "--jsonl", "/dev/full")
    assert status == 3
    assert stderr == ("korvane-batch: error: cannot write /dev/full: No space left on device; 0 cases recorded in "
                      "results.csv; free some space and run again with --resume to go on\n")
    assert (dataset / "results.csv").read_text() == HEADER
    assert run_in_process(capsys, *FOLDERS, "--resume")[0] == 0
    assert len(read_csv(dataset / "results.csv")) == 2


def test_a_full_disk_at_the_header_is_a_clean_stop(dataset, capsys):
    status, stderr = run_in_process(capsys, *FOLDERS, "-o", "/dev/full")
    assert (status, stderr) == (3, "korvane-batch: error: cannot write /dev/full: No space left on device\n")


@pytest.mark.parametrize("name", ["results.csv", "reg.csv", "res.jsonl"])
def test_a_write_cut_short_leaves_no_half_line_and_resume_completes(dataset, capsys, monkeypatch, name):
    # The system writes part of a record, then the disk is full.
    real_write = os.write
    calls = []

    def write(fd, data):
        if os.readlink(f"/proc/self/fd/{fd}").endswith(name):
            calls.append(len(data))
            if len(calls) == 3:
                real_write(fd, bytes(data)[:len(data) // 2])
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        return real_write(fd, data)

    monkeypatch.setattr(os, "write", write)
    args = ("--originals", "data", "--segmentations", "data", "-w", "3,5,7", "--quiet", "--jobs", "1",
            "--regions", "reg.csv", "--jsonl", "res.jsonl")
    status, stderr = run_in_process(capsys, *args)
    assert status == 3 and stderr.startswith(f"korvane-batch: error: cannot write {name}: No space left on device")
    for output in ("results.csv", "reg.csv", "res.jsonl"):
        assert (dataset / output).read_bytes().endswith(b"\n"), output
    monkeypatch.setattr(os, "write", real_write)
    assert run_in_process(capsys, *args, "--resume")[0] == 0
    rows = read_csv(dataset / "results.csv")
    assert len({(r["segmentation"], r["window"]) for r in rows}) == len(rows) == 6
    assert len(read_csv(dataset / "reg.csv")) == sum(int(r["regions"]) for r in rows)
    records = [json.loads(line) for line in (dataset / "res.jsonl").read_text().splitlines()]
    assert sorted((r["segmentation"], r["window"]) for r in records) == sorted(
        (r["segmentation"], r["window"]) for r in rows)


def side_records(path):
    """The (segmentation, window) of every record of a regions CSV or a JSON lines file, in file order."""
    if path.suffix == ".jsonl":
        records = [json.loads(line) for line in path.read_text().splitlines()]
    else:
        records = read_csv(path)
    return [(r["segmentation"], r["window"]) for r in records]


@pytest.mark.parametrize("option, name", [("--regions", "shared.csv"), ("--jsonl", "shared.jsonl")])
def test_runs_that_share_a_side_file_keep_each_others_records(dataset, capsys, option, name):
    # Windows split over two runs: the second run with --resume deleted the first run's records and exited 0.
    source = ("--originals", "data", "--segmentations", "data", "--quiet")
    assert run_in_process(capsys, *source, "-w", "3", "-o", "a.csv", option, name) == (0, "")
    first = side_records(dataset / name)
    assert first and {window for _, window in first} == {"3"}
    assert run_in_process(capsys, *source, "-w", "5", "-o", "b.csv", option, name, "--resume") == (0, "")
    both = side_records(dataset / name)
    assert both[:len(first)] == first and sorted(both[len(first):]) == sorted((s, "5") for s, _ in first)
    # The trace of a stopped attempt of the second run (records without their results row) is dropped and written
    # again once; the first run's records stay.
    b_rows = (dataset / "b.csv").read_text().splitlines(keepends=True)
    (dataset / "b.csv").write_text("".join(b_rows[:-1]))
    assert run_in_process(capsys, *source, "-w", "5", "-o", "b.csv", option, name, "--resume") == (0, "")
    assert sorted(side_records(dataset / name)) == sorted(both)
    assert side_records(dataset / name)[:len(first)] == first


@pytest.mark.parametrize("held", [{"regions_path": "r.csv"}, {"jsonl_path": "j.jsonl"}])
def test_a_side_file_in_use_by_another_run_is_refused(dataset, capsys, held):
    # Two runs at once wrote two headers into a shared regions file (and a resumed one rewrote it under the other).
    other_run = ResultsWriter("other.csv", ["algorithm"], **held)
    name = next(iter(held.values()))
    option = "--regions" if "regions_path" in held else "--jsonl"
    before = (dataset / name).read_bytes()
    try:
        for mode in ("--resume", "--overwrite"):
            status, stderr = run_in_process(capsys, *FOLDERS, option, name, mode)
            assert (status, stderr) == (2, f"korvane-batch: error: {name} is in use by another run (it holds the "
                                        "file's lock); wait for it to end or give another file\n")
            assert (dataset / name).read_bytes() == before
    finally:
        other_run.close()
    assert not (dataset / "results.csv").exists() or (dataset / "results.csv").stat().st_size == 0
    assert run_in_process(capsys, *FOLDERS, option, name, "--resume") == (0, "")


@pytest.mark.parametrize("error", [errno.EACCES, errno.EROFS, errno.EPERM])
@pytest.mark.parametrize("option", ["-o", "--regions", "--jsonl"])
def test_an_output_folder_that_takes_no_file_is_a_write_failure(dataset, capsys, monkeypatch, option, error):
    # A read-only output folder gave exit status 2 and the raw error text, where status 3 names an output that
    # cannot be written. (As root, the folder's permission bits do not stop a write: the refusal is the system's.)
    os.mkdir("ro")
    name = "ro/out.csv"
    if os.geteuid() != 0 and error == errno.EACCES:
        os.chmod("ro", 0o555)
    else:
        real_open = os.open

        def refusing_open(path, flags, *args):
            if str(path).startswith("ro/") and flags & os.O_CREAT:
                raise OSError(error, os.strerror(error), path)
            return real_open(path, flags, *args)

        monkeypatch.setattr(os, "open", refusing_open)
    try:
        status, stderr = run_in_process(capsys, *FOLDERS, option, name)
    finally:
        os.chmod("ro", 0o755)
    assert (status, stderr) == (3, f"korvane-batch: error: cannot write {name}: {os.strerror(error)}\n")
    assert os.listdir("ro") == []
