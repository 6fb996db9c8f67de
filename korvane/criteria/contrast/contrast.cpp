#include <cstdint>

#include <korvane/base/core_entry.h>
#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/contrast/label_types.h>

namespace korvane {
namespace {

void CheckInside(GreyView grey, int width, int height) {
  if (width > grey.width || height > grey.height)
    Fail(FailureKind::Argument, FailureStream::Err, "Probleme acces pixels hors limites\n");
}

template <typename Label>
ContrastReport Details(const char* call, GreyView grey, ImageView<Label> labels, int window,
                       const ContrastOptions& options) {
  return RunCoreCall(call, [&] {
    RequireReadable(call, "grey", grey);
    RequireReadable(call, "labels", labels);
    CheckInside(grey, labels.width, labels.height);
    return EvaluateContrast(grey.data, grey.stride, labels.data, labels.stride, labels.width, labels.height, window,
                            options);
  });
}

}  // namespace

template <typename Label>
double Contrast(GreyView grey, ImageView<Label> labels, int window, int threads) {
  ContrastOptions options;
  options.threads = threads;
  return Details("Contrast", grey, labels, window, options).value;
}

template <typename Label>
ContrastReport ContrastDetails(GreyView grey, ImageView<Label> labels, int window, const ContrastOptions& options) {
  return Details("ContrastDetails", grey, labels, window, options);
}

#define KORVANE_CONTRAST_FOR(Label)                                      \
  template double Contrast<Label>(GreyView, ImageView<Label>, int, int); \
  template ContrastReport ContrastDetails<Label>(GreyView, ImageView<Label>, int, const ContrastOptions&);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_CONTRAST_FOR)
#undef KORVANE_CONTRAST_FOR

}  // namespace korvane
