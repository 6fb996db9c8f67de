"""The korvane-batch command: evaluate a dataset into a results CSV, or turn a results CSV into a report.

Exit status: 0 when every case of the results file is evaluated, 1 when any case failed, 2 when the run
cannot start (bad arguments, unreadable manifest, results file of another shape or in use, outputs that collide,
no worker process that can start), 3 when an output cannot be created or written (a read-only folder, a full
disk), 130 when interrupted.
"""

import argparse
import dataclasses
import logging
import math
import os
import signal
import sys
from typing import List, Optional, Sequence

from .. import __version__
from . import cases as case_sources
from .criteria import CRITERIA, DEFAULT_CRITERIA, FULL_LEVELS, RunCriteria
from .distributed_run import ClusterError, check_address
from .evaluate import Settings
from .imagefiles import COLOUR_RULES
from .local import WorkerStartError
from .progress import progress_bar
from .results import ResultsError, ResultsWriter
from .safefiles import FileInUseError, SameFileError, WriteError, check_distinct
from .truth import attach_folder_truths

PROG = "korvane-batch"
EXIT_OK, EXIT_FAILED_CASES, EXIT_USAGE, EXIT_WRITE_FAILED, EXIT_INTERRUPTED = 0, 1, 2, 3, 130


class Interrupted(Exception):
    """The run was asked to stop (Ctrl-C or SIGTERM)."""


def main(argv: Optional[Sequence[str]] = None) -> int:
    argv = list(sys.argv[1:] if argv is None else argv)
    if argv and argv[0] == "report":
        return report_main(argv[1:])
    if argv and argv[0] == "verify":
        from .verify import verify_main

        return verify_main(argv[1:])
    if argv and argv[0] == "run":
        argv = argv[1:]
    return run_main(argv)


def run_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=PROG, description="Evaluate the contrast and global criteria over a dataset into a results CSV. "
        f"'{PROG} report RESULTS.csv' writes the HTML report of a results file; "
        f"'{PROG} verify RESULTS.csv' evaluates its cases again and compares every value.")
    parser.add_argument("--version", action="version", version=f"{PROG} {__version__}")
    source = parser.add_argument_group("cases (a manifest, or two folders)")
    source.add_argument("--manifest", metavar="CSV",
                        help="CSV with the columns original, segmentation, window (optional) and free columns")
    source.add_argument("--originals", metavar="DIR", help="folder of the original images")
    source.add_argument("--segmentations", metavar="DIR",
                        help="folder of the segmentations: NAME_ALGO.ext belongs to the original NAME.ext")
    source.add_argument("--truths", metavar="DIR",
                        help="folder of reference segmentations: NAME.ext or NAME_ANY.ext is the truth of NAME.ext "
                        "(a manifest gives them in a truth column)")
    source.add_argument("-w", "--windows", metavar="LIST", help="window sizes, such as 3,7,15")
    chosen = parser.add_argument_group("criteria")
    chosen.add_argument("--criteria", choices=CRITERIA, default=None,
                        help="the criteria of the run: the contrast, the global criterion, or both (default: both; "
                             "contrast with --tile, since the global criterion takes whole images)")
    chosen.add_argument("--homogeneity-mode", type=int, choices=(0, 1), default=0,
                        help="global criterion: the homogeneity of a uniform class, 0: its standard deviation / "
                             "127.5 (default), 1: its internal contrast in the label image, window 3")
    chosen.add_argument("--label-levels", metavar="N", type=_label_levels, default=FULL_LEVELS,
                        help="global criterion: quantise the label image (the grey levels of its co-occurrence "
                             "matrices) to N levels, grey level g becoming floor(g * N / 256); 2 to 256 (default: "
                             "256, the original as it is)")
    output = parser.add_argument_group("output")
    output.add_argument("-o", "--output", metavar="CSV", default="results.csv",
                        help="results CSV, one row per case (default: results.csv)")
    output.add_argument("--resume", action="store_true", help="keep the results file and skip its cases")
    output.add_argument("--overwrite", action="store_true", help="replace an existing results file")
    output.add_argument("--regions", metavar="CSV", default="", help="also write one row per region")
    output.add_argument("--classes", metavar="CSV", default="",
                        help="also write one row per class of the global criterion")
    output.add_argument("--jsonl", metavar="FILE", default="", help="also write one JSON line per case")
    output.add_argument("--maps", metavar="DIR", default="", help="write a PNG of the maps of each case here")
    running = parser.add_argument_group("running")
    running.add_argument("--jobs", "-j", type=_positive, default=None,
                         help="local worker processes (default: the number of cores)")
    running.add_argument("--scheduler", metavar="ADDRESS", default="",
                         help="run on a Dask distributed cluster, such as tcp://host:8786")
    running.add_argument("--connect-timeout", metavar="SECONDS", type=_seconds, default=30.0,
                         help="how long to wait for the scheduler (default: 30)")
    running.add_argument("--tile", metavar="PIXELS", type=_positive, default=0,
                         help="evaluate each case block by block, blocks of PIXELS a side (TIFF files are read "
                              "a block at a time: images larger than memory); the value only, no regions or maps")
    running.add_argument("--case-timeout", metavar="SECONDS", type=_seconds, default=None,
                         help="time limit of one case, reading included: a case over it becomes a failing row "
                              "and the batch goes on (default: none)")
    running.add_argument("--quiet", "-q", action="store_true", help="no progress bar and no summary line")
    running.add_argument("--colour-originals", choices=COLOUR_RULES, default="grey",
                         help="colour originals: convert to grey (ITU-R 601-2 luma, default) or refuse")
    parser.usage = commands_usage()
    return parser


