"""Guards for the files that the batch writes: which paths name one file, the lock that keeps a results file to one
run, whole writes that report a failure cleanly, and the replacement of a whole file that never leaves half of it.

Nothing here knows the batch's file formats: results.py and report.py use these helpers for theirs.
"""

import errno
import fcntl
import os
import stat
import tempfile
from typing import Iterable, Optional, Sequence, Tuple


class SameFileError(ValueError):
    """An output names the same file as another output or as an input."""


class FileInUseError(ValueError):
    """Another process holds the lock of a file that a run must have to itself."""


class WriteError(Exception):
    """Writing an output failed (a full disk, a quota, an input/output error); the message names the file."""

    def __init__(self, path: str, error: OSError):
        self.path = path
        self.error = error
        super().__init__(f"cannot write {path}: {error.strerror or error}")


def file_identity(path: str) -> Tuple:
    """What names one file: its device and inode when it exists (so that symbolic and hard links to it are the same
    file), else the absolute path with every symbolic link resolved."""
    try:
        info = os.stat(path)
    except (OSError, ValueError):
        return ("path", os.path.realpath(path))
    return ("inode", info.st_dev, info.st_ino)


def check_distinct(outputs: Sequence[Tuple[str, str]], inputs: Iterable[Tuple[str, str]] = ()) -> None:
    """Refuses an output that is the same file as another output or as an input (also through links).

    outputs and inputs are (what, path) pairs, such as ("-o", "results.csv") or ("the manifest", "cases.csv");
    empty paths are left out. Raises SameFileError, whose message names both.
    """
    seen = {}
    for what, path in outputs:
        if not path:
            continue
        identity = file_identity(path)
        if identity in seen:
            other, other_path = seen[identity]
            raise SameFileError(f"{what} {path} is the same file as {other} {other_path}: give each output its own "
                                "file")
        seen[identity] = (what, path)
    if not seen:
        return
    checked = set()
    for what, path in inputs:
        if not path or path in checked:
            continue
        checked.add(path)
        identity = file_identity(path)
        if identity in seen:
            output, output_path = seen[identity]
            raise SameFileError(f"{output} {output_path} is {what} ({path}): an output may not replace an input")


def lock_for_run(fd: int, path: str) -> None:
    """Takes the advisory lock of an open file for as long as the descriptor stays open; raises FileInUseError when
    another process holds it (never waits)."""
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN, errno.EACCES):
            raise FileInUseError(f"{path} is in use by another run (it holds the file's lock); wait for it to end "
                                 "or give another file") from None
        raise


def write_all(fd: int, data: bytes, path: str, undo_to: Optional[int] = None) -> None:
    """Writes every byte, in as few calls as the system allows; raises WriteError when a write fails.

    With undo_to (the file's size before this write), a failed write that left part of the data is cut back to
    that size, so that the file holds no half line; if even that fails, the part stays (a resumed run drops it).
    """
    view = memoryview(data)
    try:
        while view:
            written = os.write(fd, view)
            view = view[written:]
    except OSError as error:
        if undo_to is not None:
            try:
                os.ftruncate(fd, undo_to)
            except OSError:
                pass
        raise WriteError(path, error) from None


def replace_file(path: str, text: str) -> None:
    """Replaces the whole content of path (the file a symbolic link points to, if it is one) by text: written to a
    new file in the same folder, then renamed over it, so that the old content stays whole until the new one is.
    The file keeps its permission bits; a new file gets those of any new file (0666 less the umask), not the
    private 0600 of the temporary file. Raises WriteError when writing fails (the old file is then untouched)."""
    target = os.path.realpath(path)
    folder = os.path.dirname(target) or "."
    try:
        mode = stat.S_IMODE(os.stat(target).st_mode)
    except OSError:
        mode = 0o666 & ~current_umask()
    try:
        fd, temporary = tempfile.mkstemp(prefix=".korvane-", suffix=".part", dir=folder)
    except OSError as error:
        raise WriteError(path, error) from None
    try:
        try:
            write_all(fd, text.encode("utf-8"), path)
            os.fchmod(fd, mode)
        finally:
            os.close(fd)
        os.replace(temporary, target)
    except WriteError:
        _remove(temporary)
        raise
    except OSError as error:
        _remove(temporary)
        raise WriteError(path, error) from None


def current_umask() -> int:
    """The process's umask, read without changing it where the system tells it (Linux's /proc)."""
    try:
        with open("/proc/self/status", encoding="ascii", errors="replace") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError, IndexError):
        pass
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


def _remove(path: str) -> None:
    try:
        os.unlink(path)
    except OSError:
        pass
