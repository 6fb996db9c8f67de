"""The results of a run: a CSV row per finished case, optional per-region rows and JSON lines.

Every case is written as soon as it finishes, with one write call of whole lines on a file opened for
appending, so that a run stopped at any moment (Ctrl-C, a kill, a crashed worker) keeps every finished row and
no half row. The results CSV is the record of what is done: a case's region rows and JSON line are written
before its CSV row, and a resumed run first drops the region rows and JSON lines of the cases that it is about to
evaluate (its cases that have no CSV row), so that nothing appears twice. Records of any other case are kept: a side
file may be shared by runs with other results files (windows split over two runs).

A run holds the lock of every file it writes (safefiles.lock_for_run) from before it reads them until it ends, so
that two runs never write into one file at once. A file is only cut or rewritten once it is known to be a file of this
tool with the columns of this run; anything else is refused untouched.

The CSV files are standard CSV (RFC 4180): a cell holding a line break or a quote is quoted, so every name is
written as it is and read back exactly. A text cell that a spreadsheet would take for a formula gets a leading
apostrophe (spreadsheet_text), which reading removes again (plain_text).
"""

import csv
import io
import json
import os
import re
import stat
from typing import Dict, Iterable, List, Optional, Sequence, Set, Tuple

from .criteria import CLASS_FIELDS, CONTRAST_MESSAGE, GLOBAL_FIELDS, RunCriteria, option_columns
from .evaluate import REGION_FIELDS, STEP_FIELDS, Outcome
from .flags import WARNING_FIELDS
from .provenance import PROVENANCE_FIELDS, TRUTH_PROVENANCE_FIELDS
from .safefiles import WriteError, lock_for_run, replace_file, write_all
from .truth import REGION_TRUTH_FIELDS, TRUTH_FIELDS

# A run has truths when its cases have the column "truth" (a manifest's column or --truths).
TRUTH_COLUMN = "truth"


class ResultsError(ValueError):
    """The results file cannot be used for this run (exists without --resume, other columns, not a file of this
    tool)."""


def case_columns(extra_names: Sequence[str]) -> List[str]:
    return ["original", "segmentation", *extra_names, "window"]


def result_columns(extra_names: Sequence[str], with_maps: bool, criteria: RunCriteria = RunCriteria()) -> List[str]:
    """The columns of the results file: the case, each criterion's values, the warnings, the truth's scores, the
    sizes and times, the status, the options of the run, the version and digests, the maps."""
    truth = TRUTH_COLUMN in extra_names
    contrast = ["value", "regions", CONTRAST_MESSAGE] if criteria.contrast else []
    global_ = list(GLOBAL_FIELDS) if criteria.global_ else []
    times = ["read_seconds", *(["seconds"] if criteria.contrast else []),
             *(["global_seconds"] if criteria.global_ else []), *STEP_FIELDS]
    return (case_columns(extra_names) + contrast + global_ + list(WARNING_FIELDS)
            + list(TRUTH_FIELDS if truth else ()) + ["width", "height", "label_width", "label_height"] + times
            + ["status", "message"] + option_columns(criteria) + list(PROVENANCE_FIELDS)
            + list(TRUTH_PROVENANCE_FIELDS if truth else ()) + (["maps"] if with_maps else []))


def region_columns(extra_names: Sequence[str]) -> List[str]:
    truth = TRUTH_COLUMN in extra_names
    return case_columns(extra_names) + list(REGION_FIELDS) + list(REGION_TRUTH_FIELDS if truth else ())


def class_columns(extra_names: Sequence[str]) -> List[str]:
    return case_columns(extra_names) + list(CLASS_FIELDS)


def format_value(value) -> str:
    """Numbers as text: floats with 20 significant digits (exact), None as an empty cell."""
    if value is None:
        return ""
    if isinstance(value, float):
        return format(value, ".20g")
    return str(value)


# The first characters with which a spreadsheet takes a cell for a formula (OWASP's list for CSV injection).
FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")
# A plain number (also as this module writes floats: "-inf", "nan"): a spreadsheet reads it as the number.
_NUMBER = re.compile(r"[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf|nan)")


def _looks_like_formula(text: str) -> bool:
    """True for a text that, once its leading apostrophes are put aside, a spreadsheet could evaluate."""
    bare = text.lstrip("'")
    return bare[:1] in FORMULA_STARTS and not _NUMBER.fullmatch(bare)


