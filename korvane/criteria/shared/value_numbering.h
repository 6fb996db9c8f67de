// Internal: numbers the distinct values of a short list of doubles (the marginal values of a matrix).
#pragma once

#include <cstdint>
#include <vector>

#include <korvane/criteria/shared/log10_cache.h>

namespace korvane {

class ValueNumbering {
 public:
  // For k = 0..count-1 in turn, the value get(k) (never NaN): values receives each distinct value once, in order
  // of first appearance, and ids[k] its position there. Values are told apart by their bits.
  template <typename Get>
  void Number(size_t count, Get get, std::vector<double>& values, std::vector<int>& ids) {
    values.clear();
    ids.clear();
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (slots_.size() < size) slots_.assign(size, Slot{kNoDoubleBits, 0});
    const size_t mask = size - 1;
    for (size_t k = 0; k < count; ++k) {
      const double value = get(k);
      const uint64_t key = DoubleBits(value);
      size_t slot = (key * 0x9E3779B97F4A7C15ull) >> 40 & mask;
      while (slots_[slot].key != key && slots_[slot].key != kNoDoubleBits) slot = (slot + 1) & mask;
      if (slots_[slot].key == kNoDoubleBits) {
        slots_[slot] = {key, static_cast<int>(values.size())};
        taken_.push_back(slot);
        values.push_back(value);
      }
      ids.push_back(slots_[slot].id);
    }
    for (size_t slot : taken_) slots_[slot].key = kNoDoubleBits;
    taken_.clear();
  }

 private:
  // Open-addressed slots: the value's bits and its position, key kNoDoubleBits when free.
  struct Slot {
    uint64_t key;
    int id;
  };
  std::vector<Slot> slots_;
  std::vector<size_t> taken_;
};

}  // namespace korvane
