// The grouping of histograms and the multi-thresholding of an image (a building block of the library: programs
// call korvane::MultiThreshold, segmentation_operations.h).
#pragma once

#include <vector>

#include <korvane/segmentation/multi_thresholding.h>

namespace korvane {

// What a grouping of a histogram met.
struct HistogramGrouping {
  int radius = 0;                 // the radius it was given
  int method = 0;                 // the method it was given
  bool radiusOutOfRange = false;  // the radius lay outside 1..127 (brought to the nearest of 1 and 127)
  bool methodUnknown = false;     // the method lay outside 0..1 (worked as the median method)
  bool settled = true;            // a pass changed nothing before the 99th
};

// Groups the 256 bins of `in` by window centroids of radius m: in every pass, the mass of each bin moves to the
// target of the window [f - m, f + m] around it (its weighted mean rounded half up with method 0, its running
// median otherwise), until a pass changes nothing or 99 passes were made. Writes the result into `out` (may be
// `in`). A radius m outside 1..127 is brought to the nearest of 1 and 127, so that the windows stay inside the 256
// bins; a method outside 0..1 works as the median method. In a window holding a total count of 1 the median
// target is the bin that holds that count (half of the total, rounded down, would be 0 and leave the median
// before the window).
HistogramGrouping GroupHistogram(const int* in, int* out, int m, int method);

// Groups `h` (GroupHistogram with radius m; m = 0 tries radius 3, then 6, then 9 unless 3 and 6 agree) and
// extracts its non-empty bins as modes (floats, increasing, into `modes`, 256 entries) and the half-way points
// between consecutive modes as thresholds (into `thresholds`, 256 entries). *count receives the number of
// thresholds (modes - 1, or 0 when there is no mode). Returns what each grouping met, in order.
std::vector<HistogramGrouping> MultiLevelThresholds(const int* h, int* thresholds, int m, int method, int* count,
                                                    float* modes);

// Replaces every pixel of `image` by the mode of its grey-level interval, the modes being found from the block
// peaks (histoPicsBlocs) by MultiLevelThresholds with radius m (0: automatic) and the mean method. Returns what
// each grouping met, in order.
std::vector<HistogramGrouping> MultiThresholdImage(ImageGris& image, int m);

}  // namespace korvane
