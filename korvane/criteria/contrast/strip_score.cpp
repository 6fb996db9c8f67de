#include <algorithm>
#include <vector>

#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/column_layout.h>
#include <korvane/criteria/contrast/strip_score.h>

namespace korvane {
namespace {

// Pixels of a strip by default: its two maps then take 2 MiB.
constexpr int64_t kStripPixels = int64_t{1} << 20;
// A band of a strip is at least this many windows wide, so that the columns it reads beyond its own stay few.
constexpr int64_t kBandWindows = 8;
// Boundary pixels added to the sums in one call.
constexpr size_t kPieceLength = size_t{1} << 30;

// Pixel counts and largest grey levels of the regions (boundary counts left at 0), one run of equal labels at a
// time, by bands of columns: the quotients m / (V_j - 1) are needed from the first strip on.
template <typename L>
RegionTallies SizesAndLevels(const L* labels, const uint8_t* grey, int W, int H, int K, int threads) {
  const int parts = BandCount(W, threads);
  std::vector<RegionTallies> partial(static_cast<size_t>(parts));
  ForEachBand(W, parts, [&](int part, int x0, int x1) {
    RegionTallies tallies(static_cast<size_t>(K));
    const size_t end = static_cast<size_t>(x1) * static_cast<size_t>(H);
    for (size_t i = static_cast<size_t>(x0) * static_cast<size_t>(H); i < end;) {
      const size_t j = static_cast<size_t>(labels[i]);
      uint8_t hi = grey[i];
      size_t next = i + 1;
      for (; next < end && static_cast<size_t>(labels[next]) == j; ++next) hi = std::max(hi, grey[next]);
      tallies.maxGrey[j] = std::max<int>(tallies.maxGrey[j], hi);
      tallies.size[j] += static_cast<int64_t>(next - i);
      i = next;
    }
    partial[static_cast<size_t>(part)] = std::move(tallies);
  });
  for (size_t p = 1; p < partial.size(); ++p) partial[0].Merge(partial[p]);
  return std::move(partial[0]);
}

// The boundary pixels of a group's regions in column-major order: their labels and their internal and external
// maxima.
template <typename L>
struct KeptPixels {
  std::vector<L> labels;
  std::vector<uint8_t> internal, external;
};

// A run of equal labels in a column: rows start..end-1.
struct LabelRun {
  int32_t start, end;
};

// The regions' running sums, shared out among groups summed on threads (each region whole in one group), fed a
// strip at a time, then the boundary pixels kept. The runs of equal labels of a strip's columns are found once,
// on every thread; each group then visits its own regions' runs only, adds their interior pixels and keeps their
// boundary pixels, so the threads share the work without repeating it.
template <typename L>
class StripSums {
 public:
  StripSums(const L* labels, int H, const RegionTallies& known, int K, int threads)
      : labels_(labels),
        H_(H),
        threads_(threads),
        groups_(BandCount(K, threads)),
        owner_(ShareRegions(known.size, K, groups_)),
        sums_(static_cast<size_t>(groups_), RegionSums(known.maxGrey)),
        kept_(static_cast<size_t>(groups_)) {}

  // Adds the interior pixels of the strip to their regions' sums and keeps the maxima of its boundary pixels.
  void Add(const WindowContrasts& strip) {
    FindRuns(strip);
    ForEachBand(groups_, groups_, [&](int group, int, int) {
      RegionSums& sums = sums_[static_cast<size_t>(group)];
      KeptPixels<L>& kept = kept_[static_cast<size_t>(group)];
      for (int x = strip.firstColumn; x < strip.firstColumn + strip.columns; ++x) {
        const L* labels = Column(x);
        const uint8_t* internal = strip.InternalColumn(x);
        const uint8_t* external = strip.ExternalColumn(x);
        const uint64_t* bits = strip.InteriorColumn(x);
        for (const LabelRun& run : runs_[static_cast<size_t>(x - strip.firstColumn)]) {
          const size_t j = static_cast<size_t>(labels[run.start]);
          if (owner_[j] != group) continue;
          sums.AddInteriorRun(j, internal, bits, run.start, run.end);
          for (int y = run.start; y < run.end; ++y) {
            if ((bits[y / 64] >> (y % 64)) & 1U) continue;
            kept.labels.push_back(labels[y]);
            kept.internal.push_back(internal[y]);
            kept.external.push_back(external[y]);
          }
        }
      }
    });
  }

