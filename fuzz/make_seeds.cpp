// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/): small crops of the bundled example
// images, the hostile files of the end-to-end tests and small well-formed 24-bit images. Run by hand when the
// seeds change: build/fuzz_make_seeds <repository root>. The BMP Suite files are read from tests/data directly.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/hostile_bmp.h"
#include <korvane/image/image_gris.h>

namespace fs = std::filesystem;
using korvane_test::Colour24;
using korvane_test::CraftedBmp;
using korvane_test::Grey8;

namespace {

struct Crop {
  const char* image;
  int x, y, width, height;
};

// Small windows of the examples: a few textures and sizes, including widths that need row padding.
const Crop kCrops[] = {{"camera", 200, 100, 8, 8},   {"coins", 60, 60, 5, 3},  {"cell", 300, 300, 16, 16},
                       {"brick", 0, 0, 1, 1},        {"gravel", 10, 10, 7, 4}, {"grass", 100, 100, 12, 9},
                       {"mosaic", 120, 120, 16, 16}, {"camera", 0, 500, 3, 12}};

std::vector<uint8_t> CropPixels(const ImageGris& image, const Crop& crop) {
  std::vector<uint8_t> grey;
  for (int y = crop.y; y < crop.y + crop.height; ++y) {
    for (int x = crop.x; x < crop.x + crop.width; ++x) grey.push_back(static_cast<uint8_t>(image.GetPixel(x, y)));
  }
  return grey;
}

void WriteSeed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  FILE* out = std::fopen((dir / name).c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

std::string Byte(int v) { return std::string(1, static_cast<char>(v)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <repository root>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path corpus = root / "fuzz" / "corpus";

  // 8-bit reader: example crops and the hostile files.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> crops;
  for (const Crop& crop : kCrops) {
    const ImageGris image((root / "examples" / (std::string(crop.image) + ".bmp")).c_str());
    const std::string name =
        std::string(crop.image) + "_" + std::to_string(crop.width) + "x" + std::to_string(crop.height);
    crops.emplace_back(name, CropPixels(image, crop));
    WriteSeed(corpus / "bmp8", name + ".bmp", Grey8(crop.width, crop.height, crops.back().second).Bytes());
  }
  for (const auto& file : korvane_test::HostileFiles()) WriteSeed(corpus / "bmp8", file.name + ".bmp", file.bytes);

  // 24-bit readers: the crops as colour images (grey in all three bytes, then a colour twist), the hostile files.
  for (size_t i = 0; i < crops.size(); ++i) {
    const Crop& crop = kCrops[i];
    std::vector<int> rgb;
    for (uint8_t g : crops[i].second) rgb.push_back(g * 65536 + (255 - g) * 256 + (g ^ 0x5A));
    const std::string bytes = Colour24(crop.width, crop.height, rgb).Bytes();
    WriteSeed(corpus / "bmp24", crops[i].first + ".bmp", bytes);
    WriteSeed(corpus / "bmp24_plain", crops[i].first + ".bmp", bytes);
  }
  for (const auto& file : korvane_test::HostileFiles()) {
    WriteSeed(corpus / "bmp24", file.name + ".bmp", file.bytes);
    WriteSeed(corpus / "bmp24_plain", file.name + ".bmp", file.bytes);
  }
  for (int height : {-3, 0}) {
    CraftedBmp file = Colour24(5, 3, {0x010203, 0x0a0b0c});
    file.header.biHeight = height;
    WriteSeed(corpus / "bmp24", "colour_height_" + std::to_string(height) + ".bmp", file.Bytes());
    WriteSeed(corpus / "bmp24_plain", "colour_height_" + std::to_string(height) + ".bmp", file.Bytes());
  }

  // Evaluation, built mode: control byte (window index, mode bit 7 clear), width, height, shape, label mask,
  // then the original's levels and the segmentation's levels.
  const fs::path evaluate = corpus / "evaluate";
  auto built = [&](int windowIndex, int width, int height, int shape, int maskIndex, const std::vector<uint8_t>& grey,
                   const std::vector<uint8_t>& labels) {
    std::string bytes = Byte(windowIndex) + Byte(width - 1) + Byte(height - 1) + Byte(shape) + Byte(maskIndex);
    bytes.append(grey.begin(), grey.end());
    bytes.append(labels.begin(), labels.end());
    return bytes;
  };
  // The two halves example: left columns 10, right 50, labels 0 / 255, window 3 (index 1).
  WriteSeed(evaluate, "two_halves_w3",
            built(1, 4, 4, 0, 6, {10, 10, 10, 10, 10, 10, 10, 10, 50, 50, 50, 50, 50, 50, 50, 50},
                  {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255}));
  // Crops of the examples, segmented by their own top bits, with every window size of the table.
  for (size_t i = 0; i < crops.size(); ++i) {
    const Crop& crop = kCrops[i];
    if (crop.width > 16 || crop.height > 16) continue;
    std::vector<uint8_t> labels = crops[i].second;
    for (uint8_t& l : labels) l >>= 6;
    WriteSeed(evaluate, crops[i].first + "_w" + std::to_string(i % 32),
              built(static_cast<int>(i * 5) % 32, crop.width, crop.height, 0, 6, crops[i].second, labels));
  }
  const std::vector<uint8_t> base = korvane_test::HostileBasePixels();
  for (int windowIndex = 0; windowIndex < 32; ++windowIndex) {
    WriteSeed(evaluate, "base_window_" + std::to_string(windowIndex),
              built(windowIndex, korvane_test::kHostileWidth, korvane_test::kHostileHeight, 0, 6, base, base));
  }
  WriteSeed(evaluate, "segmentation_wider", built(3, 6, 5, 0x40, 6, base, base));
  WriteSeed(evaluate, "segmentation_smaller", built(3, 6, 5, 0x05, 6, base, base));
  // Raw mode: two whole files (hostile ones against the base image) split at a given length.
  const std::string baseFile = Grey8(korvane_test::kHostileWidth, korvane_test::kHostileHeight, base).Bytes();
  for (const auto& file : korvane_test::HostileFiles()) {
    const size_t cut = baseFile.size();
    WriteSeed(
        evaluate, "raw_" + file.name,
        Byte(0x80 | 1) + Byte(static_cast<int>(cut & 0xFF)) + Byte(static_cast<int>(cut >> 8)) + baseFile + file.bytes);
  }
  std::printf("seeds written under %s\n", corpus.c_str());
  return 0;
}
