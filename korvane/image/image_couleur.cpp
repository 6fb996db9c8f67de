#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <korvane/base/lcg_random.h>
#include <korvane/image/alloc_plan_internal.h>
#include <korvane/image/bmp_file.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>

namespace {

// Distinct pixel values of an image in order of first appearance in scan order (x outer, y inner), with their
// counts, and a map from each value to its entry.
struct TableValeurs {
  std::vector<int> valeurs;
  std::vector<int64_t> nombres;
  std::unordered_map<int, size_t> index;

  size_t Ajouter(int v) {
    const auto found = index.find(v);
    if (found != index.end()) {
      ++nombres[found->second];
      return found->second;
    }
    index.emplace(v, valeurs.size());
    valeurs.push_back(v);
    nombres.push_back(1);
    return valeurs.size() - 1;
  }
};

}  // namespace

ImageCouleur::ImageCouleur(int width, int height) {
  const int64_t rowLength = korvane::LongueurLigne8(width);
  if (rowLength > INT_MAX) korvane::ErreurMemoire(rowLength, height);
  NouveauxPlans(static_cast<int>(rowLength), height);

  // The header of a blank 24-bit file. Sizes beyond 4 GiB do not fit the 32-bit fields; they keep their low 32 bits.
  static_cast<EnteteBmp&>(*this) =
      korvane::EnteteEcrite(EnteteBmp{}, width, height, 24, 54, korvane::LongueurLigne24(width), 0);
}

ImageCouleur::ImageCouleur(const char* path) { Lire24(path, true); }

void ImageCouleur::ReadBmp(const char* path) { Lire24(path, false); }

void ImageCouleur::NouveauxPlans(int rowLength, int rows) {
  PlanOctets red(korvane::AllocPlan64(rowLength, rows, true));
  PlanOctets green(korvane::AllocPlan64(rowLength, rows, true));
  PlanOctets blue(korvane::AllocPlan64(rowLength, rows, true));
  red_ = std::move(red);
  green_ = std::move(green);
  blue_ = std::move(blue);
  planeRowLength_ = rowLength;
  planeRows_ = rows;
}

int ImageCouleur::LargeurUtile() const { return std::max(0, std::min(biWidth, planeRowLength_)); }

int ImageCouleur::HauteurUtile() const { return biHeight <= planeRows_ ? std::max(0, biHeight) : 0; }

bool ImageCouleur::Dedans(int x, int y) const {
  return x >= 0 && y >= 0 && x < biWidth && y < biHeight && x < planeRowLength_ && biHeight <= planeRows_;
}

int ImageCouleur::ValeurPlan(int x, int r) const {
  return (red_.get()[r][x] << 16) | (green_.get()[r][x] << 8) | blue_.get()[r][x];
}

int ImageCouleur::GetPixel(int x, int y) const {
  if (!Dedans(x, y)) korvane::ErreurImage(korvane::kMsgHorsLimites);
  return ValeurPlan(x, biHeight - 1 - y);
}

void ImageCouleur::SetPixel(int x, int y, int v) {
  if (!Dedans(x, y)) korvane::ErreurImage(korvane::kMsgHorsLimites);
  const int r = biHeight - 1 - y;
  // Divisions and remainders truncate toward zero; each byte keeps the low 8 bits (-1 stores blue 255 only).
  blue_.get()[r][x] = static_cast<unsigned char>(v % 256);
  green_.get()[r][x] = static_cast<unsigned char>((v / 256) % 256);
  red_.get()[r][x] = static_cast<unsigned char>((v / 65536) % 256);
}

void ImageCouleur::SetLigne(int y, const int* values, int n) {
  if (n <= 0) return;
  if (!Dedans(0, y) || !Dedans(n - 1, y)) korvane::ErreurImage(korvane::kMsgHorsLimites);
  const int r = biHeight - 1 - y;
  unsigned char* const blue = blue_.get()[r];
  unsigned char* const green = green_.get()[r];
  unsigned char* const red = red_.get()[r];
  for (int x = 0; x < n; ++x) {
    const int v = values[x];
    blue[x] = static_cast<unsigned char>(v % 256);
    green[x] = static_cast<unsigned char>((v / 256) % 256);
    red[x] = static_cast<unsigned char>((v / 65536) % 256);
  }
}

void ImageCouleur::Effacer() {
  const auto w = static_cast<size_t>(LargeurUtile());
  for (int r = 0; r < HauteurUtile(); ++r) {
    std::memset(red_.get()[r], 0, w);
    std::memset(green_.get()[r], 0, w);
    std::memset(blue_.get()[r], 0, w);
  }
}

void ImageCouleur::ListePixels(int v, Pixel* list) const {
  int n = 0;
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      if (ValeurPlan(x, h - 1 - y) == v) {
        ++n;
        list[n] = Pixel{x, y};
      }
    }
  }
  list[0] = Pixel{n, n};
}

int ImageCouleur::MaxSurListe(const Pixel* list) const {
  int best = -1;
  for (int i = 1; i <= list[0].x; ++i) best = std::max(best, GetPixel(list[i].x, list[i].y));
  return best;
}

