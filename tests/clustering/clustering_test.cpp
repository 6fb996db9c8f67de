/*
 * Tests the clustering routines of the nuées dynamiques method: vector distances and norms, means
 * and covariance, class centres and their update, class member lists and their sorting,
 * nearest-centre assignment, the division of a class and the full classification. Classes are
 * numbered from 1, and centre and list matrices have a row per class from 1 to k. Points are
 * 0-based indices into a PointSet, whose pointer array is the form every routine takes. Plain
 * one-point-at-a-time loops act as the reference for the assignment and update shared among
 * threads, compared bit for bit at each checked thread count. Tests that use random seeds reseed
 * the LCG first so that every draw repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "support/thread_scope.h"
#include <korvane/base/lcg_random.h>
#include <korvane/clustering/clustering.h>
#include <korvane/numeric/arrays.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/surface/clustering.h>

namespace {

using korvane::MatriceDouble;
using korvane::MatriceInt;
using korvane::VecteurDouble;

// A point set held as rows plus the pointer array the routines take.
class PointSet {
 public:
  // The pointers are taken after rows_ holds the moved rows, and rows_ never changes size
  // afterwards, so each pointer stays on its row for the object's lifetime.
  explicit PointSet(std::vector<std::vector<double>> rows) : rows_(std::move(rows)) {
    for (auto& r : rows_) pointers_.push_back(r.data());
  }
  const double* const* get() const { return pointers_.data(); }
  int size() const { return static_cast<int>(rows_.size()); }
  // The dimension is read from the first row, so every row must have the same length; an empty set
  // gives 0.
  int dim() const { return rows_.empty() ? 0 : static_cast<int>(rows_[0].size()); }

 private:
  std::vector<std::vector<double>> rows_;
  std::vector<const double*> pointers_;
};

TEST(VectorMeasures, DistancesNormsAndCoincidence) {
  const double a[2] = {1.0, 2.0};
  const double b[2] = {4.0, 6.0};
  // The differences 3 and 4 give sqrt(9 + 16) = 5.
  EXPECT_DOUBLE_EQ(Distance_Euclidienne(a, b, 2), 5.0);
  EXPECT_EQ(Distance_Euclidienne(a, a, 2), 0.0);
  // With dimension 0 there is no component to sum, so the distance is 0.
  EXPECT_EQ(Distance_Euclidienne(a, b, 0), 0.0);
  // 4² + 6² = 16 + 36 = 52.
  EXPECT_DOUBLE_EQ(Norme_Euclidienne(b, 2), std::sqrt(52.0));
  EXPECT_EQ(Points_Confondus(a, a, 2), 1);
  const double zero[1] = {0.0};
  const double hundredth[1] = {0.01};
  const double closer[1] = {0.0099};
  EXPECT_EQ(Points_Confondus(zero, hundredth, 1), 0);  // not strictly below the tolerance
  EXPECT_EQ(Points_Confondus(zero, closer, 1), 1);
}

TEST(VectorMeasures, CosineWithAZeroVectorIsTheScalarProduct) {
  const double a[3] = {1.0, 2.0, 3.0};
  const double z[3] = {0.0, 0.0, 0.0};
  EXPECT_EQ(Cosinus_Vecteurs(a, z, 3), 0.0);
  const double b[3] = {2.0, 4.0, 6.0};
  EXPECT_DOUBLE_EQ(Cosinus_Vecteurs(a, b, 3), 1.0);
  const double c[3] = {-1.0, -2.0, -3.0};
  EXPECT_DOUBLE_EQ(Cosinus_Vecteurs(a, c, 3), -1.0);
}

TEST(PointStatistics, MeanAndCovariance) {
  const PointSet two({{0.0, 0.0}, {2.0, 2.0}});
  MatriceDouble cov(0, 1, 0, 1);
  // Mean (1, 1) and deviations ±1 on both axes give a sum of products of 2; the expected 2.0 means
  // that sum is divided by N - 1 = 1, not by N.
  Matrice_Covariance(two.get(), 2, 2, cov.get());
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(cov[i][j], 2.0);
  }
  const PointSet one({{3.0, -1.0}});
  // With one point the N - 1 divisor would be 0, yet every entry is expected to be 0.
  Matrice_Covariance(one.get(), 2, 1, cov.get());
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_EQ(cov[i][j], 0.0);
  }
  const PointSet three({{1.0, 10.0}, {2.0, 20.0}, {6.0, 30.0}});
  double mean[2];
  // (1 + 2 + 6) / 3 = 3 and (10 + 20 + 30) / 3 = 20.
  Vecteur_Moyen(three.get(), 2, 3, mean);
  EXPECT_DOUBLE_EQ(mean[0], 3.0);
  EXPECT_DOUBLE_EQ(mean[1], 20.0);
}

TEST(PointStatistics, CentreOfAnAbsentClassIsTheOrigin) {
  const PointSet pts({{1.0, 1.0}, {3.0, 5.0}, {9.0, 9.0}});
  const int labels[3] = {1, 1, 2};
  double out[2] = {7.0, 7.0};
  // Class 1 holds points 0 and 1, whose mean is (2, 3); the 7s already in out are overwritten.
  Centre_Classe(pts.get(), 2, 3, out, 1, labels);
  EXPECT_DOUBLE_EQ(out[0], 2.0);
  EXPECT_DOUBLE_EQ(out[1], 3.0);
  Centre_Classe(pts.get(), 2, 3, out, 3, labels);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  // Mise_A_Jour_Centres then moves centre 3 to the origin and reports no convergence.
  MatriceDouble centres(1, 3, 0, 1);
  // Centres 1 and 2 already sit on the means of their classes, so only centre 3 can move.
  centres[1][0] = 2.0, centres[1][1] = 3.0;
  centres[2][0] = 9.0, centres[2][1] = 9.0;
  centres[3][0] = 5.0, centres[3][1] = 5.0;
  VecteurDouble work(0, 1);
  // Centre 3 moves from (5, 5) to the origin, farther than the tolerance, so the verdict is 0.
  EXPECT_EQ(Mise_A_Jour_Centres(pts.get(), 2, 3, centres.get(), labels, 3, work.get()), 0);
  EXPECT_EQ(centres[3][0], 0.0);
  EXPECT_EQ(centres[3][1], 0.0);
  // A second pass finds every centre in place.
  EXPECT_EQ(Mise_A_Jour_Centres(pts.get(), 2, 3, centres.get(), labels, 3, work.get()), 1);
  // With k = 0 no centre is recomputed, so nothing can move and the verdict is 1.
  EXPECT_EQ(Mise_A_Jour_Centres(pts.get(), 2, 3, centres.get(), labels, 0, work.get()), 1);
}

TEST(ClassBookkeeping, ListsSortAndDistances) {
  const int labels[6] = {2, 1, 2, 3, 2, 1};
  // Row c lists class c: column 0 holds the member count and the following columns hold the
  // members' point indices.
  MatriceInt lists(1, 4, 0, 6);
  lists[4][0] = 77;
  // Members are listed in point order: class 2 gets points 0, 2 and 4, so its count is 3 and its
  // third member is 4.
  Listes_Classes(3, labels, 6, lists.get());
  EXPECT_EQ(lists[1][0], 2);
  EXPECT_EQ(lists[1][1], 1);
  EXPECT_EQ(lists[1][2], 5);
  EXPECT_EQ(lists[2][0], 3);
  EXPECT_EQ(lists[2][3], 4);
  EXPECT_EQ(lists[3][0], 1);
  EXPECT_EQ(lists[4][0], 77);  // rows above k untouched

  const PointSet pts({{0.0}, {1.0}, {2.0}, {10.0}, {4.0}, {3.0}});
  MatriceDouble centres(1, 4, 0, 0);
  centres[1][0] = 2.0;
  centres[2][0] = 2.0;
  centres[3][0] = 10.0;
  double meanDistances[5] = {};
  // Zeroing the count of row 4 makes class 4 empty for the mean distances below.
  lists[4][0] = 0;
  // Class 3 holds only point 3, at 10, on its centre, so its mean is 0; empty class 4 also gives
  // 0.
  Distance_Moyenne_Classes(4, pts.get(), 1, meanDistances, lists.get(), centres.get());
  EXPECT_DOUBLE_EQ(meanDistances[1], 1.0);      // |2-1|, |2-3|
  EXPECT_DOUBLE_EQ(meanDistances[2], 4.0 / 3);  // |2-0|, |2-2|, |2-4|
  EXPECT_EQ(meanDistances[3], 0.0);
  EXPECT_EQ(meanDistances[4], 0.0);
  // Class 2's member at 2.0 (point 2) lies on its centre.
  EXPECT_DOUBLE_EQ(Distance_Membre_Plus_Proche(2, 1, lists.get(), centres.get(), pts.get()), 0.0);
  EXPECT_DOUBLE_EQ(Distance_Membre_Plus_Proche(1, 1, lists.get(), centres.get(), pts.get()), 1.0);
  // An empty class reports 100000.
  EXPECT_EQ(Distance_Membre_Plus_Proche(4, 1, lists.get(), centres.get(), pts.get()), 100000.0);
}

// A member farther than the value reported for an empty class: its true distance comes back.
TEST(ClassBookkeeping, NearestMemberDistanceIsNotCappedAtTheEmptyClassValue) {
  // Class 1 holds only point 0, at 250000, well past 100000; class 2 holds both points, and the
  // nearer one, at 250000, wins over -300000.
  const PointSet pts({{250000.0}, {-300000.0}});
  MatriceInt lists(1, 2, 0, 2);
  lists[1][0] = 1;
  lists[1][1] = 0;
  lists[2][0] = 2;
  lists[2][1] = 0;
  lists[2][2] = 1;
  MatriceDouble centres(1, 2, 0, 0);
  centres[1][0] = 0.0;
  centres[2][0] = 0.0;
  EXPECT_EQ(Distance_Membre_Plus_Proche(1, 1, lists.get(), centres.get(), pts.get()), 250000.0);
  EXPECT_EQ(Distance_Membre_Plus_Proche(2, 1, lists.get(), centres.get(), pts.get()), 250000.0);
}

TEST(ClassBookkeeping, SortByDecreasingCountKeepsClassOrderOnTies) {
  struct Case {
    std::vector<int> counts;
    std::vector<int> order;
  };
  // For counts {5, 7, 5, 9}: 9 is class 4 and 7 is class 2, then the two 5s keep their class order
  // 1, 3. The counts {0, 3, 0, 3, 1} give 2, 4, 5, 1, 3.
  const Case cases[] = {
      {{5, 7, 5, 9}, {4, 2, 1, 3}},
      {{1, 1, 1}, {1, 2, 3}},
      {{0, 3, 0, 3, 1}, {2, 4, 5, 1, 3}},
      {{4}, {1}},
  };
  for (const Case& c : cases) {
    const int k = static_cast<int>(c.counts.size());
    MatriceInt lists(1, k, 0, 0);
    for (int i = 0; i < k; ++i) lists[i + 1][0] = c.counts[i];
    // The returned order is indexed from 1 to k; the caller owns it and frees it below with the
    // same bounds.
    int* order = Tri_Classes_Effectif(k, lists.get());
    for (int i = 0; i < k; ++i) EXPECT_EQ(order[i + 1], c.order[i]) << "position " << i + 1;
    Free_Vecteur_Int(order, 1, k);
  }
}

// Point 5 lies at distance 1 from both centres 4 and 6, point 1 is nearer 0 than 4, and point 9 is
// nearest 6.
TEST(Assignment, NearestCentreLowestClassOnTies) {
  const PointSet pts({{5.0}, {1.0}, {9.0}, {1e9}});
  MatriceDouble centres(1, 3, 0, 0);
  centres[1][0] = 0.0;
  centres[2][0] = 4.0;
  centres[3][0] = 6.0;
  int labels[4] = {0, 0, 0, 0};
  Affectation_Plus_Proche(3, labels, centres.get(), pts.get(), 1, 4);
  EXPECT_EQ(labels[0], 2);  // equal distance to classes 2 and 3
  EXPECT_EQ(labels[1], 1);
  EXPECT_EQ(labels[2], 3);
  EXPECT_EQ(labels[3], 3);  // every distance beyond 10^7: still the nearest centre
  int untouched[4] = {7, 7, 7, 7};
  // With k = 0 there is no class to choose, and the labels keep their values.
  Affectation_Plus_Proche(0, untouched, centres.get(), pts.get(), 1, 4);
  EXPECT_EQ(untouched[0], 7);
  const PointSet nan(std::vector<std::vector<double>>{{std::nan("")}});
  int nanLabel[1] = {0};
  // Every distance to a NaN point is NaN, and the point still gets class 1.
  Affectation_Plus_Proche(3, nanLabel, centres.get(), nan.get(), 1, 1);
  EXPECT_EQ(nanLabel[0], 1);
}

// Distances compare after their square roots: sums of squares 1 + 2^-52 and 1 both have the root 1, a tie that
// the lower class wins, whichever of the two sums is the smaller.
TEST(Assignment, EqualRootsOfUnequalSquareSumsAreATie) {
  const PointSet origin({{0.0, 0.0}});
  MatriceDouble centres(1, 2, 0, 1);
  centres[1][0] = 1.0;
  centres[1][1] = std::ldexp(1.0, -26);  // 1 + 2^-52
  centres[2][0] = 1.0;                   // 1
  int label[1] = {0};
  Affectation_Plus_Proche(2, label, centres.get(), origin.get(), 2, 1);
  EXPECT_EQ(label[0], 1);
  // The swap moves the larger square sum to class 2; the roots still tie, so class 1 keeps the
  // point.
  std::swap(centres[1][1], centres[2][1]);
  Affectation_Plus_Proche(2, label, centres.get(), origin.get(), 2, 1);
  EXPECT_EQ(label[0], 1);
}

// The assignment and the update as their definitions read, one point and one class at a time.
void PlainAssignment(int k, int* labels, const double* const* centres, const double* const* points, int dim, int N) {
  for (int j = 0; j < N; ++j) {
    // Class 0 marks that no usable distance has been seen yet. NaN distances are skipped, so they
    // can never win, and the strict < leaves ties to the lowest class.
    int bestClass = 0;
    double best = 0.0;
    for (int c = 1; c <= k; ++c) {
      const double d = Distance_Euclidienne(centres[c], points[j], dim);
      if (std::isnan(d)) continue;
      if (bestClass == 0 || d < best) {
        bestClass = c;
        best = d;
      }
    }
    // A point whose distances are all NaN falls back to class 1, the value the library gives in
    // NuEst.
    labels[j] = bestClass == 0 ? 1 : bestClass;
  }
}

int PlainUpdate(const double* const* points, int dim, int N, double** centres, const int* labels, int k) {
  std::vector<double> previous(static_cast<size_t>(dim));
  int converged = 1;
  for (int c = 1; c <= k; ++c) {
    for (int i = 0; i < dim; ++i) previous[i] = centres[c][i];
    Centre_Classe(points, dim, N, centres[c], c, labels);
    // The !(d < 0.01) form also treats a NaN move as no convergence. Every centre is still
    // recomputed after the verdict turns 0.
    if (converged == 1 && !(Distance_Euclidienne(previous.data(), centres[c], dim) < 0.01)) converged = 0;
  }
  return converged;
}

// Copies rows 1 to k, columns 0 to dim - 1, so each run below starts from the same centres as the
// reference.
void CopyCentres(const MatriceDouble& from, const MatriceDouble& to, int k, int dim) {
  for (int c = 1; c <= k; ++c) {
    for (int i = 0; i < dim; ++i) to[c][i] = from[c][i];
  }
}

// Point sets large enough for the assignment to be shared among threads, with ties, a point that is not a number,
// centres on top of each other and an empty class: labels, centres and verdicts equal the plain loops' to the last
// bit at every thread count.
TEST(Assignment, SharedAmongThreadsGivesThePlainLabelsAndCentres) {
  struct Case {
    int N, dim, k;
  };
  // The last case, 5 points, is small next to the others.
  const Case cases[] = {{20011, 1, 5}, {7001, 3, 7}, {3000, 14, 2}, {5, 2, 3}};
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    std::vector<std::vector<double>> rows(static_cast<size_t>(c.N), std::vector<double>(c.dim));
    for (auto& row : rows) {
      for (double& v : row) v = std::round(value(rng) * 4.0) / 4.0;  // coarse values: many equal distances
    }
    // A NaN component in point 1 makes all its distances NaN, which exercises the fallback to
    // class 1.
    rows[1][0] = std::nan("");
    const PointSet pts(rows);
    MatriceDouble centres(1, c.k, 0, c.dim - 1);
    for (int cl = 1; cl <= c.k; ++cl) {
      // Row 1 is filled before row 2 copies it, so classes 1 and 2 tie at every point and class 1
      // takes them all.
      for (int i = 0; i < c.dim; ++i) centres[cl][i] = cl == 2 ? centres[1][i] : std::round(value(rng));
    }
    // Only component 0 is set far away; for k = 2 this overrides the copy of centre 1 in class 2.
    centres[c.k][0] = 1e6;  // far from every point: its class stays empty
    std::vector<int> expected(static_cast<size_t>(c.N));
    PlainAssignment(c.k, expected.data(), centres.get(), pts.get(), c.dim, c.N);
    MatriceDouble expectedCentres(1, c.k, 0, c.dim - 1);
    CopyCentres(centres, expectedCentres, c.k, c.dim);
    const int expectedVerdict = PlainUpdate(pts.get(), c.dim, c.N, expectedCentres.get(), expected.data(), c.k);
    for (const int threads : korvane_test::kCheckedThreadCounts) {
      SCOPED_TRACE(testing::Message() << c.N << " points of " << c.dim << ", " << threads << " threads");
      // The scope sets the default thread count that the two routines below pick up.
      const korvane_test::ScopedThreadCount scope(threads);
      std::vector<int> labels(static_cast<size_t>(c.N), 0);
      Affectation_Plus_Proche(c.k, labels.data(), centres.get(), pts.get(), c.dim, c.N);
      // ASSERT stops this case at the first mismatch, because the update below depends on these
      // labels.
      ASSERT_EQ(labels, expected);
      MatriceDouble updated(1, c.k, 0, c.dim - 1);
      CopyCentres(centres, updated, c.k, c.dim);
      std::vector<double> work(static_cast<size_t>(c.dim));
      EXPECT_EQ(Mise_A_Jour_Centres(pts.get(), c.dim, c.N, updated.get(), labels.data(), c.k, work.data()),
                expectedVerdict);
      for (int cl = 1; cl <= c.k; ++cl) {
        for (int i = 0; i < c.dim; ++i) {
          // Comparing through Bits holds the results to the last bit, the rule of this test,
          // rather than to double equality.
          EXPECT_EQ(korvane_test::Bits(updated[cl][i]), korvane_test::Bits(expectedCentres[cl][i]))
              << "centre " << cl << ", component " << i;
        }
      }
    }
  }
}

TEST(Division, FarthestMemberSeedsTheNewClass) {
  const PointSet pts({{0.0}, {1.0}, {10.0}, {11.0}});
  MatriceDouble centres(1, 2, 0, 0);
  MatriceInt lists(1, 2, 0, 4);
  int labels[4] = {1, 1, 1, 1};
  centres[1][0] = 5.5;
  Listes_Classes(1, labels, 4, lists.get());
  // Mode 1 seeds the new class 2 with the member farthest from centre 1 (5.5). Points 0 and 11
  // both lie 5.5 away, and the first, point 0, wins. Point 1 is then nearer 0 than 5.5, while
  // point 10 is nearer 5.5.
  Division_Classe(1, pts.get(), 1, 4, centres.get(), labels, lists.get(), 2, 1);
  EXPECT_EQ(centres[1][0], 5.5);  // unchanged
  EXPECT_EQ(centres[2][0], 0.0);  // point 0, the first of the two farthest
  EXPECT_EQ(labels[0], 2);
  EXPECT_EQ(labels[1], 2);
  EXPECT_EQ(labels[2], 1);
  EXPECT_EQ(lists[2][0], 2);
  EXPECT_EQ(lists[1][0], 2);
}

TEST(Division, MembersAllOnTheCentreSeedWithTheFirstMember) {
  const PointSet pts({{3.0}, {2.0}, {2.0}});
  MatriceInt lists(1, 3, 0, 3);
  int labels[3] = {1, 2, 2};
  Listes_Classes(2, labels, 3, lists.get());
  MatriceDouble wide(1, 3, 0, 0);
  wide[1][0] = 3.0;
  wide[2][0] = 2.0;
  // Both members of class 2 lie on its centre, so every distance is 0 and the first member, point
  // 1, seeds class 3.
  Division_Classe(2, pts.get(), 1, 3, wide.get(), labels, lists.get(), 3, 1);
  EXPECT_EQ(wide[3][0], 2.0);  // point 1, the first member of class 2
  EXPECT_EQ(labels[1], 2);     // on equal distances the lower class keeps the points
}

TEST(Division, RandomSeedsStayInsideSmallPointSets) {
  // Two points both in class 1: the seed rule asks for point 2, which the set does not have.
  const PointSet pts(std::vector<std::vector<double>>{{0.0}, {4.0}});
  for (uint32_t seed = 1; seed < 20; ++seed) {
    korvane::SrandLcg(seed);
    MatriceDouble centres(1, 2, 0, 0);
    MatriceInt lists(1, 2, 0, 2);
    int labels[2] = {1, 1};
    Listes_Classes(1, labels, 2, lists.get());
    // Mode 0 seeds from random draws; each seed of 1 to 19 must still give two distinct centres
    // and split the pair.
    Division_Classe(1, pts.get(), 1, 2, centres.get(), labels, lists.get(), 2, 0);
    EXPECT_NE(centres[1][0], centres[2][0]);
    EXPECT_NE(labels[0], labels[1]);
  }
  const PointSet single(std::vector<std::vector<double>>{{1.5}});
  MatriceDouble centres(1, 2, 0, 0);
  MatriceInt lists(1, 2, 0, 1);
  int labels[1] = {1};
  Listes_Classes(1, labels, 1, lists.get());
  // With a single point both centres land on it, and the tie leaves the point in class 1.
  Division_Classe(1, single.get(), 1, 1, centres.get(), labels, lists.get(), 2, 0);
  EXPECT_EQ(centres[1][0], 1.5);
  EXPECT_EQ(centres[2][0], 1.5);
  EXPECT_EQ(labels[0], 1);
}

TEST(Division, RandomSeedsFollowTheDrawInLargeSets) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 50; ++i) rows.push_back({static_cast<double>(i)});
  const PointSet pts(rows);
  // The draw is repeated here by hand: for example a draw of 16384 gives u = 0.5, so p1 = 25 and
  // p2 = floor(24.5) = 24. Zero becomes 1, and an equal p2 moves to another point.
  korvane::SrandLcg(7);
  const int draw = korvane::RandLcg();
  const double u = draw / 32768.0;
  int p1 = static_cast<int>(std::floor(u * 50));
  int p2 = static_cast<int>(std::floor(u * 49));
  if (p1 == 0) p1 = 1;
  if (p2 == 0) p2 = 1;
  if (p2 == p1) p2 = p1 == 1 ? 2 : p1 - 1;
  // Reseeding makes Division_Classe get the same draw. Point i holds the value i, so each centre
  // equals the index of its seed point.
  korvane::SrandLcg(7);
  MatriceDouble centres(1, 2, 0, 0);
  MatriceInt lists(1, 2, 0, 50);
  std::vector<int> labels(50, 1);
  Listes_Classes(1, labels.data(), 50, lists.get());
  Division_Classe(1, pts.get(), 1, 50, centres.get(), labels.data(), lists.get(), 2, 2);
  EXPECT_EQ(centres[1][0], p1);
  EXPECT_EQ(centres[2][0], p2);
}

TEST(NueesDynamiques, SplitsFourPointsIntoTwoPairs) {
  const PointSet pts({{0.0}, {1.0}, {10.0}, {11.0}});
  int labels[4] = {};
  MatriceDouble centres(1, 2, 0, 0);
  testing::internal::CaptureStdout();
  // The last argument 1 prints the method's header line; mode 1 divides deterministically.
  const int made = Classification_Nuees_Dynamiques(pts.get(), 1, 4, labels, 2, centres.get(), 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ">>>>>>>> Classification methode nuees dynamiques\n");
  EXPECT_EQ(made, 2);
  EXPECT_EQ(labels[0], 2);
  EXPECT_EQ(labels[1], 2);
  EXPECT_EQ(labels[2], 1);
  EXPECT_EQ(labels[3], 1);
  // Class 2 ends with the low pair, as in the division test, and each centre is its pair's mean.
  EXPECT_DOUBLE_EQ(centres[1][0], 10.5);
  EXPECT_DOUBLE_EQ(centres[2][0], 0.5);
}

TEST(NueesDynamiques, ConsoleDotAndSilentVariant) {
  const PointSet pts({{0.0}, {1.0}, {10.0}, {11.0}});
  int labels[4] = {};
  MatriceDouble centres(1, 2, 0, 0);
  testing::internal::CaptureStdout();
  // The last arguments 0 and 2 each print one dot, and leaving the argument out prints nothing.
  Classification_Nuees_Dynamiques(pts.get(), 1, 4, labels, 2, centres.get(), 1, 0);
  Classification_Nuees_Dynamiques(pts.get(), 1, 4, labels, 2, centres.get(), 1, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "..");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Classification_Nuees_Dynamiques(pts.get(), 1, 4, labels, 2, centres.get(), 1), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(NueesDynamiques, FewerThanTwoClassesGiveOneClass) {
  const PointSet pts({{0.0, 2.0}, {4.0, 6.0}});
  int labels[2] = {5, 5};
  MatriceDouble centres(1, 1, 0, 1);
  // With K = 1 every label becomes 1, and the centre is the mean (2, 4).
  EXPECT_EQ(Classification_Nuees_Dynamiques(pts.get(), 2, 2, labels, 1, centres.get(), 1), 1);
  EXPECT_EQ(labels[0], 1);
  EXPECT_EQ(labels[1], 1);
  EXPECT_DOUBLE_EQ(centres[1][0], 2.0);
  EXPECT_DOUBLE_EQ(centres[1][1], 4.0);
}

// Well separated Gaussian blobs: every run recovers the blobs, and each returned centre is the mean of the
// points that carry its label.
TEST(NueesDynamiques, RecoversSeparatedBlobs) {
  std::mt19937 rng(99);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int K = 2; K <= 5; ++K) {
    for (int mode : {1, 0}) {
      // Seeding with K makes the draws of random mode 0 repeatable run by run.
      korvane::SrandLcg(static_cast<uint32_t>(K));
      std::vector<std::vector<double>> rows;
      std::vector<int> blob;
      for (int b = 0; b < K; ++b) {
        for (int i = 0; i < 30; ++i) {
          // The blob centres lie 100 apart in x and 50 apart in y, far beyond the unit noise.
          rows.push_back({100.0 * b + noise(rng), -50.0 * b + noise(rng), noise(rng)});
          blob.push_back(b);
        }
      }
      const PointSet pts(rows);
      const int N = pts.size();
      std::vector<int> labels(N, 0);
      MatriceDouble centres(1, K, 0, 2);
      ASSERT_EQ(Classification_Nuees_Dynamiques(pts.get(), 3, N, labels.data(), K, centres.get(), mode), K);
      if (mode != 1) continue;  // random seeds may merge blobs; mode 1 must not
      for (int j = 0; j < N; ++j) {
        for (int l = 0; l < N; ++l) {
          // Labels may be any permutation of the blobs, so the check is pairwise: two points share
          // a label exactly when they share a blob.
          ASSERT_EQ(blob[j] == blob[l], labels[j] == labels[l]) << "K=" << K << " points " << j << "," << l;
        }
      }
      for (int c = 1; c <= K; ++c) {
        double mean[3];
        Centre_Classe(pts.get(), 3, N, mean, c, labels.data());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(centres[c][i], mean[i], 1e-12);
      }
    }
  }
}

}  // namespace
