// Time of the global criterion on the bundled mosaic and on a large synthetic segmentation. Run by hand, under
// /usr/bin/time -v for the peak memory, or from bench/peers.py:
//   global_bench mosaic <examples dir> <window> [truth|threshold]
//   global_bench synthetic <side> <classes> <window>
//   global_bench write <side> <classes> <directory>      (synthetic.bmp and synthetic_truth.bmp, no run)
//   global_bench files <original> <label> <classes> <window>
//   global_bench voronoi <side> <classes> <window>         (the core call on int32 classes, beside the contrast)
// Prints "time <wall> s cpu <processor> s" on standard error for the criterion alone; the voronoi mode also prints
// the contrast's times on the same picture and the working memory of the criterion ("memory <bytes> per pixel":
// the growth of the peak resident set over the call, divided by the pixel count).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/image/image_gris.h>
#include <korvane/surface/global_criterion.h>

namespace {

// Two classes split at the image's mean grey level: a deliberately poor segmentation.
std::unique_ptr<ImageGris> Threshold(const ImageGris& image) {
  const int w = image.GetLargeur();
  const int h = image.GetHauteur();
  double sum = 0.0;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) sum += image.GetPixel(x, y);
  }
  const double mean = sum / (static_cast<double>(w) * h);
  auto out = std::make_unique<ImageGris>(w, h);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) out->SetPixel(x, y, image.GetPixel(x, y) >= mean ? 255 : 0);
  }
  return out;
}

// A side x side image cut into `classes` vertical bands; even bands are flat grey with slight noise, odd bands a
// noisy stripe texture. Returns the image and fills `truth` with the band map.
std::unique_ptr<ImageGris> Synthetic(int side, int classes, std::unique_ptr<ImageGris>& truth) {
  std::mt19937 rng(2026);
  std::normal_distribution<double> noise(0.0, 3.0);
  auto image = std::make_unique<ImageGris>(side, side);
  truth = std::make_unique<ImageGris>(side, side);
  for (int x = 0; x < side; ++x) {
    const int band = x * classes / side;
    for (int y = 0; y < side; ++y) {
      double g = 40.0 + 15.0 * band;
      if (band % 2 == 1) g += 40.0 * std::sin((x + 2 * y) * 0.7 + band);
      g += noise(rng);
      image->SetPixel(x, y, static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, g)))));
      truth->SetPixel(x, y, band * 20);
    }
  }
  return image;
}

// A side x side picture of `classes` Voronoi cells (int32 labels, seeded): cells of even label flat grey with
// slight noise, odd ones a noisy stripe texture, each at its own mean.
void Voronoi(int side, int classes, std::vector<uint8_t>& image, std::vector<int32_t>& labels) {
  std::mt19937 rng(2027);
  std::uniform_int_distribution<int> position(0, side - 1);
  std::normal_distribution<double> noise(0.0, 3.0);
  std::vector<int> cx(static_cast<size_t>(classes)), cy(static_cast<size_t>(classes));
  for (int c = 0; c < classes; ++c) cx[c] = position(rng), cy[c] = position(rng);
  // Cells found on a coarse grid of candidate centres: each pixel compares the centres near its block only.
  const int cell = std::max(1, static_cast<int>(side / std::sqrt(static_cast<double>(classes))));
  const int blocks = (side + cell - 1) / cell;
  std::vector<std::vector<int>> near(static_cast<size_t>(blocks) * blocks);
  for (int c = 0; c < classes; ++c) near[static_cast<size_t>(cy[c] / cell) * blocks + cx[c] / cell].push_back(c);
  image.assign(static_cast<size_t>(side) * side, 0);
  labels.assign(image.size(), 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      int best = -1;
      int64_t bestDistance = 0;
      for (int reach = 1; best < 0 || reach <= 3; ++reach) {
        for (int by = std::max(0, y / cell - reach); by <= std::min(blocks - 1, y / cell + reach); ++by) {
          for (int bx = std::max(0, x / cell - reach); bx <= std::min(blocks - 1, x / cell + reach); ++bx) {
            for (int c : near[static_cast<size_t>(by) * blocks + bx]) {
              const int64_t d = int64_t{cx[c] - x} * (cx[c] - x) + int64_t{cy[c] - y} * (cy[c] - y);
              if (best < 0 || d < bestDistance || (d == bestDistance && c < best)) best = c, bestDistance = d;
            }
          }
        }
        if (reach > blocks) break;
      }
      double g = 40.0 + 15.0 * (best % 12);
      if (best % 2 == 1) g += 40.0 * std::sin((x + 2 * y) * 0.7 + best);
      g += noise(rng);
      image[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, g))));
      labels[static_cast<size_t>(y) * side + x] = best;
    }
  }
}

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <typename Fn>
void Timed(const char* name, Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  fn();
  const double processor = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::cerr << name << "time " << elapsed.count() << " s cpu " << processor << " s" << std::endl;
}

