"""Stand-ins for the evaluation of a case, for the tests that need a worker to die."""

import os

from korvane.batch.evaluate import Outcome


def crash_on_crash(case, settings):
    """Ends its worker process at once for the case whose segmentation path is "crash"."""
    if case.segmentation_path == "crash":
        os._exit(70)
    return Outcome(case, value=1.0)


def hold_on_held(case, settings):
    """Never ends for a case whose segmentation file name contains "held" (a read that blocks, a case too long);
    evaluates every other case as the batch does."""
    import time

    from korvane.batch.evaluate import evaluate_case

    if "held" in os.path.basename(case.segmentation_path):
        while True:
            time.sleep(3600)
    return evaluate_case(case, settings)


def main(evaluate_name, argv):
    """The korvane-batch command whose local workers evaluate with the stand-in of that name."""
    import functools
    import sys

    from korvane.batch import cli, local

    local.run_local = functools.partial(local.run_local, evaluate=globals()[evaluate_name])
    sys.exit(cli.main(argv))


def hold_or_value(case, settings):
    """Never ends for a segmentation whose name contains "held"; every other case is evaluated at once (value 1)."""
    import time

    if "held" in case.segmentation:
        while True:
            time.sleep(3600)
    return Outcome(case, value=1.0)
