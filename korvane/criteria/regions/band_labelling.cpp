// Connected-region labelling on bands of rows.
//
// Each band is scanned on its own thread, row by row, with provisional labels of its own and a union-find whose
// root is always the smallest label of its class: labels are given in scan order, so the root of a class is the
// label of its first pixel. Laid end to end in band order (band b's label k is offset[b] + k), the labels keep
// that order for the whole image. The classes that meet across the border rows are joined in a small union-find
// over the roots that touch a border, again rooted at the smallest label; a root joined to an earlier one is
// marked in its band with that one. Then every band numbers its own remaining roots in increasing order from the
// count of roots in the bands before it, which is the order of the regions' first pixels, as a serial scan
// numbers them; the pixels of a region that began in an earlier band take its number from that band.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <korvane/base/image_view.h>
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

// More provisional labels than an int numbers (only an image of more than 2^31 pixels has them).
[[noreturn]] void Refuse() {
  RefuserRegions("EtiqueterRegions: plus de 2147483647 etiquettes provisoires...\n",
                 "more than 2147483647 provisional labels (the image is too large to label)");
}

// A band's provisional labels: the union-find over labels 0..count-1, room for one label per pixel of the band,
// and the number of times two classes were joined (so count - merges roots remain).
// Each band's classes sit on their own cache lines: the count is written at every pixel of the scan.
struct alignas(kBandStateAlignment) BandClasses {
  LargeBuffer<int> parent;
  int count = 0;
  int merges = 0;
  int Make() {
    if (count == INT_MAX) Refuse();
    parent[static_cast<size_t>(count)] = count;
    return count++;
  }
  // Joins the classes of a and b under the smaller root; returns that root.
  int Unite(int a, int b) {
    int* const p = parent.data();
    a = Root(p, a);
    b = Root(p, b);
    merges += a != b;
    if (a < b) {
      p[b] = a;
      return a;
    }
    p[a] = b;
    return b;
  }
};

// The provisional label of pixel x of a row that has a row above in its band. Of the earlier neighbours with the
// pixel's level (upper left a, above b, upper right c, left d), b touches all the others and a touches d, so the
// pixel takes b's label when it can; only c with a or d can join two classes that do not yet meet.
template <bool kHasLeft, bool kHasRight, typename Level>
inline int LabelWithRowAbove(const Level* up, const Level* row, const int* labelsUp, const int* labels, int x,
                             BandClasses& classes) {
  const Level v = row[x];
  if (up[x] == v) return labelsUp[x];
  if (kHasRight && up[x + 1] == v) {
    const int c = labelsUp[x + 1];
    if (kHasLeft && up[x - 1] == v) return classes.Unite(c, labelsUp[x - 1]);
    if (kHasLeft && row[x - 1] == v) return classes.Unite(c, labels[x - 1]);
    return c;
  }
  if (kHasLeft && up[x - 1] == v) return labelsUp[x - 1];
  if (kHasLeft && row[x - 1] == v) return labels[x - 1];
  return classes.Make();
}

template <typename Level>
void ScanFirstRow(const Level* row, int* labels, int width, BandClasses& classes) {
  labels[0] = classes.Make();
  for (int x = 1; x < width; ++x) labels[x] = row[x - 1] == row[x] ? labels[x - 1] : classes.Make();
}

// The label of an inner pixel x (with both upper corners) chosen as LabelWithRowAbove<true, true> chooses it,
// without a branch on the levels: on noise those branches are mispredicted about once a pixel. A new label is
// written at parent[count] whether or not it is taken, which the band's room for one label per pixel allows; the
// caller makes sure count cannot pass INT_MAX.
template <typename Level>
inline int InnerLabel(const Level* up, const Level* row, const int* labelsUp, int left, int x, BandClasses& classes) {
  const Level v = row[x];
  const bool a = up[x - 1] == v;
  const bool b = up[x] == v;
  const bool c = up[x + 1] == v;
  const bool d = row[x - 1] == v;
  const int fresh = classes.count;
  classes.parent[static_cast<size_t>(fresh)] = fresh;
  classes.count = fresh + static_cast<int>(!(a | b | c | d));
  // Selections by masks: the compiler turns conditional expressions back into branches.
  const auto take = [](int label, int other, bool match) {
    return label ^ ((label ^ other) & -static_cast<int>(match));
  };
  int label = take(fresh, left, d);
  label = take(label, labelsUp[x - 1], a);
  label = take(label, labelsUp[x + 1], c);
  label = take(label, labelsUp[x], b);
  // c with a or d but without b: two classes that may not meet yet.
  if (c & !b & (a | d)) label = classes.Unite(labelsUp[x + 1], a ? labelsUp[x - 1] : left);
  return label;
}

