// Class statistics, block and whole-image moments, integer predicates.
#include <cmath>
#include <cstdint>
#include <vector>

#include <korvane/base/failure.h>
#include <korvane/criteria/shared/image_statistics.h>
#include <korvane/image/image_gris.h>

namespace {

// The pixels of a block as signed bytes, x outer, y inner. A block that does not fit its bounds ends the process
// with status 1 and no message (computed in 64 bits: no overflow on extreme arguments).
std::vector<int> ValeursBloc(const ImageGris& image, int a, int b, int n, int c, int d) {
  // The block spans columns b..b+n-1 and rows a..a+n-1; b + n must not exceed c, and a + n must
  // not exceed d. For n = 3, a = 5: d = 8 passes, d = 7 fails.
  if (n < 1 || a < 0 || b < 0 || int64_t{a} + n > d || int64_t{b} + n > c) {
    korvane::FailSilently(korvane::FailureKind::Argument, "ValeursBloc: bloc hors de l'image",
                          korvane::English("the block lies outside the image"));
  }
  std::vector<int> values;
  values.reserve(static_cast<size_t>(n) * n);
  for (int x = b; x < b + n; ++x) {
    for (int y = a; y < a + n; ++y) values.push_back(static_cast<int8_t>(image.GetPixel(x, y)));
  }
  return values;
}

// The grey levels of the whole image, x outer, y inner.
std::vector<int> ValeursImage(const ImageGris& image) {
  std::vector<int> values;
  for (int x = 0; x < image.GetLargeur(); ++x) {
    for (int y = 0; y < image.GetHauteur(); ++y) values.push_back(image.GetPixel(x, y));
  }
  return values;
}

// The values are summed exactly in 64 bits and rounded to double once.
double Somme(const std::vector<int>& values) {
  int64_t s = 0;
  for (int v : values) s += v;
  return static_cast<double>(s);
}

double SommeCarres(const std::vector<int>& values) {
  int64_t s = 0;
  for (int v : values) s += int64_t{v} * v;  // each square formed as an integer
  return static_cast<double>(s);
}

// A variance slightly below 0 from rounding is clamped to 0 before the root is taken.
double RacinePositive(double variance) { return std::sqrt(variance > 0.0 ? variance : 0.0); }

// sum((v - m)^k) over the values, in their order, with m their mean.
double SommeEcartsPuissance(const std::vector<int>& values, int k) {
  // Each deviation is raised to the power k by k - 1 multiplications; for k = 3 and a deviation of
  // -2, p goes -2, 4, -8.
  const double m = Somme(values) / static_cast<double>(values.size());
  double s = 0.0;
  for (int v : values) {
    const double e = v - m;
    double p = e;
    for (int i = 1; i < k; ++i) p *= e;
    s += p;
  }
  return s;
}

// Divides the sum of k-th power deviations by the pixel count, then scales the result by 1e12.
double MomentBloc(const ImageGris& image, int a, int b, int n, int c, int d, int k) {
  const std::vector<int> values = ValeursBloc(image, a, b, n, c, d);
  return SommeEcartsPuissance(values, k) / static_cast<double>(values.size()) * 1e12;
}

double MomentImage(const ImageGris& image, int k) {
  const std::vector<int> values = ValeursImage(image);
  return SommeEcartsPuissance(values, k) / static_cast<double>(values.size());
}

}  // namespace

namespace {

// stats[1][k] must hold the pixel count of class k. stats[2] turns from a sum into a mean before
// stats[3], which holds a sum of squares, subtracts that mean squared.
void FinishClassStatistics(double** stats, int n) {
  for (int k = 0; k < n; ++k) {
    stats[2][k] = stats[2][k] / stats[1][k];
    stats[3][k] = stats[3][k] / stats[1][k] - stats[2][k] * stats[2][k];
  }
}

}  // namespace

