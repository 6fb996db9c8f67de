// Vectors for whole-image tables, their storage marked for transparent huge pages before it is first written: a
// table of a large image then costs a few page faults instead of one per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvane/criteria/contrast/large_buffer.h>

namespace korvane {

// A vector of n value-initialised elements.
template <typename T>
std::vector<T> HugePageVector(size_t n) {
  std::vector<T> v;
  v.reserve(n);
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(v.data()) + kPage - 1) / kPage * kPage;
  const uintptr_t end = reinterpret_cast<uintptr_t>(v.data() + n) / kPage * kPage;
  if (end > begin) AdviseHugePages(reinterpret_cast<void*>(begin), end - begin);
  v.resize(n);
  return v;
}

}  // namespace korvane
