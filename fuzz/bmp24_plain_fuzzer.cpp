// Fuzz target: the plain 24-bit reader (ImageCouleur::ReadBmp, no check of the signature or the depth) on
// arbitrary bytes, read into an existing image. An accepted image must be fully usable, as for the validating
// reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include <korvane/image/image_couleur.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane_fuzz::Setup();
  const std::string path = korvane_fuzz::WriteInput("input24p.bmp", data, size);
  korvane_fuzz::RunGuarded([&] {
    ImageCouleur image(2, 3);
    image.ReadBmp(path.c_str());
    korvane_fuzz::CheckColourRoundTrip(image);
  });
  return 0;
}
