// The fast window analysis against a cell-by-cell reference, on seeded random label maps of many shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/images.h"
#include <korvane/criteria/contrast/label_ranking.h>
#include <korvane/criteria/contrast/ordered_score.h>
#include <korvane/criteria/contrast/strip_score.h>
#include <korvane/criteria/contrast/window_contrasts.h>
#include <korvane/criteria/contrast/window_kernel.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/level_counts.h>

namespace {

// Both planes are column-major, indexed x * H + y, through Label and Grey.
struct Maps {
  int W, H;
  std::vector<uint8_t> labels;  // column-major
  std::vector<uint8_t> grey;
  uint8_t Label(int x, int y) const { return labels[static_cast<size_t>(x) * H + y]; }
  int Grey(int x, int y) const { return grey[static_cast<size_t>(x) * H + y]; }
};

// Label maps of different characters: pixel noise, blobs (a few random rectangles painted over each other),
// stripes; grey levels uniform over 0..greyRange-1, so that small ranges give regions with V <= 1.
Maps RandomMaps(std::mt19937& random, int W, int H, int K, int greyRange, int style) {
  Maps m{W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H), std::vector<uint8_t>(static_cast<size_t>(W) * H)};
  // Labels lie in 0..K-1 and are stored as bytes, so K must stay within 1..256.
  std::uniform_int_distribution<int> label(0, K - 1), grey(0, greyRange - 1);
  for (auto& g : m.grey) g = static_cast<uint8_t>(grey(random));
  if (style == 0) {
    for (auto& l : m.labels) l = static_cast<uint8_t>(label(random));
  } else if (style == 1) {
    std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1);
    for (int n = 0; n < 3 * K; ++n) {
      const int x0 = px(random), y0 = py(random), x1 = px(random), y1 = py(random);
      const uint8_t l = static_cast<uint8_t>(label(random));
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) m.labels[static_cast<size_t>(x) * H + y] = l;
    }
  } else {
    const int period = 1 + static_cast<int>(random() % 5);
    // Diagonal stripes. For example, with period 2 and K = 3, pixel (1, 1) gives (1 + 2) / 2 = 1,
    // so label 1.
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        m.labels[static_cast<size_t>(x) * H + y] = static_cast<uint8_t>(((x + 2 * y) / period) % K);
  }
  return m;
}

// Copies the double's representation, so EXPECT_EQ demands identical bits and tells -0 from +0.
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Per-pixel maxima and interior flags in the same column-major order as Maps, plus the criterion
// value.
struct Reference {
  std::vector<int> internal, external;
  std::vector<bool> interior;
  double value = 0;
};