  // Adds the boundary pixels kept, then scores the regions of the image of `pixels` pixels from their tallies.
  double Finish(const RegionTallies& tallies, double pixels, RegionScores* scores) {
    ForEachBand(groups_, groups_, [&](int group, int, int) {
      KeptPixels<L>& kept = kept_[static_cast<size_t>(group)];
      // In pieces whose length fits an int; a region's terms keep their order across the pieces.
      for (size_t at = 0; at < kept.labels.size(); at += kPieceLength) {
        const int n = static_cast<int>(std::min(kPieceLength, kept.labels.size() - at));
        sums_[static_cast<size_t>(group)].AddColumn(
            false, kept.labels.data() + at, kept.internal.data() + at, kept.external.data() + at,
            [](int) { return false; }, n);
      }
      kept = KeptPixels<L>();
    });
    for (size_t j = 0; j < owner_.size(); ++j) {
      if (owner_[j] != 0) sums_[0].TakeRegion(sums_[static_cast<size_t>(owner_[j])], j);
    }
    return sums_[0].Score(tallies.size, tallies.boundary, pixels, scores);
  }

 private:
  const L* Column(int x) const { return labels_ + static_cast<size_t>(x) * static_cast<size_t>(H_); }

  // The runs of equal labels of every column of the strip, by bands of columns on the threads.
  void FindRuns(const WindowContrasts& strip) {
    runs_.resize(std::max(runs_.size(), static_cast<size_t>(strip.columns)));
    ForEachBand(strip.columns, threads_, [&](int, int c0, int c1) {
      for (int c = c0; c < c1; ++c) {
        const L* labels = Column(strip.firstColumn + c);
        std::vector<LabelRun>& runs = runs_[static_cast<size_t>(c)];
        runs.clear();
        for (int start = 0; start < H_;) {
          int end = start + 1;
          while (end < H_ && labels[end] == labels[start]) ++end;
          runs.push_back(LabelRun{start, end});
          start = end;
        }
      }
    });
  }

  const L* labels_;
  int H_;
  int threads_;
  int groups_;
  std::vector<int> owner_;
  std::vector<RegionSums> sums_;
  std::vector<KeptPixels<L>> kept_;
  std::vector<std::vector<LabelRun>> runs_;
};

template <typename L>
double ByStrips(const L* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                const StripOutputs& outputs) {
  threads = std::max(1, threads);
  StripSums<L> sums(labels, H, SizesAndLevels(labels, grey, W, H, K, threads), K, threads);
  const int columns = outputs.stripColumns > 0 ? outputs.stripColumns : DefaultStripColumns(W, H, w, threads);
  const RegionTallies tallies =
      ForEachWindowStrip(labels, grey, W, H, w, threads, K, columns, [&](const WindowContrasts& strip) {
        sums.Add(strip);
        const size_t dx = static_cast<size_t>(strip.firstColumn);
        const int first = strip.firstColumn;
        if (outputs.internalMap != nullptr) {
          ColumnsToRows(strip.InternalColumn(first), strip.columns, H, outputs.internalMap, static_cast<size_t>(W), dx,
                        0);
        }
        if (outputs.externalMap != nullptr) {
          ColumnsToRows(strip.ExternalColumn(first), strip.columns, H, outputs.externalMap, static_cast<size_t>(W), dx,
                        0);
        }
      });
  if (outputs.tallies != nullptr) *outputs.tallies = tallies;
  return sums.Finish(tallies, static_cast<double>(W) * static_cast<double>(H), outputs.scores);
}

}  // namespace

int DefaultStripColumns(int W, int H, int w, int threads) {
  const int64_t byPixels = kStripPixels / std::max(1, H);
  const int64_t byWindow = kBandWindows * std::max(1, w) * std::max(1, threads);
  return static_cast<int>(std::clamp<int64_t>(std::max(byPixels, byWindow), 1, std::max(1, W)));
}

double KorvaneByStrips(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                       const StripOutputs& outputs) {
  return ByStrips(labels, grey, W, H, w, K, threads, outputs);
}

double KorvaneByStrips(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                       const StripOutputs& outputs) {
  return ByStrips(labels, grey, W, H, w, K, threads, outputs);
}

double KorvaneByStrips(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int K, int threads,
                       const StripOutputs& outputs) {
  return ByStrips(labels, grey, W, H, w, K, threads, outputs);
}

}  // namespace korvane
