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

int ClasserParFrequence(const int64_t (&counts)[256], int (&table)[256]) {
  int levels[256];
  std::iota(std::begin(levels), std::end(levels), 0);
  // A stable sort on decreasing counts keeps equal counts in increasing level order.
  std::stable_sort(std::begin(levels), std::end(levels), [&counts](int a, int b) { return counts[a] > counts[b]; });
  std::fill(std::begin(table), std::end(table), -1);
  int k = 0;
  for (const int v : levels) {
    if (counts[v] <= 0) break;
    table[v] = k++;
  }
  return k;
}

}  // namespace korvane
