/*
 * Public entry points of the region criteria: each takes image views, checks that they are
 * readable and forwards them to the in-memory labelling, quality, overlap, pairing, contrast or
 * mean routines. Most run inside RunCoreCall under the call's name. ConnectedRegions and
 * RegionQuality hold the requested thread count in a ScopedThreadCount while they work. The band
 * labelling reads views in place where it can take their rows; the older image routines get copies
 * in ImageGris or 24-bit ImageCouleur images. Templates exist only for the eight signed and
 * unsigned integer widths.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include <korvane/base/core_entry.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/regions/band_labelling.h>
#include <korvane/criteria/regions/label_pairing.h>
#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/quality_evaluation.h>
#include <korvane/criteria/regions/region_maps.h>
#include <korvane/criteria/regions/region_operations.h>
#include <korvane/criteria/regions/region_sums.h>
#include <korvane/criteria/shared/internal_contrast.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_views.h>

namespace korvane {
namespace {

// Largest label a 24-bit label map holds.
constexpr int64_t kLargestMapLabel = 16777215;

// Refuses a negative signed label, or a label above 16777215, as an argument failure that names
// the value. For int32_t, -1 and 16777216 are both refused; every uint8_t and uint16_t label
// passes.
template <typename Label>
void CheckMapLabel(Label v) {
  bool inside = true;
  if constexpr (std::is_signed_v<Label>) inside = v >= 0;
  // Only types of 4 bytes or more can exceed the 24-bit bound. Because the test short-circuits, a
  // negative signed value never reaches the unsigned conversion.
  if constexpr (sizeof(Label) >= 4) inside = inside && static_cast<uint64_t>(v) <= kLargestMapLabel;
  if (!inside)
    Refuse(FailureKind::Argument,
           "labels must lie in 0..16777215 (got " + std::to_string(static_cast<int64_t>(v)) + ")");
}

// Copies a label view, row by row, into a new 24-bit image of its size and checks each label
// before storing it. A refusal therefore stops at the first out-of-range label in scan order.
template <typename Label>
std::unique_ptr<ImageCouleur> LabelMap(ImageView<Label> labels) {
  auto map = std::make_unique<ImageCouleur>(labels.width, labels.height);
  for (int y = 0; y < labels.height; ++y) {
    const Label* row = labels.Row(y);
    for (int x = 0; x < labels.width; ++x) {
      CheckMapLabel(row[x]);
      map->SetPixel(x, y, static_cast<int>(row[x]));
    }
  }
  return map;
}

}  // namespace

std::vector<int32_t> ConnectedRegions(GreyView segmentation, int threads) {
  return RunCoreCall("ConnectedRegions", [&] {
    RequireReadable("ConnectedRegions", "segmentation", segmentation);
    const ScopedThreadCount count(threads);
    // The view's own rows are labelled: no copy of the image, and the labels leave as they were made.
    static_assert(std::is_same_v<int, int32_t>, "the labels are made as int");
    int regions = 0;
    // LabelInBands needs the region count, but only the row-major labels are returned.
    return LabelInBands(LevelRowsOf(segmentation), DefaultThreadCount(), regions);
  });
}

RegionQualityReport RegionQuality(GreyView image, GreyView segmentation, int threads) {
  return RunCoreCall("RegionQuality", [&] {
    RequireReadable("RegionQuality", "image", image);
    RequireReadable("RegionQuality", "segmentation", segmentation);
    const ScopedThreadCount count(threads);
    // Both images are read in place: the original through its own rows when it covers the segmentation.
    RefuseEmptySegmentation(segmentation.width, segmentation.height);
    // grey may take its rows from storage, so storage is declared first and outlives the quality
    // computation.
    std::vector<unsigned char> storage;
    const LevelRows grey = LevelRowsOf(image, segmentation.width, segmentation.height, storage);
    return QualityOfSegmentation(grey, LevelRowsOf(segmentation), DefaultThreadCount());
  });
}

template <typename Label>
RegionQualityReport RegionQuality(GreyView image, ImageView<Label> segmentation, int threads) {
  // A 1-byte label, signed or not, is read as its unsigned byte and goes through the 8-bit
  // overload, so int8_t -1 and uint8_t 255 are the same level.
  if constexpr (sizeof(Label) == 1) {
    const GreyView bytes{reinterpret_cast<const uint8_t*>(segmentation.data), segmentation.width, segmentation.height,
                         segmentation.stride};
    return RegionQuality(image, bytes, threads);
  } else {
    const CoreCall call("RegionQuality");
    const ScopedThreadCount count(threads);
    RefuseEmptySegmentation(segmentation.width, segmentation.height);
    std::vector<unsigned char> storage;
    const LevelRows grey = LevelRowsOf(image, segmentation.width, segmentation.height, storage);
    // Pieces join pixels of equal labels: the labels are compared as the unsigned values of their bits.
    using Level = std::make_unsigned_t<Label>;
    RowsOfLevels<Level> levels;
    levels.width = segmentation.width;
    levels.height = segmentation.height;
    // Only row pointers are stored and the labels are not copied, so the view's memory must stay
    // valid until QualityOfSegmentation returns.
    levels.rows.reserve(static_cast<size_t>(segmentation.height));
    for (int y = 0; y < segmentation.height; ++y)
      levels.rows.push_back(reinterpret_cast<const Level*>(segmentation.Row(y)));
    return QualityOfSegmentation<Level>(grey, levels, DefaultThreadCount());
  }
}

double LabelOverlap(GreyView labels, GreyView other) {
  return RunCoreCall("LabelOverlap", [&] {
    RequireReadable("LabelOverlap", "labels", labels);
    RequireReadable("LabelOverlap", "other", other);
    // Both views are copied into images because CritereRecouvrement is a member of the image type:
    // labels is the object and other is the argument.
    const auto first = CopyToImage(labels);
    const auto second = CopyToImage(other);
    return first->CritereRecouvrement(*second);
  });
}

template <typename Label>
std::vector<int32_t> PairedLabels(ImageView<Label> reference, ImageView<Label> labels) {
  return RunCoreCall("PairedLabels", [&] {
    RequireReadable("PairedLabels", "reference", reference);
    RequireReadable("PairedLabels", "labels", labels);
    // The sizes are compared before any map is built, and the message gives both extents, e.g. "(4
    // x 3 and 4 x 2)".
    if (reference.width != labels.width || reference.height != labels.height)
      Refuse(FailureKind::Argument, "the two maps must have the same size (" + std::to_string(reference.width) + " x " +
                                        std::to_string(reference.height) + " and " + std::to_string(labels.width) +
                                        " x " + std::to_string(labels.height) + ")");
    // Each map is checked while it is built, so a bad label in reference is refused before labels
    // is read.
    const auto ref = LabelMap(reference);
    const auto second = LabelMap(labels);
    ImageCouleur output(reference.width, reference.height);
    PairLabelMaps(*ref, *second, output);
    // The paired labels are read back from the 24-bit output into y * width + x. The size_t
    // products keep width * height from overflowing int.
    std::vector<int32_t> paired(static_cast<size_t>(reference.width) * static_cast<size_t>(reference.height));
    for (int y = 0; y < reference.height; ++y) {
      for (int x = 0; x < reference.width; ++x) {
        paired[static_cast<size_t>(y) * static_cast<size_t>(reference.width) + x] = output.GetPixel(x, y);
      }
    }
    return paired;
  });
}

double RegionInternalContrast(GreyView labels, GreyView image, int label, int window) {
  return RunCoreCall("RegionInternalContrast", [&] {
    RequireReadable("RegionInternalContrast", "labels", labels);
    RequireReadable("RegionInternalContrast", "image", image);
    // When InternalContrast gives no value, 0.0 comes back, which looks the same as a contrast of
    // zero.
    return InternalContrast(*CopyToImage(labels), *CopyToImage(image), label, window).value_or(0.0);
  });
}

std::vector<uint8_t> RegionMeans(GreyView labels, GreyView image) {
  return RunCoreCall("RegionMeans", [&] {
    RequireReadable("RegionMeans", "labels", labels);
    RequireReadable("RegionMeans", "image", image);
    return PixelsOf(*RegionMeansImage(*CopyToImage(labels), *CopyToImage(image)));
  });
}

// PairedLabels and RegionQuality are defined only for these eight integer label types, and any
// other type has nothing to link against.
#define KORVANE_PAIRED_LABELS_FOR(Label) \
  template std::vector<int32_t> PairedLabels<Label>(ImageView<Label>, ImageView<Label>);
KORVANE_PAIRED_LABELS_FOR(int8_t)
KORVANE_PAIRED_LABELS_FOR(uint8_t)
KORVANE_PAIRED_LABELS_FOR(int16_t)
KORVANE_PAIRED_LABELS_FOR(uint16_t)
KORVANE_PAIRED_LABELS_FOR(int32_t)
KORVANE_PAIRED_LABELS_FOR(uint32_t)
KORVANE_PAIRED_LABELS_FOR(int64_t)
KORVANE_PAIRED_LABELS_FOR(uint64_t)
#undef KORVANE_PAIRED_LABELS_FOR

#define KORVANE_REGION_QUALITY_FOR(Label) \
  template RegionQualityReport RegionQuality<Label>(GreyView, ImageView<Label>, int);
KORVANE_REGION_QUALITY_FOR(int8_t)
KORVANE_REGION_QUALITY_FOR(uint8_t)
KORVANE_REGION_QUALITY_FOR(int16_t)
KORVANE_REGION_QUALITY_FOR(uint16_t)
KORVANE_REGION_QUALITY_FOR(int32_t)
KORVANE_REGION_QUALITY_FOR(uint32_t)
KORVANE_REGION_QUALITY_FOR(int64_t)
KORVANE_REGION_QUALITY_FOR(uint64_t)
#undef KORVANE_REGION_QUALITY_FOR

}  // namespace korvane
