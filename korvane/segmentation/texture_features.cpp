#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <korvane/image/image_gris.h>
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/segmentation_internal.h>
#include <korvane/segmentation/texture_features.h>

namespace {

// 2 pi as the radial profile divides by it.
constexpr double kDeuxPi = 6.2831854;

// Counts the runs of one line: `niveau(k)` is the level of the k-th pixel of the line, k = 0..longueur-1; a run
// of level v and length j adds 1 to runs[v + 1][j]. With `lignes`, the rows written are appended to it.
template <typename Niveau>
void CompterLigne(Niveau niveau, int longueur, double** runs, std::vector<int>* lignes = nullptr) {
  int k = 0;
  while (k < longueur) {
    const int v = niveau(k);
    int fin = k + 1;
    while (fin < longueur && niveau(fin) == v) ++fin;
    runs[v + 1][fin - k] += 1.0;
    if (lignes != nullptr) lignes->push_back(v + 1);
    k = fin;
  }
}

// The run counts of the window of side n at (r0, c0) in one direction, added to `runs`; with `lignes`, the rows
// written are appended to it.
void CompterPlagesFenetre(const int* levelMap, int stride, int r0, int c0, int n, int direction, double** runs,
                          std::vector<int>* lignes) {
  const int bas = r0 + n - 1;
  const int droite = c0 + n - 1;
  auto niveau = [&](int r, int c) { return levelMap[static_cast<std::size_t>(r) * stride + c]; };
  // A line from (r, c) with steps (dr, dc), until it leaves the window.
  auto ligne = [&](int r, int c, int dr, int dc) {
    int longueur = 0;
    for (int rr = r, cc = c; rr >= r0 && rr <= bas && cc >= c0 && cc <= droite; rr += dr, cc += dc) ++longueur;
    CompterLigne([&](int k) { return niveau(r + k * dr, c + k * dc); }, longueur, runs, lignes);
  };
  switch (direction) {
    case 0:
      for (int r = r0; r <= bas; ++r) ligne(r, c0, 0, 1);
      break;
    case 90:
      for (int c = c0; c <= droite; ++c) ligne(bas, c, -1, 0);
      break;
    case 45:
      for (int r = r0; r <= bas; ++r) ligne(r, c0, -1, 1);
      for (int c = c0 + 1; c <= droite; ++c) ligne(bas, c, -1, 1);
      break;
    default:  // 135
      for (int r = r0; r <= bas; ++r) ligne(r, droite, -1, -1);
      for (int c = droite - 1; c >= c0; --c) ligne(bas, c, -1, -1);
      break;
  }
}

// The five run-length attributes over the rows `lignes` (increasing) of runs, columns 1..M. Rows left out must
// hold only zeros: every sum starts at +0 and adds terms of zero or more, so a zero row changes none of them.
template <typename Lignes>
void AttributsSurLignes(double** runs, const Lignes& lignes, int P, double* out, int M) {
  double total = 0.0;
  double courtes = 0.0;
  double longues = 0.0;
  double niveaux = 0.0;
  std::vector<double> colonnes(static_cast<std::size_t>(M > 0 ? M : 0) + 1, 0.0);
  for (const int i : lignes) {
    double ligne = 0.0;
    for (int j = 1; j <= M; ++j) {
      const double p = runs[i][j];
      total += p;
      courtes += p / static_cast<double>(j * j);
      longues += static_cast<double>(j * j) * p;
      ligne += p;
      colonnes[j] += p;
    }
    niveaux += ligne * ligne;
  }
  double longueurs = 0.0;
  for (int j = 1; j <= M; ++j) longueurs += colonnes[j] * colonnes[j];
  if (total == 0.0) {
    // No run: the emphases and non-uniformities have no meaning; report them as 0 rather than 0 / 0.
    out[1] = out[2] = out[3] = out[4] = 0.0;
  } else {
    const double inverse = 1.0 / total;
    out[1] = courtes * inverse;
    out[2] = longues * inverse;
    out[3] = niveaux * inverse;
    out[4] = longueurs * inverse;
  }
  out[5] = P > 0 ? total / P : 0.0;
}

// The rows 1..R in increasing order, as a range for AttributsSurLignes.
struct ToutesLignes {
  struct Iterateur {
    int i;
    int operator*() const { return i; }
    Iterateur& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const Iterateur& autre) const { return i != autre.i; }
  };
  int R;
  Iterateur begin() const { return {1}; }
  Iterateur end() const { return {R < 0 ? 1 : R + 1}; }
};

