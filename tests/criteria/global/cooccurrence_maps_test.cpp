/*
 * Checks the sliding-window co-occurrence feature map against the single-window counter, then
 * checks its argument validation. Each case builds a random image and a class image with ragged
 * borders, and computes the map with or without classes. For every pixel it then rebuilds the
 * window the map should have used, clamped inside the image, and compares all kNombreAttributsCooc
 * attributes exactly. The cases also vary the thread count, so each count tried must reproduce the
 * reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/global/window_cooccurrence.h>

namespace {

struct MapCase {
  int width, height, window, levels, angle, distance;
  bool classes;
  int threads;
};

// Every pixel of the map against the one-window call on the window the map gives it, bit for bit.
TEST(CooccurrenceFeatureMap, EveryPixelIsItsWindowsMatrix) {
  // The cases cover a one-pixel window, even windows of 4 and 6, quantisation to 8 and 16 levels,
  // each single angle, the pooled angles, and distances 1 to 3.
  const MapCase cases[] = {
      {13, 9, 1, 0, korvane::kPooledAngles, 1, false, 1},
      {13, 9, 3, 0, 0, 1, false, 2},
      {40, 33, 7, 0, korvane::kPooledAngles, 1, false, 2},
      {40, 33, 7, 8, 45, 2, false, 3},
      {40, 33, 4, 0, 90, 1, true, 1},
      {40, 33, 6, 16, 135, 3, true, 2},
      {31, 45, 9, 0, korvane::kPooledAngles, 2, true, 3},
      {64, 64, 15, 0, korvane::kPooledAngles, 1, false, 2},
  };
  std::mt19937 rng(99);
  for (const MapCase& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " w" +
                             std::to_string(c.window) + " angle " + std::to_string(c.angle);
    std::vector<uint8_t> image(static_cast<size_t>(c.width) * c.height), classes(image.size());
    for (size_t p = 0; p < image.size(); ++p) {
      // Seven grey values, multiples of 37 from 0 to 222.
      image[p] = static_cast<uint8_t>(rng() % 7 * 37);
      // Classes come in bands five columns wide with a random 0 or 1 added, so class borders are
      // ragged.
      classes[p] = static_cast<uint8_t>((p % c.width) / 5 + rng() % 2);
    }
    const korvane::GreyView view{image.data(), c.width, c.height, c.width};
    const korvane::GreyView classView{classes.data(), c.width, c.height, c.width};
    korvane::CooccurrenceMapOptions options;
    options.window = c.window;
    options.levels = c.levels;
    options.angle = c.angle;
    options.distance = c.distance;
    options.threads = c.threads;
    const std::vector<double> map = c.classes ? korvane::CooccurrenceFeatureMap(view, classView, options)
                                              : korvane::CooccurrenceFeatureMap(view, options);
    // The reference reads the quantised levels through a table of all of them, or the image's own levels.
    std::vector<uint8_t> quantised(image);
    std::vector<int> table = korvane::DistinctLevels(view);
    if (c.levels != 0) {
      // Quantising maps g to g * levels / 256; for example, 222 with 8 levels gives 1776 / 256 =
      // 6.
      for (uint8_t& g : quantised) g = static_cast<uint8_t>(g * c.levels / 256);
      table.clear();
      for (int l = 0; l < c.levels; ++l) table.push_back(l);
    }
    const korvane::GreyView levelView{quantised.data(), c.width, c.height, c.width};
    const std::vector<uint8_t> zeros(image.size(), 0);
    const korvane::GreyView noClasses{zeros.data(), c.width, c.height, c.width};
    // A window of 7 reaches 3 on each side. An even window of 4 reaches 1, so it covers x - 1 to x
    // + 2 before clamping.
    const int reach = (c.window - 1) / 2;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const size_t pixel = static_cast<size_t>(y) * c.width + x;
        // The window takes the pixel's own class, and near an edge the clamp slides it inward.
        // With window 7, x = 0 starts at 0 and x = width - 1 starts at width - 7. Without classes,
        // every pixel asks for class 0 against an all-zero class image.
        korvane::WindowRequest request{c.classes ? classes[pixel] : 0,
                                       std::clamp(x - reach, 0, c.width - c.window),
                                       std::clamp(y - reach, 0, c.height - c.window),
                                       c.window,
                                       c.angle,
                                       c.distance,
                                       c.angle == korvane::kPooledAngles};
        double expected[kNombreAttributsCooc];
        korvane::CountWindowCooccurrence(levelView, c.classes ? classView : noClasses, request, table, expected);
        for (int a = 0; a < kNombreAttributsCooc; ++a) {
          ASSERT_EQ(map[pixel * kNombreAttributsCooc + a], expected[a])
              << name << " pixel (" << x << ", " << y << ") attribute " << a;
        }
      }
    }
  }
}

TEST(CooccurrenceFeatureMap, RefusesWhatItCannotMap) {
  const std::vector<uint8_t> image(20, 3);
  const korvane::GreyView view{image.data(), 5, 4, 5};
  const auto refusal = [&](auto change) {
    korvane::CooccurrenceMapOptions options;
    options.window = 3;
    change(options);
    try {
      // A refusal arrives as a Failure whose message names the bound and the rejected value.
      korvane::CooccurrenceFeatureMap(view, options);
    } catch (const korvane::Failure& failure) {
      return std::string(failure.what());
    }
    return std::string("accepted");
  };
  // The image is 5 x 4, so the largest accepted window is its smaller side, 4.
  EXPECT_EQ(refusal([](auto& o) { o.window = 5; }),
            "CooccurrenceFeatureMap: window must be 1 to the image's smaller side, 4 (got 5)");
  EXPECT_EQ(refusal([](auto& o) { o.levels = 1; }),
            "CooccurrenceFeatureMap: levels must be 0 (the image's own levels) or 2 to 256 (got 1)");
  EXPECT_EQ(refusal([](auto& o) { o.angle = 30; }),
            "CooccurrenceFeatureMap: angle must be 0, 45, 90, 135 or -1 for the four pooled (got 30)");
  EXPECT_EQ(refusal([](auto& o) { o.distance = 0; }),
            "CooccurrenceFeatureMap: distance must be 1 to the image's larger side (got 0)");
  // With window 3, the default options pass every check.
  EXPECT_EQ(refusal([](auto&) {}), "accepted");
}

}  // namespace
