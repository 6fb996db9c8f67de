"""The results of a run: a CSV row per finished case, optional per-region rows and JSON lines.

Every case is written as soon as it finishes, with one write call of whole lines on a file opened for
appending, so that a run stopped at any moment (Ctrl-C, a kill, a crashed worker) keeps every finished row and
no half row. The results CSV is the record of what is done: a case's region rows and JSON line are written
before its CSV row, and a resumed run first drops the region rows and JSON lines of cases that have no CSV row,
so that nothing appears twice.
"""

import csv
import io
import json
import os
from typing import Dict, Iterable, List, Optional, Sequence, Set, Tuple

from .evaluate import REGION_FIELDS, Outcome
from .flags import WARNING_FIELDS
from .provenance import PROVENANCE_FIELDS, TRUTH_PROVENANCE_FIELDS
from .truth import REGION_TRUTH_FIELDS, TRUTH_FIELDS

RESULT_FIELDS = ("value", "regions", "width", "height", "label_width", "label_height", "read_seconds", "seconds",
                 "status", "message")
# Columns computed by the worker (Outcome.columns), written after the value and the region count.
SCORE_FIELDS = WARNING_FIELDS
# A run has truths when its cases have the column "truth" (a manifest's column or --truths).
TRUTH_COLUMN = "truth"


class ResultsError(ValueError):
    """The results file cannot be used for this run (exists without --resume, other columns)."""


def case_columns(extra_names: Sequence[str]) -> List[str]:
    return ["original", "segmentation", *extra_names, "window"]


def computed_columns(extra_names: Sequence[str]) -> List[str]:
    """The columns that Outcome.columns fills: the warnings, the truth's scores, the version and digests."""
    truth = TRUTH_COLUMN in extra_names
    return (list(WARNING_FIELDS) + (list(TRUTH_FIELDS) if truth else []) + list(PROVENANCE_FIELDS)
            + (list(TRUTH_PROVENANCE_FIELDS) if truth else []))


def result_columns(extra_names: Sequence[str], with_maps: bool) -> List[str]:
    truth = TRUTH_COLUMN in extra_names
    return (case_columns(extra_names) + ["value", "regions", *WARNING_FIELDS, *(TRUTH_FIELDS if truth else ())]
            + list(RESULT_FIELDS[2:]) + list(PROVENANCE_FIELDS) + list(TRUTH_PROVENANCE_FIELDS if truth else ())
            + (["maps"] if with_maps else []))


def region_columns(extra_names: Sequence[str]) -> List[str]:
    truth = TRUTH_COLUMN in extra_names
    return case_columns(extra_names) + list(REGION_FIELDS) + list(REGION_TRUTH_FIELDS if truth else ())


def format_value(value) -> str:
    """Numbers as text: floats with 20 significant digits (exact), None as an empty cell."""
    if value is None:
        return ""
    if isinstance(value, float):
        return format(value, ".20g")
    return str(value)


def csv_line(cells: Iterable) -> str:
    """One CSV line; line breaks inside a cell become spaces so that a row is always exactly one line."""
    buffer = io.StringIO()
    csv.writer(buffer, lineterminator="\n").writerow(
        [" ".join(str(c).splitlines()) if isinstance(c, str) else format_value(c) for c in cells])
    return buffer.getvalue()


def check_output(path: str, header: Sequence[str], resume: bool, overwrite: bool) -> None:
    """Refuses an output file that this run may not use: one that exists without --resume or --overwrite, or a
    file to resume whose columns differ. Cuts an incomplete last line of a file to resume."""
    if not (os.path.exists(path) and os.path.getsize(path) > 0):
        return
    if not (resume or overwrite):
        raise ResultsError(f"{path} exists: add --resume to go on with it or --overwrite to replace it")
    if resume:
        _drop_incomplete_last_line(path)
        found = _read_header(path) if header else None
        if found is not None and found != list(header):
            if "value" in found and "version" not in found:
                raise ResultsError(f"{path} was written by an older korvane-batch (no version, digests or "
                                   "warnings): give a new results file, or --overwrite to evaluate every case again")
            raise ResultsError(f"{path} has the columns {','.join(found)}, this run writes {','.join(header)}")


class LineFile:
    """A text file that grows by whole lines: appended with single unbuffered writes."""

    def __init__(self, path: str, header: Sequence[str], truncate: bool):
        folder = os.path.dirname(path)
        if folder:
            os.makedirs(folder, exist_ok=True)
        flags = os.O_WRONLY | os.O_CREAT | os.O_APPEND | (os.O_TRUNC if truncate else 0)
        self._fd = os.open(path, flags, 0o666)
        if header and os.fstat(self._fd).st_size == 0:
            self.write(csv_line(header))

    def write(self, text: str) -> None:
        data = text.encode("utf-8")
        while data:
            written = os.write(self._fd, data)
            data = data[written:]

    def close(self) -> None:
        if self._fd >= 0:
            os.close(self._fd)
            self._fd = -1