def spreadsheet_text(text: str) -> str:
    """The text as a CSV cell that spreadsheets show as text: an apostrophe before a text that starts with =, +, -,
    @, a tab or a carriage return (plain numbers aside), also when apostrophes already stand before such a start
    (so that the rule can be undone without doubt); every other text unchanged."""
    return "'" + text if _looks_like_formula(text) else text


def plain_text(cell: str) -> str:
    """Undoes spreadsheet_text: plain_text(spreadsheet_text(t)) == t for every text t."""
    return cell[1:] if cell[:1] == "'" and _looks_like_formula(cell) else cell


def csv_line(cells: Iterable) -> str:
    """One CSV record ending with a line end: texts as spreadsheet-safe cells, numbers formatted, a cell with a line
    break or a quote quoted (so a record may span several lines of the file, and still reads back whole)."""
    texts = [spreadsheet_text(c) if isinstance(c, str) else format_value(c) for c in cells]
    buffer = io.StringIO()
    # The csv module quotes a cell with a line feed, not one with a lone carriage return: quote every cell then.
    quoting = csv.QUOTE_ALL if any("\r" in t for t in texts) else csv.QUOTE_MINIMAL
    csv.writer(buffer, lineterminator="\n", quoting=quoting).writerow(texts)
    return buffer.getvalue()


_QUOTE_OR_LINE_END = re.compile(rb'["\n]')


def complete_length(data: bytes) -> int:
    """The length of the complete records at the start of CSV data: up to the last line end outside quotes. What
    follows is an incomplete record, the trace of a write that did not complete."""
    end, quoted = 0, False
    for match in _QUOTE_OR_LINE_END.finditer(data):
        if match.group() == b'"':
            quoted = not quoted
        elif not quoted:
            end = match.end()
    return end


def parse_records(text: str) -> List[List[str]]:
    """The records of complete CSV text, each cell as it was before spreadsheet_text."""
    return [[plain_text(cell) for cell in record] for record in csv.reader(io.StringIO(text, newline=""))]


def _read_bytes(path: str) -> Optional[bytes]:
    """The content of a regular file; None when there is none, or for a device or a pipe (whose reading may never
    end: such an output is only written)."""
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return None
        with open(path, "rb") as handle:
            return handle.read()
    except FileNotFoundError:
        return None


def _decode(data: bytes, path: str) -> str:
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        raise ResultsError(f"{path} is not a file of korvane-batch (not UTF-8 text); it was left as it is") from None


def check_output(path: str, header: Optional[Sequence[str]], resume: bool, overwrite: bool,
                 case_names: Sequence[str] = (), criteria: Optional[RunCriteria] = None) -> None:
    """Refuses an output file that this run may not use: one that exists without --resume or --overwrite, or, with
    --resume, one that is not a file of this tool with the columns of this run (header given: a CSV; None: JSON
    lines, whose records must hold the case columns case_names), or a results file whose rows record other
    criteria or options than this run's. Reads only: nothing is changed here."""
    if not (os.path.exists(path) and os.path.getsize(path) > 0):
        return
    if not (resume or overwrite):
        raise ResultsError(f"{path} exists: add --resume to go on with it or --overwrite to replace it")
    if not resume:
        return
    data = _read_bytes(path) or b""
    if header is None:
        _check_json_lines(path, data, case_names)
    else:
        if criteria is not None and "criteria" in header:
            _check_options(path, data, criteria)
        _check_csv(path, data, header)


def _check_options(path: str, data: bytes, criteria: RunCriteria) -> None:
    """Refuses a results file whose rows were evaluated with other criteria or options than this run's (a file of
    an older korvane-batch, without these columns, computed the contrast alone)."""
    try:
        rows = parse_records(data[:complete_length(data)].decode("utf-8"))
    except (UnicodeDecodeError, csv.Error):
        return  # not a results file: the check of its columns says so
    if not rows or ("value" not in rows[0] and "criteria" not in rows[0]):
        return
    header, wanted = rows[0], options_text(criteria.recorded())
    for number, row in enumerate(rows[1:], 2):
        try:
            recorded = RunCriteria.from_row(dict(zip(header, row))) if "criteria" in header else None
        except ValueError as error:
            raise ResultsError(f"{path}, row {number}: {error}; it was left as it is") from None
        found = options_text(recorded.recorded()) if recorded else "--criteria contrast"
        if found != wanted:
            raise ResultsError(f"{path} holds cases evaluated with {found}, this run asks for {wanted}: give "
                               "another results file, or --overwrite to evaluate every case again; it was left as "
                               "it is")


