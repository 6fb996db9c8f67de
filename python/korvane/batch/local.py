"""Running cases on local worker processes, with recovery when a worker process dies.

When a worker dies (a crash inside a native library, the out-of-memory killer), every case that was in flight
is run again, this time alone, so that the case that kills its worker is found and recorded as failing while
the others get their results.
"""

import collections
import multiprocessing
import os
import signal
import threading
from concurrent.futures import FIRST_COMPLETED, ProcessPoolExecutor, wait
from concurrent.futures.process import BrokenProcessPool
from typing import Callable, Iterable, Iterator

from .cases import Case
from .evaluate import Outcome, Settings, evaluate_case, failed_outcome

# Cases in flight per worker: enough to keep every worker busy, few enough to stop promptly.
IN_FLIGHT_PER_JOB = 2

WORKER_DIED = "the worker process evaluating this case ended unexpectedly"


def _prepare_worker(batch_alive) -> None:
    # Ctrl-C reaches the whole process group; the main process alone decides how the run stops.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    threading.Thread(target=_end_with_batch, args=(batch_alive,), daemon=True).start()


def _end_with_batch(batch_alive) -> None:
    """Ends this worker once the batch process is gone (killed): nothing else would, since a worker holds both
    ends of its own task queue and the fork server lives as long as its children. The batch holds the only
    writing end of this pipe, so reading it returns when the batch ends."""
    try:
        batch_alive.recv_bytes()
    except (EOFError, OSError):
        pass
    os._exit(1)


# Modules that every worker needs, imported once in the fork server instead of once in every worker (Pillow and
# the readers of its usual formats cost a worker about 0.1 s of its first case). A module missing here is imported
# by the worker as usual.
WORKER_PRELOAD = ["korvane.batch.evaluate", "PIL.Image", "PIL.BmpImagePlugin", "PIL.PngImagePlugin",
                  "PIL.PpmImagePlugin", "PIL.JpegImagePlugin", "PIL.GifImagePlugin"]


def _new_pool(jobs: int, batch_alive) -> ProcessPoolExecutor:
    context = multiprocessing.get_context("forkserver")
    context.set_forkserver_preload(WORKER_PRELOAD)
    return ProcessPoolExecutor(max_workers=jobs, mp_context=context, initializer=_prepare_worker,
                               initargs=(batch_alive,))


def run_local(cases: Iterable[Case], settings: Settings, jobs: int,
              evaluate: Callable[[Case, Settings], Outcome] = evaluate_case) -> Iterator[Outcome]:
    """Yields the outcome of every case, in the order in which they finish."""
    todo = collections.deque(cases)
    suspects = collections.deque()  # cases that were in flight when a worker died
    in_flight = {}  # future -> (case, run alone)
    pool = None
    batch_alive, batch_alive_writer = multiprocessing.Pipe(duplex=False)
    try:
        while todo or suspects or in_flight:
            if pool is None:
                pool = _new_pool(jobs, batch_alive)
            _submit(pool, evaluate, settings, todo, suspects, in_flight, jobs * IN_FLIGHT_PER_JOB)
            finished, _ = wait(list(in_flight), return_when=FIRST_COMPLETED)
            if any(_died(future) for future in finished):
                # The pool is unusable: settle every case in flight, then start a new pool.
                finished, _ = wait(list(in_flight))
                pool.shutdown(wait=True, cancel_futures=True)
                pool = None
            for future in finished:
                case, alone = in_flight.pop(future)
                if not _died(future):
                    yield future.result()
                elif alone:
                    yield failed_outcome(case, "WorkerDied", WORKER_DIED)
                else:
                    suspects.append(case)
    finally:
        if pool is not None:
            pool.shutdown(wait=False, cancel_futures=True)
        batch_alive_writer.close()
        batch_alive.close()


def _died(future) -> bool:
    return isinstance(future.exception(), BrokenProcessPool)


def _submit(pool, evaluate, settings, todo, suspects, in_flight, limit) -> None:
    if any(alone for _, alone in in_flight.values()):
        return
    if suspects:
        if not in_flight:
            case = suspects.popleft()
            in_flight[pool.submit(evaluate, case, settings)] = (case, True)
        return
    while todo and len(in_flight) < limit:
        case = todo.popleft()
        in_flight[pool.submit(evaluate, case, settings)] = (case, False)
