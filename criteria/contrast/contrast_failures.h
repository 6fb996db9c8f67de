// The refusals proper to the contrast criterion. Each prints its message on standard error and ends the process
// with status 1 through the failure channel (base/failure.h: a caller may have them thrown instead). Out-of-range
// pixels and memory go through image/image_errors.h.
#pragma once

namespace korvane {

// "CritereKorvane: segmentation vide...\n": a segmentation without any pixel has no mean score.
[[noreturn]] void FailContrastEmptySegmentation();

// "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n": the grey map holds a value that is not a grey
// level.
[[noreturn]] void FailContrastGreyLevel();

// "CritereKorvaneGris: segmentation vide...\n": the grey-image criterion's empty segmentation.
[[noreturn]] void FailContrastGreyEmptySegmentation();

// "CritereKorvaneGris: taille de fenetre incorrecte (w), 1 au moins...\n": a window below 1.
[[noreturn]] void FailContrastGreyWindow(int w);

// "EvaluateContrast: plus de 2147483647 regions...\n": the renumbered labels are 32-bit.
[[noreturn]] void FailContrastTooManyRegions();

// "EvaluateContrast: etiquettes modifiees pendant l'evaluation...\n": a label read for the renumbering was not
// among those counted before (another thread wrote into the caller's labels meanwhile).
[[noreturn]] void FailContrastLabelsChanged();

}  // namespace korvane
