#include <algorithm>
#include <numeric>

#include <korvane/criteria/contrast/region_boxes.h>

namespace korvane {
namespace {

// The boxes widened by the window may cover this many times the image before the lines analysis is preferred.
constexpr int64_t kPayingCover = 4;
// Cost of one window cell of the line analysis against one covered cell of the region analysis (measured on
// 512 x 512 segmentations of 2 to 256 levels cut from textured pictures, windows 7 and 15).
constexpr double kLineCellCost = 0.8;
// Columns sampled for the share of label changes.
constexpr int kDensityColumnStep = 4;
// Below this window size the line analysis costs less even where windows hold several regions (measured on
// 4096 x 4096 segmentations of 16 and 256 levels).
constexpr int kRegionsFromWindow = 5;
// Side of the tiles that cut regions spread over the image into pieces with boxes of their own.
constexpr int kTile = 128;
// A region whose pieces all fit in a square of this side keeps one box: cutting a small region at a tile border
// would only add a second halo.
constexpr int kWholeRegionSide = 32;

// The pieces of every region cut by the tiles: one box per region and tile that it meets, in the order of the
// tiles (column of tiles after column of tiles, top to bottom).
template <typename L>
std::vector<RegionBox> PiecesOf(const L* labels, int W, int H, int K) {
  std::vector<RegionBox> boxes;
  std::vector<int64_t> slot(static_cast<size_t>(K), -1);  // the region's box in the current tile
  std::vector<int> stamp(static_cast<size_t>(K), -1);     // the tile of that box
  const int tileRows = (H + kTile - 1) / kTile;
  for (int tx = 0; tx * kTile < W; ++tx) {
    for (int ty = 0; ty < tileRows; ++ty) {
      const int tile = tx * tileRows + ty;
      const int top = ty * kTile;
      const int bottom = std::min(H, top + kTile);  // exclusive
      for (int x = tx * kTile; x < std::min(W, (tx + 1) * kTile); ++x) {
        const L* lab = labels + static_cast<size_t>(x) * H;
        int start = top;
        while (start < bottom) {
          int end = start;
          while (end + 1 < bottom && lab[end + 1] == lab[start]) ++end;
          const size_t j = static_cast<size_t>(lab[start]);
          if (stamp[j] != tile) {
            stamp[j] = tile;
            slot[j] = static_cast<int64_t>(boxes.size());
            boxes.push_back(RegionBox{static_cast<int>(j), x, x, start, end});
          }
          RegionBox& box = boxes[static_cast<size_t>(slot[j])];
          box.x1 = x;  // columns come in increasing order
          box.y0 = std::min(box.y0, start);
          box.y1 = std::max(box.y1, end);
          start = end + 1;
        }
      }
    }
  }
  return boxes;
}

// The pieces, with those of every small region (all of its pieces within a square of kWholeRegionSide) joined
// into one box, in the place of its first piece.
template <typename L>
std::vector<RegionBox> BoxesOf(const L* labels, int W, int H, int K) {
  std::vector<RegionBox> pieces = PiecesOf(labels, W, H, K);
  if (pieces.size() <= static_cast<size_t>(K)) return pieces;  // one piece a region
  std::vector<RegionBox> whole(static_cast<size_t>(K));
  std::vector<int> count(static_cast<size_t>(K), 0);
  for (const RegionBox& b : pieces) {
    RegionBox& u = whole[static_cast<size_t>(b.label)];
    if (count[static_cast<size_t>(b.label)]++ == 0) {
      u = b;
      continue;
    }
    u.x0 = std::min(u.x0, b.x0);
    u.x1 = std::max(u.x1, b.x1);
    u.y0 = std::min(u.y0, b.y0);
    u.y1 = std::max(u.y1, b.y1);
  }
  auto joined = [&](int j) {
    const RegionBox& u = whole[static_cast<size_t>(j)];
    return count[static_cast<size_t>(j)] > 1 && u.x1 - u.x0 < kWholeRegionSide && u.y1 - u.y0 < kWholeRegionSide;
  };
  std::vector<RegionBox> boxes;
  boxes.reserve(pieces.size());
  std::vector<uint8_t> placed(static_cast<size_t>(K), 0);
  for (const RegionBox& b : pieces) {
    if (!joined(b.label)) {
      boxes.push_back(b);
    } else if (!placed[static_cast<size_t>(b.label)]) {
      placed[static_cast<size_t>(b.label)] = 1;
      boxes.push_back(whole[static_cast<size_t>(b.label)]);
    }
  }
  return boxes;
}

// Share of neighbouring cell pairs (down a column and across to the next column) whose labels differ, counted on
// every fourth column: how much of the image the line analysis must treat as windows holding several regions.
template <typename L>
double LabelChangeDensity(const L* labels, int W, int H) {
  int64_t changes = 0, pairs = 0;
  for (int x = 0; x < W; x += kDensityColumnStep) {
    const L* column = labels + static_cast<size_t>(x) * H;
    const L* next = x + 1 < W ? column + H : nullptr;
    for (int y = 0; y < H; ++y) {
      if (y > 0) changes += column[y] != column[y - 1];
      if (next != nullptr) changes += column[y] != next[y];
    }
    pairs += int64_t{H - 1} + (next != nullptr ? H : 0);
  }
  return pairs > 0 ? static_cast<double>(changes) / static_cast<double>(pairs) : 0.0;
}

// The region analysis costs about one unit per cell of the widened boxes; the line analysis about
// kLineCellCost units per window cell of every pixel whose window holds several regions, a share estimated from
// the label changes. Compact boxes (at most kPayingCover times the image) always pay.
template <typename L>
bool Pays(const std::vector<RegionBox>& boxes, const L* labels, int W, int H, int w) {
  if (w < kRegionsFromWindow) return false;
  const double pixels = static_cast<double>(W) * H;
  double limit = kPayingCover * pixels;
  int64_t cover = 0;
  bool densityKnown = false;
  for (const RegionBox& b : boxes) {
    cover += (int64_t{b.x1 - b.x0} + w) * (int64_t{b.y1 - b.y0} + w);
    if (cover <= limit) continue;
    if (densityKnown) return false;
    densityKnown = true;
    // A window beyond twice the image's side costs the line analysis no more cells than one of that side.
    const double side = std::min<double>(w, 2.0 * std::max(W, H));
    const double mixed = std::min(1.0, LabelChangeDensity(labels, W, H) * side);
    limit = std::max(limit, kLineCellCost * side * side * mixed * pixels);
    if (cover > limit) return false;
  }
  return true;
}

}  // namespace

std::vector<RegionBox> RegionBoxes(const uint8_t* labels, int W, int H, int K) { return BoxesOf(labels, W, H, K); }
std::vector<RegionBox> RegionBoxes(const uint16_t* labels, int W, int H, int K) { return BoxesOf(labels, W, H, K); }
std::vector<RegionBox> RegionBoxes(const int32_t* labels, int W, int H, int K) { return BoxesOf(labels, W, H, K); }

bool RegionWindowsPay(const std::vector<RegionBox>& boxes, const uint8_t* labels, int W, int H, int w) {
  return Pays(boxes, labels, W, H, w);
}

bool RegionWindowsPay(const std::vector<RegionBox>& boxes, const uint16_t* labels, int W, int H, int w) {
  return Pays(boxes, labels, W, H, w);
}

bool RegionWindowsPay(const std::vector<RegionBox>& boxes, const int32_t* labels, int W, int H, int w) {
  return Pays(boxes, labels, W, H, w);
}

}  // namespace korvane
