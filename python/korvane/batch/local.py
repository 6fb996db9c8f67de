"""Running cases on local worker processes, each evaluating one case at a time, with recovery when a worker process
dies or overruns the per-case time limit.

Since every worker runs one case at a time (the next one waiting in its pipe), the batch knows which case each one
is on. When a worker dies (a crash inside a
native library, the out-of-memory killer), it is replaced and its case is run again alone, with no other case in
flight: a case that died only because others took the memory gets its result, and a case that kills its worker
again is recorded as failing. With a time limit (Settings.case_timeout), a worker still on its case when the limit
passes (a file whose reading blocks, a case too large) is killed and replaced, and the case becomes a failing row.
"""

import collections
import multiprocessing
import multiprocessing.connection
import os
import signal
import threading
import time
from typing import Callable, Iterable, Iterator, List, Optional

from .cases import Case
from .evaluate import (Outcome, Settings, bounded_wait, evaluate_case, evaluate_case_safely, failed_outcome,
                       timeout_message)

WORKER_DIED = "the worker process evaluating this case ended unexpectedly"
WORKER_STOPPED = "its worker process was stopped"

_READY = "ready"
_CANNOT_START = "cannot start"


def _worker_main(connection, batch_alive) -> None:
    """A worker process: takes (evaluate, case, settings) and answers with the outcome, one case at a time."""
    # Ctrl-C reaches the whole process group; the main process alone decides how the run stops.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        threading.Thread(target=_end_with_batch, args=(batch_alive,), daemon=True).start()
    except RuntimeError as error:  # a limit of processes or threads (ulimit -u): the batch goes on with fewer
        connection.send((_CANNOT_START, str(error)))
        return
    connection.send(_READY)
    while True:
        try:
            evaluate, case, settings = connection.recv()
        except (EOFError, OSError):
            return
        connection.send(evaluate_case_safely(evaluate, case, settings))


def _end_with_batch(batch_alive) -> None:
    """Ends this worker once the batch process is gone (killed) even in the middle of a case, which could go on for
    long (or forever, on a read that blocks). The batch holds the only writing end of this pipe, so reading it
    returns when the batch ends."""
    try:
        batch_alive.recv_bytes()
    except (EOFError, OSError):
        pass
    os._exit(1)


# Modules that every worker needs, imported once in the fork server instead of once in every worker (Pillow and
# the readers of its usual formats cost a worker about 0.1 s of its first case). A module missing here is imported
# by the worker as usual.
# The server also imports _process_server, which keeps its own end quiet when it cannot start a process.
WORKER_PRELOAD = ["korvane.batch._process_server", "korvane.batch.local", "korvane.batch.evaluate", "PIL.Image",
                  "PIL.BmpImagePlugin", "PIL.PngImagePlugin", "PIL.PpmImagePlugin", "PIL.JpegImagePlugin",
                  "PIL.GifImagePlugin"]


class WorkerStartError(RuntimeError):
    """No worker process can run: the run cannot go on locally."""


def _start_failure(error: BaseException) -> str:
    if isinstance(error, EOFError):
        reason = "the process server could not start one"
    else:
        reason = getattr(error, "strerror", None) or str(error)
    return f"cannot start a worker process ({reason}; a limit of processes, such as ulimit -u?)"


# Cases handed to a worker at once: the next one waits in its pipe, so that the worker never waits for the batch
# between two cases. Only the first is running; the others go back to the queue if the worker dies or is stopped.
CASES_PER_WORKER = 2


# Seconds an idle worker has to end by itself when the run is over, before it is killed.
IDLE_WORKER_END = 5.0


class _Worker:
    def __init__(self, context, batch_alive):
        """Starts the worker process; WorkerStartError when the system starts no process (a limit of processes)."""
        self.connection, theirs = context.Pipe(duplex=True)
        self.process = context.Process(target=_worker_main, args=(theirs, batch_alive), daemon=True,
                                       name="korvane-batch worker")
        try:
            self.process.start()
        except (OSError, EOFError) as error:  # the fork server could not fork: it closed the pipe (EOFError)
            self.connection.close()
            raise WorkerStartError(_start_failure(error)) from None
        finally:
            theirs.close()
        self.ready = False
        self.cases = collections.deque()  # (case, run alone), the first one running
        self.deadline: Optional[float] = None  # of the running case

    def give(self, evaluate, case: Case, settings: Settings, alone: bool) -> None:
        self.connection.send((evaluate, case, settings))
        self.cases.append((case, alone))
        if len(self.cases) == 1:
            self.start_clock(settings)

    def start_clock(self, settings: Settings) -> None:
        """The first case has started: from now on it has its time."""
        limit = settings.case_timeout
        self.deadline = time.monotonic() + limit if limit and self.cases else None

    def stop(self, wait: float = 0.0) -> None:
        """Ends the worker: kills it, or with `wait`, first gives it that long to end by itself once its pipe is
        closed (it then runs its exit handlers, which release what the libraries it imported hold, such as
        semaphores: a killed process leaves them to the resource tracker, which warns of them at the end)."""
        self.connection.close()
        if wait:
            self.process.join(wait)
        if self.process.is_alive():
            self.process.kill()
        self.process.join(10)


