/*
 * Checks the co-occurrence attributes of a square matrix in three forms: the vector
 * Attributs_Cooc, each single-attribute function and the entry-list Attributs_Cooc_Entrees. A
 * small Matrix wrapper fills a MatriceDouble from row-major values and hands its row pointers to
 * the library. ReferenceAttributes recomputes every attribute by plain full sums over the
 * marginals and the sum and difference histograms. Hand-worked 1 x 1, 2 x 2 and 256 x 256 cases
 * pin exact values. Seeded random sparse matrices, normalised on even trials only, are compared
 * with the reference and between the two input forms by exact equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/numeric/owned_arrays.h>

namespace {

using korvane::MatriceDouble;

// An N x N matrix (with the extra row and column of the builders) filled from row-major values.
class Matrix {
 public:
  // Only rows and columns 0 to n - 1 are filled, so values must hold at least n * n entries.
  Matrix(int n, const std::vector<double>& values) : n_(n), m_(0, n, 0, n) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m_[i][j] = values[static_cast<size_t>(i * n + j)];
    }
  }
  const double* const* get() const { return m_.get(); }
  int n() const { return n_; }
  // Every slot is preset to -99, so a slot the vector form leaves unwritten shows up as a
  // mismatch.
  std::vector<double> Attributes() const {
    std::vector<double> out(kNombreAttributsCooc, -99.0);
    Attributs_Cooc(get(), n_, out.data());
    return out;
  }

 private:
  int n_;
  MatriceDouble m_;
};

// With 0.00001 added inside each log10, as ReferenceAttributes does, a lone entry of 1 contributes
// -log10(1.00001) instead of 0.
const double kLogOne = -std::log10(1.00001);  // entropy of a single entry 1

// The single entry sits at level 0; the sum histogram counts levels from 1, so its mass lands at 2
// and the sum mean is 2, while every spread and correlation is 0.
TEST(AttributsCooc, SingleEntryMatrix) {
  const Matrix p(1, {1.0});
  const std::vector<double> a = p.Attributes();
  const double expected[kNombreAttributsCooc] = {1, 0, 0, 0, 1, 2, 0, kLogOne, kLogOne, 0, kLogOne, 0, 0, 1};
  for (int i = 0; i < kNombreAttributsCooc; ++i) EXPECT_NEAR(a[i], expected[i], 1e-15) << "attribute " << i;
  EXPECT_LT(a[kEntropie], 0.0);  // -log10(1.00001), negative rather than 0
  EXPECT_NEAR(a[kEntropie], -4.34292e-6, 1e-11);
}

TEST(AttributsCooc, SymmetricTwoByTwo) {
  const Matrix p(2, {0.4, 0.1, 0.1, 0.4});
  const std::vector<double> a = p.Attributes();
  // Worked values: energy 0.16 + 0.01 + 0.01 + 0.16 = 0.34; contrast 1 x 0.2; the row marginal
  // 0.5, 0.5 has mean 0.5 and sigma^2 0.25, so correlation (0.4 - 0.25) / 0.25 = 0.6; the sums
  // 0.4, 0.2, 0.4 at 2, 3, 4 give mean 3 and variance 0.8; difference variance (4 x 0.68 - 1) / 16
  // = 0.1075.
  const double expected[kNombreAttributsCooc] = {0.34,     0.2,      0.6,    0.25,     0.9,       3,        0.8,
                                                 0.458133, 0.518335, 0.1075, 0.217313, -0.278080, 0.392622, 0.8};
  for (int i = 0; i < kNombreAttributsCooc; ++i) EXPECT_NEAR(a[i], expected[i], 5e-7) << "attribute " << i;
  // Both marginals are equal here, and the absolute form gives the same 0.6 as the plain
  // correlation.
  EXPECT_NEAR(Correlation_Absolue_Cooc(p.get(), 2), 0.6, 1e-12);
  // The single operations give the same values as the vector.
  EXPECT_EQ(Energie_Cooc(p.get(), 2), a[kEnergie]);
  EXPECT_EQ(Contraste_Cooc(p.get(), 2), a[kContraste]);
  EXPECT_EQ(Correlation_Cooc(p.get(), 2), a[kCorrelation]);
  EXPECT_EQ(Variance_Cooc(p.get(), 2), a[kVariance]);
  EXPECT_EQ(Moment_Difference_Inverse_Cooc(p.get(), 2), a[kMomentDifferenceInverse]);
  EXPECT_EQ(Moyenne_Somme_Cooc(p.get(), 2), a[kMoyenneSomme]);
  // Variance_Somme_Cooc takes the sum mean as an argument, so the vector's own value is passed in.
  EXPECT_EQ(Variance_Somme_Cooc(p.get(), 2, a[kMoyenneSomme]), a[kVarianceSomme]);
  EXPECT_EQ(Entropie_Somme_Cooc(p.get(), 2), a[kEntropieSomme]);
  EXPECT_EQ(Entropie_Cooc(p.get(), 2), a[kEntropie]);
  EXPECT_EQ(Variance_Difference_Cooc(p.get(), 2), a[kVarianceDifference]);
  EXPECT_EQ(Entropie_Difference_Cooc(p.get(), 2), a[kEntropieDifference]);
  EXPECT_EQ(Info_Correlation_1_Cooc(p.get(), 2), a[kInfoCorrelation1]);
  EXPECT_EQ(Info_Correlation_2_Cooc(p.get(), 2), a[kInfoCorrelation2]);
  EXPECT_EQ(Diagonale_Cooc(p.get(), 2), a[kDiagonale]);
}

// Every entry equals px * py, so the joint entropy equals hxy2 and the second information measure
// is sqrt(|1 - exp(0)|) = 0, which also zeroes the correlation in the reference.
TEST(AttributsCooc, IndependentLevelsZeroTheCorrelation) {
  const Matrix p(2, {0.25, 0.25, 0.25, 0.25});
  const std::vector<double> a = p.Attributes();
  EXPECT_EQ(a[kInfoCorrelation2], 0.0);
  EXPECT_EQ(a[kCorrelation], 0.0);
  // d(1) = 0.5 gives contrast 0.5; the sums 0.25, 0.5, 0.25 around mean 3 give variance 0.5; with
  // d = 0.5, 0.5 the difference variance is (4 x 0.5 - 1) / 16.
  EXPECT_DOUBLE_EQ(a[kContraste], 0.5);
  EXPECT_DOUBLE_EQ(a[kVarianceSomme], 0.5);
  EXPECT_DOUBLE_EQ(a[kVarianceDifference], 0.0625);
  EXPECT_DOUBLE_EQ(a[kDiagonale], 0.5);
}

// Halving every entry quarters energy, a sum of squares, and halves contrast, a linear sum: the
// entries are not scaled to total 1 first.
TEST(AttributsCooc, EntriesAreNotRescaled) {
  const Matrix p(2, {0.4, 0.1, 0.1, 0.4});
  const Matrix half(2, {0.2, 0.05, 0.05, 0.2});
  EXPECT_DOUBLE_EQ(Energie_Cooc(half.get(), 2), Energie_Cooc(p.get(), 2) / 4);
  EXPECT_DOUBLE_EQ(Contraste_Cooc(half.get(), 2), Contraste_Cooc(p.get(), 2) / 2);
}

// Only entries on or below the diagonal count, so the 0.7 above it never reaches the expected 0.2;
// with only negative entries the expected result is 0.
TEST(AttributsCooc, MaxTriangleIgnoresEntriesAboveTheDiagonal) {
  const Matrix p(2, {0.1, 0.7, 0.1, 0.1});
  EXPECT_DOUBLE_EQ(Max_Somme_Triangle_Cooc(p.get(), 2), 0.2);
  const Matrix negative(2, {-0.1, 0.0, 0.0, -0.2});
  EXPECT_EQ(Max_Somme_Triangle_Cooc(negative.get(), 2), 0.0);
}

// An all-zero 3 x 3 matrix leaves every marginal and entropy at 0, so each quotient meets 0 / 0;
// no attribute may come out NaN.
TEST(AttributsCooc, UndefinedQuotientsReadAsZero) {
  const Matrix zero(3, std::vector<double>(9, 0.0));
  const std::vector<double> a = zero.Attributes();
  for (int i = 0; i < kNombreAttributsCooc; ++i) EXPECT_FALSE(std::isnan(a[i])) << "attribute " << i;
  EXPECT_EQ(Correlation_Cooc(zero.get(), 3), 0.0);
  EXPECT_EQ(Correlation_Absolue_Cooc(zero.get(), 3), 0.0);
  EXPECT_EQ(Info_Correlation_1_Cooc(zero.get(), 3), 0.0);
  EXPECT_EQ(Correlation_Normalisee_Cooc(zero.get(), 3), 0.0);
  // One level at index 0 and total 1: sigma is exactly 0.
  const Matrix origin(2, {1, 0, 0, 0});
  EXPECT_EQ(Correlation_Cooc(origin.get(), 2), 0.0);
  // A column marginal on one level of total 1 while the rows spread: sigma_y is exactly 0.
  const Matrix column(2, {0.5, 0, 0.5, 0});
  EXPECT_EQ(Correlation_Absolue_Cooc(column.get(), 2), 0.0);
}

// The entries are not required to sum to 1: a single level then has a spread (i^2 p (1 - p) is not 0), and the
// correlations are defined by their formulas.
TEST(AttributsCooc, OneLevelOfPartialMassHasADefinedCorrelation) {
  // Worked case {0, 0, 0, 0.5}: the row marginal 0, 0.5 has mean 0.5 and second moment 0.5, so
  // sigma^2 = 0.25 and the correlation is (0.5 - 0.25) / 0.25 = 1.
  const struct {
    int n;
    std::vector<double> values;
    double correlation;
    double absolute;
  } cases[] = {
      {2, {0, 0, 0, 0.5}, 1.0, 1.0},
      {1, {0.5}, 0.0, 1.0},  // level 0: sigma = 0 for Correlation_Cooc, not for the levels counted from 1
      {3, {0, 0, 0, 0, 0.3, 0, 0, 0, 0}, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    const Matrix p(c.n, c.values);
    EXPECT_DOUBLE_EQ(Correlation_Cooc(p.get(), c.n), c.correlation) << c.n;
    EXPECT_DOUBLE_EQ(Correlation_Absolue_Cooc(p.get(), c.n), c.absolute) << c.n;
  }
}

// The only mass is at (0, 0) and (255, 255), both on the diagonal.
TEST(AttributsCooc, DifferenceVarianceDoesNotOverflowAt256Levels) {
  std::vector<double> values(256 * 256, 0.0);
  values[0] = 0.5;
  values[256 * 256 - 1] = 0.5;
  const Matrix p(256, values);
  // d(0) = 1, S1 = 1, S2 = 1: (N^2 - 1) / N^4.
  const double n2 = 65536.0;
  // N^4 = 2^32 lies past the 32-bit int range, so the expected value is computed in double.
  EXPECT_DOUBLE_EQ(Variance_Difference_Cooc(p.get(), 256), (n2 - 1) / (n2 * n2));
}

TEST(AttributsCooc, AbsoluteCorrelationUsesBothMarginals) {
  // Rows and columns spread differently: a perfectly correlated pairing shifted by one level.
  const Matrix p(3, {0, 0.5, 0, 0, 0, 0.5, 0, 0, 0});
  EXPECT_NEAR(Correlation_Absolue_Cooc(p.get(), 3), 1.0, 1e-12);
  // Swapping levels 0 and 1: cross term 0, mean 0.5, sigma^2 0.25, so the plain correlation is (0
  // - 0.25) / 0.25 = -1, while the absolute form gives 1.
  const Matrix anti(2, {0, 0.5, 0.5, 0});
  EXPECT_NEAR(Correlation_Absolue_Cooc(anti.get(), 2), 1.0, 1e-12);
  EXPECT_NEAR(Correlation_Cooc(anti.get(), 2), -1.0, 1e-12);
}

// Straightforward full sums over the matrix, term by term as the attributes are defined.
std::vector<double> ReferenceAttributes(const double* const* P, int N) {
  // Keeps every log10 finite on zero entries, where the term becomes 0 x log10(0.00001) = 0.
  const double eps = 0.00001;
  // s is indexed by i + j + 2, so it reaches 2N and needs 2N + 1 slots, with 0 and 1 unused; d is
  // indexed by |i - j|, from 0 to N - 1.
  std::vector<double> px(N, 0.0), py(N, 0.0), s(2 * N + 1, 0.0), d(N, 0.0);
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      px[i] += P[i][j];
      py[j] += P[i][j];
      s[i + j + 2] += P[i][j];
      d[std::abs(i - j)] += P[i][j];
    }
  }
  std::vector<double> a(14, 0.0);
  // mu and second are moments of the row marginal; muv is a mean summed entry by entry and serves
  // only the variance a[3].
  double mu = 0, second = 0, cross = 0, muv = 0;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      a[0] += P[i][j] * P[i][j];
      a[4] += P[i][j] / (1 + (i - j) * (i - j));
      a[8] -= P[i][j] * std::log10(P[i][j] + eps);
      cross += static_cast<double>(i * j) * P[i][j];
      muv += i * P[i][j];
    }
  }
  for (int n = 0; n < N; ++n) a[1] += static_cast<double>(n * n) * d[n];
  for (int i = 0; i < N; ++i) mu += i * px[i];
  for (int i = 0; i < N; ++i) second += static_cast<double>(i * i) * px[i];
  // fabs keeps the square root real when rounding leaves second - mu^2 slightly negative.
  const double sigma = std::sqrt(std::fabs(second - mu * mu));
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) a[3] += (i - muv) * (i - muv) * P[i][j];
  }
  // a[5] is complete before the next loop reads it as the mean of the sum histogram.
  for (int k = 2; k <= 2 * N; ++k) a[5] += k * s[k];
  for (int k = 2; k <= 2 * N; ++k) a[6] += (k - a[5]) * (k - a[5]) * s[k];
  for (int k = 2; k <= 2 * N; ++k) a[7] -= s[k] * std::log10(s[k] + eps);
  double s1 = 0, s2 = 0;
  for (int k = 0; k < N; ++k) s1 += d[k];
  for (int k = 0; k < N; ++k) s2 += d[k] * d[k];
  const double n2 = static_cast<double>(N) * N;
  // S1 and S2 are the sum and sum of squares of d, giving (N^2 S2 - S1^2) / N^4, all in double.
  a[9] = (n2 * s2 - s1 * s1) / (n2 * n2);
  for (int k = 0; k < N; ++k) a[10] -= d[k] * std::log10(d[k] + eps);
  double hxy1 = 0, hxy2 = 0, hx = 0, hy = 0;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      hxy1 -= P[i][j] * std::log10(px[i] * py[j] + eps);
      hxy2 -= px[i] * py[j] * std::log10(px[i] * py[j] + eps);
    }
  }
  for (int i = 0; i < N; ++i) hx -= px[i] * std::log10(px[i] + eps);
  for (int j = 0; j < N; ++j) hy -= py[j] * std::log10(py[j] + eps);
  // Divides by the larger marginal entropy; an all-zero matrix gives 0 / 0 and so NaN here.
  a[11] = (a[8] - hxy1) / (hx > hy ? hx : hy);
  // fabs keeps the root real when hxy2 is below the joint entropy and the exponential exceeds 1.
  a[12] = std::sqrt(std::fabs(1 - std::exp(-2 * (hxy2 - a[8]))));
  const bool spread = sigma * sigma != 0.0;  // otherwise the correlation reads as 0
  // Uses the row marginal's mean for both levels, and reads 0 when the second information measure
  // or sigma^2 is exactly 0.
  a[2] = a[12] == 0.0 || !spread ? 0.0 : (cross - mu * mu) / (sigma * sigma);
  for (int i = 0; i < N; ++i) a[13] += P[i][i];
  return a;
}

// Sparse random matrices of many sizes, normalised or not: the attributes equal the full sums bit for bit.
TEST(AttributsCooc, MatchFullSumsOnRandomMatrices) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 200; ++trial) {
    // n runs from 2 to 41, with 2 to 2n + 1 draws of integer weights 1 to 50; a repeated position
    // adds up.
    const int n = 2 + static_cast<int>(rng() % 40);
    std::vector<double> values(static_cast<size_t>(n * n), 0.0);
    const int nonZero = 2 + static_cast<int>(rng() % (2 * n));
    double total = 0.0;
    for (int e = 0; e < nonZero; ++e) {
      const double v = 1.0 + static_cast<double>(rng() % 50);
      values[rng() % values.size()] += v;
      total += v;
    }
    // Even trials scale the entries to total 1; odd trials keep the integer weights, so their
    // entries sum past 1.
    if (trial % 2 == 0) {
      for (double& v : values) v /= total;
    }
    const Matrix p(n, values);
    const std::vector<double> expected = ReferenceAttributes(p.get(), n);
    const std::vector<double> actual = p.Attributes();
    // Each attribute is compared exactly, with no tolerance; NaN is skipped because it never
    // compares equal.
    for (int i = 0; i < kNombreAttributsCooc; ++i) {
      if (std::isnan(expected[i])) continue;  // undefined quotients: covered above
      EXPECT_EQ(actual[i], expected[i]) << "trial " << trial << " attribute " << i;
    }
  }
}

// The entry-list form gives the bits of the full-matrix form, for matrices of many sizes and densities.
TEST(AttributsCooc, EntryListMatchesFullMatrix) {
  std::mt19937 rng(777);
  for (int trial = 0; trial < 100; ++trial) {
    // n runs from 1 to 30 with up to 3n draws of weights 1/1 to 1/9, so some trials hold a single
    // level or a single entry.
    const int n = 1 + static_cast<int>(rng() % 30);
    std::vector<double> values(static_cast<size_t>(n * n), 0.0);
    const int nonZero = 1 + static_cast<int>(rng() % (3 * n));
    for (int e = 0; e < nonZero; ++e) values[rng() % values.size()] += 1.0 / (1.0 + static_cast<double>(rng() % 9));
    const Matrix p(n, values);
    std::vector<korvane::CoocEntry> entries;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double v = values[static_cast<size_t>(i * n + j)];
        // Only nonzero entries are listed, in row-major order; zeros stay implicit.
        if (v != 0.0) entries.push_back({i, j, v});
      }
    }
    std::vector<double> fromEntries(kNombreAttributsCooc, -99.0);
    Attributs_Cooc_Entrees(entries, n, fromEntries.data());
    const std::vector<double> full = p.Attributes();
    for (int i = 0; i < kNombreAttributsCooc; ++i) {
      // EXPECT_EQ fails on two NaNs, so an attribute that is NaN in the full form is only required
      // to be NaN in the entry form too.
      if (std::isnan(full[i])) {
        EXPECT_TRUE(std::isnan(fromEntries[i])) << "trial " << trial << " attribute " << i;
      } else {
        EXPECT_EQ(fromEntries[i], full[i]) << "trial " << trial << " attribute " << i;
      }
    }
  }
}

}  // namespace
