"""One case, as a worker runs it: read both files, evaluate the criteria of the run, optionally draw the maps; never
raises for the case.

A failure of the case (unreadable file, sizes that do not match) becomes an outcome with status "error" and the
message, so that the batch records it and goes on. A refusal of one criterion (a window larger than the image,
tables too large) is recorded in that criterion's message column; the other criterion's value is kept, and the
case's status is "error" with the refusal in its message.
"""

import threading
import time
import traceback
from contextlib import contextmanager
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Sequence, Tuple

from .cases import Case
from .criteria import CONTRAST_MESSAGE, RunCriteria, global_columns, refusal_text
from .flags import tiled_warnings, warnings
from .imagefiles import open_tiled, read_labels, read_original
from .provenance import PROVENANCE_FIELDS, TRUTH_PROVENANCE_FIELDS, file_sha256, package_version
from .truth import region_overlaps, truth_scores

REGION_FIELDS = ("label", "pixels", "boundary", "max_grey", "internal", "external", "score")
# The processor time of each step of a case (user + system, every thread of the worker process), by results column:
# reading the files (and their digests), the criterion, the warnings, the truth's scores, the maps. Timing, not
# results: verify does not compare them.
STEP_FIELDS = ("seconds_read", "seconds_criteria", "seconds_warnings", "seconds_truth", "seconds_maps")


@dataclass(frozen=True)
class Settings:
    """What every case of a run shares; sent to the workers with each case."""

    colour: str = "grey"
    maps_dir: str = ""
    # Folder of the results file: map paths are written relative to it, so the report finds them.
    results_dir: str = "."
    # Worker threads of each evaluation (0: the library's default). Local runs of several processes take 1, one
    # core per process; the value is the same whatever the count.
    threads: int = 0
    # Side of the blocks of korvane.contrast_tiled (0: the whole images in memory with korvane.contrast_report).
    tile: int = 0
    # Seconds a case may take, reading and maps included (None: no limit); a case over it becomes a failing row.
    case_timeout: Optional[float] = None
    # The criteria of the run and the options of the global criterion.
    criteria: RunCriteria = RunCriteria()


@dataclass
class Outcome:
    case: Case
    status: str = "ok"
    message: str = ""
    value: Optional[float] = None
    # The region table: korvane.contrast_report's structured array (it crosses between processes as one block of
    # memory), or a list of tuples; results.region_rows gives the tuples.
    regions: Sequence = field(default_factory=list)
    width: Optional[int] = None
    height: Optional[int] = None
    label_width: Optional[int] = None
    label_height: Optional[int] = None
    read_seconds: float = 0.0
    seconds: float = 0.0
    global_seconds: float = 0.0
    maps: str = ""
    # The warnings, the truth's scores and the inputs' digests, by results column (flags, truth, provenance).
    columns: Dict[str, object] = field(default_factory=dict)
    # Per region, in the order of `regions`: the truth label that covers most of it and the share it covers.
    region_truth: List[Tuple] = field(default_factory=list)
    # Processor seconds by step (STEP_FIELDS); a step the case did not take is absent.
    steps: Dict[str, float] = field(default_factory=dict)
    # The global criterion's class table (criteria.CLASS_FIELDS), by decreasing pixel count.
    classes: List[Tuple] = field(default_factory=list)
    # The number of regions when there are no rows of them (a case evaluated block by block).
    region_count: Optional[int] = None

    def regions_counted(self) -> Optional[int]:
        """The `regions` of the results: the segmentation's number of regions; None when the contrast gave no value
        (a case that failed, a contrast that refused it or was not computed)."""
        if self.value is None:
            return None
        return self.region_count if self.region_count is not None else len(self.regions)


def evaluate_case(case: Case, settings: Settings) -> Outcome:
    """Evaluates one case; every failure of the case is returned as an outcome with status "error"."""
    outcome = Outcome(case)
    try:
        _run(case, settings, outcome)
    except MemoryError:
        _fail(outcome, "MemoryError", "not enough memory for this case")
    except Exception as error:  # the case fails, the batch goes on
        _fail(outcome, type(error).__name__, str(error) or traceback.format_exc(limit=1))
    return outcome