bool DirectionConnue(int direction) { return direction == 0 || direction == 45 || direction == 90 || direction == 135; }

void VerifierDirection(const char* operation, int direction) {
  if (!DirectionConnue(direction)) {
    korvane::RefuserArguments(operation, "direction inconnue (0, 45, 90 ou 135) : " + std::to_string(direction),
                              "direction must be 0, 45, 90 or 135 (got " + std::to_string(direction) + ")");
  }
}

void EffacerLignes(double** matrix, int firstRow, int lastRow, int firstCol, int lastCol) {
  for (int i = firstRow; i <= lastRow; ++i) {
    for (int j = firstCol; j <= lastCol; ++j) matrix[i][j] = 0.0;
  }
}

}  // namespace

namespace korvane {

const std::vector<CelluleProfil>& CellulesProfil(int rho) {
  // The cells of each radius depend on the radius only: they are worked out once per thread and radius.
  thread_local std::vector<std::vector<CelluleProfil>> parRayon;
  if (static_cast<int>(parRayon.size()) <= rho) parRayon.resize(rho + 1);
  std::vector<CelluleProfil>& cellules = parRayon[rho];
  if (!cellules.empty() || rho < 1) return cellules;
  for (int dx = 0; dx <= rho; ++dx) {
    for (int dy = -rho; dy <= rho; ++dy) {
      const double delta = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      if (std::lround(delta) == rho) {
        cellules.push_back({dy, dx, true, 0, 0.0, 0.0, 0.0, 0.0, 0.0});
      } else if (delta > rho - 1 && delta < rho + 1) {
        // Off the circle but within one cell of it: inverse-distance weights of the four cells around the
        // circle point (never on an axis, so dy is not 0 and dx is at least 1).
        const double theta = std::atan(static_cast<double>(dx) / dy);
        const double u = rho * std::cos(theta) - dx;
        const double v = rho * std::sin(theta) - dy;
        const int s = dy > 0 ? -1 : 1;
        const double w1 = 1.0 / std::sqrt(u * u + v * v);
        const double w2 = 1.0 / std::sqrt(u * u + (v - s) * (v - s));
        const double w3 = 1.0 / std::sqrt((u + 1) * (u + 1) + v * v);
        const double w4 = 1.0 / std::sqrt((u + 1) * (u + 1) + (v - s) * (v - s));
        cellules.push_back({dy, dx, false, s, w1, w2, w3, w4, w1 + w2 + w3 + w4});
      }
    }
  }
  return cellules;
}

void CompterCoocVoisinage(const int* levelMap, int stride, int r0, int c0, int n, double** matrix,
                          std::vector<int>& niveaux) {
  static constexpr int kDecalages[8][2] = {{0, -1}, {0, 1}, {-1, 1}, {1, -1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}};
  const int bas = r0 + n - 1;
  const int droite = c0 + n - 1;
  auto niveau = [&](int r, int c) { return levelMap[static_cast<std::size_t>(r) * stride + c]; };
  niveaux.clear();
  int64_t paires = 0;
  for (int r = r0; r <= bas; ++r) {
    for (int c = c0; c <= droite; ++c) {
      const int v = niveau(r, c);
      niveaux.push_back(v);
      for (const auto& decalage : kDecalages) {
        const int rv = r + decalage[0];
        const int cv = c + decalage[1];
        if (rv < r0 || rv > bas || cv < c0 || cv > droite) continue;
        matrix[v][niveau(rv, cv)] += 1.0;
        ++paires;
      }
    }
  }
  std::sort(niveaux.begin(), niveaux.end());
  niveaux.erase(std::unique(niveaux.begin(), niveaux.end()), niveaux.end());
  // Halving and scaling leave an entry of 0 at 0, so they run over the levels of the window only.
  for (std::size_t a = 0; a < niveaux.size(); ++a) {
    for (std::size_t b = a + 1; b < niveaux.size(); ++b) {
      const int i = niveaux[a];
      const int l = niveaux[b];
      const double moitie = (matrix[i][l] != 0.0 ? matrix[i][l] : matrix[l][i]) / 2.0;
      matrix[i][l] = moitie;
      matrix[l][i] = moitie;
    }
  }
  const double facteur = 1.0 / static_cast<double>(paires);
  for (const int i : niveaux) {
    for (const int j : niveaux) matrix[i][j] *= facteur;
  }
}

}  // namespace korvane

