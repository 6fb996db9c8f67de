// Histogram centroid multi-thresholding: the dominant grey levels (modes) of an image are found from a
// contrast-weighted histogram of its 32- and 64-pixel blocks, grouped by iterated window centroids; every pixel
// then takes the mode of its grey-level interval. MultiThresholdImage chains the steps.
//
// Histograms hold 257 signed 32-bit counts: bins 0..255 for the grey levels and bin 256, a guard bin used by the
// smoothing and the peak search. The grouping routines read and write bins 0..255 only.
#pragma once

#include <vector>

class ImageGris;

// Number of bins of a histogram, guard bin included.
constexpr int kBinsHistogramme = 257;
// Capacity of a peak list (positions 0..149; position 0 reads as 0, peaks occupy 1..d).
constexpr int kCapacitePics = 150;

// Adds into `accumulator` (257 bins, zero-filled by the caller) the peaks of the weighted histograms of every
// full 32 x 32 block, then of every full 64 x 64 block (rows and columns beyond the last full block are not
// visited), each block histogram smoothed twice before its peaks are taken; finally smooths the accumulator
// twice. An image smaller than 32 pixels either way adds nothing.
void histoPicsBlocs(const ImageGris& image, int* accumulator);

// Zero-fills `histogram` (257 bins) and counts the block rows r0..r1, columns c0..c1 (inclusive): a pixel of
// grey level v adds 5 - n to bin v, n being the number of its four neighbours u with v - u above
// toleranceNiveau(v); a neighbour outside the image counts as grey level 0. The block must lie inside the image.
void histoPondere(const ImageGris& image, int r0, int r1, int c0, int c1, int* histogram);

// Contrast tolerance of grey level v: 13 up to 15, 7 for 16..35, 3 for 36..235, 5 above. The four steps follow
// the eye's weaker sensitivity to contrast in the darkest and brightest levels.
int toleranceNiveau(int v);

// Smooths the 257 bins in place with the integer kernel (1 2 4 2 1) / 10, shortened to (1 1) / 2 and
// (1 2 1) / 4 at both ends; divisions truncate toward zero, every new value is computed from the old ones.
void lisserHisto(int* histogram);

// Finds the peaks of `histogram`: sets its guard bin 256 to bin 255 - 1 (so that a rise into bin 255 closes),
// zero-fills `peaks` (kCapacitePics entries) and writes the peak positions into peaks[1..d]; a peak closer than
// or at `minDistance` to the last one replaces it when higher. Returns d and writes into *meanLevel the integer
// mean of bins 0..255. At most 129 peaks exist (one at bin 0 and one per other local maximum), well inside the
// list.
int trouverPics(int* histogram, int* peaks, int minDistance, int* meanLevel);

// Adds to accumulator[q] the height h[q] of every peak q of h (minimum distance 0) higher than the mean level of
// h. Sets the guard bin of h as trouverPics does.
void cumulerPics(int* h, int* accumulator);

// Writes into `out` (H x W bytes, pixel (x, y) at y x W + x) the quantised image: levels below thresholds[0]
// take modes[0], levels in [thresholds[i-1], thresholds[i]) take modes[i], levels from thresholds[count - 1] up
// take modes[count] (mode values truncated to integers). With increasing thresholds every pixel is written.
void appliquerSeuils(const ImageGris& image, unsigned char* out, const int* thresholds, int count, const float* modes);

// 1 when bins 0..255 of the two histograms are equal, else 0.
int histogrammesEgaux(const int* h1, const int* h2);
