#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <korvane/base/large_buffer.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/shared/cooccurrence_attributes.h>
#include <korvane/criteria/shared/cooccurrence_engine.h>
#include <korvane/image/image_gris.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/numeric/pca.h>
#include <korvane/segmentation/adaptive_clustering.h>
#include <korvane/segmentation/column_runs.h>
#include <korvane/segmentation/image_series.h>
#include <korvane/segmentation/multi_thresholding.h>
#include <korvane/segmentation/neighbourhood_attributes.h>
#include <korvane/segmentation/segmentation_internal.h>
#include <korvane/segmentation/series_steps.h>
#include <korvane/segmentation/texture_features.h>
#include <korvane/segmentation/window_autocorrelation.h>
#include <korvane/segmentation/window_sums.h>

namespace {

constexpr const char* kOperation = "Segmenter_Serie";
// Attributes per feature family.
constexpr int kAttributsPlages = 5;

[[noreturn]] void Refuser(const std::string& detail, const std::string& english) {
  korvane::RefuserArguments(kOperation, detail, english);
}

std::string Size(int width, int height) { return "(" + std::to_string(width) + " x " + std::to_string(height) + ")"; }

bool Active(int option) { return option == 1; }

// Number of features per image.
int AttributsParImage(const OptionsSerie& options, int w) {
  return (Active(options.moyenne) ? 1 : 0) + (Active(options.ecartType) ? 1 : 0) +
         (Active(options.plages) ? kAttributsPlages : 0) + (Active(options.cooccurrence) ? kNombreAttributsCooc : 0) +
         (Active(options.profilRadial) ? w : 0) + (Active(options.niveauGris) ? 1 : 0);
}

}  // namespace

void korvane::CheckSeriesArguments(int n, int K, int w, double b, double c, const OptionsSerie& options) {
  if (n < 1 || n > kImagesSerieMax)
    Refuser("nombre d'images hors de 1..74 : " + std::to_string(n),
            "the image count must lie in 1.." + std::to_string(kImagesSerieMax) + " (got " + std::to_string(n) + ")");
  if (K < 2 || K > kClassesAdaptativesMax)
    Refuser("nombre de classes hors de 2..19 : " + std::to_string(K), "the class count must lie in 2.." +
                                                                          std::to_string(kClassesAdaptativesMax) +
                                                                          " (got " + std::to_string(K) + ")");
  if (w < 1 || w % 2 == 0)
    Refuser("le cote de la fenetre doit etre impair et positif : " + std::to_string(w),
            "window must be odd and at least 1 (got " + std::to_string(w) + ")");
  if (!(b > 0) || !(c > 0)) {
    std::ostringstream detail;
    detail << "les pourcentages b et c doivent etre positifs : b = " << b << ", c = " << c;
    std::ostringstream english;
    english << "the percentages b and c must be above 0 (got b = " << b << ", c = " << c << ")";
    Refuser(detail.str(), english.str());
  }
  if (AttributsParImage(options, w) == 0)
    Refuser("aucun attribut choisi", "no feature is chosen; at least one is needed");
  if (Active(options.cooccurrence) && w < 2) {
    Refuser("la cooccurrence du voisinage demande une fenetre de cote 3 au moins",
            "the co-occurrence feature needs a window of 3 or more (got " + std::to_string(w) + ")");
  }
}

