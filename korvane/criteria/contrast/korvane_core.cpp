/*
 * Holds the argument checks and the entry of the Korvane criterion on ImageGris segmentations. The
 * checks build on PaddedSizeFor, which computes the (width + w - 1) x (height + w - 1) padded
 * extent in 64 bits. They refuse through the empty-segmentation, out-of-bounds and padded-memory
 * failures. KorvaneCriterion validates its arguments and makes sure every pixel it reads is
 * stored. It then calls KorvaneFast and turns std::bad_alloc into the padded-memory refusal. The
 * vector form first checks the buffer's length.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include <korvane/base/checked_size.h>
#include <korvane/base/failure.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/contrast_failures.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/criteria/contrast/korvane_fast.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>

int maxWindow(const int* const* m, int w) {
  int largest = 0;
  for (int a = 0; a < w; ++a) {
    for (int b = 0; b < w; ++b) largest = std::max(largest, m[a][b]);
  }
  return largest;
}

namespace korvane {
namespace {

// A 24-bit BMP is a 54-byte header plus its rows, and its size must fit 32 bits, so the rows may
// take at most 4294967295 - 54 bytes.
constexpr int64_t kBmpHeaderBytes = 54;
constexpr int64_t kMaxBmpFileBytes = std::numeric_limits<uint32_t>::max();
constexpr int64_t kMaxSide = std::numeric_limits<int>::max();

// Rounds up to a multiple of 4: width 5 gives 8, and width 8 stays 8.
int64_t PlaneRowLength(int64_t width) { return (width + 3) / 4 * 4; }

// The original's out-of-bounds refusal, which the core describes in its own words.
[[noreturn]] void FailOutOfBounds(const std::string& english) {
  // The French text is always the fixed out-of-bounds message with a newline added; only the
  // English wording varies with the cause.
  Fail(FailureKind::Argument, FailureStream::Err, std::string(kMsgHorsLimites) + "\n", English(english));
}

[[noreturn]] void FailContrastWindow(int w) {
  FailOutOfBounds("window must be at least 1 (got " + std::to_string(w) + ")");
}

}  // namespace

void FailPaddedMemory(const PaddedSize& padded) { ErreurMemoire(PlaneRowLength(padded.width), padded.height); }

PaddedSize PaddedSizeFor(int width, int height, int w) {
  // int64_t{width} makes the sum 64-bit before w is added, so width 2147483647 with w = 3 gives
  // 2147483649 instead of overflowing.
  return PaddedSize{int64_t{width} + w - 1, int64_t{height} + w - 1};
}

void CheckContrastSizes(int width, int height, int w) {
  // The checks run in this order: emptiness, then the window, then the padded sides.
  if (width <= 0 || height <= 0) FailContrastEmptySegmentation();
  if (w <= 0) FailContrastWindow(w);
  CheckLabelMapSize(width, height, w);
}

void CheckLabelMapSize(int width, int height, int w) {
  const PaddedSize padded = PaddedSizeFor(width, height, w);
  // Each side is compared on its own with the int range. For example, width 2147483000 with w =
  // 1000 gives 2147483999 and is refused.
  if (padded.width > kMaxSide || padded.height > kMaxSide) FailPaddedMemory(padded);
}

void CheckKorvaneArguments(int width, int height, int w) {
  CheckContrastSizes(width, height, w);
  const PaddedSize padded = PaddedSizeFor(width, height, w);
  // 24-bit rows: 3 bytes per pixel plus (width mod 4) padding bytes.
  const int64_t fileRow = 3 * padded.width + padded.width % 4;
  // The row bytes times the padded height must stay within the file limit less the header; a
  // negative result from CheckedProduct leads to the refusal.
  if (CheckedProduct(fileRow, padded.height, kMaxBmpFileBytes - kBmpHeaderBytes) < 0) FailPaddedMemory(padded);
}

namespace {

// The checks of an evaluation. The size of the label map's file limits only the evaluations that write it;
// without a label map only what the computation itself needs is checked (its caller refuses an empty
// segmentation or a window below 1 first, in its own words).
void CheckEvaluation(int width, int height, int w, const char* labelMapPath) {
  // With a label map, every check of CheckKorvaneArguments applies, file-size limit included.
  // Without one, only emptiness and the window are checked, and the padded sides are not limited
  // here.
  if (labelMapPath != nullptr) {
    CheckKorvaneArguments(width, height, w);
  } else if (width <= 0 || height <= 0) {
    FailOutOfBounds("the segmentation has no pixel");
  } else if (w <= 0) {
    FailContrastWindow(w);
  }
}

}  // namespace

std::vector<unsigned char> GreyLevelsUnder(const ImageGris& original, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      grey[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(original.GetPixel(x, y));
    }
  }
  return grey;
}

double KorvaneCriterion(const ImageGris& segmentation, const std::vector<unsigned char>& grey, int w,
                        const char* labelMapPath) {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  CheckEvaluation(width, height, w, labelMapPath);
  // The pixel count is a 64-bit product, so it cannot overflow before it is compared with the
  // buffer's length.
  const int64_t pixelCount = int64_t{width} * height;
  if (grey.size() != static_cast<size_t>(pixelCount))
    FailOutOfBounds("the grey levels (" + std::to_string(grey.size()) + ") do not cover the segmentation (" +
                    std::to_string(pixelCount) + " pixels)");
  // The row stride equals width, so the forwarded view covers exactly the buffer just checked.
  return KorvaneCriterion(segmentation, GreyRows{grey.data(), static_cast<size_t>(width)}, w, labelMapPath);
}

double KorvaneCriterion(const ImageGris& segmentation, GreyRows grey, int w, const char* labelMapPath) {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  // The checks are repeated because this overload can also be called on its own.
  CheckEvaluation(width, height, w, labelMapPath);
  double value = 0.0;
  try {
    // When the stored rows and columns cover the header's width and height, the segmentation is
    // read in place; otherwise a full-size copy is scored.
    if (segmentation.LargeurUtile() >= width && segmentation.HauteurUtile() >= height) {
      value = KorvaneFast(segmentation, grey, w, labelMapPath, DefaultThreadCount());
    } else {
      // Header fields changed by a caller past the stored rows: the pixels beyond them read 0 (GetPixel).
      ImageGris copy(width, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) copy.SetPixel(x, y, segmentation.GetPixel(x, y));
      }
      value = KorvaneFast(copy, grey, w, labelMapPath, DefaultThreadCount());
    }
  } catch (const std::bad_alloc&) {
    FailPaddedMemory(PaddedSizeFor(width, height, w));
  }
  return value;
}

}  // namespace korvane
