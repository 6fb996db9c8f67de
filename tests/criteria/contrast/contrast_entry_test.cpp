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
  EXPECT_EQ(window.get(), "Probleme acces pixels hors limites");
  EXPECT_EQ(empty.get(), "CritereKorvane: segmentation vide...");
  EXPECT_EQ(outside.get(), "Probleme acces pixels hors limites");
  // The caller's own thread keeps the original surface's default.
  EXPECT_EQ(korvane::CurrentFailureMode(), korvane::FailureMode::EndProcess);
}

}  // namespace
