#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/column_tallies.h>
#include <korvane/criteria/contrast/region_windows.h>
#include <korvane/criteria/contrast/running_extremes.h>
#include <korvane/criteria/contrast/window_contrasts.h>
#include <korvane/criteria/contrast/window_kernel.h>

namespace korvane {
namespace {

// What the window analysis keeps of one image column (a "line": contiguous in the column-major maps).
struct LineData {
  std::vector<uint8_t> winMax, winMin;  // max / min grey over the vertical window extent of each pixel
  std::vector<int32_t> runEnd;          // last y of the run of equal labels that holds y
  std::vector<uint8_t> preMax, preMin;  // max / min grey from the start of that run to y
  std::vector<uint8_t> sufMax, sufMin;  // max / min grey from y to the end of that run
  void Resize(int H) {
    for (auto* v : {&winMax, &winMin, &preMax, &preMin, &sufMax, &sufMin}) v->resize(H);
    runEnd.resize(H);
  }
};

// Computes the window contrasts of the lines x0..x1-1. Lines are analysed vertically once each (LineData, kept
// in a ring as long as a window needs them); the horizontal extent of the window is then handled by a queue
// of line maxima (two stacks: suffix maxima of the older part, a running maximum of the newer part), so that
// a pixel whose window holds one label costs a few operations whatever w. Pixels whose window holds several
// labels are resolved line by line from the label runs of each line. L is the label type (8-bit for the tool's
// segmentations, 32-bit for any number of regions).
template <typename L>
class BandWorker {
 public:
  BandWorker(const L* labels, const uint8_t* grey, int W, int H, int w, int K, WindowContrasts& out)
      : labels_(labels),
        grey_(grey),
        W_(W),
        H_(H),
        r_((w - 1) / 2),
        rr_(w - 1 - (w - 1) / 2),
        out_(out),
        tallies_(static_cast<size_t>(K)),
        w_(w) {}

  // Tallies and interior bits of the lines x0..x1-1 only, for when the contrasts are computed elsewhere.
  void RunTalliesOnly(int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
      MarkInterior(x);
      Tally(Labels(x), Grey(x), out_.InteriorColumn(x));
    }
  }

  void Run(int x0, int x1) {
    if (ring_.empty()) Allocate();
    firstLine_ = static_cast<int>(std::max<int64_t>(0, x0 - static_cast<int64_t>(r_)));
    nextLine_ = firstLine_;
    queueFirst_ = firstLine_;
    frontEnd_ = firstLine_ - 1;
    backEmpty_ = true;
    for (int x = x0; x < x1; ++x) {
      const int a = static_cast<int>(std::max<int64_t>(0, x - static_cast<int64_t>(r_)));
      const int b = static_cast<int>(std::min<int64_t>(W_ - 1, x + static_cast<int64_t>(rr_)));
      while (nextLine_ <= b) Ingest(nextLine_++);
      Pop(a);
      Output(x, a, b);
    }
  }

  const RegionTallies& tallies() const { return tallies_; }

 private:
  // The line analysis's scratch, allocated on its first run only: tallies alone need none.
  void Allocate() {
    const int H = H_;
    capacity_ = static_cast<int>(std::min(w_, W_));
    ring_.resize(capacity_);
    for (LineData& d : ring_) d.Resize(H);
    frontMax_.assign(static_cast<size_t>(capacity_) * H, 0);
    frontMin_.assign(static_cast<size_t>(capacity_) * H, 0);
    backMax_.resize(H);
    backMin_.resize(H);
    run_.assign(H, 0);
    winMax_.resize(H);
    winMin_.resize(H);
    segmentLow_.resize(H);
    segmentHigh_.resize(H);
    for (int y = 0; y < H; ++y) {
      segmentLow_[y] = static_cast<int>(std::max<int64_t>(0, y - static_cast<int64_t>(r_)));
      segmentHigh_[y] = static_cast<int>(std::min<int64_t>(H - 1, y + static_cast<int64_t>(rr_)));
    }
  }

  const L* Labels(int x) const { return labels_ + static_cast<size_t>(x) * H_; }
  const uint8_t* Grey(int x) const { return grey_ + static_cast<size_t>(x) * H_; }
  LineData& Slot(int x) { return ring_[x % capacity_]; }
  uint8_t* FrontMax(int x) { return frontMax_.data() + static_cast<size_t>(x % capacity_) * H_; }
  uint8_t* FrontMin(int x) { return frontMin_.data() + static_cast<size_t>(x % capacity_) * H_; }

