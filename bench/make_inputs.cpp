// Deterministic large inputs for the timing runs: a textured grey image with noise and segmentations of it
// made of large blobs (warped Voronoi cells, the same partition for every K), all written as 8-bit grey-level
// BMP files.
//
// Usage: make_inputs <output directory> <size> [K ...]
// Writes <dir>/original_<size>.bmp and, for every K given (default 2 16 256), <dir>/seg_<size>_k<K>.bmp.
// The same arguments always give the same bytes (own generator, no library random numbers).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and fully determined by its seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

// Smooth value noise in [-1, 1]: random values on a grid of the given spacing, interpolated with smoothstep.
class ValueNoise {
 public:
  ValueNoise(int size, int spacing, uint64_t seed) : spacing_(spacing), cells_(size / spacing + 2) {
    Random random(seed);
    values_.resize(static_cast<size_t>(cells_) * cells_);
    for (double& v : values_) v = 2.0 * random.Uniform() - 1.0;
  }
  double At(double x, double y) const {
    const double gx = std::clamp(x / spacing_, 0.0, cells_ - 1.001);
    const double gy = std::clamp(y / spacing_, 0.0, cells_ - 1.001);
    const int ix = static_cast<int>(gx);
    const int iy = static_cast<int>(gy);
    const double fx = Smooth(gx - ix);
    const double fy = Smooth(gy - iy);
    const double top = Lerp(Value(ix, iy), Value(ix + 1, iy), fx);
    const double bottom = Lerp(Value(ix, iy + 1), Value(ix + 1, iy + 1), fx);
    return Lerp(top, bottom, fy);
  }

 private:
  static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
  static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
  double Value(int ix, int iy) const {
    ix = std::min(ix, cells_ - 1);
    iy = std::min(iy, cells_ - 1);
    return values_[static_cast<size_t>(iy) * cells_ + ix];
  }
  int spacing_;
  int cells_;
  std::vector<double> values_;
};

void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(v & 255);
  out.push_back((v >> 8) & 255);
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 255);
}

// Writes a size x size 8-bit BMP with a grey-ramp palette; pixels[y * size + x], y = 0 the top row.
void WriteGreyBmp(const std::string& path, int size, const std::vector<unsigned char>& pixels) {
  const uint32_t rowLength = (static_cast<uint32_t>(size) + 3) / 4 * 4;
  const uint32_t imageBytes = rowLength * static_cast<uint32_t>(size);
  std::vector<unsigned char> header;
  Put16(header, 19778);
  Put32(header, 1078 + imageBytes);
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, 1078);
  Put32(header, 40);
  Put32(header, static_cast<uint32_t>(size));
  Put32(header, static_cast<uint32_t>(size));
  Put16(header, 1);
  Put16(header, 8);
  Put32(header, 0);
  Put32(header, imageBytes);
  Put32(header, 2834);
  Put32(header, 2834);
  Put32(header, 0);
  Put32(header, 0);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) header.push_back(static_cast<unsigned char>(i));
    header.push_back(0);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fwrite(header.data(), 1, header.size(), file);
  std::vector<unsigned char> row(rowLength, 0);
  for (int y = size - 1; y >= 0; --y) {  // bottom row first
    std::copy_n(pixels.begin() + static_cast<size_t>(y) * size, size, row.begin());
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
}