def run_local(cases: Iterable[Case], settings: Settings, jobs: int,
              evaluate: Callable[[Case, Settings], Outcome] = evaluate_case) -> Iterator[Outcome]:
    """Yields the outcome of every case, in the order in which they finish."""
    context = multiprocessing.get_context("forkserver")
    context.set_forkserver_preload(WORKER_PRELOAD)
    todo = collections.deque(cases)
    suspects = collections.deque()  # cases whose worker died while others were in flight
    workers: List[_Worker] = []
    batch_alive, batch_alive_writer = context.Pipe(duplex=False)
    start_failure = ""  # what the last worker that could not start said
    try:
        while todo or suspects or any(w.cases for w in workers):
            busy = [w for w in workers if w.cases]
            wanted = 1 if suspects else min(jobs, len(todo) + len(busy))
            while len(workers) < wanted:
                try:
                    workers.append(_Worker(context, batch_alive))
                except WorkerStartError:
                    if not workers:
                        raise
                    jobs = len(workers)  # the system runs no more: go on with the workers there are
                    break
            _hand_out(workers, busy, todo, suspects, evaluate, settings)
            deadlines = [w.deadline for w in workers if w.deadline is not None]
            wait_for = bounded_wait(min(deadlines) - time.monotonic()) if deadlines else None
            handles = [h for w in workers for h in (w.connection, w.process.sentinel)]
            ready = set(multiprocessing.connection.wait(handles, wait_for))
            now = time.monotonic()
            for worker in list(workers):
                if worker.connection in ready:
                    try:
                        message = worker.connection.recv()
                    except (EOFError, OSError):
                        message = None
                    if message == _READY:
                        worker.ready = True
                        continue
                    if isinstance(message, tuple) and message[0] == _CANNOT_START:
                        start_failure = message[1]
                    if isinstance(message, Outcome):
                        worker.cases.popleft()
                        worker.start_clock(settings)
                        yield message
                        continue
                elif worker.process.sentinel not in ready:
                    if worker.deadline is not None and now >= worker.deadline:
                        workers.remove(worker)
                        worker.stop()
                        case, _ = worker.cases.popleft()
                        todo.extendleft(reversed([waiting for waiting, _ in worker.cases]))
                        yield failed_outcome(case, "CaseTimeout",
                                             timeout_message(settings.case_timeout, WORKER_STOPPED))
                    continue
                # The worker ended (or its pipe broke): replace it; settle its cases.
                workers.remove(worker)
                worker.stop()
                if not worker.ready:
                    if not workers:
                        raise WorkerStartError(_start_failure(RuntimeError(start_failure)) if start_failure else
                                               f"a worker process could not start (exit status "
                                               f"{worker.process.exitcode})")
                    jobs = len(workers)
                    continue
                if not worker.cases:
                    continue
                (case, alone), waiting = worker.cases[0], [c for c, _ in list(worker.cases)[1:]]
                todo.extendleft(reversed(waiting))  # never started
                if alone:
                    yield failed_outcome(case, "WorkerDied", WORKER_DIED)
                else:
                    suspects.append(case)
    finally:
        for worker in workers:  # the idle ones let go at once, so that they end together
            (worker.connection.close if not worker.cases else worker.process.kill)()
        for worker in workers:
            worker.stop(wait=0.0 if worker.cases else IDLE_WORKER_END)
        batch_alive_writer.close()
        batch_alive.close()


def _hand_out(workers, busy, todo, suspects, evaluate, settings) -> None:
    """Gives cases to the workers: a suspect alone once nothing else is in flight, else the next cases, up to
    CASES_PER_WORKER each, one more to each worker in turn."""
    if any(alone for w in busy for _, alone in w.cases):
        return
    ready = [w for w in workers if w.ready]
    if suspects:
        if not busy and ready:
            _give(ready[0], evaluate, suspects, settings, alone=True)
        return
    for depth in range(1, CASES_PER_WORKER + 1):
        for worker in ready:
            if not todo:
                return
            if len(worker.cases) < depth:
                _give(worker, evaluate, todo, settings, alone=False)


def _give(worker, evaluate, queue, settings, alone) -> None:
    case = queue.popleft()
    try:
        worker.give(evaluate, case, settings, alone)
    except (OSError, EOFError):  # the worker has just ended: the loop replaces it; the case waits for another
        queue.appendleft(case)
