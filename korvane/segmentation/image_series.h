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
