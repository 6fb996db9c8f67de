// The refusals proper to the contrast criterion. Each prints its message on standard error and ends the process
// with status 1 through the failure channel (base/failure.h: a caller may have them thrown instead). Out-of-range
// pixels and memory go through image/image_errors.h.
#pragma once

namespace korvane {

// "CritereKorvane: segmentation vide...\n": a segmentation without any pixel has no mean score.
[[noreturn]] void FailContrastEmptySegmentation();

// "EvaluateContrast: plus de 2147483647 regions...\n": the renumbered labels are 32-bit.
[[noreturn]] void FailContrastTooManyRegions();

// "EvaluateContrast: etiquettes modifiees pendant l'evaluation...\n": a label read for the renumbering was not
// among those counted before (another thread wrote into the caller's labels meanwhile).
[[noreturn]] void FailContrastLabelsChanged();

}  // namespace korvane