template <typename Level>
void ScanRow(const Level* up, const Level* row, const int* labelsUp, int* labels, int width, BandClasses& classes) {
  if (width > 2 && INT_MAX - classes.count > width) {
    labels[0] = LabelWithRowAbove<false, true>(up, row, labelsUp, labels, 0, classes);
    int left = labels[0];
    for (int x = 1; x + 1 < width; ++x) labels[x] = left = InnerLabel(up, row, labelsUp, left, x, classes);
    labels[width - 1] = LabelWithRowAbove<true, false>(up, row, labelsUp, labels, width - 1, classes);
    return;
  }
  if (width == 1) {
    labels[0] = LabelWithRowAbove<false, false>(up, row, labelsUp, labels, 0, classes);
    return;
  }
  labels[0] = LabelWithRowAbove<false, true>(up, row, labelsUp, labels, 0, classes);
  for (int x = 1; x + 1 < width; ++x) labels[x] = LabelWithRowAbove<true, true>(up, row, labelsUp, labels, x, classes);
  labels[width - 1] = LabelWithRowAbove<true, false>(up, row, labelsUp, labels, width - 1, classes);
}

// Rows y0..y1-1 labelled as if the band were the whole image.
template <typename Level>
void ScanBand(const RowsOfLevels<Level>& levels, int* labels, int y0, int y1, BandClasses& classes) {
  const size_t w = static_cast<size_t>(levels.width);
  classes.parent = LargeBuffer<int>(w * static_cast<size_t>(y1 - y0));
  ScanFirstRow(levels.rows[y0], labels + y0 * w, levels.width, classes);
  for (int y = y0 + 1; y < y1; ++y) {
    int* rowLabels = labels + y * w;
    ScanRow(levels.rows[y - 1], levels.rows[y], rowLabels - w, rowLabels, levels.width, classes);
  }
}

// The bands of a labelling: their rows, their classes and where their labels start in the whole image's order.
struct Bands {
  std::vector<BandClasses> classes;
  std::vector<int> firstRow;
  std::vector<int> offset;
  size_t Count() const { return classes.size(); }
  // The band whose labels hold the whole-image label g.
  size_t Of(int g) const {
    return static_cast<size_t>(std::upper_bound(offset.begin(), offset.end(), g) - offset.begin()) - 1;
  }
  int* Parent(size_t band) { return classes[band].parent.data(); }
};

// Lays the bands' labels end to end; refuses more labels than an int numbers.
void SetOffsets(Bands& bands) {
  bands.offset.resize(bands.Count());
  int64_t total = 0;
  for (size_t b = 0; b < bands.Count(); ++b) {
    bands.offset[b] = static_cast<int>(total);
    total += bands.classes[b].count;
    if (total > INT_MAX) Refuse();
  }
}