void RunVoronoi(int side, int classes, int window) {
  std::vector<uint8_t> image;
  std::vector<int32_t> labels;
  Voronoi(side, classes, image, labels);
  const korvane::GreyView grey{image.data(), side, side, side};
  const korvane::ImageView<int32_t> classView{labels.data(), side, side, side};
  const long before = PeakResidentKb();
  double value = 0.0;
  Timed("", [&] { value = korvane::GlobalCriterion(grey, grey, classView, window, 0).value; });
  const long after = PeakResidentKb();
  std::cout.precision(20);
  std::cout << "global criterion " << value << std::endl;
  std::cerr << "memory " << (after - before) * 1024.0 / (static_cast<double>(side) * side) << " per pixel" << std::endl;
  Timed("contrast ", [&] { value = korvane::Contrast(grey, classView, window); });
  std::cout << "contrast " << value << std::endl;
}

void Run(std::unique_ptr<ImageGris> original, std::unique_ptr<ImageGris> label, std::unique_ptr<ImageGris> classes,
         int window) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  Critere_Global(std::move(original), std::move(label), std::move(classes), window, 0, 1);
  const double processor = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::cerr << "time " << elapsed.count() << " s cpu " << processor << " s" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "mosaic" && argc >= 4) {
    const std::string dir = argv[2];
    const std::string mosaic = dir + "/mosaic.bmp";
    auto original = std::make_unique<ImageGris>(mosaic.c_str());
    auto label = std::make_unique<ImageGris>(mosaic.c_str());
    std::unique_ptr<ImageGris> classes;
    if (argc >= 5 && std::string(argv[4]) == "threshold") {
      classes = Threshold(*original);
    } else {
      classes = std::make_unique<ImageGris>((dir + "/mosaic_truth.bmp").c_str());
    }
    Run(std::move(original), std::move(label), std::move(classes), std::atoi(argv[3]));
    return 0;
  }
  if (mode == "synthetic" && argc >= 5) {
    std::unique_ptr<ImageGris> truth;
    auto original = Synthetic(std::atoi(argv[2]), std::atoi(argv[3]), truth);
    auto label = std::make_unique<ImageGris>(original->GetLargeur(), original->GetHauteur());
    original->Copier(*label);
    Run(std::move(original), std::move(label), std::move(truth), std::atoi(argv[4]));
    return 0;
  }
  if (mode == "voronoi" && argc >= 5) {
    RunVoronoi(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    return 0;
  }
  if (mode == "write" && argc >= 5) {
    std::unique_ptr<ImageGris> truth;
    auto original = Synthetic(std::atoi(argv[2]), std::atoi(argv[3]), truth);
    const std::string dir = argv[4];
    original->WriteBmp((dir + "/synthetic.bmp").c_str());
    truth->WriteBmp((dir + "/synthetic_truth.bmp").c_str());
    return 0;
  }
  if (mode == "files" && argc >= 6) {
    Run(std::make_unique<ImageGris>(argv[2]), std::make_unique<ImageGris>(argv[3]),
        std::make_unique<ImageGris>(argv[4]), std::atoi(argv[5]));
    return 0;
  }
  std::cerr << "usage: global_bench mosaic <examples dir> <window> [truth|threshold]\n"
               "       global_bench synthetic <side> <classes> <window>\n"
               "       global_bench write <side> <classes> <directory>\n"
               "       global_bench files <original> <label> <classes> <window>\n"
               "       global_bench voronoi <side> <classes> <window>\n";
  return 2;
}
