#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/reference_labels.h"
#include "support/test_support.h"
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/image/bmp_messages.h>

using korvane_test::CaptureOut;
using korvane_test::FileExists;
using korvane_test::FloodFillLabels;
using korvane_test::FromRows;
using korvane_test::Random;
using korvane_test::Rows;
using korvane_test::RowsOf;
using korvane_test::ScratchDir;

namespace {

const char kResultFile[] = "./R\xC3\xA9sultatTest.bmp";

// ----- Pair helpers

TEST(PairRecorded, FindsEitherOrderAndStopsAtTheFirstFreeSlotOrTheCapacity) {
  const EquivalencePair pairs[] = {{3, 1}, {2, 0}, {-1, -1}, {5, 4}};
  struct Case {
    int capacity, u, v;
    bool expected;
  };
  const Case cases[] = {
      {4, 3, 1, true},  {4, 1, 3, true},  {4, 2, 0, true},
      {4, 0, 2, true},  {4, 3, 0, false}, {4, 5, 4, false},  // past the free slot
      {1, 2, 0, false},                                      // past the capacity
      {1, 1, 3, true},  {0, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " (" << c.u << ", " << c.v << ")");
    EXPECT_EQ(pairRecorded(pairs, c.capacity, c.u, c.v), c.expected);
  }
}

TEST(NextSmallestPair, OrdersByLargerThenSmallerLabelFirstIndexOnTies) {
  const EquivalencePair pairs[] = {{3, 1}, {2, 1}, {3, 0}, {2, 1}, {4, 0}};
  std::vector<int> taken(5, -1);
  std::vector<int> order;
  for (int i; (i = nextSmallestPair(pairs, 5, taken.data())) >= 0;) {
    order.push_back(i);
    taken[i] = 1;
  }
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0, 4}));
  EXPECT_EQ(nextSmallestPair(pairs, 0, taken.data()), -1);
}

TEST(ResolveEquivalences, StatedExampleMergesEverythingIntoZero) {
  const EquivalencePair pairs[] = {{3, 1}, {2, 0}, {3, 0}};
  int table[4] = {-7, -7, -7, -7};
  int merged = 0;
  EXPECT_EQ(CaptureOut([&] { merged = resolveEquivalences(pairs, 3, table, 4); }), "");
  EXPECT_EQ(merged, 3);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(table[k], 0);
}

TEST(ResolveEquivalences, LabelsBeyondTheTableAreCountedButNeverWritten) {
  const EquivalencePair pairs[] = {{5, 1}, {3, 1}, {-1, -1}, {9, 7}};
  std::vector<int> table(4, -7);  // exact size: a write past it is caught by the sanitizer
  EXPECT_EQ(resolveEquivalences(pairs, 4, table.data(), 4), 3);
  EXPECT_EQ(table, (std::vector<int>{0, 1, 2, 1}));
}

// The resolution by sorting and merging the pair list, written out literally (but for self-pairs, see below):
// the reference for the table, the count and the printed trace.
int ResolveBySortingAndMerging(const std::vector<EquivalencePair>& recorded, std::vector<int>& table) {
  const auto sorted = [](const std::vector<EquivalencePair>& in, bool dropDeleted) {
    std::vector<int> taken(in.size(), -1);
    std::vector<EquivalencePair> out;
    for (int i; (i = nextSmallestPair(in.data(), static_cast<int>(in.size()), taken.data())) >= 0;) {
      taken[i] = 1;
      if (!dropDeleted || in[i].larger >= 0) out.push_back(in[i]);
    }
    return out;
  };
  std::vector<EquivalencePair> list = sorted(recorded, false);
  for (;;) {
    bool grouped = false;
    for (size_t i = 0; i < list.size();) {
      const int larger = list[i].larger;
      const int head = list[i].smaller;
      size_t j = i + 1;
      for (; j < list.size() && list[j].larger == larger; ++j) {
        grouped = true;
        const int s = list[j].smaller;
        if (pairRecorded(list.data(), static_cast<int>(list.size()), head, s)) {
          list[j] = {-1, -1};
        } else {
          list[j] = {std::max(head, s), std::min(head, s)};
        }
      }
      i = j;
    }
    if (!grouped) break;
    list = sorted(list, true);
  }
  // The merge pass looks pairs up with pairRecorded, whose scan stops at the first deleted pair: it can miss a
  // pair and rewrite (M, h), (M, h) into the self-pair (h, h), which merges nothing. Only real merges count and
  // print.
  list.erase(std::remove_if(list.begin(), list.end(), [](const EquivalencePair& p) { return p.larger == p.smaller; }),
             list.end());
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[j].smaller == list[i].larger) list[j].smaller = list[i].smaller;
    }
  }
  for (size_t k = 0; k < table.size(); ++k) table[k] = static_cast<int>(k);
  for (const EquivalencePair& p : list) {
    if (table[p.smaller] > 10000) std::cout << table[p.smaller] << ' ';
    table[p.larger] = table[p.smaller];
  }
  return static_cast<int>(list.size());
}

