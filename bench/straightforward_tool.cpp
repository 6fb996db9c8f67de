// The tool as it was before the fast evaluation: same arguments and output, but the criterion computed by the
// straightforward reference of the tests (one window scan per pixel, region after region). The benchmark times
// it to give the speed-up of the fast evaluation; it never pauses.
//
// Usage: straightforward_tool <original.bmp> <segmentation.bmp> <window size>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "support/straightforward_korvane.h"
#include <korvane/image/image_gris.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: straightforward_tool <original.bmp> <segmentation.bmp> <window size>\n";
    return 2;
  }
  const ImageGris original(argv[1]);
  const ImageGris segmented(argv[2]);
  const int w = std::atoi(argv[3]);
  const int width = segmented.GetLargeur();
  const int height = segmented.GetHauteur();
  if (width > original.GetLargeur() || height > original.GetHauteur()) return 1;
  std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      grey[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(original.GetPixel(x, y));
  const double value = korvane_test::StraightforwardKorvane(segmented, grey, w, "toto.bmp");
  std::cout << "Korvane = " << value << std::endl;
  return 0;
}
