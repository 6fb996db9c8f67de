// Comparison of two label maps of one scene through the table of their overlaps: the overlap criterion and the
// pairing of a map's labels with those of a reference map.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <korvane/base/failure.h>
#include <korvane/criteria/regions/label_pairing.h>
#include <korvane/criteria/regions/region_errors.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

double ImageGris::CritereRecouvrement(ImageGris& other) {
  // An empty map has no pixel to score: 0 / 0 would be returned as if it were a value.
  if (GetLargeur() <= 0 || GetHauteur() <= 0)
    korvane::RefuserRegions(
        "CritereRecouvrement: carte vide...\n",
        "the label map (" + std::to_string(GetLargeur()) + " x " + std::to_string(GetHauteur()) + ") has no pixel");
  other.RenumeroterParFrequence();
  RenumeroterParFrequence();

  // overlap[d][e]: pixels with label d here and e in the other map (which reads 0 outside its own size).
  std::vector<int64_t> overlap(256 * 256, 0);
  for (int x = 0; x < GetLargeur(); ++x) {
    for (int y = 0; y < GetHauteur(); ++y) ++overlap[GetPixel(x, y) * 256 + other.GetPixel(x, y)];
  }
  int64_t best = 0;
  for (int d = 0; d < 256; ++d) {
    best += *std::max_element(overlap.begin() + d * 256, overlap.begin() + (d + 1) * 256);
  }
  const double pixels = static_cast<double>(GetLargeur()) * GetHauteur();
  return 1.0 - (pixels - static_cast<double>(best)) / pixels;
}

namespace {

// The distinct values of a map in the order in which the scan (x outer, y inner) meets them, with their pixel
// count and the reference label they are matched with (0 until matched).
class ListeEtiquettes {
 public:
  void Compter(int value) {
    const auto inserted = position_.emplace(value, static_cast<int>(valeur.size()));
    if (inserted.second) {
      valeur.push_back(value);
      apparie.push_back(0);
    }
  }
  // Position of `value` in the list, -1 when absent.
  int Position(int value) const {
    const auto it = position_.find(value);
    return it == position_.end() ? -1 : it->second;
  }
  int Taille() const { return static_cast<int>(valeur.size()); }

  std::vector<int> valeur;
  std::vector<int> apparie;

 private:
  std::unordered_map<int, int> position_;
};

template <typename Image>
ListeEtiquettes ListerEtiquettes(const Image& map) {
  ListeEtiquettes list;
  for (int x = 0; x < map.GetLargeur(); ++x) {
    for (int y = 0; y < map.GetHauteur(); ++y) list.Compter(map.GetPixel(x, y));
  }
  return list;
}

struct Recouvrement {
  int ligne;    // position in the reference list
  int colonne;  // position in the second list
  int64_t pixels;
};

// Greedy one-to-one pairing by largest overlap, as a scan of the whole overlap table repeated once per pair
// would do it: each step takes the largest overlap among the rows and columns still free, the first in row-major
// order on ties (an overlap of 0 included), then retires its row and column. The table is kept sparse: sorted
// once by decreasing overlap and then by position, its entries come in exactly the order of those steps; once
// no positive overlap is left, the free rows and columns pair in list order.
void Apparier(const ListeEtiquettes& reference, ListeEtiquettes& second, std::vector<Recouvrement> overlaps) {
  std::sort(overlaps.begin(), overlaps.end(), [](const Recouvrement& a, const Recouvrement& b) {
    if (a.pixels != b.pixels) return a.pixels > b.pixels;
    if (a.ligne != b.ligne) return a.ligne < b.ligne;
    return a.colonne < b.colonne;
  });
  std::vector<bool> rowUsed(reference.Taille(), false);
  std::vector<bool> columnUsed(second.Taille(), false);
  const int pairs = std::min(reference.Taille(), second.Taille());
  int made = 0;
  const auto pair = [&](int row, int column) {
    second.apparie[column] = reference.valeur[row];
    rowUsed[row] = true;
    columnUsed[column] = true;
    ++made;
  };
  for (const Recouvrement& o : overlaps) {
    if (made == pairs) break;
    if (!rowUsed[o.ligne] && !columnUsed[o.colonne]) pair(o.ligne, o.colonne);
  }
  int row = 0;
  int column = 0;
  while (made < pairs) {
    while (rowUsed[row]) ++row;
    while (columnUsed[column]) ++column;
    pair(row, column);
  }
}

// A pixel without a label of its map, when the caller does not handle it: refused, naming the pixel.
[[noreturn]] void UnpairedPixel(int x, int y) {
  const std::string english = "the pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") of the second map has no label of its map (a map smaller than the reference)";
  korvane::Fail(korvane::FailureKind::Argument, korvane::FailureStream::Err, "PairLabels: " + english + "\n",
                korvane::English(english));
}

template <typename Second>
void ApparierCartes(const ImageCouleur& reference, const Second& second, ImageCouleur& output,
                    korvane::UnpairedPixels* unpaired) {
  const ListeEtiquettes refList = ListerEtiquettes(reference);
  ListeEtiquettes secondList = ListerEtiquettes(second);

  // Overlap counts of the pairs that occur. A second-map value outside its list (a smaller second map read
  // beyond its size) has no column and is left out.
  std::unordered_map<int64_t, int64_t> counts;
  const int64_t columns = secondList.Taille();
  bool missing = false;
  int missingX = 0;
  int missingY = 0;
  for (int x = 0; x < reference.GetLargeur(); ++x) {
    for (int y = 0; y < reference.GetHauteur(); ++y) {
      const int column = secondList.Position(second.GetPixel(x, y));
      if (column < 0) {
        if (!missing) {
          missingX = x;
          missingY = y;
        }
        missing = true;
        continue;
      }
      ++counts[refList.Position(reference.GetPixel(x, y)) * columns + column];
    }
  }
  // Such pixels are the caller's to handle (the console form reports each and waits for a key); without a handler
  // they are refused before anything is written.
  if (missing && unpaired == nullptr) UnpairedPixel(missingX, missingY);
  if (missing) unpaired->Found(missingX, missingY);
  std::vector<Recouvrement> overlaps;
  overlaps.reserve(counts.size());
  for (const auto& c : counts) {
    overlaps.push_back({static_cast<int>(c.first / columns), static_cast<int>(c.first % columns), c.second});
  }
  Apparier(refList, secondList, std::move(overlaps));

  for (int x = 0; x < reference.GetLargeur(); ++x) {
    for (int y = 0; y < reference.GetHauteur(); ++y) {
      const int column = secondList.Position(second.GetPixel(x, y));
      if (column < 0) {
        unpaired->Skipped(x, y);
        continue;
      }
      output.SetPixel(x, y, secondList.apparie[column]);
    }
  }
}

}  // namespace

void korvane::PairLabelMaps(const ImageCouleur& reference, const ImageGris& second, ImageCouleur& output,
                            UnpairedPixels* unpaired) {
  ApparierCartes(reference, second, output, unpaired);
}

void korvane::PairLabelMaps(const ImageCouleur& reference, const ImageCouleur& second, ImageCouleur& output,
                            UnpairedPixels* unpaired) {
  ApparierCartes(reference, second, output, unpaired);
}
