// Labels a 2048 x 2048 segmentation of random noise quantised to 4 levels (about a million regions and
// equivalences): in memory (korvane::LabelRegions), then through EtiqueterRegions with its two files and its
// trace, then the region-count quality criterion on the same images. Prints the median of `runs` runs of each.
// Run by hand from a scratch directory: it writes "./ImageTmp.bmp" and "toto.bmp" there. With a third
// argument, the segmentation's grey levels are also written to that file, row after row, one byte per pixel
// (bench/peers.py labels the same array with skimage).
//   labelling_bench [size] [runs] [raw output]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <korvane/criteria/regions/region_labels.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

struct Times {
  double wall;
  double cpu;
};

// Median wall and processor times of `runs` calls of f.
template <typename F>
Times Median(int runs, F f) {
  std::vector<double> wall, cpu;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    f();
    cpu.push_back(static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void Print(const std::string& what, const Times& t) {
  std::cout << what << ": median " << t.wall << " s (cpu " << t.cpu << " s)" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 2048;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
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
  if (argc > 3) {
    std::ofstream raw(argv[3], std::ios::binary);
    for (int y = 0; y < size; ++y) raw.write(reinterpret_cast<const char*>(segmentation.Ligne(y)), size);
  }

  int regions = 0;
  Print("labelling in memory " + std::to_string(size) + " x " + std::to_string(size),
        Median(runs, [&] { regions = korvane::LabelRegions(segmentation).regions; }));
  std::cout << "regions: " << regions << std::endl;

  // The large-label trace (one number per merged label above 10000) is kept aside.
  std::ostringstream trace;
  std::streambuf* console = std::cout.rdbuf(trace.rdbuf());
  ImageCouleur labels(size, size);
  const Times files = Median(runs, [&] {
    trace.str("");
    segmentation.EtiqueterRegions(labels);
  });
  double q = 0.0;
  const Times criterion = Median(runs, [&] { q = original.CritereQualiteRegions(segmentation); });
  std::cout.rdbuf(console);
  Print("EtiqueterRegions (two files, trace of " + std::to_string(trace.str().size()) + " characters)", files);
  Print("CritereQualiteRegions", criterion);
  std::cout.precision(20);
  std::cout << "CritereQualiteRegions = " << q << std::endl;
  return 0;
}
