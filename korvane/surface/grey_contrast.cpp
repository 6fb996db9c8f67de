// The Korvane contrast criterion on grey-level working images: the same computation as CritereKorvane, reading
// the original directly (0 where the segmentation reaches beyond it) and writing no label map; std::cout is left at
// 20 significant digits.
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/image/image_gris.h>
#include <korvane/surface/console.h>
#include <korvane/surface/refusals.h>

double ImageGris::CritereKorvaneGris(const ImageGris& original, int w) const {
  // Refused under this operation's name before any work: a segmentation without pixels has no mean score, and
  // with a window below 1 the padded working images would be smaller than the segmentation. No label map is
  // written, so no file size limits the window.
  if (GetLargeur() <= 0 || GetHauteur() <= 0) korvane::FailContrastGreyEmptySegmentation();
  if (w <= 0) korvane::FailContrastGreyWindow(w);
  const double value =
      korvane::KorvaneCriterion(*this, korvane::GreyLevelsUnder(original, GetLargeur(), GetHauteur()), w, nullptr);
  korvane::UseConsoleDigits();  // left at 20 significant digits, as after the tool's criterion
  return value;
}
