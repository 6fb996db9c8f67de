"""What a result was computed from: the package version and a SHA-256 digest of each input file."""

import hashlib

PROVENANCE_FIELDS = ("version", "original_sha256", "segmentation_sha256")
TRUTH_PROVENANCE_FIELDS = ("truth_sha256",)


def file_sha256(path: str) -> str:
    """The SHA-256 digest of a file's bytes, in hexadecimal; raises OSError when it cannot be read."""
    digest = hashlib.sha256()
    with open(path, "rb") as handle:
        for block in iter(lambda: handle.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def package_version() -> str:
    import korvane

    return korvane.__version__
