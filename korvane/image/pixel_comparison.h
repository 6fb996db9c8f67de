// Whether two grey images hold the same pixels.
#pragma once

class ImageGris;

namespace korvane {

// True when `a` and `b` have the same width and height and every pixel (as GetPixel reads it) is equal.
bool SamePixels(const ImageGris& a, const ImageGris& b);

}  // namespace korvane
