// A program that uses the installed library as another project would: headers as <korvane/...>, beside a folder
// image/ of its own, and the failure channel in throwing mode. Prints what it found; exits 0 when all is as
// expected.
#include <cstdio>
#include <string>

#include "image/image_gris.h"  // the consumer's own header of the same name
#include <korvane/base/failure.h>
#include <korvane/image/image_gris.h>

int main() {
  ImageGris image(5, 3);
  for (int x = 0; x < 5; ++x) image.SetPixel(x, 1, x < 2 ? 40 : 90);
  const int levels = image.RenumeroterParFrequence();  // 0: 10 pixels, 90: 3, 40: 2
  const bool ranked =
      levels == 3 && image.GetPixel(0, 0) == 0 && image.GetPixel(4, 1) == 1 && image.GetPixel(0, 1) == 2;
  std::string refusal;
  {
    const korvane::ScopedFailureMode scope(korvane::FailureMode::Throw);
    try {
      ImageGris missing("no such file.bmp");
    } catch (const korvane::Failure& failure) {
      refusal = failure.what();
    }
  }
  std::printf("levels %d, %s; refused with \"%s\"; %s\n", levels, ranked ? "ranked" : "NOT ranked", refusal.c_str(),
              consumer::kOwnHeader);
  return ranked && refusal == "ReadBmp: Erreur d'ouverture de fichier..." ? 0 : 1;
}
