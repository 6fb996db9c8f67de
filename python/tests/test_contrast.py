"""korvane.contrast and korvane.contrast_report: the tool's value to the last bit, the report's table and maps,
and refusals."""

import numpy as np
import pytest

import korvane
from conftest import read_bmp_bytes, run_tool, sample_pairs, write_bmp


def as_tool_text(value):
    """A double as the tool prints it (20 significant digits, %.20g)."""
    return "%.20g" % value


@pytest.mark.parametrize("original,segmentation", sample_pairs(), ids=lambda p: p.name)
def test_every_bundled_sample_matches_the_tool(tool, tmp_path, original, segmentation):
    grey = read_bmp_bytes(original)
    labels = read_bmp_bytes(segmentation)
    for window in (3, 7):
        expected = run_tool(tool, original, segmentation, window, tmp_path)
        assert as_tool_text(korvane.contrast(grey, labels, window)) == expected


def test_random_cases_match_the_tool(tool, tmp_path):
    rng = np.random.default_rng(13)
    for case in range(12):
        H, W = rng.integers(1, 40, size=2)
        grey = rng.integers(0, 256, size=(H + rng.integers(0, 3), W + rng.integers(0, 3)), dtype=np.uint8)
        levels = rng.choice(256, size=rng.integers(1, 6), replace=False)
        labels = levels[rng.integers(0, len(levels), size=(H, W))].astype(np.uint8)
        window = int(rng.integers(1, 9))
        write_bmp(tmp_path / "o.bmp", grey)
        write_bmp(tmp_path / "s.bmp", labels)
        expected = run_tool(tool, tmp_path / "o.bmp", tmp_path / "s.bmp", window, tmp_path)
        assert as_tool_text(korvane.contrast(grey, labels, window)) == expected, case


def test_known_values():
    # Two halves of 10 and 50, w = 3: CI = 0, CE = 20/9 and 20/49.
    grey = np.array([[10, 10, 50, 50]] * 4, dtype=np.uint8)
    halves = np.array([[0, 0, 255, 255]] * 4, dtype=np.uint8)
    assert korvane.contrast(grey, halves, 3) == pytest.approx(580 / 441, rel=1e-15)
    # A ring of 20 around a block of 100 with a centre of 110.
    grey = np.full((5, 5), 20, dtype=np.uint8)
    grey[1:4, 1:4] = 100
    grey[2, 2] = 110
    ring = np.zeros((5, 5), dtype=np.uint8)
    ring[1:4, 1:4] = 200
    report = korvane.contrast_report(grey, ring, 3)
    assert report.value == pytest.approx((16 * 80 / 19 + 9 * 0.875) / 25, rel=1e-14)
    assert list(report.regions["label"]) == [0, 200]
    assert list(report.regions["pixels"]) == [16, 9]
    assert list(report.regions["boundary"]) == [16, 8]
    assert list(report.regions["max_grey"]) == [20, 110]
    assert report.regions["score"][1] == pytest.approx(0.875)
    # One level, and a window of 1, give 0.
    assert korvane.contrast(grey, np.zeros((5, 5), np.int32), 3) == 0.0
    assert korvane.contrast(grey, ring, 1) == 0.0


def test_label_dtype_strides_and_smaller_labels_give_the_same_value():
    rng = np.random.default_rng(5)
    grey = rng.integers(0, 256, size=(30, 40), dtype=np.uint8)
    labels = rng.integers(0, 7, size=(30, 40))
    expected = korvane.contrast(grey, labels.astype(np.uint8), 5)
    for dtype in (np.int8, np.uint16, np.int32, np.uint32, np.int64, np.uint64):
        assert korvane.contrast(grey, labels.astype(dtype), 5) == expected
    assert korvane.contrast(grey, np.asfortranarray(labels), 5) == expected
    assert korvane.contrast(np.asfortranarray(grey), labels, 5) == expected
    wide = np.zeros((30, 80), dtype=np.int64)
    wide[:, ::2] = labels
    assert korvane.contrast(grey, wide[:, ::2], 5) == expected
    frozen = labels.copy()
    frozen.setflags(write=False)
    assert korvane.contrast(grey, frozen, 5) == expected
    # Labels smaller than the image: the top-left part of the image is used.
    assert korvane.contrast(grey, labels[:20, :25], 5) == korvane.contrast(grey[:20, :25].copy(), labels[:20, :25], 5)
    # Labels keep their order under a monotone relabelling beyond 8 bits, whatever the sign.
    assert korvane.contrast(grey, labels * 1000 - 3000, 5) == expected


