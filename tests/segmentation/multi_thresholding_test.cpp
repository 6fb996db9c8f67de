/*
 * Tests the histogram multi-thresholding steps: level tolerance, integer smoothing, peak finding
 * with a guard bin at index 256, accumulation of peaks, centroid grouping by mean or median within
 * a radius m, and derivation of thresholds and modes from the grouped histogram. It then checks
 * how these are applied to pixels and to whole images through MultiSeuillage. Histograms have
 * kBinsHistogramme entries, indexed up to the guard bin 256. Grouper and Seuiller wrap the two
 * grouping calls, capture what they print and require a return of 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include <korvane/image/image_gris.h>
#include <korvane/segmentation/multi_thresholding.h>
#include <korvane/surface/multi_thresholding.h>

namespace {

using Histo = std::array<int, kBinsHistogramme>;

// Starts from an all-zero histogram, guard bin included, and sets only the listed bins.
Histo Pics(std::initializer_list<std::pair<int, int>> binsAndCounts) {
  Histo h{};
  for (const auto& [bin, count] : binsAndCounts) h[bin] = count;
  return h;
}

// Without a messages pointer, any text printed by histoCentroid fails the test. With one, the text
// is handed back so that warnings can be compared.
std::array<int, 256> Grouper(const Histo& h, int m, int method, std::string* messages = nullptr) {
  std::array<int, 256> out{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(histoCentroid(h.data(), out.data(), m, method), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (messages != nullptr) {
    *messages = printed;
  } else {
    EXPECT_EQ(printed, "");
  }
  return out;
}

// Returns the occupied bins in ascending order, which is how grouping results are compared.
std::vector<int> BinsNonVides(const std::array<int, 256>& h) {
  std::vector<int> bins;
  for (int b = 0; b < 256; ++b) {
    if (h[b] != 0) bins.push_back(b);
  }
  return bins;
}

// Each pair is an interval end: 13 for 0..15, 7 for 16..35, 3 for 36..235 and 5 for 236..255.
TEST(ToleranceNiveau, StepsAtTheIntervalBounds) {
  const std::pair<int, int> cases[] = {{0, 13}, {15, 13}, {16, 7}, {35, 7}, {36, 3}, {235, 3}, {236, 5}, {255, 5}};
  for (const auto& [v, expected] : cases) EXPECT_EQ(toleranceNiveau(v), expected) << "v = " << v;
}

// The kernel weights are 1, 2, 4, 2, 1 tenths: 100 spreads to 10, 20, 40, 20, 10 and keeps its
// total. For 7 each share truncates (7 x 1 / 10 = 0, 7 x 2 / 10 = 1, 7 x 4 / 10 = 2), so small
// bins lose mass.
TEST(LisserHisto, SpreadsASpikeWithTruncatingIntegerKernel) {
  Histo h = Pics({{10, 100}});
  lisserHisto(h.data());
  EXPECT_EQ(h[8], 10);
  EXPECT_EQ(h[9], 20);
  EXPECT_EQ(h[10], 40);
  EXPECT_EQ(h[11], 20);
  EXPECT_EQ(h[12], 10);
  EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0), 100);

  Histo small = Pics({{10, 7}});
  lisserHisto(small.data());
  EXPECT_EQ(small[8], 0);  // 7 / 10 truncates
  EXPECT_EQ(small[9], 1);
  EXPECT_EQ(small[10], 2);
}

// At either end the kernel loses its outer weights, so bin 0 keeps 50 of 100. The guard bin 256 is
// smoothed like any other bin.
TEST(LisserHisto, ShortKernelsAtBothEndsIncludingTheGuardBin) {
  Histo low = Pics({{0, 100}});
  lisserHisto(low.data());
  EXPECT_EQ(low[0], 50);
  EXPECT_EQ(low[1], 25);
  EXPECT_EQ(low[2], 10);

  Histo high = Pics({{256, 100}});
  lisserHisto(high.data());
  EXPECT_EQ(high[254], 10);
  EXPECT_EQ(high[255], 25);
  EXPECT_EQ(high[256], 50);
}

// 6 x 4e8 exceeds the 32-bit int range, yet the exact 240000000 comes out, so the weighted sum
// does not overflow int. Bin 99 gets (2 + 1) x 4e8 / 10.
TEST(LisserHisto, LargeAccumulatedBinsDoNotOverflow) {
  Histo h = Pics({{100, 400000000}, {101, 400000000}});
  lisserHisto(h.data());
  EXPECT_EQ(h[100], 240000000);  // (4 + 2) x 4e8 / 10
  EXPECT_EQ(h[99], 120000000);
}

// Two parabolic bumps peaking at 80 (bin 50) and 100 (bin 150). Peaks are stored from index 1 and
// the return value is their count; the mean is the integer total over bins 0..255 divided by 256.
TEST(TrouverPics, FindsLocalMaximaAndTheMeanLevel) {
  Histo h{};
  for (int i = -3; i <= 3; ++i) {
    h[50 + i] = 80 - 5 * i * i;
    h[150 + i] = 100 - 5 * i * i;  // a later peak must rise above the previous one to count
  }
  int peaks[kCapacitePics];
  int mean = -1;
  const int d = trouverPics(h.data(), peaks, 0, &mean);
  ASSERT_EQ(d, 2);
  EXPECT_EQ(peaks[1], 50);
  EXPECT_EQ(peaks[2], 150);
  const int total = std::accumulate(h.begin(), h.begin() + 256, 0);
  EXPECT_EQ(mean, total / 256);
}

// Counts falling from bin 0 make bin 0 itself the first peak.
TEST(TrouverPics, DecreasingStartRecordsBinZero) {
  Histo h = Pics({{0, 30}, {1, 20}, {2, 10}, {100, 5}, {101, 9}, {102, 5}});
  int peaks[kCapacitePics];
  int mean = 0;
  const int d = trouverPics(h.data(), peaks, 0, &mean);
  ASSERT_EQ(d, 1);
  EXPECT_EQ(peaks[1], 0);  // 101 is lower than the previous candidate: not a new peak
}

// A ramp from 1 to 56 rises into bin 255. The guard is set to h[255] - 1, so the rise ends there
// and 255 counts as a peak.
TEST(TrouverPics, GuardBinClosesARiseIntoTheLastBin) {
  Histo h{};
  for (int b = 200; b <= 255; ++b) h[b] = b - 199;
  h[256] = 1000;  // overwritten by the guard value
  int peaks[kCapacitePics];
  int mean = 0;
  const int d = trouverPics(h.data(), peaks, 0, &mean);
  EXPECT_EQ(h[256], h[255] - 1);
  ASSERT_EQ(d, 1);
  EXPECT_EQ(peaks[1], 255);
}

// With a tolerance of 5, peaks at 40 and 42 are close together: only one of them, the higher, is
// kept.
TEST(TrouverPics, CloseLowerPeakDoesNotReplaceTheHigherOne) {
  Histo h = Pics({{40, 10}, {41, 3}, {42, 8}, {43, 2}, {120, 11}});
  int peaks[kCapacitePics];
  int mean = 0;
  EXPECT_EQ(trouverPics(h.data(), peaks, 5, &mean), 2);
  EXPECT_EQ(peaks[1], 40);
  EXPECT_EQ(peaks[2], 120);
  Histo higher = Pics({{40, 8}, {41, 3}, {42, 10}, {43, 2}, {120, 11}});
  EXPECT_EQ(trouverPics(higher.data(), peaks, 5, &mean), 2);
  EXPECT_EQ(peaks[1], 42);  // the higher close peak replaces the first one
  EXPECT_EQ(peaks[2], 120);
}

// Each odd bin is higher than the one before, so all 128 of them are peaks. The list, indexed from
// 1, reaches index 128.
TEST(TrouverPics, AlternatingHistogramStaysInsideThePeakList) {
  Histo h{};
  for (int b = 0; b < 256; ++b) h[b] = (b % 2 == 1) ? 100 + b : 0;
  int peaks[kCapacitePics];
  int mean = 0;
  const int d = trouverPics(h.data(), peaks, 0, &mean);
  EXPECT_EQ(d, 128);
  EXPECT_EQ(peaks[128], 255);
}

TEST(CumulerPics, AddsOnlyPeaksAboveTheMeanLevel) {
  // Totals 2009 and 2012: mean level 7 in both.
  Histo low = Pics({{30, 2000}, {101, 3}, {151, 6}});
  Histo acc{};
  acc[30] = 1;
  // Bin 30 (2000) is a peak above the mean of 7 and is added to the existing 1. Bin 151 holds 6,
  // not above 7, so nothing is added there.
  cumulerPics(low.data(), acc.data());
  EXPECT_EQ(acc[30], 2001);
  EXPECT_EQ(acc[151], 0);  // a peak, but not above the mean level
  Histo high = Pics({{30, 2000}, {101, 3}, {151, 9}});
  cumulerPics(high.data(), acc.data());
  EXPECT_EQ(acc[30], 4001);
  EXPECT_EQ(acc[151], 9);
  EXPECT_EQ(acc[101], 0);
}

// A lone bin has nothing to group with and keeps its count.
TEST(HistoCentroid, SingleBinIsStable) {
  const auto out = Grouper(Pics({{77, 12}}), 5, 0);
  EXPECT_EQ(BinsNonVides(out), std::vector<int>{77});
  EXPECT_EQ(out[77], 12);
}

TEST(HistoCentroid, HandComputedMeanGrouping) {
  // Radius 1: bins 10 and 12 never share the window of the other's bin: stable.
  auto out = Grouper(Pics({{10, 1}, {12, 1}}), 1, 0);
  // Bins 10 and 12 are 2 apart, so a radius of 1 never puts both in one window.
  EXPECT_EQ(BinsNonVides(out), (std::vector<int>{10, 12}));
  // Radius 2: both windows hold both bins, mean 11.
  out = Grouper(Pics({{10, 1}, {12, 1}}), 2, 0);
  EXPECT_EQ(BinsNonVides(out), std::vector<int>{11});
  EXPECT_EQ(out[11], 2);
  // Mean 10.5 rounds half up.
  out = Grouper(Pics({{10, 1}, {11, 1}}), 2, 0);
  EXPECT_EQ(BinsNonVides(out), std::vector<int>{11});
  // Bins at both ends follow the first and the last window.
  out = Grouper(Pics({{0, 3}, {255, 3}}), 4, 0);
  EXPECT_EQ(BinsNonVides(out), (std::vector<int>{0, 255}));
}

// A fixed seed (7) makes the 20 random histograms, radii 1..20 and methods 0 or 1 reproducible.
// Grouping must keep the total, and, when nothing was printed, grouping the result again must
// change nothing.
TEST(HistoCentroid, ConservesTheTotalAndIsStableOnItsResult) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    Histo h{};
    for (int b = 0; b < 256; ++b) h[b] = static_cast<int>(rng() % 50);
    const int m = 1 + static_cast<int>(rng() % 20);
    const int method = static_cast<int>(rng() % 2);
    std::string messages;
    const auto out = Grouper(h, m, method, &messages);
    EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), std::accumulate(h.begin(), h.begin() + 256, 0));
    if (messages.empty()) {
      Histo again{};
      std::copy(out.begin(), out.end(), again.begin());
      EXPECT_EQ(Grouper(again, m, method), out) << "m = " << m << " method = " << method;
    }
  }
}

// The same array can serve as input and output: the pair 10, 12 still merges into 11.
TEST(HistoCentroid, OutputMayBeTheInput) {
  Histo h = Pics({{10, 1}, {12, 1}});
  histoCentroid(h.data(), h.data(), 2, 0);
  EXPECT_EQ(h[11], 2);
  EXPECT_EQ(h[10], 0);
}

// An out-of-range radius is reported and clamped: 0 and -4 act as 1, and 500 acts as 127.
TEST(HistoCentroid, RadiusOutsideRangeIsReportedAndBroughtInside) {
  const Histo h = Pics({{0, 5}, {200, 3}, {255, 4}});
  std::string messages;
  auto out = Grouper(h, 0, 0, &messages);
  EXPECT_EQ(messages, "histoCentroid: valeur de m incorrecte: 0\n");
  EXPECT_EQ(out, Grouper(h, 1, 0));
  out = Grouper(h, 500, 0, &messages);
  EXPECT_EQ(messages, "histoCentroid: valeur de m incorrecte: 500\n");
  EXPECT_EQ(out, Grouper(h, 127, 0));
  out = Grouper(h, -4, 1, &messages);
  EXPECT_EQ(messages, "histoCentroid: valeur de m incorrecte: -4\n");
  EXPECT_EQ(out, Grouper(h, 1, 1));
}

// Method 2 is reported, with the message text as the code prints it, and then grouped exactly as
// the median (method 1), which differs from the mean here.
TEST(HistoCentroid, UnknownMethodIsReportedAndWorksAsMedian) {
  const Histo h = Pics({{10, 1}, {11, 1}, {14, 6}});
  std::string messages;
  const auto out = Grouper(h, 3, 2, &messages);
  EXPECT_EQ(messages, "histoCentroid: methode non devloppee: 2\n");
  EXPECT_EQ(out, Grouper(h, 3, 1));
  EXPECT_NE(out, Grouper(h, 3, 0));
}

// The median of a window holding a single count is that bin, including at 0 and 255. Bins 0 and 50
// lie beyond a radius of 4 and stay apart.
TEST(HistoCentroid, MedianOfAWindowHoldingOneCountIsThatBin) {
  for (const int bin : {0, 1, 100, 255}) {
    const auto out = Grouper(Pics({{bin, 1}}), 3, 1);
    EXPECT_EQ(BinsNonVides(out), std::vector<int>{bin}) << "bin " << bin;
  }
  const auto out = Grouper(Pics({{0, 1}, {50, 1}}), 4, 1);
  EXPECT_EQ(BinsNonVides(out), (std::vector<int>{0, 50}));
}

// With 1 count at bin 20 and 9 at bin 22, the median is 22, and all 10 counts move there.
TEST(HistoCentroid, MedianMovesMassToTheHeavierSide) {
  const auto out = Grouper(Pics({{20, 1}, {22, 9}}), 3, 1);
  EXPECT_EQ(BinsNonVides(out), std::vector<int>{22});
  EXPECT_EQ(out[22], 10);
}

// Holds the output of thresMlCentroid. count stays -1 until the call sets it; there are count
// thresholds and count + 1 modes.
struct Seuillage {
  std::array<int, 256> thresholds{};
  std::array<float, 256> modes{};
  int count = -1;
};

// Always uses method 0 (mean) and requires that nothing is printed, including for the radius 0
// used by the automatic cases.
Seuillage Seuiller(const Histo& h, int m) {
  Seuillage s;
  testing::internal::CaptureStdout();
  EXPECT_EQ(thresMlCentroid(h.data(), s.thresholds.data(), m, 0, &s.count, s.modes.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  return s;
}

// The threshold is halfway between the modes: (40 + 201) / 2 = 120.5, stored as 120.
TEST(ThresMlCentroid, ModesAndHalfWayThresholds) {
  const Seuillage s = Seuiller(Pics({{40, 10}, {201, 7}}), 3);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.modes[0], 40.0f);
  EXPECT_EQ(s.modes[1], 201.0f);
  EXPECT_EQ(s.thresholds[0], 120);
}

// With m = 0 no radius warning is printed, unlike histoCentroid; an empty histogram yields no
// threshold.
TEST(ThresMlCentroid, EmptyHistogramHasNoModeAndNoThreshold) {
  const Seuillage s = Seuiller(Histo{}, 0);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.modes[0], 0.0f);
}

TEST(ThresMlCentroid, AutomaticRadiusStopsWhenThreeAndSixAgree) {
  // Bins 8 apart: radius 3 and 6 leave them apart, radius 9 would join them.
  const Histo apart = Pics({{100, 5}, {108, 5}});
  // Confirms the premise: a radius of 9 does merge the bins 8 apart.
  ASSERT_EQ(BinsNonVides(Grouper(apart, 9, 0)).size(), 1u);
  Seuillage s = Seuiller(apart, 0);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.modes[0], 100.0f);
  EXPECT_EQ(s.modes[1], 108.0f);
  // Bins 5 apart: 3 keeps them, 6 joins them, so 9 is tried and its result kept.
  const Histo near = Pics({{100, 5}, {105, 5}, {130, 1}});
  s = Seuiller(near, 0);
  const auto nine = BinsNonVides(Grouper(near, 9, 0));
  ASSERT_EQ(static_cast<int>(nine.size()), s.count + 1);
  for (size_t i = 0; i < nine.size(); ++i) EXPECT_EQ(s.modes[i], static_cast<float>(nine[i]));
}

// A level of (x + 7y) % 256, so a 256 x 1 image holds every level once.
int Rampe(int x, int y) { return (x + 7 * y) % 256; }

// With the single threshold 120, levels below it take mode 40 and levels 120 and above take mode
// 201.
TEST(AppliquerSeuils, PixelsTakeTheModeOfTheirInterval) {
  const auto image = korvane_test::FromFunction(256, 1, Rampe);
  std::vector<unsigned char> out(256, 9);
  const int thresholds[] = {120};
  const float modes[] = {40.0f, 201.0f};
  appliquerSeuils(*image, out.data(), thresholds, 1, modes);
  EXPECT_EQ(out[0], 40);
  EXPECT_EQ(out[119], 40);
  EXPECT_EQ(out[120], 201);
  EXPECT_EQ(out[255], 201);
}

// The output is row-major (y * width + x). The mode 2.9 is written as 2, so float modes are
// truncated on store.
TEST(AppliquerSeuils, RowMajorOutputOfATallImage) {
  const auto image = korvane_test::FromFunction(3, 5, Rampe);
  std::vector<unsigned char> out(15, 0);
  const int thresholds[] = {10};
  const float modes[] = {1.0f, 2.9f};
  appliquerSeuils(*image, out.data(), thresholds, 1, modes);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(out[y * 3 + x], image->GetPixel(x, y) < 10 ? 1 : 2) << x << "," << y;
    }
  }
}

// The guard bin 256 is ignored: differing only there still compares equal, while a difference at
// 255 does not.
TEST(HistogrammesEgaux, ComparesTheFirst256BinsOnly) {
  Histo a = Pics({{3, 4}});
  Histo b = a;
  b[256] = 99;
  EXPECT_EQ(histogrammesEgaux(a.data(), b.data()), 1);
  b[255] = 1;
  EXPECT_EQ(histogrammesEgaux(a.data(), b.data()), 0);
}

// The centre 100 exceeds its four neighbours and is counted with weight 1, that is 5 less one per
// neighbour it exceeds. The guard bin, preset to 5, ends at 0.
TEST(HistoPondere, WeightsPixelsByTheNeighboursTheyExceed) {
  const auto image = korvane_test::Filled(3, 3, 10);
  image->SetPixel(1, 1, 100);  // exceeds its four neighbours by more than 3
  Histo h{};
  h[256] = 5;
  histoPondere(*image, 0, 2, 0, 2, h.data());
  EXPECT_EQ(h[100], 1);
  // Level 10 (tolerance 13) exceeds neither 10 nor the outside 0 by more than 13: weight 5 each.
  EXPECT_EQ(h[10], 8 * 5);
  EXPECT_EQ(h[256], 0);
  // A bright border pixel counts its missing neighbours as exceeded.
  const auto bright = korvane_test::Filled(2, 1, 200);
  histoPondere(*bright, 0, 0, 0, 1, h.data());
  // Each 200 pixel (tolerance 3) exceeds its three missing neighbours, taken as 0, but not its
  // equal neighbour: weight 5 - 3 = 2, twice.
  EXPECT_EQ(h[200], 2 * (5 - 3));
}

// At 31 x 40 no full block fits, and every pixel comes out 0.
TEST(MultiSeuillage, ImageSmallerThanABlockBecomesBlack) {
  const auto image = korvane_test::FromFunction(31, 40, Rampe);
  image->MultiSeuillage(0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 31; ++x) ASSERT_EQ(image->GetPixel(x, y), 0);
  }
}

// Each half keeps its level, and both isolated pixels are pulled to their half's mode: 63 to 60
// and 170 to 180. Nothing is printed.
TEST(MultiSeuillage, TwoFlatHalvesKeepTheirLevels) {
  const auto image = korvane_test::FromFunction(64, 64, [](int x, int) { return x < 32 ? 60 : 180; });
  image->SetPixel(5, 5, 63);     // close to 60: joins its mode
  image->SetPixel(40, 40, 170);  // closer to 180 than to 60
  testing::internal::CaptureStdout();
  image->MultiSeuillage(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(image->GetPixel(x, y), x < 32 ? 60 : 180) << x << "," << y;
  }
}

// A single level gives a single mode, so radius 5 leaves a 96 x 40 image untouched.
TEST(MultiSeuillage, FlatImageIsUnchanged) {
  const auto image = korvane_test::Filled(96, 40, 123);
  image->MultiSeuillage(5);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 96; ++x) ASSERT_EQ(image->GetPixel(x, y), 123);
  }
}

}  // namespace
