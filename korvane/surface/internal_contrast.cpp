// The internal contrast of a region as an operation of the label image: a region without pixels is reported on
// the console and counts 0.
#include <iostream>
#include <optional>

#include <korvane/criteria/shared/internal_contrast.h>
#include <korvane/image/image_gris.h>
#include <korvane/surface/console.h>

double ImageGris::ContrasteInterneLabel(const ImageGris& original, int label, int w) const {
  const std::optional<double> contrast = korvane::InternalContrast(*this, original, label, w);
  if (!contrast) korvane::ReportOut() << korvane::kMsgNoPixelsOfLabel << std::endl;
  return contrast.value_or(0.0);
}
