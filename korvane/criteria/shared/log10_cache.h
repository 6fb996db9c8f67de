// Internal: base-10 logarithms of (x + 0.00001), remembered by the bits of x.
//
// The co-occurrence attributes take the logarithm of the same few values again and again (entries, marginals and
// their products of one window are mostly those of the previous one), so a direct-mapped table of recent
// arguments saves most of the calls. A slot holds the exact result of std::log10 for its key, so a hit gives the
// bits of the call.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane {

// Offset added to every logarithm argument of the attributes, so that an entry of 0 contributes 0 to an entropy.
constexpr double kCoocLogOffset = 0.00001;

// A NaN pattern that no argument has: the attributes never take the logarithm of a NaN.
constexpr uint64_t kNoDoubleBits = ~uint64_t{0};

inline uint64_t DoubleBits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

class Log10Cache {
 public:
  // A table of 2^bits slots.
  explicit Log10Cache(int bits) : shift_(64 - bits), slots_(size_t{1} << bits, Slot{kNoDoubleBits, 0.0}) {}

  // log10(x + 0.00001).
  double Of(double x) {
    const uint64_t key = DoubleBits(x);
    Slot& slot = slots_[(key * 0x9E3779B97F4A7C15ull) >> shift_];
    if (slot.key != key) {
      slot.key = key;
      slot.value = std::log10(x + kCoocLogOffset);
    }
    return slot.value;
  }

 private:
  struct Slot {
    uint64_t key;
    double value;
  };
  int shift_;
  std::vector<Slot> slots_;
};

}  // namespace korvane
