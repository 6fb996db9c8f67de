// Calls of the core from a program's worker thread: a bad argument is a korvane::Failure that the worker catches,
// with the operation's message, without any failure mode set, and nothing is printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/contrast/tiled_contrast.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/regions/region_operations.h>
#include <korvane/segmentation/segmentation_operations.h>

namespace {

using korvane::GreyView;

struct BadCall {
  const char* operation;
  std::function<void()> call;
  const char* message;  // the Failure's text
};

// What a worker thread sees: the refusal's message (or "returned"), and whether its failure mode was left alone.
struct WorkerView {
  std::string message = "returned";
  bool modeUntouched = false;
};

WorkerView RunOnWorker(const std::function<void()>& call) {
  return std::async(std::launch::async,
                    [&call] {
                      WorkerView view;
                      try {
                        call();
                      } catch (const korvane::Failure& failure) {
                        view.message = failure.what();
                      }
                      view.modeUntouched =
                          korvane::CurrentFailureMode() == korvane::FailureMode::EndProcess && !korvane::InCoreCall();
                      return view;
                    })
      .get();
}

TEST(CoreCall, AWorkerThreadCatchesEveryOperationsRefusalWithoutSettingAMode) {
  const std::vector<uint8_t> pixels(16, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  const GreyView empty{pixels.data(), 0, 4, 4};
  const std::vector<double> features(16, 1.0);
  const std::vector<BadCall> cases = {
      {"Contrast", [&] { korvane::Contrast(image, image, 0); }, "Contrast: window must be at least 1 (got 0)"},
      {"ContrastDetails", [&] { korvane::ContrastDetails(image, empty, 3, {}); },
       "ContrastDetails: the segmentation (0 x 4) has no pixel"},
      {"RegionQuality", [&] { korvane::RegionQuality(image, empty); },
       "RegionQuality: the segmentation (0 x 4) has no pixel"},
      {"LabelOverlap", [&] { korvane::LabelOverlap(empty, image); },
       "LabelOverlap: the label map (0 x 4) has no pixel"},
      {"GlobalCriterion", [&] { korvane::GlobalCriterion(image, image, image, 9, 0); },
       "GlobalCriterion: window 9 is larger than the image (4 x 4); at most 4 is accepted"},
      {"SegmentImageSeries", [&] { korvane::SegmentImageSeries({image}, 0, 3, 90.0, 90.0, {}); },
       "SegmentImageSeries: the image count, the class count and the window must be above 0 (got 1, 0 and 3)"},
      {"RelaxLabels", [&] { korvane::RelaxLabels(std::vector<int>(16, 1), 4, 4, features.data(), 1, {}, 1); },
       "RelaxLabels: the class count must be at least 1 (got 0)"},
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<WorkerView> seen;
  for (const BadCall& c : cases) seen.push_back(RunOnWorker(c.call));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].message, cases[i].message) << cases[i].operation;
    EXPECT_TRUE(seen[i].modeUntouched) << cases[i].operation;
  }
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  // The calling thread keeps the original surface's default too.
  EXPECT_EQ(korvane::CurrentFailureMode(), korvane::FailureMode::EndProcess);
}

// Every refusal of a core function as a program reads it: English, after the name of the call, with the values
// involved. The original's French stays in the surface (Failure::text() and the death tests of each layer).
struct EnglishRefusal {
  const char* name;
  std::function<void()> call;
  korvane::FailureKind kind;
  const char* message;
};

