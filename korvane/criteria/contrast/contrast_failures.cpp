#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast_failures.h>

namespace korvane {

void FailContrastEmptySegmentation() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvane: segmentation vide...\n");
}

void FailContrastTooManyRegions() {
  Fail(FailureKind::Argument, FailureStream::Err, "EvaluateContrast: plus de 2147483647 regions...\n");
}

void FailContrastLabelsChanged() {
  Fail(FailureKind::Argument, FailureStream::Err, "EvaluateContrast: etiquettes modifiees pendant l'evaluation...\n");
}

}  // namespace korvane
