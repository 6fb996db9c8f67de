#include <algorithm>
#include <cstdint>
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

// The first and last coordinate of the window (start, start + size) whose step s by d stays inside it.
void StepRange(int s, int64_t d, int start, int size, int64_t& first, int64_t& last) {
  first = start;
  last = static_cast<int64_t>(start) + size - 1;
  if (s < 0) first = std::max<int64_t>(first, start + d);
  if (s > 0) last = std::min<int64_t>(last, static_cast<int64_t>(start) + size - 1 - d);
}

// Calls add(i * n + j) for every ordered pair of the window (i the level index of the pixel, j that of its
// neighbour), pixel by pixel (rows outer), first neighbour first. level(x, y) and classOf(x, y) read the images.
template <typename Level, typename ClassOf, typename Add>
void ForEachPair(const korvane::WindowRequest& w, const std::vector<int>& index, int n, Level level, ClassOf classOf,
                 Add add) {
  if (w.pooled) {
    for (const int angle : {0, 45, 90, 135}) {
      korvane::WindowRequest one = w;
      one.pooled = false;
      one.angle = angle;
      ForEachPair(one, index, n, level, classOf, add);
    }
    return;
  }
  Offset offsets[2];
  if (n < 1 || !NeighbourOffsets(w.angle, offsets[0], offsets[1])) return;
  const int64_t d = w.distance;
  // Each neighbour's pairs, rows outer: the pixels whose step stays in the window.
  int64_t firstX[2], lastX[2], firstY[2], lastY[2];
  for (int o = 0; o < 2; ++o) {
    StepRange(offsets[o].sx, d, w.x0, w.size, firstX[o], lastX[o]);
    StepRange(offsets[o].sy, d, w.y0, w.size, firstY[o], lastY[o]);
  }
  for (int64_t y = w.y0; y < static_cast<int64_t>(w.y0) + w.size; ++y) {
    for (int64_t x = w.x0; x < static_cast<int64_t>(w.x0) + w.size; ++x) {
      if (classOf(x, y) != w.classNumber) continue;
      const int i = index[static_cast<size_t>(level(x, y))];
      for (int o = 0; o < 2; ++o) {
        if (x < firstX[o] || x > lastX[o] || y < firstY[o] || y > lastY[o]) continue;
        const int64_t u = x + offsets[o].sx * d;
        const int64_t v = y + offsets[o].sy * d;
        if (classOf(u, v) != w.classNumber) continue;
        add(i * n + index[static_cast<size_t>(level(u, v))]);
      }
    }
  }
}

// The entry of cell (i, j) from its count and the count of (j, i): off the diagonal, half the count of the cell
// above the diagonal, or of the one below when the upper one is 0 (with the counts of a window, met from both
// ends, both are equal); the diagonal keeps its count; every entry is divided by the pair count.
korvane::CoocEntry Halved(int i, int j, int64_t here, int64_t there, int64_t pairCount) {
  double value = static_cast<double>(here);
  if (i != j) {
    const int64_t upper = i < j ? here : there;
    const int64_t lower = i < j ? there : here;
    value = static_cast<double>(upper != 0 ? upper : lower) * 0.5;
  }
  return {i, j, value / static_cast<double>(pairCount)};
}

struct KeyCount {
  int key;
  int64_t count;
};

std::vector<KeyCount> CountSortedKeys(std::vector<int>& keys) {
  std::sort(keys.begin(), keys.end());
  std::vector<KeyCount> counts;
  for (int key : keys) {
    if (counts.empty() || counts.back().key != key) counts.push_back({key, 0});
    ++counts.back().count;
  }
  return counts;
}

// The matrix's non-zero entries in row-major order, and its pair count. Windows with many pairs beside the
// matrix's cells count in a table of every cell, filled by fillTable(table) with the counts of ForEachPair; the
// others sort the keys of their pairs. Both give the same entries.
template <typename Level, typename ClassOf, typename FillTable>
std::vector<korvane::CoocEntry> WindowEntries(const korvane::WindowRequest& w, const std::vector<int>& index, int n,
                                              Level level, ClassOf classOf, FillTable fillTable, int64_t& pairCount) {
  std::vector<korvane::CoocEntry> entries;
  pairCount = 0;
  if (n < 1) return entries;
  const int64_t cells = static_cast<int64_t>(n) * n;
  const int64_t mostPairs = (w.pooled ? 8 : 2) * static_cast<int64_t>(w.size) * w.size;
  if (cells <= 4 * mostPairs) {
    std::vector<int64_t> table(static_cast<size_t>(cells), 0);
    fillTable(table);
    for (const int64_t count : table) pairCount += count;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int64_t here = table[static_cast<size_t>(i) * n + j];
        const int64_t there = table[static_cast<size_t>(j) * n + i];
        if (here != 0 || there != 0) entries.push_back(Halved(i, j, here, there, pairCount));
      }
    }
    return entries;
  }
  std::vector<int> keys;
  ForEachPair(w, index, n, level, classOf, [&](int key) { keys.push_back(key); });
  pairCount = static_cast<int64_t>(keys.size());
  std::vector<int> mirrored;
  mirrored.reserve(keys.size());
  for (int key : keys) mirrored.push_back((key % n) * n + key / n);
  const std::vector<KeyCount> direct = CountSortedKeys(keys);
  const std::vector<KeyCount> mirror = CountSortedKeys(mirrored);  // at key i n + j: the count of cell (j, i)
  size_t a = 0;
  size_t b = 0;
  while (a < direct.size() || b < mirror.size()) {
    const int keyA = a < direct.size() ? direct[a].key : n * n;
    const int keyB = b < mirror.size() ? mirror[b].key : n * n;
    const int key = std::min(keyA, keyB);
    const int64_t here = keyA == key ? direct[a++].count : 0;
    const int64_t there = keyB == key ? mirror[b++].count : 0;
    entries.push_back(Halved(key / n, key % n, here, there, pairCount));
  }
  return entries;
}

