// The refusals of the contrast criterion's member functions that carry their own names. Each prints its message on
// standard error and ends the process with status 1 through the failure channel (base/failure.h).
#pragma once

namespace korvane {

// "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n": the grey map holds a value that is not a grey
// level.
[[noreturn]] void FailContrastGreyLevel();

// "CritereKorvaneGris: segmentation vide...\n": the grey-image criterion's empty segmentation.
[[noreturn]] void FailContrastGreyEmptySegmentation();

// "CritereKorvaneGris: taille de fenetre incorrecte (w), 1 au moins...\n": a window below 1.
[[noreturn]] void FailContrastGreyWindow(int w);

}  // namespace korvane