void Plages_Fenetre(const int* levelMap, int stride, int r0, int c0, int n, int direction, int R, double** runs,
                    double* out) {
  VerifierDirection("Plages_Fenetre", direction);
  EffacerLignes(runs, 1, R, 1, n);
  CompterPlagesFenetre(levelMap, stride, r0, c0, n, direction, runs, nullptr);
  Attributs_Plages(runs, R, n * n, out, n);
}

void korvane::PlagesFenetreCreuses(const int* levelMap, int stride, int r0, int c0, int n, int direction, int R,
                                   double** runs, double* out, std::vector<int>& lignes) {
  VerifierDirection("Plages_Fenetre", direction);
  lignes.clear();
  CompterPlagesFenetre(levelMap, stride, r0, c0, n, direction, runs, &lignes);
  std::sort(lignes.begin(), lignes.end());
  lignes.erase(std::unique(lignes.begin(), lignes.end()), lignes.end());
  // Rows beyond R are not part of the attributes, as in Plages_Fenetre.
  lignes.erase(std::upper_bound(lignes.begin(), lignes.end(), R), lignes.end());
  AttributsSurLignes(runs, lignes, n * n, out, n);
  for (const int i : lignes) std::fill(runs[i] + 1, runs[i] + n + 1, 0.0);
}

void Plages_Image(const ImageGris& image, int M, int direction, double** runs, double* out) {
  VerifierDirection("Plages_Image", direction);
  if (M < 1)
    korvane::RefuserArguments("Plages_Image", "longueur de plage maximale inferieure a 1 : " + std::to_string(M),
                              "the longest run length must be at least 1 (got " + std::to_string(M) + ")");
  const int largeur = image.GetLargeur();
  const int hauteur = image.GetHauteur();
  const int rangs = image.NiveauMax() + 1;
  EffacerLignes(runs, 1, rangs, 1, M);
  // A line from (x, y) with steps (dx, dy), at most M pixels, until it leaves the image.
  auto ligne = [&](int x, int y, int dx, int dy) {
    int longueur = 0;
    for (int xx = x, yy = y; longueur < M && xx >= 0 && xx < largeur && yy >= 0 && yy < hauteur; xx += dx, yy += dy) {
      ++longueur;
    }
    CompterLigne([&](int k) { return image.GetPixel(x + k * dx, y + k * dy); }, longueur, runs);
  };
  switch (direction) {
    case 0:
      for (int x = 0; x < largeur; ++x) ligne(x, 0, 0, 1);
      break;
    case 90:
      for (int y = 0; y < hauteur; ++y) ligne(0, y, 1, 0);
      break;
    case 45:
      for (int x = 0; x < largeur; ++x) ligne(x, 0, -1, 1);
      for (int y = 1; y < hauteur; ++y) ligne(largeur - 1, y, -1, 1);
      break;
    default:  // 135
      for (int x = 0; x < largeur; ++x) ligne(x, hauteur - 1, -1, -1);
      for (int y = hauteur - 2; y >= 0; --y) ligne(largeur - 1, y, -1, -1);
      break;
  }
  Attributs_Plages(runs, rangs, largeur * hauteur, out, M);
}

void Attributs_Plages(double** runs, int R, int P, double* out, int M) {
  AttributsSurLignes(runs, ToutesLignes{R}, P, out, M);
}