// The pairs of whole-image roots that meet across the border above row y, the first row of band b: as in a band,
// the pixel above suffices when it has the level. A pair equal to the one before is not repeated.
template <typename Level>
void BorderPairs(const RowsOfLevels<Level>& levels, const int* labels, size_t b, Bands& bands,
                 std::vector<std::pair<int, int>>& pairs) {
  const int width = levels.width;
  const int y = bands.firstRow[b];
  const Level* up = levels.rows[y - 1];
  const Level* row = levels.rows[y];
  const int* labelsUp = labels + static_cast<size_t>(y - 1) * static_cast<size_t>(width);
  const int* rowLabels = labelsUp + width;
  int* const below = bands.Parent(b);
  int* const above = bands.Parent(b - 1);
  const int belowOffset = bands.offset[b];
  const int aboveOffset = bands.offset[b - 1];
  const auto join = [&](int here, int there) {
    const std::pair<int, int> pair(aboveOffset + Root(above, there), belowOffset + Root(below, here));
    if (pairs.empty() || pairs.back() != pair) pairs.push_back(pair);
  };
  for (int x = 0; x < width; ++x) {
    const Level v = row[x];
    if (up[x] == v) {
      join(rowLabels[x], labelsUp[x]);
      continue;
    }
    if (x > 0 && up[x - 1] == v) join(rowLabels[x], labelsUp[x - 1]);
    if (x + 1 < width && up[x + 1] == v) join(rowLabels[x], labelsUp[x + 1]);
  }
}

