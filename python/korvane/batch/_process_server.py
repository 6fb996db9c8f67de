"""Imported by the process server that starts the batch's local workers (multiprocessing's fork server imports the
modules of local.WORKER_PRELOAD before it serves), and by nothing else.

When the system refuses the server a process (a limit of processes, such as ulimit -u), the server ends with the
system's error. Its traceback would reach the user's terminal; the batch, which sees the server gone, reports the
failure itself in one line, so the server ends without one.
"""

import sys


def _end_quietly(kind, value, trace):
    if issubclass(kind, OSError):
        return  # the exit status stays 1
    sys.__excepthook__(kind, value, trace)


sys.excepthook = _end_quietly
