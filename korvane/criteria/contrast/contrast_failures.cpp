/*
 * Each refusal hands Fail the Argument kind, the standard-error stream, a French message with its
 * trailing newline and an English wording of the same cause.
 */
#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast_failures.h>

namespace korvane {

void FailContrastEmptySegmentation() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvane: segmentation vide...\n",
       English("the segmentation has no pixel"));
}

void FailContrastTooManyRegions() {
  // 2147483647 is the largest 32-bit signed value, the range of the renumbered labels.
  Fail(FailureKind::Argument, FailureStream::Err, "EvaluateContrast: plus de 2147483647 regions...\n",
       English("the segmentation has more than 2147483647 regions"));
}

void FailContrastLabelsChanged() {
  Fail(FailureKind::Argument, FailureStream::Err, "EvaluateContrast: etiquettes modifiees pendant l'evaluation...\n",
       English("the labels changed during the evaluation (another thread wrote into them)"));
}

}  // namespace korvane
