"""Stand-ins for the evaluation of a case, for the tests that need a worker to die."""

import os

from korvane.batch.evaluate import Outcome


def crash_on_crash(case, settings):
    """Ends its worker process at once for the case whose segmentation path is "crash"."""
    if case.segmentation_path == "crash":
        os._exit(70)
    return Outcome(case, value=1.0)
