// Internal: connected-region labels held in memory, for the criteria that read them back and for timing.
#pragma once

#include <string>
#include <vector>

#include <korvane/criteria/regions/labelling.h>

class ImageCouleur;
class ImageGris;

namespace korvane {

// Resolves the first `count` pairs: entry k of `table` (k = 0 .. tableSize-1) receives the smallest label
// connected to k through the pairs (k itself when k takes part in no pair). Returns the number of labels merged
// into a smaller one. `trace` receives, for every merged label in increasing order whose representative exceeds
// 10000, the representative and one blank.
// Pairs with a negative label are ignored; labels at or above `tableSize` are resolved and counted but have no
// table entry to receive them (nothing is written outside the table).
int ResolveEquivalencePairs(const EquivalencePair* pairs, int count, int* table, int tableSize, std::string& trace);

// The final label map of ImageGris::EtiqueterRegions (regions 0..R-1 in scan order), row-major (pixel (x, y) at
// y * width + x), computed without writing any file or printing anything; regionCount receives R.
std::vector<int> ConnectedRegionLabels(const ImageGris& source, int& regionCount);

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