  // Vertical analysis of line x, then its place in the horizontal queue and in the runs of uniform segments.
  void Ingest(int x) {
    const L* lab = Labels(x);
    const uint8_t* g = Grey(x);
    LineData& d = Slot(x);
    sliding_.Run(g, H_, r_, rr_, d.winMax.data(), d.winMin.data());
    {
      uint8_t hi = 0, lo = 0;
      uint8_t* preMax = d.preMax.data();
      uint8_t* preMin = d.preMin.data();
      for (int y = 0; y < H_; ++y) {
        const bool fresh = y == 0 || lab[y] != lab[y - 1];
        hi = fresh ? g[y] : std::max(hi, g[y]);
        lo = fresh ? g[y] : std::min(lo, g[y]);
        preMax[y] = hi;
        preMin[y] = lo;
      }
    }
    {
      uint8_t hi = 0, lo = 0;
      int32_t end = 0;
      uint8_t* sufMax = d.sufMax.data();
      uint8_t* sufMin = d.sufMin.data();
      int32_t* runEnd = d.runEnd.data();
      for (int y = H_ - 1; y >= 0; --y) {
        const bool fresh = y == H_ - 1 || lab[y] != lab[y + 1];
        end = fresh ? y : end;
        hi = fresh ? g[y] : std::max(hi, g[y]);
        lo = fresh ? g[y] : std::min(lo, g[y]);
        runEnd[y] = end;
        sufMax[y] = hi;
        sufMin[y] = lo;
      }
    }
    // run_[y]: how many lines up to x hold, at row y, one label over the whole vertical window extent, that
    // label being the same on all of them.
    const L* previous = x > firstLine_ ? Labels(x - 1) : nullptr;
    for (int y = 0; y < H_; ++y) {
      const bool uniform = d.runEnd[segmentLow_[y]] >= segmentHigh_[y];
      const bool continues = previous != nullptr && previous[y] == lab[y];
      run_[y] = uniform ? (continues ? run_[y] + 1 : 1) : 0;
    }
    if (backEmpty_) {
      std::copy(d.winMax.begin(), d.winMax.end(), backMax_.begin());
      std::copy(d.winMin.begin(), d.winMin.end(), backMin_.begin());
      backEmpty_ = false;
    } else {
      for (int y = 0; y < H_; ++y) {
        backMax_[y] = std::max(backMax_[y], d.winMax[y]);
        backMin_[y] = std::min(backMin_[y], d.winMin[y]);
      }
    }
  }

  // Drops the lines before a from the queue; when the older part runs out, the newer part becomes the older
  // one, with its suffix maxima.
  void Pop(int a) {
    queueFirst_ = a;
    if (queueFirst_ <= frontEnd_) return;
    const int last = nextLine_ - 1;
    for (int x = last; x >= queueFirst_; --x) {
      const LineData& d = Slot(x);
      uint8_t* mx = FrontMax(x);
      uint8_t* mn = FrontMin(x);
      if (x == last) {
        std::copy(d.winMax.begin(), d.winMax.end(), mx);
        std::copy(d.winMin.begin(), d.winMin.end(), mn);
      } else {
        const uint8_t* nextMx = FrontMax(x + 1);
        const uint8_t* nextMn = FrontMin(x + 1);
        for (int y = 0; y < H_; ++y) {
          mx[y] = std::max(d.winMax[y], nextMx[y]);
          mn[y] = std::min(d.winMin[y], nextMn[y]);
        }
      }
    }
    frontEnd_ = last;
    backEmpty_ = true;
  }

