/*
 * Checks CheckedProduct against a table: the product when it is no larger than the limit, and -1
 * otherwise, including zero operands, negative inputs or limit, and products beyond int64_t.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <korvane/base/checked_size.h>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(CheckedProduct, ProductWithinTheLimitOrMinusOne) {
  // Each row is a, b, limit and expected result; with kMax = 2^63 - 1, 2 x (kMax / 2) = 2^63 - 2 =
  // kMax - 1 still fits, while 2 x (kMax / 2 + 1) = 2^63 would not.
  const struct {
    int64_t a, b, limit, expected;
  } cases[] = {
      {0, 0, 0, 0},
      {0, kMax, 0, 0},
      {kMax, 0, 0, 0},
      {3, 4, 12, 12},
      {3, 4, 11, -1},
      {1, kMax, kMax, kMax},
      {2, kMax / 2, kMax, kMax - 1},
      {2, kMax / 2 + 1, kMax, -1},  // would overflow: refused without forming it
      {kMax, kMax, kMax, -1},
      {int64_t{1} << 32, int64_t{1} << 32, kMax, -1},  // 2^64
      {-1, 5, 100, -1},
      {5, -1, 100, -1},
      {5, 5, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korvane::CheckedProduct(c.a, c.b, c.limit), c.expected) << c.a << " x " << c.b << " <= " << c.limit;
  }
}

}  // namespace