void Matrice_Cooc_Voisinage(const int* levelMap, int stride, int r0, int c0, int n, double** matrix, int L) {
  if (n < 2) {
    korvane::RefuserArguments(
        "Matrice_Cooc_Voisinage", "une fenetre de cote " + std::to_string(n) + " n'a aucune paire de voisins",
        "a window of side " + std::to_string(n) + " has no pair of neighbours; 2 or more is accepted");
  }
  EffacerLignes(matrix, 0, L - 1, 0, L - 1);
  std::vector<int> niveaux;
  korvane::CompterCoocVoisinage(levelMap, stride, r0, c0, n, matrix, niveaux);
}

void Autocorrelation_Fenetre(const ImageGris& image, int r0, int c0, int d, double* profile) {
  if (d < 1)
    korvane::RefuserArguments("Autocorrelation_Fenetre", "cote de fenetre inferieur a 1 : " + std::to_string(d),
                              "window must be at least 1 (got " + std::to_string(d) + ")");
  int64_t somme = 0;
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) somme += korvane::NiveauSigne(image.GetPixel(c0 + j, r0 + i));
  }
  const int64_t moyenne = somme / (static_cast<int64_t>(d) * d);
  korvane::MatriceDouble bloc(0, d - 1, 0, d - 1);
  double** B = bloc.get();
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) {
      B[i][j] = static_cast<double>(korvane::NiveauSigne(image.GetPixel(c0 + j, r0 + i)) - moyenne);
    }
  }
  korvane::MatriceDouble autocorrelation(1, 2 * d + 1, 1, 2 * d + 1);
  Autocorrelation(B, d, autocorrelation.get());
  Profil_Radial(profile, autocorrelation.get(), d);
  Rapport_Profil(profile, d + 1);
}

void Autocorrelation(double** B, int d, double** A) {
  int64_t energie = 0;
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) {
      const auto b = static_cast<int64_t>(B[i][j]);
      energie += b * b;
    }
  }
  energie /= static_cast<int64_t>(d) * d;
  EffacerLignes(A, 1, 2 * d + 1, 1, 2 * d + 1);
  const int centre = d + 1;
  for (int dy = 0; dy < d; ++dy) {
    for (int dx = -(d - 1); dx <= d - 1; ++dx) {
      double somme = 0.0;
      // Only the cells whose shifted partner lies in the block, in the same order.
      const int xDebut = dx < 0 ? -dx : 0;
      const int xFin = dx > 0 ? d - dx : d;
      for (int y = 0; y + dy < d; ++y) {
        const double* ligne = B[y];
        const double* decalee = B[y + dy];
        for (int x = xDebut; x < xFin; ++x) somme += ligne[x] * decalee[x + dx];
      }
      const int recouvrement = (d - dy) * (d - (dx < 0 ? -dx : dx));
      A[centre + dy][centre + dx] = somme / recouvrement;
    }
  }
  for (int dy = 1; dy < d; ++dy) {
    for (int dx = -(d - 1); dx <= d - 1; ++dx) A[centre - dy][centre - dx] = A[centre + dy][centre + dx];
  }
  if (energie != 0) {
    const auto e = static_cast<double>(energie);
    for (int i = 1; i <= 2 * d + 1; ++i) {
      for (int j = 1; j <= 2 * d + 1; ++j) A[i][j] /= e;
    }
  }
}

void Profil_Radial(double* profile, double** A, int d) {
  const int centre = d + 1;
  auto a = [&](int dy, int dx) { return A[centre + dy][centre + dx]; };
  profile[0] = 1.0;
  for (int rho = 1; rho <= d; ++rho) {
    double somme = 0.0;
    for (const korvane::CelluleProfil& c : korvane::CellulesProfil(rho)) {
      if (c.surCercle) {
        somme += a(c.dy, c.dx);
      } else {
        somme += (c.w1 * a(c.dy, c.dx) + c.w2 * a(c.dy + c.s, c.dx) + c.w3 * a(c.dy, c.dx - 1) +
                  c.w4 * a(c.dy + c.s, c.dx - 1)) /
                 c.poids;
      }
    }
    profile[rho] = somme / (kDeuxPi * rho);
  }
}

void Rapport_Profil(double* profile, int i) { profile[i] = profile[1] == 0.0 ? 3.0 : 6.0 / profile[1]; }