  void Output(int x, int a, int b) {
    // Max and min grey over the whole window of every pixel of line x.
    const uint8_t* fmx = FrontMax(queueFirst_);
    const uint8_t* fmn = FrontMin(queueFirst_);
    if (backEmpty_) {
      std::copy_n(fmx, H_, winMax_.begin());
      std::copy_n(fmn, H_, winMin_.begin());
    } else {
      for (int y = 0; y < H_; ++y) {
        winMax_[y] = std::max(fmx[y], backMax_[y]);
        winMin_[y] = std::min(fmn[y], backMin_[y]);
      }
    }
    const L* lab = Labels(x);
    const uint8_t* g = Grey(x);
    uint8_t* internal = out_.InternalColumn(x);
    uint8_t* external = out_.ExternalColumn(x);
    // Windows of one label: the contrast is towards the window's extreme grey levels.
    const uint8_t* mx = winMax_.data();
    const uint8_t* mn = winMin_.data();
    for (int y = 0; y < H_; ++y) {  // mx >= g >= mn: no wrap-around in the byte arithmetic
      internal[y] = std::max(static_cast<uint8_t>(mx[y] - g[y]), static_cast<uint8_t>(g[y] - mn[y]));
    }
    std::fill_n(external, H_, 0);
    const int need = b - a + 1;
    for (int y = 0; y < H_; ++y) {
      if (run_[y] < need) Mixed(x, y, a, b, internal + y, external + y);
    }
    MarkInterior(x);
    Tally(lab, g, out_.InteriorColumn(x));
  }

  void Tally(const L* lab, const uint8_t* g, const uint64_t* bits) { TallyColumn(lab, g, bits, H_, tallies_); }

  // A window that holds several labels: every line of the window splits its vertical extent into runs of
  // equal labels, and each run gives its grey extremes from the run tables.
  void Mixed(int x, int y, int a, int b, uint8_t* internal, uint8_t* external) {
    const int j = Labels(x)[y];
    const int gv = Grey(x)[y];
    const int ya = segmentLow_[y];
    const int yb = segmentHigh_[y];
    int inMax = gv, inMin = gv, exMax = gv, exMin = gv;
    for (int xl = a; xl <= b; ++xl) {
      const LineData& d = Slot(xl);
      const L* lab = Labels(xl);
      int i = ya;
      for (;;) {
        const int end = d.runEnd[i];
        const bool last = end >= yb;
        // The run is cut by the window's end (then it is the whole segment, or it starts inside it), or it
        // ends inside the window. Selected without branches: which case comes is hard to predict.
        const int hi = last ? (i == ya ? d.winMax[y] : d.preMax[yb]) : d.sufMax[i];
        const int lo = last ? (i == ya ? d.winMin[y] : d.preMin[yb]) : d.sufMin[i];
        const bool same = lab[i] == j;
        inMax = std::max(inMax, same ? hi : 0);
        inMin = std::min(inMin, same ? lo : 255);
        exMax = std::max(exMax, same ? 0 : hi);
        exMin = std::min(exMin, same ? 255 : lo);
        if (last) break;
        i = end + 1;
      }
    }
    *internal = static_cast<uint8_t>(std::max(inMax - gv, gv - inMin));
    *external = static_cast<uint8_t>(std::max(exMax - gv, gv - exMin));
  }

  // Interior pixels: off the image frame, with the 3 x 3 neighbourhood in the pixel's region.
  void MarkInterior(int x) {
    const bool inside = x >= 1 && x <= W_ - 2;
    const L* mid = Labels(x);
    MarkInteriorColumn(inside ? Labels(x - 1) : mid, mid, inside ? Labels(x + 1) : mid, H_, inside,
                       out_.InteriorColumn(x), out_.wordsPerLine);
  }

  const L* labels_;
  const uint8_t* grey_;
  int W_, H_, r_, rr_;
  WindowContrasts& out_;
  int capacity_ = 1;
  std::vector<LineData> ring_;
  std::vector<uint8_t> frontMax_, frontMin_, backMax_, backMin_;
  std::vector<int32_t> run_;
  std::vector<uint8_t> winMax_, winMin_;
  std::vector<int> segmentLow_, segmentHigh_;
  SlidingMaxMin sliding_;
  int firstLine_ = 0, nextLine_ = 0, queueFirst_ = 0, frontEnd_ = -1;
  bool backEmpty_ = true;
  RegionTallies tallies_;
  int w_;
};

}  // namespace

RegionTallies::RegionTallies(size_t K) : maxGrey(K, -1), size(K, 0), boundary(K, 0) {}

void RegionTallies::Merge(const RegionTallies& other) {
  for (size_t j = 0; j < maxGrey.size(); ++j) {
    maxGrey[j] = std::max(maxGrey[j], other.maxGrey[j]);
    size[j] += other.size[j];
    boundary[j] += other.boundary[j];
  }
}

