#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <korvane/image/image_gris.h>
#include <korvane/segmentation/histogram_grouping.h>
#include <korvane/segmentation/multi_thresholding.h>

namespace {

using Histogramme256 = std::array<int, 256>;

// Block sides of the peak accumulation, in the order they are visited.
constexpr int kCotesBlocs[] = {32, 64};
// Grouping radii tried by the automatic mode (m = 0).
constexpr int kRayonsAutomatiques[] = {3, 6, 9};
// Largest number of grouping passes.
constexpr int kPassesMax = 99;

// One grouping pass: every bin of `a` sends its mass to the target of the window of radius m around it.
class PasseGroupement {
 public:
  PasseGroupement(const Histogramme256& a, int m, bool median) : a_(a), m_(m), median_(median) {}

  Histogramme256 Executer() {
    Histogramme256 b{};
    for (int i = 0; i <= 2 * m_; ++i) Ajouter(i);
    AvancerMediane();
    if (somme_ != 0) {
      const int cible = Cible();
      for (int i = 0; i <= m_; ++i) b[cible] += a_[i];
    }
    for (int f = m_ + 1; f <= 255 - m_; ++f) {
      Ajouter(f + m_);
      Retirer(f - m_ - 1);
      AvancerMediane();
      if (somme_ != 0) b[Cible()] += a_[f];
    }
    if (somme_ != 0) {
      const int cible = Cible();
      for (int i = 256 - m_; i <= 255; ++i) b[cible] += a_[i];
    }
    return b;
  }

 private:
  void Ajouter(int bin) {
    somme_ += a_[bin];
    moment_ += static_cast<int64_t>(bin) * a_[bin];
  }
  void Retirer(int bin) {
    somme_ -= a_[bin];
    moment_ -= static_cast<int64_t>(bin) * a_[bin];
    cumulMediane_ -= a_[bin];
  }
  // Moves the running median forward until the running sum from the window start reaches half the window's
  // total. A total of 1 asks for 1 rather than 0, so that the median is the bin holding that count.
  void AvancerMediane() {
    if (!median_) return;
    const int64_t moitie = somme_ == 1 ? 1 : somme_ / 2;
    while (cumulMediane_ < moitie && mediane_ < 255) {
      ++mediane_;
      cumulMediane_ += a_[mediane_];
    }
  }
  // Target of the current window (total not 0): weighted mean rounded half up, or the running median.
  int Cible() const {
    if (median_) return mediane_;
    return static_cast<int>((2 * moment_ + somme_) / (2 * somme_));
  }

  const Histogramme256& a_;
  const int m_;
  const bool median_;
  int64_t somme_ = 0;
  int64_t moment_ = 0;
  int mediane_ = -1;
  int64_t cumulMediane_ = 0;
};

Histogramme256 Copier256(const int* h) {
  Histogramme256 copy{};
  std::copy(h, h + 256, copy.begin());
  return copy;
}

Histogramme256 Grouper(const int* h, int m, int method, std::vector<korvane::HistogramGrouping>& notes) {
  int out[256];
  notes.push_back(korvane::GroupHistogram(h, out, m, method));
  return Copier256(out);
}

// Counts of a neighbour: the grey level at (x, y), 0 outside the image.
int VoisinOuZero(const ImageGris& image, int x, int y) { return image.GetPixel(x, y); }

}  // namespace

void histoPicsBlocs(const ImageGris& image, int* accumulator) {
  const int hauteur = image.GetHauteur();
  const int largeur = image.GetLargeur();
  int bloc[kBinsHistogramme];
  for (const int cote : kCotesBlocs) {
    for (int by = 0; by < hauteur / cote; ++by) {
      for (int bx = 0; bx < largeur / cote; ++bx) {
        histoPondere(image, by * cote, by * cote + cote - 1, bx * cote, bx * cote + cote - 1, bloc);
        lisserHisto(bloc);
        lisserHisto(bloc);
        cumulerPics(bloc, accumulator);
      }
    }
  }
  lisserHisto(accumulator);
  lisserHisto(accumulator);
}

