// The contrast criterion of an 8-bit segmentation computed in a few passes over the image, nearly whatever the
// window size. Internal to the library: the public operations (CritereKorvane and its siblings) call it after
// their own argument checks.
#pragma once

#include <cstddef>

class ImageGris;

namespace korvane {

// Grey levels of the original image, addressed row by row: row y (0 = top) starts at base + y * stride.
struct GreyRows {
  const unsigned char* base;
  size_t stride;
};

// The whole criterion on the segmentation S (W x H, W, H >= 1) and the grey levels of the W x H top-left part
// of the original image, for a window size w >= 1 (the caller has checked the sizes). When labelMapPath is not
// null, writes there the padded label map as a 24-bit BMP ((W + w - 1) x (H + w - 1), labels in the blue
// byte, padding at label 0, row padding bytes '0'), the same bytes as ImageCouleur::WriteBmp of that map; a file
// that cannot be created ends the process with the message of that writer. Returns the criterion's value.
double KorvaneFast(const ImageGris& segmentation, GreyRows grey, int w, const char* labelMapPath, int threads);

}  // namespace korvane
