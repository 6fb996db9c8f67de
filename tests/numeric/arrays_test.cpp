/*
 * Tests the index-range allocators for vectors, matrices and three-index arrays, whose pointers
 * are indexed directly from the given lower bounds and whose cells start at zero, with their
 * release functions and the maxima and lookup helpers. A bad range ends the program with a message
 * naming the level that failed, checked through EXPECT_FATAL. For a throwing caller the same
 * failures arrive as memory failures, checked through FailureOf and FailMatrixAllocation. Each
 * allocation is paired with the release of matching type and the same bounds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/exit_guard.h"
#include <korvane/base/failure.h>
#include <korvane/numeric/arrays.h>

namespace {

// Inclusive bounds: high == low - 1 is an empty range, and high further below low is malformed.
struct Range {
  int low;
  int high;
};

// Bounds that matter: the usual 1..n, ranges from 0, negative and positive offsets away from 0, single cells
// and empty ranges on both sides of 0.
const Range kRanges[] = {{1, 3}, {0, 1}, {-3, 2}, {-5, -2}, {4, 9}, {7, 7}, {0, -1}, {1, 0}, {-4, -5}, {10, 9}};

TEST(Vectors, EveryCellOfEveryRangeIsZeroAndWritable) {
  for (const Range& r : kRanges) {
    SCOPED_TRACE(testing::Message() << r.low << ".." << r.high);
    // The vector is indexed from r.low itself, so for {-3, 2} the cells are vi[-3] to vi[2].
    int* vi = Alloc_Vecteur_Int(r.low, r.high);
    float* vf = Alloc_Vecteur_Float(r.low, r.high);
    double* vd = Alloc_Vecteur_Double(r.low, r.high);
    unsigned char* vc = Alloc_Vecteur_Char(r.low, r.high);
    // Empty ranges such as {0, -1} still yield a non-null pointer; the loop below then visits no
    // cell.
    ASSERT_NE(vi, nullptr);
    ASSERT_NE(vf, nullptr);
    ASSERT_NE(vd, nullptr);
    ASSERT_NE(vc, nullptr);
    for (int i = r.low; i <= r.high; ++i) {
      EXPECT_EQ(vi[i], 0);
      EXPECT_EQ(vf[i], 0.0f);
      EXPECT_EQ(vd[i], 0.0);
      EXPECT_EQ(vc[i], 0);
      vi[i] = i;
      vf[i] = static_cast<float>(i);
      vd[i] = i;
      vc[i] = static_cast<unsigned char>(i);
    }
    for (int i = r.low; i <= r.high; ++i) EXPECT_EQ(vi[i], i);
    // Each release gets the same bounds as its allocation.
    Free_Vecteur_Int(vi, r.low, r.high);
    Free_Vecteur_Float(vf, r.low, r.high);
    Free_Vecteur_Double(vd, r.low, r.high);
    Free_Vecteur_Char(vc, r.low, r.high);
  }
}

TEST(Vectors, OneToThreeGivesThreeZeroCells) {
  int* v = Alloc_Vecteur_Int(1, 3);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
  Free_Vecteur_Int(v, 1, 3);
}

TEST(Matrices, RowsAreSeparateZeroBlocksOverEveryPairOfRanges) {
  // All 100 pairs of kRanges, including empty rows or empty columns, which must allocate and
  // release without touching a cell.
  for (const Range& rows : kRanges) {
    for (const Range& cols : kRanges) {
      SCOPED_TRACE(testing::Message() << rows.low << ".." << rows.high << " x " << cols.low << ".." << cols.high);
      double** md = Alloc_Matrice_Double(rows.low, rows.high, cols.low, cols.high);
      float** mf = Alloc_Matrice_Float(rows.low, rows.high, cols.low, cols.high);
      int** mi = Alloc_Matrice_Int(rows.low, rows.high, cols.low, cols.high);
      char** mc = Alloc_Matrice_Char(rows.low, rows.high, cols.low, cols.high);
      for (int i = rows.low; i <= rows.high; ++i) {
        for (int j = cols.low; j <= cols.high; ++j) {
          EXPECT_EQ(md[i][j], 0.0);
          EXPECT_EQ(mf[i][j], 0.0f);
          EXPECT_EQ(mi[i][j], 0);
          // 100 * i + j differs for every cell of these ranges, as columns stay within -5..10, so
          // rows sharing or overlapping storage would show in the reread below.
          md[i][j] = 100.0 * i + j;
          mi[i][j] = 100 * i + j;
          mc[i][j] = static_cast<char>(i + j);
        }
      }
      // Writing a cell never touches another one.
      for (int i = rows.low; i <= rows.high; ++i) {
        for (int j = cols.low; j <= cols.high; ++j) {
          EXPECT_EQ(md[i][j], 100.0 * i + j);
          EXPECT_EQ(mi[i][j], 100 * i + j);
          EXPECT_EQ(mc[i][j], static_cast<char>(i + j));
        }
      }
      Free_Matrice_Double(md, rows.low, rows.high, cols.low, cols.high);
      Free_Matrice_Float(mf, rows.low, rows.high, cols.low, cols.high);
      Free_Matrice_Int(mi, rows.low, rows.high, cols.low, cols.high);
      Free_Matrice_Char(mc, rows.low, rows.high, cols.low, cols.high);
    }
  }
}

TEST(Matrices, OneToTwoByZeroToOneHasFourZeroCellsInTwoBlocks) {
  double** m = Alloc_Matrice_Double(1, 2, 0, 1);
  EXPECT_EQ(m[1][0], 0.0);
  EXPECT_EQ(m[1][1], 0.0);
  EXPECT_EQ(m[2][0], 0.0);
  EXPECT_EQ(m[2][1], 0.0);
  // The two rows sit at different addresses, not in one shared block.
  EXPECT_NE(&m[1][0], &m[2][0]);
  Free_Matrice_Double(m, 1, 2, 0, 1);
}

TEST(ThreeIndexArrays, EveryCellIsZeroAndDistinct) {
  // Five ranges give 125 shapes; {3, 2} is empty and {0, 0} is a single cell.
  const Range ranges[] = {{1, 2}, {0, 0}, {-2, 1}, {3, 2}, {2, 4}};
  for (const Range& a : ranges) {
    for (const Range& b : ranges) {
      for (const Range& c : ranges) {
        double*** td = Alloc_Matrice_Double(a.low, a.high, b.low, b.high, c.low, c.high);
        float*** tf = Alloc_Matrice_Float(a.low, a.high, b.low, b.high, c.low, c.high);
        int*** ti = Alloc_Matrice_Int3D(a.low, a.high, b.low, b.high, c.low, c.high);
        for (int i = a.low; i <= a.high; ++i) {
          for (int j = b.low; j <= b.high; ++j) {
            for (int k = c.low; k <= c.high; ++k) {
              EXPECT_EQ(td[i][j][k], 0.0);
              EXPECT_EQ(tf[i][j][k], 0.0f);
              EXPECT_EQ(ti[i][j][k], 0);
              ti[i][j][k] = 10000 * i + 100 * j + k;
            }
          }
        }
        for (int i = a.low; i <= a.high; ++i) {
          for (int j = b.low; j <= b.high; ++j) {
            for (int k = c.low; k <= c.high; ++k) EXPECT_EQ(ti[i][j][k], 10000 * i + 100 * j + k);
          }
        }
        Free_Matrice_Double(td, a.low, a.high, b.low, b.high, c.low, c.high);
        Free_Matrice_Float(tf, a.low, a.high, b.low, b.high, c.low, c.high);
        // The int array from Alloc_Matrice_Int3D is released through the int*** overload of
        // Free_Matrice_Int.
        Free_Matrice_Int(ti, a.low, a.high, b.low, b.high, c.low, c.high);
      }
    }
  }
}

TEST(Release, NullHandlesAreIgnored) {
  // The test passes if these calls return without crashing.
  Free_Vecteur_Double(nullptr, 1, 3);
  Free_Matrice_Int(static_cast<int**>(nullptr), 1, 2, 1, 2);
  Free_Matrice_Float(static_cast<float***>(nullptr), 1, 2, 1, 2, 1, 2);
}

// A range too large for its storage (more than INT_MAX cells) or malformed (upper bound more than one below the
// lower bound) is an allocation failure at the level where it occurs.
TEST(AllocationFailureDeathTest, VectorsReportTheVectorMessage) {
  // Cell counts: INT_MIN..INT_MAX is 2^32, 0..INT_MAX is INT_MAX + 1 and -2..INT_MAX-1 is INT_MAX
  // + 2, all above INT_MAX; 5..2 has its upper bound three below the lower.
  EXPECT_FATAL(Alloc_Vecteur_Int(INT_MIN, INT_MAX), "allocation faillure in vector()");
  EXPECT_FATAL(Alloc_Vecteur_Float(0, INT_MAX), "allocation faillure in vector()");
  EXPECT_FATAL(Alloc_Vecteur_Double(-2, INT_MAX - 1), "allocation faillure in vector()");
  EXPECT_FATAL(Alloc_Vecteur_Char(5, 2), "allocation faillure in vector()");
}

TEST(AllocationFailureDeathTest, MatricesReportTheLevelThatFailed) {
  // Level 1 is the row range and level 2 the column range; the message names the type form that
  // was called.
  EXPECT_FATAL(Alloc_Matrice_Double(INT_MIN, INT_MAX, 1, 2), "allocation failure 1 in Alloc_Matrice_Double().");
  EXPECT_FATAL(Alloc_Matrice_Double(1, 2, INT_MIN, INT_MAX), "allocation failure 2 in Alloc_Matrice_Double().");
  // 3..1 is malformed at the row level, so the columns are never reached.
  EXPECT_FATAL(Alloc_Matrice_Float(3, 1, 1, 2), "allocation failure 1 in Alloc_Matrice_Float().");
  EXPECT_FATAL(Alloc_Matrice_Float(1, 2, 3, 1), "allocation failure 2 in Alloc_Matrice_Float().");
  EXPECT_FATAL(Alloc_Matrice_Int(0, INT_MAX, 1, 2), "allocation failure 1 in Alloc_Matrice_Int().");
  EXPECT_FATAL(Alloc_Matrice_Int(1, 1, 0, INT_MAX), "allocation failure 2 in Alloc_Matrice_Int().");
  EXPECT_FATAL(Alloc_Matrice_Char(INT_MIN, 0, 1, 2), "allocation failure 1 in Alloc_Matrice_Char().");
  EXPECT_FATAL(Alloc_Matrice_Char(1, 1, INT_MIN, 0), "allocation failure 2 in Alloc_Matrice_Char().");
}

TEST(AllocationFailureDeathTest, ThreeIndexArraysReportTheLevelThatFailed) {
  // Level 3 is the innermost range; each case keeps the other two ranges small so that only the
  // named level fails.
  EXPECT_FATAL(Alloc_Matrice_Double(INT_MIN, INT_MAX, 1, 2, 1, 2), "allocation failure 1 in Alloc_Matrice_Double().");
  EXPECT_FATAL(Alloc_Matrice_Double(1, 2, INT_MIN, INT_MAX, 1, 2), "allocation failure 2 in Alloc_Matrice_Double().");
  EXPECT_FATAL(Alloc_Matrice_Double(1, 2, 1, 2, INT_MIN, INT_MAX), "allocation failure 3 in Alloc_Matrice_Double().");
  EXPECT_FATAL(Alloc_Matrice_Float(5, 1, 1, 2, 1, 2), "allocation failure 1 in Alloc_Matrice_Float().");
  EXPECT_FATAL(Alloc_Matrice_Float(1, 2, 5, 1, 1, 2), "allocation failure 2 in Alloc_Matrice_Float().");
  EXPECT_FATAL(Alloc_Matrice_Float(1, 2, 1, 2, 5, 1), "allocation failure 3 in Alloc_Matrice_Float().");
  // The int form shares the float form's texts.
  EXPECT_FATAL(Alloc_Matrice_Int3D(INT_MIN, INT_MAX, 1, 2, 1, 2), "allocation failure 1 in Alloc_Matrice_Float().");
  EXPECT_FATAL(Alloc_Matrice_Int3D(1, 2, INT_MIN, INT_MAX, 1, 2), "allocation failure 2 in Alloc_Matrice_Float().");
  EXPECT_FATAL(Alloc_Matrice_Int3D(1, 2, 1, 2, INT_MIN, INT_MAX), "allocation failure 3 in Alloc_Matrice_Float().");
}

TEST(ArrayHelpers, MaximaStartFromZero) {
  int table[256] = {};
  // All zeros and all negatives both give 0, since the maximum starts from 0.
  EXPECT_EQ(maxTable256(table), 0);
  for (int i = 0; i < 256; ++i) table[i] = -1 - i;
  EXPECT_EQ(maxTable256(table), 0);
  table[255] = 42;
  table[17] = 41;
  EXPECT_EQ(maxTable256(table), 42);

  const int v[] = {-5, 3, 9, -1, 9, 2};
  EXPECT_EQ(maxVector(v, 6), 9);
  EXPECT_EQ(maxVector(v, 2), 3);
  // Only v[0] = -5 is read, so the starting 0 wins; counts of 0 and below read nothing.
  EXPECT_EQ(maxVector(v, 1), 0);
  EXPECT_EQ(maxVector(v, 0), 0);
  EXPECT_EQ(maxVector(v, -3), 0);

  unsigned char row0[] = {1, 200, 3};
  unsigned char row1[] = {255, 0, 7};
  unsigned char* rows[] = {row0, row1};
  EXPECT_EQ(maxByteMatrix(rows, 2, 3), 255);
  // Only the first row is read: 200, not 255.
  EXPECT_EQ(maxByteMatrix(rows, 1, 3), 200);
  EXPECT_EQ(maxByteMatrix(rows, 0, 3), 0);
}

TEST(ArrayHelpers, FindEntriesListsMatchingIndicesInIncreasingOrder) {
  // Static storage keeps these tables off the stack; the larger one is 512 KiB with a 4-byte int.
  static int small[256][2];
  for (int i = 0; i < 256; ++i) {
    small[i][0] = i % 7;
    small[i][1] = 3;  // second ints never count
  }
  // One cell for the count plus one per possible index, prefilled with -9 so unwritten cells stand
  // out.
  std::vector<int> out(257, -9);
  findEntries256(small, 3, out.data());
  // out[0] holds the count; i % 7 == 3 for i = 3 + 7k with k from 0 to 36, so 37 indices follow
  // from out[1].
  ASSERT_EQ(out[0], 37);  // 3, 10, ..., 255
  for (int k = 1; k <= out[0]; ++k) EXPECT_EQ(out[k], 3 + 7 * (k - 1));
  findEntries256(small, 99, out.data());
  // No match writes a count of 0.
  EXPECT_EQ(out[0], 0);

  static int big[65536][2];
  // The matches include both ends, index 0 and index 65535.
  for (int i = 0; i < 65536; ++i) big[i][0] = (i == 0 || i == 40000 || i == 65535) ? -2 : i;
  std::vector<int> outBig(65537, -9);
  findEntries65536(big, -2, outBig.data());
  ASSERT_EQ(outBig[0], 3);
  EXPECT_EQ(outBig[1], 0);
  EXPECT_EQ(outBig[2], 40000);
  EXPECT_EQ(outBig[3], 65535);
}

}  // namespace

namespace {

// Code that builds a matrix's storage itself reports its failure with the allocators' own text.
TEST(EchecAllocationMatriceDeathTest, EndsWithTheAllocatorsMessage) {
  // The message is built from the type name and level given: "Double" with 3 gives the text of
  // Alloc_Matrice_Double's third level.
  EXPECT_FATAL(korvane::FailMatrixAllocation("Double", 3), "allocation failure 3 in Alloc_Matrice_Double().");
  EXPECT_FATAL(korvane::FailMatrixAllocation("Int", 1), "allocation failure 1 in Alloc_Matrice_Int().");
}

TEST(FailMatrixAllocation, ReachesAThrowingCallerAsAMemoryFailure) {
  // An empty result means the call returned instead of raising, which the assertion reports as
  // "returned".
  const auto failure = korvane_test::FailureOf([&] { korvane::FailMatrixAllocation("Float", 2); });
  ASSERT_TRUE(failure.has_value()) << "returned";
  EXPECT_STREQ(failure->what(), "allocation failure 2 in Alloc_Matrice_Float().");
  EXPECT_EQ(failure->kind(), korvane::FailureKind::Memory);
}

// Every allocator's failure is a memory failure for a throwing caller, whatever the wording of its message.
TEST(AllocationFailure, ReachesAThrowingCallerAsAMemoryFailure) {
  struct Case {
    std::function<void()> allocate;
    const char* message;
  };
  // One vector too large, one malformed vector, and a matrix that fails at its column level.
  const Case cases[] = {
      {[] { Alloc_Vecteur_Int(0, INT_MAX); }, "allocation faillure in vector()"},
      {[] { Alloc_Vecteur_Double(5, 2); }, "allocation faillure in vector()"},
      {[] { Alloc_Matrice_Int(1, 1, 0, INT_MAX); }, "allocation failure 2 in Alloc_Matrice_Int()."},
  };
  for (const Case& c : cases) {
    const auto failure = korvane_test::FailureOf(c.allocate);
    ASSERT_TRUE(failure.has_value()) << c.message;
    EXPECT_STREQ(failure->what(), c.message);
    EXPECT_EQ(failure->kind(), korvane::FailureKind::Memory) << c.message;
  }
}

}  // namespace