// Straight from the definition: every window cell is visited; regions are summed one after the other.
Reference Slow(const Maps& m, int w, int K) {
  // The window runs from offset -r to w - 1 - r. For an even w it reaches one cell further after
  // the pixel than before it: w = 4 gives r = 1 and offsets -1..2.
  const int W = m.W, H = m.H, r = (w - 1) / 2;
  Reference ref;
  ref.internal.assign(static_cast<size_t>(W) * H, 0);
  ref.external.assign(ref.internal.size(), 0);
  ref.interior.assign(ref.internal.size(), false);
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < H; ++y) {
      const size_t i = static_cast<size_t>(x) * H + y;
      int in = 0, ex = 0;
      for (int a = 0; a < w; ++a) {
        for (int b = 0; b < w; ++b) {
          const int qx = x - r + a, qy = y - r + b;
          // Cells outside the image are skipped, so border windows are truncated rather than
          // padded.
          if (qx < 0 || qy < 0 || qx >= W || qy >= H) continue;
          // The centre cell shares its own label and contributes 0 to the internal maximum. Both
          // maxima start at 0, so a window with no cell of another label leaves the external
          // maximum at 0.
          const int c = std::abs(m.Grey(qx, qy) - m.Grey(x, y));
          if (m.Label(qx, qy) == m.Label(x, y))
            in = std::max(in, c);
          else
            ex = std::max(ex, c);
        }
      }
      ref.internal[i] = in;
      ref.external[i] = ex;
      // Border pixels are never interior, and none are when W or H is below 3; otherwise all 8
      // neighbours must carry the centre's label.
      bool inside = x >= 1 && y >= 1 && x <= W - 2 && y <= H - 2;
      for (int dx = -1; dx <= 1 && inside; ++dx)
        for (int dy = -1; dy <= 1; ++dy) inside = inside && m.Label(x + dx, y + dy) == m.Label(x, y);
      ref.interior[i] = inside;
    }
  }
  double weighted = 0;
  for (int j = 0; j < K; ++j) {
    // v is the region's highest grey level; -1 marks that no pixel has been seen yet.
    int size = 0, boundary = 0, v = -1;
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        if (m.Label(x, y) == j) {
          ++size;
          boundary += ref.interior[static_cast<size_t>(x) * H + y] ? 0 : 1;
          v = std::max(v, m.Grey(x, y));
        }
    // Labels absent from the map contribute nothing to the weighted sum.
    if (size == 0) continue;
    double sIn = 0, sOut = 0;
    // Pass 0 adds the interior pixels, pass 1 the boundary ones, so sIn receives every interior
    // term before any boundary term. The bitwise comparison holds the fast code to the result of
    // this order.
    for (int pass = 0; pass < 2; ++pass)
      for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
          const size_t i = static_cast<size_t>(x) * H + y;
          // Regions whose highest grey is 0 or 1 skip every pixel, which leaves sIn = sOut = 0 and
          // never divides by v - 1 <= 0.
          if (m.Label(x, y) != j || ref.interior[i] != (pass == 0) || v <= 1) continue;
          // Maxima are scaled by v - 1. For example, v = 101 and an external maximum of 50 add
          // 0.5.
          if (pass == 1) sOut += ref.external[i] / static_cast<double>(v - 1);
          sIn += ref.internal[i] / static_cast<double>(v - 1);
        }
    // ci averages over all the region's pixels, ce over its boundary pixels only. A region with no
    // boundary pixel gets ce = 1.
    const double ci = sIn / size, ce = boundary > 0 ? sOut / boundary : 1.0;
    // For example, ci = 0.2 and ce = 0.5 score 1 - 0.4 = 0.6. A ci of 0 scores ce itself, and ci
    // >= ce scores 0.
    const double score = (0 < ci && ci < ce) ? 1 - ci / ce : (ci == 0 ? ce : 0);
    weighted += size * score;
  }
  ref.value = weighted / (static_cast<double>(W) * H);
  return ref;
}

// Every pixel's two maxima and interior bit against the reference.
void ExpectMapsMatch(const Maps& m, const Reference& ref, const korvane::WindowContrasts& fast) {
  for (int x = 0; x < m.W; ++x) {
    for (int y = 0; y < m.H; ++y) {
      const size_t i = static_cast<size_t>(x) * m.H + y;
      ASSERT_EQ(fast.internal[i], ref.internal[i]) << "internal at (" << x << ", " << y << ")";
      ASSERT_EQ(fast.external[i], ref.external[i]) << "external at (" << x << ", " << y << ")";
      ASSERT_EQ(fast.Interior(x, y), ref.interior[i]) << "interior at (" << x << ", " << y << ")";
    }
  }
}

void ExpectSame(const Maps& m, int w, int K, int threads,
                korvane::WindowStrategy strategy = korvane::WindowStrategy::kAuto) {
  SCOPED_TRACE(testing::Message() << m.W << " x " << m.H << ", w = " << w << ", K = " << K << ", threads = " << threads
                                  << ", strategy " << static_cast<int>(strategy));
  const Reference ref = Slow(m, w, K);
  const korvane::WindowContrasts fast =
      korvane::ComputeWindowContrasts(m.labels.data(), m.grey.data(), m.W, m.H, w, threads, K, strategy);
  ExpectMapsMatch(m, ref, fast);
  // The criterion is computed from the fast maps, so a matching value also checks the region sums
  // separately from the maps.
  const double value = korvane::KorvaneFromContrasts(fast, m.labels.data(), K);
  uint64_t a, b;
  std::memcpy(&a, &value, 8);
  std::memcpy(&b, &ref.value, 8);
  EXPECT_EQ(a, b) << value << " vs " << ref.value;
}

