// EvaluateGlobalCriterion returns, as data, the criterion that Critere_Global prints, with the class table.
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <sstream>
#include <string>

#include "support/images.h"
#include <korvane/base/failure.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/surface/global_criterion.h>

using korvane_test::Clone;
using korvane_test::Filled;
using korvane_test::FromFunction;

namespace {

// Runs once with verbose 0 and once with verbose 1. Each pass checks three things: the returned
// report prints exactly what Critere_Global prints, the printed text carries the value, and the
// class table's pixel-weighted means give inter, intra and the value.
TEST(GlobalReport, ValueIsThePrintedCriterionAndTheTableAddsUp) {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> noise(0, 6);
  // Four quadrants: two flat noisy ones and two striped ones.
  const auto original = FromFunction(24, 24, [&](int x, int y) {
    // Quadrant index from the two halves. For example x = 15, y = 3 gives q = 1 (top right), whose
    // stripes depend on x alone, while q = 2 adds y and gives diagonal stripes.
    const int q = (x >= 12) + 2 * (y >= 12);
    return q == 0 ? 60 + noise(rng) : q == 3 ? 180 + noise(rng) : ((x + (q == 1 ? 0 : y)) % 4) * 50;
  });
  // Class levels 0, 30, 60 and 90, one per quadrant, which is why each reported level must be a
  // multiple of 30.
  const auto classes = FromFunction(24, 24, [](int x, int y) { return 30 * ((x >= 12) + 2 * (y >= 12)); });
  for (const unsigned char verbose : {0, 1}) {
    // EvaluateGlobalCriterion receives the class image as a modifiable object. So each pass works
    // on a fresh copy, and the Critere_Global call below gets its own clones of the unchanged
    // classes.
    auto classCopy = Clone(*classes);
    testing::internal::CaptureStdout();
    const korvane::GlobalCriterionReport report =
        korvane::EvaluateGlobalCriterion(*original, *original, *classCopy, 6, 0, verbose);
    const std::string fromReport = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    Critere_Global(Clone(*original), Clone(*original), Clone(*classes), 6, 0, verbose);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fromReport, printed);  // the same console report
    std::ostringstream value;
    // Twenty significant digits, so the search below succeeds only if the printed text holds the
    // value written at that precision, followed by a newline.
    value.precision(20);
    value << report.value << "\n";
    EXPECT_NE(printed.find(value.str()), std::string::npos) << printed;
    ASSERT_EQ(report.classes.size(), 4u);
    // Sums weighted by each class's pixel count, so that dividing by 24 x 24 = 576 gives the
    // image-wide means.
    double pixels = 0, inter = 0, intra = 0;
    for (const korvane::GlobalClassReport& k : report.classes) {
      pixels += k.pixels;
      inter += k.disparity * k.pixels;
      intra += k.intra * k.pixels;
      EXPECT_EQ(k.level % 30, 0);
    }
    EXPECT_EQ(pixels, 576.0);
    EXPECT_DOUBLE_EQ(report.inter, inter / 576);
    EXPECT_DOUBLE_EQ(report.intra, intra / 576);
    // For example inter 0.6 and intra 0.2 give (1 + 0.6 - 0.2) / 2 = 0.7.
    EXPECT_DOUBLE_EQ(report.value, (1 + report.inter - report.intra) / 2);
  }
}

TEST(GlobalReport, OneClassGivesAnEmptyTable) {
  const auto image = FromFunction(5, 5, [](int x, int y) { return x + y; });
  auto one = Filled(5, 5, 7);
  testing::internal::CaptureStdout();
  const korvane::GlobalCriterionReport report = korvane::EvaluateGlobalCriterion(*image, *image, *one, 3, 0, 0);
  // Even with verbose 0 the criterion's line is printed; a single class gives the value 0 and no
  // table rows.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "..Critere global : 0\n");
  EXPECT_EQ(report.value, 0.0);
  EXPECT_TRUE(report.classes.empty());
}

// The core's global criterion: the report of EvaluateGlobalCriterion, nothing printed, the caller's arrays kept, and
// a refusal thrown from a worker thread without a failure mode.
TEST(GlobalCriterion, CoreCallReturnsTheReportSilently) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> noise(0, 9);
  const auto original = FromFunction(30, 20, [&](int x, int y) { return (x < 15 ? 40 : 150) + noise(rng) + (y % 3); });
  const auto classes = FromFunction(30, 20, [](int x, int y) { return x < 15 ? 9 : (y < 10 ? 3 : 200); });
  const std::vector<std::vector<int>> pixels = korvane_test::RowsOf(*original);
  const std::vector<std::vector<int>> classRows = korvane_test::RowsOf(*classes);
  // The rows are copied end to end into byte buffers; every pixel value here stays below 256.
  std::vector<uint8_t> grey, classMap;
  for (const auto& row : pixels) grey.insert(grey.end(), row.begin(), row.end());
  for (const auto& row : classRows) classMap.insert(classMap.end(), row.begin(), row.end());
  const korvane::GreyView image{grey.data(), 30, 20, 30};
  const korvane::GreyView classView{classMap.data(), 30, 20, 30};
  auto classCopy = Clone(*classes);
  testing::internal::CaptureStdout();
  // The reference comes from the image-based call with verbose 1; its console output is captured
  // and dropped on the next line.
  const korvane::GlobalCriterionReport expected =
      korvane::EvaluateGlobalCriterion(*original, *original, *classCopy, 5, 0, 1);
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  const korvane::GlobalCriterionReport report = korvane::GlobalCriterion(image, image, classView, 5, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(report.value, expected.value);
  EXPECT_EQ(report.inter, expected.inter);
  EXPECT_EQ(report.intra, expected.intra);
  ASSERT_EQ(report.classes.size(), expected.classes.size());
  for (size_t k = 0; k < report.classes.size(); ++k)
    EXPECT_EQ(report.classes[k].disparity, expected.classes[k].disparity);
  // The core call leaves the caller's class buffer as it was: the first pixel keeps its level 9.
  EXPECT_EQ(classMap[0], 9);  // not renumbered
  // The call runs on another thread through std::async, and the refusal must reach that thread as
  // a thrown korvane::Failure. The future carries the message back, or the word returned if
  // nothing was thrown.
  auto refusal = std::async(std::launch::async, [&] {
    try {
      korvane::GlobalCriterion(image, image, classView, 21, 0);
    } catch (const korvane::Failure& failure) {
      return std::string(failure.what());
    }
    return std::string("returned");
  });
  // Window 21 exceeds the smaller image side, 20.
  EXPECT_EQ(refusal.get(), "GlobalCriterion: window 21 is larger than the image (30 x 20); at most 20 is accepted");
}

}  // namespace
