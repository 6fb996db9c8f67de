#include "image/alloc_plan.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "image/alloc_plan_internal.h"
#include "image/image_errors.h"

// Layout: one array of rows + 1 pointers whose first slot keeps the block's address (so that Free_Plan can
// release it even when there are no rows); the caller receives the address of the second slot.

namespace korvane {

unsigned char** AllocPlan64(int64_t rowLength, int64_t rows, bool zeroed) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (rowLength < 0 || rows < 0) ErreurMemoire(rowLength, rows);
  // Both products are checked before they are formed.
  if (rowLength != 0 && rows > kMax / rowLength) ErreurMemoire(rowLength, rows);
  const int64_t bytes = rowLength * rows;
  if (static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max() ||
      rows + 1 > kMax / static_cast<int64_t>(sizeof(unsigned char*))) {
    ErreurMemoire(rowLength, rows);
  }
  const size_t blockBytes = bytes > 0 ? static_cast<size_t>(bytes) : 1;
  void* block = zeroed ? std::calloc(blockBytes, 1) : std::malloc(blockBytes);
  if (block == nullptr) ErreurMemoire(rowLength, rows);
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
