/*
 * Defines the named refusals, each a single call into the failure channel with a fixed message.
 */
#include <string>

#include <korvane/base/failure.h>
#include <korvane/surface/refusals.h>

namespace korvane {

void FailContrastGreyLevel() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n");
}

void FailContrastGreyEmptySegmentation() {
  Fail(FailureKind::Argument, FailureStream::Err, "CritereKorvaneGris: segmentation vide...\n");
}

// The window is put into the text, so w 0 reads "taille de fenetre incorrecte (0), 1 au moins...".
void FailContrastGreyWindow(int w) {
  Fail(FailureKind::Argument, FailureStream::Err,
       "CritereKorvaneGris: taille de fenetre incorrecte (" + std::to_string(w) + "), 1 au moins...\n");
}

void RefuserEtiquetage(const char* message) { Fail(FailureKind::Argument, FailureStream::Err, message); }

void RefuserSecondeCarteIncomplete() {
  // Unlike the others, this one prints its "erreur" on standard output and carries a separate
  // description for a failure that is thrown.
  FailDescribed(FailureKind::Argument, FailureStream::Out, "erreur\n",
                "ApparierEtiquettes: la seconde carte ne couvre pas la carte de reference");
}

}  // namespace korvane
