// The label pairing as an operation of the reference map: a pixel without a label of the second map's list is
// reported on the console, which then waits for a key, once per such pixel.
#include <iostream>

#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/criteria/regions/label_pairing.h>
#include <korvane/image/image_couleur.h>
#include <korvane/surface/refusals.h>

namespace {

// Prints "erreur" and waits for a key for each such pixel. A caller whose failures throw cannot answer: it is
// refused before anything is written, without reading standard input.
class ConsoleUnpairedPixels : public korvane::UnpairedPixels {
 public:
  void Found(int, int) override {
    if (korvane::CurrentFailureMode() == korvane::FailureMode::Throw) korvane::RefuserSecondeCarteIncomplete();
  }
  void Skipped(int, int) override {
    std::cout << "erreur" << std::endl;
    std::cin.get();
  }
};

template <typename Second>
void Apparier(const ImageCouleur& reference, const Second& second, ImageCouleur& output) {
  // Inside a core call nothing waits on the console: such a pixel is refused, named, by the pairing itself.
  ConsoleUnpairedPixels console;
  korvane::PairLabelMaps(reference, second, output, korvane::InCoreCall() ? nullptr : &console);
}

}  // namespace

void ImageCouleur::ApparierEtiquettes(const ImageGris& second, ImageCouleur& output) const {
  Apparier(*this, second, output);
}

void ImageCouleur::ApparierEtiquettes(const ImageCouleur& second, ImageCouleur& output) const {
  Apparier(*this, second, output);
}
