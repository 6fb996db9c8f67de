#include <algorithm>
#include <vector>

#include <korvane/criteria/global/window_cooccurrence.h>
#include <korvane/criteria/shared/cooccurrence_sparse.h>
#include <korvane/criteria/shared/sliding_cooccurrence.h>

namespace {

// A neighbour (x + sx d, y + sy d), sx and sy in {-1, 0, 1}. A step of -d must stay at or after the window's
// first column (row), a step of +d before its end; a zero step is not checked.
struct Offset {
  int sx;
  int sy;
};

// The two neighbours that an angle pairs with (x, y), first neighbour first; false for an unknown angle.
bool NeighbourOffsets(int angle, Offset& first, Offset& second) {
  switch (angle) {
    case 0:
      first = {-1, 0}, second = {1, 0};
      return true;
    case 45:
      first = {1, -1}, second = {-1, 1};
      return true;
    case 90:
      first = {0, -1}, second = {0, 1};
      return true;
    case 135:
      first = {-1, -1}, second = {1, 1};
      return true;
    default:
      return false;
  }
}

bool StepAllowed(int s, int coordinate, int d, int start, int size) {
  if (s < 0) return coordinate - d >= start;
  if (s > 0) return coordinate + d < start + size;
  return true;
}

struct KeyCount {
  int key;
  int count;
};

// Sorted distinct keys with their multiplicities.
std::vector<KeyCount> CountKeys(std::vector<int>& keys) {
  std::sort(keys.begin(), keys.end());
  std::vector<KeyCount> counts;
  for (int key : keys) {
    if (counts.empty() || counts.back().key != key) counts.push_back({key, 0});
    ++counts.back().count;
  }
  return counts;
}

// The matrix of the counted pairs (keys i n + j) as non-zero entries in row-major order. Each off-diagonal pair
// of cells takes half the count of its cell above the diagonal, or of the one below when the upper one is 0
// (with the counts of a window, met from both ends, both are equal); the diagonal keeps its count; every entry
// is divided by the pair count.
std::vector<korvane::CoocEntry> HalvedEntries(std::vector<int>& keys, int n, int pairCount) {
  std::vector<int> mirrored;
  mirrored.reserve(keys.size());
  for (int key : keys) mirrored.push_back((key % n) * n + key / n);
  const std::vector<KeyCount> direct = CountKeys(keys);
  const std::vector<KeyCount> mirror = CountKeys(mirrored);  // at key i n + j: the count of cell (j, i)
  std::vector<korvane::CoocEntry> entries;
  size_t a = 0;
  size_t b = 0;
  while (a < direct.size() || b < mirror.size()) {
    const int keyA = a < direct.size() ? direct[a].key : n * n;
    const int keyB = b < mirror.size() ? mirror[b].key : n * n;
    const int key = std::min(keyA, keyB);
    const int here = keyA == key ? direct[a++].count : 0;
    const int there = keyB == key ? mirror[b++].count : 0;
    const int i = key / n;
    const int j = key % n;
    double value = here;
    if (i != j) {
      const int upper = i < j ? here : there;
      const int lower = i < j ? there : here;
      value = (upper != 0 ? upper : lower) * 0.5;
    }
    entries.push_back({i, j, value / pairCount});
  }
  return entries;
}

}  // namespace

void Matrice_Cooc_Fenetre(const ImageGris& labelImage, const ImageGris& classImage, int angle, int distance, int y0,
                          int x0, int size, int computeAttributes, int classNumber, int& pairCountOut,
                          const int* levelTable, int n, double* attributesOut) {
  std::vector<int> pairs;  // entry keys i * n + j, one per ordered pair
  Offset first{};
  Offset second{};
  if (n >= 1 && NeighbourOffsets(angle, first, second)) {
    const std::vector<int> index = korvane::LevelIndexTable(levelTable, n);
    const int d = distance;
    for (int y = y0; y < y0 + size; ++y) {
      for (int x = x0; x < x0 + size; ++x) {
        if (classImage.GetPixel(x, y) != classNumber) continue;
        const int i = index[labelImage.GetPixel(x, y)];
        for (const Offset& o : {first, second}) {
          if (!StepAllowed(o.sx, x, d, x0, size) || !StepAllowed(o.sy, y, d, y0, size)) continue;
          const int u = x + o.sx * d;
          const int v = y + o.sy * d;
          if (classImage.GetPixel(u, v) != classNumber) continue;
          pairs.push_back(i * n + index[labelImage.GetPixel(u, v)]);
        }
      }
    }
  }
  const int pairCount = static_cast<int>(pairs.size());
  const std::vector<korvane::CoocEntry> entries = HalvedEntries(pairs, n, pairCount);
  if (computeAttributes != 0) korvane::CoocSparse(n, entries).Attributes(attributesOut);
  pairCountOut = pairCount;
}
