#include <algorithm>
#include <array>
#include <numeric>

#include <korvane/image/image_gris.h>
#include <korvane/image/level_counts.h>

namespace korvane {

void AjouterHistogramme(const ImageGris& image, int width, int y0, int y1, int64_t (&counts)[256]) {
  // Four interleaved tables, so that runs of equal levels do not wait on one counter.
  std::array<int64_t, 4 * 256> c{};
  for (int y = y0; y < y1; ++y) {
    const unsigned char* row = image.Ligne(y);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      ++c[row[x]];
      ++c[256 + row[x + 1]];
      ++c[512 + row[x + 2]];
      ++c[768 + row[x + 3]];
    }
    for (; x < width; ++x) ++c[row[x]];
  }
  for (int i = 0; i < 4 * 256; ++i) counts[i % 256] += c[static_cast<size_t>(i)];
}

std::vector<int32_t> OrderByDecreasingCount(const int64_t* counts, size_t n) {
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // A stable sort on decreasing counts keeps equal counts in increasing index order.
  std::stable_sort(order.begin(), order.end(), [counts](int32_t a, int32_t b) { return counts[a] > counts[b]; });
  return order;
}

int ClasserParFrequence(const int64_t (&counts)[256], int (&table)[256]) {
  std::fill(std::begin(table), std::end(table), -1);
  int k = 0;
  for (const int32_t v : OrderByDecreasingCount(counts, 256)) {
    if (counts[v] <= 0) break;
    table[v] = k++;
  }
  return k;
}

}  // namespace korvane