def test_uint64_labels_take_the_whole_range():
    """uint64 labels of 2^63 and above are labels like any other: ranked as unsigned values (the same bits as an
    order-preserving renumbering) and reported as uint64 in the table."""
    rng = np.random.default_rng(63)
    grey = rng.integers(0, 256, size=(24, 31), dtype=np.uint8)
    ranks = rng.integers(0, 4, size=(24, 31)).astype(np.uint8)
    values = np.array([7, 2**63 - 1, 2**63, 2**64 - 1], dtype=np.uint64)
    labels = values[ranks]
    for window in (3, 7):
        assert korvane.contrast(grey, labels, window) == korvane.contrast(grey, ranks, window)
        report = korvane.contrast_report(grey, labels, window)
        expected = korvane.contrast_report(grey, ranks, window).regions
        assert report.regions.dtype["label"] == np.uint64
        assert report.regions["label"].tolist() == [int(values[r]) for r in expected["label"]]
        for name in expected.dtype.names[1:]:
            assert report.regions[name].tobytes() == expected[name].tobytes()
    assert korvane.region_quality(grey, labels).value == korvane.region_quality(grey, ranks).value


def test_report_table_maps_and_padded_label_map():
    rng = np.random.default_rng(8)
    grey = rng.integers(0, 256, size=(12, 9), dtype=np.uint8)
    labels = rng.integers(0, 4, size=(12, 9)) * 10
    report = korvane.contrast_report(grey, labels, 3, maps=True, label_map=True)
    assert report.value == korvane.contrast(grey, labels, 3)
    table = report.regions
    assert table.dtype.names == ("label", "pixels", "boundary", "max_grey", "internal", "external", "score")
    assert table["pixels"].sum() == labels.size
    assert np.all(np.diff(table["pixels"]) <= 0)
    assert np.sum(table["pixels"] * table["score"]) / labels.size == pytest.approx(report.value, rel=1e-12)
    assert report.internal_map.shape == report.external_map.shape == (12, 9)
    assert report.internal_map.dtype == np.uint8
    assert report.label_map.shape == (14, 11) and report.label_map.dtype == np.int32
    renumbered = report.label_map[1:13, 1:10]
    assert np.array_equal(table["label"][renumbered], labels)
    assert np.all(report.label_map[0, :] == 0) and np.all(report.label_map[:, -1] == 0)
    plain = korvane.contrast_report(grey, labels, 3)
    assert plain.internal_map is None and plain.external_map is None and plain.label_map is None


