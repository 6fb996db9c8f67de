"""The other criteria and tools on arrays: main paths with the library's documented values, and refusals."""

import numpy as np
import pytest

import korvane
from conftest import EXAMPLES, read_bmp_bytes

U8 = np.uint8


def grey(rows):
    return np.array(rows, dtype=U8)


class TestLabelRegions:
    def test_diagonal_contact_and_u_shape(self):
        assert korvane.label_regions(grey([[0, 5], [5, 0]])).tolist() == [[0, 1], [1, 0]]
        u = grey([[1, 0, 1], [1, 0, 1], [1, 1, 1]])
        assert korvane.label_regions(u).tolist() == [[0, 1, 0], [0, 1, 0], [0, 0, 0]]
        assert korvane.label_regions(np.full((3, 4), 7, U8)).tolist() == [[0] * 4] * 3

    def test_separate_patches_of_one_level_are_two_regions(self):
        labels = korvane.label_regions(grey([[3, 0, 3]]))
        assert labels.tolist() == [[0, 1, 2]] and labels.dtype == np.int32

    def test_empty_and_wrong_arrays(self):
        assert korvane.label_regions(np.zeros((0, 3), U8)).shape == (0, 3)
        with pytest.raises(TypeError):
            korvane.label_regions(np.zeros((2, 2), np.int32))


class TestRegionQuality:
    def test_documented_values(self):
        q = korvane.region_quality(grey([[0, 0], [2, 2]]), np.zeros((2, 2), U8))
        assert q.regions == 1 and q.value == pytest.approx(4.3468478e-5, rel=1e-7)
        q = korvane.region_quality(grey([[10, 20], [30, 30]]), grey([[0, 0], [1, 1]]))
        assert q.regions == 2 and q.value == pytest.approx(0.0011147823, rel=1e-7)
        assert q.areas.tolist() == [2, 2] and q.squared_errors.tolist() == [50.0, 0.0]

    @pytest.mark.parametrize(
        "image_shape, segmentation_shape, rows, columns",
        [((40, 70), (40, 70), slice(None), slice(None)),
         ((25, 30), (40, 70), slice(None), slice(None)),
         ((90, 120), (40, 70), slice(None), slice(None)),
         ((40, 140), (40, 140), slice(None, None, -1), slice(None, None, 2)),
         ((80, 70), (80, 70), slice(None, None, 2), slice(None))],
        ids=["same size", "smaller image", "larger image", "reversed rows, every other column", "every other row"])
    def test_arrays_read_in_place_give_the_bits_of_contiguous_copies(self, image_shape, segmentation_shape, rows,
                                                                      columns):
        # The image reads as 0 outside its size; views with strides are read where they lie.
        rng = np.random.default_rng(19)
        image = rng.integers(180, 256, image_shape).astype(U8)[rows, columns]
        segmentation = (rng.integers(0, 3, segmentation_shape) * 50).astype(U8)[rows, columns]
        padded = np.zeros(segmentation.shape, U8)
        h, w = min(image.shape[0], padded.shape[0]), min(image.shape[1], padded.shape[1])
        padded[:h, :w] = image[:h, :w]
        want = korvane.region_quality(padded, np.ascontiguousarray(segmentation), threads=1)
        for threads in (1, 2, 3):
            got = korvane.region_quality(image, segmentation, threads=threads)
            assert got.value.hex() == want.value.hex() and got.areas.tolist() == want.areas.tolist()
            assert got.squared_errors.tobytes() == want.squared_errors.tobytes()
            assert got.terms.tobytes() == want.terms.tobytes()

    def test_refusal(self):
        with pytest.raises(ValueError, match=r"^RegionQuality: the segmentation \(0 x 2\) has no pixel$"):
            korvane.region_quality(np.zeros((2, 2), U8), np.zeros((2, 0), U8))