def commands_usage() -> str:
    """The usage of every command: run (the default, whose options the run's help lists), report and verify."""
    from .verify import verify_parser

    commands = [f"{PROG} [run] [options]   (evaluate a dataset: the options below)"]
    for parser in (report_parser(), verify_parser()):
        commands.append(" ".join(parser.format_usage().split()[1:]))
    return "\n       ".join(commands)


def _positive(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not an integer") from None
    if value < 1:
        raise argparse.ArgumentTypeError("give 1 or more")
    return value


def _label_levels(text: str) -> int:
    value = _positive(text)
    if not 2 <= value <= FULL_LEVELS:
        raise argparse.ArgumentTypeError("give 2 to 256 levels")
    return value


def _seconds(text: str) -> float:
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of seconds") from None
    if not (math.isfinite(value) and value > 0):
        raise argparse.ArgumentTypeError(f"{text!r}: give a number of seconds above 0")
    return value


def _error(message) -> int:
    print(f"{PROG}: error: {message}", file=sys.stderr)
    return EXIT_USAGE


def run_main(argv: Sequence[str]) -> int:
    parser = run_parser()
    args = parser.parse_args(argv)
    if args.resume and args.overwrite:
        parser.error("--resume and --overwrite exclude each other")
    if args.jobs is not None and args.scheduler:
        parser.error("--jobs runs locally, --scheduler on a cluster: give one of them")
    if args.tile and (args.maps or args.regions):
        parser.error("--tile gives the value only: no --maps or --regions")
    criteria = _criteria(parser, args)
    try:
        if args.scheduler:
            check_address(args.scheduler)
        cases, extra_names = _cases(parser, args)
        _check_outputs(args, cases)
        results_dir = os.path.dirname(os.path.abspath(args.output))
        writer = ResultsWriter(args.output, extra_names, with_maps=bool(args.maps), regions_path=args.regions,
                               jsonl_path=args.jsonl, classes_path=args.classes, resume=args.resume,
                               overwrite=args.overwrite, evaluating=[case.key() for case in cases],
                               criteria=criteria)
    except WriteError as error:
        print(f"{PROG}: error: {error}", file=sys.stderr)
        return EXIT_WRITE_FAILED
    except (case_sources.CaseError, ResultsError, SameFileError, FileInUseError, ClusterError, OSError) as error:
        return _error(error)
    settings = Settings(colour=args.colour_originals, maps_dir=args.maps, results_dir=results_dir,
                        case_timeout=args.case_timeout, tile=args.tile, criteria=criteria)
    with writer:
        todo = [case for case in cases if case.key() not in writer.done]
        return _run(args, writer, todo, settings, skipped=len(cases) - len(todo))


def _criteria(parser, args) -> RunCriteria:
    """The criteria of the run, from --criteria and the global criterion's options."""
    name = args.criteria or ("contrast" if args.tile else DEFAULT_CRITERIA)
    if args.tile and name != "contrast":
        parser.error("--tile evaluates the contrast block by block; the global criterion takes whole images: give "
                     "--criteria contrast")
    if name == "contrast" and args.classes:
        parser.error("--classes writes the global criterion's classes: it needs --criteria global or both")
    return RunCriteria(name, args.homogeneity_mode, args.label_levels)


def _check_outputs(args, cases) -> None:
    """Refuses outputs that are one file (also through links), or an input: the manifest or any file that a case
    reads (its original, its segmentation, its truth)."""
    outputs = [("-o", args.output), ("--regions", args.regions), ("--classes", args.classes), ("--jsonl", args.jsonl)]
    inputs = [("the manifest", args.manifest)]
    for case in cases:
        inputs.append(("the original of a case", case.original_path))
        inputs.append(("the segmentation of a case", case.segmentation_path))
        inputs.append(("the truth of a case", case.truth_path))
    check_distinct(outputs, inputs)
    if args.maps:
        if os.path.exists(args.maps) and not os.path.isdir(args.maps):
            raise SameFileError(f"--maps {args.maps} is a file, not a folder")


def _cases(parser, args):
    windows = case_sources.parse_windows(args.windows) if args.windows else None
    if args.manifest and (args.originals or args.segmentations):
        parser.error("give either --manifest or --originals with --segmentations")
    if args.manifest and args.truths:
        parser.error("a manifest gives its truths in a truth column: --truths is for folders")
    if args.manifest:
        cases, extra_names = case_sources.from_manifest(args.manifest, windows)
    elif args.originals and args.segmentations:
        cases, extra_names = case_sources.from_folders(args.originals, args.segmentations, windows)
        if args.truths:
            cases = attach_folder_truths(cases, args.truths, args.segmentations)
            extra_names = [*extra_names, "truth"]
    else:
        parser.error("give the cases: --manifest CSV, or --originals DIR with --segmentations DIR")
    seen, unique = set(), []
    for case in cases:  # a case listed twice is run once
        if case.key() not in seen:
            seen.add(case.key())
            unique.append(case)
    return unique, extra_names


def _run(args, writer: ResultsWriter, todo: List, settings: Settings, skipped: int) -> int:
    bar = progress_bar(len(todo), args.quiet)
    outcomes = _runner(args, todo, settings)
    written = 0
    previous = _stop_on_terminate()
    try:
        for outcome in outcomes:
            written += writer.write(outcome)
            bar.update(1)
    except ClusterError as error:  # nothing more can run
        outcomes.close()
        bar.close()
        return _error(error)
    except WorkerStartError as error:  # nothing more can run here; what was done is kept
        outcomes.close()
        bar.close()
        return _error(f"{error}; {len(writer.done)} cases recorded in {args.output}; run again with --resume to "
                      "go on")
    except WriteError as error:
        outcomes.close()
        bar.close()
        print(f"{PROG}: error: {error}; {len(writer.done)} cases recorded in {args.output}; free some space and "
              "run again with --resume to go on", file=sys.stderr)
        return EXIT_WRITE_FAILED
    except (KeyboardInterrupt, Interrupted):
        outcomes.close()
        bar.close()
        print(f"{PROG}: interrupted; {len(writer.done)} cases recorded in {args.output}; "
              "run again with --resume to go on", file=sys.stderr)
        return EXIT_INTERRUPTED
    finally:
        signal.signal(signal.SIGTERM, previous)
    bar.close()
    failing = sum(1 for status in writer.done.values() if status != "ok")
    if not args.quiet:
        print(f"{PROG}: {len(writer.done)} cases in {args.output} ({written} new, {skipped} already there), "
              f"{failing} failing", file=sys.stderr)
    return EXIT_FAILED_CASES if failing else EXIT_OK


def _runner(args, todo, settings):
    if args.scheduler:
        from .distributed_run import run_distributed

        # The cluster reschedules the cases of a lost worker itself; its warnings about it, and the errors of
        # connections that it closes, are not the user's business.
        logging.getLogger("distributed").setLevel(logging.ERROR)
        logging.getLogger("asyncio").setLevel(logging.CRITICAL)

        return run_distributed(todo, settings, args.scheduler, args.connect_timeout)
    from .local import run_local

    jobs = min(args.jobs or len(os.sched_getaffinity(0)) or 1, max(1, len(todo)))
    if jobs > 1:
        # One core per process: the library's own threads would only compete with the other workers.
        settings = dataclasses.replace(settings, threads=1)
    return run_local(todo, settings, jobs)


def _stop_on_terminate():
    def stop(signum, frame):
        raise Interrupted()

    return signal.signal(signal.SIGTERM, stop)


def report_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=f"{PROG} report",
                                     description="Write the self-contained HTML report of a results CSV.")
    parser.add_argument("results", metavar="RESULTS.csv")
    parser.add_argument("-o", "--output", metavar="HTML", help="page to write (default: RESULTS.html)")
    return parser


def report_main(argv: Sequence[str]) -> int:
    from .report import ReportError, write_report

    args = report_parser().parse_args(argv)
    output = args.output or os.path.splitext(args.results)[0] + ".html"
    try:
        check_distinct([("-o", output)], [("the results file", args.results)])
        cases, failing = write_report(args.results, output)
    except WriteError as error:
        print(f"{PROG} report: error: {error}", file=sys.stderr)
        return EXIT_WRITE_FAILED
    except (ReportError, SameFileError, OSError) as error:
        print(f"{PROG} report: error: {error}", file=sys.stderr)
        return EXIT_USAGE
    print(f"{PROG} report: {output} ({cases} cases, {failing} failing)", file=sys.stderr)
    return EXIT_OK
