/*
 * Defines the three contrast refusals; each hands its fixed text to Fail as an argument failure on
 * standard error, and the window's text includes the refused value through std::to_string.
 */
#include <string>

#include <korvane/base/failure.h>
#include <korvane/surface/contrast_refusals.h>

namespace korvane {

void FailContrastGreyLevel() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n");
}

void FailContrastGreyEmptySegmentation() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvaneGris: segmentation vide...\n");
}

// With w = 0 the message reads "(0), 1 au moins".
void FailContrastGreyWindow(int w) {
  Fail(FailureKind::Argument, FailureStream::Err,
       "CritereKorvaneGris: taille de fenetre incorrecte (" + std::to_string(w) + "), 1 au moins...\n");
}

}  // namespace korvane