class TestOverlapAndPairing:
    def test_overlap(self):
        seg = read_bmp_bytes(EXAMPLES / "coins_otsu4.bmp")
        before = seg.copy()
        assert korvane.overlap(seg, seg) == 1.0
        assert np.array_equal(seg, before)  # the arrays are not renumbered
        assert korvane.overlap(seg, np.zeros_like(seg)) == 1.0
        sixty = np.zeros((1, 10), U8)
        sixty[0, 6:] = 9
        assert korvane.overlap(np.zeros((1, 10), U8), sixty) == pytest.approx(0.6)
        with pytest.raises(ValueError, match=r"^LabelOverlap: the label map \(2 x 0\) has no pixel$"):
            korvane.overlap(np.zeros((0, 2), U8), sixty)

    def test_pairing_gives_back_the_reference_labels(self):
        ref = np.array([[1, 1, 2], [3, 3, 2]])
        assert np.array_equal(korvane.pair_labels(ref, ref * 100 + 7), ref)
        # A label covering two reference regions takes the one of larger overlap.
        second = np.array([[5, 5, 5], [5, 5, 6]])
        assert korvane.pair_labels(np.array([[1, 1, 1], [2, 2, 2]]), second).tolist() == [[1, 1, 1], [1, 1, 2]]

    def test_pairing_refusals(self):
        with pytest.raises(ValueError, match="same shape"):
            korvane.pair_labels(np.zeros((2, 2), int), np.zeros((2, 3), int))
        with pytest.raises(ValueError, match="0..16777215"):
            korvane.pair_labels(np.full((2, 2), -1), np.zeros((2, 2), int))


class TestInternalContrastAndRegionMeans:
    def test_internal_contrast(self, capfd):
        labels = grey([[1], [1]])
        original = grey([[100], [50]])
        assert korvane.internal_contrast(labels, original, 1, 3) == 0.25
        assert korvane.internal_contrast(labels, original, 1, 1) == 0.0
        # A label without pixels gives 0 and prints nothing.
        assert korvane.internal_contrast(labels, original, 7, 3) == 0.0
        # A huge window (saturated to the int range) covers both pixels both ways.
        assert korvane.internal_contrast(labels, original, 1, 2**40) == 0.5
        assert capfd.readouterr() == ("", "")

    @pytest.mark.parametrize("image_shape", [(2, 2), (1, 1), (3, 1), (2, 1, 1)])
    def test_internal_contrast_refuses_an_image_of_another_shape(self, image_shape):
        # An image of another shape gave 0.0 (or read past its pixels) instead of the ValueError its docstring names.
        labels = grey([[1], [1]])
        with pytest.raises(ValueError, match=r"image: "):
            korvane.internal_contrast(labels, np.full(image_shape, 100, np.uint8), 1, 3)

    def test_region_means(self):
        labels = grey([[250, 250, 5]])
        means = korvane.region_means(labels, grey([[10, 13, 99]]))
        assert means.tolist() == [[11, 11, 0]] and means.dtype == U8


class TestCooccurrence:
    def test_attributes_of_documented_matrices(self):
        a = korvane.cooccurrence_attributes(np.array([[0.4, 0.1], [0.1, 0.4]]))
        expected = [0.34, 0.2, 0.6, 0.25, 0.9, 3, 0.8, 0.458133, 0.518335, 0.1075, 0.217313, -0.278080, 0.392622, 0.8]
        assert a == pytest.approx(expected, abs=1e-6)
        one = korvane.cooccurrence_attributes(np.ones((1, 1)))
        assert one[0] == 1 and one[2] == 0 and one[13] == 1
        flat = korvane.cooccurrence_attributes(np.full((2, 2), 0.25))
        assert flat[2] == 0 and flat[1] == 0.5

    @pytest.mark.parametrize("matrix,error", [
        (np.array([[np.nan]]), ValueError), (np.array([[np.inf, 0], [0, 0]]), ValueError),
        (np.zeros((2, 3)), ValueError), (np.zeros(3), ValueError), (np.array([["a"]]), TypeError),
    ])
    def test_attribute_refusals(self, matrix, error):
        with pytest.raises(error):
            korvane.cooccurrence_attributes(matrix)

    def test_window(self):
        levels = np.tile(grey([[0, 255]]), (4, 2))
        classes = np.zeros((4, 4), U8)
        pairs, attributes = korvane.window_cooccurrence(levels, classes, 0, 0, 0, 4, angle=0, distance=1)
        assert pairs == 24 and attributes.shape == (14,)
        assert attributes[13] == 0.0  # horizontal neighbours always differ
        pairs, _ = korvane.window_cooccurrence(levels, classes, 0, 0, 0, 4, angle=90)
        assert pairs == 24
        assert korvane.window_cooccurrence(levels, classes, 1, 0, 0, 4)[0] == 0
        for bad in [dict(x0=-1), dict(size=5), dict(size=0), dict(distance=-1)]:
            args = dict(x0=0, y0=0, size=4, distance=1) | bad
            with pytest.raises(ValueError):
                korvane.window_cooccurrence(levels, classes, 0, args["x0"], args["y0"], args["size"],
                                            distance=args["distance"])

    def test_uniformity(self):
        x = np.arange(16)
        ramp = np.tile((10 * x).astype(U8), (16, 1))
        classes = np.zeros((16, 16), U8)
        assert korvane.uniformity_test(ramp, classes, 0) is False
        noise = np.random.default_rng(1).integers(100, 110, size=(64, 64), dtype=U8)
        assert korvane.uniformity_test(noise, np.zeros((64, 64), U8), 0) is True
        for absent in (3, -1, 256, 2**40):
            with pytest.raises(ValueError) as raised:
                korvane.uniformity_test(ramp, classes, absent)
            expected = f"class_number: no pixel of class_image has the class {min(absent, 2**31 - 1)}"
            assert str(raised.value) == expected


