// EvaluateGlobalCriterion returns, as data, the criterion that Critere_Global prints, with the class table.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "support/images.h"
#include <korvane/criteria/global/global_criterion.h>

using korvane_test::Clone;
using korvane_test::Filled;
using korvane_test::FromFunction;

namespace {

TEST(GlobalReport, ValueIsThePrintedCriterionAndTheTableAddsUp) {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> noise(0, 6);
  // Four quadrants: two flat noisy ones and two striped ones.
  const auto original = FromFunction(24, 24, [&](int x, int y) {
    const int q = (x >= 12) + 2 * (y >= 12);
    return q == 0 ? 60 + noise(rng) : q == 3 ? 180 + noise(rng) : ((x + (q == 1 ? 0 : y)) % 4) * 50;
  });
  const auto classes = FromFunction(24, 24, [](int x, int y) { return 30 * ((x >= 12) + 2 * (y >= 12)); });
  for (const unsigned char verbose : {0, 1}) {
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
    value.precision(20);
    value << report.value << "\n";
    EXPECT_NE(printed.find(value.str()), std::string::npos) << printed;
    ASSERT_EQ(report.classes.size(), 4u);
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
    EXPECT_DOUBLE_EQ(report.value, (1 + report.inter - report.intra) / 2);
  }
}

TEST(GlobalReport, OneClassGivesAnEmptyTable) {
  const auto image = FromFunction(5, 5, [](int x, int y) { return x + y; });
  auto one = Filled(5, 5, 7);
  testing::internal::CaptureStdout();
  const korvane::GlobalCriterionReport report = korvane::EvaluateGlobalCriterion(*image, *image, *one, 3, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "..Critere global : 0\n");
  EXPECT_EQ(report.value, 0.0);
  EXPECT_TRUE(report.classes.empty());
}

}  // namespace
