/*
 * Computes a per-pixel map of the co-occurrence attributes, kNombreAttributsCooc doubles per pixel
 * in row-major order. Options are checked first and grey levels are mapped to level indices,
 * either the image's own distinct levels or a uniform quantisation. The window around each pixel
 * is clamped inside the image. SlidingCooc counts the pairs of that window and SymmetricCoocEngine
 * turns the counts into attributes. Rows are split into bands that run on the library's threads.
 * The class-map variant first checks sizes, ranks the classes, and passes each pixel's class
 * number to the sliding counts.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/base/parallel_bands.h>
#include <korvane/base/thread_count.h>
#include <korvane/criteria/global/class_ranking.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/shared/count_terms.h>
#include <korvane/criteria/shared/sliding_cooccurrence.h>
#include <korvane/criteria/shared/symmetric_cooccurrence.h>

namespace korvane {
namespace {

[[noreturn]] void RefuseMap(const std::string& what) { Refuse(FailureKind::Argument, what); }

void CheckOptions(GreyView image, const CooccurrenceMapOptions& o) {
  // With an empty image the side is 0, but the emptiness refusal comes first, so it is the message
  // given.
  const int side = std::min(image.width, image.height);
  if (image.width < 1 || image.height < 1) RefuseMap("the image is empty");
  if (o.window < 1 || o.window > side)
    RefuseMap("window must be 1 to the image's smaller side, " + std::to_string(side) + " (got " +
              std::to_string(o.window) + ")");
  if (o.levels != 0 && (o.levels < 2 || o.levels > 256))
    RefuseMap("levels must be 0 (the image's own levels) or 2 to 256 (got " + std::to_string(o.levels) + ")");
  // kPooledAngles is the value the message gives as -1, selecting the four directions together.
  if (o.angle != kPooledAngles && o.angle != 0 && o.angle != 45 && o.angle != 90 && o.angle != 135)
    RefuseMap("angle must be 0, 45, 90, 135 or -1 for the four pooled (got " + std::to_string(o.angle) + ")");
  if (o.distance < 1 || o.distance > std::max(image.width, image.height))
    RefuseMap("distance must be 1 to the image's larger side (got " + std::to_string(o.distance) + ")");
}

// The pair directions of the one matrix of every window.
std::vector<PairOffset> Directions(int angle, int d) {
  // Offsets are (dx, dy); 45 degrees uses a negative dy. After CheckOptions the default case is
  // reached only for the pooled angle.
  switch (angle) {
    case 0:
      return {{d, 0}};
    case 45:
      return {{d, -d}};
    case 90:
      return {{0, d}};
    case 135:
      return {{d, d}};
    default:
      return {{d, 0}, {d, -d}, {0, d}, {d, d}};
  }
}

// The level index of every pixel, row-major, and the matrix's side.
std::vector<int> LevelIndices(GreyView image, int levels, int& n) {
  std::vector<int> index(256);
  // With levels 0 each pixel maps to its rank among the image's distinct levels. Otherwise g *
  // levels / 256 quantises uniformly: with 4 levels, 0..63 give 0, 64..127 give 1, and 255 gives
  // 3.
  if (levels == 0) {
    const std::vector<int> table = DistinctLevels(image);
    n = static_cast<int>(table.size());
    index = LevelIndexTable(table.data(), n);
  } else {
    n = levels;
    for (int g = 0; g < 256; ++g) index[static_cast<size_t>(g)] = g * levels / 256;
  }
  // The index grid has the image's size and is row-major, matching the output layout.
  std::vector<int> grid(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.Row(y);
    int* out = grid.data() + static_cast<size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) out[x] = index[row[x]];
  }
  return grid;
}

void MapRows(const LevelGrid& grid, int W, int H, const CooccurrenceMapOptions& o, int y0, int y1, double* out) {
  SlidingCooc counts(grid, {Directions(o.angle, o.distance)}, o.window);
  SymmetricCoocEngine engine(HalvedEntryValue);
  // For an odd window the pixel sits at the centre: window 5 gives reach 2. Near a border the
  // clamp shifts the window to stay inside, so y = 0 uses top 0 and y = H - 1 uses top H - 5. An
  // even window extends one row less above than below.
  const int reach = (o.window - 1) / 2;
  for (int y = y0; y < y1; ++y) {
    const int top = std::clamp(y - reach, 0, H - o.window);
    for (int x = 0; x < W; ++x) {
      const int left = std::clamp(x - reach, 0, W - o.window);
      const size_t pixel = static_cast<size_t>(y) * W + x;
      // Without a class map every pixel passes class 0.
      counts.MoveTo(top, left, grid.classes != nullptr ? grid.classes[pixel] : 0);
      // Each pixel's attributes go into its own slot of out; the band's results are read only
      // after Finish below.
      engine.Start(grid.n, counts.Counts(0), counts.PairCount(0), out + pixel * kNombreAttributsCooc);
    }
  }
  engine.Finish();
}

std::vector<double> FeatureMap(GreyView image, const int32_t* classes, const CooccurrenceMapOptions& o) {
  CheckOptions(image, o);
  // The thread count applies for the duration of this call.
  const ScopedThreadCount count(o.threads);
  const int W = image.width;
  const int H = image.height;
  int n = 0;
  const std::vector<int> levels = LevelIndices(image, o.levels, n);
  std::vector<double> out(static_cast<size_t>(W) * static_cast<size_t>(H) * kNombreAttributsCooc);
  const LevelGrid grid{levels.data(), classes, W, n};
  // Rows of windows are independent: bands of rows run on the library's threads, each with counts of its own.
  const int64_t pixels = static_cast<int64_t>(W) * H;
  // Images under 4096 pixels run as one band; larger ones use up to four bands per default thread,
  // never more bands than rows.
  const int bands = pixels < 4096 ? 1 : std::min(H, 4 * DefaultThreadCount());
  // Bands cover disjoint rows, so each writes its own part of out, and each MapRows call builds
  // its own counts and engine.
  ForEachBand(H, bands, [&](int, int begin, int end) { MapRows(grid, W, H, o, begin, end, out.data()); });
  return out;
}

}  // namespace

// The plain variant passes no class map, so every pixel counts as class 0.
std::vector<double> CooccurrenceFeatureMap(GreyView image, const CooccurrenceMapOptions& options) {
  const CoreCall call("CooccurrenceFeatureMap");
  return FeatureMap(image, nullptr, options);
}

template <typename Label>
std::vector<double> CooccurrenceFeatureMap(GreyView image, ImageView<Label> classes,
                                           const CooccurrenceMapOptions& options) {
  const CoreCall call("CooccurrenceFeatureMap");
  // The size mismatch is refused before the options are checked.
  if (classes.width != image.width || classes.height != image.height)
    RefuseMap("the class map must have the image's size, " + std::to_string(image.width) + " x " +
              std::to_string(image.height) + " (got " + std::to_string(classes.width) + " x " +
              std::to_string(classes.height) + ")");
  CheckOptions(image, options);
  // The classes are ranked and the ranked class numbers, not the raw labels, reach the feature
  // map.
  const RankedClasses ranked = RankClasses(classes);
  return FeatureMap(image, ranked.classes.data(), options);
}

// Explicit instantiation for each label type listed by KORVANE_FOR_EACH_LABEL_TYPE.
#define KORVANE_COOCCURRENCE_FEATURE_MAP(Label) \
  template std::vector<double> CooccurrenceFeatureMap<Label>(GreyView, ImageView<Label>, const CooccurrenceMapOptions&);
KORVANE_FOR_EACH_LABEL_TYPE(KORVANE_COOCCURRENCE_FEATURE_MAP)
#undef KORVANE_COOCCURRENCE_FEATURE_MAP

}  // namespace korvane
