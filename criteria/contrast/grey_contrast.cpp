// The Korvane contrast criterion on grey-level working images: the same computation as CritereKorvane, reading
// the original directly (0 where the segmentation reaches beyond it) and writing no label map.
#include <string>

#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/korvane_core.h>
#include <korvane/image/image_gris.h>

namespace {

[[noreturn]] void Refuse(const std::string& message) {
  korvane::Fail(korvane::FailureKind::Argument, korvane::FailureStream::Err, message);
}

}  // namespace

double ImageGris::CritereKorvaneGris(const ImageGris& original, int w) const {
  // Refused under this operation's name before any work: a segmentation without pixels has no mean score, and
  // with a window below 1 the padded working images would be smaller than the segmentation. No label map is
  // written, so no file size limits the window.
  if (GetLargeur() <= 0 || GetHauteur() <= 0) Refuse("CritereKorvaneGris: segmentation vide...\n");
  if (w <= 0) {
    const std::string message =
        "CritereKorvaneGris: taille de fenetre incorrecte (" + std::to_string(w) + "), 1 au moins...\n";
    Refuse(message);
  }
  return korvane::KorvaneCriterion(*this, korvane::GreyLevelsUnder(original, GetLargeur(), GetHauteur()), w, nullptr);
}
