// ImageGris: an 8-bit grey-level image held as a BMP file in memory (header fields, 256-entry palette, pixel
// rows padded to a multiple of 4 bytes, row 0 at the top). Segmentations use the grey level as a region label.
//
// The class also carries, as operations of the image, the criteria and label tools that work on it; they are
// defined in the criteria/ folders (criteria/contrast, criteria/regions).
#pragma once

#include <memory>

#include "image/alloc_plan.h"
#include "image/bmp_header.h"

class ImageCouleur;

class ImageGris : public EnteteBmp {
 public:
  // A blank image: grey-ramp palette, every byte of every row (padding included) 0.
  ImageGris(int width, int height);
  // Reads an 8-bit BMP file; ends the process with a "ReadBmp: ..." message on standard error (status 1) when
  // the file cannot be read as one.
  explicit ImageGris(const char* path);
  ~ImageGris() = default;
  ImageGris(const ImageGris&) = delete;
  ImageGris& operator=(const ImageGris&) = delete;

  // ----- Pixel access (image/image_gris.cpp)
  int GetLargeur() const { return biWidth; }
  int GetHauteur() const { return biHeight; }
  // The byte at (x, y); 0 outside the image.
  int GetPixel(int x, int y) const;
  // Stores the low byte of v at (x, y). No range check: the caller keeps (x, y) inside the image.
  void SetPixel(int x, int y, int v);
  // Padded row length in bytes, and direct access to row y (0 = top), for whole-row loops.
  int LongueurLigne() const { return rowLength_; }
  unsigned char* Ligne(int y) { return rows_.get()[y]; }
  const unsigned char* Ligne(int y) const { return rows_.get()[y]; }

  // ----- Whole-image operations (image/image_gris.cpp)
  void Copier(ImageGris& dest) const;
  void CopierEntete(const ImageGris& src);
  void Effacer();
  void ListePixels(int v, Pixel* list) const;
  int CompterNiveau(int v) const;
  int CompterNiveaux() const;
  int NiveauMax() const;
  int MaxSurListe(const Pixel* list) const;
  int RenumeroterParFrequence();
  void MarquerVoisinsZero(const ImageGris& src);

  // ----- BMP files (image/bmp8.cpp)
  void ReadBmp(const char* path);
  // Writes the image; returns 1. A file that cannot be created ends the process.
  int WriteBmp(const char* path) const;
  // The biBitCount field of a BMP file; only the bytes up to it are read.
  static int ReadBmpBitCount(const char* path);

  // ----- Header dumps and comparison (image/header_dump.cpp)
  void AfficherEnteteNomme(const char* name) const;
  void AfficherEntete() const;
  void Comparer(const ImageGris& other) const;

  // ----- False colours (image/image_couleur.cpp)
  void ColorierEtiquettes(ImageCouleur& dest) const;

  // ----- Contrast criterion, operations of the segmented image (criteria/contrast)
  double CritereKorvane(const ImageGris& original, int w) const;
  double CritereKorvaneEtiquettes(const ImageCouleur& greyMap, int w) const;

  // ----- Region criteria and label tools (criteria/regions)
  void EtiqueterRegions(ImageCouleur& target) const;
  void EtiqueterRegions8Bits(ImageGris& target) const;
  double CritereQualiteRegions(const ImageGris& segmentation) const;
  double CritereRecouvrement(ImageGris& other);
  double CritereKorvaneGris(const ImageGris& original, int w) const;
  double ContrasteInterneLabel(const ImageGris& original, int label, int w) const;
  int SauverEtiquettes(const char* path) const;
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
