// Views of the caller's arrays as the library's working images, and working images back as arrays: the bridge
// that the core's operations use around the routines written on ImageGris.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <korvane/base/image_view.h>
#include <korvane/image/image_gris.h>

namespace korvane {

// A new working image holding a copy of `view` (refusals of the ImageGris allocation as for ImageGris(w, h)).
std::unique_ptr<ImageGris> CopyToImage(GreyView view);

// The W x H pixels of `image`, row-major.
std::vector<uint8_t> PixelsOf(const ImageGris& image);

}  // namespace korvane
