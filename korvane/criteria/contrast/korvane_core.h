// The body of the Korvane contrast criterion on working images, shared by the members of the segmented image that
// compute it (ImageGris::CritereKorvane, CritereKorvaneEtiquettes and CritereKorvaneGris, defined in surface/).
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include <korvane/criteria/contrast/korvane_fast.h>
#include <korvane/criteria/contrast/region_pixels.h>

// The largest entry of a w x w int matrix indexed [a][b], starting from 0, so never below 0 (w <= 0 gives 0).
int maxWindow(const int* const* m, int w);

namespace korvane {

// Size of the padded images of a width x height segmentation with window w: (width + w - 1) x (height + w - 1),
// computed in 64 bits.
struct PaddedSize {
  int64_t width;
  int64_t height;
};
PaddedSize PaddedSizeFor(int width, int height, int w);

// Ends the process with "Pas assez de memoire pour (%d x %d)", the padded plane's row length (padded width rounded
// up to a multiple of 4) and the padded height.
[[noreturn]] void FailPaddedMemory(const PaddedSize& padded);

// The refusals shared by every form of the criterion: an empty segmentation, a window size of 0 or less, a padded
// side beyond the int range (the first three cases below).
void CheckContrastSizes(int width, int height, int w);

// Runs `evaluate` for a width x height segmentation with window w once CheckContrastSizes accepts them; an
// allocation it cannot make (std::bad_alloc, or std::length_error from a container) ends in FailPaddedMemory with the
// padded size.
template <typename Evaluate>
auto EvaluateWithinMemory(int width, int height, int w, Evaluate&& evaluate) -> decltype(evaluate()) {
  CheckContrastSizes(width, height, w);
  try {
    return evaluate();
  } catch (const std::bad_alloc&) {
    FailPaddedMemory(PaddedSizeFor(width, height, w));
  } catch (const std::length_error&) {
    FailPaddedMemory(PaddedSizeFor(width, height, w));
  }
}

// Refuses, ending the process (status 1, message on standard error), what the criterion cannot evaluate:
// - an empty segmentation (width or height 0 or less): "CritereKorvane: segmentation vide...";
// - a window size of 0 or less: "Probleme acces pixels hors limites" (the padded images would be smaller than the
//   segmentation);
// - a window so large that the padded label map cannot be written (CheckLabelMapSize).
void CheckKorvaneArguments(int width, int height, int w);

// Refuses a window so large that a padded image side exceeds the int range, or that the padded label map's 24-bit
// BMP file would not fit the 32-bit bfSize field: "Pas assez de memoire pour (%d x %d)" with the padded plane's
// row length (padded width rounded up to a multiple of 4) and the padded height.
void CheckLabelMapSize(int width, int height, int w);

// The grey levels of `original` under a width x height segmentation, (x, y) at index y * width + x; pixels outside
// `original` read 0 (ImageGris::GetPixel). An empty extent gives an empty buffer.
std::vector<unsigned char> GreyLevelsUnder(const ImageGris& original, int width, int height);

// The Korvane criterion of `segmentation` (W x H, grey levels as region labels) over the original grey levels
// `grey` (W x H bytes, (x, y) at y * W + x) with window size w. Writes the padded label map to `labelMapPath`
// first, unless it is nullptr (the caller names the file; nothing else is written). Returns the size-weighted mean
// of the region scores, summed in increasing label order and divided by W x H; prints nothing and touches no
// process-wide state. Bad arguments end the process: with a label map to write, those of
// CheckKorvaneArguments; without one, an empty segmentation or a window below 1 (which the caller refuses first in
// its own words) with "Probleme acces pixels hors limites", and no limit on the window size; a `grey` of the wrong
// size with "Probleme acces pixels hors limites". An allocation failure of the working tables ends it with
// "Pas assez de memoire pour (%d x %d)" and the padded size.
double KorvaneCriterion(const ImageGris& segmentation, const std::vector<unsigned char>& grey, int w,
                        const char* labelMapPath);

// The same criterion over grey levels read in place, row by row (row y at grey.base + y * grey.stride, at least W
// bytes each, for the H rows of the segmentation). Same results, files and refusals as the form above.
double KorvaneCriterion(const ImageGris& segmentation, GreyRows grey, int w, const char* labelMapPath);

}  // namespace korvane
