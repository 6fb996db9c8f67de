// The one overflow-checked size computation of the library: every size that comes from outside (a file header, a
// caller's window size) and is multiplied before an allocation or a bound check goes through it.
#pragma once

#include <cstdint>

namespace korvane {

// a x b when a >= 0, b >= 0 and the product does not exceed `limit` (limit >= 0); -1 otherwise. The product is
// never formed when it would exceed the limit, so no argument can overflow it.
constexpr int64_t CheckedProduct(int64_t a, int64_t b, int64_t limit) {
  if (a < 0 || b < 0 || limit < 0) return -1;
  if (a != 0 && b > limit / a) return -1;
  return a * b;
}

}  // namespace korvane