def _run(case: Case, settings: Settings, outcome: Outcome) -> None:
    import korvane

    if case.problem:
        raise ValueError(case.problem)
    try:
        window = int(case.window)
    except ValueError:
        raise ValueError(f"window {case.window!r} is not an integer") from None
    outcome.columns["version"] = package_version()
    start = time.perf_counter()
    with _step(outcome, "seconds_read"):
        outcome.columns["original_sha256"] = file_sha256(case.original_path) if case.original_path else ""
        outcome.columns["segmentation_sha256"] = file_sha256(case.segmentation_path) if case.segmentation_path else ""
    if settings.tile:
        _run_tiled(case, settings, outcome, window, start)
        return
    with _step(outcome, "seconds_read"):
        image = read_original(case.original_path, settings.colour)
        labels = read_labels(case.segmentation_path)
        truth = None
        if case.truth_path:
            outcome.columns["truth_sha256"] = file_sha256(case.truth_path)
            truth = read_labels(case.truth_path)
    outcome.read_seconds = time.perf_counter() - start
    outcome.height, outcome.width = image.shape
    outcome.label_height, outcome.label_width = labels.shape
    if labels.shape[0] > image.shape[0] or labels.shape[1] > image.shape[1]:
        raise ValueError(f"the segmentation is {labels.shape[1]} x {labels.shape[0]} pixels, larger than its "
                         f"original ({image.shape[1]} x {image.shape[0]})")
    want_maps = bool(settings.maps_dir)
    report = None
    if settings.criteria.contrast:
        start = time.perf_counter()
        try:
            with _step(outcome, "seconds_criteria"):
                report = korvane.contrast_report(image, labels, window, maps=want_maps, label_map=want_maps,
                                                 threads=settings.threads)
        except Exception as error:  # MemoryError included: the contrast refuses, the global criterion goes on
            outcome.columns[CONTRAST_MESSAGE] = refusal_text(error)
        else:
            outcome.value = float(report.value)
            outcome.regions = report.regions
            outcome.columns[CONTRAST_MESSAGE] = ""
        outcome.seconds = time.perf_counter() - start
    if settings.criteria.global_:
        start = time.perf_counter()
        with _step(outcome, "seconds_criteria"):
            columns, outcome.classes = global_columns(image, labels, window, settings.criteria, settings.threads)
        outcome.columns.update(columns)
        outcome.global_seconds = time.perf_counter() - start
    with _step(outcome, "seconds_warnings"):
        outcome.columns.update(warnings(image, labels, window, None if report is None else report.regions,
                                        settings.threads))
    if truth is not None:
        with _step(outcome, "seconds_truth"):
            outcome.columns.update(truth_scores(truth, labels))
            if report is not None:
                outcome.region_truth = region_overlaps(truth, labels, report.regions["label"])
    _settle_refusals(outcome)
    if want_maps and report is not None:
        from .maps import save_maps

        with _step(outcome, "seconds_maps"):
            outcome.maps = save_maps(case, report, window, settings.maps_dir, settings.results_dir)


@contextmanager
def _step(outcome: Outcome, name: str):
    """Adds the processor time of the block (every thread of this process) to the step's count."""
    start = time.process_time()
    try:
        yield
    finally:
        outcome.steps[name] = outcome.steps.get(name, 0.0) + time.process_time() - start


def _settle_refusals(outcome: Outcome) -> None:
    """A case with a refused criterion fails, its message naming each refusal; the values computed stay."""
    refusals = [f"{name} criterion: {outcome.columns[column]}"
                for name, column in (("contrast", CONTRAST_MESSAGE), ("global", "global_message"))
                if outcome.columns.get(column)]
    if refusals:
        outcome.status = "error"
        outcome.message = "; ".join(refusals)