void korvane::CheckSeriesSizes(const std::vector<std::unique_ptr<ImageGris>>& table, int w,
                               const std::function<std::string(int)>& nameOf) {
  const ImageGris& premiere = *table.front();
  for (size_t i = 1; i < table.size(); ++i) {
    const ImageGris& image = *table[i];
    if (image.GetLargeur() != premiere.GetLargeur() || image.GetHauteur() != premiere.GetHauteur()) {
      Refuser("l'image " + nameOf(static_cast<int>(i) + 1) + " (" + std::to_string(image.GetLargeur()) + " x " +
                  std::to_string(image.GetHauteur()) + ") n'a pas la taille de la premiere (" +
                  std::to_string(premiere.GetLargeur()) + " x " + std::to_string(premiere.GetHauteur()) + ")",
              "image " + nameOf(static_cast<int>(i) + 1) + " " + Size(image.GetLargeur(), image.GetHauteur()) +
                  " is not the size of the first " + Size(premiere.GetLargeur(), premiere.GetHauteur()));
    }
  }
  const int largeur = premiere.GetLargeur();
  const int hauteur = premiere.GetHauteur();
  if (w > largeur || w > hauteur) {
    Refuser("fenetre de cote " + std::to_string(w) + " plus grande que les images (" + std::to_string(largeur) + " x " +
                std::to_string(hauteur) + ")",
            "window " + std::to_string(w) + " is larger than the images " + Size(largeur, hauteur));
  }
}

namespace {

// The grey levels of the image numbered 0, 1, ... in the order of their first occurrence (rows from the top,
// each from the left); returns their number L and fills `carte` (pixel (x, y) at y x W + x).
int CarteNiveaux(const ImageGris& image, std::vector<int>& carte) {
  const int largeur = image.GetLargeur();
  const int hauteur = image.GetHauteur();
  int numero[256];
  std::fill(numero, numero + 256, -1);
  int niveaux = 0;
  carte.assign(static_cast<std::size_t>(largeur) * hauteur, 0);
  for (int y = 0; y < hauteur; ++y) {
    const unsigned char* ligne = image.Ligne(y);
    for (int x = 0; x < largeur; ++x) {
      const int v = ligne[x];
      if (numero[v] < 0) numero[v] = niveaux++;
      carte[static_cast<std::size_t>(y) * largeur + x] = numero[v];
    }
  }
  return niveaux;
}

// What the windows of one image share, read only: the image, its level map and its window sums.
struct ImageFenetres {
  explicit ImageFenetres(const ImageGris& image) : image(image), sommes(image) { niveaux = CarteNiveaux(image, carte); }
  const ImageGris& image;
  std::vector<int> carte;
  int niveaux = 0;
  korvane::WindowSums sommes;
};

// Window features of one image, written for every window centre into its feature vector from `premier` on.
// Windows are cheapest met row by row, each row from the left: run counts and co-occurrence counts then slide.
class AttributsFenetres {
 public:
  // `moteur` computes the co-occurrence attributes; it serves no other object until Terminer.
  AttributsFenetres(const ImageFenetres& image, int w, const OptionsSerie& options, korvane::CoocEngine& moteur)
      : image_(image), w_(w), options_(options), autocorrelation_(image.image, w) {
    const int largeur = image.image.GetLargeur();
    if (Active(options_.plages)) {
      plages_ = std::make_unique<korvane::ColumnRunAttributes>(image.carte.data(), largeur, image.niveaux, w);
    }
    if (Active(options_.cooccurrence)) {
      cooc_ = std::make_unique<korvane::NeighbourhoodAttributes>(image.carte.data(), largeur, image.niveaux, w, moteur);
    }
  }
  AttributsFenetres(const AttributsFenetres&) = delete;
  AttributsFenetres& operator=(const AttributsFenetres&) = delete;

