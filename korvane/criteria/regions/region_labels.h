// Internal: connected-region labels held in memory, for the criteria that read them back and for timing.
#pragma once

#include <vector>

class ImageCouleur;
class ImageGris;

namespace korvane {

// The final map of EtiqueterRegions: label 0..regions-1 of pixel (x, y) at y * width + x.
struct RegionLabels {
  int width = 0;
  int height = 0;
  int regions = 0;
  std::vector<int> labels;
};

// The regions of EtiqueterRegions, labelled in memory only: no file is written and no trace printed.
RegionLabels LabelRegions(const ImageGris& source);

// EtiqueterRegions (its target, files and trace), returning the final labels it leaves in the target. Defined with
// the original surface (surface/).
RegionLabels EtiqueterRegionsEtCarte(const ImageGris& source, ImageCouleur& target);

}  // namespace korvane
