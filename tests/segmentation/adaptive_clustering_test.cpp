#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "support/exit_guard.h"
#include <korvane/base/failure.h>
#include <korvane/clustering/clustering.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/adaptive_clustering.h>

namespace {

using korvane::MatriceDouble;
using korvane::MatriceInt;
using korvane::VecteurInt;

// A point set held by the test: points[j] addresses row j of `cells`.
struct Nuage {
  int dim;
  std::vector<double> cells;
  std::vector<const double*> points;
  explicit Nuage(int d, std::vector<double> values) : dim(d), cells(std::move(values)) {
    for (size_t j = 0; j * dim < cells.size(); ++j) points.push_back(cells.data() + j * dim);
  }
  int N() const { return static_cast<int>(points.size()); }
  const double* const* data() const { return points.data(); }
};

struct Resultat {
  int classes;
  std::vector<int> labels;
  std::vector<std::vector<double>> centres;
};

Resultat Classer(const Nuage& nuage, int K, int mode) {
  std::vector<int> labels(nuage.N(), 0);
  MatriceDouble result(1, K, 0, nuage.dim - 1);
  Resultat r;
  r.classes = Classification_Adaptative(nuage.data(), nuage.dim, nuage.N(), labels.data(), K, result.get(), mode);
  r.labels = labels;
  for (int c = 1; c <= r.classes; ++c) r.centres.emplace_back(result[c], result[c] + nuage.dim);
  return r;
}

// Two groups along one axis: `a` points around 0 and `b` points around 100, with a small jitter.
Nuage DeuxGroupes(int a, int b, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  std::vector<double> values;
  for (int j = 0; j < a + b; ++j) {
    values.push_back((j < a ? 0.0 : 100.0) + jitter(rng));
    values.push_back(jitter(rng));
  }
  return Nuage(2, values);
}

TEST(ClassificationAdaptative, MinimumSizeModeSplitsTwoSeparatedGroups) {
  const Nuage nuage = DeuxGroupes(30, 30, 1);
  const Resultat r = Classer(nuage, 2, 0);
  ASSERT_EQ(r.classes, 2);
  for (int j = 1; j < 30; ++j) EXPECT_EQ(r.labels[j], r.labels[0]);
  for (int j = 31; j < 60; ++j) EXPECT_EQ(r.labels[j], r.labels[30]);
  EXPECT_NE(r.labels[0], r.labels[30]);
  // Centres are the group means after the refinement.
  double moyenne0 = 0.0;
  for (int j = 0; j < 30; ++j) moyenne0 += nuage.points[j][0];
  EXPECT_NEAR(r.centres[r.labels[0] - 1][0], moyenne0 / 30, 1e-9);
}

TEST(ClassificationAdaptative, SplitLeavingATinyClassIsRejected) {
  // 99 points at the origin and one far away: every split leaves a class below 2% of the points.
  std::vector<double> values(99, 0.0);
  values.push_back(100.0);
  const Nuage nuage(1, values);
  const Resultat r = Classer(nuage, 2, 0);
  ASSERT_EQ(r.classes, 1);
  for (const int l : r.labels) EXPECT_EQ(l, 1);
  EXPECT_DOUBLE_EQ(r.centres[0][0], 1.0);  // the global mean
}

TEST(ClassificationAdaptative, DispersionModeKeepsOneTightCluster) {
  // Every point on the mean: no seed lies off the centre, no split moves a point, every try is rejected.
  const Resultat r = Classer(Nuage(2, std::vector<double>(2 * 50, 3.5)), 4, 1);
  EXPECT_EQ(r.classes, 1);
  EXPECT_EQ(r.centres[0][0], 3.5);
  EXPECT_EQ(r.centres[0][1], 3.5);
}

TEST(ClassificationAdaptative, DispersionModeFindsUnequalGroups) {
  const Nuage nuage = DeuxGroupes(45, 15, 2);
  const Resultat r = Classer(nuage, 5, 1);
  ASSERT_GE(r.classes, 2);
  // Whatever further splits stand, no class mixes the two groups.
  for (int j = 0; j < 45; ++j) {
    for (int k = 45; k < 60; ++k) ASSERT_NE(r.labels[j], r.labels[k]);
  }
  for (const int l : r.labels) {
    EXPECT_GE(l, 1);
    EXPECT_LE(l, r.classes);
  }
}

TEST(ClassificationAdaptativeDeathTest, ClassCountOutsideTheHistoryIsRefused) {
  const Nuage nuage(1, {0.0, 1.0, 2.0});
  for (const int K : {1, 20}) {
    EXPECT_EXIT_WITH_STDOUT(
        Classer(nuage, K, 1), 1,
        "affichage de l'erreur\nClassification_Adaptative : nombre de classes hors de 2\\.\\.19 : " +
            std::to_string(K));
  }
}

// A caller in throwing mode gets the broken limit as the message and goes on.
TEST(ClassificationAdaptative, ClassCountOutsideTheHistoryReachesAThrowingCaller) {
  const Nuage nuage(1, {0.0, 1.0, 2.0});
  const auto failure = korvane_test::FailureOf([&] { Classer(nuage, 20, 1); });
  ASSERT_TRUE(failure.has_value()) << "returned";
  EXPECT_STREQ(failure->what(), "Classification_Adaptative : nombre de classes hors de 2..19 : 20");
  EXPECT_EQ(failure->kind(), korvane::FailureKind::Argument);
  EXPECT_EQ(failure->stream(), korvane::FailureStream::Out);
}

// Member lists, labels and centres of a one-class state, for the split tests.
struct Etat {
  const Nuage& nuage;
  std::vector<int> labels;
  MatriceDouble centres;
  MatriceInt lists;
  VecteurInt seeds;
  Etat(const Nuage& n, double centre)
      : nuage(n), labels(n.N(), 1), centres(1, 3, 0, n.dim - 1), lists(1, 3, 0, n.N()), seeds(1, n.N()) {
    centres[1][0] = centre;
    Listes_Classes(1, labels.data(), n.N(), lists.get());
    seeds[1] = -1;
  }
  void Diviser(int t) {
    Division_Classe_Exclusion(1, nuage.data(), nuage.dim, nuage.N(), centres.get(), labels.data(), lists.get(), 2,
                              seeds.get(), t);
  }
};

TEST(DivisionClasseExclusion, FarthestMemberSeedsAndTiesStay) {
  const Nuage nuage(1, {0.0, 1.0, 3.0});
  Etat etat(nuage, 2.0);
  etat.Diviser(1);
  EXPECT_EQ(etat.seeds[1], 0);
  EXPECT_EQ(etat.centres[2][0], 0.0);
  EXPECT_EQ(etat.centres[1][0], 2.0);
  EXPECT_EQ(etat.labels, (std::vector<int>{2, 1, 1}));  // point 1 lies 1 from both seeds: it stays
  EXPECT_EQ(etat.lists[2][0], 1);
  EXPECT_EQ(etat.lists[1][0], 2);
}

TEST(DivisionClasseExclusion, LaterTriesExcludeEarlierSeedsAndSumDistances) {
  const Nuage nuage(1, {0.0, 1.0, 5.0, 9.0, 10.0});
  Etat etat(nuage, 5.0);
  etat.seeds[1] = 4;  // try 1 chose the point at 10
  etat.Diviser(2);
  EXPECT_EQ(etat.seeds[2], 0);  // 10 away from the earlier seed
  // Try 2 moved the points at 0 and 1 to class 2; the members left are 5, 9 and 10 (excluded), whose sums of
  // distances to 10 and 0 are both 10: the first member wins.
  EXPECT_EQ(etat.lists[1][0], 3);
  etat.Diviser(3);
  EXPECT_EQ(etat.seeds[3], 2);
}

TEST(DivisionClasseExclusion, NoMemberOffTheCentreSeedsWithTheFirstMember) {
  const Nuage nuage(1, {5.0, 5.0, 5.0});
  Etat etat(nuage, 5.0);
  etat.Diviser(1);
  EXPECT_EQ(etat.seeds[1], 0);
  EXPECT_EQ(etat.lists[2][0], 0);
  EXPECT_EQ(etat.lists[1][0], 3);
}

TEST(DivisionClasseExclusion, EmptyClassLeavesTheNewClassEmpty) {
  const Nuage nuage(1, {1.0, 2.0});
  Etat etat(nuage, 7.0);
  for (int& l : etat.labels) l = 3;
  Listes_Classes(3, etat.labels.data(), 2, etat.lists.get());
  etat.Diviser(1);
  EXPECT_EQ(etat.seeds[1], -1);
  EXPECT_EQ(etat.centres[2][0], 7.0);
  EXPECT_EQ(etat.lists[2][0], 0);
}

TEST(CritereDispersion, HandComputedVerdicts) {
  const Nuage nuage(1, {0.0, 2.0, 10.0, 12.0});
  std::vector<int> labels = {1, 1, 2, 2};
  MatriceInt lists(1, 2, 0, 4);
  Listes_Classes(2, labels.data(), 4, lists.get());
  MatriceDouble centres(1, 2, 0, 0);
  centres[1][0] = 1.0;
  centres[2][0] = 11.0;
  korvane::VecteurDouble meanDist(1, 2);
  double history[20] = {6.0, 1.0};
  EXPECT_EQ(
      Critere_Dispersion(centres.get(), 1, 4, lists.get(), 2, labels.data(), nuage.data(), meanDist.get(), history), 0);
  EXPECT_EQ(meanDist[1], 1.0);
  EXPECT_EQ(meanDist[2], 1.0);
  EXPECT_EQ(history[2], 0.0);
  // The drop must exceed 0.001 x D0 = 0.006.
  history[1] = 0.005;
  EXPECT_EQ(
      Critere_Dispersion(centres.get(), 1, 4, lists.get(), 2, labels.data(), nuage.data(), meanDist.get(), history), 1);
  // Unequal deviations: class 2 centred off its members.
  centres[2][0] = 10.5;
  history[1] = 1.0;
  Critere_Dispersion(centres.get(), 1, 4, lists.get(), 2, labels.data(), nuage.data(), meanDist.get(), history);
  EXPECT_DOUBLE_EQ(meanDist[2], 1.0);  // distances 0.5 and 1.5
  EXPECT_DOUBLE_EQ(history[2], (2 * 0.5) / (4.0 * 2));
}

TEST(CritereEffectifMinimal, TwoPercentBound) {
  MatriceInt lists(1, 2, 0, 0);
  lists[1][0] = 98;
  lists[2][0] = 2;
  EXPECT_EQ(Critere_Effectif_Minimal(100, lists.get(), 2), 0);
  lists[1][0] = 99;
  lists[2][0] = 1;
  EXPECT_EQ(Critere_Effectif_Minimal(100, lists.get(), 2), 1);
  EXPECT_EQ(Critere_Effectif_Minimal(100, lists.get(), 1), 0);
}

}  // namespace
