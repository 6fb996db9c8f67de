// ImageCouleur: a 24-bit image held as three byte planes (red, green, blue). A pixel is read and written as one
// int, red x 65536 + green x 256 + blue, so the class also serves as a range-checked map of integer labels.
// Plane row 0 is the bottom row of the picture (file order); pixel (x, y) counts y from the top.
#pragma once

#include "image/alloc_plan.h"
#include "image/bmp_header.h"

class ImageGris;

class ImageCouleur : public EnteteBmp {
 public:
  // A blank image: three zeroed planes, rows rounded up to a multiple of 4 bytes.
  ImageCouleur(int width, int height);
  // The validating reader: a 24-bit BMP file, or the process ends with a "ReadBmp: ..." message.
  explicit ImageCouleur(const char* path);
  ~ImageCouleur() = default;
  ImageCouleur(const ImageCouleur&) = delete;
  ImageCouleur& operator=(const ImageCouleur&) = delete;

  int GetLargeur() const { return biWidth; }
  int GetHauteur() const { return biHeight; }
  // Range-checked: outside the image the process ends with "Probleme acces pixels hors limites\n".
  int GetPixel(int x, int y) const;
  void SetPixel(int x, int y, int v);

  void Effacer();
  void ListePixels(int v, Pixel* list) const;
  int MaxSurListe(const Pixel* list) const;
  int CompterValeur(int v) const;
  int CompterValeursDistinctes() const;
  void RecolorerAleatoire(ImageCouleur& dest) const;
  void ConvertirEnGris(ImageCouleur& dest) const;
  void CopierPlanRouge(ImageCouleur& dest) const;
  void AfficherEntete() const;

  // The plain reader (no check of the signature or the depth) and the writer.
  void ReadBmp(const char* path);
  void WriteBmp(const char* path) const;

  // ----- Label pairing against a reference map (criteria/regions)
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
