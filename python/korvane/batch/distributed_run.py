"""Running cases on a Dask distributed cluster.

Each case is one task; the workers read the files themselves, so the paths must be valid on every worker (a
shared file system) and the workers must import this package. When a worker dies, the scheduler runs its cases
again elsewhere; a case that kills several workers comes back as a failure, which becomes a failing row. The
results file is written here, in the submitting process, so every case appears in it once.
"""

import functools
import sys
import uuid
from typing import Callable, Iterable, Iterator

from .cases import Case
from .evaluate import Outcome, Settings, evaluate_case, evaluate_within_limit, failed_outcome

# Address schemes that a client reaches without settings of its own; tls:// needs certificates, ucx:// and ws://
# extra packages, inproc:// a scheduler in this process.
SCHEMES = ("tcp",)


class ClusterError(RuntimeError):
    """The scheduler cannot be reached."""


def check_address(address: str) -> None:
    """Refuses an address of another kind than tcp://HOST:PORT (or HOST:PORT) with one clear line."""
    scheme, separator, rest = address.partition("://")
    if not separator:
        scheme, rest = "tcp", address
    if scheme not in SCHEMES:
        raise ClusterError(f"--scheduler {address}: only tcp://HOST:PORT addresses are taken ({scheme}:// would need "
                           "settings that korvane-batch does not give)")
    if not rest or rest.startswith(":"):
        raise ClusterError(f"--scheduler {address}: no host in the address; give tcp://HOST:PORT")


def _quiet_client_del(unraisable) -> None:
    """Leaves out the error that a Client whose construction failed raises when it is collected (it tries to close
    a connection that never was); any other unraisable error is shown as usual."""
    if getattr(unraisable.object, "__qualname__", "") == "Client.__del__":
        return
    sys.__unraisablehook__(unraisable)


def run_distributed(cases: Iterable[Case], settings: Settings, address: str, connect_seconds: float = 30.0,
                    evaluate: Callable[[Case, Settings], Outcome] = evaluate_case) -> Iterator[Outcome]:
    """Yields the outcome of every case, in the order in which they finish on the cluster.

    Raises ClusterError, before yielding anything, when the scheduler does not answer within connect_seconds.
    """
    check_address(address)
    from distributed import Client, as_completed

    cases = list(cases)
    try:
        client = Client(address, timeout=connect_seconds, set_as_default=False)
    except Exception as error:  # distributed reports a refusal with many types (OSError, TypeError, KeyError...)
        sys.unraisablehook = _quiet_client_del
        raise ClusterError(f"cannot reach the scheduler {address}: {error}") from None
    try:
        run = uuid.uuid4().hex
        keys = [f"korvane-batch-{run}-{number}" for number in range(len(cases))]
        if settings.case_timeout:
            evaluate = functools.partial(evaluate_within_limit, evaluate=evaluate)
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
