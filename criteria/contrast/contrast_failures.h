// The ways the contrast criterion refuses its input. Each prints its message on standard error and ends the
// process with status 1 through korvane::EndProcess.
#pragma once

#include <cstdint>

namespace korvane {

// "Probleme acces pixels hors limites\n": a segmentation that reaches outside its grey levels, or a window size of
// 0 or less (its padded images would be smaller than the segmentation).
[[noreturn]] void FailContrastPixelRange();

// "Pas assez de memoire pour (%d x %d)\n" with a row length and a row count, printed in full even past the int
// range: the padded images of a window that large cannot be held.
[[noreturn]] void FailContrastMemory(int64_t rowLength, int64_t rows);

// "CritereKorvane: segmentation vide...\n": a segmentation without any pixel has no mean score.
[[noreturn]] void FailContrastEmptySegmentation();

// "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n": the grey map holds a value that is not a grey
// level.
[[noreturn]] void FailContrastGreyLevel();

}  // namespace korvane