def options_text(recorded: Dict[str, object]) -> str:
    """The options of a run as its command line gives them."""
    return " ".join(f"--{name.replace('_', '-')} {value}" for name, value in recorded.items())


def _check_csv(path: str, data: bytes, header: Sequence[str]) -> None:
    text = _decode(data, path)
    complete = data[:complete_length(data)].decode("utf-8")  # cut at a line end: still whole characters
    if not complete:
        # Not even a whole first line: only the start of this run's header (a write cut short) may be dropped.
        if csv_line(header).startswith(text):
            return
        raise ResultsError(f"{path} is not a CSV file of korvane-batch (its first line is not a header); it was "
                           "left as it is")
    try:
        records = csv.reader(io.StringIO(complete, newline=""))
        found = [plain_text(cell) for cell in next(records)]
    except (csv.Error, StopIteration):
        found = None
    if found != list(header):
        if found is not None and "value" in found and "version" not in found:
            raise ResultsError(f"{path} was written by an older korvane-batch (no version, digests or warnings): "
                               "give a new results file, or --overwrite to evaluate every case again; it was left "
                               "as it is")
        shown = ",".join(found) if found is not None else "no readable header"
        raise ResultsError(f"{path} has the columns {shown}, this run writes {','.join(header)}; it was left as "
                           "it is")


def _check_json_lines(path: str, data: bytes, case_names: Sequence[str]) -> None:
    text = _decode(data, path)
    lines = text.split("\n")
    for number, line in enumerate(lines[:-1], 1):
        try:
            record = json.loads(line)
        except ValueError:
            record = None
        if not isinstance(record, dict) or not all(name in record for name in case_names):
            raise ResultsError(f"{path} is not a JSON lines file of korvane-batch with the columns of this run "
                               f"(line {number}); it was left as it is")
    tail = lines[-1]
    start = '{"original": '
    if tail and not (tail.startswith(start) or start.startswith(tail)):
        raise ResultsError(f"{path} is not a JSON lines file of korvane-batch (its last line is not a record); it "
                           "was left as it is")


class LineFile:
    """A text file that grows by whole records, appended with single unbuffered writes. A write that fails is cut
    back to where it started (no half record stays) and raised as WriteError."""

    def __init__(self, path: str, lock: bool = False):
        self.path = path
        self._lock = lock
        folder = os.path.dirname(path)
        try:
            if folder:
                os.makedirs(folder, exist_ok=True)
        except OSError as error:
            raise WriteError(path, error) from None
        self._fd = self._open()

    def _open(self) -> int:
        """Opens the file for appending (creating it), locked when asked; WriteError when it cannot be opened (a
        read-only folder)."""
        try:
            fd = os.open(self.path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o666)
        except OSError as error:
            raise WriteError(self.path, error) from None
        # A device (/dev/null) is no record of a run: several may share it.
        if self._lock and stat.S_ISREG(os.fstat(fd).st_mode):
            try:
                lock_for_run(fd, self.path)
            except BaseException:
                os.close(fd)
                raise
        return fd

    def reopen(self) -> None:
        """Opens (and locks) the file that now stands at the path, once another file was renamed over the one open:
        the lock of the old one is kept until the new one is held."""
        fd = self._open()
        os.close(self._fd)
        self._fd = fd

    def _size(self) -> Optional[int]:
        """The size of a regular file; None for a device or a pipe (nothing to cut back there)."""
        info = os.fstat(self._fd)
        return info.st_size if stat.S_ISREG(info.st_mode) else None

    def truncate(self) -> None:
        if self._size():
            try:
                os.ftruncate(self._fd, 0)
            except OSError as error:
                raise WriteError(self.path, error) from None

    def start(self, header: Sequence[str]) -> None:
        """Writes the header into an empty file."""
        if header and not self._size():
            self.write(csv_line(header))

    def write(self, text: str) -> None:
        write_all(self._fd, text.encode("utf-8"), self.path, undo_to=self._size())

    def close(self) -> None:
        if self._fd >= 0:
            os.close(self._fd)
            self._fd = -1


class ResultsWriter:
    """Writes the outcomes of a run; knows which cases are already done. Holds the locks of the results file and
    the side files from its creation to close(): raises safefiles.FileInUseError when another run holds one.

    With resume, the side files lose the records of the cases in `evaluating` (the keys of the run's cases) that the
    results file does not record, the traces of an attempt that stopped before their rows: they are evaluated
    again. No other record is dropped."""

    def __init__(self, path: str, extra_names: Sequence[str], *, with_maps: bool = False,
                 regions_path: str = "", jsonl_path: str = "", classes_path: str = "", resume: bool = False,
                 overwrite: bool = False, evaluating: Iterable[Tuple[str, ...]] = (),
                 criteria: RunCriteria = RunCriteria()):
        self.extra_names = list(extra_names)
        self.criteria = criteria
        self.columns = result_columns(extra_names, with_maps, criteria)
        self.with_maps = with_maps
        self.with_truth = TRUTH_COLUMN in extra_names
        key_width = len(case_columns(extra_names))
        names = case_columns(extra_names)
        outputs = [(output, header) for output, header in ((path, self.columns),
                                                           (regions_path, region_columns(extra_names)),
                                                           (classes_path, class_columns(extra_names)),
                                                           (jsonl_path, None)) if output]
        for output, header in outputs:  # every refusal before any file is created, cut or rewritten
            check_output(output, header, resume, overwrite, names, criteria if output == path else None)
        self.done: Dict[Tuple[str, ...], str] = {}
        self._files: List[LineFile] = []
        self._regions = self._jsonl = self._classes = None
        try:
            # The locks before anything is read for the run: from here on, what is read and changed is this run's
            # alone.
            self._results = self._open(path)
            self._regions = self._open(regions_path)
            self._classes = self._open(classes_path)
            self._jsonl = self._open(jsonl_path)
            for output, header in outputs:  # again: another run may have written the files until now
                check_output(output, header, resume, overwrite, names, criteria if output == path else None)
            if resume:
                _drop_incomplete_tail(path)
                self.done = load_done(path, key_width)
                again = set(evaluating) - set(self.done)
                for side, line_file in ((regions_path, self._regions), (classes_path, self._classes),
                                        (jsonl_path, self._jsonl)):
                    if side and drop_cases(side, again, key_width, side == jsonl_path, extra_names):
                        line_file.reopen()
            if overwrite and not resume:
                for line_file in self._files:
                    line_file.truncate()
            self._results.start(self.columns)
            if self._regions is not None:
                self._regions.start(region_columns(extra_names))
            if self._classes is not None:
                self._classes.start(class_columns(extra_names))
        except BaseException:
            self.close()
            raise

    def _open(self, path: str) -> Optional[LineFile]:
        if not path:
            return None
        line_file = LineFile(path, lock=True)
        self._files.append(line_file)
        return line_file

    def write(self, outcome: Outcome) -> bool:
        """Records a finished case; returns False (and writes nothing) for a case already recorded. Raises
        WriteError when a file cannot be written (then the case is not recorded)."""
        case = outcome.case
        key = case.key()
        if key in self.done:
            return False
        columns = list(key)
        if self._regions is not None and len(outcome.regions):
            truth = outcome.region_truth if self.with_truth else [()] * len(outcome.regions)
            self._regions.write("".join(csv_line(columns + list(region) + list(extra))
                                        for region, extra in zip(region_rows(outcome), truth)))
        if self._classes is not None and outcome.classes:
            self._classes.write("".join(csv_line(columns + list(row)) for row in outcome.classes))
        if self._jsonl is not None:
            self._jsonl.write(json.dumps(outcome_record(outcome, self.criteria)) + "\n")
        cells = dict(zip(case_columns(self.extra_names), columns))
        cells.update(result_cells(outcome, self.criteria))
        self._results.write(csv_line([cells.get(name) for name in self.columns]))
        self.done[key] = outcome.status
        return True

    def close(self) -> None:
        for line_file in self._files:
            line_file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def region_rows(outcome: Outcome) -> List[Tuple]:
    """The region table as tuples of Python numbers, whether the outcome holds the library's array or tuples."""
    regions = outcome.regions
    return regions.tolist() if hasattr(regions, "tolist") else [tuple(region) for region in regions]


def step_cells(outcome: Outcome) -> Dict[str, str]:
    """The processor time of each step by column name, empty for a step the case did not take."""
    return {name: f"{outcome.steps[name]:.6f}" if name in outcome.steps else "" for name in STEP_FIELDS}


def result_cells(outcome: Outcome, criteria: RunCriteria) -> Dict[str, object]:
    """The results of a case by column name, the options of its run included."""
    cells: Dict[str, object] = dict(outcome.columns)
    cells.update(value=outcome.value, regions=outcome.regions_counted(),
                 width=outcome.width, height=outcome.height, label_width=outcome.label_width,
                 label_height=outcome.label_height, read_seconds=f"{outcome.read_seconds:.6f}",
                 seconds=f"{outcome.seconds:.6f}", global_seconds=f"{outcome.global_seconds:.6f}",
                 **step_cells(outcome), status=outcome.status, message=outcome.message, maps=outcome.maps)
    cells.update(criteria.recorded())
    return cells


def outcome_record(outcome: Outcome, criteria: RunCriteria = RunCriteria()) -> dict:
    """The JSON object of a case: its columns, its results, its region table and, with the global criterion, its
    class table."""
    record = dict(outcome.case.columns())
    record.update(value=outcome.value, regions=outcome.regions_counted(),
                  width=outcome.width, height=outcome.height, label_width=outcome.label_width,
                  label_height=outcome.label_height, read_seconds=outcome.read_seconds, seconds=outcome.seconds,
                  **{name: outcome.steps.get(name) for name in STEP_FIELDS},
                  status=outcome.status, message=outcome.message)
    if criteria.global_:
        record["global_seconds"] = outcome.global_seconds
    record.update(criteria.recorded())
    # JSON has no NaN (scikit-image's precision and recall of a degenerate case): null instead.
    record.update({k: None if isinstance(v, float) and v != v else v for k, v in outcome.columns.items()})
    if outcome.maps:
        record["maps"] = outcome.maps
    truth = outcome.region_truth or [()] * len(outcome.regions)
    record["region_table"] = [dict(zip(REGION_FIELDS + REGION_TRUTH_FIELDS, region + tuple(extra)))
                              for region, extra in zip(region_rows(outcome), truth)]
    if criteria.global_:
        record["class_table"] = [dict(zip(CLASS_FIELDS, row)) for row in outcome.classes]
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
    """The complete records of a CSV file of this tool, header first, every cell as it was before
    spreadsheet_text; an incomplete last record is left out. Raises UnicodeDecodeError or csv.Error for a file
    that is not CSV text."""
    data = _read_bytes(path)
    if not data:
        return []
    return parse_records(data[:complete_length(data)].decode("utf-8"))


def _drop_incomplete_tail(path: str) -> None:
    """Cuts an incomplete last record: the trace of a write that the system did not complete."""
    data = _read_bytes(path)
    if data and complete_length(data) < len(data):
        try:
            os.truncate(path, complete_length(data))
        except OSError as error:
            raise WriteError(path, error) from None


def drop_cases(path: str, keys: Set[Tuple[str, ...]], key_width: int, is_jsonl: bool,
               extra_names: Sequence[str]) -> bool:
    """Rewrites a side file (regions CSV or JSON lines) without the records of the given cases (and without an
    incomplete last record), by a new file renamed over it; leaves it untouched when it holds none of those.
    Returns True when the file was replaced."""
    data = _read_bytes(path)
    if not data:
        return False
    kept = []
    if is_jsonl:
        names = case_columns(extra_names)
        for line in data.decode("utf-8").split("\n")[:-1]:
            try:
                record = json.loads(line)
                key = tuple(record.get(name, "") for name in names)
            except (ValueError, AttributeError):
                continue
            if key not in keys:
                kept.append(line + "\n")
    else:
        for number, record in enumerate(read_rows(path)):
            if number == 0 or tuple(record[:key_width]) not in keys:
                kept.append(csv_line(record))
    text = "".join(kept)
    if text.encode("utf-8") == data:
        return False
    replace_file(path, text)
    return True
