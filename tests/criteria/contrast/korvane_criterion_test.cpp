#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/reference_korvane.h"
#include "support/test_support.h"
#include <korvane/base/failure.h>
#include <korvane/base/process_exit.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

using korvane_test::FileExists;
using korvane_test::ReadFileBytes;
using korvane_test::ReferenceKorvane;
using korvane_test::ScratchDir;

using korvane_test::Ending;
using korvane_test::Filled;
using korvane_test::FromFunction;
using korvane_test::FromRows;
using korvane_test::Rows;
using korvane_test::RunUntilProcessEnd;
using korvane_test::Scan;

// Segmentation made of a few blobs (so that regions have interiors) plus scattered single pixels.
std::unique_ptr<ImageGris> RandomSegmentation(std::mt19937& rng, int width, int height, int levels) {
  std::uniform_int_distribution<int> level(0, levels - 1);
  const int blobSize = 1 + static_cast<int>(rng() % 4);
  std::vector<int> blobLevels(64);
  for (int& l : blobLevels) l = level(rng) * 53 % 256;
  return FromFunction(
      width, height,
      [&](int x, int y) {
        int v = blobLevels[(x / blobSize) % 8 * 8 + (y / blobSize) % 8];
        if (rng() % 10 == 0) v = level(rng) * 53 % 256;
        return v;
      },
      Scan::ColumnByColumn);
}

// Grey levels drawn uniformly from 0..maxLevel.
std::unique_ptr<ImageGris> RandomOriginal(std::mt19937& rng, int width, int height, int maxLevel) {
  return korvane_test::Random(rng, width, height, maxLevel + 1, 1, Scan::ColumnByColumn);
}

// Hand fixture: 4 x 4 original, two left columns 10 and two right columns 50, segmented into those halves.
struct TwoHalves {
  std::unique_ptr<ImageGris> original = FromRows(Rows(4, {10, 10, 50, 50}));
  std::unique_ptr<ImageGris> segmentation = FromRows(Rows(4, {0, 0, 255, 255}));
};

// ----- The worked examples

TEST(CritereKorvane, TwoHalvesGives580Over441) {
  ScratchDir scratch;
  TwoHalves fixture;
  const double value = fixture.segmentation->CritereKorvane(*fixture.original, 3);
  // Every pixel is a boundary pixel with internal contrast 0; the four pixels next to the other half see 40.
  double leftOut = 0.0;
  double rightOut = 0.0;
  for (int i = 0; i < 4; ++i) {
    leftOut += 40 / 9.0;
    rightOut += 40 / 49.0;
  }
  const double expected = (0.0 + 8 * (leftOut / 8) + 8 * (rightOut / 8)) / 16;
  EXPECT_EQ(value, expected);
  EXPECT_NEAR(value, 580.0 / 441.0, 1e-15);
  EXPECT_EQ(value, ReferenceKorvane(*fixture.segmentation, *fixture.original, 3));
}

TEST(CritereKorvane, RingAroundBlockGivesTheWorkedValue) {
  ScratchDir scratch;
  const auto original = FromRows({{20, 20, 20, 20, 20},
                                  {20, 100, 100, 100, 20},
                                  {20, 100, 110, 100, 20},
                                  {20, 100, 100, 100, 20},
                                  {20, 20, 20, 20, 20}});
  const auto segmentation =
      FromRows({{0, 0, 0, 0, 0}, {0, 200, 200, 200, 0}, {0, 200, 200, 200, 0}, {0, 200, 200, 200, 0}, {0, 0, 0, 0, 0}});
  const double value = segmentation->CritereKorvane(*original, 3);
  EXPECT_NEAR(value, (16 * 80.0 / 19 + 9 * 0.875) / 25, 1e-14);
  EXPECT_NEAR(value, 3.00973684211, 1e-11);
  EXPECT_EQ(value, ReferenceKorvane(*segmentation, *original, 3));
}

// ----- Stated properties

TEST(CritereKorvane, SingleLevelGivesZero) {
  ScratchDir scratch;
  std::mt19937 rng(5);
  for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {6, 4}, {1, 9}}) {
    const auto segmentation = Filled(size.first, size.second, 17);
    const auto original = RandomOriginal(rng, size.first, size.second, 255);
    for (int w : {1, 2, 3, 5, 11}) EXPECT_EQ(segmentation->CritereKorvane(*original, w), 0.0);
  }
}