// Partition into blobs: Voronoi cells of seeds on a jittered grid (one seed per 128 x 128 block, whatever the
// image size, so that the boundary density is the same at every size), the distance being taken at a warped
// position so that boundaries wander like real ones. Returns the cell of every pixel, row by row.
std::vector<int> MakeCells(int size, int& cellCount) {
  constexpr int kSpacing = 128;
  const int grid = (size + kSpacing - 1) / kSpacing;
  cellCount = grid * grid;
  Random random(1000);
  std::vector<double> seedX(static_cast<size_t>(cellCount)), seedY(seedX.size());
  for (size_t i = 0; i < seedX.size(); ++i) {
    seedX[i] = (static_cast<double>(i % grid) + 0.1 + 0.8 * random.Uniform()) * kSpacing;
    seedY[i] = (static_cast<double>(i / grid) + 0.1 + 0.8 * random.Uniform()) * kSpacing;
  }
  const ValueNoise warpX(size, 96, 2000), warpY(size, 96, 3000);
  std::vector<int> cells(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = x + 45.0 * warpX.At(x, y);
      const double py = y + 45.0 * warpY.At(x, y);
      const int cx = static_cast<int>(std::floor(px / kSpacing));
      const int cy = static_cast<int>(std::floor(py / kSpacing));
      double best = 1e300;
      int bestSeed = 0;
      for (int gy = std::max(0, cy - 2); gy <= std::min(grid - 1, cy + 2); ++gy) {
        for (int gx = std::max(0, cx - 2); gx <= std::min(grid - 1, cx + 2); ++gx) {
          const int s = gy * grid + gx;
          const double d = (seedX[s] - px) * (seedX[s] - px) + (seedY[s] - py) * (seedY[s] - py);
          if (d < best) {
            best = d;
            bestSeed = s;
          }
        }
      }
      cells[static_cast<size_t>(y) * size + x] = bestSeed;
    }
  }
  return cells;
}

// Textured picture of the scene: each cell has its own brightness, under broad shading, fine grain, oblique
// stripes and white noise, so that the segmentations below are plausible ones.
std::vector<unsigned char> MakePicture(int size, const std::vector<int>& cells, int cellCount) {
  Random random(10);
  std::vector<double> brightness(static_cast<size_t>(cellCount));
  for (double& b : brightness) b = 40.0 + 170.0 * random.Uniform();
  const ValueNoise broad(size, 512, 11), medium(size, 64, 12), fine(size, 8, 13);
  Random noise(14);
  std::vector<unsigned char> pixels(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const size_t i = static_cast<size_t>(y) * size + x;
      const double v = brightness[static_cast<size_t>(cells[i])] + 25.0 * broad.At(x, y) + 15.0 * medium.At(x, y) +
                       10.0 * fine.At(x, y) + 6.0 * std::sin(0.05 * (x + 2.0 * y)) + 16.0 * (noise.Uniform() - 0.5);
      pixels[i] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
    }
  }
  return pixels;
}

// Segmentation with K grey levels over the cells: cells are shuffled and dealt the K levels (spread evenly over
// 0..255) in turn, so that every level is used and neighbouring cells of one level merge into larger blobs.
std::vector<unsigned char> MakeSegmentation(const std::vector<int>& cells, int cellCount, int k) {
  Random random(5000 + static_cast<uint64_t>(k));
  std::vector<int> order(static_cast<size_t>(cellCount));
  for (int i = 0; i < cellCount; ++i) order[static_cast<size_t>(i)] = i;
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.Next() % i]);
  std::vector<unsigned char> level(static_cast<size_t>(cellCount));
  for (size_t i = 0; i < order.size(); ++i) {
    const int index = static_cast<int>(i % static_cast<size_t>(k));
    level[static_cast<size_t>(order[i])] = static_cast<unsigned char>(k == 1 ? 0 : index * 255 / (k - 1));
  }
  std::vector<unsigned char> pixels(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) pixels[i] = level[static_cast<size_t>(cells[i])];
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_inputs <output directory> <size> [K ...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 16384) {
    std::fprintf(stderr, "size must lie in 16..16384\n");
    return 2;
  }
  std::vector<int> ks;
  for (int i = 3; i < argc; ++i) ks.push_back(std::atoi(argv[i]));
  if (ks.empty()) ks = {2, 16, 256};
  const std::string tag = std::to_string(size);
  int cellCount = 0;
  const std::vector<int> cells = MakeCells(size, cellCount);
  WriteGreyBmp(dir + "/original_" + tag + ".bmp", size, MakePicture(size, cells, cellCount));
  for (int k : ks) {
    if (k < 1 || k > 256) {
      std::fprintf(stderr, "K must lie in 1..256\n");
      return 2;
    }
    WriteGreyBmp(dir + "/seg_" + tag + "_k" + std::to_string(k) + ".bmp", size, MakeSegmentation(cells, cellCount, k));
  }
  return 0;
}
