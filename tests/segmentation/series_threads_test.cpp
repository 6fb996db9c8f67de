// The image series gives the same class map for every thread count: each window's features are computed on
// their own, in bands of window rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/images.h"
#include "support/thread_scope.h"
#include <korvane/segmentation/image_series.h>
#include <korvane/segmentation/series_steps.h>

namespace {

TEST(SeriesThreads, EveryCountGivesTheSameClassMap) {
  OptionsSerie options{};
  options.moyenne = options.ecartType = options.plages = options.cooccurrence = options.profilRadial =
      options.niveauGris = 1;
  auto series = [] {
    std::vector<std::unique_ptr<ImageGris>> images;
    for (int i = 1; i <= 2; ++i) {
      images.push_back(korvane_test::FromFunction(40, 33, [i](int x, int y) {
        return ((x / 7 + y / 6) % 3) * (50 + 30 * i) + ((x * 5 + y * 11 + i) % 7) * (x > 20 ? 9 : 1);
      }));
    }
    return images;
  };
  std::vector<int> one;
  {
    const korvane_test::ScopedThreadCount scope(1);
    one = korvane::SegmentSeries(series(), 4, 5, 95, 95, options);
  }
  for (const int threads : korvane_test::kCheckedThreadCounts) {
    const korvane_test::ScopedThreadCount scope(threads);
    EXPECT_EQ(korvane::SegmentSeries(series(), 4, 5, 95, 95, options), one) << threads;
  }
}

}  // namespace
