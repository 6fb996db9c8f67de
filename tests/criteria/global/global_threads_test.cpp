// The global criterion gives the same bits, console report included, for every thread count: the windows of a
// class are described in bands, and their sums keep the window order.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/images.h"
#include "support/test_support.h"
#include "support/thread_scope.h"
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/surface/global_criterion.h>
#include <korvane/surface/global_report.h>

namespace {

using korvane_test::Bits;
using korvane_test::Clone;
using korvane_test::FromFunction;

struct Outcome {
  korvane::GlobalCriterionReport report;
  std::string printed;
};

Outcome Evaluate(const ImageGris& original, const ImageGris& classes, int a, int mode, int threads) {
  const korvane_test::ScopedThreadCount scope(threads);
  auto classCopy = Clone(classes);
  testing::internal::CaptureStdout();
  Outcome outcome{korvane::EvaluateGlobalCriterion(original, original, *classCopy, a, mode, 1), ""};
  outcome.printed = testing::internal::GetCapturedStdout();
  return outcome;
}

TEST(GlobalCriterionThreads, EveryCountGivesTheSameBits) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(0, 9);
  // Vertical bands, flat and striped in turn, over 72 x 60: a few hundred windows per class.
  const auto original = FromFunction(72, 60, [&](int x, int y) {
    const int band = x / 18;
    return band % 2 == 0 ? 50 + 30 * band + noise(rng) : ((x + 2 * y) % 5) * 40 + noise(rng);
  });
  const auto classes = FromFunction(72, 60, [](int x, int) { return 40 * (x / 18); });
  for (const int mode : {0, 1}) {
    for (const int a : {3, 7}) {
      SCOPED_TRACE(testing::Message() << "a = " << a << ", mode = " << mode);
      const Outcome one = Evaluate(*original, *classes, a, mode, 1);
      for (const int threads : korvane_test::kCheckedThreadCounts) {
        const Outcome many = Evaluate(*original, *classes, a, mode, threads);
        EXPECT_EQ(Bits(many.report.value), Bits(one.report.value)) << threads;
        EXPECT_EQ(many.printed, one.printed) << threads;
        ASSERT_EQ(many.report.classes.size(), one.report.classes.size());
        for (size_t k = 0; k < one.report.classes.size(); ++k) {
          EXPECT_EQ(Bits(many.report.classes[k].intra), Bits(one.report.classes[k].intra)) << threads << " " << k;
          EXPECT_EQ(Bits(many.report.classes[k].disparity), Bits(one.report.classes[k].disparity)) << threads;
        }
      }
    }
  }
}

}  // namespace
