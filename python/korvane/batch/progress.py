"""The progress bar on standard error: cases done, rate and time left; silent when asked or not on a terminal."""

import sys


class _Silent:
    def update(self, count: int = 1) -> None:
        pass

    def close(self) -> None:
        pass


def progress_bar(total: int, quiet: bool, stream=None):
    """A tqdm bar over `total` cases, or an object that shows nothing (--quiet, or stderr not a terminal)."""
    stream = stream if stream is not None else sys.stderr
    if quiet or not _is_terminal(stream):
        return _Silent()
    from tqdm import tqdm

    return tqdm(total=total, unit="case", file=stream, dynamic_ncols=True, smoothing=0.1)


def _is_terminal(stream) -> bool:
    try:
        return stream.isatty()
    except (AttributeError, ValueError):
        return False
