#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <korvane/base/failure.h>
#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/criteria/shared/class_grid.h>
#include <korvane/criteria/shared/cooccurrence_sparse.h>

namespace {

// A pooled matrix: its level count and its non-zero entries (row-major), already normalised.
struct PooledMatrix {
  int n = 0;
  double pairs = 0.0;
  std::vector<korvane::CoocEntry> entries;
};

constexpr int kNoClass = -1;  // count every pixel of the image

bool Counted(const ImageGris* classImage, int c, int x, int y) {
  return classImage == nullptr || classImage->GetPixel(x, y) == c;
}

// The pooled matrix of the pixels that forEachPixel(fn) calls fn(x, y) for, in any order; counted(u, v) tells
// whether a neighbour inside the image is counted too. Counts are whole numbers, so their order does not matter.
template <typename ForEachPixel, typename IsCounted>
PooledMatrix CountPooled(const ImageGris& image, ForEachPixel forEachPixel, IsCounted counted) {
  const int w = image.GetLargeur();
  const int h = image.GetHauteur();
  std::vector<int> number(256, 0);
  std::vector<bool> present(256, false);
  int64_t pixels = 0;
  forEachPixel([&](int x, int y) {
    present[image.GetPixel(x, y)] = true;
    ++pixels;
  });
  PooledMatrix m;
  for (int g = 0; g < 256; ++g) {
    if (present[g]) number[g] = m.n++;
  }
  const int dx[4] = {0, 1, 1, 1};
  const int dy[4] = {-1, -1, 0, 1};
  const auto forEachPair = [&](auto add) {
    forEachPixel([&](int x, int y) {
      const int i = number[image.GetPixel(x, y)];
      for (int d = 0; d < 4; ++d) {
        const int u = x + dx[d];
        const int v = y + dy[d];
        if (u < 0 || u >= w || v < 0 || v >= h || !counted(u, v)) continue;
        add(i * m.n + number[image.GetPixel(u, v)]);
      }
    });
  };
  // Counts in row-major order: a table of every cell when it is small beside the pairs, else the sorted keys.
  std::vector<std::pair<int, double>> counts;
  const int64_t cells = static_cast<int64_t>(m.n) * m.n;
  if (cells <= 4 * pixels) {
    std::vector<double> table(static_cast<size_t>(cells), 0.0);
    forEachPair([&](int key) { table[static_cast<size_t>(key)] += 1.0; });
    for (size_t key = 0; key < table.size(); ++key) {
      if (table[key] != 0.0) counts.push_back({static_cast<int>(key), table[key]});
    }
  } else {
    std::vector<int> keys;
    forEachPair([&](int key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    for (const int key : keys) {
      if (counts.empty() || counts.back().first != key) counts.push_back({key, 0.0});
      counts.back().second += 1.0;
    }
  }
  for (const auto& count : counts) m.pairs += count.second;
  const double scale = m.pairs == 0.0 ? 0.0 : 1.0 / m.pairs;
  for (const auto& count : counts) m.entries.push_back({count.first / m.n, count.first % m.n, count.second * scale});
  return m;
}

// The pooled matrix of the pixels of class c (every pixel when classImage is null).
PooledMatrix BuildPooled(const ImageGris& image, const ImageGris* classImage, int c) {
  const int w = image.GetLargeur();
  const int h = image.GetHauteur();
  return CountPooled(
      image,
      [&](auto fn) {
        for (int x = 0; x < w; ++x) {
          for (int y = 0; y < h; ++y) {
            if (Counted(classImage, c, x, y)) fn(x, y);
          }
        }
      },
      [&](int u, int v) { return Counted(classImage, c, u, v); });
}

// Attribute `number` (1..14) of a matrix; 0.0 for any other number. guardCorrelation: number 3 is 0 when the
// second information measure is exactly 0.
double AttributeByNumber(const korvane::CoocSparse& m, int number, bool guardCorrelation) {
  switch (number) {
    case 1:
      return m.Energy();
    case 2:
      return m.Contrast();
    case 3:
      if (guardCorrelation && m.InfoCorrelation2() == 0.0) return 0.0;
      return m.AbsoluteCorrelation();
    case 4:
      return m.Variance();
    case 5:
      return m.InverseDifferenceMoment();
    case 6:
      return m.SumAverage();
    case 7:
      return m.SumVariance(m.SumAverage());
    case 8:
      return m.SumEntropy();
    case 9:
      return m.Entropy();
    case 10:
      return m.DifferenceVariance();
    case 11:
      return m.DifferenceEntropy();
    case 12:
      return m.InfoCorrelation1();
    case 13:
      return m.InfoCorrelation2();
    case 14:
      return m.Diagonal();
    default:
      return 0.0;
  }
}

double ImageAttribute(const ImageGris& image, int number) {
  const PooledMatrix m = BuildPooled(image, nullptr, kNoClass);
  return AttributeByNumber(korvane::CoocSparse(m.n, m.entries), number, true);
}

// The uniformity test met a class it cannot examine: tell the user, wait for a key, end with a failure status.
[[noreturn]] void AbsentClass(int c) {
  korvane::FailAfterKeypress(korvane::FailureKind::Argument, korvane::FailureStream::Out, "erreur",
                             korvane::English("no pixel of the class image has the class " + std::to_string(c)));
}

// Correlations below this value call a class uniform (its neighbouring levels are nearly independent).
constexpr double kUniformityThreshold = 0.1;

}  // namespace

double Diagonale_Cooc_Image(const ImageGris& image) { return ImageAttribute(image, 14); }

double Attribut_Cooc_Image(const ImageGris& image, int number) { return ImageAttribute(image, number); }

namespace {

// Whether the pooled matrix of a class is that of a uniform class.
bool UniformMatrix(const PooledMatrix& m) {
  if (m.pairs == 0.0) return false;
  const korvane::CoocSparse matrix(m.n, m.entries);
  // A single level on either side leaves the correlation undefined: such a class is textured.
  if (!matrix.HasSpread()) return false;
  return matrix.AbsoluteCorrelation() < kUniformityThreshold;
}

}  // namespace

double Test_Uniformite_Classe(const ImageGris& image, const ImageGris& classImage, int c) {
  if (classImage.GetLargeur() < 1 || classImage.CompterNiveau(c) == 0) AbsentClass(c);
  return UniformMatrix(BuildPooled(image, &classImage, c)) ? 1.0 : 0.0;
}

bool korvane::IsUniformClassOf(const ImageGris& image, const ClassGrid& classes, int c, const int* pixels, int count) {
  return UniformMatrix(CountPooled(
      image,
      [&](auto fn) {
        for (int p = 0; p < count; ++p) fn(pixels[p] % classes.width, pixels[p] / classes.width);
      },
      [&](int u, int v) { return classes.At(u, v) == c; }));
}

std::unique_ptr<ImageGris> korvane::UniformityMap(const ImageGris& image, int size) {
  const int w = image.GetLargeur();
  const int h = image.GetHauteur();
  auto map = std::make_unique<ImageGris>(w, h);
  const int half = size / 2;
  if (half <= 0) return map;
  const int side = 2 * half + 1;
  ImageGris window(side, side);
  for (int x = half; x + half < w; ++x) {
    for (int y = half; y + half < h; ++y) {
      for (int u = x - half; u <= x + half; ++u) {
        for (int v = y - half; v <= y + half; ++v) window.SetPixel(u - x + half, v - y + half, image.GetPixel(u, v));
      }
      if (Attribut_Cooc_Image(window, 3) < kUniformityThreshold) map->SetPixel(x, y, 255);
    }
  }
  return map;
}

std::vector<double> korvane::ClassPooledAttributes(const ImageGris& image, int number, ImageGris& classImage) {
  const int classes = classImage.RenumeroterParFrequence();
  std::vector<double> values;
  for (int L = 0; L < classes; ++L) {
    const PooledMatrix m = BuildPooled(image, &classImage, L);
    values.push_back(AttributeByNumber(korvane::CoocSparse(m.n, m.entries), number, false));
  }
  return values;
}
