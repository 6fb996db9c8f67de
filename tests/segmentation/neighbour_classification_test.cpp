#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/exit_guard.h"
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/neighbour_classification.h>

namespace {

// One-component records over `values`; record i addresses values[i].
std::vector<ElementVoisinage> Elements(const std::vector<double>& values) {
  std::vector<ElementVoisinage> records;
  for (const double& v : values) records.push_back({0.0, &v});
  return records;
}

// Classes of the items, entry j + 1 for item j.
std::vector<int> Classes(std::initializer_list<int> classes) {
  std::vector<int> out = {0};
  out.insert(out.end(), classes);
  return out;
}

TEST(ClassementVoisinage, QueriesGoToTheNearbyClass) {
  const std::vector<double> valeurs = {0, 1, 2, 3.5, 100, 101, 102, 103.5};
  const auto items = Elements(valeurs);
  const auto classes = Classes({1, 1, 1, 1, 2, 2, 2, 2});
  const std::vector<double> requetes = {0, 1.5, 101.5, 2.5};  // entry 0 unused: queries count from 1
  const auto queries = Elements(requetes);
  std::vector<int> result(4, -1);
  Classement_Voisinage(2, 2, items.data(), 1, 8, classes.data(), queries.data(), 3, result.data());
  EXPECT_EQ(result[1], 1);
  EXPECT_EQ(result[2], 2);
  EXPECT_EQ(result[3], 1);
  EXPECT_EQ(result[0], -1);
}

TEST(StatistiquesVoisinage, HandComputedScalesAndVariabilities) {
  const std::vector<double> valeurs = {0, 1, 3};
  const auto items = Elements(valeurs);
  korvane::VecteurInt counts(1, 1);
  counts[1] = 3;
  korvane::MatriceInt lists(1, 1, 0, 2);
  lists[1][0] = 0;
  lists[1][1] = 1;
  lists[1][2] = 2;
  korvane::MatriceDouble scale(1, 1, 0, 2);
  korvane::MatriceDouble variability(1, 1, 0, 2);
  Statistiques_Voisinage(1, counts.get(), lists.get(), items.data(), 3, scale.get(), variability.get(), 1, 1);
  // k = 1: the nearest class-mate of 0 is 1, of 1 is 0, of 3 is 1.
  EXPECT_EQ(scale[1][0], 1.0);
  EXPECT_EQ(scale[1][1], 1.0);
  EXPECT_EQ(scale[1][2], 2.0);
  EXPECT_EQ(variability[1][0], 0.0);
  EXPECT_EQ(variability[1][2], 1.0);
  // k = 2: every other member.
  Statistiques_Voisinage(1, counts.get(), lists.get(), items.data(), 3, scale.get(), variability.get(), 2, 1);
  EXPECT_EQ(scale[1][0], 2.0);
  EXPECT_EQ(scale[1][1], 1.5);
  EXPECT_EQ(scale[1][2], 2.5);
  EXPECT_EQ(variability[1][0], (0.5 + 0.5) / 2);
}

TEST(StatistiquesVoisinage, SmallClassKeepsEmptySlotsWithoutReadingOutside) {
  const std::vector<double> valeurs = {4, 6};
  const auto items = Elements(valeurs);
  korvane::VecteurInt counts(1, 1);
  counts[1] = 2;
  korvane::MatriceInt lists(1, 1, 0, 1);
  lists[1][1] = 1;
  korvane::MatriceDouble scale(1, 1, 0, 1);
  korvane::MatriceDouble variability(1, 1, 0, 1);
  Statistiques_Voisinage(1, counts.get(), lists.get(), items.data(), 2, scale.get(), variability.get(), 3, 1);
  EXPECT_DOUBLE_EQ(scale[1][0], (2.0 + 10000.0 + 10000.0) / 3);
  EXPECT_EQ(variability[1][0], 0.0);  // the one class-mate has the same scale; the empty slots add nothing
}

TEST(ClassementVoisinage, ClassWithOnlyHighScoresWinsOnlyWhenAllDo) {
  // Class 1 has a single member: its scale is the empty slot value 10000 and its best score stays 10000.
  const std::vector<double> valeurs = {50, 0, 1, 3};
  const auto items = Elements(valeurs);
  const auto classes = Classes({1, 2, 2, 2});
  const std::vector<double> requetes = {0, 50};
  const auto queries = Elements(requetes);
  std::vector<int> result(2, 0);
  Classement_Voisinage(2, 1, items.data(), 1, 4, classes.data(), queries.data(), 1, result.data());
  EXPECT_EQ(result[1], 2);
  // Only single-member classes: every best value is 10000, the lowest class wins.
  const auto seules = Classes({2, 1, 3, 4});
  Classement_Voisinage(4, 1, items.data(), 1, 4, seules.data(), queries.data(), 1, result.data());
  EXPECT_EQ(result[1], 1);
}

TEST(ClassementVoisinage, AQueryThatIsATrainingItemLeavesItOut) {
  // Query 1 is item 0 itself (the same record): compared with itself it would score its own scale and class 1
  // would win; left out, class 2 wins. A copy of the record at another address is not left out.
  const std::vector<double> valeurs = {16, 6, 19, 13, 0, 7};
  const auto items = Elements(valeurs);
  const auto classes = Classes({1, 1, 1, 2, 2, 2});
  std::vector<ElementVoisinage> requetes = {{0.0, nullptr}, items[0]};
  std::vector<int> result(2, 0);
  Classement_Voisinage(2, 2, items.data(), 1, 6, classes.data(), requetes.data(), 1, result.data());
  EXPECT_EQ(result[1], 1);
  // Records 0..n-1 serving as queries 1..n: query i is item i - 1.
  std::vector<ElementVoisinage> partage = {{0.0, nullptr}};
  partage.insert(partage.end(), items.begin(), items.end());
  std::vector<int> resultats(7, 0);
  Classement_Voisinage(2, 2, partage.data() + 1, 1, 6, classes.data(), partage.data(), 6, resultats.data());
  EXPECT_EQ(resultats[1], 2);
}

TEST(ClassementVoisinageDeathTest, ItemClassOutsideRangeIsRefused) {
  const std::vector<double> valeurs = {0, 1};
  const auto items = Elements(valeurs);
  const auto classes = Classes({1, 3});
  std::vector<int> result(2, 0);
  EXPECT_EXIT_WITH_STDOUT(
      Classement_Voisinage(2, 1, items.data(), 1, 2, classes.data(), items.data(), 1, result.data()), 1,
      "Classement_Voisinage : classe de l'element 1 hors de 1\\.\\.2 : 3");
}

}  // namespace

