// The contrast criterion as operations of the segmented image: the value computed by the core, the padded label map
// written to "toto.bmp" (staged, put in place once the value is known) and the console left at 20 digits.
#include <vector>

#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>
#include <korvane/surface/console.h>
#include <korvane/surface/refusals.h>

namespace {

constexpr const char* kLabelMapFile = "toto.bmp";

// Ends the process unless a width x height segmentation lies inside an image of size w x h.
void RequireInside(int width, int height, int w, int h) {
  if (width > w || height > h) korvane::ErreurImage(korvane::kMsgHorsLimites);
}

// The criterion's value once computed, with std::cout left at 20 significant digits for the caller's report.
double Reported(double value) {
  korvane::UseConsoleDigits();
  return value;
}

}  // namespace

// Returns the Korvane criterion of this segmentation over the top-left W x H part of `original` with window size w,
// writes the padded label map to "toto.bmp" and leaves std::cout at 20 significant digits. A segmentation wider or
// taller than `original` ends the process with "Probleme acces pixels hors limites" before anything is written;
// the other refusals are those of korvane::KorvaneCriterion.
double ImageGris::CritereKorvane(const ImageGris& original, int w) const {
  const int width = GetLargeur();
  const int height = GetHauteur();
  RequireInside(width, height, original.GetLargeur(), original.GetHauteur());
  if (original.LargeurUtile() >= width && original.HauteurUtile() >= height && height > 0) {
    // The grey levels are read in place from the original's rows.
    const korvane::GreyRows rows{original.Ligne(0), static_cast<size_t>(original.LongueurLigne())};
    return Reported(korvane::KorvaneCriterion(*this, rows, w, kLabelMapFile));
  }
  return Reported(
      korvane::KorvaneCriterion(*this, korvane::GreyLevelsUnder(original, width, height), w, kLabelMapFile));
}

// Returns the Korvane criterion of this segmentation over the grey levels held in `greyMap` (read at the pixels of
// this segmentation's extent), writes "toto.bmp" and leaves std::cout at 20 significant digits. A grey map smaller
// than the segmentation ends the process with "Probleme acces pixels hors limites", a value outside 0..255 with
// "CritereKorvaneEtiquettes: niveau de gris hors de 0..255..."; the other refusals are those of
// korvane::KorvaneCriterion.
double ImageGris::CritereKorvaneEtiquettes(const ImageCouleur& greyMap, int w) const {
  const int width = GetLargeur();
  const int height = GetHauteur();
  std::vector<unsigned char> grey;
  if (width > 0 && height > 0) {
    RequireInside(width, height, greyMap.GetLargeur(), greyMap.GetHauteur());
    grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        const int level = greyMap.GetPixel(x, y);
        if (level > 255) korvane::FailContrastGreyLevel();
        grey[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(level);
      }
    }
  }
  return Reported(korvane::KorvaneCriterion(*this, grey, w, kLabelMapFile));
}
