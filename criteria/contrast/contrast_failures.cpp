/*
 * Each refusal calls Fail with FailureKind::Argument on the error stream, carrying a fixed message
 * named after the operation that refuses. The window refusal also embeds the rejected size.
 */
#include <string>

#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast_failures.h>

namespace korvane {

void FailContrastEmptySegmentation() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvane: segmentation vide...\n");
}

void FailContrastGreyLevel() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n");
}

void FailContrastGreyEmptySegmentation() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvaneGris: segmentation vide...\n");
}

// The window is written in decimal, so w = 0 gives "(0)" and w = -3 gives "(-3)".
void FailContrastGreyWindow(int w) {
  Fail(FailureKind::Argument, FailureStream::Err,
       "CritereKorvaneGris: taille de fenetre incorrecte (" + std::to_string(w) + "), 1 au moins...\n");
}

void FailContrastTooManyRegions() {
  Fail(FailureKind::Argument, FailureStream::Err, "EvaluateContrast: plus de 2147483647 regions...\n");
}

void FailContrastLabelsChanged() {
  Fail(FailureKind::Argument, FailureStream::Err, "EvaluateContrast: etiquettes modifiees pendant l'evaluation...\n");
}

}  // namespace korvane
