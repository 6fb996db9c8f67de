// The criterion through EvaluateContrast on integer label maps in memory: a segmentation of K levels against a
// map of about 100,000 compact regions (Voronoi cells of a jittered grid) over the same grey image, side by side
// in one run, and the value of the many-region map on its top-left corner against the straightforward
// reference of the tests.
//
// Usage: regions_bench <original.bmp> <segmentation.bmp> <w> [runs] [regions] [check side]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "support/straightforward_korvane.h"
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/image/image_gris.h>

namespace {

double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Voronoi cells of one seed per cell of a jittered grid with about `regions` cells, row by row.
std::vector<int64_t> Cells(int W, int H, int regions) {
  const double spacing = std::sqrt(static_cast<double>(W) * H / regions);
  const int gx = static_cast<int>(std::ceil(W / spacing)), gy = static_cast<int>(std::ceil(H / spacing));
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> jitter(0.1, 0.9);
  std::vector<double> sx(static_cast<size_t>(gx) * gy), sy(sx.size());
  for (int j = 0; j < gy; ++j)
    for (int i = 0; i < gx; ++i) {
      sx[static_cast<size_t>(j) * gx + i] = (i + jitter(random)) * spacing;
      sy[static_cast<size_t>(j) * gx + i] = (j + jitter(random)) * spacing;
    }
  std::vector<int64_t> labels(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int cx = static_cast<int>(x / spacing), cy = static_cast<int>(y / spacing);
      double best = 1e300;
      int64_t label = 0;
      for (int j = std::max(0, cy - 1); j <= std::min(gy - 1, cy + 1); ++j)
        for (int i = std::max(0, cx - 1); i <= std::min(gx - 1, cx + 1); ++i) {
          const size_t s = static_cast<size_t>(j) * gx + i;
          const double d = (sx[s] - x) * (sx[s] - x) + (sy[s] - y) * (sy[s] - y);
          if (d < best) best = d, label = static_cast<int64_t>(s) * 7919;  // spread-out label values
        }
      labels[static_cast<size_t>(y) * W + x] = label;
    }
  return labels;
}

struct Timing {
  std::vector<double> wall, cpu;
  double value = 0;
  size_t regions = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: regions_bench <original.bmp> <segmentation.bmp> <w> [runs] [regions] [check side]\n");
    return 2;
  }
  const ImageGris original(argv[1]);
  const ImageGris segmentation(argv[2]);
  const int w = std::atoi(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
  const int regions = argc > 5 ? std::atoi(argv[5]) : 100000;
  const int side = argc > 6 ? std::atoi(argv[6]) : 384;
  const int W = segmentation.GetLargeur(), H = segmentation.GetHauteur();
  std::vector<uint8_t> grey(static_cast<size_t>(W) * H);
  std::vector<int64_t> levels(grey.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      grey[static_cast<size_t>(y) * W + x] = original.Ligne(y)[x];
      levels[static_cast<size_t>(y) * W + x] = segmentation.Ligne(y)[x];
    }
  const std::vector<int64_t> cells = Cells(W, H, regions);
  korvane::ContrastOptions options;
  options.regions = true;  // the region count comes from the table
  Timing timings[2];
  const std::vector<int64_t>* maps[2] = {&levels, &cells};
  for (int run = 0; run < runs; ++run) {
    for (int m = 0; m < 2; ++m) {  // alternated, so that both see the same machine load
      const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
      const korvane::ContrastReport report =
          korvane::EvaluateContrast(grey.data(), W, maps[m]->data(), W, W, H, w, options);
      timings[m].wall.push_back(Seconds(CLOCK_MONOTONIC) - wall);
      timings[m].cpu.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
      timings[m].value = report.value;
      timings[m].regions = report.regions.size();
    }
  }
  for (int m = 0; m < 2; ++m) {
    std::printf("%s: %zu regions, %d x %d, w = %d: median %.3f s wall, %.3f s processor; value %.20g\n",
                m == 0 ? "levels " : "cells  ", timings[m].regions, W, H, w, Median(timings[m].wall),
                Median(timings[m].cpu), timings[m].value);
  }
  std::printf("cells / levels: %.2f x wall, %.2f x processor\n", Median(timings[1].wall) / Median(timings[0].wall),
              Median(timings[1].cpu) / Median(timings[0].cpu));
  // The top-left corner of the many-region map against the straightforward reference.
  const int cw = std::min(side, W), ch = std::min(side, H);
  std::vector<int64_t> cornerLabels;
  std::vector<unsigned char> cornerGrey;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      cornerLabels.push_back(cells[static_cast<size_t>(y) * W + x]);
      cornerGrey.push_back(grey[static_cast<size_t>(y) * W + x]);
    }
  const korvane::ContrastReport fast =
      korvane::EvaluateContrast(cornerGrey.data(), cw, cornerLabels.data(), cw, cw, ch, w, options);
  const korvane_test::StraightforwardReport slow =
      korvane_test::StraightforwardContrast(cornerLabels, cornerGrey, cw, ch, w);
  std::printf("corner %d x %d, %zu regions: fast %.20g, straightforward %.20g: %s\n", cw, ch, fast.regions.size(),
              fast.value, slow.value,
              std::memcmp(&fast.value, &slow.value, sizeof(double)) == 0 ? "equal" : "DIFFERENT");
  return 0;
}