def _run_tiled(case: Case, settings: Settings, outcome: Outcome, window: int, start: float) -> None:
    """The value and the region count, the images read block by block (no per-region rows, no maps); start: when
    reading began."""
    from .._tiled import value_and_regions

    with _step(outcome, "seconds_read"):
        image = open_tiled(case.original_path, False, settings.colour)
        labels = open_tiled(case.segmentation_path, True)
    outcome.read_seconds = time.perf_counter() - start
    outcome.height, outcome.width = (int(n) for n in image.shape)
    outcome.label_height, outcome.label_width = (int(n) for n in labels.shape)
    start = time.perf_counter()
    # The blocks are read while the criterion runs: that reading counts with the criterion.
    with _step(outcome, "seconds_criteria"):
        value, outcome.region_count = value_and_regions(image, labels, window, settings.tile, None,
                                                        settings.threads)
    outcome.value = float(value)
    outcome.seconds = time.perf_counter() - start
    outcome.columns.update(tiled_warnings(image.shape, labels.shape))
    outcome.columns[CONTRAST_MESSAGE] = ""
    if settings.criteria.global_:
        outcome.columns["global_message"] = "the global criterion takes whole images: not computed with --tile"
        _settle_refusals(outcome)


def _fail(outcome: Outcome, kind: str, message: str) -> None:
    outcome.status = "error"
    outcome.message = f"{kind}: {' '.join(message.split())}"
    outcome.value = None
    outcome.regions = []
    outcome.region_truth = []
    outcome.classes = []
    outcome.region_count = None
    # What was learnt about the case stays (version, digests); its scores go with the failure.
    outcome.columns = {k: v for k, v in outcome.columns.items() if k in PROVENANCE_FIELDS + TRUTH_PROVENANCE_FIELDS}


def failed_outcome(case: Case, kind: str, message: str) -> Outcome:
    """The outcome of a case that could not be run to its end at all (its worker died, the cluster refused it)."""
    outcome = Outcome(case)
    _fail(outcome, kind, message)
    return outcome


# The longest single wait handed to the system: a limit of any length (--case-timeout 1e9, some 32 years) is waited
# in steps of at most this, since the system's waits take a bounded count of milliseconds.
LONGEST_WAIT = 3600.0


def bounded_wait(seconds: float) -> float:
    """A wait of `seconds` (0 or more) cut to LONGEST_WAIT: the caller waits again until its deadline has passed."""
    return min(max(0.0, seconds), LONGEST_WAIT)


def timeout_message(seconds: float, ending: str) -> str:
    return f"the case took longer than {seconds:g} s (--case-timeout); {ending}"


def evaluate_within_limit(case: Case, settings: Settings,
                          evaluate: Callable[[Case, Settings], Outcome] = evaluate_case) -> Outcome:
    """evaluate(case, settings), or a failed outcome once settings.case_timeout has passed.

    For workers that the batch cannot stop (a cluster's): the evaluation runs on a thread of its own, which is
    left to end by itself when the limit passes (a thread cannot be stopped), so the worker goes on with other cases.
    Local runs stop an overrunning worker process instead (local.run_local).
    """
    if not settings.case_timeout:
        return evaluate(case, settings)
    done: List[Outcome] = []
    thread = threading.Thread(target=lambda: done.append(evaluate_case_safely(evaluate, case, settings)),
                              name="korvane-batch case", daemon=True)
    deadline = time.monotonic() + settings.case_timeout
    thread.start()
    while thread.is_alive() and time.monotonic() < deadline:
        thread.join(bounded_wait(deadline - time.monotonic()))
    if done:
        return done[0]
    return failed_outcome(case, "CaseTimeout", timeout_message(
        settings.case_timeout, "its evaluation was abandoned and may go on in the background of its worker"))


def evaluate_case_safely(evaluate: Callable[[Case, Settings], Outcome], case: Case, settings: Settings) -> Outcome:
    """evaluate(case, settings), with an exception that escapes it (a stand-in's) as a failed outcome."""
    try:
        return evaluate(case, settings)
    except Exception as error:
        return failed_outcome(case, type(error).__name__, str(error))
