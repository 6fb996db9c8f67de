// Connected-region labelling: two pixels are in the same region when they have the same grey level and are
// joined by a chain of 8-adjacent pixels of that level. Regions get the labels 0, 1, 2, ... in the order in which
// a row-by-row scan meets them.
//
// The scan gives provisional labels and notes which of them touch; the equivalences are kept in a union-find
// whose root is always the smallest label of its class, so resolving them costs almost nothing per adjacency
// (a list of pairs searched linearly would be quadratic in the number of equivalences). The table and the
// large-label trace are those that sorting and merging the pair list would give.
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <korvane/base/thread_count.h>
#include <korvane/criteria/regions/band_labelling.h>
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/labelling_stages.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace {

// Union-find over indices 0..n-1; the root of a class is its smallest index.
class ClassesEquivalence {
 public:
  int Taille() const { return static_cast<int>(parent_.size()); }
  int Nouvelle() {
    parent_.push_back(Taille());
    return parent_.back();
  }
  void Reserver(size_t n) { parent_.reserve(n); }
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

// The large-label trace of a resolution: for each merged index, in increasing order, the label of its root followed
// by a blank when that label exceeds 10000. Formed in memory: it may hold a million numbers.
template <typename LabelOf>
std::string Trace(const Resolution& r, LabelOf labelOf) {
  std::string texte;
  for (size_t k = 0; k < r.racine.size(); ++k) {
    const int root = r.racine[k];
    if (root == static_cast<int>(k) || labelOf(root) <= 10000) continue;
    char nombre[16];
    const std::to_chars_result fin = std::to_chars(nombre, nombre + sizeof nombre, labelOf(root));
    texte.append(nombre, fin.ptr);
    texte.push_back(' ');
  }
  return texte;
}

// Resolves every class: the root of each index and the number of merged indices.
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

// Provisional labels of every pixel, stored at y * width + x, and the equivalences found between them.
struct EtiquetageProvisoire {
  int width = 0;
  int height = 0;
  std::vector<int> labels;
  ClassesEquivalence classes;
  int Nombre() const { return classes.Taille(); }
};

// Grey levels of the source as GetPixel reads them, row after row.
std::vector<unsigned char> NiveauxEnLignes(const ImageGris& source, int width, int height) {
  std::vector<unsigned char> grey(static_cast<size_t>(width) * height, 0);
  const int w = std::min(width, source.LargeurUtile());
  const int h = std::min(height, source.HauteurUtile());
  for (int y = 0; y < h; ++y) std::copy_n(source.Ligne(y), w, grey.begin() + static_cast<std::ptrdiff_t>(y) * width);
  return grey;
}

// Row-by-row scan (y outer, x inner). An unlabelled pixel takes the next label; then each forward neighbour of
// the same grey level (right, lower right, below, lower left) takes the pixel's label when it has none, or is
// noted as equivalent to it when it carries another one. A label once given never changes.
EtiquetageProvisoire EtiqueterProvisoirement(const ImageGris& source) {
  EtiquetageProvisoire e;
  e.width = std::max(source.GetLargeur(), 0);
  e.height = std::max(source.GetHauteur(), 0);
  e.labels.assign(static_cast<size_t>(e.width) * e.height, -1);
  e.classes.Reserver(e.labels.size());
  const std::vector<unsigned char> grey = NiveauxEnLignes(source, e.width, e.height);
  // Plain pointers: the label stores below cannot then make the compiler reload the vectors' addresses.
  int* const labels = e.labels.data();
  const unsigned char* const levels = grey.data();
  ClassesEquivalence& classes = e.classes;
  const auto visit = [labels, levels, &classes](size_t here, size_t there, int label) {
    if (levels[there] != levels[here]) return;
    int& other = labels[there];
    if (other < 0) {
      other = label;
    } else if (other != label) {
      classes.Unir(other, label);
    }
  };
  const size_t w = static_cast<size_t>(e.width);
  for (int y = 0; y < e.height; ++y) {
    const bool below = y + 1 < e.height;
    for (int x = 0; x < e.width; ++x) {
      const size_t here = static_cast<size_t>(y) * w + x;
      int& own = labels[here];
      if (own < 0) own = classes.Nouvelle();
      const int label = own;
      if (x + 1 < e.width) visit(here, here + 1, label);  // right
      if (!below) continue;
      if (x + 1 < e.width) visit(here, here + w + 1, label);  // lower right
      visit(here, here + w, label);                           // below
      if (x > 0) visit(here, here + w - 1, label);            // lower left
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

// Writes value(provisional label) into every pixel of `target` inside the source's extent, row by row.
template <typename Image, typename Value>
void EcrirePixelParPixel(const EtiquetageProvisoire& e, Image& target, Value value) {
  for (int y = 0; y < e.height; ++y) {
    const int* row = e.labels.data() + static_cast<size_t>(y) * e.width;
    for (int x = 0; x < e.width; ++x) target.SetPixel(x, y, value(row[x]));
  }
}

// The same into a 24-bit target, a whole row at a time when the target holds the source's extent; a smaller
// target goes pixel by pixel, so that the range check stops at the same pixel.
template <typename Value>
void EcrireEtiquettes(const EtiquetageProvisoire& e, ImageCouleur& target, Value value) {
  if (target.GetLargeur() < e.width || target.GetHauteur() < e.height) {
    EcrirePixelParPixel(e, target, value);
    return;
  }
  std::vector<int> ligne(static_cast<size_t>(e.width));
  for (int y = 0; y < e.height; ++y) {
    const int* row = e.labels.data() + static_cast<size_t>(y) * e.width;
    for (int x = 0; x < e.width; ++x) ligne[x] = value(row[x]);
    target.SetLigne(y, ligne.data(), e.width);
  }
}

// The final labels of every pixel, turned from the provisional ones in place (the labelling is used up).
korvane::RegionLabels CarteFinale(EtiquetageProvisoire&& e, const std::vector<int>& numero, int regions) {
  korvane::RegionLabels carte;
  carte.width = e.width;
  carte.height = e.height;
  carte.regions = regions;
  carte.labels = std::move(e.labels);
  for (int& label : carte.labels) label = numero[label];
  return carte;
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

int korvane::ResolveEquivalencePairs(const EquivalencePair* pairs, int count, int* table, int tableSize,
                                     std::string& trace) {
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
  trace = Trace(r, [&labels](int pos) { return labels[pos]; });

  for (int k = 0; k < tableSize; ++k) table[k] = k;
  for (size_t pos = 0; pos < labels.size(); ++pos) {
    if (labels[pos] < tableSize) table[labels[pos]] = labels[r.racine[pos]];
  }
  return r.fusionnees;
}

korvane::RegionLabels korvane::LabelRegions(const ImageGris& source) {
  korvane::RegionLabels carte;
  carte.labels = ConnectedRegionLabels(source, carte.regions);
  carte.width = std::max(source.GetLargeur(), 0);
  carte.height = std::max(source.GetHauteur(), 0);
  return carte;
}

// The labelling and its three maps held together until the caller has written them.
struct korvane::LabellingStages::State {
  EtiquetageProvisoire e;
  Resolution r;
  std::vector<int> numero;
  int regions = 0;
};

korvane::LabellingStages::LabellingStages(const ImageGris& source) : state_(std::make_unique<State>()) {
  state_->e = EtiqueterProvisoirement(source);
  state_->r = Resoudre(state_->e.classes);
  state_->numero = NumeroterRegions(state_->r.racine, &state_->regions);
}

korvane::LabellingStages::~LabellingStages() = default;

int korvane::LabellingStages::Regions() const { return state_->regions; }

std::string korvane::LabellingStages::LargeLabelTrace() const { return Trace(state_->r, Identite); }

namespace {

// Calls write(value), where value(k) is the label that `stage` gives to the provisional label k.
template <typename Write>
void WithStage(const Resolution& r, const std::vector<int>& numero, korvane::LabellingStage stage, Write write) {
  switch (stage) {
    case korvane::LabellingStage::Provisional:
      write(Identite);
      break;
    case korvane::LabellingStage::Representative:
      write([&r](int k) { return r.racine[k]; });
      break;
    case korvane::LabellingStage::Final:
      write([&numero](int k) { return numero[k]; });
      break;
  }
}

}  // namespace

void korvane::LabellingStages::Write(LabellingStage stage, ImageCouleur& target) const {
  WithStage(state_->r, state_->numero, stage,
            [this, &target](auto value) { EcrireEtiquettes(state_->e, target, value); });
}

void korvane::LabellingStages::Write(LabellingStage stage, ImageGris& target) const {
  WithStage(state_->r, state_->numero, stage,
            [this, &target](auto value) { EcrirePixelParPixel(state_->e, target, value); });
}

korvane::RegionLabels korvane::LabellingStages::TakeFinalMap() {
  return CarteFinale(std::move(state_->e), state_->numero, state_->regions);
}

std::vector<int> korvane::ConnectedRegionLabels(const ImageGris& source, int& regionCount) {
  // Without files the provisional labels are not needed: the bands label the regions on the machine's threads.
  std::vector<unsigned char> storage;
  const korvane::LevelRows levels = korvane::LevelRowsOf(source, source.GetLargeur(), source.GetHauteur(), storage);
  return korvane::LabelInBands(levels, korvane::DefaultThreadCount(), regionCount);
}
