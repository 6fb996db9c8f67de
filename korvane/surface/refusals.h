// The refusals of the original surface's operations that carry their own names. Each prints its message on standard
// error and ends the process with status 1 through the failure channel (base/failure.h: a caller may have it thrown
// instead).
#pragma once

namespace korvane {

// "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n": the grey map holds a value that is not a grey
// level.
[[noreturn]] void FailContrastGreyLevel();

// "CritereKorvaneGris: segmentation vide...\n": the grey-image criterion's empty segmentation.
[[noreturn]] void FailContrastGreyEmptySegmentation();

// "CritereKorvaneGris: taille de fenetre incorrecte (w), 1 au moins...\n": a window below 1.
[[noreturn]] void FailContrastGreyWindow(int w);

// `message` (which carries its own line end): the labelling's refusals.
[[noreturn]] void RefuserEtiquetage(const char* message);

// "erreur\n" on standard output, described "ApparierEtiquettes: la seconde carte ne couvre pas la carte de
// reference": the label pairing met a pixel without a label of the second map's list (a smaller second map) and
// the caller's failures throw.
[[noreturn]] void RefuserSecondeCarteIncomplete();

}  // namespace korvane
