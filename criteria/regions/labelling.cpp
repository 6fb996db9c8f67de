// Connected-region labelling: two pixels are in the same region when they have the same grey level and are
// joined by a chain of 8-adjacent pixels of that level. Regions get the labels 0, 1, 2, ... in the order in which
// a row-by-row scan meets them.
//
// The scan gives provisional labels and notes which of them touch; the equivalences are kept in a union-find
// whose root is always the smallest label of its class, so resolving them costs almost nothing per adjacency
// (a list of pairs searched linearly would be quadratic in the number of equivalences). The table and the
// large-label trace are those that sorting and merging the pair list would give.
#include "criteria/regions/labelling.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "criteria/regions/region_errors.h"
#include "image/image_couleur.h"
#include "image/image_gris.h"

namespace {

// Union-find over indices 0..n-1; the root of a class is its smallest index.
class ClassesEquivalence {
 public:
  int Taille() const { return static_cast<int>(parent_.size()); }
  int Nouvelle() {
    parent_.push_back(Taille());
    return parent_.back();
  }
  void Etendre(int n) {
    while (Taille() < n) Nouvelle();
  }
  int Racine(int k) {
    while (parent_[k] != k) {
      parent_[k] = parent_[parent_[k]];  // path halving
      k = parent_[k];
    }
    return k;
  }
  void Unir(int a, int b) {
    a = Racine(a);
    b = Racine(b);
    if (a < b) parent_[b] = a;
    if (b < a) parent_[a] = b;
  }