class ResultsWriter:
    """Writes the outcomes of a run; knows which cases are already done."""

    def __init__(self, path: str, extra_names: Sequence[str], *, with_maps: bool = False,
                 regions_path: str = "", jsonl_path: str = "", resume: bool = False, overwrite: bool = False):
        self.extra_names = list(extra_names)
        self.columns = result_columns(extra_names, with_maps)
        self.with_maps = with_maps
        self.with_truth = TRUTH_COLUMN in extra_names
        key_width = len(case_columns(extra_names))
        outputs = ((path, self.columns), (regions_path, region_columns(extra_names)), (jsonl_path, []))
        for output, header in outputs:  # every refusal before any file is rewritten
            if output:
                check_output(output, header, resume, overwrite)
        self.done: Dict[Tuple[str, ...], str] = load_done(path, key_width) if resume else {}
        if resume:
            for side in (regions_path, jsonl_path):
                if side:
                    keep_cases(side, set(self.done), key_width, side == jsonl_path, extra_names)
        truncate = overwrite and not resume
        self._files = []
        self._regions = self._open(regions_path, region_columns(extra_names), truncate)
        self._jsonl = self._open(jsonl_path, [], truncate)
        self._results = self._open(path, self.columns, truncate)

    def _open(self, path: str, header: Sequence[str], truncate: bool) -> Optional[LineFile]:
        if not path:
            return None
        line_file = LineFile(path, header, truncate)
        self._files.append(line_file)
        return line_file

    def write(self, outcome: Outcome) -> bool:
        """Records a finished case; returns False (and writes nothing) for a case already recorded."""
        case = outcome.case
        key = case.key()
        if key in self.done:
            return False
        columns = list(key)
        if self._regions is not None and outcome.regions:
            truth = outcome.region_truth if self.with_truth else [()] * len(outcome.regions)
            self._regions.write("".join(csv_line(columns + list(region) + list(extra))
                                        for region, extra in zip(outcome.regions, truth)))
        if self._jsonl is not None:
            self._jsonl.write(json.dumps(outcome_record(outcome)) + "\n")
        computed = [outcome.columns.get(name) for name in computed_columns(self.extra_names)]
        scores = len(WARNING_FIELDS) + (len(TRUTH_FIELDS) if self.with_truth else 0)
        cells = columns + [outcome.value, len(outcome.regions) if outcome.status == "ok" else None,
                           *computed[:scores], outcome.width, outcome.height, outcome.label_width,
                           outcome.label_height, f"{outcome.read_seconds:.6f}", f"{outcome.seconds:.6f}",
                           outcome.status, outcome.message, *computed[scores:]]
        if self.with_maps:
            cells.append(outcome.maps)
        self._results.write(csv_line(cells))
        self.done[key] = outcome.status
        return True

    def close(self) -> None:
        for line_file in self._files:
            line_file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def outcome_record(outcome: Outcome) -> dict:
    """The JSON object of a case: its columns, its results and its region table."""
    record = dict(outcome.case.columns())
    record.update(value=outcome.value, regions=len(outcome.regions) if outcome.status == "ok" else None,
                  width=outcome.width, height=outcome.height, label_width=outcome.label_width,
                  label_height=outcome.label_height, read_seconds=outcome.read_seconds, seconds=outcome.seconds,
                  status=outcome.status, message=outcome.message)
    # JSON has no NaN (scikit-image's precision and recall of a degenerate case): null instead.
    record.update({k: None if isinstance(v, float) and v != v else v for k, v in outcome.columns.items()})
    if outcome.maps:
        record["maps"] = outcome.maps
    truth = outcome.region_truth or [()] * len(outcome.regions)
    record["region_table"] = [dict(zip(REGION_FIELDS + REGION_TRUTH_FIELDS, region + tuple(extra)))
                              for region, extra in zip(outcome.regions, truth)]
    return record


def load_done(path: str, key_width: int) -> Dict[Tuple[str, ...], str]:
    """The cases recorded in a results file, with their status; empty when there is no file."""
    rows = read_rows(path)
    if not rows:
        return {}
    header, body = rows[0], rows[1:]
    status = header.index("status") if "status" in header else None
    return {tuple(row[:key_width]): (row[status] if status is not None and status < len(row) else "")
            for row in body}


def read_rows(path: str) -> List[List[str]]:
    """The complete rows of a CSV file, header first; a last line without its line end is left out."""
    if not os.path.exists(path):
        return []
    with open(path, newline="", encoding="utf-8") as handle:
        lines = handle.read().split("\n")
    return list(csv.reader(lines[:-1]))  # after the last line end: nothing, or an incomplete line


def _read_header(path: str) -> Optional[List[str]]:
    with open(path, newline="", encoding="utf-8") as handle:
        first = handle.readline()
    if not first.endswith("\n"):
        return None
    return next(csv.reader([first]))


def _drop_incomplete_last_line(path: str) -> None:
    """Cuts a last line that has no line end: the trace of a write that the system did not complete."""
    with open(path, "rb+") as handle:
        data = handle.read()
        if data and not data.endswith(b"\n"):
            handle.truncate(data.rfind(b"\n") + 1)


def keep_cases(path: str, keys: Set[Tuple[str, ...]], key_width: int, is_jsonl: bool,
               extra_names: Sequence[str]) -> None:
    """Rewrites a side file (regions CSV or JSON lines) with only the lines of the given cases."""
    if not os.path.exists(path):
        return
    with open(path, newline="", encoding="utf-8") as handle:
        lines = handle.read().split("\n")[:-1]
    kept = []
    for number, line in enumerate(lines):
        if is_jsonl:
            try:
                record = json.loads(line)
                key = tuple(record.get(name, "") for name in case_columns(extra_names))
            except (ValueError, AttributeError):
                continue
        else:
            if number == 0:
                kept.append(line)
                continue
            key = tuple(next(csv.reader([line]))[:key_width])
        if key in keys:
            kept.append(line)
    temporary = path + ".tmp"
    with open(temporary, "w", newline="", encoding="utf-8") as handle:
        handle.write("".join(line + "\n" for line in kept))
    os.replace(temporary, path)
