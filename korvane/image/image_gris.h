// ImageGris: an 8-bit grey-level image held as a BMP file in memory (header fields, 256-entry palette, pixel
// rows padded to a multiple of 4 bytes, row 0 at the top). Segmentations use the grey level as a region label.
//
// The class also carries, as operations of the image, the criteria and label tools that work on it; they are
// defined in the criteria/ folders (computations only) and in surface/ (those that print, write their own files or
// wait on the console).
#pragma once

#include <memory>

#include <korvane/image/alloc_plan.h>
#include <korvane/image/bmp_header.h>
#include <korvane/image/bmp_output.h>

class ImageCouleur;

class ImageGris : public EnteteBmp {
 public:
  // A blank image: grey-ramp palette, every byte of every row (padding included) 0. A size that cannot be held
  // ends the process with "Pas assez de memoire pour (row length x height)".
  ImageGris(int width, int height);
  // Reads an 8-bit BMP file; ends the process with a "ReadBmp: ..." message on standard error (status 1) when
  // the file cannot be read as one.
  explicit ImageGris(const char* path);
  ~ImageGris() = default;
  ImageGris(const ImageGris&) = delete;
  ImageGris& operator=(const ImageGris&) = delete;

  // ----- Pixel access (image/image_gris.cpp)
  // biWidth and biHeight as they stand (a caller may have changed them).
  int GetLargeur() const { return biWidth; }
  int GetHauteur() const { return biHeight; }
  // The byte at (x, y), 0..255; 0 for any (x, y) outside the image or its storage, without a message.
  int GetPixel(int x, int y) const;
  // Stores the low byte of v at (x, y). No range check: the caller keeps (x, y) inside the image.
  void SetPixel(int x, int y, int v);
  // Padded row length in bytes, and direct access to row y (0 = top), for whole-row loops; y must lie in
  // 0..GetHauteur()-1 (no check), and a row holds LongueurLigne() bytes.
  int LongueurLigne() const { return rowLength_; }
  unsigned char* Ligne(int y) { return rows_.get()[y]; }
  const unsigned char* Ligne(int y) const { return rows_.get()[y]; }

  // ----- Whole-image operations (image/image_gris.cpp); loops run x outer, y inner
  // Makes `dest` an independent copy: new rows of the same padded length, every pixel, the header and palette.
  void Copier(ImageGris& dest) const;
  // Copies the sixteen header fields and the palette of `src`; the pixel rows are not touched (the header may
  // then describe more pixels than are stored: pixel operations stay within the stored part).
  void CopierEntete(const ImageGris& src);
  // Sets every pixel to 0 (row padding untouched).
  void Effacer();
  // Fills the pixel list with every (x, y) whose level equals v, in scan order: list[0] = (n, n), list[1..n] the
  // pixels. `list` must hold n + 1 entries, at most width x height + 1. A v outside 0..255 matches nothing.
  void ListePixels(int v, Pixel* list) const;
  // Number of pixels of level v; 0 for a v outside 0..255 or an image without pixels.
  int CompterNiveau(int v) const;
  // Number of distinct levels present, 0..256.
  int CompterNiveaux() const;
  // Largest level present; -1 for an image without pixels.
  int NiveauMax() const;
  // Largest GetPixel value over the listed pixels (list[0].x of them); -1 for an empty list. Listed pixels
  // outside the image read as 0.
  int MaxSurListe(const Pixel* list) const;
  // Replaces every level by its rank by decreasing pixel count (0 for the most frequent, equal counts to the
  // lower level) and returns K, the number of distinct levels (0..256).
  int RenumeroterParFrequence();
  // For every x in 1..width-2 and y in 1..height-2 where src reads 0 at (x, y), sets the nine pixels around
  // (x, y) to 1; other pixels keep their value. `src` is read through GetPixel (0 outside it).
  void MarquerVoisinsZero(const ImageGris& src);

  // ----- BMP files (image/bmp8.cpp)
  // Replaces the image by the 8-bit BMP file at `path`; a file that cannot be read as one ends the process (or
  // throws, see base/failure.h) with a "ReadBmp: ..." message on standard error, status 1.
  void ReadBmp(const char* path);
  // Writes the image as an 8-bit BMP file; returns 1. The file replaces `path` only once complete: a file that
  // cannot be created ends the process with "WriteBmp: Erreur d'ecriture de fichier...", bytes that cannot be
  // written with "WriteBmp: Erreur d'ecriture du fichier "<path>" (<cause>)...", and `path` is left as it was.
  int WriteBmp(const char* path) const;
  // Writes the same bytes, refused in the same way, into a file that replaces `path` only when the caller commits
  // it (BmpOutput::Commit); dropped unwritten otherwise. Lets a caller put several files in place together.
  korvane::BmpOutput StageBmp(const char* path) const;
  // The biBitCount field of a BMP file; only the bytes up to it are read. A file that cannot be opened, is not a
  // BMP file or ends before the field ends the process with the matching "ReadBmp: ..." message.
  static int ReadBmpBitCount(const char* path);

