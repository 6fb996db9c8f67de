// Rounding of a double to the nearest single-precision value, for the few quantities that the numerical routines
// keep in single precision.
#pragma once

#include <cfloat>
#include <cmath>

namespace korvane {

// Returns x rounded to single precision. A finite x beyond the single-precision range is returned unchanged:
// converting it would be undefined behaviour, and infinity would wreck the comparisons that use the value.
inline double RoundToSingle(double x) {
  if (std::isfinite(x) && std::fabs(x) > FLT_MAX) return x;
  return static_cast<float>(x);
}

}  // namespace korvane
