"""Property-based tests: whatever arrays and arguments a caller passes, every operation returns or raises one of
ValueError, TypeError, MemoryError, OSError; the interpreter never ends, crashes or waits for input."""

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import korvane

ALLOWED = (ValueError, TypeError, MemoryError, OSError)
SETTINGS = settings(max_examples=60, deadline=None, suppress_health_check=[HealthCheck.too_slow])

INTEGER_DTYPES = [np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64]
ANY_DTYPES = INTEGER_DTYPES + [np.float32, np.float64, np.bool_, np.complex64]

# Window sizes and other integer arguments: small useful ones, the int range's edges and beyond.
ints = st.one_of(
    st.integers(-3, 12),
    st.sampled_from([0, -1, 2**31 - 1, -(2**31), 2**31, 2**63, -(2**70), 10**30]),
    st.integers(-(2**40), 2**40),
)


def shapes(min_dims=0, max_dims=3):
    return hnp.array_shapes(min_dims=min_dims, max_dims=max_dims, min_side=0, max_side=9)


@st.composite
def arrays(draw, dtypes=ANY_DTYPES, min_dims=0, max_dims=3):
    """Arbitrary arrays, sometimes non-contiguous or read-only, floats with NaN and infinities."""
    dtype = draw(st.sampled_from(dtypes))
    array = draw(hnp.arrays(dtype, shapes(min_dims, max_dims)))
    if array.ndim == 2 and draw(st.booleans()):
        array = np.asfortranarray(array)
    if array.ndim >= 1 and array.shape[-1] > 1 and draw(st.booleans()):
        array = array[..., ::2]
    if draw(st.booleans()):
        array.setflags(write=False)
    return array


images = hnp.arrays(np.uint8, hnp.array_shapes(min_dims=2, max_dims=2, min_side=1, max_side=14))


@st.composite
def labels_for(draw, image):
    H, W = image.shape
    h = draw(st.integers(1, H))
    w = draw(st.integers(1, W))
    dtype = draw(st.sampled_from(INTEGER_DTYPES))
    info = np.iinfo(dtype)
    values = draw(st.lists(st.integers(int(info.min), int(min(info.max, 2**63 - 1))), min_size=1, max_size=5))
    picks = draw(hnp.arrays(np.intp, (h, w), elements=st.integers(0, len(values) - 1)))
    return np.array(values, dtype=dtype)[picks]


@SETTINGS
@given(data=st.data(), image=images, window=st.integers(1, 15))
def test_contrast_is_finite_and_independent_of_the_label_type(data, image, window):
    labels = data.draw(labels_for(image))
    value = korvane.contrast(image, labels, window)
    assert np.isfinite(value) and value >= 0
    # Any order-preserving relabelling into another type gives the same bits.
    _, ranks = np.unique(labels, return_inverse=True)
    ranks = ranks.reshape(labels.shape)
    assert korvane.contrast(image, ranks.astype(np.int16), window) == value
    assert korvane.contrast(image, np.asfortranarray(ranks), window) == value
    report = korvane.contrast_report(image, labels, window, maps=True, label_map=True)
    assert report.value == value
    assert report.regions["pixels"].sum() == labels.size


@SETTINGS
@given(image=arrays(), labels=arrays(), window=st.one_of(ints, st.floats(allow_nan=True), st.none()))
def test_contrast_on_arbitrary_inputs_raises_only_clean_errors(image, labels, window):
    for call in (korvane.contrast, korvane.contrast_report):
        try:
            value = call(image, labels, window)
        except ALLOWED:
            continue
        assert value is not None


def calls(a, b, c, n, m):
    """Every operation with arbitrary arrays and integers in each position."""
    return [
        lambda: korvane.label_regions(a),
        lambda: korvane.region_quality(a, b),
        lambda: korvane.overlap(a, b),
        lambda: korvane.pair_labels(a, b),
        lambda: korvane.internal_contrast(a, b, n, m),
        lambda: korvane.region_means(a, b),
        lambda: korvane.cooccurrence_attributes(a),
        lambda: korvane.window_cooccurrence(a, b, n, m, 0, n, angle=m, distance=n),
        lambda: korvane.uniformity_test(a, b, n),
        lambda: korvane.global_criterion(a, b, c, n, homogeneity_mode=m),
        lambda: korvane.multi_threshold(a, n),
        lambda: korvane.run_length_features(a, n, m),
        lambda: korvane.autocorrelation_profile(a, n, m, n),
        lambda: korvane.segment_series([a, b], n, m, 50.0, 50.0, mean=True),
        lambda: korvane.relaxation(a, b, c, n),
        lambda: korvane.separability(a, n, b, c, a),
        lambda: korvane.neighbour_classification(a, b, c, n, m),
    ]


@SETTINGS
@given(a=arrays(), b=arrays(), c=arrays(), n=ints, m=ints)
def test_every_operation_on_arbitrary_inputs_raises_only_clean_errors(a, b, c, n, m):
    for call in calls(a, b, c, n, m):
        try:
            call()
        except ALLOWED:
            pass


@SETTINGS
@given(
    a=arrays(dtypes=[np.uint8], min_dims=2, max_dims=2),
    b=arrays(dtypes=[np.uint8], min_dims=2, max_dims=2),
    n=st.integers(-2, 6),
    m=st.integers(-2, 6),
)
def test_every_operation_on_grey_images_raises_only_clean_errors(a, b, n, m):
    for call in calls(a, b, a, n, m):
        try:
            call()
        except ALLOWED:
            pass


@SETTINGS
@given(
    features=hnp.arrays(np.float64, (12, 2), elements=st.floats(-1e6, 1e6)),
    labels=hnp.arrays(np.int64, (3, 4), elements=st.integers(1, 2)),
    dims=hnp.arrays(np.int64, (2,), elements=st.integers(-1, 3)),
    iterations=st.integers(-2, 3),
)
def test_relaxation_keeps_classes_in_range(features, labels, dims, iterations):
    try:
        out = korvane.relaxation(labels, features, dims, iterations)
    except ALLOWED:
        return
    assert out.shape == labels.shape and out.min() >= 1 and out.max() <= 2