 private:
  std::vector<int> parent_;
};

struct Resolution {
  std::vector<int> racine;  // root index of every index
  int fusionnees = 0;       // indices whose root is another index
};

// Resolves every class.
Resolution Resoudre(ClassesEquivalence& classes) {
  Resolution r;
  r.racine.resize(classes.Taille());
  for (int k = 0; k < classes.Taille(); ++k) {
    const int root = classes.Racine(k);
    r.racine[k] = root;
    if (root != k) ++r.fusionnees;
  }
  return r;
}

// The large-label trace of the labelling: for each merged index, in increasing order, the label of its root
// followed by a blank when that label exceeds 10000.
template <typename LabelOf>
void TracerGrandesEtiquettes(const Resolution& r, LabelOf labelOf) {
  for (size_t k = 0; k < r.racine.size(); ++k) {
    const int root = r.racine[k];
    if (root != static_cast<int>(k) && labelOf(root) > 10000) std::cout << labelOf(root) << ' ';
  }
}

// Provisional labels of every pixel, stored at y * width + x, and the equivalences found between them.
struct EtiquetageProvisoire {
  int width = 0;
  int height = 0;
  std::vector<int> labels;
  ClassesEquivalence classes;
  int Nombre() const { return classes.Taille(); }
};

// Row-by-row scan (y outer, x inner). An unlabelled pixel takes the next label; then each forward neighbour of
// the same grey level (right, lower right, below, lower left) takes the pixel's label when it has none, or is
// noted as equivalent to it when it carries another one. A label once given never changes.
EtiquetageProvisoire EtiqueterProvisoirement(const ImageGris& source) {
  EtiquetageProvisoire e;
  e.width = std::max(source.GetLargeur(), 0);
  e.height = std::max(source.GetHauteur(), 0);
  e.labels.assign(static_cast<size_t>(e.width) * e.height, -1);
  static constexpr int kVoisins[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  for (int y = 0; y < e.height; ++y) {
    for (int x = 0; x < e.width; ++x) {
      int& own = e.labels[static_cast<size_t>(y) * e.width + x];
      if (own < 0) own = e.classes.Nouvelle();
      const int label = own;
      const int grey = source.GetPixel(x, y);
      for (const auto& d : kVoisins) {
        const int nx = x + d[0];
        const int ny = y + d[1];
        if (nx < 0 || nx >= e.width || ny >= e.height) continue;
        if (source.GetPixel(nx, ny) != grey) continue;
        int& other = e.labels[static_cast<size_t>(ny) * e.width + nx];
        if (other < 0) {
          other = label;
        } else if (other != label) {
          e.classes.Unir(other, label);
        }
      }
    }
  }
  return e;
}

// Final label of every provisional label: the representatives (roots) numbered 0, 1, 2, ... in increasing order.
// A root is never above the labels of its class, so one increasing pass numbers it before they ask for it.
std::vector<int> NumeroterRegions(const std::vector<int>& racine, int* regionCount) {
  std::vector<int> numero(racine.size(), -1);
  int next = 0;
  for (size_t k = 0; k < racine.size(); ++k) {
    numero[k] = (racine[k] == static_cast<int>(k)) ? next++ : numero[racine[k]];
  }
  *regionCount = next;
  return numero;
}

// Writes value(provisional label) into every pixel of `target` inside the source's extent (x outer, y inner).
template <typename Image, typename Value>
void EcrireEtiquettes(const EtiquetageProvisoire& e, Image& target, Value value) {
  for (int x = 0; x < e.width; ++x) {
    for (int y = 0; y < e.height; ++y) {
      target.SetPixel(x, y, value(e.labels[static_cast<size_t>(y) * e.width + x]));
    }
  }
}

int Identite(int k) { return k; }

}  // namespace

bool pairRecorded(const EquivalencePair* pairs, int capacity, int u, int v) {
  for (int i = 0; i < capacity; ++i) {
    if (i > 0 && pairs[i].larger < 0) break;
    const EquivalencePair& p = pairs[i];
    if ((p.larger == u && p.smaller == v) || (p.larger == v && p.smaller == u)) return true;
  }
  return false;
}

int nextSmallestPair(const EquivalencePair* pairs, int count, const int* taken) {
  int best = -1;
  for (int i = 0; i < count; ++i) {
    if (taken[i] != -1) continue;
    if (best < 0 || pairs[i].larger < pairs[best].larger ||
        (pairs[i].larger == pairs[best].larger && pairs[i].smaller < pairs[best].smaller)) {
      best = i;
    }
  }
  return best;
}

int resolveEquivalences(const EquivalencePair* pairs, int count, int* table, int tableSize) {
  // The labels that take part in a pair, in increasing order; the union-find works on their positions, so a
  // huge label costs no memory and the smallest position of a class is its smallest label.
  std::vector<int> labels;
  for (int i = 0; i < count; ++i) {
    if (pairs[i].larger < 0 || pairs[i].smaller < 0) continue;
    labels.push_back(pairs[i].larger);
    labels.push_back(pairs[i].smaller);
  }
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  const auto position = [&labels](int label) {
    return static_cast<int>(std::lower_bound(labels.begin(), labels.end(), label) - labels.begin());
  };

  ClassesEquivalence classes;
  classes.Etendre(static_cast<int>(labels.size()));
  for (int i = 0; i < count; ++i) {
    if (pairs[i].larger < 0 || pairs[i].smaller < 0) continue;
    classes.Unir(position(pairs[i].larger), position(pairs[i].smaller));
  }
  const Resolution r = Resoudre(classes);
  TracerGrandesEtiquettes(r, [&labels](int pos) { return labels[pos]; });

  for (int k = 0; k < tableSize; ++k) table[k] = k;
  for (size_t pos = 0; pos < labels.size(); ++pos) {
    if (labels[pos] < tableSize) table[labels[pos]] = labels[r.racine[pos]];
  }
  return r.fusionnees;
}

void ImageGris::EtiqueterRegions(ImageCouleur& target) const {
  EtiquetageProvisoire e = EtiqueterProvisoirement(*this);
  // The regions are counted before anything is printed or written: a 24-bit pixel holds labels up to 16777215,
  // so more regions cannot be told apart in the target and are refused first.
  const Resolution r = Resoudre(e.classes);
  int regions = 0;
  const std::vector<int> numero = NumeroterRegions(r.racine, &regions);
  if (regions > 16777216) {
    korvane::RefuserRegions("EtiqueterRegions: plus de 16777216 regions, etiquettes 24 bits impossibles...\n");
  }

  EcrireEtiquettes(e, target, Identite);
  target.WriteBmp("./ImageTmp.bmp");
  TracerGrandesEtiquettes(r, Identite);
  EcrireEtiquettes(e, target, [&r](int k) { return r.racine[k]; });
  target.WriteBmp("toto.bmp");
  EcrireEtiquettes(e, target, [&numero](int k) { return numero[k]; });
}

void ImageGris::EtiqueterRegions8Bits(ImageGris& target) const {
  // The target's rows are written without a range check: a smaller target is refused before anything is written.
  if (target.GetLargeur() < GetLargeur() || target.GetHauteur() < GetHauteur()) {
    korvane::RefuserRegions("Probleme acces pixels hors limites\n");
  }
  EtiquetageProvisoire e = EtiqueterProvisoirement(*this);
  // The representatives are resolved over every provisional label (however many there are), so the final map is
  // right whenever its labels fit in a byte; more than 256 regions cannot, and are refused before any file.
  const Resolution r = Resoudre(e.classes);
  int regions = 0;
  const std::vector<int> numero = NumeroterRegions(r.racine, &regions);
  if (regions > 256) {
    korvane::RefuserRegions("EtiqueterRegions8Bits: plus de 256 regions, etiquettes 8 bits impossibles...\n");
  }

  EcrireEtiquettes(e, target, Identite);  // SetPixel keeps the low byte
  target.WriteBmp("./ImageTmp.bmp");
  std::cout << "Nombre de regions : " << e.Nombre() - r.fusionnees << std::endl;
  EcrireEtiquettes(e, target, [&numero](int k) { return numero[k]; });
  target.WriteBmp("./R\xC3\xA9sultatTest.bmp");
}

std::vector<int> korvane::ConnectedRegionLabels(const ImageGris& source, int& regionCount) {
  EtiquetageProvisoire e = EtiqueterProvisoirement(source);
  const Resolution r = Resoudre(e.classes);
  const std::vector<int> numero = NumeroterRegions(r.racine, &regionCount);
  std::vector<int> labels(e.labels.size());
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = numero[e.labels[i]];
  return labels;
}
