#include "criteria/contrast/korvane_fast.h"

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <thread>

#include "image/image_gris.h"
#include "image/label_map_writer.h"

namespace korvane {
namespace {

// Windows up to this length are scanned cell by cell (a loop the compiler vectorises); longer ones use the
// block decomposition below, whose cost does not depend on the length.
constexpr int kDirectWindowLimit = 24;

// Running maximum and minimum along one line: outMax[i] and outMin[i] are the max and min of in[] over
// [i - left, i + right] clipped to [0, n - 1]. Keeps its scratch between calls.
class SlidingMaxMin {
 public:
  void Run(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin) {
    if (n <= 0) return;
    if (left + right + 1 <= kDirectWindowLimit) {
      Direct(in, n, left, right, outMax, outMin);
    } else {
      Blocks(in, n, left, right, outMax, outMin);
    }
  }

 private:
  static void Direct(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin) {
    const int first = left;           // first i whose window lies inside the line
    const int last = n - 1 - right;   // last such i
    for (int i = 0; i < n; ++i) {
      if (i >= first && i <= last) {
        i = last;  // the inside part is done below, a cell offset at a time
        continue;
      }
      uint8_t hi = 0, lo = 255;
      for (int k = std::max(0, i - left); k <= std::min(n - 1, i + right); ++k) {
        hi = std::max(hi, in[k]);
        lo = std::min(lo, in[k]);
      }
      outMax[i] = hi;
      outMin[i] = lo;
    }
    if (first > last) return;
    const int count = last - first + 1;
    uint8_t* const mx = outMax + first;
    uint8_t* const mn = outMin + first;
    std::copy_n(in, count, mx);
    std::copy_n(in, count, mn);
    for (int k = 1; k <= left + right; ++k) {
      const uint8_t* const src = in + k;
      for (int i = 0; i < count; ++i) {
        mx[i] = std::max(mx[i], src[i]);
        mn[i] = std::min(mn[i], src[i]);
      }
    }
  }

  // Blocks of the window's length L, the first one starting at -left: a window then covers the end of one
  // block and the start of the next, so its max is that of a block suffix and a block prefix.
  void Blocks(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin) {
    const int64_t length = static_cast<int64_t>(left) + right + 1;
    auto startsBlock = [&](int i) { return i == 0 || (i + static_cast<int64_t>(left)) % length == 0; };
    auto endsBlock = [&](int i) { return i == n - 1 || (i + 1 + static_cast<int64_t>(left)) % length == 0; };
    auto block = [&](int i) { return (i + static_cast<int64_t>(left)) / length; };
    preMax_.resize(n);
    preMin_.resize(n);
    sufMax_.resize(n);
    sufMin_.resize(n);
    for (int i = 0; i < n; ++i) {
      const bool fresh = startsBlock(i);
      preMax_[i] = fresh ? in[i] : std::max(preMax_[i - 1], in[i]);
      preMin_[i] = fresh ? in[i] : std::min(preMin_[i - 1], in[i]);
    }
    for (int i = n - 1; i >= 0; --i) {
      const bool fresh = endsBlock(i);
      sufMax_[i] = fresh ? in[i] : std::max(sufMax_[i + 1], in[i]);
      sufMin_[i] = fresh ? in[i] : std::min(sufMin_[i + 1], in[i]);
    }
    for (int i = 0; i < n; ++i) {
      const int a = static_cast<int>(std::max<int64_t>(0, i - static_cast<int64_t>(left)));
      const int b = static_cast<int>(std::min<int64_t>(n - 1, i + static_cast<int64_t>(right)));
      if (block(a) != block(b)) {
        outMax[i] = std::max(sufMax_[a], preMax_[b]);
        outMin[i] = std::min(sufMin_[a], preMin_[b]);
      } else if (startsBlock(a)) {
        outMax[i] = preMax_[b];
        outMin[i] = preMin_[b];
      } else {  // a window inside one block that does not start it was cut by the end of the line
        outMax[i] = sufMax_[a];
        outMin[i] = sufMin_[a];
      }
    }
  }

