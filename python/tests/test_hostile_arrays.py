"""Arrays from careful and hostile callers: copies that cannot be allocated, another thread writing the labels
during a call, masked arrays, every integer label type. Each risky call runs in a child interpreter, so that a
crash or a hang fails the test instead of ending the run."""

import os
import pathlib
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import korvane

PACKAGE_DIR = str(pathlib.Path(korvane.__file__).resolve().parents[1])


def sanitizer_build():
    """ASan reserves terabytes of address space: no address-space limit can be set under it."""
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        return True
    cache = pathlib.Path(PACKAGE_DIR).parent / "CMakeCache.txt"
    return cache.exists() and "KORVANE_SANITIZE:BOOL=ON" in cache.read_text()


needs_address_limit = pytest.mark.skipif(sanitizer_build(), reason="address-space limits do not work under ASan")

# Run in the child before the case: the package, and `limit(extra)`, which caps the address space at what the
# process maps now plus `extra` bytes.
PRELUDE = """
import resource, sys
import numpy as np
from numpy.lib.stride_tricks import as_strided
import korvane

def limit(extra):
    # Only the soft limit: a setup that calls limit twice may need to move it up again, which a hard limit forbids.
    with open("/proc/self/status") as status:
        size = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    soft = size + extra if hard == resource.RLIM_INFINITY else min(size + extra, hard)
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))

def outcome(call):
    try:
        result = call()
    except Exception as error:
        print(type(error).__name__, "|", error)
    else:
        print("returned |", repr(result)[:60])
"""


def run_child(code, timeout=120):
    env = dict(os.environ, PYTHONPATH=PACKAGE_DIR)
    result = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(code)], capture_output=True, text=True,
                            timeout=timeout, env=env, check=False)
    return result


MIB = 2**20

# 1 GiB images whose copies (a column step of 2, or a zero-stride view) cannot be allocated under the limit.
BIG = "big = np.zeros((32768, 32768), np.uint8); half = big[:, ::2]; limit(256 * 2**20)\n"
HUGE = "huge = as_strided(np.zeros(1, np.uint8), (2**31 - 1,) * 2, (0, 0))\n"
SMALL = "small = np.zeros((4, 4), np.uint8)\n"
FLOATS = "floats = np.zeros((2**15, 2**14)); floats_view = floats[:, ::2]; limit(256 * 2**20)\n"
ROWS = "row = np.zeros(20000, {0}); grey = as_strided(row, (20000, 20000), (0, row.itemsize)); limit(300 * 2**20)\n"
INTS = "ints = as_strided(np.zeros(1, np.int64), (2**29, 2**30), (0, 0))\n"

COPY_FAILURES = [
    # (setup, call): the call must raise MemoryError, nothing else.
    (HUGE, "korvane.label_regions(huge)"),
    (BIG, "korvane.label_regions(half)"),
    (BIG, "korvane.multi_threshold(half)"),
    (BIG, "korvane.region_quality(half, half)"),
    (BIG, "korvane.overlap(half, half)"),
    (BIG, "korvane.internal_contrast(half, half, 0, 3)"),
    (BIG, "korvane.region_means(half, half)"),
    (BIG, "korvane.window_cooccurrence(half, half, 0, 0, 0, 2)"),
    (BIG, "korvane.uniformity_test(half, half, 0)"),
    (BIG, "korvane.global_criterion(half, half, half, 3)"),
    (BIG, "korvane.run_length_features(half, 0, 4)"),
    (BIG, "korvane.autocorrelation_profile(half, 0, 0, 4)"),
    (BIG, "korvane.segment_series([half], 2, 3, 90.0, 90.0, mean=True)"),
    (BIG, "korvane.contrast(half, np.zeros((4, 4), np.uint8), 3)"),
    (BIG, "korvane.contrast(big, half, 3)"),
    (BIG, "korvane.contrast_report(half, np.zeros((4, 4), np.uint8), 3)"),
    (BIG, "korvane.contrast_report(big, half, 3)"),
    (HUGE + SMALL, "korvane.contrast(huge, small, 3)"),
    (INTS + SMALL, "korvane.contrast(small, ints, 3)"),
    (INTS + SMALL, "korvane.contrast_report(small, ints, 3)"),
    (INTS, "korvane.pair_labels(ints, ints)"),
    (FLOATS, "korvane.cooccurrence_attributes(floats_view)"),
    (FLOATS, "korvane.neighbour_classification(floats_view, np.ones(2**15, int), floats_view, 1, 1)"),
    # The working maps of the criterion itself (int32 labels read in place, 8-bit labels, the report): 20000 x
    # 20000 arrays whose rows all share one stored row, so that reading them is quick.
    (ROWS.format("np.uint8") + ROWS.format("np.int32").replace("grey", "labels"), "korvane.contrast(grey, labels, 7)"),
    (ROWS.format("np.uint8") + ROWS.format("np.uint8").replace("grey", "labels"), "korvane.contrast(grey, labels, 7)"),
    (ROWS.format("np.uint8") + ROWS.format("np.int64").replace("grey", "labels"),
     "korvane.contrast_report(grey, labels, 7)"),
]