void histoPondere(const ImageGris& image, int r0, int r1, int c0, int c1, int* histogram) {
  std::fill(histogram, histogram + kBinsHistogramme, 0);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const int v = image.GetPixel(c, r);
      const int tolerance = toleranceNiveau(v);
      // GetPixel reads 0 outside the image, which is the level a missing neighbour counts as.
      const int voisins[4] = {VoisinOuZero(image, c - 1, r), VoisinOuZero(image, c + 1, r),
                              VoisinOuZero(image, c, r - 1), VoisinOuZero(image, c, r + 1)};
      int depasses = 0;
      for (const int u : voisins) {
        if (v - u > tolerance) ++depasses;
      }
      histogram[v] += 5 - depasses;
    }
  }
}

int toleranceNiveau(int v) {
  if (v <= 15) return 13;
  if (v <= 35) return 7;
  if (v <= 235) return 3;
  return 5;
}

void lisserHisto(int* h) {
  // 64-bit sums: the weighted sums of large accumulated bins may exceed 32 bits; each result is a weighted mean
  // of old bins and fits again.
  std::array<int64_t, kBinsHistogramme> old{};
  std::copy(h, h + kBinsHistogramme, old.begin());
  h[0] = static_cast<int>((old[0] + old[1]) / 2);
  h[1] = static_cast<int>((old[0] + 2 * old[1] + old[2]) / 4);
  for (int i = 2; i <= 254; ++i) {
    h[i] = static_cast<int>((old[i - 2] + 2 * old[i - 1] + 4 * old[i] + 2 * old[i + 1] + old[i + 2]) / 10);
  }
  h[255] = static_cast<int>((old[254] + 2 * old[255] + old[256]) / 4);
  h[256] = static_cast<int>((old[255] + old[256]) / 2);
}

int trouverPics(int* p, int* peaks, int minDistance, int* meanLevel) {
  std::fill(peaks, peaks + kCapacitePics, 0);
  p[256] = p[255] - 1;
  int d = 0;
  if (p[0] > p[1] && p[1] > p[2]) {
    peaks[1] = 0;
    d = 1;
  }
  int candidat = 0;   // pending candidate e
  int precedent = 0;  // previous candidate c
  // Evaluates the pending candidate against the last recorded peak; during the scan a replacement made while no
  // peak is recorded yet counts as the first peak (`raiseEmpty`), after the scan it leaves the count as it is.
  auto evaluer = [&](bool raiseEmpty) {
    const int dernier = peaks[d];
    if (candidat - dernier <= minDistance) {
      if (p[candidat] > p[dernier]) {
        if (raiseEmpty && d == 0) d = 1;
        peaks[d] = candidat;
      }
    } else if (p[candidat] > p[precedent]) {
      ++d;
      peaks[d] = candidat;
    }
  };
  bool montee = false;
  for (int j = 0; j <= 255; ++j) {
    if (montee && p[j] > p[j + 1]) {
      evaluer(true);
      precedent = candidat;
      candidat = j;
      montee = false;
    } else if (p[j] < p[j + 1]) {
      montee = true;
    }
  }
  if (p[candidat] > p[precedent]) evaluer(false);
  int64_t somme = 0;
  for (int j = 0; j <= 255; ++j) somme += p[j];
  *meanLevel = static_cast<int>(somme / 256);
  return d;
}

void cumulerPics(int* h, int* accumulator) {
  int peaks[kCapacitePics];
  int moyenne = 0;
  const int d = trouverPics(h, peaks, 0, &moyenne);
  for (int i = 1; i <= d; ++i) {
    const int q = peaks[i];
    if (h[q] > moyenne) accumulator[q] += h[q];
  }
}