def test_no_file_is_written_and_nothing_is_printed(tmp_path, capfd, monkeypatch):
    monkeypatch.chdir(tmp_path)
    grey = np.arange(64, dtype=np.uint8).reshape(8, 8)
    korvane.contrast(grey, grey // 16, 3)
    korvane.contrast_report(grey, grey // 16, 3, maps=True, label_map=True)
    assert list(tmp_path.iterdir()) == []
    out, err = capfd.readouterr()
    assert out == "" and err == ""


REFUSALS = [
    # (image, labels, window, exception, message)
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), 0, ValueError, "Contrast: window must be at least 1 (got 0)"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), -3, ValueError, "Contrast: window must be at least 1 (got -3)"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), -(2**31), ValueError,
     "Contrast: window must be at least 1 (got -2147483648)"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), 2**31 - 1, MemoryError,
     "Contrast: not enough memory for an image plane of 2147483650 rows of 2147483652 bytes"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), 10**30, MemoryError,
     "Contrast: not enough memory for an image plane of 2147483650 rows of 2147483652 bytes"),
    (np.zeros((4, 4), np.uint8), np.zeros((0, 4), np.uint8), 3, ValueError,
     "Contrast: the segmentation (4 x 0) has no pixel"),
    (np.zeros((4, 4), np.uint8), np.zeros((5, 4), np.uint8), 3, ValueError,
     "Contrast: the segmentation (4 x 5) is larger than the image (4 x 4)"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 5), np.uint8), 3, ValueError,
     "Contrast: the segmentation (5 x 4) is larger than the image (4 x 4)"),
    (np.zeros((4, 4), np.float64), np.zeros((4, 4), np.uint8), 3, TypeError, "image: a uint8 array is expected"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.float32), 3, TypeError, "labels: an integer array is expected"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), bool), 3, TypeError, "labels: an integer array is expected"),
    (np.zeros((4, 4, 1), np.uint8), np.zeros((4, 4), np.uint8), 3, ValueError,
     "image: a 2-D array is expected, got 3 dimensions"),
    (np.zeros(4, np.uint8), np.zeros((4, 4), np.uint8), 3, ValueError,
     "image: a 2-D array is expected, got 1 dimensions"),
    ([[1, 2], [3, 4]], np.zeros((2, 2), np.uint8), 3, TypeError, "image: a numpy array is expected"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), 3.0, TypeError, "window: an int is expected"),
    (np.zeros((4, 4), np.uint8), np.zeros((4, 4), np.uint8), None, TypeError, "window: an int is expected"),
]


@pytest.mark.parametrize("image,labels,window,error,message", REFUSALS)
def test_refusals(image, labels, window, error, message):
    # The library's refusals name the C++ call: korvane::Contrast, or korvane::ContrastDetails under contrast_report.
    for call, name in ((korvane.contrast, "Contrast: "), (korvane.contrast_report, "ContrastDetails: ")):
        with pytest.raises(error) as raised:
            call(image, labels, window)
        expected = name + message[len("Contrast: "):] if message.startswith("Contrast: ") else message
        assert str(raised.value) == expected


def same_report(a, b):
    """Two reports equal to the last bit: value, table, maps and label map."""
    arrays = ("internal_map", "external_map", "label_map")
    return (a.value.hex() == b.value.hex() and a.regions.tobytes() == b.regions.tobytes()
            and all(getattr(a, n).tobytes() == getattr(b, n).tobytes() for n in arrays))