TEST(WindowContrasts, MatchTheCellByCellReferenceOnRandomMaps) {
  std::mt19937 random(20261216);
  // Every fourth trial allows windows up to 60, larger than any 1..23 image. Every seventh limits
  // grey to 0..1 for the V <= 1 branch. Styles rotate and threads run 1..4.
  for (int trial = 0; trial < 400; ++trial) {
    const int W = 1 + static_cast<int>(random() % 23);
    const int H = 1 + static_cast<int>(random() % 23);
    const int K = 1 + static_cast<int>(random() % 6);
    const int w = 1 + static_cast<int>(random() % (trial % 4 == 0 ? 60 : 12));
    const int greyRange = (trial % 7 == 0) ? 2 : 256;
    const Maps m = RandomMaps(random, W, H, K, greyRange, trial % 3);
    ExpectSame(m, w, K, 1 + trial % 4);
  }
}

// The line analysis and the region by region analysis, each forced, on every kind of map (the automatic choice
// takes the regions for compact or fragmented ones only); strips of rows and boxes wider than the image included.
TEST(WindowContrasts, BothStrategiesMatchTheReference) {
  std::mt19937 random(1512);
  for (int trial = 0; trial < 240; ++trial) {
    // One in ten trials is 200 to 399 rows tall and another one in ten is 130 to 329 columns wide,
    // so both shapes appear.
    const bool tall = trial % 10 == 0;  // several tiles of rows per region
    const bool wide = trial % 10 == 5;  // several tiles of columns
    const int W = wide ? 130 + static_cast<int>(random() % 200) : 1 + static_cast<int>(random() % 23);
    const int H = tall ? 200 + static_cast<int>(random() % 200) : 1 + static_cast<int>(random() % 23);
    const int K = 1 + static_cast<int>(random() % 9);
    const int w = 1 + static_cast<int>(random() % (trial % 4 == 0 ? 40 : 12));
    const Maps m = RandomMaps(random, W, H, K, trial % 7 == 0 ? 2 : 256, trial % 3);
    for (auto strategy :
         {korvane::WindowStrategy::kLines, korvane::WindowStrategy::kRegions, korvane::WindowStrategy::kOffsets}) {
      // The same map goes through all three forced strategies.
      ExpectSame(m, w, K, 1 + trial % 3, strategy);
    }
  }
}

// The offset kernel on every instruction set this processor runs, the generic one included, band by band of
// columns: columns of 1 to 3 blocks of lanes and a partial block, windows reaching past every side.
TEST(WindowContrasts, OffsetKernelGivesTheReferenceBytesOnEveryInstructionSet) {
  std::mt19937 random(3110);
  std::vector<korvane::KernelIsa> sets;
  for (auto isa : {korvane::KernelIsa::kPlain, korvane::KernelIsa::kAvx2, korvane::KernelIsa::kAvx512}) {
    // Only the sets this processor reports as supported are run; an unsupported one is simply left
    // out of the loop.
    if (korvane::KernelIsaSupported(isa)) sets.push_back(isa);
  }
  for (int trial = 0; trial < 120; ++trial) {
    const int W = 1 + static_cast<int>(random() % 19);
    const int H = trial % 3 == 0 ? 1 + static_cast<int>(random() % 9) : 1 + static_cast<int>(random() % 200);
    const int K = 1 + static_cast<int>(random() % 7);
    const int w = 1 + static_cast<int>(random() % 16);
    const Maps m = RandomMaps(random, W, H, K, trial % 5 == 0 ? 2 : 256, trial % 3);
    const Reference ref = Slow(m, w, K);
    // x0 lies in 0..W-1 and x1 in x0 + 1..W, so the band is never empty and ends inside the image.
    // For example, W = 5 and x0 = 3 allow x1 = 4 or 5.
    const int x0 = static_cast<int>(random() % W);
    const int x1 = x0 + 1 + static_cast<int>(random() % (W - x0));
    for (const korvane::KernelIsa isa : sets) {
      SCOPED_TRACE(testing::Message() << W << " x " << H << ", w = " << w << ", columns " << x0 << ".." << x1
                                      << ", instruction set " << static_cast<int>(isa));
      // The outputs hold only the band, column-major; at = x0 * H + i maps each entry back into
      // the whole reference.
      const size_t n = static_cast<size_t>(x1 - x0) * H;
      // Prefilled with 77 rather than 0, so the kernel is not credited with zeros it never wrote.
      std::vector<uint8_t> internal(n, 77), external(n, 77);
      korvane::OffsetScratch scratch;
      korvane::OffsetWindowMaxima(m.labels.data(), m.grey.data(), W, H, w, x0, x1, internal.data(), external.data(),
                                  scratch, isa);
      for (size_t i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>(x0) * H + i;
        ASSERT_EQ(internal[i], ref.internal[at]) << "internal at " << at;
        ASSERT_EQ(external[i], ref.external[at]) << "external at " << at;
      }
    }
  }
}