TEST(CritereKorvane, WindowOfOneGivesZero) {
  ScratchDir scratch;
  std::mt19937 rng(6);
  const auto segmentation = RandomSegmentation(rng, 9, 7, 4);
  const auto original = RandomOriginal(rng, 9, 7, 255);
  EXPECT_EQ(segmentation->CritereKorvane(*original, 1), 0.0);
}

TEST(CritereKorvane, RegionOfGreyLevelsZeroAndOneScoresZero) {
  ScratchDir scratch;
  // Left region: levels 0 and 1 only (largest level 1: contributes nothing). Right region: 50 everywhere; its
  // four pixels next to the left half see contrast 49, scaled by 1/49: CE = 4/8, CI = 0, score 0.5.
  const auto original = FromRows(Rows(4, {0, 1, 50, 50}));
  const auto segmentation = FromRows(Rows(4, {3, 3, 9, 9}));
  EXPECT_EQ(segmentation->CritereKorvane(*original, 3), 0.25);
}

TEST(CritereKorvane, OnePixelRegionScoresItsExternalContrast) {
  ScratchDir scratch;
  // A 3 x 3 segmentation with one centre pixel of its own; the original is 10 around a centre of 30.
  const auto original = FromRows({{10, 10, 10}, {10, 30, 10}, {10, 10, 10}});
  const auto segmentation = FromRows({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}});
  // Centre region: V = 30, external 20/29, internal 0: scores 20/29. Ring: V = 10, its 8 pixels all see the
  // centre (20/9 each), internal 0: scores 20/9.
  double ring = 0.0;
  for (int i = 0; i < 8; ++i) ring += 20 / 9.0;
  const double expected = (8 * (ring / 8) + 1 * (20 / 29.0)) / 9;
  EXPECT_EQ(segmentation->CritereKorvane(*original, 3), expected);
}

TEST(CritereKorvane, SmallerSegmentationReadsTheTopLeftOfTheOriginal) {
  ScratchDir scratch;
  std::mt19937 rng(8);
  const auto original = RandomOriginal(rng, 9, 8, 255);
  const auto segmentation = RandomSegmentation(rng, 6, 5, 3);
  const auto cropped = FromFunction(6, 5, [&original](int x, int y) { return original->GetPixel(x, y); });
  for (int w : {3, 4, 7}) {
    EXPECT_EQ(segmentation->CritereKorvane(*original, w), segmentation->CritereKorvane(*cropped, w)) << w;
    EXPECT_EQ(segmentation->CritereKorvane(*original, w), ReferenceKorvane(*segmentation, *cropped, w)) << w;
  }
}

TEST(CritereKorvane, LeavesTwentyDigitsOnTheConsoleStream) {
  ScratchDir scratch;
  TwoHalves fixture;
  const std::streamsize before = std::cout.precision(6);
  fixture.segmentation->CritereKorvane(*fixture.original, 3);
  EXPECT_EQ(std::cout.precision(), 20);
  std::cout.precision(before);
}

// Seeded random inputs of many shapes against the independent reference, to the last bit.
TEST(CritereKorvane, MatchesTheReferenceOnRandomInputs) {
  ScratchDir scratch;
  std::mt19937 rng(20261216);
  for (int trial = 0; trial < 300; ++trial) {
    const int width = 1 + static_cast<int>(rng() % 12);
    const int height = 1 + static_cast<int>(rng() % 12);
    const int levels = 1 + static_cast<int>(rng() % 5);
    const int maxGrey = trial % 5 == 0 ? 3 : 255;  // dark images exercise the "largest level 0 or 1" rule
    const int w = std::vector<int>{1, 2, 3, 3, 4, 5, 6, 7, 9, 15, 30}[rng() % 11];
    const auto segmentation = RandomSegmentation(rng, width, height, levels);
    const auto original = RandomOriginal(rng, width, height, maxGrey);
    ASSERT_EQ(segmentation->CritereKorvane(*original, w), ReferenceKorvane(*segmentation, *original, w))
        << "trial " << trial << ": " << width << "x" << height << " w=" << w;
  }
}

