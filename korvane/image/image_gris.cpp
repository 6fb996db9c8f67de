/*
 * Implements ImageGris's storage and its whole-image operations over one padded plane of byte
 * rows, indexed rows_[y][x] with row 0 at the top. The header fields and the stored sizes
 * (largeurPlan_, rowLength_, hauteurPlan_) are kept apart. LargeurUtile and HauteurUtile clip the
 * loops to the part both cover, so a header changed by CopierEntete or direct writes keeps loops
 * inside the storage. The histogram methods share Histogramme.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include <korvane/image/alloc_plan_internal.h>
#include <korvane/image/bmp_file.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/level_counts.h>

namespace {

// Entry i of a grey ramp is (i, i, i, 0).
void RemplirRampe(unsigned char palette[256][4]) {
  for (int i = 0; i < 256; ++i) {
    palette[i][0] = palette[i][1] = palette[i][2] = static_cast<unsigned char>(i);
    palette[i][3] = 0;
  }
}

}  // namespace

ImageGris::ImageGris(int width, int height) {
  const int64_t rowLength = korvane::LongueurLigne8(width);
  // The padded length must fit the int field rowLength_. A larger one is refused as a memory
  // failure before anything is allocated.
  if (rowLength > INT_MAX) korvane::ErreurMemoire(rowLength, height);
  rows_.reset(korvane::AllocPlan64(rowLength, height, true));
  largeurPlan_ = width;
  rowLength_ = static_cast<int>(rowLength);
  hauteurPlan_ = height;

  // The header of a blank 8-bit file. Sizes beyond 4 GiB do not fit the 32-bit fields; they keep their low 32 bits.
  static_cast<EnteteBmp&>(*this) = korvane::EnteteEcrite(EnteteBmp{}, width, height, 8, 1078, rowLength, 0);
  RemplirRampe(palette);
}

int ImageGris::LargeurUtile() const { return std::max(0, std::min(biWidth, largeurPlan_)); }

int ImageGris::HauteurUtile() const { return std::max(0, std::min(biHeight, hauteurPlan_)); }

int ImageGris::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= biWidth || y >= biHeight || x >= largeurPlan_ || y >= hauteurPlan_) return 0;
  return rows_.get()[y][x];
}

// Only the low byte is kept: 257 stores 1 and -1 stores 255.
void ImageGris::SetPixel(int x, int y, int v) { rows_.get()[y][x] = static_cast<unsigned char>(v & 0xFF); }

void ImageGris::Copier(ImageGris& dest) const {
  // The copy is built in full before any field of dest changes. Only the covered width is copied,
  // and the rest of each row keeps what AllocPlan64 gave it, as in the constructor.
  PlanOctets rows(korvane::AllocPlan64(rowLength_, hauteurPlan_, true));
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  for (int y = 0; y < h; ++y) std::memcpy(rows.get()[y], rows_.get()[y], static_cast<size_t>(w));
  dest.CopierEntete(*this);
  dest.largeurPlan_ = largeurPlan_;
  dest.rowLength_ = rowLength_;
  dest.hauteurPlan_ = hauteurPlan_;
  dest.rows_ = std::move(rows);
}

void ImageGris::CopierEntete(const ImageGris& src) {
  static_cast<EnteteBmp&>(*this) = static_cast<const EnteteBmp&>(src);
  // memmove rather than memcpy, so src may be this image itself.
  std::memmove(palette, src.palette, sizeof palette);
}

void ImageGris::Effacer() {
  const int w = LargeurUtile();
  for (int y = 0; y < HauteurUtile(); ++y) std::memset(rows_.get()[y], 0, static_cast<size_t>(w));
}

void ImageGris::ListePixels(int v, Pixel* list) const {
  int n = 0;
  // Runs over the header's size rather than the covered part. Pixels the storage lacks read 0
  // through GetPixel, so they are listed when v is 0.
  for (int x = 0; x < biWidth; ++x) {
    for (int y = 0; y < biHeight; ++y) {
      if (GetPixel(x, y) == v) {
        ++n;
        list[n] = Pixel{x, y};
      }
    }
  }
  list[0] = Pixel{n, n};
}

int ImageGris::CompterNiveau(int v) const {
  int n = 0;
  const int w = LargeurUtile();
  for (int y = 0; y < HauteurUtile(); ++y) {
    const unsigned char* row = rows_.get()[y];
    // std::count compares each byte with an int, so a v outside 0..255 never matches.
    n += static_cast<int>(std::count(row, row + w, v));
  }
  return n;
}

namespace {

// Pixel counts per grey level over the part of the image that both the header and the storage cover.
void Histogramme(const ImageGris& image, int w, int h, int64_t (&counts)[256]) {
  // The counts are zeroed here so the helper's additions start from empty.
  std::fill(std::begin(counts), std::end(counts), 0);
  korvane::AjouterHistogramme(image, w, 0, h, counts);
}

}  // namespace

int ImageGris::CompterNiveaux() const {
  int64_t counts[256];
  Histogramme(*this, LargeurUtile(), HauteurUtile(), counts);
  return static_cast<int>(std::count_if(counts, counts + 256, [](int64_t c) { return c > 0; }));
}

int ImageGris::NiveauMax() const {
  int64_t counts[256];
  Histogramme(*this, LargeurUtile(), HauteurUtile(), counts);
  // The first nonzero count from the top is the largest level; when every count is 0 the loop ends
  // and -1 is returned.
  for (int v = 255; v >= 0; --v) {
    if (counts[v] > 0) return v;
  }
  return -1;
}

int ImageGris::MaxSurListe(const Pixel* list) const {
  int best = -1;
  // best starts at -1, so a list with list[0].x of 0 or less returns -1.
  for (int i = 1; i <= list[0].x; ++i) best = std::max(best, GetPixel(list[i].x, list[i].y));
  return best;
}

int ImageGris::RenumeroterParFrequence() {
  int64_t counts[256];
  Histogramme(*this, LargeurUtile(), HauteurUtile(), counts);
  int order[256];
  const int k = korvane::ClasserParFrequence(counts, order);
  const int w = LargeurUtile();
  for (int y = 0; y < HauteurUtile(); ++y) {
    unsigned char* row = rows_.get()[y];
    // Each byte is read before it is overwritten, so the level-to-rank mapping can be applied in
    // place.
    for (int x = 0; x < w; ++x) row[x] = static_cast<unsigned char>(order[row[x]]);
  }
  return k;
}

void ImageGris::MarquerVoisinsZero(const ImageGris& src) {
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  // The border is skipped so that x + dx and y + dy stay inside this image's covered part, because
  // SetPixel has no range check. When src is this image, pixels already set to 1 no longer read 0,
  // so the scan order changes which pixels are marked.
  for (int x = 1; x < w - 1; ++x) {
    for (int y = 1; y < h - 1; ++y) {
      if (src.GetPixel(x, y) != 0) continue;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) SetPixel(x + dx, y + dy, 1);
      }
    }
  }
}
