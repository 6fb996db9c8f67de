/*
 * Checks Alloc_Plan, which returns row pointers for a rowLength × rows byte plane. Rows are
 * expected to share one block with a stride of rowLength, zero sizes still give a non-null plan,
 * and negative or unallocatable sizes end the process with status 1 and a message naming both
 * sizes.
 */
#include <gtest/gtest.h>

#include <climits>

#include <korvane/image/alloc_plan.h>

namespace {

TEST(AllocPlan, RowsPointIntoOneContiguousBlock) {
  PlanOctets plan(Alloc_Plan(7, 5));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(plan.get()[r], plan.get()[0] + r * 7);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) plan.get()[r][c] = static_cast<unsigned char>(r * 7 + c);
  }
  // Values r·7 + c written through the row pointers read back as 0 to 34 through row 0 alone, so
  // no gap lies between rows.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(plan.get()[0][i], i);
}

TEST(AllocPlan, EmptySizesAreValidAndReleased) {
  PlanOctets noRows(Alloc_Plan(8, 0));
  PlanOctets emptyRows(Alloc_Plan(0, 3));
  EXPECT_NE(noRows.get(), nullptr);
  EXPECT_NE(emptyRows.get(), nullptr);
  Free_Plan(nullptr);  // ignored
}

struct BadSize {
  int rowLength;
  int rows;
  const char* message;
};

TEST(AllocPlanDeathTest, NegativeOrUnallocatableSizesEndWithTheMemoryMessage) {
  const BadSize cases[] = {
      {-1, 5, "^Pas assez de memoire pour \\(-1 x 5\\)\n$"},
      {8, -3, "^Pas assez de memoire pour \\(8 x -3\\)\n$"},
      // Under AddressSanitizer the refused allocation adds the sanitizer's own warning line before ours.
      {INT_MAX, INT_MAX, "(^|\n)Pas assez de memoire pour \\(2147483647 x 2147483647\\)\n$"},
  };
  for (const BadSize& c : cases) {
    EXPECT_EXIT(Alloc_Plan(c.rowLength, c.rows), testing::ExitedWithCode(1), c.message) << c.rowLength;
  }
}

}  // namespace