// Joins the classes that meet across the band borders. Every root that is joined to a smaller one has its parent
// entry replaced by the mark -1 - g, g the smallest root of its whole-image class; returns the marks per band.
template <typename Level>
std::vector<int> JoinBorders(const RowsOfLevels<Level>& levels, const int* labels, Bands& bands) {
  std::vector<int> marked(bands.Count(), 0);
  if (bands.Count() < 2) return marked;
  std::vector<std::pair<int, int>> pairs;
  for (size_t b = 1; b < bands.Count(); ++b) BorderPairs(levels, labels, b, bands, pairs);

  // A union-find over the positions of the roots in increasing order: the smallest position of a class is its
  // smallest root.
  std::vector<int> roots;
  roots.reserve(2 * pairs.size());
  for (const auto& [a, b] : pairs) {
    roots.push_back(a);
    roots.push_back(b);
  }
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  const auto position = [&roots](int g) {
    return static_cast<int>(std::lower_bound(roots.begin(), roots.end(), g) - roots.begin());
  };
  std::vector<int> parent(roots.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  for (const auto& [a, b] : pairs) {
    const int ra = Root(parent.data(), position(a));
    const int rb = Root(parent.data(), position(b));
    parent[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
  }
  for (size_t i = 0; i < roots.size(); ++i) {
    const int smallest = Root(parent.data(), static_cast<int>(i));
    if (smallest == static_cast<int>(i)) continue;
    const size_t band = bands.Of(roots[i]);
    bands.Parent(band)[roots[i] - bands.offset[band]] = -1 - roots[static_cast<size_t>(smallest)];
    ++marked[band];
  }
  return marked;
}

// Replaces the parent entry of every label of a band by its region number: the band's roots, in increasing order,
// get first, first + 1, ...; any other label what its parent (a smaller label) already holds, a number or a mark.
void NumberBand(BandClasses& classes, int first) {
  int* const p = classes.parent.data();
  int next = first;
  for (int k = 0; k < classes.count; ++k) {
    const int v = p[k];
    if (v < 0) continue;
    p[k] = v == k ? next++ : p[v];
  }
}

// Rows y0..y1-1 of band b take their region numbers; a mark sends to the number of the root it names.
void WriteNumbers(int* labels, size_t w, int y0, int y1, size_t b, const Bands& bands) {
  const int* const own = bands.classes[b].parent.data();
  int* const last = labels + static_cast<size_t>(y1) * w;
  for (int* l = labels + static_cast<size_t>(y0) * w; l != last; ++l) {
    const int v = own[*l];
    if (v >= 0) {
      *l = v;
      continue;
    }
    const int g = -1 - v;
    const size_t a = bands.Of(g);
    *l = bands.classes[a].parent[static_cast<size_t>(g - bands.offset[a])];
  }
}

}  // namespace

namespace {

// The levels over width x height of an image whose rows rowOf(0 .. usedHeight - 1) hold usedWidth levels each.
template <typename RowOf>
LevelRows RowsOver(int usedWidth, int usedHeight, RowOf rowOf, int width, int height,
                   std::vector<unsigned char>& storage) {
  LevelRows levels;
  levels.width = std::max(width, 0);
  levels.height = std::max(height, 0);
  const size_t w = static_cast<size_t>(levels.width);
  levels.rows.reserve(static_cast<size_t>(levels.height));
  if (usedWidth >= levels.width && usedHeight >= levels.height) {
    for (int y = 0; y < levels.height; ++y) levels.rows.push_back(rowOf(y));
    return levels;
  }
  storage.assign(w * static_cast<size_t>(levels.height), 0);
  const int copied = std::min(levels.width, std::max(usedWidth, 0));
  for (int y = 0; y < levels.height; ++y) {
    unsigned char* row = storage.data() + static_cast<size_t>(y) * w;
    if (y < usedHeight) std::copy_n(rowOf(y), copied, row);
    levels.rows.push_back(row);
  }
  return levels;
}

}  // namespace

LevelRows LevelRowsOf(const ImageGris& image, int width, int height, std::vector<unsigned char>& storage) {
  return RowsOver(
      image.LargeurUtile(), image.HauteurUtile(), [&image](int y) { return image.Ligne(y); }, width, height, storage);
}

LevelRows LevelRowsOf(GreyView image, int width, int height, std::vector<unsigned char>& storage) {
  return RowsOver(
      image.width, image.height, [&image](int y) { return image.Row(y); }, width, height, storage);
}

LevelRows LevelRowsOf(GreyView image) {
  std::vector<unsigned char> unused;
  return LevelRowsOf(image, image.width, image.height, unused);
}

template <typename Level>
int LabelInBandsInto(const RowsOfLevels<Level>& levels, int threads, int* labels) {
  const int W = std::max(levels.width, 0);
  const int H = std::max(levels.height, 0);
  const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
  if (pixels == 0) return 0;

  const int count = static_cast<int64_t>(pixels) < kPixelsPerThread ? 1 : BandCount(H, threads);
  Bands bands;
  bands.classes.resize(static_cast<size_t>(count));
  bands.firstRow.resize(static_cast<size_t>(count));
  ForEachBand(H, count, [&](int band, int y0, int y1) {
    bands.firstRow[static_cast<size_t>(band)] = y0;
    ScanBand(levels, labels, y0, y1, bands.classes[static_cast<size_t>(band)]);
  });
  SetOffsets(bands);
  const std::vector<int> marked = JoinBorders(levels, labels, bands);

  // Band b's roots are numbered after those of the bands before it.
  std::vector<int> first(bands.Count() + 1, 0);
  for (size_t b = 0; b < bands.Count(); ++b) {
    const BandClasses& own = bands.classes[b];
    first[b + 1] = first[b] + own.count - own.merges - marked[b];
  }
  ForEachBand(count, count, [&](int, int b0, int b1) {
    for (int b = b0; b < b1; ++b) NumberBand(bands.classes[static_cast<size_t>(b)], first[static_cast<size_t>(b)]);
  });
  ForEachBand(H, count, [&](int band, int y0, int y1) {
    WriteNumbers(labels, static_cast<size_t>(W), y0, y1, static_cast<size_t>(band), bands);
  });
  return first.back();
}

template int LabelInBandsInto<uint8_t>(const RowsOfLevels<uint8_t>&, int, int*);
template int LabelInBandsInto<uint16_t>(const RowsOfLevels<uint16_t>&, int, int*);
template int LabelInBandsInto<uint32_t>(const RowsOfLevels<uint32_t>&, int, int*);
template int LabelInBandsInto<uint64_t>(const RowsOfLevels<uint64_t>&, int, int*);

std::vector<int> LabelInBands(const LevelRows& levels, int threads, int& regionCount) {
  const size_t pixels =
      static_cast<size_t>(std::max(levels.width, 0)) * static_cast<size_t>(std::max(levels.height, 0));
  std::vector<int> labels = HugePageVector<int>(pixels);
  regionCount = LabelInBandsInto<unsigned char>(levels, threads, labels.data());
  return labels;
}

}  // namespace korvane