  std::vector<uint8_t> preMax_, preMin_, sufMax_, sufMin_;
};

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
// labels are resolved line by line from the label runs of each line.
class BandWorker {
 public:
  BandWorker(const uint8_t* labels, const uint8_t* grey, int W, int H, int w, WindowContrasts& out)
      : labels_(labels), grey_(grey), W_(W), H_(H), r_((w - 1) / 2), rr_(w - 1 - (w - 1) / 2), out_(out) {
    capacity_ = static_cast<int>(std::min<int64_t>(w, W));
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

  void Run(int x0, int x1) {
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
  const uint8_t* Labels(int x) const { return labels_ + static_cast<size_t>(x) * H_; }
  const uint8_t* Grey(int x) const { return grey_ + static_cast<size_t>(x) * H_; }
  LineData& Slot(int x) { return ring_[x % capacity_]; }
  uint8_t* FrontMax(int x) { return frontMax_.data() + static_cast<size_t>(x % capacity_) * H_; }
  uint8_t* FrontMin(int x) { return frontMin_.data() + static_cast<size_t>(x % capacity_) * H_; }

  // Vertical analysis of line x, then its place in the horizontal queue and in the runs of uniform segments.
  void Ingest(int x) {
    const uint8_t* lab = Labels(x);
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
    const uint8_t* previous = x > firstLine_ ? Labels(x - 1) : nullptr;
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
    const uint8_t* lab = Labels(x);
    const uint8_t* g = Grey(x);
    const size_t base = static_cast<size_t>(x) * H_;
    uint8_t* internal = out_.internal.data() + base;
    uint8_t* external = out_.external.data() + base;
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
    Tally(lab, g, out_.interiorBits.data() + static_cast<size_t>(x) * out_.wordsPerLine);
  }

  // Region sizes, boundary counts and largest grey levels of line x, one run of equal labels at a time.
  void Tally(const uint8_t* lab, const uint8_t* g, const uint64_t* bits) {
    int start = 0;
    while (start < H_) {
      const int j = lab[start];
      int end = start;
      uint8_t hi = g[start];
      while (end + 1 < H_ && lab[end + 1] == j) hi = std::max(hi, g[++end]);
      int64_t interior = 0;
      for (int y = start; y <= end; ++y) interior += (bits[y / 64] >> (y % 64)) & 1U;
      tallies_.maxGrey[j] = std::max<int>(tallies_.maxGrey[j], hi);
      tallies_.size[j] += end - start + 1;
      tallies_.boundary[j] += end - start + 1 - interior;
      start = end + 1;
    }
  }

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
      const uint8_t* lab = Labels(xl);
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
    uint64_t* bits = out_.interiorBits.data() + static_cast<size_t>(x) * out_.wordsPerLine;
    std::fill_n(bits, out_.wordsPerLine, 0);
    if (x < 1 || x > W_ - 2 || H_ < 3) return;
    const uint8_t* left = Labels(x - 1);
    const uint8_t* mid = Labels(x);
    const uint8_t* right = Labels(x + 1);
    auto across = [&](int y) { return left[y] == mid[y] && right[y] == mid[y]; };
    bool above = across(0), here = across(1);
    for (int y = 1; y <= H_ - 2; ++y) {
      const bool below = across(y + 1);
      if (above && here && below && mid[y - 1] == mid[y] && mid[y + 1] == mid[y]) {
        bits[y / 64] |= uint64_t{1} << (y % 64);
      }
      above = here;
      here = below;
    }
  }

  const uint8_t* labels_;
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
};

// Splits 0..n-1 into `parts` bands of nearly equal size and runs fn(part, begin, end) on each, the first on the
// calling thread and the others on their own threads (on the calling thread too when no thread can be started).
// An exception thrown by any band (std::bad_alloc) is rethrown here once every band has finished.
template <typename Fn>
void ForEachBand(int n, int parts, Fn fn) {
  parts = std::max(1, std::min(parts, n));
  std::vector<std::exception_ptr> failures(parts);
  auto run = [&](int p) {
    try {
      fn(p, static_cast<int>(static_cast<int64_t>(n) * p / parts),
         static_cast<int>(static_cast<int64_t>(n) * (p + 1) / parts));
    } catch (...) {
      failures[p] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  std::vector<int> inline_parts;
  for (int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(run, p);
    } catch (const std::system_error&) {
      inline_parts.push_back(p);
    }
  }
  run(0);
  for (int p : inline_parts) run(p);
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Worker count for an image: small images are not worth a thread.
int UsefulThreads(int W, int H, int threads) {
  const int64_t pixels = static_cast<int64_t>(W) * H;
  if (pixels < (1 << 16)) return 1;
  return std::max(1, std::min(threads, W));
}

}  // namespace

RegionTallies::RegionTallies() {
  std::fill(std::begin(maxGrey), std::end(maxGrey), -1);
  std::fill(std::begin(size), std::end(size), 0);
  std::fill(std::begin(boundary), std::end(boundary), 0);
}

void RegionTallies::Merge(const RegionTallies& other) {
  for (int j = 0; j < 256; ++j) {
    maxGrey[j] = std::max(maxGrey[j], other.maxGrey[j]);
    size[j] += other.size[j];
    boundary[j] += other.boundary[j];
  }
}

WindowContrasts ComputeWindowContrasts(const uint8_t* labels, const uint8_t* grey, int W, int H, int w,
                                       int threads) {
  WindowContrasts out;
  out.width = W;
  out.height = H;
  const size_t pixels = static_cast<size_t>(W) * H;
  out.internal = LargeBuffer<uint8_t>(pixels);
  out.external = LargeBuffer<uint8_t>(pixels);
  out.wordsPerLine = (static_cast<size_t>(H) + 63) / 64;
  out.interiorBits = LargeBuffer<uint64_t>(out.wordsPerLine * W);
  const int parts = std::max(1, std::min(threads, W));
  std::vector<RegionTallies> tallies(parts);
  ForEachBand(W, parts, [&](int part, int x0, int x1) {
    BandWorker worker(labels, grey, W, H, w, out);
    worker.Run(x0, x1);
    tallies[part] = worker.tallies();
  });
  for (const RegionTallies& t : tallies) out.regions.Merge(t);
  return out;
}

}  // namespace korvane

namespace korvane {

double KorvaneFromContrasts(const WindowContrasts& contrasts, const uint8_t* labels, int K) {
  const int W = contrasts.width;
  const int H = contrasts.height;
  const RegionTallies& regions = contrasts.regions;
  // A region adds m / (V_j - 1) for every window maximum m, and nothing at all when V_j <= 1. The quotients
  // are tabulated per region (the same divisions, done once); a zero term would leave the sum unchanged.
  std::vector<double> quotients(static_cast<size_t>(K) * 256, 0.0);
  for (int j = 0; j < K; ++j) {
    if (regions.maxGrey[j] <= 1) continue;
    const double divisor = static_cast<double>(regions.maxGrey[j] - 1);
    for (int m = 1; m < 256; ++m) quotients[static_cast<size_t>(j) * 256 + m] = m / divisor;
  }
  double sumIn[256] = {};
  double sumOut[256] = {};
  // The interior pixels of every region first, then its boundary pixels, each in column-major order. Each run
  // of equal labels in a column is summed in registers; the terms keep their order.
  for (int pass = 0; pass < 2; ++pass) {
    const bool interiorPass = pass == 0;
    for (int x = 0; x < W; ++x) {
      const size_t base = static_cast<size_t>(x) * H;
      const uint8_t* lab = labels + base;
      const uint8_t* internal = contrasts.internal.data() + base;
      const uint8_t* external = contrasts.external.data() + base;
      const uint64_t* bits = contrasts.interiorBits.data() + static_cast<size_t>(x) * contrasts.wordsPerLine;
      int start = 0;
      while (start < H) {
        const int j = lab[start];
        int end = start + 1;
        while (end < H && lab[end] == j) ++end;
        const double* q = quotients.data() + static_cast<size_t>(j) * 256;
        if (regions.maxGrey[j] > 1) {
          double in = sumIn[j];
          double out = sumOut[j];
          for (int y = start; y < end; ++y) {
            const bool interior = (bits[y / 64] >> (y % 64)) & 1U;
            if (interior != interiorPass) continue;
            if (!interiorPass && external[y] != 0) out += q[external[y]];
            if (internal[y] != 0) in += q[internal[y]];
          }
          sumIn[j] = in;
          sumOut[j] = out;
        }
        start = end;
      }
    }
  }
  double weighted = 0.0;
  for (int j = 0; j < K; ++j) {
    const int64_t size = regions.size[j];
    const int64_t boundary = regions.boundary[j];
    const double internalContrast = size > 0 ? sumIn[j] / static_cast<double>(size) : 1.0;
    const double externalContrast = boundary > 0 ? sumOut[j] / static_cast<double>(boundary) : 1.0;
    double score = 0.0;
    if (0 < internalContrast && internalContrast < externalContrast) {
      score = 1 - internalContrast / externalContrast;
    } else if (internalContrast == 0) {
      score = externalContrast;
    }
    weighted += static_cast<double>(size) * score;
  }
  return weighted / (static_cast<double>(W) * static_cast<double>(H));
}

int LabelsByFrequency(const int64_t (&counts)[256], int (&table)[256]) {
  std::fill(std::begin(table), std::end(table), -1);
  int next = 0;
  for (;;) {
    int best = -1;
    for (int level = 0; level < 256; ++level) {
      if (table[level] < 0 && counts[level] > 0 && (best < 0 || counts[level] > counts[best])) best = level;
    }
    if (best < 0) return next;
    table[best] = next++;
  }
}

int DefaultThreadCount() { return 2; }

}  // namespace korvane

namespace korvane {
namespace {

// Column-major label map and grey levels of the W x H image: labels[x * H + y] = table[S(x, y)].
void BuildColumns(const ImageGris& segmentation, GreyRows grey, const int (&table)[256], int threads,
                  LargeBuffer<uint8_t>& labels, LargeBuffer<uint8_t>& greyColumns) {
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  labels = LargeBuffer<uint8_t>(static_cast<size_t>(W) * H);
  greyColumns = LargeBuffer<uint8_t>(labels.size());
  uint8_t label[256];
  for (int v = 0; v < 256; ++v) label[v] = static_cast<uint8_t>(std::max(table[v], 0));
  constexpr int kTile = 64;  // rows handled together, so that every column write is a contiguous run
  ForEachBand(W, threads, [&](int, int x0, int x1) {
    const unsigned char* segRows[kTile];
    const unsigned char* greyRows[kTile];
    for (int y0 = 0; y0 < H; y0 += kTile) {
      const int rows = std::min(kTile, H - y0);
      for (int k = 0; k < rows; ++k) {
        segRows[k] = segmentation.Ligne(y0 + k);
        greyRows[k] = grey.base + static_cast<size_t>(y0 + k) * grey.stride;
      }
      for (int x = x0; x < x1; ++x) {
        uint8_t* labOut = labels.data() + static_cast<size_t>(x) * H + y0;
        uint8_t* greyOut = greyColumns.data() + static_cast<size_t>(x) * H + y0;
        for (int k = 0; k < rows; ++k) {
          labOut[k] = label[segRows[k][x]];
          greyOut[k] = greyRows[k][x];
        }
      }
    }
  });
}

// Runs a task on its own thread (on the calling thread when no thread can be started) and joins it however the
// owner's scope ends. Join rethrows what the task threw.
class BackgroundTask {
 public:
  template <typename Fn>
  explicit BackgroundTask(Fn fn) {
    auto guarded = [this, fn] {
      try {
        fn();
      } catch (...) {
        failure_ = std::current_exception();
      }
    };
    try {
      thread_ = std::thread(guarded);
    } catch (const std::system_error&) {
      guarded();
    }
  }
  ~BackgroundTask() {
    if (thread_.joinable()) thread_.join();
  }
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::thread thread_;
  std::exception_ptr failure_;
};

// Pixel count of every grey level of the segmentation, counted by row bands in parallel; four interleaved
// tables per band keep runs of equal levels from waiting on one counter.
void CountLevels(const ImageGris& segmentation, int threads, int64_t (&counts)[256]) {
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  const int parts = std::max(1, std::min(threads, H));
  std::vector<std::array<int64_t, 4 * 256>> partial(parts);
  ForEachBand(H, parts, [&](int part, int y0, int y1) {
    std::array<int64_t, 4 * 256>& c = partial[part];
    c.fill(0);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* row = segmentation.Ligne(y);
      int x = 0;
      for (; x + 4 <= W; x += 4) {
        ++c[row[x]];
        ++c[256 + row[x + 1]];
        ++c[512 + row[x + 2]];
        ++c[768 + row[x + 3]];
      }
      for (; x < W; ++x) ++c[row[x]];
    }
  });
  std::fill(std::begin(counts), std::end(counts), 0);
  for (const auto& c : partial) {
    for (int i = 0; i < 4 * 256; ++i) counts[i % 256] += c[static_cast<size_t>(i)];
  }
}

}  // namespace

double KorvaneFast(const ImageGris& segmentation, GreyRows grey, int w, const char* labelMapPath, int threads) {
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  threads = UsefulThreads(W, H, threads);
  int64_t counts[256];
  CountLevels(segmentation, threads, counts);
  int table[256];
  const int K = LabelsByFrequency(counts, table);
  // "toto.bmp" is written while the window analysis runs: the writing is mostly the system's copying.
  std::unique_ptr<LabelMapWriter> writer;
  if (labelMapPath != nullptr) writer = std::make_unique<LabelMapWriter>(labelMapPath, segmentation, table, w);
  double value = 0.0;
  {
    BackgroundTask writing([&writer] {
      if (writer) writer->Write();
    });
    LargeBuffer<uint8_t> labels, greyColumns;
    BuildColumns(segmentation, grey, table, threads, labels, greyColumns);
    const WindowContrasts contrasts = ComputeWindowContrasts(labels.data(), greyColumns.data(), W, H, w, threads);
    value = KorvaneFromContrasts(contrasts, labels.data(), K);
    writing.Join();
  }
  if (writer) writer->Finish();
  return value;
}

}  // namespace korvane
