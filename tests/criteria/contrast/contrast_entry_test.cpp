// korvane::Contrast and korvane::ContrastDetails, the core's entry points of the contrast criterion: the same value
// for every integer label type, and refusals thrown from any thread without a failure mode to set.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <random>
#include <string>
#include <vector>

#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane::GreyView;
using korvane::ImageView;

struct Scene {
  int W, H;
  std::vector<uint8_t> grey;
  std::vector<int64_t> labels;
};

Scene RandomScene(int W, int H, int levels, unsigned seed) {
  std::mt19937 random(seed);
  Scene s{W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H), std::vector<int64_t>(static_cast<size_t>(W) * H)};
  for (auto& g : s.grey) g = static_cast<uint8_t>(random() % 256);
  // Blocks of 3 x 3 pixels share a label, so that regions have insides and boundaries.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) s.labels[static_cast<size_t>(y) * W + x] = ((x / 3) * 7 + (y / 3) * 13) % levels;
  }
  return s;
}

template <typename Label>
double ContrastAs(const Scene& s, int w, int64_t offset = 0) {
  std::vector<Label> labels(s.labels.size());
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = static_cast<Label>(s.labels[i] + offset);
  return korvane::Contrast(GreyView{s.grey.data(), s.W, s.H, s.W}, ImageView<Label>{labels.data(), s.W, s.H, s.W}, w);
}

TEST(Contrast, EveryLabelTypeGivesTheValueOfTheReport) {
  const Scene s = RandomScene(37, 23, 9, 5);
  for (int w : {1, 3, 7}) {
    const double expected = korvane::EvaluateContrast(s.grey.data(), s.W, s.labels.data(), s.W, s.W, s.H, w).value;
    EXPECT_EQ(ContrastAs<uint8_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<int8_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<uint16_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<int16_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<uint32_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<int32_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<int64_t>(s, w), expected) << w;
    EXPECT_EQ(ContrastAs<uint64_t>(s, w), expected) << w;
    // Labels beyond a byte take a wider working map; the ranking, and so the value, stay the same.
    EXPECT_EQ(ContrastAs<int32_t>(s, w, 100000), expected) << w;
    EXPECT_EQ(ContrastAs<int64_t>(s, w, -(int64_t{1} << 40)), expected) << w;
  }
}

TEST(Contrast, DetailsCarryTheSameValueAndTable) {
  const Scene s = RandomScene(20, 17, 5, 8);
  std::vector<uint16_t> labels(s.labels.begin(), s.labels.end());
  korvane::ContrastOptions options;
  options.regions = true;
  const korvane::ContrastReport report = korvane::ContrastDetails(
      GreyView{s.grey.data(), s.W, s.H, s.W}, ImageView<uint16_t>{labels.data(), s.W, s.H, s.W}, 5, options);
  const korvane::ContrastReport expected =
      korvane::EvaluateContrast(s.grey.data(), s.W, s.labels.data(), s.W, s.W, s.H, 5, options);
  EXPECT_EQ(report.value, expected.value);
  ASSERT_EQ(report.regions.size(), expected.regions.size());
  for (size_t j = 0; j < report.regions.size(); ++j) {
    EXPECT_EQ(report.regions[j].label, expected.regions[j].label);
    EXPECT_EQ(report.regions[j].score, expected.regions[j].score);
  }
}

// Contrast and ContrastDetails for one label type: the report, with everything asked for, carries the value bit for
// bit, for labels that make at most 256 regions (the 8-bit route) and for more.
template <typename Label>
class EveryLabelType : public ::testing::Test {};
using LabelTypes = ::testing::Types<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t>;
TYPED_TEST_SUITE(EveryLabelType, LabelTypes);