# Float copies whose byte count is beyond numpy's index range (of zero-stride views of 2**31 - 1 rows and columns of
# 1 or 2 bytes): numpy refuses them with ValueError("array is too big"), which the library reports as the
# MemoryError it documents.
BEYOND_INDEX_RANGE = [
    ("cooccurrence_attributes of uint8", lambda huge: korvane.cooccurrence_attributes(huge(np.uint8))),
    ("cooccurrence_attributes of int16", lambda huge: korvane.cooccurrence_attributes(huge(np.int16))),
    ("neighbour_classification", lambda huge: korvane.neighbour_classification(
        huge(np.int16), np.ones(4, int), np.zeros((1, 1)), 1, 1)),
]


@pytest.mark.parametrize("call", [c for _, c in BEYOND_INDEX_RANGE], ids=[n for n, _ in BEYOND_INDEX_RANGE])
def test_a_copy_beyond_the_index_range_raises_memory_error(call):
    from numpy.lib.stride_tricks import as_strided

    def huge(dtype):
        return as_strided(np.zeros(1, dtype), (2**31 - 1,) * 2, (0, 0))

    with pytest.raises(MemoryError, match="more bytes than the machine can address"):
        call(huge)


@needs_address_limit
@pytest.mark.parametrize("setup,call", COPY_FAILURES, ids=[c for _, c in COPY_FAILURES])
def test_an_allocation_that_fails_raises_memory_error(setup, call):
    result = run_child(setup + f"outcome(lambda: {call})\n")
    assert result.returncode == 0, result.stderr[-2000:]
    assert result.stdout.startswith("MemoryError | ") or result.stdout.startswith("_ArrayMemoryError | "), result.stdout


def test_memory_refusals_of_the_library_say_so():
    # The vector allocators' refusal (the original's "allocation faillure in vector()") and a failed copy of labels
    # are memory refusals, not a ValueError or a pybind11 internal error.
    items = np.zeros((4, 1))
    with pytest.raises(MemoryError, match="^ClassifyByNeighbours: not enough memory for a working table$"):
        korvane.neighbour_classification(items, np.ones(4, int), items, 2**31 - 1, 1)
    from numpy.lib.stride_tricks import as_strided

    huge = as_strided(np.zeros(1, np.int32), (2**30, 2**30), (0, 0))
    with pytest.raises(MemoryError):
        korvane.pair_labels(huge, huge)


@needs_address_limit
def test_k_beyond_the_classes_costs_no_memory():
    code = """
    rng = np.random.default_rng(2)
    items = np.vstack([rng.normal(0, 1, size=(20, 2)), rng.normal(50, 1, size=(20, 2))])
    classes = np.array([1] * 20 + [2] * 20)
    queries = np.array([[0.5, 0.0], [49.0, 51.0]])
    limit(200 * 2**20)
    print(korvane.neighbour_classification(items, classes, queries, 2, 2**31 - 1).tolist())
    """
    result = run_child(code, timeout=60)
    assert result.returncode == 0, result.stderr[-2000:]
    classes = eval(result.stdout)  # noqa: S307 - the child's own printout of a list of ints
    assert len(classes) == 2 and set(classes) <= {1, 2}, result.stdout


# Labels that another thread rewrites during the calls: every call ends with a finite value or the refusal
# below, never with a crash, a hang or a read out of bounds.
CHANGED = ("{call}: the labels changed during the evaluation (another thread wrote into them)")

WRITERS = [
    # (labels made in the child, values the writer stores)
    ("rng.integers(0, 4, size=(H, W)).astype(np.uint8)", "rng.integers(0, 256, size=W).astype(np.uint8)"),
    ("rng.integers(0, 4, size=(H, W)).astype(np.int32)", "rng.integers(-1000, 1000, size=W).astype(np.int32)"),
    ("rng.integers(0, 4, size=(H, W)).astype(np.int64)", "rng.integers(-1000, 1000, size=W)"),
    ("rng.integers(0, 4, size=(H, W)) * 10**12", "rng.integers(-4, 8, size=W) * 10**12 + 1"),
    ("rng.integers(0, 300, size=(H, W)).astype(np.int16)", "rng.integers(-2**15, 2**15, size=W).astype(np.int16)"),
]