void korvane::ClassMeansAndVariances(double** stats, int n, const int* const* pixelLists, int width,
                                     const ImageGris& grey) {
  for (int k = 0; k < n; ++k) {
    double sum = 0.0, squares = 0.0;
    const int count = static_cast<int>(stats[1][k]);
    for (int e = 0; e < count; ++e) {
      // Pixel lists hold linear indices: with width 5, index 13 gives x = 3, y = 2.
      const int g = grey.GetPixel(pixelLists[k][e] % width, pixelLists[k][e] / width);
      sum += g;
      squares += g * g;
    }
    stats[2][k] = sum;
    stats[3][k] = squares;
  }
  FinishClassStatistics(stats, n);
}

// stats[1] is only read here, so it must already hold each class count.
void Statistiques_Classes(double** stats, int n, const ImageGris& labels, const ImageGris& grey) {
  for (int k = 0; k < n; ++k) {
    stats[2][k] = 0.0;
    stats[3][k] = 0.0;
  }
  for (int x = 0; x < grey.GetLargeur(); ++x) {
    for (int y = 0; y < grey.GetHauteur(); ++y) {
      const int k = labels.GetPixel(x, y);
      // Pixels whose label is n or higher belong to no class and are skipped.
      if (k >= n) continue;
      const int g = grey.GetPixel(x, y);
      stats[2][k] += g;
      stats[3][k] += g * g;
    }
  }
  FinishClassStatistics(stats, n);
}

double Moyenne_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d) {
  const std::vector<int> values = ValeursBloc(image, a, b, n, c, d);
  return Somme(values) / static_cast<double>(values.size());
}

double Ecart_Type_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d) {
  // Dividing by n^2 (rather than multiplying by a rounded 1 / n^2) keeps a uniform block at exactly 0.
  const std::vector<int> values = ValeursBloc(image, a, b, n, c, d);
  const double count = static_cast<double>(values.size());
  const double mean = Somme(values) / count;
  return RacinePositive(SommeCarres(values) / count - mean * mean);
}

double Moment3_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d) {
  return MomentBloc(image, a, b, n, c, d, 3);
}

double Moment4_Fenetre(const ImageGris& image, int a, int b, int n, int c, int d) {
  return MomentBloc(image, a, b, n, c, d, 4);
}

double Moyenne_Image(const ImageGris& image) {
  const std::vector<int> values = ValeursImage(image);
  return Somme(values) / static_cast<double>(values.size());
}

double Ecart_Type_Image(const ImageGris& image) {
  const std::vector<int> values = ValeursImage(image);
  const double count = static_cast<double>(values.size());
  const double mean = Somme(values) / count;
  return RacinePositive(SommeCarres(values) / count - mean * mean);
}

double Variance_Image(const ImageGris& image) { return MomentImage(image, 2); }
double Moment3_Image(const ImageGris& image) { return MomentImage(image, 3); }
double Moment4_Image(const ImageGris& image) { return MomentImage(image, 4); }

// Accepts positive horizontal or vertical steps, and diagonal or anti-diagonal steps of length
// above 1. -u is formed in 64 bits, so u = INT_MIN does not overflow.
int Test_Deplacement(int u, int v) {
  const int64_t minusU = -int64_t{u};
  const bool ok = (u > 0 && v == 0) || (u == v && u > 1) || (v > 0 && u == 0) || (minusU == v && v > 1);
  return ok ? 1 : 0;
}

// Splits k into a quotient and remainder by c; both must lie in 0..b c - 1. For k = 7, c = 3, b =
// 1 this gives q = 2 and r = 1, both under 3, so the result is 1. A negative k gives a negative r
// and the result is 0.
int Test_Indice(int k, int b, int c) {
  if (c == 0) return 0;
  const int64_t r = int64_t{k} % c;
  const int64_t q = (int64_t{k} - r) / c;
  const int64_t limit = int64_t{b} * c;
  return (q >= 0 && q < limit && r >= 0 && r < limit) ? 1 : 0;
}