TYPED_TEST(EveryLabelType, TheReportAndTheValueAgreeToTheBit) {
  using Label = TypeParam;
  korvane::ContrastOptions everything;
  everything.regions = true;
  everything.maps = true;
  everything.labelMap = true;
  struct Case {
    int levels;  // distinct label values of the scene
    int64_t offset;
  };
  std::vector<Case> cases = {{2, 0}, {9, 0}, {200, 0}};
  if (sizeof(Label) > 1) cases.insert(cases.end(), {{300, 0}, {300, 1000}, {256, 0}});
  for (const Case& c : cases) {
    const Scene s = RandomScene(90, 70, c.levels, 11);
    std::vector<Label> labels(s.labels.size());
    for (size_t i = 0; i < labels.size(); ++i) labels[i] = static_cast<Label>(s.labels[i] + c.offset);
    const GreyView grey{s.grey.data(), s.W, s.H, s.W};
    const ImageView<Label> view{labels.data(), s.W, s.H, s.W};
    for (int w : {1, 4, 7}) {
      const korvane::ContrastReport report = korvane::ContrastDetails(grey, view, w, everything);
      EXPECT_EQ(report.value, korvane::Contrast(grey, view, w)) << c.levels << " levels, w " << w;
      EXPECT_EQ(report.value, korvane::Contrast(grey, view, w, 1)) << c.levels << " levels, w " << w;
      // The same label values as 64-bit integers give the same bits.
      const std::vector<int64_t> wide(labels.begin(), labels.end());
      EXPECT_EQ(report.value, korvane::Contrast(grey, ImageView<int64_t>{wide.data(), s.W, s.H, s.W}, w))
          << c.levels << " levels, w " << w;
      EXPECT_EQ(static_cast<int>(report.regions.size()), c.levels) << c.levels << " levels";
    }
  }
}

// Labels of 8 bits give, through the core's entry point, the value of the tool's own computation on an 8-bit
// segmentation.
TEST(Contrast, EightBitLabelsGiveTheToolsValue) {
  const Scene s = RandomScene(64, 48, 120, 3);
  std::vector<uint8_t> labels(s.labels.begin(), s.labels.end());
  ImageGris segmentation(s.W, s.H);
  for (int y = 0; y < s.H; ++y) {
    for (int x = 0; x < s.W; ++x) segmentation.SetPixel(x, y, labels[static_cast<size_t>(y) * s.W + x]);
  }
  korvane::ContrastOptions everything;
  everything.regions = true;
  everything.maps = true;
  for (int w : {1, 3, 8}) {
    const double tool =
        korvane::KorvaneCriterion(segmentation, korvane::GreyRows{s.grey.data(), size_t(s.W)}, w, nullptr);
    const GreyView grey{s.grey.data(), s.W, s.H, s.W};
    const ImageView<uint8_t> view{labels.data(), s.W, s.H, s.W};
    EXPECT_EQ(korvane::Contrast(grey, view, w), tool) << w;
    EXPECT_EQ(korvane::ContrastDetails(grey, view, w, everything).value, tool) << w;
  }
}

// What a refusal of the core looks like to the caller: its message, or "returned" when there was none.
template <typename Call>
std::string RefusalOf(Call call) {
  try {
    call();
  } catch (const korvane::Failure& failure) {
    return failure.what();
  }
  return "returned";
}

TEST(Contrast, AWorkerThreadCatchesTheRefusalWithoutSettingAMode) {
  const Scene small = RandomScene(3, 3, 2, 1);
  auto window = std::async(std::launch::async, [&] {
    return RefusalOf([&] {
      korvane::Contrast(GreyView{small.grey.data(), 3, 3, 3}, ImageView<int64_t>{small.labels.data(), 3, 3, 3}, 0);
    });
  });
  auto empty = std::async(std::launch::async, [&] {
    return RefusalOf([&] {
      korvane::Contrast(GreyView{small.grey.data(), 3, 3, 3}, ImageView<int64_t>{small.labels.data(), 0, 3, 3}, 3);
    });
  });
  auto outside = std::async(std::launch::async, [&] {
    return RefusalOf([&] {
      korvane::Contrast(GreyView{small.grey.data(), 2, 3, 3}, ImageView<int64_t>{small.labels.data(), 3, 3, 3}, 3);
    });
  });
  EXPECT_EQ(window.get(), "Contrast: window must be at least 1 (got 0)");
  EXPECT_EQ(empty.get(), "Contrast: the segmentation (0 x 3) has no pixel");
  EXPECT_EQ(outside.get(), "Contrast: the segmentation (3 x 3) is larger than the image (2 x 3)");
  // The caller's own thread keeps the original surface's default.
  EXPECT_EQ(korvane::CurrentFailureMode(), korvane::FailureMode::EndProcess);
}

}  // namespace
