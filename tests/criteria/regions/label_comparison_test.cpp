/*
 * Tests two region-map operations on grey and colour images. CritereRecouvrement scores how well
 * one map's regions overlap another's and renumbers both maps by frequency. ApparierEtiquettes and
 * PairedLabels give each label of a second map the reference label it overlaps most. The pairing
 * is checked against SlowPairing, a dense-table reference, on seeded random maps. The failure
 * tests cover an empty map and a second map smaller than the reference, and show that such a map
 * is handled differently when failures throw, inside a CoreCall, or end the process.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/base/core_call.h>
#include <korvane/criteria/regions/region_operations.h>

using korvane_test::CaptureOut;

using korvane_test::FromRows;
using korvane_test::Random;
using korvane_test::Rows;
using korvane_test::RowsOf;

namespace {

// ----- Overlap criterion

TEST(CritereRecouvrement, MapAgainstItselfOrAgainstOneLevelGivesOne) {
  // A fixed seed keeps the random map the same on every run; the copy goes through rows, so the
  // map is compared with a separate image holding the same labels, not with itself.
  std::mt19937 rng(11);
  auto map = Random(rng, 9, 7, 5, 20);
  auto copy = FromRows(RowsOf(*map));
  EXPECT_EQ(map->CritereRecouvrement(*copy), 1.0);
  ImageGris flat(9, 7);
  // A freshly built image of the same size counts as one level here, and the score is still
  // exactly 1.
  EXPECT_EQ(map->CritereRecouvrement(flat), 1.0);
}

TEST(CritereRecouvrement, OneLevelAgainstAMapWhoseLargestRegionHoldsSixtyPercent) {
  ImageGris flat(10, 1);
  auto other = FromRows({{4, 4, 4, 4, 4, 4, 9, 9, 1, 1}});
  // The flat image is one region whose best overlap is the largest region of the other map, the
  // six 4s: S = 6 of N = 10, so 1 - (10 - 6) / 10 = 0.6.
  EXPECT_DOUBLE_EQ(flat.CritereRecouvrement(*other), 0.6);
  // Exact equality holds only because the expected value is computed with the same arithmetic as
  // the score.
  EXPECT_EQ(flat.CritereRecouvrement(*other), 1.0 - (10.0 - 6.0) / 10.0);
}

// Label 3 covers 20 pixels and label 7 covers 10, so the more frequent 3 becomes 0 and 7 becomes
// 1.
TEST(CritereRecouvrement, BothMapsComeBackRenumberedByFrequency) {
  Rows rows(3, std::vector<int>(10, 3));
  for (int x = 0; x < 10; ++x) rows[0][x] = 7;  // 10 pixels of 7, 20 of 3
  auto map = FromRows(rows);
  auto other = FromRows(rows);
  map->CritereRecouvrement(*other);
  // Both maps are checked because the call renumbers the argument as well as the map it is called
  // on.
  for (const ImageGris* image : {map.get(), other.get()}) {
    // GetPixel takes (x, y): (0, 0) is in row 0, which held 7; (0, 1) is in row 1, which held 3.
    EXPECT_EQ(image->GetPixel(0, 0), 1);
    EXPECT_EQ(image->GetPixel(0, 1), 0);
  }
}

TEST(CritereRecouvrement, SumsTheLargestOverlapOfEveryRegion) {
  auto map = FromRows({{1, 1, 1, 2, 2, 2}});
  auto other = FromRows({{5, 5, 6, 6, 6, 7}});
  // Region of 1: best overlap 2 (with 5); region of 2: best 2 (with 6): S = 4 of 6.
  EXPECT_EQ(map->CritereRecouvrement(*other), 1.0 - (6.0 - 4.0) / 6.0);
}

// A map of width 0 ends the process with code 1 and exactly this message.
TEST(CritereRecouvrementDeath, EmptyMapIsRefused) {
  ImageGris empty(0, 3);
  ImageGris other(2, 2);
  EXPECT_EXIT(empty.CritereRecouvrement(other), testing::ExitedWithCode(1),
              "^CritereRecouvrement: carte vide\\.\\.\\.\n$");
}

// ----- Label pairing

// The pairing written out as a dense table scanned once per pair, with its lists built by linear search.
template <typename Second>
Rows SlowPairing(const ImageCouleur& reference, const Second& second) {
  // Distinct values are collected in first-seen order, x outer and y inner; that order decides
  // ties below.
  const auto listOf = [](const auto& map) {
    std::vector<int> values;
    for (int x = 0; x < map.GetLargeur(); ++x) {
      for (int y = 0; y < map.GetHauteur(); ++y) {
        const int v = map.GetPixel(x, y);
        if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
      }
    }
    return values;
  };
  const std::vector<int> refs = listOf(reference);
  const std::vector<int> seconds = listOf(second);
  const auto pos = [](const std::vector<int>& list, int v) {
    return static_cast<int>(std::find(list.begin(), list.end(), v) - list.begin());
  };
  // Each cell counts the pixels where a reference label and a second label coincide.
  std::vector<std::vector<long>> table(refs.size(), std::vector<long>(seconds.size(), 0));
  for (int x = 0; x < reference.GetLargeur(); ++x) {
    for (int y = 0; y < reference.GetHauteur(); ++y) {
      ++table[pos(refs, reference.GetPixel(x, y))][pos(seconds, second.GetPixel(x, y))];
    }
  }
  // Second labels that never get paired keep 0, as in SecondLabelsWithoutPartnerKeepZero.
  std::vector<int> match(seconds.size(), 0);
  // Only as many pairs as the shorter list can hold are made, each time taking the largest
  // remaining count.
  for (size_t n = 0; n < std::min(refs.size(), seconds.size()); ++n) {
    long best = -1;
    size_t row = 0, col = 0;
    for (size_t r = 0; r < refs.size(); ++r) {
      for (size_t c = 0; c < seconds.size(); ++c) {
        // The strict comparison keeps the first cell met in row-then-column order when counts tie.
        if (table[r][c] > best) {
          best = table[r][c];
          row = r;
          col = c;
        }
      }
    }
    match[col] = refs[row];
    // The chosen row and column are set to -1 so neither label is paired again; fresh counts are
    // at least 0 and so always win over them.
    for (auto& cell : table[row]) cell = -1;
    for (auto& line : table) line[col] = -1;
  }
  Rows out(reference.GetHauteur(), std::vector<int>(reference.GetLargeur()));
  for (int y = 0; y < reference.GetHauteur(); ++y) {
    // Rows are indexed [y][x]; each pixel takes the reference label matched to its second label.
    for (int x = 0; x < reference.GetLargeur(); ++x) out[y][x] = match[pos(seconds, second.GetPixel(x, y))];
  }
  return out;
}

TEST(ApparierEtiquettes, RenamedRegionsTakeTheReferenceLabelsBack) {
  const Rows reference = {{10, 10, 20}, {30, 30, 20}};
  const Rows renamed = {{2, 2, 7}, {5, 5, 7}};
  auto ref = FromRows<ImageCouleur>(reference);
  ImageCouleur fromGrey(3, 2), fromColour(3, 2);
  ref->ApparierEtiquettes(*FromRows(renamed), fromGrey);
  ref->ApparierEtiquettes(*FromRows<ImageCouleur>(renamed), fromColour);
  EXPECT_EQ(RowsOf(fromGrey), reference);
  EXPECT_EQ(RowsOf(fromColour), reference);
}

TEST(ApparierEtiquettes, ALabelOverTwoRegionsTakesTheLargerOverlap) {
  // Second label 1 covers reference 8 (three pixels) and 9 (two pixels): it takes 8, and 9 is left for second
  // label 4.
  auto ref = FromRows<ImageCouleur>({{8, 8, 8, 9, 9, 9}});
  auto second = FromRows({{1, 1, 1, 1, 1, 4}});
  ImageCouleur out(6, 1);
  ref->ApparierEtiquettes(*second, out);
  EXPECT_EQ(RowsOf(out), (Rows{{8, 8, 8, 8, 8, 9}}));
}

TEST(ApparierEtiquettes, SecondLabelsWithoutPartnerKeepZero) {
  auto ref = FromRows<ImageCouleur>({{6, 6, 6, 6}});
  // The reference has one label, so only second label 1, with the largest overlap of two pixels,
  // gets 6; labels 2 and 3 get 0.
  auto second = FromRows({{1, 1, 2, 3}});
  ImageCouleur out(4, 1);
  ref->ApparierEtiquettes(*second, out);
  EXPECT_EQ(RowsOf(out), (Rows{{6, 6, 0, 0}}));
}

TEST(ApparierEtiquettes, EqualOverlapsGoToTheFirstReferenceLabelThenTheFirstSecondLabel) {
  // Scan order is x outer, y inner: reference 3 is met before 4, second 7 before 8.
  auto ref = FromRows<ImageCouleur>({{3, 4}, {3, 4}});
  auto second = FromRows({{7, 8}, {8, 7}});
  ImageCouleur out(2, 2);
  ref->ApparierEtiquettes(*second, out);
  // Every overlap is 1: (3, 7) is chosen first, then (4, 8).
  EXPECT_EQ(RowsOf(out), (Rows{{3, 4}, {4, 3}}));
}

TEST(ApparierEtiquettes, MatchesADenseTableOnSeededRandomMaps) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 60; ++round) {
    // Sizes run from 1 to 12 and level counts from 1 to 9, so single-row, single-column and
    // one-level maps all occur.
    const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
    const int refLevels = 1 + static_cast<int>(rng() % 9), secondLevels = 1 + static_cast<int>(rng() % 9);
    SCOPED_TRACE(testing::Message() << "round " << round);
    auto refGrey = Random(rng, w, h, refLevels, 1000);
    auto ref = FromRows<ImageCouleur>(RowsOf(*refGrey));
    auto second = Random(rng, w, h, secondLevels, 3);
    auto secondColour = FromRows<ImageCouleur>(RowsOf(*Random(rng, w, h, secondLevels, 70000)));
    ImageCouleur out(w, h), outColour(w, h);
    ref->ApparierEtiquettes(*second, out);
    ref->ApparierEtiquettes(*secondColour, outColour);
    // The grey and colour second maps are each checked against the reference pairing.
    ASSERT_EQ(RowsOf(out), SlowPairing(*ref, *second));
    ASSERT_EQ(RowsOf(outColour), SlowPairing(*ref, *secondColour));
  }
}

TEST(ApparierEtiquettes, ValueMissingFromTheSecondListPrintsErreurAndReadsOneCharacter) {
  // The grey second map is narrower: beyond it reads 0, a value that its own list does not hold.
  auto ref = FromRows<ImageCouleur>({{1, 2}});
  auto second = FromRows({{5}});
  ImageCouleur out(2, 1);
  // The sentinel 77 shows whether the pixel past the second map was written.
  out.SetPixel(1, 0, 77);
  std::istringstream input("xy");
  // Standard input is redirected to a string so the one character read can be seen; it is restored
  // before any assertion.
  std::streambuf* saved = std::cin.rdbuf(input.rdbuf());
  const std::string printed = CaptureOut([&] { ref->ApparierEtiquettes(*second, out); });
  std::cin.rdbuf(saved);
  EXPECT_EQ(printed, "erreur\n");
  EXPECT_EQ(input.get(), 'y');  // exactly one character was read
  // Pixel (0, 0), inside the second map, is written before the failure is met.
  EXPECT_EQ(out.GetPixel(0, 0), 1);
  EXPECT_EQ(out.GetPixel(1, 0), 77);  // left as it was
}

// A caller whose failures throw (a program, a binding) is refused at once: nothing printed, no character read
// from standard input, the output untouched.
TEST(ApparierEtiquettes, ValueMissingFromTheSecondListIsRefusedWithoutWaitingWhenFailuresThrow) {
  auto ref = FromRows<ImageCouleur>({{1, 2, 2}, {1, 1, 2}});
  auto second = FromRows({{5}});
  ImageCouleur out(3, 2);
  out.SetPixel(0, 0, 33);
  std::istringstream input("xy");
  std::streambuf* saved = std::cin.rdbuf(input.rdbuf());
  std::optional<korvane::Failure> failure;
  const std::string printed =
      CaptureOut([&] { failure = korvane_test::FailureOf([&] { ref->ApparierEtiquettes(*second, out); }); });
  std::cin.rdbuf(saved);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind(), korvane::FailureKind::Argument);
  EXPECT_EQ(failure->stream(), korvane::FailureStream::Out);
  EXPECT_EQ(failure->text(), "erreur\n");
  EXPECT_STREQ(failure->what(), "ApparierEtiquettes: la seconde carte ne couvre pas la carte de reference");
  EXPECT_EQ(printed, "");
  EXPECT_EQ(input.get(), 'x');  // nothing was read
  // Only the sentinel 33 remains, so no pixel was written, not even (0, 0), which the non-throwing
  // case above does write.
  EXPECT_EQ(RowsOf(out), (Rows{{33, 0, 0}, {0, 0, 0}}));
}

TEST(ApparierEtiquettes, InsideACoreCallAValueMissingFromTheSecondListIsRefusedWithoutWaiting) {
  auto ref = FromRows<ImageCouleur>({{1, 2}});
  auto second = FromRows({{5}});
  ImageCouleur out(2, 1);
  std::istringstream input("xy");
  std::streambuf* saved = std::cin.rdbuf(input.rdbuf());
  std::string message;
  const std::string printed = CaptureOut([&] {
    try {
      // While the CoreCall exists, the failure is thrown with a message that names the call and
      // the first uncovered pixel, (1, 0).
      const korvane::CoreCall call("PairedLabels");
      ref->ApparierEtiquettes(*second, out);
    } catch (const korvane::Failure& failure) {
      message = failure.what();
    }
  });
  std::cin.rdbuf(saved);
  EXPECT_EQ(message,
            "PairedLabels: the pixel (1, 0) of the second map has no label of its map (a map smaller than the "
            "reference)");
  EXPECT_EQ(printed, "");
  EXPECT_EQ(input.get(), 'x');  // nothing was read
}

TEST(PairedLabels, EveryLabelTypeGivesThePairingOfTheLabelMaps) {
  const std::vector<int32_t> reference = {1, 1, 2, 2, 3, 3};
  const std::vector<int16_t> renamed = {7, 7, 9, 9, 4, 4};
  const std::vector<int16_t> original(reference.begin(), reference.end());
  // The int16 copy of the reference is paired with the renamed map, and the reference labels come
  // back as int32.
  const std::vector<int32_t> paired = korvane::PairedLabels(korvane::ImageView<int16_t>{original.data(), 3, 2, 3},
                                                            korvane::ImageView<int16_t>{renamed.data(), 3, 2, 3});
  EXPECT_EQ(paired, reference);
  // A negative label is refused, and the message states the accepted range.
  const std::vector<int16_t> negative = {-1, 0, 0, 0, 0, 0};
  std::string message;
  try {
    korvane::PairedLabels(korvane::ImageView<int16_t>{negative.data(), 3, 2, 3},
                          korvane::ImageView<int16_t>{renamed.data(), 3, 2, 3});
  } catch (const korvane::Failure& failure) {
    message = failure.what();
  }
  EXPECT_EQ(message, "PairedLabels: labels must lie in 0..16777215 (got -1)");
}

// A colour second map that is too small does not read 0 as the grey one does: the out-of-bounds
// access ends the process.
TEST(ApparierEtiquettesDeath, SmallerColourSecondMapEndsTheProcess) {
  auto ref = FromRows<ImageCouleur>({{1, 2}});
  auto second = FromRows<ImageCouleur>({{1}});
  ImageCouleur out(2, 1);
  EXPECT_EXIT(ref->ApparierEtiquettes(*second, out), testing::ExitedWithCode(1),
              "Probleme acces pixels hors limites\n");
}

}  // namespace