// Wider labels reach the offset kernel as byte planes: labels that differ in their higher bytes only (their low
// bytes all 0) must still tell the regions apart.
template <typename L>
void ExpectWideLabelsMatch(const Maps& m, int w, int K, int shift, int threads) {
  SCOPED_TRACE(testing::Message() << m.W << " x " << m.H << ", w = " << w << ", shift " << shift);
  const Reference ref = Slow(m, w, K);
  std::vector<L> wide(m.labels.size());
  // The shift empties the low byte or bytes. For example, with shift 8, label 3 becomes 768.
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<L>(int64_t{m.labels[i]} << shift);
  // One more than the largest shifted label. For example, K = 4 and shift 8 give 3 * 256 + 1 =
  // 769, so every wide label lies in 0..wideK - 1.
  const int wideK = static_cast<int>((int64_t{K - 1} << shift) + 1);
  const korvane::WindowContrasts fast = korvane::ComputeWindowContrasts(
      wide.data(), m.grey.data(), m.W, m.H, w, threads, wideK, korvane::WindowStrategy::kOffsets);
  // Only the maps are compared here; the criterion value is not checked for wide labels.
  ExpectMapsMatch(m, ref, fast);
}

TEST(WindowContrasts, WideLabelsTakeTheOffsetKernelOnBytePlanes) {
  std::mt19937 random(2412);
  for (int trial = 0; trial < 40; ++trial) {
    const int W = 1 + static_cast<int>(random() % 40);
    const int H = 1 + static_cast<int>(random() % 140);
    const int K = 2 + static_cast<int>(random() % 6);
    const int w = 1 + static_cast<int>(random() % 12);
    const Maps m = RandomMaps(random, W, H, K, 256, trial % 3);
    // With K <= 7, the 16-bit labels reach at most 6 << 8 = 1536 and the 32-bit ones 6 << 16.
    ExpectWideLabelsMatch<uint16_t>(m, w, K, 8, 1 + trial % 3);
    ExpectWideLabelsMatch<int32_t>(m, w, K, 16, 1 + trial % 3);
  }
}

TEST(WindowContrasts, LongWindowsUseTheBlockPathAndStayExact) {
  std::mt19937 random(7);
  for (int w : {23, 24, 25, 26, 31, 40, 41, 64, 97}) {
    // Each window gets a fresh map drawn from the same generator, and 97 is wider than the 70 x 83
    // image.
    const Maps m = RandomMaps(random, 70, 83, 5, 256, 1);
    ExpectSame(m, w, 5, 2);
  }
}

TEST(WindowContrasts, ResultDoesNotDependOnTheThreadCount) {
  std::mt19937 random(99);
  const Maps m = RandomMaps(random, 97, 61, 9, 256, 1);
  for (int w : {1, 2, 3, 7, 8, 15}) {
    // Counts up to 200 exceed both the 97 columns and the 61 rows.
    for (int threads : {1, 2, 3, 5, 97, 200}) ExpectSame(m, w, 9, threads);
  }
}

