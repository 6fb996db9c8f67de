"""What a result was computed from: the package version and a SHA-256 digest of each input file."""

import hashlib

PROVENANCE_FIELDS = ("version", "original_sha256", "segmentation_sha256")
TRUTH_PROVENANCE_FIELDS = ("truth_sha256",)


def file_sha256(path: str) -> str:
    """The SHA-256 digest of a file's bytes, in hexadecimal; raises OSError when it cannot be read and
    ImageFileError when it is not a regular file."""
    from .imagefiles import open_regular

    digest = hashlib.sha256()
    # Only a regular file: a named pipe or a device could make the reading wait forever.
    with open_regular(path) as handle:
        for block in iter(lambda: handle.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def package_version() -> str:
    import korvane

    return korvane.__version__
