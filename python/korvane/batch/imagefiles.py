"""Reading originals and segmentations through Pillow and tifffile, with the rules that turn them into arrays.

Originals become 2-D uint8 grey levels. A grey original stored with more bits is taken when every value fits
in 0..255 (nothing is rescaled); a 16-bit file with larger values is refused as 16-bit. In a palette original the
indices are the grey levels and the palette is ignored, as the korvane tool reads an 8-bit BMP. A colour original
whose channels are all equal is that grey image; any other colour original is converted with Pillow's ITU-R 601-2
luma rule (L = R * 299/1000 + G * 587/1000 + B * 114/1000), or refused when the caller asks for it. Alpha is
ignored.

Segmentations become 2-D integer label arrays: grey levels (8, 16 or 32 bits) are labels as they stand; in a
colour or palette image each distinct colour is one label, the integer that packs its channels (8-bit RGB:
R * 65536 + G * 256 + B; with alpha: R * 2^24 + G * 2^16 + B * 2^8 + A; 16-bit channels: 16 bits each). JPEG
segmentations are refused: lossy compression leaves values that are not labels.
"""

import os
import stat

import numpy as np

TIFF_SUFFIXES = (".tif", ".tiff")
JPEG_SUFFIXES = (".jpg", ".jpeg")
COLOUR_RULES = ("grey", "refuse")


class ImageFileError(ValueError):
    """A file that cannot be read or whose content cannot be used."""


def read_original(path: str, colour: str = "grey") -> np.ndarray:
    """Returns the original as a 2-D uint8 array; raises ImageFileError or OSError with the reason."""
    pixels = _read(path, palette_indices=True)
    if pixels.ndim == 3:
        pixels = _colour_to_grey(path, pixels, colour)
    _require_2d(path, pixels)
    if pixels.dtype == np.uint8:
        return pixels
    if pixels.dtype == np.bool_:
        return pixels.astype(np.uint8) * 255
    if not np.issubdtype(pixels.dtype, np.integer):
        raise ImageFileError(f"{path}: {pixels.dtype} pixels: an original holds integer grey levels")
    if pixels.size and (pixels.min() < 0 or pixels.max() > 255):
        raise ImageFileError(f"{path}: {pixels.dtype.itemsize * 8}-bit grey levels above 255: the criterion "
                             "takes 8-bit grey levels and the batch does not rescale")
    return pixels.astype(np.uint8)


def read_labels(path: str) -> np.ndarray:
    """Returns the segmentation as a 2-D integer label array; raises ImageFileError or OSError."""
    if path.lower().endswith(JPEG_SUFFIXES):
        raise ImageFileError(f"{path}: a JPEG segmentation is refused: lossy compression changes the labels; "
                             "store it as PNG, TIFF, BMP or PGM")
    pixels = _read(path)
    if pixels.ndim == 3:
        pixels = _colours_to_labels(pixels)
    _require_2d(path, pixels)
    if pixels.dtype == np.bool_:
        return pixels.astype(np.uint8)
    if not np.issubdtype(pixels.dtype, np.integer):
        raise ImageFileError(f"{path}: {pixels.dtype} pixels: labels must be integers")
    return pixels


def _read(path: str, palette_indices: bool = False) -> np.ndarray:
    """The file's pixels: (H, W) for one channel, (H, W, C) for colour; a palette image gives its indices when
    palette_indices is set, its colours otherwise."""
    if not path:
        raise ImageFileError("no file given")
    with open_regular(path) as handle:
        if path.lower().endswith(TIFF_SUFFIXES):
            return _read_tiff(path, handle)
        return _read_pillow(path, handle, palette_indices)


