// Segmentation of a series of registered 8-bit grey-level images of one scene into one class map: optional
// multi-thresholding of each image, a principal component analysis that decides how many images carry
// information, per-pixel window features of those images, a second analysis that compresses the features, and
// the adaptive divisive clustering of the compressed vectors.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImageGris;

// Feature switches and pre-filtering of Segmenter_Serie. A feature switch counts only when it equals 1.
struct OptionsSerie {
  int reserve;              // not read
  int moyenne;              // window mean (1 value)
  int ecartType;            // window standard deviation (1 value)
  int plages;               // the five run-length attributes, columns from the bottom up (5 values)
  int cooccurrence;         // the fourteen attributes of the neighbourhood co-occurrence matrix (14 values)
  int profilRadial;         // the radial autocorrelation profile (w values)
  int niveauGris;           // signed grey level of the centre pixel (1 value)
  int multiSeuillage;       // not 0: every image is first simplified by MultiSeuillage
  int rayonMultiSeuillage;  // the grouping radius given to MultiSeuillage (0: automatic)
};

// Largest number of images of a series: the table of images holds 75 slots, one of them for the result.
constexpr int kImagesSerieMax = 74;

namespace korvane {

// The features of a series segmentation and its pre-filtering, for programs (korvane::SegmentImageSeries): each
// feature on or off, where the original interface takes OptionsSerie's switches.
struct SeriesOptions {
  bool mean = false;             // window mean (1 value)
  bool deviation = false;        // window standard deviation (1 value)
  bool runLengths = false;       // the five run-length attributes (5 values)
  bool cooccurrence = false;     // the fourteen attributes of the neighbourhood co-occurrence matrix (14 values)
  bool radialProfile = false;    // the radial autocorrelation profile (w values)
  bool greyLevel = false;        // signed grey level of the centre pixel (1 value)
  bool multiThreshold = false;   // every image first simplified by multi-thresholding
  int multiThresholdRadius = 0;  // its grouping radius (0: automatic)
};

// Grey level of class l in the class map of K classes: (l - 1) x s, the last class (K - 1) x (s - 1),
// s = 256 / (K - 1).
int SeriesClassLevel(int l, int K);

}  // namespace korvane
