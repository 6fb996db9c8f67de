"""korvane-batch verify: evaluates the cases of a results file again and compares every recorded value.

A value is compared as the exact double that its 20 significant digits write, so a change in the last bit is
found. The inputs are read again and their SHA-256 digests compared with the recorded ones, so that a changed
file is named as the cause rather than left to look like a fault of the computation.

An input file that is not found (relative paths start from --base) is named once, with the --base that would find
it when the results file's folder holds it, and its cases are counted apart: they are not differences.

Exit status: 0 when every checked case gives the recorded values from unchanged inputs, 1 when any differs, 2 when
the file cannot be checked (not a results file, bad arguments) or, nothing differing, an input file was not found.
"""

import argparse
import os
import random
import sys
from typing import Dict, List, Optional, Sequence, Tuple

from .cases import Case
from .criteria import CONTRAST_MESSAGE, GLOBAL_FIELDS, RunCriteria
from .evaluate import Outcome, Settings, evaluate_case
from .flags import WARNING_FIELDS
from .provenance import PROVENANCE_FIELDS, TRUTH_PROVENANCE_FIELDS
from .results import format_value, read_rows
from .truth import TRUTH_FIELDS

PROG = "korvane-batch verify"
DIGEST_FIELDS = PROVENANCE_FIELDS[1:] + TRUTH_PROVENANCE_FIELDS
# The recorded columns that a new evaluation must give again, text for text (the refusals' messages are not
# compared: their wording may change between versions; whether a criterion refused is, through the values).
CHECKED_FIELDS = ("status", "value", "regions", *[f for f in GLOBAL_FIELDS if f != "global_message"],
                  *WARNING_FIELDS, *TRUTH_FIELDS, "width", "height", "label_width", "label_height")


# The blocks of a row evaluated block by block (--tile): every tile size gives the same value and region count.
TILE = 2048


class VerifyError(ValueError):
    """The results file cannot be checked."""


def verify_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=PROG, description="Evaluate the cases of a results CSV again and report every value that differs "
        "(to the last bit) and every input file whose SHA-256 digest changed.")
    parser.add_argument("results", metavar="RESULTS.csv")
    parser.add_argument("--sample", metavar="N", type=int, default=0,
                        help="check N cases drawn at random instead of every evaluated case")
    parser.add_argument("--seed", type=int, default=None, help="seed of the draw (default: a new one, printed)")
    parser.add_argument("--base", metavar="DIR", default=".",
                        help="folder that relative input paths start from (default: the current folder): the folder "
                        "a folder run was started in; for a manifest run, the manifest's folder")
    return parser


def verify_main(argv: Sequence[str]) -> int:
    parser = verify_parser()
    args = parser.parse_args(argv)
    if args.sample < 0:
        parser.error("--sample takes 0 (every case) or more")
    try:
        header, rows = _load(args.results)
    except (VerifyError, OSError, UnicodeDecodeError) as error:
        print(f"{PROG}: error: {error}", file=sys.stderr)
        return 2
    # Rows of failing cases that record no value have nothing to check; a case whose one criterion refused has the
    # other's value.
    chosen = [number for number, row in enumerate(rows) if _has_value(row)]
    failing = len(rows) - len(chosen)
    seed_note = ""
    if args.sample and args.sample < len(chosen):
        seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
        seed_note = f" (sample of {len(chosen)}, --seed {seed})"
        chosen = sorted(random.Random(seed).sample(chosen, args.sample))
    differing, missing, named = 0, 0, set()
    for number in chosen:
        label = ", ".join(rows[number][name] for name in ("original", "segmentation", "window"))
        absent = missing_inputs(case_of_row(header, rows[number], args.base))
        if absent:
            # Not a difference: the case cannot be evaluated here. Each missing file is named once.
            missing += 1
            for recorded, path in absent:
                if path not in named:
                    named.add(path)
                    print(f"row {number + 2} ({label}): {missing_file_line(recorded, args.base, args.results)}")
            continue
        problems = check_row(header, rows[number], args.base)
        if problems:
            differing += 1
            for problem in problems:
                print(f"row {number + 2} ({label}): {problem}")
    failing_note = f"; {failing} failing cases not checked" if failing else ""
    missing_note = f"; {missing} not checked, an input file not found (see --base)" if missing else ""
    print(f"{PROG}: {len(chosen) - missing} cases checked{seed_note}, {differing} differing{missing_note}"
          f"{failing_note}", file=sys.stderr)
    return 1 if differing else 2 if missing else 0


def missing_inputs(case: Case) -> List[Tuple[str, str]]:
    """The input files of a case that do not exist: (the path as recorded, the path resolved from --base)."""
    truth = dict(case.extra).get("truth", "")
    files = ((case.original, case.original_path), (case.segmentation, case.segmentation_path),
             (truth, case.truth_path))
    return [(recorded, path) for recorded, path in files if path and not os.path.lexists(path)]


def missing_file_line(recorded: str, base: str, results: str) -> str:
    """Which file was not found, and the --base that would find it when one is known."""
    line = f"input file not found: {recorded} (relative paths start from --base, now {os.path.abspath(base)})"
    beside = os.path.dirname(os.path.abspath(results))
    if not os.path.isabs(recorded) and os.path.exists(os.path.join(beside, recorded)):
        return line + f"; it is in the results file's folder: give --base {beside}"
    return line + "; give --base the folder the batch ran in (for a manifest run, the manifest's folder)"


def _has_value(row: Dict[str, str]) -> bool:
    return row["status"] == "ok" or bool(row.get("value") or row.get("global_value"))


def _load(path: str) -> Tuple[List[str], List[Dict[str, str]]]:
    rows = read_rows(path)
    if not rows or not {"original", "segmentation", "window", "value", "status"} <= set(rows[0]):
        raise VerifyError(f"{path} is not a results file of korvane-batch")
    header = rows[0]
    if "version" not in header:
        raise VerifyError(f"{path} was written by an older korvane-batch: it records no version and no digests")
    body = [dict(zip(header, row)) for row in rows[1:] if len(row) == len(header)]
    for number, row in enumerate(body, 2):
        try:
            RunCriteria.from_row(row)
        except ValueError as error:
            raise VerifyError(f"{path}, row {number}: {error}") from None
    return header, body


def case_of_row(header: List[str], row: Dict[str, str], base: str) -> Case:
    """The case that a results row records, with its paths resolved from ``base``."""
    extra_names = header[header.index("segmentation") + 1:header.index("window")]
    extra = tuple((name, row[name]) for name in extra_names)
    truth = row.get("truth", "") if "truth" in extra_names else ""
    return Case(row["original"], row["segmentation"], row["window"], extra, _resolve(base, row["original"]),
                _resolve(base, row["segmentation"]), truth_path=_resolve(base, truth))


def check_row(header: List[str], row: Dict[str, str], base: str, outcome: Optional[Outcome] = None) -> List[str]:
    """The differences between a recorded row and a new evaluation of its case (none: an empty list)."""
    case = case_of_row(header, row, base)
    if outcome is None:
        # The criteria and options that the row records (a row without them: the contrast alone).
        outcome = evaluate_case(case, Settings(tile=TILE if evaluated_by_blocks(row) else 0,
                                               criteria=RunCriteria.from_row(row)))
    problems = []
    for name in DIGEST_FIELDS:
        if name in row and row[name] and outcome.columns.get(name) not in (None, row[name]):
            problems.append(f"{name[:-len('_sha256')]} file changed: SHA-256 recorded {row[name]}, "
                            f"now {outcome.columns[name]}")
    recomputed = {"status": outcome.status, "value": outcome.value,
                  "regions": outcome.regions_counted(), "width": outcome.width,
                  "height": outcome.height, "label_width": outcome.label_width,
                  "label_height": outcome.label_height, **outcome.columns}
    for name in CHECKED_FIELDS:
        if name not in row:
            continue
        now = format_value(recomputed.get(name))
        if now != row[name]:
            problems.append(f"{name}: recorded {row[name] or '(empty)'}, recomputed {now or '(empty)'}")
    if outcome.status != "ok" and row["status"] == "ok":
        problems.append(f"now fails: {outcome.message}")
    for column in (CONTRAST_MESSAGE, "global_message"):
        if row.get(column) == "" and outcome.columns.get(column):
            problems.append(f"now refused: {outcome.columns[column]}")
    version = outcome.columns.get("version")
    if problems and version and row.get("version") and version != row["version"]:
        problems.append(f"recorded with version {row['version']}, checked with {version}")
    return problems


def evaluated_by_blocks(row: Dict[str, str]) -> bool:
    """True for an evaluated row of a run with --tile: the only evaluated rows without a small_share."""
    return row.get("status") == "ok" and row.get("small_share") == ""


def _resolve(base: str, path: str) -> str:
    return path if not path or os.path.isabs(path) else os.path.join(base, path)
