"""Every refusal of the library as a Python caller reads it: the exception and its whole message, in English, naming
the C++ call that refused (the original's French texts belong to the command-line tool alone)."""

import numpy as np
import pytest

import korvane

U8 = np.uint8
IMAGE = np.zeros((4, 4), U8)
HALVES = np.repeat(np.array([[0] * 4 + [1] * 4], U8), 8, axis=0)
EIGHT = np.zeros((8, 8), U8)
LABELS = np.array([[1, 1, 2, 2]] * 4)
FEATURES = np.arange(32, dtype=float).reshape(16, 2)
ITEMS = np.vstack([np.zeros((3, 2)), np.full((3, 2), 9.0)])
ITEM_CLASSES = np.array([1, 1, 1, 2, 2, 2])


def series(*shapes, **features):
    return lambda **extra: korvane.segment_series([np.zeros(s, U8) for s in shapes], **extra, **features)


# (id, call, exception, message)
REFUSALS = [
    # The contrast criterion: korvane::Contrast and korvane::ContrastDetails check their arguments first.
    ("contrast window 0", lambda: korvane.contrast(IMAGE, IMAGE, 0), ValueError,
     "Contrast: window must be at least 1 (got 0)"),
    ("contrast window -2**31", lambda: korvane.contrast(IMAGE, IMAGE, -(2**31)), ValueError,
     "Contrast: window must be at least 1 (got -2147483648)"),
    ("contrast segmentation larger", lambda: korvane.contrast(IMAGE, np.zeros((12, 12), U8), 3), ValueError,
     "Contrast: the segmentation (12 x 12) is larger than the image (4 x 4)"),
    ("contrast empty segmentation", lambda: korvane.contrast(IMAGE, np.zeros((0, 3), U8), 3), ValueError,
     "Contrast: the segmentation (3 x 0) has no pixel"),
    ("contrast window too large to hold", lambda: korvane.contrast(IMAGE, IMAGE, 2**31 - 1), MemoryError,
     "Contrast: not enough memory for an image plane of 2147483650 rows of 2147483652 bytes"),
    ("contrast_report window 0", lambda: korvane.contrast_report(IMAGE, IMAGE, 0), ValueError,
     "ContrastDetails: window must be at least 1 (got 0)"),
    ("contrast_report int64 labels, larger", lambda: korvane.contrast_report(IMAGE, np.zeros((4, 5), np.int64), 3),
     ValueError, "ContrastDetails: the segmentation (5 x 4) is larger than the image (4 x 4)"),
    ("contrast_tiled segmentation larger", lambda: korvane.contrast_tiled(IMAGE, np.zeros((5, 4), np.int32), 3),
     ValueError, "contrast_tiled: the segmentation (4 x 5) is larger than the image (4 x 4)"),
    ("contrast_tiled empty segmentation", lambda: korvane.contrast_tiled(IMAGE, np.zeros((0, 4), np.int32), 3),
     ValueError, "contrast_tiled: the segmentation (4 x 0) has no pixel"),
    # Regions.
    ("region_quality empty", lambda: korvane.region_quality(IMAGE, np.zeros((2, 0), U8)), ValueError,
     "RegionQuality: the segmentation (0 x 2) has no pixel"),
    ("overlap empty", lambda: korvane.overlap(np.zeros((0, 2), U8), IMAGE), ValueError,
     "LabelOverlap: the label map (2 x 0) has no pixel"),
    # The binding checks these arguments before the call, naming the argument.
    ("pair_labels negative label", lambda: korvane.pair_labels(np.full((2, 2), -1), np.zeros((2, 2), int)),
     ValueError, "reference: labels must lie in 0..16777215"),
    ("pair_labels label above 24 bits", lambda: korvane.pair_labels(np.zeros((2, 2), int), np.full((2, 2), 2**24)),
     ValueError, "labels: labels must lie in 0..16777215"),
    # Texture and the global criterion.
    ("global_criterion window larger than the image", lambda: korvane.global_criterion(EIGHT, EIGHT, HALVES, 9),
     ValueError, "GlobalCriterion: window 9 is larger than the image (8 x 8); at most 8 is accepted"),
    # Segmentation.
    ("run_length_features direction", lambda: korvane.run_length_features(IMAGE, 30, 3), ValueError,
     "RunLengthFeatures: direction must be 0, 45, 90 or 135 (got 30)"),
    ("run_length_features longest run", lambda: korvane.run_length_features(IMAGE, 0, 0), ValueError,
     "RunLengthFeatures: the longest run length must be at least 1 (got 0)"),
    ("autocorrelation_profile window 0", lambda: korvane.autocorrelation_profile(IMAGE, 0, 0, 0), ValueError,
     "AutocorrelationProfile: window must be at least 1 (got 0)"),
    ("segment_series no image", lambda: korvane.segment_series([], 2, 3, 90, 90, mean=True), ValueError,
     "SegmentImageSeries: the image count, the class count and the window must be above 0 (got 0, 2 and 3)"),
    ("segment_series 20 classes", lambda: korvane.segment_series([EIGHT], 20, 3, 90, 90, mean=True), ValueError,
     "SegmentImageSeries: the class count must lie in 2..19 (got 20)"),
    ("segment_series even window", lambda: korvane.segment_series([EIGHT], 2, 4, 90, 90, mean=True), ValueError,
     "SegmentImageSeries: window must be odd and at least 1 (got 4)"),
    ("segment_series b 0", lambda: korvane.segment_series([EIGHT], 2, 3, 0, 90, mean=True), ValueError,
     "SegmentImageSeries: the percentages b and c must be above 0 (got b = 0, c = 90)"),
    ("segment_series no feature", lambda: korvane.segment_series([EIGHT], 2, 3, 90, 90), ValueError,
     "SegmentImageSeries: no feature is chosen; at least one is needed"),
    ("segment_series co-occurrence on window 1", lambda: korvane.segment_series([EIGHT], 2, 1, 90, 90,
                                                                                cooccurrence=True),
     ValueError, "SegmentImageSeries: the co-occurrence feature needs a window of 3 or more (got 1)"),
    ("segment_series window larger", lambda: korvane.segment_series([EIGHT], 2, 9, 90, 90, mean=True), ValueError,
     "SegmentImageSeries: window 9 is larger than the images (8 x 8)"),
    ("segment_series unequal sizes", lambda: korvane.segment_series([EIGHT, np.zeros((8, 9), U8)], 2, 3, 90, 90,
                                                                    mean=True),
     ValueError, "SegmentImageSeries: image 2 (9 x 8) is not the size of the first (8 x 8)"),
    ("relaxation class dimension", lambda: korvane.relaxation(LABELS, FEATURES, np.array([3, 2]), 1), ValueError,
     "RelaxLabels: the dimension of class 1 must lie in 1..2 (got 3)"),
    ("separability label", lambda: korvane.separability(np.array([1, 3]), 2, np.zeros((2, 1)), np.zeros((2, 1)),
                                                        np.zeros(2, int)),
     ValueError, "ClassSeparability: the label of item 1 must lie in 1..2 (got 3)"),
    ("neighbour_classification item class", lambda: korvane.neighbour_classification(ITEMS, ITEM_CLASSES * 2,
                                                                                     ITEMS, 2, 2),
     ValueError, "ClassifyByNeighbours: the class of item 3 must lie in 1..2 (got 4)"),
    ("neighbour_classification k 0", lambda: korvane.neighbour_classification(ITEMS, ITEM_CLASSES, ITEMS, 2, 0),
     ValueError, "ClassifyByNeighbours: the class count, the neighbour count and the item count must be at least 1 "
                 "(got 2, 0 and 6)"),
]


@pytest.mark.parametrize("call,error,message", [r[1:] for r in REFUSALS], ids=[r[0] for r in REFUSALS])
def test_every_refusal_is_english_and_names_the_call(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value) == message