class TestGlobalCriterion:
    def test_sample(self):
        # A corner of the mosaic where four textures meet keeps the test short.
        image = read_bmp_bytes(EXAMPLES / "mosaic.bmp")[96:160, 96:160].copy()
        classes = read_bmp_bytes(EXAMPLES / "mosaic_truth.bmp")[96:160, 96:160].copy()
        before = classes.copy()
        report = korvane.global_criterion(image, image, classes, 8)
        assert np.array_equal(classes, before)
        assert report.value == pytest.approx((1 + report.inter - report.intra) / 2, abs=1e-15)
        table = report.classes
        assert table["pixels"].sum() == classes.size
        assert sorted(table["level"]) == sorted(np.unique(classes))
        assert report.intra == pytest.approx(np.sum(table["pixels"] * table["intra"]) / classes.size)

    def test_one_class_gives_zero_and_refusals(self):
        image = np.zeros((8, 8), U8)
        report = korvane.global_criterion(image, image, image, 3)
        assert report.value == 0.0 and len(report.classes) == 0
        halves = np.zeros((8, 8), U8)
        halves[:, 4:] = 1
        with pytest.raises(ValueError, match=r"^GlobalCriterion: window 9 is larger than the image \(8 x 8\); at most 8 is accepted$"):
            korvane.global_criterion(image, image, halves, 9)
        with pytest.raises(ValueError):
            korvane.global_criterion(image, image, halves, 0)
        with pytest.raises(ValueError):
            korvane.global_criterion(image, image[:4], halves, 3)


