#include <algorithm>
#include <cmath>

#include <korvane/criteria/shared/product_entropy_lanes.h>

namespace korvane {

ProductEntropyLanes::Lane& ProductEntropyLanes::Take(double* out) {
  if (pending_ == kLanes) Finish();
  Lane& lane = lanes_[static_cast<size_t>(pending_++)];
  lane.out = out;
  return lane;
}

void ProductEntropyLanes::Finish() {
  if (pending_ == 0) return;
  double sums[kLanes] = {0.0, 0.0, 0.0, 0.0};
  if (pending_ == 1) {
    SumOne(sums[0]);
  } else {
    SumSideBySide(sums);
  }
  for (int l = 0; l < pending_; ++l) {
    const Lane& lane = lanes_[static_cast<size_t>(l)];
    double* out = lane.out;
    const double hxy2 = -sums[l];
    out[12] = std::sqrt(std::fabs(1.0 - std::exp(-2.0 * (hxy2 - out[8]))));
    out[2] = out[12] != 0.0 ? lane.correlation : 0.0;
  }
  pending_ = 0;
}

void ProductEntropyLanes::SumOne(double& sum) const {
  const Lane& lane = lanes_[0];
  double s = 0.0;
  for (int rowId : lane.rowIds) {
    const double* row = &lane.terms[static_cast<size_t>(rowId) * lane.width];
    for (int c = 0; c < lane.width; ++c) s += row[c];
  }
  sum = s;
}

void ProductEntropyLanes::SumSideBySide(double (&sums)[kLanes]) {
  // Every lane's rows are read at a common width and up to a common count; the room left holds -0.0, which
  // leaves any sum exactly as it is (x + -0.0 == x, signed zeros included). A lane of the common width is read
  // where it lies (the matrices of one window mostly share their used levels); a narrower one is copied out.
  size_t width = 0, rows = 0;
  for (int l = 0; l < pending_; ++l) {
    width = std::max(width, static_cast<size_t>(lanes_[static_cast<size_t>(l)].width));
    rows = std::max(rows, lanes_[static_cast<size_t>(l)].rowIds.size());
  }
  zeroRow_.assign(width, -0.0);
  for (int l = 0; l < kLanes; ++l) {
    std::vector<const double*>& starts = rowStarts_[static_cast<size_t>(l)];
    starts.assign(rows, zeroRow_.data());
    if (l >= pending_) continue;
    const Lane& lane = lanes_[static_cast<size_t>(l)];
    const size_t laneWidth = static_cast<size_t>(lane.width);
    const double* terms = lane.terms.data();
    if (laneWidth != width) {
      std::vector<double>& padded = padded_[static_cast<size_t>(l)];
      padded.assign(static_cast<size_t>(lane.values) * width, -0.0);
      for (size_t a = 0; a < static_cast<size_t>(lane.values); ++a) {
        std::copy_n(terms + a * laneWidth, laneWidth, padded.data() + a * width);
      }
      terms = padded.data();
    }
    for (size_t r = 0; r < lane.rowIds.size(); ++r) starts[r] = terms + static_cast<size_t>(lane.rowIds[r]) * width;
  }
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (size_t r = 0; r < rows; ++r) {
    const double* p0 = rowStarts_[0][r];
    const double* p1 = rowStarts_[1][r];
    const double* p2 = rowStarts_[2][r];
    const double* p3 = rowStarts_[3][r];
    for (size_t c = 0; c < width; ++c) {
      s0 += p0[c];
      s1 += p1[c];
      s2 += p2[c];
      s3 += p3[c];
    }
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

}  // namespace korvane
