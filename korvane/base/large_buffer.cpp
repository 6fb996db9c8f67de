#include <cstdint>

#include <korvane/base/large_buffer.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvane {

void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only a hint: where huge pages are unavailable the call fails and the memory stays as it is.
  madvise(data, bytes, MADV_HUGEPAGE);
#endif
}

void AdviseHugePagesWithin(void* data, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes < kHugePage) return;  // no whole huge page inside
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) / kPage * kPage;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / kPage * kPage;
  if (end > begin) AdviseHugePages(reinterpret_cast<void*>(begin), end - begin);
}

}  // namespace korvane