TEST(CoreCall, EveryRefusalIsEnglishAndNamesTheCall) {
  using korvane::FailureKind;
  const std::vector<uint8_t> pixels(64, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  const GreyView eight{pixels.data(), 8, 8, 8};
  const GreyView nine{pixels.data(), 9, 7, 9};
  const GreyView wider{pixels.data(), 5, 4, 5};
  const GreyView empty{pixels.data(), 0, 4, 4};
  const std::vector<int16_t> negative = {-1, 0, 0, 0};
  const std::vector<double> features(16, 1.0);
  const std::vector<double> column = {0.0, 1.0};
  korvane::SeriesOptions mean;
  mean.mean = true;
  korvane::SeriesOptions cooccurrence;
  cooccurrence.cooccurrence = true;
  const korvane::LabelRanks ranks = korvane::RankCensus(korvane::LabelCensus{{5}, {16}, {7}});
  const std::vector<EnglishRefusal> cases = {
      {"window 0", [&] { korvane::Contrast(image, image, 0); }, FailureKind::Argument,
       "Contrast: window must be at least 1 (got 0)"},
      {"segmentation larger", [&] { korvane::Contrast(image, wider, 3); }, FailureKind::Argument,
       "Contrast: the segmentation (5 x 4) is larger than the image (4 x 4)"},
      {"empty segmentation", [&] { korvane::ContrastDetails(image, empty, 3, {}); }, FailureKind::Argument,
       "ContrastDetails: the segmentation (0 x 4) has no pixel"},
      {"window too large to hold", [&] { korvane::Contrast(image, image, 2147483647); }, FailureKind::Memory,
       "Contrast: not enough memory for an image plane of 2147483650 rows of 2147483652 bytes"},
      {"region quality of nothing", [&] { korvane::RegionQuality(image, empty); }, FailureKind::Argument,
       "RegionQuality: the segmentation (0 x 4) has no pixel"},
      {"overlap of nothing", [&] { korvane::LabelOverlap(empty, image); }, FailureKind::Argument,
       "LabelOverlap: the label map (0 x 4) has no pixel"},
      {"maps of two sizes", [&] { korvane::PairedLabels(image, wider); }, FailureKind::Argument,
       "PairedLabels: the two maps must have the same size (4 x 4 and 5 x 4)"},
      {"negative label",
       [&] {
         korvane::PairedLabels(korvane::ImageView<int16_t>{negative.data(), 2, 2, 2},
                               korvane::ImageView<int16_t>{negative.data(), 2, 2, 2});
       },
       FailureKind::Argument, "PairedLabels: labels must lie in 0..16777215 (got -1)"},
      {"global window", [&] { korvane::GlobalCriterion(image, image, image, 9, 0); }, FailureKind::Argument,
       "GlobalCriterion: window 9 is larger than the image (4 x 4); at most 4 is accepted"},
      {"absent class", [&] { korvane::IsUniformClass(image, image, 3); }, FailureKind::Argument,
       "IsUniformClass: no pixel of the class image has the class 3"},
      {"run direction", [&] { korvane::RunLengthFeatures(image, 30, 3); }, FailureKind::Argument,
       "RunLengthFeatures: direction must be 0, 45, 90 or 135 (got 30)"},
      {"run length", [&] { korvane::RunLengthFeatures(image, 0, 0); }, FailureKind::Argument,
       "RunLengthFeatures: the longest run length must be at least 1 (got 0)"},
      {"profile window", [&] { korvane::AutocorrelationProfile(image, 0, 0, 0); }, FailureKind::Argument,
       "AutocorrelationProfile: window must be at least 1 (got 0)"},
      {"series classes", [&] { korvane::SegmentImageSeries({eight}, 20, 3, 90, 90, mean); }, FailureKind::Argument,
       "SegmentImageSeries: the class count must lie in 2..19 (got 20)"},
      {"series even window", [&] { korvane::SegmentImageSeries({eight}, 2, 4, 90, 90, mean); }, FailureKind::Argument,
       "SegmentImageSeries: window must be odd and at least 1 (got 4)"},
      {"series percentages", [&] { korvane::SegmentImageSeries({eight}, 2, 3, 90, -5, mean); }, FailureKind::Argument,
       "SegmentImageSeries: the percentages b and c must be above 0 (got b = 90, c = -5)"},
      {"series features", [&] { korvane::SegmentImageSeries({eight}, 2, 3, 90, 90, {}); }, FailureKind::Argument,
       "SegmentImageSeries: no feature is chosen; at least one is needed"},
      {"series co-occurrence", [&] { korvane::SegmentImageSeries({eight}, 2, 1, 90, 90, cooccurrence); },
       FailureKind::Argument, "SegmentImageSeries: the co-occurrence feature needs a window of 3 or more (got 1)"},
      {"series window", [&] { korvane::SegmentImageSeries({eight}, 2, 9, 90, 90, mean); }, FailureKind::Argument,
       "SegmentImageSeries: window 9 is larger than the images (8 x 8)"},
      {"series sizes",
       [&] {
         korvane::SegmentImageSeries({eight, nine}, 2, 3, 90, 90, mean);
       },
       FailureKind::Argument, "SegmentImageSeries: image 2 (9 x 7) is not the size of the first (8 x 8)"},
      {"relaxation dimension", [&] { korvane::RelaxLabels(std::vector<int>(16, 1), 4, 4, features.data(), 1, {3}, 1); },
       FailureKind::Argument, "RelaxLabels: the dimension of class 1 must lie in 1..1 (got 3)"},
      {"separability label",
       [&] {
         korvane::ClassSeparability({1, 3}, 2, column.data(), column.data(), 1, {0, 0});
       },
       FailureKind::Argument, "ClassSeparability: the label of item 1 must lie in 1..2 (got 3)"},
      {"neighbours k",
       [&] {
         korvane::ClassifyByNeighbours(column.data(), 2, 1, {1, 2}, column.data(), 2, 2, 0);
       },
       FailureKind::Argument,
       "ClassifyByNeighbours: the class count, the neighbour count and the item count must be at least 1 (got 2, 0 "
       "and 2)"},
      {"census of nothing", [&] { korvane::RankCensus({}); }, FailureKind::Argument,
       "RankCensus: the segmentation has no pixel"},
      {"sums pass",
       [&] {
         korvane::OrderedContrastSums sums(ranks);
         sums.AddColumns(2, nullptr, nullptr, nullptr, nullptr, 0, 1);
       },
       FailureKind::Argument, "OrderedContrastSums: pass must be 0 or 1 (got 2)"},
      {"tile 0", [&] { korvane::EvaluateContrastTiled(nullptr, 4, 4, 3, 0); }, FailureKind::Argument,
       "EvaluateContrastTiled: tile must be at least 1 (got 0)"},
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const EnglishRefusal& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": returned";
    } catch (const korvane::Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message) << c.name;
      EXPECT_EQ(failure.kind(), c.kind) << c.name;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
