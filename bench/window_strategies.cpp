// Processor time of the window analysis alone, line by line, region by region and offset by offset, on one pair
// of images.
//
// Usage: window_strategies <original.bmp> <segmentation.bmp> <w> [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <korvane/criteria/contrast/label_ranking.h>
#include <korvane/criteria/contrast/region_windows.h>
#include <korvane/criteria/contrast/window_contrasts.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/level_counts.h>

namespace {

// Processor time used by all threads of the process, in seconds (nanoseconds scaled by 1e-9). The
// runs below ask for one thread, so each difference is that thread's work.
double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: window_strategies <original.bmp> <segmentation.bmp> <w> [runs]\n");
    return 2;
  }
  const ImageGris original(argv[1]);
  const ImageGris segmentation(argv[2]);
  const int w = std::atoi(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  const int W = segmentation.GetLargeur(), H = segmentation.GetHauteur();
  // Pixel count of each segmentation level, which is the input of the ranking below.
  int64_t counts[256] = {};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ++counts[segmentation.Ligne(y)[x]];
  int table[256];
  // table turns a segmentation level into the label stored below. K is the label count passed to
  // every later call.
  const int K = korvane::ClasserParFrequence(counts, table);
  std::vector<uint8_t> labels(static_cast<size_t>(W) * H), grey(labels.size());
  // Column-major maps indexed x * H + y, the layout the window analysis reads. x is the outer
  // loop, so each column is written as one contiguous run.
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y) {
      labels[static_cast<size_t>(x) * H + y] = static_cast<uint8_t>(table[segmentation.Ligne(y)[x]]);
      grey[static_cast<size_t>(x) * H + y] = original.Ligne(y)[x];
    }
  const auto boxes = korvane::RegionBoxes(labels.data(), W, H, K);
  // Prints 1 when RegionWindowsPay holds for these boxes and this w, otherwise 0.
  std::printf("K = %d, w = %d, regions pay: %d\n", K, w,
              korvane::RegionWindowsPay(boxes, labels.data(), W, H, w) ? 1 : 0);
  for (auto strategy :
       {korvane::WindowStrategy::kLines, korvane::WindowStrategy::kRegions, korvane::WindowStrategy::kOffsets}) {
    std::vector<double> times;
    // Each run recomputes the whole contrast set with one thread and is timed on its own.
    for (int i = 0; i < runs; ++i) {
      const double start = ProcessSeconds();
      const auto out = korvane::ComputeWindowContrasts(labels.data(), grey.data(), W, H, w, 1, K, strategy);
      times.push_back(ProcessSeconds() - start);
    }
    // Sorted so that the median is times[size / 2]. With 3 runs that is the second smallest; with
    // 4 runs it is the upper of the two middle ones.
    std::sort(times.begin(), times.end());
    // Names are padded to seven characters so the printed lines align.
    const char* name = strategy == korvane::WindowStrategy::kLines     ? "lines  "
                       : strategy == korvane::WindowStrategy::kRegions ? "regions"
                                                                       : "offsets";
    std::printf("%s: median %.3f s processor time (one thread)\n", name, times[times.size() / 2]);
  }
  return 0;
}