// The regions shared out among threads for their sums: each region stays whole on one thread, so every count
// gives the bits of one thread, on maps of a few large regions and of many small ones.
TEST(WindowContrasts, RegionSumsOnThreadsGiveTheBitsOfOneThread) {
  std::mt19937 random(404);
  for (const int K : {1, 2, 9, 200}) {
    for (const int style : {0, 1}) {
      const Maps m = RandomMaps(random, 83, 71, K, 256, style);
      for (const int w : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "K = " << K << ", style " << style << ", w = " << w);
        const korvane::WindowContrasts contrasts =
            korvane::ComputeWindowContrasts(m.labels.data(), m.grey.data(), m.W, m.H, w, 1, K);
        korvane::RegionScores alone;
        const double value = korvane::KorvaneFromContrasts(contrasts, m.labels.data(), K, &alone, 1);
        EXPECT_EQ(Bits(value), Bits(Slow(m, w, K).value));
        // 300 threads are far more than the regions when K is 1, 2 or 9.
        for (const int threads : {2, 3, 7, 300}) {
          korvane::RegionScores shared;
          EXPECT_EQ(Bits(korvane::KorvaneFromContrasts(contrasts, m.labels.data(), K, &shared, threads)), Bits(value))
              << threads << " threads";
          for (int j = 0; j < K; ++j) {
            EXPECT_EQ(Bits(shared.internal[j]), Bits(alone.internal[j])) << j;
            EXPECT_EQ(Bits(shared.external[j]), Bits(alone.external[j])) << j;
          }
        }
      }
    }
  }
}

// The criterion summed strip by strip (boundary maxima kept, interior ones summed at once) against the whole maps
// summed afterwards: same value, region table and maps, whatever the strip width, threads and label width.
template <typename L>
void ExpectStripsMatchWholeMaps(const Maps& m, int w, int K, int stripColumns, int threads) {
  SCOPED_TRACE(testing::Message() << m.W << " x " << m.H << ", w = " << w << ", K = " << K << ", strips of "
                                  << stripColumns << ", threads = " << threads << ", " << sizeof(L) << "-byte labels");
  // The byte labels are widened to L, so the strip and whole paths read the same label type.
  const std::vector<L> labels(m.labels.begin(), m.labels.end());
  const korvane::WindowContrasts whole =
      korvane::ComputeWindowContrasts(labels.data(), m.grey.data(), m.W, m.H, w, 1, K);
  korvane::RegionScores wholeScores;
  const double expected = korvane::KorvaneFromContrasts(whole, labels.data(), K, &wholeScores, 1);
  // The strip maps are written row-major (y * W + x) while WindowContrasts is column-major; the
  // loop at the end compares across the two layouts.
  const size_t pixels = static_cast<size_t>(m.W) * m.H;
  std::vector<uint8_t> internal(pixels), external(pixels);
  korvane::RegionTallies tallies;
  korvane::RegionScores scores;
  korvane::StripOutputs outputs;
  outputs.tallies = &tallies;
  outputs.scores = &scores;
  outputs.internalMap = internal.data();
  outputs.externalMap = external.data();
  outputs.stripColumns = stripColumns;
  const double value = korvane::KorvaneByStrips(labels.data(), m.grey.data(), m.W, m.H, w, K, threads, outputs);
  ASSERT_EQ(Bits(value), Bits(expected)) << value << " vs " << expected;
  for (int j = 0; j < K; ++j) {
    ASSERT_EQ(Bits(scores.internal[j]), Bits(wholeScores.internal[j])) << "region " << j;
    ASSERT_EQ(Bits(scores.external[j]), Bits(wholeScores.external[j])) << "region " << j;
    ASSERT_EQ(Bits(scores.score[j]), Bits(wholeScores.score[j])) << "region " << j;
    // Size, boundary count and highest grey of each region must match the whole analysis exactly.
    ASSERT_EQ(tallies.size[j], whole.regions.size[j]) << "region " << j;
    ASSERT_EQ(tallies.boundary[j], whole.regions.boundary[j]) << "region " << j;
    ASSERT_EQ(tallies.maxGrey[j], whole.regions.maxGrey[j]) << "region " << j;
  }
  for (int x = 0; x < m.W; ++x) {
    for (int y = 0; y < m.H; ++y) {
      const size_t row = static_cast<size_t>(y) * m.W + x, column = static_cast<size_t>(x) * m.H + y;
      ASSERT_EQ(internal[row], whole.internal[column]) << "internal at (" << x << ", " << y << ")";
      ASSERT_EQ(external[row], whole.external[column]) << "external at (" << x << ", " << y << ")";
    }
  }
}

