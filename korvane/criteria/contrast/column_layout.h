// Row-major caller arrays to the column-major working maps of the criterion and back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <korvane/base/parallel_bands.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

// Transposes the 16 x 16 bytes whose row k starts at rows[k]: byte i of every row goes to out + i * stride, row k
// at byte k. In registers where the machine has byte lanes.
inline void TransposeBlock16(const uint8_t* const (&rows)[16], uint8_t* out, size_t stride) {
#if defined(__SSE2__)
  __m128i a[16], b[16];
  for (int k = 0; k < 16; ++k) a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k]));
  // Interleaving rows pairwise, then pairs of pairs and so on: after four rounds each register holds one column.
  for (int k = 0; k < 16; k += 2) {
    b[k] = _mm_unpacklo_epi8(a[k], a[k + 1]);      // columns 0..7 of rows k, k + 1
    b[k + 1] = _mm_unpackhi_epi8(a[k], a[k + 1]);  // columns 8..15
  }
  for (int g = 0; g < 4; ++g) {  // rows 4g..4g+3; a[4g + q]: columns 4q..4q+3
    a[4 * g + 0] = _mm_unpacklo_epi16(b[4 * g], b[4 * g + 2]);
    a[4 * g + 1] = _mm_unpackhi_epi16(b[4 * g], b[4 * g + 2]);
    a[4 * g + 2] = _mm_unpacklo_epi16(b[4 * g + 1], b[4 * g + 3]);
    a[4 * g + 3] = _mm_unpackhi_epi16(b[4 * g + 1], b[4 * g + 3]);
  }
  for (int h = 0; h < 2; ++h) {  // rows 8h..8h+7; b[8h + 2q]: columns 4q, 4q+1; b[8h + 2q + 1]: 4q+2, 4q+3
    for (int q = 0; q < 4; ++q) {
      b[8 * h + 2 * q] = _mm_unpacklo_epi32(a[8 * h + q], a[8 * h + 4 + q]);
      b[8 * h + 2 * q + 1] = _mm_unpackhi_epi32(a[8 * h + q], a[8 * h + 4 + q]);
    }
  }
  for (int q = 0; q < 4; ++q) {
    for (int half = 0; half < 2; ++half) {
      const __m128i top = b[2 * q + half];
      const __m128i bottom = b[8 + 2 * q + half];
      const size_t column = static_cast<size_t>(4 * q + 2 * half);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column * stride), _mm_unpacklo_epi64(top, bottom));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (column + 1) * stride), _mm_unpackhi_epi64(top, bottom));
    }
  }
#else
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 16; ++k) out[static_cast<size_t>(i) * stride + static_cast<size_t>(k)] = rows[k][i];
  }
#endif
}

// out[x * H + y] = table[rowAt(y)[x]] (rowAt(y)[x] itself when table is null) for the W x H bytes, by bands of
// columns in parallel. Blocks of 16 x 16 bytes are transposed whole; 64 rows at a time, so that every column
// gets whole cache lines, where the table is applied.
template <typename RowAt>
void BytesToColumns(RowAt rowAt, int W, int H, uint8_t* out, int threads, const uint8_t* table = nullptr) {
  constexpr int kTile = 64;
  ForEachBand(W, threads, [&](int, int x0, int x1) {
    const uint8_t* tile[kTile];
    for (int y0 = 0; y0 < H; y0 += kTile) {
      const int count = std::min(kTile, H - y0);
      for (int k = 0; k < count; ++k) tile[k] = rowAt(y0 + k);
      for (int x = x0; x < x1;) {
        const int span = x + 16 <= x1 ? 16 : 1;
        uint8_t* column = out + static_cast<size_t>(x) * H + y0;
        int k = 0;
        if (span == 16) {
          for (; k + 16 <= count; k += 16) {
            const uint8_t* block[16];
            for (int i = 0; i < 16; ++i) block[i] = tile[k + i] + x;
            TransposeBlock16(block, column + k, static_cast<size_t>(H));
          }
        }
        for (int c = 0; c < span; ++c) {
          uint8_t* line = column + static_cast<size_t>(c) * H;
          for (int rest = k; rest < count; ++rest) line[rest] = tile[rest][x + c];
          if (table != nullptr) {
            for (int i = 0; i < count; ++i) line[i] = table[line[i]];
          }
        }
        x += span;
      }
    }
  });
}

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
