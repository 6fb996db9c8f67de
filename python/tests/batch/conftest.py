"""Makes the batch fixtures of batch_support available to every batch test."""

from batch_support import run_batch  # noqa: F401  (a fixture)