  // Fills the features of the window whose top-left pixel is (t, k) into `vecteur` from index `premier`; the
  // co-occurrence entries 2 and 12 may wait for Terminer.
  void Calculer(int k, int t, double* vecteur, int premier) {
    int f = premier;
    const int h = (w_ - 1) / 2;
    if (Active(options_.niveauGris)) vecteur[f++] = korvane::NiveauSigne(image_.image.Ligne(k + h)[h + t]);
    if (Active(options_.moyenne)) vecteur[f++] = image_.sommes.Mean(k, t, w_);
    if (Active(options_.ecartType)) vecteur[f++] = image_.sommes.StandardDeviation(k, t, w_);
    if (Active(options_.plages)) {
      double sortie[kAttributsPlages + 1];
      plages_->Compute(k, t, sortie);
      for (int i = 1; i <= kAttributsPlages; ++i) vecteur[f++] = sortie[i];
    }
    if (Active(options_.cooccurrence)) {
      // Matrice_Cooc_Voisinage and Attributs_Cooc, with counts that slide along the row of windows and the last
      // sums of neighbouring windows run side by side.
      cooc_->Start(k, t, vecteur + f);
      f += kNombreAttributsCooc;
    }
    if (Active(options_.profilRadial)) {
      autocorrelation_.Compute(k, t, profil_.data());
      for (int i = 1; i <= w_; ++i) vecteur[f++] = profil_[i];
    }
  }

  // Writes what the windows computed so far still owe.
  void Terminer() {
    if (cooc_) cooc_->Finish();
  }

 private:
  const ImageFenetres& image_;
  const int w_;
  const OptionsSerie& options_;
  std::unique_ptr<korvane::ColumnRunAttributes> plages_;
  std::unique_ptr<korvane::NeighbourhoodAttributes> cooc_;
  korvane::WindowAutocorrelation autocorrelation_;
  std::vector<double> profil_ = std::vector<double>(static_cast<std::size_t>(w_) + 2);
};

// A vector of values for every pixel (the series' pixel values, then the features): point y x W + x at row
// y x W + x. Each row is preceded by one unused cell, so that the rows also serve as the 1-based rows of the
// principal component analysis, which works on them in place.
class TableAttributs {
 public:
  TableAttributs(int pixels, int attributs)
      : attributs_(attributs),
        cellules_(static_cast<std::size_t>(pixels) * (attributs + 1)),
        points_(static_cast<std::size_t>(pixels)),
        lignes_(static_cast<std::size_t>(pixels) + 1, nullptr) {
    for (int p = 0; p < pixels; ++p) {
      lignes_[p + 1] = cellules_.data() + static_cast<std::size_t>(p) * (attributs + 1);
      points_[p] = lignes_[p + 1] + 1;
    }
  }
  double* operator[](int p) { return points_[p]; }
  double** Points() { return points_.data(); }
  // Rows 1..pixels, columns 1..attributs: row p + 1 is point p.
  double** Lignes() { return lignes_.data(); }
  int Attributs() const { return attributs_; }

 private:
  int attributs_;
  korvane::LargeBuffer<double> cellules_;  // every cell read is written first
  std::vector<double*> points_;
  std::vector<double*> lignes_;
};

// Number of images that carry the series' information: the components kept by the analysis of the pixel
// values (signed), at least one.
int ImagesUtiles(const std::vector<std::unique_ptr<ImageGris>>& table, double b) {
  const int n = static_cast<int>(table.size());
  if (n == 1) return 1;
  const int largeur = table.front()->GetLargeur();
  const int hauteur = table.front()->GetHauteur();
  const int pixels = largeur * hauteur;
  TableAttributs serie(pixels, n);
  for (int i = 1; i <= n; ++i) {
    for (int y = 0; y < hauteur; ++y) {
      const unsigned char* ligne = table[i - 1]->Ligne(y);
      for (int x = 0; x < largeur; ++x) serie[y * largeur + x][i - 1] = korvane::NiveauSigne(ligne[x]);
    }
  }
  const int v = Analyse_Composantes_Principales(serie.Lignes(), pixels, n, 'V', b * 0.01);
  return std::clamp(v, 1, n);
}

// Pixels outside the window centres copy the vector of the nearest centre (coordinates clamped).
void CompleterBords(TableAttributs& table, int largeur, int hauteur, int w) {
  const int h = (w - 1) / 2;
  const int dernierX = largeur - (w + 1) / 2;
  const int dernierY = hauteur - (w + 1) / 2;
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) {
      const int cx = std::clamp(x, h, dernierX);
      const int cy = std::clamp(y, h, dernierY);
      if (cx == x && cy == y) continue;
      std::copy_n(table[cy * largeur + cx], table.Attributs(), table[y * largeur + x]);
    }
  }
}