korvane::HistogramGrouping korvane::GroupHistogram(const int* in, int* out, int m, int method) {
  HistogramGrouping grouping;
  grouping.radius = m;
  grouping.method = method;
  grouping.radiusOutOfRange = m < 1 || m > 127;
  grouping.methodUnknown = method < 0 || method > 1;
  m = std::clamp(m, 1, 127);
  const bool median = method != 0;
  Histogramme256 a = Copier256(in);
  bool stable = false;
  for (int passe = 1; passe <= kPassesMax && !stable; ++passe) {
    Histogramme256 b = PasseGroupement(a, m, median).Executer();
    stable = b == a;
    a = b;
  }
  grouping.settled = stable;
  std::copy(a.begin(), a.end(), out);
  return grouping;
}

std::vector<korvane::HistogramGrouping> korvane::MultiLevelThresholds(const int* h, int* thresholds, int m, int method,
                                                                      int* count, float* modes) {
  std::vector<HistogramGrouping> notes;
  Histogramme256 groupe{};
  if (m != 0) {
    groupe = Grouper(h, m, method, notes);
  } else {
    groupe = Grouper(h, kRayonsAutomatiques[0], method, notes);
    for (int i = 1; i < 3; ++i) {
      const Histogramme256 suivant = Grouper(h, kRayonsAutomatiques[i], method, notes);
      const bool egal = suivant == groupe;
      groupe = suivant;
      if (egal) break;
    }
  }
  int nModes = 0;
  int precedent = -1;
  *count = 0;
  for (int b = 0; b < 256; ++b) {
    if (groupe[b] == 0) continue;
    modes[nModes++] = static_cast<float>(b);
    if (precedent >= 0) thresholds[(*count)++] = (precedent + b) / 2;
    precedent = b;
  }
  return notes;
}

void appliquerSeuils(const ImageGris& image, unsigned char* out, const int* thresholds, int count, const float* modes) {
  // The value of every grey level, found by running the intervals in order as for a single pixel; -1 marks a
  // level that no interval covers (possible only with thresholds out of order), whose output is left as it is.
  std::array<int, 256> valeur;
  for (int v = 0; v < 256; ++v) {
    int resultat = -1;
    int borne = 0;
    for (int i = 0; i < count; ++i) {
      if (v >= borne && v < thresholds[i]) resultat = static_cast<int>(modes[i]);
      borne = thresholds[i];
    }
    if (v >= borne) resultat = static_cast<int>(modes[count]);
    valeur[v] = resultat;
  }
  const int hauteur = image.GetHauteur();
  const int largeur = image.GetLargeur();
  for (int y = 0; y < hauteur; ++y) {
    const unsigned char* ligne = image.Ligne(y);
    unsigned char* sortie = out + static_cast<size_t>(y) * largeur;
    for (int x = 0; x < largeur; ++x) {
      const int resultat = valeur[ligne[x]];
      if (resultat >= 0) sortie[x] = static_cast<unsigned char>(resultat);
    }
  }
}

int histogrammesEgaux(const int* h1, const int* h2) { return std::equal(h1, h1 + 256, h2) ? 1 : 0; }

std::vector<korvane::HistogramGrouping> korvane::MultiThresholdImage(ImageGris& image, int m) {
  int accumulateur[kBinsHistogramme] = {};
  float modes[256] = {};
  int seuils[256] = {};
  int nombre = 0;
  histoPicsBlocs(image, accumulateur);
  std::vector<HistogramGrouping> notes = MultiLevelThresholds(accumulateur, seuils, m, 0, &nombre, modes);
  const int hauteur = image.GetHauteur();
  const int largeur = image.GetLargeur();
  std::vector<unsigned char> quantifie(static_cast<size_t>(hauteur) * largeur, 0);
  appliquerSeuils(image, quantifie.data(), seuils, nombre, modes);
  for (int y = 0; y < hauteur; ++y) {
    std::copy_n(quantifie.data() + static_cast<size_t>(y) * largeur, largeur, image.Ligne(y));
  }
  return notes;
}
