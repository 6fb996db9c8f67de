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

}  // namespace korvane
