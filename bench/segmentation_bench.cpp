// Benchmark of the segmentation routines, run by hand:
//   build/bench/segmentation_bench <examples dir> [work dir] [series]   (series: step 2 alone)
// 1. MultiSeuillage on a 2048 x 2048 image (four textured quadrants with noise);
// 2. Segmenter_Serie on series1.bmp .. series3.bmp (160 x 128), every feature on, window 7;
// 3. the mosaic as a one-image series with the texture features on, compared with mosaic_truth.bmp.
// Prints the time of each step; peak memory comes from /usr/bin/time -v around the run.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>

#include <korvane/image/image_gris.h>
#include <korvane/segmentation/image_series.h>
#include <korvane/surface/image_series.h>

namespace {

// Wall-clock and processor time since a start point, as "<wall> s (cpu <cpu> s)": the machine may be shared.
struct Chrono {
  std::chrono::steady_clock::time_point mur = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  std::string Texte() const {
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - mur).count();
    const double processeur = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    return std::to_string(secondes) + " s (cpu " + std::to_string(processeur) + " s)";
  }
};

void BancMultiSeuillage() {
  const int cote = 2048;
  ImageGris image(cote, cote);
  std::mt19937 rng(1);
  std::normal_distribution<double> bruit(0.0, 6.0);
  const int niveaux[4] = {40, 95, 150, 210};
  for (int y = 0; y < cote; ++y) {
    for (int x = 0; x < cote; ++x) {
      const int quadrant = (y >= cote / 2 ? 2 : 0) + (x >= cote / 2 ? 1 : 0);
      const int v = static_cast<int>(niveaux[quadrant] + bruit(rng));
      image.SetPixel(x, y, v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
  const Chrono chrono;
  image.MultiSeuillage(0);
  const std::string duree = chrono.Texte();
  std::set<int> modes;
  for (int y = 0; y < cote; ++y) {
    for (int x = 0; x < cote; ++x) modes.insert(image.GetPixel(x, y));
  }
  std::cout << "MultiSeuillage 2048 x 2048: " << duree << ", " << modes.size() << " levels:";
  for (const int m : modes) std::cout << ' ' << m;
  std::cout << std::endl;
}

OptionsSerie Options(bool texture, bool grey, int multi) {
  OptionsSerie options{};
  options.moyenne = 1;
  options.ecartType = 1;
  options.plages = texture ? 1 : 0;
  options.cooccurrence = texture ? 1 : 0;
  options.profilRadial = texture ? 1 : 0;
  options.niveauGris = grey ? 1 : 0;
  options.multiSeuillage = multi;
  options.rayonMultiSeuillage = 0;
  return options;
}

// Fraction of the pixels of each class lying in the truth region it overlaps most, and the same from the truth
// side, by CritereRecouvrement; plus the number of class levels.
void Comparer(const std::string& carte, const std::string& verite) {
  ImageGris classes(carte.c_str());
  ImageGris truth(verite.c_str());
  std::set<int> niveaux;
  for (int y = 0; y < classes.GetHauteur(); ++y) {
    for (int x = 0; x < classes.GetLargeur(); ++x) niveaux.insert(classes.GetPixel(x, y));
  }
  ImageGris classes2(carte.c_str());
  ImageGris truth2(verite.c_str());
  std::cout << "  classes: " << niveaux.size()
            << ", CritereRecouvrement(classes -> truth) = " << classes.CritereRecouvrement(truth)
            << ", (truth -> classes) = " << truth2.CritereRecouvrement(classes2) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path exemples = argc > 1 ? fs::path(argv[1]) : fs::path("examples");
  const fs::path travail = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "segmentation_bench";
  fs::create_directories(travail);
  for (int i = 1; i <= 3; ++i) {
    fs::copy_file(exemples / ("series" + std::to_string(i) + ".bmp"), travail / ("series" + std::to_string(i) + ".bmp"),
                  fs::copy_options::overwrite_existing);
  }
  fs::copy_file(exemples / "mosaic.bmp", travail / "mosaic1.bmp", fs::copy_options::overwrite_existing);
  const std::string verite = fs::absolute(exemples / "mosaic_truth.bmp").string();
  fs::current_path(travail);
  // A third argument "series" times the series of the three images alone (bench/peers.py).
  const bool serieSeule = argc > 3 && std::string(argv[3]) == "series";

  if (!serieSeule) BancMultiSeuillage();

  const struct {
    const char* titre;
    const char* base;
    int n;
    OptionsSerie options;
    const char* sortie;
    double c = 95.0;
  } cas[] = {
      {"series, every feature, window 7", "series", 3, Options(true, true, 0), "series_classes.bmp"},
      {"series, every feature and pre-filtering, window 7", "series", 3, Options(true, true, 1),
       "series_ms_classes.bmp"},
      {"mosaic, texture features, window 7", "mosaic", 1, Options(true, false, 0), "mosaic_classes.bmp"},
      {"mosaic, texture features, window 7, c = 99", "mosaic", 1, Options(true, false, 0), "mosaic_classes99.bmp",
       99.0},
      {"mosaic, texture features and pre-filtering, window 7", "mosaic", 1, Options(true, false, 1),
       "mosaic_ms_classes.bmp"},
  };
  for (const auto& c : cas) {
    const Chrono chrono;
    Segmenter_Serie(c.base, c.n, 6, 7, 95.0, c.c, c.options, c.sortie);
    std::cout << c.titre << ": " << chrono.Texte() << std::endl;
    if (std::string(c.base) == "mosaic") Comparer(c.sortie, verite);
    if (serieSeule) break;
  }
  return 0;
}
