"""Cases of a batch: which original, which segmentation, which window, and the free columns carried along.

Cases come from a manifest CSV (columns original, segmentation, window, plus any free columns) or from two
folders and a pairing rule: the segmentation ``coins_slic.png`` belongs to the original ``coins.png`` and its
algorithm is ``slic``.
"""

import csv
import os
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence, Tuple

# File name suffixes that the readers take; anything else in a folder is ignored.
IMAGE_SUFFIXES = (".png", ".tif", ".tiff", ".bmp", ".pgm", ".pnm", ".jpg", ".jpeg")

MANIFEST_COLUMNS = ("original", "segmentation", "window")


class CaseError(ValueError):
    """The cases cannot be formed (bad manifest, missing folder, bad window list)."""


@dataclass(frozen=True)
class Case:
    """One evaluation: the texts as written (they key the case in the results) and the paths to read."""

    original: str
    segmentation: str
    window: str
    extra: Tuple[Tuple[str, str], ...] = ()
    original_path: str = field(default="", compare=False)
    segmentation_path: str = field(default="", compare=False)
    # Set when the case is known to be unusable before any file is read (no original for a segmentation).
    problem: str = field(default="", compare=False)
    # The reference segmentation, when one is given (its text is the extra column "truth").
    truth_path: str = field(default="", compare=False)

    def key(self) -> Tuple[str, ...]:
        """The identity of the case in a results file: its columns in output order."""
        return case_key(self.original, self.segmentation, [v for _, v in self.extra], self.window)

    def columns(self) -> Dict[str, str]:
        row = {"original": self.original, "segmentation": self.segmentation}
        row.update(self.extra)
        row["window"] = self.window
        return row


def case_key(original: str, segmentation: str, extra_values: Sequence[str], window: str) -> Tuple[str, ...]:
    return (original, segmentation, *extra_values, window)


def parse_windows(text: str) -> List[int]:
    """Reads a list such as "3,7,15"; refuses an empty list or anything that is not an integer."""
    windows = []
    for part in text.split(","):
        part = part.strip()
        try:
            windows.append(int(part))
        except ValueError:
            raise CaseError(f"window list {text!r}: {part!r} is not an integer") from None
    return windows


def from_manifest(path: str, windows: Optional[Sequence[int]]) -> Tuple[List[Case], List[str]]:
    """Reads a manifest; returns the cases and the names of the free columns.

    Paths in the manifest are relative to the manifest's folder. A manifest with a window column gives each
    row its window (then -w is refused, so that a window is never silently ignored); without one, every row is
    taken once per window of the list.
    """
    try:
        # utf-8-sig: a spreadsheet's "CSV UTF-8" starts with a byte-order mark, which is not part of the first name.
        with open(path, newline="", encoding="utf-8-sig") as handle:
            reader = csv.DictReader(handle)
            header = [name.strip() for name in (reader.fieldnames or [])]
            rows = list(reader)
    except (OSError, UnicodeDecodeError, csv.Error) as error:
        raise CaseError(f"cannot read the manifest {path}: {error}") from None
    for required in ("original", "segmentation"):
        if required not in header:
            raise CaseError(f"the manifest {path} has no {required!r} column")
    if len(set(header)) != len(header):
        raise CaseError(f"the manifest {path} names a column twice")
    has_window = "window" in header
    if has_window and windows:
        raise CaseError(f"the manifest {path} has a window column: give the windows there or with -w, not both")
    if not has_window and not windows:
        raise CaseError(f"the manifest {path} has no window column: give the windows with -w")
    extra_names = [name for name in header if name not in MANIFEST_COLUMNS]
    base = os.path.dirname(os.path.abspath(path))
    cases = []
    for raw in rows:
        # Column names are matched without their surrounding spaces; cells are kept exactly as written, as folder
        # names are: " c.bmp" names a file whose name starts with a space.
        row = {(k or "").strip(): v or "" for k, v in raw.items() if k is not None}
        extra = tuple((name, row.get(name, "")) for name in extra_names)
        row_windows = [row.get("window", "")] if has_window else [str(w) for w in windows]
        for window in row_windows:
            cases.append(Case(row["original"], row["segmentation"], window, extra,
                              _resolve(base, row["original"]), _resolve(base, row["segmentation"]),
                              truth_path=_resolve(base, row.get("truth", ""))))
    return cases, extra_names