def thread_count_cases():
    """Bundled samples (their 8-bit labels and the same labels as int64), and random maps of at least 2^16 pixels
    (smaller images are never split between threads): noise over a few labels, blocks of many labels spread over
    the int64 range."""
    for original, segmentation in sample_pairs()[::5]:
        labels = read_bmp_bytes(segmentation)
        grey = read_bmp_bytes(original)
        yield pytest.param(grey, labels, id=segmentation.name)
        yield pytest.param(grey, labels.astype(np.int64) * 7919 - 10**12, id=segmentation.name + " int64")
    rng = np.random.default_rng(21)
    for H, W in ((256, 300), (263, 257)):
        grey = rng.integers(0, 256, size=(H, W), dtype=np.uint8)
        yield pytest.param(grey, rng.integers(0, 5, size=(H, W)).astype(np.uint8), id=f"noise {H}x{W}")
        blocks = (np.arange(H)[:, None] // 3) * 1000 + np.arange(W)[None, :] // 4
        yield pytest.param(grey, rng.permutation(blocks.max() + 1)[blocks] * 10**9, id=f"blocks {H}x{W}")


@pytest.mark.parametrize("grey,labels", thread_count_cases())
def test_every_thread_count_gives_the_same_bits(grey, labels):
    assert grey.size >= 2**16
    for window in (3, 15):
        value = korvane.contrast(grey, labels, window, threads=1)
        report = korvane.contrast_report(grey, labels, window, maps=True, label_map=True, threads=1)
        assert report.value.hex() == value.hex()
        for threads in (0, 2, 3):
            assert korvane.contrast(grey, labels, window, threads=threads).hex() == value.hex(), (window, threads)
            other = korvane.contrast_report(grey, labels, window, maps=True, label_map=True, threads=threads)
            assert same_report(other, report), (window, threads)


THREAD_REFUSALS = [
    (-1, ValueError, "threads: 0 or more is expected (0: the library's default)"),
    (-(10**30), ValueError, "threads: 0 or more is expected (0: the library's default)"),
    (1.0, TypeError, "threads: an int is expected"),
    (None, TypeError, "threads: an int is expected"),
    ("2", TypeError, "threads: an int is expected"),
]


@pytest.mark.parametrize("threads,error,message", THREAD_REFUSALS)
def test_thread_count_refusals(threads, error, message):
    grey = np.arange(16, dtype=np.uint8).reshape(4, 4)
    for labels in (grey // 8, (grey // 8).astype(np.int64) - 2**40):  # the 8-bit and the int64 computations
        for call in (korvane.contrast, korvane.contrast_report):
            with pytest.raises(error) as raised:
                call(grey, labels, 3, threads=threads)
            assert str(raised.value) == message


def test_thread_count_is_a_keyword_and_any_large_count_works():
    grey = np.arange(16, dtype=np.uint8).reshape(4, 4)
    with pytest.raises(TypeError):
        korvane.contrast(grey, grey // 8, 3, 2)
    with pytest.raises(TypeError):
        korvane.contrast_report(grey, grey // 8, 3, 2)
    expected = korvane.contrast(grey, grey // 8, 3)
    assert korvane.contrast(grey, grey // 8, 3, threads=np.int64(10**18)) == expected
    assert korvane.contrast_report(grey, grey // 8, 3, threads=2**40).value == expected


def test_numpy_integer_windows_are_ints():
    grey = np.arange(16, dtype=np.uint8).reshape(4, 4)
    assert korvane.contrast(grey, grey // 8, np.int64(3)) == korvane.contrast(grey, grey // 8, 3)
    assert korvane.contrast(grey, grey // 8, np.uint8(3)) == korvane.contrast(grey, grey // 8, 3)


def test_a_window_whose_label_map_would_not_fit_a_bmp_file_is_evaluated():
    # The tool refuses it because it saves the padded map; nothing is saved here.
    grey = np.arange(16, dtype=np.uint8).reshape(4, 4)
    assert korvane.contrast(grey, grey // 8, 40000) == korvane.contrast(grey, grey // 8, 9)


def test_huge_arrays_are_refused_without_memory():
    # Zero strides make arrays of any shape without storage.
    from numpy.lib.stride_tricks import as_strided

    grey = as_strided(np.zeros(1, np.uint8), shape=(2**31, 2), strides=(0, 0))
    with pytest.raises(ValueError, match="more than 2147483647 rows or columns"):
        korvane.contrast(grey, np.zeros((2, 2), np.uint8), 3)


def test_the_python_example_prints_the_tools_value_and_the_table(tool, tmp_path):
    import subprocess
    import sys

    from conftest import EXAMPLES

    expected = run_tool(tool, EXAMPLES / "camera.bmp", EXAMPLES / "camera_slic.bmp", 7, tmp_path)
    work = tmp_path / "example"
    work.mkdir()
    example = EXAMPLES / "python" / "evaluate_segmentation.py"
    result = subprocess.run([sys.executable, str(example)], capture_output=True, text=True, check=False, cwd=work,
                            timeout=300)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith(f"Korvane = {expected}  (")
    assert lines[1].split() == ["label", "pixels", "boundary", "max", "grey", "internal", "external", "score"]
    assert len(lines) == 2 + int(lines[0].split("(")[1].split()[0])
    assert list(work.iterdir()) == []
