// The connected-region labelling with its intermediate maps, for the operations that save them (the labelling
// members of ImageGris): computed here, written to files and printed by their callers.
#pragma once

#include <memory>
#include <string>

#include <korvane/criteria/regions/region_labels.h>

class ImageCouleur;
class ImageGris;

namespace korvane {

// The three maps of the labelling: the provisional label the row-by-row scan gives each pixel, the smallest
// provisional label of its region (its representative), and the final label 0..R-1 (regions in scan order).
enum class LabellingStage { Provisional, Representative, Final };

// The labelling of a segmentation, held until its maps are written.
class LabellingStages {
 public:
  explicit LabellingStages(const ImageGris& source);
  ~LabellingStages();
  LabellingStages(const LabellingStages&) = delete;
  LabellingStages& operator=(const LabellingStages&) = delete;

  // R, the number of regions.
  int Regions() const;

  // The large-label trace: for each provisional label merged into a smaller one, in increasing order, its
  // representative followed by a blank when that representative exceeds 10000.
  std::string LargeLabelTrace() const;

  // Writes the stage's label of every pixel of the source's extent into `target`: a 24-bit target a row at a time
  // when it holds the extent (pixel by pixel otherwise, so that its range check stops at the same pixel); an 8-bit
  // target pixel by pixel through SetPixel, which keeps the label's low byte.
  void Write(LabellingStage stage, ImageCouleur& target) const;
  void Write(LabellingStage stage, ImageGris& target) const;

  // The final map (the labelling is used up: call it last).
  RegionLabels TakeFinalMap();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvane
