// Internal pieces shared by the 8-bit and the 24-bit BMP readers and writers: a checked file reader, the
// parsing of the file and info headers, and the writing of the 54-byte header.
//
// Nothing read from a file is trusted: every size is computed in 64 bits and checked against the file's actual
// length before it drives an allocation, an index or a loop.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>

#include <korvane/image/bmp_header.h>

namespace korvane {

// Padded row length of an 8-bit image of `width` pixels: width rounded up to a multiple of 4. Negative widths
// are returned unchanged (they only reach the allocation message).
int64_t LongueurLigne8(int64_t width);

// Row length of a 24-bit file: 3 x width + (width mod 4), a multiple of 4.
int64_t LongueurLigne24(int64_t width);

// A file opened for binary reading whose length is known. Opening failures (missing, unreadable, a directory)
// end the process with the "Erreur d'ouverture" message.
class LecteurFichier {
 public:
  explicit LecteurFichier(const char* path);
  int64_t Longueur() const { return length_; }
  // Moves to `offset`; false when it lies past the end of the file.
  bool Aller(int64_t offset);
  // Reads `count` bytes at `offset`; false when the file does not hold them all.
  bool Lire(int64_t offset, void* dest, int64_t count);
  // Reads `count` bytes where the previous read stopped; false when the file does not hold them all.
  bool LireSuite(void* dest, int64_t count);

 private:
  std::ifstream in_;
  int64_t length_ = 0;
};

// What the header of a BMP file says, once checked for the reader's purposes.
struct EnteteFichier {
  EnteteBmp champs;             // the sixteen fields as read (an OS/2 header filled into the same fields)
  int64_t largeur = 0;          // biWidth
  int64_t hauteur = 0;          // |biHeight|
  bool hautEnBas = false;       // rows stored top row first (negative biHeight)
  int64_t debutPalette = 0;     // offset of the palette: right behind the info header
  int tailleEntreePalette = 4;  // 4 bytes per entry, 3 for an OS/2 header
  int64_t entreesPalette = 0;   // palette entries held in the file and read (at most 256)
};

// Reads the signature and the header fields of an opened file and returns them with the bit depth unchecked.
// Ends the process with "Fichier non bmp" (signature), "Fichier tronque" (the header does not fit in the file)
// or "En-tete non supporte" (an info header size other than 12 or at least 40).
EnteteFichier LireEnteteFichier(LecteurFichier& file);

// Reads only the signature and the bit depth of an opened file: biBitCount at offset 28, or at offset 24 for an
// OS/2 header (biSize 12), the bytes after it not needed. Ends the process with "Fichier non bmp" (signature) or
// "Fichier tronque" (the file ends before the depth).
uint16_t LireProfondeur(LecteurFichier& file);

// Checks everything a reader needs before it allocates, given the depth already checked: no compression, a
// width and height of at least 1 (biHeight = INT_MIN refused), pixel rows at bfOffBits behind the header and
// the palette, and rowLength x height bytes of pixel data inside the file. Ends the process with the matching
// "ReadBmp: ..." message otherwise.
void VerifierDisposition(const EnteteFichier& entete, int64_t rowLength, int64_t fileLength);

// Writes the 54-byte header `h` (little-endian, the standard field widths).
void EcrireEnteteBmp(std::ostream& out, const EnteteBmp& h);

// The header that a writer puts before its rows: the fields of `source` as they stand, except the layout fields,
// which describe the bytes that follow (pixel data at `offBits`, a 40-byte info header, w x h pixels of `bitCount`
// bits in rows of `rowBytes` bytes, uncompressed, `clrUsed` palette entries).
EnteteBmp EnteteEcrite(const EnteteBmp& source, int w, int h, uint16_t bitCount, uint32_t offBits, int64_t rowBytes,
                       uint32_t clrUsed);

}  // namespace korvane
