// Row-major caller arrays to the column-major working maps of the criterion and back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <korvane/base/parallel_bands.h>

namespace korvane {

// out[x * H + y] = convert(rows[y * stride + x]) for the W x H pixels, by bands of columns in parallel. Rows
// are read in tiles so that every column write is a contiguous run. Every band calls its own copy of `convert`
// (which may keep state, such as the last value it converted), down the columns.
template <typename In, typename Out, typename Convert>
void RowsToColumns(const In* rows, ptrdiff_t stride, int W, int H, Out* out, int threads, Convert convert) {
  constexpr int kTile = 64;
  ForEachBand(W, threads, [&](int, int x0, int x1) {
    Convert bandConvert(convert);
    const In* tile[kTile];
    for (int y0 = 0; y0 < H; y0 += kTile) {
      const int count = std::min(kTile, H - y0);
      for (int k = 0; k < count; ++k) tile[k] = rows + static_cast<ptrdiff_t>(y0 + k) * stride;
      for (int x = x0; x < x1; ++x) {
        Out* column = out + static_cast<size_t>(x) * H + y0;
        for (int k = 0; k < count; ++k) column[k] = bandConvert(tile[k][x]);
      }
    }
  });
}

// out[(y + dy) * outWidth + x + dx] = columns[x * H + y] for the W x H pixels (a row-major copy placed at
// (dx, dy) in a map outWidth wide).
template <typename T, typename Out>
void ColumnsToRows(const T* columns, int W, int H, Out* out, size_t outWidth, size_t dx, size_t dy) {
  constexpr int kTile = 64;
  for (int x0 = 0; x0 < W; x0 += kTile) {
    const int x1 = std::min(W, x0 + kTile);
    for (int y = 0; y < H; ++y) {
      Out* row = out + (static_cast<size_t>(y) + dy) * outWidth + dx;
      for (int x = x0; x < x1; ++x) row[x] = static_cast<Out>(columns[static_cast<size_t>(x) * H + y]);
    }
  }
}

}  // namespace korvane