TEST(ResolveEquivalences, MatchesTheSortAndMergeResolutionOnRandomPairLists) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    const int labels = 2 + static_cast<int>(rng() % 40);
    const int base = (round % 2 == 0) ? 0 : 9990;  // odd rounds cross 10000 and print a trace
    const int wanted = static_cast<int>(rng() % (2 * labels));
    std::set<std::pair<int, int>> seen;
    std::vector<EquivalencePair> pairs;
    for (int t = 0; t < wanted; ++t) {
      const int a = base + static_cast<int>(rng() % labels);
      const int b = base + static_cast<int>(rng() % labels);
      if (a == b || !seen.insert({std::max(a, b), std::min(a, b)}).second) continue;
      pairs.push_back({std::max(a, b), std::min(a, b)});
    }
    const int size = base + labels;
    std::vector<int> expected(size), actual(size);
    int expectedCount = 0, actualCount = 0;
    const std::string expectedTrace = CaptureOut([&] { expectedCount = ResolveBySortingAndMerging(pairs, expected); });
    const std::string actualTrace = CaptureOut(
        [&] { actualCount = resolveEquivalences(pairs.data(), static_cast<int>(pairs.size()), actual.data(), size); });
    ASSERT_EQ(actual, expected) << "round " << round;
    ASSERT_EQ(actualCount, expectedCount) << "round " << round;
    ASSERT_EQ(actualTrace, expectedTrace) << "round " << round;
  }
}

// ----- Labelling

int CountRegions(const Rows& labels) {
  int most = -1;
  for (const auto& row : labels) {
    for (int v : row) most = std::max(most, v);
  }
  return most + 1;
}

