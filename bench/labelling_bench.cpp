// Labels a 2048 x 2048 segmentation of random noise quantised to 4 levels (hundreds of thousands of regions and
// equivalences) and reports the time taken, then the region-count quality criterion on the same images.
// Run by hand from a scratch directory: it writes "./ImageTmp.bmp" and "toto.bmp" there.
//   labelling_bench [size]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include "image/image_couleur.h"
#include "image/image_gris.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 2048;
  std::mt19937 rng(2048);
  std::uniform_int_distribution<int> level(0, 3);
  std::uniform_int_distribution<int> grey(0, 255);
  ImageGris segmentation(size, size);
  ImageGris original(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      segmentation.SetPixel(x, y, level(rng) * 64);
      original.SetPixel(x, y, grey(rng));
    }
  }

  // The large-label trace (one number per merged label above 10000) is kept aside and only measured.
  std::ostringstream trace;
  std::streambuf* console = std::cout.rdbuf(trace.rdbuf());
  ImageCouleur labels(size, size);
  auto start = std::chrono::steady_clock::now();
  segmentation.EtiqueterRegions(labels);
  const double labelling = SecondsSince(start);
  std::cout.rdbuf(console);
  int regions = 0;
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) regions = std::max(regions, labels.GetPixel(x, y) + 1);
  }
  std::cout << "EtiqueterRegions " << size << " x " << size << ": " << regions << " regions in " << labelling
            << " s (trace of " << trace.str().size() << " characters)" << std::endl;

  std::cout.rdbuf(trace.rdbuf());
  start = std::chrono::steady_clock::now();
  const double q = original.CritereQualiteRegions(segmentation);
  std::cout.rdbuf(console);
  std::cout << "CritereQualiteRegions = " << q << " in " << SecondsSince(start) << " s" << std::endl;
  return 0;
}
