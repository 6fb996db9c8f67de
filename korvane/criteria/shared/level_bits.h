// A set of small non-negative indices (grey-level indices, their sums and differences) kept as bits, so that
// marking an index costs one instruction and the marked indices come out in increasing order without a sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

class LevelBits {
 public:
  // Room for indices 0..size-1, none marked.
  void Resize(int size) { words_.assign((static_cast<size_t>(size) + 63) / 64, 0); }

  void Set(int k) { words_[static_cast<size_t>(k) >> 6] |= uint64_t{1} << (k & 63); }
  void Reset(int k) { words_[static_cast<size_t>(k) >> 6] &= ~(uint64_t{1} << (k & 63)); }
  bool Test(int k) const { return (words_[static_cast<size_t>(k) >> 6] >> (k & 63)) & 1; }

  // Calls fn(k) for every marked index, in increasing order.
  template <typename Fn>
  void ForEach(Fn fn) const {
    for (size_t w = 0; w < words_.size(); ++w) {
      for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        fn(static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
      }
    }
  }

  // Appends the marked indices to `out` in increasing order and unmarks them all.
  void TakeInto(std::vector<int>& out) {
    for (size_t w = 0; w < words_.size(); ++w) {
      for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        out.push_back(static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
      }
      words_[w] = 0;
    }
  }

 private:
  std::vector<uint64_t> words_;
};

}  // namespace korvane