namespace {

// A k beyond the class leaves slots of 10000 that count in the scale as added one by one, in order after the
// class-mates' distances; the slots are not stored, so any k is cheap, and the bits are those of the plain sum.
TEST(StatistiquesVoisinage, KBeyondTheClassGivesThePlainSumOfEmptySlots) {
  const std::vector<double> valeurs = {0.1, 1.7, 3.3, 0.45};
  const auto items = Elements(valeurs);
  korvane::VecteurInt counts(1, 1);
  counts[1] = 4;
  korvane::MatriceInt lists(1, 1, 0, 3);
  for (int j = 0; j < 4; ++j) lists[1][j] = j;
  korvane::MatriceDouble scale(1, 1, 0, 3);
  korvane::MatriceDouble variability(1, 1, 0, 3);
  for (const int k : {3, 4, 5, 1000, 1 << 20, 20000000}) {
    Statistiques_Voisinage(1, counts.get(), lists.get(), items.data(), 4, scale.get(), variability.get(), k, 1);
    for (int j = 0; j < 4; ++j) {
      std::vector<double> distances;
      for (int b = 0; b < 4; ++b) {
        if (b != j) distances.push_back(std::abs(valeurs[j] - valeurs[b]));
      }
      std::sort(distances.begin(), distances.end());
      double sum = 0.0;
      for (const double d : distances) sum += d;
      for (int empty = 3; empty < k; ++empty) sum += 10000.0;
      EXPECT_EQ(scale[1][j], (1.0 / k) * sum) << "k = " << k << ", item " << j;
    }
  }
}

}  // namespace