// Projects the points on the principal components that reach the share c of the variance; returns their
// number, at least one.
int Comprimer(TableAttributs& table, int pixels, double c) {
  const int attributs = table.Attributs();
  const int d = Analyse_Composantes_Principales(table.Lignes(), pixels, attributs, 'V', c * 0.01);
  return std::clamp(d, 1, attributs);
}

// Grey level of class l in a map of K classes: (l - 1) x s, the last class (K - 1) x (s - 1), s = 256 / (K - 1).
int NiveauClasse(int l, int K) {
  const int s = 256 / (K - 1);
  return (l < K ? (l - 1) * s : (K - 1) * (s - 1)) % 256;
}

}  // namespace

std::vector<int> korvane::SeriesClassLabels(const std::vector<std::unique_ptr<ImageGris>>& table, int K, int w,
                                            double b, double c, const OptionsSerie& options) {
  const int largeur = table.front()->GetLargeur();
  const int hauteur = table.front()->GetHauteur();
  const int pixels = largeur * hauteur;
  const int utiles = ImagesUtiles(table, b);

  const int u = AttributsParImage(options, w);
  TableAttributs attributs(pixels, u * utiles);
  const int h = (w - 1) / 2;
  // Every window's features are its own chain of operations: bands of window rows run on the library's threads,
  // each with its own working tables, and give the same bits whatever the number of bands.
  const int lignes = hauteur - w + 1;
  std::vector<std::unique_ptr<ImageFenetres>> images;
  for (int i = 1; i <= utiles; ++i) images.push_back(std::make_unique<ImageFenetres>(*table[i - 1]));
  korvane::ForEachBand(lignes, korvane::DefaultThreadCount(), [&](int, int premiere, int fin) {
    // One co-occurrence engine per band serves every image: its tables are set up once, its logarithms kept.
    korvane::CoocEngine moteur;
    for (int i = 1; i <= utiles; ++i) {
      AttributsFenetres fenetres(*images[i - 1], w, options, moteur);
      for (int k = premiere; k < fin; ++k) {
        for (int t = 0; t <= largeur - w; ++t)
          fenetres.Calculer(k, t, attributs[(k + h) * largeur + h + t], (i - 1) * u);
      }
      fenetres.Terminer();
    }
  });
  CompleterBords(attributs, largeur, hauteur, w);
  const int d = Comprimer(attributs, pixels, c);

  korvane::VecteurInt etiquettes(0, pixels - 1);
  korvane::MatriceDouble centres(1, K, 0, attributs.Attributs() - 1);
  Classification_Adaptative(attributs.Points(), d, pixels, etiquettes.get(), K, centres.get(), 1);
  return std::vector<int>(etiquettes.get(), etiquettes.get() + pixels);
}

int korvane::SeriesClassLevel(int l, int K) { return NiveauClasse(l, K); }

std::vector<int> korvane::SegmentSeries(std::vector<std::unique_ptr<ImageGris>> images, int K, int w, double b,
                                        double c, const OptionsSerie& options) {
  const int n = static_cast<int>(images.size());
  if (K == 0 || n == 0 || w == 0)
    Refuser("Données erronées !", "the image count, the class count and the window must be above 0 (got " +
                                      std::to_string(n) + ", " + std::to_string(K) + " and " + std::to_string(w) + ")");
  CheckSeriesArguments(n, K, w, b, c, options);
  if (options.multiSeuillage != 0) {
    for (auto& image : images) MultiThresholdImage(*image, options.rayonMultiSeuillage);
  }
  CheckSeriesSizes(images, w, [](int i) { return std::to_string(i); });
  return SeriesClassLabels(images, K, w, b, c, options);
}
