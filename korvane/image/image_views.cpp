/*
 * Copies grey pixels between the caller's views and ImageGris working images one row at a time
 * through Row and Ligne, and PixelsOf packs an image's rows end to end.
 */
#include <cstring>

#include <korvane/image/image_views.h>

namespace korvane {

std::unique_ptr<ImageGris> CopyToImage(GreyView view) {
  auto image = std::make_unique<ImageGris>(view.width, view.height);
  for (int y = 0; y < view.height; ++y) {
    if (view.width > 0) std::memcpy(image->Ligne(y), view.Row(y), static_cast<size_t>(view.width));
  }
  return image;
}

std::vector<uint8_t> PixelsOf(const ImageGris& image) {
  const int W = image.GetLargeur();
  const int H = image.GetHauteur();
  // Negative sizes count as 0 and give an empty vector; for W = 3, H = 2 it holds 6 bytes, row y
  // starting at byte 3y.
  std::vector<uint8_t> pixels(static_cast<size_t>(W > 0 ? W : 0) * static_cast<size_t>(H > 0 ? H : 0));
  for (int y = 0; y < H; ++y) {
    if (W > 0)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(W), image.Ligne(y),
                  static_cast<size_t>(W));
  }
  return pixels;
}

}  // namespace korvane
