#include <cstdint>
#include <cstdlib>

#include <korvane/base/checked_size.h>
#include <korvane/base/large_buffer.h>
#include <korvane/image/alloc_plan.h>
#include <korvane/image/alloc_plan_internal.h>
#include <korvane/image/image_errors.h>

// Layout: one array of rows + 1 pointers whose first slot keeps the block's address (so that Free_Plan can
// release it even when there are no rows); the caller receives the address of the second slot.

namespace korvane {
namespace {

// Largest block handed to the allocator: 512 GiB, far beyond any plane this system works on. Larger requests
// (sizes from a huge window, or from a corrupt file) are refused here, the same way in every build, instead of
// reaching an allocator that may abort on them (the sanitizers' allocator stops at 1 TiB).
constexpr int64_t kOctetsMaxPlan = int64_t{1} << 39;

}  // namespace

unsigned char** AllocPlan64(int64_t rowLength, int64_t rows, bool zeroed) {
  if (rowLength < 0 || rows < 0) ErreurMemoire(rowLength, rows);
  // Products are checked before they are formed: the block, and the array of row pointers.
  const int64_t bytes = CheckedProduct(rowLength, rows, kOctetsMaxPlan);
  if (bytes < 0) ErreurMemoire(rowLength, rows);
  if (CheckedProduct(static_cast<int64_t>(sizeof(unsigned char*)), rows + 1, kOctetsMaxPlan) < 0) {
    ErreurMemoire(rowLength, rows);
  }
  const size_t blockBytes = bytes > 0 ? static_cast<size_t>(bytes) : 1;
  void* block = zeroed ? std::calloc(blockBytes, 1) : std::malloc(blockBytes);
  if (block == nullptr) ErreurMemoire(rowLength, rows);
  // A plane of a large image is then filled with a few page faults instead of one per 4 KiB.
  AdviseHugePagesWithin(block, blockBytes);
  void* pointers = std::malloc(static_cast<size_t>(rows + 1) * sizeof(unsigned char*));
  if (pointers == nullptr) {
    std::free(block);
    ErreurMemoire(rowLength, rows);
  }
  auto** slots = static_cast<unsigned char**>(pointers);
  auto* base = static_cast<unsigned char*>(block);
  slots[0] = base;
  for (int64_t r = 0; r < rows; ++r) slots[r + 1] = base + r * rowLength;
  return slots + 1;
}

}  // namespace korvane

unsigned char** Alloc_Plan(int rowLength, int rows) { return korvane::AllocPlan64(rowLength, rows, false); }

void Free_Plan(unsigned char** plan) {
  if (plan == nullptr) return;
  unsigned char** slots = plan - 1;
  std::free(slots[0]);
  std::free(slots);
}