// Real photographs and their segmentations against the reference. The quick ones run always; the whole set
// (which the tool's recorded values come from) runs with --gtest_also_run_disabled_tests.
struct SamplePair {
  const char* original;
  const char* segmentation;
  int w;
};

void ExpectSamplesMatchTheReference(const std::vector<SamplePair>& pairs) {
  ScratchDir scratch;
  for (const SamplePair& pair : pairs) {
    const ImageGris original(korvane_test::ExamplePath(pair.original).c_str());
    const ImageGris segmentation(korvane_test::ExamplePath(pair.segmentation).c_str());
    const double value = segmentation.CritereKorvane(original, pair.w);
    EXPECT_EQ(value, ReferenceKorvane(segmentation, original, pair.w)) << pair.segmentation << " w=" << pair.w;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.20g", value);
    std::printf("%s %s %d %s\n", pair.original, pair.segmentation, pair.w, printed);
  }
}

TEST(CritereKorvane, MatchesTheReferenceOnRealImages) {
  ExpectSamplesMatchTheReference({{"series1.bmp", "series2.bmp", 3}, {"coins.bmp", "coins_otsu2.bmp", 5}});
}

// Disabled because it takes several minutes: the independent reference is quadratic in the window. It is kept as
// the record of where the tool's recorded values come from (it prints each value with 20 digits). Every run
// compares two real pairs above against this reference, and four bundled pairs over five window sizes against
// the straightforward evaluation (FastEqualsStraightforward.BundledPhotographsAndSegmentations). Run it with
// --gtest_also_run_disabled_tests.
TEST(CritereKorvane, DISABLED_MatchesTheReferenceOnAllBundledSamples) {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> list;
    for (const char* name : {"camera", "coins", "cell", "brick", "gravel", "grass"}) {
      for (const char* seg : {"_otsu2", "_otsu4", "_slic"}) {
        list.push_back(std::string(name) + ".bmp");
        list.push_back(std::string(name) + seg + ".bmp");
      }
    }
    list.push_back("mosaic.bmp");
    list.push_back("mosaic_truth.bmp");
    return list;
  }();
  std::vector<SamplePair> pairs;
  for (size_t i = 0; i < all.size(); i += 2) {
    for (int w : {3, 4, 7}) pairs.push_back({all[i].c_str(), all[i + 1].c_str(), w});
  }
  ExpectSamplesMatchTheReference(pairs);
}

// ----- CritereKorvaneEtiquettes

std::unique_ptr<ImageCouleur> GreyMapOf(const ImageGris& original) {
  return FromFunction<ImageCouleur>(original.GetLargeur(), original.GetHauteur(),
                                    [&original](int x, int y) { return original.GetPixel(x, y); });
}

TEST(CritereKorvaneEtiquettes, EqualsCritereKorvaneAndWritesTheSameLabelMap) {
  ScratchDir scratch;
  std::mt19937 rng(99);
  for (int trial = 0; trial < 20; ++trial) {
    const auto segmentation = RandomSegmentation(rng, 7, 6, 3);
    const auto original = RandomOriginal(rng, 8, 6, 255);
    const int w = 1 + trial % 6;
    const double direct = segmentation->CritereKorvane(*original, w);
    const std::string directMap = ReadFileBytes("toto.bmp");
    const double viaMap = segmentation->CritereKorvaneEtiquettes(*GreyMapOf(*original), w);
    EXPECT_EQ(direct, viaMap);
    EXPECT_EQ(directMap, ReadFileBytes("toto.bmp"));
  }
}

using CritereKorvaneDeathTest = ::testing::Test;

TEST_F(CritereKorvaneDeathTest, GreyMapSmallerThanTheSegmentationIsOutOfRange) {
  ScratchDir scratch;
  const auto segmentation = Filled(5, 4, 1);
  ImageCouleur map(5, 3);
  EXPECT_EXIT(segmentation->CritereKorvaneEtiquettes(map, 3), testing::ExitedWithCode(1),
              "^Probleme acces pixels hors limites\n$");
  EXPECT_FALSE(FileExists("toto.bmp"));
}

