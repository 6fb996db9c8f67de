/*
 * Public contrast entry points, explicitly instantiated for eight integer label types. Contrast
 * passes uint8_t labels in place to the byte path. For other types it first scans the labels: if
 * every one lies in 0..255, a packed byte copy takes the byte path; otherwise Details64 hands
 * int64_t labels to EvaluateContrast. ContrastDetails always takes the 64-bit path. Both first
 * refuse a segmentation wider or taller than the grey view.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/criteria/contrast/byte_label_contrast.h>
#include <korvane/criteria/contrast/contrast.h>

namespace korvane {
namespace {

// A segmentation smaller than the grey view is accepted; only its top-left part is read.
void CheckInside(GreyView grey, int width, int height) {
  if (width > grey.width || height > grey.height)
    Fail(FailureKind::Argument, FailureStream::Err, "Probleme acces pixels hors limites\n");
}

// True when v fits 0..255. For example, -1 and 256 give false, while 255 gives true.
template <typename Label>
bool IsByte(Label v) {
  if constexpr (std::is_signed_v<Label>) {
    if (v < 0) return false;
  }
  // For one-byte types, any value past the sign test already fits.
  if constexpr (sizeof(Label) > 1) {
    return static_cast<uint64_t>(v) <= 255;
  } else {
    return true;
  }
}

// Stops at the first label outside 0..255. Otherwise every pixel is read before any copy is made.
template <typename Label>
bool AllBytes(ImageView<Label> labels) {
  for (int y = 0; y < labels.height; ++y) {
    const Label* row = labels.Row(y);
    for (int x = 0; x < labels.width; ++x) {
      if (!IsByte(row[x])) return false;
    }
  }
  return true;
}

// Packed copy whose stride equals the width. A negative width or height yields an empty vector.
template <typename Label, typename Out>
std::vector<Out> RowMajorCopy(ImageView<Label> labels) {
  std::vector<Out> out(static_cast<size_t>(labels.width > 0 ? labels.width : 0) *
                       static_cast<size_t>(labels.height > 0 ? labels.height : 0));
  for (int y = 0; y < labels.height; ++y) {
    const Label* row = labels.Row(y);
    Out* target = out.data() + static_cast<size_t>(y) * static_cast<size_t>(labels.width);
    for (int x = 0; x < labels.width; ++x) target[x] = static_cast<Out>(row[x]);
  }
  return out;
}

// The labels as 64-bit values: the caller's own array when it is one, otherwise a copy.
template <typename Label>
ContrastReport Details64(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options) {
  // int64_t labels are read in place with the caller's stride, without a copy.
  if constexpr (std::is_same_v<Label, int64_t>) {
    return EvaluateContrast(grey.data, grey.stride, labels.data, labels.stride, labels.width, labels.height, window,
                            options);
  } else {
    if constexpr (std::is_same_v<Label, uint64_t>) {
      // A uint64_t label above the int64_t maximum would turn negative once converted, so it is
      // refused before the copy.
      for (int y = 0; y < labels.height; ++y) {
        for (int x = 0; x < labels.width; ++x) {
          if (labels.Row(y)[x] > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            Fail(FailureKind::Argument, FailureStream::Err, "Contrast: label beyond the int64 range\n");
        }
      }
    }
    const std::vector<int64_t> copy = RowMajorCopy<Label, int64_t>(labels);
    // The copy is packed, so its stride is labels.width.
    return EvaluateContrast(grey.data, grey.stride, copy.data(), labels.width, labels.width, labels.height, window,
                            options);
  }
}

}  // namespace

template <typename Label>
double Contrast(GreyView grey, ImageView<Label> labels, int window, int threads) {
  const CoreCall call;
  CheckInside(grey, labels.width, labels.height);
  // Byte labels need neither the range scan nor a copy.
  if constexpr (std::is_same_v<Label, uint8_t>) {
    return EvaluateByteLabelContrast(grey.data, grey.stride, labels.data, labels.stride, labels.width, labels.height,
                                     window, threads);
  } else {
    // For example, int32_t labels {0, 7, 255} take the byte path, while {0, 256} take the 64-bit
    // one.
    if (AllBytes(labels)) {
      const std::vector<uint8_t> bytes = RowMajorCopy<Label, uint8_t>(labels);
      return EvaluateByteLabelContrast(grey.data, grey.stride, bytes.data(), labels.width, labels.width, labels.height,
                                       window, threads);
    }
    // Only the thread count differs from the default options, and only the report's value is kept.
    ContrastOptions options;
    options.threads = threads;
    return Details64(grey, labels, window, options).value;
  }
}

// Byte labels also go through Details64, since the per-region report comes from EvaluateContrast.
template <typename Label>
ContrastReport ContrastDetails(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options) {
  const CoreCall call;
  CheckInside(grey, labels.width, labels.height);
  return Details64(grey, labels, window, options);
}

// Explicit instantiations, so the templates defined in this file link for these eight label types
// only.
#define KORVANE_CONTRAST_FOR(Label)                                      \
  template double Contrast<Label>(GreyView, ImageView<Label>, int, int); \
  template ContrastReport ContrastDetails<Label>(GreyView, ImageView<Label>, int, const ContrastOptions&);
KORVANE_CONTRAST_FOR(int8_t)
KORVANE_CONTRAST_FOR(uint8_t)
KORVANE_CONTRAST_FOR(int16_t)
KORVANE_CONTRAST_FOR(uint16_t)
KORVANE_CONTRAST_FOR(int32_t)
KORVANE_CONTRAST_FOR(uint32_t)
KORVANE_CONTRAST_FOR(int64_t)
KORVANE_CONTRAST_FOR(uint64_t)
#undef KORVANE_CONTRAST_FOR

}  // namespace korvane
