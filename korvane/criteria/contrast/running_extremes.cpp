#include <algorithm>

#include <korvane/criteria/contrast/running_extremes.h>

namespace korvane {

void SlidingMaxMin::Run(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin) {
  if (n <= 0) return;
  if (left + right + 1 <= kDirectWindowLimit) {
    Direct(in, n, left, right, outMax, outMin);
  } else {
    Blocks(in, n, left, right, outMax, outMin);
  }
}

void SlidingMaxMin::Direct(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin) {
  const int first = left;          // first i whose window lies inside the line
  const int last = n - 1 - right;  // last such i
  for (int i = 0; i < n; ++i) {
    if (i >= first && i <= last) {
      i = last;  // the inside part is done below, a cell offset at a time
      continue;
    }
    uint8_t hi = 0, lo = 255;
    for (int k = std::max(0, i - left); k <= std::min(n - 1, i + right); ++k) {
      hi = std::max(hi, in[k]);
      lo = std::min(lo, in[k]);
    }
    outMax[i] = hi;
    outMin[i] = lo;
  }
  if (first > last) return;
  const int count = last - first + 1;
  uint8_t* const mx = outMax + first;
  uint8_t* const mn = outMin + first;
  std::copy_n(in, count, mx);
  std::copy_n(in, count, mn);
  for (int k = 1; k <= left + right; ++k) {
    const uint8_t* const src = in + k;
    for (int i = 0; i < count; ++i) {
      mx[i] = std::max(mx[i], src[i]);
      mn[i] = std::min(mn[i], src[i]);
    }
  }
}

// Blocks of the window's length L, the first one starting at -left: a window then covers the end of one
// block and the start of the next, so its max is that of a block suffix and a block prefix.
void SlidingMaxMin::Blocks(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin) {
  const int64_t length = static_cast<int64_t>(left) + right + 1;
  auto startsBlock = [&](int i) { return i == 0 || (i + static_cast<int64_t>(left)) % length == 0; };
  auto endsBlock = [&](int i) { return i == n - 1 || (i + 1 + static_cast<int64_t>(left)) % length == 0; };
  auto block = [&](int i) { return (i + static_cast<int64_t>(left)) / length; };
  preMax_.resize(n);
  preMin_.resize(n);
  sufMax_.resize(n);
  sufMin_.resize(n);
  for (int i = 0; i < n; ++i) {
    const bool fresh = startsBlock(i);
    preMax_[i] = fresh ? in[i] : std::max(preMax_[i - 1], in[i]);
    preMin_[i] = fresh ? in[i] : std::min(preMin_[i - 1], in[i]);
  }
  for (int i = n - 1; i >= 0; --i) {
    const bool fresh = endsBlock(i);
    sufMax_[i] = fresh ? in[i] : std::max(sufMax_[i + 1], in[i]);
    sufMin_[i] = fresh ? in[i] : std::min(sufMin_[i + 1], in[i]);
  }
  for (int i = 0; i < n; ++i) {
    const int a = static_cast<int>(std::max<int64_t>(0, i - static_cast<int64_t>(left)));
    const int b = static_cast<int>(std::min<int64_t>(n - 1, i + static_cast<int64_t>(right)));
    if (block(a) != block(b)) {
      outMax[i] = std::max(sufMax_[a], preMax_[b]);
      outMin[i] = std::min(sufMin_[a], preMin_[b]);
    } else if (startsBlock(a)) {
      outMax[i] = preMax_[b];
      outMin[i] = preMin_[b];
    } else {  // a window inside one block that does not start it was cut by the end of the line
      outMax[i] = sufMax_[a];
      outMin[i] = sufMin_[a];
    }
  }
}

}  // namespace korvane
