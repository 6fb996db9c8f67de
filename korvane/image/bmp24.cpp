// 24-bit BMP files of ImageCouleur: the validating reader (constructor from a path), the plain reader
// (ReadBmp) and the writer.
#include <algorithm>
#include <ostream>
#include <vector>

#include <korvane/image/alloc_plan_internal.h>
#include <korvane/image/bmp_file.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_errors.h>

namespace {

constexpr uint32_t kDebutPixels24 = 54;
constexpr unsigned char kOctetBourrage = '0';  // padding bytes of the rows written

}  // namespace

void ImageCouleur::Lire24(const char* path, bool validating) {
  using namespace korvane;
  LecteurFichier file(path);
  EnteteFichier e = LireEnteteFichier(file);
  if (e.champs.biBitCount != 24) ErreurImage(kMsgNon24Bits);
  e.entreesPalette = 0;  // a palette in a 24-bit file is skipped, not read
  const int64_t fileRow = LongueurLigne24(e.largeur);
  VerifierDisposition(e, fileRow, file.Longueur());

  const int width = static_cast<int>(e.largeur);
  const int height = static_cast<int>(e.hauteur);
  // The validating reader keeps rows of width + (width mod 4) bytes, the plain one of exactly width bytes.
  const int planeRow = validating ? width + width % 4 : width;
  PlanOctets red(AllocPlan64(planeRow, height, true));
  PlanOctets green(AllocPlan64(planeRow, height, true));
  PlanOctets blue(AllocPlan64(planeRow, height, true));

  // Plane row 0 is the bottom row of the picture: file order for a bottom-up file, reversed for a top-down one.
  std::vector<unsigned char> buffer(static_cast<size_t>(fileRow));
  if (!file.Aller(e.champs.bfOffBits)) ErreurImage(kMsgTronque);
  for (int i = 0; i < height; ++i) {
    if (!file.LireSuite(buffer.data(), fileRow)) ErreurImage(kMsgTronque);
    const int r = e.hautEnBas ? height - 1 - i : i;
    for (int x = 0; x < width; ++x) {
      blue.get()[r][x] = buffer[3 * static_cast<size_t>(x)];
      green.get()[r][x] = buffer[3 * static_cast<size_t>(x) + 1];
      red.get()[r][x] = buffer[3 * static_cast<size_t>(x) + 2];
    }
  }

  // Nothing of this image changes before the whole file has been read.
  static_cast<EnteteBmp&>(*this) = e.champs;
  biHeight = height;
  if (validating) {
    biSizeImage = static_cast<uint32_t>(fileRow * height);
    bfSize = bfOffBits + biSizeImage;
  }
  red_ = std::move(red);
  green_ = std::move(green);
  blue_ = std::move(blue);
  planeRowLength_ = planeRow;
  planeRows_ = height;
}

void ImageCouleur::WriteBmp(const char* path) const { StageBmp(path).Commit(); }

korvane::BmpOutput ImageCouleur::StageBmp(const char* path) const {
  using namespace korvane;
  BmpOutput output(path, kMsgEcriture24);
  std::ostream& out = output.Stream();

  // The layout fields describe the bytes written; the others go out as they stand.
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  const int64_t fileRow = LongueurLigne24(w);
  EcrireEnteteBmp(out, EnteteEcrite(*this, w, h, 24, kDebutPixels24, fileRow, 0));

  std::vector<unsigned char> buffer(static_cast<size_t>(fileRow), kOctetBourrage);
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      buffer[3 * static_cast<size_t>(x)] = blue_.get()[r][x];
      buffer[3 * static_cast<size_t>(x) + 1] = green_.get()[r][x];
      buffer[3 * static_cast<size_t>(x) + 2] = red_.get()[r][x];
    }
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(fileRow));
  }
  output.Close();
  return output;
}
