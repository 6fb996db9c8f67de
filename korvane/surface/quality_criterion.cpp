// The region-count quality criterion as an operation of the original image: the segmentation labelled with its
// files and trace (EtiqueterRegions), the value computed by the core, the region count printed.
#include <iostream>

#include <korvane/criteria/regions/quality_evaluation.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/criteria/regions/region_quality.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>
#include <korvane/surface/console.h>

double ImageGris::CritereQualiteRegions(const ImageGris& segmentation) const {
  const int width = segmentation.GetLargeur();
  const int height = segmentation.GetHauteur();
  korvane::RefuseEmptySegmentation(width, height);

  // EtiqueterRegions with its files and trace; the final labels it leaves in the target come back in memory.
  ImageCouleur labelImage(width, height);
  const korvane::RegionLabels map = korvane::EtiqueterRegionsEtCarte(segmentation, labelImage);
  const korvane::RegionQualityReport report = korvane::EvaluateRegionQuality(*this, map.labels, width, height);
  korvane::UseConsoleDigits();
  std::cout << "Nombre de classes : " << static_cast<double>(report.regions) << std::endl;
  return report.value;
}