def open_regular(path: str):
    """Opens a regular file for reading as a binary file object; refuses anything else (a named pipe, a device, a
    folder), whose opening or reading may wait forever or never end. The type is that of the opened file itself
    (opened without waiting), so a file swapped after a check cannot slip through."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0))
    try:
        mode = os.fstat(fd).st_mode
        if not stat.S_ISREG(mode):
            kind = ("a named pipe" if stat.S_ISFIFO(mode) else "a folder" if stat.S_ISDIR(mode)
                    else "a device" if stat.S_ISCHR(mode) or stat.S_ISBLK(mode)
                    else "a socket" if stat.S_ISSOCK(mode) else "not a regular file")
            raise ImageFileError(f"{path}: {kind}, refused: an image must be a regular file")
        os.set_blocking(fd, True)
        handle = os.fdopen(fd, "rb")
    except BaseException:
        os.close(fd)
        raise
    handle.raw.name = path  # the readers name the file by it (tifffile needs a text name)
    return handle


def _read_tiff(path: str, handle) -> np.ndarray:
    import tifffile

    try:
        with tifffile.TiffFile(handle) as tiff:
            if not tiff.series or not tiff.pages:
                raise ImageFileError(f"{path}: not a readable TIFF file (no image in it)")
            if len(tiff.series) > 1 or len(tiff.pages) > 1:
                raise ImageFileError(f"{path}: holds several images; give one image per file")
            pixels = tiff.series[0].asarray()
    except ImageFileError:
        raise
    except OSError:
        raise
    except Exception as error:  # tifffile reports a malformed file with several exception types
        raise ImageFileError(f"{path}: not a readable TIFF file ({error})") from None
    if pixels.ndim == 3 and pixels.shape[0] in (3, 4) and pixels.shape[2] not in (3, 4):
        pixels = np.moveaxis(pixels, 0, -1)  # planar colour samples
    return pixels


def _read_pillow(path: str, handle, palette_indices: bool = False) -> np.ndarray:
    from PIL import Image, UnidentifiedImageError

    try:
        with Image.open(handle) as image:
            if getattr(image, "n_frames", 1) > 1:
                raise ImageFileError(f"{path}: holds several images; give one image per file")
            image.load()
            return _pillow_pixels(image, palette_indices)
    except UnidentifiedImageError:
        raise ImageFileError(f"{path}: not an image file that Pillow reads") from None
    except SyntaxError as error:
        raise ImageFileError(f"{path}: not an image file that Pillow reads ({error})") from None
    except OSError as error:
        if error.errno is not None:
            raise  # the file system's own error (missing file, no permission)
        raise ImageFileError(f"{path}: {error}") from None
    except (ValueError, EOFError) as error:
        if isinstance(error, ImageFileError):
            raise
        raise ImageFileError(f"{path}: damaged image file ({error})") from None


def _pillow_pixels(image, palette_indices: bool = False) -> np.ndarray:
    mode = image.mode
    if mode in ("P", "PA") and palette_indices:
        return np.asarray(image)[..., 0] if mode == "PA" else np.asarray(image)
    if mode == "I":
        # Pillow opens 16-bit grey PNG and PGM files as 32-bit integers: give them back their 16 bits.
        pixels = np.asarray(image)
        if pixels.size and pixels.min() >= 0 and pixels.max() <= 0xFFFF:
            return pixels.astype(np.uint16)
        return pixels
    if mode in ("P", "PA"):
        image = image.convert("RGBA" if "transparency" in image.info or mode == "PA" else "RGB")
    elif mode in ("CMYK", "YCbCr", "LAB", "HSV"):
        image = image.convert("RGB")
    elif mode == "1":
        image = image.convert("L")
    elif mode.startswith("I;16"):
        return np.asarray(image).astype(np.uint16)
    return np.asarray(image)


def _colour_to_grey(path: str, pixels: np.ndarray, colour: str) -> np.ndarray:
    channels = pixels.shape[2]
    colour_part = pixels[:, :, :3] if channels >= 3 else pixels[:, :, :1]
    first = colour_part[:, :, 0]
    if all(np.array_equal(first, colour_part[:, :, c]) for c in range(1, colour_part.shape[2])):
        return np.ascontiguousarray(first)
    if colour == "refuse":
        raise ImageFileError(f"{path}: colour original refused (--colour-originals refuse)")
    if pixels.dtype != np.uint8:
        raise ImageFileError(f"{path}: {pixels.dtype} colour original: only 8-bit colour converts to grey")
    from PIL import Image

    return np.asarray(Image.fromarray(np.ascontiguousarray(colour_part), "RGB").convert("L"))


def packed_colours(pixels: np.ndarray) -> np.ndarray:
    """The label of each colour of an (H, W, C) uint8 or uint16 image of at most 4 channels: its channels packed
    into one integer, first channel highest (8-bit RGB: R * 65536 + G * 256 + B). int64 when it fits, else
    uint64 (four 16-bit channels)."""
    height, width, channels = pixels.shape
    bits = pixels.dtype.itemsize * 8
    packed = np.zeros((height, width), dtype=np.uint64)
    for c in range(channels):
        packed = (packed << np.uint64(bits)) | pixels[:, :, c].astype(np.uint64)
    return packed.astype(np.int64) if bits * channels < 64 else packed


def _colours_to_labels(pixels: np.ndarray) -> np.ndarray:
    """Each distinct colour (alpha included) becomes one label: its packed value (packed_colours), or for other
    sample types its rank in increasing colour order."""
    height, width, channels = pixels.shape
    if pixels.dtype in (np.uint8, np.uint16) and channels <= 4:
        return packed_colours(pixels)
    flat = np.ascontiguousarray(pixels).reshape(height * width, channels)
    _, inverse = np.unique(flat, axis=0, return_inverse=True)
    return inverse.reshape(height, width).astype(np.int32)


def _require_2d(path: str, pixels: np.ndarray) -> None:
    if pixels.ndim != 2:
        raise ImageFileError(f"{path}: pixels of shape {pixels.shape}: expected one grey or colour image")
    if pixels.size == 0:
        raise ImageFileError(f"{path}: empty image")