TEST_F(CritereKorvaneDeathTest, GreyMapValueAboveAByteIsRefused) {
  ScratchDir scratch;
  const auto segmentation = Filled(3, 3, 1);
  ImageCouleur map(3, 3);
  map.SetPixel(1, 2, 256);
  EXPECT_EXIT(segmentation->CritereKorvaneEtiquettes(map, 3), testing::ExitedWithCode(1),
              "^CritereKorvaneEtiquettes: niveau de gris hors de 0\\.\\.255\\.\\.\\.\n$");
  EXPECT_FALSE(FileExists("toto.bmp"));
}

// A caller in throwing mode gets the refusal with its text and goes on; nothing is written.
TEST(CritereKorvane, RefusalsReachACallerInThrowingMode) {
  ScratchDir scratch;
  const auto segmentation = Filled(3, 3, 1);
  ImageCouleur map(3, 3);
  map.SetPixel(1, 2, 256);
  const auto failure = korvane_test::FailureOf([&] { segmentation->CritereKorvaneEtiquettes(map, 3); });
  ASSERT_TRUE(failure.has_value()) << "returned";
  EXPECT_EQ(failure->kind(), korvane::FailureKind::Argument);
  EXPECT_EQ(failure->stream(), korvane::FailureStream::Err);
  EXPECT_EQ(failure->text(), "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n");
  EXPECT_EQ(failure->status(), 1);
  EXPECT_FALSE(FileExists("toto.bmp"));
}

// ----- Refused inputs: exact message, status 1, no "toto.bmp"

struct RefusedCase {
  const char* name;
  int segWidth;
  int segHeight;
  int origWidth;
  int origHeight;
  int w;
  const char* err;
};

const char* const kOutOfRange = "Probleme acces pixels hors limites\n";
const char* const kEmpty = "CritereKorvane: segmentation vide...\n";

TEST(CritereKorvane, RefusedInputs) {
  const RefusedCase cases[] = {
      {"segmentation wider", 5, 3, 4, 3, 3, kOutOfRange},
      {"segmentation taller", 4, 4, 4, 3, 3, kOutOfRange},
      {"segmentation wider and empty", 5, 0, 4, 3, 3, kOutOfRange},
      {"window 0", 4, 3, 4, 3, 0, kOutOfRange},
      {"window -1", 4, 3, 4, 3, -1, kOutOfRange},
      {"window -2 on a 1 x 1 image", 1, 1, 1, 1, -2, kOutOfRange},
      {"window INT_MIN", 4, 3, 4, 3, INT_MIN, kOutOfRange},
      {"padded width beyond int", 4, 3, 4, 3, INT_MAX, "Pas assez de memoire pour (2147483652 x 2147483649)\n"},
      {"padded height beyond int", 1, 3, 1, 3, INT_MAX - 1, "Pas assez de memoire pour (2147483648 x 2147483648)\n"},
      {"label map beyond 4 GiB", 4, 3, 4, 3, 40000, "Pas assez de memoire pour (40004 x 40002)\n"},
      {"empty segmentation", 0, 3, 4, 3, 3, kEmpty},
      {"empty segmentation, window 0", 4, 0, 4, 3, 0, kEmpty},
      {"empty segmentation, huge window", 0, 0, 0, 0, INT_MAX, kEmpty},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const ImageGris segmentation(c.segWidth, c.segHeight);
    const ImageGris original(c.origWidth, c.origHeight);
    const Ending ending = RunUntilProcessEnd([&] { segmentation.CritereKorvane(original, c.w); });
    EXPECT_TRUE(ending.ended);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(ending.err, c.err);
    EXPECT_FALSE(FileExists("toto.bmp"));
  }
}

TEST_F(CritereKorvaneDeathTest, RefusalsEndTheProcess) {
  ScratchDir scratch;
  const auto segmentation = Filled(5, 3, 1);
  const auto original = Filled(4, 3, 1);
  EXPECT_EXIT(segmentation->CritereKorvane(*original, 3), testing::ExitedWithCode(1),
              "^Probleme acces pixels hors limites\n$");
  EXPECT_EXIT(original->CritereKorvane(*original, 0), testing::ExitedWithCode(1),
              "^Probleme acces pixels hors limites\n$");
  EXPECT_EXIT(original->CritereKorvane(*original, INT_MAX), testing::ExitedWithCode(1),
              "^Pas assez de memoire pour \\(2147483652 x 2147483649\\)\n$");
  const ImageGris empty(0, 3);
  EXPECT_EXIT(empty.CritereKorvane(*original, 3), testing::ExitedWithCode(1),
              "^CritereKorvane: segmentation vide\\.\\.\\.\n$");
  EXPECT_FALSE(FileExists("toto.bmp"));
}

