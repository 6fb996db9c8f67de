#include "criteria/contrast/contrast_failures.h"

#include "image/image_errors.h"

namespace korvane {

void FailContrastEmptySegmentation() { ErreurImage("CritereKorvane: segmentation vide..."); }

void FailContrastGreyLevel() { ErreurImage("CritereKorvaneEtiquettes: niveau de gris hors de 0..255..."); }

}  // namespace korvane
