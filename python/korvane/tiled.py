"""korvane.tiled, kept for callers that import it by this name: the tiled evaluation lives in korvane._tiled and is
re-exported from korvane."""

from ._tiled import ArrayLike, Scheduler, contrast_tiled

__all__ = ["ArrayLike", "Scheduler", "contrast_tiled"]
