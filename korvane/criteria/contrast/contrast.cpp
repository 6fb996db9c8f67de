/*
 * Checks the arguments of the public entry points, then hands the segmentation's pointers and
 * strides to EvaluateContrast. Contrast goes through ContrastDetails with only the thread count
 * set, so both return the value of one route. Both templates are instantiated here for each label
 * type.
 */
#include <cstdint>
#include <string>

#include <korvane/base/core_call.h>
#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/contrast/label_types.h>

namespace korvane {
namespace {

std::string Size(int width, int height) { return "(" + std::to_string(width) + " x " + std::to_string(height) + ")"; }

// The arguments that the criterion refuses, in the order they are checked.
void CheckArguments(GreyView grey, int width, int height, int window) {
  // The size check comes before the emptiness check, so a 0 x 12 segmentation over a 10 x 10 image
  // is refused as larger than the image, not as having no pixel.
  if (width > grey.width || height > grey.height)
    Refuse(FailureKind::Argument,
           "the segmentation " + Size(width, height) + " is larger than the image " + Size(grey.width, grey.height));
  if (width <= 0 || height <= 0)
    Refuse(FailureKind::Argument, "the segmentation " + Size(width, height) + " has no pixel");
  if (window < 1) Refuse(FailureKind::Argument, "window must be at least 1 (got " + std::to_string(window) + ")");
}

}  // namespace

template <typename Label>
double Contrast(GreyView grey, ImageView<Label> labels, int window, int threads) {
  const CoreCall call("Contrast");
  ContrastOptions options;
  // Only threads is set; regions, maps and labelMap keep their false defaults, so the report
  // carries just the value.
  options.threads = threads;
  return ContrastDetails(grey, labels, window, options).value;
}

template <typename Label>
ContrastReport ContrastDetails(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options) {
  const CoreCall call("ContrastDetails");
  // The labels' width and height set the evaluated extent. Grey is read with its own stride, so
  // only its top-left part of that size is used.
  CheckArguments(grey, labels.width, labels.height, window);
  return EvaluateContrast(grey.data, grey.stride, labels.data, labels.stride, labels.width, labels.height, window,
                          options);
}

// One explicit instantiation of both functions for every type that KORVANE_FOR_EACH_LABEL_TYPE
// lists.
#define KORVANE_CONTRAST_FOR(Label)                                      \
  template double Contrast<Label>(GreyView, ImageView<Label>, int, int); \
  template ContrastReport ContrastDetails<Label>(GreyView, ImageView<Label>, int, const ContrastOptions&);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_CONTRAST_FOR)
#undef KORVANE_CONTRAST_FOR

}  // namespace korvane
