// The pairing of a label map's labels with those of a reference map of the same scene (greedy, by largest
// overlap), written into an output map.
#pragma once

class ImageCouleur;
class ImageGris;

namespace korvane {

// What is done with the pixels whose second-map value is not a label of the second map's list (a second map
// smaller than the reference, read as 0 beyond its size).
class UnpairedPixels {
 public:
  virtual ~UnpairedPixels() = default;
  // Called once before anything is written when there is such a pixel; (x, y) is the first in scan order
  // (x outer, y inner). It may refuse.
  virtual void Found(int x, int y) = 0;
  // Called for each such pixel, in scan order, while the output is written; the output keeps its value there.
  virtual void Skipped(int x, int y) = 0;
};

// Pairs each label of `second` with a label of `reference` (one to one, largest overlap first, ties in list
// order, the lists in scan order x outer, y inner) and writes, at every pixel of the reference's extent, the
// reference label paired with the second map's label there. Without `unpaired`, a pixel without a label of its
// map is refused before anything is written: "PairLabels: the pixel (x, y) of the second map has no label of its
// map (a map smaller than the reference)".
void PairLabelMaps(const ImageCouleur& reference, const ImageGris& second, ImageCouleur& output,
                   UnpairedPixels* unpaired = nullptr);
void PairLabelMaps(const ImageCouleur& reference, const ImageCouleur& second, ImageCouleur& output,
                   UnpairedPixels* unpaired = nullptr);

}  // namespace korvane