template <typename Level, typename ClassOf>
void CountInto(std::vector<int64_t>& table, const korvane::WindowRequest& w, const std::vector<int>& index, int n,
               Level level, ClassOf classOf) {
  ForEachPair(w, index, n, level, classOf, [&](int key) { ++table[static_cast<size_t>(key)]; });
}

bool InsideBoth(korvane::GreyView levels, korvane::GreyView classes, const korvane::WindowRequest& w) {
  const auto inside = [&](korvane::GreyView view) {
    return w.x0 >= 0 && w.y0 >= 0 && static_cast<int64_t>(w.x0) + w.size <= view.width &&
           static_cast<int64_t>(w.y0) + w.size <= view.height;
  };
  return w.size >= 1 && w.distance >= 0 && inside(levels) && inside(classes);
}

// The counts of ForEachPair for a window inside both views at a distance of 0 or more: the pairs of the first
// neighbour are those of the second seen from their other end, so each pair is counted once, from its first
// pixel towards the second neighbour, row by row straight from the views, and the table takes the counts of
// both ends (cell (i, j) the count of (i, j) and of (j, i)).
void CountInside(korvane::GreyView levels, korvane::GreyView classes, const korvane::WindowRequest& w,
                 const std::vector<int>& index, int n, std::vector<int64_t>& table) {
  if (w.classNumber < 0 || w.classNumber > 255) return;
  const auto c = static_cast<uint8_t>(w.classNumber);
  std::vector<int64_t> once(table.size(), 0);
  const auto count = [&](int angle) {
    Offset first{}, second{};
    if (!NeighbourOffsets(angle, first, second)) return;
    const int64_t dx = static_cast<int64_t>(second.sx) * w.distance;
    const int64_t dy = static_cast<int64_t>(second.sy) * w.distance;
    const int64_t xBegin = w.x0 + std::max<int64_t>(0, -dx), xEnd = w.x0 + w.size - std::max<int64_t>(0, dx);
    const int64_t yBegin = w.y0 + std::max<int64_t>(0, -dy), yEnd = w.y0 + w.size - std::max<int64_t>(0, dy);
    for (int64_t y = yBegin; y < yEnd; ++y) {
      const uint8_t* level = levels.Row(static_cast<int>(y));
      const uint8_t* cls = classes.Row(static_cast<int>(y));
      const uint8_t* nextLevel = levels.Row(static_cast<int>(y + dy));
      const uint8_t* nextClass = classes.Row(static_cast<int>(y + dy));
      for (int64_t x = xBegin; x < xEnd; ++x) {
        if (cls[x] != c || nextClass[x + dx] != c) continue;
        ++once[static_cast<size_t>(index[level[x]] * n + index[nextLevel[x + dx]])];
      }
    }
  };
  if (w.pooled) {
    for (const int angle : {0, 45, 90, 135}) count(angle);
  } else {
    count(w.angle);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      table[static_cast<size_t>(i) * n + j] +=
          once[static_cast<size_t>(i) * n + j] + once[static_cast<size_t>(j) * n + i];
    }
  }
}

}  // namespace

void Matrice_Cooc_Fenetre(const ImageGris& labelImage, const ImageGris& classImage, int angle, int distance, int y0,
                          int x0, int size, int computeAttributes, int classNumber, int& pairCountOut,
                          const int* levelTable, int n, double* attributesOut) {
  const std::vector<int> index = n >= 1 ? korvane::LevelIndexTable(levelTable, n) : std::vector<int>();
  const auto at = [](int64_t v) { return v < INT32_MIN || v > INT32_MAX ? -1 : static_cast<int>(v); };
  int64_t pairCount = 0;
  const korvane::WindowRequest request{classNumber, x0, y0, size, angle, distance};
  const auto level = [&](int64_t x, int64_t y) { return labelImage.GetPixel(at(x), at(y)); };
  const auto classOf = [&](int64_t x, int64_t y) { return classImage.GetPixel(at(x), at(y)); };
  const std::vector<korvane::CoocEntry> entries = WindowEntries(
      request, index, n, level, classOf,
      [&](std::vector<int64_t>& table) { CountInto(table, request, index, n, level, classOf); }, pairCount);
  if (computeAttributes != 0) korvane::CoocSparse(n, entries).Attributes(attributesOut);
  pairCountOut = static_cast<int>(pairCount);
}

int64_t korvane::CountWindowCooccurrence(GreyView levels, GreyView classes, const WindowRequest& window,
                                         const std::vector<int>& levelTable, double* attributesOut) {
  const int n = static_cast<int>(levelTable.size());
  const std::vector<int> index = n >= 1 ? LevelIndexTable(levelTable.data(), n) : std::vector<int>();
  // Pixels outside a view read as 0, as ImageGris::GetPixel reads them.
  const auto read = [](GreyView view, int64_t x, int64_t y) -> int {
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) return 0;
    return view.Row(static_cast<int>(y))[x];
  };
  const auto level = [&](int64_t x, int64_t y) { return read(levels, x, y); };
  const auto classOf = [&](int64_t x, int64_t y) { return read(classes, x, y); };
  const auto fill = [&](std::vector<int64_t>& table) {
    if (InsideBoth(levels, classes, window)) {
      CountInside(levels, classes, window, index, n, table);
    } else {
      CountInto(table, window, index, n, level, classOf);
    }
  };
  int64_t pairCount = 0;
  const std::vector<CoocEntry> entries = WindowEntries(window, index, n, level, classOf, fill, pairCount);
  CoocSparse(n, entries).Attributes(attributesOut);
  return pairCount;
}
