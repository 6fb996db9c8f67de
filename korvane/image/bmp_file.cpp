/*
 * Decodes and encodes the little-endian BMP headers and gives the readers a file object whose
 * reads are checked against the file's length. LecteurFichier measures the file when it opens it.
 * LireEnteteFichier fills an EnteteFichier from the 14-byte file header and either info-header
 * form. VerifierDisposition then checks that layout against the file length before any reader
 * allocates. EnteteEcrite and EcrireEnteteBmp produce the 54 bytes in the field order the reader
 * parses.
 */
#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include <korvane/base/checked_size.h>
#include <korvane/image/bmp_file.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_errors.h>

namespace korvane {
namespace {

constexpr int64_t kTailleEnteteFichier = 14;
constexpr int64_t kTailleInfoWindows = 40;
constexpr int64_t kTailleInfoOs2 = 12;

// p[0] is the low byte; the bytes are promoted to int before the shift, so no bits are lost.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The four bytes are read unsigned, then reinterpreted as signed, so stored bytes FF FF FF FF give
// -1 (a top-down height).
int32_t I32(const unsigned char* p) { return static_cast<int32_t>(U32(p)); }

void PutU16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Fields of an OS/2 1.x header (12 bytes): 16-bit unsigned width and height, planes, depth; rows bottom-up,
// palette entries of 3 bytes, no entry count (the entries fill the space up to bfOffBits, at most 256).
void LireInfoOs2(const unsigned char* info, EnteteFichier& e) {
  EnteteBmp& h = e.champs;
  h.biWidth = U16(info + 4);
  h.biHeight = U16(info + 6);
  h.biPlanes = U16(info + 8);
  h.biBitCount = U16(info + 10);
  h.biCompression = 0;
  h.biSizeImage = 0;
  h.biXPelsPerMeter = 0;
  h.biYPelsPerMeter = 0;
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  e.tailleEntreePalette = 3;
  // The palette space is what lies between the end of the 12-byte header (debutPalette 26) and the
  // pixels. For example, bfOffBits 56 leaves 30 bytes, which is 10 entries of 3 bytes; a bfOffBits
  // at or before 26 gives no entries.
  const int64_t place = static_cast<int64_t>(h.bfOffBits) - e.debutPalette;
  e.entreesPalette = place > 0 ? std::min<int64_t>(256, place / 3) : 0;
}

// Fields of a Windows info header (40 bytes, or a longer one whose first 40 bytes have the same layout).
// biClrUsed 0 means a full palette; entries past 256 cannot be indexed by an 8-bit pixel and are not read.
void LireInfoWindows(const unsigned char* info, EnteteFichier& e) {
  EnteteBmp& h = e.champs;
  h.biWidth = I32(info + 4);
  h.biHeight = I32(info + 8);
  h.biPlanes = U16(info + 12);
  h.biBitCount = U16(info + 14);
  h.biCompression = U32(info + 16);
  h.biSizeImage = U32(info + 20);
  h.biXPelsPerMeter = I32(info + 24);
  h.biYPelsPerMeter = I32(info + 28);
  h.biClrUsed = U32(info + 32);
  h.biClrImportant = U32(info + 36);
  e.tailleEntreePalette = 4;
  e.entreesPalette = (h.biClrUsed == 0 || h.biClrUsed > 256) ? 256 : h.biClrUsed;
}

}  // namespace

int64_t LongueurLigne8(int64_t width) { return width > 0 ? (width + 3) / 4 * 4 : width; }

// 3w + (w mod 4) is congruent to 4w modulo 4, hence a multiple of 4: width 5 gives 15 + 1 = 16,
// and width 2 gives 6 + 2 = 8.
int64_t LongueurLigne24(int64_t width) { return 3 * width + width % 4; }

LecteurFichier::LecteurFichier(const char* path) {
  std::error_code ec;
  // A directory is refused up front. The error code keeps is_directory from throwing on a missing
  // path, which the open below then reports.
  if (path == nullptr || std::filesystem::is_directory(path, ec)) ErreurImage(kMsgOuverture);
  in_.open(path, std::ios::binary);
  if (!in_.is_open()) ErreurImage(kMsgOuverture);
  // The length comes from seeking to the end, and the stream is put back at offset 0 for the first
  // read.
  in_.seekg(0, std::ios::end);
  const std::streamoff end = in_.tellg();
  if (!in_ || end < 0) ErreurImage(kMsgOuverture);
  length_ = static_cast<int64_t>(end);
  in_.seekg(0, std::ios::beg);
}

bool LecteurFichier::Aller(int64_t offset) {
  if (offset < 0 || offset > length_) return false;
  // A previous short read leaves eof or fail set, which would make seekg fail. Clearing first lets
  // any in-range offset be reached, the end of the file included.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  return static_cast<bool>(in_);
}

bool LecteurFichier::Lire(int64_t offset, void* dest, int64_t count) { return Aller(offset) && LireSuite(dest, count); }

bool LecteurFichier::LireSuite(void* dest, int64_t count) {
  // A count of zero succeeds only on a healthy stream; a negative count always fails.
  if (count <= 0) return count == 0 && static_cast<bool>(in_);
  in_.read(static_cast<char*>(dest), static_cast<std::streamsize>(count));
  return static_cast<bool>(in_) && in_.gcount() == count;
}

EnteteFichier LireEnteteFichier(LecteurFichier& file) {
  // These are 18 bytes: the 14-byte file header plus biSize, the first field of every info header,
  // which selects the form to parse.
  unsigned char fh[kTailleEnteteFichier + 4] = {};
  // The signature is checked on its two bytes alone, so a short non-BMP file reports the signature
  // rather than truncation.
  if (!file.Lire(0, fh, 2) || U16(fh) != 19778) ErreurImage(kMsgNonBmp);
  if (!file.LireSuite(fh + 2, sizeof fh - 2)) ErreurImage(kMsgTronque);

  EnteteFichier e;
  EnteteBmp& h = e.champs;
  h.bfType = U16(fh);
  h.bfSize = U32(fh + 2);
  h.bfReserved1 = U16(fh + 6);
  h.bfReserved2 = U16(fh + 8);
  h.bfOffBits = U32(fh + 10);
  h.biSize = U32(fh + 14);
  e.debutPalette = kTailleEnteteFichier + static_cast<int64_t>(h.biSize);

  unsigned char info[kTailleInfoWindows] = {};
  if (h.biSize == kTailleInfoOs2) {
    if (!file.Lire(kTailleEnteteFichier, info, kTailleInfoOs2)) ErreurImage(kMsgTronque);
    LireInfoOs2(info, e);
  } else if (h.biSize >= kTailleInfoWindows) {
    if (!file.Lire(kTailleEnteteFichier, info, kTailleInfoWindows)) ErreurImage(kMsgTronque);
    LireInfoWindows(info, e);
  } else {
    ErreurImage(kMsgEntete);
  }
  e.largeur = h.biWidth;
  e.hautEnBas = h.biHeight < 0;
  // The value is widened before negation, so biHeight = INT_MIN gives a positive 64-bit height
  // here; VerifierDisposition refuses it.
  e.hauteur = e.hautEnBas ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  return e;
}

uint16_t LireProfondeur(LecteurFichier& file) {
  unsigned char fh[kTailleEnteteFichier + 4] = {};
  if (!file.Lire(0, fh, 2) || U16(fh) != 19778) ErreurImage(kMsgNonBmp);
  if (!file.LireSuite(fh + 2, sizeof fh - 2)) ErreurImage(kMsgTronque);
  // biBitCount lies 10 bytes into an OS/2 info header, 14 bytes into the others.
  const int64_t position = kTailleEnteteFichier + (U32(fh + 14) == kTailleInfoOs2 ? 10 : 14);
  unsigned char depth[2] = {};
  if (!file.Lire(position, depth, 2)) ErreurImage(kMsgTronque);
  return U16(depth);
}

void VerifierDisposition(const EnteteFichier& e, int64_t rowLength, int64_t fileLength) {
  const EnteteBmp& h = e.champs;
  if (h.biCompression != 0) ErreurImage(kMsgCompresse);
  // A height of INT_MIN has no positive counterpart in the in-memory biHeight.
  if (e.largeur < 1 || e.hauteur < 1 || h.biHeight == INT_MIN) ErreurImage(kMsgDimensions);
  // The palette must end at or before bfOffBits and inside the file. For example, a 40-byte header
  // gives debutPalette 54, and 256 entries of 4 bytes end at 1078.
  const int64_t finPalette = e.debutPalette + e.entreesPalette * e.tailleEntreePalette;
  if (static_cast<int64_t>(h.bfOffBits) < finPalette) ErreurImage(kMsgPositionPixels);
  if (finPalette > fileLength || static_cast<int64_t>(h.bfOffBits) > fileLength) ErreurImage(kMsgTronque);
  // rowLength x hauteur may exceed 64 bits: the checked product never forms it.
  const int64_t place = fileLength - static_cast<int64_t>(h.bfOffBits);
  if (CheckedProduct(rowLength, e.hauteur, place) < 0) ErreurImage(kMsgTronque);
  // Callers keep the row length in an int, so a longer row is refused even when the file holds it.
  if (rowLength > INT_MAX) ErreurImage(kMsgDimensions);
}

EnteteBmp EnteteEcrite(const EnteteBmp& source, int w, int h, uint16_t bitCount, uint32_t offBits, int64_t rowBytes,
                       uint32_t clrUsed) {
  EnteteBmp header = source;
  header.bfOffBits = offBits;
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biBitCount = bitCount;
  header.biCompression = 0;
  // The size is computed in 64 bits, then cut to the 32-bit field; bfSize adds the pixel offset to
  // it.
  header.biSizeImage = static_cast<uint32_t>(rowBytes * h);
  header.bfSize = offBits + header.biSizeImage;
  header.biClrUsed = clrUsed;
  return header;
}

void EcrireEnteteBmp(std::ostream& out, const EnteteBmp& h) {
  unsigned char b[54];
  PutU16(b + 0, h.bfType);
  PutU32(b + 2, h.bfSize);
  PutU16(b + 6, h.bfReserved1);
  PutU16(b + 8, h.bfReserved2);
  PutU32(b + 10, h.bfOffBits);
  PutU32(b + 14, h.biSize);
  PutU32(b + 18, static_cast<uint32_t>(h.biWidth));
  PutU32(b + 22, static_cast<uint32_t>(h.biHeight));
  PutU16(b + 26, h.biPlanes);
  PutU16(b + 28, h.biBitCount);
  PutU32(b + 30, h.biCompression);
  PutU32(b + 34, h.biSizeImage);
  PutU32(b + 38, static_cast<uint32_t>(h.biXPelsPerMeter));
  PutU32(b + 42, static_cast<uint32_t>(h.biYPelsPerMeter));
  PutU32(b + 46, h.biClrUsed);
  PutU32(b + 50, h.biClrImportant);
  out.write(reinterpret_cast<const char*>(b), sizeof b);
}

}  // namespace korvane