  // ----- Header dumps and comparison (surface/header_dump.cpp)
  // Print a heading (naming `name`; a null name prints as empty) and the sixteen header fields as unsigned
  // numbers on standard error, one flushed line each.
  void AfficherEnteteNomme(const char* name) const;
  void AfficherEntete() const;
  // Prints "Images identiques" on standard output when `other` has the same size and every pixel, otherwise
  // "Images differentes".
  void Comparer(const ImageGris& other) const;

  // ----- False colours (image/image_couleur.cpp)
  // Writes into `dest`, which must be at least as large as this image (its range check ends the process
  // otherwise), one distinct false colour per level present.
  void ColorierEtiquettes(ImageCouleur& dest) const;

  // ----- Contrast criterion, operations of the segmented image (surface/korvane_criterion.cpp)
  // The Korvane criterion of this segmentation over the grey levels of `original` with window w; writes
  // "toto.bmp" and sets std::cout to 20 digits. Refuses (failure channel, status 1): an empty segmentation, a
  // segmentation larger than the original or w <= 0 ("Probleme acces pixels hors limites"), a window too large to
  // hold ("Pas assez de memoire pour (...)"), an unwritable "toto.bmp".
  double CritereKorvane(const ImageGris& original, int w) const;
  // The same with the grey levels taken from `greyMap` (values 0..255, at least this image's size; other values
  // are refused with "CritereKorvaneEtiquettes: niveau de gris hors de 0..255...").
  double CritereKorvaneEtiquettes(const ImageCouleur& greyMap, int w) const;

  // ----- Region criteria and label tools (criteria/regions; the labelling, CritereQualiteRegions, the saved maps
  // and CritereKorvaneGris in surface/)
  // 8-connected regions of equal level, labelled 0, 1, 2 ... in scan order into `target` (at least this size);
  // write "./ImageTmp.bmp" and "toto.bmp" (24-bit) or "./RésultatTest.bmp" (8-bit, refusing more than 256
  // regions), both files put in place together once both are written (a failure leaves neither).
  void EtiqueterRegions(ImageCouleur& target) const;
  void EtiqueterRegions8Bits(ImageGris& target) const;
  // Region-count quality criterion of `segmentation` over this image's grey levels (lower is better); prints
  // "Nombre de classes : R". An empty segmentation is refused.
  double CritereQualiteRegions(const ImageGris& segmentation) const;
  // Overlap score of this label map and `other` (both renumbered by frequency in place); an empty map is refused.
  double CritereRecouvrement(ImageGris& other);
  // The Korvane criterion on grey working images: the tool's value, no file written; w <= 0 is refused.
  double CritereKorvaneGris(const ImageGris& original, int w) const;
  // Internal contrast of region `label` of this segmentation over `original` with window w.
  double ContrasteInterneLabel(const ImageGris& original, int label, int w) const;
  // Saves the frequency-order label map as an 8-bit BMP file at `path`; returns the number of labels.
  int SauverEtiquettes(const char* path) const;
  // The image of region means of `original` over this segmentation, also saved at `path`.
  std::unique_ptr<ImageGris> ImageMoyennesRegions(const ImageGris& original, const char* path) const;

  // ----- Segmentation (segmentation/multi_thresholding.cpp)
  // Replaces every pixel by the mode of its grey-level interval, the modes being found by histogram centroid
  // grouping of radius m (0: automatic). See segmentation/multi_thresholding.h.
  void MultiSeuillage(int m);

  unsigned char palette[256][4] = {};  // blue, green, red, reserved

  // The part of the picture that both the header and the storage cover: biWidth x biHeight for every image the
  // class makes; smaller only when a caller changed the public header fields (CopierEntete, direct writes).
  int LargeurUtile() const;
  int HauteurUtile() const;

 private:
  int largeurPlan_ = 0;  // pixels per stored row
  int rowLength_ = 0;    // padded length of the stored rows
  int hauteurPlan_ = 0;  // number of stored rows
  PlanOctets rows_;
};