@pytest.mark.parametrize("make,values", WRITERS, ids=["uint8", "int32", "int64", "int64 sparse", "int16"])
def test_a_thread_writing_the_labels_never_breaks_a_call(make, values):
    code = f"""
    import threading
    H, W = 256, 256
    rng = np.random.default_rng(1)
    grey = rng.integers(0, 256, size=(H, W), dtype=np.uint8)
    labels = {make}
    done = threading.Event()

    def write():
        rng = np.random.default_rng(2)
        while not done.is_set():
            for y in range(H):
                labels[y] = {values}

    writer = threading.Thread(target=write)
    writer.start()
    outcomes = set()
    try:
        for i in range(25):
            for name, call in (("Contrast", korvane.contrast),
                               ("ContrastDetails",
                                lambda *a: korvane.contrast_report(*a, maps=True, label_map=True).value)):
                try:
                    value = call(grey, labels, 3 + 2 * (i % 3))
                    assert np.isfinite(value), value
                    outcomes.add("value")
                except ValueError as error:
                    assert str(error) == {CHANGED!r}.format(call=name), str(error)
                    outcomes.add("refused")
    finally:
        done.set()
        writer.join()
    print(sorted(outcomes))
    """
    result = run_child(code, timeout=120)
    assert result.returncode == 0, (result.returncode, result.stderr[-2000:])
    assert result.stdout.strip() in ("['refused', 'value']", "['value']", "['refused']"), result.stdout


MASKED_CALLS = [
    ("labels", lambda m, g: korvane.contrast(g, m, 3)),
    ("labels", lambda m, g: korvane.contrast_report(g, m, 3)),
    ("image", lambda m, g: korvane.contrast(m.astype(np.uint8), g, 3)),
    ("segmentation", lambda m, g: korvane.label_regions(m.astype(np.uint8))),
    ("reference", lambda m, g: korvane.pair_labels(m, g)),
    ("labels", lambda m, g: korvane.relaxation(m, np.zeros((16, 1)), np.array([1] * 300), 1)),
    ("matrix", lambda m, g: korvane.cooccurrence_attributes(m.astype(float))),
    ("labels", lambda m, g: korvane.separability(m.ravel(), 1, np.zeros((1, 1)), np.zeros((16, 1)),
                                                 np.zeros(16, int))),
]


@pytest.mark.parametrize("name,call", MASKED_CALLS)
def test_masked_arrays_are_refused_by_every_function(name, call):
    # The 8-bit computation and the report read a masked array differently (the mask, or the raw data): one rule
    # for all, a refusal.
    data = np.arange(16).reshape(4, 4) % 3
    masked = np.ma.array(data, mask=data == 1)
    masked.data[1, 1] = 1000  # raw data under the mask, beyond 8 bits
    grey = np.arange(16, dtype=np.uint8).reshape(4, 4)
    with pytest.raises(TypeError) as raised:
        call(masked, grey)
    assert str(raised.value) == f"{name}: a masked array is refused (its mask would be ignored): pass .filled(value)"
    assert korvane.contrast(grey, masked.filled(0), 3) == korvane.contrast_report(grey, masked.filled(0), 3).value


def same_report(a, b):
    arrays = ("internal_map", "external_map", "label_map")
    return (a.value.hex() == b.value.hex() and a.regions.tobytes() == b.regions.tobytes()
            and all(getattr(a, n).tobytes() == getattr(b, n).tobytes() for n in arrays))


INT_TYPES = (np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64)


def label_type_cases():
    """Label maps of a few, a few hundred and a hundred thousand regions (8-, 16- and 32-bit working maps)."""
    rng = np.random.default_rng(9)
    grey = rng.integers(0, 256, size=(300, 400), dtype=np.uint8)
    yield pytest.param(grey, rng.integers(0, 7, size=(300, 400)), id="7 regions")
    blocks = (np.arange(300)[:, None] // 10) * 40 + np.arange(400)[None, :] // 10
    yield pytest.param(grey, blocks % 1000, id="1000 regions")
    yield pytest.param(grey[:200, :350], rng.permutation(200 * 350).reshape(200, 350), id="70000 regions")


@pytest.mark.parametrize("grey,labels", label_type_cases())
def test_every_integer_label_type_gives_the_same_bits(grey, labels):
    expected = korvane.contrast_report(grey, labels.astype(np.int64), 5, maps=True, label_map=True)
    value = korvane.contrast(grey, labels.astype(np.int64), 5)
    assert value.hex() == expected.value.hex()
    for dtype in INT_TYPES:
        info = np.iinfo(dtype)
        if labels.max() > info.max:
            continue
        typed = labels.astype(dtype)
        for form in (typed, typed.astype(typed.dtype.newbyteorder()), np.asfortranarray(typed)):
            assert korvane.contrast(grey, form, 5).hex() == value.hex(), (dtype, form.dtype)
            report = korvane.contrast_report(grey, form, 5, maps=True, label_map=True)
            assert same_report(report, expected), (dtype, form.dtype)
    # Shifted into negative values, where the type allows: the order of values is kept, so are the bits.
    shifted = korvane.contrast_report(grey, labels.astype(np.int64) - labels.max() - 1, 5, maps=True, label_map=True)
    assert shifted.value.hex() == value.hex()
    assert shifted.internal_map.tobytes() == expected.internal_map.tobytes()
