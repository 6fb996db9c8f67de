// What the window analysis records of each column besides the window maxima: which pixels are interior, and the
// regions' sizes, boundary counts and largest grey levels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <korvane/criteria/contrast/window_contrasts.h>

namespace korvane {

// 64 flags of 0 or 1 as the bits of one word, flag i at bit i.
inline uint64_t PackFlags(const uint8_t* flags) {
  uint64_t word = 0;
  for (int k = 0; k < 8; ++k) {
    uint64_t eight;
    std::memcpy(&eight, flags + 8 * k, sizeof eight);
    // Each byte (0 or 1) lands on its own bit of the product's top byte: byte i on bit 56 + i.
    word |= ((eight * 0x0102040810204080ULL) >> 56) << (8 * k);
  }
  return word;
}

// The interior bits of a column of H pixels (`words` words, bits beyond H left 0) from its labels `mid` and those
// of its neighbours `left` and `right`: a pixel is interior when it is off the image frame (`inside`: the column
// is neither the first nor the last) and its 3 x 3 neighbourhood holds its label only. The comparisons run on
// 64 pixels at a time, in a loop the compiler vectorises.
template <typename L>
void MarkInteriorColumn(const L* left, const L* mid, const L* right, int H, bool inside, uint64_t* bits, size_t words) {
  std::fill_n(bits, words, 0);
  if (!inside || H < 3) return;
  uint8_t flags[64];
  for (int base = 0; base < H; base += 64) {
    const int low = std::max(base, 1);
    const int high = std::min(base + 64, H - 1);
    if (low >= high) continue;
    std::fill_n(flags, 64, 0);
    for (int y = low; y < high; ++y) {
      const L m = mid[y];
      flags[y - base] =
          static_cast<uint8_t>((left[y - 1] == m) & (left[y] == m) & (left[y + 1] == m) & (mid[y - 1] == m) &
                               (mid[y + 1] == m) & (right[y - 1] == m) & (right[y] == m) & (right[y + 1] == m));
    }
    bits[base / 64] = PackFlags(flags);
  }
}

// The number of bits set among bits from..to-1.
inline int64_t CountBits(const uint64_t* bits, int from, int to) {
  int64_t count = 0;
  while (from < to) {
    const int offset = from % 64;
    const int take = std::min(64 - offset, to - from);
    uint64_t word = bits[from / 64] >> offset;
    if (take < 64) word &= (uint64_t{1} << take) - 1;
    count += __builtin_popcountll(word);
    from += take;
  }
  return count;
}

// Adds a column's pixels to the region tallies: sizes, boundary counts (from the interior bits) and largest grey
// levels, one run of equal labels at a time.
template <typename L>
void TallyColumn(const L* lab, const uint8_t* g, const uint64_t* bits, int H, RegionTallies& tallies) {
  int start = 0;
  while (start < H) {
    const L j = lab[start];
    int end = start + 1;
    uint8_t hi = g[start];
    for (; end < H && lab[end] == j; ++end) hi = std::max(hi, g[end]);
    const size_t k = static_cast<size_t>(j);
    tallies.maxGrey[k] = std::max<int>(tallies.maxGrey[k], hi);
    tallies.size[k] += end - start;
    tallies.boundary[k] += end - start - CountBits(bits, start, end);
    start = end;
  }
}

}  // namespace korvane
