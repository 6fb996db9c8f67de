// Internal: the product entropies (HXY2) of several co-occurrence matrices, summed side by side.
//
// HXY2 is a chain of one addition per pair of used levels, in row-major order; on its own it waits on the
// latency of every addition. The chains of up to four matrices therefore run interleaved, each in its own order,
// so the results are those of four separate loops.
#pragma once

#include <vector>

namespace korvane {

class ProductEntropyLanes {
 public:
  static constexpr int kLanes = 4;

  // A matrix waiting for its product entropy. The term of used level pair (i, j) depends only on the marginal
  // value of row i and on column j: `terms` holds one row per distinct row value (values x width, width the
  // number of used columns), and rowIds the value position of each used row, in order.
  struct Lane {
    double* out = nullptr;     // the matrix's attribute vector, entry 8 (the entropy HXY) already written
    double correlation = 0.0;  // entry 2, unless entry 12 turns out exactly 0
    int width = 0;
    int values = 0;
    std::vector<int> rowIds;
    std::vector<double> terms;
  };

  // The lane of the next matrix, whose attribute vector is `out`; when all lanes are taken, the pending ones are
  // finished first.
  Lane& Take(double* out);

  // Sums the chain of every pending lane and writes entries 12 and 2 of its attribute vector.
  void Finish();

 private:
  void SumOne(double& sum) const;
  void SumSideBySide(double (&sums)[kLanes]);

  Lane lanes_[kLanes];
  int pending_ = 0;
  std::vector<double> padded_[kLanes];
  std::vector<double> zeroRow_;
  std::vector<const double*> rowStarts_[kLanes];
};

}  // namespace korvane