class TestSegmentation:
    def test_multi_threshold(self):
        small = np.full((8, 8), 77, U8)
        assert np.all(korvane.multi_threshold(small) == 0)  # no 32 x 32 block, no mode
        camera = read_bmp_bytes(EXAMPLES / "camera.bmp")
        out = korvane.multi_threshold(camera)
        assert out.shape == camera.shape and 1 < len(np.unique(out)) < 40
        assert np.array_equal(korvane.multi_threshold(camera, 0), out)

    def test_run_lengths_and_profile(self):
        flat = np.full((3, 3), 4, U8)
        out = korvane.run_length_features(flat, 0, 3)
        assert out == pytest.approx([1 / 9, 9, 3, 3, 1 / 3])
        assert np.array_equal(korvane.run_length_features(flat, 0, 10**9), out)
        with pytest.raises(ValueError, match=r"^RunLengthFeatures: direction must be 0, 45, 90 or 135 \(got 30\)$"):
            korvane.run_length_features(flat, 30, 3)
        with pytest.raises(ValueError, match=r"^RunLengthFeatures: the longest run length must be at least 1"):
            korvane.run_length_features(flat, 0, 0)
        profile = korvane.autocorrelation_profile(np.full((6, 6), 9, U8), 0, 0, 4)
        assert profile.tolist() == [1, 0, 0, 0, 0, 3]
        with pytest.raises(ValueError, match=r"^AutocorrelationProfile: window must be at least 1 \(got 0\)$"):
            korvane.autocorrelation_profile(flat, 0, 0, 0)
        with pytest.raises(ValueError):
            korvane.autocorrelation_profile(flat, 0, 0, 2**31 - 1)

    def test_series(self, tmp_path, monkeypatch):
        monkeypatch.chdir(tmp_path)
        series = [read_bmp_bytes(EXAMPLES / f"series{i}.bmp") for i in (1, 2, 3)]
        result = korvane.segment_series(series, 2, 3, 90.0, 90.0, mean=True, deviation=True)
        assert set(np.unique(result.class_map)) <= {0, 255}
        assert set(np.unique(result.labels)) <= {1, 2} and result.labels.shape == series[0].shape
        again = korvane.segment_series(series, 2, 3, 90.0, 90.0, mean=True, deviation=True)
        assert np.array_equal(again.labels, result.labels)
        filtered = korvane.segment_series(series, 3, 3, 90.0, 90.0, grey_level=True, multi_threshold=True)
        assert filtered.labels.shape == series[0].shape
        assert list(tmp_path.iterdir()) == []

    @pytest.mark.parametrize("args,kwargs,message", [
        (([], 2, 3, 90, 90), dict(mean=True), "the image count, the class count and the window must be above 0"),
        (("S", 0, 3, 90, 90), dict(mean=True), "the image count, the class count and the window must be above 0"),
        (("S", 20, 3, 90, 90), dict(mean=True), "the class count must lie in 2..19"),
        (("S", 2, 4, 90, 90), dict(mean=True), "window must be odd"),
        (("S", 2, 3, 0, 90), dict(mean=True), "the percentages b and c must be above 0"),
        (("S", 2, 3, 90, 90), dict(), "no feature is chosen"),
        (("S", 2, 99, 90, 90), dict(mean=True), "is larger than the images"),
        (("D", 2, 3, 90, 90), dict(mean=True), "is not the size of the first"),
    ])
    def test_series_refusals(self, args, kwargs, message):
        image = np.zeros((8, 8), U8)
        images = {"S": [image, image], "D": [image, np.zeros((8, 9), U8)]}
        args = (images[args[0]] if isinstance(args[0], str) else args[0],) + args[1:]
        with pytest.raises(ValueError, match="^SegmentImageSeries: .*" + message):
            korvane.segment_series(*args, **kwargs)
        with pytest.raises(ValueError, match="finite"):
            korvane.segment_series([image], 2, 3, float("nan"), 90, mean=True)

    def test_relaxation(self, capfd):
        labels = np.ones((8, 8), int)
        labels[:, 4:] = 2
        features = np.random.default_rng(0).normal(size=(64, 2))
        features[labels.ravel() == 2] += 4
        noisy = labels.copy()
        noisy[3, 1] = 2
        out = korvane.relaxation(noisy, features, np.array([2, 2]), 3)
        assert out.shape == (8, 8) and set(np.unique(out)) <= {1, 2}
        assert capfd.readouterr() == ("", "")
        with pytest.raises(ValueError, match="classes 1..len"):
            korvane.relaxation(labels * 0, features, np.array([2, 2]), 1)
        with pytest.raises(ValueError, match=r"^RelaxLabels: the dimension of class 1 must lie in 1..2 \(got 3\)$"):
            korvane.relaxation(labels, features, np.array([3, 2]), 1)
        with pytest.raises(ValueError, match="one row per pixel"):
            korvane.relaxation(labels, features[:10], np.array([2, 2]), 1)
        bad = features.copy()
        bad[0, 0] = np.nan
        with pytest.raises(ValueError, match="NaN"):
            korvane.relaxation(labels, bad, np.array([2, 2]), 1)

    def test_separability(self):
        labels = np.array([1, 1, 2, 2])
        features = np.array([[0.0], [0.0], [255.0], [255.0]])
        descriptors = np.array([[0.0], [255.0]])
        assert korvane.separability(labels, 2, descriptors, features, np.zeros(4, int)) == float("inf")
        assert korvane.separability(labels, 2, descriptors, features, np.array([0, 0, 1, 0])) > 0
        with pytest.raises(ValueError, match=r"^ClassSeparability: the label of item \d+ must lie in 1..2 \(got 3\)$"):
            korvane.separability(np.array([1, 1, 3, 2]), 2, descriptors, features, np.zeros(4, int))
        with pytest.raises(ValueError):
            korvane.separability(labels, 2, descriptors, features[:3], np.zeros(4, int))

    def test_neighbour_classification(self):
        rng = np.random.default_rng(2)
        a = rng.normal(0, 1, size=(20, 2))
        b = rng.normal(50, 1, size=(20, 2))
        items = np.vstack([a, b])
        classes = np.array([1] * 20 + [2] * 20)
        queries = np.array([[0.5, 0.0], [49.0, 51.0]])
        assert korvane.neighbour_classification(items, classes, queries, 2, 3).tolist() == [1, 2]
        with pytest.raises(ValueError, match=r"^ClassifyByNeighbours: the class of item \d+ must lie in 1..2 \(got 4\)$"):
            korvane.neighbour_classification(items, classes * 2, queries, 2, 3)
        with pytest.raises(ValueError, match=r"^ClassifyByNeighbours: the class count, the neighbour count"):
            korvane.neighbour_classification(items, classes, queries, 2, 0)


def test_the_stub_names_every_public_operation():
    import pathlib

    stub = (pathlib.Path(korvane.__file__).parent / "__init__.pyi").read_text()
    for name in korvane.__all__:
        assert f"def {name}(" in stub or f"class {name}" in stub, name
    for name in korvane.__all__:
        doc = getattr(korvane, name).__doc__
        assert doc and "C++" in doc, name
