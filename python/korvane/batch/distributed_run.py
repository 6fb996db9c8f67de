"""Running cases on a Dask distributed cluster.

Each case is one task; the workers read the files themselves, so the paths must be valid on every worker (a
shared file system) and the workers must import this package. When a worker dies, the scheduler runs its cases
again elsewhere; a case that kills several workers comes back as a failure, which becomes a failing row. The
results file is written here, in the submitting process, so every case appears in it once.
"""

import uuid
from typing import Callable, Iterable, Iterator

from .cases import Case
from .evaluate import Outcome, Settings, evaluate_case, failed_outcome



class ClusterError(RuntimeError):
    """The scheduler cannot be reached."""


def run_distributed(cases: Iterable[Case], settings: Settings, address: str, connect_seconds: float = 30.0,
                    evaluate: Callable[[Case, Settings], Outcome] = evaluate_case) -> Iterator[Outcome]:
    """Yields the outcome of every case, in the order in which they finish on the cluster.

    Raises ClusterError, before yielding anything, when the scheduler does not answer within connect_seconds.
    """
    from distributed import Client, as_completed

    cases = list(cases)
    try:
        client = Client(address, timeout=connect_seconds, set_as_default=False)
    except (OSError, TimeoutError, ValueError) as error:
        raise ClusterError(f"cannot reach the scheduler {address}: {error}") from None
    try:
        run = uuid.uuid4().hex
        keys = [f"korvane-batch-{run}-{number}" for number in range(len(cases))]
        futures = client.map(evaluate, cases, [settings] * len(cases), key=keys, pure=False)
        case_of = {future.key: case for future, case in zip(futures, cases)}
        for future in as_completed(futures, loop=client.loop):
            case = case_of[future.key]
            try:
                outcome = future.result()
            except Exception as error:  # the cluster gave up on the case (KilledWorker, lost data)
                outcome = failed_outcome(case, type(error).__name__, str(error))
            future.release()
            yield outcome
    finally:
        client.close()
