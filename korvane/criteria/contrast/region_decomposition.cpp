/*
 * Turns a grey-level segmentation into frequency-ordered labels and splits each region into
 * interior and boundary pixels. LabelByFrequency counts the levels, ranks them and writes each
 * pixel's rank as its label. RegionDecomposition::Split then marks one region in an integer mask,
 * erodes that mask with erodeMask and sorts the region's pixels by the eroded result. Split reuses
 * the mask and the eroded image held by the decomposition, so the regions are handled one after
 * another. The decomposition keeps a reference to the labels, so they must outlive it.
 */
#include <algorithm>
#include <cstdint>

#include <korvane/criteria/contrast/region_decomposition.h>
#include <korvane/criteria/contrast/region_pixels.h>
#include <korvane/image/level_counts.h>

void pickMostFrequent(const int table[256][2], int result[2]) {
  result[0] = -1;
  result[1] = -1;
  for (int level = 0; level < 256; ++level) {
    // Only a strictly larger count replaces the current pick: the lowest level wins a tie.
    if (table[level][1] == 0 && (result[1] < 0 || table[level][0] > result[0])) {
      result[0] = table[level][0];
      result[1] = level;
    }
  }
}

void erodeMask(const int* const* mask, int width, int height, ImageGris& eroded) {
  // The whole interior starts at 1. The frame is never set here, so it keeps the 0 it must hold on
  // entry.
  for (int x = 1; x <= width - 2; ++x) {
    for (int y = 1; y <= height - 2; ++y) eroded.SetPixel(x, y, 1);
  }
  // Every pixel outside the mask takes its 3x3 block out of the interior.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (mask[x][y] != 0) continue;
      for (int bx = x - 1; bx <= x + 1; ++bx) {
        for (int by = y - 1; by <= y + 1; ++by) {
          if (bx >= 0 && bx < width && by >= 0 && by < height) eroded.SetPixel(bx, by, 0);
        }
      }
    }
  }
}

namespace korvane {

IntMatrix::IntMatrix(int nx, int ny)
    : cells_(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0), columns_(static_cast<size_t>(nx)) {
  // Each column pointer aims into cells_, ny ints apart. Fill writes in place without
  // reallocating, so these pointers stay valid.
  for (int x = 0; x < nx; ++x) columns_[x] = cells_.data() + static_cast<size_t>(x) * ny;
}

void IntMatrix::Fill(int value) { std::fill(cells_.begin(), cells_.end(), value); }

FrequencyLabels LabelByFrequency(const ImageGris& segmentation) {
  FrequencyLabels result;
  result.width = segmentation.GetLargeur();
  result.height = segmentation.GetHauteur();

  // Indexed by the pixel's grey level, so levels must lie in 0..255.
  int64_t counts[256] = {};
  for (int x = 0; x < result.width; ++x) {
    for (int y = 0; y < result.height; ++y) ++counts[segmentation.GetPixel(x, y)];
  }
  int rank[256];
  result.count = korvane::ClasserParFrequence(counts, rank);

  result.labels.resize(static_cast<size_t>(result.width) * static_cast<size_t>(result.height));
  result.regionSizes.assign(static_cast<size_t>(result.count), 0);
  for (int x = 0; x < result.width; ++x) {
    for (int y = 0; y < result.height; ++y) {
      const int label = rank[segmentation.GetPixel(x, y)];
      // Stored at y * width + x, the layout At reads, even though the scan runs x outer.
      result.labels[static_cast<size_t>(y) * result.width + x] = label;
      ++result.regionSizes[label];
    }
  }
  return result;
}

RegionDecomposition::RegionDecomposition(const FrequencyLabels& labels)
    : labels_(labels), regionMask_(labels.width, labels.height), eroded_(labels.width, labels.height) {}

void RegionDecomposition::Split(int label, RegionPixels& out) {
  const int width = labels_.width;
  const int height = labels_.height;
  out.pixels.clear();
  out.interior.clear();
  out.boundary.clear();
  // The whole mask is cleared for every region, because pixels of the previous region are still
  // marked.
  regionMask_.Fill(0);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (labels_.At(x, y) != label) continue;
      out.pixels.push_back(Pixel{x, y});
      regionMask_[x][y] = 1;
    }
  }
  // erodeMask only writes 1s inside the frame and expects all 0 on entry, so the previous region's
  // result is wiped first.
  eroded_.Effacer();
  erodeMask(regionMask_.data(), width, height, eroded_);
  // The region's pixels are in scan order, so both lists come out in scan order too.
  for (const Pixel& p : out.pixels) {
    (eroded_.GetPixel(p.x, p.y) == 1 ? out.interior : out.boundary).push_back(p);
  }
}

}  // namespace korvane