TEST_F(CritereKorvaneDeathTest, LabelMapSizeLimitIsTheBmpFileSizeField) {
  // A 1 x 1 segmentation: window 37837 gives a 37837 x 37837 label map of 4294953598 bytes, the largest that
  // fits the 32-bit file size; one more is refused.
  korvane::CheckKorvaneArguments(1, 1, 37837);
  EXPECT_EXIT(korvane::CheckKorvaneArguments(1, 1, 37838), testing::ExitedWithCode(1),
              "^Pas assez de memoire pour \\(37840 x 37838\\)\n$");
}

TEST_F(CritereKorvaneDeathTest, LabelMapThatCannotBeCreated) {
  ScratchDir scratch;
  ASSERT_TRUE(std::filesystem::create_directory("toto.bmp"));
  TwoHalves fixture;
  EXPECT_EXIT(fixture.segmentation->CritereKorvane(*fixture.original, 3), testing::ExitedWithCode(1),
              "^WriteBmp: Erreur d'ouverture de fichier\\.\\.\\.\n$");
}

// ----- The label map file

// The 24-bit file the label map must give: 54-byte header, rows bottom-up, blue = label, (width mod 4) bytes '0'.
std::string ExpectedLabelMap(const std::vector<std::vector<int>>& paddedRows) {
  const int width = static_cast<int>(paddedRows[0].size());
  const int height = static_cast<int>(paddedRows.size());
  const uint32_t imageBytes = static_cast<uint32_t>((3 * width + width % 4) * height);
  std::string bytes;
  auto put = [&](uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(19778, 2);
  put(54 + imageBytes, 4);
  put(0, 2);
  put(0, 2);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(imageBytes, 4);
  put(2834, 4);
  put(2834, 4);
  put(0, 4);
  put(0, 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      put(static_cast<uint32_t>(paddedRows[y][x]), 3);
    }
    bytes.append(static_cast<size_t>(width % 4), '0');
  }
  return bytes;
}

TEST(CritereKorvane, LabelMapOfFourByThreeWithWindowThree) {
  ScratchDir scratch;
  // Levels: 7 (6 pixels) -> 0, 2 (4 pixels) -> 1, 9 (2 pixels) -> 2.
  const auto segmentation = FromRows({{7, 7, 2, 9}, {7, 7, 2, 9}, {7, 7, 2, 2}});
  const auto original = Filled(4, 3, 100);
  segmentation->CritereKorvane(*original, 3);
  EXPECT_EQ(ReadFileBytes("toto.bmp"),
            ExpectedLabelMap(
                {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 0}, {0, 0, 0, 1, 2, 0}, {0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(ReadFileBytes("toto.bmp").size(), 54u + 20 * 5);
}

TEST(CritereKorvane, LabelMapOfAnEvenWindowAndOfWindowOne) {
  ScratchDir scratch;
  const auto segmentation = FromRows({{5, 6}, {6, 6}});
  const auto original = Filled(2, 2, 100);
  // w = 4: r = 1, the map is 5 x 5 with the image at (1, 1).
  segmentation->CritereKorvane(*original, 4);
  EXPECT_EQ(ReadFileBytes("toto.bmp"),
            ExpectedLabelMap({{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}));
  // w = 1: no padding at all.
  segmentation->CritereKorvane(*original, 1);
  EXPECT_EQ(ReadFileBytes("toto.bmp"), ExpectedLabelMap({{1, 0}, {0, 0}}));
}

// ----- maxWindow

TEST(MaxWindow, LargestEntryStartingFromZero) {
  korvane::IntMatrix m(3, 3);
  EXPECT_EQ(maxWindow(m.data(), 3), 0);
  m.Fill(-5);
  EXPECT_EQ(maxWindow(m.data(), 3), 0);
  m[2][1] = 7;
  m[0][2] = 6;
  EXPECT_EQ(maxWindow(m.data(), 3), 7);
  EXPECT_EQ(maxWindow(m.data(), 2), 0);  // only the top-left 2 x 2 block is read
  EXPECT_EQ(maxWindow(m.data(), 0), 0);
}

}  // namespace
