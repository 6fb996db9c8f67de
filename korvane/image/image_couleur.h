// ImageCouleur: a 24-bit image held as three byte planes (red, green, blue). A pixel is read and written as one
// int, red x 65536 + green x 256 + blue, so the class also serves as a range-checked map of integer labels.
// Plane row 0 is the bottom row of the picture (file order); pixel (x, y) counts y from the top.
#pragma once

#include <korvane/image/alloc_plan.h>
#include <korvane/image/bmp_header.h>
#include <korvane/image/bmp_output.h>

class ImageGris;

class ImageCouleur : public EnteteBmp {
 public:
  // A blank image: three zeroed planes, rows rounded up to a multiple of 4 bytes. A size that cannot be held ends
  // the process with "Pas assez de memoire pour (...)".
  ImageCouleur(int width, int height);
  // The validating reader: a 24-bit BMP file, or the process ends with a "ReadBmp: ..." message.
  explicit ImageCouleur(const char* path);
  ~ImageCouleur() = default;
  ImageCouleur(const ImageCouleur&) = delete;
  ImageCouleur& operator=(const ImageCouleur&) = delete;

  // biWidth and biHeight as they stand.
  int GetLargeur() const { return biWidth; }
  int GetHauteur() const { return biHeight; }
  // Range-checked: outside the image the process ends with "Probleme acces pixels hors limites\n" (status 1, or a
  // korvane::Failure in throwing mode). GetPixel returns red x 65536 + green x 256 + blue; SetPixel stores the
  // low bytes of v, v / 256 and v / 65536 (truncating) in blue, green and red, so 0..16777215 reads back
  // unchanged and -1 reads back as 255.
  int GetPixel(int x, int y) const;
  void SetPixel(int x, int y, int v);
  // Stores values[0..n-1] in pixels (0, y) .. (n - 1, y) exactly as n calls of SetPixel would, with one range
  // check for the whole run: when the run does not fit the image nothing is written and the process ends as
  // SetPixel ends it.
  void SetLigne(int y, const int* values, int n);

  // Sets every pixel to 0.
  void Effacer();
  // Fills the pixel list with every (x, y) whose value equals v, in scan order (x outer, y inner): list[0] =
  // (n, n), list[1..n] the pixels. `list` must hold n + 1 entries, at most width x height + 1.
  void ListePixels(int v, Pixel* list) const;
  // Largest value over the listed pixels (list[0].x of them, each inside the image or the range check ends the
  // process); -1 for an empty list.
  int MaxSurListe(const Pixel* list) const;
  // Number of pixels whose value equals v.
  int CompterValeur(int v) const;
  // Number of distinct values present.
  int CompterValeursDistinctes() const;
  // Writes into `dest` (at least this size) one new value per distinct value, spread over the 24-bit range in
  // an order shuffled by the run-time generator (base/lcg_random.h), which it seeds; a single value maps to 0.
  void RecolorerAleatoire(ImageCouleur& dest) const;
  // Gives `dest` a new red plane holding the grey level 0.11 blue + 0.59 green + 0.3 red (truncated) of every
  // pixel, then copies the header fields; the other planes of `dest` are not touched.
  void ConvertirEnGris(ImageCouleur& dest) const;
  // Copies the red plane into the three planes of `dest`, which must be at least this size, then the header.
  void CopierPlanRouge(ImageCouleur& dest) const;
  // Prints the sixteen header fields on standard error, one flushed line each (surface/header_dump.cpp).
  void AfficherEntete() const;

  // The plain reader (no check of the signature or the depth: the file's rows are read as 24-bit ones) and the
  // writer. Unreadable, truncated or impossible files end the process with a "ReadBmp: ..." message; a file that
  // cannot be created with "WriteBmp: Erreur d'ouverture de fichier...", bytes that cannot be written with
  // "WriteBmp: Erreur d'ecriture du fichier "<path>" (<cause>)...". The written file replaces `path` only once
  // complete: on a failure `path` is left as it was.
  void ReadBmp(const char* path);
  void WriteBmp(const char* path) const;
  // Writes the same bytes, refused in the same way, into a file that replaces `path` only when the caller commits
  // it (BmpOutput::Commit); dropped unwritten otherwise. Lets a caller put several files in place together.
  korvane::BmpOutput StageBmp(const char* path) const;

  // ----- Label pairing against a reference map (surface/label_pairing.cpp over criteria/regions)
  // This map is the reference: gives every region of `second` the reference label it overlaps most (greedy one
  // to one pairing, largest overlap first) and writes the relabelled `second` into `output`; the three images
  // have the same size (`output` is range-checked). A label of `second` left unpaired is written as 0. A pixel
  // that `second` does not cover (a smaller grey map) prints "erreur" and waits for one character on standard
  // input, its output pixel left as it was; when failures throw, the call is refused instead before anything is
  // written or read.
  void ApparierEtiquettes(const ImageGris& second, ImageCouleur& output) const;
  void ApparierEtiquettes(const ImageCouleur& second, ImageCouleur& output) const;

 private:
  // The part of the picture that both the header and the planes cover: biWidth x biHeight for every image the
  // class makes; smaller only when a caller changed the public header fields.
  int LargeurUtile() const;
  int HauteurUtile() const;
  // True when (x, y) is inside the header's size and the planes hold it.
  bool Dedans(int x, int y) const;
  // Value of the pixel at column x of plane row r (no check).
  int ValeurPlan(int x, int r) const;
  // Gives this image three new planes of `rows` rows of `rowLength` bytes, all 0.
  void NouveauxPlans(int rowLength, int rows);
  // Reads a 24-bit file into this image (both readers; see image/bmp24.cpp).
  void Lire24(const char* path, bool validating);

  int planeRowLength_ = 0;  // bytes per plane row (at least biWidth)
  int planeRows_ = 0;       // rows per plane
  PlanOctets red_;
  PlanOctets green_;
  PlanOctets blue_;
};
