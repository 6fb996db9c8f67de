#include "criteria/contrast/contrast_failures.h"

#include "image/image_errors.h"

namespace korvane {

void FailContrastEmptySegmentation() { ErreurImage("CritereKorvane: segmentation vide..."); }

void FailContrastGreyLevel() { ErreurImage("CritereKorvaneEtiquettes: niveau de gris hors de 0..255..."); }

void FailContrastTooManyRegions() { ErreurImage("EvaluateContrast: plus de 2147483647 regions..."); }

}  // namespace korvane
