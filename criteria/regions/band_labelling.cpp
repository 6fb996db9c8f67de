// Connected-region labelling on bands of rows.
//
// Each band is scanned on its own thread, row by row, with provisional labels of its own and a union-find whose
// root is always the smallest label of its class: labels are given in scan order, so the root of a class is the
// label of its first pixel. The bands' labels are then laid end to end in band order (which keeps that property
// for the whole image), the classes that meet across the border rows are joined, and one increasing pass over the
// labels numbers the roots 0, 1, 2, ...: the order of the regions' first pixels, as a serial scan numbers them.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/base/large_buffer.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/regions/band_labelling.h>
#include <korvane/criteria/regions/region_errors.h>
#include <korvane/image/image_gris.h>

namespace korvane {
namespace {

// Images smaller than this are labelled in one band: a thread would cost more than it saves.
constexpr int64_t kPixelsPerThread = int64_t{1} << 16;

// The root of k's class, halving the path on the way (every label's parent is at most the label itself).
inline int Root(int* parent, int k) {
  while (parent[k] != k) {
    parent[k] = parent[parent[k]];
    k = parent[k];
  }
  return k;
}

// Joins the classes of a and b under the smaller root; returns that root.
inline int Unite(int* parent, int a, int b) {
  a = Root(parent, a);
  b = Root(parent, b);
  if (a < b) {
    parent[b] = a;
    return a;
  }
  parent[a] = b;
  return b;
}

// More provisional labels than an int numbers (only an image of more than 2^31 pixels has them).
[[noreturn]] void Refuse() { RefuserRegions("EtiqueterRegions: plus de 2147483647 etiquettes provisoires...\n"); }

// A band's provisional labels: the union-find over labels 0..count-1, room for one label per pixel of the band.
struct BandClasses {
  LargeBuffer<int> parent;
  int count = 0;
  int Make() {
    if (count == INT_MAX) Refuse();
    parent[static_cast<size_t>(count)] = count;
    return count++;
  }
};

// The provisional label of pixel x of a row that has a row above in its band. Of the earlier neighbours with the
// pixel's level (upper left a, above b, upper right c, left d), b touches all the others and a touches d, so the
// pixel takes b's label when it can; only c with a or d can join two classes that do not yet meet.
template <bool kHasLeft, bool kHasRight>
inline int LabelWithRowAbove(const unsigned char* up, const unsigned char* row, const int* labelsUp, const int* labels,
                             int x, BandClasses& classes) {
  const unsigned char v = row[x];
  if (up[x] == v) return labelsUp[x];
  if (kHasRight && up[x + 1] == v) {
    const int c = labelsUp[x + 1];
    if (kHasLeft && up[x - 1] == v) return Unite(classes.parent.data(), c, labelsUp[x - 1]);
    if (kHasLeft && row[x - 1] == v) return Unite(classes.parent.data(), c, labels[x - 1]);
    return c;
  }
  if (kHasLeft && up[x - 1] == v) return labelsUp[x - 1];
  if (kHasLeft && row[x - 1] == v) return labels[x - 1];
  return classes.Make();
}

void ScanFirstRow(const unsigned char* row, int* labels, int width, BandClasses& classes) {
  labels[0] = classes.Make();
  for (int x = 1; x < width; ++x) labels[x] = row[x - 1] == row[x] ? labels[x - 1] : classes.Make();
}

void ScanRow(const unsigned char* up, const unsigned char* row, const int* labelsUp, int* labels, int width,
             BandClasses& classes) {
  if (width == 1) {
    labels[0] = LabelWithRowAbove<false, false>(up, row, labelsUp, labels, 0, classes);
    return;
  }
  labels[0] = LabelWithRowAbove<false, true>(up, row, labelsUp, labels, 0, classes);
  for (int x = 1; x + 1 < width; ++x) labels[x] = LabelWithRowAbove<true, true>(up, row, labelsUp, labels, x, classes);
  labels[width - 1] = LabelWithRowAbove<true, false>(up, row, labelsUp, labels, width - 1, classes);
}

// Rows y0..y1-1 labelled as if the band were the whole image.
void ScanBand(const LevelRows& levels, int* labels, int y0, int y1, BandClasses& classes) {
  const size_t w = static_cast<size_t>(levels.width);
  classes.parent = LargeBuffer<int>(w * static_cast<size_t>(y1 - y0));
  ScanFirstRow(levels.rows[y0], labels + y0 * w, levels.width, classes);
  for (int y = y0 + 1; y < y1; ++y) {
    int* rowLabels = labels + y * w;
    ScanRow(levels.rows[y - 1], levels.rows[y], rowLabels - w, rowLabels, levels.width, classes);
  }
}

// Joins, across the border above row y, the classes of equal level that touch; `below` and `above` are the
// offsets of the two bands' labels in `parent`. As in a band, the pixel above suffices when it has the level.
void JoinAcrossBorder(const LevelRows& levels, const int* labels, int y, int below, int above, int* parent) {
  const int width = levels.width;
  const unsigned char* up = levels.rows[y - 1];
  const unsigned char* row = levels.rows[y];
  const int* labelsUp = labels + static_cast<size_t>(y - 1) * static_cast<size_t>(width);
  const int* rowLabels = labelsUp + width;
  for (int x = 0; x < width; ++x) {
    const unsigned char v = row[x];
    const int here = below + rowLabels[x];
    if (up[x] == v) {
      Unite(parent, here, above + labelsUp[x]);
      continue;
    }
    if (x > 0 && up[x - 1] == v) Unite(parent, here, above + labelsUp[x - 1]);
    if (x + 1 < width && up[x + 1] == v) Unite(parent, here, above + labelsUp[x + 1]);
  }
}

// Replaces every label's parent by its region number: roots, in increasing order, get 0, 1, 2, ...; any other
// label the number already given to its parent, which is smaller. Returns the number of regions.
int NumberRegions(LargeBuffer<int>& parent) {
  int next = 0;
  int* const p = parent.data();
  for (size_t k = 0; k < parent.size(); ++k) p[k] = p[k] == static_cast<int>(k) ? next++ : p[p[k]];
  return next;
}

}  // namespace

LevelRows LevelRowsOf(const ImageGris& image, int width, int height, std::vector<unsigned char>& storage) {
  LevelRows levels;
  levels.width = std::max(width, 0);
  levels.height = std::max(height, 0);
  const size_t w = static_cast<size_t>(levels.width);
  levels.rows.reserve(static_cast<size_t>(levels.height));
  if (image.LargeurUtile() >= levels.width && image.HauteurUtile() >= levels.height) {
    for (int y = 0; y < levels.height; ++y) levels.rows.push_back(image.Ligne(y));
    return levels;
  }
  storage.assign(w * static_cast<size_t>(levels.height), 0);
  const int usedWidth = std::min(levels.width, std::max(image.LargeurUtile(), 0));
  for (int y = 0; y < levels.height; ++y) {
    unsigned char* row = storage.data() + static_cast<size_t>(y) * w;
    if (y < image.HauteurUtile()) std::copy_n(image.Ligne(y), usedWidth, row);
    levels.rows.push_back(row);
  }
  return levels;
}

std::vector<int> LabelInBands(const LevelRows& levels, int threads, int& regionCount) {
  const int W = std::max(levels.width, 0);
  const int H = std::max(levels.height, 0);
  regionCount = 0;
  const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
  std::vector<int> labels = HugePageVector<int>(pixels);
  if (pixels == 0) return labels;

  const int bands = static_cast<int64_t>(pixels) < kPixelsPerThread ? 1 : BandCount(H, threads);
  std::vector<BandClasses> classes(static_cast<size_t>(bands));
  std::vector<int> firstRow(static_cast<size_t>(bands));
  ForEachBand(H, bands, [&](int band, int y0, int y1) {
    firstRow[static_cast<size_t>(band)] = y0;
    ScanBand(levels, labels.data(), y0, y1, classes[static_cast<size_t>(band)]);
  });

  // The bands' labels end to end: band b's label k becomes offset[b] + k.
  std::vector<int> offset(static_cast<size_t>(bands));
  int64_t total = 0;
  for (int b = 0; b < bands; ++b) {
    offset[static_cast<size_t>(b)] = static_cast<int>(total);
    total += classes[static_cast<size_t>(b)].count;
    if (total > INT_MAX) Refuse();
  }
  LargeBuffer<int> parent(static_cast<size_t>(total));
  ForEachBand(bands, bands, [&](int, int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      BandClasses& own = classes[static_cast<size_t>(b)];
      const int shift = offset[static_cast<size_t>(b)];
      std::transform(own.parent.data(), own.parent.data() + own.count, parent.data() + shift,
                     [shift](int p) { return p + shift; });
      own.parent = LargeBuffer<int>();
    }
  });
  for (int b = 1; b < bands; ++b) {
    JoinAcrossBorder(levels, labels.data(), firstRow[static_cast<size_t>(b)], offset[static_cast<size_t>(b)],
                     offset[static_cast<size_t>(b - 1)], parent.data());
  }
  regionCount = NumberRegions(parent);

  const size_t w = static_cast<size_t>(W);
  ForEachBand(H, bands, [&](int band, int y0, int y1) {
    const int shift = offset[static_cast<size_t>(band)];
    int* first = labels.data() + static_cast<size_t>(y0) * w;
    int* last = labels.data() + static_cast<size_t>(y1) * w;
    std::transform(first, last, first, [&parent, shift](int k) { return parent[static_cast<size_t>(k + shift)]; });
  });
  return labels;
}

}  // namespace korvane