TEST(EtiqueterRegions, UShapeKeepsItsProvisionalLabelsInTheTemporaryFile) {
  ScratchDir dir;
  auto source = FromRows({{1, 0, 1}, {1, 0, 1}, {1, 1, 1}});
  ImageCouleur target(3, 3);
  EXPECT_EQ(CaptureOut([&] { source->EtiqueterRegions(target); }), "");
  EXPECT_EQ(RowsOf(target), (Rows{{0, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
  EXPECT_EQ(RowsOf(ImageCouleur("./ImageTmp.bmp")), (Rows{{0, 1, 2}, {0, 1, 2}, {0, 0, 2}}));
  EXPECT_EQ(RowsOf(ImageCouleur("toto.bmp")), (Rows{{0, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
}

TEST(EtiqueterRegions, SmallFixtures) {
  struct Case {
    const char* name;
    Rows source;
    Rows labels;
  };
  const Case cases[] = {
      {"diagonal contact joins", {{0, 5}, {5, 0}}, {{0, 1}, {1, 0}}},
      {"one grey level", {{7, 7, 7}, {7, 7, 7}}, {{0, 0, 0}, {0, 0, 0}}},
      {"separate patches of one level", {{3, 0, 3}, {3, 0, 3}}, {{0, 1, 2}, {0, 1, 2}}},
      {"single pixel", {{9}}, {{0}}},
      {"lower-left neighbour", {{0, 0, 4}, {0, 4, 0}}, {{0, 0, 1}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    auto source = FromRows(c.source);
    ImageCouleur colour(source->GetLargeur(), source->GetHauteur());
    source->EtiqueterRegions(colour);
    EXPECT_EQ(RowsOf(colour), c.labels);
    ImageGris grey(source->GetLargeur(), source->GetHauteur());
    CaptureOut([&] { source->EtiqueterRegions8Bits(grey); });
    EXPECT_EQ(RowsOf(grey), c.labels);
  }
}

TEST(EtiqueterRegions, MatchesAFloodFillOnSeededRandomImages) {
  ScratchDir dir;
  std::mt19937 rng(20261216);
  const int sizes[][2] = {{1, 1}, {1, 9}, {13, 1}, {2, 2}, {7, 5}, {32, 17}, {64, 64}, {97, 41}};
  for (const auto& size : sizes) {
    for (int levels : {2, 3, 4, 8}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << ", " << levels << " levels");
      auto source = Random(rng, size[0], size[1], levels, 31);
      const Rows expected = FloodFillLabels(*source);
      ImageCouleur target(size[0], size[1]);
      EXPECT_EQ(CaptureOut([&] { source->EtiqueterRegions(target); }), "");
      ASSERT_EQ(RowsOf(target), expected);

      // "toto.bmp" holds each pixel's representative: the smallest provisional label of its region.
      const Rows provisional = RowsOf(ImageCouleur("./ImageTmp.bmp"));
      const Rows representative = RowsOf(ImageCouleur("toto.bmp"));
      std::vector<int> smallest(CountRegions(expected), -1);
      for (int y = 0; y < size[1]; ++y) {
        for (int x = 0; x < size[0]; ++x) {
          int& s = smallest[expected[y][x]];
          s = (s < 0) ? provisional[y][x] : std::min(s, provisional[y][x]);
        }
      }
      for (int y = 0; y < size[1]; ++y) {
        for (int x = 0; x < size[0]; ++x) ASSERT_EQ(representative[y][x], smallest[expected[y][x]]);
      }

      if (CountRegions(expected) <= 256) {
        ImageGris grey(size[0], size[1]);
        const std::string out = CaptureOut([&] { source->EtiqueterRegions8Bits(grey); });
        EXPECT_EQ(RowsOf(grey), expected);
        EXPECT_EQ(out, "Nombre de regions : " + std::to_string(CountRegions(expected)) + "\n");
        EXPECT_EQ(RowsOf(ImageGris(kResultFile)), expected);
      }
    }
  }
}

// Isolated pixels of level 1 on a background of 0 use up more than 10000 provisional labels; below them a W of
// level 2 has three arms whose labels merge into the first one, which is printed once per merged label.
TEST(EtiqueterRegions, PrintsTheRepresentativeOfEveryMergedLabelAboveTenThousand) {
  ScratchDir dir;
  const int width = 210, height = 216;
  const auto source = korvane_test::FromFunction(
      width, height, [](int x, int y) { return y < 210 && x % 2 == 0 && y % 2 == 0 ? 1 : 0; });
  for (int x : {100, 102, 104}) source->SetPixel(x, 212, 2);
  for (int x : {101, 103}) source->SetPixel(x, 213, 2);
  ImageCouleur target(width, height);
  const std::string out = CaptureOut([&] { source->EtiqueterRegions(target); });
  ImageCouleur provisional("./ImageTmp.bmp");
  const int representative = provisional.GetPixel(100, 212);
  ASSERT_GT(representative, 10000);
  EXPECT_GT(provisional.GetPixel(104, 212), provisional.GetPixel(102, 212));
  EXPECT_GT(provisional.GetPixel(102, 212), representative);
  EXPECT_EQ(out, std::to_string(representative) + " " + std::to_string(representative) + " ");
  EXPECT_EQ(RowsOf(target), FloodFillLabels(*source));
}

TEST(EtiqueterRegions, LargeNoiseImageWithTensOfThousandsOfRegionsMatchesAFloodFill) {
  // Noise of 700 x 500 pixels over 4 levels: tens of thousands of regions and equivalences.
  ScratchDir dir;
  std::mt19937 rng(7);
  auto source = Random(rng, 700, 500, 4);
  ImageCouleur target(700, 500);
  CaptureOut([&] { source->EtiqueterRegions(target); });
  const Rows expected = FloodFillLabels(*source);
  EXPECT_GT(CountRegions(expected), 20000);
  EXPECT_EQ(RowsOf(target), expected);
}

TEST(EtiqueterRegions8Bits, OneLevelPrintsOneRegion) {
  ScratchDir dir;
  auto source = FromRows({{4, 4}, {4, 4}});
  ImageGris target(2, 2);
  EXPECT_EQ(CaptureOut([&] { source->EtiqueterRegions8Bits(target); }), "Nombre de regions : 1\n");
  EXPECT_EQ(RowsOf(ImageGris("./ImageTmp.bmp")), (Rows{{0, 0}, {0, 0}}));
  EXPECT_EQ(RowsOf(ImageGris(kResultFile)), (Rows{{0, 0}, {0, 0}}));
}

// A comb: the teeth of level 1 each take a provisional label (301 in all) but join through the bottom row, so
// the two regions still fit in bytes.
TEST(EtiqueterRegions8Bits, MoreThan256ProvisionalLabelsButFewRegionsLabelCorrectly) {
  ScratchDir dir;
  const int width = 600;
  const auto source = korvane_test::FromFunction(width, 3, [](int x, int y) {
    return y == 1 ? (x % 2 == 0 ? 1 : 2) : y == 0 ? 2 : 1;
  });
  ImageGris target(width, 3);
  EXPECT_EQ(CaptureOut([&] { source->EtiqueterRegions8Bits(target); }), "Nombre de regions : 2\n");
  EXPECT_EQ(RowsOf(target), FloodFillLabels(*source));
  // The temporary file keeps the low byte of each provisional label.
  EXPECT_EQ(ImageGris("./ImageTmp.bmp").GetPixel(598, 1), 300 % 256);
}

TEST(EtiqueterRegions8BitsDeath, MoreThan256RegionsAreRefusedBeforeAnyFile) {
  ScratchDir dir;
  // 400 isolated pixels.
  const auto source = korvane_test::FromFunction(40, 40, [](int x, int y) { return x % 2 == 0 && y % 2 == 0 ? 1 : 0; });
  ImageGris target(40, 40);
  EXPECT_EXIT(source->EtiqueterRegions8Bits(target), testing::ExitedWithCode(1),
              "^EtiqueterRegions8Bits: plus de 256 regions, etiquettes 8 bits impossibles\\.\\.\\.\n$");
  EXPECT_FALSE(FileExists("ImageTmp.bmp"));
}

TEST(EtiqueterRegions8BitsDeath, SmallerTargetIsRefused) {
  ScratchDir dir;
  ImageGris source(4, 3);
  ImageGris target(4, 2);
  EXPECT_EXIT(source.EtiqueterRegions8Bits(target), testing::ExitedWithCode(1),
              "^Probleme acces pixels hors limites\n$");
  EXPECT_FALSE(FileExists("ImageTmp.bmp"));
}

// Both files of a labelling are put in place together: when the second cannot be written (here a directory holds
// its name), the first is not left behind either, in both failure modes, and an older "./ImageTmp.bmp" keeps its
// bytes.
struct SecondFileCase {
  const char* name;
  const char* secondFile;
  const char* message;  // the writer's text for a file that cannot be created
  const char* printed;  // on standard output before it
  void (*run)(const ImageGris& source);
};

std::vector<SecondFileCase> SecondFileCases() {
  return {
      {"24-bit labelling", "toto.bmp", korvane::kMsgEcriture24, "",
       [](const ImageGris& source) {
         ImageCouleur target(source.GetLargeur(), source.GetHauteur());
         source.EtiqueterRegions(target);
       }},
      {"8-bit labelling", kResultFile, korvane::kMsgEcriture8, "Nombre de regions : 2\n",
       [](const ImageGris& source) {
         ImageGris target(source.GetLargeur(), source.GetHauteur());
         source.EtiqueterRegions8Bits(target);
       }},
  };
}

TEST(EtiqueterRegionsDeath, ASecondFileThatCannotBeWrittenLeavesNeither) {
  const auto source = FromRows({{1, 0, 1}, {1, 0, 1}, {1, 1, 1}});
  for (const SecondFileCase& c : SecondFileCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    korvane_test::WriteFileBytes("ImageTmp.bmp", "old");
    std::filesystem::create_directory(c.secondFile);
    const std::vector<std::string> before = korvane_test::DirectoryNames();
    std::optional<korvane::Failure> failure;
    EXPECT_EQ(CaptureOut([&] { failure = korvane_test::FailureOf([&] { c.run(*source); }); }), c.printed);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text(), std::string(c.message) + "\n");
    EXPECT_EQ(korvane_test::DirectoryNames(), before);
    EXPECT_EQ(korvane_test::ReadFileBytes("ImageTmp.bmp"), "old");
    // The process end does not unwind the stack: the first file, still pending, is removed all the same.
    EXPECT_EXIT_WITH_STDOUT(c.run(*source), 1,
                            "^" + korvane_test::EscapeRegex(std::string(c.printed) + c.message + "\n") + "$");
    EXPECT_EQ(korvane_test::DirectoryNames(), before);
    EXPECT_EQ(korvane_test::ReadFileBytes("ImageTmp.bmp"), "old");
  }
}

// 4097 x 4097 pixels, each unlike its eight neighbours (nine levels in 3 x 3 tiles): one region per pixel, more
// than a 24-bit pixel can number. The refusal comes before "./ImageTmp.bmp" or "toto.bmp" is written.
TEST(EtiqueterRegionsDeath, MoreThan16777216RegionsAreRefusedBeforeAnyFile) {
  ScratchDir dir;
  const int side = 4097;
  const auto source = korvane_test::FromFunction(side, side, [](int x, int y) { return x % 3 + 3 * (y % 3); });
  ImageCouleur target(side, side);
  EXPECT_EXIT_WITH_STDOUT(source->EtiqueterRegions(target), 1,
                          "^EtiqueterRegions: plus de 16777216 regions, etiquettes 24 bits impossibles\\.\\.\\.\n$");
  EXPECT_FALSE(FileExists("ImageTmp.bmp"));
  EXPECT_FALSE(FileExists("toto.bmp"));
}

TEST(EtiqueterRegionsDeath, SmallerTargetEndsTheProcess) {
  ScratchDir dir;
  ImageGris source(4, 3);
  ImageCouleur target(3, 3);
  EXPECT_EXIT(source.EtiqueterRegions(target), testing::ExitedWithCode(1), "Probleme acces pixels hors limites\n");
}

}  // namespace

namespace {

// The in-memory labels in the rows of the map.
Rows RowsOfLabels(const korvane::RegionLabels& map) {
  Rows rows(map.height, std::vector<int>(map.width));
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) rows[y][x] = map.labels[static_cast<size_t>(y) * map.width + x];
  }
  return rows;
}

TEST(LabelRegions, InMemoryLabelsAreThoseOfEtiqueterRegions) {
  ScratchDir dir;
  std::mt19937 rng(99);
  const int sizes[][2] = {{1, 1}, {5, 1}, {1, 6}, {40, 30}, {300, 200}};
  for (const auto& size : sizes) {
    auto source = Random(rng, size[0], size[1], 4);
    const Rows expected = FloodFillLabels(*source);
    const korvane::RegionLabels memory = korvane::LabelRegions(*source);
    EXPECT_EQ(RowsOfLabels(memory), expected);
    EXPECT_EQ(memory.regions, CountRegions(expected));
    ImageCouleur target(size[0], size[1]);
    korvane::RegionLabels returned;
    CaptureOut([&] { returned = korvane::EtiqueterRegionsEtCarte(*source, target); });
    EXPECT_EQ(RowsOfLabels(returned), expected);
    EXPECT_EQ(RowsOf(target), expected);
  }
}

}  // namespace