TEST(StripScore, MatchesTheWholeMapsForEveryStripWidthWindowAndThreadCount) {
  struct Shape {
    int W, H;
  };
  // Tiny, one row, one column, thin, and wide enough for several tiles of the region analysis.
  const Shape shapes[] = {{1, 1}, {1, 37}, {37, 1}, {2, 50}, {50, 2}, {3, 3}, {23, 17}, {300, 40}};
  std::mt19937 random(2027);
  for (const Shape& shape : shapes) {
    for (int style = 0; style < 2; ++style) {
      const int K = 1 + static_cast<int>(random() % 7);
      // Style 1 draws grey from 0..2 only, so some regions have a highest grey of 1 or less.
      const Maps m = RandomMaps(random, shape.W, shape.H, K, style == 0 ? 256 : 3, style);
      for (int w = 1; w <= 15; ++w) {
        // Strip widths 1, 2, 5, 64 and 0 are tried for every window 1..15, with threads cycling
        // through 1..3.
        for (const int strip : {1, 2, 5, 64, 0}) ExpectStripsMatchWholeMaps<uint8_t>(m, w, K, strip, 1 + w % 3);
      }
      for (const int threads : {1, 2, 3, 7}) ExpectStripsMatchWholeMaps<uint8_t>(m, 7, K, 3, threads);
    }
  }
}

TEST(StripScore, WiderLabelsGiveTheSameBits) {
  std::mt19937 random(31);
  for (int style = 0; style < 3; ++style) {
    // 200 labels on a 140 x 33 map, with strip widths 17 and 29 that do not divide 140.
    const Maps m = RandomMaps(random, 140, 33, 200, 256, style);
    for (const int w : {3, 8}) {
      ExpectStripsMatchWholeMaps<uint16_t>(m, w, 200, 17, 2);
      ExpectStripsMatchWholeMaps<int32_t>(m, w, 200, 29, 3);
    }
  }
}

// The levels counted band by band, whatever the number of bands, and ranked by decreasing count with ties to the
// lower level.
TEST(WindowContrasts, LabelsByFrequencyBreaksTiesToTheLowerLevel) {
  std::vector<int> pixels;
  // Holds 6 + 6 + 5 + 25 = 42 pixels, exactly the 3 x 14 image.
  for (const auto& [level, count] : {std::pair<int, int>{10, 6}, {20, 6}, {30, 5}, {200, 25}}) {
    pixels.insert(pixels.end(), static_cast<size_t>(count), level);
  }
  std::mt19937 random(3);
  std::shuffle(pixels.begin(), pixels.end(), random);
  const auto segmentation = korvane_test::FromFunction(3, 14, [&pixels](int x, int y) { return pixels[3 * y + x]; });
  // Thread counts up to 40 exceed the 14 rows.
  for (const int threads : {1, 2, 5, 14, 40}) {
    int64_t counts[256];
    std::fill(std::begin(counts), std::end(counts), -7);  // replaced, not added to
    korvane::CountLevels(*segmentation, threads, counts);
    int table[256];
    // Four levels are present. 200 (25 pixels) takes rank 0. 10 and 20 tie at 6, and the lower
    // level 10 takes rank 1. 30 takes rank 3, and absent levels map to -1.
    EXPECT_EQ(korvane::ClasserParFrequence(counts, table), 4) << threads;
    EXPECT_EQ(counts[30], 5) << threads;
    EXPECT_EQ(counts[0], 0) << threads;
    EXPECT_EQ(table[200], 0) << threads;
    EXPECT_EQ(table[10], 1) << threads;
    EXPECT_EQ(table[20], 2) << threads;
    EXPECT_EQ(table[30], 3) << threads;
    EXPECT_EQ(table[0], -1) << threads;
  }
}

}  // namespace
