// 8-bit BMP files of ImageGris: the reading constructor, ReadBmp, WriteBmp and ReadBmpBitCount.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include <korvane/image/alloc_plan_internal.h>
#include <korvane/image/bmp_file.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>

namespace {

constexpr uint32_t kDebutPixels8 = 14 + 40 + 256 * 4;  // 1078: header, then a full palette

// Bytes of pixel rows read at a time: large reads go from the system straight into the plane.
constexpr int64_t kReadChunkBytes = int64_t{1} << 20;

// Reads the `height` rows of `rowLength` bytes that follow in the file into the plane `rows` (one block, row y at
// rows[0] + y * rowLength), a chunk of rows per read. A bottom-up file holds the plane's rows in reverse order:
// each chunk lands on the rows it belongs to and is then put in order in place.
void ReadRows(korvane::LecteurFichier& file, unsigned char** rows, int64_t rowLength, int height, bool topDown) {
  if (rowLength <= 0) return;
  const int chunkRows = static_cast<int>(std::clamp<int64_t>(kReadChunkBytes / rowLength, 1, height > 0 ? height : 1));
  const size_t length = static_cast<size_t>(rowLength);
  std::vector<unsigned char> spare(topDown ? 0 : length);
  for (int i = 0; i < height; i += chunkRows) {
    const int count = std::min(chunkRows, height - i);
    unsigned char* first = rows[topDown ? i : height - i - count];
    if (!file.LireSuite(first, rowLength * count)) korvane::ErreurImage(korvane::kMsgTronque);
    if (topDown) continue;
    for (int a = 0, b = count - 1; a < b; ++a, --b) {
      unsigned char* upper = first + static_cast<size_t>(a) * length;
      unsigned char* lower = first + static_cast<size_t>(b) * length;
      std::memcpy(spare.data(), upper, length);
      std::memcpy(upper, lower, length);
      std::memcpy(lower, spare.data(), length);
    }
  }
}

}  // namespace

ImageGris::ImageGris(const char* path) { ReadBmp(path); }

void ImageGris::ReadBmp(const char* path) {
  using namespace korvane;
  LecteurFichier file(path);
  const EnteteFichier e = LireEnteteFichier(file);
  if (e.champs.biBitCount != 8) ErreurImage(kMsgNon8Bits);
  const int64_t rowLength = LongueurLigne8(e.largeur);
  VerifierDisposition(e, rowLength, file.Longueur());

  // Palette entries absent from the file keep the grey ramp of a blank image.
  unsigned char pal[256][4];
  for (int i = 0; i < 256; ++i) {
    pal[i][0] = pal[i][1] = pal[i][2] = static_cast<unsigned char>(i);
    pal[i][3] = 0;
  }
  const int entry = e.tailleEntreePalette;
  std::vector<unsigned char> raw(static_cast<size_t>(e.entreesPalette * entry));
  if (!file.Lire(e.debutPalette, raw.data(), static_cast<int64_t>(raw.size()))) ErreurImage(kMsgTronque);
  for (int64_t i = 0; i < e.entreesPalette; ++i) {
    std::memcpy(pal[i], raw.data() + i * entry, static_cast<size_t>(entry));
    if (entry == 3) pal[i][3] = 0;
  }

  // Rows in file order: bottom row first, or top row first for a top-down file.
  const int height = static_cast<int>(e.hauteur);
  PlanOctets rows(AllocPlan64(rowLength, height, false));
  if (!file.Aller(e.champs.bfOffBits)) ErreurImage(kMsgTronque);
  ReadRows(file, rows.get(), rowLength, height, e.hautEnBas);

  // Nothing of this image changes before the whole file has been read.
  static_cast<EnteteBmp&>(*this) = e.champs;
  biHeight = height;
  std::memcpy(palette, pal, sizeof palette);
  largeurPlan_ = static_cast<int>(e.largeur);
  rowLength_ = static_cast<int>(rowLength);
  hauteurPlan_ = height;
  rows_ = std::move(rows);
}

int ImageGris::WriteBmp(const char* path) const {
  StageBmp(path).Commit();
  return 1;
}

korvane::BmpOutput ImageGris::StageBmp(const char* path) const {
  using namespace korvane;
  BmpOutput output(path, kMsgEcriture8);
  std::ostream& out = output.Stream();

  // The layout fields describe the bytes written; the others go out as they stand.
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  const int64_t rowLength = LongueurLigne8(w);
  const uint32_t clrUsed = biClrUsed == 256 ? 256 : 0;  // both say "256 entries"
  EcrireEnteteBmp(out, EnteteEcrite(*this, w, h, 8, kDebutPixels8, rowLength, clrUsed));

  out.write(reinterpret_cast<const char*>(palette), sizeof palette);
  for (int i = 0; i < h; ++i) {
    out.write(reinterpret_cast<const char*>(Ligne(h - 1 - i)), static_cast<std::streamsize>(rowLength));
  }
  output.Close();
  return output;
}

int ImageGris::ReadBmpBitCount(const char* path) {
  korvane::LecteurFichier file(path);
  return korvane::LireProfondeur(file);
}
