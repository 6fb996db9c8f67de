"""Batch evaluation of whole datasets with the contrast criterion: the korvane-batch command.

cases: where the cases come from; imagefiles: reading the files; evaluate: one case in a worker; local and
distributed_run: where the cases run; results: the files that record them; progress, maps, report: what the
user sees; cli: the command.
"""

from .cli import main

__all__ = ["main"]
