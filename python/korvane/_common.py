"""What the package's modules share: read-only report records and renamed keyword arguments."""

from __future__ import annotations

import functools
import warnings

import numpy as np


class _Report:
    """A small read-only record with a readable repr."""

    __slots__ = ()

    def __init__(self, **fields):
        for name in self.__slots__:
            object.__setattr__(self, name, fields[name])

    def __setattr__(self, name, value):
        raise AttributeError(f"{type(self).__name__} is read-only")

    def __repr__(self):
        shown = ", ".join(f"{n}={getattr(self, n)!r}" for n in self.__slots__ if np.ndim(getattr(self, n)) == 0)
        return f"{type(self).__name__}({shown})"


def _renamed_keywords(**renames: str):
    """Accepts the former name of a keyword argument, with a DeprecationWarning, for callers written before it was
    renamed (renames: former name -> name)."""

    def decorate(function):
        @functools.wraps(function)
        def wrapper(*args, **kwargs):
            for former, name in renames.items():
                if former in kwargs:
                    if name in kwargs:
                        raise TypeError(f"{function.__name__}() got both {former!r} and its new name {name!r}")
                    warnings.warn(f"{function.__name__}(): the keyword {former!r} is now {name!r}", DeprecationWarning,
                                  stacklevel=2)
                    kwargs[name] = kwargs.pop(former)
            return function(*args, **kwargs)

        return wrapper

    return decorate