namespace {

// Windows up to this size take the offset kernel: its cost grows with w * w, the other analyses' hardly with w, but
// at 2048 x 2048 and 256 compact regions it still takes less processor time than the region analysis at w = 31
// (bench/window_strategies).
constexpr int kOffsetWindowLimit = 31;

bool OffsetsPay(int w) { return w <= kOffsetWindowLimit; }

// The boxes of the region analysis that meet the columns x0..x1-1, clipped to them: the clipped box of a piece
// of region still holds every pixel of that piece within the columns.
std::vector<RegionBox> BoxesWithin(const std::vector<RegionBox>& boxes, int x0, int x1) {
  std::vector<RegionBox> within;
  for (const RegionBox& box : boxes) {
    if (box.x1 < x0 || box.x0 >= x1) continue;
    RegionBox clipped = box;
    clipped.x0 = std::max(box.x0, x0);
    clipped.x1 = std::min(box.x1, x1 - 1);
    within.push_back(clipped);
  }
  return within;
}

// The window analysis of a W x H image, a strip of columns at a time. The band workers keep their scratch and
// their tallies from strip to strip, and the strip maps are allocated once, for the widest strip.
template <typename L>
class WindowAnalysis {
 public:
  WindowAnalysis(const L* labels, const uint8_t* grey, int W, int H, int w, int threads, int K, WindowStrategy strategy,
                 int stripColumns)
      : labels_(labels), grey_(grey), W_(W), H_(H), w_(w), K_(K), threads_(std::max(1, threads)) {
    out_.width = W;
    out_.height = H;
    out_.wordsPerLine = (static_cast<size_t>(H) + 63) / 64;
    out_.interiorBits = LargeBuffer<uint64_t>(out_.wordsPerLine * static_cast<size_t>(stripColumns));
    const size_t stripPixels = static_cast<size_t>(stripColumns) * static_cast<size_t>(H);
    out_.internal = LargeBuffer<uint8_t>(stripPixels);
    out_.external = LargeBuffer<uint8_t>(stripPixels);
    workers_.resize(static_cast<size_t>(BandCount(stripColumns, threads_)));
    byOffsets_ = strategy == WindowStrategy::kOffsets || (strategy == WindowStrategy::kAuto && OffsetsPay(w));
    if (byOffsets_) {
      offsetScratch_.resize(workers_.size());
      SplitPlanes();
      return;
    }
    if (strategy != WindowStrategy::kLines) boxes_ = RegionBoxes(labels, W, H, K);
    byRegion_ = strategy == WindowStrategy::kRegions ||
                (strategy == WindowStrategy::kAuto && RegionWindowsPay(boxes_, labels, W, H, w));
  }

  // Analyses the columns x0..x1-1 into the strip maps (at most the stripColumns given to the constructor).
  const WindowContrasts& Strip(int x0, int x1) {
    out_.firstColumn = x0;
    out_.columns = x1 - x0;
    if (byRegion_) {
      RegionWindowContrasts(labels_, grey_, W_, H_, w_, BoxesWithin(boxes_, x0, x1), threads_, out_);
    }
    ForEachBand(x1 - x0, static_cast<int>(workers_.size()), [&](int part, int a, int b) {
      BandWorker<L>& worker = Worker(part);
      if (byOffsets_) {
        ByOffsets(x0 + a, x0 + b, offsetScratch_[static_cast<size_t>(part)]);
        worker.RunTalliesOnly(x0 + a, x0 + b);
      } else if (byRegion_) {
        worker.RunTalliesOnly(x0 + a, x0 + b);
      } else {
        worker.Run(x0 + a, x0 + b);
      }
    });
    return out_;
  }

  // The tallies of every column analysed.
  RegionTallies Tallies() const {
    RegionTallies all(static_cast<size_t>(K_));
    for (const auto& worker : workers_) {
      if (worker) all.Merge(worker->tallies());
    }
    return all;
  }

  WindowContrasts TakeContrasts() {
    out_.regions = Tallies();
    return std::move(out_);
  }

 private:
  BandWorker<L>& Worker(int part) {
    std::unique_ptr<BandWorker<L>>& worker = workers_[static_cast<size_t>(part)];
    if (!worker) worker = std::make_unique<BandWorker<L>>(labels_, grey_, W_, H_, w_, K_, out_);
    return *worker;
  }

  // The labels as byte planes for the offset kernel: byte labels are their own plane, wider ones are split.
  void SplitPlanes() {
    if constexpr (std::is_same_v<L, uint8_t>) {
      planes_.plane[0] = labels_;
    } else {
      const size_t H = static_cast<size_t>(H_);
      const size_t pixels = static_cast<size_t>(W_) * H;
      planes_.count = PlanesFor(K_);
      planeBytes_ = LargeBuffer<uint8_t>(pixels * static_cast<size_t>(planes_.count));
      ForEachBand(W_, threads_, [&](int, int x0, int x1) {
        const size_t first = static_cast<size_t>(x0) * H;
        const size_t n = static_cast<size_t>(x1 - x0) * H;
        for (int p = 0; p < planes_.count; ++p) {
          uint8_t* plane = planeBytes_.data() + static_cast<size_t>(p) * pixels + first;
          for (size_t i = 0; i < n; ++i) {
            plane[i] = static_cast<uint8_t>(static_cast<uint32_t>(labels_[first + i]) >> (8 * p));
          }
        }
      });
      for (int p = 0; p < planes_.count; ++p) planes_.plane[p] = planeBytes_.data() + static_cast<size_t>(p) * pixels;
    }
  }

  void ByOffsets(int x0, int x1, OffsetScratch& scratch) {
    OffsetWindowMaxima(planes_, grey_, W_, H_, w_, x0, x1, out_.InternalColumn(x0), out_.ExternalColumn(x0), scratch);
  }

  const L* labels_;
  const uint8_t* grey_;
  int W_, H_, w_, K_, threads_;
  WindowContrasts out_;
  std::vector<RegionBox> boxes_;
  bool byRegion_ = false;
  bool byOffsets_ = false;
  std::vector<OffsetScratch> offsetScratch_;
  LabelPlanes planes_;
  LargeBuffer<uint8_t> planeBytes_;
  std::vector<std::unique_ptr<BandWorker<L>>> workers_;
};

template <typename L>
WindowContrasts WindowContrastsOf(const L* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                  WindowStrategy strategy) {
  WindowAnalysis<L> analysis(labels, grey, W, H, w, threads, K, strategy, W);
  analysis.Strip(0, W);
  return analysis.TakeContrasts();
}

template <typename L>
RegionTallies StripsOf(const L* labels, const uint8_t* grey, int W, int H, int w, int threads, int K, int stripColumns,
                       const StripConsumer& consume) {
  stripColumns = std::clamp(stripColumns, 1, W);
  WindowAnalysis<L> analysis(labels, grey, W, H, w, threads, K, WindowStrategy::kAuto, stripColumns);
  for (int x0 = 0; x0 < W; x0 += stripColumns) {
    consume(analysis.Strip(x0, std::min(W, x0 + stripColumns)));
  }
  return analysis.Tallies();
}

}  // namespace

WindowContrasts ComputeWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy) {
  return WindowContrastsOf(labels, grey, W, H, w, threads, K, strategy);
}

WindowContrasts ComputeWindowContrasts(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy) {
  return WindowContrastsOf(labels, grey, W, H, w, threads, K, strategy);
}

WindowContrasts ComputeWindowContrasts(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int threads,
                                       int K, WindowStrategy strategy) {
  return WindowContrastsOf(labels, grey, W, H, w, threads, K, strategy);
}

RegionTallies ForEachWindowStrip(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                 int stripColumns, const StripConsumer& consume) {
  return StripsOf(labels, grey, W, H, w, threads, K, stripColumns, consume);
}

RegionTallies ForEachWindowStrip(const uint16_t* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                 int stripColumns, const StripConsumer& consume) {
  return StripsOf(labels, grey, W, H, w, threads, K, stripColumns, consume);
}

RegionTallies ForEachWindowStrip(const int32_t* labels, const uint8_t* grey, int W, int H, int w, int threads, int K,
                                 int stripColumns, const StripConsumer& consume) {
  return StripsOf(labels, grey, W, H, w, threads, K, stripColumns, consume);
}

}  // namespace korvane