def from_folders(originals: str, segmentations: str, windows: Sequence[int]) -> Tuple[List[Case], List[str]]:
    """Pairs every segmentation with its original; returns the cases and the free column ("algorithm").

    The segmentation ``NAME_ALGO.ext`` belongs to the original ``NAME.ext`` (any extension); when several
    originals match, the longest name wins (``coins_big_slic`` goes to ``coins_big`` before ``coins``). When
    both folders are the same, a file that pairs with another file of the folder is a segmentation, every
    other file an original; a file that is both (``coins_crop.png`` beside ``coins.png`` and
    ``coins_crop_slic.png``) is not guessed: the cases that involve it fail with the reason. A segmentation
    without an original becomes a failing case, so that it is not lost.
    """
    if not windows:
        raise CaseError("give the windows with -w")
    original_files = image_files(originals)
    segmentation_files = image_files(segmentations)
    stems = {os.path.splitext(name)[0]: name for name in reversed(original_files)}
    ambiguous: Dict[str, str] = {}  # stem -> why it is both an original and a segmentation
    if os.path.realpath(originals) == os.path.realpath(segmentations):
        # One folder: the files that pair with another file are the segmentations, the rest the originals.
        every_stem = dict(stems)
        segmentation_files = [n for n in segmentation_files if _owner(os.path.splitext(n)[0], stems)]
        stems = {s: n for s, n in stems.items() if n not in segmentation_files}
        ambiguous = _both_roles(segmentation_files, every_stem)
    pairs = [(name, _owner(os.path.splitext(name)[0], stems)) for name in segmentation_files]
    cases = []
    for seg_name, owner in sorted(pairs):
        seg_stem = os.path.splitext(seg_name)[0]
        algorithm = seg_stem[len(owner) + 1:] if owner else ""
        original_name = stems.get(owner, "") if owner else ""
        problem = "" if original_name else f"no original in {originals} for the segmentation {seg_name}"
        if ambiguous:
            reason = ambiguous.get(seg_stem) or ambiguous.get(_owner(seg_stem, every_stem) or "", "")
            problem = reason or problem
        for window in windows:
            original = os.path.join(originals, original_name) if original_name else ""
            segmentation = os.path.join(segmentations, seg_name)
            # Workers read absolute paths: their working folder may differ (a cluster's workers).
            cases.append(Case(original, segmentation, str(window), (("algorithm", algorithm),),
                              os.path.abspath(original) if original else "", os.path.abspath(segmentation),
                              problem))
    return cases, ["algorithm"]


def _both_roles(segmentation_files: List[str], every_stem: Dict[str, str]) -> Dict[str, str]:
    """The segmentations of a shared folder that other files pair with too, each with the reason to report."""
    found = {}
    for name in segmentation_files:
        stem = os.path.splitext(name)[0]
        children = sorted(n for s, n in every_stem.items() if s.startswith(stem + "_"))
        if children:
            parent = every_stem[_owner(stem, every_stem)]
            found[stem] = (f"{name} could be an original ({children[0]} pairs with it) or a segmentation of "
                           f"{parent}: not guessed; give a manifest, or originals and segmentations in separate "
                           "folders")
    return found


def _owner(stem: str, stems: Dict[str, str]) -> Optional[str]:
    best = None
    for candidate in stems:
        if stem.startswith(candidate + "_") and (best is None or len(candidate) > len(best)):
            best = candidate
    return best


def image_files(folder: str) -> List[str]:
    """The image files of a folder (by suffix), sorted; CaseError when it cannot be listed."""
    try:
        names = os.listdir(folder)
    except OSError as error:
        raise CaseError(f"cannot list the folder {folder}: {error.strerror}") from None
    return sorted(n for n in names if n.lower().endswith(IMAGE_SUFFIXES)
                  and os.path.isfile(os.path.join(folder, n)))


def _resolve(base: str, path: str) -> str:
    return path if not path or os.path.isabs(path) else os.path.join(base, path)
