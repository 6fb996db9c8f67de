// Equality of two per-region tables of the contrast criterion, the library's or the straightforward reference's:
// every field equal, the real ones to the last bit.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "support/test_support.h"

namespace korvane_test {

template <typename RegionsA, typename RegionsB>
void ExpectSameRegions(const RegionsA& a, const RegionsB& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t j = 0; j < a.size(); ++j) {
    SCOPED_TRACE(testing::Message() << "region " << j);
    EXPECT_EQ(a[j].label, b[j].label);
    EXPECT_EQ(a[j].pixels, b[j].pixels);
    EXPECT_EQ(a[j].boundary, b[j].boundary);
    EXPECT_EQ(a[j].maxGrey, b[j].maxGrey);
    EXPECT_EQ(Bits(a[j].internal), Bits(b[j].internal));
    EXPECT_EQ(Bits(a[j].external), Bits(b[j].external));
    EXPECT_EQ(Bits(a[j].score), Bits(b[j].score));
  }
}

}  // namespace korvane_test