int ImageCouleur::CompterValeur(int v) const {
  int n = 0;
  const int w = LargeurUtile();
  for (int r = 0; r < HauteurUtile(); ++r) {
    for (int x = 0; x < w; ++x) n += ValeurPlan(x, r) == v ? 1 : 0;
  }
  return n;
}

int ImageCouleur::CompterValeursDistinctes() const {
  TableValeurs table;
  const int w = LargeurUtile();
  for (int r = 0; r < HauteurUtile(); ++r) {
    for (int x = 0; x < w; ++x) table.Ajouter(ValeurPlan(x, r));
  }
  return static_cast<int>(table.valeurs.size());
}

void ImageCouleur::RecolorerAleatoire(ImageCouleur& dest) const {
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  // Entry of every pixel, numbered in order of first appearance in scan order.
  TableValeurs table;
  std::vector<size_t> entree(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) entree[static_cast<size_t>(x) * h + y] = table.Ajouter(ValeurPlan(x, h - 1 - y));
  }
  const int n = static_cast<int>(table.valeurs.size());

  korvane::SrandLcg(10000);
  std::vector<int> nouvelles(static_cast<size_t>(n));
  if (n > 0) {
    const int step = 16581375 / n;  // 255 x 255 x 255 spread evenly
    for (int m = 0; m < n; ++m) nouvelles[m] = m * step;
  }
  for (int j = 0; j < n; ++j) {
    const int r = korvane::RandLcg();
    const int k = static_cast<int>(r * (1.0 / 32768.0) * (n - j)) + j;
    std::swap(nouvelles[j], nouvelles[k]);
  }

  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) dest.SetPixel(x, y, nouvelles[entree[static_cast<size_t>(x) * h + y]]);
  }
}

void ImageCouleur::ConvertirEnGris(ImageCouleur& dest) const {
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  std::vector<unsigned char> gris(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      const double g = 0.11 * blue_.get()[r][x] + 0.59 * green_.get()[r][x] + 0.3 * red_.get()[r][x];
      gris[static_cast<size_t>(r) * w + x] = static_cast<unsigned char>(g);
    }
  }
  // The destination keeps its planes (green and blue untouched) whenever they hold this size; planes too small
  // for it are replaced by three planes of this size.
  if (dest.planeRowLength_ < w || dest.planeRows_ < h) {
    dest.NouveauxPlans(static_cast<int>(korvane::LongueurLigne8(w)), h);
  }
  for (int r = 0; r < h; ++r) {
    std::memcpy(dest.red_.get()[r], gris.data() + static_cast<size_t>(r) * w, static_cast<size_t>(w));
  }
  static_cast<EnteteBmp&>(dest) = static_cast<const EnteteBmp&>(*this);
}

void ImageCouleur::CopierPlanRouge(ImageCouleur& dest) const {
  const int w = LargeurUtile();
  const int h = HauteurUtile();
  // A destination whose planes are too small gets planes of this size instead of being overrun.
  if (dest.planeRowLength_ < w || dest.planeRows_ < h) {
    dest.NouveauxPlans(static_cast<int>(korvane::LongueurLigne8(w)), h);
  }
  for (int r = 0; r < h; ++r) {
    const unsigned char* src = red_.get()[r];
    std::memmove(dest.red_.get()[r], src, static_cast<size_t>(w));
    std::memmove(dest.green_.get()[r], src, static_cast<size_t>(w));
    std::memmove(dest.blue_.get()[r], src, static_cast<size_t>(w));
  }
  static_cast<EnteteBmp&>(dest) = static_cast<const EnteteBmp&>(*this);
}

void ImageGris::ColorierEtiquettes(ImageCouleur& dest) const {
  int64_t counts[256] = {};
  for (int x = 0; x < biWidth; ++x) {
    for (int y = 0; y < biHeight; ++y) ++counts[GetPixel(x, y)];
  }
  // False colours: the triples (i, k, l) of 0..2 after (0, 0, 0), l varying fastest, each giving
  // 127 x (i + 255 k + 65025 l) (127 = 255 / 2 steps) to the next level present in increasing grey order.
  // Levels past the 26th present one keep 0.
  constexpr int kPas = 2;
  constexpr int kEchelle = 255 / kPas;
  int couleur[256] = {};
  int niveau = 0;
  bool premier = true;
  for (int i = 0; i <= kPas; ++i) {
    for (int k = 0; k <= kPas; ++k) {
      for (int l = 0; l <= kPas; ++l) {
        if (premier) {
          premier = false;
          continue;
        }
        while (niveau < 256 && counts[niveau] == 0) ++niveau;
        if (niveau == 256) break;
        couleur[niveau++] = kEchelle * (i + 255 * k + 65025 * l);
      }
    }
  }
  for (int x = 0; x < biWidth; ++x) {
    for (int y = 0; y < biHeight; ++y) dest.SetPixel(x, y, couleur[GetPixel(x, y)]);
  }
}
